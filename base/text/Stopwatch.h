#pragma once
// Measures elapsed time from a start point on the high-resolution counter.
// Plain value; owned by its user; any thread.
#include <cstdint>

namespace tpk {

class Stopwatch {
public:
    Stopwatch() { Start(); }
    void Start();
    // Seconds since Start; the counter difference is taken unsigned.
    float ElapsedSeconds() const;
    uint64_t StartValue() const { return m_start; }

private:
    uint64_t m_start = 0;
};

}  // namespace tpk
