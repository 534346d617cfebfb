#pragma once
// The one time source of the online layer: every TimeoutTimer, the session
// worker's 20 ms pacing and the job queues' "milliseconds since added" read
// the clock installed here. By default it is the system's performance counter
// with real sleeps; a test installs a ManualClock (through ScopedClock) so
// that a 20-minute time-out or 10,000 worker passes take no real time.
//
// Threads: GetClock may be called on any thread. Install and remove a clock
// only while no online object that reads it is running (no started session
// manager, no timer being tested on another thread); the installed clock must
// outlive that time. Units: counter ticks, Frequency() ticks per second;
// sleeps in milliseconds.
#include <atomic>
#include <cstdint>

namespace net {

class Clock {
public:
    virtual ~Clock() = default;
    // The current counter value (monotonic).
    virtual uint64_t Counter() const = 0;
    // Counter ticks per second; never 0.
    virtual uint64_t Frequency() const = 0;
    // Gives up the calling thread for about ms milliseconds (0: a yield).
    virtual void SleepMs(uint32_t ms) = 0;
};

// The installed clock, or the system clock when none is installed.
Clock& GetClock();
// Installs a clock (null: the system clock again); returns the one installed
// before (null when that was the system clock).
Clock* SetClock(Clock* clock);

// Installs a clock for the lifetime of the object, then restores the earlier one.
class ScopedClock {
public:
    explicit ScopedClock(Clock& clock) : m_previous(SetClock(&clock)) {}
    ~ScopedClock() { SetClock(m_previous); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;

private:
    Clock* m_previous;
};

// A clock that moves only when told: AdvanceMs from any thread, and every
// SleepMs advances it by the time asked and yields instead of sleeping, so a
// paced loop runs at full speed while seeing the times it asked for.
// Frequency: 1,000,000 ticks per second (microseconds).
class ManualClock final : public Clock {
public:
    static constexpr uint64_t kFrequency = 1000000;

    explicit ManualClock(uint64_t startTicks = 1000000) : m_ticks(startTicks) {}
    uint64_t Counter() const override { return m_ticks.load(); }
    uint64_t Frequency() const override { return kFrequency; }
    void SleepMs(uint32_t ms) override;

    void AdvanceMs(uint64_t ms) { m_ticks.fetch_add(ms * (kFrequency / 1000)); }
    void AdvanceTicks(uint64_t ticks) { m_ticks.fetch_add(ticks); }
    // Milliseconds slept through SleepMs so far (all threads together).
    uint64_t SleptMs() const { return m_slept.load(); }

private:
    std::atomic<uint64_t> m_ticks;
    std::atomic<uint64_t> m_slept{0};
};

}  // namespace net
