#pragma once
// The strafing saucer ("Ufo10"): a saucer with a turret under its rim that
// circles its target at an offset and makes strafing runs at it, one shot
// from its turret-aimed muzzle every fire interval while the target is
// ahead and after it has flown over. It flies on the small saucer's sphere
// and pendulum, with its lights, hover sound, launch message and online
// push and hit events (game/enemies/flyers/FlyerParts). Destroyed, it
// flashes, falls as a ragdoll and burns for three to five seconds before it
// bursts.
//
// Online, the authority announces Circle and Attack with the state that
// changed, and the periodic record carries motion (every 40th call), the
// random timers' generator states (every 80th) and the attack countdown
// (every 16th); a copy re-derives its drift and wobble timers from the
// seeds instead of receiving them.
//
// Main thread only, inside the scene passes. World units; move vectors per
// second; steps of 1/60 s in the timers, seconds in the state records;
// radians.
#include <cstdint>

#include "animation_physics/animation/AnimationModel.h"
#include "animation_physics/animation/ModelLocator.h"
#include "animation_physics/physics/ContactDamage.h"
#include "animation_physics/physics/FlyingCharacterControl.h"
#include "animation_physics/ragdoll/RagdollContactSound.h"
#include "animation_physics/ragdoll/RagdollController.h"
#include "audio_media/sound/SePreset.h"
#include "base/math/Random.h"
#include "game/bullets/BulletBase.h"
#include "game/enemies/flyers/FlyerParts.h"
#include "game/objects/GameObjectBase.h"
#include "game/objects/StateMachine.h"

namespace tpk {
class SerialStream;
}

class UfoSmall401 : public GameObjectBase {
public:
    struct InitParam : GameObjectBase::InitParam {};

    static constexpr const char16_t* kKeyAnimationModel = u"animation_model";
    static constexpr const char16_t* kKeyRagdoll = u"ragdoll";
    static constexpr const char16_t* kKeyRagdollContact = u"ragdoll_contact";
    static constexpr const char16_t* kKeySe = u"se_table";
    static constexpr const char16_t* kKeyChangeColor = u"ufo401_ex_ChangeColor";  // optional
    static constexpr const char16_t* kKeyExParam = u"ufo401_ex_param";             // optional
    static constexpr const char16_t* kKeyBulletCustom = u"bullet_custom_param";    // optional
    static constexpr const char16_t* kKeyBulletClass = u"bullet_class";
    static constexpr const char16_t* kMuzzleLocator = u"銃口";
    static constexpr const char16_t* kBurnLocator = u"炎上中心";

    // se_table by index; 3 only goes into the bullets.
    enum Se : int32_t { kSeHover, kSeLaunch, kSeShot, kSeBulletHit, kSeHit, kSeDestroyed, kSeExplosion, kSeCount };

    static constexpr float kBodyRadius = 4.0f, kRestitution = 0.2f;
    static constexpr float kRagdollGravity = 2.0f;
    static constexpr float kPendulumLength = 10.0f, kPendulumDamping = 0.95f, kPendulumPull = -0.02f;
    static constexpr float kPadMove = -479.99997f, kPadTurn = 0.2f * -0.5f;
    static constexpr float kVelocityBlend = 0.025f;
    static constexpr float kBankScale = -60.0f, kBankLimit = 0.9424779f, kBankRate = 0.1f;
    static constexpr float kTurnGain = 0.1f, kTurnBlend = 0.1f;
    static constexpr float kPitchMin = -1.8f, kPitchMax = 1.0f, kYawMin = -0.2f, kYawMax = 2.0f;
    static constexpr float kTurretRelax = 0.95f;
    static constexpr float kLeastSparks = 0.25f;
    static constexpr int32_t kHoverFirst = 120, kHoverRandom = 120;
    static constexpr float kDeathExplosion = 3.0f, kFinalExplosion = 4.0f;
    static constexpr float kFlingDamping = 6.0f, kFlingSpeed = 120.0f;
    static constexpr int32_t kFlameGap = 8;
    static constexpr float kFlameSize = 3.0f;
    static constexpr float kFinalBlastRadius = 15.0f, kFinalBlastStrength = 30.0f, kRemoveAfter = 10.0f;
    static constexpr uint16_t kFlagNoNetRecord = 0x40;

    explicit UfoSmall401(InitParam& param);
    ~UfoSmall401() override;

    void SafeUpdate() override;
    void Update(const xgs::game::UpdateContext& context) override;
    bool OnAiActivate() override;
    void OnAiUpdate(const xgs::game::UpdateContext& context) override;
    bool OnMessage(uint32_t code, void* payload) override;
    void OnDamageReaction(DamageInfo& damage) override;
    void OnEncount() override;
    // The session's periodic record (the sync-object table calls these).
    bool SerializeState(tpk::SerialStream& stream) override { return Serialize(stream); }
    void DeserializeState(tpk::SerialStream& stream) override { (void)Deserialize(stream); }

    // ---- Body (UfoSmall401.cpp) ----
    void SetStrength(float strength);
    void AimTurret();
    void Fire(uint32_t seed);
    bool SpawnHitSparks(const DamageInfo& damage);
    void StateFlying(int32_t phase, void* a, void* b);
    void StateBurning(int32_t phase, void* a, void* b);
    void StateExplode(int32_t phase, void* a, void* b);
    bool IsBodyState(void (UfoSmall401::*state)(int32_t, void*, void*)) const { return bodyAgent.IsRunning(state); }
    bool IsUsable() const { return usable; }
    // The target's position, or its carrier's when it rides one.
    tpk::mt::Vector TargetPosition(GameObjectBase& target) const { return flyers::TargetPosition(target); }

    // ---- AI (UfoSmall401_Ai.cpp) ----
    void RegisterActions();
    void ActionLaunched(int32_t phase, void* a, void* b);
    void ActionRoam(int32_t phase, void* a, void* b);
    void ActionCircle(int32_t phase, void* a, void* b);
    void ActionAttack(int32_t phase, void* a, void* b);
    bool IsAction(void (UfoSmall401::*action)(int32_t, void*, void*)) const { return aiAgent.IsRunning(action); }
    // Writes the move and turn input toward P; returns |P - origin|.
    float Steer(const tpk::mt::Vector& point, float range, float speed, float turnLimit, bool jitter);
    void RollWobble();
    // The origin of the steering: a following copy uses the received position.
    tpk::mt::Vector SteerOrigin() const;
    void ReadExParam();

    // ---- Online (UfoSmall401_Network.cpp) ----
    enum EventKind : int32_t { kEventAction = 2, kEventImpulse = 3, kEventHits = 4 };
    static constexpr int32_t kActionCount = 4;
    static constexpr float kArrivalRadius = 5.0f;
    enum SyncFlag : uint32_t {
        kSyncVelocity = 0x01,
        kSyncPosition = 0x02,
        kSyncHeading = 0x04,
        kSyncGenerator = 0x08,
        kSyncTimers = 0x10,
        kSyncAttack = 0x20
    };
    void InitSyncState();
    void UpdateOnlineSync();
    void SendActionEvent();
    void WriteSyncState(tpk::SerialStream& stream, uint32_t flags);
    // False (traced) when the stream ran out; what was read whole is kept.
    bool ReadSyncState(tpk::SerialStream& stream, uint32_t flags);
    bool Serialize(tpk::SerialStream& stream);
    bool Deserialize(tpk::SerialStream& stream);
    void ReceiveEvent(tpk::SerialStream& stream) override;

    // ---- Read access ----
    AnimationModel& Model() { return model; }
    RagdollController& Ragdoll() { return ragdoll; }
    FlyingCharacterControl& Flight() { return flight; }
    const flyers::Pendulum& GetPendulum() const { return pendulum; }

    // ---- State ----
    flyers::ControlInput input;
    float yaw = 0.0f, bank = 0.0f;
    tpk::mt::Quaternion orientation;
    float turretPitch = 0.0f, turretYaw = 0.0f, turretRoll = 0.0f;
    float turretRate = 0.0f;
    BulletBase::InitParam bulletRecord;
    xgs::game::SceneObject::FactoryBase* bulletFactory = nullptr;
    float sparkFactor = 0.0f;
    float pushScale = 1.0f;
    // Lights: the scroll, the current colour moving toward the target.
    float lightScroll = 0.0f;
    tpk::mt::Vector lightColour{1.0f, 1.0f, 1.0f, 1.0f};
    tpk::mt::Vector lightTarget{1.0f, 1.0f, 1.0f, 1.0f};
    float lightBlend = 0.1f;
    audio::SePresetList sounds;
    int32_t hoverTimer = 0;
    flyers::HoverSound hover;
    uint8_t deathLatch = 0;
    int32_t burnTimer = 0;
    float burnSeconds = 0.0f;
    bool hasMuzzle = false, hasBurnCentre = false;
    tpm::ModelLocator muzzle, burnCentre;
    // AI.
    StateMachineTable aiRecord;
    StateMachineTable::Agent<UfoSmall401> aiAgent;
    tpk::mt::Vector wanderCentre{0.0f, 0.0f, 0.0f, 1.0f};
    float speed = 0.3f, turnFactor = 1.0f, attackRange = 200.0f;
    int32_t attackCountdown = 0, fireInterval = 11, fireCountdown = 0, attackPhase = 0;
    tpk::mt::Vector circleOffset{0.0f, 0.0f, 0.0f, 0.0f};
    int32_t jitterTimer = 0;
    float jitterFraction = 0.0f;
    float sideFactor = 0.0f;
    int32_t sideTimer = 0, sidePause = 0;
    float wobbleFactor = 0.0f;
    int32_t wobbleTimer = 0, wobbleActive = 0, wobblePause = 0;
    // Online: the three saved generator states and the two noted seeds.
    struct Online : flyers::FlyerSync {
        uint64_t jitterState = 0, driftState = 0, wobbleState = 0;
        uint64_t driftSeed = 0, wobbleSeed = 0;
    } online;
    // What the program and the tests read.
    int32_t shots = 0;
    int32_t bulletsMade = 0;
    int32_t sparksSpawned = 0;
    int32_t explosions = 0;
    int32_t flames = 0;
    int32_t deathPartLoops = 0;
    int32_t flings = 0;
    int32_t sePlayed[kSeCount] = {};
    int32_t actionEvents = 0, impulseEvents = 0, hitEvents = 0;

private:
    bool ReadParameters(const tpk::TpoDocument& document);
    void StepFlight();
    void SetupLightMaterial();
    void Die(const DamageInfo& damage);
    void PlaySe(int32_t index, const tpk::mt::Vector& at);
    void PlayHoverSound();
    uint64_t NextObjectRandom() { return tpk::mt::RandomStep(seed1); }
    uint64_t NextAiRandom() { return tpk::mt::RandomStep(seed2); }
    int32_t AiInt(int32_t n) { return tpk::mt::RandomIntOf(NextAiRandom(), 0, n); }
    float AiUnit() { return tpk::mt::RandomUnitOf(NextAiRandom()); }
    // Swaps the AI generator with a saved state before a draw online; after
    // it the AI generator is the saved state stepped once.
    void BeginSavedDraw(uint64_t& saved, uint64_t* noted);
    void EndSavedDraw(uint64_t& saved);

    AnimationModel model;
    RagdollController ragdoll;
    RagdollDefaultContactCallback contactSound;
    FlyingCharacterControl flight;
    RigidBodyContactDamageControl contactDamage;
    NodeTargetList nodeTargets;
    // "ufosurface": two colours, two scrolls; "ufoglass": two colours, one scroll.
    tpm::MaterialParameter surfaceColour0, surfaceScroll0, surfaceColour1, surfaceScroll1;
    tpm::MaterialParameter glassColour0, glassScroll0, glassColour1;
    flyers::Pendulum pendulum{kPendulumLength, kPendulumDamping, {0.0f, kPendulumPull, 0.0f, 0.0f}};
    StateMachine::RunRecord bodyRecord;
    StateMachine::Agent<UfoSmall401> bodyAgent;
    tpk::TpoDocument m_document;
    bool usable = false;
};
