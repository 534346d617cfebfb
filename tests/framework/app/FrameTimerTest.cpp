#include "framework/app/FrameTimer.h"

#include <gtest/gtest.h>

#include <string>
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

namespace {

TEST(FrameRateReportTest, ParsesWholeSecondsFromOneToAnHour) {
    struct Case {
        const char* text;
        uint32_t seconds;
        bool refused;
    };
    const Case kCases[] = {
        {nullptr, 0, false}, {"", 0, false},     {"1", 1, false},     {"3600", 3600, false}, {"0", 0, true},
        {"3601", 0, true},   {"-1", 0, true},    {"2.5", 0, true},    {"5s", 0, true},       {" 5", 0, true},
        {"99999999999999999999", 0, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        bool refused = !c.refused;
        EXPECT_EQ(xgs::FrameRateReport::ParseInterval(c.text, &refused), c.seconds);
        EXPECT_EQ(refused, c.refused);
    }
}

// Frames every 0.1 s: the first starts the clock, each window closes with
// the first frame a whole interval after it opened, and the total counts
// the frames after the first over the time since it.
TEST(FrameRateReportTest, CountsFramesAfterTheFirstPerWindowAndInAll) {
    using testsupport::FakeFrameClock;
    xgs::FrameRateReport report;
    report.Start(0, FakeFrameClock::kFrequency, 1);
    ASSERT_TRUE(report.IsOn());
    const uint64_t step = FakeFrameClock::kFrequency / 10;
    const uint64_t first = 5 * FakeFrameClock::kFrequency;  // start-up took 5 s
    std::vector<std::string> lines;
    for (uint64_t i = 0; i <= 25; ++i) {
        std::string line;
        if (report.Frame(first + i * step, line)) lines.push_back(line);
    }
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "frame_stats : 10 frames in 1.000 s (10.00 fps), 10 frames in 1.000 s since the first\n");
    EXPECT_EQ(lines[1], "frame_stats : 10 frames in 1.000 s (10.00 fps), 20 frames in 2.000 s since the first\n");
    EXPECT_EQ(report.GetFrames(), 25u);
    EXPECT_EQ(report.Total(first + 25 * step), "frame_stats : ended after 25 frames in 2.500 s (10.00 fps)\n");
}

TEST(FrameRateReportTest, SaysNothingWhenOff) {
    xgs::FrameRateReport report;
    report.Start(0, 1000, 0);
    EXPECT_FALSE(report.IsOn());
    std::string line;
    for (uint64_t t = 0; t < 5000; t += 100) EXPECT_FALSE(report.Frame(t, line));
    EXPECT_TRUE(line.empty());
    EXPECT_EQ(report.Total(5000), "");
}

}  // namespace
