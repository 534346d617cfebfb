#pragma once
// The control-description lines that menu footers show: the text-table keys
// by description type, in a pad form and a keyboard form, and the switch
// between them (UiPadPrompts is the input scheme the title screen decides,
// controller::UsePadScheme: 1 when a pad started the game, 0 for the
// keyboard and mouse); a line's items, texts mixed with button icons named
// between angle brackets ("<\u25CB>Select <\u00D7>Back"), and where each item
// goes on the line. Constant table; the items are their owner's (main
// thread to build, render thread to lay out and draw). Positions in the
// footer frame's pixels.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "framework/input/InputSettings.h"

inline uint8_t& UiPadPrompts = xgs::controller::UsePadScheme;

namespace xgl {
class Font;
}

namespace ui {

constexpr int32_t kControlDescriptionCount = 12;

// The key of a type (0 to 11) in the pad or the keyboard form; "" for any
// other type.
const char16_t* GetControlDescriptionKey(int32_t type, bool pad);
// The form UiPadPrompts picks.
const char16_t* GetControlDescriptionKey(int32_t type);

// One piece of a control-description line: a run of text or an icon name.
struct ControlDescriptionItem {
    std::u16string text;
    int32_t isIcon = 0;  // 0 text run, 1 icon name
    float x = 0.0f;      // left edge, written at each layout
};

// The pen advance of an icon.
constexpr float kControlIconAdvance = 30.5f;

// Replaces items with the pieces of text: the text before each "<" (empty
// ones too) and the name between it and the next ">"; the rest after the
// last ">" when it holds no "<". An unfinished "<" ends the parse, dropping
// the text before it.
void ParseControlDescription(std::u16string_view text, std::vector<ControlDescriptionItem>& items);
// Writes each item's x from the pen at x: a run advances it by its width in
// the font's measuring state, an icon by kControlIconAdvance. Returns the
// pen's end.
float LayOutControlDescription(xgl::Font& font, std::vector<ControlDescriptionItem>& items, float x);
// The same with the runs measured at the scale of `scale` and their widths
// squeezed by `squeezeX` (icons keep their advance).
float LayOutControlDescription(xgl::Font& font, std::vector<ControlDescriptionItem>& items, float x, float scale,
                               float squeezeX);
// The x squeeze (at most 1) that ends the line laid out from x at `right`:
// the runs narrowed, the icons kept; 1 when it ends there already.
float ControlDescriptionSqueeze(xgl::Font& font, std::vector<ControlDescriptionItem>& items, float x, float scale,
                                float right);

}  // namespace ui
