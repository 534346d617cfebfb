#pragma once
// Clipping of UI drawing to rectangles: with the stencil buffer in the menu
// space (SetClipRect), with the scissor test in flat screen space
// (SetScissorRects), and the frames' choice between the two.
//
// Stencil references come from one counter shared by every clip of the
// frame: each clip takes the next reference (1 to 255, never 0, wrapping to
// 1), so a clip never matches what an earlier one marked.
//
// Render thread only (inside Draw); the render context's stencil and scissor
// state stays as set until the caller switches it off (EndFrameClip). The
// drawing needs a depth-stencil target with stencil bits bound. Rectangles
// in the current camera's units (frame pixels) for the stencil, in
// back-buffer pixels for the scissor.
#include <cstdint>

namespace xgl::gs {
class Context;
}

namespace ui {

// {x, y, width, height}.
struct ClipRect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};
struct ScissorRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// The next stencil reference of the shared counter (1 to 255).
uint32_t NextStencilReference();

// Marks the rectangle (drawn invisibly at depth 0 with the current camera)
// in the stencil buffer under the next reference, then lets only pixels of
// that reference pass until the stencil test is switched off.
void SetClipRect(xgl::gs::Context& context, const ClipRect& rect);

// Stores the rectangles as scissor rectangles {left, top, right, bottom} and
// switches the scissor test on (a count of 0 stores none and still switches
// it on). At most 15 rectangles; more are traced and left out.
void SetScissorRects(xgl::gs::Context& context, const ScissorRect* rects, uint32_t count);

// A frame's clip of its content: the scissor over {x, y, width, height} in
// space mode 1, the stencil over (0, 0) to (width, height) in space mode 2,
// nothing in other modes. EndFrameClip switches the same test off again.
void ClipFrameContent(xgl::gs::Context& context, int32_t spaceMode, int32_t x, int32_t y, int32_t width,
                      int32_t height);
void EndFrameClip(xgl::gs::Context& context, int32_t spaceMode);

}  // namespace ui
