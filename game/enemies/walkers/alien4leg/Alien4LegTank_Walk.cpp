// Alien4LegTank: input, the walk machine, root motion, the leg IK, the
// moving collision spheres and the stomp.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "animation_physics/animation/SoundPresetPlayer.h"
#include "animation_physics/physics/HitQuery.h"
#include "animation_physics/physics/PhysicsCommon.h"
#include "animation_physics/physics/PhysicsWorld.h"
#include "base/math/Rotation.h"
#include "base/text/DebugPrint.h"
#include "game/effects/EffectGenUtil.h"
#include "game/enemies/walkers/WalkerBody.h"
#include "game/enemies/walkers/alien4leg/Alien4LegTank.h"
#include "game/objects/GameDataLink.h"

using tpk::mt::Matrix;
using tpk::mt::Vector;

namespace {

// The pad record's bindings the tank reads: the left stick's two axes, the
// right stick's x, and the button whose press is the dead command.
constexpr int32_t kAxisMoveX = 0;
constexpr int32_t kAxisMoveZ = 1;
constexpr int32_t kAxisTurn = 2;
constexpr int32_t kDeadCommandBinding = 6;
// The stomp's blast reaches objects through the blasts' filter word.
constexpr uint32_t kStompQueryFilter = 9;

pal::physics::World* SceneWorld() {
    xgs::game::PhysicsWorld* holder = xgs::game::PhysicsWorld::GetScene();
    return holder ? holder->GetWorld() : nullptr;
}

pal::physics::Aabb BoxAround(const Vector& centre, float radius) {
    return {{centre.x - radius, centre.y - radius, centre.z - radius, 0.0f},
            {centre.x + radius, centre.y + radius, centre.z + radius, 0.0f}};
}

}  // namespace

// ---- Animation set-up ----

void Alien4LegTank::SetupAnimation(const tpk::TpoDocument& document) {
    xgl::anm::CASController& controller = model.Controller();
    if (controller.IsInitialized()) {
        mainLayer = controller.FindLayer(u"main");
        hatchLayer = controller.FindLayer(u"hatch");
        // Gives -1 for a missing layer, so a controller without a hatch or main layer does not
        // stop the set-up.
        auto index = [&](int32_t layer, const char16_t* name) {
            return layer >= 0 ? controller.GetAnimationIndex(layer, name, false) : -1;
        };
        animStand = index(mainLayer, u"stand");
        animWalk = index(mainLayer, u"walk");
        animTurnL = index(mainLayer, u"turn_l");
        animTurnLL = index(mainLayer, u"turn_ll");
        animTurnR = index(mainLayer, u"turn_r");
        animTurnRR = index(mainLayer, u"turn_rr");
        animDown = index(mainLayer, u"down");
        animOpen = index(hatchLayer, u"open");
        animClose = index(hatchLayer, u"close");
        // One controller variable sets the speed of the stand, walk and turn clips; without it the
        // speed is 0.
        const int32_t speed = controller.FindVariable(kClipSpeedVariable);
        const xgl::anm::CASController::Variable* variable = speed >= 0 ? controller.GetVariable(speed) : nullptr;
        clipSpeed = variable ? variable->floatValue : 0.0f;
        // The root motion is taken from the root "globalSRT" of the main layer's clips.
        if (mainLayer >= 0 && controller.GetNodeMap().count(kMotionNode) != 0)
            controller.SetMotionNode(mainLayer, kMotionNode);
        // Clip events of this name reach AnmEvent_Blow through DispatchEvents in PreUpdate.
        controller.SetEventCallback(kStompEvent,
                                    tpk::ut::MakeShared<xgl::anm::AnimationEventMemberCallback<Alien4LegTank>>(
                                        this, &Alien4LegTank::AnmEvent_Blow));
    }
    if (!model.Nodes().nodes.empty()) {
        model.Nodes().nodes[0].world = tpk::mt::kIdentityMatrix;
        model.Nodes().UpdateWorldMatrices(0);
    }

    if (const tpk::TpoValue* info = document.FindValue(kKeyLegs)) {
        const xgl::anm::CASController::NodeMap& nodes = controller.GetNodeMap();
        for (int32_t i = 0; i < info->GetArrayCount(); ++i) {
            const tpk::TpoValue* element = info->GetElement(i);
            const char16_t* nodeName = element && element->GetElement(0) ? element->GetElement(0)->GetString() : nullptr;
            const char16_t* variableName =
                element && element->GetElement(1) ? element->GetElement(1)->GetString() : nullptr;
            // The entry is added before its names are resolved, so legs keeps the order and count
            // of the file. UpdateLegIk passes over a leg whose node stayed -1.
            LegIk& leg = legs.emplace_back();
            const auto found = nodeName ? nodes.find(nodeName) : nodes.end();
            if (found != nodes.end() && found->second.user)
                leg.node = static_cast<const tpm::InstanceNode*>(found->second.user)->index;
            leg.variable = variableName && controller.IsInitialized() ? controller.FindVariable(variableName) : -1;
            if (leg.node < 0 || leg.variable < 0)
                tpk::DebugPrint(u"Alien4LegTank::SetupAnimation( leg skipped : %ls %ls)\n", nodeName ? nodeName : u"",
                                variableName ? variableName : u"");
            leg.phantom = walkers::MakeFootPhantom(GetPosition(), kLegRayFilter);
        }
    }
    PlayMainAnimation(animStand, clipSpeed);

    if (const tpk::TpoValue* tracks = document.FindValue(kKeyMaterialAnimation)) {
        const int32_t first = materialAnimation.Load(tracks);
        // trackBase is taken over only when the load gave a usable track, as the tracks are
        // addressed by offsets from it.
        if (materialAnimation.GetTrack(first)) {
            trackBase = first;
            materialAnimation.Play(trackBase + kTrackIdle, 2);
        }
    }
}

void Alien4LegTank::PlayMainAnimation(int32_t animation, float speed) {
    // Root motion is measured from the clip's start, so PreUpdate needs the orientation the tank
    // had at this moment.
    clipStart = GetWorld();
    xgl::anm::CASController& controller = model.Controller();
    if (!controller.IsInitialized() || mainLayer < 0) return;
    if (controller.PlayIndex(mainLayer, animation, xgl::anm::CASController::kPlayRestart))
        controller.GetLayer(mainLayer)->speed = speed;
}

// ---- Input, walk machine, root motion ----

void Alien4LegTank::PreUpdate(const xgs::game::UpdateContext& context) {
    // Input is settled before the walk machine steps, because State_Control reads it in the same
    // step.
    if (playerInput) {
        const auto& axes = playerInput->axes;
        Vector move{axes[kAxisMoveX].value, 0.0f, axes[kAxisMoveZ].value, 0.0f};
        // Limits a diagonal push: (1, 1) becomes about (0.707, 0.707), while a shorter push keeps
        // its length.
        tpk::mt::Vec3ClampLength(move, 1.0f);
        input.x = -move.x;
        input.y = 0.0f;
        input.z = -move.z;
        input.w = 1.0f;
        input.turn = -axes[kAxisTurn].value;
        input.dead = axes[kDeadCommandBinding].pressed;
    } else if (!(GetAppliedFlags() & UpdateFlags::AiUpdate)) {
        input = MoveInput{};
    }
    StateMachine::Step(walkRecord, context);
    // The dead command enters the death once; held, it changes nothing more.
    if (input.dead && !dead) walkAgent.ChangeState(&Alien4LegTank::State_Dead);

    xgl::anm::CASController& controller = model.Controller();
    // Without valid motion the translation stays zero, and the clip does not move the tank.
    Vector t{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Quaternion q;
    if (const xgl::anm::CASController::Layer* layer = controller.GetLayer(mainLayer); layer && layer->motionValid) {
        t = layer->motionTranslation;
        q = layer->motionRotation;
    }
    const Vector r0 = clipStart.GetRow(0), r1 = clipStart.GetRow(1), r2 = clipStart.GetRow(2);
    // Turns the clip's movement by the start orientation, leaving out its position. If the clip
    // began at a yaw of 90 degrees, row 2 is (1, 0, 0), so a movement of (0, 0, 2) becomes (2, 0,
    // 0). Using the current orientation would count the clip's own turning a second time.
    const Vector delta{t.x * r0.x + t.y * r1.x + t.z * r2.x, t.x * r0.y + t.y * r1.y + t.z * r2.y,
                       t.x * r0.z + t.y * r1.z + t.z * r2.z, 0.0f};
    Vector ahead{0.0f, 0.0f, 1.0f, 0.0f};
    tpk::mt::QuatRotateVec3(ahead, ahead, q);
    // Only the heading of the clip's rotation is kept: a rotation carrying +z onto +x gives a
    // quarter turn, while pitch and roll are dropped.
    const float turn = std::atan2(ahead.x, ahead.z);
    // Must come before the world matrix is read, or a correction made to it would be overwritten
    // by SetWorld below.
    if (IsOnlineMode()) ApplySyncCorrection();
    yaw += turn;
    Matrix world = GetWorld();
    const Vector position = world.GetRow(3);
    // The rotation is rebuilt from yaw each step instead of being multiplied on, so the tank stays
    // upright and rounding errors do not build up in the axes.
    const float c = std::cos(yaw), s = std::sin(yaw);
    world.SetRow(0, {c, 0.0f, -s, 0.0f});
    world.SetRow(1, {0.0f, 1.0f, 0.0f, 0.0f});
    world.SetRow(2, {s, 0.0f, c, 0.0f});
    world.SetRow(3, {position.x + delta.x, position.y + delta.y, position.z + delta.z, 1.0f});
    SetWorld(world);

    if (controller.IsInitialized()) {
        controller.Update(1.0f);
        // The first pose of the step advances every layer and queues the
        // main layer's events; the hatch's flap is written over it after.
        if (mainLayer >= 0) controller.ComputePose(mainLayer);
        // Stomps queued by the main pose fire here, before the hatch layer is posed.
        controller.DispatchEvents();
        if (hatchLayer >= 0) controller.ComputePose(hatchLayer);
    }
}

// Chooses one clip from the direction of the input; the clip then runs to its end before control
// returns here. The input is taken relative to the tank: (0, 0, 1) gives angle 0 and walks, (1, 0,
// 0) gives a quarter turn to the positive side.
void Alien4LegTank::State_Control(int32_t phase, void*, void*) {
    if (phase != 1) return;
    const float length = std::sqrt(input.x * input.x + input.y * input.y + input.z * input.z);
    if (length <= kMoveThreshold) return;
    // The y component counts towards the length above, so x and z can both be zero here; that case
    // is treated as straight ahead.
    const float a = (input.x == 0.0f && input.z == 0.0f) ? 0.0f : tpk::mt::WrapAngle(std::atan2(input.x, input.z));
    // The wide angle is tested first, because an angle beyond it would also pass the smaller
    // limit.
    if (a > kWideTurnAngle)
        walkAgent.ChangeState(&Alien4LegTank::State_TurnLL);
    else if (a > kTurnAngle)
        walkAgent.ChangeState(&Alien4LegTank::State_TurnL);
    else if (a < -kWideTurnAngle)
        walkAgent.ChangeState(&Alien4LegTank::State_TurnRR);
    else if (a < -kTurnAngle)
        walkAgent.ChangeState(&Alien4LegTank::State_TurnR);
    else
        walkAgent.ChangeState(&Alien4LegTank::State_Walk);
}

// Shared body of the walk and turn states: entry starts the clip, and each later step waits for it
// to finish. New movement input therefore takes effect only between clips. An uninitialised
// controller counts as finished, since waiting for it would hold the machine in this state.
void Alien4LegTank::EnterClip(int32_t phase, int32_t animation) {
    if (phase == 0) {
        PlayMainAnimation(animation, clipSpeed);
    } else if (phase == 1) {
        const xgl::anm::CASController& controller = model.Controller();
        if (!controller.IsInitialized() || controller.IsFinished(mainLayer))
            walkAgent.ChangeState(&Alien4LegTank::State_Control);
    }
}

void Alien4LegTank::State_Walk(int32_t phase, void*, void*) { EnterClip(phase, animWalk); }
void Alien4LegTank::State_TurnL(int32_t phase, void*, void*) { EnterClip(phase, animTurnL); }
void Alien4LegTank::State_TurnLL(int32_t phase, void*, void*) { EnterClip(phase, animTurnLL); }
void Alien4LegTank::State_TurnR(int32_t phase, void*, void*) { EnterClip(phase, animTurnR); }
void Alien4LegTank::State_TurnRR(int32_t phase, void*, void*) { EnterClip(phase, animTurnRR); }

// ---- Leg IK ----

void Alien4LegTank::UpdateLegIk() {
    Matrix world = GetWorld();
    float height = world.m[3][1];
    // The rays span a range around the body's height, not the foot's, so all legs search the same
    // band of ground however high the clip lifts them.
    const float top = height + kLegRayUp;
    const float bottom = height - kLegRayDown;
    xgl::anm::CASController& controller = model.Controller();
    std::vector<tpm::InstanceNode>& nodes = model.Nodes().nodes;
    bool anyHit = false;
    float lowest = 0.0f;
    legHits = 0;
    for (LegIk& leg : legs) {
        if (leg.node < 0 || static_cast<size_t>(leg.node) >= nodes.size()) continue;
        const Matrix& foot = nodes[static_cast<size_t>(leg.node)].world;
        const Vector p = foot.GetRow(3);
        float target = 0.0f;
        const float fraction =
            leg.phantom ? walkers::CastFootRay(*leg.phantom, p.x, p.z, top, bottom, kLegRayFilter) : -1.0f;
        if (fraction >= 0.0f) {
            // The fraction runs from 0 at the top to 1 at the bottom: with top 30 and bottom -10,
            // a fraction of 0.25 is a height of 20.
            const float h = top + (bottom - top) * fraction;
            // The first hit has to replace the initial 0, which is not a measured height and would
            // win over ground above zero.
            lowest = anyHit ? std::min(lowest, h) : h;
            anyHit = true;
            ++legHits;
            // The offset is taken from the posed foot; a leg that hits nothing keeps a target of
            // 0, so its correction fades out.
            target = h - p.y;
        }
        // Closes a fixed share of the gap each step, so a ledge does not make the foot jump.
        leg.smoothedOffset += (target - leg.smoothedOffset) * kFootSmoothing;
        if (xgl::anm::CASController::Variable* variable = controller.GetVariable(leg.variable)) {
            variable->matrix = foot;
            // The foot keeps its rotation and its place in x and z; only its height is corrected
            // before the controller gets the matrix.
            variable->matrix.SetRow(3, {p.x, p.y + leg.smoothedOffset, p.z, p.w});
            variable->matrixSet = 1;
        }
    }
    // The body eases towards the lowest ground found, which keeps the lowest foot within reach on
    // a slope. If no leg finds ground, it sinks by a constant amount each step.
    if (anyHit)
        height += (lowest - height) * kBodyFollow;
    else
        height -= kFallPerStep;
    world.m[3][1] = height;
    SetWorld(world);
}

// ---- Moving collisions ----

void Alien4LegTank::SetupMovingCollisions(const tpk::TpoValue* names) {
    const int32_t count = names ? names->GetArrayCount() : 0;
    movingCollisions.clear();
    // One slot per name, including names that cannot be resolved: those get no phantom, and
    // UpdateMovingCollisions skips them.
    movingCollisions = std::vector<MovingCollision>(static_cast<size_t>(std::max(count, 0)));
    pal::physics::World* world = SceneWorld();
    for (int32_t i = 0; i < count; ++i) {
        MovingCollision& sphere = movingCollisions[static_cast<size_t>(i)];
        const tpk::TpoValue* element = names->GetElement(i);
        const char16_t* name = element ? element->GetString() : nullptr;
        if (!name || !model.GetMabEntry(&sphere.locator, name) || !sphere.locator.IsValid()) {
            tpk::DebugPrint(u"Alien4LegTank::SetupMovingCollisions( not found : %ls)\n", name ? name : u"(null)");
            continue;
        }
        // The locator's word holds the bits of a float, so they are copied rather than converted
        // as a number. Infinite, NaN and negative values become 0, which keeps the box from
        // turning inside out.
        std::memcpy(&sphere.radius, &sphere.locator.locator->word16, sizeof(float));
        if (!std::isfinite(sphere.radius) || sphere.radius < 0.0f) sphere.radius = 0.0f;
        Matrix at;
        sphere.locator.GetWorldMatrix(at);
        sphere.hit.Reset();
        sphere.hit.attacker = tpk::ut::WeakPtr<xgs::game::SceneObject>(LockSelf());
        // The hit carries an amount of 0; the push comes from the direction filled in at each
        // query.
        sphere.hit.amount = 0.0f;
        sphere.hit.flags = kShoveFlags;
        SetSingle(sphere.hit.parts, RefPair{});
        // Starting from the locator's present place keeps the first update from seeing a false
        // jump from the origin.
        sphere.centre = at.GetRow(3);
        if (sphere.phantom) {
            if (pal::physics::World* old = sphere.phantom->GetWorld()) old->RemovePhantom(sphere.phantom.Get());
        }
        sphere.phantom = pal::physics::AabbPhantom::Create(BoxAround(sphere.centre, sphere.radius), kMovingCollisionFilter);
        // Without a physics world the phantom exists but is not registered; one that already
        // belongs to a world is not added twice.
        if (world && sphere.phantom && !sphere.phantom->GetWorld()) world->AddPhantom(sphere.phantom.Get());
    }
}

void Alien4LegTank::UpdateMovingCollisions() {
    for (MovingCollision& sphere : movingCollisions) {
        if (!sphere.locator.IsValid() || !sphere.phantom) continue;
        Matrix at;
        sphere.locator.GetWorldMatrix(at);
        const Vector next = at.GetRow(3);
        const float reach = sphere.radius * kMoveShare;
        // The distance is measured from the place of the last query, since centre changes only
        // after this test. Slow movement therefore adds up until it passes the limit, while a
        // sphere at rest costs no query. A radius of 0 makes the limit 0, so such a sphere is
        // queried every step.
        if (tpk::mt::Vec3LengthSq(tpk::mt::Vec3Sub(next, sphere.centre)) < reach * reach) continue;
        const Vector previous = sphere.centre;
        sphere.centre = next;
        // The box has to move before the query, which is made with this phantom.
        sphere.phantom->SetAabb(BoxAround(next, sphere.radius));
        sphere.hit.position = next;
        sphere.hit.radius = sphere.radius;
        sphere.hit.attackerTeam = team;
        // Taken as previous minus next and not normalised: a move from x = 2 to x = 5 gives -3
        // times kPushScale, and a faster limb gives a longer vector.
        sphere.hit.direction = {(previous.x - next.x) * kPushScale, (previous.y - next.y) * kPushScale,
                                (previous.z - next.z) * kPushScale, previous.w};
        ++sphere.queries;
        hit_query::ShapeQueryDamage(sphere.hit, *sphere.phantom);
    }
}

// ---- Stomp ----

void Alien4LegTank::AnmEvent_Blow(const tpk::TpoDocument* parameters, const xgl::anm::EventInfo*) {
    // The event names the node that lands, so one handler can serve different feet. A missing name
    // or node cancels the whole stomp, blast included.
    const char16_t* name = parameters ? parameters->GetString(u"node") : nullptr;
    tpm::InstanceNode* node = name ? model.Nodes().FindNode(name) : nullptr;
    if (!node) {
        tpk::DebugPrint(u"Alien4LegTank::AnmEvent_Blow( node not found. %ls)\n", name ? name : u"");
        return;
    }
    // The drop is along the node's own -y, so a tilted foot shifts the point sideways too; w = 1
    // brings in the node's position.
    const Vector at = Vector::Transform({0.0f, -kStompDrop, 0.0f, 1.0f}, node->world);
    if (EffectGenUtil* effects = EffectGenUtil::GetInstance()) effects->SpawnDirt(at, {0.0f, 1.0f, 0.0f, 0.0f}, kStompDirt);
    EffectGenUtil::ShakeCameras(at, kStompShake, kStompShakeScale);
    // The stomp reports team 1 whatever the tank's team, unlike the moving spheres, which report
    // the current one.
    stomp.attackerTeam = 1;
    stomp.position = at;
    hit_query::SphereDamage(stomp, nullptr, nullptr, stomp.radius, kStompQueryFilter);
    ++stomps;
    PlaySoundAt(kStepSound, at);
}
