#pragma once
// printf-style formatting into strings of at most 4095 units plus the
// terminator (longer results are cut). Stateless; any thread.
//
// Conversions follow the engine's conventions for wide and narrow formats:
//   wide format:   %s and %ls take const char16_t*, %hs and %S take const char*,
//                  %c and %lc take a UTF-16 unit (passed as int), %hc a narrow char
//   narrow format: %s and %hs take const char*, %ls and %S take const char16_t*,
//                  %c a narrow char, %lc and %C a UTF-16 unit
// Every other conversion (d i u o x X e E f F g G a A p n-less, with flags,
// width, precision, '*' and the h hh l ll z j t L I64 length modifiers) behaves
// as the C library's. A null string prints "(null)".
#include <cstdarg>
#include <string>

namespace tpk {

constexpr size_t kFormatBufferUnits = 4096;

std::u16string FormatWideString(const char16_t* format, ...);
std::string FormatNarrowString(const char* format, ...);
std::u16string FormatWideStringV(const char16_t* format, va_list args);
std::string FormatNarrowStringV(const char* format, va_list args);

}  // namespace tpk
