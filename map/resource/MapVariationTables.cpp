/*
 * Fills two tables with repeatable random values. One generator state, started from the fixed
 * seed, feeds all draws in sequence, first for the angles and then for the shapes, so adding,
 * dropping or reordering a draw changes the values after it. Each shape record gets four points
 * made by four different rules, with the record's index modulo 4 choosing signs and height bands.
 */
#include "map/resource/MapVariationTables.h"

#include <cmath>

#include "base/math/Random.h"

namespace map {

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kPiF = 3.1415927f;

struct Draw {
    uint64_t state;
    float Unit() { return tpk::mt::RandomFloat(state); }
    int32_t Int() { return tpk::mt::RandomInt(state, 0, 0x7FFFFFFF); }
};

// Turns q into signs: 0 keeps both, 1 flips x, 2 flips z, 3 flips both.
void Mirror(int q, float& x, float& z) {
    if (q == 1 || q == 3) x = -x;
    if (q == 2 || q == 3) z = -z;
}

void Store(MapShapePoint& out, float x, float y, float z) {
    // Clearing first leaves the unit vector at zero when the point is the origin, where the
    // division is skipped.
    out = MapShapePoint{};
    out.point[0] = x;
    out.point[1] = y;
    out.point[2] = z;
    out.point[3] = 0.0f;
    const float length = std::sqrt(x * x + y * y + z * z);
    out.length = length;
    if (length > 0.0f) {
        out.unit[0] = x / length;
        out.unit[1] = y / length;
        out.unit[2] = z / length;
    }
    out.unit[3] = out.point[3];
}

}  // namespace

void MapVariationTables::Generate() {
    m_shapes.assign(kShapeCount, MapShapeRecord{});
    m_angles.assign(kAngleCount, MapAngleRecord{});
    Draw d{kSeed};
    for (MapAngleRecord& record : m_angles) {
        record.random = d.Int();
        // Spreads the draw around zero: 0.25 gives -pi/2 and 0.5 gives 0.
        for (int k = 0; k < 4; ++k) record.angles[k * 4] = d.Unit() * kTwoPi - kPiF;
    }
    for (size_t j = 0; j < m_shapes.size(); ++j) {
        MapShapeRecord& record = m_shapes[j];
        const int q = static_cast<int>(j % 4);
        record.random = d.Int();
        {
            float y = 0.0f;
            float x = d.Unit();
            float z = d.Unit();
            x *= 0.9f;
            y *= 0.9f;
            z *= 0.9f;
            y = d.Unit();
            Mirror(q, x, z);
            x *= 0.5f;
            z *= 0.5f;
            y -= 0.5f;
            Store(record.points[0], x, y, z);
        }
        {
            float y = d.Unit();
            const float a = std::sin(d.Unit() * kPiF);
            float x = d.Unit() * a;
            const float b = d.Unit();
            float z = std::cos(b * kTwoPi) * d.Unit();
            // Either branch takes one draw, so the sequence does not depend on q.
            y = (q == 0 || q == 3) ? d.Unit() * 0.7f + 0.3f : d.Unit() * 0.3f;
            if (q == 2 || q == 3) x = -x;
            const float dist = std::sqrt(x * x + z * z);
            float ux = x;
            float uz = z;
            if (dist > 0.0f) {
                ux = 0.5f * x / dist;
                uz = 0.5f * z / dist;
            }
            const float w = 1.0f - y;
            y -= 0.5f;
            // Off the axis the radius becomes w * (0.25 * dist + 0.5), narrowing towards the top:
            // with y 0.2 and dist 0.4 it is 0.8 * 0.6 = 0.48.
            x = 0.25f * w * x + w * ux;
            z = 0.25f * w * z + w * uz;
            Store(record.points[1], x, y, z);
        }
        {
            float y = d.Unit() * 2.0f - 1.0f;
            float x = d.Unit();
            float z = d.Unit();
            const float length = std::sqrt(x * x + y * y + z * z);
            if (length > 0.0f) {
                x /= length;
                y /= length;
                z /= length;
            }
            x *= 0.25f;
            y *= 0.25f;
            z *= 0.25f;
            const float u = d.Unit();
            // The vector has length 0.25 by now, and this stretches it: u = 0.6 gives 0.4.
            x *= 1.0f + u;
            y *= 1.0f + u;
            z *= 1.0f + u;
            Mirror(q, x, z);
            Store(record.points[2], x, y, z);
        }
        {
            float y = d.Unit();
            const float a = d.Unit() * kTwoPi;
            float x = std::sin(a) * (d.Unit() * 0.5f + 0.5f);
            float z = std::cos(a) * (d.Unit() * 0.5f + 0.5f);
            static constexpr float kOffsets[4] = {0.5f, 0.25f, 0.0f, 0.75f};
            // Each q has its own height band. After the 0.5 is taken off below, a draw of 0.4 ends
            // at 0.35 for q = 3 and at -0.4 for q = 2.
            y = d.Unit() * 0.25f + kOffsets[q];
            x *= 0.5f;
            z *= 0.5f;
            y -= 0.5f;
            Store(record.points[3], x, y, z);
        }
    }
}

}  // namespace map
