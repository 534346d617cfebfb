/*
 * Drives a command ring and its reader directly, without a device. The producer pushes callbacks,
 * integers, blocks and handles and then publishes them, and the reader has to take them back in
 * the same order and with matching types. One test does both on a single thread to count
 * references, and another puts the reader on its own thread to check order and content under load.
 */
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
    // The size passed to Init includes the reserve: 512 + 64 units of 16 bytes are 9216 bytes, of
    // which 1024 are reserve.
    SmallRing() { EXPECT_TRUE(ring.Init((kWrap + kReserve) * 16, kReserve * 16, &reader)); }
};

// The ring mechanics are the unit ring's (tests/base/threads); the command
// ring adds the device's sizes, its trace name, callbacks and handles.
TEST(CommandRingTest, DeviceRingGeometryAndItsOwnTraceName) {
    CommandRing ring;
    CommandRing::Reader reader;
    ASSERT_TRUE(ring.Init(0x100000, 0x40000, &reader));
    // 0x100000 bytes are 65536 units; taking off the 16384 reserve units leaves 49152.
    EXPECT_EQ(ring.WrapSize(), 49152);
    EXPECT_EQ(ring.ReserveUnits(), 16384);
    EXPECT_EQ(ring.FreeUnits(), 49152);
    testsupport::TraceCapture trace;
    // 0x100008 is not a whole number of 16-byte units.
    EXPECT_FALSE(ring.Init(0x100008, 0x40000, &reader));
    EXPECT_TRUE(trace.Contains("CommandRing::Init: refused sizes 1048584 bytes (reserve 262144)"));
}

TEST(CommandRingTest, HandleHoldsAReferenceWhileInTheRing) {
    SmallRing r;
    auto record = tpk::ut::MakeShared<int>(5);
    r.ring.PushHandle(record);
    EXPECT_EQ(record.StrongCount(), 2);
    r.ring.PushHandle(record);
    r.ring.Publish();
    // Taking a handle moves the ring's reference to the caller, so the count stays at 3: record,
    // taken and the second push.
    auto taken = r.reader.TakeHandle<int>();
    EXPECT_EQ(*taken, 5);
    EXPECT_EQ(record.StrongCount(), 3);
    taken.Reset();
    r.reader.ReleaseHandle<int>();
    EXPECT_EQ(record.StrongCount(), 1);
}

// Commands of 1 to 5 units carrying sequence numbers, one producer and the
// consumer thread; every command must arrive once, in order, intact.
struct StressState {
    uint32_t next = 0;
    uint32_t errors = 0;
    bool done = false;
};

// Must consume exactly what the producer pushed after the callback. For seq 6, extra is 2 and the
// units end in 42 and 43.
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
        // PeekUnits does not advance the reader; without this skip the next callback would be read
        // from the payload.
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
        // A batch of 1000 commands needs more than the 512 positions, so the pushes must also cope
        // with a full ring between these calls.
        if (seq % 1000 == 999) r.ring.Publish();
    }
    r.ring.PushCallback(nullptr);
    r.ring.Publish();
    // The state has plain fields, so it may only be read after the join.
    consumer.join();
    EXPECT_TRUE(state.done);
    EXPECT_EQ(state.next, static_cast<uint32_t>(kCommands));
    EXPECT_EQ(state.errors, 0u);
}

}  // namespace
