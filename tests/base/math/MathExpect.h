#pragma once
// Comparisons of maths values for the maths tests, with a tolerance in
// absolute units (0 asks for exact equality).
#include <gtest/gtest.h>

#include "base/math/Matrix.h"
#include "base/math/Quaternion.h"

namespace mathtest {

inline constexpr float kTol = 1e-5f;

inline void ExpectVec3Near(const tpk::mt::Vector& v, float x, float y, float z, float tol = kTol) {
    EXPECT_NEAR(v.x, x, tol);
    EXPECT_NEAR(v.y, y, tol);
    EXPECT_NEAR(v.z, z, tol);
}

inline void ExpectVec4Near(const tpk::mt::Vector& v, const tpk::mt::Vector& e, float tol = kTol) {
    ExpectVec3Near(v, e.x, e.y, e.z, tol);
    EXPECT_NEAR(v.w, e.w, tol);
}

inline void ExpectQuatNear(const tpk::mt::Quaternion& q, const tpk::mt::Quaternion& e, float tol = kTol) {
    EXPECT_NEAR(q.x, e.x, tol);
    EXPECT_NEAR(q.y, e.y, tol);
    EXPECT_NEAR(q.z, e.z, tol);
    EXPECT_NEAR(q.w, e.w, tol);
}

// q and -q are the same rotation.
inline void ExpectSameRotation(const tpk::mt::Quaternion& q, const tpk::mt::Quaternion& e, float tol = kTol) {
    const float dot = q.x * e.x + q.y * e.y + q.z * e.z + q.w * e.w;
    const float sign = dot < 0.0f ? -1.0f : 1.0f;
    ExpectQuatNear(q, {e.x * sign, e.y * sign, e.z * sign, e.w * sign}, tol);
}

inline void ExpectMatrixNear(const tpk::mt::Matrix& m, const tpk::mt::Matrix& e, float tol = kTol) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_NEAR(m.m[r][c], e.m[r][c], tol) << "element [" << r << "][" << c << "]";
        }
    }
}

// A matrix whose every element is the same marker, to see what an operation
// leaves unwritten.
inline tpk::mt::Matrix FilledMatrix(float value) {
    tpk::mt::Matrix m;
    for (auto& row : m.m) {
        for (float& e : row) {
            e = value;
        }
    }
    return m;
}

}  // namespace mathtest
