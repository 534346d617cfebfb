#pragma once
// Base of the HUD widgets that a scene camera draws in its viewport. Cameras
// hold them by shared handle; OnUpdate runs on the main thread in the camera
// pass, the drawing operations on the render thread. No data of its own.
#include <cstdint>

namespace xgs::game {

struct UpdateContext;
class OverlayContext;
class SceneCamera;

// A screen rectangle in pixels.
struct ViewRect {
    int32_t x = 0, y = 0, width = 0, height = 0;
    bool operator==(const ViewRect&) const = default;
    bool IsEmpty() const { return width <= 0 || height <= 0; }
};

class Hud {
public:
    // Base of the widgets' creation records: the camera whose list the
    // widget joins, filled in by the creation helper. Lives on the builder's
    // stack.
    struct InitParamBase {
        virtual ~InitParamBase() = default;
        SceneCamera* owner = nullptr;
    };

    virtual bool OnMessage(uint32_t, void*) { return false; }
    virtual void OnUpdate(const UpdateContext&) {}
    // Render thread, at the end of the owner camera's main view.
    virtual void OnViewDrawEnd(OverlayContext&) {}
    // Render thread: draws the widget for the owner camera's rectangle.
    virtual void Draw(OverlayContext& context, const ViewRect& ownerRect) = 0;
    virtual ~Hud() = default;
};

}  // namespace xgs::game
