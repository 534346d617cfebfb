#include "base/threads/HandOverEvent.h"

#include <gtest/gtest.h>

#include <thread>

using tpk::th::HandOverEvent;

TEST(HandOverEvent, WaitTakesTheSignal) {
    HandOverEvent set(true);
    EXPECT_TRUE(set.IsSet());
    set.Wait();
    EXPECT_FALSE(set.IsSet());
    set.Set();
    set.Reset();
    EXPECT_FALSE(set.IsSet());
}

// A ping-pong of many rounds: a lost wake-up hangs, a missing ordering shows
// as a stale value on the other side.
TEST(HandOverEvent, PingPongKeepsOrderAndLosesNoWakeUp) {
    constexpr int kRounds = 20000;
    HandOverEvent ping;
    HandOverEvent pong;
    int shared = 0;
    int mismatches = 0;
    std::thread partner([&] {
        for (int i = 0; i < kRounds; ++i) {
            ping.Wait();
            if (shared != 2 * i + 1) ++mismatches;
            ++shared;
            pong.Set();
        }
    });
    for (int i = 0; i < kRounds; ++i) {
        ++shared;
        ping.Set();
        pong.Wait();
        if (shared != 2 * i + 2) ++mismatches;
    }
    partner.join();
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(shared, 2 * kRounds);
}
