#pragma once
// Hands the developer's test screens to the UI system's screen table by
// their factory names ("ui_test", "ui_3dtest", "ui_model_frame_test",
// "soldierselect", "weaponselect", "ui_loading_test",
// "ui_fade_screen_test"), so that "ui_create NAME" and the scripts make
// them like any other screen. Called by the developer tools' install,
// before the Application registers the screen factories. Main thread.

namespace testscreens {

void ProvideTestScreenFactories();

}  // namespace testscreens
