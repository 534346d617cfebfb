#pragma once
// How the rest of the program reaches the player options panels:
// - the factory names of the panels ("ui_option": UiHQ_Option, which hands
//   player 0 on keyboard and mouse to the keyboard panel;
//   "ui_option_keyboard": UiHQ_OptionForKeyboard) and of the
//   key-configuration screens the panels open by name
//   ("ui_option_keyconfig" and "ui_option_dorozo_keyconfig" for a pad
//   player, "ui_option_keyconfig_keyboard" for the keyboard player:
//   ui/options/keyconfig/KeyConfigScreens.h); a creator hands an
//   OptionScreenParam {player, header flag};
// - the headquarters menu's Options action: one panel per local player,
//   with the menu bars;
// - the chat shortcut screen of a panel's chat row, through an opener the
//   chat screens register (until then the row is traced and does nothing);
// - the control-help key of the panels' footer.
//
// Main thread.
#include <cstdint>
#include <functional>

#include "ui/framework/Object.h"

inline constexpr const char16_t* kOptionScreen = u"ui_option";
inline constexpr const char16_t* kOptionForKeyboardScreen = u"ui_option_keyboard";
inline constexpr const char16_t* kOptionKeyConfigScreen = u"ui_option_keyconfig";
inline constexpr const char16_t* kOptionDorozoKeyConfigScreen = u"ui_option_dorozo_keyconfig";
inline constexpr const char16_t* kOptionKeyConfigForKeyboardScreen = u"ui_option_keyconfig_keyboard";

// What the chat shortcut screen is opened with.
struct ChatShortcutRequest {
    int32_t player = 0;
    uint8_t switches[2] = {1, 1};
    float width = 250.0f;
    float height = 600.0f;
    int32_t count = 12;
    float position[3] = {-600.0f, -250.0f, -800.0f};
};
using ChatShortcutOpener = std::function<xgs::ui::ObjectWeak(const ChatShortcutRequest& request)>;
// An empty opener takes it back.
void SetChatShortcutOpener(ChatShortcutOpener opener);
// The screen through the opener, or a trace line without one.
void OpenChatShortCutCustomize(int32_t player);

// "Sys_Control_Description" while the first player plays with a pad,
// "Sys_Control_KeyboardDescription" otherwise.
const char16_t* OptionControlHelpKey();

// The panel for the player with or without the menu bars (the hand-over
// included); the new screen's handle, empty without a UI system.
xgs::ui::ObjectWeak OpenPlayerOptions(int32_t player, bool header);

// The panels' factory rows into the UI layer's screen factories and the
// headquarters menu's Options action (UiStartup's install).
void ProvidePlayerOptionScreens();
