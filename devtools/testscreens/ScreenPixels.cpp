/*
 * Maps one drawing unit to one display pixel and sends flat vertices and console text through the
 * renderer. The camera and draw states are set by static calls, not kept per window, so
 * BeginScreenPixels has to come before the rectangle functions, which set no state of their own.
 */
#include "devtools/testscreens/ScreenPixels.h"

#include "framework/debug/DebugSystem.h"
#include "graphics/deferred/DeferredRenderSystem.h"
#include "graphics/deferred/DrawUtility.h"
#include "graphics/font/Font.h"
#include "graphics/render/Context.h"
#include "platform/gpu/GpuTypes.h"
#include "ui/framework/Base.h"

namespace testscreens {

void BeginScreenPixels() {
    // The size is read on every call, so a changed display size takes effect the next time a
    // screen begins drawing.
    const ui::ScreenSize size = ui::GetScreenSize();
    tpk::mt::Matrix projection;
    tpk::mt::Matrix::OrthographicOffCenter(projection, 0.0f, 0.0f, static_cast<float>(size.width),
                                           static_cast<float>(size.height), 0.0f, 1.0f);
    xgl::ren::DeferredRenderSystem::SetCamera(tpk::mt::kIdentityMatrix, projection);
    // What the frame drew before (its depth, its culled faces) must neither
    // hide nor cull a flat window.
    xgl::ren::DrawUtility::SetStates(0, 1, 0);
    xgl::ren::DrawUtility::SetDepthTest(0);
}

void FillScreenRect(xgl::gs::Context& context, float left, float top, float right, float bottom,
                    const float (&colour)[4]) {
    // The corners zigzag so that the strip's two triangles share the diagonal from left top to
    // right bottom. Listed around the edge instead, they would overlap and leave part of the
    // rectangle unfilled.
    const float strip[4][3] = {{right, top, 0.0f}, {left, top, 0.0f}, {right, bottom, 0.0f}, {left, bottom, 0.0f}};
    xgl::ren::DrawUtility::DrawPositionVertices(context, tpk::mt::kIdentityMatrix, colour,
                                                static_cast<int32_t>(pal::gpu::PrimitiveTopology::TriangleStrip),
                                                strip, 4);
}

void OutlineScreenRect(xgl::gs::Context& context, float left, float top, float right, float bottom,
                       const float (&colour)[4]) {
    // A line strip does not close itself: the repeated first corner draws the left edge.
    const float outline[5][3] = {
        {left, top, 0.0f}, {right, top, 0.0f}, {right, bottom, 0.0f}, {left, bottom, 0.0f}, {left, top, 0.0f}};
    xgl::ren::DrawUtility::DrawPositionVertices(context, tpk::mt::kIdentityMatrix, colour,
                                                static_cast<int32_t>(pal::gpu::PrimitiveTopology::LineStrip),
                                                outline, 5);
}

void DrawConsoleLines(xgl::gs::Context& context, const std::vector<ScreenLine>& lines) {
    xgs::debug::System* console = xgs::debug::System::GetInstance();
    xgl::Font* font = console ? console->GetFont() : nullptr;
    // Leaves before BeginDraw, so the font's begin and end calls stay paired.
    if (!font) return;
    static constexpr float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    static constexpr float kMagenta[4] = {1.0f, 0.0f, 1.0f, 1.0f};
    font->BeginDraw(context);
    font->SetDrawScale(1.0f, 1.0f);
    for (const ScreenLine& line : lines) {
        // Skipping an empty line moves no other, as each carries its own position.
        if (line.text.empty()) continue;
        tpk::mt::Matrix at = tpk::mt::kIdentityMatrix;
        at.m[3][0] = line.x;
        at.m[3][1] = line.y;
        font->DrawText(context, &at.m[0][0], line.highlighted ? kMagenta : kWhite, line.text.c_str());
    }
    font->EndDraw(context);
}

}  // namespace testscreens
