/*
 * Formats each line into a stack buffer and passes it to a hook that is swapped atomically.
 */
#include "platform/os/TraceLine.h"

#include <atomic>
#include <cstdio>

namespace pal {

namespace {
std::atomic<TraceHook> g_hook{nullptr};
}

TraceHook SetTraceHook(TraceHook hook) { return g_hook.exchange(hook); }

void TraceV(const char* format, va_list args) {
    // Loaded once, so clearing the hook after the test cannot cause a null call.
    const TraceHook hook = g_hook.load();
    if (!hook) return;
    char line[768];
    std::vsnprintf(line, sizeof(line), format, args);
    hook(line);
}

void Trace(const char* format, ...) {
    va_list args;
    va_start(args, format);
    TraceV(format, args);
    va_end(args);
}

}  // namespace pal
