/*
 * Update turns the gap between a copy and its target into one of three results: nothing, a
 * position to set, or a velocity with an optional push. Enable parks the copy at its own position,
 * and ReceiveTarget or SnapTo then clears `stopped` so that the next Update acts. Arriving or
 * snapping sets `stopped` again, which leaves later steps idle until another target comes.
 * StepWalkBody wraps this cycle for a walking body, building the context and applying the result.
 */
#include "game/objects/sync/HumanCharacterSyncControl.h"

#include <algorithm>
#include <cmath>

#include "animation_physics/physics/CharacterControl.h"
#include "animation_physics/physics/PhysicsCommon.h"
#include "base/data/SerialStream.h"
#include "base/text/DebugPrint.h"
#include "game/objects/GameObjectBase.h"

namespace net {

using tpk::mt::Vector;

namespace {

// The w part goes untested because both callers store their own 1 there.
bool FollowFinite(const Vector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

HumanCharacterSyncControl::Body HumanCharacterSyncControl::BodyOf(const xgs::havok::CharacterControl_Walk& walk) {
    Body body;
    const Vector& move = walk.moveVelocity;
    const Vector& vertical = walk.verticalVelocity;
    body.baseVelocity = {move.x + vertical.x, move.y + vertical.y, move.z + vertical.z, 0.0f};
    body.extraVelocity = {walk.extraVelocity.x, walk.extraVelocity.y, walk.extraVelocity.z, 0.0f};
    body.movementMode = walk.surface.supportedState;
    body.grounded = walk.surface.supportedState != pal::physics::kUnsupported;
    body.groundNormal = xgs::havok::FromPhysics(walk.surface.normal);
    body.groundNormal.w = 0.0f;
    return body;
}

// Compares squares, so no root is needed. Height plays no part: a copy 10 units above its target
// with equal x and z has arrived. The test is strict, so a reach of 0 never reports arrival.
bool HumanCharacterSyncControl::HorizontalReach::Check(const Vector& position, const Vector& target, const Vector&) {
    const float dx = target.x - position.x, dz = target.z - position.z;
    return dx * dx + dz * dz < m_reach * m_reach;
}

SyncMoveOutput HumanCharacterSyncControl::StepWalkBody(const GameObjectBase& object,
                                                       xgs::havok::CharacterControl_Walk& walk, SyncChecker& checker) {
    const Vector position = object.GetPosition();
    // Enable leaves `stopped` set, so the step that enables the copy asks for no movement.
    if (!enabled) Enable(position);
    Context context;
    context.object = &object;
    context.body = BodyOf(walk);
    context.position = &position;
    SyncMoveOutput out;
    Update(context, out, checker);
    // A snap returns from Update before any velocity is made, so at most one of these two branches
    // runs in a step.
    if (out.flags & SyncMoveOutput::kSetPosition)
        if (pal::physics::RigidBody* rigid = walk.body.GetRigidBody()) rigid->SetPosition(xgs::havok::ToPhysics(out.position));
    // The walking body spends its extra velocity in its next step.
    if (out.flags & SyncMoveOutput::kAddVelocity)
        walk.extraVelocity = {out.velocity.x, out.velocity.y, out.velocity.z, 1.0f};
    return out;
}

void HumanCharacterSyncControl::Enable(const Vector& position) {
    enabled = 1;
    target = {position.x, position.y, position.z, 1.0f};
    stopped = 1;
    received = 0;
    snapPending = 0;
    push = 0.0f;
    frameCounter = 0;
}

// The old target stays stored but has no effect, since Update gives an empty output while
// `enabled` is 0 and Enable overwrites it.
void HumanCharacterSyncControl::Disable() {
    enabled = 0;
    snapPending = 0;
}

bool HumanCharacterSyncControl::ReceiveTarget(tpk::SerialStream& stream, Vector* read) {
    Vector value;
    stream.ReadVector3(value);
    if (stream.IsFailed() || !FollowFinite(value)) {
        tpk::DebugPrint("HumanCharacterSyncControl::ReceiveTarget( broken target )\n");
        return false;
    }
    value.w = 1.0f;
    // The caller gets the value even when a pending snap keeps it from becoming the target. The
    // stream has moved past the vector in either case.
    if (read) *read = value;
    if (snapPending) return true;
    target = value;
    stopped = 0;
    received = 1;
    return true;
}

// Until Snap runs, `snapPending` shields this point from being replaced by ReceiveTarget.
void HumanCharacterSyncControl::SnapTo(const Vector& position) {
    if (!FollowFinite(position)) {
        tpk::DebugPrint("HumanCharacterSyncControl::SnapTo( position not finite )\n");
        return;
    }
    target = {position.x, position.y, position.z, 1.0f};
    snapPending = 1;
    stopped = 0;
}

void HumanCharacterSyncControl::Snap(SyncMoveOutput& out) {
    out.flags |= SyncMoveOutput::kSetPosition;
    out.position = target;
    ++snaps;
    push = 0.0f;
    stopped = 1;
    received = 0;
    frameCounter = 0;
    snapPending = 0;
}

void HumanCharacterSyncControl::Update(const Context& context, SyncMoveOutput& out, SyncChecker& checker) {
    out = SyncMoveOutput{};
    if (!enabled) return;
    if (stopped) {
        frameCounter = 0;
        received = 0;
        return;
    }
    // Counts steps since the last stop or snap. Newly received targets don't reset it, so it
    // measures how long the copy has failed to arrive.
    ++frameCounter;
    if (snapPending) {
        Snap(out);
        return;
    }
    const Body& body = context.body;
    const Vector p = context.position ? *context.position : target;
    Vector predicted = tpk::mt::Vec3Add(body.baseVelocity, body.extraVelocity);
    // Arrival is tested before the distance and step limits, so a copy that has arrived is never
    // snapped by them.
    if (checker.Check(p, target, predicted)) {
        stopped = 1;
        received = 0;
        push = 0.0f;
        frameCounter = 0;
        return;
    }
    // Measured before the target is moved on below, so the velocity closes the gap as it stands at
    // the start of this step.
    const Vector d = tpk::mt::Vec3Sub(target, p);
    // Both limits count only in a step with a fresh target. With the default distance, a received
    // point 41 units away snaps at once, while a nearer one snaps only from the 121st following
    // step on.
    if (received && (tpk::mt::Vec3Length(d) > snapDistance || frameCounter > kFollowSteps)) {
        Snap(out);
        return;
    }

    // The target goes on as the copy's own body goes, so that only the gap
    // left at the last received point is closed.
    Vector v = predicted;
    if (body.grounded) {
        // A negative dot product is motion into the ground, which the ground would stop. With v
        // (3, -2, 0) and normal (0, 1, 0), `into` is -2 and v becomes (3, 0, 0), so the target
        // doesn't sink.
        const float into = tpk::mt::Vec3Dot(v, body.groundNormal);
        if (into < 0.0f) v = tpk::mt::Vec3Sub(v, tpk::mt::Vec3Scale(body.groundNormal, into));
    }
    // A NaN would pass through the clamp and spoil the target for good, so a non-finite factor
    // counts as 1.
    const float f = std::isfinite(context.speedFactor)
                        ? std::clamp(context.speedFactor, kLeastSpeedFactor, kMostSpeedFactor)
                        : 1.0f;
    target = tpk::mt::Vec3Add(target, tpk::mt::Vec3Scale(v, f / 60.0f));
    target.w = 1.0f;

    // Mode 2 has no vertical gain by default, so height is not corrected there.
    const Vector& g = gains[body.movementMode == 2 ? 0 : 1];
    // A gap of 2 on x with gain 0.075 gives about 9 units per second, or 0.15 in one step: 7.5% of
    // the gap.
    out.velocity = {d.x * g.x * kGainScale, d.y * g.y * kGainScale, d.z * g.z * kGainScale, 0.0f};
    out.flags |= SyncMoveOutput::kAddVelocity;

    const Vector direction = context.useDirection ? context.direction : body.baseVelocity;
    Vector u{direction.x, direction.y, direction.z, 0.0f};
    tpk::mt::Vec3Normalize(u);
    Vector flat{d.x, 0.0f, d.z, 0.0f};
    // Only `u` is normalized, so the limit is a distance: the push starts once the target lies
    // more than 0.5 units behind along the movement.
    if (tpk::mt::Vec3Dot(u, flat) < kBehind) {
        push = std::min(push + kPushStep, kMostPush);
        tpk::mt::Vec3Normalize(flat);
        // `along` is negative here, so the subtraction shortens the part that leads away. At full
        // push, direction (5, 0, 0) with the target towards -x gives -0.5 and a result of (4.5, 0,
        // 0).
        const float along = tpk::mt::Vec3Dot(direction, flat) * push;
        out.pushDirection = tpk::mt::Vec3Sub(direction, tpk::mt::Vec3Scale(flat, along));
        out.weight = 1.0f - push;
        out.flags |= SyncMoveOutput::kPush;
    } else {
        push = 0.0f;
    }
    received = 0;
}

}  // namespace net
