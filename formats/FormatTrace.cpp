/*
 * Passes printf-style text, cut at 511 characters, to a hook held in an atomic pointer.
 */
#include "formats/FormatTrace.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace audio {

namespace {
std::atomic<TraceFn> g_trace{nullptr};
}

TraceFn SetFormatTrace(TraceFn fn) { return g_trace.exchange(fn); }

void FormatTrace(const char* format, ...) {
    // Loaded once, so the pointer tested is the pointer called.
    TraceFn fn = g_trace.load();
    if (!fn) return;
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    fn(line);
}

}  // namespace audio
