// UfoRobo: construction, the update passes, the command record and the
// movement of both forms.
#include "game/enemies/flyers/ufo_robo/UfoRobo.h"

#include <algorithm>
#include <cmath>

#include "animation_physics/animation/ModelLocatorSet.h"
#include "animation_physics/physics/PhysicsCommon.h"
#include "animation_physics/physics/PhysicsWorld.h"
#include "base/data/Tpo.h"
#include "base/math/Matrix.h"
#include "base/math/Quaternion.h"
#include "base/math/Rotation.h"
#include "base/text/DebugPrint.h"
#include "framework/input/ControllerManager.h"
#include "game/enemies/walkers/WalkerBody.h"

using tpk::mt::Matrix;
using tpk::mt::Vector;
using ufo_robo::kPi;
namespace ph = pal::physics;

// Returns null when the array, the entry or a string type is missing, so callers have to test the
// result.
const char16_t* ufo_robo::ElementString(const tpk::TpoValue* array, int32_t index) {
    const tpk::TpoValue* e = array ? array->GetElement(index) : nullptr;
    return e && e->Is(tpk::TpoValueType::String) ? e->GetString() : nullptr;
}

namespace {

// The player record's entries the robot reads.
constexpr int32_t kLeftStickX = 0, kLeftStickY = 1, kRightStickX = 2, kRightStickY = 3;
constexpr int32_t kButtonA = 6, kButtonB = 7, kButtonX = 8, kButtonY = 9;
constexpr int32_t kLeftTrigger = 10, kRightTrigger = 11, kButtonLB = 12, kButtonRB = 13;

// Null when there is no scene physics world; the constructor hands the result straight to the
// body's creation.
ph::World* SceneWorld() {
    xgs::game::PhysicsWorld* holder = xgs::game::PhysicsWorld::GetScene();
    return holder ? holder->GetWorld() : nullptr;
}

// v turned about +Y by angle (the robot's local x is its left).
Vector TurnAboutY(const Vector& v, float angle) {
    // A right angle turns +Z into +X, which agrees with headings taken as atan2(x, z): heading 0
    // looks along +Z.
    const float c = std::cos(angle), s = std::sin(angle);
    return {v.x * c + v.z * s, v.y, -v.x * s + v.z * c, v.w};
}

}  // namespace

const char16_t* const UfoRobo::kClipNames[kClipCount] = {
    u"ship",      u"transform", u"stand",     u"fall",        u"fall_land",   u"walk_f_nl",
    u"walk_f_lr", u"walk_f_rl", u"walk_f_ln", u"walk_f_rn",   u"walk_b_nl",   u"walk_b_lr",
    u"walk_b_rl", u"walk_b_ln", u"walk_b_rn", u"side_step_l", u"side_step_r", u"turn_l45",
    u"turn_l90",  u"turn_l180", u"turn_r45",  u"turn_r90",    u"turn_r180"};

// Missing keys and parts are logged and construction goes on, so later code has to test for a
// missing body, sound or layer. The order matters: the model comes before the ragdoll, muzzles and
// smoke that are set up on it, and the action table before the first ChangeAction.
UfoRobo::UfoRobo(InitParam& param) : GameObjectBase(param) {
    // -1 marks a clip that has not been found.
    for (int32_t& c : clips) c = -1;
    EnableUpdates(UpdateFlags::SafeUpdate | UpdateFlags::PreUpdate | UpdateFlags::Update);
    flags |= GameObjectFlags::Big;
    const tpk::TpoDocument document = GetParameterDocument();
    for (const char16_t* key : {kKeyAnimationModel, kKeyRagdoll, kKeyMaterialAnimation, kKeyIkControl, kKeySmallMuzzles,
                                kKeyMiddleMuzzles, kKeyLargeMuzzles, kKeyAttackTable, kKeySeTable})
        if (!document.FindValue(key)) tpk::DebugPrint(u"UfoRobo::UfoRobo( missing key : %ls)\n", key);

    if (!model.CreateFromParameter(GetWorld(), document, kKeyAnimationModel, AnimationModel::kFlagOcclusion))
        tpk::DebugPrint(u"UfoRobo::UfoRobo( no model : %ls)\n", kKeyAnimationModel);
    // The root node takes the object's placement and passes it down, so that what is set up on the
    // model below starts from placed nodes rather than from the origin.
    if (!model.Nodes().nodes.empty()) {
        model.Nodes().nodes[0].world = GetWorld();
        model.Nodes().UpdateWorldMatrices(0);
    }
    // The animation set "globalSRT" is the main layer's motion node, which
    // SetupAnimations selects; it is no clip to play.
    SetupAnimations(document);

    if (ragdoll.Initialize(&model, document.FindValue(kKeyRagdoll), RagdollController::kModeKeyframed, nullptr, this)) {
        // The wreck falls faster than the world's gravity would drop it.
        std::vector<ph::RigidBody*> parts;
        for (size_t i = 0; i < ragdoll.GetBodyCount(); ++i)
            if (ph::RigidBody* part = ragdoll.GetBody(i).rigidBody.Get()) {
                part->SetGravityFactor(kRagdollGravity);
                parts.push_back(part);
            }
        RagdollController::SetupContactSound(&contactSound, &ragdoll, document.FindValue(kKeyRagdollContact));
        if (!parts.empty()) contactDamage.AttachList(parts.data(), static_cast<uint32_t>(parts.size()), this, 2);
    } else {
        tpk::DebugPrint(u"UfoRobo::UfoRobo( no ragdoll : %ls)\n", kKeyRagdoll);
    }

    // The body of both forms: a weightless sphere steered by velocities.
    const Vector position = GetPosition();
    shape = ph::CreateSphereShape(kBodyRadius);
    if (shape) {
        ph::RigidBodyInfo info;
        ph::MassProperties mass;
        // The inertia is computed for a mass of 1 and must stay in agreement with m_mass below.
        ph::ComputeSphereMassProperties(kBodyRadius, 1.0f, mass);
        info.m_inertia[0] = mass.inertiaDiagonal.x;
        info.m_inertia[1] = mass.inertiaDiagonal.y;
        info.m_inertia[2] = mass.inertiaDiagonal.z;
        info.m_mass = 1.0f;
        info.m_shape = shape.Get();
        info.m_motionType = ph::MotionType::Dynamic;
        info.m_linearDamping = 0.0f;
        info.m_angularDamping = 0.0f;
        // The body gets no gravity from the world: the flying form hovers, and in the walking form
        // ProbeGround supplies the fall speed.
        info.m_gravityFactor = 0.0f;
        info.m_friction = 0.001f;
        info.m_restitution = 0.2f;
        info.m_collisionFilterInfo = kBodyFilter;
        tpk::mt::Quaternion q;
        tpk::mt::Quaternion::FromMatrix(q, GetWorld());
        info.SetPlacement(xgs::havok::ToPhysics(position), xgs::havok::ToPhysics(q));
        if (!flying.Create(SceneWorld(), info)) tpk::DebugPrint("UfoRobo::UfoRobo( no flying body )\n");
        if (ph::RigidBody* body = flying.GetBody()) AttachBody(*body);
    }
    bounds.Init(position, 5, 400.0f, -1000.0f, 1000.0f);

    // The sway: a rod of 10 hanging below the robot, damped, pulled down.
    sway.anchor = {position.x, 0.0f, position.z, 1.0f};
    // With current and previous equal the rod starts without any swing.
    sway.current = sway.previous = {position.x, -1.0f, position.z, 1.0f};
    sway.length = 10.0f;
    sway.inertia = 0.95f;
    sway.push = {0.0f, -0.04f, 0.0f, 0.0f};

    groups[kSmall].Setup(this, model, document.FindValue(kKeySmallMuzzles), kSmall);
    groups[kMiddle].Setup(this, model, document.FindValue(kKeyMiddleMuzzles), kMiddle);
    groups[kLarge].Setup(this, model, document.FindValue(kKeyLargeMuzzles), kLarge);
    // The genocide group fires from the large muzzles too, so it reads the same key as the group
    // above.
    groups[kGenocide].Setup(this, model, document.FindValue(kKeyLargeMuzzles), kGenocide);
    nodeTargets.Build(this, ModelLocatorSet(model), 0);

    const Vector forward = GetWorld().GetRow(2);
    // Takes the starting heading from the forward axis: +Z gives 0 and +X gives half of pi. A
    // forward axis pointing straight up or down has no heading, so 0 is used.
    heading = (forward.x == 0.0f && forward.z == 0.0f) ? 0.0f : std::atan2(forward.x, forward.z);
    bank = 0.0f;
    fallSpeed = 0.0f;
    grounded = false;
    // The probe joins the world with the walking form.
    probe = ph::AabbPhantom::Create({xgs::havok::ToPhysics(position), xgs::havok::ToPhysics(position)}, kProbeLayer);
    form = kFlying;
    attackTable = document.FindValue(kKeyAttackTable);

    SetupSounds(document);
    // The flight sound starts only if the first preset has a cue and a player exists, so
    // flightSound may stay null and is tested wherever it is used.
    if (!sePresets.presets.empty() && sePresets.presets[0].HasCue())
        if (xgl::anm::SoundPresetPlayer* player = xgl::anm::GetSoundPresetPlayer())
            flightSound = player->Play3D(sePresets.presets[0], position);
    SetupWeapons(10.0f);
    ModelNodeEffect::Settings smoke;
    smoke.m_scale = 4.0f;
    smoke.m_speed_scale = 1.0f;
    smoke.m_keep_when_dead = false;
    damageSmoke.Setup(this, &model, smoke);

    bodyAgent.Bind(&bodyRecord, this);
    // The table's order is the indices the peers send.
    bodyRecord.table.AddMethods<UfoRobo>(
        this, {&UfoRobo::ActionShip, &UfoRobo::ActionFireSmall, &UfoRobo::ActionFireMiddle, &UfoRobo::ActionFireBuster,
               &UfoRobo::ActionTransform, &UfoRobo::ActionFall, &UfoRobo::ActionLand, &UfoRobo::ActionWalkIdle,
               &UfoRobo::ActionStep, &UfoRobo::ActionAttack, &UfoRobo::ActionDown, &UfoRobo::ActionWreck});
    // The first action can be chosen only after the table above is filled, because ChangeAction
    // refers to a method registered there.
    ChangeAction(&UfoRobo::ActionShip);
    command.Clear();
    if (Online()) InitOnline();
}

// The weapon groups are forced idle while the model and bodies still exist. Contact hits are
// cleared before the ragdoll is released, since its bodies are the ones attached to contactDamage.
UfoRobo::~UfoRobo() {
    for (FireControl& g : groups) g.ForceIdle();
    if (flightSound) flightSound->Stop();
    if (deathSound) deathSound->Stop();
    nodeTargets.entries.clear();
    contactDamage.hits.Clear();
    walkers::DropFootPhantom(probe);
    ragdoll.Release();
}

// ---- Commands ----

int32_t UfoRobo::StickTurnStep(float x, float y) {
    if (!(x * x + y * y > kStickTurnDeadZone)) return 0;
    float angle = std::atan2(-x, -y);
    if (angle > kPi) angle -= 2.0f * kPi;
    if (angle < -kPi) angle += 2.0f * kPi;
    return static_cast<int32_t>(angle * 3.5f / kPi);
}

UfoRoboCommand UfoRobo::CommandFromPad(const xgs::ControllerManager::PlayerInput& input) {
    const auto& a = input.axes;
    UfoRoboCommand c;
    Vector move{a[kLeftStickX].value * kMoveScale, (a[kLeftTrigger].value - a[kRightTrigger].value) * kMoveScale,
                a[kLeftStickY].value * kMoveScale, 0.0f};
    // The length is limited before the speed is applied, so moving along several axes at once is
    // no faster than along one: a scaled (1, 0, 1) becomes about (0.71, 0, 0.71).
    tpk::mt::Vec3ClampLength(move, 1.0f);
    c.move = {move.x * kMoveSpeed, move.y * kMoveSpeed, move.z * kMoveSpeed, 1.0f};
    c.yawRate = a[kRightStickX].value * kYawScale;
    c.turnStep = StickTurnStep(a[kRightStickX].value, a[kRightStickY].value);
    c.transform = a[kButtonRB].held != 0;
    c.fireSmall = a[kButtonA].held != 0;
    c.fireMiddle = a[kButtonB].held != 0;
    c.fireLarge = a[kButtonX].held != 0;
    // The last held of the list wins.
    const int32_t order[] = {kButtonRB, kButtonLB, kRightTrigger, kLeftTrigger, kButtonA, kButtonB, kButtonX, kButtonY};
    // attackIndex is the position in the list above, not the axis number. Holding RB and A
    // together gives 4, the place of A. With nothing held it keeps its default. The count 8 must
    // match the length of the list.
    for (int32_t i = 0; i < 8; ++i)
        if (a[order[i]].held) c.attackIndex = i;
    return c;
}

// The pad comes first. Without one the command is left as it stands while the AI update is on, and
// cleared when neither is there to drive the robot. The hold flag is tested last so that it
// overrides every source.
void UfoRobo::ReadCommand() {
    if (playerInput) {
        if (!encountered) Encount();
        command = CommandFromPad(*playerInput);
    } else if (!(GetAppliedFlags() & UpdateFlags::AiUpdate)) {
        command.Clear();
    }
    if (actionFlags & kHoldCommands) command.Clear();
}

// The bank leans opposite in sign to the yaw rate, 30 times as large: a rate of 0.01 asks for
// -0.3, within the limit.
float UfoRobo::BankTarget(float yawRate) { return std::clamp(yawRate * 0.5f * -60.0f, -kMaxBank, kMaxBank); }

// Rows 0, 1 and 2 are left, up and forward. Bank mixes only the first two: with heading 0 and a
// bank of a right angle, left becomes (0, 1, 0) and up becomes (-1, 0, 0). The position row stays
// zero and is for the caller to set.
Matrix UfoRobo::Orientation(float h, float b) {
    // The bank rolls the robot about its forward axis, then the heading turns it about +Y.
    const float ch = std::cos(h), sh = std::sin(h), cb = std::cos(b), sb = std::sin(b);
    const Vector left{ch, 0.0f, -sh, 0.0f}, up{0.0f, 1.0f, 0.0f, 0.0f}, forward{sh, 0.0f, ch, 0.0f};
    Matrix m = tpk::mt::kIdentityMatrix;
    m.SetRow(0, {left.x * cb + up.x * sb, left.y * cb + up.y * sb, left.z * cb + up.z * sb, 0.0f});
    m.SetRow(1, {-left.x * sb + up.x * cb, -left.y * sb + up.y * cb, -left.z * sb + up.z * cb, 0.0f});
    m.SetRow(2, forward);
    return m;
}

// ---- Passes ----

void UfoRobo::SafeUpdate() {
    damageSmoke.SetMatrices();
    model.UpdateTransform();
}

// Sets v to the velocity that puts the walking robot on the ground, or makes it fall when there is
// none. v.y is a distance for one step until the last line scales it by 60 to a speed per second.
// A missing probe counts as no ground.
void UfoRobo::ProbeGround(const Vector& p, Vector& v) {
    const float top = p.y + 100.0f;
    // While grounded the ray reaches 1 below the feet, so small steps down keep contact instead of
    // starting a fall.
    const float bottom = grounded ? p.y - 1.0f : p.y;
    const float fraction = probe ? walkers::CastFootRay(*probe, p.x, p.z, top, bottom, kProbeLayer) : -1.0f;
    if (fraction >= 0.0f) {
        fallSpeed = 0.0f;
        // The fraction gives the height of the hit. Grounded at y = 10 with ground at 9.5, the ray
        // runs from 110 to 9, the fraction is 100.5 / 101 and v.y is -0.5, which becomes -30
        // below.
        v = {0.0f, top + (bottom - top) * fraction - p.y, 0.0f, 1.0f};
        grounded = true;
    } else {
        fallSpeed -= kFallPerStep;
        grounded = false;
    }
    v.y = (fallSpeed + v.y) * 60.0f;
}

// The clip's motion for one step is scaled to a speed per second and added in the robot's own
// frame, so this has to run before DriveBody turns v into the world. The rotation goes straight
// into heading.
void UfoRobo::AddRootMotion(Vector& v) {
    const xgl::anm::CASController::Layer* layer = model.Controller().GetLayer(mainLayer);
    if (!layer || !layer->motionValid) return;
    v.x += layer->motionTranslation.x * 60.0f;
    v.y += layer->motionTranslation.y * 60.0f;
    v.z += layer->motionTranslation.z * 60.0f;
    const tpk::mt::Quaternion& q = layer->motionRotation;
    // w is the cosine of half the angle: 0.966 gives about 30 degrees. Rounding can push w past 1,
    // where acos has no result, so that case counts as no turn. The sign of q.y gives the
    // direction.
    const float turn = std::fabs(q.w) >= 1.0f ? 0.0f : 2.0f * std::acos(q.w);
    heading += q.y > 0.0f ? turn : -turn;
}

// The walking form moves along stepAngle rather than heading and takes its velocity at once. The
// flying form moves along its heading and blends toward the wanted velocity.
void UfoRobo::DriveBody(const Vector& v) {
    ph::RigidBody* body = flying.GetBody();
    if (!body) return;
    body->Activate();
    if (form == kWalking) {
        const Vector w = TurnAboutY(v, stepAngle);
        body->SetLinearVelocity({w.x, w.y, w.z, 0.0f});
    } else {
        Vector w = TurnAboutY(v, heading);
        // A copy steers toward where its authority was last seen.
        if (IsRemoteCopy() && Online()) w = online.steering.Step(w, *this);
        flying.SetVelocityTowards(w, kFlyingBlend);
    }
}

// Reads the command, works out the velocity, drives the body, then builds the world matrix and
// steps the actions and animation. The command has to be read before anything uses it, and the
// actions run last so that they see this step's placement.
void UfoRobo::PreUpdate(const xgs::game::UpdateContext& context) {
    if (Online() && durability > 0.0f) UpdateOnline();
    ReadCommand();
    flying.Update();
    sway.UpdateFrame();

    // In the walking form v starts at zero and command.move is not used: the ground probe and the
    // clip's root motion supply all of it.
    Vector v{0.0f, 0.0f, 0.0f, 1.0f};
    if (form == kFlying) {
        heading += command.yawRate;
        v = command.move;
    }
    ph::RigidBody* body = flying.GetBody();
    Vector position = body ? xgs::havok::FromPhysics(body->GetPosition()) : GetPosition();
    position.w = 1.0f;
    if (form == kWalking) ProbeGround(position, v);
    AddRootMotion(v);
    velocityCommand = v;
    DriveBody(v);
    // The snapshot keeps the body's transform as it is in this pass; PoseModel takes its position
    // from it during Update.
    if (body)
        xgs::havok::TransformToMatrix(bodySnapshot, body->GetTransform());
    else
        bodySnapshot = GetWorld();

    // Each step closes the fraction kBankRate of the gap, so the bank eases in and out. Walking
    // pulls it back to level.
    bank += ((form == kWalking ? 0.0f : BankTarget(command.yawRate)) - bank) * kBankRate;
    Matrix world = Orientation(heading, bank);
    // Only x and z follow the robot, so sideways movement swings the rod and climbing does not. In
    // the walking form the anchor stays where it was last set.
    if (form == kFlying) sway.anchor = {position.x, 0.0f, position.z, 1.0f};
    Matrix swayTurn;
    Matrix::FromQuaternion(swayTurn, sway.TurnTowards({0.0f, -1.0f, 0.0f, 0.0f}, 0.5f));
    Matrix turned = tpk::mt::kIdentityMatrix;
    tpk::mt::Mat33Multiply(turned, world, swayTurn);
    turned.SetRow(3, position);
    SetWorld(turned);
    tpk::mt::Quaternion q;
    tpk::mt::Quaternion::FromMatrix(q, turned);
    if (form == kWalking)
        flying.TurnTowards(q, 1.0f, 1.0f);
    else
        flying.TurnTowards(q, 0.025f, 0.01f);

    // The controller is updated after AddRootMotion has run, so the body was moved by the motion
    // already in the layer, and the motion of this update is used on the next pass.
    StateMachine::Step(bodyRecord, context);
    xgl::anm::CASController& controller = model.Controller();
    if (controller.IsInitialized() && mainLayer >= 0) {
        controller.Update(1.0f);
        controller.ComputePose(mainLayer);
        controller.DispatchEvents();
    }
}

// Sets the root node from the object's rotation and the body's position, then carries it down to
// the other nodes. Update calls it more than once.
void UfoRobo::PoseModel() {
    tpm::ModelGpuData& nodes = model.Nodes();
    if (nodes.nodes.empty()) return;
    // The model stands where the body is, facing the robot's heading.
    Matrix world = GetWorld();
    world.SetRow(3, bodySnapshot.GetRow(3));
    nodes.nodes[0].world = world;
    nodes.UpdateWorldMatrices(0);
}

void UfoRobo::Update(const xgs::game::UpdateContext& context) {
    GameObjectBase::Update(context);
    --contactSound.cooldown;
    contactDamage.hits.SendDamage(nullptr, nullptr);
    ragdoll.Update();
    PoseModel();
    // Tracking is set before each group's update, which may use it. The groups from kLarge on do
    // not track, and kHoldTracking stops the others as well.
    for (int32_t g = 0; g < kGroupCount; ++g) {
        groups[g].trackingAllowed = g < kLarge && !(actionFlags & kHoldTracking);
        groups[g].Update();
    }
    // The root is set again so that foot IK and the clip commands start from it, whatever the
    // group updates did to the nodes.
    PoseModel();
    UpdateFootIk();
    xgl::anm::CASController& controller = model.Controller();
    if (controller.IsInitialized() && mainLayer >= 0) controller.RunClipCommands(mainLayer);
    ragdoll.ApplyAnimationPose();
    nodeTargets.Update();
    const Vector position = GetPosition();
    if (flightSound) flightSound->SetPosition(position);
    if (deathSound) deathSound->SetPosition(position);
    for (FireControl& g : groups) g.Step(context);
    materials.Update(context.stepsLeft, 1.0f);
    damageSmoke.Update();
    // The bounds are applied only while the robot is alive, and normally once per frame, on the
    // last step; flag 0x8 asks for every step.
    if (durability > 0.0f && (bounds.flags & 0x7) && (context.stepsLeft == 0 || (bounds.flags & 0x8))) {
        Vector corrected;
        // The correction moves the body, not the world matrix; the next PreUpdate reads the
        // position back from the body.
        if (bounds.Extend(corrected, position) != 0)
            if (ph::RigidBody* body = flying.GetBody()) body->SetPosition(xgs::havok::ToPhysics(corrected));
    }
}
