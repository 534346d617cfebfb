#pragma once
// The giant spider: an insect that walks and clings to every surface with
// the insect's locomotion, leaps through the air in three phases (take-off
// clip, flight until it touches a surface, landing clip), spits volleys of
// sticky threads from its spinneret, flinches, is thrown into a partial
// ragdoll by blasts and gets up again, and dies into its ragdoll, removed
// 15 s later.
//
// The motion actions share the insect's one state record with the base's
// locomotion (at most one of them runs). The AI runs on its own record from
// OnAiUpdate: it writes the control input (move vector in units per second,
// turn, command byte 1 to attack) and starts leaps itself through TryLeap;
// command byte 0 asks for a forward leap. Strength follows the level
// (SetLevel: 10 at construction, the AI strength at activation) with the
// game data's difficulty and player-count factors.
//
// Threads (plain spider strings hanging from the spinneret matrix) leave
// through MakeThread, each one a rider of the spider so that removing the
// spider removes them; their colour dims to half where the scene's
// light-scene type is not 0.
//
// Main thread only, inside the scene passes; animation events arrive from
// the pose evaluation's dispatch on the main thread. World units; leap
// velocities in units per second (x sideways, y up, z forward in the
// spider's frame); seconds in the state records; steps of 1/60 s for
// countdowns; radians.
#include <cstdint>

#include "animation_physics/animation/RandomAnimationController.h"
#include "audio_media/sound/SePreset.h"
#include "base/math/Random.h"
#include "game/bullets/BulletBase.h"
#include "game/enemies/insects/InsectBase.h"
#include "game/objects/sync/HitSyncBuffer.h"
#include "game/objects/sync/ImpulseRing.h"
#include "game/objects/sync/WalkCharacterSyncControl.h"

namespace xgl::anm {
struct EventInfo;
}

namespace xgs::game {
class System;
}

class GiantSpider : public InsectBase {
public:
    struct InitParam : InsectBase::InitParam {};

    // Parameter keys of the spider (besides the insect base's); all
    // required but the two marked optional.
    static constexpr const char16_t* kKeyDamageSe = u"spd_DamageSe";
    static constexpr const char16_t* kKeyDamageEffectSe = u"spd_DamageEffectSe";
    static constexpr const char16_t* kKeyDeadSe = u"spd_DeadSe";
    static constexpr const char16_t* kKeyDeadBlood = u"spd_DeadBlood";
    static constexpr const char16_t* kKeyWalkVoiceSe = u"spd_WalkVoiceSe";
    static constexpr const char16_t* kKeyWakeUpNode = u"wakeup_node";
    static constexpr const char16_t* kKeyBloodScale = u"spd_BloodScale";
    static constexpr const char16_t* kKeyDeathBloodScale = u"spd_DeathBloodScale";
    static constexpr const char16_t* kKeyAmmo = u"spd_Ammo";
    static constexpr const char16_t* kKeyCustomBulletParam = u"bullet_custom_param";  // optional
    static constexpr const char16_t* kKeyRandomReactionTable = u"spd_RandomReactionTable";
    static constexpr const char16_t* kKeyDeathReaction = u"spd_DeathReaction";
    static constexpr const char16_t* kKeyLightSyncMode = u"spd_NetworkIsLightSyncMode";  // optional
    static constexpr const char16_t* kKeyAiSetting = u"spd_AiSetting";

    static constexpr const char16_t* kLocatorSpinneret = u"発射口";
    static constexpr const char16_t* kEventFire = u"発射";
    static constexpr const char16_t* kEventJump = u"ジャンプ";

    static constexpr float kReferenceLevel = 10.0f;
    static constexpr int32_t kMaxThreads = 16;
    static constexpr int32_t kThreadLife = 300;  // steps
    // The leap that command byte 0 asks for (units per second).
    static const tpk::mt::Vector kCommandLeap;
    // Surface probing stays off this many steps after take-off.
    static constexpr int32_t kLeapProbePause = 8;
    // A dead spider's blast push: 8 x min(r, 20); a living one's 8 x min(r / 2, 20).
    static constexpr float kSpiderBlastScale = 8.0f;
    // Blast hits on a dead spider loosen a hit part's body one time in three.
    static constexpr int32_t kLoosenOneIn = 3;
    static const tpk::mt::Vector kBloodColour;
    static const tpk::mt::Vector kDeathBloodColour;
    // The thread's colour where the scene's light-scene type is not 0.
    static constexpr float kDimThread = 0.5f;
    // AI: the roaming radius around home, the depth of a target below.
    static constexpr float kHomeRadius = 40.0f;
    static constexpr float kBelowDepth = 10.0f;
    static constexpr int32_t kBelowPatience = 1200;  // steps
    static constexpr float kTurnDeadZone = 0.1f;     // radians
    static constexpr float kAiTurnScale = 0.06f;
    static constexpr float kAiMoveScale = 60.0f;
    // The roaming leap (units per second).
    static const tpk::mt::Vector kWanderLeap;

    // The animations of the main layer the spider plays, by index.
    enum SpiderClip {
        kAttack, kDamage1, kDamage2, kDamage3, kDamageLarge, kBlowDamage, kDead, kWakeUp, kJumpStart, kJumpLoop,
        kJumpEnd, kCapture, kSpiderClipCount
    };
    static const char16_t* const kSpiderClipNames[kSpiderClipCount];
    // The ragdoll's nodes a blast turns limp.
    static const char16_t* const kBlownNodes[2];

    using SpiderAction = void (GiantSpider::*)(int32_t phase, void* a, void* b);

    explicit GiantSpider(InitParam& param);
    ~GiantSpider() override;

    // ---- Strength, leaps and threads ----
    void SetLevel(float level);
    // Starts a leap with `velocity` (the spider's frame, units per second);
    // false for a remote copy or when the locomotion flags hold new actions.
    bool TryLeap(const tpk::mt::Vector& velocity);
    // One volley of threadCount threads from the spinneret around
    // `direction`, drawn from `seed`.
    void FireThreads(const tpk::mt::Vector& direction, uint16_t seed);
    // The largest polar angle of thread `index` of a volley of `count`.
    static float ThreadCone(int32_t index, int32_t count);
    // Brings one thread into the scene: the one place the thread's kind is
    // chosen. Null when it could not be made.
    static xgs::game::SceneObject* MakeThread(xgs::game::System& system, const tpk::mt::Matrix* world,
                                              BulletBase::InitParam& record);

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

    // ---- Motion actions (shared record) ----
    void ActionAttack(int32_t phase, void* a, void* b);
    void ActionFlinch(int32_t phase, void* a, void* b);
    void ActionBlown(int32_t phase, void* a, void* b);
    void ActionWakeUp(int32_t phase, void* a, void* b);
    void ActionDead(int32_t phase, void* a, void* b);
    void ActionJumpStart(int32_t phase, void* a, void* b);
    void ActionJumpLoop(int32_t phase, void* a, void* b);
    void ActionJumpEnd(int32_t phase, void* a, void* b);

    // ---- AI (own record, actions in this order) ----
    void AiWander(int32_t phase, void* a, void* b);
    void AiChase(int32_t phase, void* a, void* b);
    void AiLeap(int32_t phase, void* a, void* b);
    void TurnToward(const tpk::mt::Vector& point);
    void UpdateAttackTimer();
    bool IsTargetBelow(const tpk::mt::Vector& point);
    void ResetWanderTimers();

    // ---- Animation events ----
    void OnFireEvent(const tpk::TpoDocument* parameters, const xgl::anm::EventInfo* info);
    void OnJumpEvent(const tpk::TpoDocument* parameters, const xgl::anm::EventInfo* info);

    // ---- Blood ----
    bool SprayHitBlood(const tpk::mt::Vector& position, const tpk::mt::Vector& direction, float amount);
    void SprayDeathBlood();

    // ---- Network (GiantSpider_Network.cpp) ----
    enum SpiderSyncFlag : uint32_t { kSyncWalker = 1, kSyncAiState = 2, kSyncStateByte = 4 };
    enum SpiderEventKind : int32_t {
        kWanderSeedEvent = 3, kLeapStartEvent = 4, kLeapEvent = 5, kAiActionEvent = 6, kHitsEvent = 7,
        kFlinchEvent = 8, kBlownEvent = 9, kLightHitEvent = 10
    };
    enum SpiderReaction : int32_t { kReactionNone = 0, kReactionFlinch = 1, kReactionBlown = 2 };
    // Pacing in steps (light sync: hits as one byte, reactions apart, the
    // record every kLightSyncPeriod steps).
    static constexpr int32_t kHitSendSteps = 15, kLightHitSendSteps = 30;
    static constexpr int32_t kLightReactionSteps = 15;
    static constexpr int32_t kLightSyncPeriod = 16;
    static constexpr int32_t kWalkerInterval = 40;
    // The walker sync's mode: snapped turns and commits (none in light sync).
    static constexpr uint8_t kWalkerOptions = 7, kLightWalkerOptions = 2;
    // The periodic record: the walker state on a snap or every 40th call
    // when changed, the AI state every 80th, the state byte every 6th.
    using InsectBase::Serialize;
    bool Serialize(tpk::SerialStream& stream);
    bool Deserialize(tpk::SerialStream& stream);
    // The game session's sync table sends and applies the records above.
    bool SerializeState(tpk::SerialStream& state) override { return Serialize(state); }
    void DeserializeState(tpk::SerialStream& state) override { (void)Deserialize(state); }
    void ReceiveEvent(tpk::SerialStream& stream) override;
    // How strongly a received action may interrupt: dead 0, blown and
    // waking -1, flinch -2, leap flight -3, leap start and end -4, others -5.
    static int32_t ActionPrecedence(SpiderAction action);
    int32_t RunningPrecedence() const;
    // Whether a received action may interrupt the running one.
    bool Allows(SpiderAction action) const { return ActionPrecedence(action) >= RunningPrecedence(); }
    // The state byte: the action timer's class, the running AI action, the
    // ragdoll flag and the wake-up counter.
    uint8_t StateByte() const;
    // Event senders (the owner's: 3 to 6).
    void SendWanderSeedEvent();
    void SendLeapStartEvent();
    void SendLeapEvent(const tpk::mt::Vector& velocity);
    void SendAiActionEvent(uint64_t stateBefore);
    void SendHitEvent();
    void SendReactionEvent();
    // A reaction of a hit to send (nothing offline or for a forced hit; a
    // flinch only when nothing waits).
    void MarkReaction(const DamageInfo& damage, int32_t reaction);
    struct SpiderNetSync {
        net::HitSyncBuffer hits;
        float hitRange = 1.0f;
        int32_t hitCountdown = 0;
        int32_t pendingReaction = kReactionNone;
        float pendingRadius = 0.0f;
        int32_t reactionCountdown = 0;
        net::ImpulseRing impulses;
        net::ImpulseRing received;
        net::WalkCharacterSyncControl walker;
        uint8_t walkerPending = 0;
        uint8_t wakeCounter = 0;  // 3 bits
    } spiderNet;

    // ---- Read access ----
    bool IsRunningSpider(SpiderAction action) const { return spiderAgent.IsRunning(action); }
    bool IsRunningAi(SpiderAction action) const { return aiAgent.IsRunning(action); }
    int32_t GetSpiderClipIndex(SpiderClip clip) const { return spiderClipIndex[clip]; }
    bool IsAlerted() const { return encountered && GetLiveTarget() != nullptr; }

    // ---- Members ----
    RandomAnimationController reactions;
    BulletBase::InitParam threadRecord;
    int32_t threadCount = 1;
    float threadSpeed = 0.0f;  // units per step
    tpm::ModelLocator spinneret;
    tpk::mt::Matrix spinneretMatrix = tpk::mt::kIdentityMatrix;
    tpk::mt::Vector leapVelocity{0.0f, 0.0f, 0.0f, 0.0f};
    audio::SePreset damageSe, damageEffectSe, deadSe, deadBloodSe, walkVoiceSe;
    int32_t walkVoiceTimer = 0;
    StateMachineTable::Agent<GiantSpider> spiderAgent;
    float bloodScale = 1.0f;
    float deathBloodScale = 1.0f;
    float levelBloodFactor = 1.0f;
    uint8_t lightSyncMode = 0;
    // Volleys fired, threads made and the last thread's colour (the
    // program's and the tests' view).
    int32_t volleys = 0;
    int32_t threadsMade = 0;
    tpk::mt::Vector lastThreadColour{1.0f, 1.0f, 1.0f, 1.0f};

    // AI.
    StateMachineTable aiRecord;
    StateMachineTable::Agent<GiantSpider> aiAgent;
    float leapFactor = 1.0f;
    float attackIntervalFactor = 0.6f;
    int32_t attackTimer = 0;
    tpk::mt::Vector home{0.0f, 0.0f, 0.0f, 1.0f};
    uint8_t homePending = 0;
    int32_t actionTimer = 0;
    int32_t wanderTimer = 0;     // the second timer while roaming
    float attackDistance = 0.0f;  // the second timer while chasing
    int32_t turnTimer = 0;
    int32_t leapTimer = 0;
    int32_t belowCounter = 0;
    int32_t chaseTime = 0, chaseExtra = 0;
    float attackNear = 0.0f, attackFar = 0.0f;

private:
    bool ReadSpiderParameters(const tpk::TpoDocument& document);
    void LookupSpiderAnimations();
    void RegisterActions();
    void PlaySpider(SpiderClip clip);
    // The played clip has ended, or it was missing (a missing clip ends at once).
    bool Done() const { return playedMissing || AtClipEnd(); }
    void RefreshSpinneret();
    void SetUpNetworkSync();
    // A leap of three AI draws, f the leap factor: forward (u1 x spread -
    // spread / 2) x f x 60, up (u2 x 0.25 x f + 0.25) x 60, sideways
    // u3 x 0.4 x f x 60.
    tpk::mt::Vector RandomLeap(float spread);
    uint64_t NextObjectRandom() { return tpk::mt::RandomStep(seed1); }
    uint64_t NextAiRandom() { return tpk::mt::RandomStep(seed2); }
    int32_t AiInt(int32_t n) { return tpk::mt::RandomIntOf(NextAiRandom(), 0, n); }
    float AiUnit() { return tpk::mt::RandomUnitOf(NextAiRandom()); }

    int32_t spiderClipIndex[kSpiderClipCount];
    bool playedMissing = false;
    tpk::TpoDocument m_document;
};
