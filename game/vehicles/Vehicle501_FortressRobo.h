#pragma once
// The fortress robot (the table's "Vehicle501_FortressRobo"): a giant
// two-legged walker on a walking character body. Seat 0's rider walks it
// with the move stick in four directions by whole steps of its legs, swings
// the hull about with the view stick (the hull turns by a smoothed heading,
// never by physics), tilts the upper body to aim, fires weapon slots 0 and 1
// and starts melee attacks by button sequences (a punch, a combo after it).
// Hits play directional reactions on a layer of their own and knock it back;
// heavy ones knock it down. A transport ship may carry it and drop it. When
// no rider drives it, its AI does: it walks its route or at its target and
// plays the attack sets of its parameter file. Destroyed, its wreck burns in
// bursts, explodes at step 720 and is gone at step 960.
//
// Three agents run it: the movement table (Stand .. Landing, on the "main"
// layer), the attack table (UpperIdle .. UpperNone, the "upper" layer) and
// the reaction agent (ReactionNone, ReactionPlay, the "reaction" layer).
// The movement actions write a state-flag word: bit 0 attacks that ask for
// it may start, bit 1 the action may change on input, bit 3 the view stick
// turns the hull, bit 4 it tilts the upper body.
//
// Threads: main thread, inside the scene passes; the keyframe listener's
// callback runs inside the physics step. Ownership: the scene system's lists
// own it; it owns its walking body, boosters (scene objects that ride it)
// and attack records. Units: world units, steps of 1/60 s, radians.
#include <cstdint>
#include <string>
#include <vector>

#include "animation_physics/animation/AnimationEvents.h"
#include "animation_physics/animation/ModelLocator.h"
#include "animation_physics/physics/CharacterControl.h"
#include "animation_physics/physics/CreatureRoutines.h"
#include "animation_physics/physics/PhysicsCommon.h"
#include "audio_media/sound/SePreset.h"
#include "game/objects/MoveAreaManager.h"
#include "game/objects/StateMachine.h"
#include "game/objects/sync/HitSyncBuffer.h"
#include "game/objects/sync/HumanCharacterSyncControl.h"
#include "game/vehicles/VehicleBase.h"

class Booster;

class Vehicle501_FortressRobo : public VehicleBase {
public:
    static constexpr const char16_t* kClassName = u"Vehicle501_FortressRobo";
    static constexpr const char16_t* kKeyRagdollContact = u"ragdoll_contact";
    static constexpr const char16_t* kKeyFootName = u"foot_name";
    static constexpr const char16_t* kKeyBoosterSetting = u"booster_setting";
    static constexpr const char16_t* kKeyAttackList = u"attack_list";
    static constexpr const char16_t* kKeyAiAttackSetting = u"ai_attack_setting";
    static constexpr const char16_t* kKeyDefaultStepNode = u"default_step_node";

    // The walking body.
    static constexpr float kCapsuleRadius = 20.0f;
    static constexpr float kCapsuleLow = 20.0f;
    static constexpr float kCapsuleHigh = 35.0f;
    static constexpr uint32_t kBodyFilter = 4;
    static constexpr uint32_t kRagdollLayer = 8;
    // A body carrying this physics property passes through the walking body.
    static constexpr uint32_t kPassThroughProperty = 5;
    // Movement.
    static constexpr float kWalkStart = 0.25f;
    static constexpr float kWalkKeep = 0.01f;
    static constexpr float kWalkSpeed = 1.5f;
    static constexpr float kRootMotionScale = 59.999996f;
    static constexpr float kKnockBackDecay = 0.95f;
    static constexpr float kKnockBackLimit = 100.0f;
    static constexpr float kFeetAhead = 10.0f;
    static constexpr float kFeetApart = 25.0f;
    // Heading.
    static constexpr float kYawRate = 0.002f * 1.5f;
    static constexpr float kPitchRate = 0.002f;
    static constexpr float kPitchLimit = 0.5f;
    static constexpr float kHeadingSmoothing = 0.1f;
    // Destruction: bursts on steps 181..600 that are multiples of 16, the
    // final explosion at 720, removal at 960.
    static constexpr int32_t kBurstFirst = 181;
    static constexpr int32_t kBurstLast = 600;
    static constexpr int32_t kBurstEvery = 16;
    static constexpr int32_t kFinalExplosion = 720;
    static constexpr int32_t kRemoval = 960;
    static constexpr int32_t kDownResetStep = 60;
    // Steps over which the model's sounds fade when getting up or a
    // whole-body attack ends.
    static constexpr int32_t kMotionSoundFade = 120;
    // AI.
    static constexpr float kAiNear = 2500.0f;  // squared distance
    static constexpr int32_t kCountdownBase = 100;
    static constexpr int32_t kCountdownSpread = 200;
    static constexpr float kAiTurnDeadZone = 0.1f;
    // Online.
    static constexpr int32_t kInputGap = 30;
    static constexpr int32_t kHitSendDelay = 15;
    static constexpr float kSnapDistance = 20.0f;

    enum Move : int32_t {
        kStand, kTurnLeft, kTurnRight, kWalk, kWalkStop, kDown, kGetUp, kBodyAttack, kDestroyed, kCarried, kDropped,
        kLanding, kMoveCount
    };
    enum Upper : int32_t { kUpperIdle, kUpperAttack, kUpperRecover, kBodyAttackStart, kUpperNone, kUpperCount };
    enum StateFlag : uint32_t { kFlagAttack = 0x01, kFlagMove = 0x02, kFlagTurnHull = 0x08, kFlagTilt = 0x10 };
    static constexpr uint32_t kFlagsStand = 27, kFlagsMoving = 24, kFlagsBusy = 8, kFlagsNone = 0;
    enum Message : uint32_t {
        kMsgCarried = 0x8000000D, kMsgPlace = 0x8000000E, kMsgAnchor = 0x8000000F,
        kMsgDropped = 0x80000010
    };
    enum Sound : int32_t {
        kSeHitSmall, kSeHitMedium, kSeHitLarge, kSeExplosionSmall, kSeExplosionTiny, kSeExplosionLarge, kSeBoard,
        kSeLeave, kSeCount
    };
    static const char16_t* const kSoundNames[kSeCount];
    static const char16_t* const kAnchorNames[4];
    enum EventKind : int32_t { kEventReaction = 2, kEventSparks = 3, kEventRandom = 4 };
    enum SendBit : uint8_t {
        kSendInput = 0x01, kSendPosition = 0x02, kSendHeading = 0x04, kSendKnockBack = 0x08, kSendActions = 0x10,
        kSendSequences = 0x20, kSendAi = 0x40
    };
    // The attack-button word, from bit 0 up.
    enum AttackButton : uint32_t {
        kButton4 = 0x01, kButton5 = 0x02, kTrigger1 = 0x04, kTrigger2 = 0x08, kButton6 = 0x10, kButton7 = 0x20
    };

    // One attack of `attack_list`, with its matcher state.
    struct Attack {
        std::u16string name;
        std::vector<uint32_t> masks;  // one per sequence step
        int32_t frameLimit = 0;
        std::vector<int32_t> predecessors;
        uint32_t condition = 0;
        int32_t body = 0;  // 0 the upper body, else the whole body
        std::u16string animation;
        float speed = 1.0f;
        float damage = 0.0f;
        float hitValue = 0.0f;
        int32_t hitClass = 0;
        int32_t progress = 0;
        int32_t frames = 0;
    };

    // Contacts between the walking body and a body carrying the pass-through
    // property are rejected as they appear.
    class KeyframeCollisionControl final : public pal::physics::ContactListener {
    public:
        ~KeyframeCollisionControl() override;
        void Attach(pal::physics::RigidBody* body);
        void Detach();
        void ContactPointAddedCallback(pal::physics::ContactPointAddedEvent& event) override;
        // Whether a contact of the two bodies is rejected for `own`.
        static bool Rejects(const pal::physics::RigidBody* own, const pal::physics::RigidBody* a,
                            const pal::physics::RigidBody* b);

        xgs::havok::PhysicsRef<pal::physics::RigidBody> body;
    };

    // The AI's input record: move (x sideways, z forward), aim (pitch, yaw).
    struct AiInput {
        tpk::mt::Vector move{0.0f, 0.0f, 0.0f, 1.0f};
        tpk::mt::Vector aim{0.0f, 0.0f, 0.0f, 1.0f};
        uint8_t buttons = 0;
        bool fire = false;
    };

    // ---- Pure rules ----
    // The attacks of a list node; a predecessor name the list lacks is
    // dropped with a trace (it names no attack to follow).
    static std::vector<Attack> ReadAttackList(const tpk::TpoValue* list);
    // One matcher step of one attack; true when its sequence completes.
    static bool MatchSequence(Attack& attack, uint32_t stateFlags, uint32_t pressed, int32_t current);
    // Runs the matcher over every attack in order: the first one that
    // matches while `ready` is its index; -1 when none (a match while not
    // ready is lost).
    static int32_t SelectAttack(std::vector<Attack>& attacks, uint32_t stateFlags, uint32_t pressed, int32_t current,
                                bool ready);
    static uint32_t AttackButtons(const VehicleRiderInput& input);
    static int32_t FindAttack(const std::vector<Attack>& attacks, const std::u16string& name);
    // The quarter (0 forward, 1 left, 2 back, 3 right) of a robot-frame
    // vector (x along the side axis, z forward).
    static int32_t Quarter(float x, float z);
    // 1 foot 1 ahead, 2 foot 2 ahead, 3 apart sideways, else 0.
    static int32_t FeetRelation(float forward1, float forward2, float side1, float side2);
    // The walk step for direction q and feet relation r: whether it is a
    // "walk" step (else "walk_begin") and its leading foot.
    static void WalkStepChoice(int32_t q, int32_t r, bool foot1AtLeastAsFar, bool& walk, int32_t& foot);
    static bool IsBurstStep(int32_t step);
    // The record's flag byte for the n-th send.
    static uint8_t SendFlags(bool aiDriven, int32_t n, uint8_t still);
    // rand(n) of the object's random state (stepped first).
    static int32_t DrawRandom(uint64_t& state, int32_t n);

    struct InitParam : VehicleBase::InitParam {};

    explicit Vehicle501_FortressRobo(InitParam& param);
    ~Vehicle501_FortressRobo() override;

    void PreUpdate(const xgs::game::UpdateContext& context) override;
    void Update(const xgs::game::UpdateContext& context) override;
    bool OnAiActivate() override;
    void OnAiUpdate(const xgs::game::UpdateContext& context) override;
    bool OnMessage(uint32_t code, void* payload) override;
    bool IsDamageable(const DamageInfo& damage) override;
    void OnDamageReaction(DamageInfo& damage) override;
    void ApplyMissionSetup(const tpk::TpoValue* setup) override;
    void OnlineUpdate() override;
    void ReceiveEvent(tpk::SerialStream& stream) override;

    bool Serialize(tpk::SerialStream& stream);
    void Deserialize(tpk::SerialStream& stream);
    // The game session's sync table sends and applies the records above.
    bool SerializeState(tpk::SerialStream& state) override { return Serialize(state); }
    void DeserializeState(tpk::SerialStream& state) override { (void)Deserialize(state); }

    // ---- Reading ----
    int32_t CurrentMove() const;
    int32_t CurrentUpper() const;
    bool ReactionPlaying() const { return m_reaction.IsRunning(&Vehicle501_FortressRobo::ReactionPlay); }
    int32_t ReactionDirection() const { return m_reactionDirection; }
    int32_t DownDirection() const { return m_downDirection; }
    int32_t MoveSteps() const { return m_moveTable.steps; }
    uint32_t StateFlags() const { return m_stateFlags; }
    int32_t CurrentAttack() const { return m_currentAttack; }
    bool AttackReady() const { return m_attackReady; }
    const std::vector<Attack>& Attacks() const { return m_attacks; }
    float PitchTarget() const { return m_target[0]; }
    float Pitch() const { return m_smoothed[0]; }
    float Yaw() const { return m_smoothed[1]; }
    float AimAngle() const;
    int32_t LastSound() const { return m_lastSound; }
    int32_t SoundCount(int32_t sound) const { return sound >= 0 && sound < kSeCount ? m_soundCounts[sound] : 0; }
    const tpk::mt::Vector& KnockBack() const { return m_knockBack; }
    int32_t AiCountdown() const { return m_countdown; }
    int32_t AiSet() const { return m_set; }
    int32_t AiSetStep() const { return m_setStep; }
    bool AiSeeking() const { return m_ai.IsRunning(&Vehicle501_FortressRobo::AiSeek); }
    int32_t InputGap() const { return m_inputGap; }
    uint8_t SequenceCounter() const { return m_sequence; }
    size_t BoosterCount() const { return m_boosters.size(); }
    const Booster* GetBooster(size_t i) const { return i < m_boosters.size() ? m_boosters[i].booster : nullptr; }
    int32_t WalkDirection() const { return m_walkDirection; }
    int32_t WalkFoot() const { return m_walkFoot; }
    bool Destroyed() const { return m_destroyed; }
    int32_t HitGroupCount() const { return static_cast<int32_t>(hitGroups.groups.size()); }
    // The scale of hit points on the wire: the length of a + 2b + c for the
    // half axes a, b, c of the model's box, brought up to date first.
    float HitPointScale();
    // The world points of the sparks the last peer hit event brought.
    const std::vector<tpk::mt::Vector>& ReceivedSparks() const { return m_receivedSparks; }

    // ---- Driving ----
    void ChangeMove(int32_t action, int32_t argument = 0);
    void ChangeUpper(int32_t action);
    void StartAttack(int32_t index);
    void SetAiInputForTest(const AiInput& input) { m_aiInput = input; }
    // Another AI set list (an array value that outlives the robot).
    void SetAiSetsForTest(const tpk::TpoValue* sets) { m_aiSets = sets; }

    xgs::havok::CharacterControl_Walk walk;
    KeyframeCollisionControl keyframe;
    MoveBounds bounds;
    PartStateMap hitGroups;
    NodeTargetList nodeTargets;
    net::HumanCharacterSyncControl sync;
    net::HitSyncBuffer hitSync;
    float sparkScale = 1.0f;
    uint8_t restrictedTarget = 0;

private:
    struct BoosterRecord {
        tpm::ModelLocator locator;
        tpk::mt::Matrix matrix = tpk::mt::kIdentityMatrix;
        Booster* booster = nullptr;
        tpk::ut::WeakPtr<xgs::game::SceneObject> handle;
    };
    class SyncReach;

    // Movement actions.
    void Stand(int32_t phase, void* a, void* b);
    void TurnLeft(int32_t phase, void* a, void* b);
    void TurnRight(int32_t phase, void* a, void* b);
    void Walk(int32_t phase, void* a, void* b);
    void WalkStop(int32_t phase, void* a, void* b);
    void Down(int32_t phase, void* a, void* b);
    void GetUp(int32_t phase, void* a, void* b);
    void BodyAttack(int32_t phase, void* a, void* b);
    void DestroyedAction(int32_t phase, void* a, void* b);
    void Carried(int32_t phase, void* a, void* b);
    void Dropped(int32_t phase, void* a, void* b);
    void Landing(int32_t phase, void* a, void* b);
    // Attack actions.
    void UpperIdle(int32_t phase, void* a, void* b);
    void UpperAttack(int32_t phase, void* a, void* b);
    void UpperRecover(int32_t phase, void* a, void* b);
    void BodyAttackStart(int32_t phase, void* a, void* b);
    void UpperNone(int32_t phase, void* a, void* b);
    // Reaction states.
    void ReactionNone(int32_t phase, void* a, void* b);
    void ReactionPlay(int32_t phase, void* a, void* b);
    // AI states.
    void AiSeek(int32_t phase, void* a, void* b);
    void AiAttack(int32_t phase, void* a, void* b);

    // Animation events.
    void OnStep(const tpk::TpoDocument* parameters, const xgl::anm::EventInfo* info);
    void OnStepCancel(const tpk::TpoDocument* parameters, const xgl::anm::EventInfo* info);
    void OnActionCancel(const tpk::TpoDocument* parameters, const xgl::anm::EventInfo* info);
    void OnDamage(const tpk::TpoDocument* parameters, const xgl::anm::EventInfo* info);
    void OnDamageReset(const tpk::TpoDocument* parameters, const xgl::anm::EventInfo* info);
    void OnBooster(const tpk::TpoDocument* parameters, const xgl::anm::EventInfo* info);

    void SetupAnimations();
    void SetupBoosters(const tpk::TpoValue* setting);
    void ReadInputs();
    void StepHeading();
    bool TurnTests();
    void WalkStep(int32_t q);
    int32_t CurrentFeetRelation(bool& foot1AtLeastAsFar) const;
    void PlayMain(int32_t index, float speed, bool restart);
    bool MainPlayedOut() const;
    bool LayerPlayedOut(int32_t layer) const;
    void SetVariable(int32_t index, float value);
    float Variable(int32_t index) const;
    void PlaySound(int32_t sound, const tpk::mt::Vector& at);
    float MoveInput() const;
    int32_t MoveQuarter() const;
    void Steer(const tpk::mt::Vector& point, float forward, float minimum);
    bool TargetCounts(GameObjectBase*& target) const;
    // A hit's reaction, here or from a peer: the flinch, the knock-down of
    // a heavy hit, the knock-back and the class's sound.
    void ApplyReaction(bool heavy, int32_t reaction, int32_t down, int32_t sound, const tpk::mt::Vector& at,
                       const tpk::mt::Vector& direction);
    void SendReaction(bool heavy, int32_t reaction, int32_t down, int32_t sound, const tpk::mt::Vector& at,
                      const tpk::mt::Vector& direction);
    void SendRandomState();
    void StepHitSync();
    void FollowCopy();
    uint8_t AttackIndexByte() const;

    StateMachineTable m_moveTable;
    StateMachineTable::Agent<Vehicle501_FortressRobo> m_move;
    StateMachineTable m_upperTable;
    StateMachineTable::Agent<Vehicle501_FortressRobo> m_upper;
    StateMachine::RunRecord m_reactionRecord;
    StateMachine::Agent<Vehicle501_FortressRobo> m_reaction;
    StateMachine::RunRecord m_aiRecord;
    StateMachine::Agent<Vehicle501_FortressRobo> m_ai;

    audio::SePreset m_sounds[kSeCount];
    int32_t m_soundCounts[kSeCount] = {};
    int32_t m_lastSound = -1;
    std::vector<BoosterRecord> m_boosters;
    std::vector<tpk::ut::SmartPtr<xgl::anm::AnimationEventCallback>> m_events;
    std::vector<Attack> m_attacks;
    const tpk::TpoValue* m_aiSets = nullptr;
    std::vector<tpk::mt::Vector> m_receivedSparks;
    const tpk::TpoValue* m_defaultStepNode = nullptr;

    // Inputs of the step.
    tpk::mt::Vector m_moveInput{0.0f, 0.0f, 0.0f, 1.0f};
    float m_pitchInput = 0.0f, m_yawInput = 0.0f;
    bool m_fire = false;
    uint32_t m_buttons = 0, m_lastButtons = 0;
    AiInput m_aiInput;

    tpk::mt::Vector m_knockBack{0.0f, 0.0f, 0.0f, 0.0f};
    float m_target[3] = {0.0f, 0.0f, 0.0f};
    float m_smoothed[3] = {0.0f, 0.0f, 0.0f};
    uint32_t m_stateFlags = kFlagsStand;
    int32_t m_currentAttack = -1;
    bool m_attackReady = true;
    int32_t m_reactionDirection = 0;
    int32_t m_downDirection = 0;

    // Animation bookkeeping.
    int32_t m_layerMain = -1, m_layerUpper = -1, m_layerReaction = -1;
    int32_t m_walkBegin[4][2], m_walkClip[4][2], m_walkEnd[4][2];
    int32_t m_clipStand = -1, m_clipTurnL = -1, m_clipTurnR = -1, m_clipTransport = -1, m_clipFall = -1,
            m_clipTransportEnd = -1, m_clipUp = -1;
    int32_t m_down[4] = {-1, -1, -1, -1};
    int32_t m_damageBody[4] = {-1, -1, -1, -1};
    enum Var : int32_t { kVarTurnSpeed, kVarStandTurn, kVarResetL, kVarResetR, kVarAimAngle, kVarCount };
    int32_t m_vars[kVarCount] = {-1, -1, -1, -1, -1};
    int32_t m_walkDirection = 0;
    int32_t m_walkFoot = 0;
    int32_t m_feet[2] = {-1, -1};
    tpm::ModelLocator m_anchors[4];

    bool m_destroyed = false;
    bool m_occupied = false;

    // AI.
    int32_t m_countdown = 0;
    int32_t m_set = -1;
    int32_t m_setStep = 0;

    // Online.
    uint8_t m_sequence = 0;
    int32_t m_syncedAttack = -1;
    int32_t m_sendCounter = 0;
    int32_t m_inputGap = 0;
    uint8_t m_still = 0;
    int32_t m_hitSendCountdown = 0;
};
