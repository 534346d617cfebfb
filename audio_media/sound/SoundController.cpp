/*
 * Turns names into playing sound through three banks. Construction reads the voice language, sets
 * up the audio system with its path converters and then loads the banks; destruction stops the
 * held sounds before it lets the banks go. Music and voices are looked up in their own bank, while
 * effects go through the audio system's cue search, either directly or by way of a preset table
 * that adds volume, pitch and distances. The voice path converter reads the controller's language
 * through a pointer, so a new language has to be stored before the voice bank is loaded again.
 */
#include "audio_media/sound/SoundController.h"

#include <atomic>
#include <cstring>

#include "audio_media/sound/AudioSystem.h"
#include "base/text/DebugPrint.h"
#include "base/text/TextConvert.h"
#include "platform/soundkit/SoundKit.h"

namespace audio {

namespace {

std::atomic<SoundSettingsSource> g_settingsSource{nullptr};

struct BgmVolume {
    const char* name;
    float volume;
};
constexpr BgmVolume kBgmVolumes[] = {
    {"BGM_Demo_UFOencount", 1.2f},        {"BGM_inGame_UFOstage", 1.2f},
    {"BGM_Sinkou_title", 1.2f},           {"BGM_Sinkou_taisenmenu", 1.2f},
    {"BGM_inGame_Spider", 1.2f},          {"BGM_inGame_Soutousen", 1.2f},
    {"BGM_Sinkou_OPtelop", 1.2f},         {"BGM_inGame_Mothership", 1.2f},
    {"BGM_inGame_Kyodaiari", 1.2f},       {"BGM_inGame_KougekiKaishi", 1.2f},
    {"BGM_Sinkou_intermission", 1.2f},    {"BGM_Demo_2legTank", 1.2f},
    {"BGM_inGame_HisounaTatakai", 1.2f},  {"BGM_inGame_Gekitou", 1.2f},
    {"BGM_Sinkou_Edtelop", 1.2f},         {"BGM_Demo_MotherShip", 1.2f},
    {"BGM_Demo_Kyodaiari", 1.2f},         {"BGM_Demo_BigMonster", 1.2f},
    {"BGM_inGame_chiteishinbu", 1.2f},    {"BGM_Demo_4legTank", 1.4f},
    {"BGM_veltra2_mothership", 1.4f},     {"BGM_veltra2_saisyuukessen_wakusei", 1.4f},
    {"BGM_veltra2_enbansyuurai", 1.4f},
};

// Maps the lookup's 0xFFFFFFFF to 0xFFFF, the "no category" value that sound records and the
// controller's fields start with.
uint32_t CategoryOrNone(const char* name) {
    const uint32_t id = pal::soundkit::CategoryIdFromName(name);
    return id == 0xFFFFFFFFu ? 0xFFFF : id;
}

// Stops a held sound with release time and drops the handle.
void StopAndRelease(SoundPlaybackRef& handle) {
    if (!handle) return;
    // Stopping comes before the release because dropping the last reference would cut the sound
    // without its release time. Reset then clears the playback id and bank pointer, so a record
    // still in the live list no longer refers to a bank about to be released.
    if (handle->playbackId != -1) {
        pal::soundkit::StopPlayback(handle->playbackId);
        handle->Reset();
    }
    ReleaseSoundPlaybackHandle(handle);
}

}  // namespace

void SetSoundSettingsSource(SoundSettingsSource source) { g_settingsSource.store(source); }

SoundSettingsValues CurrentSoundSettings() {
    const SoundSettingsSource source = g_settingsSource.load();
    return source ? source() : SoundSettingsValues{};
}

// The keyword goes through PathKey so that it has the same form as the key texts it is searched
// in. The language is kept as a pointer, so each conversion sees the current value.
SoundController::VoicePathConverter::VoicePathConverter(const int32_t* language)
    : m_keyword(tpk::fs::PathKey(u"veltra4_Voice").Text()), m_language(language) {}

bool SoundController::VoicePathConverter::Convert(SoundBank::FileNames& names, const tpk::fs::PathKey& key) {
    if (key.Text().find(m_keyword) == tpk::WideString::npos) return false;
    const tpk::WideString base = tpk::RemoveExtension(key.Text());
    // Language 0 takes the plain names and any other value the _EN ones: a base ending in
    // VELTRA4_VOICE gives VELTRA4_VOICE_LIST.AWE or VELTRA4_VOICE_LIST_EN.AWE. The _MUSEN cue
    // sheet is the same for every language.
    if (*m_language == 0) {
        names.waveList = base + u"_LIST.AWE";
        names.waveListBank = base + u".AWB";
    } else {
        names.waveList = base + u"_LIST_EN.AWE";
        names.waveListBank = base + u"_EN.AWB";
    }
    names.cueSheet = base + u"_MUSEN.ACB";
    names.cueSheetBank = base + u"_MUSEN.AWB";
    return true;
}

SoundController::SoundController() {
    m_voiceLanguage = CurrentSoundSettings().voiceLanguage;
    System* system = System::GetInstance();
    if (system) {
        system->Initialize(kSettingsPath);
        system->AddPathConverter(std::make_shared<SoundBank::DefaultPathConverter>());
        system->AddPathConverter(std::make_shared<VoicePathConverter>(&m_voiceLanguage));
    }
    // Player select 2 puts music on player 1; effects and voices pass 1 and share player 0.
    m_music.Initialize(kMusicPath, 1, 2);
    LoadSeBank();
    LoadVoiceBank();
    defaultCategory = CategoryOrNone("Default");
    voiceCategory = CategoryOrNone("Voice");
    musicCategory = CategoryOrNone("Music");
    duckingFactor = 1.0f;
}

SoundController::~SoundController() {
    StopAndRelease(bgm);
    StopAndRelease(m_singleEffect);
    StopAndRelease(m_singleVoice);
    m_voices.Release();
    // The table was attached to the buffer's memory, so it is detached before the buffer goes.
    m_presets.Detach();
    m_presetBuffer.Release();
    m_effects.Release();
    m_music.Release();
}

// Without the effect bank the preset table is not opened either. If only the table fails to open,
// effects can still be played by cue name.
void SoundController::LoadSeBank() {
    if (!m_effects.Initialize(kEffectPath, 0, 1)) return;
    if (!m_presetBuffer.Open(tpk::fs::PathKey(kPresetPath))) return;
    m_presets.Attach(m_presetBuffer.Data(), static_cast<size_t>(m_presetBuffer.Size()));
}

void SoundController::LoadVoiceBank() { m_voices.Initialize(kVoicePath, 1, 1); }

// The match is exact, case included: "BGM_Demo_4legTank" gives 1.4, while a null or unlisted name
// gives 1.0.
float SoundController::GetBgmVolume(const char* name) {
    if (!name) return 1.0f;
    for (const BgmVolume& row : kBgmVolumes) {
        if (std::strcmp(row.name, name) == 0) return row.volume;
    }
    return 1.0f;
}

bool SoundController::PlayBgm(const char* name) {
    const float volume = GetBgmVolume(name);
    tpk::DebugPrint("SoundController::PlayBgm::%s %f\n", name ? name : "", volume);
    return m_music.Play(name, volume, 1.0f, &bgm);
}

bool SoundController::PlayBgmFade(const char* name, int32_t frames) {
    const float volume = GetBgmVolume(name);
    if (bgm) {
        // The old music fades under the live list's reference. The handle must be dropped before
        // Play, which would otherwise stop the sound it still holds and cut the fade short. If the
        // new title then fails to start, the old one fades out all the same.
        bgm->Stop(frames);
        ReleaseSoundPlaybackHandle(bgm);
    }
    if (!m_music.Play(name, volume, 1.0f, &bgm)) return false;
    bgm->dirty = 1;
    if (frames <= 0) {
        bgm->fadeState = 0;
        bgm->fadeTimeLeft = 0.0f;
        bgm->fadeLevel = 1.0f;
    } else {
        bgm->fadeState = 1;
        bgm->fadeLevel = 0.0f;
        // 90 frames become 1.5 seconds, counted from level 0.
        bgm->fadeTimeLeft = static_cast<float>(frames) / 60.0f;
    }
    return true;
}

// An unknown name returns before Play, so the previous single effect goes on; a found cue replaces
// it through the shared handle.
bool SoundController::PlaySingleSe(tpk::WideStringView name, float pitch) {
    CueRef cue;
    System* system = System::GetInstance();
    if (!system || !system->FindCue(name, &cue)) {
        tpk::DebugPrint(u"SoundController::PlaySingleSe( error cue_name : %ls  )\n", tpk::WideString(name).c_str());
        return false;
    }
    return cue.bank->Play(cue.cueId, 1.0f, pitch, &m_singleEffect);
}

// A failed lookup resets the preset to its defaults. On success element 0 names the cue and
// elements 1 to 5 give volume, pitch, interior distance, range and cull factor; a missing one
// keeps the value the caller passed in.
bool SoundController::GetSePreset(SePreset* preset, tpk::WideStringView name) {
    const tpk::WideString key(name);
    const int32_t index = m_presets.FindIndex(key.c_str());
    if (index < 0) {
        *preset = SePreset{};
        tpk::DebugPrint(u"SoundController::GetSePreset( error name : %ls )\n", key.c_str());
        return false;
    }
    const tpk::TpoValue* value = m_presets.GetValue(index);
    const tpk::TpoValue* cueName = value ? value->GetElement(0) : nullptr;
    const char16_t* cueText = cueName ? cueName->GetString(u"") : u"";
    CueRef cue;
    System* system = System::GetInstance();
    if (!system || !system->FindCue(cueText, &cue)) {
        *preset = SePreset{};
        tpk::DebugPrint(u"SoundController::GetSePreset( error cue_name : %ls -> %ls )\n", key.c_str(), cueText);
        return false;
    }
    // Elements 1 to 5 are float words whatever type they say they are.
    auto word = [&](int32_t i, float fallback) {
        const tpk::TpoValue* e = value->GetElement(i);
        if (!e) return fallback;
        float f;
        // Copies the bits without converting: a stored word 0x3F800000 reads as 1.0, even if the
        // element is typed as an integer.
        std::memcpy(&f, &e->value, sizeof(f));
        return f;
    };
    preset->bank = cue.bank;
    preset->cueId = cue.cueId;
    preset->volume = word(1, preset->volume);
    preset->pitch = word(2, preset->pitch);
    preset->position.interiorDistance = word(3, preset->position.interiorDistance);
    preset->position.range = word(4, preset->position.range);
    preset->position.cullFactor = word(5, preset->position.cullFactor);
    return true;
}

bool SoundController::PlaySinglePresetSe(tpk::WideStringView name) {
    SePreset preset;
    if (!GetSePreset(&preset, name) || preset.cueId == kNoCue) return false;
    return preset.bank->Play(preset.cueId, preset.volume, preset.pitch, &m_singleEffect);
}

bool SoundController::PlayPresetSe(tpk::WideStringView name) {
    SePreset preset;
    if (!GetSePreset(&preset, name)) {
        tpk::DebugPrint(u"SoundController::PlayPresetSe( not found : %ls)\n", tpk::WideString(name).c_str());
        return false;
    }
    if (preset.cueId == kNoCue) return false;
    // With no handle passed, the caller cannot fade or stop this sound later, and it does not
    // replace the single effect.
    return preset.bank->Play(preset.cueId, preset.volume, preset.pitch, nullptr);
}

bool SoundController::PlaySurroundPresetSe(const float position[4], tpk::WideStringView name,
                                           SoundPlaybackRef* handle) {
    SePreset preset;
    if (!GetSePreset(&preset, name)) {
        tpk::DebugPrint(u"SoundController::PlaySurroundPresetSe( not found : %ls)\n", tpk::WideString(name).c_str());
        return false;
    }
    if (preset.cueId == kNoCue) return false;
    // Only the coordinates are replaced; the distances stay the preset's. With range 200 and cull
    // factor 4, a sound 400 units away plays at half volume and nothing starts beyond 800.
    SoundPosition at = preset.position;
    at.x = position[0];
    at.y = position[1];
    at.z = position[2];
    at.w = position[3];
    return preset.bank->Play3D(preset.cueId, at, preset.volume, preset.pitch, handle);
}

bool SoundController::PlaySingleVoice(const char* name) {
    tpk::DebugPrint("PlaySingleVoice->%s\n", name ? name : "");
    // Unlike PlaySingleSe, a null or unknown name still stops the previous voice line, because the
    // bank's Play is reached either way.
    return m_voices.Play(name, 1.0f, 1.0f, &m_singleVoice);
}

bool SoundController::PlayVoice(const char* name, SoundPlaybackRef* handle) {
    tpk::DebugPrint("PlayVoice->%s\n", name ? name : "");
    return m_voices.Play(name, 1.0f, 1.0f, handle);
}

int32_t SoundController::SetVoiceLanguage(int32_t language) {
    if (language == 2) language = 1;
    if (language == m_voiceLanguage) return 1;
    StopAndRelease(m_singleVoice);
    // Both languages use the same bank path, and the registry hands out an already loaded entry
    // for a path. This reference therefore has to go before the load, or the old language's bank
    // would come back.
    m_voices.Release();
    m_voiceLanguage = language;
    LoadVoiceBank();
    return 0;
}

}  // namespace audio
