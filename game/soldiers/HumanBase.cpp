/*
 * Moves a human through its actions and drives the capsule that carries it. The constructor builds
 * the capsule, model, ragdoll and action table, and starts in Stand. In each step PreUpdate takes
 * the input, runs the current action and then checks for water, after which Update poses the
 * model, gives the capsule its velocity and moves it. Actions pass their results on through shared
 * members: they choose clips and the next action, while a jump is left as a request that Update
 * carries out. Actions take a phase, where 0 enters and 1 steps. Messages for delivered vehicles,
 * vehicle exits and water arrive between these calls and leave data for later steps.
 */
#include "game/soldiers/HumanBase.h"

#include <cmath>

#include "animation_physics/animation/ModelLocatorSet.h"
#include "animation_physics/physics/CollisionFilter.h"
#include "animation_physics/physics/PhysicsCommon.h"
#include "animation_physics/physics/PhysicsWorld.h"
#include "base/math/Rotation.h"
#include "base/text/DebugPrint.h"
#include "game/objects/GameDataLink.h"
#include "game/vehicles/VehicleBase.h"

namespace {

using tpk::mt::Matrix;
using tpk::mt::Vector;

// Null until an opener is set; OpenPauseMenu then only prints its debug line.
PauseMenuOpener g_pauseMenuOpener = nullptr;

bool HasNaN(const Vector& v) { return std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z) || std::isnan(v.w); }

// A system group of the filter's one counter, kept within 1..65535 so that
// it fits the filter word's upper half and is never 0 (which collides with
// every group).
uint32_t NextHumanGroup() {
    CollisionFilter* filter = CollisionFilter::GetInstance();
    const uint32_t raw = filter ? filter->GetNewSystemGroup() : 1u;
    // Raw counter values wrap without ever giving 0: 0 and 1 both give 1, 65535 stays 65535, and
    // 65536 starts again at 1. Groups therefore repeat after 65535 humans' worth of counting.
    // Without a filter the raw value is 1, so all humans then share group 1.
    return ((raw == 0 ? 0u : raw - 1u) % 65535u) + 1u;
}

}  // namespace

uint32_t HumanBase::s_serialCounter = 0;

void SetPauseMenuOpener(PauseMenuOpener opener) { g_pauseMenuOpener = opener; }

HumanBase::HumanBase(xgs::game::SceneObject::InitParamBase& param) : GameObjectBase(param) {
    // A slot that receives no clip later keeps -1, a negative index, instead of an indeterminate
    // value.
    for (int32_t& a : baseAnimations) a = -1;
    for (int32_t& a : plainAnimations) a = -1;
    EnableUpdates(UpdateFlags::SafeUpdate | UpdateFlags::PreUpdate | UpdateFlags::Update);
    flags |= GameObjectFlags::Capturable;
    serial = s_serialCounter++;
    // Online the objects' periodic sends are staggered over the steps.
    if (IsOnlineMode()) net.syncCounter = NextHumanSyncStagger();
    routeReach3D = false;

    Matrix world = GetWorld();
    bool bad = false;
    for (int r = 0; r < 4; ++r) bad = bad || HasNaN(world.GetRow(r));
    // A NaN anywhere in the matrix discards the whole rotation, but the position survives if it
    // has no NaN itself; otherwise the human starts at the origin. SetWorld writes the repaired
    // matrix back so that the scene object and the body agree.
    if (bad) {
        const Vector position = world.GetRow(3);
        world = tpk::mt::kIdentityMatrix;
        if (!HasNaN(position)) world.SetRow(3, position);
        SetWorld(world);
    }
    body = world;
    const tpk::TpoDocument document = GetParameterDocument();
    humanType = document.GetInt(kKeyHumanType, 0);

    const Vector forward = world.GetRow(2);
    // Yaw is measured from +z towards +x, and pitch is positive when looking down. A forward of
    // (1, 0, 0) gives yaw 1.57 and pitch 0; a forward of (0, -1, 0) has no flat part, so yaw is
    // set to 0 and pitch becomes 1.57.
    const float flat = std::sqrt(forward.x * forward.x + forward.z * forward.z);
    const float yaw = flat > 0.0f ? std::atan2(forward.x, forward.z) : 0.0f;
    const float pitch = std::atan2(-forward.y, flat);
    aimAngles = {pitch, yaw, 0.0f, 1.0f};
    smoothedAim = aimAngles;

    // The walking capsule, in a system group of its own on layer 1.
    pal::physics::CharacterInfo info;
    info.position = xgs::havok::ToPhysics(world.GetRow(3));
    info.mass = 100.0f;
    info.friction = 0.0f;
    info.maxSlope = 0.7853982f;
    info.supportDistance = 0.1f;
    xgs::havok::CharacterControl_Walk::Capsule capsule;
    // The end points are sphere centres, so with radius 0.4 the capsule reaches from 0.4 - 0.4 = 0
    // to 1.4 + 0.4 = 1.8. Its lowest point lies at the human's origin, which is the feet.
    capsule.vertexA = {0.0f, 0.4f, 0.0f, 0.0f};
    capsule.vertexB = {0.0f, 1.4f, 0.0f, 0.0f};
    capsule.radius = 0.4f;
    if (walk.Create(xgs::game::PhysicsWorld::GetScene(), info, capsule)) {
        // The group fills the upper 16 bits and the layer the lower ones; group 3 gives 196608
        // plus the layer.
        walk.body.SetFilterInfo(NextHumanGroup() * 65536u + kBodyGroupLayer);
        if (pal::physics::RigidBody* rigid = walk.body.GetRigidBody())
            rigid->SetProperty(xgs::havok::kPropertyOwner,
                              xgs::havok::PointerProperty(static_cast<xgs::game::SceneObject*>(this)));
    } else {
        tpk::DebugPrint("HumanBase::HumanBase( no walking body )\n");
    }

    model.CreateFromParameter(world, document, kKeyAnimationModel, AnimationModel::kFlagOcclusion);
    const char16_t* moveName = document.GetString(kKeyMoveNode, u"");
    const char16_t* wakeupName = document.GetString(kKeyWakeupNode, u"");
    // A missing or empty name leaves the node null without a search, so users of these nodes must
    // expect null.
    moveNode = moveName && *moveName ? model.Nodes().FindNode(moveName) : nullptr;
    wakeupNode = wakeupName && *wakeupName ? model.Nodes().FindNode(wakeupName) : nullptr;
    BindAnimationModel(document);

    if (const tpk::TpoValue* doll = document.FindValue(kKeyRagdoll)) {
        if (ragdoll.Initialize(&model, doll, RagdollController::kModeKeyframed, &partNumbers, this)) {
            // The keyframed bodies follow the animation inside the walking
            // capsule: left to touch it, they would push the human up, down
            // or through walls whenever a clip moves them.
            ragdoll.KeepApartFrom(walk.body.GetRigidBody());
            RagdollController::SetupContactSound(&ragdollContact, &ragdoll, document.FindValue(kKeyRagdollContact));
            // -1 means that no wake-up body is named. The field is set only when the ragdoll was
            // initialised.
            wakeupBody = wakeupName && *wakeupName ? ragdoll.FindBodyByName(wakeupName) : -1;
        }
    } else {
        tpk::DebugPrint("HumanBase::HumanBase( no ragdoll )\n");
    }
    keptRagdollMode = 2;
    wakeupRay.offset = 0.1f;

    ModelLocatorSet locators(model);
    nodeTargets.Build(this, locators, 0);
    audio::SePresetList::LoadFromParameter(&voices, document.FindValue(kKeyVoice));
    if (const tpk::TpoValue* table = document.FindValue(kKeySeTable))
        audio::SePresetList::LoadFromParameter(&seList, table);
    else
        tpk::DebugPrint("HumanBase::HumanBase( no human_se_table )\n");

    agent.Bind(&stateRecord, this);
    RegisterActions();
    // The action is named by its method, so the table must be filled first. While this constructor
    // runs, virtual calls still land in HumanBase; overrides of a derived class take part only
    // after its own construction has begun.
    agent.ChangeAction(&HumanBase::Stand);

    xgl::anm::CASController& controller = model.Controller();
    if (controller.IsInitialized()) {
        // An update of zero seconds and one pose evaluation give the nodes a valid pose before the
        // first step, without advancing the clip.
        controller.Update(0.0f);
        if (mainLayer >= 0) controller.ComputePose(mainLayer);
        controller.DispatchEvents();
    }
    model.Nodes().SetWorldMatrix(world);
    model.Nodes().UpdateWorldMatrices(0);
    input.Clear();
    moveBounds.Init(world.GetRow(3), kMoveBoundsFlags, 0.0f, -1000.0f, 1000.0f);
    appealLayerActive = false;
}

HumanBase::~HumanBase() {
    // A vehicle that outlives its rider must not keep pointing at it.
    if (VehicleSeat* taken = LiveSeat(); taken && taken->occupant == this) {
        taken->occupant = nullptr;
        // Clears the seat's input along with the occupant, so that the last buttons of a vanished
        // rider do not stay held.
        taken->input.Clear();
    }
    ReleaseAppealLoad();
    chatInputLock.Reset();
    seList.presets.clear();
    m_deliveredVehicles.clear();
    voices.presets.clear();
    nodeTargets.entries.clear();
    // The ragdoll was given the walking body's rigid body in KeepApartFrom, so it is released
    // while that body still exists.
    ragdoll.Release();
    walk.body.Release();
}

void HumanBase::RegisterActions() {
    // Registered in this order so that peers agree on the indices; each entry
    // calls the virtual slot, so a derived override runs in its place.
    using Function = StateMachineTable::ActionTable::Function<HumanBase>;
    for (Function::Method method :
         {&HumanBase::Stand, &HumanBase::Move, &HumanBase::CutBack, &HumanBase::JumpStart, &HumanBase::Jump,
          &HumanBase::Fall, &HumanBase::Land, &HumanBase::Swim, &HumanBase::Ragdoll, &HumanBase::GetUp,
          &HumanBase::Eaten, &HumanBase::Webbed, &HumanBase::Ride, &HumanBase::AppealLoad, &HumanBase::Appeal}) {
        stateRecord.table.AddFunction(StateMachineTable::ActionTable::Handle(new Function(method, this)));
    }
}

// Tells whether another action may cut in on the given one. Without a bound record the only
// refusal is index -1; with one, the five actions listed refuse and an index that matches none of
// them is accepted.
bool HumanBase::IsActionInterruptible(int32_t actionIndex) {
    if (!agent.GetRecord()) return actionIndex != -1;
    for (auto method : {&HumanBase::AppealLoad, &HumanBase::Appeal, &HumanBase::Ragdoll, &HumanBase::Ride,
                        &HumanBase::Eaten}) {
        if (ActionIndexOf(method) == actionIndex) return false;
    }
    return true;
}

// The code alone decides what type the payload is cast to, so a sender must pass exactly the type
// its code stands for. The vehicle exit and water messages end here, while a delivery is also
// passed on to GameObjectBase.
bool HumanBase::OnMessage(uint32_t code, void* payload) {
    switch (code) {
    case kMsgVehicleDelivered: {
        if (payload) m_deliveredVehicles.push_back(*static_cast<tpk::ut::WeakPtr<xgs::game::SceneObject>*>(payload));
        while (m_deliveredVehicles.size() > kMaxDeliveredVehicles) {
            // Copied rather than referenced, since erase destroys the front element. The entry
            // also leaves the list before the vehicle is destroyed, so destruction never runs with
            // the doomed vehicle still listed.
            const tpk::ut::WeakPtr<xgs::game::SceneObject> oldest = m_deliveredVehicles.front();
            m_deliveredVehicles.erase(m_deliveredVehicles.begin());
            Scrap(oldest);
        }
        return GameObjectBase::OnMessage(code, payload);
    }
    case kMsgVehicleExit:
        if (payload) OnVehicleExit(*static_cast<const VehicleExitMessage*>(payload));
        return true;
    case kMsgWater:
        // A null payload keeps the last known surface height but still counts as a report of water
        // for this step.
        if (payload) waterSurface = *static_cast<const float*>(payload);
        waterReported = true;
        return true;
    default:
        return GameObjectBase::OnMessage(code, payload);
    }
}

// Destroys a delivered vehicle if it still exists. The locked handle stays in scope during
// DestroyNow, and an expired pointer or an object that is not a vehicle fails the cast and is left
// alone.
void HumanBase::Scrap(const tpk::ut::WeakPtr<xgs::game::SceneObject>& vehicle) {
    const xgs::game::SceneObjectHandle held = vehicle.Lock();
    if (auto* v = dynamic_cast<VehicleBase*>(held.Get())) v->DestroyNow();
}

// An index out of range or a preset without a cue plays nothing, so callers may pass an index that
// this human's voice table lacks.
void HumanBase::PlayVoice(int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= voices.presets.size()) return;
    audio::SePreset& preset = voices.presets[static_cast<size_t>(index)];
    if (preset.cueId == audio::kNoCue) return;
    const Vector p = GetPosition();
    const float position[4] = {p.x, p.y, p.z, 1.0f};
    audio::SePreset::PlayAt(&preset, position, nullptr);
}

bool HumanBase::IsChatShortcutHeld() const {
    if (!playerInput) return false;
    const int32_t action = humanType == 1 ? 36 : 25;
    return xgs::ControllerManager::IsHeld(playerInput->buttons[action]);
}

bool HumanBase::IsChatFreeTextHeld() const {
    // Button 13: key T in the pad scheme, the configured key in the keyboard's.
    return playerInput && xgs::ControllerManager::IsHeld(playerInput->buttons[13]);
}

void HumanBase::OpenPauseMenu(int32_t padIndex) {
    if (g_pauseMenuOpener && g_pauseMenuOpener(padIndex)) return;
    tpk::DebugPrint("HumanBase::OpenPauseMenu( no screen UiPause_Main : pad %d )\n", padIndex);
}

void HumanBase::SafeUpdate() { model.UpdateTransform(); }

void HumanBase::PreUpdate(const xgs::game::UpdateContext& context) {
    if (invulnerable > 0) {
        // Counts down one per step, and the step that reaches 0 makes the human capturable again:
        // from 3 it goes 2, 1, 0, so the flag returns on the third step. friendlyHitReset ends the
        // whole wait at once.
        invulnerable = friendlyHitReset ? 0 : invulnerable - 1;
        if (invulnerable == 0) flags |= GameObjectFlags::Capturable;
    }
    // These two hold for one step only and must be raised again in every step in which they apply.
    nearFallenAlly = false;
    vehicleEnterable = false;
    const bool online = IsOnlineMode();
    if (online) ApplyRemoteInput();

    if (playerInput && inputListener.active) {
        PlayerStep(context);
    } else if (!(GetAppliedFlags() & UpdateFlags::AiUpdate) && !IsRemoteCopy()) {
        input.Clear();
        if (VehicleSeat* taken = LiveSeat()) taken->input.Clear();
    }

    UpdateMoveVelocity();
    IntegrateAim();
    FollowWalkingBody(context);

    // The running agent of the shared record: a class agent's action (a
    // soldier class's roll) steps like the body states.
    if (online) BeginRemoteMotion();
    if (stateRecord.current) stateRecord.current->Run(1, nullptr, nullptr);
    if (online) EndRemoteMotion();
    stateRecord.time += kStep;
    stateRecord.steps += 1;

    // Comes after the action, because a later ChangeAction overrides an earlier one: in deep water
    // Swim wins over whatever the action has just chosen.
    WaterStep();
    AnimationStep(context);
}

void HumanBase::Update(const xgs::game::UpdateContext& context) {
    GameObjectBase::Update(context);
    if (ragdollContact.cooldown > 0) --ragdollContact.cooldown;
    // With frameSkip set, posing is done only in the last of the steps that share a frame; the
    // movement below still runs in every step.
    if (!turn.frameSkip || context.stepsLeft == 0) {
        SeatedPose();
        PoseStep();
        AppealPoseStep();
        nodeTargets.Update();
    }
    ApplyWalkingVelocity();
    // Carries out the take-off that JumpStart requested in PreUpdate. It must come before
    // walk.Update, and the support state is changed as well so that the capsule does not count as
    // standing on the floor in the step it leaves it.
    if (jumpRequested) {
        jumpRequested = false;
        walk.surface.supportedState = pal::physics::kUnsupported;
        walk.jumping = 1;
        walk.verticalVelocity.y = jumpRequestSpeed;
        SendJumpEvent(jumpRequestSpeed);
    }
    if (appealLayerActive) {
        const int32_t layer = model.Controller().FindLayer(u"appeal");
        // A model without this layer just drops the flag; OnAppealEnd is called only when the
        // layer exists and has finished.
        if (layer < 0) {
            appealLayerActive = false;
        } else if (model.Controller().IsFinished(layer)) {
            OnAppealEnd(0, layer);
            appealLayerActive = false;
        }
    }
    walk.Update();
    if (hitReactionCooldown > 0) --hitReactionCooldown;
    if (IsOnlineMode()) NetworkUpdate();
}

void HumanBase::WaterStep() {
    if (!waterReported) {
        waterMode = 1;
    } else {
        // The entry sound needs a first report after a step without water and a fall faster than 3
        // units per second: wading in at -1 is silent, dropping in at -5 is heard.
        if (!waterReportedBefore && walk.velocity.y < -3.0f && !seList.presets.empty() &&
            seList.presets[0].cueId != audio::kNoCue) {
            const Vector p = GetPosition();
            const float position[4] = {p.x, p.y, p.z, 1.0f};
            audio::SePreset::PlayAt(&seList.presets[0], position, nullptr);
        }
        waterMode = 2;
    }
    // Must be stored before the block below clears waterReported, or each step in the water would
    // look like a new entry.
    waterReportedBefore = waterReported;
    if (waterReported && !(poseFlags & HumanPose::NoSwim)) {
        waterReported = false;
        // A human held by the neck (capture kind 1) is not swimming.
        if (waterSurface - GetPosition().y > kSwimDepth && captureState != 1) agent.ChangeAction(&HumanBase::Swim);
    }
}

// Rebuilds the capsule's velocity from zero in each step, so knock-back, clip motion and pull
// never add up over steps. The clip's own motion is left out during Appeal, and the pull counts
// only in capture state 2. With an unrotated body, a clip that moves 0.1 along z in one step adds
// about 6 units per second.
void HumanBase::ApplyWalkingVelocity() {
    Vector root{0.0f, 0.0f, 0.0f, 0.0f};
    if (!agent.IsRunning(&HumanBase::Appeal)) {
        const xgl::anm::CASController::Layer* layer = model.Controller().GetLayer(mainLayer);
        if (layer && layer->motionValid) {
            const Vector& t = layer->motionTranslation;
            // Turned by the body matrix's rotation, per step to per second.
            root = {(t.x * body.m[0][0] + t.y * body.m[1][0] + t.z * body.m[2][0]) * 59.999996f,
                    (t.x * body.m[0][1] + t.y * body.m[1][1] + t.z * body.m[2][1]) * 59.999996f,
                    (t.x * body.m[0][2] + t.y * body.m[1][2] + t.z * body.m[2][2]) * 59.999996f, 0.0f};
        }
    }
    walk.moveVelocity = {smoothedVelocity.x + knockBackVelocity.x + root.x,
                         smoothedVelocity.y + knockBackVelocity.y + root.y,
                         smoothedVelocity.z + knockBackVelocity.z + root.z, 1.0f};
    if (captureState == 2) {
        walk.moveVelocity.x += pullVelocity.x;
        walk.moveVelocity.y += pullVelocity.y;
        walk.moveVelocity.z += pullVelocity.z;
    }
}

// ---- States ----

int32_t HumanBase::PlayJumpAnimation(int32_t standing, float* remainder) {
    SetMainSpeed(1.0f);
    float rest = 0.0f;
    // Code 0 means too slow to have a direction, and the remainder is then 0.
    const int32_t code = LocalSpeedSquared() < kJumpStandingSquared ? 0 : ClassifyVelocityDirection(&rest);
    if (remainder) *remainder = rest;
    // The four directional clips must directly follow the standing one in baseAnimations: code 3
    // plays standing + 3. A code outside 1 to 4 falls back to the standing clip.
    PlayMain(baseAnimations[code >= 1 && code <= 4 ? standing + code : standing]);
    return code;
}

// Shared opening of the four jump states. It returns true only in phase 1, so their bodies are
// skipped on entering and on leaving.
bool HumanBase::EnterAirborneState(int32_t phase) {
    if (phase == 0) {
        poseFlags = 0;
        SetMainSpeed(1.0f);
    }
    return phase == 1;
}

void HumanBase::Stand(int32_t phase, void*, void*) {
    if (phase == 0) {
        poseFlags = 0;
        // Move's entry sends a slow human back here, so IsMoving and Move's kMovingSquared test
        // must never contradict each other, or the two actions would hand the human back and
        // forth.
        if (IsMoving()) {
            agent.ChangeAction(&HumanBase::Move);
            return;
        }
        standTurn = 0;
        turn.yawOffsetTarget = 0.0f;
        return;
    }
    if (phase != 1) return;
    if (input.buttons[HumanInput::kJumpPressed]) return agent.ChangeAction(&HumanBase::JumpStart);
    if (IsAirborne()) return agent.ChangeAction(&HumanBase::Fall);
    if (IsMoving()) return agent.ChangeAction(&HumanBase::Move);
    localTargetVelocity = {0.0f, 0.0f, 0.0f, 1.0f};
    // The side is chosen once and kept until the clip finishes, so a turn step plays to its end
    // even if the variable falls back inside the limits meanwhile. Only then is the variable read
    // again.
    if (standTurn == 0) {
        const float v = ReadVariable(kVStandTurn);
        if (v > standTurnLimitL) standTurn = 1;
        else if (v < standTurnLimitR) standTurn = 2;
    }
    SetMainSpeed(1.0f);
    PlayMain(baseAnimations[standTurn == 1 ? kTurnStepL : standTurn == 2 ? kTurnStepR : kStand]);
    if (IsMainFinished()) {
        PlayMain(baseAnimations[kStand]);
        standTurn = 0;
    }
}

void HumanBase::Move(int32_t phase, void*, void*) {
    if (phase == 0) {
        poseFlags = 0;
        if (LocalSpeedSquared() < kMovingSquared) {
            agent.ChangeAction(&HumanBase::Stand);
            return;
        }
        running = false;
        return;
    }
    if (phase != 1) return;
    if (input.buttons[HumanInput::kJumpPressed]) return agent.ChangeAction(&HumanBase::JumpStart);
    if (IsAirborne()) return agent.ChangeAction(&HumanBase::Fall);
    if (LocalSpeedSquared() < kMovingSquared) return agent.ChangeAction(&HumanBase::Stand);
    float remainder = 0.0f;
    const int32_t code = ClassifyVelocityDirection(&remainder);
    turn.yawOffsetTarget = remainder;
    const float e = tpk::mt::Vec3Length(smoothedVelocity);
    bool run;
    // Until the smoothed speed first passes the border, LocalSpeedSquared decides, so the run clip
    // can start while the body is still accelerating. From then on the smoothed speed decides, and
    // a slowing body changes to the walk clip at its real speed. The latch is reset only on
    // entering Move.
    if (running) {
        run = e > walkRunBorder;
    } else {
        run = LocalSpeedSquared() > walkRunBorder * walkRunBorder;
        if (e > walkRunBorder) running = true;
    }
    // A negative dot product means that the wanted direction is more than 90 degrees off the
    // motion: moving at (0, 0, 5) and wanting (0, 0, -5) gives -25. A walking human just turns,
    // without a cut-back.
    if (run && tpk::mt::Vec3Dot(smoothedVelocity, worldTargetVelocity) < 0.0f)
        return agent.ChangeAction(&HumanBase::CutBack);
    SetMainSpeed(e * (run ? runAnimationSpeed : walkAnimationSpeed));
    // Codes 1 to 4 select the clips in order from the forward one, so code 3 plays kWalkF + 2;
    // other codes use the forward clip.
    PlayMain(baseAnimations[(run ? kRunF : kWalkF) + (code >= 1 && code <= 4 ? code - 1 : 0)]);
}

void HumanBase::CutBack(int32_t phase, void*, void*) {
    if (phase == 0) {
        poseFlags = 0;
        return;
    }
    if (phase != 1) return;
    const xgl::anm::CASController::Layer* layer = model.Controller().GetLayer(mainLayer);
    if (!layer || layer->animation < 0 || IsMainFinished()) return agent.ChangeAction(&HumanBase::Move);
    if (input.buttons[HumanInput::kJumpPressed]) return agent.ChangeAction(&HumanBase::JumpStart);
    if (IsAirborne()) return agent.ChangeAction(&HumanBase::Fall);
    // A cut-back turns to where the stick points, against the motion.
    float remainder = 0.0f;
    const int32_t code = ClassifyDirection(localTargetVelocity, &remainder);
    turn.yawOffsetTarget = remainder;
    // The smoothed speed passes near zero while the direction reverses. Taking the larger of the
    // two keeps the cut-back alive as long as the stick asks for a run: smoothed 1 and wanted 5
    // give 5. Only when both are below the border does it end in Stand.
    const float e = std::max(tpk::mt::Vec3Length(smoothedVelocity), tpk::mt::Vec3Length(worldTargetVelocity));
    if (e < walkRunBorder) return agent.ChangeAction(&HumanBase::Stand);
    SetMainSpeed(e * runAnimationSpeed);
    PlayMain(baseAnimations[kCutBackF + (code >= 1 && code <= 4 ? code - 1 : 0)]);
}

void HumanBase::JumpStart(int32_t phase, void*, void*) {
    if (!EnterAirborneState(phase)) return;
    float remainder = 0.0f;
    const int32_t code = PlayJumpAnimation(kJumpStart, &remainder);
    turn.yawOffsetTarget = code == 0 ? 0.0f : remainder;
    if (!IsMainFinished()) return;
    // The human leaves the ground only once the wind-up clip is over. The action just notes the
    // speed; Update applies it later in the same step.
    jumpRequested = true;
    jumpRequestSpeed = jumpSpeed;
    agent.ChangeAction(&HumanBase::Jump);
}

void HumanBase::Jump(int32_t phase, void*, void*) {
    if (!EnterAirborneState(phase)) return;
    PlayJumpAnimation(kJumpUp, nullptr);
    // A step that lands while already falling ends in Fall, which lands next step.
    if (airborneSteps == 0) agent.ChangeAction(&HumanBase::Land);
    if (walk.verticalVelocity.y < 0.0f) agent.ChangeAction(&HumanBase::Fall);
}

void HumanBase::Fall(int32_t phase, void*, void*) {
    if (!EnterAirborneState(phase)) return;
    PlayJumpAnimation(kJumpFall, nullptr);
    if (airborneSteps == 0) return agent.ChangeAction(&HumanBase::Land);
    // A body pushed upwards while falling returns to the rising state.
    if (walk.verticalVelocity.y > 0.0f) agent.ChangeAction(&HumanBase::Jump);
}

void HumanBase::Land(int32_t phase, void*, void*) {
    if (!EnterAirborneState(phase)) return;
    PlayJumpAnimation(kJumpLand, nullptr);
    if (input.buttons[HumanInput::kJumpPressed]) return agent.ChangeAction(&HumanBase::JumpStart);
    // Move's entry passes a human that is too slow on to Stand, so this serves both a running and
    // a standing landing.
    if (IsMainFinished()) agent.ChangeAction(&HumanBase::Move);
}

void HumanBase::Swim(int32_t phase, void*, void*) {
    if (phase == 0) {
        poseFlags = HumanPose::NoVehicle | HumanPose::NoAdjust;
        return;
    }
    if (phase != 1) return;
    SetMainSpeed(1.0f);
    if (LocalSpeedSquared() < kMovingSquared) {
        PlayMain(plainAnimations[kSwimStay]);
        turn.yawOffsetTarget = 0.0f;
    } else {
        PlayMain(plainAnimations[kSwimF]);
        const float x = localTargetVelocity.x, z = localTargetVelocity.z;
        // Swimming has a single forward clip, so the whole body is turned towards the motion
        // instead of choosing a clip by direction: x 1, z 0 turns it by 1.57.
        turn.yawOffsetTarget = (x == 0.0f && z == 0.0f) ? 0.0f : tpk::mt::WrapAngle(std::atan2(x, z));
    }
    const float y = GetPosition().y;
    walk.verticalVelocity.x *= 0.9f;
    walk.verticalVelocity.z *= 0.9f;
    // A damped pull towards the surface, adding 0.195 per unit of depth in each step. One unit
    // deep and at rest, the human starts to rise at 0.195 units per second; at a constant depth
    // the speed would settle at 1.95 times that depth. Above the surface the pull points down.
    walk.verticalVelocity.y = walk.verticalVelocity.y * 0.9f + (waterSurface - y) * 0.00325f * 60.0f;
    const bool onGround = walk.surface.supportedState == pal::physics::kSupported;
    if (!onGround && walk.verticalVelocity.y > 0.0f) walk.jumping = 1;
    // Floating, the human leaves the water only at a depth below 0.5, and only if water was
    // reported; with ground underfoot, being shallower than kSwimDepth is enough.
    if ((waterReported && waterSurface - y < 0.5f) || (onGround && waterSurface - y < kSwimDepth)) {
        agent.ChangeAction(&HumanBase::Stand);
        return;
    }
    // Reached only while swimming goes on. onGround was read above because this line overwrites
    // the state it comes from; marked as unsupported, the human is carried by the vertical
    // velocity and not by the floor.
    walk.surface.supportedState = pal::physics::kUnsupported;
    walk.jumping = 1;
}

