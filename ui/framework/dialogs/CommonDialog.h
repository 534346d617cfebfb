#pragma once
// What the common dialogs share: the callback through which a dialog answers
// its opener, the texts of the text tables they look up themselves, the
// clock their timers read, and the layout of a framed message window (title
// line, message area, the row of buttons below it) measured with the menu
// font as the message and error dialogs draw it, and that drawing.
//
// Layout (frame pixels, origin at the window's top-left corner): the text
// area is as wide as the wider of title and message, wrapped at the maximum
// width and never narrower than 300; the message starts 32 from the left
// and 16 below the title; the buttons 32 below the message; the window is
// the text area plus 32 on each side, and its height the buttons' bottom
// plus 32, with the part above the last 32 capped at 800 (a longer text runs
// past the window's bottom edge, unclipped by the layout).
//
// Threads: the layout, the texts and the clock on the main thread (measuring
// takes the font's lock); DrawDialogText on the render thread inside the
// dialog's Draw. Nothing here is owned beyond the call.
#include <cstdint>
#include <functional>
#include <string>

#include "graphics/font/Font.h"
#include "ui/framework/FrameBase.h"
#include "ui/framework/UiTransition.h"

namespace xgl::gs {
class Context;
}

namespace ui {

// The corner scale of the dialogs' window model, and their text's colour and
// edge colour.
inline constexpr float kDialogCornerScale = 10.0f;
inline constexpr float kDialogWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr float kDialogEdgeColour[4] = {0.0f, 0.0f, 0.0f, 1.0f};

// Called once with the dialog's answer (a result record valid only during
// the call) and the opener's context. Main thread, inside the dialog's
// Update or, for dialogs that answer at once, inside their creation.
using DialogCallback = std::function<void(const Base::CommonCallbackResult& result, void* context)>;

void TraceForeignDialogRecord(const char* dialog);
// The dialog's own record in the creation record it was handed; a record of
// another class is traced under the dialog's name and a fresh record stands
// in (a window with empty texts, no answer slot, no callback).
template <typename Param>
const Param& DialogRecordOf(xgs::ui::ObjectInitParamBase& param, const char* dialog) {
    if (const auto* own = dynamic_cast<const Param*>(&param)) return *own;
    TraceForeignDialogRecord(dialog);
    static const Param kFresh;
    return kFresh;
}

// The text of a key in the current language's tables; empty when the key is
// missing or no tables are loaded. Copied: a later change of language
// cannot pull it away.
std::u16string DialogText(const char16_t* key);

// The dialogs' clock: performance-counter ticks, or a test's manual clock.
using DialogClockFunction = uint64_t (*)();
// Null restores the performance counter.
void SetDialogClock(DialogClockFunction now);
uint64_t DialogClockNow();
// Seconds from `since` to now (0 when the clock went back).
double DialogSecondsSince(uint64_t since);

// The menu font's measuring state as the dialogs draw: scale 1, the text
// pixel scale of space mode 2 for the current screen, no wrap, the letter
// spacing given. Measuring through a copy leaves the shared font untouched.
xgl::Font::TextParam DialogMeasureParam(float letterSpacing);
// Width and height of text under that state; (0, 0) without a font.
void MeasureDialogText(xgl::Font* font, const xgl::Font::TextParam& param, const std::u16string& text, float* width,
                       float* height);

// The message and error dialogs' window.
struct DialogLayout {
    static constexpr float kMinTextWidth = 300.0f;
    static constexpr float kMargin = 32.0f;
    static constexpr float kGap = 16.0f;
    static constexpr float kMaxBody = 800.0f;
    static constexpr float kLetterSpacing = 3.0f;
    static constexpr int32_t kButtonHeight = 32;
    static constexpr int32_t kButtonGap = 16;
    static constexpr float kButtonMinWidth = 125.0f;

    float titleWidth = 0.0f, titleHeight = 0.0f;
    float messageWidth = 0.0f, messageHeight = 0.0f;
    float textWidth = kMinTextWidth;  // the message area's width
    float originX = kMargin, originY = 0.0f;
    float buttonTop = 0.0f;
    float windowWidth = 0.0f, windowHeight = 0.0f;
};
DialogLayout LayOutDialog(xgl::Font* font, const std::u16string& title, const std::u16string& message,
                          uint32_t maxWidth);

// The x of the two buttons of a pair around `centre`: the first button's
// drawn right edge (it is drawn at least 125 wide) 16 left of it, the second
// button's left edge 16 right of it.
int32_t FirstOfPairX(int32_t centre, float firstWidth);
int32_t SecondOfPairX(int32_t centre);

// A size or place in whole pixels, truncated toward zero; what no int holds
// is held at the ends of the range (0 for what is no number).
int32_t WholePixels(float value);

// The frame rectangle of a window centred on the frame's origin:
// (trunc(-width / 2), trunc(-height / 2), trunc(width), trunc(height)).
void CentreDialogRect(FrameBase& frame, float width, float height);
// Identity rotation, translation (x, y, -800): where the dialogs sit.
void PlaceDialog(FrameBase& frame, float x, float y);

// Attaches the dialogs' opening and closing: the window unfolds from no
// height to its full size in 0.1 s, and folds back when it closes.
void UnfoldDialog(FrameBase& frame, UiTransition_Scale& transition);

// Render thread, between BeginFrameDraw and EndFrameDraw: the title at (16,
// 0) when it is not empty, then the message laid out by the tagged-text
// drawer (tags off) at scale 0.9 with letter spacing 4 in the layout's
// message area; both white with a black edge 3 wide. The font's edge is put
// back to plain afterwards.
void DrawDialogText(xgl::gs::Context& context, const Base& frame, const DialogLayout& layout,
                    const std::u16string& title, const std::u16string& message);

}  // namespace ui
