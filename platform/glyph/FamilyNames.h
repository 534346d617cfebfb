#pragma once
// Internal helpers of the glyph layer for face and family names.
#include <string>
#include <string_view>

namespace pal::glyph {

// UTF-8 of a zero-terminated UTF-16 name (null: empty).
std::string FaceNameToUtf8(const char16_t* face);
// True when two family names are equal ignoring case, spaces, hyphens and
// underscores (an empty wanted name matches nothing).
bool FamilyMatches(std::string_view family, std::string_view wanted);

}  // namespace pal::glyph
