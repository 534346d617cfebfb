#include "framework/app/ProgramEntry.h"

#include <string>

#include "base/fs/FileSystem.h"
#include "base/fs/IoPathConverter.h"
#include "base/handles/SmartPtr.h"
#include "base/text/DebugPrint.h"
#include "base/text/TextConvert.h"
#include "framework/app/Application.h"
#include "framework/app/ManagerJournal.h"
#include "framework/input/ControllerSystem.h"
#include "platform/pad/Pad.h"
#include "platform/store/Store.h"
#include "platform/window/Window.h"

namespace xgs {

namespace {

// The sticky, toggle and filter keys' hot keys are switched off while the game
// runs and restored at exit. The desktops here have no such hot keys; the
// calls keep their place in the order.
void SaveAccessibilityHotKeys() {}
void RestoreAccessibilityHotKeys() {}

// The store publishes the persona name in code page 932, as peers read it.
std::string PersonaFromUtf8(const std::string& utf8) {
    return tpk::ut::ch::Utf16ToShiftJis(tpk::ut::ch::Utf8ToUtf16(utf8));
}

int MainRun(const Application::Options& options) {
    int result = kExitOk;
    tpk::ut::SmartPtr<Application> app = tpk::ut::MakeShared<Application>(options);
    if (!app || !app->IsStarted()) {
        result = app && app->IsGameDataMissing() ? kExitNoGameData : kExitStartupFailed;
    } else {
        app->Run();
    }
    app.Reset();
    // The application has ended in order; the exit code still says that it
    // was the display's loss that ended it.
    if (result == kExitOk && pal::window::DisplayLost()) result = kExitDisplayLost;
    // The file system outlives the application: files may be read until its
    // last manager is gone.
    if (tpk::fs::FileSystem::GetInstance()) {
        tpk::fs::StopGameFileSystem();
        NoteManager(false, "FileSystem");
    }
    return result;
}

}  // namespace

int RunProgram(int argc, const char* const* argv, const ProgramOptions& options) {
    std::string whyNot;
    pal::store::Settings storeSettings = pal::store::LoadSettings();
    storeSettings.encodeName = &PersonaFromUtf8;
    if (!pal::store::Startup(storeSettings, &whyNot)) {
        const std::string text = "The store client could not start: " + whyNot + ".";
        tpk::DebugPrint("RunProgram : %s\n", text.c_str());
        pal::window::ShowMessageBox(text.c_str(), "Vexara");
        return kExitStoreFailed;
    }
    SaveAccessibilityHotKeys();
    // Pads are read from the first frame on; a pad layer that cannot start
    // is shown and traced, and pads then read as absent.
    controller::System::LoadPads();
    if (tpk::fs::IoPathConverter* paths = tpk::fs::IoPathConverter::CreateInstance()) paths->AddStartupMappings();

    Application::Options appOptions;
    appOptions.commandLine = JoinCommandLine(argc, argv);
    appOptions.headless = options.headless;
    appOptions.requireGameData = options.requireGameData;
    const int result = MainRun(appOptions);

    pal::store::Shutdown();
    tpk::fs::IoPathConverter::DestroyInstance();
    pal::pad::StopPads();
    RestoreAccessibilityHotKeys();
    return result;
}

}  // namespace xgs
