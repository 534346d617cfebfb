#pragma once
// The giant ant: an insect that walks on every surface, spits acid volleys
// (or, as a queen, a continuous acid stream), seizes hostile objects in its
// jaws, bites and throws them, flinches or is blown away when its stagger
// meter runs out, and dies into its ragdoll, removed 15 s later.
//
// Two state records: the behaviour actions below share the insect's one
// record with the base's locomotion (at most one of them runs), and the AI
// runs on its own record from OnAiUpdate, writing the control input whose
// command bytes Update turns into attack, capture, bite and throw. Strength
// follows the level (SetLevel: 10 at construction, the AI strength at
// activation) with the game data's difficulty and player-count factors.
//
// Main thread only, inside the scene passes; the animation events arrive
// from the pose evaluation's dispatch on the main thread. The AI step of an
// offline ant without a route or a formation leader runs, for the step's
// ants at once, on the animation workers while the main thread waits in the
// AI pass's first ant: it reads other objects (its target) and writes only
// the ant's own AI record, countdowns, random state and input. The ant owns its
// capture holder, its reaction player and its AI record. World units;
// seconds in the state records; steps of 1/60 s for countdowns; radians.
#include <cstdint>
#include <string>
#include <vector>

#include "animation_physics/animation/RandomAnimationController.h"
#include "animation_physics/animation/SoundPresetPlayer.h"
#include "animation_physics/physics/PhantomProbe.h"
#include "audio_media/sound/SePreset.h"
#include "base/math/Random.h"
#include "game/bullets/BulletBase.h"
#include "game/enemies/insects/InsectBase.h"
#include "game/objects/sync/HitSyncBuffer.h"
#include "game/objects/sync/WalkCharacterSyncControl.h"

namespace xgl::anm {
struct EventInfo;
}

class GiantAnt : public InsectBase {
public:
    struct InitParam : InsectBase::InitParam {};

    // Parameter keys of the ant (besides the insect base's).
    static constexpr const char16_t* kKeyDamageEffectSe = u"ant_DamageEffectSe";
    static constexpr const char16_t* kKeyDamageSe = u"ant_DamageSe";
    static constexpr const char16_t* kKeyDeadSe = u"ant_DeadSe";
    static constexpr const char16_t* kKeyWalkVoice = u"ant_WalkVoice";
    static constexpr const char16_t* kKeyBloodSe = u"ant_BloodSe";
    static constexpr const char16_t* kKeyCaptureSe = u"ant_CaptureSe";
    static constexpr const char16_t* kKeyChangeModelParam = u"ant_ChangeModelParam";
    static constexpr const char16_t* kKeyBloodScale = u"ant_BloodScale";
    static constexpr const char16_t* kKeyDeathBloodScale = u"ant_DeathBloodScale";
    static constexpr const char16_t* kKeyAlwaysPartsBreak = u"ant_ex_AlwaysPartsBreak";
    static constexpr const char16_t* kKeyLightSyncMode = u"ant_NetworkIsLightSyncMode";
    static constexpr const char16_t* kKeyRandomReactionTable = u"ant_RandomReactionTable";
    static constexpr const char16_t* kKeyActionAnimationSpeed = u"ant_ActionAnimationSpeed";
    static constexpr const char16_t* kKeyBulletType = u"ant_BulletType";
    static constexpr const char16_t* kKeyDamageScale = u"ant_ex_DamageScale";
    static constexpr const char16_t* kKeyBulletParam = u"ant_BulletParam";
    static constexpr const char16_t* kKeyCaptureAnimationParam = u"ant_ex_CaptureAnimationParam";
    static constexpr const char16_t* kKeyAiSetting = u"ant_AiSetting";
    static constexpr const char16_t* kKeyMoveSpeedUp = u"ant_MoveSpeedUp";
    static constexpr const char16_t* kKeyDeathReaction = u"ant_DeathReaction";

    // The model locators: acid muzzle, capture check, capture hold point.
    static constexpr const char16_t* kLocatorMuzzle = u"蟻酸";
    static constexpr const char16_t* kLocatorCapture = u"捕食判定";
    static constexpr const char16_t* kLocatorHold = u"捕食固定位置";
    static constexpr const char16_t* kAcidImpactPreset = u"蟻酸着弾";
    static constexpr const char16_t* kQueenImpactPreset = u"女王蟻酸着弾";

    static constexpr float kReferenceLevel = 10.0f;
    static constexpr int32_t kMaxVolley = 16;
    static constexpr int32_t kStreamShots = 90;
    static constexpr int32_t kQueenImpactEvery = 10;
    static constexpr uint32_t kCaptureFilter = 10;
    static constexpr int32_t kDamageVoiceCooldown = 8;
    static constexpr float kBlowAwayLandAfter = 0.1f;
    static constexpr float kHoldRetreatTime = 5.0f;
    static constexpr float kHoldBiteAiTime = 5.0f;
    static constexpr float kHoldBitePlayerTime = 20.0f;
    static constexpr float kAttackFacing = 0.3f;
    static constexpr float kRoamSpeed = 0.6f;
    static const tpk::mt::Vector kBloodColour;

    // The animations of the main layer the ant plays, by index.
    enum AntClip {
        kAttack, kCapture, kDamage1, kDamage2, kDamage3, kDead, kBlowF, kBlowB, kBlowL, kBlowR,
        kEncountAngry, kEncountHelpCall, kEncountSurprise, kEncountHipSwing, kAntClipCount
    };
    static const char16_t* const kAntClipNames[kAntClipCount];

    using AiAction = void (GiantAnt::*)(int32_t phase, void* a, void* b);

    explicit GiantAnt(InitParam& param);
    ~GiantAnt() override;

    // ---- Strength ----
    void SetLevel(float level);

    // ---- Scene and insect slots ----
    void Update(const xgs::game::UpdateContext& context) override;
    bool OnAiActivate() override;
    void OnAiUpdate(const xgs::game::UpdateContext& context) override;
    void OnDamageReaction(DamageInfo& damage) override;
    void OnEncount() override;
    void OnStagger(const DamageInfo& damage) override;
    void OnKilled(const DamageInfo& damage) override;
    bool IsStaggerResistant() override { return IsHolding(); }
    void OnHitEffect(const DamageInfo& damage) override;
    void ActionWalk(int32_t phase, void* a, void* b) override;
    void OnlinePreStep() override;
    void OnlinePostStep() override;

    // ---- Behaviour actions (shared record) ----
    void ActionAttack(int32_t phase, void* a, void* b);
    void ActionCapture(int32_t phase, void* a, void* b);
    void ActionCaptureBite(int32_t phase, void* a, void* b);
    void ActionCaptureThrow(int32_t phase, void* a, void* b);
    void ActionFlinch(int32_t phase, void* a, void* b);
    void ActionBlowAway(int32_t phase, void* a, void* b);
    void ActionDeath(int32_t phase, void* a, void* b);
    void ActionEncount(int32_t phase, void* a, void* b);

    // ---- AI (own record) ----
    void AiMain(int32_t phase, void* a, void* b);
    void AiHoldRetreat(int32_t phase, void* a, void* b);
    void AiHoldBite(int32_t phase, void* a, void* b);
    void AiHoldThrow(int32_t phase, void* a, void* b);
    void PlanRoam();
    void DecideAttack();

    // ---- Attacks ----
    void FireVolley();
    void FireStream();

    // ---- Animation events ----
    void OnFireEvent(const tpk::TpoDocument* parameters, const xgl::anm::EventInfo* info);
    void OnCaptureCheckBegin(const tpk::TpoDocument* parameters, const xgl::anm::EventInfo* info);
    void OnCaptureCheckEnd(const tpk::TpoDocument* parameters, const xgl::anm::EventInfo* info);
    void OnCaptureDamage(const tpk::TpoDocument* parameters, const xgl::anm::EventInfo* info);
    using GameObjectBase::OnCaptureRelease;  // the release of a held payload, beside this event
    void OnCaptureRelease(const tpk::TpoDocument* parameters, const xgl::anm::EventInfo* info);
    void OnCaptureRestraint(const tpk::TpoDocument* parameters, const xgl::anm::EventInfo* info);

    // ---- Blood ----
    bool SprayHitBlood(const tpk::mt::Vector& point, const tpk::mt::Vector& normal, float amount);
    void SprayDeathBlood();

    // ---- Network (GiantAnt_Network.cpp) ----
    // Flags of the periodic record and the kinds of the ant's events.
    enum AntSyncFlag : uint32_t { kSyncWalker = 1, kSyncSecondRandom = 2, kSyncTimers = 4, kSyncAiRandom = 8 };
    enum AntEventKind : int32_t {
        kCaptureEvent = 2, kReleaseEvent = 3, kHitsEvent = 4, kFlinchEvent = 5, kBlowAwayEvent = 6, kPlanEvent = 7,
        kLightHitEvent = 8
    };
    enum AntStagger : int32_t { kStaggerNone = 0, kStaggerFlinch = 1, kStaggerBlowAway = 2 };
    // Pacing in steps: hits wait this long before they go (light sync: the
    // second), staggers keep this apart; light sync sends the record every
    // kLightSyncPeriod steps.
    static constexpr int32_t kHitSendSteps = 15, kLightHitSendSteps = 30;
    static constexpr int32_t kStaggerCooldown = 5, kLightStaggerCooldown = 15;
    static constexpr int32_t kLightSyncPeriod = 14;
    // The walker sync's mode: turns and commits are sent as snaps.
    static constexpr uint8_t kWalkerOptions = 5;
    // Serialisations between walker states: chasing (type 1, type 0),
    // roaming; the light-sync forms.
    static constexpr int32_t kWalkerChase = 3, kWalkerChaseType0 = 12, kWalkerRoam = 40;
    static constexpr int32_t kLightWalkerChase = 9, kLightWalkerRoam = 90;
    // The periodic record: the walker state when it changed (every 3rd to
    // 90th call), the owner's AI timers every 6th call, its AI random state
    // copy every 80th (flags 1, 4 and 8); false when nothing went into an
    // empty stream. Reading keeps broken records out (traced).
    using InsectBase::Serialize;
    bool Serialize(tpk::SerialStream& stream);
    bool Deserialize(tpk::SerialStream& stream);
    // The game session's sync table sends and applies the records above.
    bool SerializeState(tpk::SerialStream& state) override { return Serialize(state); }
    void DeserializeState(tpk::SerialStream& state) override { (void)Deserialize(state); }
    void ReceiveEvent(tpk::SerialStream& stream) override;
    // While it holds a seized game object the ant follows its captive's
    // owner (1 for a copy, 2 for a local one).
    int32_t Authority() const override;
    // A countdown sent as 2 bits: 0 for 41 and more, 1 for 11 to 40, 2 for
    // 1 to 10, 3 for 0 and less; a copy pulls its own countdown into that range.
    static int32_t CountdownCode(int32_t countdown);
    static void ApplyCountdownCode(int32_t code, int32_t& countdown);
    // Serialisations between two walker states for the ant as it is now.
    int32_t WalkerInterval() const;
    // Re-planning: offline PlanRoam; online the owner sends its plan and
    // plans from the swapped random states, copies wait for that plan.
    void Replan();
    // Whether DecideAttack may attack: always offline; online the owner
    // counts its attacks and a copy attacks only on a count it has not used.
    bool AttackGate();
    // Event senders.
    void SendHits();
    void SendStagger();
    void SendPlan();
    void SendCapture();
    void SendRelease();
    // A stagger of a hit to send (nothing offline or for a forced hit; a
    // flinch does not replace a waiting blow-away).
    void MarkStagger(const DamageInfo& damage, int32_t stagger, const tpk::mt::Vector& launch);
    // The capture holder's callback (userData: the ant): a seizing goes to
    // the peers unless a copy seized another peer's object; a release goes
    // from the owner.
    static void OnCaptureCallback(PhantomProbe* probe, int32_t event, int32_t remote, uint64_t userData);
    struct AntNetSync {
        net::HitSyncBuffer hits;
        int32_t hitCountdown = 0;
        int32_t staggerToSend = kStaggerNone;
        int32_t staggerCooldown = 0;
        tpk::mt::Vector launch{0.0f, 0.0f, 0.0f, 0.0f};
        float distanceScale = 1.0f;  // the model's bounding radius
        uint64_t aiRandomCopy = 0;
        uint8_t receivedAttack = 0;  // 2-bit attack counters
        uint8_t localAttack = 0;
        uint8_t timersChanged = 0;
        net::WalkCharacterSyncControl walker;
        uint8_t walkerPending = 0;
    } antNet;

    // ---- Read access ----
    bool IsHolding() const { return capture.target.StrongCount() != 0; }
    bool IsRunningAnt(void (GiantAnt::*action)(int32_t, void*, void*)) const { return antAgent.IsRunning(action); }
    bool IsRunningAi(AiAction action) const { return aiAgent.IsRunning(action); }
    // The step (its counter + 1) whose AI step ran in the AI pass's jobs; 0
    // while none has (tests read it).
    uint64_t GetAiJobStep() const { return aiJobStep; }
    // Whether offline ants take their AI steps in the AI pass's jobs (on by
    // default); off, each ant steps in its own OnAiUpdate. Main thread only,
    // between steps (tests compare the two).
    static void SetAiJobs(bool on) { s_aiJobs = on; }
    int32_t GetAntClipIndex(AntClip clip) const { return antClipIndex[clip]; }
    // The heading turn towards a point about the ant's up axis, radians in [-pi, pi].
    float HeadingTo(const tpk::mt::Vector& point) const;

    // ---- Members (AI and attacks) ----
    RandomAnimationController reactions;
    // AI.
    int32_t aiType = 0;
    uint8_t homePending = 0;
    tpk::mt::Vector home{0.0f, 0.0f, 0.0f, 1.0f};
    StateMachineTable aiRecord;
    StateMachineTable::Agent<GiantAnt> aiAgent;
    int32_t goalCountdown = 0;
    int32_t replanCountdown = 0;
    int32_t wanderCountdown = 0;
    float wanderTurn = 0.0f;
    int32_t arrivalBase = 0;
    int32_t arrivalRandom = 0;
    float arrivalDistance = 0.0f;
    float speedFactor = kRoamSpeed;
    float attackDelayFactor = 1.5f;
    int32_t attackCountdown = 0;
    // Attacks.
    int32_t bulletType = 0;
    BulletBase::InitParam bulletRecord;
    audio::SePreset acidImpactSound;
    audio::SePreset queenHitSe;  // the stream's every tenth impact (the record holds the acid impact)
    int32_t volleyCount = 0;  // volley size (type 0) or stream shots left (type 1)
    tpm::ModelLocator muzzle;
    tpm::ModelLocator captureCheck;
    tpm::ModelLocator holdPoint;
    float captureRadius = 0.0f;
    // Capture.
    PhantomProbe capture;
    float captureDamage = 0.0f;
    float holdingDamage = 0.0f;
    float captureAnimationSpeed = 0.7f;
    std::vector<std::u16string> captureAnimations;
    // Sounds and blood.
    float walkVoiceCountdown = 0.0f;  // animation frames
    audio::SePreset walkVoice, damageVoice, deadSe, hitSe, bloodSe, queenImpactSound;
    int32_t damageVoiceCooldown = 0;
    StateMachineTable::Agent<GiantAnt> antAgent;
    float bloodScale = 1.0f;
    float deathBloodScale = 1.0f;
    float levelBloodFactor = 1.0f;
    uint8_t alwaysPartsBreak = 0;
    uint8_t lightSyncMode = 0;

private:
    bool ReadAntParameters(const tpk::TpoDocument& document);
    void SetUpNetworkSync();
    void LookupAntAnimations();
    void RegisterEvents();
    void PlayNamed(const char16_t* name, float speed);
    void PlayDamageVoice();
    void ReturnToStand() { ChangeAction(&InsectBase::ActionStand); }
    uint64_t NextObjectRandom() { return tpk::mt::RandomStep(seed1); }
    uint64_t NextAiRandom() { return tpk::mt::RandomStep(seed2); }
    tpk::mt::Vector UpAxis() const { return GetWorld().GetRow(1); }
    // The AI step: the base's route and formation step, the input cleared,
    // the home taken on first ground, the AI record stepped.
    void AiStep(const xgs::game::UpdateContext& context);
    // Whether this step's AI may run in a job: offline (online, re-planning
    // and the attack gate send events), without a route explorer or a
    // formation leader (their steps read and write other objects), and in
    // the step's AI pass.
    bool AiStepFitsJob() const;
    // Queued by Update; the AI pass's first ant runs every queued ant's
    // AiStep on the animation workers, each job its own ants.
    void QueueAiJob(const xgs::game::UpdateContext& context);
    static void RunAiJobs(const xgs::game::UpdateContext& context);
    static void AiJob(void* jobs, int32_t first, int32_t count);
    // Leaves the step's AI job list (an ant going mid-step).
    void ForgetAiJob();

    // The step (its counter + 1) whose AI step a job ran; 0 for none.
    uint64_t aiJobStep = 0;
    static inline bool s_aiJobs = true;

    int32_t antClipIndex[kAntClipCount];
    tpk::TpoDocument m_document;
};
