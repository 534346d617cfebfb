/*
 * Measures the time from construction to the first End and traces it. The label is kept as a
 * pointer, so its text must outlive the timer.
 */
#include "map/loading/LoadStepTimer.h"

#include "base/text/DebugPrint.h"
#include "platform/os/Os.h"

namespace map {

LoadStepTimer::LoadStepTimer(const char16_t* label) : m_label(label), m_start(pal::os::QueryPerformanceCounter()) {}

LoadStepTimer::~LoadStepTimer() { End(); }

void LoadStepTimer::End() {
    // Keeps the destructor from tracing a second line after an explicit End.
    if (m_ended) return;
    m_ended = true;
    const uint64_t now = pal::os::QueryPerformanceCounter();
    const uint64_t frequency = pal::os::QueryPerformanceFrequency();
    const double seconds = frequency ? static_cast<double>(now - m_start) / static_cast<double>(frequency) : 0.0;
    tpk::DebugPrint(u"%ls = %0.4f\n", m_label, static_cast<float>(seconds));
}

}  // namespace map
