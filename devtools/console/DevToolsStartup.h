#pragma once
// Plugs the developer tools into the application: at the developer-console
// step the console commands are registered and the on-screen console
// ("xgs_console") is made and fed by the window's key and text events; at
// the game-flow start the first scene begins and then the start-up batch
// named on the command line ("-batch NAME.bat", read from "app:/bat/") runs.
// Install also hands the developer's test screens to the UI system's screen
// table (devtools/testscreens/TestScreenFactories.h). The game program calls Install before the application is made and
// Uninstall after it is gone. Main thread.
#include <string>

namespace devtools {

// The command-line switch that names the start-up batch file.
inline constexpr const char* kBatchSwitch = "-batch";

// The batch file named after kBatchSwitch; empty when there is none.
std::u16string FindStartupBatch(int argc, const char* const* argv);

void Install(int argc, const char* const* argv);
void Uninstall();

// The game-flow start: the start scene, then the start-up batch; a failing
// batch is traced and start-up goes on.
bool StartGameFlow();

}  // namespace devtools
