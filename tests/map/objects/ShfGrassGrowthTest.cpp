// Grass grown from a terrain piece's growth map and scattered over the
// placement's grass regions, through a whole map load: tufts stand on the
// ground the probe finds (dropped there by their blocks), take the grass
// type of their key in "grass.merge.tpo" and a colour chosen by their cell
// index alone; an entry's random colours depend on its position among all
// entries; entries without a key, with an empty colour list or without a
// texture for the map grow nothing; a region whose ".grb" is missing is
// skipped, and a rule whose name is no key is not registered.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "base/data/Tpo.h"
#include "base/math/Random.h"
#include "map/loading/MapMgr.h"
#include "map/objects/MapObject_Shf_GrowGrasses.h"
#include "map/rendering/GrassRenderer.h"
#include "map/rendering/MapGrassMgr.h"
#include "map/rendering/MapRenderer.h"
#include "tests/map/MapRig.h"
#include "tests/support/TestSupport.h"
#include "tools/datakit/dds/DdsWriter.h"
#include "tools/datakit/map/MapbWriter.h"
#include "tools/datakit/map/MarcWriter.h"
#include "tools/datakit/map/RuleDocWriter.h"
#include "tools/datakit/map/ShfbWriter.h"
#include "tools/datakit/tpo/TpoWriter.h"

namespace shf_grass_growth_test {

using datakit::TpoNode;
using map::MapObject_Shf_GrowGrasses;

TpoNode Ints(std::vector<int32_t> values) {
    std::vector<TpoNode> nodes;
    for (int32_t v : values) nodes.push_back(TpoNode::Int(v));
    return TpoNode::Array(std::move(nodes));
}

// Takes any node and not just an array, so that a test can also write a "colors" value of the
// wrong type.
std::vector<uint8_t> Colours(TpoNode list) {
    datakit::TpoWriter writer;
    writer.Add(u"colors", std::move(list));
    return writer.Write(datakit::Endian::Little);
}

// Writes no "colors" key, which sends EntryColours to the bounds and its sixteen random draws.
std::vector<uint8_t> Bounds(std::vector<int32_t> lo, std::vector<int32_t> hi) {
    datakit::TpoWriter writer;
    writer.Add(u"color_min", Ints(std::move(lo)));
    writer.Add(u"color_max", Ints(std::move(hi)));
    return writer.Write(datakit::Endian::Little);
}

// An attached copy of a document.
struct Document {
    // The size is rounded up to whole words, so 5 bytes take 2 words, and a vector of 32-bit words
    // gives the data 4-byte alignment. Attach is still told the true length, without the padding.
    explicit Document(const std::vector<uint8_t>& bytes) : blob((bytes.size() + 3) / 4) {
        std::memcpy(blob.data(), bytes.data(), bytes.size());
        EXPECT_TRUE(document.Attach(blob.data(), bytes.size()));
    }
    // Declared before the document, so it is built first and destroyed last: the attached document
    // never outlives its bytes.
    std::vector<uint32_t> blob;
    tpk::TpoDocument document;
};

TEST(GrassEntryColoursTest, ColoursComeFromTheListOrSixteenDrawsBetweenTheBounds) {
    struct Case {
        const char* name;
        std::vector<uint8_t> document;
        bool coloured;
        std::vector<std::array<float, 3>> colours;  // empty with sixteen: all checked against `all`
        size_t count;
    };
    const float k = 1.0f / 255.0f;
    // The last case shows how odd elements are read: components that are missing count as 0, so
    // {10} becomes (10/255, 0, 0) and an empty array black, while an element that is no array
    // becomes white. The flag says that the list was an array, even an empty one, and stays false
    // for bounds.
    const Case kCases[] = {
        {"bounds (255, 255, 255): sixteen whites", Bounds({255, 255, 255}, {255, 255, 255}), false, {}, 16},
        {"\"colors\" no array: none", Colours(TpoNode::Int(5)), false, {}, 0},
        {"\"colors\" empty: none, but coloured", Colours(TpoNode::Array({})), true, {}, 0},
        {"\"colors\" elements",
         Colours(TpoNode::Array({Ints({255, 128, 0}), Ints({10}), TpoNode::Int(7), TpoNode::Array({})})),
         true,
         {{1.0f, 128 * k, 0.0f}, {10 * k, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f}},
         4},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Document doc(c.document);
        std::vector<std::array<float, 4>> colours;
        float uv[4] = {0.0f, 0.0f, 1.0f, 1.0f};
        bool coloured = false;
        // The seed has no influence on the bounds case, since a draw between 255 and 255 can only
        // give 255.
        MapObject_Shf_GrowGrasses::EntryColours(&doc.document, 1942, colours, uv, coloured);
        EXPECT_EQ(coloured, c.coloured);
        // Fatal, because the loop below uses the same index for the expected colours.
        ASSERT_EQ(colours.size(), c.count);
        for (size_t i = 0; i < colours.size(); ++i) {
            const std::array<float, 3> want = c.colours.empty() ? std::array<float, 3>{1.0f, 1.0f, 1.0f} : c.colours[i];
            for (int j = 0; j < 3; ++j) EXPECT_FLOAT_EQ(colours[i][j], want[j]) << "colour " << i << "." << j;
            EXPECT_EQ(colours[i][3], 1.0f);
        }
        EXPECT_EQ(uv[2], 1.0f) << "no \"uv\": the whole image";
    }
}

TEST(GrassEntryColoursTest, ThePaletteSlotIsOneStepFromTheCellIndex) {
    for (int32_t index : {0, 1, 6, 12345}) {
        for (uint32_t n : {1u, 3u, 16u}) {
            // The cell index itself is the random state, so a cell gets the same slot on every
            // load. The upper 32 bits r of one step are scaled to the range: with n = 3 and r =
            // 0x80000000, (3 * r) >> 32 is 1. As r is below 2^32 the result is always below n, and
            // the product needs 64 bits.
            uint64_t state = static_cast<uint64_t>(index);
            const uint64_t r = tpk::mt::RandomStep(state) >> 32;
            EXPECT_EQ(MapObject_Shf_GrowGrasses::PaletteSlot(index, n), (uint64_t{n} * r) >> 32);
            EXPECT_LT(MapObject_Shf_GrowGrasses::PaletteSlot(index, n), n);
        }
    }
}

class ShfGrassGrowthTest : public maptest::MapObjectsRig {
protected:
    // A flat piece at height 12 at (100, 0, 50): 3 x 2 samples 2 x 4 apart,
    // two growth cells per cell along each axis (2 rows of 4 cells), with
    // these entries and cells; the map's archive with the grass texture when
    // `texture`, the key document and the placement's grass regions.
    void LoadMap(const datakit::ShfbGrowSpec& grow, bool texture, const datakit::MapbSpec& grass = {},
                 const std::vector<std::pair<std::u16string, std::vector<uint8_t>>>& extra = {}) {
        // Three by two samples enclose two cells by one, and two divisions turn them into 4
        // columns by 2 rows of growth cells, each 1 wide and 2 deep. The piece therefore covers x
        // 100 to 104 and z 50 to 54.
        datakit::ShfbSpec piece;
        piece.width = 3;
        piece.depth = 2;
        piece.cellX = 2.0f;
        piece.cellZ = 4.0f;
        piece.heights.assign(6, 12.0f);
        piece.grow = grow;
        // The piece is appended to a copy of the caller's placement, so grass regions and terrain
        // come from the same map file.
        datakit::MapbSpec placement = grass;
        datakit::MapbClassSpec field;
        field.name = u"Field.shfb";
        placement.classes.push_back(field);
        datakit::MapbEntrySpec entry;
        entry.position[0] = 100.0f;
        entry.position[2] = 50.0f;
        placement.entries.push_back(entry);
        // The ids all differ, so a tuft's kind tells which name it was grown from. The names
        // "nokey", "unkeyed" and "gone" used by the tests are left out on purpose.
        datakit::TpoWriter keys;
        keys.Add(u"tuft", TpoNode::Int(2));
        keys.Add(u"moss", TpoNode::Int(3));
        keys.Add(u"plain", TpoNode::Int(4));
        keys.Add(u"bare", TpoNode::Int(5));
        keys.Add(u"rand", TpoNode::Int(6));
        keys.Add(u"meadow", TpoNode::Int(7));
        datakit::MarcSpec files;
        files.entries.push_back(datakit::MarcEntry(u"map.mapb", datakit::WriteMapb(placement)));
        files.entries.push_back(datakit::MarcEntry(u"map.mapo", datakit::WriteMapo({})));
        files.entries.push_back(datakit::MarcEntry(u"Field.shfb", datakit::WriteShfb(piece)));
        files.entries.push_back(datakit::MarcEntry(
            u"grass.merge.tpo", m_badKeys ? std::vector<uint8_t>(64, 0x5A) : keys.Write(datakit::Endian::Little)));
        for (const auto& [name, bytes] : extra) files.entries.push_back(datakit::MarcEntry(name.c_str(), bytes));
        ASSERT_TRUE(WriteFile("Map/Field.mac", datakit::WriteMarc(files)));
        datakit::DdsSpec dds;
        std::vector<datakit::ModelArchiveEntry> resources;
        // The archive is written either way and is merely empty without the texture, so that case
        // tests a missing resource and not a missing file.
        if (texture) resources.push_back({u"grass.merge.dds", u"Texture", datakit::WriteDds(dds)});
        ASSERT_TRUE(WriteFile("Map/Field.rab", datakit::WriteModelArchive(resources)));
        ASSERT_TRUE(Manager()->Load(tpk::fs::PathKey(u"app:/Map/Field.mac"), u"clear", true));
    }
    // The handle is kept in the fixture so that the returned reference stays valid after the call.
    map::GrassRenderer& Grass() {
        m_grass = Manager()->GetMapRenderer().GetGrass();
        EXPECT_TRUE(m_grass);
        return *m_grass;
    }
    // The table is flat with four floats per colour, so colour 2 starts at element 8.
    static std::array<float, 4> ColourOf(const map::GrassRenderer& grass, const map::GrassItem& item) {
        const float* c = &grass.ColourTable()[4 * static_cast<size_t>(item.colour)];
        return {c[0], c[1], c[2], c[3]};
    }
    tpk::ut::SmartPtr<map::GrassRenderer> m_grass;
    // Has to be set before LoadMap, which reads it while writing the archive.
    bool m_badKeys = false;
};

datakit::ShfbGrowSpec GrowthMap() {
    datakit::ShfbGrowSpec grow;
    grow.divisions = 2;
    const auto tuft = datakit::ShfbGrassEntry({1.0f, 2.0f, 1.0f}, {0.5f, 1.0f, 0.5f});
    // Entries, names and documents are matched by position. The tree at index 1 is used by no
    // cell, but it still takes its place in the order, which the random colours depend on.
    grow.entries = {tuft, datakit::ShfbTreeEntry(0.0f), tuft, tuft, tuft, tuft, tuft};
    grow.names = {u"tuft.grass", u"Oak.trb", u"moss.grass", u"plain.grass", u"nokey.grass", u"bare.grass",
                  u"rand.grass"};
    // The name without a key has a perfectly good colour list, so the lack of a key is the only
    // thing that stops it.
    grow.documents = {Colours(TpoNode::Array({Ints({255, 0, 0}), Ints({0, 255, 0}), Ints({0, 0, 255})})),
                      {},
                      Bounds({255, 255, 255}, {255, 255, 255}),
                      Colours(TpoNode::Int(5)),
                      Colours(TpoNode::Array({Ints({9, 9, 9})})),
                      Colours(TpoNode::Array({})),
                      Bounds({0, 0, 0}, {255, 255, 255})};
    // Two bytes per cell: the entry's index and the jitter. As the growth test expects, 17 shifts
    // by 1/16 along both axes and 18 by 2/16 in x and 1/16 in z; the index 255 leaves a cell
    // empty.
    grow.grid = {0, 17, 2, 17, 3, 17, 4, 17,  // tuft, moss, plain, a name without key
                 5, 17, 6, 17, 0, 18, 255, 0};  // an empty colour list, random colours, tuft
    return grow;
}

TEST_F(ShfGrassGrowthTest, GrownTuftsStandOnTheGroundColouredByTheirCellIndex) {
    LoadMap(GrowthMap(), true);
    map::GrassRenderer& grass = Grass();
    struct Case {
        const char* name;
        int32_t cell;
        int32_t kind;  // the key's texture id
    };
    // In cell order, as the items are compared by position. Cells 3, 4 and 7 are absent: no key,
    // no colours, no entry.
    const Case kCases[] = {{"tuft, cell 0", 0, 2}, {"moss, cell 1", 1, 3}, {"plain, cell 2", 2, 4},
                           {"random colours, cell 5", 5, 6}, {"tuft, cell 6", 6, 2}};
    ASSERT_EQ(grass.Items().size(), std::size(kCases))
        << "the name without key and the empty colour list grow nothing";
    for (size_t i = 0; i < std::size(kCases); ++i) {
        const Case& c = kCases[i];
        SCOPED_TRACE(c.name);
        const map::GrassItem& item = grass.Items()[i];
        // The jitter is a fraction of the sample spacing, 2 by 4, and not of the smaller growth
        // cell. Cell 6 is row 1, column 2: x = 100 + 2 + 2 * 2/16 = 102.25 and z = 50 + 4 * 1/16 +
        // 2 = 52.25.
        const int32_t row = c.cell / 4, column = c.cell % 4;
        const float jitter = c.cell == 6 ? 2.0f / 16.0f : 1.0f / 16.0f;
        EXPECT_FLOAT_EQ(item.position[0], 100.0f + 1.0f * static_cast<float>(column) + 2.0f * jitter);
        EXPECT_FLOAT_EQ(item.position[2], 50.0f + 4.0f * (1.0f / 16.0f) + 2.0f * static_cast<float>(row));
        EXPECT_NEAR(item.position[1], 12.0f, 1e-3f) << "5 above the ground, dropped by its block";
        // An item's kind is an index into the renderer's list, while the number from the key
        // document is the id stored there. The range is checked fatally before the lookup.
        ASSERT_LT(static_cast<size_t>(item.kind), grass.Kinds().size());
        EXPECT_EQ(grass.Kinds()[static_cast<size_t>(item.kind)].id, static_cast<uint32_t>(c.kind));
        EXPECT_FLOAT_EQ(item.width, 1.0f) << "variants of scale 0 keep the base size";
        EXPECT_FLOAT_EQ(item.height, 1.0f);
        const std::array<float, 4> colour = ColourOf(grass, item);
        if (c.kind == 2) {
            // The list is pure red, green and blue in that order, so the slot's number is also the
            // one component that is 1.
            const uint32_t slot = MapObject_Shf_GrowGrasses::PaletteSlot(c.cell, 3);
            for (uint32_t k = 0; k < 3; ++k) EXPECT_EQ(colour[k], k == slot ? 1.0f : 0.0f) << k;
        } else if (c.kind == 3 || c.kind == 4) {
            // White for two different reasons: moss draws between equal bounds of 255, while plain
            // has a "colors" value that is no array and so has no colours at all.
            EXPECT_EQ(colour, (std::array<float, 4>{1.0f, 1.0f, 1.0f, 1.0f}));
        } else {
            // The seventh entry's seed: 1942 stepped seven times, whatever
            // the entries before it grow; one entry fewer before it would
            // give other colours.
            Document doc(Bounds({0, 0, 0}, {255, 255, 255}));
            // Replays the seeding: one step for each entry up to and including this one, so index
            // 6 takes seven. The state after the last step seeds the sixteen draws.
            auto coloursAfter = [&doc](int steps) {
                uint64_t state = MapObject_Shf_GrowGrasses::kEntrySeed;
                for (int s = 0; s < steps; ++s) tpk::mt::RandomStep(state);
                std::vector<std::array<float, 4>> colours;
                float uv[4];
                bool coloured = false;
                MapObject_Shf_GrowGrasses::EntryColours(&doc.document, state, colours, uv, coloured);
                return colours;
            };
            const uint32_t slot = MapObject_Shf_GrowGrasses::PaletteSlot(c.cell, 16);
            EXPECT_EQ(colour, coloursAfter(7)[slot]);
            // Guards against the check above passing by chance or with a count that is one off.
            EXPECT_NE(colour, coloursAfter(6)[slot]);
        }
    }
}

TEST_F(ShfGrassGrowthTest, WithoutTheGrassTextureNothingGrows) {
    LoadMap(GrowthMap(), false);
    EXPECT_TRUE(Grass().Items().empty());
    // No kinds either: without the texture the names are not even registered.
    EXPECT_TRUE(Grass().Kinds().empty());
}

TEST_F(ShfGrassGrowthTest, KeysThatAreNoParameterFileAreTracedAndNameNothing) {
    m_badKeys = true;
    // Created before the load, since the message is traced while the map is being read.
    testsupport::TraceCapture trace;
    LoadMap(GrowthMap(), true);
    EXPECT_TRUE(trace.Contains("invalid TPO data : 5A5A5A5A"));
    // The texture did load, so the empty item list below is due to the unreadable keys alone.
    EXPECT_TRUE(Grass().HasTexture());
    EXPECT_TRUE(Grass().Items().empty());
}

TEST_F(ShfGrassGrowthTest, RegionsAreScatteredWithTheirRulesThatHaveKeys) {
    datakit::MapbSpec placement;
    placement.grass = true;
    // Inside the piece by more than the jitter.
    placement.grassPoints = {{100.6f, 30.0f, 50.6f}, {103.4f, 30.0f, 50.6f}, {103.4f, 30.0f, 53.4f}};
    // The region without a rule file comes first, so the load has to carry on past it to reach the
    // meadow.
    placement.grassKinds = {{u"gone", {{0, 1, 2, 0}}}, {u"meadow", {{0, 1, 2, 0}}}};
    datakit::GrassKindSpec kind;
    // The two rules differ in rectangle and scale, so the checks on the single kind below show
    // which of them was registered.
    kind.rules = {{u"unkeyed", {0.0f, 0.0f, 0.5f, 0.5f}, 1.0f}, {u"meadow", {0.5f, 0.0f, 1.0f, 0.5f}, 2.0f}};
    kind.settings = {1.0f, 0.5f, 0.6f, 0.2f};
    kind.colours = {{1.0f, {{40, 120, 30}}}};
    kind.spacing = 1.0f;
    datakit::ShfbGrowSpec empty;
    empty.divisions = 2;
    // Sixteen bytes are the eight cells of two bytes, all left empty, so every tuft in this test
    // comes from the regions.
    empty.grid.assign(16, 255);
    LoadMap(empty, true, placement, {{u"meadow.grb", datakit::GrassKindRules(kind).Write()}});
    map::GrassRenderer& grass = Grass();
    ASSERT_EQ(grass.Kinds().size(), 1u) << "only the keyed rule";
    EXPECT_EQ(grass.Kinds()[0].id, 7u);
    EXPECT_EQ(grass.Kinds()[0].scale, 2.0f);
    EXPECT_EQ(grass.Kinds()[0].rect[0], 0.5f);
    // Area 3.92, spacing 1: leaves below 0.5, one tuft each.
    EXPECT_GE(grass.Items().size(), 8u);
    for (const map::GrassItem& item : grass.Items()) {
        EXPECT_EQ(item.kind, 0);
        // The region's points lie at height 30, so 12 can only come from the ground below them.
        EXPECT_NEAR(item.position[1], 12.0f, 1e-3f);
        EXPECT_GE(item.position[0], 100.0f);
        EXPECT_LE(item.position[0], 104.0f);
    }
    // The manager hands out its grass through a more general type; the blocks are reachable only
    // after the cast.
    auto* blocks = dynamic_cast<const map::MapGrassMgr*>(Manager()->Grass().Get());
    ASSERT_NE(blocks, nullptr);
    EXPECT_FALSE(blocks->Blocks().empty());
}

}  // namespace shf_grass_growth_test
