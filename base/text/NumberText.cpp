#include "base/text/NumberText.h"

#include <cerrno>
#include <cstdlib>
#include <string>

namespace tpk::text {

namespace {

// ASCII copy for the C readers; false for a character outside ASCII or a
// NUL inside the text (either ends the number before the text does).
bool Narrow(std::u16string_view text, std::string* out) {
    out->clear();
    out->reserve(text.size());
    for (char16_t c : text) {
        if (c == 0 || c > 0x7F) return false;
        out->push_back(static_cast<char>(c));
    }
    return true;
}

}  // namespace

bool ParseWholeInteger(std::string_view text, int64_t* value) {
    const std::string copy(text);
    if (copy.empty() || copy.find('\0') != std::string::npos) return false;
    char* end = nullptr;
    errno = 0;
    const long long parsed = std::strtoll(copy.c_str(), &end, 0);
    if (end == copy.c_str() || *end != '\0') return false;
    *value = parsed;
    return true;
}

bool ParseWholeInteger(std::u16string_view text, int64_t* value) {
    std::string narrow;
    return Narrow(text, &narrow) && ParseWholeInteger(std::string_view(narrow), value);
}

bool ParseWholeUnsigned(std::u16string_view text, uint64_t* value) {
    std::string narrow;
    if (!Narrow(text, &narrow) || narrow.empty() || narrow.find('-') != std::string::npos) return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long long parsed = std::strtoull(narrow.c_str(), &end, 0);
    if (end == narrow.c_str() || *end != '\0' || errno == ERANGE) return false;
    *value = parsed;
    return true;
}

}  // namespace tpk::text

int32_t ParseIntOrZero(const char16_t* text) {
    int64_t value = 0;
    if (!text || !tpk::text::ParseWholeInteger(std::u16string_view(text), &value)) return 0;
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}
