#include <gtest/gtest.h>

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
