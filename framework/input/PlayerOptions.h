#pragma once
// What the players' input mapping and the game cameras read of the player
// options, which the game data owns: the vibration, screen-shake and
// camera-effect switches and the key-binding code of each binding slot.
// Until the game data registers its own source, a built-in source answers
// with the factory defaults. Main thread.
#include <cstdint>

namespace xgs::controller {

class PlayerOptionsSource {
public:
    virtual ~PlayerOptionsSource() = default;
    // Non-zero: the player's pad may vibrate.
    virtual uint8_t GetVibration(int32_t player) = 0;
    // Non-zero: explosions and impacts shake the player's view.
    virtual uint8_t GetScreenShake(int32_t player) {
        (void)player;
        return 1;
    }
    // Non-zero: missions may turn the player's camera toward what they show.
    virtual uint8_t GetCameraEffect(int32_t player) {
        (void)player;
        return 1;
    }
    // Binding code of slot 0..255: 0 none, 1..14 pad and mouse buttons,
    // 15..117 keyboard key (code - 15).
    virtual int32_t GetKeyCode(int32_t player, int32_t slot) = 0;
};

// The registered source, or the defaults. Registering null restores them.
PlayerOptionsSource& GetPlayerOptions();
void SetPlayerOptions(PlayerOptionsSource* source);

// Factory default code of a binding slot (0 outside the defaulted slots).
int32_t GetDefaultKeyCode(int32_t slot);

// Channel name a binding code binds: "None", "A" ... "MouseWheel", or "Key"
// plus the key's name. Empty for codes outside 0..117.
const char16_t* GetBindingName(int32_t code);

}  // namespace xgs::controller
