#pragma once
// The developer's input-priority test ("ui_test"): a square of 200 x 200
// screen pixels, red and half clear while it has the input, faint black
// otherwise, that slides in from (-200, -200) to its place (10 % of the way
// a frame) and out again while an object above covers it. Held up, down,
// left and right move it a pixel a frame; decide makes another square on
// top (which takes the input), the menu button (0x20, the pad's Start) one
// that also covers the older ones, which slide out and wait; cancel closes
// it.
//
// A plain UI object of the system core taking every player's input, not
// covering. Update on the main thread, Draw on the render thread. Units:
// screen pixels.
#include <cstdint>

#include "ui/framework/Object.h"

class UiTest final : public xgs::ui::Object {
public:
    static constexpr int32_t kSize = 200;
    static constexpr int32_t kStart = 100;
    // Where a square slides from and to.
    static constexpr float kOffScreen = -200.0f;
    static constexpr float kSlideRate = 0.1f;

    explicit UiTest(InitParamBase& param);
    ~UiTest() override;

    void Update(const UpdateParam& param) override;
    void Draw(xgl::gs::Context& context) override;

    int32_t GetX() const { return m_x; }
    int32_t GetY() const { return m_y; }
    float GetSlide() const { return m_slide; }
    int32_t GetDrawnX() const { return m_drawnX; }
    int32_t GetDrawnY() const { return m_drawnY; }

private:
    void MakeAnother(bool covers);

    int32_t m_x = kStart;
    int32_t m_y = kStart;
    float m_slide = 1.0f;
    int32_t m_drawnX = static_cast<int32_t>(kOffScreen);
    int32_t m_drawnY = static_cast<int32_t>(kOffScreen);
    bool m_hasInput = false;
};
