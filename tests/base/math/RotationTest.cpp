/*
 * Checks the angle, vector and quaternion helpers, and the conversion of a matrix into the
 * position and rotation of a physics record. Expected values are either worked out by hand or
 * taken from the matching Quaternion and Matrix operations, so the helpers must keep the same
 * turning direction and multiplication order as those. Outputs carry distinct w values to show
 * which functions leave w alone.
 */
#include "base/math/Rotation.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "platform/physics/RigidBodyInfo.h"
#include "tests/base/math/MathExpect.h"

namespace {

using namespace tpk::mt;
using mathtest::ExpectQuatNear;

TEST(RotationTest, ConstantsHaveTheirBits) {
    EXPECT_EQ(std::bit_cast<uint32_t>(kPi), 0x40490FDBu);
    // Twice kPi exactly: doubling a float raises its exponent by one and keeps the other bits.
    EXPECT_EQ(std::bit_cast<uint32_t>(kTwoPi), 0x40C90FDBu);
}

// The result lies between -pi and pi, and both ends are returned as they are. For 100 the nearest
// multiple is 16 turns, about 100.53, which leaves about -0.53.
TEST(RotationTest, WrapAngle) {
    struct Case {
        const char* name;
        float a;
        float expected;
        float tol;
    };
    static const Case kCases[] = {
        {"pi", kPi, kPi, 0.0f},
        {"-pi", -kPi, -kPi, 0.0f},
        {"inside", 0.5f, 0.5f, 0.0f},
        {"3 pi / 2", 3 * kPi / 2, -kPi / 2, 1e-6f},
        {"-3 pi / 2", -3 * kPi / 2, kPi / 2, 1e-6f},
        {"7", 7.0f, 7.0f - kTwoPi, 0.0f},
        {"-7", -7.0f, kTwoPi - 7.0f, 1e-6f},
        {"many turns", 100.0f, 100.0f - 16 * kTwoPi, 1e-4f},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // A zero tolerance asks for the very same float, for angles that must pass unchanged or
        // need a single exact subtraction.
        if (c.tol == 0.0f) {
            EXPECT_EQ(WrapAngle(c.a), c.expected);
        } else {
            EXPECT_NEAR(WrapAngle(c.a), c.expected, c.tol);
        }
    }
    EXPECT_TRUE(std::isnan(WrapAngle(NAN)));
}

// Despite the name, the axis turn is the second operand of Multiply, so it is applied after the
// rotation already in q.
TEST(RotationTest, QuatPreRotateIsMultiplyByTheAxisTurn) {
    const float angle = 0.9f;
    const float s = std::sin(angle * 0.5f);
    const float c = std::cos(angle * 0.5f);
    struct Case {
        const char* name;
        Quaternion& (*rotate)(Quaternion&, float);
        Quaternion turn;
    };
    const Case cases[] = {
        {"X", &QuatPreRotateX, {s, 0, 0, c}},
        {"Y", &QuatPreRotateY, {0, s, 0, c}},
        {"Z", &QuatPreRotateZ, {0, 0, s, c}},
    };
    // Its squared length is 0.99, not 1. Turning there and back must restore it within 1e-6, so
    // the functions may not normalise on the way.
    const Quaternion start = {0.1f, -0.3f, 0.5f, 0.8f};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        Quaternion q = start;
        Quaternion& returned = k.rotate(q, angle);
        // The functions change their argument and return a reference to that same object, not to a
        // copy.
        EXPECT_EQ(&returned, &q);
        Quaternion expected;
        Quaternion::Multiply(expected, start, k.turn);
        ExpectQuatNear(q, expected, 1e-6f);
        // And back.
        k.rotate(q, -angle);
        ExpectQuatNear(q, start, 1e-6f);
    }
    Quaternion q = kIdentityQuaternion;
    QuatPreRotateZ(q, kPi / 2);
    ExpectQuatNear(q, {0, 0, std::sin(kPi / 4), std::cos(kPi / 4)}, 1e-7f);
}

TEST(RotationTest, QuatRotateVec3) {
    const float h = std::sin(kPi / 4);
    Vector out = {9, 9, 9, 7};
    QuatRotateVec3(out, {1, 0, 0, 3}, {0, 0, h, std::cos(kPi / 4)});
    // A quarter turn about Z takes X to Y. The w of the output stays 7, and the input's w of 3 is
    // not copied.
    mathtest::ExpectVec4Near(out, {0, 1, 0, 7}, 1e-6f);

    // Agrees with the matrix of the same quaternion; out may be v.
    const Quaternion q = {0.2f, -0.4f, 0.4f, 0.8f};
    Matrix m = kIdentityMatrix;
    Matrix::FromQuaternion(m, q);
    Vector v = {1, 2, 3, 1};
    // The w of 0 makes this a direction, so row 3 of the matrix adds nothing.
    const Vector expected = Vector::Transform({1, 2, 3, 0}, m);
    QuatRotateVec3(v, v, q);
    mathtest::ExpectVec4Near(v, {expected.x, expected.y, expected.z, 1});
}

TEST(RotationTest, Vec3ClampLength) {
    struct Case {
        const char* name;
        float max;
        float result;
        Vector after;
    };
    // The squared length when nothing changes and the plain length when the
    // vector was cut: the callers rely on both.
    static const Case kCases[] = {
        {"shorter", 10.0f, 25.0f, {3, 4, 0, 2}},
        {"exactly max", 5.0f, 25.0f, {3, 4, 0, 2}},
        {"longer", 2.0f, 5.0f, {1.2f, 1.6f, 0, 2}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // The length is 5, so a maximum of 2 scales the vector by 2 / 5 to {1.2, 1.6, 0}. The
        // returned 5 is the length before the cut, and w is not scaled.
        Vector v = {3, 4, 0, 2};
        EXPECT_FLOAT_EQ(Vec3ClampLength(v, c.max), c.result);
        mathtest::ExpectVec4Near(v, c.after, 1e-6f);
    }
}

TEST(RotationTest, MatrixToQuaternion) {
    struct Case {
        const char* name;
        Matrix m;
        Quaternion rotation;
    };
    // Both half turns have a diagonal sum of -1 and therefore w = 0, where a conversion that
    // divides by w cannot work.
    Matrix halfTurnY = kIdentityMatrix;
    halfTurnY.m[0][0] = -1;
    halfTurnY.m[2][2] = -1;
    // The last element is 0 and not the usual 1, to show that the position takes all four elements
    // of row 3 unchanged.
    halfTurnY.SetRow(3, {-4, 5, 6, 0});
    Matrix halfTurnX = kIdentityMatrix;
    halfTurnX.m[1][1] = -1;
    halfTurnX.m[2][2] = -1;
    Matrix quarterTurnZ = kIdentityMatrix;
    Matrix::RotateZ(quarterTurnZ, kPi / 2);
    Matrix identityMoved = kIdentityMatrix;
    identityMoved.SetRow(3, {1, 2, 3, 1});
    const float h = std::sqrt(0.5f);
    const Case cases[] = {
        {"identity", identityMoved, {0, 0, 0, 1}},
        {"half turn about Y", halfTurnY, {0, 1, 0, 0}},
        {"half turn about X", halfTurnX, {1, 0, 0, 0}},
        {"quarter turn about Z", quarterTurnZ, {0, 0, h, h}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pal::physics::RigidBodyInfo record;
        MatrixToQuaternion(record, c.m);
        // The record stores the rotation in the order x, y, z, w. The sign is compared as well, so
        // these cases must give the positive form.
        ExpectQuatNear({record.m_rotation[0], record.m_rotation[1], record.m_rotation[2], record.m_rotation[3]},
                       c.rotation, 1e-6f);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(record.m_position[i], c.m.m[3][i]);
        }
    }

    // A general turn: the same rotation as Quaternion::FromMatrix, of unit
    // length.
    Matrix turn = kIdentityMatrix;
    Matrix::RotateX(turn, 0.7f);
    Matrix::RotateY(turn, -1.2f);
    Quaternion expected;
    Quaternion::FromMatrix(expected, turn);
    pal::physics::RigidBodyInfo record;
    MatrixToQuaternion(record, turn);
    const Quaternion q = {record.m_rotation[0], record.m_rotation[1], record.m_rotation[2], record.m_rotation[3]};
    // The two conversions may choose opposite signs for the same rotation, so only the rotation is
    // compared.
    mathtest::ExpectSameRotation(q, expected);
    EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-6f);
}

}  // namespace
