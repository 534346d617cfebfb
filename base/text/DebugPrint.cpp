#include "base/text/DebugPrint.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "formats/FormatTrace.h"
#include "base/text/Format.h"
#include "base/text/Utf.h"
#include "platform/os/TraceLine.h"

namespace tpk {

namespace {

std::mutex& SinkMutex() {
    static std::mutex m;
    return m;
}
TraceSinkEntry g_sink;
std::atomic<bool> g_sinkSet{false};

bool StderrEnabled() {
    static const bool enabled = [] {
        const char* v = std::getenv("VEXARA_TRACE");
        return v && *v && std::strcmp(v, "0") != 0;
    }();
    return enabled;
}

void Emit(const std::string& line) {
    std::lock_guard<std::mutex> lock(SinkMutex());
    if (g_sink.sink) g_sink.sink(g_sink.user, line);
    if (StderrEnabled()) {
        std::fwrite(line.data(), 1, line.size(), stderr);
        if (line.empty() || line.back() != '\n') std::fputc('\n', stderr);
    }
}

// The layers below this library cannot call the sink; their hooks lead here,
// each line ending in one newline as the engine's own lines do.
void ForwardLowerLayerLine(const char* line) {
    const size_t length = std::strlen(line);
    DebugPrint(length && line[length - 1] == '\n' ? "%s" : "%s\n", line);
}

// Registered once, at start-up, for every program that traces at all: the
// platform layers' hook and that of the packed-data readers below them.
const bool g_lowerLayersRouted = [] {
    pal::SetTraceHook(&ForwardLowerLayerLine);
    audio::SetFormatTrace(&ForwardLowerLayerLine);
    return true;
}();

}  // namespace

bool IsTraceActive() { return g_sinkSet.load(std::memory_order_acquire) || StderrEnabled(); }

TraceSinkEntry SetTraceSink(TraceSink sink, void* user) {
    std::lock_guard<std::mutex> lock(SinkMutex());
    TraceSinkEntry previous = g_sink;
    g_sink.sink = sink;
    g_sink.user = sink ? user : nullptr;
    g_sinkSet.store(sink != nullptr, std::memory_order_release);
    return previous;
}

void TraceToStderr(void*, const std::string& line) { std::fputs(line.c_str(), stderr); }

void DebugPrint(const char* format, ...) {
    if (!IsTraceActive()) return;
    va_list args;
    va_start(args, format);
    std::string line = FormatNarrowStringV(format, args);
    va_end(args);
    Emit(line);
}

void DebugPrint(const char16_t* format, ...) {
    if (!IsTraceActive()) return;
    va_list args;
    va_start(args, format);
    std::u16string line = FormatWideStringV(format, args);
    va_end(args);
    Emit(text::Utf16ToUtf8(line));
}

}  // namespace tpk
