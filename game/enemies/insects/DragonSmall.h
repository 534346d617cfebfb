#pragma once
// The small dragon: an insect that walks and climbs with the insect's
// locomotion on the ground and otherwise flies under a flight model of its
// own (hover, glide, landing on any contact), breathes flame volleys,
// snatches a soldier in its jaws, carries, bites and throws him, flinches,
// tumbles as a partial ragdoll after a blast (waking up on the ground) and
// dies as a full ragdoll, removed 15 s later.
//
// Its seventeen motion actions share the insect's one state record with the
// base's locomotion (at most one runs); their order is their index, which
// peers exchange, so it never changes. Input comes only through the base's
// control input: move.z is the forward flight command (units per second),
// `second` the pitch, yaw and roll rates (radians per step), command bytes
// 0 take off, 1 attack, 2 bite, 3 go down. Strength follows the level
// (SetLevel: 10 at construction, the AI strength at activation) with the
// game data's difficulty and player-count factors.
//
// Main thread only, inside the scene passes; animation events arrive from
// the pose evaluation's dispatch on the main thread. The dragon owns its
// capture holder and reaction player. World units; flight velocity in units
// per second in the dragon's own frame (x side, y up, z forward); seconds in
// the state record; steps of 1/60 s for countdowns; radians.
#include <cstdint>
#include <vector>

#include "animation_physics/animation/RandomAnimationController.h"
#include "animation_physics/physics/PhantomProbe.h"
#include "audio_media/sound/SePreset.h"
#include "base/math/Quaternion.h"
#include "base/math/Random.h"
#include "game/bullets/BulletBase.h"
#include "game/enemies/insects/DragonBase.h"
#include "game/objects/sync/ImpulseRing.h"
#include "game/objects/sync/MoveStateSync.h"

namespace xgl::anm {
struct EventInfo;
}

class DragonSmall : public DragonBase {
public:
    struct InitParam : DragonBase::InitParam {};

    // Parameter keys of the dragon (besides the insect base's). The capture
    // key keeps the data's own spelling.
    static constexpr const char16_t* kKeyRandomReactionTable = u"RandomReactionTable";
    static constexpr const char16_t* kKeyDeadBloodScale = u"dragon_DeadBloodScale";
    static constexpr const char16_t* kKeyBloodColor = u"dragon_BloodColor";
    static constexpr const char16_t* kKeyDeadBloodColor = u"dragon_DeadBloodColor";
    static constexpr const char16_t* kKeyRagdollReactionScale = u"dragon_RagdollReactionScale";
    static constexpr const char16_t* kKeyAttackBulletSetting = u"dragon_AttackBulletSetting";
    static constexpr const char16_t* kKeyAttackCaptureSetting = u"dragom_AttackCaptureSetting";

    // Attachment entries: muzzle, capture volume, hold point.
    static constexpr const char16_t* kLocatorCapture = u"捕食判定";
    static constexpr const char16_t* kLocatorHold = u"捕食固定位置";

    static constexpr float kBoundsMarginDragon = 300.0f;
    static constexpr uint32_t kCaptureFilter = 10;
    static constexpr int32_t kMaxShots = 8;
    static constexpr int32_t kFlameLife = 360;
    static constexpr float kFlameSizeScale = 2.0f;
    static constexpr float kFlameImpact = 0.8f;
    static constexpr float kFlameGravity = 0.25f;
    static constexpr float kCaptureSpeedLow = 0.7f;
    static constexpr float kCaptureSpeedHigh = 1.5f;
    // Ragdoll reactions.
    static constexpr float kHitPush = 20.0f;
    static constexpr float kHitShareLow = 1.0f, kHitShareHigh = 300.0f;
    static constexpr float kMaxSpin = 47.12389f;  // 15 pi radians per second
    static constexpr float kMaxRagdollSpeed = 120.0f;
    static constexpr float kSpawnHomeReach = 50.0f;
    static constexpr int32_t kSpawnSubTargetSteps = 60;
    static constexpr float kSoundFade = 0.5f;  // seconds

    // Positions in the sound set of `se_table`.
    enum Sound { kSeReaction, kSeHitBlood, kSeDeath1, kSeDeath2, kSeFlame, kSeFlameBullet, kSeGrab, kSeHold,
                 kSeCarried, kSeCount };

    // The twenty animations of the main layer, by index.
    enum DragonClip {
        kGroundAttack, kCapture, kFlyBegin, kFly, kGlideStart, kGlide, kGlideFly, kGlideEnd, kLanding, kFlyAttack,
        kDamage1, kDamage2, kDamage3, kFlyDamage1, kFlyDamage2, kFlyDamage3, kFlyDamageLarge, kDead, kDown, kWakeUp,
        kDragonClipCount
    };
    static const char16_t* const kDragonClipNames[kDragonClipCount];
    // The nodes whose bodies go limp when the dragon goes down.
    static const char16_t* const kDownNodes[3];

    using DragonAction = void (DragonSmall::*)(int32_t phase, void* a, void* b);
    // The motion actions in their index order.
    static constexpr int32_t kMotionActionCount = 17;
    static const DragonAction kMotionActions[kMotionActionCount];

    // The AI's actions in their index order (peers exchange the index).
    static constexpr int32_t kAiActionCount = 11;
    static const DragonAction kAiActions[kAiActionCount];
    // AI constants: the engage distance and the wander radius (units), the
    // wander retarget period and the shot interval of a flame pass (steps).
    static constexpr float kEngageDistance = 100.0f;
    static constexpr float kWanderRadius = 100.0f;
    static constexpr int32_t kRetargetSteps = 3600;
    static constexpr int32_t kShotInterval = 16;
    static constexpr int32_t kPassShots = 4;
    static constexpr float kPassTime = 15.0f;   // seconds
    static constexpr float kHoldTime = 30.0f;   // seconds
    static constexpr float kAttackNear = 200.0f;

    explicit DragonSmall(InitParam& param);
    ~DragonSmall() override;

    // ---- Strength ----
    void SetLevel(float level);

    // ---- Attacks and capture ----
    void FireFlameVolley();
    bool IsHolding() const { return capture.target.StrongCount() != 0; }

    // ---- Scene and insect slots ----
    void Update(const xgs::game::UpdateContext& context) override;
    bool OnAiActivate() override;
    void OnAiUpdate(const xgs::game::UpdateContext& context) override;
    bool OnMessage(uint32_t code, void* payload) override;
    void OnDamageReaction(DamageInfo& damage) override;
    void OnMoveBoundsClamped(int32_t bits) override;
    void OnStagger(const DamageInfo& damage) override;
    void OnKilled(const DamageInfo& damage) override;
    bool IsStaggerResistant() override { return IsHolding(); }
    void OnHitEffect(const DamageInfo& damage) override;
    void OnlinePreStep() override;
    void OnlinePostStep() override;

    // ---- Online ----
    // Object events and sync record parts exchanged with the peers.
    enum Note : int32_t { kAttackNote = 2, kAiActionNote, kWanderNote, kCaptureNote, kReleaseNote, kFlinchNote,
                          kDownNote, kHitNote, kDropNote, kStateNote, kRouteEndNote };
    enum SyncPart : int32_t { kSyncWalker = 1, kSyncAttitude = 2, kSyncPosition = 4, kSyncAiTiming = 8,
                              kSyncAttackTiming = 16, kSyncRagdoll = 32, kSyncRoute = 64 };
    static constexpr int32_t kSyncParts = 127;
    enum Reaction : int32_t { kReactionNone = 0, kReactionFlinch = 1, kReactionDown = 2 };
    // A copy's catch-up limit (units per second) when no AI runs it.
    static constexpr float kCatchUpWithoutAi = 12.0f;
    // The periodic record: false (nothing written) when nothing is due.
    bool Serialize(tpk::SerialStream& stream);
    // Only a living copy reads; false (nothing taken, traced) for a broken record.
    bool Deserialize(tpk::SerialStream& stream);
    // The game session's sync table sends and applies the records above.
    bool SerializeState(tpk::SerialStream& state) override { return Serialize(state); }
    void DeserializeState(tpk::SerialStream& state) override { (void)Deserialize(state); }
    void ReceiveEvent(tpk::SerialStream& stream) override;
    // While it holds a soldier, the soldier's peer decides for it.
    int32_t Authority() const override;
    void WriteSyncRecord(tpk::SerialStream& stream, int32_t parts) override;
    bool ReadSyncRecord(tpk::SerialStream& stream, int32_t parts) override;
    // Puts motion and sync controls into the ground (0) or flight (1) mode.
    void ApplySyncMode(int32_t flying);
    void SendAttackNote();
    void SendAiActionNote(int32_t index);
    void SendWanderNote();
    void SendDropNote();
    void SendCaptureNote();
    void SendReleaseNote(bool skipWhenRemote);
    void SendReactionNote();
    void SendHitNote();
    void SendRouteEndNote();
    void SendStateNote(int32_t code);
    // The ragdoll's movement as its sync reads it (centre, mean velocity,
    // the velocity's change since the last step as acceleration).
    net::MoveStateSync::State RagdollState();

    // ---- Motion actions (shared record), in index order ----
    void ActionTakeOff(int32_t phase, void* a, void* b);
    void ActionHover(int32_t phase, void* a, void* b);
    void ActionGlideStart(int32_t phase, void* a, void* b);
    void ActionGlide(int32_t phase, void* a, void* b);
    void ActionGlideEnd(int32_t phase, void* a, void* b);
    void ActionLanding(int32_t phase, void* a, void* b);
    void ActionFlyAttack(int32_t phase, void* a, void* b);
    void ActionGroundAttack(int32_t phase, void* a, void* b);
    void ActionCapture(int32_t phase, void* a, void* b);
    void ActionBiteGround(int32_t phase, void* a, void* b);
    void ActionThrowGround(int32_t phase, void* a, void* b);
    void ActionBiteAir(int32_t phase, void* a, void* b);
    void ActionThrowAir(int32_t phase, void* a, void* b);
    void ActionFlinch(int32_t phase, void* a, void* b);
    void ActionDown(int32_t phase, void* a, void* b);
    void ActionWakeUp(int32_t phase, void* a, void* b);
    void ActionDead(int32_t phase, void* a, void* b);

    // ---- AI (its own record; acts only through the control input) ----
    // A new wander target around the home point, flattened to a quarter in height.
    void PickWanderTarget(float radius) override;
    // Flight steering towards `point` (or, wandering, the sub-target drawn
    // on the way to it): forward command `speed`, pitch rate limited with
    // the yaw term to `turnLimit`, rates scaled by `rateScale`. On the
    // ground it only asks to take off.
    void FlyTowards(const tpk::mt::Vector& point, float speed, float turnLimit, bool wander, float rateScale);
    // Ground steering; true once within `stopDistance` of the point.
    bool WalkTowards(const tpk::mt::Vector& point, float speed, float turnGain, float stopDistance);
    // Works the attack cooldown off (holding: 8 a step; a target within
    // 200: 4 a step); true, with a new cooldown, once it ran out ahead.
    bool IsReadyToAttack();
    // On the step after a landing: stay to hunt on foot (1 in 3) or fly on.
    void DecideAfterLanding();
    void AiWander(int32_t phase, void* a, void* b);
    void AiHunt(int32_t phase, void* a, void* b);
    void AiAttackRun(int32_t phase, void* a, void* b);
    void AiClimb(int32_t phase, void* a, void* b);
    void AiCarry(int32_t phase, void* a, void* b);
    void AiDropPrey(int32_t phase, void* a, void* b);
    void AiGroundHunt(int32_t phase, void* a, void* b);
    void AiGroundAttack(int32_t phase, void* a, void* b);
    void AiHoldPrey(int32_t phase, void* a, void* b);
    void AiThrowPrey(int32_t phase, void* a, void* b);
    void AiRoute(int32_t phase, void* a, void* b);
    bool IsRunningAi(DragonAction action) const { return aiAgent.IsRunning(action); }
    // The index peers name an AI action by.
    static int32_t AiIndexOf(DragonAction action);
    int32_t GetAiIndex() const { return aiAgent.GetCurrentActionIndex(); }

    // ---- Animation events ----
    void OnFireEvent(const tpk::TpoDocument* parameters, const xgl::anm::EventInfo* info);
    void OnFlightStartEvent(const tpk::TpoDocument* parameters, const xgl::anm::EventInfo* info);
    void OnGlideStartedEvent(const tpk::TpoDocument* parameters, const xgl::anm::EventInfo* info);
    void OnCaptureCheckBegin(const tpk::TpoDocument* parameters, const xgl::anm::EventInfo* info);
    void OnCaptureCheckEnd(const tpk::TpoDocument* parameters, const xgl::anm::EventInfo* info);
    void OnCaptureDamage(const tpk::TpoDocument* parameters, const xgl::anm::EventInfo* info);
    using GameObjectBase::OnCaptureRelease;  // the release of a held payload, beside this event
    void OnCaptureRelease(const tpk::TpoDocument* parameters, const xgl::anm::EventInfo* info);
    void OnCaptureRestraint(const tpk::TpoDocument* parameters, const xgl::anm::EventInfo* info);

    // ---- Blood ----
    bool SpawnHitBlood(const tpk::mt::Vector& position, const tpk::mt::Vector& direction, float amount);
    void SprayDeathBlood();

    // ---- Reaction strengths ----
    // A blast's push on the limp bodies (per unit of the reaction scale).
    static float BlastPush(float radius);
    // The share e of a direct hit's push: damage / maximum x 10 in [1, 300].
    static float HitShare(float damage, float maximum);
    // The largest polar angle of shot `index` of a volley of `count` in a cone of `cone`.
    static float ShotCone(int32_t index, int32_t count, float cone);

    // ---- Read access ----
    bool IsRunningDragon(DragonAction action) const { return motion.IsRunning(action); }
    int32_t GetDragonClipIndex(DragonClip clip) const { return clipIndex[clip]; }
    int32_t GetMotionIndex() const;
    float GetBoundsMargin() const { return BoundsMargin(); }

    // ---- Members ----
    RandomAnimationController reactions;
    float bloodScale = 1.0f, deathBloodScale = 1.0f;
    tpk::mt::Vector bloodColour{0.0f, 0.0f, 0.0f, 1.0f}, deathBloodColour{0.0f, 0.0f, 0.0f, 1.0f};
    float ragdollReactionScale = 1.0f;
    BulletBase::InitParam flameRecord;
    int32_t shotsPerVolley = 0;
    tpm::ModelLocator muzzle, captureVolume, holdPoint;
    float captureRadius = 0.0f;
    float flameCone = 0.1f;
    float holdDamageAir = 0.0f, holdDamageGround = 0.0f;
    PhantomProbe capture;
    float captureEventDamage = 0.0f;
    float captureAnimationSpeed = kCaptureSpeedLow;
    audio::SoundPlaybackRef carriedSound;
    // What the program and the tests read: volleys fired, flames made, the
    // last volley's aim and shot directions, captures and releases heard,
    // the last limp push (blast strength or hit impulse length).
    int32_t volleys = 0;
    int32_t flamesMade = 0;
    tpk::mt::Vector lastAim{0.0f, 0.0f, 0.0f, 0.0f};
    float lastAimSpeed = 0.0f;
    std::vector<tpk::mt::Vector> lastShots;
    int32_t captures = 0, releases = 0;
    float lastBlastStrength = 0.0f;
    float lastHitImpulse = 0.0f;
    StateMachineTable::Agent<DragonSmall> motion;
    // The AI (units, units per second, radians per step, steps).
    StateMachineTable aiRecord;
    StateMachineTable::Agent<DragonSmall> aiAgent;
    float fireDistance = 0.0f;
    int32_t shotsLeft = 0, shotTimer = 0, shotInterval = kShotInterval;
    uint8_t fired = 0;
    int32_t retargetTimer = 0;
    // Flame passes made and attack requests of the passes (program and tests read them).
    int32_t passes = 0, passShots = 0;

    // ---- Online state (the part both dragons keep is DragonBase::sync) ----
    struct SmallSync {
        // The reaction the next pre step tells the peers of.
        int32_t reaction = kReactionNone;
        uint8_t reactionVelocitySet = 0;
        tpk::mt::Vector reactionVelocity{0.0f, 0.0f, 0.0f, 1.0f};
        net::ImpulseRing outgoing, incoming;
        uint8_t attackCounter = 0;
        uint8_t huntEntered = 0;
        // An attack note that came before the copy's own decision.
        uint64_t pendingAiState = 0;
        uint8_t pendingAttack = 0;
        uint8_t routeNote = 0;
        net::MoveStateSync ragdoll;
        net::MoveSendBackOff backOff;
        tpk::mt::Vector ragdollVelocity{0.0f, 0.0f, 0.0f, 0.0f};  // the last step's
        int32_t flightState = 0;  // of the last applied sync mode
        uint8_t ragdollSeen = 0;
        uint8_t ready = 0;  // set up: a dragon under construction tells nobody of its take-off
    } online;

protected:
    void ChangeFlight(Flight which) override;
    void OnSubTargetDrawn() override { SendWanderNote(); }
    void OnStartedFlying() override { SendStateNote(kSyncPosition); }
    void OnGlideEntered() override;
    void OnGlideLeft() override { FadeCarriedSound(); }

private:
    bool ReadDragonParameters(const tpk::TpoDocument& document);
    void SetupAnimations();
    void RegisterMotionActions();
    void SetupCapture();
    void Requests();
    void PlayDragon(DragonClip clip, float speed = 1.0f, uint32_t flags = 0) { PlayIndex(clipIndex[clip], speed, flags); }
    void FadeCarriedSound();
    void LimitRagdollSpeeds();
    void InitOnlineSync();
    // The AI-action note's timing values (attack counter, cooldown,
    // generator state, latches) and their read; false for a broken one.
    void WriteHuntTiming(tpk::SerialStream& stream);
    bool ReadHuntTiming(tpk::SerialStream& stream);
    // A tumble the owner went into; false (nothing changed, traced) for a broken note.
    bool ReceiveDown(tpk::SerialStream& stream);
    static void OnCaptureEvent(PhantomProbe* probe, int32_t event, int32_t remote, uint64_t userData);

    int32_t clipIndex[kDragonClipCount];
};
