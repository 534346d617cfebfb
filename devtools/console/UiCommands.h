#pragma once
// The console's UI commands. Run on the thread that executes the console
// line (the main thread).
#include "framework/debug/DebugSystem.h"

namespace db {

// "ui_delete_all": waits for the render thread, then drops every UI object,
// the pending ones first; true (also without a UI system).
bool UiDeleteAll(const xgs::debug::CommandArgs& args);
// "ui_create" (name): makes the UI object registered under the factory name;
// false for a name without a factory or without a UI system.
bool UiCreate(const xgs::debug::CommandArgs& args);
// "ui_message": the test question: a message dialog titled "タイトル" with
// a three-line message, Yes and No with No selected, no answer taken; false
// without a UI system.
bool UiMessage(const xgs::debug::CommandArgs& args);
// "ui_mission_failed_dialog": the mission-failed dialog with an empty
// record (Retry and Exit, no answer taken); false without a UI system.
bool UiMissionFailedDialog(const xgs::debug::CommandArgs& args);
// "ui_menu_bars" [title key [description type]]: a menu title bar with the
// text of the key ("VexMenu_TitleBar" without one) and a control-description
// bar with the text of the type's key (1 without one; the pad or keyboard
// form as UiPadPrompts says), where the headquarters menu puts them; false
// without a UI system.
bool UiMenuBars(const xgs::debug::CommandArgs& args);
// "ui_text_window" [text key]: the developer's text window with the text of
// the key ("Dev_TextWindow_Sample" without one); false without a UI system.
bool UiTextWindowCommand(const xgs::debug::CommandArgs& args);
// "ui_softkeyboard": the soft keyboard titled "test title" over "test text",
// at most 16 characters; its answer is traced ("ui_softkeyboard : confirmed
// "<text>"" or "ui_softkeyboard : cancelled"). False without a UI system.
bool UiSoftkeyboard(const xgs::debug::CommandArgs& args);
// "ui_create_room": the create-room screen by its factory name "ui
// online_createroom". False without a UI system or the factory.
bool UiCreateRoom(const xgs::debug::CommandArgs& args);
// The online lobby ("ui_online_lobby").
bool UiOnlineLobby(const xgs::debug::CommandArgs& args);
// "ui_options" [PLAYER]: the player options panel of the player (0 without
// one, 0 or 1) with its menu bars, as the headquarters menu opens it (the
// keyboard panel for player 0 in the keyboard scheme). False for another
// player or without a UI system.
bool UiOptions(const xgs::debug::CommandArgs& args);
// ui_system_options: the system options menu.
bool UiSystemOptions(const xgs::debug::CommandArgs& args);
// "ui_cursor_test": the developer's menu of three buttons (model cursor and
// menu voice, UiCursorTestScreen.h); false without a UI system.
bool UiCursorTest(const xgs::debug::CommandArgs& args);
// "loading_tips" (tip): a loading screen that shows that tip (kept within
// the tips the sample's settings count); false without a UI system.
bool LoadingTips(const xgs::debug::CommandArgs& args);
// "notice" TEXT: posts a notice line, making the notice overlay first when
// none is open (the room chat receiver makes it in play with others); false
// without a UI system.
bool Notice(const xgs::debug::CommandArgs& args);

}  // namespace db
