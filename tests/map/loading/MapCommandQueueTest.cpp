#include "map/loading/MapCommandQueue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using map::MapCommandQueue;

// Appends the payload's first byte to the log and reads `size` bytes.
template <size_t Size>
const uint8_t* LogFirstByte(void* context, const uint8_t* payload) {
    static_cast<std::vector<int>*>(context)->push_back(payload[0]);
    return payload + Size;
}

TEST(MapCommandQueueTest, RecordsRunInOrderWithTheirPayloadsOnSixteenByteBoundaries) {
    MapCommandQueue queue;
    ASSERT_TRUE(queue.Reserve(256));
    struct Case {
        uint8_t tag;
        size_t size;
        void* (MapCommandQueue::*push)(MapCommandQueue::Callback, const void*);
        MapCommandQueue::Callback callback;
    };
    const Case kCases[] = {
        {1, 4, &MapCommandQueue::Push4, &LogFirstByte<4>},
        {2, 80, &MapCommandQueue::Push80, &LogFirstByte<80>},
        {3, 16, &MapCommandQueue::Push16, &LogFirstByte<16>},
        {4, 48, &MapCommandQueue::Push48, &LogFirstByte<48>},
        {5, 4, &MapCommandQueue::Push4, &LogFirstByte<4>},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(static_cast<int>(c.tag));
        uint8_t payload[80] = {};
        payload[0] = c.tag;
        uint8_t* room = static_cast<uint8_t*>((queue.*c.push)(c.callback, payload));
        ASSERT_NE(room, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(room) % 16, 0u);
        EXPECT_EQ(room[0], c.tag);
        // The record's head (the callback) sits on a boundary just before.
        EXPECT_EQ(static_cast<size_t>(room - queue.Data()) % 16, 0u);
    }
    std::vector<int> log;
    queue.Execute(&log);
    EXPECT_EQ(log, (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST(MapCommandQueueTest, AnEmptyQueueRunsNothing) {
    MapCommandQueue queue;
    std::vector<int> log;
    queue.Execute(&log);
    queue.Reserve(64);
    queue.Execute(&log);
    EXPECT_TRUE(log.empty());
}

TEST(MapCommandQueueTest, GrowsByAQuarterOrExactlyToTheNeed) {
    MapCommandQueue queue;
    ASSERT_TRUE(queue.Reserve(128));
    uint8_t payload[80] = {};
    // 16 + 80 = 96 fits; the second record needs 96 + 16 + 80 = 192 > 160.
    ASSERT_NE(queue.Push80(&LogFirstByte<80>, payload), nullptr);
    EXPECT_EQ(queue.Capacity(), 128u);
    ASSERT_NE(queue.Push80(&LogFirstByte<80>, payload), nullptr);
    EXPECT_EQ(queue.Capacity(), 192u);
    // 192 + 16 + 4 = 212 fits in 192 * 1.25 = 240.
    ASSERT_NE(queue.Push4(&LogFirstByte<4>, payload), nullptr);
    EXPECT_EQ(queue.Capacity(), 240u);
    std::vector<int> log;
    queue.Execute(&log);
    EXPECT_EQ(log.size(), 3u);
}

TEST(MapCommandQueueTest, ARecordThatCannotGrowIsRefusedAndNothingIsAppended) {
    MapCommandQueue queue;
    ASSERT_TRUE(queue.Reserve(96));
    queue.SetCapacityLimit(100);
    uint8_t payload[80] = {};
    payload[0] = 7;
    ASSERT_NE(queue.Push80(&LogFirstByte<80>, payload), nullptr);
    const size_t size = queue.Size();
    EXPECT_EQ(queue.Push16(&LogFirstByte<16>, payload), nullptr);
    EXPECT_EQ(queue.Size(), size);
    std::vector<int> log;
    queue.Execute(&log);
    EXPECT_EQ(log, (std::vector<int>{7}));
}

TEST(MapCommandQueueTest, AssignCopiesTheOtherQueuesRecords) {
    MapCommandQueue live;
    MapCommandQueue snapshot;
    uint8_t payload[16] = {9};
    live.Push16(&LogFirstByte<16>, payload);
    ASSERT_TRUE(snapshot.Assign(live));
    live.Clear();
    ASSERT_TRUE(live.Assign(snapshot));
    std::vector<int> log;
    live.Execute(&log);
    EXPECT_EQ(log, (std::vector<int>{9}));
}

const uint8_t* ReadsTooFar(void*, const uint8_t* payload) { return payload + 4096; }

TEST(MapCommandQueueTest, ACallbackReadingPastTheQueueStopsTheRun) {
    MapCommandQueue queue;
    uint8_t payload[16] = {1};
    queue.Push16(&ReadsTooFar, payload);
    queue.Push16(&LogFirstByte<16>, payload);
    std::vector<int> log;
    queue.Execute(&log);
    EXPECT_TRUE(log.empty());
}

}  // namespace
