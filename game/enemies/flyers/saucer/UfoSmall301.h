#pragma once
// The small flying saucer: a disc on a free-flying sphere that hovers over
// the battlefield, drifts between way points around its target, turns to it
// and fires volleys of four salvos from two groups of muzzles. Hits rock it
// on its body; destroyed, it flashes white, falls as a ragdoll, burns and
// explodes three seconds later. Its AI writes the control input (a move
// vector along its own axes, a turn and a fire request) every AI step; a
// pad bound to it writes the same input. Online, the authority announces
// its actions and way points, and every copy shares its pushes and hits.
//
// Main thread only, inside the scene passes (the contact damage control
// records contacts during the physics step under its own lock). World units;
// flight speeds per step in the parameters, per second on the body; seconds
// in the state records, steps of 1/60 s in the timers; radians.
#include <cstdint>
#include <vector>

#include "animation_physics/animation/AnimationModel.h"
#include "animation_physics/animation/ModelLocator.h"
#include "animation_physics/physics/ContactDamage.h"
#include "animation_physics/physics/CreatureRoutines.h"
#include "animation_physics/physics/FlyingCharacterControl.h"
#include "animation_physics/ragdoll/RagdollContactSound.h"
#include "animation_physics/ragdoll/RagdollController.h"
#include "audio_media/sound/SePreset.h"
#include "base/math/Random.h"
#include "game/bullets/BulletBase.h"
#include "game/enemies/flyers/FlyerParts.h"
#include "game/objects/GameObjectBase.h"
#include "game/objects/StateMachine.h"
#include "game/objects/sync/FlightSteering.h"
#include "game/objects/sync/HitPush.h"
#include "game/objects/sync/HitSyncBuffer.h"

namespace tpk {
class SerialStream;
}

// The input the pad or the AI writes each step (the yaw falls by
// ufo_turn[0] x turn each step).
using UfoSmall301ControlInput = flyers::ControlInput;

// One muzzle group: the shots left in its volley, the steps to the next
// salvo, where it aims and its muzzles.
struct UfoSmall301MuzzleGroup {
    int32_t shotsLeft = 0;
    int32_t delay = 0;
    tpk::mt::Vector aim{0.0f, 0.0f, 1.0f, 0.0f};
    std::vector<tpm::ModelLocator> muzzles;
};

class UfoSmall301 : public GameObjectBase {
public:
    struct InitParam : GameObjectBase::InitParam {};
    using Method = void (UfoSmall301::*)(int32_t phase, void* a, void* b);

    static constexpr const char16_t* kKeyAnimationModel = u"animation_model";
    static constexpr const char16_t* kKeyRagdoll = u"ragdoll";
    static constexpr const char16_t* kKeyRagdollContact = u"ragdoll_contact";
    static constexpr const char16_t* kKeyVelocity = u"ufo_velocity";
    static constexpr const char16_t* kKeyTurn = u"ufo_turn";
    static constexpr const char16_t* kKeyMuzzle = u"ufo_muzzle";
    static constexpr const char16_t* kKeySe = u"ufo_se";
    static constexpr const char16_t* kKeyBulletCustom = u"bullet_custom_param";  // optional
    static constexpr const char16_t* kKeyBulletClass = u"bullet_class";
    static constexpr const char16_t* kLightMaterial = u"ufosurface";
    static constexpr const char16_t* kLightColour = u"light0_color";
    static constexpr const char16_t* kLightScroll = u"scroll_light0";

    // ufo_se by index.
    enum Se : int32_t { kSeHover, kSeLaunch, kSeHit, kSeDestroyed, kSeExplosion, kSeVolley, kSeBullet, kSeCount };

    static constexpr float kBodyRadius = 5.0f;
    static constexpr float kRagdollGravity = 2.0f;
    static constexpr float kPendulumLength = 10.0f, kPendulumDamping = 0.95f, kPendulumPull = -0.02f;
    static constexpr float kBankScale = 6.0f, kBankLimit = 0.9424779f, kBankRate = 0.02f;
    static constexpr float kTurnGain = 0.1f;
    static constexpr float kPadMove = -8.0f;
    static constexpr int32_t kSalvos = 4, kSalvoGap = 3;
    static constexpr int32_t kHoverFirst = 120, kHoverRandom = 120;
    static constexpr float kCrashFirstExplosion = 2.0f, kCrashLastExplosion = 4.0f, kCrashSeconds = 3.0f;
    static constexpr uint16_t kFlagNoNetRecord = 0x40;

    explicit UfoSmall301(InitParam& param);
    ~UfoSmall301() override;

    void SafeUpdate() override;
    void Update(const xgs::game::UpdateContext& context) override;
    bool OnAiActivate() override;
    void OnAiUpdate(const xgs::game::UpdateContext& context) override;
    bool OnMessage(uint32_t code, void* payload) override;
    void OnDamageReaction(DamageInfo& damage) override;
    void OnEncount() override;

    // ---- Body (UfoSmall301.cpp) ----
    void SetStrength(float strength);
    void StartVolley(int32_t group);
    void UpdateVolleys();
    void PlayHoverSound();
    bool SpawnHitSparks(const DamageInfo& damage);
    void StateFlying(int32_t phase, void* a, void* b);
    void StateCrash(int32_t phase, void* a, void* b);
    bool IsBodyState(Method state) const { return bodyAgent.IsRunning(state); }
    // Whether construction found every required key (else it removed itself).
    bool IsUsable() const { return usable; }

    // ---- AI (UfoSmall301_Ai.cpp) ----
    void RegisterActions();
    void ActionLaunched(int32_t phase, void* a, void* b);
    void ActionWander(int32_t phase, void* a, void* b);
    void ActionApproach(int32_t phase, void* a, void* b);
    void ActionAim(int32_t phase, void* a, void* b);
    void ActionFireWait(int32_t phase, void* a, void* b);
    void ActionCooldown(int32_t phase, void* a, void* b);
    void ChooseWanderDestination();
    void MoveToDestination(const tpk::mt::Vector& point, float speed);
    void TurnToward(const tpk::mt::Vector& point, float limit);
    void RollMoveTimers();
    bool IsAction(Method action) const { return aiAgent.IsRunning(action); }
    // The target's position, or its carrier's when it rides one.
    tpk::mt::Vector TargetPosition(GameObjectBase& target) const { return flyers::TargetPosition(target); }
    static float SpeedFactorOf(float strength);

    // ---- Online (UfoSmall301_Network.cpp) ----
    enum EventKind : int32_t { kEventAction = 2, kEventDestination = 3, kEventImpulse = 4, kEventHits = 5 };
    static constexpr int32_t kActionCount = 6;
    static constexpr int32_t kSerializeEvery = 60;
    static constexpr int32_t kHitBatch = 15;
    static constexpr float kArrivalRadius = 5.0f;
    void InitSyncState();
    void UpdateOnlineSync();
    void SendActionEvent();
    void SendDestinationEvent(uint64_t stateBefore);
    bool Serialize(tpk::SerialStream& stream);
    // Only a living remote copy reads; false (traced) for a broken record.
    bool Deserialize(tpk::SerialStream& stream);
    void ReceiveEvent(tpk::SerialStream& stream) override;
    float HitPointScale() { return flyers::HitPointScale(model); }

    // ---- Read access ----
    AnimationModel& Model() { return model; }
    RagdollController& Ragdoll() { return ragdoll; }
    FlyingCharacterControl& Flight() { return flight; }
    const flyers::FlyerLights& Lights() const { return lights; }
    const flyers::Pendulum& GetPendulum() const { return pendulum; }

    // ---- State ----
    UfoSmall301ControlInput input;
    float yaw = 0.0f, pitch = 0.0f, bank = 0.0f;
    float velocityScale = 0.0f, velocityBlend = 0.0f;  // ufo_velocity
    float turnRate = 0.0f, turnBlend = 0.0f;            // ufo_turn
    UfoSmall301MuzzleGroup groups[2];
    BulletBase::InitParam bulletRecord;
    xgs::game::SceneObject::FactoryBase* bulletFactory = nullptr;
    float aimCone = 0.0f;
    float sparkFactor = 0.0f;
    audio::SePresetList sounds;
    int32_t hoverTimer = 0;
    flyers::HoverSound hover;
    uint8_t deathLatch = 0;
    tpk::mt::Quaternion orientation;
    // AI.
    StateMachineTable aiRecord;
    StateMachineTable::Agent<UfoSmall301> aiAgent;
    tpk::mt::Vector wanderCentre{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector destination{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t retargetTimer = 0, moveTimer = 0, pauseTimer = 0, fireTimer = 0, cooldownTimer = 0;
    float speedFactor = 1.0f;
    float turnRamp = 1.0f;
    // Online.
    struct Online : flyers::FlyerSync {
        uint64_t savedState = 0;
        int8_t wanderCounter = 0;
        uint8_t firing = 0;
    } online;
    // What the program and the tests read.
    int32_t bulletsMade = 0;
    int32_t salvosFired = 0;
    int32_t sparksSpawned = 0;
    int32_t explosions = 0;
    tpk::mt::Vector lastDeathPush{0.0f, 0.0f, 0.0f, 0.0f};  // the ragdoll's push at death (per mass)
    int32_t sePlayed[kSeCount] = {};
    int32_t actionEvents = 0, destinationEvents = 0, impulseEvents = 0, hitEvents = 0;

    // The impulse record's send rule: true when a noted push longer than 3
    // goes out now (at most every 30 steps).
    bool TakePendingPush() { return online.TakePendingPush(); }

private:
    bool ReadParameters(const tpk::TpoDocument& document);
    void ReadMuzzles(const tpk::TpoValue* list);
    void StepFlight();
    void Die(const DamageInfo& damage);
    void PlaySe(int32_t index, const tpk::mt::Vector& at);
    tpk::mt::Vector GroupCentre(const UfoSmall301MuzzleGroup& group) const;
    uint64_t NextObjectRandom() { return tpk::mt::RandomStep(seed1); }
    uint64_t NextAiRandom() { return tpk::mt::RandomStep(seed2); }
    int32_t AiInt(int32_t n) { return tpk::mt::RandomIntOf(NextAiRandom(), 0, n); }
    float AiUnit() { return tpk::mt::RandomUnitOf(NextAiRandom()); }

    AnimationModel model;
    RagdollController ragdoll;
    RagdollDefaultContactCallback contactSound;
    FlyingCharacterControl flight;
    RigidBodyContactDamageControl contactDamage;
    NodeTargetList nodeTargets;
    flyers::FlyerLights lights;
    flyers::Pendulum pendulum{kPendulumLength, kPendulumDamping, {0.0f, kPendulumPull, 0.0f, 0.0f}};
    StateMachine::RunRecord bodyRecord;
    StateMachine::Agent<UfoSmall301> bodyAgent;
    tpk::TpoDocument m_document;
    bool usable = false;
};
