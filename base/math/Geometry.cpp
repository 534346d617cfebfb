/*
 * Answers box, segment, triangle, ray and circle queries and solves for the launch angles of a
 * shot. Each function works from its arguments alone and keeps no state between calls. Where an
 * output may be the same object as an input, the code copies or finishes reading the input before
 * it writes. Degenerate shapes, such as a segment of no length or two circles with one centre, get
 * their own branches.
 */
#include "base/math/Geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tpk::mt {

namespace {

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

float Component(const Vector& v, int i) { return i == 0 ? v.x : (i == 1 ? v.y : v.z); }

// a + d x k on x, y, z; w is the caller's.
void SetPointAlong(Vector& out, const Vector& a, const Vector& d, float k) {
    out.x = a.x + d.x * k;
    out.y = a.y + d.y * k;
    out.z = a.z + d.z * k;
}

}  // namespace

void TransformBox(Box& out, const Box& box, const Matrix& m) {
    const Vector centre = Vector::Transform(box.centre, m);
    const Vector& e = box.extent;
    Vector extent;
    // Absolute values let each axis collect the full reach of all three box axes, so the result
    // encloses the turned box. Half extents (1, 1, 0) turned 45 degrees about z give x = y = 0.707
    // + 0.707 = 1.414.
    extent.x = std::fabs(m.m[0][0] * e.x) + std::fabs(m.m[1][0] * e.y) + std::fabs(m.m[2][0] * e.z);
    extent.y = std::fabs(m.m[0][1] * e.x) + std::fabs(m.m[1][1] * e.y) + std::fabs(m.m[2][1] * e.z);
    extent.z = std::fabs(m.m[0][2] * e.x) + std::fabs(m.m[1][2] * e.y) + std::fabs(m.m[2][2] * e.z);
    extent.w = 1.0f;
    out.centre = centre;
    out.extent = extent;
}

void MergeBox(Box& box, const Box& other) {
    float* centre[3] = {&box.centre.x, &box.centre.y, &box.centre.z};
    float* extent[3] = {&box.extent.x, &box.extent.y, &box.extent.z};
    for (int i = 0; i < 3; ++i) {
        const float oc = Component(other.centre, i);
        const float oe = Component(other.extent, i);
        // Both ends are taken before the centre is overwritten. Centre 0, extent 1 merged with
        // centre 4, extent 1 spans -1 to 5, giving centre 2 and extent 3.
        const float high = std::max(*centre[i] + *extent[i], oc + oe);
        const float low = std::min(*centre[i] - *extent[i], oc - oe);
        *centre[i] = (high + low) / 2.0f;
        *extent[i] = high - *centre[i];
    }
    box.centre.w = 1.0f;
    box.extent.w = 1.0f;
}

void ClosestPointsOfSegments(const Vector& p1, const Vector& q1, const Vector& p2, const Vector& q2, Vector& c1,
                             Vector& c2) {
    // The out vectors may be inputs: work from copies.
    const Vector from1 = p1;
    const Vector from2 = p2;
    const Vector d1 = Vec3Sub(q1, p1);
    const Vector d2 = Vec3Sub(q2, p2);
    const Vector r = Vec3Sub(p1, p2);
    const float a = Vec3Dot(d1, d1);
    const float e = Vec3Dot(d2, d2);
    const float f = Vec3Dot(d2, r);
    if (a <= kGeometryEpsilon && e <= kGeometryEpsilon) {
        c1 = from1;
        c2 = from2;
        return;
    }
    float s;
    float t;
    if (a <= kGeometryEpsilon) {
        s = 0.0f;
        t = Clamp01(f / e);
    } else {
        const float c = Vec3Dot(d1, r);
        if (e <= kGeometryEpsilon) {
            t = 0.0f;
            s = Clamp01(-c / a);
        } else {
            const float b = Vec3Dot(d1, d2);
            const float den = a * e - b * b;
            // The nearest point between the endless lines, clamped to the first segment. Parallel
            // lines give den 0 and no single answer, so the segment's start is taken.
            s = den != 0.0f ? Clamp01((b * f - c * e) / den) : 0.0f;
            t = (b * s + f) / e;
            // t was solved for a fixed s. Moving t to an end of the second segment changes the
            // target point, so s is solved again for that end.
            if (t < 0.0f) {
                t = 0.0f;
                s = Clamp01(-c / a);
            } else if (t > 1.0f) {
                t = 1.0f;
                s = Clamp01((b - c) / a);
            }
        }
    }
    SetPointAlong(c1, from1, d1, s);
    c1.w = from1.w;
    SetPointAlong(c2, from2, d2, t);
    c2.w = from2.w;
}

// Tests the corner and edge regions in turn and projects onto the face only when none matches. A
// corner result copies the whole vector; edge and face results write x, y and z and leave out.w as
// it was.
void ClosestPointOnTriangle(const Vector& p, const Vector& a, const Vector& b, const Vector& c, Vector& out) {
    const Vector ab = Vec3Sub(b, a);
    const Vector ac = Vec3Sub(c, a);
    const Vector ap = Vec3Sub(p, a);
    const float g1 = Vec3Dot(ab, ap);
    const float g2 = Vec3Dot(ac, ap);
    if (g1 <= 0.0f && g2 <= 0.0f) {
        out = a;
        return;
    }
    const Vector bp = Vec3Sub(p, b);
    const float g3 = Vec3Dot(ab, bp);
    const float g4 = Vec3Dot(ac, bp);
    if (g3 >= 0.0f && g4 <= g3) {
        out = b;
        return;
    }
    const float vc = g1 * g4 - g3 * g2;
    if (vc <= 0.0f && g1 >= 0.0f && g3 <= 0.0f) {
        // The temporary copy of a keeps the start point intact when out is a itself.
        SetPointAlong(out, Vector(a), ab, g1 / (g1 - g3));
        return;
    }
    const Vector cp = Vec3Sub(p, c);
    const float g5 = Vec3Dot(ab, cp);
    const float g6 = Vec3Dot(ac, cp);
    if (g6 >= 0.0f && g5 <= g6) {
        out = c;
        return;
    }
    const float vb = g5 * g2 - g1 * g6;
    if (vb <= 0.0f && g2 >= 0.0f && g6 <= 0.0f) {
        SetPointAlong(out, Vector(a), ac, g2 / (g2 - g6));
        return;
    }
    const float va = g3 * g6 - g5 * g4;
    if (va <= 0.0f && g4 - g3 >= 0.0f && g5 - g6 >= 0.0f) {
        const float w = (g4 - g3) / ((g4 - g3) + (g5 - g6));
        SetPointAlong(out, Vector(b), Vec3Sub(c, b), w);
        return;
    }
    // va, vb and vc weigh the corners a, b and c. With a at the origin, b = (4, 0, 0), c = (0, 4,
    // 0) and p = (1, 1, 5) they are 128, 64 and 64, so kb = kc = 0.25 and out is (1, 1, 0).
    const float k = 1.0f / (va + vb + vc);
    const Vector from = a;
    const float kb = vb * k;
    const float kc = vc * k;
    out.x = from.x + ab.x * kb + ac.x * kc;
    out.y = from.y + ab.y * kb + ac.y * kc;
    out.z = from.z + ab.z * kb + ac.z * kc;
}

bool RayHitsBox(const Vector& origin, const Vector& direction, float maxT, const Vector& centre,
                const Vector& halfExtent) {
    const Vector o = Vec3Sub(origin, centre);
    // An origin inside the box keeps a negative entry value, which still counts as a hit.
    float tmin = -3.4028235e38f;
    float tmax = maxT;
    for (int i = 0; i < 3; ++i) {
        const float oi = Component(o, i);
        const float hi = Component(halfExtent, i);
        const float di = Component(direction, i);
        // Dividing by such a small step is avoided: the origin must already lie between the two
        // faces, and the axis then sets no limit.
        if (std::fabs(di) < kGeometryEpsilon) {
            if (oi < -hi || oi > hi) {
                return false;
            }
            continue;
        }
        const float t1 = (hi - oi) / di;
        const float t2 = (-hi - oi) / di;
        // Min and max sort entry from exit for either sign of di. With oi = -5, hi = 1 and di = 1
        // the ray enters at 4 and leaves at 6, so a maxT of 3 misses.
        tmin = std::max(tmin, std::min(t1, t2));
        tmax = std::min(tmax, std::max(t1, t2));
        if (tmax < tmin || tmax < 0.0f) {
            return false;
        }
    }
    return maxT >= tmin;
}

bool SegmentIntersectsBox(const Vector& origin, const Vector& direction, float length, const Vector& centre,
                          const Vector& halfExtent) {
    // The length becomes maxT, which counts multiples of direction, so it is a distance only when
    // direction has unit length.
    return RayHitsBox(origin, direction, length, centre, halfExtent);
}

bool CircleIntersection(Vector& out, const Vector& c1, float r1, const Vector& c2, float r2) {
    const float dx = c2.x - c1.x;
    const float dy = c2.y - c1.y;
    // The larger centre offset becomes the divisor, which keeps the slope e within -1 to 1.
    const bool alongX = std::fabs(dx) >= std::fabs(dy);
    const float du = alongX ? dx : dy;
    const float dv = alongX ? dy : dx;
    if (du == 0.0f) {
        return false;
    }
    // Subtracting the circle equations leaves the line u = h + e * v, relative to c1, through both
    // crossings. Centres (0, 0) and (8, 0) with radii 5 give h = 4 and d = 9, so out is (4, 3).
    const float h = (du * du + dv * dv + r1 * r1 - r2 * r2) / (2.0f * du);
    const float e = -dv / du;
    const float l = e * e + 1.0f;
    const float d = h * h * (e * e) - (h * h - r1 * r1) * l;
    if (!(d >= 0.0f)) {
        return false;
    }
    const float m = h * e;
    const float root = std::sqrt(d);
    // The root is chosen by the direction of c2, so out is the crossing to the left of the way
    // from c1 to c2 (y up). Swapping the circles gives the other one.
    if (alongX) {
        const float v = c2.x >= c1.x ? c1.y + (root - m) / l : c1.y + (-m - root) / l;
        out.x = c1.x + h + e * (v - c1.y);
        out.y = v;
    } else {
        const float v = c2.y > c1.y ? c1.x + (-m - root) / l : c1.x + (root - m) / l;
        // Computed before out.x is written, because out may be c1.
        const float y = c1.y + h + e * (v - c1.x);
        out.x = v;
        out.y = y;
    }
    return true;
}

// Gravity is signed along y, so a downward pull is negative. Angles are in radians from the
// positive x axis.
void LaunchAngles(LaunchSolution& out, float dx, float dy, float speed, float gravity) {
    constexpr double kPiD = std::numbers::pi;
    const double x0 = dx;
    const double y = dy;
    const double v = speed;
    const double g = gravity;
    out = LaunchSolution{};
    if (std::fabs(g) <= kGeometryEpsilon) {
        const double angle = (y == 0.0 && x0 == 0.0) ? 0.0 : std::atan2(y, x0);
        out.firstValid = 1;
        out.secondValid = 1;
        out.first = static_cast<float>(angle);
        out.second = static_cast<float>(angle);
        return;
    }
    if (x0 == 0.0) {
        if (y > 0.0) {
            // The peak height limits a shot straight up: speed 20 and gravity -10 reach 20.
            if (y > -(v * v / (2.0 * g))) {
                return;
            }
            out.firstValid = 1;
            out.first = static_cast<float>(kPiD / 2.0);
            return;
        }
        out.firstValid = 1;
        out.secondValid = 1;
        out.first = static_cast<float>(kPiD / 2.0);
        out.second = static_cast<float>(-kPiD / 2.0);
        return;
    }
    const double x = std::fabs(x0);
    // Putting the flight time into the height equation leaves a quadratic in the tangent of the
    // angle. Speed 10, gravity -10, dx 8 and dy 0 give k = -3.2, q = -2.5 and d = 0.5625, so the
    // tangents are 2 and 0.5; first is the steeper shot.
    const double k = g * x * x / (2.0 * v * v);
    const double q = x / k;
    const double d = q * q / 4.0 - (k - y) / k;
    // A speed of 0 (or another input that is no number) yields no number
    // here: that is no solution, not two valid angles of NaN.
    if (!(d >= 0.0)) {
        return;
    }
    const double m = -q / 2.0;
    const double s = std::sqrt(d);
    double first = std::atan(m + s);
    double second = std::atan(m - s);
    // The solution used the distance without its sign, so a target on the left mirrors both angles
    // about the vertical.
    if (x0 < 0.0) {
        first = kPiD - first;
        second = kPiD - second;
    }
    out.firstValid = 1;
    out.secondValid = 1;
    out.first = static_cast<float>(first);
    out.second = static_cast<float>(second);
}

}  // namespace tpk::mt
