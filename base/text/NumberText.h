#pragma once
// Whole-text integer readers with the automatic base of a base-0 reader:
// decimal, hexadecimal after "0x", octal after a leading 0, an optional sign
// and leading blanks. A text that is empty or not entirely a number reads as
// nothing. Any thread.
#include <cstdint>
#include <string_view>

namespace tpk::text {

// The value when the whole text is a number (64 bits, saturating); false
// otherwise, *value untouched.
bool ParseWholeInteger(std::string_view text, int64_t* value);
// The same over UTF-16 text; characters outside ASCII are no part of a number.
bool ParseWholeInteger(std::u16string_view text, int64_t* value);
// The same for unsigned 64-bit values; a sign is refused.
bool ParseWholeUnsigned(std::u16string_view text, uint64_t* value);

}  // namespace tpk::text

// A zero-ended wide text as a 32-bit number (values beyond 32 bits saturate,
// as a 32-bit long reader does); 0 for null, empty and not entirely numeric
// text. Used for the add-ons' ids and the console's numeric arguments.
int32_t ParseIntOrZero(const char16_t* text);
