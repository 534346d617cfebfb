#pragma once
// Plain UTF-16 <-> UTF-8 conversion used by the trace sink, file names and
// tests. Stateless; any thread. Unpaired surrogates and malformed UTF-8 become
// U+FFFD, so the result is always valid text.
#include <string>
#include <string_view>

namespace tpk::text {

std::string Utf16ToUtf8(std::u16string_view text);
std::u16string Utf8ToUtf16(std::string_view text);

// Length of a zero-terminated UTF-16 string in units; 0 for null.
size_t WideLength(const char16_t* text);

}  // namespace tpk::text
