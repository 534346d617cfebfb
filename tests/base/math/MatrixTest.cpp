/*
 * Checks the matrix operations and the direction and angle helpers against results worked out by
 * hand or by another operation of the same library. Vectors are rows: rows 0 to 2 of a matrix are
 * where the X, Y and Z axes end up, and row 3 is the translation. Several tests fill the output
 * with a marker value first, so that elements an operation leaves alone, or has to overwrite, show
 * up. The tests share only a constant and two builder functions, so they can run in any order.
 */
#include "base/math/Matrix.h"

#include <gtest/gtest.h>

#include <cmath>

#include "base/math/Quaternion.h"
#include "base/math/Rotation.h"
#include "tests/base/math/MathExpect.h"

namespace {

using namespace tpk::mt;
using mathtest::ExpectMatrixNear;
using mathtest::ExpectVec3Near;
using mathtest::ExpectVec4Near;

// The nearest float to pi / 2 is slightly too large, so its cosine is about -4e-8 and not 0.
// Results of quarter turns therefore need a tolerance.
constexpr float kHalfPi = 1.5707964f;

// A rotation about a slanted axis followed by a translation.
Matrix SampleFrame() {
    // Mat44FromAxisAngle writes only the 3x3 part, so the fourth column has to come from the
    // identity.
    Matrix m = kIdentityMatrix;
    Vector axis = {1, 2, 3, 0};
    Vec3Normalize(axis);
    Mat44FromAxisAngle(m, axis, 0.7f);
    m.SetRow(3, {4, -5, 6, 1});
    return m;
}

// Holds 1 to 16 in row order with the diagonal tripled to 3, 18, 33 and 48. The plain numbers
// would be singular, because row 0 plus row 2 is twice row 1; the larger diagonal makes the matrix
// invertible.
Matrix Numbered() {
    Matrix m;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            m.m[r][c] = static_cast<float>(r * 4 + c + 1) * (c == r ? 3.0f : 1.0f);
        }
    }
    return m;
}

TEST(MatrixTest, MultiplyByIdentityOnEitherSideAndInPlace) {
    const Matrix a = Numbered();
    Matrix out;
    Matrix::Multiply(out, kIdentityMatrix, a);
    ExpectMatrixNear(out, a, 0.0f);
    Matrix::Multiply(out, a, kIdentityMatrix);
    ExpectMatrixNear(out, a, 0.0f);

    // A followed by B: a point goes through A first.
    Matrix rotate = kIdentityMatrix;
    Matrix::RotateZ(rotate, kHalfPi);
    Matrix move = kIdentityMatrix;
    move.SetRow(3, {5, 0, 0, 1});
    Matrix both;
    Matrix::Multiply(both, rotate, move);
    // The point {1, 0, 0} turns to {0, 1, 0} and then moves to {5, 1, 0}. The opposite order would
    // give {0, 6, 0}.
    ExpectVec4Near(Vector::Transform({1, 0, 0, 1}, both), {5, 1, 0, 1});

    // out may be either input.
    Matrix inPlace = rotate;
    // Fails if Multiply stores elements that it still has to read. The arithmetic is the same as
    // for a separate output, so the results must match exactly.
    Matrix::Multiply(inPlace, inPlace, move);
    ExpectMatrixNear(inPlace, both, 0.0f);
    inPlace = move;
    Matrix::Multiply(inPlace, rotate, inPlace);
    ExpectMatrixNear(inPlace, both, 0.0f);
}

// The product is checked on both sides, since the frame mixes a rotation with a translation and
// both have to cancel.
TEST(MatrixTest, InverseOfFrameGivesIdentity) {
    const Matrix m = SampleFrame();
    Matrix inverse;
    ASSERT_TRUE(Matrix::Inverse(inverse, m));
    Matrix product;
    Matrix::Multiply(product, m, inverse);
    ExpectMatrixNear(product, kIdentityMatrix);
    Matrix::Multiply(product, inverse, m);
    ExpectMatrixNear(product, kIdentityMatrix);

    // The fourth column here is 4, 8, 12, 48 and not 0, 0, 0, 1, so an inverse that handled only a
    // rotation with a translation would fail.
    Matrix general = Numbered();
    Matrix generalInverse;
    ASSERT_TRUE(Matrix::Inverse(generalInverse, general));
    Matrix::Multiply(product, general, generalInverse);
    ExpectMatrixNear(product, kIdentityMatrix, 1e-4f);
    // In place.
    ASSERT_TRUE(Matrix::Inverse(general, general));
    ExpectMatrixNear(general, generalInverse, 0.0f);
}

// On failure the output is a usable identity, not the previous contents, and the return value is
// the only sign that there was no inverse.
TEST(MatrixTest, SingularInverseGivesIdentityAndFails) {
    struct Case {
        const char* name;
        // A negative value leaves all rows as they are.
        int zeroRow;
        bool twoEqualRows;
    };
    static const Case kCases[] = {
        {"zero row 0", 0, false}, {"zero row 3", 3, false}, {"equal rows", -1, true}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Matrix m = kIdentityMatrix;
        if (c.zeroRow >= 0) {
            m.SetRow(c.zeroRow, {0, 0, 0, 0});
        }
        if (c.twoEqualRows) {
            // Row 0 of the identity is {1, 0, 0, 0} too, so rows 0 and 1 become equal and the
            // determinant is 0.
            m.SetRow(1, {1, 0, 0, 0});
        }
        // Without the marker, an output that was never written could not be told from one set to
        // the identity.
        Matrix out = mathtest::FilledMatrix(7.0f);
        EXPECT_FALSE(Matrix::Inverse(out, m));
        ExpectMatrixNear(out, kIdentityMatrix, 0.0f);
    }
}

// RotateX, RotateY and RotateZ turn the axis rows and leave the translation alone. Multiplying by
// the turn from the other side would also swing row 3: RotateZ would take {7, 8, 9} to {-8, 7, 9}.
TEST(MatrixTest, RotationsTurnTheAxisRowsOnly) {
    struct Case {
        const char* name;
        void (*rotate)(Matrix&, float);
        Vector axis;
        // The fields x, y and z are the expected rows 0 to 2. A quarter turn with RotateX, for
        // example, sends Y to Z and Z to -Y.
        Vector x;
        Vector y;
        Vector z;
    };
    static const Case kCases[] = {
        {"RotateX", &Matrix::RotateX, {1, 0, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0}, {0, -1, 0, 0}},
        {"RotateY", &Matrix::RotateY, {0, 1, 0, 0}, {0, 0, -1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}},
        {"RotateZ", &Matrix::RotateZ, {0, 0, 1, 0}, {0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Matrix m = kIdentityMatrix;
        m.SetRow(3, {7, 8, 9, 1});
        c.rotate(m, kHalfPi);
        ExpectVec3Near(m.GetRow(0), c.x.x, c.x.y, c.x.z);
        ExpectVec3Near(m.GetRow(1), c.y.x, c.y.y, c.y.z);
        ExpectVec3Near(m.GetRow(2), c.z.x, c.z.y, c.z.z);
        ExpectVec4Near(m.GetRow(3), {7, 8, 9, 1}, 0.0f);

        // The axis-angle matrix turns the same way, and writes only the 3x3.
        Matrix fromAxis = mathtest::FilledMatrix(5.0f);
        // Unlike the Rotate functions, which turn what the matrix already holds, this replaces the
        // 3x3: the old value 5 must not affect it.
        Mat44FromAxisAngle(fromAxis, c.axis, kHalfPi);
        for (int r = 0; r < 3; ++r) {
            ExpectVec3Near(fromAxis.GetRow(r), m.m[r][0], m.m[r][1], m.m[r][2]);
            EXPECT_EQ(fromAxis.m[r][3], 5.0f);
        }
        ExpectVec4Near(fromAxis.GetRow(3), {5, 5, 5, 5}, 0.0f);
    }
}

TEST(MatrixTest, Mat33MultiplyWritesOnlyTheRotation) {
    Matrix a = kIdentityMatrix;
    Matrix::RotateZ(a, kHalfPi);
    Matrix b = kIdentityMatrix;
    Matrix::RotateX(b, kHalfPi);
    // Gives b a translation that must not reach row 3 of the output.
    b.SetRow(3, {1, 2, 3, 1});
    Matrix full;
    Matrix::Multiply(full, a, b);

    Matrix out = mathtest::FilledMatrix(9.0f);
    Mat33Multiply(out, a, b);
    for (int r = 0; r < 3; ++r) {
        // Rows 0 to 2 of a have a zero fourth element, so b's translation adds nothing to those
        // rows of the full product. The two 3x3 parts can therefore be compared exactly.
        ExpectVec3Near(out.GetRow(r), full.m[r][0], full.m[r][1], full.m[r][2], 0.0f);
        EXPECT_EQ(out.m[r][3], 9.0f);
    }
    ExpectVec4Near(out.GetRow(3), {9, 9, 9, 9}, 0.0f);

    Matrix alias = a;
    Mat33Multiply(alias, alias, b);
    ExpectVec3Near(alias.GetRow(0), full.m[0][0], full.m[0][1], full.m[0][2], 0.0f);
}

TEST(MatrixTest, LerpMovesEveryElement) {
    Matrix a = mathtest::FilledMatrix(2.0f);
    // The first argument is both the start value and the result: 2 + (6 - 2) * 0.25 = 3. These
    // numbers are exact in float, so no tolerance is needed.
    Matrix::Lerp(a, mathtest::FilledMatrix(6.0f), 0.25f);
    ExpectMatrixNear(a, mathtest::FilledMatrix(3.0f), 0.0f);
}

TEST(MatrixTest, OrthonormalizeKeepsXAndTranslation) {
    Matrix m = kIdentityMatrix;
    m.SetRow(0, {2, 0, 0, 0.5f});
    m.SetRow(1, {0, 5, 0, 0.25f});
    m.SetRow(2, {0, 1, 1, 0});
    m.SetRow(3, {3, 4, 5, 1});
    EXPECT_FLOAT_EQ(Matrix::Orthonormalize(m), 1.0f);
    const float h = std::sqrt(0.5f);
    ExpectVec4Near(m.GetRow(0), {1, 0, 0, 0.5f});
    // Y is rebuilt as Z x X, which is {0, h, -h}, and does not keep its old direction {0, 5, 0}.
    // The fourth column is neither scaled nor cleared.
    ExpectVec4Near(m.GetRow(1), {0, h, -h, 0.25f});
    ExpectVec4Near(m.GetRow(2), {0, h, h, 0});
    ExpectVec4Near(m.GetRow(3), {3, 4, 5, 1}, 0.0f);
}

TEST(MatrixTest, FromQuaternionWritesRotationAndFourthColumn) {
    // A quaternion holds the sine and cosine of half the angle.
    const float s = std::sin(kHalfPi / 2);
    const float c = std::cos(kHalfPi / 2);
    Matrix m = mathtest::FilledMatrix(4.0f);
    Matrix::FromQuaternion(m, {0, 0, s, c});
    Matrix expected = kIdentityMatrix;
    Matrix::RotateZ(expected, kHalfPi);
    // Row 3 keeps the marker because FromQuaternion does not write it, while the fourth element of
    // rows 0 to 2 must change from 4 to 0.
    expected.SetRow(3, {4, 4, 4, 4});
    ExpectMatrixNear(m, expected);
}

// Directions that give no usable heading, such as zero or NaN, must yield the exact identity, the
// same as +Z. Other directions need not be of unit length, and their w is ignored: the slanted
// case has w = 5, yet row 2 ends in 0.
TEST(MatrixTest, FromDirection) {
    struct Case {
        const char* name;
        Vector d;
        bool identity;
    };
    static const Case kCases[] = {
        {"+Z", {0, 0, 1, 0}, true},
        {"zero", {0, 0, 0, 0}, true},
        {"negative zeros", {-0.0f, 0, -0.0f, 0}, true},
        {"NaN", {NAN, 0, 0, 0}, true},
        {"+X", {1, 0, 0, 0}, false},
        {"-Z", {0, 0, -2, 0}, false},
        {"up", {0, 3, 0, 0}, false},
        {"slanted", {1, -2, 3, 5}, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Matrix m = mathtest::FilledMatrix(8.0f);
        Matrix::FromDirection(m, c.d);
        if (c.identity) {
            ExpectMatrixNear(m, kIdentityMatrix, 0.0f);
            continue;
        }
        Vector n = c.d;
        Vec3Normalize(n);
        ExpectVec4Near(m.GetRow(2), {n.x, n.y, n.z, 0});
        // No roll: the X axis stays level.
        EXPECT_EQ(m.m[0][1], 0.0f);
        // Rows orthonormal and right-handed (X x Y = Z).
        for (int r = 0; r < 3; ++r) {
            EXPECT_NEAR(Vec3Length(m.GetRow(r)), 1.0f, 1e-6f);
        }
        EXPECT_NEAR(Vec3Dot(m.GetRow(0), m.GetRow(1)), 0.0f, 1e-6f);
        const Vector z = Vec3Cross(m.GetRow(0), m.GetRow(1));
        ExpectVec3Near(z, n.x, n.y, n.z);
        ExpectVec4Near(m.GetRow(3), {0, 0, 0, 1}, 0.0f);
    }
}

TEST(MatrixTest, DirectionToPitchYaw) {
    struct Case {
        const char* name;
        Vector d;
        // The order is pitch, yaw, 0, 1. Up has a negative pitch because a positive turn about X
        // takes Z towards -Y. Yaw runs from +Z towards +X, so +X is a quarter turn.
        Vector expected;
    };
    static const Case kCases[] = {
        {"up", {0, 1, 0, 0}, {-kHalfPi, 0, 0, 1}},
        {"down", {0, -1, 0, 0}, {kHalfPi, 0, 0, 1}},
        {"+X", {2, 0, 0, 0}, {0, kHalfPi, 0, 1}},
        {"-Z", {0, 0, -1, 0}, {0, kPi, 0, 1}},
        // atan2(0, -0) would be pi.
        {"zero with negative z", {0, 0, -0.0f, 0}, {0, 0, 0, 1}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ExpectVec4Near(DirectionToPitchYaw(c.d), c.expected, 1e-6f);
    }
}

// The axis follows b x a, so the turn takes b onto a: for X and Y it is -Z. Equal directions fall
// back to the X axis with angle 0. Opposite ones give a zero axis with angle pi, so the angle
// alone does not describe that turn.
TEST(MatrixTest, AxisAngleBetween) {
    struct Case {
        const char* name;
        Vector a;
        Vector b;
        Vector axis;
        float angle;
    };
    static const Case kCases[] = {
        {"same", {0, 0, 2, 0}, {0, 0, 1, 0}, {1, 0, 0, 1}, 0.0f},
        {"quarter", {1, 0, 0, 0}, {0, 5, 0, 0}, {0, 0, -1, 1}, kHalfPi},
        {"opposite is clamped", {0, 1, 0, 0}, {0, -1, 0, 0}, {0, 0, 0, 1}, kPi},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Vector axis;
        // An angle between two directions is never negative, so -1 reveals a missing write.
        float angle = -1.0f;
        AxisAngleBetween(axis, angle, c.a, c.b);
        ExpectVec4Near(axis, c.axis);
        EXPECT_NEAR(angle, c.angle, 1e-6f);
    }
}

TEST(MatrixTest, Projections) {
    const float zNear = 0.5f;
    const float zFar = 100.0f;
    struct Case {
        const char* name;
        void (*make)(Matrix&, float, float, float, float);
        // The sign of z in front of the viewer: +1 looks along +Z and -1 along -Z.
        float forward;
    };
    static const Case kCases[] = {
        {"left-handed", &Matrix::PerspectiveFovLH, 1.0f},
        {"right-handed", &Matrix::PerspectiveFovRH, -1.0f},
        {"unnamed is right-handed", &Matrix::PerspectiveFov, -1.0f},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Matrix m = mathtest::FilledMatrix(3.0f);
        c.make(m, kHalfPi, 2.0f, zNear, zFar);
        const Vector nearPoint = Vector::Transform({0, 0, zNear * c.forward, 1}, m);
        const Vector farPoint = Vector::Transform({0, 0, zFar * c.forward, 1}, m);
        // Depth runs from 0 at the near plane to 1 at the far plane, after the division by w.
        EXPECT_NEAR(nearPoint.z / nearPoint.w, 0.0f, 1e-6f);
        EXPECT_NEAR(farPoint.z / farPoint.w, 1.0f, 1e-6f);
        // A 90 degree field of view: the top edge at distance 10 is 10 up,
        // the right edge 20 across with aspect 2.
        const Vector corner = Vector::Transform({20, 10, 10 * c.forward, 1}, m);
        EXPECT_NEAR(corner.x / corner.w, 1.0f, 1e-6f);
        EXPECT_NEAR(corner.y / corner.w, 1.0f, 1e-6f);
        int zeros = 0;
        for (auto& row : m.m) {
            for (float e : row) {
                zeros += e == 0.0f ? 1 : 0;
            }
        }
        // A perspective matrix has five non-zero elements: the x, y and z scales, the depth offset
        // and the element that copies z into w. A marker left in any other place would lower the
        // count.
        EXPECT_EQ(zeros, 11);
    }

    Matrix ortho = mathtest::FilledMatrix(3.0f);
    Matrix::OrthographicOffCenter(ortho, 0, 0, 640, 480, 0, 1);
    ExpectVec4Near(Vector::Transform({0, 0, 0, 1}, ortho), {-1, 1, 0, 1});
    ExpectVec4Near(Vector::Transform({640, 480, 1, 1}, ortho), {1, -1, 1, 1});
    // The arguments are left, top, width, height, near and far, so this rectangle ends at 10 + 100
    // = 110 and 20 + 50 = 70. With a rectangle at the origin, a width could not be told from a
    // right edge.
    Matrix::OrthographicOffCenter(ortho, 10, 20, 100, 50, 2, 4);
    // A rectangle away from the origin maps its own corners to the corners.
    ExpectVec4Near(Vector::Transform({10, 20, 2, 1}, ortho), {-1, 1, 0, 1});
    ExpectVec4Near(Vector::Transform({110, 70, 4, 1}, ortho), {1, -1, 1, 1});
}

}  // namespace
