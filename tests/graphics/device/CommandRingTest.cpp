#include "graphics/device/CommandRing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "tests/support/TestSupport.h"

using xgl::gs::CommandRing;

namespace {

// Smallest ring the ring accepts: 512 positions and a 64-unit reserve.
constexpr uint32_t kWrap = 512;
constexpr uint32_t kReserve = 64;

struct SmallRing {
    CommandRing ring;
    CommandRing::Reader reader;
    SmallRing() { EXPECT_TRUE(ring.Init((kWrap + kReserve) * 16, kReserve * 16, &reader)); }
};

uint64_t ValueAt(const CommandRing& ring, int32_t index) {
    uint64_t v = 0;
    std::memcpy(&v, ring.UnitAt(index)->bytes, sizeof(v));
    return v;
}

TEST(CommandRingTest, InitRefusesUnusableSizes) {
    struct Case {
        const char* name;
        uint32_t total;
        uint32_t reserve;
        bool ok;
    };
    const Case kCases[] = {
        {"device ring", 0x100000, 0x40000, true},
        {"not whole units", 0x100008, 0x40000, false},
        {"reserve not whole units", 0x100000, 0x40008, false},
        {"reserve takes everything", 0x10000, 0x10000, false},
        {"fewer than two batches of positions", 511 * 16 + 256, 256, false},
        {"exactly two batches", 512 * 16, 0, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        testsupport::TraceCapture trace;
        CommandRing ring;
        CommandRing::Reader reader;
        EXPECT_EQ(ring.Init(c.total, c.reserve, &reader), c.ok);
        EXPECT_EQ(trace.Contains("CommandRing::Init"), !c.ok);
    }
}

TEST(CommandRingTest, DeviceRingGeometry) {
    CommandRing ring;
    CommandRing::Reader reader;
    ASSERT_TRUE(ring.Init(0x100000, 0x40000, &reader));
    EXPECT_EQ(ring.WrapSize(), 49152);
    EXPECT_EQ(ring.ReserveUnits(), 16384);
    EXPECT_EQ(ring.FreeUnits(), 49152);
}

TEST(CommandRingTest, PushAtLastPositionWrapsToZero) {
    SmallRing r;
    r.ring.DebugSetPosition(kWrap - 1);
    const uint64_t value = 0x1122334455667788ull;
    r.ring.Push(&value);
    EXPECT_EQ(r.ring.WriteIndex(), 0);
    EXPECT_EQ(ValueAt(r.ring, kWrap - 1), value);
    EXPECT_EQ(ValueAt(r.ring, kWrap), 0u);  // nothing spilled into the reserve
    r.ring.Publish();
    void* got = r.reader.ReadPointer();
    EXPECT_EQ(reinterpret_cast<uint64_t>(got), value);
    EXPECT_EQ(r.reader.ReadIndex(), 0);
}

TEST(CommandRingTest, BlockAtWrapLandsInReserveAndReadsInPlace) {
    SmallRing r;
    r.ring.DebugSetPosition(kWrap - 1);
    uint8_t payload[48];
    for (int i = 0; i < 48; ++i) payload[i] = static_cast<uint8_t>(i + 1);
    r.ring.PushPayload(payload);
    EXPECT_EQ(r.ring.WriteIndex(), 0);
    EXPECT_EQ(std::memcmp(r.ring.UnitAt(kWrap - 1), payload, 48), 0);
    r.ring.Publish();
    const CommandRing::Unit* units = r.reader.PeekUnits(3);
    EXPECT_EQ(units, r.ring.UnitAt(kWrap - 1));
    EXPECT_EQ(std::memcmp(units, payload, 48), 0);
    r.reader.SkipUnits(3);
    EXPECT_EQ(r.reader.ReadIndex(), 0);
}

TEST(CommandRingTest, BlockWiderThanReserveIsRefused) {
    SmallRing r;
    testsupport::TraceCapture trace;
    std::vector<uint8_t> big((kReserve + 2) * 16, 7);
    EXPECT_FALSE(r.ring.PushBlock(big.data(), static_cast<uint32_t>(big.size())));
    EXPECT_TRUE(trace.Contains("CommandRing::PushBlock"));
    EXPECT_EQ(r.ring.FreeUnits(), static_cast<int32_t>(kWrap));
    EXPECT_TRUE(r.ring.PushBlock(big.data(), (kReserve + 1) * 16));
}

TEST(CommandRingTest, BatchOf256PublishesAndWakesTheConsumer) {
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
TEST(CommandRingTest, BlockAcrossTheBatchEdgeMovesWhole) {
    SmallRing r;
    for (int i = 0; i < 254; ++i) r.ring.PushInt(i);
    uint8_t payload[48] = {};
    payload[0] = 0x5A;
    r.ring.PushPayload(payload);
    EXPECT_EQ(r.ring.Unpublished(), 0);
    EXPECT_EQ(r.ring.PublishedUnits(), 257);
    EXPECT_EQ(r.ring.FreeUnits(), static_cast<int32_t>(kWrap) - 257);

    for (int i = 0; i < 254; ++i) ASSERT_EQ(r.reader.ReadInt(), i);
    EXPECT_EQ(r.ring.ReturnedUnits(), 0);
    const CommandRing::Unit* units = r.reader.PeekUnits(3);
    EXPECT_EQ(units[0].bytes[0], 0x5A);
    EXPECT_EQ(r.ring.ReturnedUnits(), 0);  // held in place, not handed back yet
    r.reader.SkipUnits(3);
    EXPECT_EQ(r.ring.ReturnedUnits(), 257);
    EXPECT_EQ(r.reader.ReadIndex(), 257);
    EXPECT_EQ(r.reader.Available(), 0);
}

TEST(CommandRingTest, FullProducerWaitsForAHandBackOf256) {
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

TEST(CommandRingTest, HandleHoldsAReferenceWhileInTheRing) {
    SmallRing r;
    auto record = tpk::ut::MakeShared<int>(5);
    r.ring.PushHandle(record);
    EXPECT_EQ(record.StrongCount(), 2);
    r.ring.PushHandle(record);
    r.ring.Publish();
    auto taken = r.reader.TakeHandle<int>();
    EXPECT_EQ(*taken, 5);
    EXPECT_EQ(record.StrongCount(), 3);
    taken.Reset();
    r.reader.ReleaseHandle<int>();
    EXPECT_EQ(record.StrongCount(), 1);
}

TEST(CommandRingTest, CharsTakeWholeUnits) {
    SmallRing r;
    const char16_t text[] = u"app:/data/model.mdb";
    const int32_t n = 19;
    ASSERT_TRUE(r.ring.PushChars(text, n));
    EXPECT_EQ(r.ring.WriteIndex(), CommandRing::CharUnits(n));
    EXPECT_EQ(CommandRing::CharUnits(n), 3);
    r.ring.PushInt(42);
    r.ring.Publish();
    EXPECT_EQ(std::u16string(r.reader.PeekChars(n), n), std::u16string(text, n));
    r.reader.SkipChars(n);
    EXPECT_EQ(r.reader.ReadInt(), 42);
}

// Commands of 1 to 5 units carrying sequence numbers, one producer and the
// consumer thread; every command must arrive once, in order, intact.
struct StressState {
    uint32_t next = 0;
    uint32_t errors = 0;
    bool done = false;
};

void StressCommand(void* context, CommandRing::Reader& reader) {
    auto* s = static_cast<StressState*>(context);
    const int32_t seq = reader.ReadInt();
    const int32_t extra = seq % 4;
    if (extra) {
        const CommandRing::Unit* units = reader.PeekUnits(extra);
        for (int32_t i = 0; i < extra; ++i) {
            int32_t v;
            std::memcpy(&v, units[i].bytes + 12, 4);
            if (v != seq * 7 + i) ++s->errors;
        }
        reader.SkipUnits(extra);
    }
    if (static_cast<uint32_t>(seq) != s->next) ++s->errors;
    ++s->next;
}

TEST(CommandRingTest, TwoThreadStressDeliversEveryCommandOnceInOrder) {
    SmallRing r;
    StressState state;
    std::thread consumer([&] {
        for (;;) {
            CommandRing::Callback cb = r.reader.ReadCallback();
            if (!cb) break;
            cb(&state, r.reader);
        }
        state.done = true;
    });
    constexpr int32_t kCommands = 100000;
    for (int32_t seq = 0; seq < kCommands; ++seq) {
        r.ring.PushCallback(&StressCommand);
        r.ring.PushInt(seq);
        const int32_t extra = seq % 4;
        if (extra) {
            CommandRing::Unit units[3] = {};
            for (int32_t i = 0; i < extra; ++i) {
                const int32_t v = seq * 7 + i;
                std::memcpy(units[i].bytes + 12, &v, 4);
            }
            r.ring.PushBlock(units, static_cast<uint32_t>(extra) * 16);
        }
        if (seq % 1000 == 999) r.ring.Publish();
    }
    r.ring.PushCallback(nullptr);
    r.ring.Publish();
    consumer.join();
    EXPECT_TRUE(state.done);
    EXPECT_EQ(state.next, static_cast<uint32_t>(kCommands));
    EXPECT_EQ(state.errors, 0u);
}

}  // namespace
