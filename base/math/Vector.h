#pragma once
// Four-float vectors of the base maths. Plain values owned by the caller; no
// shared state, so any thread may use them on its own values. Lengths and
// positions are in world units, angles in radians.
#include <string>

namespace tpk::mt {

struct Matrix;

// x, y, z, w, 16-byte aligned so that a row loads as one SIMD value. The
// operations named for three components read and write x, y, z only and leave
// w alone unless they say otherwise. Points carry w = 1, directions w = 0.
struct alignas(16) Vector {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    // The four-component row vector v x m (w takes part).
    static Vector Transform(const Vector& v, const Matrix& m);
    // Each of the four components of v moves toward target by t, in place.
    static void Lerp(Vector& v, float t, const Vector& target);
};

// Small three-component helpers; the result's w is 0 unless stated.
inline Vector Vec3Add(const Vector& a, const Vector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z, 0.0f}; }
inline Vector Vec3Sub(const Vector& a, const Vector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z, 0.0f}; }
inline Vector Vec3Scale(const Vector& a, float k) { return {a.x * k, a.y * k, a.z * k, 0.0f}; }
inline float Vec3Dot(const Vector& a, const Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline float Vec3LengthSq(const Vector& v) { return v.x * v.x + v.y * v.y + v.z * v.z; }
inline Vector Vec3Cross(const Vector& a, const Vector& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}

// sqrt(x^2 + y^2 + z^2); 0 for the zero vector.
float Vec3Length(const Vector& v);
// Divides x, y, z by the length in place and returns the former length; a
// vector whose squared length is exactly 0 is left as it is (result 0).
float Vec3Normalize(Vector& v);
// Scales x, y, z in place to the given length and returns the former length;
// a zero vector is left as it is (result 0).
float Vec3SetLength(Vector& v, float length);
// "x:y:z:w" with six decimals each, for traces.
std::u16string VectorToString(const Vector& v);

}  // namespace tpk::mt
