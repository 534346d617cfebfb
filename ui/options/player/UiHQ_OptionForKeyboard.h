#pragma once
// The player options panel of the first player when that player plays with
// keyboard and mouse (UiHQ_OptionPanel.h says how every panel looks and
// reads its input): the three volumes, the mouse sensitivity (the stored
// value, with the live one set at once so that the mouse follows), screen
// shake, rotation speed and smoothing, the view directions, camera effects,
// demo skipping, ID tags and the interface size, in text of scale 0.65; no
// vibration; then Default, the keyboard key configuration and the chat
// shortcuts.
//
// Opened for player 0 by the pad panel's hand-over (with its header flag)
// and by the pause menus (without menu bars).
//
// Threads and ownership as UiHQ_OptionPanel.
#include "ui/options/player/UiHQ_OptionPanel.h"

class UiHQ_OptionForKeyboard : public UiHQ_OptionPanel {
public:
    static constexpr int32_t kValueRows = 13;
    static constexpr float kKeyboardTextScale = 0.65f;
    static const OptionRowSpec kRowSpecs[kRows];

    explicit UiHQ_OptionForKeyboard(InitParamBase& param);
};
