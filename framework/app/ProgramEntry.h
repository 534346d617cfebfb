#pragma once
// The program's outer shell: starts the store client, saves the keyboard
// accessibility hot keys, mounts the virtual paths, runs the application and
// undoes all of it in reverse. Main thread only.
namespace xgs {

struct ProgramOptions {
    bool headless = false;        // true: no display even when one exists
    bool requireGameData = true;  // false: run on without the game archives
};

// The process's exit code: 0 after a normal run, non-zero (with a message)
// when the store client, the window or the device could not start, when the
// game archives are not in the working folder, or when the display was lost
// during the run (the program then ends in order).
int RunProgram(int argc, const char* const* argv, const ProgramOptions& options = ProgramOptions());

// Exit codes.
inline constexpr int kExitOk = 0;
inline constexpr int kExitStoreFailed = 2;
inline constexpr int kExitStartupFailed = 3;
inline constexpr int kExitDisplayLost = 4;
inline constexpr int kExitNoGameData = 5;

}  // namespace xgs
