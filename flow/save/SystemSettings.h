#pragma once
// The machine-wide configuration: graphics switches, screen mode and size,
// texture filtering, the text and voice languages and the mouse sensitivity.
// An 80-byte record stored whole as "SYSTEMWIN32.CFG" in the save folder
// "SYSTEM" (offsets are a file format, little-endian). Start-up fills one of
// its own before the window exists; GameDataMgr keeps one for the run. Main
// thread; Load blocks it until worker 8 has read the file.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "flow/save/SaveDataJobs.h"
#include "framework/app/StartupSettings.h"

// One read of the file by the save worker: its result code and payload.
struct SystemSettingsRead {
    bool done = false;  // the worker read (or found no file)
    int32_t code = 0;
    std::vector<uint8_t> payload;
};

struct SystemSettings {
    static constexpr int32_t kVersion = 3;
    static constexpr int32_t kSize = 80;
    static constexpr const char* kFolder = "SYSTEM";
    static constexpr const char* kFile = "SYSTEMWIN32.CFG";

    uint8_t antiAlias;
    uint8_t shadow;
    uint8_t fullScreen;  // 0: window
    uint8_t letterBox;
    uint8_t unused4[4];
    int32_t textLanguage;   // 0 Japanese, 1 English, 2 Chinese
    int32_t voiceLanguage;  // 0 Japanese, 1 English
    int32_t version;
    float mouseSensitivity;  // [0, 1]
    int32_t width;           // pixels
    int32_t height;
    int32_t textureLevel;  // 0 to 4: maximum anisotropy 1, 2, 4, 8, 16
    uint8_t reserved[44];

    // The defaults, then the languages of the store's game language
    // (compared without case: "japanese", "tchinese", "english").
    void SetDefaults();
    void SetDefaults(std::string_view storeLanguage);
    // Reads the file into the record, upgrading an older version; true when
    // it was read. False (the record unchanged) without a job queue, a file,
    // or a file that fails its checks.
    bool Load();
    // Load, keeping what the worker read (when it read) in *read.
    bool Load(SystemSettingsRead* read);
    // The read start-up handed on when there is one (taken, so start-up
    // waits for the save worker once), else Load.
    bool LoadHandedOn();
    // Steps 3 and 4 of Load on a finished job's outcome: the payload copied
    // when the code is not negative and it is 80 bytes long, then the version
    // upgrade and the per-field fallback to the values held before.
    bool ApplyLoaded(int32_t code, const std::vector<uint8_t>& payload);
    // Queues the write of GameDataMgr's record (tag 1, slot -1).
    static SaveSaveHandle Save(void* context, SaveCompletion done);

    // 1 << level, the level clamped to 0 to 4.
    uint32_t MaxAnisotropy() const;
    // The loaded display values over the start-up values, whose width and
    // height hold the desktop size: both kept when either would not fit.
    void ApplyToStartup(xgs::StartupSettings& settings) const;
};
static_assert(sizeof(SystemSettings) == 80);
static_assert(offsetof(SystemSettings, textLanguage) == 8 && offsetof(SystemSettings, version) == 16);
static_assert(offsetof(SystemSettings, mouseSensitivity) == 20 && offsetof(SystemSettings, textureLevel) == 32);
static_assert(offsetof(SystemSettings, reserved) == 36);

// Start-up's read of the file for the game data's record: handed on once,
// taken once (Take: false when none waits). Main thread.
void HandOnSystemSettingsRead(SystemSettingsRead read);
bool TakeSystemSettingsRead(SystemSettingsRead* read);

// The stored-settings step of start-up: what a stopped save left is put in
// place or removed, then the settings are read and laid over `settings`;
// an error text stops start-up (null: go on).
const char* LoadStartupSettings(xgs::StartupSettings& settings);
// The start-up's stored-settings step (call before the Application is built;
// Uninstall after it is gone, which drops a read nobody took).
void InstallSaveData();
void UninstallSaveData();
