// The start-up row of the stored system settings: read before the window
// exists and laid over the Application's display start values, after the
// save folders are cleaned of what a stopped save left.
#include "base/text/DebugPrint.h"
#include "flow/save/SystemSettings.h"
#include "framework/app/Application.h"
#include "framework/window/WindowThread.h"

const char* LoadStartupSettings(xgs::StartupSettings& settings) {
    if (!IsSavePassPhraseUsable())
        return "VEXARA_SAVE_PASSPHRASE is set but empty: unset it to use the built-in save pass phrase, or give one.";
    // Before the first save job: saves made under the user's earlier id move
    // to the current one's folder.
    CarryOverEarlierSaveFolder();
    // Before the first save job: a save the last run was stopped in is
    // completed (its set was written whole) or its temporaries go.
    RecoverSaveFiles();
    SystemSettings stored;
    stored.SetDefaults();
    settings.maxAnisotropy = stored.MaxAnisotropy();
    // The game data's record takes the same read instead of waiting again.
    SystemSettingsRead read;
    const bool loaded = stored.Load(&read);
    if (read.done) HandOnSystemSettingsRead(std::move(read));
    // The controllers' mouse sensitivity starts as stored (0.5 without a file).
    xgs::platform::WindowThread::SetMouseSensitivity(loaded ? stored.mouseSensitivity : 0.5f);
    settings.mouseSensitivity = loaded ? stored.mouseSensitivity : 0.5f;
    if (!loaded) return nullptr;  // no file: the Application's own start values
    stored.ApplyToStartup(settings);
    tpk::DebugPrint("SystemSettings : %ux%u %s, anisotropy %u\n", settings.width, settings.height,
                    settings.fullscreen ? "full screen" : "window", settings.maxAnisotropy);
    return nullptr;
}

void InstallSaveData() { xgs::Application::SetStoredSettingsHook(&LoadStartupSettings); }
void UninstallSaveData() {
    xgs::Application::SetStoredSettingsHook(nullptr);
    SystemSettingsRead unused;
    TakeSystemSettingsRead(&unused);
}
