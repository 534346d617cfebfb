#pragma once
// A frame clock whose time moves only when the code under test sleeps or
// yields (or the test advances it), so frame pacing is exact and no test
// depends on real time. Counter units are 1/60,000,000 s: one tick is
// exactly 1,000,000 units.
#include <cstdint>

#include "framework/app/FrameTimer.h"

namespace testsupport {

class FakeFrameClock final : public xgs::FrameClock {
public:
    static constexpr uint64_t kFrequency = 60000000;
    static constexpr uint64_t kTick = kFrequency / 60;

    uint64_t Now() override { return now; }
    uint64_t Frequency() override { return kFrequency; }
    void SleepFor(uint64_t units) override {
        now += units;
        ++sleeps;
    }
    void SleepUntil(uint64_t deadline) override {
        if (deadline > now) now = deadline;
        ++sleeps;
        ++absoluteSleeps;
    }
    void Yield() override {
        now += yieldUnits;
        ++yields;
    }

    void AdvanceSeconds(double s) { now += static_cast<uint64_t>(s * kFrequency); }

    uint64_t now = 0;
    uint64_t yieldUnits = 3000;  // 50 microseconds
    uint64_t sleeps = 0;
    uint64_t absoluteSleeps = 0;
    uint64_t yields = 0;
};

}  // namespace testsupport
