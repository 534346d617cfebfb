#pragma once
// Plugs the UI system into the Application's start-up, frame and shutdown
// (Application::SetManagerHooks):
// - start-up row "UI layer 3": makes System (an earlier one deleted first)
//   with default layer 3 and registers the scripts' screen service of the UI
//   layer (ui::UiScreenService), which the shutdown row takes back;
// - row "scene-object factories, then UI-screen factories": after whatever
//   the row already runs (the scene-object factories), the provided screen
//   factories (ProvideUiScreenFactory; the UI layer provides its own
//   "ui_safearea", the menu scenes, model view and model root, the
//   headquarters "ui_hq" and the loading screen "ui_loading" at install) go
//   into System's factory map;
// - frame step 16: System::Update with the menu input and the frame's
//   seconds; the end of the frame loop: System::Clear;
// - shutdown row "xgs::ui::System": deletes System;
// - rows "UiResource": makes the menu font's holder at start-up, deletes it
//   at shutdown (the render thread is idle by then).
// It also registers the soldier HUD's builder as the player cameras' hook
// (ui/hud/SoldierHud.h) and the pause menu as the soldiers' pause opener
// (ui/screens/UiPause.h).
// Install after the layers below have registered their rows, uninstall
// before they take theirs out. Main thread.

namespace xgs::ui {

void InstallUiSystem();
void UninstallUiSystem();

}  // namespace xgs::ui
