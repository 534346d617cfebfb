#pragma once
// Rotation quaternions of the base maths: x, y, z the vector part, w the scalar
// part, identity (0, 0, 0, 1). A quaternion q turns a vector v into q v q*,
// the same turn that Matrix::FromQuaternion(q) gives to row vectors. Plain
// values owned by the caller; any thread on its own values.
#include "base/math/Vector.h"

namespace tpk::mt {

struct Matrix;

struct alignas(16) Quaternion {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    // out = the rotation a followed by b (the Hamilton product b a); out may
    // be a or b.
    static void Multiply(Quaternion& out, const Quaternion& a, const Quaternion& b);
    // In place; a quaternion of length exactly 1 is left as it is, and so is
    // the zero quaternion, which has no direction to keep.
    static void Normalize(Quaternion& q);
    // Spherical interpolation from q0 (t = 0) to q1 (t = 1) on the shorter
    // arc; linear when the two nearly coincide. Not renormalised.
    static void Slerp(Quaternion& out, float t, const Quaternion& q0, const Quaternion& q1);
    // The rotation of m's 3x3 part, which must be a rotation.
    static void FromMatrix(Quaternion& q, const Matrix& m);
    // From the two directions from and to: the turn by their angle about
    // -(from x to), which brings to onto from. Callers pass (wanted direction,
    // current axis). Equal directions give the identity.
    static void FromTo(Quaternion& q, const Vector& from, const Vector& to);
    // v's x, y, z = the Y axis turned by q; v.w is not written.
    static void AxisY(Vector& v, const Quaternion& q);
};

inline constexpr Quaternion kIdentityQuaternion = {0.0f, 0.0f, 0.0f, 1.0f};

}  // namespace tpk::mt
