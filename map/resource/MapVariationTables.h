#pragma once
// Two tables of random variation data that the map renderer uploads for its
// models: 1024 shape records (four points each) and 512 angle records (four
// angles each), both drawn from the random rule started at 1942, so that the
// content is the same on every run and every machine. Built on the loading
// thread, then read only. Angles in radians; points in model units.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace map {

struct MapShapePoint {
    float point[4];   // x, y, z, unused (0)
    float unit[4];    // the point normalised; the fourth copied along
    float length;     // 0 for the zero point
    uint8_t pad[12];
};
static_assert(sizeof(MapShapePoint) == 48);

struct MapShapeRecord {
    MapShapePoint points[4];
    int32_t random;
    uint8_t pad[12];
};
static_assert(sizeof(MapShapeRecord) == 208);

struct MapAngleRecord {
    float angles[16];  // angle k at float 4k; the floats between stay 0
    int32_t random;
};
static_assert(sizeof(MapAngleRecord) == 68);

class MapVariationTables {
public:
    static constexpr uint64_t kSeed = 1942;
    static constexpr size_t kShapeCount = 1024;
    static constexpr size_t kAngleCount = 512;

    // The angle table first, then the shape table, from one state.
    void Generate();

    const std::vector<MapShapeRecord>& Shapes() const { return m_shapes; }
    const std::vector<MapAngleRecord>& Angles() const { return m_angles; }

private:
    std::vector<MapShapeRecord> m_shapes;
    std::vector<MapAngleRecord> m_angles;
};

}  // namespace map
