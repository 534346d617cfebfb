#pragma once
// The developer's tests of a menu frame in the 3-D UI space: a frame of 400
// x 200 pixels with a title and five items ("ui_3dtest" on the translucent
// box frame, "ui_model_frame_test" on the window model of
// "app:/Menu/Window01.tpo") that turns slowly about all three axes 800
// pixels in front of the menu camera (Rx(0.1 t) Ry(0.05 t) Rz(0.025 t), t
// in seconds since it opened). Up and down move the box cursor over the
// items without wrapping; cancel closes the frame; decide does nothing.
// Both take every player's input without covering (kind 2, space mode 2,
// layer 3) and have no transition.
//
// Threads as ui::FrameBase: construction and Update on the main thread,
// Draw on the render thread. Each owns its cursor. Units: frame pixels,
// seconds, radians.
#include <cstdint>

#include "base/math/Matrix.h"
#include "ui/framework/UiCursor_Panel.h"
#include "ui/framework/UiFrame.h"

namespace testscreens {

// What the two turning menus share: the cursor, the clock, their update
// and the drawing of their texts.
class TurningMenu {
public:
    static constexpr int32_t kItems = 5;
    static constexpr int32_t kItemHeight = 32;
    static constexpr float kDepth = -800.0f;

    // The frame's kind, place, input and the cursor's items.
    void Set(ui::FrameBase& frame);
    void Update(ui::FrameBase& frame, const xgs::ui::Object::UpdateParam& param);
    // Between the frame's BeginFrameDraw and EndFrameDraw.
    void DrawContent(ui::FrameBase& frame, xgl::gs::Context& context);

    // Rx(0.1 t) Ry(0.05 t) Rz(0.025 t), then the translation to kDepth.
    static tpk::mt::Matrix TransformAt(float seconds);

    UiCursor_SimpleBox& Cursor() { return m_cursor; }
    float Seconds() const { return m_seconds; }

private:
    UiCursor_SimpleBox m_cursor;
    float m_seconds = 0.0f;
};

}  // namespace testscreens

class Ui3DTest final : public UiFrame_SimpleBox {
public:
    explicit Ui3DTest(InitParamBase& param);
    ~Ui3DTest() override;
    void Update(const UpdateParam& param) override;
    void Draw(xgl::gs::Context& context) override;
    testscreens::TurningMenu& Menu() { return m_menu; }

private:
    testscreens::TurningMenu m_menu;
};

class UiModelFrameTest final : public UiFrame_Model {
public:
    static constexpr const char16_t* kWindowFile = u"app:/Menu/Window01.tpo";
    static constexpr float kCornerScale = 10.0f;

    explicit UiModelFrameTest(InitParamBase& param);
    ~UiModelFrameTest() override;
    void Update(const UpdateParam& param) override;
    void Draw(xgl::gs::Context& context) override;
    testscreens::TurningMenu& Menu() { return m_menu; }

private:
    testscreens::TurningMenu m_menu;
};
