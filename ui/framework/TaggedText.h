#pragma once
// The text layer of the screens: the line-break rule for Japanese text (a
// set of characters that may not begin a line, and word characters that are
// kept together), colour tags written inline ("<color=#RRGGBB>", the value
// also quoted as "%dq%#RRGGBB%dq%"), a layout that wraps a text into a box by
// words and, where a word cannot fit, by characters, the matching measure,
// and a one-line drawing that aligns or shrinks a string inside a box.
//
// Threads: the caller's (the render thread for drawing, from a UI object's
// Draw); the operations share nothing but the font, whose scale and letter
// spacing they set, so two threads must not draw with one font at once.
// Callers bracket drawing with the font's BeginDraw and EndDraw and set its
// scale to `scale` first. Units are the font's layout units (pixels of the
// caller's space).
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/math/Matrix.h"

namespace xgl {
class Font;
}
namespace xgl::gs {
class Context;
}

namespace ui {

// What a caller fills before measuring or drawing. The operations change
// only the state of its font.
struct TextDrawParam {
    xgl::gs::Context* context = nullptr;  // where glyphs are drawn
    xgl::Font* font = nullptr;
    // The font's x and y scale are put back to it after a squeezed line.
    float scale = 1.0f;
    float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};  // RGBA 0..1 at the text's start
    float lineSpacing = 0.0f;                   // added to the height between lines
    float letterSpacing = 0.0f;                 // the font receives it truncated
    // Places a tagged block in its space; the aligned drawing ignores it.
    tpk::mt::Matrix transform = tpk::mt::kIdentityMatrix;
};

// x, y, width, height; tagged layout reads x, y and width (the text may run
// past the bottom), the aligned drawing all four.
struct TextRect {
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
};

// Flags of DrawTextAligned.
enum TextAlign : int32_t {
    kTextCenterX = 1,
    kTextCenterY = 2,
    kTextShrinkX = 4,
    kTextShrinkY = 8,
    kTextRight = 16,
};

using TagAttributes = std::map<std::u16string, std::u16string>;

// Characters that may not begin a line: closing punctuation, small kana,
// the prolonged sound mark and their full-width forms.
bool IsLineStartForbidden(char16_t c);
// Characters kept together on a line: ' ( ) -, digits, A to z, full-width
// digits. Every other character is a break opportunity by itself.
bool IsWordCharacter(char16_t c);

// Appends the pieces of text to `pieces` and returns true: for each maximal
// run of characters outside `delimiters`, the run of delimiters before it
// (when there is one beyond the previous run's own delimiter), the run
// itself, then the one delimiter that ended it (an empty piece at the end).
bool SplitKeepDelimiters(std::u16string_view text, std::u16string_view delimiters,
                         std::vector<std::u16string>& pieces);

// The length of the tag at the start of text (a "<"): up to and including
// the first ">", else the rest of the text. With attributes, fills them with
// the tag's key=value words ("%dq%" removed from values).
size_t ParseTextTag(std::u16string_view text, TagAttributes* attributes);

// The colour a tag's attributes set: the "color" value without its first
// character read as a hexadecimal number (0xRRGGBB; black when it reads as
// no number), alpha 1. False, colour untouched, without a non-empty value.
bool TagColor(const TagAttributes& attributes, float color[4]);

// (width, height, 0, 1) of the text laid out in rect's width; (0, 0, 0, 1)
// for an empty text. `tags` turns tag recognition on.
tpk::mt::Vector MeasureTaggedText(TextDrawParam& param, const TextRect& rect, const char16_t* text, bool tags);
// Draws the layout of MeasureTaggedText, line by line, each in the colour in
// force where it ends and squeezed into the width when it is wider.
void DrawTaggedText(TextDrawParam& param, const TextRect& rect, const char16_t* text, bool tags);

// The part of DrawTaggedText that does not touch the GPU: each laid-out line
// with the transform it is drawn with (translation = its origin) and its
// colour, the font's scale already set for it.
using TextLineSink = void (*)(void* user, const TextDrawParam& param, const tpk::mt::Matrix& transform,
                              const float color[4], const std::u16string& line);
void LayoutTaggedText(TextDrawParam& param, const TextRect& rect, const char16_t* text, bool tags,
                      TextLineSink sink, void* user);

// Where DrawTextAligned puts a text and at what scale.
struct TextPlacement {
    float x = 0.0f, y = 0.0f;
    float scaleX = 1.0f, scaleY = 1.0f;
    float letterSpacing = 0.0f;
    bool shrunk = false;
};
// Steps of DrawTextAligned before it draws: sets the font's letter spacing
// (and its scale when the text is shrunk) and answers the placement.
TextPlacement PlaceTextAligned(TextDrawParam& param, const TextRect& box, const char16_t* text, int32_t flags);
// One block at the box (line feeds left to the font), placed by the flags;
// the font's scale goes back to `scale` after a shrunk text.
void DrawTextAligned(TextDrawParam& param, const TextRect& box, const char16_t* text, int32_t flags);

}  // namespace ui
