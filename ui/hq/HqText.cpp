/*
 * Prepares the current menu font for a run of strings and puts its border back afterwards. The
 * constructor sets border and scale before it begins the draw, Draw places strings with those
 * settings, and the destructor ends the draw before switching to the plain material.
 */
#include "ui/hq/HqText.h"

#include "graphics/font/Font.h"
#include "ui/framework/FrameBase.h"
#include "ui/framework/UiResource.h"

namespace hq {

namespace {
constexpr float kOutline[4] = {0.0f, 0.0f, 0.0f, 1.0f};
}

MenuTextScope::MenuTextScope(xgl::gs::Context& context, const ui::FrameBase& frame, float outline,
                             float letterSpacing, float scale) {
    xgl::Font* font = UiResource::CurrentFont();
    if (!font) return;
    text.context = &context;
    text.font = font;
    text.letterSpacing = letterSpacing;
    font->SetBorder(xgl::Font::kMaterialBordered, kOutline, outline);
    SetScale(scale);
    font->BeginDraw(context, frame.GetViewMatrix(), frame.GetProjection());
}

MenuTextScope::~MenuTextScope() {
    if (!text.font) return;
    text.font->EndDraw(*text.context);
    text.font->SetBorder(xgl::Font::kMaterialPlain, kOutline, 0.0f);
}

void MenuTextScope::SetScale(float scale) {
    // The scale is held both in the parameters DrawTextAligned receives and in the font, so the
    // two are changed together.
    text.scale = scale;
    if (text.font) text.font->SetScale(scale, scale);
}

void MenuTextScope::Draw(const char16_t* s, float x, float y, float width, float height, int32_t flags) {
    if (text.font) ui::DrawTextAligned(text, {x, y, width, height}, s, flags);
}

}  // namespace hq
