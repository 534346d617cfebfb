#include "base/text/Stopwatch.h"

#include "platform/os/Os.h"

namespace tpk {

void Stopwatch::Start() { m_start = platform::os::QueryPerformanceCounter(); }

float Stopwatch::ElapsedSeconds() const {
    uint64_t now = platform::os::QueryPerformanceCounter();
    uint64_t diff = now - m_start;
    return static_cast<float>(static_cast<double>(diff) / static_cast<double>(platform::os::QueryPerformanceFrequency()));
}

}  // namespace tpk
