#pragma once
// The giant bee: an insect that stands and walks with the insect's
// locomotion, takes off and flies with a physics-driven flight model whose
// body sways under a pendulum, fires needle volleys from its sting, flinches
// in the air or on the ground, is blown into its ragdoll by blasts and
// recovers (in the air after 2 s, or on the ground when the ragdoll came to
// rest), and dies into its ragdoll, removed 15 s later.
//
// The motion actions below share the insect's one state record with the
// base's locomotion (at most one of them runs). The flight AI runs on its
// own record from OnAiUpdate and writes the control input: the move vector
// (x side, z forward, units per second), the turn, command byte 0 (take
// off; in flight: climb) and byte 1 (attack). Strength follows the level
// (SetLevel: 10 at construction, the AI strength at activation) with the
// game data's difficulty and player-count factors.
//
// Flight: velocities in units per second, changed once per step; the body's
// vertical speed loses 0.24 per step, gains 0.72 while climbing and keeps
// 0.99 of itself; the horizontal speed closes 1 % of the gap to the move
// vector turned by the heading each step.
//
// Main thread only, inside the scene passes; animation events arrive from
// the pose evaluation's dispatch on the main thread. World units; seconds in
// the state records; steps of 1/60 s for countdowns; radians.
#include <cstdint>

#include "animation_physics/animation/RandomAnimationController.h"
#include "animation_physics/physics/CreatureRoutines.h"
#include "audio_media/sound/SePreset.h"
#include "base/math/Random.h"
#include "game/bullets/BulletBase.h"
#include "game/enemies/insects/InsectBase.h"
#include "game/objects/sync/FlightSteering.h"
#include "game/objects/sync/HitSyncBuffer.h"
#include "game/objects/sync/ImpulseRing.h"
#include "game/objects/sync/WalkCharacterSyncControl.h"

namespace xgl::anm {
struct EventInfo;
}

class GiantBee : public InsectBase {
public:
    struct InitParam : InsectBase::InitParam {};

    // Parameter keys of the bee (besides the insect base's); all required
    // but the two marked optional.
    static constexpr const char16_t* kKeyDamageSe = u"bee_DamageSe";
    static constexpr const char16_t* kKeyDamageEffectSe = u"bee_DamageEffectSe";
    static constexpr const char16_t* kKeyDeadSe = u"bee_DeadSe";
    static constexpr const char16_t* kKeyDeadBloodSe = u"bee_DeadBloodSe";
    static constexpr const char16_t* kKeyFlySe = u"bee_FlySe";
    static constexpr const char16_t* kKeyNeedleHitSe = u"bee_NeedleHitSe";
    static constexpr const char16_t* kKeyWakeUpNode = u"wakeup_node";
    static constexpr const char16_t* kKeyBloodScale = u"bee_BloodScale";
    static constexpr const char16_t* kKeyChangeModelParam = u"bee_ChangeModelParam";  // optional
    static constexpr const char16_t* kKeyRandomReactionTable = u"bee_RandomReactionTable";
    static constexpr const char16_t* kKeyCustomBulletParam = u"custom_bullet_param";  // optional
    // The flight AI's keys.
    static constexpr const char16_t* kKeyMoveSpeedUp = u"bee_MoveSpeedUp";
    static constexpr const char16_t* kKeyAiSetting = u"bee_AiSetting";
    static constexpr const char16_t* kKeyFlySpeedBase = u"bee_FlySpeedBase";
    static constexpr const char16_t* kKeyFlySpeedUp = u"bee_FlySpeedUp";
    static constexpr const char16_t* kKeyFlySpeedMax = u"bee_FlySpeedMax";
    static constexpr const char16_t* kKeyFlySideMoveSpeed = u"bee_FlySideMoveSpeed";
    static constexpr const char16_t* kKeyFlyAngle = u"bee_FlyAngle";

    static constexpr const char16_t* kLocatorMuzzle = u"発射口";
    static constexpr const char16_t* kEventFire = u"発射";
    static constexpr const char16_t* kEventFlightStart = u"飛行開始";

    static constexpr float kReferenceLevel = 10.0f;
    static constexpr float kBoundsMarginBee = 300.0f;
    // Flight model, per step.
    static constexpr float kFall = 0.24f;
    static constexpr float kClimb = 0.72f;
    static constexpr float kVerticalKeep = 0.99f;
    static constexpr float kSteer = 0.01f;
    static constexpr float kTakeOffSpeed = 30.0f;  // units per second along the up axis
    // Pendulum.
    static constexpr float kPendulumPull = -0.02f;
    static constexpr float kPendulumLength = 10.0f;
    static constexpr float kPendulumKeep = 0.98f;
    static constexpr float kTiltBlendStep = 0.1f;
    // Reactions.
    static constexpr float kBlownFlyAgain = 2.0f;
    static const tpk::mt::Vector kBloodColour;
    static const tpk::mt::Vector kDeathBloodColour;

    // The animations of the main layer the bee plays, by index.
    enum BeeClip {
        kFlyBegin, kFly, kFlyEnd, kAttackFar, kFlyAttackFar, kDamage1, kDamage2, kDamage3, kDamageLarge, kDead,
        kBlowF, kBlowB, kBlowL, kBlowR, kFlyDamage1, kFlyDamage2, kFlyDamage3, kFlyDamageLarge, kWakeUp,
        kEncountAngry, kBeeClipCount
    };
    static const char16_t* const kBeeClipNames[kBeeClipCount];
    enum FlyVariable { kFlyX, kFlyY, kFlyZ, kFlyVariableCount };
    static const char16_t* const kFlyVariableNames[kFlyVariableCount];
    // The ragdoll's nodes a blast turns limp.
    static const char16_t* const kBlownNodes[3];

    using BeeAction = void (GiantBee::*)(int32_t phase, void* a, void* b);

    explicit GiantBee(InitParam& param);
    ~GiantBee() override;

    // ---- Strength and attacks ----
    void SetLevel(float level);
    // One volley of needleCount needles from the muzzle, drawn from `seed`.
    void FireNeedles(uint16_t seed);

    // ---- Flight ----
    void EnterFlightMode();
    void UpdateFlightPose();
    bool IsFlying() const { return flying != 0; }

    // ---- Scene and insect slots ----
    void Update(const xgs::game::UpdateContext& context) override;
    bool OnAiActivate() override;
    void OnAiUpdate(const xgs::game::UpdateContext& context) override;
    void OnDamageReaction(DamageInfo& damage) override;
    void OnEncount() override;
    void OnStagger(const DamageInfo& damage) override;
    void OnKilled(const DamageInfo& damage) override;
    void OnHitEffect(const DamageInfo& damage) override;
    void OnlinePreStep() override;
    void OnlinePostStep() override;

    // ---- Motion actions (shared record) ----
    void ActionTakeOff(int32_t phase, void* a, void* b);
    void ActionFly(int32_t phase, void* a, void* b);
    // Flight's end on the ground (named apart from the insect's landing
    // after a fall, which it does not replace).
    void ActionLanding(int32_t phase, void* a, void* b);
    void ActionAttackFar(int32_t phase, void* a, void* b);
    void ActionFlyAttackFar(int32_t phase, void* a, void* b);
    void ActionEncount(int32_t phase, void* a, void* b);
    void ActionFlinch(int32_t phase, void* a, void* b);
    void ActionFlyFlinch(int32_t phase, void* a, void* b);
    void ActionBlown(int32_t phase, void* a, void* b);
    void ActionWakeUp(int32_t phase, void* a, void* b);
    void ActionDead(int32_t phase, void* a, void* b);

    // ---- Flight AI (own record) ----
    void AiWander(int32_t phase, void* a, void* b);
    void AiHunt(int32_t phase, void* a, void* b);
    void ResetAiTimers();
    void UpdateAttackTimer();
    void TurnToward(const tpk::mt::Vector& point, float gain);
    void FlyToward(const tpk::mt::Vector& point, float distance, float speed);

    // ---- Animation events ----
    void OnFireEvent(const tpk::TpoDocument* parameters, const xgl::anm::EventInfo* info);
    void OnFlightStartEvent(const tpk::TpoDocument* parameters, const xgl::anm::EventInfo* info);

    // ---- Blood ----
    bool SprayHitBlood(const tpk::mt::Vector& position, const tpk::mt::Vector& direction, float amount);
    void SprayDeathBlood();

    // ---- Network (GiantBee_Network.cpp) ----
    enum BeeSyncFlag : uint32_t { kSyncWalker = 1, kSyncFlight = 2, kSyncAi = 4, kSyncTakeOff = 8 };
    enum BeeEventKind : int32_t {
        kAttackEvent = 2, kFlightModeEvent = 4, kHitsEvent = 5, kGroundFlinchEvent = 6, kAirFlinchEvent = 7,
        kBlownEvent = 8
    };
    enum BeeReaction : int32_t { kReactionNone = 0, kReactionGroundFlinch = 1, kReactionAirFlinch = 2, kReactionBlown = 3 };
    static constexpr int32_t kHitSendSteps = 15;
    static constexpr float kArrivalRadius = 0.1f;
    // A walking copy's catch-up limit without the AI pass (units per second).
    static constexpr float kCatchUpWithoutAi = 30.0f;
    // The periodic record: the walker state or (flying) the flight state
    // every 40th call, the AI state every 80th and the take-off item every
    // 20th. Reading keeps broken records out (traced).
    using InsectBase::Serialize;
    bool Serialize(tpk::SerialStream& stream);
    bool Deserialize(tpk::SerialStream& stream);
    // The game session's sync table sends and applies the records above.
    bool SerializeState(tpk::SerialStream& state) override { return Serialize(state); }
    void DeserializeState(tpk::SerialStream& state) override { (void)Deserialize(state); }
    // The parts of `flags` in bit order, after the flag item.
    bool WriteSyncRecord(tpk::SerialStream& stream, uint32_t flags);
    void ReceiveEvent(tpk::SerialStream& stream) override;
    // A copy's flight mode as the owner reports it (1 fly, 0 walk): takes
    // off or lands like the owner did.
    void SetFlightMode(int32_t mode);
    // A peer's reaction (1 ground flinch, 2 air flinch, 3 blown): the flinch
    // without its knock-back (none while limp), the damage sound and a full
    // stagger meter.
    void ApplyRemoteReaction(int32_t kind);
    void RecordHitForSync(const DamageInfo& damage, int32_t part);
    void MarkReaction(const DamageInfo& damage, int32_t reaction);
    void SendAttackEvent(uint64_t stateBefore);
    void SendFlightModeEvent();
    void SendHitEvent();
    void SendReactionEvent();
    struct BeeNetSync {
        net::HitSyncBuffer hits;
        float hitRange = 1.0f;
        int32_t hitCountdown = 0;
        int32_t pendingReaction = kReactionNone;
        float pendingRadius = 0.0f;
        tpk::mt::Vector knockBack{0.0f, 0.0f, 0.0f, 0.0f};
        tpk::mt::Vector kick{0.0f, 0.0f, 0.0f, 0.0f};
        net::ImpulseRing impulses;
        net::ImpulseRing received;
        uint8_t replay = 0;
        uint64_t savedAiState = 0;  // the AI state before the last ResetAiTimers
        uint64_t driftState = 0;
        uint8_t attackCounter = 0;
        uint8_t pendingSeedFlag = 0;
        uint64_t pendingSeed = 0;
        FlightSteering steering;
        uint8_t flightActive = 0;
        net::RotationSync rotation;
        net::RotationSmoother smoother;
        net::WalkCharacterSyncControl walker;
        int32_t reportedMode = 0;
        uint8_t wasFlying = 0;
    } beeNet;

    // ---- Read access ----
    bool IsRunningBee(BeeAction action) const { return beeAgent.IsRunning(action); }
    bool IsRunningAi(BeeAction action) const { return aiAgent.IsRunning(action); }
    int32_t GetBeeClipIndex(BeeClip clip) const { return beeClipIndex[clip]; }
    // The world velocity of the flying body (units per second).
    tpk::mt::Vector BodyVelocity() const;

    // ---- Members ----
    RandomAnimationController reactions;
    BulletBase::InitParam needleRecord;
    int32_t needleCount = 1;
    tpm::ModelLocator muzzle;
    audio::SePreset damageSe, damageEffectSe, deadSe, deadBloodSe, flySe;
    int32_t wingSoundTimer = 0;
    StateMachineTable::Agent<GiantBee> beeAgent;
    float bloodScale = 1.0f;
    float levelBloodFactor = 1.0f;
    FlightMotion pendulum;
    float tiltBlend = 0.0f;
    uint8_t flying = 0;
    // Volleys fired and needles made (the program's and the tests' view).
    int32_t volleys = 0;
    int32_t needlesMade = 0;

    // AI.
    StateMachineTable aiRecord;
    StateMachineTable::Agent<GiantBee> aiAgent;
    tpk::mt::Vector home{0.0f, 0.0f, 0.0f, 1.0f};
    uint8_t homePending = 0;
    float speedFactor = 0.6f;
    float attackIntervalFactor = 1.5f;
    int32_t attackTimer = 0;
    float preferredDistance = 0.0f;
    float baseDistance = 0.0f;
    float randomDistance = 0.0f;
    int32_t approachTimer = 0;
    int32_t straightTimer = 0;
    int32_t turnTimer = 0;
    float turnAmount = 0.0f;
    float flightSpeed = 0.0f;  // units per step
    int32_t driftTimer = 0;
    int32_t driftPause = 0;
    float driftAmount = 0.0f;
    float sideSpeed = 0.0f;
    int32_t slopeTimer = 0;
    float slopeLow = 0.0f, slopeHigh = 0.0f;
    float slope = 0.0f;
    int32_t takeOffDelay = 0;

private:
    bool ReadBeeParameters(const tpk::TpoDocument& document);
    void LookupBeeAnimations();
    void RegisterActions();
    void PlayBee(BeeClip clip, float speed = 1.0f);
    // The played clip has ended, or it was missing (a missing clip ends at once).
    bool Done() const { return playedMissing || AtClipEnd(); }
    void EndFlight();
    void InitSyncState();
    void WriteFlightPart(tpk::SerialStream& stream);
    // Reads the flight part; applies it (apply) to a living copy. False for a broken part.
    bool ReadFlightPart(tpk::SerialStream& stream, bool apply);
    void SetVelocity(const tpk::mt::Vector& velocity);
    bool TouchedGround() const { return Cling().contactLastStep != 0; }
    tpk::mt::Vector AimPointOf(GameObjectBase* target) const;
    uint64_t NextObjectRandom() { return tpk::mt::RandomStep(seed1); }
    uint64_t NextAiRandom() { return tpk::mt::RandomStep(seed2); }
    int32_t AiInt(int32_t n) { return tpk::mt::RandomIntOf(NextAiRandom(), 0, n); }
    float AiUnit() { return tpk::mt::RandomUnitOf(NextAiRandom()); }

    int32_t beeClipIndex[kBeeClipCount];
    int32_t flyVariable[kFlyVariableCount] = {-1, -1, -1};
    bool playedMissing = false;
    tpk::TpoDocument m_document;
};
