/*
 * Exercises a queue that stores callbacks with their payloads and replays them later. A push
 * appends one record, and Execute walks the records in order and hands each callback the caller's
 * context and its payload. The callback answers with the end of what it read, which is how
 * LogFirstByte and LogList work with the queue. Every test builds its own queue and passes a
 * vector of ints as the context, so the logged numbers show which records ran and in what order.
 */
#include "map/loading/MapCommandQueue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using map::MapCommandQueue;

// Appends the payload's first byte to the log and reads `size` bytes.
template <size_t Size>
const uint8_t* LogFirstByte(void* context, const uint8_t* payload) {
    // The context is the pointer given to Execute, so a run that reaches this callback must pass a
    // std::vector<int>*.
    static_cast<std::vector<int>*>(context)->push_back(payload[0]);
    // Size has to equal the payload size of the push this is paired with, because the returned
    // pointer reports how far the callback read.
    return payload + Size;
}

TEST(MapCommandQueueTest, RecordsRunInOrderWithTheirPayloadsOnSixteenByteBoundaries) {
    MapCommandQueue queue;
    ASSERT_TRUE(queue.Reserve(256));
    struct Case {
        uint8_t tag;
        size_t size;
        // A call through a member pointer cannot use default arguments, so the loop below spells
        // out the last one as nullptr.
        void* (MapCommandQueue::*push)(MapCommandQueue::Callback, const void*, const void*);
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
        // As large as the biggest push in the table, so Push80 has 80 bytes to copy from.
        uint8_t payload[80] = {};
        payload[0] = c.tag;
        uint8_t* room = static_cast<uint8_t*>((queue.*c.push)(c.callback, payload, nullptr));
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

// A record takes a 16-byte head plus its payload. The new capacity is the larger of five quarters
// of the old one and the bytes needed.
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
    // The first record fills the 96 reserved bytes exactly (16 + 80). The next needs 96 + 16 + 16
    // = 128, which is over this limit of 100.
    queue.SetCapacityLimit(100);
    uint8_t payload[80] = {};
    payload[0] = 7;
    ASSERT_NE(queue.Push80(&LogFirstByte<80>, payload), nullptr);
    const size_t size = queue.Size();
    EXPECT_EQ(queue.Push16(&LogFirstByte<16>, payload), nullptr);
    EXPECT_EQ(queue.Size(), size);
    std::vector<int> log;
    queue.Execute(&log);
    // The record accepted before the refusal still runs.
    EXPECT_EQ(log, (std::vector<int>{7}));
}

TEST(MapCommandQueueTest, AssignCopiesTheOtherQueuesRecords) {
    MapCommandQueue live;
    MapCommandQueue snapshot;
    uint8_t payload[16] = {9};
    live.Push16(&LogFirstByte<16>, payload);
    ASSERT_TRUE(snapshot.Assign(live));
    // Emptying the source first shows that the snapshot holds its own copy of the record.
    live.Clear();
    ASSERT_TRUE(live.Assign(snapshot));
    std::vector<int> log;
    live.Execute(&log);
    EXPECT_EQ(log, (std::vector<int>{9}));
}

// Touches no payload byte. It just reports an end 4096 bytes on, far beyond the two small records
// queued by the test.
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

// Logs the list's entries as their first bytes (0 for a null entry).
const uint8_t* LogList(void* context, const uint8_t* payload) {
    // The list payload is a 4-byte count at offset 0 and 8-byte pointers from offset 8.
    uint32_t count = 0;
    std::memcpy(&count, payload, 4);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* entry = nullptr;
        std::memcpy(&entry, payload + 8 + 8 * i, 8);
        // The added 100 tells a list entry from a plain record: b logs 2 from its own record and
        // 102 from the list.
        static_cast<std::vector<int>*>(context)->push_back(entry ? 100 + entry[0] : 0);
    }
    return payload + 8 + 8 * count;
}

// An object that dies before the queue runs takes its records with it, in
// the live queue and in a copy; a list loses only its entry; a later record
// naming the same address is its own.
TEST(MapCommandQueueTest, AWithdrawnObjectsRecordsAreSkippedAndItsListEntriesReadNull) {
    MapCommandQueue live;
    // Each array is both a payload and, as the last push argument, the address that names the
    // record's object.
    const uint8_t a[80] = {1}, b[80] = {2};
    live.Push16(&LogFirstByte<16>, a, a);
    live.Push80(&LogFirstByte<80>, b, b);
    live.Push16(&LogFirstByte<16>, a, a);
    uint8_t list[24] = {2};
    const uint8_t* entries[2] = {a, b};
    std::memcpy(list + 8, entries, sizeof(entries));
    ASSERT_NE(live.PushList(&LogList, list, sizeof(list), 8, 2), nullptr);
    // Three entries from offset 8 would need 8 + 3 * 8 = 32 bytes, but the list has 24.
    EXPECT_EQ(live.PushList(&LogList, list, sizeof(list), 8, 3), nullptr) << "a list past its record";
    MapCommandQueue snapshot;
    ASSERT_TRUE(snapshot.Assign(live));

    // Two Push16 records and one list entry name a, which makes 3. The second call finds no name
    // left.
    EXPECT_EQ(live.Withdraw(a), 3u);
    EXPECT_EQ(live.Withdraw(a), 0u);
    EXPECT_FALSE(live.Names(a));
    EXPECT_TRUE(live.Names(b));
    live.Push4(&LogFirstByte<4>, a, a);
    std::vector<int> log;
    live.Execute(&log);
    // b's record logs 2, the list logs 0 for a and 102 for b, and the record pushed after the
    // withdrawal logs 1.
    EXPECT_EQ(log, (std::vector<int>{2, 0, 102, 1}));

    EXPECT_EQ(snapshot.Withdraw(b), 2u);
    log.clear();
    snapshot.Execute(&log);
    // The copy was taken before a was withdrawn, so both of a's records run here, and b's list
    // entry is the one that reads null.
    EXPECT_EQ(log, (std::vector<int>{1, 1, 101, 0}));
    snapshot.Clear();
    EXPECT_EQ(snapshot.Withdraw(a), 0u) << "nothing is named once the queue is emptied";
}

}  // namespace
