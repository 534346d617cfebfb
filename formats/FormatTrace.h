#pragma once
// Trace hook of the packed-data readers. This library sits below the platform
// layers and the base library, so it cannot call the engine's trace sink
// itself: the base library registers one at start-up (null keeps the readers
// quiet). Lines are printf-formatted here and handed over without a trailing
// newline.
// SetFormatTrace is meant for start-up; FormatTrace may run on any thread.

namespace audio {

using TraceFn = void (*)(const char* line);

// Installs the hook (null: quiet); returns the previous one.
TraceFn SetFormatTrace(TraceFn fn);

void FormatTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace audio
