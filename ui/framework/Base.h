#pragma once
// The base of every screen-like UI object. It adds to xgs::ui::Object a kind
// (UiObjectId), which fixes the object's layer and is the address of the
// framework's broadcast messages, and a space mode, which picks the camera
// it draws with: flat screen space or the perspective menu space. It handles
// the close protocol (close request, close now, existence query), supplies
// the default camera of both spaces and prepares the render state before an
// object draws (SetupDrawState).
//
// Kinds and the layers they give: 1 tips image (5), 2 ordinary screens and
// their dialogs (3), 3 fade screen (4), 4 menu backgrounds (2), 5 chat and
// soft keyboard (6), 6 top overlays such as the safe area (7); 0 keeps the
// layer the object was made with.
// Space modes: 1 flat screen space (origin top-left, y down, one unit per
// pixel); 2 the perspective menu space with text scaled to the screen
// (pixel scale height x 2 / 720); any other value the menu space with
// unscaled text. The menu space: a camera with a 1.0-radian vertical field
// of view, near 0.01, far 4000.
//
// Threads: everything but the drawing helpers runs on the main thread;
// GetViewMatrix, GetProjection and SetupDrawState run in Draw on the render
// thread, after the frame's updates, and read what the updates wrote.
// Ownership as xgs::ui::Object (the system core holds the only lasting
// strong handle). The fade face (StartFade, IsFadeDone, Notify) is
// ScreenObject's; screens that fade replace it.
#include <cstdint>

#include "base/math/Matrix.h"
#include "ui/framework/Object.h"

namespace xgl {
class Font;
}

namespace ui {

class Base : public xgs::ui::Object {
public:
    // UiObjectId.
    enum Kind : int32_t {
        kKindNone = 0,
        kKindTips = 1,
        kKindScreen = 2,
        kKindFade = 3,
        kKindBackground = 4,
        kKindChat = 5,
        kKindOverlay = 6,
    };
    enum SpaceMode : int32_t {
        kSpaceMenu = 0,
        kSpaceScreen = 1,
        kSpaceMenuScaledText = 2,
    };

    // What a closing screen hands its opener's callback: the screen's result
    // record, valid only during the call.
    class CommonCallbackResult {
    public:
        virtual const void* GetResult() const = 0;
        virtual bool IsValid() const { return true; }
        template <typename R>
        const R* GetResultAs() const {
            return static_cast<const R*>(GetResult());
        }

    protected:
        ~CommonCallbackResult() = default;
    };
    // Built on the closing screen's stack around its result record R.
    template <typename R>
    class CommonCallbackResultImpl final : public CommonCallbackResult {
    public:
        explicit CommonCallbackResultImpl(const R* result) : m_result(result) {}
        const void* GetResult() const override { return m_result; }
        const R* Result() const { return m_result; }

    private:
        const R* m_result;
    };

    explicit Base(InitParamBase& param) : Object(param) {}

    // The layer a kind gives, -1 for kinds that keep the layer.
    static int32_t LayerOfKind(int32_t kind);
    // Stores both; kinds 1 to 6 move the object to their layer.
    void SetKind(int32_t kind, int32_t spaceMode);
    int32_t GetKind() const { return m_kind; }
    int32_t GetSpaceMode() const { return m_spaceMode; }

    bool IsUiBase() const override { return true; }
    // Types 0 to 2 addressed to this kind (UiMessage): 0 OnCloseRequest then
    // RequestClose, 1 closes at once, 2 sets answered. Always true.
    bool OnMessage(uint32_t type, void* message) override;

    // Mode 1: the identity; otherwise the menu camera.
    virtual tpk::mt::Matrix GetViewMatrix() const;
    // Mode 1: the screen rectangle in pixels (y down, depth 0 to 1);
    // otherwise the menu perspective at the screen's aspect.
    virtual tpk::mt::Matrix GetProjection() const;

    // Render thread, at the start of Draw: the menu font's draw state reset
    // (scale 1, no wrap, no letter spacing, the pixel scale of the mode),
    // the renderer's camera from GetViewMatrix and GetProjection, and the
    // draw utility set to alpha blending, no culling and no depth writes;
    // depth testing goes off too (the draw utility's in mode 1, the render
    // context's in the other modes, where models draw with it).
    void SetupDrawState(xgl::gs::Context& context) const;

private:
    int32_t m_kind = kKindNone;
    int32_t m_spaceMode = kSpaceMenu;
};

// The current display size in pixels: the graphics device's picture, the
// 16:9 part of the window when it is letterboxed (1280 x 720 while there is
// no device). Any thread while the size holds still (between
// frames the main thread may change it).
struct ScreenSize {
    int32_t width = 0;
    int32_t height = 0;
};
ScreenSize GetScreenSize();
// The text pixel scale of space mode 2 for a screen height: height x 2 / 720.
float MenuTextPixelScale(int32_t screenHeight);

// The menu font whose draw state SetupDrawState resets: the UI font of the
// chosen language, registered by the UI font resources; null (nothing
// reset) until then. The font must outlive its registration. Main thread
// registers; render thread reads.
void SetMenuFont(xgl::Font* font);
xgl::Font* GetMenuFont();

}  // namespace ui
