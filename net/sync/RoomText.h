#pragma once
// Small helpers over room values and room settings texts that the facade's
// frame update, the room records and the member data share.
#include <algorithm>
#include <cstdint>
#include <string>

#include "base/text/TextConvert.h"
#include "net/session/Parameters.h"

namespace net {

// Difficulties run 0 (Easy) to 4 (Inferno).
inline constexpr int32_t kLastDifficulty = 4;

// A keyword's value as wide text (a narrow value is code page 932).
inline std::u16string WideValue(const Parameters::KeywordPtr& keyword) {
    if (!keyword) return {};
    if (keyword->GetKind() == Parameters::Keyword::kWide) return keyword->GetWideText();
    return tpk::ut::ch::ShiftJisToUtf16(keyword->GetText());
}

inline bool ReadInt(const Parameters& set, const char* name, int32_t* value) {
    const Parameters::KeywordPtr keyword = set.Find(name);
    return keyword && keyword->GetInt(*value);
}

template <size_t N>
void CopyText(char16_t (&to)[N], const std::u16string& text, size_t most) {
    const size_t count = std::min({text.size(), most, N - 1});
    std::fill(std::begin(to), std::end(to), u'\0');
    std::copy_n(text.begin(), count, to);
}

inline std::u16string TextOf(const char16_t* text, size_t capacity) {
    size_t length = 0;
    while (length < capacity && text[length] != 0) ++length;
    return std::u16string(text, length);
}

inline std::u16string Cut(std::u16string text, size_t most) {
    if (text.size() > most) text.resize(most);
    return text;
}

// The part after the first ": ", when there is one, at most `most` characters.
inline std::u16string AfterLabel(std::u16string text, size_t most = 20) {
    const size_t colon = text.find(u": ");
    if (colon != std::u16string::npos) text.erase(0, colon + 2);
    return Cut(std::move(text), most);
}

// A phrase packed as category << 16 | index: the category arithmetic, the
// index sign-extended from 16 bits.
inline void UnpackPhrase(int32_t packed, int32_t* category, int32_t* index) {
    *category = packed >> 16;
    *index = static_cast<int16_t>(packed & 0xFFFF);
}
inline int32_t PackPhrase(int32_t category, int32_t index) {
    return static_cast<int32_t>(static_cast<uint32_t>(category) << 16 | static_cast<uint16_t>(index));
}

}  // namespace net
