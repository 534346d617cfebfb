#pragma once
// The sound library's bank side: the one registered global settings file,
// the list of loaded cue sheets (newest first) with their memory and stream
// wave banks, the stand-alone stream wave banks, and the queries by cue id,
// name and index with or without a bank, the way the audio system asks
// them. Order rules: settings are registered before any cue sheet is loaded
// and unregistered only after every one is released; one memory range is
// never loaded twice. Failures report the kit's coded messages.
//
// One process-wide instance; the sound kit initialises and finalises it.
// Loads, releases and queries may come from any thread: the loaded-bank
// list and the settings change under one lock. A bank stays valid until it
// is released; releasing one while another thread uses it is the caller's
// business (the audio system's bank registry serialises it). Paths are code
// page 932, as the file layer takes them.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "formats/CueSheet.h"
#include "formats/SoundSettings.h"
#include "formats/WaveBank.h"

namespace audio {

// A category as ExAcf-style queries answer it.
struct CategoryInfo {
    uint32_t group = 0;
    uint32_t id = 0;
    const char* name = nullptr;
    int32_t limit = -1;
    float volume = 1.0f;
};

// One loaded cue sheet: its tables and wave banks over the caller's bytes.
class CueSheetBank {
public:
    CueSheet& Sheet() { return m_sheet; }
    const CueSheet& Sheet() const { return m_sheet; }
    const uint8_t* Data() const { return m_data; }
    size_t Size() const { return m_size; }
    const std::string& StreamPath() const { return m_streamPath; }
    WaveBank* MemoryWaveBank() const { return m_sheet.MemoryWaveBank(); }
    WaveBank* StreamWaveBank() const { return m_sheet.StreamWaveBank(); }

private:
    friend class BankLibrary;
    CueSheet m_sheet;
    uint8_t* m_data = nullptr;
    size_t m_size = 0;
    std::string m_streamPath;
};

class BankLibrary {
public:
    // What the playback side must do before the library takes something
    // away: stop what plays from it. Called on the releasing thread.
    class Listener {
    public:
        virtual ~Listener() = default;
        virtual void OnCueSheetReleasing(CueSheetBank* bank) = 0;
        virtual void OnWaveBankReleasing(WaveBank* bank) = 0;
        virtual void OnSettingsUnregistering() = 0;
    };

    static BankLibrary& Instance();

    // The library's lock, for callers that must keep the loaded banks as they
    // are across several calls (the kit's starts). Lock order: this lock
    // before the kit's own; the library calls its listener holding it.
    std::unique_lock<std::recursive_mutex> LockBanks() const { return std::unique_lock<std::recursive_mutex>(m_lock); }

    // `files` reads the settings file and the wave-bank files; it must live
    // until Finalize, which releases everything still loaded.
    void Initialize(const SettingsLimits& limits, SoundFileAccess* files);
    void Finalize();
    bool IsInitialized() const;
    void SetListener(Listener* listener);
    SoundFileAccess* Files() const { return m_files; }

    // Settings.
    bool RegisterSettingsFile(const char* path);
    void UnregisterSettings();
    // With `report`, "E2010091600:ACF is not registered." when not.
    bool IsSettingsRegistered(bool report = false) const;
    // The registered settings (unbound when none).
    const SoundSettings& Settings() const { return m_settings; }
    const SettingsLimits& Limits() const { return m_limits; }

    // Cue sheets. The data stay the caller's, writable and unchanged, until
    // ReleaseCueSheet. Null with the kit's message on failure.
    CueSheetBank* LoadCueSheet(uint8_t* data, int64_t size, const char* streamPath);
    void ReleaseCueSheet(CueSheetBank* bank);
    void ReleaseAllCueSheets();

    // Queries; a null bank searches the loaded banks from the newest.
    uint32_t CueCount(const CueSheetBank* bank);
    uint32_t CueIndexFromId(const CueSheetBank* bank, int64_t id);
    uint32_t CueIndexFromName(const CueSheetBank* bank, const char* name);
    bool CueInfoFromIndex(const CueSheetBank* bank, uint32_t index, CueInfo* info);
    bool IsCueIndexValid(const CueSheetBank* bank, uint32_t index);
    bool CategoryInfoFromName(const char* name, CategoryInfo* info);
    CueSheetBank* Newest();
    CueSheetBank* BankForCueId(int64_t id);
    CueSheetBank* BankForCueName(const char* name);
    CueSheetBank* BankByName(const char* name);
    size_t LoadedCount();

    // Stand-alone stream wave banks.
    WaveBank* LoadWaveBankToc(const char* path);
    void ReleaseWaveBank(WaveBank* bank);
    int32_t LastWaveBankLoadError() const { return m_lastLoadError; }

private:
    BankLibrary() = default;
    bool AttachStreamBank(CueSheetBank* bank, const char* path);
    void ReleaseLocked(CueSheetBank* bank);
    void UnregisterNow();

    mutable std::recursive_mutex m_lock;
    bool m_initialized = false;
    SoundFileAccess* m_files = nullptr;
    Listener* m_listener = nullptr;
    SettingsLimits m_limits;
    bool m_settingsRegistered = false;
    std::vector<uint8_t> m_settingsBytes;
    SoundSettings m_settings;
    std::vector<std::unique_ptr<CueSheetBank>> m_banks;  // newest first
    std::vector<std::unique_ptr<WaveBank>> m_waveBanks;
    int32_t m_lastLoadError = 0;
};

}  // namespace audio
