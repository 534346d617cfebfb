/*
 * Drives an insect that clings to surfaces, from its parameter document to its removal after
 * death. In each step PreUpdate turns input into velocity for the clinging body, runs the
 * locomotion state machine, advances the animation and queues the insect for posing. The first
 * Update after that has the workers pose the queued insects together, and then each one hands its
 * own ragdoll to the world. The passes share input, locomotionFlags, drawnTransform and the
 * model's nodes, so PreUpdate has to run before Update.
 */
#include "game/enemies/insects/InsectBase.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "animation_physics/animation/CASMtCalculate.h"
#include "animation_physics/animation/SoundPresetPlayer.h"
#include "animation_physics/animation/ModelLocatorSet.h"
#include "animation_physics/physics/CollisionFilter.h"
#include "animation_physics/physics/PhysicsCommon.h"
#include "animation_physics/physics/PhysicsWorld.h"
#include "base/math/Random.h"
#include "framework/app/GlobalRandom.h"
#include "base/text/DebugPrint.h"
#include "game/objects/CharacterCounter.h"
#include "game/objects/ContactBreakable.h"
#include "game/effects/EffectGenUtil.h"
#include "game/objects/GameDataLink.h"
#include "game/enemies/insects/StepJobList.h"

using tpk::mt::Matrix;
using tpk::mt::Quaternion;
using tpk::mt::Vector;

// Indexed by Clip, so the order must match that enum: LookupAnimations fills clipIndex from this
// list and PlayClip reads it by enum value.
const char16_t* const InsectBase::kClipNames[kClipCount] = {u"stand",    u"turn_l", u"turn_r", u"fall",  u"fall_end",
                                                            u"walk_f",   u"walk_b", u"walk_l", u"walk_r"};
// Indexed by Variable in the same way, through variableIndex.
const char16_t* const InsectBase::kVariableNames[kVariableCount] = {u"v_angle", u"v_turn_speed", u"v_move_x",
                                                                    u"v_move_z"};

namespace {

// v turned by q (row-vector convention of the base maths).
Vector InsectRotate(const Quaternion& q, const Vector& v) {
    Matrix m;
    Matrix::FromQuaternion(m, q);
    return {v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0], v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1],
            v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2], v.w};
}

// v turned back by q.
Vector InsectUnrotate(const Quaternion& q, const Vector& v) {
    // A rotation matrix's transpose is its inverse, so multiplying by rows instead of columns
    // undoes InsectRotate. That holds for a unit quaternion.
    Matrix m;
    Matrix::FromQuaternion(m, q);
    return {v.x * m.m[0][0] + v.y * m.m[0][1] + v.z * m.m[0][2], v.x * m.m[1][0] + v.y * m.m[1][1] + v.z * m.m[1][2],
            v.x * m.m[2][0] + v.y * m.m[2][1] + v.z * m.m[2][2], v.w};
}

// A body without the owner property gives null, as does a null body, so callers need a single
// test.
xgs::game::SceneObject* InsectBodyOwner(const pal::physics::WorldObject* body) {
    if (!body || !body->HasProperty(xgs::havok::kPropertyOwner)) return nullptr;
    return xgs::havok::PropertyPointer<xgs::game::SceneObject>(body->GetProperty(xgs::havok::kPropertyOwner));
}

const ContactBreakable* InsectBreakableOf(const pal::physics::WorldObject* body) {
    return dynamic_cast<const ContactBreakable*>(InsectBodyOwner(body));
}

}  // namespace

// The order matters: parameters, model, actions, a first pose, the clinging body, then the ragdoll
// on top of the posed model. Standing is entered before the body exists, which GroundedStep allows
// for.
InsectBase::InsectBase(InitParam& param) : GameObjectBase(param) {
    EnableUpdates(UpdateFlags::SafeUpdate | UpdateFlags::PreUpdate | UpdateFlags::Update);
    // Gives each insect its own offset in UpdatePoseSchedule, so that a crowd's poses are spread
    // over the steps.
    phaseNumber = characters::TakeCharacterNumber();
    const tpk::TpoDocument document = GetParameterDocument();
    // ReadParameters has already asked for removal, and nothing below is set up.
    if (!ReadParameters(document)) return;

    model.CreateFromParameter(GetWorld(), document, kKeyAnimationModel, AnimationModel::kFlagOcclusion);
    LookupAnimations();
    agent.Bind(&stateRecord, this);
    RegisterLocomotionActions();

    agent.ChangeAction(&InsectBase::ActionStand);
    PlayClip(kStand, 1.0f);
    xgl::anm::CASController& controller = model.Controller();
    if (controller.IsInitialized() && mainLayer >= 0) {
        // A zero-length update poses the nodes once, so the ragdoll below is built on the standing
        // pose and not on an unposed model.
        controller.Update(0.0f);
        controller.ComputePose(mainLayer);
        controller.DispatchEvents();
    }
    if (!model.Nodes().nodes.empty()) {
        model.Nodes().nodes[0].world = GetWorld();
        model.Nodes().UpdateWorldMatrices(0);
    }

    const tpk::TpoValue* collision = document.FindValue(kKeyCollisionSetting);
    const float radius = collision->GetElement(0) ? collision->GetElement(0)->GetFloat() : 0.0f;
    const float reach = collision->GetElement(1) ? collision->GetElement(1)->GetFloat() : 0.0f;
    CollisionFilter* filter = CollisionFilter::GetInstance();
    systemGroup = filter ? filter->GetNewSystemGroup() : 0;
    const uint32_t bodyWord = pal::physics::GroupFilter::CalcFilterInfo(kBodyLayer, systemGroup, 0, 0);
    cling.Create(xgs::game::PhysicsWorld::GetScene(), GetWorld(), radius, reach, bodyWord, kQueryLayer);
    cling.callback = this;
    if (cling.world) {
        const pal::physics::Vector4 g = cling.world->GetGravity();
        // Twice the world's gravity, matched by the factor 2 given to the ragdoll bodies below, so
        // that the insect falls alike alive and limp.
        cling.gravity = {g.x * 2.0f, g.y * 2.0f, g.z * 2.0f, 1.0f};
    }

    // The mode also decides how often the insect is posed: a keyframed ragdoll gets the pose pass
    // in every step, a hit volume in a frame's last one.
    ragdollMode = type == 0 ? RagdollController::kModeHitVolume : RagdollController::kModeKeyframed;
    if (ragdoll.Initialize(&model, document.FindValue(kKeyRagdoll), ragdollMode, nullptr, this)) {
        if (type == 1) {
            ragdoll.SetCollisionFilterInfo(kLimpLayer);
            ragdoll.SetProperty(5, 0);
        }
        for (size_t i = 0; i < ragdoll.GetBodyCount(); ++i)
            if (ragdoll.GetBody(i).rigidBody) ragdoll.GetBody(i).rigidBody->SetGravityFactor(2.0f);
        RagdollController::SetupContactSound(&contactSound, &ragdoll, document.FindValue(kKeyRagdollContact));
    }

    // The model's aim points become the insect's attack targets: what
    // soldiers and weapons aim at rather than its feet.
    nodeTargets.Build(this, ModelLocatorSet(model), 0);

    input.Clear();
    locomotionFlags = kAll;
    freeMotion = 0;
    deathHandled = ragdollStarted = 0;
    modelTilt = tpk::mt::kIdentityQuaternion;
    drawnTransform = GetWorld();
    bounds.Init(GetPosition(), kBoundsFlags, kBoundsMargin, kBoundsLow, kBoundsHigh);

    contactDamage.Reset();
    contactDamage.attacker = tpk::ut::WeakPtr<xgs::game::SceneObject>(LockSelf());
    contactDamage.amount = 0.0f;
    contactDamage.flags = kContactDamageFlags;
    // OnClingContact puts in one part at a time, so one place spares an allocation per contact.
    contactDamage.parts.SetCapacity(1);

    serializeCounter = 0;
    remoteOverride = remoteVelocitySet = 0;
    if (IsOnlineMode()) sendsTargetEvents = true;
}

namespace {

// The insects whose pose pass the step's first Update hands to the
// animation workers, in the order their PreUpdate queued them.
using PoseJobList = StepJobList<InsectBase>;
// One list per stepping thread. A worker would see a list of its own under this name, which is why
// PoseJob is handed the list by pointer.
thread_local PoseJobList t_poseJobs;

// Insects a job takes: enough to pay for the hand-out, few enough that the
// workers finish together.
constexpr int32_t kInsectsPerPoseJob = 16;

}  // namespace

InsectBase::~InsectBase() {
    // Objects go between frames, but a scene torn down mid-step must not
    // leave a queued insect behind.
    t_poseJobs.Forget(this);
    hitList.Clear();
    // The clinging body is destroyed after this destructor's own code has run, and must not call
    // back into an insect that is half gone.
    cling.callback = nullptr;
}

// Returns false in every case, so ReadParameters can report and leave in one statement.
bool InsectBase::Fail(const char16_t* key) {
    tpk::DebugPrint(u"InsectBase::InsectBase( parameter not found : %ls)\n", key);
    Remove();
    return false;
}

// Checks that all keys are there before it reads a value, so a failed call has changed none of the
// members.
bool InsectBase::ReadParameters(const tpk::TpoDocument& document) {
    const char16_t* const required[] = {kKeyMoveSpeed, kKeyMoveSpeedScale,   kKeyType,    kKeyDamageReaction,
                                        kKeyAnimationModel, kKeyCollisionSetting, kKeyRagdoll, kKeyRagdollContact};
    for (const char16_t* key : required)
        if (!document.IsAttached() || document.FindIndex(key) < 0) return Fail(key);
    moveSpeed = document.GetFloat(kKeyMoveSpeed);
    moveSpeedScale = document.GetFloat(kKeyMoveSpeedScale);
    type = document.GetInt(kKeyType);
    staggerFull = document.GetFloat(kKeyDamageReaction) / kStaggerDivisor;
    staggerMeter = staggerFull;
    return true;
}

void InsectBase::LookupAnimations() {
    xgl::anm::CASController& controller = model.Controller();
    if (!controller.IsInitialized()) return;
    mainLayer = controller.FindLayer(u"main");
    // Without a "main" layer all clips get -1, and PlayClip then returns early because mainLayer
    // is negative.
    for (int32_t i = 0; i < kClipCount; ++i)
        clipIndex[i] = mainLayer >= 0 ? controller.GetAnimationIndex(mainLayer, kClipNames[i], false) : -1;
    for (int32_t i = 0; i < kVariableCount; ++i) variableIndex[i] = controller.FindVariable(kVariableNames[i]);
    ReadClipSpeeds(controller, &walkAnimationSpeed, &turnAnimationSpeed);
    if (mainLayer >= 0 && controller.GetNodeMap().count(kMotionNode) != 0) controller.SetMotionNode(mainLayer, kMotionNode);
}

// The walk value is divided by 60 and later multiplied by a speed per second: a variable of 30
// gives 0.5, so walking at speed 2 plays the clip at rate 1. A missing variable reads as 0, which
// holds the clip still.
void InsectBase::ReadClipSpeeds(xgl::anm::CASController& controller, float* walk, float* turn) {
    auto valueOf = [&](const char16_t* name) {
        const int32_t index = controller.FindVariable(name);
        const xgl::anm::CASController::Variable* variable = index >= 0 ? controller.GetVariable(index) : nullptr;
        return variable ? variable->floatValue : 0.0f;
    };
    *walk = valueOf(u"v_walk_animation_speed") / 60.0f;
    *turn = valueOf(u"v_turn_animation_speed");
}

void InsectBase::RegisterLocomotionActions() {
    const Action actions[] = {&InsectBase::ActionStand, &InsectBase::ActionWalk, &InsectBase::ActionFall,
                              &InsectBase::ActionLand};
    for (Action action : actions)
        stateRecord.table.AddFunction(
            StateMachineTable::ActionTable::Handle(new StateMachineTable::ActionTable::Function<InsectBase>(action, this)));
}

void InsectBase::PlayClip(Clip clip, float speed) {
    xgl::anm::CASController& controller = model.Controller();
    if (!controller.IsInitialized() || mainLayer < 0) return;
    controller.PlayIndex(mainLayer, clipIndex[clip], 0);
    if (xgl::anm::CASController::Layer* layer = controller.GetLayer(mainLayer)) layer->speed = speed;
}

void InsectBase::PlayMain(int32_t index, float speed, uint32_t flags) {
    xgl::anm::CASController& controller = model.Controller();
    if (!controller.IsInitialized() || mainLayer < 0) return;
    controller.PlayIndex(mainLayer, index, flags);
    if (xgl::anm::CASController::Layer* layer = controller.GetLayer(mainLayer)) layer->speed = speed;
}

// Counts as ended when there is no controller or layer, so an action waiting for its clip does not
// wait for ever. The const_cast is there because Controller() is not const; the controller is just
// read.
bool InsectBase::AtClipEnd() const {
    xgl::anm::CASController& controller = const_cast<AnimationModel&>(model).Controller();
    return !controller.IsInitialized() || mainLayer < 0 || controller.IsFinished(mainLayer);
}

void InsectBase::PlayAt(const audio::SePreset& preset, const Vector& position) {
    if (!preset.HasCue()) return;
    if (xgl::anm::SoundPresetPlayer* player = xgl::anm::GetSoundPresetPlayer()) player->Play3D(preset, position);
}

// Returns true once, on entry, which tells the caller to do its own part of the death. Later steps
// wait until kRemoveAfter has passed in this state and then remove the insect.
bool InsectBase::StartOrRunDeath(int32_t phase, const audio::SePreset& deathSound, const audio::SePreset& bloodSound) {
    if (phase == 1) {
        if (stateRecord.time > kRemoveAfter) Remove();
        return false;
    }
    if (phase != 0) return false;
    const Vector position = GetPosition();
    PlayAt(deathSound, position);
    PlayAt(bloodSound, position);
    locomotionFlags = 0;
    return true;
}

audio::SePreset InsectBase::PresetOf(const tpk::TpoDocument& document, const char16_t* key) {
    return PresetNamed(document.GetString(key));
}

// A null or empty name, or no player, gives back a default preset; PlayAt tests HasCue before it
// uses one.
audio::SePreset InsectBase::PresetNamed(const char16_t* name) {
    audio::SePreset preset;
    if (xgl::anm::SoundPresetPlayer* player = xgl::anm::GetSoundPresetPlayer(); player && name && *name)
        player->GetSePreset(name, &preset);
    return preset;
}

bool InsectBase::RequireKeys(const tpk::TpoDocument& document, std::initializer_list<const char16_t*> keys,
                             const char16_t* who) {
    for (const char16_t* key : keys) {
        if (document.IsAttached() && document.FindIndex(key) >= 0) continue;
        // Reading on without the key would take entry -1 of the document.
        tpk::DebugPrint(u"%ls( parameter not found : %ls)\n", who, key);
        Remove();
        return false;
    }
    return true;
}

// ---- Passes ----

void InsectBase::SafeUpdate() { model.UpdateTransform(); }

// A player's input replaces whatever the AI wrote. With AI updates on and no player, input is left
// as it is; with neither it is cleared, so that an old command does not go on.
void InsectBase::ReadPad() {
    if (playerInput) {
        const auto& axes = playerInput->axes;
        Vector move{axes[0].value, 0.0f, axes[1].value, 0.0f};
        // Shortened only above length 1, so that a diagonal is no faster while a gentle push stays
        // gentle: (1, 1) becomes about (0.71, 0.71), and (0.3, 0.4) stays at length 0.5.
        if (tpk::mt::Vec3LengthSq(move) > 1.0f) tpk::mt::Vec3Normalize(move);
        input.move = {move.x * kPadMoveScale, 0.0f, move.z * kPadMoveScale, 1.0f};
        input.turn = axes[2].value * kPadTurnScale;
        input.second = {axes[3].value * kPadTurnScale, axes[0].value * kPadTurnScale, axes[2].value * -kPadTurnScale,
                        1.0f};
        for (int i = 0; i < 4; ++i) input.commands[i] = playerInput->buttons[i].held;
    } else if (!(GetAppliedFlags() & UpdateFlags::AiUpdate)) {
        input.Clear();
    }
}

// Input comes first, then the clinging body, the world matrix and the velocity, and last the
// animation. The network calls enclose cling.Update: OnlinePreStep prepares a copy's correction,
// and OnlinePostStep records where the body ended up.
void InsectBase::PreUpdate(const xgs::game::UpdateContext& context) {
    --contactSound.cooldown;
    // Delivers the hits that OnClingContact has gathered since the last call.
    hitList.SendDamage(nullptr, nullptr);
    const bool online = IsOnlineMode();
    if (online) OnlinePreStep();
    ReadPad();
    // Closes the share kSmoothing of the remaining gap per step, so turning eases in and out. With
    // kTurns off the goal is 0 and the turn fades instead of stopping dead.
    smoothedTurn += (((locomotionFlags & kTurns) ? input.turn : 0.0f) - smoothedTurn) * kSmoothing;
    cling.Update(context.elapsed);
    if (online) OnlinePostStep();
    if (!freeMotion) cling.Turn(smoothedTurn);

    Matrix world;
    cling.GetTransform(world, true, nullptr);
    SetWorld(world);

    const float speed = moveSpeed * moveSpeedScale;
    // With kMoves off the goal is zero, so the walk slows down through the same smoothing.
    const Vector desired = (locomotionFlags & kMoves)
                               ? Vector{input.move.x * speed, input.move.y * speed, input.move.z * speed, 0.0f}
                               : Vector{0.0f, 0.0f, 0.0f, 0.0f};
    smoothedVelocity.x += (desired.x - smoothedVelocity.x) * kSmoothing;
    smoothedVelocity.y += (desired.y - smoothedVelocity.y) * kSmoothing;
    smoothedVelocity.z += (desired.z - smoothedVelocity.z) * kSmoothing;

    xgl::anm::CASController& controller = model.Controller();
    if (!freeMotion) {
        // smoothedVelocity is in the insect's own axes; turned by the clinging orientation it runs
        // along the surface, be that floor or wall.
        Vector velocity = InsectRotate(cling.orientation, smoothedVelocity);
        Vector root{0.0f, 0.0f, 0.0f, 0.0f};
        const xgl::anm::CASController::Layer* layer =
            controller.IsInitialized() && mainLayer >= 0 ? controller.GetLayer(mainLayer) : nullptr;
        if (layer && layer->motionValid) {
            root = InsectRotate(cling.smoothOrientation, layer->motionTranslation);
            // The clip's motion is a distance per step, while the body takes a speed per second.
            root = tpk::mt::Vec3Scale(root, kPerStepToPerSecond);
        }
        // The owner moves by clip and input. A copy adds the network's correction to that, or uses
        // the correction alone when remoteOverride is set.
        if (!IsRemoteCopy()) {
            velocity = tpk::mt::Vec3Add(root, velocity);
        } else if (remoteOverride) {
            velocity = remoteExtraVelocity;
        } else {
            velocity = tpk::mt::Vec3Add(tpk::mt::Vec3Add(root, velocity), remoteExtraVelocity);
        }
        pal::physics::RigidBody* body = cling.GetBody();
        // While falling, the body keeps the velocity physics gave it; writing the walk velocity
        // here would cancel the fall.
        if (body && (cling.manualMotion || cling.clinging)) {
            body->Activate();
            body->SetLinearVelocity({velocity.x, velocity.y, velocity.z, 0.0f});
        }
    }

    // Stepped before controller.Update, so a clip chosen now is advanced in this same step.
    StateMachine::Step(stateRecord, context);

    if (controller.IsInitialized()) {
        auto setVariable = [&](Variable v, float value) {
            if (xgl::anm::CASController::Variable* variable =
                    variableIndex[v] >= 0 ? controller.GetVariable(variableIndex[v]) : nullptr)
                variable->floatValue = value;
        };
        const Vector& shown = IsRemoteCopy() && remoteVelocitySet ? remoteSmoothedSpeed : smoothedVelocity;
        setVariable(kVarAngle, 0.5f);
        setVariable(kVarTurnSpeed, smoothedTurn);
        setVariable(kVarMoveX, shown.x);
        setVariable(kVarMoveZ, shown.z);
        controller.Update(1.0f);
    }
    // The drawn transform includes modelTilt, while the world matrix set above leaves it out. Node
    // matrices are built from this one.
    cling.GetTransform(drawnTransform, true, &modelTilt);
    UpdatePoseSchedule(context);
    QueuePoseJob(context);
}

// When a frame takes several steps, posing just the last (stepsLeft 0) is enough for drawing.
// Keyframed bodies are in the physics world and need their pose at every step.
bool InsectBase::PosePassRuns(const xgs::game::UpdateContext& context, int32_t ragdollMode) {
    return context.stepsLeft == 0 || ragdollMode == RagdollController::kModeKeyframed;
}

// Begin is called even by an insect that is not queued, so the list moves on to this step's
// counter in either case.
void InsectBase::QueuePoseJob(const xgs::game::UpdateContext& context) {
    t_poseJobs.Begin(context.counter);
    if (PosePassRuns(context, ragdollMode) && !model.Nodes().nodes.empty()) t_poseJobs.items.push_back(this);
}

// Called from each insect's Update, but Take lets one call per step through, which then serves the
// whole list.
void InsectBase::RunPoseJobs(const xgs::game::UpdateContext& context) {
    PoseJobList& list = t_poseJobs;
    if (!list.Take(context.counter)) return;
    // An insect whose ragdoll already places nodes keeps its pose pass in
    // its own Update.
    std::vector<InsectBase*>& insects = list.items;
    insects.erase(std::remove_if(insects.begin(), insects.end(),
                                 [](const InsectBase* insect) {
                                     return insect->IsRemoving() || insect->ragdoll.GetDynamicBodyCount() != 0;
                                 }),
                  insects.end());
    const int32_t count = static_cast<int32_t>(insects.size());
    if (count == 0) return;
    xgl::anm::CASMtCalculate::RunOnWorkers(&list, PoseJobList::JobCount(insects.size(), kInsectsPerPoseJob),
                                           &InsectBase::PoseJob);
    // Marked on the stepping thread once the workers are done; PoseJobStands reads the mark.
    for (InsectBase* insect : insects) insect->posedStep = list.step;
    insects.clear();
}

// Runs on a worker. Each job has its own range of the list and writes to the insects in that
// range, so the jobs need no lock between them.
void InsectBase::PoseJob(void* jobs, int32_t first, int32_t count) {
    // The list is the stepping thread's, handed over while it waits.
    const PoseJobList& list = *static_cast<const PoseJobList*>(jobs);
    const auto [begin, end] = list.Range(first, count, kInsectsPerPoseJob);
    for (size_t i = begin; i < end; ++i) {
        InsectBase& insect = *list.items[i];
        insect.MakeNodeWorlds();
        // The bounds follow the nodes when they are next asked for; made
        // here, while the nodes are in this worker's cache, they are then
        // only read (a change to the nodes before that marks them again).
        insect.model.Nodes().UpdateBounds();
        // The ragdoll's products from the nodes, staged: the insect's own
        // Update hands them to the world in the pass's order.
        insect.ragdoll.PlaceAnimationPose();
    }
}

// The root takes the drawn transform, and the matrices of the nodes below it are worked out from
// there.
void InsectBase::MakeNodeWorlds() {
    tpm::ModelGpuData& nodes = model.Nodes();
    if (nodes.nodes.empty()) return;
    nodes.nodes[0].world = drawnTransform;
    nodes.UpdateWorldMatrices(0);
}

// The job's result is used if it is from this step, no ragdoll body has become dynamic since, and
// the root still equals drawnTransform. An earlier insect's Update may have changed either. At
// counter 41 posedStep has to be 42. The comparison is by bytes, and a mismatch merely costs
// working the pose out again.
bool InsectBase::PoseJobStands(const xgs::game::UpdateContext& context) {
    if (posedStep != static_cast<uint64_t>(context.counter) + 1 || ragdoll.GetDynamicBodyCount() != 0) return false;
    const tpm::ModelGpuData& nodes = model.Nodes();
    return !nodes.nodes.empty() && std::memcmp(&nodes.nodes[0].world, &drawnTransform, sizeof(drawnTransform)) == 0;
}

// Sets how often the pose is computed: every step when near, then every 4, 8 or 16, and every 16
// when not drawn in the last frame. With phaseNumber 5 and interval 4 it is due at counters 1, 5,
// 9 and so on.
void InsectBase::UpdatePoseSchedule(const xgs::game::UpdateContext& context) {
    if (ragdollMode == RagdollController::kModeKeyframed || !rateReduction) {
        poseDue = 1;
    } else {
        int32_t interval = 16;
        if (model.drawnLastFrame) {
            const float d = model.nearestLastFrame;
            interval = d < kPoseNear ? 1 : d < kPoseMid ? 4 : d < kPoseFar ? 8 : 16;
        }
        // Both sides are non-negative in practice; compare their remainders
        // in the same (unsigned) arithmetic so a wrapped counter stays in step.
        if (static_cast<uint32_t>(phaseNumber) % static_cast<uint32_t>(interval) ==
            static_cast<uint32_t>(context.counter) % static_cast<uint32_t>(interval))
            poseDue = 1;
    }
    if (!poseDue) return;
    // poseDue stays set when the pass does not run in this step, so a pose that falls due in the
    // middle of a frame is made in its last step and not lost.
    if (!PosePassRuns(context, ragdollMode)) return;
    poseDue = 0;
    xgl::anm::CASController& controller = model.Controller();
    if (!controller.IsInitialized() || mainLayer < 0) return;
    ++poseEvaluations;
    xgl::anm::CASMtCalculate* pool = xgl::anm::CASMtCalculate::GetInstance();
    if (pool && pool->Add(&controller, static_cast<uint32_t>(mainLayer))) return;
    // Without the worker pool (tools, tests) the pose is computed here.
    controller.ComputePose(mainLayer);
    controller.DispatchEvents();
}

// Poses first and clamps to the move bounds afterwards. A correction from the bounds therefore
// moves the body, the limp ragdoll parts and the world matrix by itself; the nodes follow in a
// later pose pass.
void InsectBase::Update(const xgs::game::UpdateContext& context) {
    ragdoll.PrefetchPose();
    GameObjectBase::Update(context);
    const bool lastStep = context.stepsLeft == 0;
    if (PosePassRuns(context, ragdollMode)) {
        RunPoseJobs(context);
        // Comes before the pose is applied, in both branches below.
        ragdoll.Update();
        if (PoseJobStands(context)) {
            ragdoll.CommitAnimationPose();
        } else {
            MakeNodeWorlds();
            ragdoll.ApplyAnimationPose();
        }
        // The aim points are read from the nodes, so this waits until the node matrices are final.
        nodeTargets.Update();
    }
    uint32_t bits = 0;
    Vector corrected = GetPosition();
    // Without flag 0x8 the bounds are tested in a frame's last step only.
    if ((bounds.flags & (MoveBounds::kClampSides | MoveBounds::kClampTop | MoveBounds::kLiftFromBelow)) &&
        (lastStep || (bounds.flags & 0x8)))
        bits = bounds.Extend(corrected, GetPosition());
    if (durability > 0.0f && bits != 0) {
        // Kept now because SetWorld below changes GetPosition. Going from height 2 to 5, the
        // dynamic bodies are moved by the same 3, so limp parts stay with the insect.
        const Vector before = GetPosition();
        cling.SetPosition(corrected);
        if (pal::physics::RigidBody* body = cling.GetBody()) {
            if (bits & MoveBounds::kLiftFromBelow) {
                body->SetQualityType(cling.qualityType);
                if (body->GetWorld()) body->GetWorld()->UpdateCollisionFilterOnObject(body);
            }
        }
        ragdoll.TranslateDynamicBodies(tpk::mt::Vec3Sub(corrected, before));
        Matrix world = GetWorld();
        world.SetRow(3, {corrected.x, corrected.y, corrected.z, 1.0f});
        SetWorld(world);
        OnMoveBoundsClamped(static_cast<int32_t>(bits));
    }
}

// ---- Locomotion ----

const Vector& InsectBase::MoveTest() const {
    // A copy has no input of its own; SetRemoteVelocity scales the network velocity to the same
    // units, so one threshold serves both.
    return IsRemoteCopy() && remoteVelocitySet ? remoteMoveInput : input.move;
}

const Vector& InsectBase::WalkVelocity() const {
    return IsRemoteCopy() && remoteVelocitySet ? remoteSmoothedSpeed : smoothedVelocity;
}

// Shared start of standing and walking. It returns true in the running phase while on the ground;
// on false the caller must return, since the action may just have been changed to falling.
bool InsectBase::GroundedStep(int32_t phase) {
    if (phase == 0) {
        locomotionFlags = kAll;
        // Construction enters standing before the clinging body exists; the
        // first step decides whether it stands or falls.
        if (cling.GetBody() && !IsOnGround()) ChangeAction(&InsectBase::ActionFall);
        return false;
    }
    if (phase != 1) return false;
    if (!IsOnGround()) {
        ChangeAction(&InsectBase::ActionFall);
        return false;
    }
    return true;
}

void InsectBase::ActionStand(int32_t phase, void*, void*) {
    if (!GroundedStep(phase)) return;
    // The threshold is compared with a squared length, so it is itself a square: 0.01 would mean a
    // length of 0.1.
    if (tpk::mt::Vec3LengthSq(MoveTest()) > kWalkThreshold) {
        ChangeAction(&InsectBase::ActionWalk);
        return;
    }
    if (input.turn < -kTurnThreshold) {
        // The turn is negative here, so the sign is flipped to keep the clip running forward: turn
        // -0.5 at a turn speed of 2 plays at rate 1.
        PlayClip(kTurnR, -(turnAnimationSpeed * input.turn));
    } else if (input.turn > kTurnThreshold) {
        PlayClip(kTurnL, turnAnimationSpeed * input.turn);
    } else {
        PlayClip(kStand, 1.0f);
    }
}

void InsectBase::ActionWalk(int32_t phase, void*, void*) {
    if (!GroundedStep(phase)) return;
    const Vector& move = MoveTest();
    // Standing leaves above the threshold and walking below it, so an input exactly on it changes
    // nothing and the two do not flicker.
    if (tpk::mt::Vec3LengthSq(move) < kWalkThreshold) {
        ChangeAction(&InsectBase::ActionStand);
        return;
    }
    Clip clip;
    // The larger axis picks the clip, and a tie goes to forward or backward: (0.5, 0.5) plays
    // walk_f.
    if (std::fabs(move.x) > std::fabs(move.z))
        clip = move.x > 0.0f ? kWalkL : kWalkR;
    else
        clip = move.z > 0.0f ? kWalkF : kWalkB;
    PlayClip(clip, tpk::mt::Vec3Length(WalkVelocity()) * walkAnimationSpeed);
}

// Clearing the flags lets turn and walk velocity fade during the fall. They stay cleared through
// ActionLand, and GroundedStep restores them when standing begins.
void InsectBase::ActionFall(int32_t phase, void*, void*) {
    if (phase == 0) {
        locomotionFlags = 0;
        return;
    }
    if (phase != 1) return;
    if (IsOnGround())
        ChangeAction(&InsectBase::ActionLand);
    else
        PlayClip(kFall, 1.0f);
}

void InsectBase::ActionLand(int32_t phase, void*, void*) {
    if (phase == 0) {
        locomotionFlags = 0;
        PlayClip(kFallEnd, 1.0f);
        return;
    }
    if (phase != 1) return;
    xgl::anm::CASController& controller = model.Controller();
    // Without a usable controller the landing ends at once, as there is no clip to wait for.
    if (!controller.IsInitialized() || mainLayer < 0 || controller.IsFinished(mainLayer))
        ChangeAction(&InsectBase::ActionStand);
}

// ---- Damage and death ----

bool InsectBase::IsBodyInWorld() const {
    const pal::physics::RigidBody* body = cling.GetBody();
    return body && body->GetWorld() != nullptr;
}

// Alive, a hit drains the stagger meter by its share of maxDurability, and an empty meter is
// refilled and calls OnStagger: 50 damage of 200 drains 0.25, or 0.125 when resistant. Dead, the
// first hit starts the death and later ones return early.
void InsectBase::OnDamageReaction(DamageInfo& damage) {
    if (durability > 0.0f) {
        // A maximum of 0 would make the drain infinite or NaN: it drains nothing.
        float drain = maxDurability > 0.0f ? damage.amount / maxDurability : 0.0f;
        if (IsStaggerResistant()) drain *= 0.5f;
        staggerMeter -= drain;
        // A blast staggers at once whatever its damage, except for type 1, which goes by the drain
        // alone.
        if (damage.radius > 0.000001f && type != 1) staggerMeter = 0.0f;
        if (staggerMeter <= 0.0f) {
            staggerMeter = staggerFull;
            OnStagger(damage);
        }
        OnHitEffect(damage);
        return;
    }
    // The clinging body would hold up the limp one. The test also covers later hits, when it has
    // already been taken out of the world.
    if (IsBodyInWorld()) cling.world->RemoveEntity(cling.GetBody());
    if (deathHandled) return;
    // Set before OnKilled, so that damage dealt from within it does not start the death twice.
    deathHandled = 1;
    pal::physics::World* world = cling.world;
    const int32_t active = world ? world->GetActiveEntityCount() : 0;
    // With many active bodies, or after a big blast, the ragdoll goes to another collision layer.
    // This is decided before OnKilled, where the ragdoll may start.
    if (active > kBusyBodyCount || damage.radius > kBusyBlastRadius) ragdoll.SetCollisionFilterInfo(kBusyLayer);
    OnKilled(damage);
    OnHitEffect(damage);
}

// With names given, just those bodies go limp and the rest stay animated; type 1 ignores the names
// and goes limp starting from body 0. ragdollStarted is set even if no name is found, and a second
// call does nothing until EndRagdoll.
void InsectBase::BeginRagdoll(const char16_t* const* names, int32_t count) {
    if (ragdollStarted) return;
    ragdollStarted = 1;
    if (names && count > 0 && type != 1) {
        for (int32_t i = 0; i < count; ++i) {
            const int32_t index = ragdoll.FindBodyByName(names[i]);
            if (index >= 0 && static_cast<size_t>(index) < ragdoll.GetBodyCount())
                ragdoll.GetBody(static_cast<size_t>(index)).SetMode(RagdollController::kModeDynamic);
        }
        return;
    }
    if (ragdoll.GetBodyCount() == 0) return;
    ragdoll.ActivateRigidBody(ragdoll.GetWorld(), &ragdoll.GetBody(0), RagdollController::kEvenIfDynamic);
}

void InsectBase::PushRagdoll(const DamageInfo& damage) {
    // The cap limits the strength alone; the blast still reaches out to its full radius.
    PushRagdoll(damage, std::min(damage.radius, kBlastPushCap) * kBlastPushScale, BlastPush::kExplosion);
}

// A blast pushes the whole ragdoll and the hit parts are ignored. Otherwise the bodies that were
// hit get a push at their contact points, and two parts on the same body push it twice.
void InsectBase::PushRagdoll(const DamageInfo& damage, float blastStrength, BlastPush push, float hitImpulse) {
    if (damage.radius > 0.000001f) {
        if (push == BlastPush::kSphere)
            ragdoll.ApplySphereImpulse(damage.position, damage.radius, blastStrength);
        else
            ragdoll.ApplyBlastImpulse(damage.position, damage.radius, blastStrength);
        return;
    }
    for (uint64_t i = 0; i < damage.parts.Count(); ++i) {
        const RefPair& part = damage.parts[i];
        for (size_t b = 0; b < ragdoll.GetBodyCount(); ++b) {
            RagdollController::Body& body = ragdoll.GetBody(b);
            // Bodies are matched by identity, so a part that belongs to something else pushes
            // nothing, and neither does a body outside the world.
            if (!body.rigidBody || body.rigidBody.Get() != part.body.Get() || !body.IsInWorld()) continue;
            const Vector impulse = tpk::mt::Vec3Scale(damage.direction, hitImpulse);
            body.rigidBody->Activate();
            body.rigidBody->ApplyPointImpulse({impulse.x, impulse.y, impulse.z, 0.0f},
                                              {part.position.x, part.position.y, part.position.z, 0.0f});
        }
    }
}

void InsectBase::ActivateHitPartBodies(const DamageInfo& damage, const std::function<uint8_t()>& flagOf) {
    for (uint64_t i = 0; i < damage.parts.Count(); ++i) {
        const pal::physics::WorldObject* hitBody = damage.parts[i].body.Get();
        if (!hitBody) continue;
        // Called once per part hit, before the search, so a flagOf that draws a random number
        // draws the same count whether or not a body matches.
        const uint8_t flag = flagOf();
        for (size_t b = 0; b < ragdoll.GetBodyCount(); ++b) {
            RagdollController::Body& body = ragdoll.GetBody(b);
            if (body.rigidBody.Get() == hitBody) ragdoll.ActivateRigidBody(ragdoll.GetWorld(), &body, flag);
        }
    }
}

// ---- Blood ----

void InsectBase::PlayDamageSoundPaced(const audio::SePreset& sound) {
    // A sound that comes too early is dropped, not put off.
    if (damageSoundCooldown > 0) return;
    damageSoundCooldown = kDamageSoundCooldown;
    PlayAt(sound, tpk::mt::Vec3Add(GetPosition(), GetWorld().GetRow(2)));
}

// The result points into damage.parts and is valid as long as that list is unchanged. The draw
// uses the global seed, so it does not disturb the AI's own generator, which the peers keep in
// step.
const RefPair* InsectBase::PickHitPart(const DamageInfo& damage) {
    const uint64_t count = damage.parts.Count();
    if (count == 0) return nullptr;
    const int32_t pick = tpk::mt::RandomInt(xgs::GlobalRandomSeed(), 0, static_cast<int32_t>(count));
    return &damage.parts[static_cast<uint64_t>(pick)];
}

float InsectBase::SprayHitBloodOf(const Vector& position, const Vector& direction, float size, const Vector& colour,
                                  float factor, const audio::SePreset& sound) {
    size = std::min(size, kMaxHitBlood);
    // Written as a negated comparison so that a size that is not a number ends here too.
    if (!(size >= kLeastHitBlood)) {
        lastHitBloodSize = 0.0f;
        return 0.0f;
    }
    if (EffectGenUtil* effects = EffectGenUtil::GetInstance())
        effects->SpawnBloodSplash(position, direction, colour, size, factor);
    PlayAt(sound, position);
    lastHitBloodSize = size;
    return size;
}

// Three draws from the ragdoll's bodies, where the same one may come up twice. The draws are made
// even without an effect generator, so state advances by the same amount.
void InsectBase::SprayRagdollBlood(uint64_t& state, const Vector& colour, float amount) {
    const int32_t count = static_cast<int32_t>(ragdoll.GetBodyCount());
    EffectGenUtil* effects = EffectGenUtil::GetInstance();
    const Vector position = GetPosition();
    for (int32_t i = 0; i < 3 && count > 0; ++i) {
        const int32_t pick = tpk::mt::RandomInt(state, 0, count);
        const RagdollController::Body& body = ragdoll.GetBody(static_cast<size_t>(pick));
        if (!body.rigidBody) continue;
        const Vector at = xgs::havok::FromPhysics(body.rigidBody->GetPosition());
        Vector direction = tpk::mt::Vec3Sub(at, position);
        tpk::mt::Vec3Normalize(direction);
        if (effects) effects->SpawnBloodSpray(at, direction, colour, amount);
    }
}

// ---- Getting up from a ragdoll ----

void InsectBase::FindWakeNode(const char16_t* name) {
    // Set even without a name, so the guard has a radius in any case. The guarded body and the
    // node the insect gets up at are looked up by one name.
    guard.radius = kGuardRadius;
    if (!name) return;
    const int32_t index = ragdoll.FindBodyByName(name);
    if (index >= 0 && static_cast<size_t>(index) < ragdoll.GetBodyCount())
        guard.body = ragdoll.GetBody(static_cast<size_t>(index)).rigidBody.Get();
    wakeNode = model.Nodes().FindNode(name);
}

// Keeps just the heading of the limp node and stands the insect upright there. Forward (1, 0, 0)
// gives pi/2, so row 2 becomes (1, 0, 0) and the quaternion's y and w about 0.707. Matrix and
// quaternion must describe the same turn.
void InsectBase::StandAtWakeNode() {
    if (!wakeNode) return;
    const Matrix& node = wakeNode->world;
    const Vector forward = node.GetRow(2);
    const float heading = std::atan2(forward.x, forward.z);
    const float c = std::cos(heading), s = std::sin(heading);
    const Vector at = node.GetRow(3);
    Matrix world = tpk::mt::kIdentityMatrix;
    world.SetRow(0, {c, 0.0f, -s, 0.0f});
    world.SetRow(2, {s, 0.0f, c, 0.0f});
    world.SetRow(3, {at.x, at.y, at.z, 1.0f});
    SetWorld(world);
    const tpk::mt::Quaternion q{0.0f, std::sin(heading * 0.5f), 0.0f, std::cos(heading * 0.5f)};
    // The smoothed values are set as well; otherwise the insect would swing over from its old
    // orientation.
    cling.orientation = cling.smoothOrientation = q;
    cling.up = cling.smoothUp = {0.0f, 1.0f, 0.0f, 1.0f};
    cling.SetPosition(at);
}

void InsectBase::BodyIntoWorld() {
    pal::physics::RigidBody* body = cling.GetBody();
    // Adds the body only if it is in no world, so repeated calls do no harm.
    if (body && !body->GetWorld() && cling.world) cling.world->AddEntity(body);
}

// Call this before the first GuardRagdoll: an old previous position would make the first cast
// start from where the last ragdoll lay.
void InsectBase::StartTunnelGuard() {
    if (!guard.body) return;
    guard.previous = xgs::havok::FromPhysics(guard.body->GetPosition());
    guard.previous.w = 1.0f;
}

void InsectBase::GuardRagdoll() {
    Vector correction;
    // The correction is a distance; times 60 it becomes the speed that covers it in one step of
    // 1/60 s, so 0.1 becomes 6.
    if (hit_query::FrontClosestRayHitCollector::CastFromBody(guard, &correction))
        ragdoll.AddVelocityToDynamicBodies(tpk::mt::Vec3Scale(correction, 60.0f), guard.body);
}

bool InsectBase::RagdollSettled(float time) const {
    // The least time keeps a ragdoll from counting as settled before it has begun to move; the
    // upper limit ends one that never comes to rest.
    return (time > kRagdollRestAfter && ragdoll.GetMotionSum() < kRestingMotion) || time > kRagdollGiveUp;
}

// StandAtWakeNode reads the limp node's matrix and sets the new world, so it runs before
// ResetNodeOverrides, which takes that world. The body is returned to the physics world first and
// ends with zero velocity, so no speed from before carries over.
void InsectBase::EndRagdoll() {
    BodyIntoWorld();
    ragdoll.ResetBodyModes();
    ragdollStarted = 0;
    StandAtWakeNode();
    if (pal::physics::RigidBody* body = cling.GetBody()) {
        body->Activate();
        body->SetLinearVelocity({0.0f, 0.0f, 0.0f, 0.0f});
    }
    model.ResetNodeOverrides(GetWorld(), -1);
    if (model.Controller().IsInitialized() && mainLayer >= 0) model.Controller().CapturePose(mainLayer);
}

// Turns the network velocity into the insect's own axes, smoothed for the animation and unsmoothed
// as a move input. With a top speed of 4, a local 2 becomes an input of 0.5; a top speed of 0
// gives an input of 0.
void InsectBase::SetRemoteVelocity(const Vector& velocity) {
    remoteVelocitySet = 1;
    const Vector local = InsectUnrotate(cling.orientation, velocity);
    remoteSmoothedSpeed.x += (local.x - remoteSmoothedSpeed.x) * kSmoothing;
    remoteSmoothedSpeed.y += (0.0f - remoteSmoothedSpeed.y) * kSmoothing;
    remoteSmoothedSpeed.z += (local.z - remoteSmoothedSpeed.z) * kSmoothing;
    const float product = moveSpeed * moveSpeedScale;
    const float f = product != 0.0f ? 1.0f / product : 0.0f;
    remoteMoveInput = {local.x * f, 0.0f, local.z * f, velocity.w};
}

// ---- Map-object contacts ----

int32_t InsectBase::IsBreakingContact(pal::physics::WorldObject* collidable) {
    const ContactBreakable* breakable = InsectBreakableOf(collidable);
    return breakable && breakable->IsBrokenByDamage(contactDamage) ? 1 : 0;
}

// Returns 2 for an object that this contact breaks and 0 for an ordinary contact. The damage waits
// in hitList and is sent at the start of the next PreUpdate, outside the physics callback.
int32_t InsectBase::OnClingContact(pal::physics::RigidBody* other, pal::physics::ContactPointEvent& event) {
    xgs::game::SceneObject* owner = InsectBodyOwner(other);
    const ContactBreakable* breakable = dynamic_cast<const ContactBreakable*>(owner);
    if (!breakable) return 0;
    const Vector point = xgs::havok::FromPhysics(event.position);
    contactDamage.position = {point.x, point.y, point.z, 1.0f};
    if (const pal::physics::RigidBody* body = cling.GetBody())
        contactDamage.direction = xgs::havok::FromPhysics(body->GetLinearVelocity());
    // Filled in per contact, since the team may have changed since construction.
    contactDamage.attackerTeam = team;
    RefPair part;
    part.position = contactDamage.position;
    part.normal = xgs::havok::FromPhysics(event.normal);
    part.body = xgs::havok::PhysicsRef<pal::physics::WorldObject>(other);
    SetSingle(contactDamage.parts, part);
    const bool breaks = breakable->IsBrokenByDamage(contactDamage);
    if (breaks && contactHits) {
        // The list holds a weak reference, so an object removed before the damage is sent is not
        // kept alive by it.
        if (xgs::game::SceneObjectHandle handle = owner->LockSelf())
            hitList.Add(tpk::ut::WeakPtr<xgs::game::SceneObject>(handle), contactDamage);
    }
    // contactDamage is a member and would otherwise keep its reference to the other body until the
    // next contact.
    contactDamage.parts.Clear();
    return breaks ? 2 : 0;
}

// Guards divisions such as the 1 / level in OnAiActivate. A level that is not a number fails the
// comparison as well and is replaced too.
float InsectBase::SafeLevel(float level, const char* who) {
    if (level > 0.0f) return level;
    tpk::DebugPrint("%s( level %f at or below 0: divisions use %f )\n", who, static_cast<double>(level),
                    static_cast<double>(kLeastLevel));
    return kLeastLevel;
}
