#pragma once
// Sound banks and playback handles. A bank is a cue sheet with its wave bank,
// a wave-name list with its wave bank, or both, named by a virtual path and
// shared through one process-wide registry with reference counts, so every
// owner of the same bank file uses one loaded copy. A bank plays cues by
// name or id in 2D or at a 3D position on one of the audio system's players,
// optionally into a playback handle through which the caller later fades or
// stops the sound.
//
// Cue ids: -1 none; 0 to 0xFFFF a cue index of the cue sheet; 0x10000 | i
// entry i of the wave-name list. Pitches are ratios around 1.0, volumes
// linear, fade and stop times frames of 1/60 s, positions world units.
//
// Threads: banks are initialised and released on the main thread and on the
// resource loader's thread (the registry's locks serialise them); plays,
// stops and fades run on the main thread; playback handles may be dropped on
// any thread.
#include <atomic>
#include <cstdint>
#include <string>

#include "audio_media/sound/CueSheetFile.h"
#include "audio_media/sound/WaveNameList.h"
#include "base/fs/FileBufferCache.h"
#include "base/handles/SmartPtr.h"
#include "base/text/StringUtil.h"

namespace audio {

class WaveBank;
class SoundBankData;
class SoundBankRegistry;

constexpr int32_t kNoCue = -1;
constexpr int32_t kWaveListCue = 0x10000;

// The position record of a 3D sound.
struct SoundPosition {
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;
    float interiorDistance = 1.0f;
    float range = 1000.0f;       // beyond it the volume falls off as range / distance
    float cullFactor = 4.0f;     // nothing starts beyond range x cull factor
};

// The voice block the audio system reads when it loads a player's parameters.
struct SoundVoiceBlock {
    uint8_t waveVoice = 0;
    uint32_t categoryId = 0xFFFF;
    int32_t voicePriority = 0;
};

// One started sound. The audio system's live list holds one reference, the
// starter's SoundPlaybackRef may hold another; the last one stops a sound
// still playing (without release time). Main thread, apart from the last
// release.
class SoundHandle {
public:
    // Frames > 0: a fade-out over frames / 60 s that the audio system's
    // update carries out; frames <= 0: stopped now with the release time.
    void Stop(int32_t frames);
    // Holds the sound where it is, or lets it go on (nothing without one).
    void Pause(bool paused);
    // Whether a sound was started into this record and has not ended.
    bool IsPlaying() const;
    // Back to "no sound": playback id and player -1, no bank, category
    // 0xFFFF, no fade, fade level 1; a 3D record becomes 2D and dirty.
    void Reset();
    SoundVoiceBlock VoiceBlock() const { return {waveVoice, categoryId, voicePriority}; }

    uint8_t dirty = 1;
    SoundBankData* bank = nullptr;
    int32_t playbackId = -1;
    int32_t playerIndex = -1;
    uint8_t waveVoice = 0;
    uint32_t categoryId = 0xFFFF;
    int32_t voicePriority = 0;
    float pitch = 1.0f;
    float volume = 1.0f;
    int32_t fadeState = 0;  // 0 none, 1 fade in, 2 fade out
    float fadeTimeLeft = 0.0f;
    float fadeLevel = 1.0f;
    SoundPosition position;
    uint8_t is3d = 0;
};

struct SoundHandleRelease {
    static void Destroy(void* handle);
};
using SoundPlaybackRef = tpk::ut::SmartPtr<SoundHandle, SoundHandleRelease>;

// Drops the handle's reference (the last one stops the sound).
void ReleaseSoundPlaybackHandle(SoundPlaybackRef& handle);

// One loaded bank. Created and destroyed by the registry.
class SoundBankData {
public:
    SoundBankData() = default;
    ~SoundBankData();
    SoundBankData(const SoundBankData&) = delete;
    SoundBankData& operator=(const SoundBankData&) = delete;

    // The cue id of a name: the cue sheet first, then the wave-name list.
    int32_t FindCue(tpk::WideStringView name) const;
    int32_t FindCue(const char* name) const;
    bool Play(int32_t cueId, float volume, float pitch, SoundPlaybackRef* handle);
    bool Play3D(int32_t cueId, const SoundPosition& position, float volume, float pitch, SoundPlaybackRef* handle);

    bool Load(const tpk::fs::PathKey& key, int32_t excludeFlag, int32_t playerSelect);
    void Unload();

    int32_t playerIndex = -1;
    int32_t excludeFlag = 0;
    uint8_t registered = 0;
    uint32_t voiceCategory = 0xFFFF;
    int32_t voicePriority = 0;
    int32_t voiceChannels = 1;
    int32_t referenceCount = 0;
    tpk::WideString keyText;

    CueSheetBank* CueSheet() const { return m_cueSheet.Bank(); }
    WaveBank* WaveListBank() const { return m_waveListBank; }
    const WaveNameList& WaveList() const { return m_waveList; }

private:
    bool LoadWaveList(tpk::WideStringView listPath, tpk::WideStringView bankPath);
    // A record for a started cue on a player, or an empty handle.
    SoundPlaybackRef StartCue(int32_t cueId, int32_t player);

    CueSheetFile m_cueSheet;
    WaveBank* m_waveListBank = nullptr;
    WaveNameList m_waveList;
    tpk::fs::FileBufferHandle m_waveListBuffer;
};

// The handle owners keep: one reference on a registry entry.
class SoundBank {
public:
    // The four file names a converter fills; empty when unused.
    struct FileNames {
        tpk::WideString waveList, waveListBank, cueSheet, cueSheetBank;
    };

    // Fills the names for a bank key; false when it does not apply.
    class PathConverter {
    public:
        virtual ~PathConverter() = default;
        virtual bool Convert(FileNames& names, const tpk::fs::PathKey& key) = 0;
    };
    // Always applies: the key as the cue sheet, its wave bank beside it.
    class DefaultPathConverter final : public PathConverter {
    public:
        bool Convert(FileNames& names, const tpk::fs::PathKey& key) override;
    };

    SoundBank() = default;
    ~SoundBank() { Release(); }
    SoundBank(const SoundBank&) = delete;
    SoundBank& operator=(const SoundBank&) = delete;

    // Player select 1 gives player 0, 2 player 1, anything else none.
    bool Initialize(tpk::WideStringView path, int32_t excludeFlag, int32_t playerSelect);
    void Release();
    bool IsBound() const { return m_registry != nullptr; }
    SoundBankData* Data() const { return m_data; }

    // `name` is code page 932 (null or unknown: -1, which plays nothing but
    // still stops the handle's previous sound).
    bool Play(const char* name, float volume, float pitch, SoundPlaybackRef* handle);
    bool Play3D(const char* name, const SoundPosition& position, float volume, float pitch,
                SoundPlaybackRef* handle);

    // A bank with one reference, or an unbound one.
    static bool New(const tpk::fs::PathKey& key, int32_t excludeFlag, int32_t playerSelect, SoundBank* out);

private:
    friend class SoundBankRegistry;
    SoundBankData* m_data = nullptr;
    SoundBankRegistry* m_registry = nullptr;
};

// The process-wide registry: one entry per bank path with its count.
class SoundBankRegistry {
public:
    static SoundBankRegistry& Instance();
    ~SoundBankRegistry();

    // Takes one more reference on a loaded bank (waiting for a load of the
    // same path under way); null when the path is not loaded.
    SoundBankData* Find(const tpk::fs::PathKey& key);
    // Finds or loads; null when the bank cannot be loaded.
    SoundBankData* Acquire(const tpk::fs::PathKey& key, int32_t excludeFlag, int32_t playerSelect);
    void ReleaseReference(SoundBankData* data);
    // Diagnostics and tests.
    int32_t ReferenceCount(const tpk::fs::PathKey& key);
    size_t EntryCount();

private:
    SoundBankRegistry() = default;
    struct Impl;
    Impl& Self();
    // Made on first use by whichever thread comes first; the others take it.
    std::atomic<Impl*> m_impl{nullptr};
};

}  // namespace audio
