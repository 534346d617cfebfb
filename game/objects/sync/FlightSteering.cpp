/*
 * Position steering works by adding the gap to the received point to a velocity, so the copy
 * drifts onto the owner's path instead of jumping. Receive stores a point and clears the arrived
 * flag; the step methods then correct until the gap is below arrivalRadius, after which they stop
 * correcting until the next Receive. The correction is kept between calls because AlignHeading
 * needs the previous one. Orientation follows the same pattern: RotationSync carries it through a
 * stream, and RotationSmoother blends toward it until the axes agree.
 */
#include "game/objects/sync/FlightSteering.h"

#include <algorithm>
#include <cmath>

#include "base/data/SerialStream.h"
#include "base/math/Rotation.h"
#include "base/text/DebugPrint.h"
#include "game/objects/GameObjectBase.h"

namespace {

using tpk::mt::Quaternion;
using tpk::mt::Vector;

Vector FlightAxis(const Quaternion& q, float x, float y, float z) {
    Vector out{0.0f, 0.0f, 0.0f, 0.0f};
    tpk::mt::QuatRotateVec3(out, {x, y, z, 0.0f}, q);
    return out;
}

Vector FlightNormalised(Vector v) {
    tpk::mt::Vec3Normalize(v);
    return v;
}

}  // namespace

void FlightSteering::SetCorrection(const Vector& d) {
    correction = {d.x, d.y, d.z, 1.0f};
    if (maxCorrection > 0.0f) {
        // Only the length is cut, not the direction: d = (3, 4, 0) with a limit of 2 becomes (1.2,
        // 1.6, 0).
        if (tpk::mt::Vec3Length(d) > maxCorrection) tpk::mt::Vec3SetLength(correction, maxCorrection);
    } else if (maxCorrection == 0.0f) {
        correction = {0.0f, 0.0f, 0.0f, 1.0f};
    }
}

void FlightSteering::Receive(const Vector& position, const Vector& v) {
    target = {position.x, position.y, position.z, 1.0f};
    velocity = v;
    arrived = 0;
}

Vector FlightSteering::Step(const Vector& v, const GameObjectBase& object) {
    if (object.durability <= 0.0f || arrived) return v;
    const Vector d = tpk::mt::Vec3Sub(target, object.GetPosition());
    if (tpk::mt::Vec3Length(d) < arrivalRadius) {
        arrived = 1;
        return v;
    }
    // The target flies on with the caller's v, not the kept velocity; at 60 units per second it
    // moves 1 unit per step. The gap d was taken before this move, so it compares both positions
    // at the same step.
    target = tpk::mt::Vec3Add(target, tpk::mt::Vec3Scale(v, 1.0f / 60.0f));
    target.w = 1.0f;
    SetCorrection(d);
    // A gap in units is added to a velocity per second, so a gap of 6 closes by about 0.1 in one
    // step, and ever more slowly as it shrinks.
    Vector out = tpk::mt::Vec3Add(v, correction);
    out.w = v.w;
    return out;
}

// Must run before SetCorrection in a step, since it works with the correction that shaped the last
// heading. Headings within about 8 degrees (dot 0.99) are left alone.
void FlightSteering::AlignHeading(const Vector& n) {
    const Vector a = FlightNormalised(tpk::mt::Vec3Add(velocity, correction));
    const Vector unit = FlightNormalised(n);
    const float dot = tpk::mt::Vec3Dot(unit, a);
    if (dot >= 0.99f) return;
    const Vector k = tpk::mt::Vec3Cross(a, n);
    // With the dot below 0.99, a zero cross product means opposite directions or a zero vector,
    // which give no axis to turn about.
    if (tpk::mt::Vec3LengthSq(k) == 0.0f) {
        velocity = tpk::mt::Vec3Add(n, correction);
        return;
    }
    // Rounding can push the dot just past 1 or -1, where acos would return NaN.
    Quaternion q = tpk::mt::QuatAxisAngle(k, 0.5f * std::acos(std::clamp(dot, -1.0f, 1.0f)));
    Quaternion::Normalize(q);
    Vector turned{0.0f, 0.0f, 0.0f, 0.0f};
    tpk::mt::QuatRotateVec3(turned, correction, q);
    // Chosen so that the kept velocity plus the turned correction gives exactly n.
    velocity = tpk::mt::Vec3Sub(n, turned);
}

Vector FlightSteering::StepBee(const Vector& v, const GameObjectBase& object) {
    if (object.durability <= 0.0f || arrived) return v;
    const Vector d = tpk::mt::Vec3Sub(target, object.GetPosition());
    AlignHeading(v);
    if (tpk::mt::Vec3Length(d) < arrivalRadius) arrived = 1;
    else SetCorrection(d);
    // The renewed correction is not part of this result; it enters through AlignHeading at the
    // next call.
    return velocity;
}

Vector FlightSteering::StepBlend(const Vector& a, const Vector& b, float t, const GameObjectBase& object) {
    if (object.durability <= 0.0f || arrived) {
        Vector out = tpk::mt::Vec3Add(b, tpk::mt::Vec3Scale(tpk::mt::Vec3Sub(a, b), t));
        out.w = 1.0f;
        return out;
    }
    AlignHeading(b);
    const Vector d = tpk::mt::Vec3Sub(target, object.GetPosition());
    // The blend starts from the kept velocity already aligned to b: from (4, 0, 0) toward a = (8,
    // 0, 0) with t = 0.25 it gives (5, 0, 0).
    velocity = tpk::mt::Vec3Add(velocity, tpk::mt::Vec3Scale(tpk::mt::Vec3Sub(a, velocity), t));
    if (tpk::mt::Vec3Length(d) < arrivalRadius) {
        arrived = 1;
        return velocity;
    }
    SetCorrection(d);
    target = tpk::mt::Vec3Add(target, tpk::mt::Vec3Scale(velocity, 1.0f / 60.0f));
    target.w = 1.0f;
    return tpk::mt::Vec3Add(velocity, correction);
}

namespace net {

bool RotationSync::Write(tpk::SerialStream& stream, const Quaternion& q) const {
    if (mode == kFull) return stream.WriteVector4Half({q.x, q.y, q.z, q.w});
    Vector forward = FlightAxis(q, 0.0f, 0.0f, 1.0f);
    tpk::mt::Vec3Normalize(forward);
    // A forward axis straight up or down has no heading; the test yields 0 even for negative
    // zeros, where atan2 could return pi.
    const float yaw = forward.x == 0.0f && forward.z == 0.0f ? 0.0f : std::atan2(forward.x, forward.z);
    return stream.WriteFloat(yaw);
}

bool RotationSync::Read(tpk::SerialStream& stream) {
    Quaternion read;
    if (mode == kFull) {
        Vector v;
        stream.ReadVector4Half(v);
        read = {v.x, v.y, v.z, v.w};
        // A quaternion this close to zero cannot be normalised into a rotation, so identity stands
        // in.
        if (!stream.IsFailed() && v.x * v.x + v.y * v.y + v.z * v.z + v.w * v.w < 1e-6f) read = tpk::mt::kIdentityQuaternion;
        Quaternion::Normalize(read);
    } else {
        const float yaw = stream.ReadFloat();
        if (!std::isfinite(yaw)) {
            tpk::DebugPrint("RotationSync::Read( heading not finite )\n");
            return false;
        }
        // A turn about y alone: a yaw of pi/2 gives (0, 0.707, 0, 0.707).
        read = {0.0f, std::sin(yaw * 0.5f), 0.0f, std::cos(yaw * 0.5f)};
    }
    if (stream.IsFailed()) {
        tpk::DebugPrint("RotationSync::Read( broken rotation )\n");
        return false;
    }
    // Stored only after all checks, so a failed read leaves both the rotation and its age as they
    // were.
    rotation = read;
    age = 0;
    return true;
}

void RotationSmoother::Receive(const Quaternion& rotation) {
    target = rotation;
    received = 1;
    done = 0;
}

bool RotationSmoother::StepForward(Quaternion& out, const Quaternion& current, float turn) {
    if (!enabled || !received || done || mode != RotationSync::kYaw) return false;
    // 0.9999 is an angle of about 0.8 degrees. When this returns false, out has not been written
    // and the caller keeps its own rotation.
    if (tpk::mt::Vec3Dot(FlightAxis(current, 0.0f, 0.0f, 1.0f), FlightAxis(target, 0.0f, 0.0f, 1.0f)) >= kDone) {
        done = 1;
        return false;
    }
    Quaternion::Slerp(out, kBlend, current, target);
    Quaternion::Normalize(out);
    // The target turns after the blend, so this step aims at its earlier position; normalising
    // stops repeated products from drifting.
    tpk::mt::QuatPreRotateZ(target, turn);
    tpk::mt::QuatPreRotateY(target, turn);
    Quaternion::Normalize(target);
    return true;
}

bool RotationSmoother::StepFull(Quaternion& out, const Quaternion& current, const Quaternion& next) {
    if (!enabled || !received || done || mode != RotationSync::kFull) return false;
    const float forward =
        tpk::mt::Vec3Dot(FlightAxis(current, 0.0f, 0.0f, 1.0f), FlightAxis(target, 0.0f, 0.0f, 1.0f));
    // The up axes are compared too, because a roll about the forward axis leaves the forward axes
    // equal.
    const float up = tpk::mt::Vec3Dot(FlightAxis(current, 0.0f, 1.0f, 0.0f), FlightAxis(target, 0.0f, 1.0f, 0.0f));
    if (forward >= kDone && up >= kDone) {
        done = 1;
        return false;
    }
    Quaternion::Slerp(out, kBlend, current, target);
    Quaternion::Normalize(out);
    target = next;
    return true;
}

}  // namespace net
