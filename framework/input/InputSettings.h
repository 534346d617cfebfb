#pragma once
// Process-wide input settings that the controller system's poll reads and
// other parts write: the title screen picks the scheme and the pad order, the
// window layer stores the mouse sensitivity, the chat screens mute keys.
// Main thread, except MouseSensitivity (a plain float any thread may store).
#include <cstdint>

namespace xgs::controller {

// 1: device 0 reads pad user 0 and device 1 user 1. 0 (keyboard scheme):
// device 0 has no pad and device 1 reads user 0.
inline uint8_t UsePadScheme = 1;
// 1: pad users 0 and 1 are exchanged.
inline int32_t SwapPads = 0;
// 0..1; 0.5 at start.
inline float MouseSensitivity = 0.5f;
// Indexed by virtual-key code; non-zero makes that key read as not pressed.
inline uint8_t SuppressedKeys[256] = {};

}  // namespace xgs::controller
