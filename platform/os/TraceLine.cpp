#include "platform/os/TraceLine.h"

#include <cstdio>

namespace pal {

void FormatTraceLine(const std::atomic<TraceHook>& hook, const char* format, va_list args) {
    const TraceHook sink = hook.load();
    if (!sink) return;
    char line[512];
    std::vsnprintf(line, sizeof(line), format, args);
    sink(line);
}

}  // namespace pal
