#pragma once
// The player options panel of a player who uses a pad (UiHQ_OptionPanel.h
// says how every panel looks and reads its input): the three volumes,
// screen shake, rotation speed, the vertical and horizontal view
// directions, vibration, camera effects, demo skipping, ID tags and the
// interface size; then Default (reset after a question), the key
// configuration of the soldier and of the Dorozo class, and, for player 0
// only, the chat shortcuts.
//
// Asked for player 0 while the first player plays with keyboard and mouse
// (controller::UsePadScheme 0), it opens the keyboard panel with the same
// record instead and closes in its constructor: it is never built, drawn
// nor updated.
//
// The headquarters menu opens one per local player with its menu bars;
// the pause menus open it (or the keyboard panel) without them; the console
// row "ui_options [PLAYER]" opens one with them.
//
// Threads and ownership as UiHQ_OptionPanel.
#include "ui/options/player/UiHQ_OptionPanel.h"

class UiHQ_Option : public UiHQ_OptionPanel {
public:
    static constexpr int32_t kValueRows = 12;
    static const OptionRowSpec kRowSpecs[kRows];

    explicit UiHQ_Option(InitParamBase& param);
    // The keyboard panel it handed over to (empty when it did not).
    const xgs::ui::ObjectWeak& GetHandedOver() const { return m_handedOver; }

private:
    xgs::ui::ObjectWeak m_handedOver;
};
