#pragma once
// The common base of the giant-insect enemies: a game object that walks on
// ground, walls and ceilings through a clinging sphere body, draws and
// animates a model with a fixed set of locomotion clips, can go limp as a
// ragdoll, and runs one behaviour state record in which either one of the
// four locomotion actions of the base or an action of the kind runs. The
// insect is also the callback of its clinging control, through which it
// walks through breakable map objects.
//
// Kinds derive from it and give the reactions it calls:
//  - OnStagger (hit): the stagger meter ran out (or a blast hit type 0 / 2).
//  - OnKilled (hit): the first hit that left durability at 0 or below.
//  - OnHitEffect (hit): every hit on a living insect, and the killing one.
//  - OnlinePreStep / OnlinePostStep: in an online mode, around the clinging
//    step of PreUpdate (remote copies call SetRemoteVelocity from the first).
//  - OnMoveBoundsClamped (bits): the movement bounds corrected a living insect.
//  - IsStaggerResistant: true halves the stagger drain.
// Kinds switch actions only through the agents' ChangeAction, bound to the
// shared `stateRecord` (at most one action of base and kind runs), return to
// locomotion by switching to ActionStand, call BeginRagdoll when they go
// limp, and may set the public switches below (rateReduction, contactHits,
// freeMotion, locomotionFlags) and write `input` from their AI.
//
// Construction fails (the object removes itself, so creation yields null)
// when a parameter key the base needs is missing, with one trace line naming
// the key. Main thread only, inside the scene passes; the clinging control's
// contact callbacks come from the physics step and only append to the hit
// list under its lock; the pose pass of Update (the model's node world
// matrices and the ragdoll's staged placement from them) runs for the
// step's insects at once on the animation workers while the main thread
// waits in the first insect's Update, each job writing only its own
// insects' models and ragdolls; each insect's Update then hands its
// placement to the world in the pass's order. The insect owns its model, ragdoll,
// clinging control and hit list. World units, seconds in the state record, radians per step
// for turns, steps of 1/60 s for the animation clock.
#include <cstdint>
#include <functional>
#include <initializer_list>

#include "animation_physics/animation/AnimationEvents.h"
#include "animation_physics/animation/AnimationModel.h"
#include "animation_physics/physics/CharacterControl_Cling.h"
#include "animation_physics/physics/CreatureRoutines.h"
#include "animation_physics/physics/DamageInfo.h"
#include "animation_physics/physics/HitQuery.h"
#include "animation_physics/ragdoll/RagdollContactSound.h"
#include "animation_physics/ragdoll/RagdollController.h"
#include "audio_media/sound/SePreset.h"
#include "base/math/Quaternion.h"
#include "game/objects/GameObjectBase.h"
#include "game/objects/MoveAreaManager.h"
#include "game/objects/StateMachine.h"

class InsectBase : public GameObjectBase, public xgs::havok::CharacterControl_Cling::Callback {
public:
    // Parameter keys; none has a default.
    static constexpr const char16_t* kKeyMoveSpeed = u"insectbase_MoveSpeed";
    static constexpr const char16_t* kKeyMoveSpeedScale = u"insectbase_MoveSpeedScale";
    static constexpr const char16_t* kKeyType = u"insectbase_Type";
    static constexpr const char16_t* kKeyDamageReaction = u"insectbase_DamageReaction";
    static constexpr const char16_t* kKeyAnimationModel = u"animation_model";
    static constexpr const char16_t* kKeyCollisionSetting = u"insectbase_CollisionSetting";
    static constexpr const char16_t* kKeyRagdoll = u"ragdoll";
    static constexpr const char16_t* kKeyRagdollContact = u"ragdoll_contact";
    // The model node whose animated translation is the clips' own motion
    // (a take-off's climb); a model without it moves by its velocities alone.
    static constexpr const char16_t* kMotionNode = u"globalSRT";

    static constexpr float kStaggerDivisor = 2.5f;
    static constexpr float kPadMoveScale = -60.0f;
    static constexpr float kPadTurnScale = -0.05f;
    static constexpr float kSmoothing = 0.1f;
    static constexpr float kPerStepToPerSecond = 59.999996f;
    // Stands in for a level at or below 0 where a level divides.
    static constexpr float kLeastLevel = 0.1f;
    // A kind's encounter reaction waits for this age (seconds); a dead kind
    // leaves the scene this long after its death began (seconds).
    static constexpr float kEncountAge = 5.0f;
    static constexpr float kRemoveAfter = 15.0f;
    // A limp insect's push by a blast (min(radius, cap) x scale) and by any
    // other hit (the hit direction x the impulse, on each hit part's body).
    static constexpr float kBlastPushCap = 20.0f;
    static constexpr float kBlastPushScale = 12.0f;
    static constexpr float kHitPushImpulse = 1000.0f;
    // Hit blood: no larger than this, and none below the least size.
    static constexpr float kMaxHitBlood = 4.0f;
    static constexpr float kLeastHitBlood = 0.01f;
    // A limp insect gets up once its ragdoll has lain this long (seconds)
    // with a motion sum below kRestingMotion, or after kRagdollGiveUp
    // seconds whatever it does; its wake-up body keeps kGuardRadius from a
    // surface the tunnelling guard puts it back on.
    static constexpr float kRagdollRestAfter = 1.5f;
    static constexpr float kRagdollGiveUp = 60.0f;
    static constexpr float kRestingMotion = 2000.0f;
    static constexpr float kGuardRadius = 0.1f;
    // The level itself when above 0; else kLeastLevel, with a trace line
    // naming `who` (the kind's level set-up).
    static float SafeLevel(float level, const char* who);
    // The clip speeds a model's controller holds: "v_walk_animation_speed" / 60
    // (per step) and "v_turn_animation_speed"; 0 for a missing variable.
    static void ReadClipSpeeds(xgl::anm::CASController& controller, float* walk, float* turn);
    static constexpr float kWalkThreshold = 0.25f;  // squared move length; exactly this keeps the action
    static constexpr float kTurnThreshold = 0.001f;
    static constexpr uint32_t kBodyLayer = 2;
    static constexpr uint32_t kQueryLayer = 18;
    static constexpr uint32_t kLimpLayer = 7;        // type 1's ragdoll bodies
    static constexpr uint32_t kBusyLayer = 19;       // dead ragdolls in a busy world
    static constexpr int32_t kBusyBodyCount = 500;
    static constexpr float kBusyBlastRadius = 18.0f;
    static constexpr uint32_t kBoundsFlags = 5;
    static constexpr float kBoundsMargin = 100.0f;
    static constexpr float kBoundsLow = -1000.0f;
    static constexpr float kBoundsHigh = 1000.0f;
    static constexpr uint16_t kContactDamageFlags = 2;
    // Squared viewer distances of the pose schedule and their intervals.
    static constexpr float kPoseNear = 22500.0f, kPoseMid = 90000.0f, kPoseFar = 360000.0f;

    enum LocomotionFlags : uint8_t { kFree = 1, kTurns = 2, kMoves = 4, kAll = 7 };
    // The clips of the main layer, by AnimationIndex.
    enum Clip { kStand, kTurnL, kTurnR, kFall, kFallEnd, kWalkF, kWalkB, kWalkL, kWalkR, kClipCount };
    static const char16_t* const kClipNames[kClipCount];
    enum Variable { kVarAngle, kVarTurnSpeed, kVarMoveX, kVarMoveZ, kVariableCount };
    static const char16_t* const kVariableNames[kVariableCount];

    struct InitParam : GameObjectBase::InitParam {};

    // The control input, written by the kind's AI or a bound pad.
    struct ControlInput {
        tpk::mt::Vector move{0.0f, 0.0f, 0.0f, 1.0f};  // the insect's frame: x side, y up, z forward
        float turn = 0.0f;                              // radians per step, positive towards "turn_l"
        tpk::mt::Vector second{0.0f, 0.0f, 0.0f, 1.0f};
        uint8_t commands[4] = {0, 0, 0, 0};
        void Clear() { *this = ControlInput{}; }
    };

    using Action = void (InsectBase::*)(int32_t phase, void* a, void* b);

    explicit InsectBase(InitParam& param);
    ~InsectBase() override;

    // ---- Scene and game-object slots ----
    void SafeUpdate() override;
    void PreUpdate(const xgs::game::UpdateContext& context) override;
    void Update(const xgs::game::UpdateContext& context) override;
    bool OnMessage(uint32_t code, void* payload) override { return GameObjectBase::OnMessage(code, payload); }
    void OnDamageReaction(DamageInfo& damage) override;

    // ---- The kinds' slots ----
    virtual void OnMoveBoundsClamped(int32_t bits) { (void)bits; }
    virtual void OnStagger(const DamageInfo& damage) = 0;
    virtual void OnKilled(const DamageInfo& damage) = 0;
    virtual bool IsStaggerResistant() { return false; }
    virtual void OnHitEffect(const DamageInfo& damage) = 0;
    virtual void ActionStand(int32_t phase, void* a, void* b);
    virtual void ActionWalk(int32_t phase, void* a, void* b);
    virtual void ActionFall(int32_t phase, void* a, void* b);
    virtual void ActionLand(int32_t phase, void* a, void* b);
    virtual void OnlinePreStep() = 0;
    virtual void OnlinePostStep() {}

    // ---- The clinging control's callback ----
    int32_t OnSurfaceCandidate(pal::physics::WorldObject* candidate) override { return IsBreakingContact(candidate); }
    int32_t OnContact(pal::physics::RigidBody* other, pal::physics::ContactPointEvent& event) override {
        return OnClingContact(other, event);
    }
    // 1 when the touched body belongs to an object that the contact damage
    // would break (not a surface), else 0.
    int32_t IsBreakingContact(pal::physics::WorldObject* collidable);
    // 2 disables the contact point (the insect walks through a breaking
    // object, queuing the hit when contactHits is set), 0 a normal contact.
    int32_t OnClingContact(pal::physics::RigidBody* other, pal::physics::ContactPointEvent& event);

    // ---- Operations for the kinds ----
    // Goes limp once: the bodies bound to the named nodes turn dynamic (not
    // for type 1), or, without names, the whole ragdoll from its first body.
    void BeginRagdoll(const char16_t* const* names, int32_t count);
    // Pushes the ragdoll's bodies in the world by a hit: a blast from its
    // centre, any other hit on the body of each hit part at its point.
    void PushRagdoll(const DamageInfo& damage);
    // How a blast pushes the ragdoll: an explosion lifts what lies near its
    // centre and pushes what lies farther out away from it; a sphere pushes
    // every body it touches straight away from the centre.
    enum class BlastPush { kExplosion, kSphere };
    // The same with the blast's strength (per unit of mass), its kind and the
    // impulse of any other hit given.
    void PushRagdoll(const DamageInfo& damage, float blastStrength, BlastPush push,
                     float hitImpulse = kHitPushImpulse);
    // Activates the ragdoll bodies a dead insect's hit parts name, each with
    // the activation flags `flagOf` gives for it (asked once a part with a body).
    void ActivateHitPartBodies(const DamageInfo& damage, const std::function<uint8_t()>& flagOf);
    // ---- Blood ----
    // Hit blood of `size` (the hit's amount times the kind's factors), held
    // to kMaxHitBlood, sprayed at the point with the colour and spread
    // factor, with `sound` there; below kLeastHitBlood nothing. Remembers
    // and returns the size sprayed (0 for none).
    float SprayHitBloodOf(const tpk::mt::Vector& position, const tpk::mt::Vector& direction, float size,
                          const tpk::mt::Vector& colour, float factor, const audio::SePreset& sound);
    // Three sprays of `amount`, each from a ragdoll body drawn from `state`,
    // outward from the insect's position.
    void SprayRagdollBlood(uint64_t& state, const tpk::mt::Vector& colour, float amount);
    // One of the hit's parts drawn from the global generator (null when the
    // hit names none): where the kinds spray their hit blood.
    static const RefPair* PickHitPart(const DamageInfo& damage);
    // The last hit blood's size (0 when none was sprayed).
    float lastHitBloodSize = 0.0f;
    // The damage sound at the insect's front, at most once every
    // kDamageSoundCooldown steps (the kind counts damageSoundCooldown down
    // each step).
    void PlayDamageSoundPaced(const audio::SePreset& sound);
    static constexpr int32_t kDamageSoundCooldown = 8;
    int32_t damageSoundCooldown = 0;

    // ---- Getting up from a ragdoll ----
    // Finds the wake-up node by name and the ragdoll body bound to it, which
    // the tunnelling guard watches; either stays null when missing.
    void FindWakeNode(const char16_t* name);
    // The insect stands upright at the wake-up node, heading along the
    // node's forward axis turned flat; nothing without the node.
    void StandAtWakeNode();
    // The clinging body rejoins the world it left when the ragdoll took over.
    void BodyIntoWorld();
    // The tunnelling guard starts at the wake-up body's position.
    void StartTunnelGuard();
    // One step of the guard: a wake-up body that passed through a surface is
    // put back and every dynamic ragdoll body takes the correction.
    void GuardRagdoll();
    // True once a limp insect should get up, `time` seconds after it went down.
    bool RagdollSettled(float time) const;
    // The walking body takes the limp body's place: back in the world, the
    // ragdoll's bodies keyframed again, standing at the wake-up node, at
    // rest, the model's node overrides dropped and the pose captured so the
    // clips blend from the limp pose.
    void EndRagdoll();
    // A remote copy's received world velocity.
    void SetRemoteVelocity(const tpk::mt::Vector& velocity);
    // The base writes no state of its own: counts and answers true.
    bool Serialize() {
        ++serializeCounter;
        return true;
    }
    // The flags word of the contact damage the insect deals to what it walks into.
    void SetContactDamageFlags(uint16_t value) { contactDamage.flags = value; }
    uint16_t GetContactDamageFlags() const { return contactDamage.flags; }
    void ChangeAction(Action action) { agent.ChangeAction(action); }
    bool IsRunning(Action action) const { return agent.IsRunning(action); }

    // ---- Read access ----
    int32_t GetType() const { return type; }
    int32_t GetPhaseNumber() const { return phaseNumber; }
    uint32_t GetSystemGroup() const { return systemGroup; }
    int32_t GetRagdollMode() const { return ragdollMode; }
    int32_t GetMainLayer() const { return mainLayer; }
    int32_t GetClipIndex(Clip clip) const { return clipIndex[clip]; }
    bool IsOnGround() const { return cling.clinging != 0; }
    AnimationModel& Model() { return model; }
    RagdollController& Ragdoll() { return ragdoll; }
    xgs::havok::CharacterControl_Cling& Cling() { return cling; }
    const xgs::havok::CharacterControl_Cling& Cling() const { return cling; }
    HitResultList& QueuedHits() { return hitList; }
    // Pose evaluations queued so far (benchmarks and tests read it).
    uint64_t GetPoseEvaluations() const { return poseEvaluations; }

    // ---- Members the kinds read and write ----
    int32_t type = 0;
    float moveSpeed = 0.0f;
    float moveSpeedScale = 0.0f;
    float staggerFull = 0.0f;
    uint8_t poseDue = 1;
    uint8_t rateReduction = 1;
    float walkAnimationSpeed = 0.0f;  // per step
    float turnAnimationSpeed = 0.0f;
    ControlInput input;
    uint8_t locomotionFlags = kAll;
    uint8_t contactHits = 0;
    int32_t freeMotion = 0;
    float staggerMeter = 0.0f;
    tpk::mt::Quaternion modelTilt;
    tpk::mt::Matrix drawnTransform = tpk::mt::kIdentityMatrix;
    tpk::mt::Vector smoothedVelocity{0.0f, 0.0f, 0.0f, 0.0f};  // the insect's frame
    float smoothedTurn = 0.0f;
    uint8_t deathHandled = 0;
    uint8_t ragdollStarted = 0;
    StateMachineTable stateRecord;
    StateMachineTable::Agent<InsectBase> agent;
    int32_t serializeCounter = 0;
    // Remote copies.
    tpk::mt::Vector remoteExtraVelocity{0.0f, 0.0f, 0.0f, 0.0f};
    uint8_t remoteOverride = 0;
    tpk::mt::Vector remoteMoveInput{0.0f, 0.0f, 0.0f, 0.0f};
    tpk::mt::Vector remoteSmoothedSpeed{0.0f, 0.0f, 0.0f, 0.0f};
    uint8_t remoteVelocitySet = 0;
    // The wake-up node and the guard of its ragdoll body.
    const tpm::InstanceNode* wakeNode = nullptr;
    hit_query::FrontClosestRayHitCollector::TunnelGuard guard;

protected:
    void LookupAnimations();
    void RegisterLocomotionActions();
    // Plays a clip of the main layer at a speed (no restart when playing).
    void PlayClip(Clip clip, float speed);
    // Plays animation `index` of the main layer (the controller's play
    // flags) and sets the layer's speed; an index of -1 plays nothing.
    void PlayMain(int32_t index, float speed, uint32_t flags = 0);
    // The main layer's clip has reached its end (or there is no layer).
    bool AtClipEnd() const;
    // Plays a preset at a world position; nothing without a cue or player.
    static void PlayAt(const audio::SePreset& preset, const tpk::mt::Vector& position);
    // The part of a death action every insect shares: while it runs, the
    // body goes kRemoveAfter seconds after death; at its start the death and
    // blood sounds play where it dies and it stops moving. True at the start,
    // where the insect's own fall follows.
    bool StartOrRunDeath(int32_t phase, const audio::SePreset& deathSound, const audio::SePreset& bloodSound);
    // Binds each named animation event of the model's controller to a
    // member of the kind.
    template <typename Kind>
    struct EventRow {
        const char16_t* name;
        typename xgl::anm::AnimationEventMemberCallback<Kind>::Function function;
    };
    template <typename Kind>
    void BindEvents(Kind* kind, std::initializer_list<EventRow<Kind>> rows) {
        for (const EventRow<Kind>& row : rows)
            model.Controller().SetEventCallback(
                row.name, tpk::ut::MakeShared<xgl::anm::AnimationEventMemberCallback<Kind>>(kind, row.function));
    }
    // The sound preset a parameter key names (empty when it names none).
    static audio::SePreset PresetOf(const tpk::TpoDocument& document, const char16_t* key);
    // The sound preset of that name (empty for null, "" or an unknown name).
    static audio::SePreset PresetNamed(const char16_t* name);
    // True when the document holds every key; else one trace line naming
    // `who` and the first missing key, the object removes itself, false.
    bool RequireKeys(const tpk::TpoDocument& document, std::initializer_list<const char16_t*> keys,
                     const char16_t* who);
    // Entry and the falling rule shared by standing and walking: true when
    // the step goes on to the action's own rules.
    bool GroundedStep(int32_t phase);
    // The movement bounds again from the current position with a margin.
    void ResetMoveBounds(float margin) { bounds.Init(GetPosition(), kBoundsFlags, margin, kBoundsLow, kBoundsHigh); }
    // The margin the bounds keep around the insect from now on.
    void SetBoundsMargin(float margin) { bounds.margin = margin; }
    float BoundsMargin() const { return bounds.margin; }
    // The move vector the actions test, and the velocity their walk speed uses.
    const tpk::mt::Vector& MoveTest() const;
    const tpk::mt::Vector& WalkVelocity() const;

private:
    bool ReadParameters(const tpk::TpoDocument& document);
    bool Fail(const char16_t* key);
    void ReadPad();
    void UpdatePoseSchedule(const xgs::game::UpdateContext& context);
    bool IsBodyInWorld() const;
    // The pose pass of Update: the model's node world matrices from the
    // drawn transform and the pose. Touches the insect's own model only, so
    // the step's pose jobs run it (and the ragdoll's PlaceAnimationPose) for
    // many insects at once.
    void MakeNodeWorlds();
    // Whether Update's pose pass runs this step, and whether the node world
    // matrices a pose job made still stand (no ragdoll body took a node over
    // and the drawn transform is the one they were made from).
    static bool PosePassRuns(const xgs::game::UpdateContext& context, int32_t ragdollMode);
    bool PoseJobStands(const xgs::game::UpdateContext& context);
    // Queued by PreUpdate; the step's first Update runs every queued
    // insect's MakeNodeWorlds on the animation workers.
    void QueuePoseJob(const xgs::game::UpdateContext& context);
    static void RunPoseJobs(const xgs::game::UpdateContext& context);
    static void PoseJob(void* jobs, int32_t first, int32_t count);

    int32_t mainLayer = -1;
    int32_t clipIndex[kClipCount] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};
    int32_t variableIndex[kVariableCount] = {-1, -1, -1, -1};
    int32_t phaseNumber = 0;
    uint32_t systemGroup = 0;
    int32_t ragdollMode = RagdollController::kModeHitVolume;
    uint64_t poseEvaluations = 0;
    // The step (its counter + 1) whose node world matrices a pose job made;
    // 0 for none.
    uint64_t posedStep = 0;
    AnimationModel model;
    // The ragdoll's contact collector points at this record: it must outlive
    // the ragdoll, so it is declared first.
    RagdollDefaultContactCallback contactSound;
    RagdollController ragdoll;
    NodeTargetList nodeTargets;
    MoveBounds bounds;
    xgs::havok::CharacterControl_Cling cling;
    DamageInfo contactDamage;
    HitResultList hitList;
};
