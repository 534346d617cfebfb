/*
 * Flies a view by pad from a position and pitch and yaw angles, from which the matrix is rebuilt
 * each step. A step reads the inputs, changes the lens and angles, moves, builds the matrix, and
 * only then fires or traces and settles the pause for the next step. The position has two masters:
 * while the scene runs the character body leads and the camera follows it, while it is paused the
 * camera leads and drags the body along. Code that sets the position must therefore set the body's
 * too. The pause itself is one bit in flags shared with the rest of the scene.
 */
#include "game/objects/cameras/FreeViewCamera.h"

#include <algorithm>
#include <cmath>

#include "animation_physics/physics/HitQuery.h"
#include "animation_physics/physics/PhysicsCommon.h"
#include "animation_physics/physics/PhysicsWorld.h"
#include "base/text/DebugPrint.h"
#include "framework/scene/System.h"
#include "platform/physics/Character.h"
#include "platform/physics/World.h"

namespace mt = tpk::mt;
namespace ph = pal::physics;

// The order must match the Input enum: the constructor binds entry i to binding i, and the enum
// values index the bindings afterwards.
const char16_t* const FreeViewCamera::kInputNames[kInputCount] = {
    u"LeftStickX", u"LeftStickY", u"RightStickX",  u"RightStickY", u"Start",     u"Up",
    u"Down",       u"A",          u"X",            u"Y",           u"B",         u"LeftTrigger",
    u"RightTrigger", u"LeftThumb", u"RightThumb",  u"LB",          u"RB",        u"Back",
};

namespace {

// Shared by every free camera; a later registration replaces the earlier one, and null turns
// rockets off.
FreeViewCamera::RocketLauncher g_rocketLauncher = nullptr;

ph::World* SceneWorld() {
    xgs::game::PhysicsWorld* holder = xgs::game::PhysicsWorld::GetScene();
    return holder ? holder->GetWorld() : nullptr;
}

// Writes every point it is given to the trace.
class CdPointPinter : public ph::CdPointCollector {
public:
    void AddCdPoint(const ph::CdPoint& point) override {
        tpk::DebugPrint(u"pos:%ls nrm:%ls\n", mt::VectorToString(xgs::havok::FromPhysics(point.position)).c_str(),
                        mt::VectorToString(xgs::havok::FromPhysics(point.normal)).c_str());
    }
};

}  // namespace

void FreeViewCamera::SetRocketLauncher(RocketLauncher launcher) { g_rocketLauncher = launcher; }

// Subtracting the dead zone before scaling makes the output start from 0 at its edge instead of
// jumping. A push of 0.54 gives (0.54 - 0.08) * 1.0869565 = 0.5, with the sign of the input. The
// negated test also turns NaN into 0.
float FreeViewCamera::ShapeStick(float value) {
    const float magnitude = std::fabs(value);
    if (!(magnitude > kStickDeadZone)) return 0.0f;
    return std::copysign((magnitude - kStickDeadZone) * kStickScale, value);
}

FreeViewCamera::FreeViewCamera(InitParam& param) : GameCameraBase(param), m_padIndex(param.padIndex) {
    if (xgs::controller::System* controllers = xgs::controller::System::GetInstance()) {
        for (int32_t i = 0; i < kInputCount; ++i) controllers->BindInput(m_bindings[i], m_padIndex, kInputNames[i]);
    }
    // Only the direction of the start matrix is kept; any tilt about the viewing axis is dropped.
    const mt::Vector angles = mt::DirectionToPitchYaw(param.world.GetRow(2));
    m_pitch = angles.x;
    m_yaw = angles.y;
    m_roll = 0.0f;
    m_position = param.world.GetRow(3);
    m_position.w = 1.0f;
    // Needs the position set above, because the phantom's box is placed there.
    ResetProbePhantom(kProbeFilterInfo);

    ph::CharacterInfo info;
    info.collisionFilterInfo = kCollidingFilterInfo;
    // The end points lie 0.5 apart and the radius adds 0.25 at both ends, so the capsule is 1 unit
    // tall and 0.5 wide, centred on the eye.
    info.shape = ph::CreateCapsuleShape({0.0f, -0.25f, 0.0f, 0.0f}, {0.0f, 0.25f, 0.0f, 0.0f}, 0.25f);
    info.position = xgs::havok::ToPhysics(m_position);
    info.mass = 100.0f;
    info.friction = 0.0f;
    info.up = {0.0f, 1.0f, 0.0f, 0.0f};
    info.maxSlope = 0.7853982f;
    info.supportDistance = 0.1f;
    if (m_body.Create(xgs::game::PhysicsWorld::GetScene(), info)) {
        // The camera flies: gravity would pull it down by a little every
        // step although it was asked to stand still.
        m_body.GetRigidBody()->SetGravityFactor(0.0f);
        m_lastMotionType = m_body.GetRigidBody()->GetMotionType();
    }
    SetPaused(true);
    m_body.SetFilterInfo(kPassingFilterInfo);
    m_probeSphere = ph::CreateSphereShape(kDiagnosticRadius);
    fov = kDefaultFov;
    BuildMatrix(false);
}

FreeViewCamera::~FreeViewCamera() {
    if (m_probePhantom) {
        // The world is asked of the phantom rather than of the scene, so it leaves the one it was
        // added to, and does so before the camera's reference goes.
        if (ph::World* world = m_probePhantom->GetWorld()) world->RemovePhantom(m_probePhantom.Get());
        m_probePhantom.Release();
    }
    m_probeSphere.Release();
    m_body.Release();
}

void FreeViewCamera::ResetProbePhantom(uint32_t filterInfo) {
    if (m_probePhantom) {
        if (ph::World* world = m_probePhantom->GetWorld()) world->RemovePhantom(m_probePhantom.Get());
        m_probePhantom.Release();
    }
    const ph::Vector4 at = xgs::havok::ToPhysics(m_position);
    m_probePhantom = ph::AabbPhantom::Create({at, at}, filterInfo);
    if (ph::World* world = SceneWorld(); world && m_probePhantom) world->AddPhantom(m_probePhantom.Get());
}

void FreeViewCamera::SetPaused(bool paused) {
    m_paused = paused;
    xgs::game::System* system = xgs::game::System::GetInstance();
    if (!system) return;
    // Other bits may hold the scene paused for other reasons, so only this camera's bit is
    // changed. Clearing it need not resume the scene.
    const uint32_t flags = system->GetPauseFlags();
    // SetPauseFlags tells the scene's callbacks when the paused state flips.
    system->SetPauseFlags(paused ? (flags | kPauseBit) : (flags & ~kPauseBit));
}

void FreeViewCamera::BuildMatrix(bool withShake) {
    mt::Matrix world = mt::kIdentityMatrix;
    const float c = std::cos(m_roll), s = std::sin(m_roll);
    world.SetRow(0, {c, s, 0.0f, 0.0f});
    world.SetRow(1, {-s, c, 0.0f, 0.0f});
    mt::Matrix::RotateX(world, m_pitch);
    mt::Matrix::RotateY(world, m_yaw);
    // The shake goes on the left, so it acts in the camera's own axes whichever way the camera
    // faces. The position row is written last, which makes all the rotations turn the camera in
    // place.
    if (withShake) mt::Mat33Multiply(world, m_shakeRotation, world);
    world.SetRow(3, {m_position.x, m_position.y, m_position.z, 1.0f});
    SetWorld(world);
}

void FreeViewCamera::OnUpdate(const xgs::game::UpdateContext& step) {
    GameCameraBase::Update(step);
    for (auto& binding : m_bindings) binding.Update(1);
    auto held = [this](Input i) { return m_bindings[i].held != 0; };
    auto pressed = [this](Input i) { return m_bindings[i].pressed != 0; };
    auto value = [this](Input i) { return m_bindings[i].value; };
    ph::RigidBody* body = m_body.GetRigidBody();

    // Either thumb button may be held first; the press of the second triggers the reset. The body
    // goes to the origin too, or the physics branch below would read its old position back in this
    // same step.
    if ((held(kLeftThumb) && pressed(kRightThumb)) || (held(kRightThumb) && pressed(kLeftThumb))) {
        m_position = {0.0f, 0.0f, 0.0f, 1.0f};
        m_pitch = m_yaw = m_roll = 0.0f;
        fov = kDefaultFov;
        if (body) body->SetPosition({0.0f, 0.0f, 0.0f, 1.0f});
    }

    if (pressed(kA)) {
        m_collides = !m_collides;
        m_body.SetFilterInfo(m_collides ? kCollidingFilterInfo : kPassingFilterInfo);
    }

    if (held(kRB) && held(kLB)) {
        fov = kDefaultFov;
    } else {
        // The zoom step shrinks with the lens: with one button at full value it is about 0.011 at
        // a field of view of 1.0 and 0.001 at 0.1. The clamp keeps half the angle between 0 and 1
        // radian, where the tangent stays positive and finite for the division and scaling here.
        fov += (value(kLB) - value(kRB)) * std::tan(fov * 0.5f) * 0.02f;
        fov = std::clamp(fov, kMinFov, kMaxFov);
    }

    // Turning slows with the zoom so the picture moves alike at any lens.
    const float turn = std::tan(fov * 0.5f) * 0.1f / std::tan(baseFov * 0.5f);
    // Taken before the stick turns it, so the move follows the heading of the picture shown so
    // far.
    const float yaw = m_yaw;
    m_pitch += ShapeStick(value(kRightStickY)) * turn;
    m_yaw -= ShapeStick(value(kRightStickX)) * turn;
    m_pitch = std::clamp(m_pitch, -kMaxPitch, kMaxPitch);

    const float a = -ShapeStick(value(kLeftStickX));
    const float b = -ShapeStick(value(kLeftStickY));
    const float speed = held(kX) ? kFastMove : kSlowMove;
    // The sticks' move is rotated by yaw alone, so looking up or down does not tilt or slow it;
    // height comes from the triggers. At 60 steps a second the two speeds make 15 and 90 units per
    // second.
    const mt::Vector move{(a * std::cos(yaw) + b * std::sin(yaw)) * speed,
                          (value(kRightTrigger) - value(kLeftTrigger)) * speed,
                          (-a * std::sin(yaw) + b * std::cos(yaw)) * speed, 0.0f};

    xgs::game::System* system = xgs::game::System::GetInstance();
    const bool scenePaused = system && system->IsPaused();
    if (body && body->GetMotionType() == ph::MotionType::Character && !scenePaused) {
        // The move is per step and the body wants a velocity, hence the factor 60. Reading the
        // position back lets scenery that stops the body stop the camera.
        m_body.GetCharacter()->SetLinearVelocity(xgs::havok::ToPhysics(mt::Vec3Scale(move, 60.0f)), step.elapsed);
        m_position = xgs::havok::FromPhysics(body->GetPosition());
        m_position.w = 1.0f;
    } else {
        m_position = mt::Vec3Add(m_position, move);
        m_position.w = 1.0f;
        if (body) {
            body->SetPosition(xgs::havok::ToPhysics(m_position));
            // The physics branch above runs only for a Character body, so the type is restored
            // here; otherwise the camera would stay on direct movement after the scene resumes.
            if (body->GetMotionType() != ph::MotionType::Character) body->SetMotionType(ph::MotionType::Character);
        }
    }
    if (body) m_lastMotionType = body->GetMotionType();

    BuildMatrix(true);

    // Comes after BuildMatrix so a rocket leaves from this step's matrix, shake included.
    if (pressed(kY)) {
        if (held(kB)) TraceContactPoints();
        else FireRocket();
    }

    // Back while paused lifts the pause for this step and the next brings it
    // back: exactly one step runs (and one every 2 while Back is held).
    if (m_bindings[kBack].repeat) m_stepRequest = true;
    // From a pause, Back clears m_paused and leaves the request set, so the next step toggles
    // again, pauses and drops the request. In a running scene the first toggle already pauses and
    // clears the request, so Back then acts as a plain pause.
    if (pressed(kStart) || m_stepRequest) {
        m_paused = !m_paused;
        if (m_paused) m_stepRequest = false;
    }
    // Written every step, not just on a change, so the bit returns if something else cleared it,
    // such as OnDeactivate before the camera is used again.
    SetPaused(m_paused);
}

void FreeViewCamera::TraceContactPoints() const {
    hit_query::TargetCollector nearby;
    nearby.filterWord = kCollidingFilterInfo;
    const mt::Vector extent{kDiagnosticRadius, kDiagnosticRadius, kDiagnosticRadius, 0.0f};
    // Equal start and end points test the box in place instead of sweeping it. This gathers the
    // candidates; the sphere of the same radius then gives the actual contact points.
    if (!hit_query::CastAabb(nearby, m_position, m_position, extent)) return;
    ph::Collidable probe;
    probe.shape = m_probeSphere.Get();
    probe.transform.translation = xgs::havok::ToPhysics(m_position);
    probe.filterInfo = kCollidingFilterInfo;
    CdPointPinter printer;
    hit_query::GetClosestPointsAgainstList(printer, nearby.hits, probe);
}

void FreeViewCamera::FireRocket() {
    if (!g_rocketLauncher) {
        tpk::DebugPrint("FreeViewCamera::FireRocket( no rocket launcher registered )\n");
        return;
    }
    g_rocketLauncher(GetWorld());
}

void FreeViewCamera::OnDeactivate() {
    StopFeedback();
    xgs::game::System* system = xgs::game::System::GetInstance();
    // The bit would outlast the camera's updates if left set. m_paused is kept, so a later update
    // applies it again.
    if (system) system->SetPauseFlags(system->GetPauseFlags() & ~kPauseBit);
}

bool FreeViewCamera::OnMessage(uint32_t code, void* data) {
    if (code != CameraMessage::FreeCameraPlace) return GameCameraBase::OnMessage(code, data);
    if (!data) return false;
    // The cast is unchecked: the sender must pass a pointer to a matrix. Its values are copied, so
    // it need only live through the call.
    const auto& place = *static_cast<const mt::Matrix*>(data);
    const mt::Vector angles = mt::DirectionToPitchYaw(place.GetRow(2));
    m_pitch = angles.x;
    m_yaw = angles.y;
    m_position = place.GetRow(3);
    m_position.w = 1.0f;
    if (ph::RigidBody* body = m_body.GetRigidBody()) body->SetPosition(xgs::havok::ToPhysics(m_position));
    // Built at once so the new place shows without waiting for an update; the shake joins in at
    // the next one.
    BuildMatrix(false);
    return true;
}

FreeViewCamera* CreateFreeViewCamera(const mt::Matrix& world, int32_t view, int32_t pad, bool matchPad) {
    if (view < 0 || view >= static_cast<int32_t>(xgs::game::SceneCamera::kViewCount) || pad < 0 || pad >= 4)
        return nullptr;
    xgs::game::System* system = xgs::game::System::GetInstance();
    if (!system) return nullptr;
    for (const auto& camera : system->GetViewCameras(static_cast<uint32_t>(view))) {
        const auto* existing = dynamic_cast<const FreeViewCamera*>(camera.Get());
        // With a camera for pad 1 in the view, a request for pad 2 succeeds when matchPad is set
        // and returns null when it is not.
        if (existing && (!matchPad || existing->GetPadIndex() == pad)) return nullptr;
    }
    FreeViewCamera::InitParam param;
    param.world = world;
    param.cell = system->GetCell();
    param.viewIndex = static_cast<uint32_t>(view);
    param.rect = system->GetView(static_cast<uint32_t>(view)).requested;
    param.padIndex = pad;
    auto* camera = new FreeViewCamera(param);
    system->RegisterView(param.self);
    return camera;
}
