/*
 * Exercises the container's byte-order conversion and lookup on files built in memory by the data
 * kit's writer. The usual path is to write a container, convert it in place, then find entries by
 * exact name in the converted bytes. The tests cover both byte orders, foreign versions and tags,
 * repeated names and damaged tables. A refused conversion must leave its input as it was.
 */
#include "map/resource/MarcDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>

#include "map/resource/MapResources.h"
#include "map/resource/ResourceKey.h"
#include "tests/support/TestSupport.h"
#include "tools/datakit/map/MarcWriter.h"

namespace {

using map::MarcDirectory;
using map::MarcEntryView;

// The first and last entries share a name but differ in data, so a lookup shows which one wins,
// and the middle entry has no data at all. The bytes of the 64-bit value and of the 16-bit values
// all differ, so a missing or wrong swap shows up.
datakit::MarcSpec TwoEntries() {
    datakit::MarcSpec spec;
    spec.entries.push_back(datakit::MarcEntry(u"map.mapb", {1, 2, 3, 4}));
    spec.entries.push_back({u"empty", std::nullopt, 0x1122334455667788ull});
    spec.entries.push_back(datakit::MarcEntry(u"map.mapb", {9, 9}));
    spec.halfWords = {0x1234, 0xABCD};
    return spec;
}

TEST(ResourceKeyTest, KeysAreTheCrcOfTheLittleEndianUnitsTheByteLengthAndTheName) {
    struct Case {
        const char16_t* name;
        uint32_t crc;
        uint64_t length;
    };
    // The length counts two bytes for each character and leaves out the terminating zero:
    // "map.mapb" has 8 characters and gives 16, "collision.hkt" has 13 and gives 26. A null name
    // gives a key of zeros.
    const Case kCases[] = {
        {u"map.mapb", 0x0C0E986Fu, 16},
        {u"collision.hkt", 0x8780138Au, 26},
        {nullptr, 0, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.length);
        const map::ResourceKey key = map::ResourceKey::Make(c.name);
        EXPECT_EQ(key.crc, c.crc);
        EXPECT_EQ(key.byteLength, c.length);
    }
    // Case is kept: two spellings are two keys.
    EXPECT_FALSE(map::ResourceKey::Make(u"A.mdb") == map::ResourceKey::Make(u"a.mdb"));
}

// Names are stored little-endian in both orders: the conversion leaves them,
// and every entry is found as in the little-endian file.
TEST(MarcDirectoryTest, ABigEndianContainerConvertsOnceAndReadsLikeTheNativeOne) {
    const std::vector<uint8_t> little = datakit::WriteMarc(TwoEntries(), datakit::Endian::Little);
    std::vector<uint8_t> big = datakit::WriteMarc(TwoEntries(), datakit::Endian::Big);
    // Shows that the writer really produced the reversed form. Without that, the conversion would
    // have nothing to do and the comparison with the little-endian file would prove nothing.
    EXPECT_EQ(std::memcmp(big.data(), "CRAM", 4), 0);
    // The name as nine little-endian 16-bit units, the terminating zero included, searched for in
    // the big-endian file before any conversion.
    const uint8_t mapb[] = {'m', 0, 'a', 0, 'p', 0, '.', 0, 'm', 0, 'a', 0, 'p', 0, 'b', 0, 0, 0};
    EXPECT_NE(std::search(big.begin(), big.end(), std::begin(mapb), std::end(mapb)), big.end());
    ASSERT_TRUE(MarcDirectory::ConvertByteOrder(big.data(), big.size(), u"big"));
    EXPECT_EQ(big, little);
    // A second call on the converted bytes must succeed and change nothing, so a caller need not
    // know whether a buffer has been converted.
    ASSERT_TRUE(MarcDirectory::ConvertByteOrder(big.data(), big.size(), u"big"));
    EXPECT_EQ(big, little);
    for (const char16_t* name : {u"map.mapb", u"empty"}) {
        MarcEntryView fromBig, fromLittle;
        ASSERT_TRUE(MarcDirectory::FindEntry(big.data(), big.size(), name, &fromBig));
        ASSERT_TRUE(MarcDirectory::FindEntry(little.data(), little.size(), name, &fromLittle));
        EXPECT_EQ(fromBig.size, fromLittle.size);
        // The two results point into different buffers, so offsets are compared instead of
        // pointers; -1 stands for an entry without data.
        EXPECT_EQ(fromBig.data ? fromBig.data - big.data() : -1, fromLittle.data ? fromLittle.data - little.data() : -1);
    }
}

// Another kind of file, or a reversed container of another version, is
// taken as stored and finds nothing; a native one of another version is
// read as it is.
TEST(MarcDirectoryTest, AContainerOfAnotherVersionOrMagicIsTakenAsStoredAndFindsNothing) {
    struct Case {
        const char* name;
        datakit::Endian endian;
        size_t field;
        uint8_t value;
        bool found;
    };
    // The field is a byte offset. The low byte of the version word at bytes 4 to 7 is byte 7 in a
    // big-endian file and byte 4 in a little-endian one, so both version rows store a 4.
    const Case kCases[] = {
        {"reversed version 4", datakit::Endian::Big, 7, 4, false},
        {"other magic", datakit::Endian::Little, 0, 'X', false},
        {"native version 4", datakit::Endian::Little, 4, 4, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = datakit::WriteMarc(TwoEntries(), c.endian);
        bytes[c.field] = c.value;
        const std::vector<uint8_t> before = bytes;
        // True means the bytes were accepted, not that they were converted; the comparison below
        // shows they were left alone.
        EXPECT_TRUE(MarcDirectory::ConvertByteOrder(bytes.data(), bytes.size(), u"other"));
        EXPECT_EQ(bytes, before);
        MarcEntryView entry;
        EXPECT_EQ(MarcDirectory::FindEntry(bytes.data(), bytes.size(), u"map.mapb", &entry), c.found);
        // The store's index must agree with the direct lookup about which containers can be read.
        map::MapResourceStore store;
        store.BuildIndex(bytes.data(), bytes.size());
        EXPECT_EQ(store.FindIndexed(map::ResourceKey::Make(u"map.mapb")) != nullptr, c.found);
    }
}

TEST(MarcDirectoryTest, FindEntryTakesTheFirstExactMatch) {
    std::vector<uint8_t> bytes = datakit::WriteMarc(TwoEntries());
    ASSERT_TRUE(MarcDirectory::ConvertByteOrder(bytes.data(), bytes.size(), u"test"));
    MarcEntryView entry;
    ASSERT_TRUE(MarcDirectory::FindEntry(bytes.data(), bytes.size(), u"map.mapb", &entry));
    // Four bytes starting with 1 identify the first of the two entries named map.mapb; the last
    // one has two bytes, both 9. The name in capitals and the name cut by one letter must both
    // miss.
    ASSERT_EQ(entry.size, 4u);
    EXPECT_EQ(entry.data[0], 1);
    EXPECT_FALSE(MarcDirectory::FindEntry(bytes.data(), bytes.size(), u"MAP.MAPB", &entry));
    EXPECT_FALSE(MarcDirectory::FindEntry(bytes.data(), bytes.size(), u"map.map", &entry));
}

// Each damaged row breaks one rule; the container is refused with one trace
// line and left as it was.
TEST(MarcDirectoryTest, DamagedContainersAreRefusedUntouched) {
    // In big-endian order the first byte of a word is its highest, so writing 0x7F there makes the
    // value at least 0x7F000000, far beyond the end of this small buffer.
    const std::vector<uint8_t> good = datakit::WriteMarc(TwoEntries(), datakit::Endian::Big);
    struct Case {
        const char* name;
        void (*damage)(std::vector<uint8_t>&);
        const char* trace;
    };
    const Case kCases[] = {
        {"short header", [](std::vector<uint8_t>& b) { b.resize(30); }, "shorter"},
        {"entry count past the end", [](std::vector<uint8_t>& b) { b[24] = 0x7F; }, "entry table"},
        {"16-bit table past the end", [](std::vector<uint8_t>& b) { b[32] = 0x7F; }, "16-bit table"},
        {"name past the end", [](std::vector<uint8_t>& b) { b[36] = 0x7F; }, "entry name"},
        {"data past the end", [](std::vector<uint8_t>& b) { b[36 + 8] = 0x7F; }, "entry data"},
        // Tables that overlap the header check well in the stored order but
        // come out of the conversion broken.
        {"entry table over the header", [](std::vector<uint8_t>& b) { b[23] = 0; }, "once converted"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = good;
        c.damage(bytes);
        const std::vector<uint8_t> before = bytes;
        testsupport::TraceCapture trace;
        EXPECT_FALSE(MarcDirectory::ConvertByteOrder(bytes.data(), bytes.size(), u"damaged"));
        // The last row shows its damage only in the converted result, so the conversion must not
        // leave a half-swapped buffer behind when that late check fails.
        EXPECT_EQ(bytes, before);
        // One line for each refusal: the checks stop at the first broken rule.
        EXPECT_EQ(trace.Lines().size(), 1u);
        EXPECT_TRUE(trace.Contains(c.trace));
    }
    // A file that ends inside its last name.
    datakit::MarcSpec named;
    // The entry has no data, so its name ends the file, and cutting two bytes takes away one
    // 16-bit unit, the zero that ends the name.
    named.entries.push_back({u"abc", std::nullopt, 0});
    std::vector<uint8_t> cut = datakit::WriteMarc(named);
    cut.resize(cut.size() - 2);
    testsupport::TraceCapture trace;
    EXPECT_FALSE(MarcDirectory::ConvertByteOrder(cut.data(), cut.size(), u"cut"));
    EXPECT_TRUE(trace.Contains("without its end"));
}

}  // namespace
