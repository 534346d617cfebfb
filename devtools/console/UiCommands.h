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
// "ui_cursor_test": the developer's menu of three buttons (model cursor and
// menu voice, UiCursorTestScreen.h); false without a UI system.
bool UiCursorTest(const xgs::debug::CommandArgs& args);

}  // namespace db
