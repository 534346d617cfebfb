#pragma once
// The game's sound front: it sets the audio system up, loads the game's
// three banks (music; effects with their preset table; voices with the
// language's wave-name list), plays background music with per-title volumes
// and cross-fades, effects by cue or preset name in 2D and 3D and voice lines
// by name, keeps one handle each for the current music, single effect and
// single voice, and holds the category ids and the ducking factor the
// application reads every frame. Main thread only. Volumes linear, pitch
// ratios, fade times frames of 1/60 s; cue and voice names code page 932.
#include <cstdint>
#include <memory>

#include "audio_media/sound/SePreset.h"
#include "audio_media/sound/SoundBank.h"
#include "base/data/Tpo.h"
#include "base/handles/Singleton.h"

namespace audio {

// What the system settings give the sound front: the voice language (read
// once at construction) and the music, effect and voice volumes (read every
// frame). The game data registers its own source; until it does, every
// volume is 1 and the language 0.
struct SoundSettingsValues {
    int32_t voiceLanguage = 0;
    float musicVolume = 1.0f;
    float effectVolume = 1.0f;
    float voiceVolume = 1.0f;
};
using SoundSettingsSource = SoundSettingsValues (*)();
void SetSoundSettingsSource(SoundSettingsSource source);
SoundSettingsValues CurrentSoundSettings();

class SoundController : public tpk::ut::Singleton<SoundController> {
public:
    static constexpr const char16_t* kSettingsPath = u"APP:/SOUND/ADX/ZIVODED.ACF";
    static constexpr const char16_t* kMusicPath = u"APP:/SOUND/ADX/ZIVODED_MUSIC.ACB";
    static constexpr const char16_t* kEffectPath = u"APP:/SOUND/ADX/ZIVODED_SE.ACB";
    static constexpr const char16_t* kPresetPath = u"APP:/SOUND/SEPRESET.TPO";
    static constexpr const char16_t* kVoicePath = u"APP:/SOUND/ADX/VELTRA4_VOICE.ACB";

    // The voice banks' file names by language: applies to keys that contain
    // "VELTRA4_VOICE".
    class VoicePathConverter final : public SoundBank::PathConverter {
    public:
        explicit VoicePathConverter(const int32_t* language);
        bool Convert(SoundBank::FileNames& names, const tpk::fs::PathKey& key) override;

    private:
        tpk::WideString m_keyword;
        const int32_t* m_language;
    };

    SoundController();
    ~SoundController() override;

    bool PlayBgm(const char* name);
    bool PlayBgmFade(const char* name, int32_t frames);
    static float GetBgmVolume(const char* name);
    bool PlaySingleSe(tpk::WideStringView name, float pitch);
    bool PlaySinglePresetSe(tpk::WideStringView preset);
    bool PlayPresetSe(tpk::WideStringView preset);
    bool PlaySurroundPresetSe(const float position[4], tpk::WideStringView preset, SoundPlaybackRef* handle);
    bool GetSePreset(SePreset* preset, tpk::WideStringView name);
    bool PlaySingleVoice(const char* name);
    bool PlayVoice(const char* name, SoundPlaybackRef* handle);
    // 1 when the language is already the current one, 0 after a reload.
    int32_t SetVoiceLanguage(int32_t language);

    // Read by the application every frame; the ducking factor is written by
    // the talk manager.
    uint32_t musicCategory = 0xFFFF;
    uint32_t defaultCategory = 0xFFFF;
    uint32_t voiceCategory = 0xFFFF;
    float duckingFactor = 1.0f;
    SoundPlaybackRef bgm;

    int32_t VoiceLanguage() const { return m_voiceLanguage; }
    // The single-effect and single-voice handles (callers may fade and drop them).
    SoundPlaybackRef& SingleEffect() { return m_singleEffect; }
    SoundPlaybackRef& SingleVoice() { return m_singleVoice; }
    SoundBank& MusicBank() { return m_music; }
    SoundBank& EffectBank() { return m_effects; }
    SoundBank& VoiceBank() { return m_voices; }
    const tpk::TpoDocument& PresetTable() const { return m_presets; }

private:
    void LoadSeBank();
    void LoadVoiceBank();

    SoundBank m_music;
    SoundPlaybackRef m_singleEffect;
    SoundBank m_effects;
    tpk::fs::FileBufferHandle m_presetBuffer;
    tpk::TpoDocument m_presets;
    SoundBank m_voices;
    SoundPlaybackRef m_singleVoice;
    int32_t m_voiceLanguage = 0;
};

}  // namespace audio
