#pragma once
// Writes a crash log (signal, address and a backtrace) when the process dies
// of a fatal signal, on an alternate signal stack so stack overflows are
// caught too. Installed once by the program's entry point on the main thread;
// VEXARA_NO_CRASH_HANDLER=1 leaves the default signal behaviour in place.
#include <string>

namespace pal::os {

// Installs the handler; the log goes to logPath (appended), whose folder is
// made here. Returns false when disabled by the environment, when the folder
// cannot be made (traced on stderr) or when the handler could not be
// installed. Frames carry symbol names for the functions the executable
// exports (link it with ENABLE_EXPORTS); others show as addresses.
bool InstallCrashHandler(const std::string& logPath);
void UninstallCrashHandler();

}  // namespace pal::os
