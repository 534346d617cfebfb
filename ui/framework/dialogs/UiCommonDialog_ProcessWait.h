#pragma once
// The wait window: a framed window ("app:/Menu/Window01.tpo") with one
// centred line of text and no buttons, shown while something runs in the
// background (a host's decision, a second player's pad, a network step). It
// never closes by itself: its opener closes it (ui::CloseAndRelease) when the
// wait is over, and it folds away. With takesInput it takes the input of
// every pad, so the screens below receive none while it is shown.
//
// Size: W = max(text width + 64, minimum width), H = max(min(text height +
// 32, 800) + 32, minimum height); the text is not wrapped. The position
// enters twice, through the rectangle and through the transform, so the
// window's centre lies at twice the position (frame pixels, y down).
//
// Threads: made and updated on the main thread, drawn on the render thread
// (ui::FrameBase). Owned by the UI system core like every UI object; the
// opener keeps the weak handle.
#include <cstdint>
#include <string>

#include "ui/framework/UiFrame.h"
#include "ui/framework/UiTransition.h"

class UiCommonDialog_ProcessWait : public UiFrame_Model {
public:
    static constexpr const char16_t* kWindowFile = u"app:/Menu/Window01.tpo";
    static constexpr float kLetterSpacing = 2.0f;
    static constexpr float kEdgeWidth = 2.0f;

    struct InitParam : InitParamBase {
        float position[4] = {0.0f, 0.0f, 0.0f, 1.0f};  // x and y used
        std::u16string message;
        float minSize[4] = {0.0f, 0.0f, 0.0f, 1.0f};  // minimum width and height
        uint8_t takesInput = 0;
    };
    // What Open fills: state 0 and the new dialog's handle.
    struct Handle {
        int32_t state = 0;
        xgs::ui::ObjectWeak dialog;
    };
    struct OpenRequest {
        std::u16string message;
        float minSize[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    };

    explicit UiCommonDialog_ProcessWait(InitParamBase& param);

    // A wait dialog in the process's UI system at (0, 0) with the request's
    // text and minimum size, taking no input; the handle stays empty without
    // a UI system.
    static void Open(Handle& out, const OpenRequest& request);

    void Update(const UpdateParam& param) override;
    void Draw(xgl::gs::Context& context) override;

    const std::u16string& GetMessage() const { return m_message; }

private:
    std::u16string m_message;
    UiTransition_Scale m_transition;
};
