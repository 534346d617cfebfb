// Grass kind files and the placement's grass section: rules with their
// names, four settings, colour groups (weight 0 counts for nothing, 0-255
// scaled by 1/255 with alpha 1), the spacing raised to 0.1; regions whose
// tables leave the file are refused with a trace line.
#include "map/loading/GrassKind.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/data/Tpo.h"
#include "tests/support/TestSupport.h"
#include "tools/datakit/map/MapbWriter.h"
#include "tools/datakit/map/RuleDocWriter.h"

namespace grass_kind_test {

using map::GrassKind;

// Goes the full way from spec through written bytes to the parsed kind. The buffer and document
// end with this call, so the returned kind must not refer to them. It uses EXPECT because ASSERT
// cannot stand in a function that returns a value.
GrassKind ReadKind(const datakit::GrassKindSpec& spec) {
    std::vector<uint8_t> bytes = datakit::GrassKindRules(spec).Write();
    // Words instead of bytes give the document four-byte alignment. The size is rounded up, so 10
    // bytes would take 3 words, but Attach still gets the exact byte count.
    std::vector<uint32_t> blob((bytes.size() + 3) / 4);
    std::memcpy(blob.data(), bytes.data(), bytes.size());
    tpk::TpoDocument document;
    EXPECT_TRUE(document.Attach(blob.data(), bytes.size()));
    GrassKind kind;
    GrassKind::Read(document, kind);
    return kind;
}

TEST(GrassKindTest, ColourGroupsCountOnlyWithWeightAndAreScaledTo0To1) {
    datakit::GrassKindSpec spec;
    spec.rules = {{u"a", {0.0f, 0.5f, 0.25f, 1.0f}, 2.0f}, {u"b", {0.5f}, 1.0f}};
    spec.settings = {1.0f, 2.0f, 3.0f, 4.0f};
    // Three groups: weight 0 with one colour, weight 2 with two, and weight 0.5 with one left
    // empty. The first is dropped, which leaves 2 + 1 = 3 colours.
    spec.colours = {{0.0f, {{10, 20, 30}}}, {2.0f, {{255, 128, 0}, {1, 2, 3, 4}}}, {0.5f, {{}}}};
    spec.spacing = 0.6f;
    const GrassKind kind = ReadKind(spec);
    ASSERT_EQ(kind.rules.size(), 2u);
    EXPECT_EQ(kind.rules[0].name, u"a");
    EXPECT_EQ(kind.rules[0].parameters[1], 0.5f);
    EXPECT_EQ(kind.rules[0].value, 2.0f);
    EXPECT_EQ(kind.rules[1].name, u"b");
    EXPECT_EQ(kind.rules[1].parameters[1], 0.0f) << "missing parameters keep 0";
    EXPECT_EQ(kind.settings[3], 4.0f);
    ASSERT_EQ(kind.colours.size(), 3u) << "the weight-0 group adds nothing";
    EXPECT_FLOAT_EQ(kind.colours[0].colour[0], 1.0f);
    // 128 / 255 is about 0.50196.
    EXPECT_NEAR(kind.colours[0].colour[1], 0.50196f, 1e-5f);
    EXPECT_EQ(kind.colours[0].colour[2], 0.0f);
    EXPECT_EQ(kind.colours[0].colour[3], 1.0f);
    EXPECT_EQ(kind.colours[1].colour[3], 1.0f) << "alpha is always 1";
    EXPECT_EQ(kind.colours[0].weight, 2.0f);
    EXPECT_EQ(kind.colours[2].colour[0], 0.0f) << "an empty colour is black";
    // A group's weight enters the sum once, however many colours it has: 2 + 0.5 = 2.5, where
    // counting it per colour would give 4.5.
    EXPECT_FLOAT_EQ(kind.weightSum, 2.5f);
    EXPECT_FLOAT_EQ(kind.minimum, 0.6f);
    // The four settings are handed on in file order, as minimum and range of the first size and
    // then of the second.
    const map::GrassRules rules = kind.Rules();
    EXPECT_EQ(rules.sizeAMin, 1.0f);
    EXPECT_EQ(rules.sizeARange, 2.0f);
    EXPECT_EQ(rules.sizeBMin, 3.0f);
    EXPECT_EQ(rules.sizeBRange, 4.0f);
    EXPECT_FLOAT_EQ(rules.spacing, 0.6f);
}

TEST(GrassKindTest, TheSpacingIsRaisedToATenth) {
    struct Case {
        float spacing;
        float wanted;
    };
    // Values below the limit, zero and negative ones included, come out as 0.1; the limit itself
    // and anything above it stay as they are.
    for (const Case& c : {Case{0.05f, 0.1f}, Case{0.0f, 0.1f}, Case{-3.0f, 0.1f}, Case{0.1f, 0.1f}, Case{2.0f, 2.0f}}) {
        SCOPED_TRACE(c.spacing);
        datakit::GrassKindSpec spec;
        spec.spacing = c.spacing;
        EXPECT_FLOAT_EQ(ReadKind(spec).minimum, c.wanted);
    }
}

std::vector<uint8_t> PlacementWithGrass() {
    datakit::MapbSpec spec;
    spec.grass = true;
    spec.grassPoints = {{0.0f, 1.0f, 0.0f}, {4.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 4.0f}};
    // The first three numbers of a triangle are indices into the three points and the fourth is
    // its flags, so {2, 1, 0, 5} starts at the last point and has flags 5.
    spec.grassKinds = {{u"meadow", {{0, 1, 2, 0}}}, {u"field", {{2, 1, 0, 5}, {0, 0, 0, 0}}}};
    return datakit::WriteMapb(spec);
}

TEST(GrassRegionsTest, TheSectionGivesPointsWithW1AndRegionsByName) {
    const std::vector<uint8_t> file = PlacementWithGrass();
    map::GrassRegions regions;
    ASSERT_TRUE(regions.Open(file.data(), file.size()));
    ASSERT_EQ(regions.PointCount(), 3u);
    EXPECT_EQ(regions.Points()[1][0], 4.0f);
    EXPECT_EQ(regions.Points()[2][3], 1.0f);
    ASSERT_EQ(regions.KindCount(), 2u);
    map::GrassRegions::Region region;
    ASSERT_TRUE(regions.Kind(1, region));
    EXPECT_EQ(region.name, u"field");
    ASSERT_EQ(region.triangles.size(), 2u);
    EXPECT_EQ(region.triangles[0].corner[0], 2);
    EXPECT_EQ(region.triangles[0].flags, 5);
    // Index 2 equals the count and is the first one out of range.
    EXPECT_FALSE(regions.Kind(2, region));
}

TEST(GrassRegionsTest, TablesOutsideTheFileAreRefused) {
    struct Case {
        const char* name;
        size_t field;  // from the section's start
        uint32_t value;
        const char* trace;
    };
    // The first case claims 0x100000 = 1048576 points, the number seen in the trace. In the second
    // the trace still gives 2 regions, so it is the table's place and not its length that is
    // wrong.
    const Case kCases[] = {
        {"points past the end", 4, 0x100000, "grass points (1048576) or regions"},
        {"regions past the end", 8, 0x7FFFFFF0, "or regions (2) lie outside"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Written anew for each case, since the patch below damages it.
        std::vector<uint8_t> file = PlacementWithGrass();
        uint32_t section = 0;
        // The header field holds the section's offset in the file, and the case's field is counted
        // from there.
        std::memcpy(&section, file.data() + map::GrassRegions::kSectionField, 4);
        std::memcpy(file.data() + section + c.field, &c.value, 4);
        testsupport::TraceCapture trace;
        map::GrassRegions regions;
        EXPECT_FALSE(regions.Open(file.data(), file.size()));
        // A refused file leaves no points or kinds behind, even if only one of the tables was bad.
        EXPECT_EQ(regions.KindCount(), 0u);
        EXPECT_EQ(regions.PointCount(), 0u);
        EXPECT_TRUE(trace.Contains(c.trace));
    }
    // The section itself past the end.
    std::vector<uint8_t> file = PlacementWithGrass();
    // The file's size is the smallest offset that lies past its last byte, so this tests the exact
    // limit.
    const uint32_t beyond = static_cast<uint32_t>(file.size());
    std::memcpy(file.data() + map::GrassRegions::kSectionField, &beyond, 4);
    map::GrassRegions regions;
    EXPECT_FALSE(regions.Open(file.data(), file.size()));
}

}  // namespace grass_kind_test
