/*
 * Moves a camera that follows one scene object, and gathers and draws the markers laid over its
 * view. Each fixed step OnUpdate reads the object through the subject link, lets the current state
 * place the camera and then adds the shake. FollowState and RideState hand over to each other when
 * a seat view appears or ends, and both use a swept sphere to keep the eye out of walls. OnFrame
 * stores the camera matrix, the time and the overlay data; the draw functions project with that
 * stored matrix, so the markers and the matrix belong to the same moment.
 */
#include "game/objects/cameras/CharacterGhostCamera.h"

#include <algorithm>
#include <cmath>

#include "animation_physics/physics/PhysicsCommon.h"
#include "animation_physics/physics/PhysicsWorld.h"
#include "framework/input/PlayerOptions.h"
#include "game/effects/EmitterParts.h"
#include "game/objects/GameObjectBase.h"
#include "game/objects/TalkManager.h"
#include "game/objects/TeamManager.h"
#include "game/soldiers/weapons/WeaponBase.h"
#include "graphics/deferred/DrawUtility.h"
#include "platform/physics/World.h"

namespace mt = tpk::mt;
namespace ph = pal::physics;

namespace {

// Sets w to 1 so that the vector works as a translation row, whatever the arithmetic before it
// left there.
mt::Vector AsPoint(mt::Vector v) {
    v.w = 1.0f;
    return v;
}

// Strips the scale from the three axes, so that offsets taken through the matrix keep their length
// in world units. The translation row is not touched.
void NormalizeAxes(mt::Matrix& m) {
    for (int r = 0; r < 3; ++r) {
        mt::Vector axis = m.GetRow(r);
        mt::Vec3Normalize(axis);
        m.m[r][0] = axis.x;
        m.m[r][1] = axis.y;
        m.m[r][2] = axis.z;
    }
}

// Keeps the closest contact with a body; phantoms (other cameras' probes,
// water volumes) sense, they do not stop a camera.
class BodyContactCollector : public ph::ClosestCdPointCollector {
public:
    // Phantoms are dropped before the base class compares distances; otherwise a nearer phantom
    // would hide the wall behind it.
    void AddCdPoint(const ph::CdPoint& point) override {
        if (point.objectB && point.objectB->IsPhantom()) return;
        ClosestCdPointCollector::AddCdPoint(point);
    }
};

// A negative index means no player, and every option then reads as off without asking the options
// source.
bool OptionOn(uint8_t (xgs::controller::PlayerOptionsSource::*option)(int32_t), int32_t player) {
    if (player < 0) return false;
    return (xgs::controller::GetPlayerOptions().*option)(player) != 0;
}

}  // namespace

// ---- the probe ----

void CameraProbe::Create(float radius, const mt::Vector& position) {
    // Calling this again replaces the old sphere and phantom, so the radius can be changed.
    Release();
    m_radius = radius;
    m_sphere = ph::CreateSphereShape(radius);
    if (!m_sphere) return;
    ph::Transform placement;
    placement.translation = {position.x, position.y, position.z, 1.0f};
    m_phantom = ph::ShapePhantom::Create(m_sphere.Get(), placement, kFilterInfo);
    xgs::game::PhysicsWorld* holder = xgs::game::PhysicsWorld::GetScene();
    ph::World* world = holder ? holder->GetWorld() : nullptr;
    // Without a scene world the phantom stays outside any world; Cast then reports no hit and the
    // camera moves unhindered.
    if (m_phantom && world && !m_phantom->GetWorld()) world->AddPhantom(m_phantom.Get());
}

void CameraProbe::Release() {
    // The phantom leaves its world before the reference is dropped, and the shape it was built on
    // goes last.
    if (m_phantom) {
        if (ph::World* world = m_phantom->GetWorld()) world->RemovePhantom(m_phantom.Get());
        m_phantom.Release();
    }
    m_sphere.Release();
}

// Sweeps the sphere from `from` to `to` and gives the closest body contact. Although const, it
// moves the shared phantom to the start. On false `point` and `normal` are not written.
bool CameraProbe::Cast(const mt::Vector& from, const mt::Vector& to, mt::Vector& point, mt::Vector& normal) const {
    if (!m_phantom) return false;
    m_phantom->SetPosition({from.x, from.y, from.z, 1.0f});
    const ph::World* world = m_phantom->GetWorld();
    if (!world) return false;
    ph::Collidable probe;
    probe.shape = m_sphere.Get();
    probe.transform.translation = {from.x, from.y, from.z, 1.0f};
    probe.filterInfo = m_phantom->GetCollisionFilterInfo();
    BodyContactCollector collector;
    world->LinearCast(probe, {to.x, to.y, to.z, 1.0f}, collector);
    if (!collector.HasHit()) return false;
    point = xgs::havok::FromPhysics(collector.GetHit().position);
    normal = xgs::havok::FromPhysics(collector.GetHit().normal);
    return true;
}

// Gives the place the sphere's centre can reach on the way to `to`. With a contact at z = 5, a
// normal of (0, 0, -1) and a radius of 0.5, the result lies at z = 4.5, so the camera stays one
// radius off the surface.
mt::Vector CameraProbe::Clear(const mt::Vector& from, const mt::Vector& to) const {
    mt::Vector point, normal;
    if (!Cast(from, to, point, normal)) return AsPoint(to);
    return AsPoint(mt::Vec3Add(point, mt::Vec3Scale(normal, m_radius)));
}

// ---- the camera ----

void CharacterGhostCamera::AngleFrame(mt::Matrix& out, float pitch, float yaw) {
    // Rows are the axes. Zero angles look along +Z, a yaw of pi/2 turns the Z axis to +X, and a
    // positive pitch tips it down: at pi/2 it is (0, -1, 0).
    const float cp = std::cos(pitch), sp = std::sin(pitch);
    const float cy = std::cos(yaw), sy = std::sin(yaw);
    out.SetRow(0, {cy, 0.0f, -sy, 0.0f});
    out.SetRow(1, {sy * sp, cp, cy * sp, 0.0f});
    out.SetRow(2, {sy * cp, -sp, cy * cp, 0.0f});
    out.SetRow(3, {0.0f, 0.0f, 0.0f, 1.0f});
}

CharacterGhostCamera::CharacterGhostCamera(InitParam& param) : GameCameraBase(param) {
    m_followed = param.object;
    // Seeds the matrix and the rig, so that the first step has a framing even if the object is
    // gone by then.
    if (xgs::game::SceneObjectHandle object = m_followed.Lock()) {
        m_followedMatrix = object->GetWorld();
        GetCameraSubjectLink().ReadFollowRig(*object, m_rig);
        m_followedIsSoldier = GetCameraSubjectLink().IsSoldier(*object);
    }
    m_probe.Create(kProbeRadius, GetWorld().GetRow(3));
    m_arcTexture = LoadOverlayTexture(u"Particle1_a.dds");
    m_targetMarkers.reserve(VehicleDraw::kReserve);
    ChangeState(&CharacterGhostCamera::FollowState);
}

CharacterGhostCamera::~CharacterGhostCamera() {
    if (m_arcTexture) m_arcTexture->Release();
    m_probe.Release();
    m_followed.Reset();
}

// The old state hears kLeave before the timers restart, and the new one hears kEnter after. When a
// state calls this from its own step, OnUpdate still counts that step afterwards, so the new state
// begins its first kStep with m_stateSteps at 1.
void CharacterGhostCamera::ChangeState(State next) {
    if (m_state) (this->*m_state)(kLeave);
    m_state = next;
    m_stateTime = 0.0f;
    m_stateSteps = 0;
    (this->*m_state)(kEnter);
}

// The player's option decides only for a live soldier with a player input; in every other case the
// effect is allowed.
bool CharacterGhostCamera::CameraEffectAllowed() const {
    if (!m_followedAlive) return true;
    if (!(m_followedIsSoldier && m_player.input)) return true;
    return OptionOn(&xgs::controller::PlayerOptionsSource::GetCameraEffect, m_player.playerIndex);
}

// The look point is settled first because the eye is swept from it. Swapping the two would test
// the eye against a line that is no longer used.
void CharacterGhostCamera::AvoidWalls(mt::Vector& look, mt::Vector& eye, const mt::Vector& start) const {
    if (mt::Vec3LengthSq(mt::Vec3Sub(look, start)) < kLookProbeRangeSq) look = m_probe.Clear(start, look);
    look.w = 1.0f;
    eye = m_probe.Clear(look, eye);
}

void CharacterGhostCamera::OnFrame() {
    // Taken before the overlays are collected; ComputeViewProjection inverts this copy and not the
    // live matrix, which the steps go on changing.
    m_previousMatrix = GetWorld();
    m_previousTime = m_time;
    xgs::game::SceneObjectHandle object = m_followed.Lock();
    m_overlayAlive = static_cast<bool>(object);
    if (object) CollectOverlays(*object);
}

void CharacterGhostCamera::OnUpdate(const xgs::game::UpdateContext& step) {
    GameCameraBase::Update(step);
    m_stepElapsed = step.elapsed;
    m_time += step.elapsed;

    xgs::game::SceneObjectHandle object = m_followed.Lock();
    // When the object is lost, the matrix and the rig keep their last values, so the follow state
    // goes on settling on the last framing.
    m_followedAlive = static_cast<bool>(object);
    if (object) {
        const CameraSubjectLink& link = GetCameraSubjectLink();
        m_followedMatrix = object->GetWorld();
        link.ReadFollowRig(*object, m_rig);
        m_player = link.GetPlayer(*object);
        // Vibration needs an active listener, a bound input and the player's option; if one is
        // missing, both motors are set to zero so that an earlier level does not linger.
        if (m_player.listenerActive && m_player.input &&
            OptionOn(&xgs::controller::PlayerOptionsSource::GetVibration, m_player.playerIndex)) {
            SetPlayerInput(m_player.input);
            SetMotorLevels(m_player.largeMotor, m_player.smallMotor);
        } else {
            SetMotorLevels(0.0f, 0.0f);
        }
        // Set anew before the state runs, because FollowState blends the value towards the
        // override; without the reset that blend would pile up from step to step. A zoom of 2
        // halves the angle.
        fov = kDefaultFov / m_rig.zoom;
    } else {
        m_player = FollowedPlayer{};
        SetPlayerInput(nullptr);
    }

    (this->*m_state)(kStep);
    m_stateTime += step.elapsed;
    ++m_stateSteps;

    // The shake comes after the state has placed the camera and turns its axes, not its position.
    // FollowState rebuilds the rotation from scratch on its next step, so the shake does not add
    // up there.
    if (object && OptionOn(&xgs::controller::PlayerOptionsSource::GetScreenShake, m_player.playerIndex)) {
        mt::Matrix world = GetWorld();
        mt::Mat33Multiply(world, m_shakeRotation, world);
        SetWorld(world);
    }
    m_seatMarkers.Blink();
    for (LockonDisplay& display : m_lockon) display.Step();
    // CollectOverlays hands this count to the arc, so the arc's pulse advances with fixed steps
    // and not with drawn frames.
    ++m_stepCounter;
}

// Entering and leaving need no work: the eye starts from wherever the camera stands, so coming out
// of a seat glides back to the follow position.
void CharacterGhostCamera::FollowState(int32_t phase) {
    if (phase != kStep) return;
    const mt::Matrix& m = m_followedMatrix;
    const mt::Vector origin = m.GetRow(3);

    mt::Matrix frame;
    // Explicit angles replace the object's orientation; otherwise its own axes serve, freed of
    // scale so that the offsets are not stretched.
    if (m_rig.anglesSet) {
        AngleFrame(frame, m_rig.pitch, m_rig.yaw);
    } else {
        frame = m;
        NormalizeAxes(frame);
    }
    frame.SetRow(3, m_rig.anchored ? m_rig.anchor : origin);

    // Set on follow steps only; during a ride the flag stays as the last follow step left it.
    hudPassEnabled = !m_rig.anglesSet || m_overrideActive;

    // Smoothing starts from the camera's actual position, including last step's wall correction.
    // At a rate of 0.25, an eye at 0 with its target at 8 moves to 2 and then to 3.5; a rate of 1
    // arrives at once.
    mt::Vector eye = GetWorld().GetRow(3);
    const mt::Vector eyeTarget = mt::Vector::Transform(m_rig.eyeOffset, frame);
    eye.x += (eyeTarget.x - eye.x) * m_rig.followRate;
    eye.y += (eyeTarget.y - eye.y) * m_rig.followRate;
    eye.z += (eyeTarget.z - eye.z) * m_rig.followRate;
    // The look point is not smoothed; only the eye lags behind the object.
    mt::Vector look = mt::Vector::Transform(m_rig.lookOffset, frame);

    if (m_overrideActive && CameraEffectAllowed()) {
        // Put the eye on the far side of the look point from the override
        // point, at the present distance, so both line up in view.
        mt::Vector away = mt::Vec3Sub(m_overrideWorldPoint, look);
        // With the look point at the origin, the eye at (0, 0, -4) and the override point at (10,
        // 0, 0), `away` becomes (4, 0, 0) and the eye target (-4, 0, 0).
        mt::Vec3SetLength(away, mt::Vec3Length(mt::Vec3Sub(eye, look)));
        m_overrideEyeTarget = mt::Vec3Sub(look, away);
        m_overrideEyeTarget.w = look.w;
        const float distance = mt::Vec3Length(mt::Vec3Sub(m_overrideWorldPoint, eye));
        m_overrideFovTarget = FramingFov(m_overrideSubjectSize, distance);
        m_overrideBlend += (1.0f - m_overrideBlend) * kOverrideRate;
    } else {
        // The eye and field of view targets are kept while the blend fades, so the camera glides
        // back from the last override framing instead of jumping.
        m_overrideBlend += (0.0f - m_overrideBlend) * kOverrideRate;
    }

    mt::Matrix rotation;
    // The fade closes in on zero without landing on it, so a threshold decides when the plain
    // follow rotation takes over again.
    if (m_overrideBlend > kBlendEpsilon) {
        eye.x += (m_overrideEyeTarget.x - eye.x) * m_overrideBlend;
        eye.y += (m_overrideEyeTarget.y - eye.y) * m_overrideBlend;
        eye.z += (m_overrideEyeTarget.z - eye.z) * m_overrideBlend;
        fov += (m_overrideFovTarget - fov) * m_overrideBlend;
        // The blended eye no longer fits the rig's offsets, so the direction has to come from the
        // actual positions.
        mt::Matrix::FromDirection(rotation, mt::Vec3Sub(look, eye));
    } else {
        // The direction comes from the offsets and not from the lagging eye, so a delay in
        // position does not swing the view. A look offset of (0, 1, 0) and an eye offset of (0, 1,
        // -5) give the object's own Z direction.
        mt::Matrix::FromDirection(rotation, mt::Vec3Sub(m_rig.lookOffset, m_rig.eyeOffset));
        mt::Mat33Multiply(rotation, rotation, m_rig.anglesSet ? frame : m);
    }

    // The look point is pulled out of walls only near the object (lifted a
    // unit so the cast does not start in the ground); the eye always.
    if (mt::Vec3LengthSq(mt::Vec3Sub(look, origin)) < kLookProbeRangeSq)
        look = m_probe.Clear(mt::Vec3Add(origin, {0.0f, 1.0f, 0.0f, 0.0f}), look);
    // Swept from the corrected look point. The rotation is already fixed, so a wall shifts the eye
    // without turning the view.
    eye = m_probe.Clear(look, eye);

    mt::Matrix world = rotation;
    world.SetRow(3, AsPoint(eye));
    SetWorld(world);

    // The seat is tested after the camera has been placed, so the step that boards still shows the
    // follow framing and RideState places the camera from the next step on.
    if (!m_followedAlive || !m_followedIsSoldier) return;
    xgs::game::SceneObjectHandle object = m_followed.Lock();
    RideView view;
    if (!object) return;
    if (GetCameraSubjectLink().ReadRideView(*object, view))
        ChangeState(&CharacterGhostCamera::RideState);
    else
        BindLockonDisplays(*object);
}

// Copies the seat's view, or chases its locators with smoothing. The seat is read again on every
// step, since the locators move with the vehicle; a dead object counts as not riding.
void CharacterGhostCamera::RideState(int32_t phase) {
    if (phase == kLeave) return;
    xgs::game::SceneObjectHandle object = m_followed.Lock();
    RideView view;
    const bool riding = object && GetCameraSubjectLink().ReadRideView(*object, view);
    if (phase == kEnter) {
        // The chase starts on the locators themselves, so boarding cuts to the seat's view instead
        // of gliding there. The rates and the pitch factor are taken here once and hold for the
        // ride.
        if (riding && view.cameraKind == 1) {
            m_rideEye = AsPoint(view.eyeLocator.GetRow(3));
            m_rideLook = AsPoint(view.lookLocator);
            m_rideEyeRate = view.eyeRate;
            m_rideLookRate = view.lookRate;
            m_ridePitchFactor = view.pitchFactor;
        }
        if (riding) BindSeatLockon(view);
        return;
    }
    // The camera is not moved on this step; FollowState picks it up from its present position on
    // the next one.
    if (!riding) {
        ChangeState(&CharacterGhostCamera::FollowState);
        return;
    }
    // The aim turns within the locator's frame. The aim matrix has no translation, so the eye sits
    // exactly on the locator, with neither smoothing nor a wall test.
    if (view.cameraKind == 0) {
        mt::Matrix aim;
        AngleFrame(aim, view.aimPitch, view.aimYaw);
        mt::Matrix world;
        mt::Matrix::Multiply(world, aim, view.eyeLocator);
        SetWorld(world);
        return;
    }
    // Other kinds return before the matrix is written, which keeps the camera still.
    if (view.cameraKind != 1) return;

    mt::Vector eyeTarget = AsPoint(view.eyeLocator.GetRow(3));
    if (m_ridePitchFactor < 1.0f) {
        // Follow only a share of the eye node's own elevation: the node's
        // parent orientation at the node's position, turned by the reduced
        // pitch and the node's yaw.
        const mt::Vector angles = mt::DirectionToPitchYaw(view.eyeNodeLocal.GetRow(2));
        // Vectors are rows, so world = local * parent, and the transposed local rotation times
        // world leaves the parent's orientation. The transpose stands in for the inverse, which
        // holds only while the local axes are unit length and perpendicular.
        mt::Matrix parent = mt::kIdentityMatrix;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) parent.m[r][c] = view.eyeNodeLocal.m[c][r];
        mt::Matrix::Multiply(parent, parent, view.eyeNodeWorld);
        mt::Matrix turned;
        // With a factor of 0.5 a node pitch of 0.4 becomes 0.2, while the yaw is followed in full.
        AngleFrame(turned, angles.x * m_ridePitchFactor, angles.y);
        mt::Matrix::Multiply(turned, turned, parent);
        eyeTarget = AsPoint(mt::Vector::Transform(view.eyeLocatorOffset, turned));
    }
    const mt::Vector lookTarget = AsPoint(view.lookLocator);
    mt::Vector::Lerp(m_rideEye, m_rideEyeRate, eyeTarget);
    mt::Vector::Lerp(m_rideLook, m_rideLookRate, lookTarget);
    // The sweep starts at the locator's present position, not at the smoothed look point. The
    // corrected points are written back to the members, so the next step smooths from where the
    // walls left them.
    AvoidWalls(m_rideLook, m_rideEye, lookTarget);
    m_rideEye.w = 1.0f;
    m_rideLook.w = 1.0f;
    mt::Matrix world;
    // Taken after the wall correction, so the look point stays in the centre of the view even when
    // the eye was pushed in.
    mt::Matrix::FromDirection(world, mt::Vec3Sub(m_rideLook, m_rideEye));
    world.SetRow(3, m_rideEye);
    SetWorld(world);
}

// ---- overlays ----

void CharacterGhostCamera::BindLockonDisplays(const xgs::game::SceneObject& object) {
    // Slots start as null, so a set without a weapon binds null to its display. FollowState calls
    // this on every step, which relies on Bind ignoring a weapon that is already bound.
    WeaponBase* weapons[kMaxWeaponSets] = {};
    const int32_t sets = GetCameraSubjectLink().GetCurrentWeapons(object, weapons, kMaxWeaponSets);
    for (int32_t i = 0; i < kLockonDisplays && i < sets; ++i) m_lockon[i].Bind(weapons[i]);
}

void CharacterGhostCamera::BindSeatLockon(const RideView& view) {
    // Releases the soldier's own weapons first, so that they don't show during the ride even when
    // the seat has none.
    for (LockonDisplay& display : m_lockon)
        if (display.GetWeapon()) display.Bind(nullptr);
    if (!view.weapons) return;
    // The seat's last lock-on weapon is shown; the second display stays empty.
    for (WeaponBase* weapon : *view.weapons)
        if (weapon && weapon->GetParams().lockonType != 0) m_lockon[0].Bind(weapon);
}

// Refills every snapshot the overlay passes draw from. Each one is emptied before the test that
// may skip its refill, so markers of an earlier frame do not survive.
void CharacterGhostCamera::CollectOverlays(const xgs::game::SceneObject& object) {
    const CameraSubjectLink& link = GetCameraSubjectLink();
    const auto* game = dynamic_cast<const GameObjectBase*>(&object);
    const TeamID team = game ? game->GetTeam() : kNoTeam;
    TeamManager* teams = TeamManager::GetInstance();

    // Collect leaves the state alone for a weapon without a preview, so without this line the last
    // arc would stay on screen.
    m_arc.active = false;
    WeaponBase* weapons[kMaxWeaponSets] = {};
    // The link returns the number of sets, which may exceed the array's capacity; the minimum
    // keeps the loop inside it.
    const int32_t sets = std::min(link.GetCurrentWeapons(object, weapons, kMaxWeaponSets), kMaxWeaponSets);
    // A later set's arc replaces an earlier one.
    for (int32_t i = 0; i < sets; ++i)
        if (weapons[i]) m_arc.Collect(*weapons[i], m_stepCounter);

    m_joinMarks.marks.clear();
    if (teams && team != kNoTeam) teams->EnumerateFriends(team, m_joinMarks);

    // The empty reset stands for objects that are not soldiers and for soldiers already in a seat,
    // who are offered no other.
    m_seatMarkers.Reset(0);
    RideView view;
    if (game && teams && link.IsSoldier(object) && !link.ReadRideView(object, view)) {
        m_seatMarkers.Reset(game->vehicleMask);
        teams->EnumerateTeam(VehicleDraw::kVehicleTeam, m_seatMarkers);
        // The own team is searched as well as the vehicle team, so seats in friendly vehicles are
        // offered too.
        if (team != kNoTeam) teams->EnumerateTeam(team, m_seatMarkers);
    }

    for (LockonDisplay& display : m_lockon) display.Snapshot();

    m_targetMarkers.clear();
    const AttackTargetManager* targets = AttackTargetManager::GetInstance();
    if (team == kNoTeam || !targets || !teams) return;
    targets->ForEach([&](const AttackTarget& entry, const AttackTargetWeak& weak) {
        // Entries of other kinds, inactive ones and those without an object are passed over before
        // the object is asked for its team.
        if (!entry.active || (entry.kind != 1 && entry.kind != 2) || !entry.object) return;
        if (entry.object->GetTeam() == kNoTeam || teams->GetRelation(team, entry.object->GetTeam()) != kTeamFriendly)
            return;
        if (weak.Lock()) AddAttackTargetMarker(entry);
    });
}

// Copies the entry by value, so drawing does not read the manager's entry. Three counters are
// taken and the marker's fourth stays 0.
void CharacterGhostCamera::AddAttackTargetMarker(const AttackTarget& target) {
    TargetCounterMarker marker;
    marker.position = target.position;
    for (int k = 0; k < 3; ++k) marker.counters[k] = target.counters[k];
    marker.owner = target.object;
    marker.kind = target.kind;
    m_targetMarkers.push_back(marker);
}

// Inverting the camera's stored world matrix gives the view, and view times projection suits row
// vectors. Returns false for an empty rectangle, before the aspect ratio is divided, and for a
// matrix without an inverse; `out` is not written then.
bool CharacterGhostCamera::ComputeViewProjection(mt::Matrix& out, float& width, float& height) const {
    const xgs::game::ViewRect& rect = GetRect();
    if (rect.width <= 0 || rect.height <= 0) return false;
    width = static_cast<float>(rect.width);
    height = static_cast<float>(rect.height);
    mt::Matrix projection;
    mt::Matrix::PerspectiveFov(projection, fov, width / height, zNear, zFar);
    mt::Matrix view;
    if (!mt::Matrix::Inverse(view, m_previousMatrix)) return false;
    mt::Matrix::Multiply(out, view, projection);
    return true;
}

// Fills one list with what OnDraw shows on screen, without needing a graphics context; a change to
// the choice of markers in one belongs in the other. Nothing is added when there is no overlay or
// no projection.
void CharacterGhostCamera::BuildScreenOverlay(ScreenDrawList& out, float quadWidth, float quadHeight) const {
    mt::Matrix viewProjection;
    float width = 0.0f, height = 0.0f;
    if (!m_overlayAlive || !ComputeViewProjection(viewProjection, width, height)) return;
    if (m_followedIsSoldier)
        for (const LockonDisplay& display : m_lockon)
            display.Build(out, viewProjection, width, height, m_previousMatrix.GetRow(2), quadWidth, quadHeight);
    const xgs::game::SceneObjectHandle object = m_followed.Lock();
    // Markers are gathered for all friendly targets, but those of the followed object alone are
    // drawn. If the object has gone since, the lock fails and none are.
    for (const TargetCounterMarker& marker : m_targetMarkers)
        if (object && marker.owner == object.Get()) marker.Build(out, viewProjection, width, height, m_previousTime);
}

// Draws the world-space markers while the view's own camera is in force; the screen-space ones
// follow in OnDraw.
void CharacterGhostCamera::OnViewDrawEnd(xgs::game::OverlayContext& context, uint32_t renderSetting) {
    if (xgl::gs::Context* gpu = context.GpuContext(); gpu && m_overlayAlive) {
        xgl::ren::DrawUtility::SetStates(0, 1, 0);
        if (m_arcTexture) DrawArc(*gpu, m_arc, *m_arcTexture);
        m_seatMarkers.Draw(*gpu);
        m_joinMarks.Draw(*gpu);
        if (TalkManager* talk = TalkManager::GetInstance()) talk->DrawIcons(*gpu);
        // Restores the default states, so that the base class and later passes do not inherit the
        // overlay's.
        xgl::ren::DrawUtility::SetViewDefaultsNow();
    }
    GameCameraBase::OnViewDrawEnd(context, renderSetting);
}

void CharacterGhostCamera::OnDraw(xgs::game::OverlayContext& context) {
    xgl::gs::Context* gpu = context.GpuContext();
    mt::Matrix viewProjection;
    float width = 0.0f, height = 0.0f;
    if (!gpu || !m_overlayAlive || !ComputeViewProjection(viewProjection, width, height)) return;
    // Has to come before the lists are drawn: their coordinates are pixels and need the
    // orthographic camera.
    SetScreenOverlayCamera(width, height);
    xgl::ren::DrawUtility::SetStates(0, 1, 0);
    // Without the depth test the displays stay visible in front of the scene, and later draws
    // cover earlier ones.
    xgl::ren::DrawUtility::SetDepthTest(0);
    if (m_followedIsSoldier)
        for (const LockonDisplay& display : m_lockon)
            display.Draw(*gpu, viewProjection, width, height, m_previousMatrix.GetRow(2));
    const xgs::game::SceneObjectHandle object = m_followed.Lock();
    ScreenDrawList counters;
    for (const TargetCounterMarker& marker : m_targetMarkers)
        if (object && marker.owner == object.Get()) marker.Build(counters, viewProjection, width, height, m_previousTime);
    // The counters of all matching markers go out in one list after the lock-on displays, so they
    // lie on top.
    DrawScreenList(*gpu, counters);
    xgl::ren::DrawUtility::SetViewDefaultsNow();
}
