#include "framework/app/FrameTimer.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/framework/app/FakeFrameClock.h"

namespace {

using testsupport::FakeFrameClock;

TEST(TickCounterTest, CountsWholeAndNearlyWholeTicks) {
    struct Case {
        const char* name;
        std::vector<double> at;  // poll times in ticks since the base
        std::vector<uint32_t> ticks;
    };
    const Case kCases[] = {
        {"whole ticks", {1.0, 2.0, 3.0}, {1, 1, 1}},
        {"0.95 of a tick counts one", {0.95}, {1}},
        {"0.90 of a tick counts none and carries over", {0.90, 1.80, 2.0}, {0, 1, 1}},
        {"a poll inside the lead of a borrowed tick counts none", {0.95, 0.97, 1.5, 1.95}, {1, 0, 0, 1}},
        {"a stall of 100 ms is six ticks before the frame's limit", {6.0}, {6}},
        {"a partial tick after whole ones", {2.5, 3.3, 3.5}, {2, 1, 0}},
        {"nothing before the base", {-0.5, 0.0}, {0, 0}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        FakeFrameClock clock;
        const uint64_t base = 100 * FakeFrameClock::kTick;
        xgs::TickCounter counter(base);
        for (size_t i = 0; i < c.at.size(); ++i) {
            clock.now = static_cast<uint64_t>(static_cast<double>(base) + c.at[i] * FakeFrameClock::kTick);
            EXPECT_EQ(counter.CountTicks(clock), c.ticks[i]) << "poll " << i;
        }
    }
}

// Times (seconds) at which the timer fires when polled every step units
// (0.1 ms by default) from start to end.
std::vector<double> FireTimes(xgs::FrameTimer& timer, FakeFrameClock& clock, double start, double end,
                              uint64_t step = FakeFrameClock::kFrequency / 10000) {
    std::vector<double> fired;
    for (clock.now = static_cast<uint64_t>(start * FakeFrameClock::kFrequency);
         clock.now < static_cast<uint64_t>(end * FakeFrameClock::kFrequency); clock.now += step) {
        if (timer.Poll(clock)) fired.push_back(static_cast<double>(clock.now) / FakeFrameClock::kFrequency);
    }
    return fired;
}

void ExpectIntervals(const std::vector<double>& fired, double interval, double tolerance) {
    ASSERT_GE(fired.size(), 3u);
    for (size_t i = 1; i < fired.size(); ++i) {
        EXPECT_NEAR(fired[i] - fired[i - 1], interval, tolerance) << "frame " << i << " at " << fired[i];
    }
}

TEST(FrameTimerTest, PacesFramesAtTheRate) {
    struct Case {
        const char* name;
        int32_t rate;
        double interval;
    };
    const Case kCases[] = {{"60 per second", 60, 1.0 / 60}, {"30 per second", 30, 1.0 / 30}, {"no rate", 0, 1.0 / 60}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        FakeFrameClock clock;
        xgs::FrameTimer timer(0);
        timer.SetRate(c.rate);
        // Crosses the wrap of the second-clock.
        ExpectIntervals(FireTimes(timer, clock, 0.0, 2.5), c.interval, 0.00015);
    }
}

TEST(FrameTimerTest, KeepsPacingAcrossTheHourlyRebase) {
    FakeFrameClock clock;
    xgs::FrameTimer timer(0);
    // An hour of frames, polled a little more often than they are due.
    FireTimes(timer, clock, 0.0, 3599.9, FakeFrameClock::kTick / 2);
    // Near the hour the float seconds are coarse (a quarter millisecond).
    // The first frame polled finely still lags by the coarse polling.
    const std::vector<double> fired = FireTimes(timer, clock, 3599.9, 3600.3);
    ExpectIntervals(std::vector<double>(fired.begin() + 1, fired.end()), 1.0 / 60, 0.0006);
    // After the rebase the float seconds are small again and pacing exact.
    ExpectIntervals(FireTimes(timer, clock, 3600.3, 3601.0), 1.0 / 60, 0.00015);
}

TEST(FrameTimerTest, ALateFrameDoesNotBringABurst) {
    FakeFrameClock clock;
    xgs::FrameTimer timer(0);
    FireTimes(timer, clock, 0.0, 0.05);
    clock.now = static_cast<uint64_t>(0.5 * FakeFrameClock::kFrequency);
    EXPECT_TRUE(timer.Poll(clock));
    // One frame at once, then paced frames, not the 27 frames that were
    // missed.
    const std::vector<double> fired = FireTimes(timer, clock, 0.5001, 0.6);
    ASSERT_FALSE(fired.empty());
    EXPECT_NEAR(fired.front(), 0.5001, 0.00005);
    ExpectIntervals(fired, 1.0 / 60, 0.00015);
}

}  // namespace
