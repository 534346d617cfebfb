#include "base/threads/UnitRing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/TestSupport.h"

namespace {

using Ring = tpk::th::UnitRing<16>;

// Smallest ring the ring accepts: 512 positions and a 64-unit reserve.
constexpr uint32_t kWrap = 512;
constexpr uint32_t kReserve = 64;

struct SmallRing {
    Ring ring;
    Ring::Reader reader;
    SmallRing() { EXPECT_TRUE(ring.Init((kWrap + kReserve) * 16, kReserve * 16, &reader)); }
};

uint64_t ValueAt(const Ring& ring, int32_t index) {
    uint64_t v = 0;
    std::memcpy(&v, ring.UnitAt(index)->bytes, sizeof(v));
    return v;
}

TEST(UnitRing, RefusesSizesWithoutRoomForTwoBatches) {
    struct Case {
        const char* name;
        uint32_t total;
        uint32_t reserve;
        bool ok;
    };
    const Case kCases[] = {
        {"loader ring", 20480, 2048, true},
        {"two batches exactly", 8192 + 16, 16, true},
        {"two batches without a reserve", 8192, 0, true},
        {"one unit short", 8192, 16, false},
        {"not whole units", 20480 + 8, 2048, false},
        {"reserve not whole units", 20480, 2040, false},
        {"reserve covers all", 20480, 20480, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Ring ring;
        Ring::Reader reader;
        testsupport::TraceCapture trace;
        EXPECT_EQ(ring.Init(c.total, c.reserve, &reader), c.ok);
        EXPECT_EQ(trace.Contains("UnitRing::Init: refused sizes"), !c.ok);
    }
}

// A reader that goes before its ring (declared after it, or freed first)
// must not be written to by the ring's release.
TEST(UnitRing, ReaderGoneBeforeTheRingIsNotTouchedByItsRelease) {
    Ring ring;
    auto reader = std::make_unique<Ring::Reader>();
    ASSERT_TRUE(ring.Init((kWrap + kReserve) * 16, kReserve * 16, reader.get()));
    reader.reset();
    ring.Release();  // a freed reader written here is a heap-use-after-free
    EXPECT_FALSE(ring.IsInitialised());
    Ring::Reader next;
    EXPECT_TRUE(ring.Init((kWrap + kReserve) * 16, kReserve * 16, &next));
}

TEST(UnitRing, ValueAtTheLastPositionWrapsToZero) {
    SmallRing r;
    ASSERT_TRUE(r.ring.DebugSetPosition(kWrap - 1));
    const uint64_t value = 0x1122334455667788ull;
    r.ring.PushValue(value);
    EXPECT_EQ(r.ring.WriteIndex(), 0);
    EXPECT_EQ(ValueAt(r.ring, kWrap - 1), value);
    EXPECT_EQ(ValueAt(r.ring, kWrap), 0u);  // nothing spilled into the reserve
    r.ring.Publish();
    EXPECT_EQ(r.reader.ReadValue<uint64_t>(), value);
    EXPECT_EQ(r.reader.ReadIndex(), 0);
}

TEST(UnitRing, BatchOf256PublishesAndWakesTheConsumer) {
    SmallRing r;
    for (int i = 0; i < 255; ++i) r.ring.PushInt(i);
    EXPECT_EQ(r.ring.Unpublished(), 255);
    EXPECT_EQ(r.ring.PublishedUnits(), 0);  // a consumer would still sleep

    std::atomic<int32_t> last{-1};
    std::thread consumer([&] {
        for (int i = 0; i < 256; ++i) last = r.reader.ReadInt();
    });
    r.ring.PushInt(255);
    consumer.join();  // hangs if the 256th push does not wake the consumer
    EXPECT_EQ(last.load(), 255);
    EXPECT_EQ(r.ring.Unpublished(), 0);
}

// A block that carries the count past a batch is published and handed back
// whole, on both sides, as soon as it is written or read.
TEST(UnitRing, BlockAcrossTheBatchEdgeMovesWhole) {
    SmallRing r;
    for (int i = 0; i < 254; ++i) r.ring.PushInt(i);
    uint8_t payload[48] = {};
    payload[0] = 0x5A;
    ASSERT_TRUE(r.ring.PushBlock(payload, sizeof(payload)));
    EXPECT_EQ(r.ring.Unpublished(), 0);
    EXPECT_EQ(r.ring.PublishedUnits(), 257);
    EXPECT_EQ(r.ring.FreeUnits(), static_cast<int32_t>(kWrap) - 257);

    for (int i = 0; i < 254; ++i) ASSERT_EQ(r.reader.ReadInt(), i);
    EXPECT_EQ(r.ring.ReturnedUnits(), 0);
    const Ring::Unit* units = r.reader.PeekUnits(3);
    EXPECT_EQ(units[0].bytes[0], 0x5A);
    EXPECT_EQ(r.ring.ReturnedUnits(), 0);  // held in place, not handed back yet
    r.reader.SkipUnits(3);
    EXPECT_EQ(r.ring.ReturnedUnits(), 257);
    EXPECT_EQ(r.reader.ReadIndex(), 257);
    EXPECT_EQ(r.reader.Available(), 0);
}

TEST(UnitRing, FullProducerWaitsForAHandBackOf256) {
    SmallRing r;
    for (uint32_t i = 0; i < kWrap; ++i) r.ring.PushInt(static_cast<int32_t>(i));
    EXPECT_EQ(r.ring.FreeUnits(), 0);
    r.ring.Publish();

    std::atomic<bool> pushed{false};
    std::thread producer([&] {
        r.ring.PushInt(-1);
        pushed = true;
    });
    for (int i = 0; i < 255; ++i) EXPECT_EQ(r.reader.ReadInt(), i);
    EXPECT_EQ(r.ring.ReturnedUnits(), 0);  // 255 read units stay with the consumer
    EXPECT_EQ(r.reader.ReadInt(), 255);
    producer.join();
    EXPECT_TRUE(pushed.load());
    EXPECT_EQ(r.ring.FreeUnits(), 255);  // 256 handed back, one taken by the push
}

// A text that starts one unit before the wrap point runs on into the reserve
// in one piece, and the next message starts at unit 0.
TEST(UnitRing, TextAtTheWrapPointStaysContiguous) {
    Ring ring;
    Ring::Reader reader;
    ASSERT_TRUE(ring.Init(20480, 2048, &reader));
    ASSERT_EQ(ring.WrapSize(), 1152);
    ASSERT_TRUE(ring.DebugSetPosition(1147));
    std::u16string text(1023, u'w');
    for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char16_t>(u'a' + i % 26);
    const int32_t n = static_cast<int32_t>(text.size()) + 1;
    ASSERT_EQ(Ring::CharUnits(n), 128);
    for (int32_t v : {2, 4, 0, n}) ring.PushInt(v);
    ASSERT_TRUE(ring.PushChars(text.c_str(), n));
    EXPECT_EQ(ring.WriteIndex(), 0);
    ring.PushInt(77);
    ring.Publish();

    for (int32_t v : {2, 4, 0, n}) EXPECT_EQ(reader.ReadInt(), v);
    const char16_t* read = reader.PeekChars(n);
    EXPECT_EQ(reinterpret_cast<const void*>(read), reinterpret_cast<const void*>(ring.UnitAt(1151)));
    EXPECT_EQ(std::u16string(read), text);
    reader.SkipChars(n);
    EXPECT_EQ(reader.ReadIndex(), 0);
    EXPECT_EQ(reader.ReadInt(), 77);
    EXPECT_TRUE(ring.IsDrained());

    // A block may start at the last ring unit and fill the reserve: 129 units
    // fit, 130 are refused whole.
    const std::u16string wide(1040, u'x');
    testsupport::TraceCapture trace;
    EXPECT_FALSE(ring.PushChars(wide.c_str(), 1033));
    EXPECT_TRUE(trace.Contains("UnitRing::PushBlock: block of 2066 bytes does not fit the reserve of 128 units"));
    EXPECT_EQ(ring.WriteIndex(), 1);
}

// Drained means the consumer has read everything published: units it has
// taken but not read keep the ring busy, even a whole ring of them, where the
// read and write positions meet again.
TEST(UnitRing, DrainedOnlyOnceEveryPublishedUnitIsRead) {
    Ring ring;
    Ring::Reader reader;
    ASSERT_TRUE(ring.Init(16 * 512, 0, &reader));
    EXPECT_TRUE(ring.IsDrained());
    ring.PushInt(1);
    ring.PushInt(2);
    ring.Publish();
    EXPECT_FALSE(ring.IsDrained());
    EXPECT_EQ(reader.ReadInt(), 1);
    EXPECT_FALSE(ring.IsDrained());
    EXPECT_EQ(reader.ReadInt(), 2);
    EXPECT_TRUE(ring.IsDrained());

    Ring full;
    Ring::Reader fullReader;
    ASSERT_TRUE(full.Init(16 * 512, 0, &fullReader));
    for (int32_t i = 0; i < 512; ++i) full.PushInt(i);
    full.Publish();
    EXPECT_EQ(full.WriteIndex(), 0);
    EXPECT_EQ(fullReader.ReadInt(), 0);  // takes all 512 published units
    EXPECT_FALSE(full.IsDrained());
    for (int32_t i = 1; i < 511; ++i) ASSERT_EQ(fullReader.ReadInt(), i);
    EXPECT_FALSE(full.IsDrained());
    EXPECT_EQ(fullReader.ReadInt(), 511);
    EXPECT_EQ(fullReader.ReadIndex(), 0);
    EXPECT_TRUE(full.IsDrained());
}

// Many messages of varied length through a small ring: the producer waits for
// space, both sides hand over in batches, every message arrives whole.
TEST(UnitRing, ProducerAndConsumerThreadsAgree) {
    Ring ring;
    Ring::Reader reader;
    ASSERT_TRUE(ring.Init(16 * 640, 16 * 64, &reader));
    constexpr int kMessages = 3000;
    auto textOf = [](int i) { return std::u16string(1 + (i * 37) % 400, static_cast<char16_t>(u'A' + i % 26)); };
    std::vector<int> bad;
    std::thread consumer([&] {
        for (int i = 0; i < kMessages; ++i) {
            const int32_t id = reader.ReadInt();
            const int32_t n = reader.ReadInt();
            const std::u16string expected = textOf(i);
            const char16_t* text = reader.PeekChars(n);
            if (id != i || n != static_cast<int32_t>(expected.size()) + 1 || std::u16string(text) != expected)
                bad.push_back(i);
            reader.SkipChars(n);
        }
    });
    for (int i = 0; i < kMessages; ++i) {
        const std::u16string text = textOf(i);
        ring.PushInt(i);
        ring.PushInt(static_cast<int32_t>(text.size()) + 1);
        ring.PushChars(text.c_str(), static_cast<int32_t>(text.size()) + 1);
        if (i % 5 == 0) ring.Publish();
    }
    ring.Publish();
    consumer.join();
    EXPECT_TRUE(bad.empty()) << "first bad message " << (bad.empty() ? -1 : bad.front());
    EXPECT_TRUE(ring.IsDrained());
}

}  // namespace
