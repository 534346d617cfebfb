/*
 * Builds, combines and inverts row-vector transforms, and turns directions, quaternions and angles
 * into axis frames and back. The three axis turns share one column-pair helper, and both
 * projections share one builder that takes the handedness as a sign. All turns use the same sense:
 * a positive angle about Z takes X toward Y, whichever function makes it. FromQuaternion,
 * Mat33Multiply and Mat44FromAxisAngle write part of a matrix, so the caller must fill the rest.
 * Nothing is kept between calls; the random cone advances a state that the caller owns.
 */
#include "base/math/Matrix.h"

#include <algorithm>
#include <cmath>

#include "base/math/Quaternion.h"
#include "base/math/Random.h"
#include "base/text/DebugPrint.h"

namespace tpk::mt {

namespace {

// atan2 with 0 for two zero arguments: the C library gives +-pi for
// atan2(+-0, -0), which would flip a zero direction's frame.
float Atan2OrZero(float y, float x) {
    if (y == 0.0f && x == 0.0f) {
        return 0.0f;
    }
    return std::atan2(y, x);
}

// Turns the pair (a, b) of each axis row by the same rule:
// (a, b) becomes (a cos - b sin, b cos + a sin).
void RotateAxisRows(Matrix& m, int a, int b, float angle) {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    for (int r = 0; r < 3; ++r) {
        // Both old values are read before either is written, since the second formula still needs
        // the unturned va. With (a, b) = (0, 1) and 90 degrees, the row (1, 0, 0) becomes (0, 1,
        // 0).
        const float va = m.m[r][a];
        const float vb = m.m[r][b];
        m.m[r][a] = va * c - vb * s;
        m.m[r][b] = vb * c + va * s;
    }
}

void SetAxis(Matrix& m, int r, const Vector& v) {
    m.m[r][0] = v.x;
    m.m[r][1] = v.y;
    m.m[r][2] = v.z;
}

Vector GetAxis(const Matrix& m, int r) { return {m.m[r][0], m.m[r][1], m.m[r][2], 0.0f}; }

// handedness is 1 for a left-handed and -1 for a right-handed projection.
void PerspectiveFovOfHand(Matrix& m, float fovY, float aspect, float zNear, float zFar, float handedness) {
    const float k = 1.0f / std::tan(fovY / 2.0f);
    // A default Matrix holds no defined values, but the empty braces zero all sixteen elements, so
    // the five set below are the only non-zero ones.
    m = Matrix{};
    m.m[0][0] = k / aspect;
    m.m[1][1] = k;
    // Together with m[3][2] this maps depth to 0..1 after the divide by w. Left-handed with zNear
    // 1 and zFar 101, the terms are 1.01 and -1.01: z = 1 gives 0, and z = 101 gives 101 / 101 =
    // 1. zNear and zFar must differ.
    m.m[2][2] = handedness * (zFar / (zFar - zNear));
    // Copies z, or -z for a right-handed view, into w, so that w is positive in front of the
    // viewer.
    m.m[2][3] = handedness;
    m.m[3][2] = -zNear * zFar / (zFar - zNear);
}

}  // namespace

void Matrix::Multiply(Matrix& out, const Matrix& a, const Matrix& b) {
    // The product is gathered in a local because out may be a or b, whose elements are still
    // needed for later rows.
    Matrix r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
        }
    }
    out = r;
}

bool Matrix::Inverse(Matrix& out, const Matrix& m) {
    const float(&a)[4][4] = m.m;
    // 2x2 minors of the top two rows (s) and of the bottom two rows (c).
    const float s0 = a[0][0] * a[1][1] - a[1][0] * a[0][1];
    // Each minor serves several cofactors as well as the determinant, which is the sum of products
    // of a top minor and its complementary bottom minor. For a diagonal of 2, 2, 2, 1, s0 = 4 and
    // c5 = 2, so det = 8 and r.m[0][0] = 2 x 2 / 8 = 0.5.
    const float s1 = a[0][0] * a[1][2] - a[1][0] * a[0][2];
    const float s2 = a[0][0] * a[1][3] - a[1][0] * a[0][3];
    const float s3 = a[0][1] * a[1][2] - a[1][1] * a[0][2];
    const float s4 = a[0][1] * a[1][3] - a[1][1] * a[0][3];
    const float s5 = a[0][2] * a[1][3] - a[1][2] * a[0][3];
    const float c5 = a[2][2] * a[3][3] - a[3][2] * a[2][3];
    const float c4 = a[2][1] * a[3][3] - a[3][1] * a[2][3];
    const float c3 = a[2][1] * a[3][2] - a[3][1] * a[2][2];
    const float c2 = a[2][0] * a[3][3] - a[3][0] * a[2][3];
    const float c1 = a[2][0] * a[3][2] - a[3][0] * a[2][2];
    const float c0 = a[2][0] * a[3][1] - a[3][0] * a[2][1];
    const float det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
    // The test is exact, so a nearly singular matrix still goes through and yields very large
    // elements with a true result.
    if (det == 0.0f) {
        DebugPrint("Matrix::Inverse( singular matrix )\n");
        out = kIdentityMatrix;
        return false;
    }
    Matrix r;
    r.m[0][0] = (a[1][1] * c5 - a[1][2] * c4 + a[1][3] * c3) / det;
    r.m[0][1] = (-a[0][1] * c5 + a[0][2] * c4 - a[0][3] * c3) / det;
    r.m[0][2] = (a[3][1] * s5 - a[3][2] * s4 + a[3][3] * s3) / det;
    r.m[0][3] = (-a[2][1] * s5 + a[2][2] * s4 - a[2][3] * s3) / det;
    r.m[1][0] = (-a[1][0] * c5 + a[1][2] * c2 - a[1][3] * c1) / det;
    r.m[1][1] = (a[0][0] * c5 - a[0][2] * c2 + a[0][3] * c1) / det;
    r.m[1][2] = (-a[3][0] * s5 + a[3][2] * s2 - a[3][3] * s1) / det;
    r.m[1][3] = (a[2][0] * s5 - a[2][2] * s2 + a[2][3] * s1) / det;
    r.m[2][0] = (a[1][0] * c4 - a[1][1] * c2 + a[1][3] * c0) / det;
    r.m[2][1] = (-a[0][0] * c4 + a[0][1] * c2 - a[0][3] * c0) / det;
    r.m[2][2] = (a[3][0] * s4 - a[3][1] * s2 + a[3][3] * s0) / det;
    r.m[2][3] = (-a[2][0] * s4 + a[2][1] * s2 - a[2][3] * s0) / det;
    r.m[3][0] = (-a[1][0] * c3 + a[1][1] * c1 - a[1][2] * c0) / det;
    r.m[3][1] = (a[0][0] * c3 - a[0][1] * c1 + a[0][2] * c0) / det;
    r.m[3][2] = (-a[3][0] * s3 + a[3][1] * s1 - a[3][2] * s0) / det;
    r.m[3][3] = (a[2][0] * s3 - a[2][1] * s1 + a[2][2] * s0) / det;
    out = r;
    return true;
}

// Blends plain numbers, so a mix of two rotations is generally not a rotation: halfway from the
// identity to a half turn about Z, the X and Y axes shrink to zero. t is not clamped.
void Matrix::Lerp(Matrix& a, const Matrix& b, float t) {
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            a.m[i][j] = a.m[i][j] + (b.m[i][j] - a.m[i][j]) * t;
        }
    }
}

// The column pairs run cyclically (1, 2), (2, 0), (0, 1); swapping a pair would reverse the
// direction of that turn.
void Matrix::RotateX(Matrix& m, float angle) { RotateAxisRows(m, 1, 2, angle); }

void Matrix::RotateY(Matrix& m, float angle) { RotateAxisRows(m, 2, 0, angle); }

void Matrix::RotateZ(Matrix& m, float angle) { RotateAxisRows(m, 0, 1, angle); }

float Matrix::Orthonormalize(Matrix& m) {
    Vector x = GetAxis(m, 0);
    Vec3Normalize(x);
    // The old Y axis is not read. Y is rebuilt from Z and X, then Z is made square to both while
    // staying on its old side of X, so a frame with a mirrored Y comes out with Y flipped.
    Vector y = Vec3Cross(GetAxis(m, 2), x);
    Vec3Normalize(y);
    Vector z = Vec3Cross(x, y);
    const float length = Vec3Normalize(z);
    SetAxis(m, 0, x);
    SetAxis(m, 1, y);
    SetAxis(m, 2, z);
    return length;
}

void Matrix::FromQuaternion(Matrix& m, const Quaternion& q) {
    const float x = q.x;
    const float y = q.y;
    const float z = q.z;
    const float w = q.w;
    // Holds for unit quaternions only; another length distorts the axes. A quarter turn about Z
    // has z = w = 0.7071, so m[0][0] = 0 and m[0][1] = 1: X turns to Y, as in RotateZ.
    m.m[0][0] = 1.0f - 2.0f * (y * y + z * z);
    m.m[0][1] = 2.0f * (x * y + w * z);
    m.m[0][2] = 2.0f * (x * z - w * y);
    m.m[0][3] = 0.0f;
    m.m[1][0] = 2.0f * (x * y - w * z);
    m.m[1][1] = 1.0f - 2.0f * (x * x + z * z);
    m.m[1][2] = 2.0f * (y * z + w * x);
    m.m[1][3] = 0.0f;
    m.m[2][0] = 2.0f * (x * z + w * y);
    m.m[2][1] = 2.0f * (y * z - w * x);
    m.m[2][2] = 1.0f - 2.0f * (x * x + y * y);
    m.m[2][3] = 0.0f;
}

void Matrix::FromDirection(Matrix& m, const Vector& d) {
    const float sq = d.x * d.x + d.y * d.y + d.z * d.z;
    // Written as a negated comparison so that a NaN sum, for which every comparison is false, also
    // takes the identity branch.
    if (!(sq > 0.0f)) {
        m = kIdentityMatrix;
        return;
    }
    float yaw = Atan2OrZero(d.x, d.z);
    float pitch = Atan2OrZero(d.y, std::sqrt(d.x * d.x + d.z * d.z));
    if (std::isnan(yaw)) {
        yaw = 0.0f;
    }
    if (std::isnan(pitch)) {
        pitch = 0.0f;
    }
    // A positive turn about X tips Z downward, hence the minus sign. The frame equals the identity
    // turned by RotateX(p) and then RotateY(yaw). For d = (0, 1, 0), yaw is 0 and p is -90
    // degrees, giving rows (1, 0, 0), (0, 0, -1) and (0, 1, 0).
    const float p = -pitch;
    const float cy = std::cos(yaw);
    const float sy = std::sin(yaw);
    const float cp = std::cos(p);
    const float sp = std::sin(p);
    m.m[0][0] = cy;
    m.m[0][1] = 0.0f;
    m.m[0][2] = -sy;
    m.m[0][3] = 0.0f;
    m.m[1][0] = sy * sp;
    m.m[1][1] = cp;
    m.m[1][2] = cy * sp;
    m.m[1][3] = 0.0f;
    m.m[2][0] = sy * cp;
    m.m[2][1] = -sp;
    m.m[2][2] = cy * cp;
    m.m[2][3] = 0.0f;
    m.m[3][0] = 0.0f;
    m.m[3][1] = 0.0f;
    m.m[3][2] = 0.0f;
    m.m[3][3] = 1.0f;
}

void Matrix::PerspectiveFovLH(Matrix& m, float fovY, float aspect, float zNear, float zFar) {
    PerspectiveFovOfHand(m, fovY, aspect, zNear, zFar, 1.0f);
}

void Matrix::PerspectiveFovRH(Matrix& m, float fovY, float aspect, float zNear, float zFar) {
    PerspectiveFovOfHand(m, fovY, aspect, zNear, zFar, -1.0f);
}

void Matrix::OrthographicOffCenter(Matrix& m, float x, float y, float width, float height, float zNear, float zFar) {
    m = Matrix{};
    // For x = 100 and width = 200 the scale is 0.01 and the offset -2, so 100 lands on -1 and 300
    // on +1. Width, height and the depth range must not be zero.
    m.m[0][0] = 2.0f / width;
    m.m[1][1] = -2.0f / height;
    m.m[2][2] = 1.0f / (zFar - zNear);
    // The left edge x must land on -1 as the top edge y lands on +1, hence
    // -2x / width; the plain 2x / width would put the left edge at -x.
    m.m[3][0] = -2.0f * x / width - 1.0f;
    m.m[3][1] = 2.0f * y / height + 1.0f;
    m.m[3][2] = -zNear / (zFar - zNear);
    m.m[3][3] = 1.0f;
}

void Mat33Multiply(Matrix& out, const Matrix& a, const Matrix& b) {
    // The local block lets out be one of the inputs, which RandomDirectionInCone relies on.
    float r[3][3];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            r[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
        }
    }
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            out.m[i][j] = r[i][j];
        }
    }
}

void Mat44FromAxisAngle(Matrix& m, const Vector& axis, float angle) {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    // The axis is not normalised here, so its length must already be 1. For axis (0, 0, 1) the
    // result matches RotateZ applied to the identity.
    const float t = 1.0f - c;
    const float x = axis.x;
    const float y = axis.y;
    const float z = axis.z;
    m.m[0][0] = t * x * x + c;
    m.m[0][1] = t * x * y + z * s;
    m.m[0][2] = t * x * z - y * s;
    m.m[1][0] = t * x * y - z * s;
    m.m[1][1] = t * y * y + c;
    m.m[1][2] = t * y * z + x * s;
    m.m[2][0] = t * x * z + y * s;
    m.m[2][1] = t * y * z - x * s;
    m.m[2][2] = t * z * z + c;
}

Vector DirectionToPitchYaw(const Vector& d) {
    const float yaw = Atan2OrZero(d.x, d.z);
    const float pitch = Atan2OrZero(d.y, std::sqrt(d.x * d.x + d.z * d.z));
    return {-pitch, yaw, 0.0f, 1.0f};
}

void AxisAngleBetween(Vector& axis, float& angle, const Vector& a, const Vector& b) {
    Vector na = a;
    Vector nb = b;
    Vec3Normalize(na);
    Vec3Normalize(nb);
    // Compares the squared chord, so directions less than about 0.001 radians apart count as
    // equal; their cross product is too short to give a dependable axis.
    if (Vec3LengthSq(Vec3Sub(nb, na)) <= 1.0000001e-6f) {
        axis = {1.0f, 0.0f, 0.0f, 1.0f};
        angle = 0.0f;
        return;
    }
    Vector n = Vec3Cross(nb, na);
    Vec3Normalize(n);
    axis = {n.x, n.y, n.z, 1.0f};
    // Rounding can push the dot product of two unit vectors just past 1, where acos would return
    // NaN; the clamp prevents that.
    angle = std::acos(std::clamp(Vec3Dot(na, nb), -1.0f, 1.0f));
}

Vector RandomDirectionInCone(const Vector& d, float minAngle, float maxAngle, uint64_t& state) {
    // The angle from d is drawn first and the turn about d second; swapping the draws would change
    // the result for a given state. Even spacing in angle crowds directions toward the middle of
    // the cone.
    const float p = minAngle + RandomFloat(state) * (maxAngle - minAngle);
    const float a = RandomFloat(state) * 6.2831855f;
    const float sp = std::sin(p);
    const float cp = std::cos(p);
    const float sa = std::sin(a);
    const float ca = std::cos(a);
    Matrix r = kIdentityMatrix;
    r.m[0][0] = ca;
    r.m[0][1] = sa;
    r.m[0][2] = 0.0f;
    r.m[1][0] = -sa * cp;
    r.m[1][1] = ca * cp;
    r.m[1][2] = sp;
    r.m[2][0] = sp * sa;
    r.m[2][1] = -sp * ca;
    r.m[2][2] = cp;
    Matrix frame;
    Matrix::FromDirection(frame, d);
    // Row 2 of r lies at angle p from the Z axis. Multiplying by the frame carries Z onto d and
    // keeps that angle; a zero d leaves the cone around Z.
    Mat33Multiply(r, r, frame);
    return {r.m[2][0], r.m[2][1], r.m[2][2], 1.0f};
}

}  // namespace tpk::mt
