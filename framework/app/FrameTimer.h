#pragma once
// Frame pacing and simulation ticks of the frame loop.
//
// FrameClock is the time source: performance-counter units, their frequency,
// and the two ways of waiting. The system clock is the process's monotonic
// counter; tests install a clock of their own so that no test depends on real
// time. FrameTimer decides when the next frame is due at the frame rate
// (60 frames per second unless changed); TickCounter turns real time into whole
// 1/60 s simulation ticks. Both belong to the framework and are touched by the
// main thread only. Times are in seconds (float) unless a name says counter
// units.
#include <cstdint>
#include <string>

namespace xgs {

// Where the frame loop reads time and how it waits; see above.
class FrameClock {
public:
    virtual ~FrameClock() = default;
    virtual uint64_t Now() = 0;
    virtual uint64_t Frequency() = 0;  // counter units per second
    // Blocks for about that many counter units; may return early.
    virtual void SleepFor(uint64_t units) = 0;
    // Blocks until the counter reads `deadline` or a little later; may return
    // early. A clock without an absolute sleep sleeps for the difference.
    virtual void SleepUntil(uint64_t deadline) {
        const uint64_t now = Now();
        if (deadline > now) SleepFor(deadline - now);
    }
    // Gives the rest of the time slice away.
    virtual void Yield() = 0;
};

// The monotonic system counter with nanosleep-precise sleeps; SleepUntil is
// an absolute sleep on the same counter.
FrameClock& SystemFrameClock();

// Seconds of simulation per tick, whatever the frame rate.
inline constexpr int32_t kTicksPerSecond = 60;
// A frame never simulates more ticks than this; the rest are dropped.
inline constexpr int32_t kMaxTicksPerFrame = 3;

// Says when the next frame is due: at the frame rate, without a burst after a
// frame more than 0.1 s late. Seconds as float, kept small by an hourly rebase.
class FrameTimer {
public:
    explicit FrameTimer(uint64_t base = 0) : m_base(base) {}

    // Whether the next frame is due; advances the timer when it is.
    bool Poll(FrameClock& clock);
    // Seconds still to wait after the last poll that said no (0 or less when
    // the frame is due).
    float Remaining() const { return m_due - (m_clock + m_delta); }
    // The counter value at which the next frame is due, from the last poll
    // that said no (rounded up, so that a poll at it says yes).
    uint64_t DueCounter() const;
    // Frames per second; values below 1 are taken as the default 60.
    void SetRate(int32_t rate);
    int32_t GetRate() const { return m_rate; }
    float GetInterval() const { return m_interval; }
    void Reset(uint64_t base);

    // Re-based every hour so that the float seconds stay small.
    static constexpr float kRebaseSeconds = 3600.0f;

private:
    uint64_t m_base;
    uint64_t m_polled = 0;     // counter value of the last poll
    uint64_t m_frequency = 1;  // the clock's, at the last poll
    int32_t m_rate = kTicksPerSecond;
    float m_last = 0.0f;
    float m_delta = 0.0f;
    float m_interval = 1.0f / 60.0f;
    float m_clock = 0.0f;  // seconds within the current second
    float m_due = 0.0f;    // clock value at which the next frame is due
};

// Turns counter time into 1/60 s ticks, remembering the units already
// counted.
class TickCounter {
public:
    explicit TickCounter(uint64_t base = 0) : m_base(base) {}

    // Whole ticks since the last count; a partial tick counts once more than
    // 90 % of it has passed, and the time it borrows is repaid by the next
    // count. Not limited: the frame loop limits it to kMaxTicksPerFrame.
    uint32_t CountTicks(FrameClock& clock);
    void Reset(uint64_t base) {
        m_base = base;
        m_consumed = 0;
    }
    uint64_t GetConsumed() const { return m_consumed; }

private:
    uint64_t m_base;
    uint64_t m_consumed = 0;  // counter units already turned into ticks
};

// Counts the frames the loop presents and, every `interval` seconds, says
// how many fell in that window and in the run so far, so that the frame rate
// of a running program can be read off its stderr (VEXARA_FRAME_STATS).
class FrameRateReport {
public:
    // The seconds between lines a setting asks for: a whole number from 1 to
    // 3600. Null or empty is 0 (off); anything else is 0 with `refused` set.
    static uint32_t ParseInterval(const char* text, bool* refused = nullptr);

    // Counting starts at the next frame; an interval of 0 turns it off.
    void Start(uint64_t now, uint64_t frequency, uint32_t intervalSeconds);
    bool IsOn() const { return m_interval != 0; }
    // One presented frame at `now`: true when a window closed with it, its
    // line in `line`. The first frame starts the clock and is not counted.
    bool Frame(uint64_t now, std::string& line);
    // The whole run: the frames after the first one and the seconds from
    // the first one to `now`. Empty when off.
    std::string Total(uint64_t now) const;
    uint64_t GetFrames() const { return m_frames; }

private:
    double Seconds(uint64_t from, uint64_t to) const;

    uint64_t m_frequency = 1;
    uint64_t m_interval = 0;      // counter units; 0 off
    uint64_t m_first = 0;         // the first frame's time
    uint64_t m_windowStart = 0;   // the time the current window opened
    uint64_t m_frames = 0;        // frames in all
    uint64_t m_windowFrames = 0;  // frames in the current window
    bool m_started = false;       // the first frame was seen
};

}  // namespace xgs
