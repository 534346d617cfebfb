/*
 * Transforms, blends, measures, rescales and prints four-float vectors without shared state; the
 * two rescaling functions return before dividing when the squared length is exactly 0.
 */
#include "base/math/Vector.h"

#include <cmath>

#include "base/math/Matrix.h"
#include "base/text/Format.h"

namespace tpk::mt {

// Row 3 of m is weighted by v.w, so a point with w = 1 is translated and a direction with w = 0 is
// not.
Vector Vector::Transform(const Vector& v, const Matrix& m) {
    Vector out;
    out.x = v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0] + v.w * m.m[3][0];
    out.y = v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1] + v.w * m.m[3][1];
    out.z = v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2] + v.w * m.m[3][2];
    out.w = v.x * m.m[0][3] + v.y * m.m[1][3] + v.z * m.m[2][3] + v.w * m.m[3][3];
    return out;
}

// t is not clamped: from 2 toward 4, t = 0.5 gives 3 and t = 1.5 overshoots to 5.
void Vector::Lerp(Vector& v, float t, const Vector& target) {
    v.x = v.x + (target.x - v.x) * t;
    v.y = v.y + (target.y - v.y) * t;
    v.z = v.z + (target.z - v.z) * t;
    v.w = v.w + (target.w - v.w) * t;
}

float Vec3Length(const Vector& v) {
    const float sq = Vec3LengthSq(v);
    return sq == 0.0f ? 0.0f : std::sqrt(sq);
}

float Vec3Normalize(Vector& v) {
    const float sq = Vec3LengthSq(v);
    if (sq == 0.0f) {
        return 0.0f;
    }
    const float length = std::sqrt(sq);
    v.x = v.x / length;
    v.y = v.y / length;
    v.z = v.z / length;
    return length;
}

float Vec3SetLength(Vector& v, float length) {
    const float sq = Vec3LengthSq(v);
    if (sq == 0.0f) {
        return 0.0f;
    }
    const float former = std::sqrt(sq);
    // For (3, 4, 0) and length 10, former is 5 and k is 2, so v becomes (6, 8, 0).
    const float k = length / former;
    v.x = v.x * k;
    v.y = v.y * k;
    v.z = v.z * k;
    return former;
}

std::u16string VectorToString(const Vector& v) {
    return FormatWideString(u"%f:%f:%f:%f", static_cast<double>(v.x), static_cast<double>(v.y),
                            static_cast<double>(v.z), static_cast<double>(v.w));
}

}  // namespace tpk::mt
