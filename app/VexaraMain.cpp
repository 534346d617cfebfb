// Entry point of the game program. Until the framework's start-up lands this
// checks the base library's services on the running machine and reports them.
#include <cstdio>
#include <string>

#include "base/text/DebugPrint.h"
#include "base/text/Format.h"
#include "base/text/Stopwatch.h"
#include "platform/os/CrashHandler.h"
#include "platform/os/Os.h"

int main(int argc, char** argv) {
    platform::os::InstallCrashHandler(platform::os::GetConfigFolder() + "/vexara-crash.log");
    tpk::Stopwatch watch;
    std::printf("vexara: engine base library\n");
    std::printf("  user: %s\n", platform::os::GetUserName().c_str());
    std::printf("  documents: %s\n", platform::os::GetDocumentsFolder().c_str());
    std::printf("  arguments: %d\n", argc - 1);
    for (int i = 1; i < argc; ++i) tpk::DebugPrint("vexara: argument %s\n", argv[i]);
    std::printf("  started in %.3f ms\n", watch.ElapsedSeconds() * 1000.0);
    return 0;
}
