#pragma once
// The giant monster: a walking creature many times a soldier's height on a
// capsule walking body, moved by the root motion of its clips. Its body
// machine stands, turns, walks (a "walk_begin" clip before each direction's
// "walk"), runs, side-steps, plays named attacks whose damage volumes the
// clips' "damage" events switch on, breathes a stream of fire bullets from
// its muzzle, sleeps and wakes on mission commands, and reacts to damage: a
// damage or down reaction of the body by an accumulated-damage threshold,
// separate head and body flinches on the "reaction" layer, knock-back, and
// death (removed 60 s later). Its AI (five table actions) writes the same
// input a bound pad does; online, the owner's decisions, reactions and hits
// reach the copies as events, and copies follow the owner's position.
//
// Main thread only, inside the scene passes; animation events arrive from
// the pose evaluation, which the monster runs on the main thread itself so
// that the reaction layer can be laid over the main pose. The monster owns
// its model, ragdoll, walking body, attack volumes and state records.
// World units; seconds in the run records; steps of 1/60 s for counters;
// radians for angles.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "animation_physics/animation/AnimationModel.h"
#include "animation_physics/physics/CharacterControl.h"
#include "animation_physics/physics/ContactDamage.h"
#include "animation_physics/physics/CreatureRoutines.h"
#include "animation_physics/ragdoll/RagdollController.h"
#include "audio_media/sound/SePreset.h"
#include "game/bullets/BulletBase.h"
#include "game/objects/GameObjectBase.h"
#include "game/objects/MoveAreaManager.h"
#include "game/objects/StateMachine.h"
#include "game/objects/sync/HitSyncBuffer.h"
#include "game/objects/sync/HumanCharacterSyncControl.h"
#include "graphics/model/MaterialAnimation.h"

namespace xgl::anm {
struct EventInfo;
}

class Monster501 : public GameObjectBase {
public:
    struct InitParam : GameObjectBase::InitParam {};

    // Parameter keys.
    static constexpr const char16_t* kKeyAnimationModel = u"animation_model";
    static constexpr const char16_t* kKeyRagdoll = u"ragdoll";
    static constexpr const char16_t* kKeyBloodScale = u"monster_BloodScale";
    static constexpr const char16_t* kKeyHeadNodeRoot = u"head_node_root";
    static constexpr const char16_t* kKeyAttackSetting = u"attack_setting";
    static constexpr const char16_t* kKeyBulletFactory = u"BulletFactory";
    static constexpr const char16_t* kKeyBulletCustomParameter = u"BulletCustomParameter";
    static constexpr const char16_t* kKeyAiAttackPattern = u"ai_attack_pattern";
    static constexpr const char16_t* kKeyMaterialAnimation = u"material_animation";
    static constexpr const char16_t* kMuzzle = u"発射口";
    static constexpr const char16_t* kMotionNode = u"globalSRT";
    // The damage cues, by sound level (small, middle, large), then the hit cue.
    static const char16_t* const kDamageSounds[4];

    static constexpr int32_t kNoDirection = static_cast<int32_t>(0x8FFFFFFFu);
    static constexpr uint32_t kRagdollFilter = 8;
    static constexpr uint32_t kBoundsFlags = 5;
    static constexpr float kBoundsMargin = 30.0f;
    static constexpr float kReferenceLevel = 10.0f;
    static constexpr float kLeastLevel = 0.1f;  // stands in for a level at or below 0
    static constexpr float kWalkStart = 0.05f;   // move length that starts a walk
    static constexpr float kWalkKeep = 0.01f;    // below this a walk ends (0.02 keeps it)
    static constexpr float kTurnStart = 0.3f;
    static constexpr float kTurnRate = 0.01f;    // target yaw per step at turn 1
    static constexpr float kHeadingFollow = 0.1f;
    static constexpr float kStepClipSpeed = 0.75f;
    static constexpr float kVolumeRadius = 10.0f;
    static constexpr float kKnockBackDecay = 0.95f;
    static constexpr float kKnockBackMost = 100.0f;
    static constexpr float kBloodMost = 10.0f;
    static constexpr float kBloodLeast = 0.1f;
    static constexpr float kBlastLeast = 0.000001f;
    static constexpr float kRemoveAfter = 60.0f;     // seconds dead
    static constexpr int32_t kDownVolumesOff = 60;   // steps into a down reaction
    static constexpr float kPerStepToPerSecond = 59.999996f;
    static constexpr int32_t kAttackStopFade = 120;
    // The fire record's values.
    static constexpr float kFireSpeed = 8.0f;
    static constexpr int32_t kFireLife = 30;
    static constexpr float kFireDamage = 100.0f;
    static constexpr float kFireHitRadius = 4.0f;
    static constexpr int32_t kFireInterval = 2;
    // The reaction flags byte of a damage record (its header's first byte).
    static constexpr uint8_t kReacted = 0x20, kReactedDamage = 0x08, kReactedDown = 0x10;
    static constexpr uint16_t kFlagNoNetRecord = 0x40, kFlagHeavy = 0x80, kFlagStrong = 0x100;

    enum Capability : uint8_t { kCanTurn = 0x2, kCanAttack = 0x4, kCanRun = 0x8 };
    enum Direction : int32_t { kForward = 0, kLeft = 1, kBack = 2, kRight = 3 };
    // Main-layer clips; the direction sets hold four clips in the order
    // forward, left, back, right.
    enum Clip : int32_t {
        kStand, kWalkBegin, kWalk = kWalkBegin + 4, kTurnL = kWalk + 4, kTurnR, kRunF, kStep,
        kDamageReaction = kStep + 4, kDownReaction = kDamageReaction + 4, kDead = kDownReaction + 4, kClipCount
    };
    static constexpr int32_t kReactionClipCount = 16;
    static const char16_t* const kReactionClipNames[kReactionClipCount];

    // The live input (and the AI's record of the same form).
    struct Input {
        tpk::mt::Vector move{0.0f, 0.0f, 0.0f, 1.0f};  // x sideways (+ left), z forward
        float turn = 0.0f;                              // + left
        uint8_t run = 0;
        int32_t attack = -1;
        int32_t step = kNoDirection;
        void Clear() { *this = Input{}; }
    };
    struct Attack {
        std::u16string name;  // also the clip's name
        float speed = 1.0f;
        float damage = 0.0f;
        float volume = 1.0f;
        int32_t flags = 0;
        uint16_t DamageFlags() const {
            return static_cast<uint16_t>(((flags & 1) ? kFlagHeavy : 0) | ((flags & 2) ? kFlagStrong : 0));
        }
    };
    struct Pattern {
        float minDistance = 0.0f, maxDistance = 0.0f, weight = 0.0f;
        int32_t mask = 0;
        std::vector<std::u16string> sequence;
    };
    // Pending reaction-sync bits (event 6).
    enum PendingSync : uint8_t { kSyncBody = 1, kSyncLayer = 2, kSyncRefill = 4, kSyncPush = 8 };
    // Reaction codes of event 6.
    static int32_t ReactionCode(bool head, int32_t direction, bool strong);

    using State = void (Monster501::*)(int32_t phase, void* a, void* b);

    explicit Monster501(InitParam& param);
    ~Monster501() override;

    // ---- Scene and game-object slots ----
    void SafeUpdate() override;
    void PreUpdate(const xgs::game::UpdateContext& context) override;
    void Update(const xgs::game::UpdateContext& context) override;
    bool OnAiActivate() override;
    void OnAiUpdate(const xgs::game::UpdateContext& context) override;
    bool OnMessage(uint32_t code, void* payload) override;
    void OnDamageReaction(DamageInfo& damage) override;

    // ---- Operations ----
    // Starts attack `index` when attacks are allowed; false otherwise (also
    // for an index outside the attacks).
    bool StartAttack(int32_t index);
    // The attack's index, -1 for a name `attack_setting` lacks.
    int32_t FindAttack(const std::u16string& name) const;
    static void InitSePresetBlock(audio::SePreset* block);
    // 0 forward, 1 left, 2 back, 3 right; kNoDirection below the threshold.
    static int32_t GetDirectionCode(const tpk::mt::Vector& v, float threshold);
    // The reaction layer's code: 0 top, 1 left, 2 bottom, 3 right.
    static int32_t GetLayerDirectionCode(const tpk::mt::Vector& v);
    void ApplyLevel(float level);
    // The pattern for a target at `point`; -1 when none fits. Draws from
    // the object's generator even when nothing fits.
    int32_t AiSelectAttackPattern(const tpk::mt::Vector& point);
    // The bearing steer toward a point; returns the unclamped 10 x bearing.
    float TurnToward(const tpk::mt::Vector& point);
    void Approach(const tpk::mt::Vector& point, float distance);

    // ---- Body machine ----
    void State_Stand(int32_t phase, void* a, void* b);
    void State_Turn(int32_t phase, void* a, void* b);
    void State_Walk(int32_t phase, void* a, void* b);
    void State_Step(int32_t phase, void* a, void* b);          // a: int32_t direction
    void State_Attack(int32_t phase, void* a, void* b);        // a: int32_t attack index
    void State_Run(int32_t phase, void* a, void* b);
    void State_Sleep(int32_t phase, void* a, void* b);
    void State_WakeUp(int32_t phase, void* a, void* b);
    void State_DamageReaction(int32_t phase, void* a, void* b);  // a: int32_t reaction code
    void State_DownReaction(int32_t phase, void* a, void* b);    // a: int32_t reaction code
    void State_Dead(int32_t phase, void* a, void* b);
    // ---- Reaction machine ----
    void State_ReactionIdle(int32_t phase, void* a, void* b);
    void State_SmallReaction(int32_t phase, void* a, void* b);  // a: int32_t reaction code
    void State_HitReaction(int32_t phase, void* a, void* b);    // a: int32_t reaction code
    void ChangeBody(State state, int32_t argument = 0) { bodyAgent.ChangeState(state, &argument); }
    void ChangeReaction(State state, int32_t argument = 0) { reactionAgent.ChangeState(state, &argument); }
    bool IsBody(State state) const { return bodyAgent.IsRunning(state); }
    bool IsReaction(State state) const { return reactionAgent.IsRunning(state); }

    // ---- AI ----
    void AiIdle(int32_t phase, void* a, void* b);
    void AiApproach(int32_t phase, void* a, void* b);
    void AiAttack(int32_t phase, void* a, void* b);
    void AiStep(int32_t phase, void* a, void* b);
    void AiRoute(int32_t phase, void* a, void* b);
    bool IsAi(void (Monster501::*action)(int32_t, void*, void*)) const { return aiAgent.IsRunning(action); }

    // ---- Animation events ----
    void OnStepEvent(const tpk::TpoDocument* parameters, const xgl::anm::EventInfo* info);
    void OnMaterialEvent(const tpk::TpoDocument* parameters, const xgl::anm::EventInfo* info);
    void OnDamageEvent(const tpk::TpoDocument* parameters, const xgl::anm::EventInfo* info);
    void OnImpactDamageEvent(const tpk::TpoDocument* parameters, const xgl::anm::EventInfo* info);
    void OnDamageResetEvent(const tpk::TpoDocument* parameters, const xgl::anm::EventInfo* info);
    void OnFireChargeEvent(const tpk::TpoDocument* parameters, const xgl::anm::EventInfo* info);
    void OnFireEvent(const tpk::TpoDocument* parameters, const xgl::anm::EventInfo* info);
    // The "fire" event's work: a stream of `time` steps, a shot every second step.
    void StartFireStream(int32_t time);

    // ---- Online ----
    enum EventKind : int32_t { kEventApproach = 3, kEventPattern = 4, kEventHits = 5, kEventReaction = 6 };
    // The periodic record; false (nothing written) when nothing is due.
    bool Serialize(tpk::SerialStream& stream);
    // Only a living copy reads; false (traced) for a broken record.
    bool Deserialize(tpk::SerialStream& stream);
    // The game session's sync table sends and applies the records above.
    bool SerializeState(tpk::SerialStream& state) override { return Serialize(state); }
    void DeserializeState(tpk::SerialStream& state) override { (void)Deserialize(state); }
    int32_t SyncSnapCount() const override { return online.follow.snaps; }
    void ReceiveEvent(tpk::SerialStream& stream) override;
    void OnlineStep();

    // ---- Read access ----
    AnimationModel& Model() { return model; }
    RagdollController& Ragdoll() { return ragdoll; }
    xgs::havok::CharacterControl_Walk& Walk() { return walk; }
    int32_t GetClip(Clip clip) const { return clips[clip]; }
    int32_t GetReactionClip(int32_t index) const { return reactionClips[index]; }
    int32_t MainLayer() const { return mainLayer; }
    int32_t ReactionLayer() const { return reactionLayer; }
    int32_t CurrentMainClip() const;
    int32_t CurrentReactionClip() const;
    const std::set<int32_t>& HeadBodies() const { return headBodies; }
    const std::vector<Attack>& Attacks() const { return attacks; }
    const std::vector<Pattern>& Patterns() const { return patterns; }
    PartStateMap& AttackVolumes() { return attackVolumes; }

    // ---- Members ----
    int32_t mainLayer = -1, reactionLayer = -1;
    int32_t clips[kClipCount];
    int32_t reactionClips[kReactionClipCount];
    int32_t sleepClip = -1, wakeUpClip = -1;
    int32_t turnVariable = -1;
    int32_t walkDirection = kNoDirection;
    std::set<int32_t> headBodies;
    tpm::MaterialAnimation materials;
    int32_t materialTracks[3] = {-1, -1, -1};
    // AI.
    StateMachineTable aiRecord;
    StateMachineTable::Agent<Monster501> aiAgent;
    std::vector<Pattern> patterns;
    Input aiInput;
    int32_t strafeWaitMin = 900, strafeWaitMax = 1800, strafeWait = 0;
    int32_t strafeMin = 600, strafeMax = 900, strafe = 0;
    int32_t backOffWaitMin = 900, backOffWaitMax = 1800, backOffWait = 0;
    int32_t backOffMin = 600, backOffMax = 900, backOff = 0;
    int32_t attackSelect = 0, attackSelectMin = 180, attackSelectMax = 900;
    int32_t currentPattern = -1, sequenceStep = 0;
    // Body.
    Input input;
    uint8_t capabilities = 0;
    uint8_t selectedAttack = 0;
    StateMachine::RunRecord bodyRecord;
    StateMachine::Agent<Monster501> bodyAgent;
    StateMachine::RunRecord reactionRecord;
    StateMachine::Agent<Monster501> reactionAgent;
    MoveBounds bounds;
    std::vector<Attack> attacks;
    std::map<std::u16string, int32_t> attackIndex;
    int32_t currentAttack = -1;
    float levelFactor = 1.0f;
    tpk::ut::WeakPtr<xgs::game::SceneObject> selfHandle;
    xgs::game::SceneObject::FactoryBase* bulletFactory = nullptr;
    BulletBase::InitParam fireRecord;
    int32_t fireCounter = 0, fireInterval = 1;
    tpm::ModelLocator muzzle;
    tpk::mt::Vector targetAngles{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector currentAngles{0.0f, 0.0f, 0.0f, 1.0f};
    float bloodScale = 1.0f;
    float reactionFactor = 1.0f;
    uint8_t dead = 0;
    float reactionAccumulator = 0.0f, reactionThreshold = 0.0f;
    tpk::mt::Vector externalVelocity{0.0f, 0.0f, 0.0f, 0.0f};
    uint8_t reactionStarted = 0;
    audio::SePreset damageSounds[4];
    // Online.
    struct Online {
        int32_t serializeCounter = 0;
        net::HumanCharacterSyncControl follow;
        float speedFactor = 1.0f;
        tpk::mt::Vector syncVelocity{0.0f, 0.0f, 0.0f, 0.0f};
        net::HitSyncBuffer hits;
        int32_t hitCountdown = 0;
        uint8_t pending = 0;
        tpk::mt::Vector push{0.0f, 0.0f, 0.0f, 0.0f};
        tpk::mt::Vector hitPosition{0.0f, 0.0f, 0.0f, 1.0f};
        uint8_t soundLevel = 0;
        int32_t bodyCode = 0, layerCode = 0;
        int32_t receivedStep = kNoDirection;
    } online;
    // What the program and the tests read: shots fired, sounds by cue
    // index, the last blood size (0 for none), the last event-6 flags sent.
    int32_t shotsFired = 0;
    int32_t cuesPlayed[4] = {0, 0, 0, 0};
    float lastBloodSize = 0.0f;
    int32_t stepEffects = 0;

private:
    void LookupClips();
    void FindHeadBodies(const char16_t* rootName);
    void ReadAttacks(const tpk::TpoValue* setting);
    void ReadPatterns(const tpk::TpoValue* array);
    void ReadPad();
    void PoseStep();
    void FireShot();
    void PlayMain(int32_t index, float speed, bool forced = false);
    void PlayReaction(int32_t index, float speed);
    bool MainEnded() const;
    void PlayCue(int32_t level, const tpk::mt::Vector& position);
    // Blood at a point; in an online game the hit is also kept for the peers.
    void Blood(const DamageInfo& damage, int32_t entry, float amount);
    void SprayBlood(const tpk::mt::Vector& point, const tpk::mt::Vector& normal, float amount);
    bool IsHeadHit(const DamageInfo& damage) const;
    void AddPush(const tpk::mt::Vector& push);
    // Online pieces.
    void InitOnline();
    void SendApproachEvent();
    void SendPatternEvent(int32_t pattern);
    void SendHitEvent();
    void SendReactionEvent();
    bool WriteSeed(tpk::SerialStream& stream) const;
    bool ReadSeed(tpk::SerialStream& stream, uint64_t& seed) const;
    void ReceiveApproach(tpk::SerialStream& stream);
    void ReceivePattern(tpk::SerialStream& stream);
    void ReceiveHits(tpk::SerialStream& stream);
    void ReceiveReaction(tpk::SerialStream& stream);
    float HitScale();
    void FollowTo(const tpk::mt::Vector& position);

    AnimationModel model;
    RagdollController ragdoll;
    xgs::havok::CharacterControl_Walk walk;
    RigidBodyContactDamageControl contactDamage;
    NodeTargetList nodeTargets;
    PartStateMap attackVolumes;
};
