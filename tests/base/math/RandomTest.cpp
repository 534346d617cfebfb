/*
 * Pins the random generator to exact values, so that a seed keeps producing the same sequence.
 * RandomStep advances a 64-bit state held by the caller, and the float, integer and cone draws are
 * built on it. RandomUnitOf and RandomIntOf do only the mapping from a state to a value, which
 * lets the tests feed in extreme states directly. The Random class wraps the same steps around a
 * state of its own.
 */
#include "base/math/Random.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "base/math/Matrix.h"
#include "tests/base/math/MathExpect.h"

namespace {

using namespace tpk::mt;

// Reference values worked out apart from this code with arbitrary-precision
// integers and float32 rounding.
constexpr uint64_t kStatesFrom1977[5] = {0xe0cc823f465aabc0ull, 0x2ad36f4cfa162183ull, 0x5b8ca1a1b165f272ull,
                                         0x1c4ab5c6453c47bdull, 0x201611c1457e1154ull};
// The expected floats for the five states above, kept as bits so that the comparison allows no
// rounding difference.
constexpr uint32_t kUnitBits[5] = {0x3f60d0eb, 0x3e2b3adc, 0x3eb71c09, 0x3de2539e, 0x3e0051ee};

TEST(RandomTest, FirstFiveStatesFromSeed1977) {
    uint64_t state = kRandomDefaultSeed;
    for (uint64_t expected : kStatesFrom1977) {
        // The new state is also the returned value, so the seed itself is never drawn.
        EXPECT_EQ(RandomStep(state), expected);
        EXPECT_EQ(state, expected);
    }
    Random random;
    EXPECT_EQ(random.Next(), kStatesFrom1977[0]);
}

TEST(RandomTest, FloatDrawIsBitExact) {
    uint64_t state = kRandomDefaultSeed;
    for (uint32_t bits : kUnitBits) {
        EXPECT_EQ(std::bit_cast<uint32_t>(RandomFloat(state)), bits);
    }
    // Five floats must use exactly five steps.
    EXPECT_EQ(state, kStatesFrom1977[4]);
}

TEST(RandomTest, FloatDrawStaysBelowOne) {
    // The top grid step (9999) multiplies to exactly 1.0 in float.
    EXPECT_EQ(RandomUnitOf(0xFFFFFFFF00000000ull), 0.99999994f);
    EXPECT_LT(RandomUnitOf(0xFFFFFFFF00000000ull), 1.0f);
    EXPECT_EQ(RandomUnitOf(0), 0.0f);
    // The low 32 bits of the state have no influence on the result.
    EXPECT_EQ(RandomUnitOf(0x00000000FFFFFFFFull), 0.0f);
}

TEST(RandomTest, IntegerDraw) {
    struct Case {
        const char* name;
        int32_t lo;
        int32_t hi;
        int32_t expected[3];
    };
    static const Case kCases[] = {
        {"die", 0, 6, {5, 1, 2}},
        {"signed range", -10, 10, {7, -7, -3}},
        {"whole int range", INT32_MIN, INT32_MAX, {1624015422, -1428983989, -611540576}},
        {"reversed range", 10, 0, {1, 8, 6}},
        {"empty range", 4, 4, {4, 4, 4}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // A new generator for each case, so all of them map the same first three states.
        Random random;
        for (int32_t e : c.expected) {
            // The result is lo plus the scaled fraction, rounded down. For the range 10 to 0 the
            // first fraction, about 0.878, gives 10 - 8.78 = 1.22 and so 1.
            EXPECT_EQ(random.Int(c.lo, c.hi), e);
        }
    }
}

TEST(RandomTest, IntegerDrawStaysInRange) {
    uint64_t state = 12345;
    for (int i = 0; i < 2000; ++i) {
        const int32_t v = RandomInt(state, -3, 5);
        ASSERT_GE(v, -3);
        ASSERT_LT(v, 5);
    }
    EXPECT_EQ(RandomIntOf(0xFFFFFFFF00000000ull, 0, 7), 6);
    // The width of this range is 2^32 - 1, which does not fit in an int32_t. The upper bound
    // itself is still excluded.
    EXPECT_EQ(RandomIntOf(0xFFFFFFFF00000000ull, INT32_MIN, INT32_MAX), INT32_MAX - 1);
    EXPECT_EQ(RandomIntOf(0xFFFFFFFF00000000ull, 7, 0), 0);
    // In a reversed range both ends can come up: a zero fraction gives 7, and the largest one
    // rounds down to 0.
    EXPECT_EQ(RandomIntOf(0x00000000FFFFFFFFull, 7, 0), 7);
}

TEST(RandomDirectionInConeTest, ZeroConeGivesTheDirectionAndStepsTwice) {
    const Vector directions[] = {{0, 0, 1, 0}, {3, 0, 0, 0}, {1, -2, 2, 5}, {0, 1, 0, 0}};
    for (const Vector& d : directions) {
        uint64_t state = kRandomDefaultSeed;
        const Vector r = RandomDirectionInCone(d, 0.0f, 0.0f, state);
        // Both steps are taken even when the cone has no width, so later draws from a shared state
        // do not depend on the angles.
        EXPECT_EQ(state, kStatesFrom1977[1]);
        Vector n = d;
        Vec3Normalize(n);
        mathtest::ExpectVec3Near(r, n.x, n.y, n.z);
        EXPECT_EQ(r.w, 1.0f);
    }
}

TEST(RandomDirectionInConeTest, AnglesStayWithinTheCone) {
    const Vector d = {1, 2, -3, 0};
    Vector n = d;
    Vec3Normalize(n);
    uint64_t state = 99;
    // Both start outside the possible band, so the first draw replaces them.
    float smallest = 10.0f;
    float largest = 0.0f;
    for (int i = 0; i < 500; ++i) {
        const Vector r = RandomDirectionInCone(d, 0.2f, 0.5f, state);
        ASSERT_NEAR(Vec3Length(r), 1.0f, 1e-5f);
        // Rounding can push the dot product of two unit vectors above 1, where acos returns NaN.
        const float angle = std::acos(std::fmin(1.0f, Vec3Dot(r, n)));
        ASSERT_GE(angle, 0.2f - 1e-3f);
        ASSERT_LE(angle, 0.5f + 1e-3f);
        smallest = std::fmin(smallest, angle);
        largest = std::fmax(largest, angle);
    }
    // Spread over the whole band rather than one angle.
    EXPECT_LT(smallest, 0.22f);
    EXPECT_GT(largest, 0.48f);
}

}  // namespace
