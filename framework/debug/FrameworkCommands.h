#pragma once
// The framework's own console commands: clear the console, end the program,
// switch debug modules, begin and end a scene, reshape the four scene views
// and pick the frame's scene type. Registered once on the main thread during
// the framework's set-up; handlers run on the main thread.
namespace xgs::debug {

class System;

void RegisterFrameworkCommands(System& system);

// Raises the framework's exit request, so the frame loop ends after the
// current frame. Set by the framework's set-up, cleared (null) at its
// teardown; without one, "exit" does nothing. Main thread.
using ExitRequestHook = void (*)();
void SetExitRequestHook(ExitRequestHook hook);

// Whether the console module opens by itself on trace output. Set by the
// console; the Application clears it at the end of start-up. Main thread.
bool ConsoleAutoPopup();
void SetConsoleAutoPopup(bool on);

}  // namespace xgs::debug
