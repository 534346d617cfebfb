#pragma once
// Formats one trace line of a platform layer and hands it to that layer's
// hook. The platform layers sit below the engine's trace sink, so each keeps
// a hook that the engine registers; this is the shared formatting step.
// Any thread; lines longer than 511 bytes are cut.
#include <atomic>
#include <cstdarg>

namespace pal {

using TraceHook = void (*)(const char* line);

// Does nothing when no hook is set.
void FormatTraceLine(const std::atomic<TraceHook>& hook, const char* format, va_list args);

}  // namespace pal
