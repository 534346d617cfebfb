#pragma once
// 4x4 float matrices of the base maths, stored row by row: rows 0, 1 and 2 are
// the X, Y and Z axes of a frame and row 3 its translation (x, y, z, 1).
// Points and directions are row vectors multiplied on the left (v' = v x M),
// so a transform A followed by B is A x B. Plain values owned by the caller;
// any thread on its own values. Angles in radians.
#include <cstdint>

#include "base/math/Vector.h"

namespace tpk::mt {

struct Quaternion;

// Not initialised by default (it is built in hot loops): start from
// kIdentityMatrix or an operation that writes all sixteen elements.
struct alignas(16) Matrix {
    float m[4][4];

    Vector GetRow(int r) const { return {m[r][0], m[r][1], m[r][2], m[r][3]}; }
    void SetRow(int r, const Vector& v) {
        m[r][0] = v.x;
        m[r][1] = v.y;
        m[r][2] = v.z;
        m[r][3] = v.w;
    }

    // Every operation that writes out may be given an input as out: all
    // inputs are read before the first write.

    // out = a x b, the full product.
    static void Multiply(Matrix& out, const Matrix& a, const Matrix& b);
    // The general inverse. A matrix whose determinant is exactly 0 has none:
    // out becomes the identity and the result is false.
    static bool Inverse(Matrix& out, const Matrix& m);
    // Every element of a moves toward b by t, in place.
    static void Lerp(Matrix& a, const Matrix& b, float t);
    // Turn each axis row about the X, Y or Z axis; the translation row stays.
    static void RotateX(Matrix& m, float angle);
    static void RotateY(Matrix& m, float angle);
    static void RotateZ(Matrix& m, float angle);
    // Rebuilds the axes as an orthonormal frame that keeps the X direction:
    // X' = |X|, Y' = |Z x X'|, Z' = |X' x Y'|. Returns the length of X' x Y'
    // before it was normalised (near 1 for a frame that was sound).
    static float Orthonormalize(Matrix& m);
    // The rotation part from a unit quaternion; the fourth column of rows 0-2
    // becomes 0 and row 3 is not written.
    static void FromQuaternion(Matrix& m, const Quaternion& q);
    // The frame without roll whose Z axis points along d (its yaw and pitch);
    // the identity for a zero (or not a number) direction.
    static void FromDirection(Matrix& m, const Vector& d);
    // Perspective projections from the vertical field of view, for a depth
    // range of [0, 1]; left-handed looks along +Z, right-handed along -Z.
    static void PerspectiveFovLH(Matrix& m, float fovY, float aspect, float zNear, float zFar);
    static void PerspectiveFovRH(Matrix& m, float fovY, float aspect, float zNear, float zFar);
    // The projection the cameras and the HUD name without a handedness.
    static void PerspectiveFov(Matrix& m, float fovY, float aspect, float zNear, float zFar) {
        PerspectiveFovRH(m, fovY, aspect, zNear, zFar);
    }
    // Orthographic projection of the screen rectangle whose top-left corner is
    // (x, y): that corner goes to (-1, 1) and (x + width, y + height) to
    // (1, -1); y grows downward on the screen. Depth zNear..zFar to 0..1.
    static void OrthographicOffCenter(Matrix& m, float x, float y, float width, float height, float zNear,
                                      float zFar);
};

inline constexpr Matrix kIdentityMatrix = {{{1.0f, 0.0f, 0.0f, 0.0f},
                                            {0.0f, 1.0f, 0.0f, 0.0f},
                                            {0.0f, 0.0f, 1.0f, 0.0f},
                                            {0.0f, 0.0f, 0.0f, 1.0f}}};

// The 3x3 rotation part of out = that of a x that of b; the other seven
// elements of out are not written.
void Mat33Multiply(Matrix& out, const Matrix& a, const Matrix& b);
// Writes the 3x3 part of m: a turn of angle about the unit axis (x, y, z).
void Mat44FromAxisAngle(Matrix& m, const Vector& axis, float angle);

// (-pitch, yaw, 0, 1) of a direction: yaw = atan2(x, z), pitch = atan2(y,
// horizontal length), each 0 when both of its arguments are 0.
Vector DirectionToPitchYaw(const Vector& d);
// The axis and angle that lie between directions a and b (normalised copies):
// axis = |b x a|, angle = acos(a . b). Directions that (nearly) coincide give
// axis (1, 0, 0, 1) and angle 0. The axis's w is 1.
void AxisAngleBetween(Vector& axis, float& angle, const Vector& a, const Vector& b);
// A unit vector whose angle to d is drawn evenly between minAngle and
// maxAngle and whose turn about d is drawn evenly over a full circle. Steps
// the caller's random state twice; w = 1.
Vector RandomDirectionInCone(const Vector& d, float minAngle, float maxAngle, uint64_t& state);

}  // namespace tpk::mt
