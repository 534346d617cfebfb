/*
 * Shows a long tagged text in a centred window and scrolls it under fixed margins. Update changes
 * the scroll offset and Draw shifts the top of the text up by it, so the text moves while the clip
 * rectangle stays. Draw also measures the full height, and the following Update clamps the offset
 * against that value.
 */
#include "devtools/console/UiTextWindow.h"

#include <algorithm>

#include "framework/input/UiInput.h"
#include "graphics/font/Font.h"
#include "ui/framework/TaggedText.h"
#include "ui/framework/UiClip.h"
#include "ui/framework/UiResource.h"

UiTextWindow::UiTextWindow(InitParamBase& param) : UiFrame_Model(param, kWindowFile, 10.0f) {
    // A plain base record is accepted as well and leaves the text empty.
    if (const auto* own = dynamic_cast<InitParam*>(&param)) m_text = own->text;
    SetKind(kKindScreen, kSpaceMenuScaledText);
    SetRect(-kWidth / 2, -kHeight / 2, kWidth, kHeight);
    tpk::mt::Matrix transform = tpk::mt::kIdentityMatrix;
    transform.m[3][2] = -500.0f;
    SetTransform(transform);
    // Opens by growing in height, as the dialogs do.
    m_transition.duration = 0.1f;
    // Axes 0 and 2 start at full size, which leaves the growing to axis 1.
    m_transition.startScale[0] = 1.0f;
    m_transition.startScale[2] = 1.0f;
    SetTransition(&m_transition);
    EnableInput(-1);
}

void UiTextWindow::Update(const UpdateParam& param) {
    UpdateTransition(param);
    // Scrolling and cancel are taken only in this transition state; in any other one the input is
    // ignored.
    if (!param.activeInput || m_transition.state != ui::TransitionBase::kOpening) return;
    const uint32_t held = param.activeInput->anyWords[xgs::UiInput::kHeld];
    if (held & xgs::kUiDown) m_scroll += kScrollStep;
    if (held & xgs::kUiUp) m_scroll -= kScrollStep;
    const float visible = static_cast<float>(kHeight) - 2.0f * kMargin;
    // The visible height is 320 - 48 = 272, so a text of 1000 pixels scrolls from 0 to 728. A
    // shorter text, or one not measured yet (length 0), stays at 0.
    m_scroll = std::clamp(m_scroll, 0.0f, std::max(0.0f, m_contentLength - visible));
    if (param.activeInput->anyWords[xgs::UiInput::kPressed] & xgs::kUiCancel) RequestClose();
}

void UiTextWindow::Draw(xgl::gs::Context& context) {
    if (!BeginFrameDraw(context)) return;
    if (xgl::Font* font = UiResource::CurrentFont()) {
        ui::TextDrawParam text;
        text.context = &context;
        text.font = font;
        text.scale = kTextScale;
        text.lineSpacing = 4.0f;
        // The text is 600 - 48 - 24 = 528 pixels wide; the last 24 keep it clear of the scroll
        // indicator.
        const ui::TextRect area{kMargin, kMargin - m_scroll, static_cast<float>(kWidth) - 2.0f * kMargin - 24.0f,
                                0.0f};
        font->SetScale(kTextScale, kTextScale);
        // Measuring and drawing share the same parameters and area, so the measured height is that
        // of the lines drawn. Without a font the last length stays.
        m_contentLength = ui::MeasureTaggedText(text, area, m_text.c_str(), true).y;
        // The text inside the margins; the indicator beside it unclipped.
        ui::SetClipRect(context, {kMargin, kMargin, area.width, static_cast<float>(kHeight) - 2.0f * kMargin});
        font->BeginDraw(context, GetViewMatrix(), GetProjection());
        ui::DrawTaggedText(text, area, m_text.c_str(), true);
        font->EndDraw(context);
        ui::EndFrameClip(context, GetSpaceMode());
    }
    UiScrollIndicator::LayoutParam layout;
    layout.xOffset = -12.0f;
    layout.top = kMargin;
    layout.contentLength = m_contentLength;
    layout.align = 1;
    layout.bottomAdjust = -kMargin;
    UiScrollIndicator::PageLabels(&layout.topLabel, &layout.bottomLabel);
    m_indicator.Layout(this, layout);
    m_indicator.SetThumbPos(static_cast<int32_t>(m_scroll * m_indicator.GetRatio() * m_indicator.GetTrackScale()));
    m_indicator.Draw(context);
    EndFrameDraw(context);
}
