// Every text conversion over arbitrary bytes: read as Shift-JIS and UTF-8,
// and as little-endian UTF-16 units. Besides the sanitizers, it checks the
// output bounds and that a second round trip changes nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/text/TextConvert.h"

namespace ch = tpk::ut::ch;

namespace {
void Check(bool condition) {
    if (!condition) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view narrow(reinterpret_cast<const char*>(data), size);
    std::u16string wide;
    for (size_t i = 0; i + 1 < size; i += 2) wide.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));

    const std::u16string fromShiftJis = ch::ShiftJisToUtf16(narrow);
    Check(fromShiftJis.size() <= size);
    const std::string shiftJisAgain = ch::Utf16ToShiftJis(fromShiftJis);
    Check(ch::ShiftJisToUtf16(shiftJisAgain) == fromShiftJis);

    const std::u16string fromUtf8 = ch::Utf8ToUtf16(narrow);
    Check(fromUtf8.size() <= size);
    const std::string utf8Again = ch::Utf16ToUtf8(fromUtf8);
    Check(ch::Utf16ToUtf8(ch::Utf8ToUtf16(utf8Again)) == utf8Again);

    const std::string toShiftJis = ch::Utf16ToShiftJis(wide);
    Check(toShiftJis.size() <= 2 * wide.size());
    Check(ch::Utf16ToShiftJis(ch::ShiftJisToUtf16(toShiftJis)) == toShiftJis);

    const std::string toUtf8 = ch::Utf16ToUtf8(wide);
    Check(toUtf8.size() <= 3 * wide.size());
    Check(ch::Utf16ToUtf8(ch::Utf8ToUtf16(toUtf8)) == toUtf8);
    return 0;
}
