#pragma once
// The developer's text window: a long text of the text tables in the first
// sample window ("app:/Menu/Window01.tpo"), laid out by the tagged-text
// layer with its colour tags, clipped to the window, and a scroll indicator
// at the window's right edge naming the inputs of the current scheme. Up
// and down (held) scroll the text, cancel closes the window. Made by the
// console's "ui_text_window".
//
// Threads: made, updated and scrolled on the main thread; drawn on the
// render thread, where the text's height is measured (the next update reads
// it; the frame loop keeps the two apart). Units: frame pixels.
#include <string>

#include "ui/framework/UiFrame.h"
#include "ui/framework/UiScrollIndicator.h"
#include "ui/framework/UiTransition.h"

class UiTextWindow : public UiFrame_Model {
public:
    static constexpr const char16_t* kWindowFile = u"app:/Menu/Window01.tpo";
    static constexpr int32_t kWidth = 600, kHeight = 320;
    static constexpr float kMargin = 24.0f;
    static constexpr float kScrollStep = 4.0f;  // pixels per frame held
    static constexpr float kTextScale = 0.75f;

    struct InitParam : InitParamBase {
        std::u16string text;
    };

    explicit UiTextWindow(InitParamBase& param);

    void Update(const UpdateParam& param) override;
    void Draw(xgl::gs::Context& context) override;

    float GetScroll() const { return m_scroll; }
    float GetContentLength() const { return m_contentLength; }
    const UiScrollIndicator& GetIndicator() const { return m_indicator; }

private:
    UiTransition_Scale m_transition;
    std::u16string m_text;
    float m_scroll = 0.0f;
    float m_contentLength = 0.0f;
    UiScrollIndicator m_indicator;
};
