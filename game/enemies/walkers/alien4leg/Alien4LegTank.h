#pragma once
// The four-legged alien tank: a large walker that moves only by the root
// motion of its clips ("walk" and four turns, each played to its end), keeps
// its four feet on the ground with a ray per leg, shoves what its legs walk
// into with spheres that follow its nodes and stamps at every footfall
// (dirt, a camera shake and damage to hostiles around the foot). A barrier
// of ragdoll bodies swallows hits; its core can be hurt only while the
// hatch on its back is not closed, and the hatch opens when its object
// generator has a batch to release at the spawn point "発生位置" and closes
// 3 s after the batch is out. It carries part objects at its locators,
// switched on and off by group. Killed, it blows up, sinks into "down" and
// stays as a wreck.
//
// Created by name ("Alien4LegTank") from its parameter file. Main thread
// only, inside the scene passes. It owns its model, ragdoll, phantoms and
// generator; the parts are scene objects of their own that ride it (weak
// handles here). Seconds for the state clocks, steps of 1/60 s for the
// countdowns, world units, radians.
#include <array>
#include <cstdint>
#include <list>
#include <vector>

#include "animation_physics/animation/AnimationModel.h"
#include "animation_physics/physics/CreatureRoutines.h"
#include "animation_physics/physics/DamageInfo.h"
#include "animation_physics/ragdoll/RagdollController.h"
#include "game/effects/ModelNodeEffect.h"
#include "game/objects/GameObjectBase.h"
#include "game/objects/ObjectGenerator.h"
#include "game/objects/StateMachine.h"
#include "graphics/model/MaterialAnimation.h"
#include "platform/physics/Body.h"

class Alien4LegTank_PartsBase;

class Alien4LegTank : public GameObjectBase {
public:
    static constexpr const char16_t* kKeyAnimationModel = u"animation_model";
    static constexpr const char16_t* kKeyRagdoll = u"ragdoll";
    static constexpr const char16_t* kKeyParts = u"parts_setting";
    static constexpr const char16_t* kKeyBarriers = u"barrier_setting";
    static constexpr const char16_t* kKeyCore = u"core_parts_name";
    static constexpr const char16_t* kKeyLegs = u"ik_control_info";
    static constexpr const char16_t* kKeyMovingCollisions = u"moving_collision_setting";
    static constexpr const char16_t* kKeyMaterialAnimation = u"material_animation";
    static constexpr const char16_t* kSpawnLocator = u"発生位置";
    static constexpr const char16_t* kDamageLocator = u"ダメージエフェクト";
    static constexpr const char16_t* kStompEvent = u"衝撃";
    static constexpr const char16_t* kMotionNode = u"globalSRT";
    static constexpr const char16_t* kClipSpeedVariable = u"v_animation_speed";
    static constexpr const char16_t* kBarrierSound = u"４足歩行メカバリア";
    static constexpr const char16_t* kDamageSound = u"４足歩行メカダメージ";
    static constexpr const char16_t* kStepSound = u"４足歩行メカ足音";

    static constexpr uint32_t kGeneratorSetting = 0x20100;
    static constexpr uint32_t kRagdollLayer = 7;
    static constexpr uint32_t kLegRayFilter = 20;
    static constexpr uint32_t kMovingCollisionFilter = 19;
    static constexpr float kReferenceLevel = 10.0f;
    // Walk machine: inputs of this length or less start nothing; the
    // sectors of the turns (45 and 126 degrees).
    static constexpr float kMoveThreshold = 0.9f;
    static constexpr float kTurnAngle = 0.7853982f;
    static constexpr float kWideTurnAngle = 2.1991148f;
    // Leg rays from this far above the body's height to this far below.
    static constexpr float kLegRayUp = 40.0f;
    static constexpr float kLegRayDown = 80.0f;
    static constexpr float kFootSmoothing = 0.05f;
    static constexpr float kBodyFollow = 0.01f;
    static constexpr float kFallPerStep = 1.0f;
    // A sphere queries only after moving this share of its radius.
    static constexpr float kMoveShare = 0.25f;
    static constexpr float kPushScale = 59.999996f;
    // Stomp: the foot's point below its node, dirt, shake, reach.
    static constexpr float kStompDrop = 35.0f;
    static constexpr float kStompDirt = 15.0f;
    static constexpr float kStompShake = 0.2f;
    static constexpr float kStompShakeScale = 5.0f;
    static constexpr float kStompRadius = 50.0f;
    static constexpr uint16_t kStompFlags = 0x1E;
    static constexpr uint16_t kShoveFlags = 0x14;
    // Damage reaction: the fire countdown and its bursts.
    static constexpr int32_t kFireSteps = 64;
    static constexpr int32_t kFireEvery = 4;
    static constexpr float kFireSize = 7.5f;
    static constexpr float kHatchCloseDelay = 3.0f;  // seconds in Hatch_Closing before "close" plays
    // Material tracks counted from the track base.
    static constexpr int32_t kTrackIdle = 0;
    static constexpr int32_t kTrackDead = 1;
    static constexpr int32_t kTrackDamage = 2;

    using InitParam = GameObjectBase::InitParam;

    // Written by the bound pad or the AI, read by the walk states.
    struct MoveInput {
        float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;
        float turn = 0.0f;
        uint8_t dead = 0;
    };
    struct PartEntry {
        tpm::ModelLocator locator;
        tpk::ut::WeakPtr<xgs::game::SceneObject> part;
        int32_t group = 0;
    };
    struct Barrier {
        int32_t body = -1;
        int32_t trackOffset = 0;
        int32_t team = kNoTeam;  // the barrier body's team property points here
    };
    struct LegIk {
        int32_t node = -1;
        int32_t variable = -1;
        float smoothedOffset = 0.0f;
        pal::physics::Ref<pal::physics::AabbPhantom> phantom;
    };
    // A sphere on a model node that hits what it moves into.
    struct MovingCollision {
        MovingCollision() = default;
        MovingCollision(const MovingCollision&) = delete;
        MovingCollision& operator=(const MovingCollision&) = delete;
        ~MovingCollision();
        tpm::ModelLocator locator;
        float radius = 0.0f;
        pal::physics::Ref<pal::physics::AabbPhantom> phantom;
        DamageInfo hit;
        tpk::mt::Vector centre{0.0f, 0.0f, 0.0f, 1.0f};
        int32_t queries = 0;  // shape queries run (tests read it)
    };

    explicit Alien4LegTank(InitParam& param);
    ~Alien4LegTank() override;

    void SafeUpdate() override;
    void PreUpdate(const xgs::game::UpdateContext& context) override;
    void Update(const xgs::game::UpdateContext& context) override;
    bool OnAiActivate() override;
    void OnAiUpdate(const xgs::game::UpdateContext& context) override;
    bool OnMessage(uint32_t code, void* payload) override;
    bool IsDamageable(const DamageInfo& damage) override;
    void OnDamageReaction(DamageInfo& damage) override;

    // Durability and stomp from the level (10 the reference), handed on to the parts.
    void SetLevel(float level);
    void SetPartGroupActive(int32_t group, bool on);
    // Kills without damage and enters the death once.
    void Die();
    void PlayMainAnimation(int32_t animation, float speed);
    // The handler of the footfall event "衝撃".
    void AnmEvent_Blow(const tpk::TpoDocument* parameters, const xgl::anm::EventInfo* info);
    void UpdateLegIk();
    void UpdateMovingCollisions();

    // AI: follows its route until it meets an enemy, then wanders the area
    // with long pauses, turning back near its edge.
    void Ai_Patrol(int32_t phase, void* a, void* b);
    void Ai_Combat(int32_t phase, void* a, void* b);
    // A move input towards a world point (a walk or a turn).
    void SteerTo(const tpk::mt::Vector& point);
    // 0 inside the area's box (150 from every side), else 1 or 2: the turn
    // back (left or right) when the box's centre lies more than 60 degrees
    // to a side of the heading.
    int32_t CheckAreaEdge() const;

    // Online part: the owner's position and heading every 30 steps, its
    // random states and AI timers every 180; the copies pull themselves to
    // the owner's track and take the states only when theirs have left the
    // owner's sequence. Serialize is false when nothing was written.
    //
    // A copy plays the same clips as its owner, but not at the same moment:
    // it started its walk some steps before or after the owner, and a record
    // arrives some steps after it was written. So a copy measures a record
    // against its own state at the same point of the walk, the step of its
    // recent history the record matches best (place, and heading weighted by
    // kHeadingReach units a radian); a record of a point the copy has not
    // reached yet waits until it has. What differs there is the copy's real
    // error; it is taken off a share a step, and the heading's share turns
    // the clip's walking direction too.
    //
    // A copy that stands while its owner's records move has not started the
    // walk they tell of (its program runs the game some steps later; a
    // first record is measured against the place of a copy that has not
    // moved yet, where both began): the
    // record waits for it too, at most kSyncHistory standing steps in all,
    // so a copy that never starts is still pulled to its owner. While both
    // stand (a record at the place and heading of the one before), the
    // error is the present one: the copy's history holds the points it
    // walked through, and a standing owner matched to one of them would
    // leave a copy that stopped elsewhere standing there.
    bool Serialize(tpk::SerialStream& stream);
    void Deserialize(tpk::SerialStream& stream);
    // The game session's sync table sends and applies the records above.
    bool SerializeState(tpk::SerialStream& state) override { return Serialize(state); }
    void DeserializeState(tpk::SerialStream& state) override { (void)Deserialize(state); }
    void ReceiveEvent(tpk::SerialStream& stream) override;
    // Once a step, before the step's root motion, on every online tank.
    void ApplySyncCorrection();
    bool CanApplyHatchEvent(bool open) const;
    void PlayDamageReaction();

    static constexpr int32_t kHatchEvent = 2;
    static constexpr int32_t kDamageEvent = 3;
    static constexpr int32_t kDamageEventCooldown = 128;
    static constexpr int32_t kPositionEvery = 30;
    static constexpr int32_t kStateEvery = 180;
    static constexpr float kEdgeReach = 150.0f;
    // The share of the remaining error a copy takes off each step, and at
    // most this far a step (units): an error is gone within a record's 30 steps.
    static constexpr float kYawFollow = 0.08f;
    static constexpr float kPositionFollow = 0.08f;
    static constexpr float kMaxPositionStep = 0.25f;
    // Units of place that a radian of heading weighs when matching a record.
    static constexpr float kHeadingReach = 26.0f;
    // Steps of its own track a copy keeps to match records against; a record
    // waits at most this long for the copy to reach its point.
    static constexpr int32_t kSyncHistory = 120;
    // Draws apart within which a copy's random states count as its owner's.
    static constexpr int32_t kSeedReach = 8;
    // Records this close in place (units) and heading (radians) to the one
    // before tell of an owner that stood between them (half floats keep a
    // standing place exactly).
    static constexpr float kStandReach = 0.05f;
    static constexpr float kStandTurn = 0.01f;
    // A copy's own step this close to the one before is a stand.
    static constexpr float kStillReach = kStandReach * 0.1f;
    static constexpr float kStillTurn = kStandTurn * 0.1f;
    // A copy's state at one step, less the corrections taken until then.
    struct SyncStep {
        float yaw = 0.0f, x = 0.0f, z = 0.0f;
    };

    // AI block.
    int32_t pauseMin = 0;
    int32_t pauseRange = 0;
    int32_t walkTimer = 0;
    int32_t pause = 0;
    uint8_t secondPhase = 0;
    // Network block.
    int32_t damageEventCooldown = 0;
    int32_t syncCounter = 0;
    uint64_t timerSeed = 0;
    uint64_t moveSeed = 0;
    // The last record not yet matched, and the steps it waited.
    uint8_t recordPending = 0;
    int32_t recordWait = 0;
    // Whether a record came before the newest, and whether the newest moved
    // from it; the steps a record waited for a standing copy to start.
    uint8_t recordsSeen = 0;
    uint8_t recordMoved = 0;
    uint8_t copyMoved = 0;  // the copy walked since it began
    int32_t standWait = 0;
    tpk::mt::Vector syncPosition{0.0f, 0.0f, 0.0f, 1.0f};
    float syncYaw = 0.0f;
    // The matched error still to take off (radians, units).
    float yawError = 0.0f;
    float errorX = 0.0f, errorZ = 0.0f;
    int32_t damageEventsSent = 0;  // tests read it
    int32_t hatchEventsSent = 0;

    // The network side's children and parts.
    ObjectGenerator* GetChild(int32_t index) override { return index == 0 ? &generator : nullptr; }
    xgs::game::SceneObjectHandle GetPart(int32_t index) const;
    int32_t GetPartCount() const { return static_cast<int32_t>(parts.size()); }
    Alien4LegTank_PartsBase* PartAt(int32_t index) const;

    // Walk states (phase 0 enter, 1 step, 2 leave).
    void State_Control(int32_t phase, void* a, void* b);
    void State_Walk(int32_t phase, void* a, void* b);
    void State_TurnL(int32_t phase, void* a, void* b);
    void State_TurnLL(int32_t phase, void* a, void* b);
    void State_TurnR(int32_t phase, void* a, void* b);
    void State_TurnRR(int32_t phase, void* a, void* b);
    void State_Dead(int32_t phase, void* a, void* b);
    // Hatch states.
    void Hatch_Closed(int32_t phase, void* a, void* b);
    void Hatch_Opening(int32_t phase, void* a, void* b);
    void Hatch_Open(int32_t phase, void* a, void* b);
    void Hatch_Closing(int32_t phase, void* a, void* b);
    using State = StateMachine::Agent<Alien4LegTank>::State;
    bool IsWalkState(State state) const { return walkAgent.IsRunning(state); }
    bool IsAiState(State state) const { return aiAgent.IsRunning(state); }
    bool IsHatchState(State state) const { return hatchAgent.IsRunning(state); }
    // Puts the hatch in a state (a copy follows its owner's hatch this way).
    void SetHatchState(State state) { hatchAgent.ChangeState(state); }

    AnimationModel& Model() { return model; }
    RagdollController& Ragdoll() { return ragdoll; }
    int32_t MainLayer() const { return mainLayer; }
    int32_t HatchLayer() const { return hatchLayer; }
    int32_t TrackBase() const { return trackBase; }
    int32_t CoreBody() const { return coreBody; }
    const std::list<Barrier>& Barriers() const { return barriers; }
    std::vector<LegIk>& Legs() { return legs; }
    std::vector<MovingCollision>& MovingCollisions() { return movingCollisions; }
    const DamageInfo& StompRecord() const { return stomp; }

    MoveInput input;
    float yaw = 0.0f;
    uint8_t coreOpen = 0;
    uint8_t dead = 0;
    int32_t fireCountdown = 0;
    float clipSpeed = 0.0f;
    ObjectGenerator generator;
    // Counts tests and the program tests read.
    int32_t deaths = 0;        // death sequences entered
    int32_t stomps = 0;        // footfalls that stamped
    int32_t fireBursts = 0;    // damage-fire bursts spawned
    int32_t barrierHits = 0;   // hits the barrier swallowed
    int32_t lastTrackPlayed = -1;
    int32_t legHits = 0;       // legs whose ray found ground in the last step
    int32_t damageEvents = 0;  // reactions that started the fire countdown

private:
    void SetupAnimation(const tpk::TpoDocument& document);
    void SetupMovingCollisions(const tpk::TpoValue* names);
    void CreateParts(const tpk::TpoValue* setting);
    void EnterClip(int32_t phase, int32_t animation);
    void PlayTrack(int32_t offset, int32_t mode);
    void PlaySoundAt(const char16_t* name, const tpk::mt::Vector& at) const;
    void SpawnDamageFire();
    void FollowParts();
    tpk::mt::Vector AimPoint() const;
    bool GeneratorHasWork() const;
    // The online events of the body (the hatch, the first hit of a burst).
    void SendHatchEvent(int32_t open);
    void SendDamageEvent();
    void InitSync();
    // rand(n) of the second random state, taken from a shared seed online.
    int32_t SharedRand(uint64_t& shared, int32_t n);
    // The copy's side of the records: its history, the match, the correction.
    void RememberSyncStep();
    SyncStep SyncStepAt(int32_t back) const;
    float SyncCost(const SyncStep& step) const;
    bool MatchRecord();
    void CorrectTowardsRecord();

    AnimationModel model;
    tpm::MaterialAnimation materialAnimation;
    RagdollController ragdoll;
    NodeTargetList nodeTargets;
    StateMachine::RunRecord walkRecord;
    StateMachine::Agent<Alien4LegTank> walkAgent;
    std::vector<LegIk> legs;
    std::vector<MovingCollision> movingCollisions;
    std::vector<PartEntry> parts;
    std::list<Barrier> barriers;
    int32_t coreBody = -1;
    ModelNodeEffect damageSmoke;
    int32_t mainLayer = -1;
    int32_t hatchLayer = -1;
    int32_t trackBase = -1;
    tpk::mt::Matrix clipStart = tpk::mt::kIdentityMatrix;
    int32_t animStand = -1, animWalk = -1, animTurnL = -1, animTurnLL = -1, animTurnR = -1, animTurnRR = -1,
            animDown = -1, animOpen = -1, animClose = -1;
    StateMachine::RunRecord hatchRecord;
    StateMachine::Agent<Alien4LegTank> hatchAgent;
    StateMachine::RunRecord aiRecord;
    StateMachine::Agent<Alien4LegTank> aiAgent;
    // Ring of the copy's last steps (newest at syncHead - 1) and the
    // corrections taken in all (radians, units).
    std::array<SyncStep, kSyncHistory> syncHistory{};
    int32_t syncHead = 0;
    int32_t syncCount = 0;
    float takenYaw = 0.0f, takenX = 0.0f, takenZ = 0.0f;
    tpm::ModelLocator spawnLocator;
    tpm::ModelLocator damageLocator;
    DamageInfo stomp;
};
