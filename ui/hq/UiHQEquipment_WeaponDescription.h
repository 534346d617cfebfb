#pragma once
// The window below the weapon grid: a blue title bar with the highlighted
// weapon's name and "<level caption>:" and its level, a green line under it,
// and the weapon's description with its colour tags, clipped to the window
// and scrolled 3 units a frame by Page Down or the right trigger (down) and
// Page Up or RB (up), or 9 units a notch of the mouse wheel; a green rule
// under the description's first paragraph and, when the text is longer than
// the window, a scroll indicator at the right edge. The weapon grid makes it,
// sets its texts on every move and closes it with itself.
//
// Its input: its player's, read without taking it from the grid below.
//
// Main thread but for Draw (render thread), as ui::FrameBase; the maximum
// scroll is measured in Draw and read by the next Update (the frame loop
// keeps the two apart). Owned by the UI core. Units: frame pixels.
#include <cstdint>
#include <string>

#include "ui/framework/UiFrame.h"
#include "ui/framework/UiScrollIndicator.h"
#include "ui/framework/UiTransition.h"

namespace xgs {
class UiInput;
}

class UiHQEquipment_WeaponDescription : public UiFrame_Model {
public:
    static constexpr float kTitleHeight = 32.0f;
    static constexpr float kScrollStep = 3.0f;
    static constexpr float kWheelStep = 9.0f;
    static constexpr float kTextScale = 0.7f;

    struct InitParam : InitParamBase {
        int32_t player = 0;
    };

    explicit UiHQEquipment_WeaponDescription(InitParamBase& param);

    void Update(const UpdateParam& param) override;
    void Draw(xgl::gs::Context& context) override;

    // The weapon shown: its name, description and level, the scroll back
    // at the top.
    void Show(const std::u16string& name, const std::u16string& description, int32_t level);
    // One frame of the scroll inputs of the player's set: the wheel when it
    // moved, else Page Down or the right trigger down and Page Up or RB up;
    // held to 0 to the maximum scroll.
    void ScrollBy(const xgs::UiInput& input);
    // The text's measured height sets the maximum scroll: what is left
    // below the window, never below 0.
    void SetTextHeight(float height);

    const std::u16string& GetName() const { return m_name; }
    const std::u16string& GetText() const { return m_text; }
    int32_t GetLevel() const { return m_level; }
    float GetScroll() const { return m_scroll; }
    float GetMaxScroll() const { return m_maxScroll; }
    int32_t GetPlayer() const { return m_player; }
    const UiScrollIndicator& GetIndicator() const { return m_indicator; }
    // Where the first-paragraph rule stands for a line height, in frame
    // pixels from the window's top.
    float RuleY(float lineHeight) const;

private:
    std::u16string m_name;
    std::u16string m_text;
    int32_t m_level = 0;
    int32_t m_player = 0;
    float m_textHeight = 0.0f;
    float m_scroll = 0.0f;
    float m_maxScroll = 0.0f;
    UiScrollIndicator m_indicator;
    UiTransition_Transform m_transition;
};
