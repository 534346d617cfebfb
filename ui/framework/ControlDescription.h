#pragma once
// The text-table keys of the control-description lines that menu footers
// show, by description type, in a pad form and a keyboard form, and the
// switch between them: UiPadPrompts is the input scheme the title screen
// decides (controller::UsePadScheme: 1 when a pad started the game, 0 for
// the keyboard and mouse). Constant table; main thread.
#include <cstdint>

#include "framework/input/InputSettings.h"

inline uint8_t& UiPadPrompts = xgs::controller::UsePadScheme;

namespace ui {

constexpr int32_t kControlDescriptionCount = 12;

// The key of a type (0 to 11) in the pad or the keyboard form; "" for any
// other type.
const char16_t* GetControlDescriptionKey(int32_t type, bool pad);
// The form UiPadPrompts picks.
const char16_t* GetControlDescriptionKey(int32_t type);

}  // namespace ui
