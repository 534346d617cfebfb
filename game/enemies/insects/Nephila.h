#pragma once
// The large spider: a game object that lives on a spider web (SpiderNet).
// At creation it attaches itself to the nearest live web of team 6 and
// walks on the web's surface (bending it under its weight), shoots volleys
// of capturing strings (SpiderStringBullet01) at its target during its
// attack clip, reels in what they catch and hands it to the web, and falls
// to the ground with gravity and the clinging body's surface probing once
// its web is gone. It moves with a clinging sphere body and plays the
// insects' kind of locomotion clips; seven actions (stand, walk, fall,
// attack, roll_up, damage, dead) run in one state record. Its AI (wander
// until encountered, then combat) writes the control input: move vector
// in units per second in its own frame (x sideways, z forward), turn in
// radians per step, command byte 0 starts the attack.
//
// Strength follows the level (SetLevel: 10 at construction, the AI
// strength at activation) with the game data's difficulty and
// player-count factors. Damage cuts every string once it empties the
// string durability; the next volley restores it.
//
// Online, one peer owns the spider and the others hold copies: the copies
// run the same behaviour from the owner's generator states (the periodic
// record every few serialisations, the attack event), follow its walk
// through the walker sync, and replay its volleys from the volley's seed and
// string serial, its damage notes and its hit blood.
//
// Main thread only, inside the scene passes; animation events arrive from
// the pose evaluation's dispatch on the main thread. The spider owns its
// model, ragdoll and clinging control; its strings are its riders
// (removing the spider removes them). Seconds in the state records, steps
// of 1/60 s for countdowns, world units.
#include <cstdint>
#include <list>

#include "animation_physics/animation/AnimationModel.h"
#include "animation_physics/physics/CharacterControl_Cling.h"
#include "animation_physics/physics/CreatureRoutines.h"
#include "animation_physics/ragdoll/RagdollContactSound.h"
#include "animation_physics/ragdoll/RagdollController.h"
#include "audio_media/sound/SePreset.h"
#include "base/math/Random.h"
#include "game/bullets/BulletBase.h"
#include "game/objects/GameObjectBase.h"
#include "game/objects/MoveAreaManager.h"
#include "game/objects/StateMachine.h"
#include "game/objects/sync/HitSyncBuffer.h"
#include "game/objects/sync/WalkCharacterSyncControl.h"

namespace xgl::anm {
struct EventInfo;
}
namespace tpk {
class SerialStream;
}

class SpiderNet;
class SpiderStringBullet01;

class Nephila : public GameObjectBase {
public:
    struct InitParam : GameObjectBase::InitParam {};

    static constexpr const char16_t* kKeyAnimationModel = u"animation_model";
    static constexpr const char16_t* kKeyRagdoll = u"ragdoll";
    static constexpr const char16_t* kKeyRagdollContact = u"ragdoll_contact";
    static constexpr const char16_t* kKeyChangeColor = u"nephila_ex_ChangeColor";
    static constexpr const char16_t* kKeyBulletCustom = u"bullet_custom_param";
    static constexpr const char16_t* kKeyAttackParam = u"nephila_ex_attack_param";
    static constexpr const char16_t* kKeyStringRelease = u"nephila_ex_string_release";

    static constexpr const char16_t* kMuzzle = u"発射口";
    static constexpr const char16_t* kEventFire = u"発射";
    static constexpr const char16_t* kStringClass = u"SpiderStringBullet01";
    // The sound presets: damage, hit, death, string launch, blood.
    static constexpr const char16_t* kSeDamage = u"女郎蜘蛛ダメージ";
    static constexpr const char16_t* kSeHit = u"女郎蜘蛛ヒットエフェクト";
    static constexpr const char16_t* kSeDeath = u"女郎蜘蛛死亡";
    static constexpr const char16_t* kSeLaunch = u"女郎蜘蛛糸発射";
    static constexpr const char16_t* kSeBlood = u"敵共通血しぶき小";

    static constexpr float kRadius = 2.0f;  // the clinging sphere and the lift
    static constexpr float kProbeReach = 1.0f;
    static constexpr float kPadMoveScale = -59.999996f;
    static constexpr float kPadTurnScale = -0.05f;
    static constexpr float kWalkThreshold = 0.25f;  // squared move length; exactly this keeps the action
    static constexpr float kTurnThreshold = 0.001f;
    static constexpr float kBloodScale = 3.0f;
    static constexpr float kKnockBackPerDamage = 0.3f;
    static constexpr float kMostKnockBack = 5.0f;
    static constexpr int32_t kDamageSoundCooldown = 8;
    static constexpr float kRemoveAfter = 15.0f;  // seconds in dead
    static constexpr float kCorpseHitImpulse = 500.0f;
    static constexpr float kBlastPushPerRadius = 10.0f;
    static constexpr int32_t kLoosenOneIn = 3;
    static constexpr float kMostHitBlood = 2.0f;
    static constexpr float kLeastHitBlood = 0.01f;
    // Strength and volleys.
    static constexpr int32_t kMostStrings = 16;
    static constexpr float kMostStringSpeed = 3.6f;
    static constexpr int32_t kStringLife = 600;
    static constexpr float kStringHitRadius = 0.3f;
    static constexpr float kStringGravity = 3.0f;
    static constexpr float kDefaultCone = 0.1f;
    static constexpr float kStringDurabilityShare = 0.66f;
    // Behaviour.
    static constexpr float kHomeRadiusLow = 5.0f, kHomeRadiusHigh = 40.0f;
    static constexpr float kBaseSpeed = 0.2f;
    static constexpr int32_t kAttackIntervalLow = 240, kAttackIntervalHigh = 480;
    static constexpr float kDefaultAttackRange = 300.0f;
    static constexpr float kBelowDepth = 5.0f;
    static constexpr int32_t kBelowPatience = 120;  // the attack countdown under which a target below is spared
    static constexpr float kBelowSpeedFactor = 1.5f;
    static constexpr float kHomingTurnScale = 0.5f;  // of the angle of home from forward
    static constexpr float kMostHomingTurn = 0.1f;

    // Online: the record's parts, the events, their periods.
    enum SyncFlag : uint32_t { kSyncWalker = 1, kSyncAiState = 2, kSyncHome = 4, kSyncTimers = 8 };
    enum EventKind : int32_t { kVolleyEvent = 2, kAttackEvent = 3, kDamageEvent = 4, kHitsEvent = 5 };
    static constexpr int32_t kWalkerInterval = 40;
    static constexpr int32_t kTimerInterval = 6;
    static constexpr int32_t kAiStateInterval = 80;
    static constexpr int32_t kHitSendSteps = 15;
    static constexpr int32_t kDamageNoteSteps = 5;
    static constexpr float kKnockBackPackScale = 1.0f / 51.0f;
    static constexpr float kHitMerge = 2.0f;
    static constexpr float kLeastStringDurability = 0.00001f;
    static constexpr uint8_t kWalkerOptions = 7;
    // The network manager's slot the spider's strings are registered in.
    static constexpr int32_t kStringSlot = 0;

    enum ActionFlags : uint8_t { kAttackAllowed = 1, kTurnAllowed = 2, kMoveAllowed = 4, kAllActions = 7 };
    enum Clip {
        kStand, kTurnL, kTurnR, kFall, kWalkF, kWalkB, kWalkL, kWalkR, kDamage1, kDamage2, kDamage3, kDamageLarge,
        kDead, kAttackFar, kRollUp, kClipCount
    };
    static const char16_t* const kClipNames[kClipCount];
    enum Variable { kVarAngle, kVarTurnSpeed, kVarMoveX, kVarMoveZ, kVariableCount };

    struct ControlInput {
        tpk::mt::Vector move{0.0f, 0.0f, 0.0f, 1.0f};
        float turn = 0.0f;
        uint8_t commands[2] = {0, 0};
        void Clear() { *this = ControlInput{}; }
    };

    // The record a spider hands its web with message 0x20000.
    struct AttachRecord {
        xgs::game::SceneObject* spider = nullptr;
    };

    struct LiveString {
        xgs::game::SceneObjectHandle handle;
        SpiderStringBullet01* string = nullptr;
    };

    struct FireRecord {
        tpm::ModelLocator muzzle;
        tpk::mt::Matrix muzzleMatrix = tpk::mt::kIdentityMatrix;
        float cone = kDefaultCone;
        int32_t count = 1;
        xgs::game::SceneObject::FactoryBase* factory = nullptr;
        float speed = 0.0f;  // units per step
        BulletBase::InitParam record;
        std::list<LiveString> strings;
        float durabilityMax = 0.0f;
        float durability = 0.0f;
    };

    // What the damage event tells the copies: the knock-back, the string
    // durability taken, whether the strings were cut and of which volley.
    struct DamageNote {
        tpk::mt::Vector knockBack{0.0f, 0.0f, 0.0f, 0.0f};
        float stringDamage = 0.0f;
        uint8_t released = 0;
        int32_t volleySerial = 0;
        uint8_t pending = 0;
        int32_t countdown = 0;
    };

    struct SyncRecord {
        net::HitSyncBuffer hits;
        int32_t hitCountdown = 0;
        DamageNote damage;
        float distanceScale = 1.0f;  // hit points are packed against it
        // The behaviour's draws online come from this seed; the seed the
        // last re-roll started from goes with the record.
        uint64_t aiSeed = 0;
        uint64_t rerollSeed = 0;
        net::WalkCharacterSyncControl walker;
        uint8_t walkerPending = 0;  // a walker state went out since the last 40th record
        int32_t stringSerial = 0;   // the next string's serial
        int32_t volleySerial = 0;   // the serial of the current volley's first string
        int32_t serializeCounter = 0;
        // The owner's motion as received (a copy) or as its own (the owner).
        tpk::mt::Vector remoteVelocity{0.0f, 0.0f, 0.0f, 0.0f};
        uint8_t remoteOverride = 0;
        tpk::mt::Vector receivedMove{0.0f, 0.0f, 0.0f, 1.0f};
        uint8_t receivedMoveValid = 0;
    };

    using Action = void (Nephila::*)(int32_t phase, void* a, void* b);
    using AiState = StateMachine::Agent<Nephila>::State;

    explicit Nephila(InitParam& param);
    ~Nephila() override;

    // ---- Scene and game-object slots ----
    void SafeUpdate() override;
    void PreUpdate(const xgs::game::UpdateContext& context) override;
    void Update(const xgs::game::UpdateContext& context) override;
    bool OnAiActivate() override;
    void OnAiUpdate(const xgs::game::UpdateContext& context) override;
    bool OnMessage(uint32_t code, void* payload) override;
    void OnDamageReaction(DamageInfo& damage) override;

    // ---- Strength, web and strings ----
    void SetLevel(float level);
    void AttachToNearestWeb();
    bool HasCaughtString() const;
    void ReleaseStrings();
    void FireVolley();
    void LaunchStrings(uint32_t volleySeed);
    void OnFireEvent(const tpk::TpoDocument* parameters, const xgl::anm::EventInfo* info);
    // The web while it lives, else null.
    SpiderNet* GetWeb() const;
    bool IsOnWeb() const { return onWeb != 0; }

    // ---- Online ----
    void InitWalkSync();
    bool Serialize(tpk::SerialStream& stream);
    bool Deserialize(tpk::SerialStream& stream);
    // The game session's sync table sends and applies the records above.
    bool SerializeState(tpk::SerialStream& state) override { return Serialize(state); }
    void DeserializeState(tpk::SerialStream& state) override { (void)Deserialize(state); }
    void ReceiveEvent(tpk::SerialStream& stream) override;
    void OnlinePreStep();
    void OnlinePostStep();
    void SendVolleyEvent(uint32_t volleySeed, int32_t serial);
    void SendAttackEvent();
    void SendDamageEvent();
    void SendHitEvent();
    // The foot point: the body's centre moved down its up axis by the lift.
    tpk::mt::Vector Origin() const;
    // The move the actions and the model show: a copy's received one when it has one.
    const tpk::mt::Vector& ShownMove() const;

    // ---- Actions (one state record) ----
    void ActionStand(int32_t phase, void* a, void* b);
    void ActionWalk(int32_t phase, void* a, void* b);
    void ActionFall(int32_t phase, void* a, void* b);
    void ActionAttack(int32_t phase, void* a, void* b);
    void ActionRollUp(int32_t phase, void* a, void* b);
    void ActionDamage(int32_t phase, void* a, void* b);
    void ActionDead(int32_t phase, void* a, void* b);
    bool IsRunning(Action action) const { return agent.IsRunning(action); }
    void ChangeAction(Action action, void* argument = nullptr) { agent.ChangeAction(action, argument); }

    // ---- Behaviour (own record) ----
    void AiWander(int32_t phase, void* a, void* b);
    void AiCombat(int32_t phase, void* a, void* b);
    void RerollWander();
    void SteerAi(bool withTarget);
    void DecideAttack();
    bool IsRunningAi(AiState state) const { return aiAgent.IsRunning(state); }

    void SpawnHitEffect(const tpk::mt::Vector& position, const tpk::mt::Vector& normal, float amount);
    // The damage event's note of a hit on the living owner.
    void NoteDamage(const tpk::mt::Vector& knockBack, float stringDamage, bool released);
    void ApplyWalkerAnswer(const net::WalkSyncOutput& out);

    // ---- Read access ----
    AnimationModel& Model() { return model; }
    RagdollController& Ragdoll() { return ragdoll; }
    xgs::havok::CharacterControl_Cling& Cling() { return cling; }
    int32_t GetMainLayer() const { return mainLayer; }
    int32_t GetClipIndex(Clip clip) const { return clipIndex[clip]; }
    bool OnSupport() const { return cling.clinging != 0 || onWeb != 0; }

    // ---- Members ----
    ControlInput input;
    uint8_t actionFlags = kAllActions;
    int32_t onWeb = 0;
    uint8_t deathHandled = 0;
    float bloodScale = kBloodScale;
    float hitEffectFactor = 0.0f;
    StateMachineTable stateRecord;
    StateMachineTable::Agent<Nephila> agent;
    tpk::ut::WeakPtr<xgs::game::SceneObject> web;
    tpk::mt::Vector knockBack{0.0f, 0.0f, 0.0f, 0.0f};
    FireRecord fire;
    int32_t damageSoundCooldown = 0;
    audio::SePreset damageSe, hitSe, deathSe, launchSe, bloodSe;
    tpk::mt::Matrix drawnTransform = tpk::mt::kIdentityMatrix;
    float walkAnimationSpeed = 0.0f;  // per step
    float turnAnimationSpeed = 0.0f;

    // Behaviour.
    StateMachine::RunRecord aiRecord;
    StateMachine::Agent<Nephila> aiAgent;
    tpk::mt::Vector home{0.0f, 0.0f, 0.0f, 1.0f};
    float homeRadius = 0.0f;
    float speed = 0.0f;  // units per second
    int32_t walkCountdown = 0, turnCountdown = 0;
    float turnRate = 0.0f;
    int32_t rerollCountdown = 0;
    int32_t attackCountdown = 0;
    float attackRange = kDefaultAttackRange;

    SyncRecord sync;

    // What the program and the tests watch: volleys fired, strings made,
    // the last volley's colour, damage sounds played, objects handed to the web.
    int32_t volleys = 0;
    int32_t stringsMade = 0;
    tpk::mt::Vector lastStringColour{1.0f, 0.8f, 1.0f, 1.0f};
    int32_t damageSounds = 0;
    int32_t handedToWeb = 0;

private:
    void LookupAnimations();
    void Play(Clip clip, float speed);
    bool ClipEnded();
    // Entry and the rules standing and walking share: true when the step
    // goes on to the action's own rules.
    bool SupportedStep(int32_t phase);
    void ReadPad();
    void StepOnWeb(const tpk::mt::Vector& velocity);
    void UpdatePose(const xgs::game::UpdateContext& context);
    void RefreshMuzzle();
    void HandStringCaptures();
    void SprayHitBlood(const DamageInfo& damage);
    void SprayDeathBlood();
    void PushCorpse(const DamageInfo& damage);
    void PlayAt(const audio::SePreset& preset, const tpk::mt::Vector& position) const;
    bool TargetBelow(const GameObjectBase* target) const;
    uint64_t NextObjectRandom() { return tpk::mt::RandomStep(seed1); }

    int32_t mainLayer = -1;
    int32_t clipIndex[kClipCount];
    int32_t variableIndex[kVariableCount] = {-1, -1, -1, -1};
    AnimationModel model;
    // The ragdoll's contact collector points at this record: declared first.
    RagdollDefaultContactCallback contactSound;
    RagdollController ragdoll;
    NodeTargetList nodeTargets;
    MoveBounds bounds;
    xgs::havok::CharacterControl_Cling cling;
    tpk::TpoDocument m_document;
};
