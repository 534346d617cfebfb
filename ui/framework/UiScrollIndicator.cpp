/*
 * Lays out and draws a scroll track, its thumb and two labelled icons against a frame. Layout must
 * come first: it decides whether anything shows, shrinks the track to make room for the icons and
 * stores the ratio and scale the owner needs to turn a scroll position into SetThumbPos. Draw then
 * works only from those stored values, asking GetIcon for the quads and handing the names to
 * DrawLabel. The icon texture's size feeds both the room Layout reserves and the quads GetIcon
 * builds, so the two have to stay in step.
 */
#include "ui/framework/UiScrollIndicator.h"

#include <cmath>

#include "base/text/DebugPrint.h"
#include "graphics/deferred/DrawUtility.h"
#include "graphics/device/Device.h"
#include "graphics/font/Font.h"
#include "graphics/render/Context.h"
#include "ui/framework/ControlDescription.h"
#include "ui/framework/FrameBase.h"
#include "ui/framework/UiFrame_HeaderModel.h"
#include "ui/framework/UiResource.h"

namespace {

namespace gpu = pal::gpu;

// The position in this table is the label number, so the key names have to start at
// kFirstKeyLabel; GetIcon picks the icon's form by that border.
constexpr const char16_t* kLabels[UiScrollIndicator::kLabelCount] = {u"RB",   u"RT",   u"LB",   u"LT",
                                                                       u"PgUp", u"PgDn", u"Home", u"End"};
constexpr float kTrackGreen[4] = {0.0f, 1.0f, 0.0f, 1.0f};
constexpr float kIconWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr float kLabelEdge[4] = {0.0f, 0.0f, 0.0f, 1.0f};
// Room between the icons and the visible area.
constexpr float kIconGap = 2.0f;

// Whole pixels, truncated; not a number gives 0 and values past any screen
// stop there.
int32_t WholePixels(float value) {
    constexpr float kLimit = 1.0e8f;
    if (!(value == value)) return 0;
    if (value > kLimit) return static_cast<int32_t>(kLimit);
    if (value < -kLimit) return -static_cast<int32_t>(kLimit);
    return static_cast<int32_t>(value);
}

// Turns an out-of-range label into -1, so the code after Layout has one value to test for none.
int32_t CheckedLabel(int32_t label, const char* which) {
    if (label >= -1 && label < UiScrollIndicator::kLabelCount) return label;
    tpk::DebugPrint("UiScrollIndicator::Layout( %s label %d : none )\n", which, label);
    return -1;
}

}  // namespace

UiScrollIndicator::UiScrollIndicator() {
    if (!xgl::gs::Device::Get().IsCreated()) {
        tpk::DebugPrint("UiScrollIndicator( no device : icons not drawn )\n");
        return;
    }
    if (!m_texture.Load(tpk::fs::PathKey(kIconTexture)))
        tpk::DebugPrint(u"UiScrollIndicator( icons not loaded : %ls)\n", kIconTexture);
    if (!ui::CreateIconSampler(m_sampler)) tpk::DebugPrint("UiScrollIndicator( no icon sampler )\n");
}

// Gives an empty string and not null for a label of none, which lets Draw test the first character
// without a null check.
const char16_t* UiScrollIndicator::LabelText(int32_t label) {
    return label >= 0 && label < kLabelCount ? kLabels[label] : u"";
}

void UiScrollIndicator::PageLabels(int32_t* top, int32_t* bottom) {
    const bool pad = UiPadPrompts != 0;
    if (top) *top = pad ? 0 : 4;
    if (bottom) *bottom = pad ? 1 : 5;
}

// Room for one icon along the track: its drawn height, two thirds of the texture's, plus kIconGap
// on the track side and 2 pixels on the far side. A texture 48 high gives 32 + 4 = 36.
float UiScrollIndicator::IconSize() const { return static_cast<float>(m_texture.Height()) * 2.0f / 3.0f + 4.0f; }

// Every parameter is copied again on each call, which the code below depends on: it shifts m_top
// and m_bottomAdjust by the icon room, and without the fresh copy the shifts would add up from
// call to call. When it returns early, the track, thumb and ratios keep the values of the previous
// layout.
void UiScrollIndicator::Layout(const ui::FrameBase* frame, const LayoutParam& param) {
    m_frame = frame;
    m_barWidth = param.barWidth;
    m_xOffset = param.xOffset;
    m_top = param.top;
    m_contentLength = param.contentLength;
    m_align = param.align;
    m_bottomAdjust = param.bottomAdjust;
    m_topLabel = CheckedLabel(param.topLabel, "top");
    m_bottomLabel = CheckedLabel(param.bottomLabel, "bottom");
    m_sides = param.sides;
    if (!frame) {
        tpk::DebugPrint("UiScrollIndicator::Layout( no frame : nothing shown )\n");
        m_visible = 0;
        return;
    }
    const ui::FrameBase::Rect& rect = *frame->GetRect();
    // A frame 400 high with top 20 and bottomAdjust -30 shows 350 pixels, from 20 to 370.
    const float visibleLength = static_cast<float>(rect.height) - m_top + m_bottomAdjust;
    // Also a content length that is no number: nothing to scroll.
    if (!(visibleLength < m_contentLength)) {
        m_visible = 0;
        return;
    }
    m_visible = 1;
    const float iconSize = IconSize();
    float trackLength = visibleLength;
    // Continuing that example with 36 pixels per icon and both labels set, m_top becomes 56,
    // m_bottomAdjust -66 and the track 278 long, ending at 334.
    if (m_topLabel != -1) {
        m_top += static_cast<float>(WholePixels(iconSize));
        trackLength -= iconSize;
    }
    if (m_bottomLabel != -1) {
        m_bottomAdjust -= static_cast<float>(WholePixels(iconSize));
        trackLength -= iconSize;
    }
    const float left = m_align == 1 ? static_cast<float>(rect.width - m_barWidth) : 0.0f;
    m_thumb.x = m_track.x = WholePixels(left + m_xOffset);
    m_thumb.y = 0;
    m_thumb.width = m_track.width = m_barWidth;
    m_track.y = WholePixels(m_top);
    m_track.height = WholePixels(trackLength);
    // The ratio uses the full visible length, and m_trackScale then fits it to the shortened
    // track. For content 700 long the ratio is 0.5 and the thumb 139; the last scroll position,
    // 350, maps to 350 x 0.5 x 278 / 350 = 139, so the thumb ends at the track's 278.
    m_ratio = visibleLength / m_contentLength;
    m_trackScale = visibleLength > 0.0f ? static_cast<float>(m_track.height) / visibleLength : 0.0f;
    m_thumb.height = WholePixels(m_ratio * static_cast<float>(m_track.height));
}

UiScrollIndicator::IconQuad UiScrollIndicator::GetIcon(bool top) const {
    IconQuad icon;
    const int32_t label = top ? m_topLabel : m_bottomLabel;
    if (label == -1 || !m_frame) return icon;
    const auto texWidth = static_cast<float>(m_texture.Width());
    const auto texHeight = static_cast<float>(m_texture.Height());
    // Both icons take the key form when the top one names a key.
    icon.key = m_topLabel >= kFirstKeyLabel;
    // The pad icon is a quarter of the texture, drawn at two thirds of its size. For the key icon
    // the texture width cancels out, leaving 72 x 2 / 3 = 48 pixels; the tests for a width above 0
    // prevent a division by zero.
    const float padWidth = texWidth * 2.0f / 3.0f / 4.0f;
    icon.width = icon.key && texWidth > 0.0f ? padWidth * kKeyIconTexels * 4.0f / texWidth : padWidth;
    icon.height = texHeight * 2.0f / 3.0f;
    icon.u0 = icon.key ? 0.25f : 0.0f;
    icon.u1 = icon.key ? 0.25f + (texWidth > 0.0f ? kKeyIconTexels / texWidth : 0.0f) : 0.25f;
    const float middle = static_cast<float>(m_track.x) + static_cast<float>(m_track.width) / 2.0f;
    icon.x = middle - icon.width / 2.0f;
    // Layout has already moved m_top and m_bottomAdjust inwards, so both icons land in the
    // reserved room: in the example above, the top one spans 22 to 54 and the bottom one 336 to
    // 368.
    icon.y = top ? m_top - kIconGap - icon.height
                 : static_cast<float>(m_frame->GetRect()->height) + m_bottomAdjust + kIconGap;
    return icon;
}

void UiScrollIndicator::Draw(xgl::gs::Context& context) {
    // m_visible starts at 1, so the frame test is what stops an indicator that was never laid out.
    if (!m_visible || !m_frame) return;
    using xgl::ren::DrawUtility;
    const auto x = static_cast<float>(m_track.x), y = static_cast<float>(m_track.y);
    const auto w = static_cast<float>(m_track.width), h = static_cast<float>(m_track.height);
    // Room for four edges of two points each; count tells how many were filled, which is 4 when
    // both sides are switched off.
    float lines[8][3];
    uint32_t count = 0;
    const auto edge = [&](float x0, float y0, float x1, float y1) {
        lines[count][0] = x0, lines[count][1] = y0, lines[count][2] = 0.0f;
        lines[count + 1][0] = x1, lines[count + 1][1] = y1, lines[count + 1][2] = 0.0f;
        count += 2;
    };
    edge(x - 1.0f, y, x + w + 1.0f, y);
    if (m_sides & 2) edge(x + w, y, x + w, y + h);
    edge(x - 1.0f, y + h, x + w + 1.0f, y + h);
    if (m_sides & 1) edge(x, y, x, y + h);
    DrawUtility::DrawPositionVertices(context, tpk::mt::kIdentityMatrix, kTrackGreen,
                                      static_cast<int32_t>(gpu::PrimitiveTopology::LineList), lines, count);

    DrawUtility::SetStates(0, 1, 0);
    // Half a pixel is taken off each side: a thumb 15 wide at x 0 runs from 0.5 to 14.5.
    const float left = static_cast<float>(m_thumb.x) + 0.5f;
    const float right = left + static_cast<float>(m_thumb.width) - 1.0f;
    const float top = static_cast<float>(m_thumbPos) + m_top;
    // The extra 2 pixels keep the thumb visible even when its length was truncated to 0.
    const float bottom = top + static_cast<float>(m_thumb.height) + 2.0f;
    const float thumb[4][3] = {{right, top, 0.0f}, {left, top, 0.0f}, {right, bottom, 0.0f}, {left, bottom, 0.0f}};
    DrawUtility::DrawPositionVertices(context, tpk::mt::kIdentityMatrix, kTrackGreen,
                                      static_cast<int32_t>(gpu::PrimitiveTopology::TriangleStrip), thumb, 4);

    const IconQuad icons[2] = {GetIcon(true), GetIcon(false)};
    const char16_t* labels[2] = {GetLabel(true), GetLabel(false)};
    if (m_texture.Handle()) {
        DrawUtility::SetColorTexture(context, m_sampler, m_texture);
        for (const IconQuad& icon : icons) {
            // GetIcon answers a label of none with a zero quad, which is skipped here.
            if (icon.width <= 0.0f) continue;
            const float quad[4][5] = {{icon.x + icon.width, icon.y, 0.0f, icon.u1, 0.0f},
                                      {icon.x, icon.y, 0.0f, icon.u0, 0.0f},
                                      {icon.x + icon.width, icon.y + icon.height, 0.0f, icon.u1, 1.0f},
                                      {icon.x, icon.y + icon.height, 0.0f, icon.u0, 1.0f}};
            DrawUtility::DrawTexturedVertices(context, tpk::mt::kIdentityMatrix, kIconWhite,
                                              static_cast<int32_t>(gpu::PrimitiveTopology::TriangleStrip), quad, 4);
        }
    }
    // Names come after both icons so that they lie on top, and outside the texture test so that
    // they still show without the icons.
    for (int i = 0; i < 2; ++i) {
        if (*labels[i]) DrawLabel(context, icons[i], labels[i]);
    }
}

void UiScrollIndicator::DrawLabel(xgl::gs::Context& context, const IconQuad& icon, const char16_t* text) const {
    xgl::Font* font = UiResource::CurrentFont();
    if (!font) return;
    font->BeginDraw(context, m_frame->GetViewMatrix(), m_frame->GetProjection());
    font->SetBorder(xgl::Font::kMaterialBordered, kLabelEdge, icon.key ? 2.0f : 2.5f);
    font->SetLetterSpacing(icon.key ? 2.0f : 5.0f);
    const float scale = icon.key ? 0.4f : 0.5f;
    font->SetScale(scale, scale);
    // Measured after spacing and scale are set, because the centring below takes w and h as the
    // size of the text as drawn.
    float w = 0.0f, h = 0.0f;
    font->MeasureText(text, &w, &h, font->MeasureParam(), false);
    tpk::mt::Matrix at = tpk::mt::kIdentityMatrix;
    at.m[3][0] = icon.x + icon.width / 2.0f - w / 2.0f;
    at.m[3][1] = icon.y + icon.height / 2.0f - h / 2.0f;
    font->DrawText(context, &at.m[0][0], kIconWhite, text);
    font->EndDraw(context);
    // The font is the shared current one, so border, spacing and scale are put back to plain
    // values for whoever draws next.
    font->SetBorder(xgl::Font::kMaterialPlain, kLabelEdge, 0.0f);
    font->SetLetterSpacing(0.0f);
    font->SetScale(1.0f, 1.0f);
}
