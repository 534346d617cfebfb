#pragma once
// The alien trailer: a large walker that escorts its allies across the map.
// It moves only by the root motion of its clips (a start, loop and stop clip
// for each of four directions and two turns) on a capsule walking body,
// plants each foot on the ground with one ray a foot and a node override
// that the clips' leg commands bend the legs to, and carries a barrier unit
// (AlienTrailer_Barrier.h) whose small dome is up in its normal posture and
// whose large dome it raises in its high-power mode. Hits that reach its
// body throw sparks and clank; those that strike a dome are absorbed. At
// durability 0 it collapses, burns with small explosions for 4 to 6 s and
// blows apart into a ragdoll, removed 10 s later.
//
// Its AI (six table actions) writes the same inputs a bound pad does (move,
// turn, high-power request): it escorts the nearest ally, wanders beside
// it, raises the large dome for 10 s when an ally meets the enemy within
// range, and backs away after a hit. Online, the owning peer decides; the
// copies run the same machines on seeds the periodic record keeps in step
// and follow the owner's position, and decisions travel as events 2 to 6.
//
// Main thread only, inside the scene passes. Owns its model, ragdoll,
// walking body, foot phantoms and barrier unit. World units; seconds in the
// run records; steps of 1/60 s for countdowns; radians.
#include <cstdint>
#include <vector>

#include "animation_physics/animation/AnimationModel.h"
#include "animation_physics/physics/CharacterControl.h"
#include "animation_physics/physics/ContactDamage.h"
#include "animation_physics/physics/CreatureRoutines.h"
#include "animation_physics/ragdoll/RagdollContactSound.h"
#include "animation_physics/ragdoll/RagdollController.h"
#include "audio_media/sound/SePreset.h"
#include "game/effects/ModelNodeEffect.h"
#include "game/enemies/walkers/trailer/AlienTrailer_Barrier.h"
#include "game/objects/GameObjectBase.h"
#include "game/objects/MoveAreaManager.h"
#include "game/objects/StateMachine.h"
#include "game/objects/sync/HitSyncBuffer.h"
#include "game/objects/sync/HumanCharacterSyncControl.h"
#include "graphics/model/MaterialAnimation.h"

namespace tpk {
class SerialStream;
}

class AlienTrailer : public GameObjectBase {
public:
    struct InitParam : GameObjectBase::InitParam {};
    using State = void (AlienTrailer::*)(int32_t phase, void* a, void* b);
    using Action = void (AlienTrailer::*)(int32_t phase, void* a, void* b);

    static constexpr const char16_t* kKeyAnimationModel = u"animation_model";
    static constexpr const char16_t* kKeyRagdoll = u"ragdoll";
    static constexpr const char16_t* kKeyRagdollContact = u"ragdoll_contact";
    static constexpr const char16_t* kKeyBarrierNode = u"barrier_node";
    static constexpr const char16_t* kKeyFootIk = u"ik_control_info";
    static constexpr const char16_t* kKeyMaterialAnimation = u"material_animation";
    static constexpr const char16_t* kKeyAiType = u"ai_type";
    static constexpr const char16_t* kKeyAiBarrierRange = u"ai_barrier_range";
    static constexpr const char16_t* kKeyAiApproach = u"ai_approach_distance";
    static constexpr const char16_t* kMotionNode = u"globalSRT";
    static constexpr const char16_t* kDamageCue = u"トレイラーダメージ小";
    static constexpr const char16_t* kDownCue = u"トレイラーダウン";
    static constexpr const char16_t* kBurningCue = u"トレイラー爆発中";
    static constexpr const char16_t* kDownSignalCue = u"トレイラーダウンシグナル";
    static constexpr const char16_t* kSmallBlastCue = u"トレイラー爆発小";
    static constexpr const char16_t* kBlastCue = u"トレイラー爆発";

    // Clips of the main layer besides "stand".
    enum Clip : int32_t {
        kWalkFStart, kWalkF, kWalkFStop, kWalkBStart, kWalkB, kWalkBStop, kWalkLStart, kWalkL, kWalkLStop,
        kWalkRStart, kWalkR, kWalkRStop, kTurnL, kTurnR, kHighPower, kHighPowerEnd, kClipCount
    };
    static const char16_t* const kClipNames[kClipCount];
    // Direction codes of a move input.
    enum Direction : int32_t { kNoDirection = 0, kLeft = 1, kRight = 2, kForward = 3, kBack = 4 };
    // The walk state code of the periodic record.
    enum WalkCode : int32_t { kCodeStand = 0, kCodeWalk = 1, kCodeTurn = 2, kCodeHighPower = 3, kCodeOther = 4 };
    // Event kinds.
    enum EventKind : int32_t { kEventBodyHits = 2, kEventBarrierHits = 3, kEventAction = 4, kEventRequest = 5, kEventEscort = 6 };
    // Pending request bits (event 5).
    enum Request : uint8_t { kRequestBarrier = 1, kRequestHit = 2 };

    static constexpr float kReferenceLevel = 10.0f;
    static constexpr float kLeastLevel = 0.1f;  // stands in for a level at or below 0
    static constexpr float kWalkInput = 0.25f;  // squared move length that selects a walk
    static constexpr float kTurnStart = 0.3f;
    static constexpr float kTurnKeep = 0.1f;
    static constexpr float kMostWalkFactor = 3.0f;
    static constexpr float kMostWalkSpeed = 6.0f;
    static constexpr float kSparkLeast = 0.25f;
    static constexpr float kBlastLeast = 0.000001f;
    static constexpr float kPerStepToPerSecond = 59.999996f;
    // Foot rays reach this far above and below the trailer's height.
    static constexpr float kFootReach = 5.0f;
    static constexpr float kFootSmoothing = 0.25f;
    static constexpr uint32_t kFootRayFilter = 20;
    static constexpr uint32_t kRagdollLayer = 8;
    static constexpr float kRagdollGravity = 2.0f;
    // Collapse: 0.6 as the physics kit keeps a damping (its 16-bit form).
    static constexpr float kCollapseDamping = 0.6015625f;
    static constexpr float kCollapseSpin = 0.1f;
    static constexpr float kHitPush = 0.04f;
    static constexpr int32_t kDownSignalStep = 120;
    static constexpr float kRemoveAfter = 10.0f;  // seconds in State_Down or State_Explode
    static constexpr float kBlastRadius = 15.0f;
    static constexpr float kBlastStrength = 15.0f;
    // AI.
    static constexpr float kBarrierLeast = 50.0f;     // encounter checks this near raise nothing
    static constexpr float kBarrierSeconds = 10.0f;
    static constexpr float kRetreatReach = 1000.0f;
    static constexpr float kRetreatDistance = 15.0f;  // over the walk speed: seconds of retreat
    static constexpr float kIdleTurnBearing = 1.7f;
    static constexpr float kTurnBearing = 0.1f;
    // Online.
    static constexpr int32_t kHitSendDelay = 20;
    static constexpr int32_t kRequestEvery = 5;
    static constexpr float kBodyHitMerge = 2.5f;
    static constexpr float kBarrierHitMerge = 5.0f;
    static constexpr float kHeadingFollow = 0.01f;
    static constexpr float kHeadingSettled = 0.005f;

    struct Input {
        tpk::mt::Vector move{0.0f, 0.0f, 0.0f, 1.0f};  // x sideways (+ left), z forward
        float turn = 0.0f;                              // + left
        uint8_t highPower = 0;                          // a one-step toggle request
        void Clear() { *this = Input{}; }
    };
    struct FootIk {
        int32_t node = -1;
        int32_t entry = -1;  // the controller variable that overrides the foot
        float heightOffset = 0.0f;
        float smoothed = 0.0f;
        pal::physics::Ref<pal::physics::AabbPhantom> phantom;
    };
    struct WalkSet {
        int32_t start = -1, loop = -1, stop = -1;
        int32_t direction = kNoDirection;
    };

    explicit AlienTrailer(InitParam& param);
    ~AlienTrailer() override;

    // ---- Scene and game-object slots ----
    void SafeUpdate() override;
    void PreUpdate(const xgs::game::UpdateContext& context) override;
    void Update(const xgs::game::UpdateContext& context) override;
    bool OnAiActivate() override;
    void OnAiUpdate(const xgs::game::UpdateContext& context) override;
    bool OnMessage(uint32_t code, void* payload) override;
    bool IsDamageable(const DamageInfo& damage) override;
    void OnDamageReaction(DamageInfo& damage) override;
    void ReceiveEvent(tpk::SerialStream& stream) override;
    int32_t Authority() const override { return 0; }

    // ---- Body ----
    // Spark factor, walk speed factor and durability from level L.
    void ApplyLevel(float level);
    static float SparkFactorOf(float level);
    static float WalkFactorOf(float level);
    static int32_t DirectionOf(const tpk::mt::Vector& move);
    // min(walk factor x the object's speed factor, 6).
    float WalkSpeed() const;
    // The set of a direction code (none for 0).
    WalkSet SetOf(int32_t direction) const;
    void Collapse(const DamageInfo& damage);
    void UpdateFootIk();
    int32_t WalkStateCode() const;

    void State_Stand(int32_t phase, void* a, void* b);
    void State_WalkStart(int32_t phase, void* a, void* b);
    void State_Walk(int32_t phase, void* a, void* b);
    void State_WalkStop(int32_t phase, void* a, void* b);
    void State_Turn(int32_t phase, void* a, void* b);
    void State_HighPowerStart(int32_t phase, void* a, void* b);
    void State_HighPower(int32_t phase, void* a, void* b);
    void State_HighPowerEnd(int32_t phase, void* a, void* b);
    void State_Down(int32_t phase, void* a, void* b);
    void State_Explode(int32_t phase, void* a, void* b);
    bool IsWalkState(State state) const { return walkAgent.IsRunning(state); }
    void ChangeWalk(State state) { walkAgent.ChangeState(state); }

    // ---- AI ----
    // Steers the inputs toward `point`; true once within `distance` of it.
    bool Steer(const tpk::mt::Vector& point, float distance, bool reverse);
    void SearchEscortTarget();
    void PickIdleTurn(int32_t lo, int32_t hi);
    void PickApproach();
    void PickWander();
    void AiWait(int32_t phase, void* a, void* b);
    void AiEscort(int32_t phase, void* a, void* b);
    void AiBarrier(int32_t phase, void* a, void* b);
    void AiBarrierEnd(int32_t phase, void* a, void* b);
    void AiRetreat(int32_t phase, void* a, void* b);
    void AiHold(int32_t phase, void* a, void* b);
    bool IsAi(Action action) const { return aiAgent.IsRunning(action); }
    void ChangeAi(Action action) { aiAgent.ChangeAction(action); }
    uint8_t AiIndex() const { return aiAgent.GetCurrentActionIndex(); }
    uint8_t AiIndexOf(Action action) const { return aiAgent.IndexOfFunction(action); }

    // ---- Online ----
    // The periodic record; false when nothing was written.
    bool Serialize(tpk::SerialStream& stream);
    // Only a living copy reads; false (traced) for a broken record.
    bool Deserialize(tpk::SerialStream& stream);
    // The game session's sync table sends and applies the records above.
    bool SerializeState(tpk::SerialStream& state) override { return Serialize(state); }
    void DeserializeState(tpk::SerialStream& state) override { (void)Deserialize(state); }
    int32_t SyncSnapCount() const override { return online.follow.snaps; }
    void OnlineStep(float turned);
    void SendActionEvent();
    void SendEscortEvent();
    void SendRequestEvent(uint8_t bits);
    void ApplyRequests(uint8_t bits);
    void SendBodyHits();
    void SendBarrierHits();

    // ---- Read access ----
    AnimationModel& Model() { return model; }
    RagdollController& Ragdoll() { return ragdoll; }
    xgs::havok::CharacterControl_Walk& Walk() { return walk; }
    AlienTrailer_Barrier& BarrierUnit() { return barrier; }
    std::vector<FootIk>& Feet() { return feet; }
    int32_t MainLayer() const { return mainLayer; }
    int32_t GetClip(Clip clip) const { return clips[clip]; }
    int32_t StandClip() const { return standClip; }
    int32_t CurrentMainClip() const;
    int32_t BarrierNode() const { return barrierNode; }

    // ---- Members ----
    Input input;
    float heading = 0.0f;
    float sparkFactor = 0.25f;
    float walkFactor = 1.0f;
    WalkSet walkSet;
    int32_t explosionCountdown = 0;
    float destructionTime = 0.0f;
    uint8_t collapsed = 0;
    tpk::mt::Vector rootVelocity{0.0f, 0.0f, 0.0f, 0.0f};
    // AI.
    int32_t aiType = 0;
    float aiBarrierRange = 0.0f;
    float approachMin = 0.0f, approachMax = 0.0f;
    int32_t turnLock = 0;
    int32_t idleTurn = 0;
    float approachDistance = 0.0f;
    int32_t approachRepick = 0;
    float wanderSign = 1.0f;
    int32_t wanderPause = 0;
    int32_t wanderDuration = 0;
    uint8_t barrierRequest = 0;
    uint8_t hitFlag = 0;
    uint8_t escortValid = 0;
    tpk::mt::Vector escortTarget{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t allySearch = 0;
    Input aiInput;
    StateMachineTable aiRecord;
    StateMachineTable::Agent<AlienTrailer> aiAgent;
    // Online.
    struct Online {
        uint64_t seeds[4] = {0, 0, 0, 0};  // idle turn, approach, wander, the wander seed's former value
        net::HumanCharacterSyncControl follow;
        float receivedHeading = 0.0f;
        uint8_t headingSettled = 1;
        tpk::mt::Vector syncVelocity{0.0f, 0.0f, 0.0f, 0.0f};
        uint8_t pending = 0;
        int32_t requestCountdown = 0;
        float speedFactor = 1.0f;
        net::HitSyncBuffer bodyHits, barrierHits;
        int32_t bodyHitCountdown = 0, barrierHitCountdown = 0;
        int32_t serializeCounter = 0;
    } online;
    // What the tests and the program read.
    int32_t sparks = 0;
    float lastSparkSize = 0.0f;
    int32_t damageCues = 0;
    int32_t smallBlasts = 0;
    int32_t downSignals = 0;
    int32_t footHits = 0;  // feet whose ray found ground in the last step
    std::vector<int32_t> collapseBodies;  // the ragdoll bodies the collapse set loose, in order
    int32_t explosions = 0;

private:
    void LookupClips();
    void SetupFeet(const tpk::TpoDocument& document);
    void ReadInput();
    void PlayMain(int32_t index, float speed, bool forced = false);
    bool MainEnded() const;
    void PlayCue(const char16_t* name, const tpk::mt::Vector& position);
    tpk::mt::Vector BodyPosition(size_t index) const;
    // Online pieces.
    void InitOnline();
    void SeedDraw(int32_t purpose, bool begin);
    bool ReadSeed(tpk::SerialStream& stream, uint64_t& seed) const;
    void ReceiveBodyHits(tpk::SerialStream& stream);
    void ReceiveBarrierHits(tpk::SerialStream& stream);
    void ReceiveAction(tpk::SerialStream& stream);
    void ReceiveRequest(tpk::SerialStream& stream);
    void ReceiveEscort(tpk::SerialStream& stream);
    tpk::mt::Vector ToWorld(const tpk::mt::Vector& v, float w) const;

    AnimationModel model;
    tpm::MaterialAnimation materials;
    xgs::havok::CharacterControl_Walk walk;
    RagdollController ragdoll;
    RagdollDefaultContactCallback contactSound;
    NodeTargetList nodeTargets;
    MoveBounds bounds;
    StateMachine::RunRecord walkRecord;
    StateMachine::Agent<AlienTrailer> walkAgent;
    std::vector<FootIk> feet;
    int32_t barrierNode = -1;
    int32_t bodyIndex = 0;
    AlienTrailer_Barrier barrier;
    RigidBodyContactDamageControl contactDamage;
    ModelNodeEffect damageSmoke;
    int32_t mainLayer = -1;
    int32_t standClip = -1;
    int32_t clips[kClipCount];
    int32_t materialTracks[2] = {-1, -1};
    audio::SePreset damagePreset;
};
