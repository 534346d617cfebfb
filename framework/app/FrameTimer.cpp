#include "framework/app/FrameTimer.h"

#include <time.h>

#include <cmath>
#include <cstdio>

#include "platform/os/Os.h"

namespace xgs {

namespace {

class SystemClock final : public FrameClock {
public:
    uint64_t Now() override { return pal::os::QueryPerformanceCounter(); }
    uint64_t Frequency() override { return pal::os::QueryPerformanceFrequency(); }
    void SleepFor(uint64_t units) override {
        const uint64_t ns = units * 1000000000ull / Frequency();
        timespec ts{static_cast<time_t>(ns / 1000000000ull), static_cast<long>(ns % 1000000000ull)};
        nanosleep(&ts, nullptr);
    }
    void SleepUntil(uint64_t deadline) override { pal::os::SleepUntilCounter(deadline); }
    void Yield() override { pal::os::YieldThread(); }
};

}  // namespace

FrameClock& SystemFrameClock() {
    static SystemClock clock;
    return clock;
}

bool FrameTimer::Poll(FrameClock& clock) {
    const uint64_t frequency = clock.Frequency();
    const uint64_t now = clock.Now();
    m_polled = now;
    m_frequency = frequency;
    float t = static_cast<float>(static_cast<double>(now - m_base) / static_cast<double>(frequency));
    m_delta = t - m_last;
    if (m_due > m_clock + m_delta) return false;
    if (t >= kRebaseSeconds) {
        // Moving the base by exactly the hour keeps the next delta exact; a
        // base re-read from the clock would drop the time since this poll.
        m_base += static_cast<uint64_t>(kRebaseSeconds) * frequency;
        t -= kRebaseSeconds;
    }
    m_clock += m_delta;
    m_last = t;
    m_due += m_interval;
    // A frame more than 0.1 s late: no burst of frames to catch up.
    if (m_clock > m_due + 0.1f) m_due = m_clock;
    if (m_clock >= 1.0f) {
        m_clock -= 1.0f;
        m_due -= 1.0f;
    }
    return true;
}

uint64_t FrameTimer::DueCounter() const {
    const double remaining = static_cast<double>(Remaining());
    if (!(remaining > 0.0)) return m_polled;
    return m_polled + static_cast<uint64_t>(std::ceil(remaining * static_cast<double>(m_frequency)));
}

void FrameTimer::SetRate(int32_t rate) {
    m_rate = rate > 0 ? rate : kTicksPerSecond;
    m_interval = 1.0f / static_cast<float>(m_rate);
}

void FrameTimer::Reset(uint64_t base) {
    m_base = base;
    m_last = m_delta = m_clock = m_due = 0.0f;
}

uint32_t TickCounter::CountTicks(FrameClock& clock) {
    const uint64_t now = clock.Now();
    const uint64_t tick = clock.Frequency() / kTicksPerSecond;
    if (tick == 0) return 0;
    // A count that took a partial tick is ahead of real time until the rest
    // of that tick has passed; inside that lead there is nothing to count.
    if (now < m_base || now - m_base < m_consumed) return 0;
    const uint64_t elapsed = now - m_base - m_consumed;
    uint64_t n = elapsed / tick;
    if (n == 0) {
        if (elapsed <= tick * 90 / 100) return 0;
        n = 1;
    }
    m_consumed += n * tick;
    return n > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(n);
}

uint32_t FrameRateReport::ParseInterval(const char* text, bool* refused) {
    if (refused) *refused = false;
    if (!text || !*text) return 0;
    uint32_t value = 0;
    for (const char* c = text; *c; ++c) {
        if (*c < '0' || *c > '9' || value > 3600) {
            value = 0;
            break;
        }
        value = value * 10 + static_cast<uint32_t>(*c - '0');
    }
    if (value < 1 || value > 3600) {
        if (refused) *refused = true;
        return 0;
    }
    return value;
}

void FrameRateReport::Start(uint64_t now, uint64_t frequency, uint32_t intervalSeconds) {
    m_frequency = frequency > 0 ? frequency : 1;
    m_interval = static_cast<uint64_t>(intervalSeconds) * m_frequency;
    m_first = m_windowStart = now;
    m_frames = m_windowFrames = 0;
    m_started = false;
}

double FrameRateReport::Seconds(uint64_t from, uint64_t to) const {
    return to > from ? static_cast<double>(to - from) / static_cast<double>(m_frequency) : 0.0;
}

bool FrameRateReport::Frame(uint64_t now, std::string& line) {
    if (m_interval == 0) return false;
    // The run is timed from its first frame, which only starts the clock:
    // the time before it is start-up, and the frames counted are the ones
    // presented after it.
    if (!m_started) {
        m_started = true;
        m_first = m_windowStart = now;
        return false;
    }
    ++m_frames;
    ++m_windowFrames;
    if (now < m_windowStart || now - m_windowStart < m_interval) return false;
    const double window = Seconds(m_windowStart, now);
    char text[160];
    std::snprintf(text, sizeof(text),
                  "frame_stats : %llu frames in %.3f s (%.2f fps), %llu frames in %.3f s since the first\n",
                  static_cast<unsigned long long>(m_windowFrames), window,
                  window > 0.0 ? static_cast<double>(m_windowFrames) / window : 0.0,
                  static_cast<unsigned long long>(m_frames), Seconds(m_first, now));
    line = text;
    m_windowStart = now;
    m_windowFrames = 0;
    return true;
}

std::string FrameRateReport::Total(uint64_t now) const {
    if (m_interval == 0) return {};
    const double run = Seconds(m_first, now);
    char text[160];
    std::snprintf(text, sizeof(text), "frame_stats : ended after %llu frames in %.3f s (%.2f fps)\n",
                  static_cast<unsigned long long>(m_frames), run,
                  run > 0.0 ? static_cast<double>(m_frames) / run : 0.0);
    return text;
}

}  // namespace xgs
