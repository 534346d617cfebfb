/*
 * Checks the generated angle and shape tables: two separate generations must agree byte for byte,
 * the records must keep their ranges, zero gaps and stored lengths, and a few values must match
 * recorded ones. Each test builds its own tables and calls Generate before it reads them, so no
 * state passes from one test to the next. A shape record's index modulo four gives its quarter,
 * which decides the mirroring and the height band.
 */
#include "map/resource/MapVariationTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

TEST(MapVariationTablesTest, TheTablesDependOnlyOnTheSeed) {
    map::MapVariationTables first;
    first.Generate();
    // These size checks are fatal because the comparisons below read 512 and 1024 whole records
    // from the arrays.
    ASSERT_EQ(first.Angles().size(), 512u);
    ASSERT_EQ(first.Shapes().size(), 1024u);
    EXPECT_EQ(first.Angles()[0].random, 249084336);
    map::MapVariationTables second;
    second.Generate();
    // Comparing bytes is stricter than comparing floats: 0.0 and -0.0 would count as different.
    EXPECT_EQ(std::memcmp(first.Angles().data(), second.Angles().data(), 512 * sizeof(map::MapAngleRecord)), 0);
    EXPECT_EQ(std::memcmp(first.Shapes().data(), second.Shapes().data(), 1024 * sizeof(map::MapShapeRecord)), 0);
}

TEST(MapVariationTablesTest, RecordsHoldAnglesInRangeAndConsistentPoints) {
    map::MapVariationTables tables;
    tables.Generate();
    for (const map::MapAngleRecord& record : tables.Angles()) {
        // The angles sit at indices 0, 4, 8 and 12, each followed by three zeros. The range
        // includes -pi and leaves out +pi.
        for (int k = 0; k < 4; ++k) {
            EXPECT_GE(record.angles[k * 4], -3.1415927f);
            EXPECT_LT(record.angles[k * 4], 3.1415927f);
            for (int gap = 1; gap < 4; ++gap) EXPECT_EQ(record.angles[k * 4 + gap], 0.0f);
        }
    }
    for (size_t j = 0; j < tables.Shapes().size(); ++j) {
        const map::MapShapeRecord& record = tables.Shapes()[j];
        for (const map::MapShapePoint& p : record.points) {
            const float length = std::sqrt(p.point[0] * p.point[0] + p.point[1] * p.point[1] + p.point[2] * p.point[2]);
            EXPECT_FLOAT_EQ(p.length, length);
        }
        // The third point's mirror: quarter 1 turns x negative, 2 turns z.
        const int q = static_cast<int>(j % 4);
        const map::MapShapePoint& p2 = record.points[2];
        // Record 7 is in quarter 3, so both x and z must be zero or below; record 4 is in quarter
        // 0, so both must be above zero.
        EXPECT_EQ(p2.point[0] <= 0.0f, q == 1 || q == 3) << j;
        EXPECT_EQ(p2.point[2] <= 0.0f, q == 2 || q == 3) << j;
        // The fourth point sits in its quarter's height band.
        static constexpr float kOffsets[4] = {0.5f, 0.25f, 0.0f, 0.75f};
        // Quarter 3 gives 0.25 to 0.5, quarter 2 gives -0.5 to -0.25.
        EXPECT_GE(record.points[3].point[1], kOffsets[q] - 0.5f);
        EXPECT_LE(record.points[3].point[1], kOffsets[q] - 0.25f);
    }
}

// The first point of the first two shape records, drawn after the angle
// table from seed 1942: x and z scaled by 0.9 and halved, the second
// record's x mirrored, y lowered by a half.
TEST(MapVariationTablesTest, TheFirstPointsScaleByNineTenthsAndMirrorByQuarter) {
    map::MapVariationTables tables;
    tables.Generate();
    struct Case {
        size_t record;
        int32_t random;
        float x, y, z;
    };
    const Case kCases[] = {{0, 563892052, 0.16125111f, -0.44039404f, 0.40684068f},
                           {1, 338700299, -0.23168318f, 0.0049505234f, 0.2592259f}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.record);
        const map::MapShapeRecord& record = tables.Shapes()[c.record];
        // A wrong integer here means the order of the draws has moved; right integers with wrong
        // floats point at the scaling.
        EXPECT_EQ(record.random, c.random);
        EXPECT_FLOAT_EQ(record.points[0].point[0], c.x);
        EXPECT_FLOAT_EQ(record.points[0].point[1], c.y);
        EXPECT_FLOAT_EQ(record.points[0].point[2], c.z);
    }
}

}  // namespace
