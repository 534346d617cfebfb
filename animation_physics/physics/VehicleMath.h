#pragma once
// The small vector sums the vehicle kit's sources share: three components,
// w 0 unless said; a body's velocity at a point. Plain functions, any
// thread on its own values. World units, seconds.
#include <cmath>

#include "animation_physics/physics/PhysicsCommon.h"
#include "base/math/Vector.h"
#include "platform/physics/Body.h"

namespace xgs::havok::vehicle_math {

using tpk::mt::Vector;

inline Vector Add(const Vector& a, const Vector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z, 0.0f}; }
inline Vector Sub(const Vector& a, const Vector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z, 0.0f}; }
inline Vector Scale(const Vector& a, float k) { return {a.x * k, a.y * k, a.z * k, 0.0f}; }
inline float Dot(const Vector& a, const Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vector Cross(const Vector& a, const Vector& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}
inline Vector Point(const Vector& v) { return {v.x, v.y, v.z, 1.0f}; }
inline bool FiniteVector(const Vector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The velocity of a body at a world point; 0 for none and for fixed bodies.
inline Vector BodyVelocityAt(const pal::physics::RigidBody* body, const Vector& point) {
    if (!body || body->GetMotionType() == pal::physics::MotionType::Fixed) return {0.0f, 0.0f, 0.0f, 0.0f};
    const Vector c = FromPhysics(body->GetCenterOfMassInWorld());
    return Add(FromPhysics(body->GetLinearVelocity()), Cross(FromPhysics(body->GetAngularVelocity()), Sub(point, c)));
}

}  // namespace xgs::havok::vehicle_math
