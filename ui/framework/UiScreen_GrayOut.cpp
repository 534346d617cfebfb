/*
 * Covers the screen with one translucent black quad, drawn inside the frame bracket while the
 * transition driven by Update keeps the frame visible.
 */
#include "ui/framework/UiScreen_GrayOut.h"

#include "graphics/deferred/DrawUtility.h"

UiScreen_GrayOut::UiScreen_GrayOut(InitParamBase& param) : FrameBase(param) {
    SetKind(kKindScreen, kSpaceScreen);
    const ui::ScreenSize size = ui::GetScreenSize();
    SetRect(0, 0, size.width, size.height);
    tpk::mt::Matrix pose = tpk::mt::kIdentityMatrix;
    pose.m[3][0] = 450.0f;
    m_transition.SetMatrices(&pose, &pose, &pose, 0.001f);
    SetTransition(&m_transition);
}

void UiScreen_GrayOut::Update(const UpdateParam& param) { UpdateTransition(param); }

void UiScreen_GrayOut::Draw(xgl::gs::Context& context) {
    if (!BeginFrameDraw(context)) return;
    const Rect& rect = *GetRect();
    const auto w = static_cast<float>(rect.width);
    const auto h = static_cast<float>(rect.height);
    // The order is top right, top left, bottom right, bottom left. The strip's two triangles share
    // the diagonal from (0, 0) to (w, h) and cover the rectangle without overlap; another order
    // could leave part of it unshaded.
    const float strip[4][3] = {{w, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {w, h, 0.0f}, {0.0f, h, 0.0f}};
    static constexpr float kShade[4] = {0.0f, 0.0f, 0.0f, 0.7f};
    xgl::ren::DrawUtility::DrawPositionVertices(context, tpk::mt::kIdentityMatrix, kShade,
                                                static_cast<int32_t>(pal::gpu::PrimitiveTopology::TriangleStrip),
                                                strip, 4);
    EndFrameDraw(context);
}
