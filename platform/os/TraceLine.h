#pragma once
// The one trace hook of the platform layers. They sit below the engine's
// trace sink, so the base library registers this hook once at start-up and
// every layer (GPU, glyphs, store, file kit, ...) traces through it; without
// a hook, lines are dropped. Any thread; lines longer than 767 bytes are cut.
#include <cstdarg>

namespace pal {

// Receives one formatted line as the layer wrote it (with or without a
// trailing newline).
using TraceHook = void (*)(const char* line);

// Installs the hook (null: lines are dropped); returns the previous one.
TraceHook SetTraceHook(TraceHook hook);

void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
void TraceV(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

}  // namespace pal
