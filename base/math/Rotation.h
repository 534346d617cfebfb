#pragma once
// Small float helpers beside the base maths: wrapping an angle into one turn,
// turning a quaternion about a fixed axis, turning a vector by a quaternion,
// limiting a vector's length and filling a physics body's construction record
// from a world matrix. Plain functions on caller-owned values; any thread.
// Angles in radians; all arithmetic in 32-bit floats.
#include "base/math/Matrix.h"
#include "base/math/Quaternion.h"

namespace pal::physics {
struct RigidBodyInfo;
}

namespace tpk::mt {

inline constexpr float kPi = 3.1415927f;
inline constexpr float kTwoPi = 6.2831855f;

// a itself when -pi <= a <= pi; otherwise the same angle in (-pi, pi].
float WrapAngle(float a);
// q becomes the rotation q followed by a turn of angle about X, Y or Z (in
// place, not renormalised); returns q.
Quaternion& QuatPreRotateX(Quaternion& q, float angle);
Quaternion& QuatPreRotateY(Quaternion& q, float angle);
Quaternion& QuatPreRotateZ(Quaternion& q, float angle);
// The turn of `angle` about `axis` (normalised here; any length above 0).
Quaternion QuatAxisAngle(const Vector& axis, float angle);
// out's x, y, z = v's x, y, z turned by the unit quaternion q; out.w is not
// written. out may be v.
void QuatRotateVec3(Vector& out, const Vector& v, const Quaternion& q);
// Scales x, y, z down to length max when longer. Returns the squared length
// when v was not longer than max, else its former (plain) length: callers
// rely on both.
float Vec3ClampLength(Vector& v, float max);
// The record's position = row 3 of m (all four floats); its rotation = the
// unit quaternion of m's 3x3 part. Its other fields are not touched.
void MatrixToQuaternion(pal::physics::RigidBodyInfo& record, const Matrix& m);

}  // namespace tpk::mt
