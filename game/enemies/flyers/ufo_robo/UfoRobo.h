#pragma once
// The transforming robot: an alien machine with two forms. It starts as a
// hovering craft on a free sphere body (radius 50) steered by velocities,
// banking into its turns and swaying on a pendulum, with three beam groups
// that charge with a glow at every muzzle before they fire. Once ordered, it
// transforms, drops to the ground and walks on: steps and turns in fixed
// angles come from the clips' root motion, a vertical probe keeps its feet on
// the ground, two-bone IK plants them, and the walking attacks' clips fire the
// big cannons and strike the ground through their animation events.
//
// A pad (set_player_control) or the AI fills the command record; the body
// actions read it. Main thread only, inside the scene passes; the pose job
// runs on the animation workers while the main thread waits. World units;
// per-second velocities for the body, steps of 1/60 s for counters, radians.
#include <cstdint>
#include <vector>

#include "animation_physics/animation/AnimationModel.h"
#include "animation_physics/physics/ContactDamage.h"
#include "animation_physics/physics/CreatureRoutines.h"
#include "animation_physics/physics/DamageInfo.h"
#include "animation_physics/physics/FlyingCharacterControl.h"
#include "animation_physics/ragdoll/RagdollContactSound.h"
#include "animation_physics/ragdoll/RagdollController.h"
#include "audio_media/sound/SePreset.h"
#include "base/data/SerialStream.h"
#include "base/math/Random.h"
#include "game/bullets/BulletBase.h"
#include "game/effects/ModelNodeEffect.h"
#include "game/effects/UfoRoboCanonChargeEffect.h"
#include "game/objects/GameObjectBase.h"
#include "game/objects/MoveAreaManager.h"
#include "game/objects/StateMachine.h"
#include "game/objects/sync/FlightSteering.h"
#include "game/objects/sync/HitPush.h"
#include "game/objects/sync/HitSyncBuffer.h"
#include "graphics/model/MaterialAnimation.h"
#include "platform/physics/Body.h"

namespace ufo_robo {
inline constexpr float kPi = 3.14159265f;
// Element `index` of an array when it is a string, else null.
const char16_t* ElementString(const tpk::TpoValue* array, int32_t index);
}  // namespace ufo_robo

// What a pad or the AI asks of the robot for one step.
struct UfoRoboCommand {
    tpk::mt::Vector move{0.0f, 0.0f, 0.0f, 1.0f};  // local: x left, y up, z forward; units per second
    float yawRate = 0.0f;                          // heading change per step (flying)
    int32_t turnStep = 0;                          // 1, 2, 3 left 45, 90, 180 degrees; negative right
    bool transform = false;
    bool fireSmall = false, fireMiddle = false, fireLarge = false;
    int32_t attackIndex = -1;  // "robo_attack_table" entry (walking)

    void Clear() { *this = UfoRoboCommand{}; }
};

// A random-interval trigger that counts only while its distance lies in its
// window; a new countdown is drawn in [min, max) from the generator it holds.
struct UfoRoboTrigger {
    int32_t countdown = 0;
    int32_t intervalMin = 0, intervalMax = 0;
    float windowMin = 0.0f, windowMax = 0.0f;
    uint64_t* generator = nullptr;

    // The window and interval; the first countdown is drawn in [0, max).
    void Arm(float lowest, float highest, int32_t shortest, int32_t longest, uint64_t* state);
    // Outside the window false without counting; else one count down, and
    // true (a new countdown drawn) when it was at or below 0 before.
    bool Poll(float distance);
};

// The step record of a walking step or turn.
struct UfoRoboStepRecord {
    int32_t animation = -1;
    int32_t footFlag = 0;  // 0 the walk goes forward, 1 backward
    float facing = 0.0f;   // radians, the heading the step starts from
};

// A command a network copy replays: an action index (-1 none) and its values.
struct UfoRoboRemoteCommand {
    int32_t action = -1;
    int32_t value = 0;         // the attack index, or the step's animation
    UfoRoboStepRecord step;
};

// The online part of the robot (online modes only).
struct UfoRoboOnlineState {
    uint32_t syncCounter = 0;
    FlightSteering steering;
    uint8_t wasCopy = 1;
    uint64_t cruiseStream = 0, strafeStream = 0;
    uint64_t cruiseSeed = 0;
    int8_t cruiseForm = 0;
    uint8_t eventCounter = 0;
    uint8_t lastAction = 255;
    net::HitSyncBuffer hits;
    int32_t hitTimer = 0;
    // The push: velocities before a hit, the summed change since the last send.
    net::HitPushAccumulator push;
    uint8_t pushPending = 0;
    UfoRoboRemoteCommand taken;
    UfoRoboRemoteCommand received;
};

// A foot of the walking form: the node it follows and the controller's
// matrix variable its two-bone IK reaches for.
struct UfoRoboIkFoot {
    int32_t node = -1;
    int32_t chain = -1;
};

class UfoRobo : public GameObjectBase {
public:
    struct InitParam : GameObjectBase::InitParam {};

    static constexpr const char16_t* kKeyAnimationModel = u"animation_model";
    static constexpr const char16_t* kKeyRagdoll = u"ragdoll";
    static constexpr const char16_t* kKeyRagdollContact = u"ragdoll_contact";
    static constexpr float kRagdollGravity = 2.0f;
    static constexpr const char16_t* kKeyMaterialAnimation = u"material_animation";
    static constexpr const char16_t* kKeyIkControl = u"ik_control_info";
    static constexpr const char16_t* kKeySmallMuzzles = u"robo_small_muzzle_setting";
    static constexpr const char16_t* kKeyMiddleMuzzles = u"robo_middle_muzzle_setting";
    static constexpr const char16_t* kKeyLargeMuzzles = u"robo_large_muzzle_setting";
    static constexpr const char16_t* kKeyAttackTable = u"robo_attack_table";
    static constexpr const char16_t* kKeySeTable = u"se_table";

    static constexpr const char16_t* kEventAttackJudgement = u"攻撃判定";
    static constexpr const char16_t* kEventCannonStart = u"砲撃開始";
    static constexpr const char16_t* kEventCannonEnd = u"砲撃終了";
    static constexpr const char16_t* kEventGenocideFire = u"ジェノサイド砲発射";

    static constexpr float kBodyRadius = 50.0f;
    static constexpr uint32_t kBodyFilter = 27;
    static constexpr uint32_t kProbeLayer = 20;
    static constexpr float kFallPerStep = 0.008f;
    static constexpr float kMaxBank = 0.9424779f;  // 0.3 pi
    static constexpr float kBankRate = 0.1f;
    static constexpr float kFlyingBlend = 0.0025f;
    static constexpr float kFootLead = 10.0f;
    static constexpr float kJudgementReach = 50.0f;
    static constexpr float kStickTurnDeadZone = 0.25f;  // squared length
    static constexpr float kMoveScale = 0.2f, kMoveSpeed = -480.0f, kYawScale = -0.02f;

    enum Form : int32_t { kFlying = 0, kWalking = 1 };
    // Action flag bits.
    static constexpr uint8_t kHoldCommands = 0x1, kHoldTracking = 0x8;

    // The clips of the "main" layer, in lookup order.
    enum Clip : int32_t {
        kShip, kTransform, kStand, kFall, kFallLand,
        kWalkFNl, kWalkFLr, kWalkFRl, kWalkFLn, kWalkFRn,
        kWalkBNl, kWalkBLr, kWalkBRl, kWalkBLn, kWalkBRn,
        kSideStepL, kSideStepR,
        kTurnL45, kTurnL90, kTurnL180, kTurnR45, kTurnR90, kTurnR180,
        kClipCount
    };
    static const char16_t* const kClipNames[kClipCount];

    // Groups, in update order.
    enum Group : int32_t { kSmall = 0, kMiddle = 1, kLarge = 2, kGenocide = 3, kGroupCount = 4 };

    // One weapon group: muzzles on the model that charge with a glow each
    // and then fire volleys of one bullet class.
    class FireControl {
    public:
        struct Muzzle {
            tpm::ModelLocator entry;
            bool hasEntry = false;
            int32_t node = -1;
            bool tracking = false;
            tpk::mt::Vector aimTarget{0.0f, 0.0f, 0.0f, 1.0f};
            tpk::mt::Vector aimAngles{0.0f, 0.0f, 0.0f, 0.0f};  // pitch, yaw, roll
        };

        FireControl();
        ~FireControl();
        FireControl(const FireControl&) = delete;
        FireControl& operator=(const FireControl&) = delete;

        void Setup(UfoRobo* owner, AnimationModel& model, const tpk::TpoValue* muzzleList, int32_t index);
        // Idle: start the charge; otherwise nothing.
        void RequestFire();
        void Update();
        // Steps the group's actions by one step.
        void Step(const xgs::game::UpdateContext& context);
        // Back to idle from whatever runs (ends a charge or a fire).
        void ForceIdle();

        void ActionIdle(int32_t phase, void* a, void* b);
        void ActionCharge(int32_t phase, void* a, void* b);
        void ActionFire(int32_t phase, void* a, void* b);
        bool IsIdle() const { return agent.IsRunning(&FireControl::ActionIdle); }
        bool IsCharging() const { return agent.IsRunning(&FireControl::ActionCharge); }
        bool IsFiring() const { return agent.IsRunning(&FireControl::ActionFire); }

        void Shoot();
        void SpawnBullet(const tpk::mt::Vector& aim, const Muzzle& muzzle, float limit);
        // The mean of the muzzles' world positions; the owner's position
        // for a group without muzzles.
        tpk::mt::Vector GetMuzzleCentre();
        tpk::mt::Matrix MuzzleWorld(Muzzle& muzzle);
        void StartChargeSound();
        void StartFireSound();
        void StopChargeSound();
        void StopFireSound();
        // The automatic fire's state for the peers: flag, then countdown,
        // seed and sequence.
        bool WriteSync(tpk::SerialStream& stream) const;
        // False (nothing changed) for a cut-short record.
        bool ReadSync(tpk::SerialStream& stream);
        // How a received sequence number stands to ours: 1 newer, 0 the
        // same, -1 older (signed 8-bit, wrapping).
        static int32_t CompareSequence(int8_t received, int8_t local);

        UfoRobo* owner = nullptr;
        AnimationModel* model = nullptr;
        std::vector<Muzzle> muzzles;
        uint64_t generator = 0;
        bool trackingAllowed = false;
        StateMachineTable record;
        StateMachineTable::Agent<FireControl> agent;
        float aimCorrectionLimit = 0.0f;
        uint32_t chargeTime = 0;
        int32_t shotInterval = 0;
        int32_t shotCountdown = 0;
        uint32_t fireDuration = 0;
        float spread = 0.0f;
        bool automaticFire = false;
        int32_t automaticMin = 0, automaticMax = 0, automaticCountdown = 0;
        std::vector<tpk::ut::WeakPtr<xgs::game::SceneObject>> chargeEffects;
        float chargeSize = 0.0f;
        audio::SePreset chargeSound, fireSound;
        xgl::anm::SoundPlaybackHandle chargeHandle, fireHandle;
        bool chargeNoRestart = false, fireNoRestart = false;
        int64_t syncSeed = 0;
        int8_t syncSequence = 0;
        xgs::game::SceneObject::FactoryBase* bulletFactory = nullptr;
        BulletBase::InitParam bullet;
        UfoRoboCanonChargeEffect::InitParam charge;
        UfoRoboCanonChargeEffect::InitParam chargeTemplate;
        int32_t flashSteps = 0;
        float flashOffset = 0.0f;
        int32_t index = 0;
        // What the program and the tests read.
        int32_t volleys = 0;
        int32_t bulletsMade = 0;
        int32_t flashesMade = 0;
        int32_t chargesMade = 0;
        int32_t soundsStarted = 0;
        tpk::mt::Vector lastDirection{0.0f, 0.0f, 1.0f, 0.0f};  // of the last bullet
    };

    explicit UfoRobo(InitParam& param);
    ~UfoRobo() override;

    static constexpr uint16_t kFlagNoNetRecord = 0x40;
    static constexpr float kCruiseSpeed = 90.0f;
    enum Trigger : int32_t { kTriggerSmall, kTriggerMiddle, kTriggerBuster, kTriggerWalkAttack, kTriggerCount };
    enum EventKind : int32_t { kEventStateSync = 2, kEventAttack = 3, kEventStep = 4, kEventPush = 5, kEventHits = 6 };
    // The body action table's indices (they travel in events).
    enum ActionIndex : int32_t {
        kActionShip, kActionFireSmall, kActionFireMiddle, kActionFireBuster, kActionTransform, kActionFall,
        kActionLand, kActionWalkIdle, kActionStep, kActionAttack, kActionDown, kActionWreck, kActionCount
    };
    static constexpr int32_t kHitBatchSteps = 20;
    static constexpr float kPushClamp = 200.0f;

    bool OnMessage(uint32_t code, void* payload) override;
    bool IsDamageable(const DamageInfo& damage) override;
    void OnDamageReaction(DamageInfo& damage) override;
    bool OnAiActivate() override;
    void OnAiUpdate(const xgs::game::UpdateContext& context) override;
    void ReceiveEvent(tpk::SerialStream& stream) override;
    bool SerializeState(tpk::SerialStream& stream) override { return Serialize(stream); }
    void DeserializeState(tpk::SerialStream& stream) override { (void)Deserialize(stream); }

    void SafeUpdate() override;
    void PreUpdate(const xgs::game::UpdateContext& context) override;
    void Update(const xgs::game::UpdateContext& context) override;

    // ---- Commands and movement ----
    // The command record from a player's pad.
    static UfoRoboCommand CommandFromPad(const xgs::ControllerManager::PlayerInput& input);
    // The walking turn request of the right stick (0 inside the dead zone).
    static int32_t StickTurnStep(float x, float y);
    // The bank a yaw rate leans the flying form towards, within 0.3 pi.
    static float BankTarget(float yawRate);
    // The orientation of a heading and a bank (rows of a rotation).
    static tpk::mt::Matrix Orientation(float heading, float bank);

    // ---- Animations, events, feet ----
    void SetupAnimations(const tpk::TpoDocument& document);
    int32_t GetFootLead() const;
    void UpdateFootIk();
    void OnAttackJudgement(const tpk::TpoDocument* parameters, const xgl::anm::EventInfo* info);
    void OnCannonStart(const tpk::TpoDocument* parameters, const xgl::anm::EventInfo* info);
    void OnCannonEnd(const tpk::TpoDocument* parameters, const xgl::anm::EventInfo* info);
    void OnGenocideFire(const tpk::TpoDocument* parameters, const xgl::anm::EventInfo* info);
    // Plays a clip of the "main" layer from its start; -1 plays nothing.
    bool PlayClip(int32_t clip);
    bool ClipFinished() const;
    int32_t CurrentClip() const;

    // ---- Weapons ----
    void SetupWeapons(float level);
    void SetupSounds(const tpk::TpoDocument& document);
    // The level as the divisions use it: at or below 0 it counts as 0.1.
    static float DivisionLevel(float level);
    static float HitEffectFactor(float level);
    static uint32_t MiddleChargeTime(float level);

    // ---- Body actions: the flying form, the change, the walking form ----
    void ActionShip(int32_t phase, void* a, void* b);
    void ActionFireSmall(int32_t phase, void* a, void* b);
    void ActionFireMiddle(int32_t phase, void* a, void* b);
    void ActionFireBuster(int32_t phase, void* a, void* b);
    void ActionTransform(int32_t phase, void* a, void* b);
    void ActionFall(int32_t phase, void* a, void* b);
    void ActionLand(int32_t phase, void* a, void* b);
    void ActionWalkIdle(int32_t phase, void* a, void* b);
    void ActionStep(int32_t phase, void* a, void* b);
    void ActionAttack(int32_t phase, void* a, void* b);
    void ActionDown(int32_t phase, void* a, void* b);
    void ActionWreck(int32_t phase, void* a, void* b);
    bool IsAction(StateMachineTable::Agent<UfoRobo>::Method method) const { return bodyAgent.IsRunning(method); }
    void ChangeAction(StateMachineTable::Agent<UfoRobo>::Method method, void* argument = nullptr) {
        bodyAgent.ChangeAction(method, argument);
    }
    int32_t CurrentActionIndex() const { return bodyAgent.GetCurrentActionIndex(); }
    // The walking form begins: the probe joins the world, the small and
    // middle groups fire by themselves.
    void EnterWalkingForm();
    // The walking direction of a move: 0 none, 1 left, 2 right, 3 forward, 4 back.
    static int32_t WalkDirection(const UfoRoboCommand& c);
    // What the walking decision starts for a command, a foot lead and a
    // foot flag: a step record (animation -1: none) or an attack index.
    struct WalkChoice {
        int32_t clip = -1;
        int32_t footFlag = 0;
        int32_t attack = -1;
    };
    WalkChoice ChooseWalk(const UfoRoboCommand& c, int32_t lead, int32_t foot) const;
    void StartStep(int32_t animation, int32_t foot);
    // Whether a peer's state sync may put the body into action e.
    bool IsActionOfForm(int32_t e) const;
    int32_t AttackCount() const;

    // ---- AI ----
    void StateAiWait(int32_t phase, void* a, void* b);
    void StateAiFlight(int32_t phase, void* a, void* b);
    void StateAiWalkStart(int32_t phase, void* a, void* b);
    void StateAiWalk(int32_t phase, void* a, void* b);
    void StateAiAttackWait(int32_t phase, void* a, void* b);
    void StateAiAttack(int32_t phase, void* a, void* b);
    bool IsAiState(StateMachine::Agent<UfoRobo>::State state) const { return aiAgent.IsRunning(state); }
    void RedrawCruisePlan();
    void RedrawStrafePlan();
    float FlyTowards(const tpk::mt::Vector& d, float height, float speed);
    void TurnTowards(const tpk::mt::Vector& d, float limit);
    // The attack target while it lives (null otherwise) and its aim point.
    GameObjectBase* AttackTarget() const;
    static tpk::mt::Vector AimPoint(GameObjectBase& target);
    tpk::mt::Vector SteeringPosition() const;
    // The walking attack the AI picks for the target (-1 none).
    int32_t ChooseAttack(const tpk::mt::Vector& aim);
    // The candidates of the table for distance d and angle a, in table order.
    std::vector<int32_t> AttackCandidates(float d, float a) const;

    // ---- Damage, death and the peers ----
    bool Serialize(tpk::SerialStream& stream);
    bool Deserialize(tpk::SerialStream& stream);
    void UpdateOnline();
    void SendStateSync();
    void SendAttack(int32_t index);
    void SendStep(const UfoRoboStepRecord& step);
    void SendPush();
    void SendHits();
    bool Online() const;
    void Die(DamageInfo& damage);
    float HitPointScale();
    void InitOnline();
    void PlaySe(int32_t index, const tpk::mt::Vector& at);

    // ---- Read access ----
    AnimationModel& Model() { return model; }
    FlyingCharacterControl& Body() { return flying; }
    RagdollController& Ragdoll() { return ragdoll; }
    FireControl& Group(int32_t g) { return groups[g]; }
    const std::vector<UfoRoboIkFoot>& Feet() const { return feet; }
    int32_t GetClip(int32_t clip) const { return clip >= 0 && clip < kClipCount ? clips[clip] : -1; }
    int32_t MainLayer() const { return mainLayer; }
    float DefaultSpread(int32_t g) const { return g >= 0 && g < kGenocide ? defaultSpread[g] : 0.0f; }

    // ---- Members ----
    int32_t mainLayer = -1;
    float stepAngle = 0.0f;
    int32_t footFlag = 0;
    int32_t clips[kClipCount];
    tpm::MaterialAnimation materials;
    int32_t materialTracks[2] = {-1, -1};
    tpk::mt::Vector velocityCommand{0.0f, 0.0f, 0.0f, 1.0f};
    float heading = 0.0f;
    float bank = 0.0f;
    pal::physics::Ref<pal::physics::AabbPhantom> probe;
    float fallSpeed = 0.0f;
    bool grounded = false;
    FireControl groups[kGroupCount];
    float defaultSpread[3] = {0.0f, 0.0f, 0.0f};
    std::vector<UfoRoboIkFoot> feet;
    audio::SePresetList sePresets;  // [0] flight hum, [1] hit, [2] walking death, [3] flying death
    xgl::anm::SoundPlaybackHandle flightSound, deathSound;
    StateMachineTable bodyRecord;
    StateMachineTable::Agent<UfoRobo> bodyAgent;
    int32_t form = kFlying;
    uint8_t actionFlags = 0;
    UfoRoboCommand command;
    MoveBounds bounds;
    FlightMotion sway;
    tpk::mt::Matrix bodySnapshot = tpk::mt::kIdentityMatrix;
    float hitEffectFactor = 0.5f;
    DamageInfo meleeDamage;
    float meleeDamageFactor = 1.0f;
    const tpk::TpoValue* attackTable = nullptr;
    int32_t stepClip = -1;  // the clip the running step plays
    // AI parameters.
    StateMachine::RunRecord aiRecord;
    StateMachine::Agent<UfoRobo> aiAgent;
    float cruiseSpeed = kCruiseSpeed;
    int32_t approachTimer = 0;
    float approachDistance = 0.0f;
    int32_t cruiseTimer = 0;
    tpk::mt::Vector cruiseVector{0.0f, 0.0f, kCruiseSpeed, 1.0f};
    int32_t driftTimer = 0;
    float yawDrift = 0.0f;
    int32_t strafeTimer = 0;
    int32_t pauseCounter = 0;
    float lateralSpeed = 0.0f;
    UfoRoboTrigger triggers[kTriggerCount];
    bool orderedToWalk = false;
    int32_t aiAttackIndex = -1;  // the entry the AI's attack runs
    const tpk::TpoValue* currentAttack = nullptr;
    float deathTimeLimit = 0.0f;
    bool deathDone = false;
    UfoRoboOnlineState online;
    // What the program and the tests read.
    int32_t attacksStarted = 0;
    int32_t sparksSpawned = 0;
    int32_t hitsTaken = 0;
    int32_t eventsSent[7] = {};
    tpk::mt::Vector lastPush{0.0f, 0.0f, 0.0f, 0.0f};  // the last direct hit's push (before the mass)
    // What the program and the tests read.
    int32_t judgementsDealt = 0;
    int32_t judgementsMissed = 0;
    int32_t stepsTaken = 0;
    int32_t turnsTaken = 0;

private:
    void ReadCommand();
    void ProbeGround(const tpk::mt::Vector& position, tpk::mt::Vector& v);
    void AddRootMotion(tpk::mt::Vector& v);
    void DriveBody(const tpk::mt::Vector& v);
    void PoseModel();
    // One firing action of the flying form: `group` charges and fires while
    // the action runs; the ship takes over when it is idle again.
    void FireAction(int32_t phase, int32_t group);
    void SendEventOf(int32_t kind, const tpk::SerialStream& stream, bool queued);
    uint64_t NextBehaviour() { return tpk::mt::RandomStep(seed2); }
    int32_t BehaviourInt(int32_t n) { return tpk::mt::RandomIntOf(NextBehaviour(), 0, n); }
    float BehaviourUnit() { return tpk::mt::RandomUnitOf(NextBehaviour()); }

    AnimationModel model;
    RagdollController ragdoll;
    RagdollDefaultContactCallback contactSound;
    ModelNodeEffect damageSmoke;
    RigidBodyContactDamageControl contactDamage;
    NodeTargetList nodeTargets;
    FlyingCharacterControl flying;
    pal::physics::Ref<pal::physics::Shape> shape;
    std::vector<tpk::ut::SmartPtr<xgl::anm::AnimationEventCallback>> events;
};
