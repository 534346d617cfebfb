#include "base/math/Rotation.h"

#include <cmath>

#include "platform/physics/RigidBodyInfo.h"

namespace tpk::mt {

Quaternion QuatAxisAngle(const Vector& axis, float angle) {
    Vector a = axis;
    Vec3Normalize(a);
    const float s = std::sin(angle * 0.5f);
    Quaternion q;
    q.x = a.x * s;
    q.y = a.y * s;
    q.z = a.z * s;
    q.w = std::cos(angle * 0.5f);
    return q;
}

float WrapAngle(float a) {
    if (a >= -kPi && a <= kPi) {
        return a;
    }
    float r = std::fmod(a, kTwoPi);
    if (r < 0.0f) {
        r = r + kTwoPi;
    }
    if (r > kPi) {
        r = r - kPi - kPi;
    }
    return r;
}

namespace {

// q followed by a half-angle turn about the axis of component a; b and d are
// the next two components in cyclic order (x, y, z), so one rule serves all
// three axes with the same operations in the same order.
Quaternion& PreRotate(Quaternion& q, float Quaternion::*a, float Quaternion::*b, float Quaternion::*d, float angle) {
    const float h = angle * 0.5f;
    const float s = std::sin(h);
    const float c = std::cos(h);
    const Quaternion o = q;
    q.*a = o.*a * c + o.w * s;
    q.*b = o.*b * c - o.*d * s;
    q.*d = o.*d * c + o.*b * s;
    q.w = o.w * c - o.*a * s;
    return q;
}

}  // namespace

Quaternion& QuatPreRotateX(Quaternion& q, float angle) {
    return PreRotate(q, &Quaternion::x, &Quaternion::y, &Quaternion::z, angle);
}

Quaternion& QuatPreRotateY(Quaternion& q, float angle) {
    return PreRotate(q, &Quaternion::y, &Quaternion::z, &Quaternion::x, angle);
}

Quaternion& QuatPreRotateZ(Quaternion& q, float angle) {
    return PreRotate(q, &Quaternion::z, &Quaternion::x, &Quaternion::y, angle);
}

void QuatRotateVec3(Vector& out, const Vector& v, const Quaternion& q) {
    const float tx = q.w * v.x + q.y * v.z - q.z * v.y;
    const float ty = q.w * v.y + q.z * v.x - q.x * v.z;
    const float tz = q.w * v.z + q.x * v.y - q.y * v.x;
    const float tw = -(q.x * v.x + q.y * v.y + q.z * v.z);
    out.x = q.y * tz - q.z * ty - q.x * tw + q.w * tx;
    out.y = q.z * tx - q.x * tz - q.y * tw + q.w * ty;
    out.z = q.x * ty - q.y * tx - q.z * tw + q.w * tz;
}

float Vec3ClampLength(Vector& v, float max) {
    const float l2 = v.x * v.x + v.y * v.y + v.z * v.z;
    if (max * max >= l2) {
        return l2;
    }
    const float l = std::sqrt(l2);
    const float k = max / l;
    v.x = v.x * k;
    v.y = v.y * k;
    v.z = v.z * k;
    return l;
}

void MatrixToQuaternion(pal::physics::RigidBodyInfo& record, const Matrix& m) {
    float q[4];  // x, y, z, w
    const float trace = m.m[0][0] + m.m[1][1] + m.m[2][2];
    if (trace > 0.0f) {
        const float s = std::sqrt(m.m[0][0] + m.m[1][1] + m.m[2][2] + 1.0f);
        q[3] = s * 0.5f;
        const float k = 0.5f / s;
        q[0] = (m.m[1][2] - m.m[2][1]) * k;
        q[1] = (m.m[2][0] - m.m[0][2]) * k;
        q[2] = (m.m[0][1] - m.m[1][0]) * k;
    } else {
        static constexpr int kNext[3] = {1, 2, 0};
        int i = m.m[1][1] > m.m[0][0] ? 1 : 0;
        if (m.m[2][2] > m.m[i][i]) {
            i = 2;
        }
        const int j = kNext[i];
        const int k = kNext[j];
        // For finite elements the root's argument is at least 1 when m[i][i]
        // is the largest diagonal element and the trace is not positive, so
        // s is never 0 here.
        const float s = std::sqrt(m.m[i][i] - (m.m[j][j] + m.m[k][k]) + 1.0f);
        q[i] = s * 0.5f;
        const float f = 0.5f / s;
        q[3] = (m.m[j][k] - m.m[k][j]) * f;
        q[j] = (m.m[i][j] + m.m[j][i]) * f;
        q[k] = (m.m[i][k] + m.m[k][i]) * f;
    }
    // One Newton step on 1 / sqrt(g). The start is the exact quotient rather
    // than the processor's reciprocal-root estimate, whose bits differ between
    // processor makers: the peers' rotations must agree.
    const float g = q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3];
    const float h = 1.0f / std::sqrt(g);
    const float n = h * (3.0f - g * h * h) * 0.5f;
    for (int c = 0; c < 4; ++c) {
        record.m_rotation[c] = q[c] * n;
        record.m_position[c] = m.m[3][c];
    }
}

}  // namespace tpk::mt
