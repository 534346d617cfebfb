/*
 * Builds placement files and object tables in memory with the datakit writers, converts their byte
 * order in place and reads them back through static functions that take the raw buffer.
 * FullPlacement and FullObjectTable are shared fixtures: the view checks expect their exact
 * values, and the damage rows patch the first entry and first class record they lay down, so a
 * change there must be followed into the tests. Conversion has to come before the reads, because
 * the views are tested on converted bytes. The matrix test stands apart and needs no file.
 */
#include "map/loading/MapPlacement.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "tests/support/TestSupport.h"
#include "tools/datakit/map/MapbWriter.h"
#include "tools/datakit/tpo/TpoWriter.h"

namespace {

using map::MapObjectTable;
using map::MapPlacement;

// The table is written little-endian even when the placement around it is written big-endian, so
// both variants of a fixture start from the same environment bytes.
std::vector<uint8_t> Environment(const char16_t* name) {
    datakit::TpoWriter writer;
    writer.Add(u"Name", datakit::TpoNode::String(name));
    return writer.Write(datakit::Endian::Little);
}

// Every table of the file: a house with parameters, a wall without a name,
// two entries (one linking the other), two weather tables and a shared one,
// grass and cables.
datakit::MapbSpec FullPlacement() {
    datakit::MapbSpec spec;
    // Values with unequal bytes make a missed swap visible: 0x1234 turns into 0x3412, while a
    // value such as 0 would look right either way.
    spec.halfWords = {0x1234, 0xABCD, 7};
    spec.pairs = {{1, 2}, {0xDEADBEEF, 4}};
    datakit::MapbClassSpec house;
    house.kind = 3;
    house.name = u"house.mdx";
    house.params = Environment(u"params");
    house.collision = 1;
    house.radius = 250.0f;
    house.lods = {{u"house_lod.mdb", 900.0f}, {u"", 1600.0f}};
    datakit::MapbClassSpec wall;
    wall.kind = -1;
    spec.classes = {house, wall};
    datakit::MapbEntrySpec first;
    first.position[0] = 10.0f;
    first.angles[1] = 90.0f;
    first.links = std::vector<uint32_t>{1};
    // Sits in the fourth key word, with a high half that differs from its low half, so a key sum
    // that took in the high half would not come to 0x0304.
    first.key[3] = 0x01020304;
    datakit::MapbEntrySpec second;
    // Selects the wall. The first entry keeps its default index, which the views test expects to
    // lead to the house, and the third uses -1 to have no class at all.
    second.classIndex = 1;
    second.seed = 99;
    datakit::MapbEntrySpec loose;
    loose.classIndex = -1;
    spec.entries = {first, second, loose};
    spec.environments = {Environment(u"clear"), Environment(u"rain")};
    spec.sharedEnvironment = Environment(u"shared");
    spec.grass = true;
    spec.grassPoints = {{1.0f, 2.0f, 3.0f}};
    spec.grassKinds = {{u"weed", {{1, 2, 3, 4}}}};
    spec.cable = true;
    spec.cablePoints = {{{1.0f, 2.0f, 3.0f}, 5}, {{4.0f, 5.0f, 6.0f}, 6}};
    spec.cablePairs = {{0, 1}};
    spec.cableValues = {0x11223344};
    return spec;
}

// Gives every list at least one element so that its values take part in the byte order comparison.
// The three records make index 1 a middle one and index 3 the first outside the table.
datakit::MapoSpec FullObjectTable() {
    datakit::MapoSpec spec;
    spec.records = {{1, 2, 3, 4, 5, 6, 7}, {8, 9, 10, 11, 12, 13, 14}, {}};
    spec.triples = {{1, 2, 3}};
    spec.wide = {{0x0A0B0C0D, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}};
    spec.values = {42};
    spec.triples2 = {{4, 5, 6}};
    spec.vectors = {{1.0f, 2.0f, 3.0f, 4.0f}};
    spec.vectors2 = {{5.0f, 6.0f, 7.0f, 8.0f}};
    spec.halfWords = {0x0102, 0x0304, 0x0506};
    spec.tail = {{1, 2, 3, 4, 5, 6, 7}};
    return spec;
}

// With row vectors, row r of the matrix is where axis r ends up. For 90 about x then z, the y axis
// goes to z and stays there, giving row 1 as 0, 0, 1. The opposite order would send the x axis to
// y and then to z, so row 0 would be 0, 0, 1 instead of 0, 1, 0.
TEST(MapPlacementTest, EntryMatricesRotateAboutXThenYThenZWithRowVectors) {
    struct Case {
        const char* name;
        float angles[3];
        float rows[3][3];
    };
    const Case kCases[] = {
        {"none", {0, 0, 0}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
        {"90 about y", {0, 90, 0}, {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}},
        {"90 about x", {90, 0, 0}, {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}}},
        {"90 about x then z", {90, 0, 90}, {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}},
    };
    const float position[3] = {5.0f, -6.0f, 7.0f};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const tpk::mt::Matrix m = MapPlacement::PlacementMatrix(position, c.angles);
        for (int r = 0; r < 3; ++r) {
            // The rotated part needs a tolerance because the cosine of 90 degrees, taken in
            // radians, does not come out as exactly 0. The last column and the position row are
            // compared exactly.
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(m.m[r][k], c.rows[r][k], 1e-6f) << r << "," << k;
            EXPECT_EQ(m.m[r][3], 0.0f);
        }
        EXPECT_EQ(m.m[3][0], 5.0f);
        EXPECT_EQ(m.m[3][1], -6.0f);
        EXPECT_EQ(m.m[3][2], 7.0f);
        EXPECT_EQ(m.m[3][3], 1.0f);
    }
}

TEST(MapPlacementTest, ReversedFilesConvertOnceAndReadLikeNativeOnes) {
    struct Case {
        const char* name;
        std::vector<uint8_t> little, big;
        // Both converters are static functions of the same signature, so one loop can run either
        // format.
        bool (*convert)(uint8_t*, size_t, const char16_t*);
    };
    const Case kCases[] = {
        {"map.mapb", datakit::WriteMapb(FullPlacement()), datakit::WriteMapb(FullPlacement(), datakit::Endian::Big),
         MapPlacement::ConvertByteOrder},
        {"map.mapo", datakit::WriteMapo(FullObjectTable()),
         datakit::WriteMapo(FullObjectTable(), datakit::Endian::Big), MapObjectTable::ConvertByteOrder},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = c.big;
        // Guards the test itself: if the writer ignored the requested byte order, the comparison
        // after conversion would prove nothing.
        ASSERT_NE(bytes, c.little);
        ASSERT_TRUE(c.convert(bytes.data(), bytes.size(), u"big"));
        EXPECT_EQ(bytes, c.little);
        // The second call gets a file already in native order. It must succeed and change nothing,
        // since swapping again would turn the file back.
        ASSERT_TRUE(c.convert(bytes.data(), bytes.size(), u"again"));
        EXPECT_EQ(bytes, c.little);
    }
}

TEST(MapPlacementTest, ViewsFindEntriesClassesTablesAndRecords) {
    std::vector<uint8_t> bytes = datakit::WriteMapb(FullPlacement(), datakit::Endian::Big);
    // An assertion rather than an expectation, because the views below would read swapped counts
    // and offsets if the conversion had failed.
    ASSERT_TRUE(MapPlacement::ConvertByteOrder(bytes.data(), bytes.size(), u"views"));
    ASSERT_EQ(MapPlacement::EntryCount(bytes.data()), 3u);
    const uint8_t* first = MapPlacement::Entry(bytes.data(), 0);
    const uint8_t* house = MapPlacement::ClassRecord(first);
    ASSERT_NE(house, nullptr);
    EXPECT_EQ(std::u16string(MapPlacement::ClassName(house)), u"house.mdx");
    EXPECT_NE(MapPlacement::ClassParameters(house), nullptr);
    const uint8_t* wall = MapPlacement::ClassRecord(MapPlacement::Entry(bytes.data(), 1));
    // A class without a name gives null, not an empty string, so a caller has to test the pointer
    // before building a string from it.
    EXPECT_EQ(MapPlacement::ClassName(wall), nullptr);
    EXPECT_EQ(MapPlacement::ClassKind(house), 3);
    EXPECT_TRUE(MapPlacement::ClassHasCollision(house));
    EXPECT_FALSE(MapPlacement::ClassHasCollision(wall));
    EXPECT_FLOAT_EQ(MapPlacement::ClassRadius(house), 250.0f);
    EXPECT_EQ(std::u16string(MapPlacement::ClassLodName(house, 0)), u"house_lod.mdb");
    EXPECT_FLOAT_EQ(MapPlacement::ClassLodDistance(house, 0), 900.0f);
    // A level can lack a model name and still carry a switch distance: this one gives null here
    // and 1600 on the next line.
    EXPECT_EQ(MapPlacement::ClassLodName(house, 1), nullptr);
    EXPECT_FLOAT_EQ(MapPlacement::ClassLodDistance(house, 1), 1600.0f);
    EXPECT_EQ(MapPlacement::ClassLodName(house, 2), nullptr);
    EXPECT_EQ(MapPlacement::ClassLodName(house, 3), nullptr);
    // The key words' low halves: 0x0304 of the fourth.
    EXPECT_EQ(MapPlacement::EntryKeySum(first), 0x0304u);
    EXPECT_EQ(MapPlacement::ClassRecord(MapPlacement::Entry(bytes.data(), 2)), nullptr);
    // The entry count used as an index is the first one outside the table, and it gives null.
    EXPECT_EQ(MapPlacement::Entry(bytes.data(), 3), nullptr);
    EXPECT_FLOAT_EQ(MapPlacement::EntryMatrix(first).m[3][0], 10.0f);
    // The first entry is turned 90 degrees about y, which sends the x axis to minus z, as in the
    // matrix test's second row.
    EXPECT_NEAR(MapPlacement::EntryMatrix(first).m[0][2], -1.0f, 1e-6f);
    EXPECT_NE(MapPlacement::EnvironmentTable(bytes.data(), 1), nullptr);
    EXPECT_EQ(MapPlacement::EnvironmentTable(bytes.data(), 2), nullptr);
    EXPECT_NE(MapPlacement::SharedEnvironment(bytes.data()), nullptr);

    std::vector<uint8_t> objects = datakit::WriteMapo(FullObjectTable(), datakit::Endian::Big);
    ASSERT_TRUE(MapObjectTable::ConvertByteOrder(objects.data(), objects.size(), u"views"));
    ASSERT_EQ(MapObjectTable::RecordCount(objects.data()), 3u);
    uint32_t word = 0;
    // Copies the word out instead of casting the pointer, so the read needs no alignment. Record 1
    // starts with 8 in the fixture.
    std::memcpy(&word, MapObjectTable::Record(objects.data(), 1), 4);
    EXPECT_EQ(word, 8u);
    EXPECT_EQ(MapObjectTable::Record(objects.data(), 3), nullptr);
}

// Each damaged row breaks one rule; the file is refused with one trace line
// and left as it was.
TEST(MapPlacementTest, DamagedFilesAreRefusedUntouched) {
    const std::vector<uint8_t> good = datakit::WriteMapb(FullPlacement(), datakit::Endian::Big);
    // Stores a value high byte first, to match the big-endian file being damaged: 1 becomes the
    // bytes 0, 0, 0, 1.
    auto word = [](std::vector<uint8_t>& b, size_t at, uint32_t v) {
        for (int k = 0; k < 4; ++k) b[at + k] = static_cast<uint8_t>(v >> (24 - 8 * k));
    };
    // The counterpart of word. It lets a row follow the file's own offsets to a record instead of
    // fixing the record's position in the test.
    auto read = [](const std::vector<uint8_t>& b, size_t at) {
        return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3];
    };
    struct Case {
        const char* name;
        // Takes the vector itself, not just its bytes, because a row may also change the length,
        // as the short header does.
        std::function<void(std::vector<uint8_t>&)> damage;
        // Text the trace line must contain. It shows that the intended rule refused the file and
        // not some other check.
        const char* trace;
    };
    const Case kCases[] = {
        {"reversed version 1", [&](auto& b) { word(b, 4, 1); }, "version 1"},
        {"other magic", [&](auto& b) { b[0] = 'X'; }, "magic"},
        {"short header", [&](auto& b) { b.resize(100); }, "shorter"},
        {"entry count past the end", [&](auto& b) { word(b, 36, 0x10000); }, "placement entries"},
        {"class count past the end", [&](auto& b) { word(b, 28, 0x10000); }, "class records"},
        {"16-bit table past the end", [&](auto& b) { word(b, 12, 0x100000); }, "16-bit table"},
        {"pair table past the end", [&](auto& b) { word(b, 20, 0x100000); }, "pair table"},
        {"class offset into the middle of a record",
         [&](auto& b) {
             const size_t entry = read(b, 32);
             // The entry's first word is an offset from the entry to its class record. With
             // classes at 0x90 and the entry at 0x200, the result is 0x94 - 0x200, stored as
             // 0xFFFFFE94, which leads back to 0x94, four bytes into the first record.
             word(b, entry, static_cast<uint32_t>(read(b, 24) + 4 - entry));
         },
         "class record"},
        {"link count past the end",
         [&](auto& b) {
             const size_t entry = read(b, 32);
             // The list offset counts from the field that holds it, not from the entry. For an
             // entry at 0x200 the field is at 0x22C, and a stored 0x40 puts the list at 0x26C.
             const size_t list = entry + 44 + read(b, entry + 44);
             word(b, list + 4, 0x100000);
         },
         "linked indices"},
        {"environment table past the end", [&](auto& b) { word(b, 48, 0x100000); }, "environment table"},
        {"shared environment past the end", [&](auto& b) { word(b, 136, 0x100000); }, "shared environment"},
        {"grass kinds past the end", [&](auto& b) { word(b, read(b, 120) + 12, 0x100000); }, "grass kinds"},
        {"cable values past the end", [&](auto& b) { word(b, read(b, 124) + 20, 0x100000); }, "cable values"},
        {"class name on an odd address",
         [&](auto& b) {
             const size_t record = read(b, 24);
             // One byte further on, the name of 16-bit characters starts at an odd address.
             word(b, record + 12, read(b, record + 12) + 1);
         },
         "misaligned"},
        {"LOD model name past the end",
         [&](auto& b) {
             const size_t record = read(b, 24);
             word(b, record + 32, 0x100000);
         },
         "LOD model name"},
        {"class name without its end",
         [&](auto& b) {
             const size_t record = read(b, 24);
             // Points the name at the last two bytes of the file. With a size of 0x800 and the
             // record at 0x90, the field is at 0x9C and gets 0x7FE - 0x9C = 0x762. The next line
             // makes that last character non-zero, so no terminator is found before the end.
             word(b, record + 12, static_cast<uint32_t>(b.size() - 2 - (record + 12)));
             b[b.size() - 2] = 'x';
         },
         "class name"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = good;
        c.damage(bytes);
        // Taken after the damage, so the comparison below sees just what the converter did. A
        // single word swapped before the refusal would fail it.
        const std::vector<uint8_t> before = bytes;
        testsupport::TraceCapture trace;
        EXPECT_FALSE(MapPlacement::ConvertByteOrder(bytes.data(), bytes.size(), u"damaged"));
        EXPECT_EQ(bytes, before);
        EXPECT_EQ(trace.Lines().size(), 1u);
        EXPECT_TRUE(trace.Contains(c.trace));
    }
    // The first row patches word 19, at byte 76. The second puts a table at offset 0, which is
    // inside the file, so a bounds check alone would not catch it.
    const Case kObjectCases[] = {
        {"16-bit table past the end", [&](auto& b) { word(b, 4 * 19, 0x100000); }, "table outside the file"},
        // A table over the header swaps the magic a second time.
        {"value table over the magic", [&](auto& b) { word(b, 40, 0); }, "header overwritten"},
    };
    for (const Case& c : kObjectCases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> objects = datakit::WriteMapo(FullObjectTable(), datakit::Endian::Big);
        c.damage(objects);
        const std::vector<uint8_t> before = objects;
        testsupport::TraceCapture trace;
        EXPECT_FALSE(MapObjectTable::ConvertByteOrder(objects.data(), objects.size(), u"damaged"));
        EXPECT_EQ(objects, before);
        EXPECT_EQ(trace.Lines().size(), 1u);
        EXPECT_TRUE(trace.Contains(c.trace));
    }
}

}  // namespace
