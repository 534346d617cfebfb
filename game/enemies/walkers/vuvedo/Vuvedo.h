#pragma once
// The long-legged alien walker. It has no skeleton clips: each leg is a
// chain of point masses in a VerletSystem, hip first; the hips sink, the
// chain nodes are pulled up, so every leg stands as an arch between its hip
// and its pinned tip, and the body's matrix follows the hips of the first
// three legs. A leg (VuvedoFoot) moves its tip by hand: it steps to ground
// the body picks, stabs at the target in up to three thrusts, and sheds its
// parts (VuvedoFootParts) when the walker dies. The body fires a slow
// plasma cannon. Its AI and its online events are in Vuvedo_Ai.cpp.
//
// Created by name ("Vuvedo") from its parameter file; it needs at least
// three feet and is left without legs (traced) when it has fewer. It owns
// its feet; the feet own their part holders; the parts are scene objects
// riding the body. Main thread only, inside the scene passes. World units,
// steps of 1/60 s, seconds in the run records, radians.
#include <cstdint>
#include <vector>

#include "animation_physics/animation/AnimationModel.h"
#include "animation_physics/animation/SoundPresetPlayer.h"
#include "animation_physics/physics/CreatureRoutines.h"
#include "animation_physics/physics/VerletSystem.h"
#include "animation_physics/ragdoll/RagdollContactSound.h"
#include "animation_physics/ragdoll/RagdollController.h"
#include "base/handles/SmartPtr.h"
#include "game/bullets/BulletBase.h"
#include "game/effects/ModelNodeEffect.h"
#include "game/effects/ParticleObject.h"
#include "game/objects/GameObjectBase.h"
#include "game/objects/MoveAreaManager.h"
#include "game/objects/StateMachine.h"
#include "game/objects/sync/HitSyncBuffer.h"
#include "graphics/model/MaterialAnimation.h"

class VuvedoFoot;
class VuvedoFootParts_Base;

// One point of the skeleton; its verlet point moves `position` directly.
struct VuvedoNode {
    tpk::mt::Vector position{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector acceleration{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t point = -1;
};

class Vuvedo : public GameObjectBase {
public:
    using InitParam = GameObjectBase::InitParam;

    static constexpr const char16_t* kKeyModel = u"animation_model";
    static constexpr const char16_t* kKeyBodyConfig = u"body_config";
    static constexpr const char16_t* kKeyMaterialAnimation = u"material_animation";
    static constexpr const char16_t* kKeyRagdoll = u"ragdoll";
    static constexpr const char16_t* kKeyRagdollContact = u"ragdoll_contact";
    static constexpr const char16_t* kKeyBullet = u"bullet_factory";
    static constexpr const char16_t* kKeyBulletParam = u"bullet_custom_param";
    static constexpr const char16_t* kMuzzle = u"発射口";
    static constexpr const char16_t* kSeHit = u"dozo被弾";
    static constexpr const char16_t* kSeDeath = u"dozo死亡";
    static constexpr const char16_t* kSeCharge = u"dozoプラズマキャノンチャージ";
    static constexpr const char16_t* kSeFire = u"dozoプラズマキャノン発射";
    static constexpr const char16_t* kSeMotion = u"dozo動作音";
    static constexpr const char16_t* kSeImpact = u"dozoプラズマキャノン着弾";

    static constexpr float kPi = 3.14159265f;
    static constexpr int32_t kMinFeet = 3;
    // Feet or parts per foot beyond these are not built: the data drives the
    // number of scene objects made.
    static constexpr int32_t kMaxFeet = 8;
    static constexpr int32_t kMaxPartsPerFoot = 8;
    static constexpr float kHipAcceleration = -0.015f;
    static constexpr float kChainAcceleration = 0.15f;
    static constexpr float kHipMass = 10.0f, kChainMass = 1.0f, kDamping = 0.95f;
    static constexpr float kChainSpacing = 2.0f;
    static constexpr int32_t kRelaxPasses = 4;
    // Tilt correction: 2 % of the tilt a step, and all beyond 81 degrees.
    static constexpr float kTiltShare = 0.02f;
    static constexpr float kTiltLimit = 1.4137167f;
    static constexpr float kYawShare = 0.02f;
    static constexpr float kLevelEpsilon = 1.0000001e-6f;
    static constexpr float kFallStart = -0.1f, kFallGravity = 0.004f;
    static constexpr uint32_t kRayFilter = 19;
    static constexpr float kDeadRemoveAfter = 30.0f;  // seconds
    static constexpr int32_t kCannonChargeSteps = 180;
    static constexpr float kKnockBackFactor = 0.002f;
    static constexpr float kTurnGain = 0.05f;
    static constexpr uint16_t kFlagNoNetRecord = 0x40;

    struct FootEntry {
        tpk::mt::Vector hipRest{0.0f, 0.0f, 0.0f, 1.0f};
        tpk::mt::Vector stepTarget{0.0f, 0.0f, 0.0f, 1.0f};
        tpk::ut::SmartPtr<VuvedoFoot> foot;
        VuvedoNode* hip = nullptr;
    };
    struct Inputs {
        tpk::mt::Vector move{0.0f, 0.0f, 0.0f, 1.0f};
        float turn = 0.0f;
        uint8_t stomp = 0, fire = 0;
        void Clear() { *this = Inputs(); }
    };

    explicit Vuvedo(InitParam& param);
    ~Vuvedo() override;

    void SafeUpdate() override;
    void PreUpdate(const xgs::game::UpdateContext& context) override;
    void Update(const xgs::game::UpdateContext& context) override;
    bool OnAiActivate() override;
    void OnAiUpdate(const xgs::game::UpdateContext& context) override;
    bool OnMessage(uint32_t code, void* payload) override;
    bool IsDamageable(const DamageInfo& damage) override;
    void OnDamageReaction(DamageInfo& damage) override;
    bool OnTeamChange(TeamID newTeam, bool registerTeam) override;
    void OnEncount() override;
    int32_t Authority() const override { return 0; }
    void ReceiveEvent(tpk::SerialStream& stream) override;

    // ---- Body ----
    // False (traced) when body_config has fewer than three feet.
    bool InitializeFoot(const tpk::TpoDocument& document);
    void ApplyLevel(float level);
    bool AreAllFeetIdle() const;
    // The largest 2 x stride among the feet whose tip part is intact; 0 without.
    float GetFootReach() const;
    void TurnToward(const tpk::mt::Vector& point);
    void FireCannon();
    void UpdateHips();
    // The frame of three points: X = p1 - p0, Y = X x (p2 - p0), Z = Y x X,
    // orthonormal, at their centroid.
    static tpk::mt::Matrix FrameOf(const tpk::mt::Vector& p0, const tpk::mt::Vector& p1, const tpk::mt::Vector& p2);
    // The tilt a step corrects of a tilt a: 2 % up to 81 degrees, and all
    // beyond them.
    static float TiltStep(float angle);
    // Durability x and the hit-effect factor of a level (10 the reference).
    static float HitEffectFactor(float level) { return (1.0f / (0.1f * level) - 1.0f) * 0.9f * 0.5f + 0.5f; }
    // The walk decision: every foot's step target, then the index of the
    // foot farthest from its target (the foot count when none is).
    int32_t ChooseStepFoot();
    void PlaySe(const char16_t* name, const tpk::mt::Vector& at);
    // The scene world's closest hit of the ray from -> to (filter 19): its
    // fraction, or -1 without a hit or a world.
    static float CastRay(const tpk::mt::Vector& from, const tpk::mt::Vector& to);
    // A sphere of the radius swept from -> to: the closest contact point.
    static bool SweepSphere(const tpk::mt::Vector& from, const tpk::mt::Vector& to, float radius, tpk::mt::Vector& hit);
    // The attack target's aim point; false without a live target.
    bool TargetPoint(tpk::mt::Vector& out) const { return AimPointOf(GetLiveTarget(), out); }
    // Where a walker aims at an object: its carrier's place while it rides
    // one (a vehicle), else its own; false for no object.
    static bool AimPointOf(const GameObjectBase* target, tpk::mt::Vector& out);

    void State_Fall(int32_t phase, void* a, void* b);
    void State_Wait(int32_t phase, void* a, void* b);
    void State_Stand(int32_t phase, void* a, void* b);
    void State_Walk(int32_t phase, void* a, void* b);
    void State_Dead(int32_t phase, void* a, void* b);
    void State_FootStomp(int32_t phase, void* a, void* b);
    void State_CannonIdle(int32_t phase, void* a, void* b);
    void State_CannonCharge(int32_t phase, void* a, void* b);
    using Action = void (Vuvedo::*)(int32_t, void*, void*);
    bool IsAction(Action action) const { return bodyAgent.IsRunning(action); }
    void ChangeAction(Action action) { bodyAgent.ChangeAction(action); }
    bool IsCannonCharging() const { return cannonAgent.IsRunning(&Vuvedo::State_CannonCharge); }
    uint8_t BodyActionIndex() const { return bodyAgent.GetCurrentActionIndex(); }

    // ---- AI (Vuvedo_Ai.cpp) ----
    void State_AiWait(int32_t phase, void* a, void* b);
    void State_AiApproach(int32_t phase, void* a, void* b);
    void State_AiWander(int32_t phase, void* a, void* b);
    void State_AiRoute(int32_t phase, void* a, void* b);
    void State_AttackSelect(int32_t phase, void* a, void* b);
    void State_AttackCannon(int32_t phase, void* a, void* b);
    void State_AttackStomp(int32_t phase, void* a, void* b);
    using AiState = StateMachine::Agent<Vuvedo>::State;
    bool IsAiAction(Action action) const { return aiAgent.IsRunning(action); }
    bool IsAttackState(AiState state) const { return attackAgent.IsRunning(state); }
    void EnterAiAction();

    // ---- Online (Vuvedo_Ai.cpp) ----
    static constexpr int32_t kEventAiAction = 2, kEventCannon = 3, kEventFoot = 4, kEventKnockBack = 5, kEventHits = 6;
    static constexpr float kKnockBackScale = 0.19607843f;
    static constexpr float kKnockBackMinSq = 0.038446754f;
    static constexpr float kKnockBackEpsilon = 1.1920929e-7f;
    static constexpr int32_t kHitBatchSteps = 10;
    static constexpr int32_t kEndMark = 255;
    void InitNetwork();
    void UpdateNetwork();
    void SendAiActionEvent();
    void SendCannonEvent();
    void SendFootEvent();
    // False when nothing reached the send threshold.
    bool SendKnockBackEvent();
    void SendHitEvent();
    float HitPositionScale();
    // The length of the sum of the three half-extent vectors of the model's
    // root box (0 without a model): the scale of packed hit points.
    static float BoundsScale(AnimationModel& model);
    // The blue charge glow of the cannon and the beam: lifetime `life`
    // steps, size 5 growing by `growth` a step, emitting at `at`.
    static ParticleEmitterCore::InitParam ChargeGlow(uint32_t life, float growth, const tpk::mt::Vector& at);

    // ---- Read access ----
    const std::vector<FootEntry>& Feet() const { return feet; }
    // The wreck's impact sound and shake, its cooldown counted down a step.
    const RagdollDefaultContactCallback& ContactSound() const { return contactSound; }
    std::vector<VuvedoNode>& Nodes() { return nodes; }
    VerletSystem& Points() { return verlet; }
    AnimationModel& Model() { return model; }
    int32_t PartCount() const { return static_cast<int32_t>(parts.size()); }
    // The part at index of the parts list (all feet, leg order); null when gone.
    VuvedoFootParts_Base* PartAt(int32_t index) const;
    xgs::game::SceneObjectHandle GetPart(int32_t index) const;
    int32_t GetPartCount() const { return PartCount(); }
    // A part's holder slot in the list is refreshed when its foot replaces it.
    void ReplacePart(const VuvedoFootParts_Base* old, VuvedoFootParts_Base* replacement);
    void AddKnockBack(int32_t point, const tpk::mt::Vector& v);
    float& SpawnOffset() { return online.spawnOffset; }
    const BulletBase::InitParam& CannonRecord() const { return cannonBullet; }

    Inputs input;
    uint8_t dead = 0;
    float heading = 0.0f;
    float hitEffectFactor = 0.5f;
    uint8_t stompRequest = 0;
    // Fall state.
    uint8_t suspendSolver = 0;
    float fallSpeed = 0.0f;
    // Cannon.
    float aimSpeed = 0.0f;
    float spreadAngle = 0.0f;
    // AI block.
    float wanderRadius = 20.0f;
    tpk::mt::Vector waypoint{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector wanderVector{0.0f, 0.0f, 0.0f, 1.0f};
    float waitDuration = 0.0f;
    uint8_t nearFlag = 0;
    float wanderDuration = 0.0f;
    int32_t attackCountdown = 0, countdownMin = 360, countdownMax = 540;
    // Network block.
    struct Online {
        uint64_t seedAtEntry = 0;
        uint8_t fireRequest = 0;
        int32_t count = 0, lastTaken = 0;
        uint8_t actionIndex = 0;
        int32_t footIndex = -1;
        tpk::mt::Vector target{0.0f, 0.0f, 0.0f, 1.0f};
        net::HitSyncBuffer hits;
        int32_t hitCountdown = 0;
        tpk::mt::Vector knockSum{0.0f, 0.0f, 0.0f, 1.0f};
        std::vector<tpk::mt::Vector> knockList;
        float hitScale = 0.0f;
        float spawnOffset = 0.0f;
    } online;
    // What the tests and the program read.
    int32_t cannonShots = 0;
    int32_t stepsTaken = 0;
    int32_t stomps = 0;
    int32_t eventsSent[7] = {};
    int32_t knockBackSkipped = 0;  // event-5 entries naming no point
    int32_t hitsShown = 0;         // event-6 hits shown on this copy
    tpk::mt::Vector lastHitShown{0.0f, 0.0f, 0.0f, 1.0f};  // the last one's world point

private:
    void ReadInputs();
    void SetupCannon();
    void StepFall();

    AnimationModel model;
    tpk::mt::Matrix restInverse = tpk::mt::kIdentityMatrix;
    tpk::mt::Matrix bodyMatrix = tpk::mt::kIdentityMatrix;
    int32_t mainLayer = -1, rollAnimation = -1;
    std::vector<FootEntry> feet;
    std::vector<VuvedoNode> nodes;
    VerletSystem verlet;
    // Before the ragdoll: its collectors call the record until it is gone.
    RagdollDefaultContactCallback contactSound;
    RagdollController ragdoll;
    MoveBounds bounds;
    StateMachineTable bodyRecord;
    StateMachineTable::Agent<Vuvedo> bodyAgent;
    std::vector<tpk::ut::WeakPtr<xgs::game::SceneObject>> parts;
    ModelNodeEffect damageSmoke;
    NodeTargetList nodeTargets;
    StateMachine::RunRecord cannonRecord;
    StateMachine::Agent<Vuvedo> cannonAgent;
    tpm::ModelLocator muzzle;
    ParticleRender glow;
    BulletBase::InitParam cannonBullet;
    xgs::game::SceneObject::FactoryBase* bulletFactory = nullptr;
    StateMachineTable aiRecord;
    StateMachineTable::Agent<Vuvedo> aiAgent;
    StateMachine::RunRecord attackRecord;
    StateMachine::Agent<Vuvedo> attackAgent;
    xgl::anm::SoundPlaybackHandle chargeSound, motionSound;
    tpm::MaterialAnimation materials;
    int32_t tracks[2] = {-1, -1};
};
