/*
 * Works out a scroll bar's geometry once and afterwards only moves its thumb. The constructor sets
 * the rectangle, pose and transition and derives visibility, ratio and thumb length from the
 * content length. Update turns the watched frame's scroll offset into a thumb offset with that
 * same ratio, and Draw paints what these two left behind. A content length that changes later is
 * not picked up.
 */
#include "ui/framework/UiScrollBar_Frame.h"

#include <cmath>

#include "base/text/DebugPrint.h"
#include "graphics/deferred/DrawUtility.h"

namespace {

namespace gpu = pal::gpu;

// Whole pixels of a float, truncated; not a number gives 0 and values past
// what any screen needs stop there.
int32_t Pixels(float value) {
    // Both limits fit an int32_t, which matters because converting a float outside the integer's
    // range is undefined in C++.
    constexpr float kLimit = 1.0e8f;
    if (!(value == value)) return 0;
    if (value > kLimit) return static_cast<int32_t>(kLimit);
    if (value < -kLimit) return -static_cast<int32_t>(kLimit);
    return static_cast<int32_t>(value);
}

}  // namespace

UiScrollBar_Frame::UiScrollBar_Frame(InitParamBase& param) : FrameBase(param) {
    SetKind(kKindScreen, kSpaceMenuScaledText);
    InitParam fallback;
    // A parameter object of another type makes the cast give null, and the defaults in fallback
    // then yield a hidden bar of zero size.
    const auto* own = dynamic_cast<InitParam*>(&param);
    const InitParam& p = own ? *own : fallback;
    SetRect(Pixels(p.x), Pixels(p.y), Pixels(p.width), Pixels(p.height));
    tpk::mt::Matrix transform = tpk::mt::kIdentityMatrix;
    const float c = std::cos(p.angle);
    const float s = std::sin(p.angle);
    transform.SetRow(0, {c, 0.0f, -s, 0.0f});
    transform.SetRow(2, {s, 0.0f, c, 0.0f});
    transform.SetRow(3, {p.translation[0], p.translation[1], p.translation[2], p.translation[3]});
    SetTransform(transform);
    m_transition.SetMatrices(nullptr, nullptr, nullptr, 0.1f);
    SetTransition(&m_transition);
    DisableInput();
    if (p.frame) m_frame = p.frame->GetWeakSelf();

    const Rect& rect = *GetRect();
    const auto height = static_cast<float>(rect.height);
    m_contentLength = p.contentLength;
    // The comparison is negated so that a NaN, which is never greater than 0, lands here along
    // with zero and negative lengths.
    if (!(m_contentLength > 0.0f) || !std::isfinite(m_contentLength)) {
        tpk::DebugPrint("UiScrollBar_Frame( content length %g : taken as fitting )\n",
                        static_cast<double>(m_contentLength));
        m_contentLength = 0.0f;
    }
    m_visible = m_contentLength > height ? 1 : 0;
    m_ratio = m_contentLength > 0.0f ? height / m_contentLength : 1.0f;
    m_thumbWidth = rect.width;
    // With a height of 300 and a content length of 1200 the ratio is 0.25 and the thumb 75 long;
    // the last scroll offset, 900, puts it at 225, so it ends at 300.
    m_thumbLength = Pixels(m_ratio * height);
}

void UiScrollBar_Frame::Update(const UpdateParam& param) {
    UpdateTransition(param);
    if (auto frame = xgs::ui::LockAs<ui::FrameBase>(m_frame))
        m_thumbOffset = Pixels(static_cast<float>(frame->GetScrollOffset()[1]) * m_ratio);
}

void UiScrollBar_Frame::Draw(xgl::gs::Context& context) {
    if (!BeginFrameDraw(context)) return;
    if (m_visible) {
        const Rect& rect = *GetRect();
        const auto w = static_cast<float>(rect.width);
        const auto h = static_cast<float>(rect.height);
        static constexpr float kGreen[4] = {0.0f, 1.0f, 0.0f, 1.0f};
        // The fifth point repeats the first, since a line strip does not close itself.
        const float outline[5][3] = {{0.0f, 0.0f, 0.0f}, {w, 0.0f, 0.0f}, {w, h, 0.0f}, {0.0f, h, 0.0f},
                                     {0.0f, 0.0f, 0.0f}};
        xgl::ren::DrawUtility::DrawPositionVertices(context, tpk::mt::kIdentityMatrix, kGreen,
                                                    static_cast<int32_t>(gpu::PrimitiveTopology::LineStrip), outline,
                                                    5);
        const auto left = static_cast<float>(m_thumbX);
        const auto right = static_cast<float>(m_thumbX + m_thumbWidth);
        const auto top = static_cast<float>(m_thumbY + m_thumbOffset);
        const auto bottom = static_cast<float>(m_thumbY + m_thumbOffset + m_thumbLength);
        const float thumb[4][3] = {{right, top, 0.0f}, {left, top, 0.0f}, {right, bottom, 0.0f},
                                   {left, bottom, 0.0f}};
        xgl::ren::DrawUtility::DrawPositionVertices(context, tpk::mt::kIdentityMatrix, kGreen,
                                                    static_cast<int32_t>(gpu::PrimitiveTopology::TriangleStrip),
                                                    thumb, 4);
    }
    // Reached for a hidden bar too, so that a successful BeginFrameDraw is paired with this call.
    EndFrameDraw(context);
}
