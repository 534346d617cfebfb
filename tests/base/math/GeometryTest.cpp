/*
 * Tests geometry helpers on boxes, segments, triangles, rays, circles and ballistic launches,
 * mostly through tables of named cases whose results can be worked out by hand. Boxes are given as
 * a centre and half sizes. Many helpers write to an output argument, so the tests also fix what
 * happens to the parts that carry no result, such as the w component or the whole output after a
 * failure. The last test checks launch angles by flying the trajectory instead of comparing with
 * stored angles.
 */
#include "base/math/Geometry.h"

#include <gtest/gtest.h>

#include <cmath>

#include "base/math/Rotation.h"
#include "tests/base/math/MathExpect.h"

namespace {

using namespace tpk::mt;
using mathtest::ExpectVec3Near;
using mathtest::ExpectVec4Near;

TEST(GeometryTest, TransformBox) {
    Matrix m = kIdentityMatrix;
    Matrix::RotateZ(m, kPi / 2);
    m.SetRow(3, {10, 0, 0, 1});
    const Box box = {{1, 0, 0, 1}, {1, 2, 3, 0}};
    Box out;
    TransformBox(out, box, m);
    // The quarter turn takes the centre (1, 0, 0) to (0, 1, 0) and the translation adds 10 to x.
    // The half sizes 1 and 2 swap axes and stay positive, and both w components come out as 1.
    ExpectVec4Near(out.centre, {10, 1, 0, 1});
    ExpectVec4Near(out.extent, {2, 1, 3, 1});

    // A 45 degree turn widens the box; out may be the box itself.
    Matrix slant = kIdentityMatrix;
    Matrix::RotateZ(slant, kPi / 4);
    Box inPlace = {{0, 0, 0, 1}, {1, 1, 1, 0}};
    TransformBox(inPlace, inPlace, slant);
    // The new half size sums the absolute matrix terms: cos 45° + sin 45° is about 1.414 in x and
    // y, while z is unaffected.
    ExpectVec4Near(inPlace.extent, {std::sqrt(2.0f), std::sqrt(2.0f), 1, 1});
}

TEST(GeometryTest, MergeBox) {
    struct Case {
        const char* name;
        Box a;
        Box b;
        Box expected;
    };
    // In "apart", x spans -1 to 1 and 9 to 11, so the union runs from -1 to 11: centre 5, half
    // size 6. Results are compared with zero tolerance, and w is 1 whatever the inputs held.
    static const Case kCases[] = {
        {"itself", {{1, 2, 3, 1}, {4, 5, 6, 1}}, {{1, 2, 3, 1}, {4, 5, 6, 1}}, {{1, 2, 3, 1}, {4, 5, 6, 1}}},
        {"apart", {{0, 0, 0, 0}, {1, 1, 1, 0}}, {{10, 0, 0, 7}, {1, 2, 1, 7}}, {{5, 0, 0, 1}, {6, 2, 1, 1}}},
        {"inside", {{0, 0, 0, 1}, {5, 5, 5, 1}}, {{1, 1, 1, 1}, {1, 1, 1, 1}}, {{0, 0, 0, 1}, {5, 5, 5, 1}}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Box box = c.a;
        MergeBox(box, c.b);
        ExpectVec4Near(box.centre, c.expected.centre, 0.0f);
        ExpectVec4Near(box.extent, c.expected.extent, 0.0f);
    }
}

TEST(GeometryTest, ClosestPointsOfSegments) {
    struct Case {
        const char* name;
        Vector p1, q1, p2, q2;
        Vector c1, c2;
    };
    // Each result takes its w from its own segment. Parallel segments have many closest pairs; the
    // expected one begins at the first segment's start. In "beyond the ends" both points are
    // clamped to end points, (1, 0, 0) and (3, 1, 0).
    static const Case kCases[] = {
        {"crossing", {-1, 0, 0, 5}, {1, 0, 0, 5}, {0, -1, 0, 6}, {0, 1, 0, 6}, {0, 0, 0, 5}, {0, 0, 0, 6}},
        {"skew", {-1, 0, 0, 1}, {1, 0, 0, 1}, {0, -1, 2, 1}, {0, 1, 2, 1}, {0, 0, 0, 1}, {0, 0, 2, 1}},
        {"parallel overlapping", {0, 0, 0, 1}, {4, 0, 0, 1}, {-2, 1, 0, 1}, {6, 1, 0, 1}, {0, 0, 0, 1}, {0, 1, 0, 1}},
        {"first degenerate", {1, 5, 0, 2}, {1, 5, 0, 2}, {0, 0, 0, 3}, {4, 0, 0, 3}, {1, 5, 0, 2}, {1, 0, 0, 3}},
        {"second degenerate", {0, 0, 0, 1}, {4, 0, 0, 1}, {3, 2, 0, 1}, {3, 2, 0, 1}, {3, 0, 0, 1}, {3, 2, 0, 1}},
        {"both degenerate", {1, 1, 1, 8}, {1, 1, 1, 8}, {2, 2, 2, 9}, {2, 2, 2, 9}, {1, 1, 1, 8}, {2, 2, 2, 9}},
        {"beyond the ends", {0, 0, 0, 1}, {1, 0, 0, 1}, {3, 1, 0, 1}, {3, 5, 0, 1}, {1, 0, 0, 1}, {3, 1, 0, 1}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Vector c1;
        Vector c2;
        ClosestPointsOfSegments(c.p1, c.q1, c.p2, c.q2, c1, c2);
        ExpectVec4Near(c1, c.c1);
        ExpectVec4Near(c2, c.c2);
    }
}

TEST(GeometryTest, ClosestPointOnTriangle) {
    const Vector a = {0, 0, 0, 1};
    const Vector b = {4, 0, 0, 2};
    const Vector c = {0, 4, 0, 3};
    struct Case {
        const char* name;
        Vector p;
        Vector expected;  // w = 7 where out keeps its own w
    };
    // A corner result is a copy of that corner including its w, while a point on a face or edge
    // sets only x, y and z. For edge bc, (3, 3) drops onto the line x + y = 4 at (2, 2).
    static const Case kCases[] = {
        {"above the face", {1, 1, 5, 0}, {1, 1, 0, 7}},
        {"beyond a", {-1, -1, 0, 0}, {0, 0, 0, 1}},
        {"beyond b", {6, -1, 0, 0}, {4, 0, 0, 2}},
        {"beyond c", {-1, 6, 2, 0}, {0, 4, 0, 3}},
        {"beyond edge ab", {2, -3, 0, 0}, {2, 0, 0, 7}},
        {"beyond edge ac", {-3, 2, 1, 0}, {0, 2, 0, 7}},
        {"beyond edge bc", {3, 3, 0, 0}, {2, 2, 0, 7}},
    };
    for (const auto& k : kCases) {
        SCOPED_TRACE(k.name);
        Vector out = {0, 0, 0, 7};
        ClosestPointOnTriangle(k.p, a, b, c, out);
        ExpectVec4Near(out, k.expected);
    }
}

TEST(GeometryTest, RayHitsBox) {
    const Vector centre = {0, 0, 0, 1};
    const Vector half = {1, 1, 1, 0};
    struct Case {
        const char* name;
        Vector origin;
        Vector direction;
        float maxT;
        bool hit;
    };
    // maxT counts multiples of the direction, which need not have unit length: from x = -5 the
    // face at -1 is reached at t = 4, or at t = 2 with direction 2. Touching exactly at maxT is a
    // hit. The diagonal miss leaves the y slab at t = 1, before it enters the x slab at t = 4.
    static const Case kCases[] = {
        {"starts inside", {0.5f, 0, 0, 1}, {1, 0, 0, 0}, 0.1f, true},
        {"straight at it", {-5, 0, 0, 1}, {1, 0, 0, 0}, 10, true},
        {"falls short", {-5, 0, 0, 1}, {1, 0, 0, 0}, 3.9f, false},
        {"just reaches", {-5, 0, 0, 1}, {1, 0, 0, 0}, 4.0f, true},
        {"long direction", {-5, 0, 0, 1}, {2, 0, 0, 0}, 2.0f, true},
        {"points away", {-5, 0, 0, 1}, {-1, 0, 0, 0}, 100, false},
        {"parallel outside the slab", {-5, 2, 0, 1}, {1, 0, 0, 0}, 100, false},
        {"parallel inside the slab", {-5, 0.9f, 0, 1}, {1, 0, 0, 0}, 100, true},
        {"diagonal miss", {-5, 0, 0, 1}, {1, 1, 0, 0}, 100, false},
        {"diagonal hit", {-2, -2, 0.5f, 1}, {1, 1, 0, 0}, 100, true},
        {"behind the start", {5, 5, 5, 1}, {1, 1, 1, 0}, 100, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RayHitsBox(c.origin, c.direction, c.maxT, centre, half), c.hit);
    }
    const Vector movedCentre = {10, 0, 0, 1};
    // The near face lies at x = 10 - 1 = 9, between the two lengths tried.
    EXPECT_TRUE(SegmentIntersectsBox({0, 0, 0, 1}, {1, 0, 0, 0}, 9.5f, movedCentre, half));
    EXPECT_FALSE(SegmentIntersectsBox({0, 0, 0, 1}, {1, 0, 0, 0}, 8.5f, movedCentre, half));
}

TEST(GeometryTest, CircleIntersectionTakesTheLeftPoint) {
    const float r3 = std::sqrt(3.0f);
    struct Case {
        const char* name;
        Vector c1;
        float r1;
        Vector c2;
        float r2;
        float x, y;
    };
    // Left is meant looking from the first centre to the second, so swapping the circles picks the
    // other point. For "unequal radii" the centres are 4 apart and 3² + 4² = 5², which puts the
    // point straight above the first centre, at (1, 1 + 3).
    static const Case kCases[] = {
        {"toward +x", {0, 0, 0, 0}, 2, {2, 0, 0, 0}, 2, 1, r3},
        {"toward -x", {2, 0, 0, 0}, 2, {0, 0, 0, 0}, 2, 1, -r3},
        {"toward +y", {0, 0, 0, 0}, 2, {0, 2, 0, 0}, 2, -r3, 1},
        {"toward -y", {0, 2, 0, 0}, 2, {0, 0, 0, 0}, 2, r3, 1},
        {"unequal radii", {1, 1, 0, 0}, 3, {5, 1, 0, 0}, 5, 1, 4},
        {"slanted", {0, 0, 0, 0}, 5, {6, 2, 0, 0}, std::sqrt(13.0f), 3, 4},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Vector out = {0, 0, 8, 9};
        ASSERT_TRUE(CircleIntersection(out, c.c1, c.r1, c.c2, c.r2));
        ExpectVec4Near(out, {c.x, c.y, 8, 9}, 1e-5f);
    }

    struct Miss {
        const char* name;
        Vector c2;
        float r2;
    };
    // Coinciding circles share every point, yet they count as a miss because no single point can
    // be chosen. A miss leaves out untouched.
    static const Miss kMisses[] = {
        {"apart", {10, 0, 0, 0}, 1},
        {"one inside the other", {0.5f, 0, 0, 0}, 0.5f},
        {"same centre", {0, 0, 0, 0}, 2},
    };
    for (const auto& m : kMisses) {
        SCOPED_TRACE(m.name);
        Vector out = {7, 7, 7, 7};
        EXPECT_FALSE(CircleIntersection(out, {0, 0, 0, 0}, 2, m.c2, m.r2));
        ExpectVec4Near(out, {7, 7, 7, 7}, 0.0f);
    }
}

TEST(GeometryTest, LaunchAngles) {
    const float halfPi = kPi / 2;
    struct Case {
        const char* name;
        float dx, dy, speed, gravity;
        uint8_t firstValid, secondValid;
        float first, second;
    };
    // At speed 10 the peak height is 100 / 19.6, about 5.1, so a target 5 above is reached and one
    // 6 above is not. The level range is 100 / 9.8, about 10.2, which falls short of 11.
    static const Case kCases[] = {
        {"no gravity", 3, 4, 10, 0, 1, 1, std::atan2(4.0f, 3.0f), std::atan2(4.0f, 3.0f)},
        {"no gravity, no distance", 0, 0, 10, 0, 1, 1, 0, 0},
        {"straight up in reach", 0, 5, 10, -9.8f, 1, 0, halfPi, 0},
        {"straight up out of reach", 0, 6, 10, -9.8f, 0, 0, 0, 0},
        {"straight down", 0, -5, 10, -9.8f, 1, 1, halfPi, -halfPi},
        {"beyond the range", 11, 0, 10, -9.8f, 0, 0, 0, 0},
        {"speed 0", 5, 0, 0, -9.8f, 0, 0, 0, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        LaunchSolution s;
        // Starting from 99 shows that an angle without a solution is overwritten with 0 rather
        // than left alone.
        s.first = s.second = 99.0f;
        LaunchAngles(s, c.dx, c.dy, c.speed, c.gravity);
        EXPECT_EQ(s.firstValid, c.firstValid);
        EXPECT_EQ(s.secondValid, c.secondValid);
        EXPECT_NEAR(s.first, c.first, 1e-6f);
        EXPECT_NEAR(s.second, c.second, 1e-6f);
    }
}

TEST(GeometryTest, LaunchAnglesHitTheTarget) {
    struct Case {
        const char* name;
        float dx, dy;
    };
    static const Case kCases[] = {{"ahead", 8, 1}, {"behind", -8, 1}, {"below", 6, -3}};
    const float speed = 10.0f;
    const float gravity = -9.8f;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        LaunchSolution s;
        LaunchAngles(s, c.dx, c.dy, speed, gravity);
        ASSERT_TRUE(s.firstValid && s.secondValid);
        EXPECT_NE(s.first, s.second);
        for (float angle : {s.first, s.second}) {
            // Flight time to cover dx, then the height reached at that time.
            const double vx = speed * std::cos(double(angle));
            const double vy = speed * std::sin(double(angle));
            // The shot has to head towards the target, also when dx is negative; otherwise t below
            // would be negative and the height check could pass for a flight backwards in time.
            ASSERT_GT(vx * c.dx, 0.0);
            const double t = c.dx / vx;
            EXPECT_NEAR(vy * t + 0.5 * gravity * t * t, c.dy, 1e-4);
        }
    }
}

}  // namespace
