/*
 * Checks the quaternion operations by comparing them with the matrix operations, with hand-worked
 * values and with their own inverses. AxisAngle builds the unit inputs, and Matrix::FromQuaternion
 * links the two representations. Because q and -q are the same rotation, a test compares signs
 * only where the operation fixes them and otherwise uses ExpectSameRotation.
 */
#include "base/math/Quaternion.h"

#include <gtest/gtest.h>

#include <cmath>

#include "base/math/Matrix.h"
#include "base/math/Rotation.h"
#include "tests/base/math/MathExpect.h"

namespace {

using namespace tpk::mt;
using mathtest::ExpectQuatNear;
using mathtest::ExpectSameRotation;

// Normalises the axis so that the result has unit length whatever the axis length, then uses half
// the angle. A half turn about Z gives {0, 0, 1, 0} up to rounding.
Quaternion AxisAngle(float x, float y, float z, float angle) {
    Vector axis = {x, y, z, 0};
    Vec3Normalize(axis);
    const float s = std::sin(angle / 2);
    return {axis.x * s, axis.y * s, axis.z * s, std::cos(angle / 2)};
}

TEST(QuaternionTest, MultiplyIsAFollowedByB) {
    const Quaternion a = AxisAngle(1, 2, 3, 0.8f);
    const Quaternion b = AxisAngle(-2, 1, 0.5f, 1.9f);
    Quaternion ab;
    Quaternion::Multiply(ab, a, b);

    // FromQuaternion leaves row 3 alone, so the matrices start as the identity; otherwise the
    // comparison of all 16 elements would include rows that nobody set.
    Matrix ma = kIdentityMatrix;
    Matrix mb = kIdentityMatrix;
    Matrix mab = kIdentityMatrix;
    Matrix::FromQuaternion(ma, a);
    Matrix::FromQuaternion(mb, b);
    Matrix::FromQuaternion(mab, ab);
    Matrix expected;
    // Matrix multiplication applies its first operand first, so a match shows that quaternion
    // multiplication has the same order.
    Matrix::Multiply(expected, ma, mb);
    mathtest::ExpectMatrixNear(mab, expected);

    // out may be an input.
    Quaternion alias = a;
    Quaternion::Multiply(alias, alias, b);
    ExpectQuatNear(alias, ab, 0.0f);
    alias = b;
    Quaternion::Multiply(alias, a, alias);
    ExpectQuatNear(alias, ab, 0.0f);
}

// A zero quaternion must pass through unchanged and not turn into NaN by a division by zero
// length. The other lengths are both 2, so the results are exact.
TEST(QuaternionTest, Normalize) {
    struct Case {
        const char* name;
        Quaternion q;
        Quaternion expected;
    };
    static const Case kCases[] = {
        {"scaled", {0, 0, 0, 2}, {0, 0, 0, 1}},
        {"mixed", {1, 1, 1, 1}, {0.5f, 0.5f, 0.5f, 0.5f}},
        {"zero stays zero", {0, 0, 0, 0}, {0, 0, 0, 0}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Quaternion q = c.q;
        Quaternion::Normalize(q);
        ExpectQuatNear(q, c.expected, 0.0f);
    }
}

TEST(QuaternionTest, Slerp) {
    const Quaternion q0 = AxisAngle(0, 1, 0, 0.2f);
    const Quaternion q1 = AxisAngle(0, 1, 0, 1.4f);
    // The same rotation as q1 but on the far side of q0: the dot product with q0 is about -0.83,
    // which makes Slerp flip the sign.
    const Quaternion negated = {-q1.x, -q1.y, -q1.z, -q1.w};
    Quaternion out;
    struct Case {
        const char* name;
        float t;
        const Quaternion& to;
        Quaternion expected;
    };
    // Not static, unlike the tables of constants, because the entries hold references to the local
    // q1 and negated. Halfway between turns of 0.2 and 1.4 is a turn of 0.8, for either sign of
    // the target.
    const Case cases[] = {
        {"t = 0", 0.0f, q1, q0},
        {"t = 1", 1.0f, q1, q1},
        {"t = 1 of the far sign takes the near one", 1.0f, negated, q1},
        {"halfway", 0.5f, q1, AxisAngle(0, 1, 0, 0.8f)},
        {"halfway on the shorter arc", 0.5f, negated, AxisAngle(0, 1, 0, 0.8f)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Quaternion::Slerp(out, c.t, q0, c.to);
        ExpectQuatNear(out, c.expected);
    }

    // Nearly equal: a plain linear blend, not renormalised.
    const Quaternion a = {0.0f, 0.0f, 0.0f, 1.0f};
    const Quaternion b = {0.01f, 0.0f, 0.0f, 1.0f};
    Quaternion::Slerp(out, 0.5f, a, b);
    // Renormalising would make w about 0.9999875, which the tolerance of 1e-7 would reject.
    ExpectQuatNear(out, {0.005f, 0.0f, 0.0f, 1.0f}, 1e-7f);
}

// In a half turn w is about 0, so the other components cannot be found by dividing by w. The three
// axis cases each make a different component the largest one.
TEST(QuaternionTest, FromMatrixReversesFromQuaternion) {
    struct Case {
        const char* name;
        Quaternion q;
    };
    const Case cases[] = {
        {"identity", {0, 0, 0, 1}},
        {"small turn", AxisAngle(1, 2, 3, 0.3f)},
        {"half turn about X", AxisAngle(1, 0, 0, kPi)},
        {"half turn about Y", AxisAngle(0, 1, 0, kPi)},
        {"half turn about Z", AxisAngle(0, 0, 1, kPi)},
        {"large slanted turn", AxisAngle(-1, 0.2f, 0.4f, 3.0f)},
        {"large turn mostly about Z", AxisAngle(0.1f, -0.2f, 1.0f, 2.8f)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Matrix m = kIdentityMatrix;
        Matrix::FromQuaternion(m, c.q);
        Quaternion back = {9, 9, 9, 9};
        Quaternion::FromMatrix(back, m);
        // With w so close to 0, rounding can decide the overall sign, so either sign is accepted.
        ExpectSameRotation(back, c.q);
    }
}

TEST(QuaternionTest, FromTo) {
    const float h = std::sqrt(0.5f);
    struct Case {
        const char* name;
        Vector from;
        Vector to;
        Quaternion expected;
    };
    static const Case kCases[] = {
        {"equal", {0, 2, 0, 0}, {0, 1, 0, 0}, {0, 0, 0, 1}},
        {"nearly equal", {0, 1, 0, 0}, {0.0005f, 1, 0, 0}, {0, 0, 0, 1}},
        {"X to Y", {1, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, -h, h}},
        {"Z to X", {0, 0, 1, 0}, {1, 0, 0, 0}, {0, -h, 0, h}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Quaternion q = {5, 5, 5, 5};
        Quaternion::FromTo(q, c.from, c.to);
        ExpectQuatNear(q, c.expected, 1e-6f);
        // The turn brings to onto from.
        Vector t = c.to;
        Vec3Normalize(t);
        Vector f = c.from;
        Vec3Normalize(f);
        Vector turned;
        QuatRotateVec3(turned, t, q);
        // Looser than the check above because the identity returned for the nearly equal pair
        // leaves an error of 0.0005.
        mathtest::ExpectVec3Near(turned, f.x, f.y, f.z, 1e-3f);
    }
    // Opposite directions have no axis: a unit quaternion all the same.
    Quaternion q;
    Quaternion::FromTo(q, {1, 0, 0, 0}, {-1, 0, 0, 0});
    EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-6f);
}

TEST(QuaternionTest, AxisYMatchesTheMatrixYRow) {
    const Quaternion q = AxisAngle(2, -1, 0.5f, 1.1f);
    Matrix m = kIdentityMatrix;
    Matrix::FromQuaternion(m, q);
    // Only x, y and z are written; the 42 must survive in w.
    Vector v = {0, 0, 0, 42};
    Quaternion::AxisY(v, q);
    mathtest::ExpectVec4Near(v, {m.m[1][0], m.m[1][1], m.m[1][2], 42});
}

}  // namespace
