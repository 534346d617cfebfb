/*
 * Checks the vector helpers against hand-worked numbers: length, normalizing and rescaling, the
 * product with a matrix, interpolation and text output. The length helpers work on x, y and z and
 * leave w as it was, while Transform, Lerp and VectorToString use four components.
 */
#include "base/math/Vector.h"

#include <gtest/gtest.h>

#include "base/math/Matrix.h"
#include "tests/base/math/MathExpect.h"

namespace {

using namespace tpk::mt;

TEST(VectorTest, LengthNormalizeAndSetLength) {
    struct Case {
        const char* name;
        Vector v;
        float length;
        Vector unit;
    };
    static const Case kCases[] = {
        {"3-4-0", {3, 4, 0, 7}, 5.0f, {0.6f, 0.8f, 0, 7}},
        {"negative", {0, -2, 0, 1}, 2.0f, {0, -1, 0, 1}},
        {"w ignored", {1, 2, 2, 100}, 3.0f, {1.0f / 3, 2.0f / 3, 2.0f / 3, 100}},
        {"zero", {0, 0, 0, 9}, 0.0f, {0, 0, 0, 9}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_FLOAT_EQ(Vec3Length(c.v), c.length);

        // Both helpers change their argument and return its former length, so each gets a fresh
        // copy.
        Vector n = c.v;
        EXPECT_FLOAT_EQ(Vec3Normalize(n), c.length);
        mathtest::ExpectVec4Near(n, c.unit);

        Vector s = c.v;
        EXPECT_FLOAT_EQ(Vec3SetLength(s, 10.0f), c.length);
        // A zero vector has no direction to stretch and must come back unchanged, while 3-4-0
        // becomes {6, 8, 0, 7}.
        const float scale = c.length == 0.0f ? 1.0f : 10.0f;
        mathtest::ExpectVec4Near(s, {c.unit.x * scale, c.unit.y * scale, c.unit.z * scale, c.unit.w}, 1e-4f);
    }
}

TEST(VectorTest, TransformIsRowVectorTimesMatrix) {
    Matrix m = kIdentityMatrix;
    Matrix::RotateZ(m, 1.5707964f);
    m.SetRow(3, {10, 20, 30, 1});
    // A point takes the translation, a direction does not.
    mathtest::ExpectVec4Near(Vector::Transform({1, 0, 0, 1}, m), {10, 21, 30, 1});
    mathtest::ExpectVec4Near(Vector::Transform({1, 0, 0, 0}, m), {0, 1, 0, 0});
    // The fourth column takes part too.
    m.m[0][3] = 2.0f;
    // x * 2 + w * 1 = 3.
    EXPECT_FLOAT_EQ(Vector::Transform({1, 0, 0, 1}, m).w, 3.0f);
}

TEST(VectorTest, LerpMovesAllFourComponents) {
    Vector v = {0, 10, -4, 1};
    Vector::Lerp(v, 0.25f, {4, 30, 4, 0});
    // Tolerance 0 works because quarters are exact in binary: 10 + 0.25 * 20 = 15.
    mathtest::ExpectVec4Near(v, {1, 15, -2, 0.75f}, 0.0f);
}

TEST(VectorTest, ToStringShowsFourComponents) {
    EXPECT_EQ(VectorToString({1.5f, -2, 0, 1}), u"1.500000:-2.000000:0.000000:1.000000");
}

}  // namespace
