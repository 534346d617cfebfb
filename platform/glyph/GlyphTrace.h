#pragma once
// Internal helpers of the glyph layer. The layer sits below the base
// library, so the engine's trace sink reaches it through the hook that the
// graphics layer registers (SetTraceHook in Glyph.h); without one, lines are
// dropped.
#include <string>
#include <string_view>

namespace pal::glyph {

void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
// UTF-8 of a zero-terminated UTF-16 name (null: empty).
std::string FaceNameToUtf8(const char16_t* face);
// True when two family names are equal ignoring case, spaces, hyphens and
// underscores (an empty wanted name matches nothing).
bool FamilyMatches(std::string_view family, std::string_view wanted);

}  // namespace pal::glyph
