#pragma once
// The keyboard player's key configuration ("ui_option_keyconfig_keyboard"):
// the eleven base keys of key group 3 (move forward, back, left and right,
// ride or rescue, spot, chat, shortcut, the three weapon shortcuts), each
// with its key, and the buttons Default (the base keys back to W, S, A, D,
// E, Q, T, left Control, 1, 2, 3), the Normal and Dorozo class screens, the
// vehicle menu and Return. The keyboard player options panel opens it.
// Made from an OptionScreenParam {player, header flag}. Main thread; drawn
// on the render thread.
#include "ui/options/keyconfig/UiHQ_KeyConfigScreen.h"

inline constexpr const char16_t* kOptionNormalKeyConfigForKeyboardScreen = u"ui_option_normal_keyconfig_keyboard";
inline constexpr const char16_t* kOptionDorozoKeyConfigForKeyboardScreen = u"ui_option_dorozo_keyconfig_keyboard";
inline constexpr const char16_t* kOptionVehicleKeyConfigForKeyboardScreen = u"ui_option_vehicle_keyconfig_keyboard";

class UiHQ_OptionKeyConfigForKeyboard : public UiHQ_KeyConfigScreen {
public:
    static constexpr int32_t kRows = 11;
    static constexpr int32_t kCommands = 5;
    // PlayerOptions::SetDefaults bit of the base keys.
    static constexpr uint32_t kBaseKeysBit = 0x008;
    static const Row kRowTable[kRows];
    static const Command kCommandTable[kCommands];
    static const Layout kLayout;

    explicit UiHQ_OptionKeyConfigForKeyboard(InitParamBase& param);
};
