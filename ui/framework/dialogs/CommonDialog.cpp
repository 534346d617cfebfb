/*
 * Measures, places and draws the framed window shared by the dialogs, and gives them their texts
 * and timer clock. A dialog's constructor passes its title and message to LayOutDialog, then uses
 * the resulting DialogLayout to place its buttons and centre its rectangle. The dialog keeps that
 * layout and hands it to DrawDialogText at drawing time, so text is not measured again there. The
 * clock function is the one piece of changeable state held here.
 */
#include "ui/framework/dialogs/CommonDialog.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "base/math/Matrix.h"
#include "base/resource/ResourceManager.h"
#include "base/text/DebugPrint.h"
#include "platform/os/Os.h"
#include "ui/framework/TaggedText.h"
#include "ui/framework/UiResource.h"

namespace ui {

namespace {

constexpr float kEdgeWidth = 3.0f;
constexpr float kTitleX = 16.0f;
constexpr float kMessageScale = 0.9f;
constexpr float kMessageLetterSpacing = 4.0f;
constexpr float kDialogZ = -800.0f;
constexpr float kOpenSeconds = 0.1f;

// Atomic, so a clock can be swapped while another thread reads it without a data race. Null stands
// for the performance counter.
std::atomic<DialogClockFunction> g_clock{nullptr};

}  // namespace

int32_t WholePixels(float value) {
    // Infinities give 0 just like NaN; they are not held at the ends of the range.
    if (!std::isfinite(value)) return 0;
    // 2147483520 is the largest float below 2^31. Clamping to it keeps the cast defined, since
    // converting a float outside the int range is undefined behaviour. -3.7 becomes -3.
    return static_cast<int32_t>(std::clamp(std::trunc(value), -2147483520.0f, 2147483520.0f));
}

void TraceForeignDialogRecord(const char* dialog) {
    tpk::DebugPrint("%s( not its creation record : a fresh one stands in )\n", dialog);
}

std::u16string DialogText(const char16_t* key) {
    tpk::res::ResourceManager* resources = tpk::res::ResourceManager::GetInstance();
    if (!resources || !key) return {};
    const char16_t* text = resources->GetText(key);
    return text ? std::u16string(text) : std::u16string();
}

void SetDialogClock(DialogClockFunction now) { g_clock.store(now); }

uint64_t DialogClockNow() {
    // Loaded once into a local, so the null test and the call see the same function even if the
    // clock is replaced in between.
    const DialogClockFunction clock = g_clock.load();
    return clock ? clock() : pal::os::QueryPerformanceCounter();
}

double DialogSecondsSince(uint64_t since) {
    const uint64_t now = DialogClockNow();
    const uint64_t frequency = pal::os::QueryPerformanceFrequency();
    // The ticks are unsigned, so without this test a clock that went back would wrap to a huge
    // time. The divisor is the performance counter's frequency even for a manual clock, which must
    // therefore count in the same ticks: at 10000000 per second, 5000000 ticks are 0.5 s.
    if (now <= since || frequency == 0) return 0.0;
    return static_cast<double>(now - since) / static_cast<double>(frequency);
}

xgl::Font::TextParam DialogMeasureParam(float letterSpacing) {
    xgl::Font::TextParam param;
    const float pixelScale = MenuTextPixelScale(GetScreenSize().height);
    param.pixelScaleX = pixelScale;
    param.pixelScaleY = pixelScale;
    param.letterSpacing = letterSpacing;
    param.wrapWidth = xgl::Font::kNoWrap;
    return param;
}

void MeasureDialogText(xgl::Font* font, const xgl::Font::TextParam& param, const std::u16string& text, float* width,
                       float* height) {
    *width = 0.0f;
    *height = 0.0f;
    if (font) font->MeasureText(text.c_str(), width, height, param, false);
}

// For a title 200 x 30 and a message 1000 wide at a maximum of 800, suppose the wrapped message is
// 60 high. The text width is then 800, the message starts at y 30 + 16 = 46, the buttons at 46 +
// 60 + 32 = 138, and the window is 864 wide and 138 + 32 + 32 = 202 high.
DialogLayout LayOutDialog(xgl::Font* font, const std::u16string& title, const std::u16string& message,
                          uint32_t maxWidth) {
    DialogLayout out;
    xgl::Font::TextParam param = DialogMeasureParam(DialogLayout::kLetterSpacing);
    MeasureDialogText(font, param, title, &out.titleWidth, &out.titleHeight);
    MeasureDialogText(font, param, message, &out.messageWidth, &out.messageHeight);
    float textWidth = std::max(out.titleWidth, out.messageWidth);
    // The second measurement replaces the message height alone, so the window makes room for the
    // wrapped lines. messageWidth keeps the unwrapped width, and the title is not measured again:
    // a long title widens the text area up to the maximum but adds no height.
    if (textWidth > static_cast<float>(maxWidth)) {
        textWidth = static_cast<float>(maxWidth);
        param.wrapWidth = maxWidth;
        float wrappedWidth = 0.0f;
        MeasureDialogText(font, param, message, &wrappedWidth, &out.messageHeight);
    }
    // Applied after the maximum, so the 300 minimum wins over a smaller maxWidth.
    out.textWidth = textWidth > DialogLayout::kMinTextWidth ? textWidth : DialogLayout::kMinTextWidth;
    out.originX = DialogLayout::kMargin;
    out.originY = out.titleHeight + DialogLayout::kGap;
    out.buttonTop = out.titleHeight + DialogLayout::kGap + out.messageHeight + DialogLayout::kMargin;
    out.windowWidth = out.textWidth + 2.0f * DialogLayout::kMargin;
    out.windowHeight = std::min(out.buttonTop + static_cast<float>(DialogLayout::kButtonHeight), DialogLayout::kMaxBody) +
                       DialogLayout::kMargin;
    return out;
}

int32_t FirstOfPairX(int32_t centre, float firstWidth) {
    // With a centre of 400 and a label 90 wide, the button counts as 125 wide and starts at 400 -
    // 125 - 16 = 259, ending at 384. The second button starts at 416.
    return centre - std::max(WholePixels(firstWidth), WholePixels(DialogLayout::kButtonMinWidth)) - DialogLayout::kButtonGap;
}

int32_t SecondOfPairX(int32_t centre) { return centre + DialogLayout::kButtonGap; }

void CentreDialogRect(FrameBase& frame, float width, float height) {
    // Position and size are truncated separately: a width of 333 gives x = -166, not -167.
    frame.SetRect(WholePixels(-width / 2.0f), WholePixels(-height / 2.0f), WholePixels(width), WholePixels(height));
}

void PlaceDialog(FrameBase& frame, float x, float y) {
    // The translation sits in the fourth row of the matrix, as it does for the title in
    // DrawDialogText.
    tpk::mt::Matrix transform = tpk::mt::kIdentityMatrix;
    transform.m[3][0] = x;
    transform.m[3][1] = y;
    transform.m[3][2] = kDialogZ;
    frame.SetTransform(transform);
}

void UnfoldDialog(FrameBase& frame, UiTransition_Scale& transition) {
    transition.duration = kOpenSeconds;
    transition.startScale[0] = 1.0f;
    transition.startScale[1] = 0.0f;
    transition.startScale[2] = 1.0f;
    // The frame is given the transition's address, so the transition has to live as long as the
    // frame uses it; the dialogs pass a member of their own.
    frame.SetTransition(&transition);
}

void DrawDialogText(xgl::gs::Context& context, const Base& frame, const DialogLayout& layout,
                    const std::u16string& title, const std::u16string& message) {
    xgl::Font* font = UiResource::CurrentFont();
    if (!font) return;
    font->SetBorder(xgl::Font::kMaterialBordered, kDialogEdgeColour, kEdgeWidth);
    font->SetLetterSpacing(DialogLayout::kLetterSpacing);
    const tpk::mt::Matrix view = frame.GetViewMatrix();
    const tpk::mt::Matrix projection = frame.GetProjection();
    if (!title.empty()) {
        font->BeginDraw(context, view, projection);
        tpk::mt::Matrix at = tpk::mt::kIdentityMatrix;
        at.m[3][0] = kTitleX;
        font->DrawText(context, &at.m[0][0], kDialogWhite, title.c_str());
        font->EndDraw(context);
    }
    font->SetScale(kMessageScale, kMessageScale);
    TextDrawParam text;
    text.context = &context;
    text.font = font;
    text.scale = kMessageScale;
    text.lineSpacing = 0.0f;
    text.letterSpacing = kMessageLetterSpacing;
    const TextRect area{layout.originX, layout.originY, layout.textWidth, layout.messageHeight};
    // The message gets its own BeginDraw and EndDraw pair, because the title's pair is skipped
    // when the title is empty.
    font->BeginDraw(context, view, projection);
    DrawTaggedText(text, area, message.c_str(), false);
    font->EndDraw(context);
    // The edge is the dialogs' own: the next user of the menu font starts plain.
    font->SetBorder(xgl::Font::kMaterialPlain, kDialogEdgeColour, 0.0f);
}

}  // namespace ui
