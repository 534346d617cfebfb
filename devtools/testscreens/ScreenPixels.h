#pragma once
// Drawing in screen pixels for the developer's flat test screens (the
// select screens and the slide test), which are plain UI objects without
// the screen base's camera: the renderer's camera set to the identity view
// and an orthographic projection over the display in pixels (origin top
// left, y down), the draw utility alpha-blending without depth test, depth
// writes or culling; filled and outlined rectangles; lines of text in the
// developer console's font at scale 1.
//
// Render thread only (inside a UI object's Draw). Units: screen pixels;
// colours RGBA 0 to 1.
#include <cstdint>
#include <string>
#include <vector>

namespace xgl {
class Font;
}
namespace xgl::gs {
class Context;
}

namespace testscreens {

// The camera and the draw utility's states for screen pixels.
void BeginScreenPixels();
// (left, top) to (right, bottom) as a two-triangle strip.
void FillScreenRect(xgl::gs::Context& context, float left, float top, float right, float bottom,
                    const float (&colour)[4]);
// The rectangle's outline as a line strip of five points.
void OutlineScreenRect(xgl::gs::Context& context, float left, float top, float right, float bottom,
                       const float (&colour)[4]);
// One line of text laid out by a screen's update: its top-left corner, and
// whether it is drawn in magenta (the entry under the cursor, the footer)
// or white.
struct ScreenLine {
    float x = 0.0f;
    float y = 0.0f;
    bool highlighted = false;
    std::u16string text;
};
// The lines in the developer console's font at scale 1 (nothing without a
// console font).
void DrawConsoleLines(xgl::gs::Context& context, const std::vector<ScreenLine>& lines);

}  // namespace testscreens
