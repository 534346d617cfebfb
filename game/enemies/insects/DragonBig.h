#pragma once
// The big dragon: flies and walks as the small dragon does, but breathes a
// continuous stream of flame bullets of a class its parameter file names
// (one bullet a step from the attack clips' flame-on event to their
// flame-off event), attacks gliding, shakes the ground when it lands,
// bleeds purple, never snatches anyone and goes down only when asked
// (command byte 2), tumbling as a partial ragdoll until it wakes up on the
// ground. Command bytes: 0 take off, 1 attack, 2 blow off, 3 glide attack.
//
// Its thirteen motion actions share the insect's one state record with the
// base's locomotion; their order is their index, which peers exchange.
// Strength follows the level (SetLevel: 10 at construction, the AI strength
// at activation) with the game data's difficulty and player-count factors.
//
// Main thread only, inside the scene passes; animation events arrive from
// the pose evaluation's dispatch on the main thread. Units as DragonBase.
#include <cstdint>

#include "base/data/SerialStream.h"
#include "game/bullets/BulletBase.h"
#include "game/enemies/insects/DragonBase.h"

namespace xgl::anm {
struct EventInfo;
}

class DragonBig : public DragonBase {
public:
    struct InitParam : DragonBase::InitParam {};

    static constexpr const char16_t* kKeyFlameClass = u"dragon_flame_bullet_class";
    static constexpr const char16_t* kKeyFlameParameter = u"dragon_flame_bullet_param";

    static constexpr float kBoundsMarginBig = 500.0f;
    static constexpr uint16_t kContactFlagsBig = 6;
    // The flame stream's bullets.
    static constexpr float kFlameSpeed = 2.0f;        // units per step
    static constexpr float kFlameRadius = 4.0f;
    static constexpr float kFlameDamagePerLevel = 0.00375f;
    static constexpr int32_t kFlameLifeBig = 360;     // steps
    static constexpr float kFlameImpactBig = 0.95f;
    static constexpr float kFlameConeBig = 0.2f;      // radians around the muzzle's forward axis
    static constexpr int32_t kFlameSoundEvery = 10;
    // Blood: hit blood below this amount is not shown, and none is larger than the cap.
    static constexpr float kLeastBlood = 0.1f;
    static constexpr float kMostBlood = 10.0f;
    static constexpr float kDeathBloodScale = 5.0f;
    // A blow-off ends once the ragdoll lay this long (seconds) below this motion sum.
    static constexpr float kBlowOffRest = 1.5f;
    static constexpr float kBlowOffMotion = 2000.0f;
    // The landing's shake.
    static constexpr float kLandingDirt = 10.0f;
    static constexpr float kLandingShake = 0.2f;
    static constexpr float kLandingShakeScale = 50.0f;

    // Positions in the sound set of `se_table`.
    enum Sound { kSeHitBlood, kSeDeath1, kSeDeath2, kSeClimb, kSeFlameBullet, kSeCount };

    // The eighteen animations of the main layer, by index.
    enum BigClip {
        kGroundAttack, kFlyBegin, kFly, kGlideStartClip, kGlideClip, kGlideWingbeat, kGlideEndClip, kLandingClip,
        kFlyGlideAttack, kFlyAttack, kDamage1, kDamage2, kFlyDamage1, kFlyDamage2, kBlowOff, kDead, kDown, kWakeUp,
        kBigClipCount
    };
    static const char16_t* const kBigClipNames[kBigClipCount];
    // The nodes whose bodies go limp in a blow-off.
    static const char16_t* const kBlowOffNodes[4];
    // Purple, for hits and death alike.
    static const tpk::mt::Vector kBloodColour;

    using BigAction = void (DragonBig::*)(int32_t phase, void* a, void* b);
    static constexpr int32_t kMotionActionCount = 13;
    static const BigAction kMotionActions[kMotionActionCount];

    // The AI's actions in their index order (peers exchange the index).
    static constexpr int32_t kAiActionCount = 7;
    static const BigAction kAiActions[kAiActionCount];
    // AI constants: the engage distance, the first and the later wander
    // radii (units), the attack run's time limit (seconds), the hunt's
    // height over the target and the pass point's (units).
    static constexpr float kEngageDistanceBig = 500.0f;
    static constexpr float kFirstWanderRadius = 100.0f;
    static constexpr float kWanderRadiusBig = 500.0f;
    static constexpr float kAttackRunTime = 30.0f;
    static constexpr float kHuntHeightBig = 70.0f;
    static constexpr float kPassHeightBig = 30.0f;

    // Object events and sync record parts exchanged with the peers.
    enum Note : int32_t { kAttackNote = 2, kWanderNote = 4, kGroundNote = 5, kFlinchNote = 6, kHitNote = 7 };
    enum SyncPart : int32_t { kSyncWalker = 1, kSyncFlight = 2, kSyncAiState = 4, kSyncAttack = 8, kSyncWander = 16,
                              kSyncGroundTimer = 32 };
    static constexpr int32_t kSyncParts = 63;
    static constexpr float kCatchUpWithoutAi = 30.0f;

    explicit DragonBig(InitParam& param);
    ~DragonBig() override;

    void SetLevel(float level);
    // One flame bullet from the muzzle while the dragon lives.
    void FireFlame();
    // Hit blood of `amount` (before the level's and the blood scale's
    // factors) at a point; true when any was shown.
    bool SpawnHitBlood(const tpk::mt::Vector& position, const tpk::mt::Vector& direction, float amount);
    void SprayDeathBlood();

    // ---- Scene and insect slots ----
    void Update(const xgs::game::UpdateContext& context) override;
    bool OnAiActivate() override;
    void OnAiUpdate(const xgs::game::UpdateContext& context) override;
    void OnDamageReaction(DamageInfo& damage) override;
    void OnStagger(const DamageInfo& damage) override;
    void OnKilled(const DamageInfo& damage) override;
    void OnHitEffect(const DamageInfo& damage) override;
    void OnlinePreStep() override;
    void OnlinePostStep() override;

    // ---- AI (its own record; acts only through the control input) ----
    // A new wander target within `radius` of the home point, never below it.
    void PickWanderTarget(float radius) override;
    void FlyTowards(const tpk::mt::Vector& point, float speed, float turnLimit, bool wander);
    bool WalkTowards(const tpk::mt::Vector& point, float speed, float turnGain, float stopDistance);
    // Works the cooldown off by 1 a call while the flame is off; true, with
    // a new cooldown, once it ran out with the target ahead (online: on
    // the owner's attack note only).
    bool IsReadyToAttack();
    // On the step after a landing (the owner): fly on (2 in 3) or hunt on foot.
    void DecideAfterLanding();
    void AiWander(int32_t phase, void* a, void* b);
    void AiHunt(int32_t phase, void* a, void* b);
    void AiAttackRun(int32_t phase, void* a, void* b);
    void AiFlameStrafe(int32_t phase, void* a, void* b);
    void AiClimb(int32_t phase, void* a, void* b);
    void AiGroundHunt(int32_t phase, void* a, void* b);
    void AiGroundAttack(int32_t phase, void* a, void* b);
    bool IsRunningAi(BigAction action) const { return aiAgent.IsRunning(action); }
    int32_t GetAiIndex() const { return aiAgent.GetCurrentActionIndex(); }
    bool IsGroundHunting() const {
        return IsRunningAi(&DragonBig::AiGroundHunt) || IsRunningAi(&DragonBig::AiGroundAttack);
    }

    // ---- Online ----
    // The periodic record: false (nothing written) when nothing is due.
    bool Serialize(tpk::SerialStream& stream);
    bool Deserialize(tpk::SerialStream& stream);
    // The game session's sync table sends and applies the records above.
    bool SerializeState(tpk::SerialStream& state) override { return Serialize(state); }
    void DeserializeState(tpk::SerialStream& state) override { (void)Deserialize(state); }
    void ReceiveEvent(tpk::SerialStream& stream) override;
    void WriteSyncRecord(tpk::SerialStream& stream, int32_t parts) override;
    // Reads the parts; false (nothing taken, traced) for a broken record.
    bool ReadSyncRecord(tpk::SerialStream& stream, int32_t parts) override;
    // How hard a motion action is to interrupt by a peer's note (higher wins).
    static int32_t ActionPriority(int32_t motionIndex);
    // A landing the owner reported: the landing action, or only the ground
    // state under an action that outranks it.
    void LandFromNote();
    void SendAttackNote();
    void SendWanderNote();
    void SendGroundNote(int32_t decision);
    void SendFlinchNote();
    void SendHitNote();

    // ---- Motion actions (shared record), in index order ----
    void ActionTakeOff(int32_t phase, void* a, void* b);
    void ActionHover(int32_t phase, void* a, void* b);
    void ActionGlideStart(int32_t phase, void* a, void* b);
    void ActionGlide(int32_t phase, void* a, void* b);
    void ActionGlideEnd(int32_t phase, void* a, void* b);
    void ActionLanding(int32_t phase, void* a, void* b);
    void ActionFlyGlideAttack(int32_t phase, void* a, void* b);
    void ActionFlyAttack(int32_t phase, void* a, void* b);
    void ActionGroundAttack(int32_t phase, void* a, void* b);
    void ActionFlinch(int32_t phase, void* a, void* b);
    void ActionBlowOff(int32_t phase, void* a, void* b);
    void ActionWakeUp(int32_t phase, void* a, void* b);
    void ActionDead(int32_t phase, void* a, void* b);

    // ---- Animation events ----
    void OnFlameStartEvent(const tpk::TpoDocument* parameters, const xgl::anm::EventInfo* info);
    void OnFlameEndEvent(const tpk::TpoDocument* parameters, const xgl::anm::EventInfo* info);
    void OnFlightStartEvent(const tpk::TpoDocument* parameters, const xgl::anm::EventInfo* info);
    void OnGlideStartedEvent(const tpk::TpoDocument* parameters, const xgl::anm::EventInfo* info);

    // ---- Read access ----
    bool IsRunningBig(BigAction action) const { return motion.IsRunning(action); }
    int32_t GetBigClipIndex(BigClip clip) const { return clipIndex[clip]; }
    int32_t GetMotionIndex() const;
    float GetBoundsMargin() const { return BoundsMargin(); }

    // ---- Members ----
    float bloodScale = 1.0f;
    xgs::game::SceneObject::FactoryBase* flameFactory = nullptr;
    BulletBase::InitParam flameRecord;
    tpm::ModelLocator muzzle;
    uint8_t flameOn = 0;
    int32_t flameCountdown = 0;
    int32_t flameShots = 0;
    // What the program and the tests read: flame bullets asked for and
    // made, the sound cue of each made (-1 none), landings shaken, the last
    // hit blood's amount and the last limp push.
    int32_t flamesFired = 0, flamesMade = 0;
    std::vector<int32_t> flameCues;
    int32_t landingShakes = 0;
    float lastBloodAmount = 0.0f;
    float lastBlastStrength = 0.0f, lastHitImpulse = 0.0f;
    StateMachineTable::Agent<DragonBig> motion;
    // The AI (units, steps; the counters are what the program and tests read).
    StateMachineTable aiRecord;
    StateMachineTable::Agent<DragonBig> aiAgent;
    uint8_t attacking = 0;
    float attackDistance = 0.0f;
    uint64_t savedAiState = 0;     // the AI state at an attack run's start (online)
    uint8_t sequence = 0;          // the sub-target sequence, as the owner sent it
    uint8_t receivedAttack = 0, ownAttack = 0;
    int32_t attackRuns = 0, flamePasses = 0, strafes = 0, groundAttacks = 0;
    // The online state (its dragon part in DragonBase::sync).
    uint8_t pendingFlinch = 0;
    uint8_t deferredLanding = 0;

protected:
    void ChangeFlight(Flight which) override;
    void OnLandingEntered() override;
    void OnSubTargetDrawn() override { SendWanderNote(); }

private:
    void SetupAnimations();
    void Requests();
    void FlameOff() { flameOn = 0; }
    void AttackEntered(BigClip clip);
    void AttackLeft();
    void PlayBig(BigClip clip) { PlayIndex(clipIndex[clip]); }
    void InitOnlineSync();
    // The landing's dust and camera shake.
    void LandingEffects();
    // The coin of an attack run's approach (online: from the state saved at its start).
    bool DrawPassCoin();
    // A pass's step: steers to the point above a live target; false when
    // there is none (back to the hunt) or it has just landed (decided).
    bool SteerPass(tpk::mt::Vector& point);

    int32_t clipIndex[kBigClipCount];
};
