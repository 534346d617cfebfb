#include "net/session/TimeoutTimer.h"

#include <limits>

#include "net/session/Clock.h"

namespace net {

TimeoutTimer::TimeoutTimer(int32_t limitMs) : m_start(GetClock().Counter()), m_limitMs(limitMs) {}

void TimeoutTimer::Restart() { m_start = GetClock().Counter(); }

int32_t TimeoutTimer::ElapsedMsSince(uint64_t start) {
    const Clock& clock = GetClock();
    const uint64_t ticks = clock.Counter() - start;
    const float seconds = static_cast<float>(static_cast<double>(ticks) / static_cast<double>(clock.Frequency()));
    const float ms = seconds * 1000.0f;
    // A stamp from a clock that was replaced since can lie in the future; the
    // unsigned difference then is huge, and a float beyond the integer range
    // has no defined conversion.
    if (!(ms < 2147483647.0f)) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(ms);
}

}  // namespace net
