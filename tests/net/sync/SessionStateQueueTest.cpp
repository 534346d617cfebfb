// The facade's session-state queue: a state is queued once, the room's
// hand-over (4) becomes the room's loss (3) once a mission start was agreed,
// and the last state asked for again is ignored until another came between.
#include "net/sync/SessionStateQueue.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using net::SessionStateQueue;

struct Case {
    const char* name;
    int32_t location;
    std::vector<int32_t> requests;
    bool popFirst;  // the script reads one state after the first request
    std::vector<int32_t> pending;
    int32_t last;
    bool handOver;
};

const Case kCases[] = {
    {"4 twice in a row queues it once", 0, {4, 4}, false, {4}, 4, true},
    {"4 at location 3 queues 3 and still marks the hand-over", 3, {4}, false, {3}, 3, true},
    {"the last state again after it was read queues nothing", 0, {3, 3}, true, {}, 3, false},
    {"a waiting state is not queued twice", 0, {3, 6, 3}, false, {3, 6}, 6, false},
    {"another state between lets the first come again", 0, {3, 6, 3}, true, {6, 3}, 3, false},
    {"3 at location 3 stays 3 without a hand-over", 3, {3}, false, {3}, 3, false},
};

TEST(SessionStateQueueTest, RequestsQueueEachStateOnce) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        SessionStateQueue queue;
        queue.SetLocation(c.location);
        for (size_t i = 0; i < c.requests.size(); ++i) {
            queue.Request(c.requests[i]);
            if (i == 0 && c.popFirst) {
                int32_t read = 0;
                ASSERT_TRUE(queue.Pop(&read));
            }
        }
        EXPECT_EQ(std::vector<int32_t>(queue.Pending().begin(), queue.Pending().end()), c.pending);
        EXPECT_EQ(queue.GetLastState(), c.last);
        EXPECT_EQ(queue.IsHandOver(), c.handOver);
    }
}

TEST(SessionStateQueueTest, ResetKeepsTheWaitingStatesAndForgetsTheLast) {
    SessionStateQueue queue;
    queue.Request(4);
    queue.Reset();
    EXPECT_EQ(queue.GetLastState(), 0);
    EXPECT_FALSE(queue.IsHandOver());
    ASSERT_EQ(queue.Pending().size(), 1u);
    queue.Request(4);
    EXPECT_EQ(queue.Pending().size(), 1u) << "still waiting";
    // Once read, the state may come again after the reset.
    int32_t read = 0;
    ASSERT_TRUE(queue.Pop(&read));
    EXPECT_EQ(read, 4);
    queue.Request(4);
    EXPECT_EQ(queue.Pending().size(), 1u);
    EXPECT_EQ(queue.GetLastState(), 4);
    EXPECT_FALSE(queue.IsQuiet());
    queue.ClearPending();
    EXPECT_TRUE(queue.IsQuiet());
    queue.Request(0);
    EXPECT_TRUE(queue.IsQuiet()) << "a front 0 lets the game send its states";
}

}  // namespace
