#pragma once
// Coded messages of the sound kit. The readers and decoders of this library
// report their failures as texts that begin with a code ("E" errors, "W"
// warnings, digits, sometimes a letter) and a colon, as the kit's error
// callback hands them on. This library sits below the kit, so the kit
// registers the handler; without one a message goes to the format trace.
// A report that carries only a code and a result gets the result's text
// appended. SetKitMessageHandler is meant for start-up (or a test's set-up);
// reports may come from any thread.
#include <cstdint>

namespace audio {

// Result codes of the kit.
constexpr int32_t kKitOk = 0;
constexpr int32_t kKitError = -1;
constexpr int32_t kKitInvalidParameter = -2;
constexpr int32_t kKitOutOfMemory = -3;
constexpr int32_t kKitNotImplemented = -5;
constexpr int32_t kKitNotInitialized = -6;

// Receives one finished message text and the kit's two parameter words (the
// result code, 0).
using KitMessageFn = void (*)(const char* text, uint32_t param1, uint32_t param2);

// Installs the handler (null: messages go to the format trace); returns the
// previous one.
KitMessageFn SetKitMessageHandler(KitMessageFn fn);

// A printf-formatted message such as "E2009100101:Failed to decode HCA header.".
void ReportKitMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A bare code with a result: "E2011091420" and -2 give
// "E2011091420:Invalid parameter.".
void ReportKitError(const char* code, int32_t result);

// The text of a result code ("Some kind of error." for unknown codes).
const char* KitResultText(int32_t result);

}  // namespace audio
