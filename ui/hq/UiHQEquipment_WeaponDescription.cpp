/*
 * Scrolls and paints the weapon text panel. Show replaces the texts and rewinds; Update moves the
 * slide and turns the player's bindings into m_scroll. Draw places the body and the rule by that
 * offset, then measures the text it has just laid out, and SetTextHeight turns the height into the
 * limit ScrollBy clamps to. The limit therefore follows a change of text one draw later, and stays
 * at its last value while nothing is drawn or no font is current.
 */
#include "ui/hq/UiHQEquipment_WeaponDescription.h"

#include <algorithm>

#include "base/text/Format.h"
#include "framework/input/InputListener.h"
#include "framework/input/InputSettings.h"
#include "framework/input/UiInput.h"
#include "graphics/deferred/DrawUtility.h"
#include "graphics/font/Font.h"
#include "platform/gpu/Gpu.h"
#include "ui/framework/TaggedText.h"
#include "ui/framework/UiClip.h"
#include "ui/framework/UiResource.h"
#include "ui/hq/HqCommon.h"
#include "ui/hq/HqEquipment.h"

namespace {

constexpr float kDescTitleBar[4] = {0.0f, 0.5f, 1.0f, 0.7f};
constexpr float kDescGreen[4] = {0.0f, 1.0f, 0.0f, 1.0f};
constexpr float kDescBlack[4] = {0.0f, 0.0f, 0.0f, 1.0f};

const xgs::controller::InputBinding* DescBinding(const xgs::UiInput::DeviceSet& set, const char16_t* name) {
    return xgs::UiInput::FindBinding(set, name);
}
bool DescHeld(const xgs::UiInput::DeviceSet& set, const char16_t* name) {
    const xgs::controller::InputBinding* binding = DescBinding(set, name);
    return binding && binding->held;
}
// A binding the set lacks reads as 0, so the scroll sums need no check of their own.
float DescValue(const xgs::UiInput::DeviceSet& set, const char16_t* name) {
    const xgs::controller::InputBinding* binding = DescBinding(set, name);
    return binding ? binding->value : 0.0f;
}

// Takes frame pixels and is cut by whatever clip is current, so its place in Draw decides whether
// a line can be clipped.
void DescLine(xgl::gs::Context& context, const float (&colour)[4], float x0, float y0, float x1, float y1) {
    const float points[2][3] = {{x0, y0, 0.0f}, {x1, y1, 0.0f}};
    xgl::ren::DrawUtility::DrawPositionVertices(context, tpk::mt::kIdentityMatrix, colour,
                                                static_cast<int32_t>(pal::gpu::PrimitiveTopology::LineList), points, 2);
}

}  // namespace

UiHQEquipment_WeaponDescription::UiHQEquipment_WeaponDescription(InitParamBase& param)
    : UiFrame_Model(param, hq::kWindowFile, hq::kWindowBorder) {
    // A parameter block of another type leaves the player at 0.
    if (auto* own = dynamic_cast<InitParam*>(&param)) m_player = own->player;
    hq::PlaceFrame(*this, -500, -150, 1000, 346, 0.0f, -200.0f, 160.0f);
    hq::AttachSlide(*this, m_transition, 0.0f, 400.0f, 0);
    // Reads its player's scroll keys without taking them from the grid.
    EnableInput(m_player, xgs::controller::InputListener::kBlockable);
}

void UiHQEquipment_WeaponDescription::Show(const std::u16string& name, const std::u16string& description,
                                           int32_t level) {
    m_name = name;
    m_text = description;
    m_level = level;
    m_scroll = 0.0f;
}

// A moving wheel shuts out keys and triggers for that frame. Otherwise a held key counts as a
// fully pressed trigger: a trigger at 0.5 moves 1.5 pixels, Page Down 3, and down and up together
// cancel. The steps are per call, not scaled by elapsed time.
void UiHQEquipment_WeaponDescription::ScrollBy(const xgs::UiInput& input) {
    const xgs::UiInput::DeviceSet& set = input.GetPadBindings(m_player);
    if (DescHeld(set, u"MouseWheel")) {
        m_scroll -= kWheelStep * DescValue(set, u"MouseMoveZ");
    } else {
        const float down = DescHeld(set, u"KeyPageDown") ? 1.0f : DescValue(set, u"RightTrigger");
        const float up = DescHeld(set, u"KeyPageUp") ? 1.0f : DescValue(set, u"RB");
        m_scroll += kScrollStep * down - kScrollStep * up;
    }
    // Runs without input too, which pulls the offset back when the limit has shrunk.
    m_scroll = std::clamp(m_scroll, 0.0f, m_maxScroll);
}

// With a frame 346 high, 314 pixels lie below the title: a text of 500 gives 500 - 346 + 32 = 186,
// one of 300 gives -14 and so 0.
void UiHQEquipment_WeaponDescription::SetTextHeight(float height) {
    m_textHeight = height;
    m_maxScroll = std::max(0.0f, height - static_cast<float>(GetRect()->height) + kTitleHeight);
}

// The half line sets the rule in the middle of the line after the paragraph. For a line height of
// 40, two paragraph lines and no scroll: 32 + 2 * 28 + 14 = 102.
float UiHQEquipment_WeaponDescription::RuleY(float lineHeight) const {
    const float line = lineHeight * kTextScale;
    return kTitleHeight - m_scroll + static_cast<float>(hq::FirstParagraphLines(m_text)) * line + line * 0.5f;
}

void UiHQEquipment_WeaponDescription::Update(const UpdateParam& param) {
    UpdateTransition(param);
    if (hq::ReadsInput(*this, param)) ScrollBy(*param.activeInput);
}

void UiHQEquipment_WeaponDescription::Draw(xgl::gs::Context& context) {
    if (!BeginFrameDraw(context)) return;
    const float w = static_cast<float>(GetRect()->width), h = static_cast<float>(GetRect()->height);
    const float bar[4][3] = {{0.0f, 0.0f, 0.0f}, {w, 0.0f, 0.0f}, {0.0f, kTitleHeight, 0.0f}, {w, kTitleHeight, 0.0f}};
    xgl::ren::DrawUtility::DrawPositionVertices(context, tpk::mt::kIdentityMatrix, kDescTitleBar,
                                                static_cast<int32_t>(pal::gpu::PrimitiveTopology::TriangleStrip), bar, 4);
    xgl::Font* font = UiResource::CurrentFont();
    if (font) {
        font->SetBorder(xgl::Font::kMaterialBordered, kDescBlack, 3.0f);
        font->SetScale(0.8f, 0.8f);
        ui::TextDrawParam title;
        title.context = &context;
        title.font = font;
        title.scale = 0.8f;
        title.letterSpacing = 3.0f;
        font->BeginDraw(context, GetViewMatrix(), GetProjection());
        ui::DrawTextAligned(title, {10.0f, 3.0f, 3000.0f, 2000.0f}, m_name.c_str(), 0);
        // The caption and the level end at fixed distances from the right
        // edge: each is placed by its own width.
        const std::u16string caption = hq::Text(u"EquipSel_WeaponLevel") + u":";
        const std::u16string level = tpk::FormatWideString(u"%d", m_level);
        // In a frame 1000 wide the caption ends at 932 and the level at 985, which leaves 53
        // pixels for the digits.
        ui::DrawTextAligned(title, {0.0f, 3.0f, w - 48.0f - 20.0f, 2000.0f}, caption.c_str(), ui::kTextRight);
        ui::DrawTextAligned(title, {0.0f, 3.0f, w - 15.0f, 2000.0f}, level.c_str(), ui::kTextRight);
        font->EndDraw(context);
    }
    DescLine(context, kDescGreen, 0.0f, kTitleHeight, w, kTitleHeight);

    // Set only after the title and its line are drawn; it keeps scrolled text from running over
    // them.
    ui::SetClipRect(context, {0.0f, kTitleHeight, w + 10.0f, h - kTitleHeight});
    float lineHeight = 0.0f;
    if (font) {
        font->SetBorder(xgl::Font::kMaterialBordered, kDescBlack, 0.0f);
        font->SetScale(kTextScale, kTextScale);
        ui::TextDrawParam body;
        body.context = &context;
        body.font = font;
        body.scale = kTextScale;
        body.letterSpacing = 0.0f;
        const ui::TextRect area{25.0f, kTitleHeight - m_scroll, w - 50.0f, h};
        font->BeginDraw(context, GetViewMatrix(), GetProjection());
        ui::DrawTaggedText(body, area, m_text.c_str(), true);
        font->EndDraw(context);
        // Uses the same area and scale as the draw above, so the height matches the wrapping on
        // screen.
        SetTextHeight(ui::MeasureTaggedText(body, area, m_text.c_str(), true).y);
        font->SetBorder(xgl::Font::kMaterialPlain, kDescBlack, 0.0f);
        lineHeight = font->LineHeight();
    }
    // Without a font the line height is 0 and the rule falls on the title's edge, less the scroll.
    const float ruleY = RuleY(lineHeight);
    DescLine(context, kDescGreen, 32.0f, ruleY, w - 32.0f, ruleY);
    ui::EndFrameClip(context, GetSpaceMode());

    UiScrollIndicator::LayoutParam layout;
    layout.barWidth = 15;
    layout.xOffset = 0.0f;
    layout.top = kTitleHeight;
    // Equals the text height once the text overflows (346 + 186 - 32 = 500), else the visible 314.
    layout.contentLength = h + m_maxScroll - kTitleHeight;
    layout.align = 1;
    layout.bottomAdjust = 0.0f;
    const bool keys = m_player == 0 && !xgs::controller::UsePadScheme;
    layout.topLabel = keys ? 4 : 0;
    layout.bottomLabel = keys ? 5 : 1;
    layout.sides = 3;
    m_indicator.Layout(this, layout);
    // The ratio and track scale come from the Layout call just made, so the thumb is placed after
    // it.
    if (m_indicator.IsVisible())
        m_indicator.SetThumbPos(static_cast<int32_t>(m_scroll * m_indicator.GetRatio() * m_indicator.GetTrackScale()));
    m_indicator.Draw(context);
    EndFrameDraw(context);
}
