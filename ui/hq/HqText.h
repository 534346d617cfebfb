#pragma once
// The text bracket of the status, armour and colour screens' draws: the
// menu font opened through the frame's camera with a black outline and a
// letter spacing, drawing white at a scale, and closed (outline off) when
// the bracket goes.
//
// Render thread, inside the frame's BeginFrameDraw / EndFrameDraw. Units:
// frame pixels.
#include "ui/framework/TaggedText.h"

namespace ui {
class FrameBase;
}

namespace hq {

class MenuTextScope {
public:
    MenuTextScope(xgl::gs::Context& context, const ui::FrameBase& frame, float outline, float letterSpacing,
                  float scale);
    ~MenuTextScope();
    MenuTextScope(const MenuTextScope&) = delete;
    MenuTextScope& operator=(const MenuTextScope&) = delete;

    // False without a menu font: nothing is drawn.
    bool Active() const { return text.font != nullptr; }
    void SetScale(float scale);
    // The text at (x, y) of a box `width` x `height`, placed by the flags of
    // DrawTextAligned.
    void Draw(const char16_t* s, float x, float y, float width, float height, int32_t flags = 0);

    ui::TextDrawParam text;
};

}  // namespace hq
