#include "net/session/TimeoutTimer.h"

#include <gtest/gtest.h>

#include "net/session/Clock.h"

namespace {

class TimeoutTimerTest : public ::testing::Test {
protected:
    net::ManualClock m_clock;
    net::ScopedClock m_scopedClock{m_clock};
};

TEST_F(TimeoutTimerTest, ElapsedMillisecondsPassThroughSinglePrecision) {
    struct Case {
        const char* name;
        uint64_t ticks;  // microseconds on the manual clock
        int32_t elapsedMs;
    };
    const Case kCases[] = {
        {"nothing yet", 0, 0},
        {"part of a millisecond", 999, 0},
        {"truncated", 1500, 1},
        {"250 ms", 250000, 250},
        // 0.251 s narrowed to float is 0.250999987, times 1000 is 250.999985.
        {"251 ms reads 250", 251000, 250},
        {"20 minutes", 1200000000ull, 1200000},
        {"beyond 32 bits of milliseconds", 3000000000000ull, 2147483647},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const net::TimeoutTimer timer;
        m_clock.AdvanceTicks(c.ticks);
        EXPECT_EQ(timer.ElapsedMs(), c.elapsedMs);
    }
}

TEST_F(TimeoutTimerTest, ExpiresAtItsLimitAndRestartsFromNow) {
    const net::TimeoutTimer immediate(0);
    EXPECT_TRUE(immediate.IsExpired());

    net::TimeoutTimer twentyMinutes(20 * 60 * 1000);
    net::TimeoutTimer minute(60 * 1000);
    m_clock.AdvanceMs(60 * 1000 - 1);
    EXPECT_FALSE(minute.IsExpired());
    m_clock.AdvanceMs(1);
    EXPECT_TRUE(minute.IsExpired());
    m_clock.AdvanceMs(19 * 60 * 1000 - 1);
    EXPECT_FALSE(twentyMinutes.IsExpired());
    m_clock.AdvanceMs(1);
    EXPECT_TRUE(twentyMinutes.IsExpired());

    minute.Restart();
    EXPECT_EQ(minute.ElapsedMs(), 0);
    EXPECT_FALSE(minute.IsExpired());
    // A stopped timer still counts; skipping the test is its owner's part.
    minute.SetStopped(true);
    m_clock.AdvanceMs(60 * 1000);
    EXPECT_TRUE(minute.IsStopped());
    EXPECT_TRUE(minute.IsExpired());
}

}  // namespace
