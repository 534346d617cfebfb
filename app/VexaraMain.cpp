// Entry point of the game program: the crash handler, a close on SIGINT and
// SIGTERM, the audio layer's places in the start-up order, then the
// framework's program shell.
#include <csignal>

#include "audio_media/sound/AudioStartup.h"
#include "framework/app/Application.h"
#include "framework/app/ProgramEntry.h"
#include "platform/os/CrashHandler.h"
#include "platform/os/Os.h"

namespace {

void OnTerminate(int) { xgs::RequestProgramClose(); }

}  // namespace

int main(int argc, char** argv) {
    pal::os::InstallCrashHandler(pal::os::GetConfigFolder() + "/vexara-crash.log");
    std::signal(SIGINT, &OnTerminate);
    std::signal(SIGTERM, &OnTerminate);
    audio::InstallApplicationHooks();
    return xgs::RunProgram(argc, argv);
}
