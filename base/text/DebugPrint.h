#pragma once
// The one trace sink of the system. Every failure path writes one printf-style
// line here (see Format.h for the conversions), opening with the class and
// operation and naming the failing item. Quiet by default; VEXARA_TRACE=1 sends
// lines to stderr; a registered sink (tests, the developer console) receives
// every line as UTF-8. Any thread; the sink is called under a lock. The
// layers below this library (the platform layers, the packed-data readers)
// cannot call it; this library registers their trace hooks at start-up, so
// their lines arrive here too.
#include <string>

namespace tpk {

void DebugPrint(const char* format, ...);
void DebugPrint(const char16_t* format, ...);

// Receives each trace line as UTF-8, without changes (trailing newlines kept).
using TraceSink = void (*)(void* user, const std::string& line);

// Installs a sink (null restores the default); returns the previous one.
struct TraceSinkEntry {
    TraceSink sink = nullptr;
    void* user = nullptr;
};
TraceSinkEntry SetTraceSink(TraceSink sink, void* user);
// A sink that writes every line to stderr, for tools whose failures are for
// the person running them (VEXARA_TRACE not needed).
void TraceToStderr(void* user, const std::string& line);

// True when lines are formatted at all (a sink is set or VEXARA_TRACE=1).
bool IsTraceActive();

}  // namespace tpk
