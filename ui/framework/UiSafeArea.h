#pragma once
// A full-screen overlay that outlines the display's title-safe area (the
// display inset by 10 % of its width and height on each side) in opaque
// white: a five-point line strip. Kind 6, flat screen space, layer 7, over
// the display's size at creation, no transition. Made by name "ui_safearea"
// (ProvideSafeAreaFactory hands its factory to the screen table).
// Threads and ownership as ui::FrameBase. Units: back-buffer pixels.
#include "ui/framework/FrameBase.h"

class UiSafeArea : public ui::FrameBase {
public:
    explicit UiSafeArea(InitParamBase& param);

    void Update(const UpdateParam&) override {}
    void Draw(xgl::gs::Context& context) override;
};

namespace ui {
// The screen table's "ui_safearea" row. Main thread, before the factories
// are registered.
bool ProvideSafeAreaFactory();
}  // namespace ui
