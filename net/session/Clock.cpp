/*
 * Keeps one atomic pointer to the installed clock; while it is null, GetClock falls back to a
 * static system clock, so callers get a usable reference either way.
 */
#include "net/session/Clock.h"

#include "platform/os/Os.h"

namespace net {

namespace {

class SystemClock final : public Clock {
public:
    uint64_t Counter() const override { return pal::os::QueryPerformanceCounter(); }
    uint64_t Frequency() const override { return pal::os::QueryPerformanceFrequency(); }
    void SleepMs(uint32_t ms) override {
        if (ms == 0) pal::os::YieldThread();
        else pal::os::SleepMs(ms);
    }
};

SystemClock g_systemClock;
std::atomic<Clock*> g_installedClock{nullptr};

}  // namespace

Clock& GetClock() {
    Clock* clock = g_installedClock.load();
    return clock ? *clock : g_systemClock;
}

Clock* SetClock(Clock* clock) { return g_installedClock.exchange(clock); }

void ManualClock::SleepMs(uint32_t ms) {
    // The product is taken in 64 bits and cannot wrap: 20 ms adds 20 * 1000 = 20,000 ticks.
    m_ticks.fetch_add(static_cast<uint64_t>(ms) * (kFrequency / 1000));
    m_slept.fetch_add(ms);
    pal::os::YieldThread();
}

}  // namespace net
