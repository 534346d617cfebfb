#pragma once
// The keyboard keys the engine names: key index 0..102, its name ("A", "F1",
// "Yen", ...) and its virtual-key code in the window's snapshot. Constant
// data; any thread.
#include <cstdint>

namespace xgs::controller {

constexpr int32_t kKeyCount = 103;

// Empty name and code 0 outside 0..102.
const char16_t* GetKeyName(int32_t keyIndex);
uint32_t KeyIndexToVirtualKey(int32_t keyIndex);

}  // namespace xgs::controller
