#pragma once
// The online layer's millisecond timer: a start stamp of the online clock
// (net::GetClock, Clock.h), a limit in milliseconds and a stopped mark. Every
// time-out of the online layer (link watches, joins, searches, the worker's
// pacing) measures with it, so a test's ManualClock drives them all.
// A timer belongs to its owner's thread; it takes no lock.
#include <cstdint>

namespace net {

class TimeoutTimer {
public:
    // Starts now with the given limit (milliseconds).
    explicit TimeoutTimer(int32_t limitMs = 0);

    // Milliseconds since the start: the counter difference taken as an
    // unsigned 64-bit number, divided by the frequency in double precision,
    // narrowed to float, times 1000, truncated (at most INT32_MAX).
    int32_t ElapsedMs() const { return ElapsedMsSince(m_start); }
    // ElapsedMs() >= limit; a limit of 0 or below is expired at once.
    bool IsExpired() const { return ElapsedMs() >= m_limitMs; }
    // The start becomes now.
    void Restart();

    int32_t GetLimitMs() const { return m_limitMs; }
    void SetLimitMs(int32_t limitMs) { m_limitMs = limitMs; }
    // While stopped, the owner skips its expiry test; the timer itself keeps
    // counting.
    bool IsStopped() const { return m_stopped; }
    void SetStopped(bool stopped) { m_stopped = stopped; }
    uint64_t GetStart() const { return m_start; }

    // The same measure for any counter stamp of the online clock.
    static int32_t ElapsedMsSince(uint64_t start);

private:
    uint64_t m_start;
    int32_t m_limitMs;
    bool m_stopped = false;
};

}  // namespace net
