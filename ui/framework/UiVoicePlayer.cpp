/*
 * Plays the menus' spoken lines from a queue that PlaySettingName fills from the settings
 * document. StartFirst hands the front cue to the sound controller, and Update drops that entry
 * once its line and its pause are over, then starts the next. The front entry stays queued while
 * it sounds, so an empty queue is the idle state. The document is attached to the file buffer's
 * bytes, so it is detached before the buffer is released.
 */
#include "ui/framework/UiVoicePlayer.h"

#include "audio_media/sound/SoundController.h"
#include "base/math/Random.h"
#include "base/text/DebugPrint.h"
#include "base/text/TextConvert.h"
#include "framework/app/GlobalRandom.h"

UiVoicePlayer::UiVoicePlayer(const char16_t* file) {
    const char16_t* path = file ? file : u"";
    if (!m_file.Open(tpk::fs::PathKey(path)) || !m_file.Data()) {
        tpk::DebugPrint(u"UiVoicePlayer( settings not read : %ls)\n", path);
        m_file.Release();
        return;
    }
    // Attach names a blob of another kind or version ("invalid TPO data").
    if (!m_document.Attach(m_file.Data(), static_cast<size_t>(m_file.Size()))) m_file.Release();
}

UiVoicePlayer::~UiVoicePlayer() {
    m_queue.clear();
    m_document.Detach();
    m_file.Release();
}

void UiVoicePlayer::PlaySettingName(const char16_t* name) {
    // Comes before the lookup, so a request for an unknown setting still silences the line
    // playing.
    Stop();
    const char16_t* setting = name ? name : u"";
    if (const tpk::TpoValue* variants = m_document.FindValue(setting)) {
        uint64_t& seed = xgs::GlobalRandomSeed();
        tpk::mt::RandomStep(seed);
        // With 3 variants and an upper seed half of 0x80000000 the draw gives 1, the second
        // variant; the result stays below the count.
        const int32_t count = variants->GetArrayCount();
        // (count x (seed >> 32)) >> 32: the game's integer draw.
        const int32_t pick = tpk::mt::RandomIntOf(seed, 0, count);
        const tpk::TpoValue* variant = variants->GetElement(pick);
        const int32_t entries = variant ? variant->GetArrayCount() : 0;
        for (int32_t i = 0; i < entries; ++i) {
            const tpk::TpoValue* entry = variant->GetElement(i);
            const tpk::TpoValue* cue = entry ? entry->GetElement(0) : nullptr;
            const tpk::TpoValue* pause = entry ? entry->GetElement(1) : nullptr;
            // A malformed entry is skipped and the rest of the variant still plays. The pause only
            // has to exist: GetFloat supplies the number, with 0 as its fallback.
            if (!cue || !cue->Is(tpk::TpoValueType::String) || !pause) {
                tpk::DebugPrint(u"UiVoicePlayer::PlaySettingName( entry %d of %ls is not {cue, pause} )\n", i, setting);
                continue;
            }
            m_queue.push_back(Voice{cue->GetString(u""), pause->GetFloat(0.0f)});
        }
    }
    if (m_queue.empty()) {
        tpk::DebugPrint(u"UiVoicePlayer::PlaySettingName(ERRROR:EmptySoundList:%ls)\n", setting);
        return;
    }
    StartFirst();
}

void UiVoicePlayer::StartFirst() {
    const Voice& voice = m_queue.front();
    m_pause = voice.pause;
    m_elapsed = 0.0f;
    const std::string cue = tpk::ut::ch::Utf16ToShiftJis(voice.cue);
    if (audio::SoundController* sound = audio::SoundController::GetInstance()) {
        // Traces "PlaySingleVoice->" with the cue and replaces the voice
        // handle's line.
        sound->PlaySingleVoice(cue.c_str());
        // Without a controller the queue still runs: Update then finds no line to wait for and
        // counts the pauses alone.
        return;
    }
    tpk::DebugPrint("PlaySingleVoice->%s\n", cue.c_str());
}

void UiVoicePlayer::Update(float elapsed) {
    if (m_queue.empty()) return;
    if (audio::SoundController* sound = audio::SoundController::GetInstance()) {
        const audio::SoundPlaybackRef& line = sound->SingleVoice();
        if (line && line->IsPlaying()) return;
    }
    m_elapsed += elapsed;
    // The comparison is strict: with a pause of 0.5 and updates of 0.25, the sums 0.25 and 0.5
    // wait and 0.75 moves on. The excess is dropped, since StartFirst sets the sum back to 0.
    if (m_elapsed <= m_pause) return;
    m_queue.pop_front();
    if (!m_queue.empty()) StartFirst();
}

void UiVoicePlayer::Stop() {
    if (audio::SoundController* sound = audio::SoundController::GetInstance()) {
        // A reference to the controller's own handle, so the release acts on the shared one. The
        // line is stopped even when this player's queue is empty and another voice is speaking.
        audio::SoundPlaybackRef& line = sound->SingleVoice();
        if (line) {
            line->Stop(kStopFadeFrames);
            audio::ReleaseSoundPlaybackHandle(line);
        }
    }
    // Without this, the next Update would go on with the old setting's remaining cues.
    m_queue.clear();
}
