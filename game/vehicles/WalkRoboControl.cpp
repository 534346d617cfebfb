/*
 * Turns the robot pilots' raw input into button bits and stick values, and moves the walking body
 * by a walking velocity in the robot's own frame plus a world-space momentum. Within a step
 * PreStep takes over the position and the velocities left by physics, Steer bends them towards the
 * input, and Step combines them, turns the heading and runs the character update. Step also
 * publishes copies of both velocities; contact callbacks on the physics threads weaken those
 * copies under a lock, and the next PreStep reads them back. JumpStep, CommitMomentum and
 * ResetMovement change the velocities in between.
 */
#include "game/vehicles/WalkRoboControl.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>

#include "animation_physics/physics/PhysicsCommon.h"
#include "animation_physics/physics/PhysicsWorld.h"
#include "base/text/DebugPrint.h"
#include "game/objects/MoveAreaManager.h"
#include "game/vehicles/VehicleBase.h"

namespace walkrobo {

namespace mt = tpk::mt;
using mt::Vector;

namespace {

constexpr float kWalkDegree = 0.017453292f;
constexpr uint32_t kWalkBodyLayer = 3;

// Each robot gets its own system group so that its body never meets its
// own ragdoll; the counter starts clear of the humans' groups.
std::atomic<uint32_t> g_systemGroup{0x2000};

// The aim sticks have no dead zone that would drop a NaN, so bad stick values are turned into 0
// before use.
float WalkFinite(float v) { return std::isfinite(v) ? v : 0.0f; }

}  // namespace

// ---- Controllers ----

void BaseController::BeginStep() { bits = (bits & Mask()) << n; }

void BaseController::SetInputEnabled(bool enabled) {
    if (!enabled) BeginStep();
}

void BodyInputController::BeginStep() {
    // Read only sets bits and does not clear them, so this shift has to come before it in a step
    // for a released button to drop out.
    BaseController::BeginStep();
    forward = 0.0f;
    turn = 0.0f;
}

void BodyInputController::SetInputEnabled(bool on) {
    // Read does not test this flag; holding input back while it is off is up to the calling code.
    enabled = on;
    if (!on) BeginStep();
}

void BodyInputController::Read(const VehicleRiderInput& input) {
    const float y = WalkFinite(input.move.y), x = WalkFinite(input.move.x);
    // Pulling the stick to -1 on y gives forward +1. Past the dead zone the value is passed on
    // unscaled, so it starts at the dead-zone size rather than at 0.
    forward = std::fabs(y) >= kDeadZone ? -y : 0.0f;
    turn = std::fabs(x) >= kDeadZone ? -x : 0.0f;
    // The robot's JumpPressed tests this same bit.
    if ((input.buttons & kJumpButtons) != 0) bits |= 1u;
}

void AimInputController::BeginStep() {
    BaseController::BeginStep();
    aimX = aimY = 0.0f;
    spare[0] = 0.0f;
    spare[1] = 1.0f;
}

void AimInputController::SetInputEnabled(bool enabled) {
    if (!enabled) BeginStep();
}

void AimInputController::Read(const VehicleRiderInput& input) {
    aimX = WalkFinite(input.aim.x);
    // Flipped the same way as the stick in VehicleWeaponAim::UpdateFromSeat, so both paths raise
    // the gun alike.
    aimY = -WalkFinite(input.aim.y);
}

void GunnerInputController::Read(const VehicleRiderInput& input) {
    AimInputController::Read(input);
    if (input.triggers[0] >= kTriggerThreshold) bits |= 1u;
    if (input.triggers[1] >= kTriggerThreshold) bits |= 2u;
    if ((input.buttons & 0x10) != 0) bits |= 4u;
    if ((input.buttons & 0x20) != 0) bits |= 8u;
}

void BigGunnerInputController::Read(const VehicleRiderInput& input) {
    AimInputController::Read(input);
    // The second trigger is reported as bit 0 here, the bit that GunnerInputController gives to
    // the first trigger.
    if (input.triggers[1] >= GunnerInputController::kTriggerThreshold) bits |= 1u;
}

// ---- The walking control ----

WalkRoboCtrlWalk::~WalkRoboCtrlWalk() = default;

bool WalkRoboCtrlWalk::Create(xgs::game::PhysicsWorld* holder, const mt::Matrix& at, const RigidBodySetting& s,
                              uint32_t systemGroup) {
    pal::physics::CharacterInfo info;
    info.position = xgs::havok::ToPhysics(at.GetRow(3));
    info.mass = s.mass;
    info.friction = s.friction;
    info.maxSlope = s.maxSlopeDegrees * kWalkDegree;
    info.supportDistance = 0.2f;
    Capsule capsule;
    // The lower sphere's centre sits one radius up, so the capsule's foot is at height 0 and
    // capsuleBottom is 0. With radius 1 and length 2 the centres are at 1 and 3 and the top at 4.
    capsule.vertexA = {0.0f, s.radius, 0.0f, 0.0f};
    capsule.vertexB = {0.0f, s.radius + s.length, 0.0f, 0.0f};
    capsule.radius = s.radius;
    capsuleBottom = 0.0f;
    // The heading with the tilt taken out: the forward row laid flat.
    const Vector forward = at.GetRow(2);
    // A start matrix whose forward row points straight up or down has no heading to keep, so yaw
    // becomes 0, facing along +z.
    const float flat = std::sqrt(forward.x * forward.x + forward.z * forward.z);
    yaw = flat > 1e-6f ? std::atan2(forward.x, forward.z) : 0.0f;
    if (!CharacterControl_Walk::Create(holder, info, capsule)) return false;
    // Group 0 asks for a fresh one. The counter is atomic, so bodies created at the same time
    // still get different groups.
    const uint32_t group = systemGroup != 0 ? systemGroup : ++g_systemGroup;
    body.SetFilterInfo((group << 16) | kWalkBodyLayer);
    return true;
}

int32_t WalkRoboCtrlWalk::NextAirborneCount(int32_t c, int32_t state, float extraVertical, float normalY) {
    // Support while still moving upwards does not count as ground, or the first step of a jump
    // would end it. The result -1 lasts one step: with support it becomes 0 next. Losing support
    // for fewer than kAirborneSteps goes back to 0 without reporting a landing.
    if (state == pal::physics::kSupported && !(extraVertical > 0.0f)) {
        if (c == kAirborneSteps) return -1;  // a landing after a fall
        return c < kAirborneSteps ? 0 : c;
    }
    // On a slope too steep to stand on the count is held, neither growing into a fall nor
    // returning to ground.
    if (state == pal::physics::kSliding && normalY > 0.0f) return c == -1 ? 1 : c;
    // Counting up from -1 would give 0, which reads as standing, so a robot that loses support
    // right after landing starts at 1.
    if (c == -1) return 1;
    return c < kAirborneSteps ? c + 1 : c;
}

bool WalkRoboCtrlWalk::ClampToArea(Vector& p, const Vector& boxMin, const Vector& boxMax, float ceiling,
                                   float margin) {
    // One pass, each rule once, in an order none undoes: a loop until
    // nothing changes never ends on a box thinner than its margins.
    const Vector before = p;
    if (p.y > kHeightLimit) p.y = kHeightLimit;
    // A positive margin widens the box and a negative one narrows it. If nothing is left on an
    // axis, that axis is skipped, because std::clamp needs its bounds in order.
    const float minX = boxMin.x - margin, maxX = boxMax.x + margin;
    const float minZ = boxMin.z - margin, maxZ = boxMax.z + margin;
    if (minX <= maxX) p.x = std::clamp(p.x, minX, maxX);
    if (minZ <= maxZ) p.z = std::clamp(p.z, minZ, maxZ);
    const float top = std::min(boxMax.y, ceiling);
    // A body below the box is put back at the top, not on the floor. With heights 0 to 50 and a
    // ceiling of 40, both -1 and 45 end at 40.
    if (p.y < boxMin.y) p.y = top;
    else if (p.y > top) p.y = top;
    return p.x != before.x || p.y != before.y || p.z != before.z;
}

void WalkRoboCtrlWalk::Soften(Vector& v, const Vector& n) {
    const float d = v.x * n.x + v.y * n.y + v.z * n.z;
    // Only motion against the normal is weakened; sliding along the surface or leaving it passes
    // unchanged. The negated test also turns away a NaN.
    if (!(d < 0.0f)) return;
    v.x -= kContactSoftening * d * n.x;
    v.y -= kContactSoftening * d * n.y;
    v.z -= kContactSoftening * d * n.z;
}

void WalkRoboCtrlWalk::PreStep(mt::Matrix& objectMatrix, float margin) {
    pal::physics::RigidBody* rigid = body.GetRigidBody();
    // The physics body decides the position; the matrix passed in counts only when there is no
    // body.
    Vector position = rigid ? xgs::havok::FromPhysics(rigid->GetPosition()) : objectMatrix.GetRow(3);
    position.w = 1.0f;
    const float c = std::cos(yaw), s = std::sin(yaw);
    // The matrix is rebuilt from yaw alone, so any tilt or roll it carried is dropped and the
    // robot stands upright.
    objectMatrix = mt::kIdentityMatrix;
    objectMatrix.SetRow(0, {c, 0.0f, -s, 0.0f});
    objectMatrix.SetRow(2, {s, 0.0f, c, 0.0f});
    if (const MoveAreaManager* area = MoveAreaManager::GetInstance()) {
        // The body is moved only if the clamp changed something, which leaves its simulated
        // position alone otherwise.
        if (ClampToArea(position, area->boxMin, area->boxMax, area->ceiling, margin) && rigid)
            rigid->SetPosition(xgs::havok::ToPhysics(position));
    } else if (position.y > kHeightLimit) {
        position.y = kHeightLimit;
        if (rigid) rigid->SetPosition(xgs::havok::ToPhysics(position));
    }
    objectMatrix.SetRow(3, {position.x, position.y - capsuleBottom, position.z, 1.0f});
    Vector copy, momentum;
    {
        // The lock covers just the copying, so contact callbacks are not held up by the work
        // below.
        std::lock_guard<pal::os::CriticalSection> guard(contactCopyLock);
        copy = velocityCopy;
        momentum = momentumCopy;
    }
    airborne = NextAirborneCount(airborne, surface.supportedState, verticalVelocity.y, surface.normal.y);
    if (airborne >= kAirborneSteps) {
        // In the air the walking velocity is taken from the softened copy, so a wall hit in flight
        // costs speed. On the ground localVelocity is left as it was.
        const float vx = copy.x + verticalVelocity.x, vz = copy.z + verticalVelocity.z;
        // Into the robot's frame: x sideways, z forward.
        localVelocity = {vx * c - vz * s, 0.0f, vx * s + vz * c, 0.0f};
        // The horizontal part has just moved into localVelocity; leaving it here would count it
        // twice.
        verticalVelocity.x = verticalVelocity.z = 0.0f;
        if (surface.supportedState != pal::physics::kSupported && verticalVelocity.y > 0.0f) jumping = 1;
    }
    // Overwrites the momentum with the softened copy on the ground as well, so a momentum change
    // made after Step and before this call would be lost.
    momentumVelocity = {momentum.x, momentum.y, momentum.z, 0.0f};
}

void WalkRoboCtrlWalk::Steer(const BodyInputController& input) {
    if (!steeringOff) {
        // With walkSpeed 4, smoothing 0.1 and full forward input the speed goes 0, 0.4, 0.76 and
        // so on towards 4, while any sideways part fades out.
        localVelocity.z += (input.forward * walkSpeed - localVelocity.z) * velocitySmoothing;
        localVelocity.x += (0.0f - localVelocity.x) * velocitySmoothing;
        localVelocity.y += (0.0f - localVelocity.y) * velocitySmoothing;
        yawRate += (turnRate * input.turn - yawRate) * turnSmoothing;
    }
    // Momentum is kept in full only in the air with steering off; otherwise it fades a little per
    // step.
    if (!(airborne >= kAirborneSteps && steeringOff)) {
        const float keep = 1.0f - momentumDamping;
        momentumVelocity = mt::Vec3Scale(momentumVelocity, keep);
        momentumYawRate *= keep;
    }
}

Vector WalkRoboCtrlWalk::WorldWalkVelocity() const {
    // The inverse of the rotation in PreStep; the two must keep the same signs, or an airborne
    // robot would change direction from step to step.
    const float c = std::cos(yaw), s = std::sin(yaw);
    return {localVelocity.x * c + localVelocity.z * s, localVelocity.y, -localVelocity.x * s + localVelocity.z * c,
            0.0f};
}

void WalkRoboCtrlWalk::Step() {
    // Kept from before Update so that IsFastLanding can judge the speed of the fall as it was
    // going into this step.
    recordedVertical = verticalVelocity.y;
    const Vector w = WorldWalkVelocity();
    moveVelocity = {w.x + momentumVelocity.x, w.y + momentumVelocity.y, w.z + momentumVelocity.z, 1.0f};
    lastYawRate = yawRate;
    yaw += yawRate * kStep;
    // Keeps yaw within -pi to pi, so long turning in one direction does not wear away its
    // precision.
    if (std::isfinite(yaw)) yaw = std::remainder(yaw, 6.2831855f);
    else yaw = 0.0f;
    Update();
    // Published for the contacts that follow; the copies hold the walking velocity in world axes,
    // so PreStep has to turn it back.
    std::lock_guard<pal::os::CriticalSection> guard(contactCopyLock);
    velocityCopy = w;
    momentumCopy = momentumVelocity;
}

void WalkRoboCtrlWalk::CommitMomentum() {
    const Vector w = WorldWalkVelocity();
    // Walking speed becomes momentum with the total unchanged: at yaw 0 a walk of 3 and a momentum
    // of 1 along z give a momentum of 4 and a walk of 0. From then on, turning the robot no longer
    // bends its path.
    momentumVelocity = mt::Vec3Add(momentumVelocity, w);
    momentumVelocity.w = 0.0f;
    momentumYawRate += yawRate;
    localVelocity = {0.0f, 0.0f, 0.0f, 0.0f};
    yawRate = 0.0f;
    moveVelocity = {momentumVelocity.x, momentumVelocity.y, momentumVelocity.z, 1.0f};
    lastYawRate = momentumYawRate;
}

int32_t WalkRoboCtrlWalk::MoveSign() const {
    // The length takes in all axes, so a purely sideways drift above the minimum reports 1.
    if (mt::Vec3Length(localVelocity) < minimumMovingSpeed) return 0;
    return localVelocity.z >= 0.0f ? 1 : -1;
}

int32_t WalkRoboCtrlWalk::JumpStep(float forward) {
    ++jumpCounter;
    // Take-off happens on the first call after the counter was 0. The tilt splits jumpSpeed
    // without changing its size: tilt 0.5, full forward and speed 10 give 4.8 forward and 8.8 up,
    // replacing the walking speed.
    if (jumpCounter == 1) {
        const float a = jumpTilt * forward;
        localVelocity.z = std::sin(a) * jumpSpeed;
        verticalVelocity.y = std::cos(a) * jumpSpeed;
        surface.supportedState = pal::physics::kUnsupported;
        jumping = 1;
        return kRising;
    }
    // Standing with no upward speed means the rise was cut short, so the top is reported whatever
    // riseSteps says.
    if (airborne <= 0 && verticalVelocity.y <= 0.0f) return kTop;
    // The take-off call is counted, so riseSteps 10 reports the top on the tenth call; with 0 the
    // vertical speed decides.
    if (riseSteps > 0) return jumpCounter >= riseSteps ? kTop : kRising;
    return verticalVelocity.y <= 0.0f ? kTop : kRising;
}

bool WalkRoboCtrlWalk::IsFastLanding() const {
    const Vector w = WorldWalkVelocity();
    const Vector total{w.x + momentumVelocity.x, w.y + momentumVelocity.y + recordedVertical,
                       w.z + momentumVelocity.z, 0.0f};
    return mt::Vec3Length(total) > kFastLandingSpeed;
}

void WalkRoboCtrlWalk::ResetMovement() {
    localVelocity = {0.0f, 0.0f, 0.0f, 0.0f};
    // Unlike CommitMomentum, the walking speed is thrown away here; only the momentum carries on.
    moveVelocity = {momentumVelocity.x, momentumVelocity.y, momentumVelocity.z, 1.0f};
    yawRate = 0.0f;
    lastYawRate = momentumYawRate;
}

void WalkRoboCtrlWalk::SoftenContact(const Vector& n) {
    // The live velocities are left alone, since the main thread uses them without this lock.
    std::lock_guard<pal::os::CriticalSection> guard(contactCopyLock);
    Soften(velocityCopy, n);
    Soften(momentumCopy, n);
}

void WalkRoboCtrlWalk::ContactPointCallback(pal::physics::ContactPointEvent& event) {
    CharacterControl_Walk::ContactPointCallback(event);
    const pal::physics::RigidBody* own = body.GetRigidBody();
    // Soften treats motion against the normal as moving into the obstacle, so the normal has to
    // point towards the robot's own body, whichever of the two bodies reported the contact.
    const Vector n = xgs::havok::FromPhysics(xgs::havok::NormalTowards(event, own));
    SoftenContact(n);
}

}  // namespace walkrobo
