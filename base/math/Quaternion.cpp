/*
 * Composes, normalises and interpolates rotation quaternions, and converts them from matrices and
 * direction pairs. Signs match Matrix::FromQuaternion, so FromMatrix undoes it up to the overall
 * sign of the quaternion. FromTo normalises its own result, while Multiply and Slerp leave any
 * drift in length to the caller.
 */
#include "base/math/Quaternion.h"

#include <algorithm>
#include <cmath>

#include "base/math/Matrix.h"

namespace tpk::mt {

void Quaternion::Multiply(Quaternion& out, const Quaternion& a, const Quaternion& b) {
    Quaternion r;
    r.w = a.w * b.w - (a.x * b.x + a.y * b.y + a.z * b.z);
    r.x = a.x * b.w + b.x * a.w + a.z * b.y - b.z * a.y;
    r.y = a.y * b.w + b.y * a.w + b.z * a.x - a.z * b.x;
    r.z = a.z * b.w + b.z * a.w + a.y * b.x - b.y * a.x;
    out = r;
}

void Quaternion::Normalize(Quaternion& q) {
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (length == 1.0f || length == 0.0f) {
        return;
    }
    q.x = q.x / length;
    q.y = q.y / length;
    q.z = q.z / length;
    q.w = q.w / length;
}

void Quaternion::Slerp(Quaternion& out, float t, const Quaternion& q0, const Quaternion& q1) {
    // q1 is copied here and q0 before the first write, so out may be either input.
    Quaternion b = q1;
    float d = q0.x * q1.x + q0.y * q1.y + q0.z * q1.z + q0.w * q1.w;
    // q and -q are the same rotation; negating one end when the dot product is negative selects
    // the shorter arc.
    if (d < 0.0f) {
        b = {-q1.x, -q1.y, -q1.z, -q1.w};
        d = -d;
    }
    float s0;
    float s1;
    // Near-equal inputs would divide by a sine close to 0, and a dot product rounded above 1 would
    // make acos return NaN; both take the linear branch.
    if (1.0f - d > 1e-4f) {
        const float a = std::acos(d);
        const float sinA = std::sin(a);
        s0 = std::sin((1.0f - t) * a) / sinA;
        s1 = std::sin(t * a) / sinA;
    } else {
        s0 = 1.0f - t;
        s1 = t;
    }
    const Quaternion a = q0;
    out.x = s0 * a.x + s1 * b.x;
    out.y = s0 * a.y + s1 * b.y;
    out.z = s0 * a.z + s1 * b.z;
    out.w = s0 * a.w + s1 * b.w;
}

void Quaternion::FromMatrix(Quaternion& q, const Matrix& m) {
    const float trace = m.m[0][0] + m.m[1][1] + m.m[2][2];
    // A positive trace means w is above 0.5, so dividing by it is accurate. Otherwise the largest
    // diagonal element picks the component to divide by: a half turn about X has diagonal 1, -1,
    // -1, so i = 0, s = 2 and the result is (1, 0, 0, 0).
    if (trace > 0.0f) {
        float s = std::sqrt(trace + 1.0f);
        q.w = s / 2.0f;
        s = 0.5f / s;
        q.x = (m.m[1][2] - m.m[2][1]) * s;
        q.y = (m.m[2][0] - m.m[0][2]) * s;
        q.z = (m.m[0][1] - m.m[1][0]) * s;
        return;
    }
    static constexpr int kNext[3] = {1, 2, 0};
    int i = m.m[0][0] < m.m[1][1] ? 1 : 0;
    if (m.m[2][2] > m.m[i][i]) {
        i = 2;
    }
    const int j = kNext[i];
    const int k = kNext[j];
    float s = std::sqrt(m.m[i][i] - (m.m[j][j] + m.m[k][k]) + 1.0f);
    float v[3];
    v[i] = s / 2.0f;
    s = s != 0.0f ? 0.5f / s : 0.0f;
    q.w = (m.m[j][k] - m.m[k][j]) * s;
    v[j] = (m.m[i][j] + m.m[j][i]) * s;
    v[k] = (m.m[i][k] + m.m[k][i]) * s;
    q.x = v[0];
    q.y = v[1];
    q.z = v[2];
}

void Quaternion::FromTo(Quaternion& q, const Vector& from, const Vector& to) {
    Vector f = from;
    Vector t = to;
    Vec3Normalize(f);
    Vec3Normalize(t);
    if (Vec3LengthSq(Vec3Sub(t, f)) <= 1.0000001e-6f) {
        q = kIdentityQuaternion;
        return;
    }
    Vector n = Vec3Cross(f, t);
    Vec3Normalize(n);
    const float a = std::acos(std::clamp(Vec3Dot(f, t), -1.0f, 1.0f));
    // The negative half angle makes the turn run from to back onto from. For from = X and to = Y,
    // n is Z and q is (0, 0, -0.7071, 0.7071), which takes Y to X.
    const float s = std::sin(-a / 2.0f);
    q.x = n.x * s;
    q.y = n.y * s;
    q.z = n.z * s;
    q.w = std::cos(-a / 2.0f);
    Normalize(q);
}

void Quaternion::AxisY(Vector& v, const Quaternion& q) {
    // For a unit q this equals row 1 of Matrix::FromQuaternion. Otherwise the vector is scaled by
    // the squared length of q.
    v.x = 2.0f * (q.x * q.y - q.z * q.w);
    v.y = q.w * q.w - q.x * q.x + q.y * q.y - q.z * q.z;
    v.z = 2.0f * (q.y * q.z + q.w * q.x);
}

}  // namespace tpk::mt
