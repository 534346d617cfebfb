// UTF-8 text from outside (file names, settings, chat) decoded to UTF-16 and
// back: must never read out of bounds, and valid output must round-trip.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/text/Utf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view in(reinterpret_cast<const char*>(data), size);
    std::u16string wide = tpk::text::Utf8ToUtf16(in);
    std::string back = tpk::text::Utf16ToUtf8(wide);
    if (tpk::text::Utf8ToUtf16(back) != wide) std::abort();
    return 0;
}
