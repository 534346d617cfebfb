#pragma once
// The four named text conversions between UTF-16 (the system's text type),
// code page 932 (Shift-JIS) and UTF-8. Stateless; any thread. Characters that
// cannot be converted become U+25A1 (Shift-JIS 0x81 0xA0, UTF-8 E2 96 A1);
// undecodable UTF-8 bytes are dropped. The output is always complete; a trace
// line reports input that did not convert cleanly.
#include <string>
#include <string_view>

namespace tpk::ut::ch {

std::string Utf16ToShiftJis(std::u16string_view text);
std::u16string ShiftJisToUtf16(std::string_view text);
// UTF-16 -> code points -> UTF-8.
std::string Utf16ToUtf8(std::u16string_view text);
// UTF-8 -> code points -> UTF-16.
std::u16string Utf8ToUtf16(std::string_view text);

// The same conversions by value, for callers written against that name.
std::u16string ShiftJisToUtf16Copy(std::string_view text);
std::string Utf16ToShiftJisCopy(std::u16string_view text);

}  // namespace tpk::ut::ch
