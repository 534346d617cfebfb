#include "formats/KitMessage.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

#include "formats/FormatTrace.h"

namespace audio {

namespace {

std::atomic<KitMessageFn> g_handler{nullptr};

void Deliver(const char* text, uint32_t param1) {
    KitMessageFn fn = g_handler.load();
    if (fn) {
        fn(text, param1, 0);
    } else {
        FormatTrace("%s", text);
    }
}

}  // namespace

KitMessageFn SetKitMessageHandler(KitMessageFn fn) { return g_handler.exchange(fn); }

const char* KitResultText(int32_t result) {
    switch (result) {
        case kKitInvalidParameter: return "Invalid parameter.";
        case kKitOutOfMemory: return "Failed to allocate memory.";
        case kKitNotImplemented: return "Not implemented.";
        case kKitNotInitialized: return "Initialize the library before calling this function.";
        default: return "Some kind of error.";
    }
}

void ReportKitMessage(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    Deliver(text, 0);
}

void ReportKitError(const char* code, int32_t result) {
    char text[256];
    std::snprintf(text, sizeof(text), "%s:%s", code, KitResultText(result));
    Deliver(text, static_cast<uint32_t>(result));
}

}  // namespace audio
