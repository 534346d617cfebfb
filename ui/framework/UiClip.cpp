/*
 * Restricts UI drawing to rectangles by editing the context's render state and raising the dirty
 * flag of the part it changed. The stencil way takes two steps: an invisible quad writes a fresh
 * reference, then the test turns to Equal so that later draws pass on the marked pixels. The
 * scissor way stores edges and needs no draw. ClipFrameContent and EndFrameClip both branch on the
 * space mode, so a matching pair must be given the same value.
 */
#include "ui/framework/UiClip.h"

#include "base/text/DebugPrint.h"
#include "graphics/deferred/DrawUtility.h"
#include "graphics/render/Context.h"
#include "ui/framework/Base.h"

namespace ui {

namespace {

namespace gpu = pal::gpu;

constexpr uint32_t kMaxStencilReference = 255;
// Render thread only.
uint32_t g_stencilCounter = 0;

// Depth failure and success share one operation, so the marking quad writes its reference even
// where the depth test rejects it.
void SetStencilFaces(gpu::DepthStencilDesc& desc, gpu::StencilOp depthFailAndPass, gpu::ComparisonFunc function) {
    for (gpu::StencilOpDesc* face : {&desc.FrontFace, &desc.BackFace}) {
        face->StencilFailOp = gpu::StencilOp::Keep;
        face->StencilDepthFailOp = depthFailAndPass;
        face->StencilPassOp = depthFailAndPass;
        face->StencilFunc = function;
    }
}

}  // namespace

uint32_t NextStencilReference() {
    // A counter of 254 gives 255; the next call gives 1, since 256 exceeds the limit.
    g_stencilCounter = g_stencilCounter + 1 > kMaxStencilReference ? 1 : g_stencilCounter + 1;
    return g_stencilCounter;
}

void SetClipRect(xgl::gs::Context& context, const ClipRect& rect) {
    xgl::gs::RenderState& state = context.State();
    state.stencilRef = NextStencilReference();
    state.depthStencil.StencilEnable = 1;
    state.depthStencil.StencilReadMask = 0xFF;
    state.depthStencil.StencilWriteMask = 0xFF;
    SetStencilFaces(state.depthStencil, gpu::StencilOp::Replace, gpu::ComparisonFunc::Always);
    state.dirty |= xgl::gs::kDirtyDepthStencil;

    xgl::ren::DrawUtility::SetStates(0, 1, 0);
    const float right = rect.x + rect.width;
    const float bottom = rect.y + rect.height;
    // Strip order: the two triangles share the diagonal from top left to bottom right.
    const float corners[4][3] = {{right, rect.y, 0.0f}, {rect.x, rect.y, 0.0f}, {right, bottom, 0.0f},
                                 {rect.x, bottom, 0.0f}};
    static constexpr float kInvisible[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    xgl::ren::DrawUtility::DrawPositionVertices(context, tpk::mt::kIdentityMatrix, kInvisible,
                                                static_cast<int32_t>(gpu::PrimitiveTopology::TriangleStrip), corners,
                                                4);

    // Keep leaves the mark intact while content is drawn over it. The reference set above stays in
    // the state as the value Equal compares with, and the flag is raised again because the
    // description changed after the quad.
    SetStencilFaces(state.depthStencil, gpu::StencilOp::Keep, gpu::ComparisonFunc::Equal);
    state.dirty |= xgl::gs::kDirtyDepthStencil;
}

void SetScissorRects(xgl::gs::Context& context, const ScissorRect* rects, uint32_t count) {
    xgl::gs::RenderState& state = context.State();
    // A null array counts as no rectangles, so the loop does not read it.
    if (!rects) count = 0;
    if (count > xgl::gs::RenderState::kMaxScissors) {
        tpk::DebugPrint("ui::SetScissorRects( %u rectangles : the first %u kept )\n", count,
                        xgl::gs::RenderState::kMaxScissors);
        count = xgl::gs::RenderState::kMaxScissors;
    }
    for (uint32_t i = 0; i < count; ++i) {
        // Sizes become edges: {10, 20, 100, 50} is stored as left 10, top 20, right 110, bottom
        // 70.
        state.scissors[i].left = rects[i].x;
        state.scissors[i].top = rects[i].y;
        state.scissors[i].right = rects[i].x + rects[i].width;
        state.scissors[i].bottom = rects[i].y + rects[i].height;
    }
    state.scissorCount = count;
    state.rasterizer.ScissorEnable = 1;
    state.dirty |= xgl::gs::kDirtyRasterizer;
}

void ClipFrameContent(xgl::gs::Context& context, int32_t spaceMode, int32_t x, int32_t y, int32_t width,
                      int32_t height) {
    if (spaceMode == Base::kSpaceScreen) {
        const ScissorRect rect{x, y, width, height};
        SetScissorRects(context, &rect, 1);
    } else if (spaceMode == Base::kSpaceMenuScaledText) {
        SetClipRect(context, ClipRect{0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)});
    }
}

void EndFrameClip(xgl::gs::Context& context, int32_t spaceMode) {
    xgl::gs::RenderState& state = context.State();
    if (spaceMode == Base::kSpaceScreen) {
        state.scissorCount = 0;
        state.rasterizer.ScissorEnable = 0;
        state.dirty |= xgl::gs::kDirtyRasterizer;
    } else if (spaceMode == Base::kSpaceMenuScaledText) {
        // Turning the test off is enough: SetClipRect writes the reference, masks and operations
        // anew for the next clip.
        state.depthStencil.StencilEnable = 0;
        state.dirty |= xgl::gs::kDirtyDepthStencil;
    }
}

}  // namespace ui
