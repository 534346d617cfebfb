#include "base/text/Stopwatch.h"

#include "platform/os/Os.h"

namespace tpk {

void Stopwatch::Start() { m_start = pal::os::QueryPerformanceCounter(); }

float Stopwatch::ElapsedSeconds() const {
    uint64_t now = pal::os::QueryPerformanceCounter();
    uint64_t diff = now - m_start;
    return static_cast<float>(static_cast<double>(diff) / static_cast<double>(pal::os::QueryPerformanceFrequency()));
}

}  // namespace tpk
