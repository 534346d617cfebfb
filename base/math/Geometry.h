#pragma once
// Closed-form geometry on base-maths vectors: box transform and merge,
// closest points, a ray (or segment) test against a box, the meeting point of
// two circles and the launch angles of a projectile. Plain functions on
// caller-owned values; any thread. Lengths in world units, angles in radians.
#include <cstdint>

#include "base/math/Matrix.h"

namespace tpk::mt {

// An axis-aligned box in the frame it is given in: centre and half extents,
// in world units. A caller-owned value. After the box operations both w
// components are 1.
struct Box {
    Vector centre;
    Vector extent;
};

// The two elevation angles of LaunchAngles, in radians above the horizontal
// toward the target; an angle whose flag is 0 is not a solution (and is 0).
// A caller-owned value.
struct LaunchSolution {
    uint8_t firstValid = 0;
    uint8_t secondValid = 0;
    float first = 0.0f;
    float second = 0.0f;
};

// Threshold for degenerate segments, parallel ray components and no gravity.
inline constexpr float kGeometryEpsilon = 1.1920929e-7f;

// The box transformed by m: the centre as a point (its w takes part) and the
// half extents through the absolute values of m's axis rows. out may be box.
void TransformBox(Box& out, const Box& box, const Matrix& m);
// box becomes the smallest axis-aligned box that holds both.
void MergeBox(Box& box, const Box& other);
// The points c1 on segment p1-q1 and c2 on segment p2-q2 closest to each
// other. c1 keeps p1's w and c2 keeps p2's.
void ClosestPointsOfSegments(const Vector& p1, const Vector& q1, const Vector& p2, const Vector& q2, Vector& c1,
                             Vector& c2);
// The point of triangle abc closest to p. A corner is copied whole; a point on
// an edge or the face sets out's x, y, z only.
void ClosestPointOnTriangle(const Vector& p, const Vector& a, const Vector& b, const Vector& c, Vector& out);
// Whether origin + t x direction meets the box for some t in [0, maxT] (t in
// direction lengths; the direction need not be unit length).
bool RayHitsBox(const Vector& origin, const Vector& direction, float maxT, const Vector& centre,
                const Vector& halfExtent);
// The segment from origin along a unit direction for length units against a
// box.
bool SegmentIntersectsBox(const Vector& origin, const Vector& direction, float length, const Vector& centre,
                          const Vector& halfExtent);
// Of the two points where the circles (c1, r1) and (c2, r2) meet in the plane
// of x and y, the one on the left of the way from c1 to c2 (x right, y up):
// writes out.x and out.y. Circles that do not meet, or share their centre,
// have no such point: false, out unchanged.
bool CircleIntersection(Vector& out, const Vector& c1, float r1, const Vector& c2, float r2);
// The elevation angles at which a projectile of the given speed, under the
// signed vertical acceleration gravity (negative downward), passes the point
// dx ahead and dy up. Worked in double precision.
void LaunchAngles(LaunchSolution& out, float dx, float dy, float speed, float gravity);

}  // namespace tpk::mt
