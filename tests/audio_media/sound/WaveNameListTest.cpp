#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "audio_media/sound/WaveNameList.h"
#include "base/data/ByteOrder.h"
#include "tests/support/TestSupport.h"
#include "tools/datakit/sound/SoundBankWriter.h"

using audio::WaveNameList;
using datakit::Endian;

TEST(WaveNameList, EitherByteOrderLoadsAndFinds) {
    for (Endian endian : {Endian::Little, Endian::Big}) {
        SCOPED_TRACE(endian == Endian::Big ? "big" : "little");
        std::vector<uint8_t> bytes = datakit::WriteWaveNameList({{"B", 30}, {"AB", 20}, {"A", 10}}, endian);
        ASSERT_TRUE(WaveNameList::Prepare(bytes.data(), bytes.size(), tpk::kHostBigEndian));
        const WaveNameList list(bytes.data(), bytes.size());
        ASSERT_EQ(list.Count(), 3u);
        EXPECT_EQ(list.Find("AB"), 1);
        EXPECT_EQ(list.Find("AA"), -1);
        EXPECT_EQ(list.Find("B"), 2);
        EXPECT_EQ(list.Find("C"), -1);
        EXPECT_EQ(list.WaveId(1), 20);
        EXPECT_STREQ(list.Name(0), "A");
        // Prepared once, a second preparation changes nothing.
        std::vector<uint8_t> again = bytes;
        ASSERT_TRUE(WaveNameList::Prepare(again.data(), again.size(), tpk::kHostBigEndian));
        EXPECT_EQ(again, bytes);
    }
    std::vector<uint8_t> empty = datakit::WriteWaveNameList({}, Endian::Little);
    ASSERT_TRUE(WaveNameList::Prepare(empty.data(), empty.size(), tpk::kHostBigEndian));
    EXPECT_EQ(WaveNameList(empty.data(), empty.size()).Find("A"), -1);
}

TEST(WaveNameList, DamagedListsAreRefusedUntouched) {
    testsupport::TraceCapture trace;
    struct Case {
        const char* name;
        void (*edit)(std::vector<uint8_t>&);
    } const kCases[] = {
        {"version 0x101", [](std::vector<uint8_t>& b) { b[7] = 0x01; }},
        {"count beyond the size", [](std::vector<uint8_t>& b) { b[8] = 0x50; }},
        {"name offset outside", [](std::vector<uint8_t>& b) { b[20] = 0x7F, b[21] = 0x7F; }},
        {"id table outside", [](std::vector<uint8_t>& b) { b[16] = 0xF0; }},
        {"truncated header", [](std::vector<uint8_t>& b) { b.resize(12); }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = datakit::WriteWaveNameList({{"A", 1}, {"B", 2}}, Endian::Big);
        c.edit(bytes);
        const std::vector<uint8_t> before = bytes;
        EXPECT_FALSE(WaveNameList::Prepare(bytes.data(), bytes.size(), tpk::kHostBigEndian));
        EXPECT_EQ(bytes, before);
    }
}

namespace {

std::vector<uint8_t> WaveListFromHex(const char* hex) {
    std::vector<uint8_t> out;
    for (const char* p = hex; p[0] && p[1]; p += 2) {
        out.push_back(static_cast<uint8_t>(std::stoi(std::string(p, 2), nullptr, 16)));
    }
    return out;
}

}  // namespace

TEST(WaveNameList, OverlappingTablesAndNamesTheSwapWouldCutAreRefusedUntouched) {
    testsupport::TraceCapture trace;
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* trace;
    } const kCases[] = {
        // Big-endian, one entry, both tables at 0x14: the id's swap turns the
        // checked name offset 4 into 0x04000000.
        {"both tables at one place", WaveListFromHex("4542574100000100000000010000001400000014000000044100"), "overlap"},
        // The id table starts inside the name table's second slot.
        {"id table inside the name table",
         WaveListFromHex("45425741000001000000000200000014000000180000000800000006410042000000"), "overlap"},
        // The name table starts on the id table's last entry.
        {"name table inside the id table",
         WaveListFromHex("4542574100000100000000020000001600000014000000000000000841004200"), "overlap"},
        // One entry whose name is the list's last byte, a zero only in the
        // stored order: after the swap it is 'A' with nothing after it.
        {"a name ended by a byte the swap moves", WaveListFromHex("4542574100000100000000010000001400000018000000054100"),
         "name 0 lies outside"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        trace.Clear();
        std::vector<uint8_t> bytes = c.bytes;
        EXPECT_FALSE(WaveNameList::Prepare(bytes.data(), bytes.size(), tpk::kHostBigEndian));
        EXPECT_EQ(bytes, c.bytes);
        EXPECT_TRUE(trace.Contains(c.trace));
    }
}

TEST(WaveNameList, ALargeListPreparesInOnePass) {
    // 2 MB: half a million names that all start at one long text whose only
    // zero is the list's last byte. Looking for each name's end from its
    // start would read the text once per name.
    constexpr uint32_t kCount = 1u << 18;
    constexpr uint32_t kNames = 20, kIds = kNames + 4 * kCount, kText = kIds + 2 * kCount;
    constexpr uint32_t kSize = 2u << 20;
    std::vector<uint8_t> bytes(kSize, 'x');
    auto put32 = [&](uint32_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
    };
    put32(0, WaveNameList::kMagic);
    put32(4, WaveNameList::kVersion);
    put32(8, kCount);
    put32(12, kNames);
    put32(16, kIds);
    for (uint32_t i = 0; i < kCount; ++i) {
        put32(kNames + 4 * i, kText - (kNames + 4 * i));
        bytes[kIds + 2 * i] = 0;
        bytes[kIds + 2 * i + 1] = static_cast<uint8_t>(i);
    }
    bytes.back() = 0;
    ASSERT_TRUE(WaveNameList::Prepare(bytes.data(), bytes.size(), tpk::kHostBigEndian));
    const WaveNameList list(bytes.data(), bytes.size());
    ASSERT_EQ(list.Count(), kCount);
    EXPECT_EQ(std::strlen(list.Name(kCount - 1)), kSize - 1 - kText);
    EXPECT_EQ(list.WaveId(3), 3);
}
