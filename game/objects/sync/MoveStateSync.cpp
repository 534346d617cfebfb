/*
 * Predicts a movement one step ahead on both sides of the connection. On the controlling side,
 * TrackPosition compares each new velocity with the last prediction and WriteState sends that
 * prediction. On a copy, ReceiveState stores the sent state and TrackRelative steers towards it
 * until the body departs from it, then waits for another.
 */
#include "game/objects/sync/MoveStateSync.h"

#include <algorithm>
#include <cmath>

#include "base/data/SerialStream.h"
#include "base/text/DebugPrint.h"

namespace net {

using tpk::mt::Vector;

namespace {

bool MoveFinite(const Vector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

Vector MoveAdvance(const Vector& v, const Vector& rate) {
    return {v.x + rate.x / 60.0f, v.y + rate.y / 60.0f, v.z + rate.z / 60.0f, v.w};
}

}  // namespace

// Stores the flag as well as testing it, so it must run exactly once per step: a second call would
// no longer see the rise.
bool MoveStateSync::Rising(const State& state) {
    const bool rising = state.moving != moving && state.moving != 0;
    moving = state.moving ? 1 : 0;
    return rising;
}

bool MoveStateSync::TrackPosition(const State& state) {
    // Called ahead of the condition below, whose short circuit could otherwise skip updating
    // `moving`.
    const bool rising = Rising(state);
    const bool change = mode != kTracking || rising ||
                        tpk::mt::Vec3Length(tpk::mt::Vec3Sub(velocity, state.velocity)) > kVelocityJolt;
    if (change) {
        mode = kTracking;
        indexCopy = index;
        // The mask keeps the shift within 32 bits: index 33 gives bit 1.
        indexMask = 1 << (index & 31);
    }
    if (moving) {
        velocity = MoveAdvance(state.velocity, state.acceleration);
        velocity.w = 0.0f;
    } else {
        velocity = {0.0f, 0.0f, 0.0f, 1.0f};
    }
    return change;
}

bool MoveStateSync::WriteState(tpk::SerialStream& stream, const Vector& point) const {
    const bool ok = stream.WriteVector3Half(point);
    return stream.WriteVector3Half(velocity) && ok;
}

bool MoveStateSync::ReceiveState(tpk::SerialStream& stream) {
    Vector point, v;
    stream.ReadVector3(point);
    stream.ReadVector3(v);
    if (stream.IsFailed() || !MoveFinite(point) || !MoveFinite(v)) {
        tpk::DebugPrint("MoveStateSync::ReceiveState( broken state )\n");
        return false;
    }
    // The state has been read from the stream but is dropped, and the answer is still true.
    if (!moving) return true;
    target = {point.x, point.y, point.z, 1.0f};
    velocity = {v.x, v.y, v.z, 0.0f};
    waiting = 0;
    // The body has not yet been given this velocity, so the next jolt test would wrongly send the
    // copy back to waiting.
    skipCheck = 1;
    return true;
}

bool MoveStateSync::TrackRelative(const State& state, Output& out) {
    out.apply = 0;
    const bool rising = Rising(state);
    // While the copy moves and waits, this restarts it at each step, keeping the target on its own
    // body.
    if (mode != kFollowing || rising || (moving && waiting)) {
        offset = {0.0f, 0.0f, 0.0f, 1.0f};
        waiting = 1;
        skipCheck = 0;
        target = {state.position.x, state.position.y, state.position.z, 1.0f};
        velocity = {state.velocity.x, state.velocity.y, state.velocity.z, 0.0f};
        mode = kFollowing;
        return true;
    }
    if (!moving) return false;
    if (skipCheck) {
        skipCheck = 0;
    } else if (tpk::mt::Vec3Length(tpk::mt::Vec3Sub(tpk::mt::Vec3Add(velocity, offset), state.velocity)) >
                   kVelocityJolt ||
               tpk::mt::Vec3Length(state.velocity) < kLeastFollowSpeed) {
        // The body did not take the velocity handed out (it hit something)
        // or has all but stopped: wait for the owner's next state.
        waiting = 1;
    } else {
        velocity = tpk::mt::Vec3Sub(state.velocity, offset);
        velocity.w = 0.0f;
    }
    offset = tpk::mt::Vec3Sub(target, state.position);
    offset.w = 0.0f;
    // Never steer back against the motion: only sideways and ahead.
    const float along = tpk::mt::Vec3Dot(offset, velocity);
    const float speedSq = tpk::mt::Vec3LengthSq(velocity);
    // Removes the backward part. Offset (-2, 1, 0) with velocity (4, 0, 0) gives along -8 and
    // speedSq 16, leaving (0, 1, 0). The gain makes it (0, 10, 0) and the cap (0, 4, 0). The
    // speedSq test prevents a division by zero.
    if (along < 0.0f && speedSq > 0.0f)
        offset = tpk::mt::Vec3Sub(offset, tpk::mt::Vec3Scale(velocity, along / speedSq));
    offset = tpk::mt::Vec3Scale(offset, kOffsetGain);
    const float speed = std::sqrt(speedSq);
    if (speed == 0.0f) offset = {0.0f, 0.0f, 0.0f, 0.0f};
    else if (tpk::mt::Vec3Length(offset) > speed) tpk::mt::Vec3SetLength(offset, speed);
    if (waiting) return false;
    out.apply = 1;
    out.velocity = tpk::mt::Vec3Add(velocity, offset);
    out.velocity.w = 0.0f;
    velocity = MoveAdvance(velocity, state.acceleration);
    // Moves with the path velocity alone. Adding the correction would shift the path itself.
    target = MoveAdvance(target, velocity);
    return false;
}

bool MoveSendBackOff::Due() {
    if (--countdown > 0) return false;
    exponent = std::min(exponent + step, cap);
    // The exponent was raised first, so with the defaults the first gap is 1 << 2 = 4 calls. The
    // clamp keeps the shift valid for an int32_t.
    countdown = 1 << std::clamp(exponent, 0, 30);
    return true;
}

}  // namespace net
