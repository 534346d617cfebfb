#include "animation_physics/animation/AudioSoundPresetPlayer.h"

#include <algorithm>
#include <cmath>

#include "audio_media/sound/SePreset.h"
#include "audio_media/sound/SoundController.h"

namespace xgl::anm {

namespace {

// A started sound of the audio system, seen through the animation layer's
// playback interface.
class AudioPlayback final : public SoundPlayback {
public:
    explicit AudioPlayback(audio::SoundPlaybackRef handle)
        : m_handle(std::move(handle)), m_level(m_handle ? m_handle->volume : 1.0f) {}
    bool IsPlaying() const override { return m_handle && m_handle->playbackId != -1; }
    void FadeOut(float seconds) override {
        if (!m_handle) return;
        // The audio system fades over whole frames; a fade shorter than one
        // still fades rather than cutting the sound.
        const int32_t frames = static_cast<int32_t>(std::lround(seconds * 60.0f));
        m_handle->Stop(seconds > 0.0f && frames < 1 ? 1 : frames);
    }
    void Stop() override {
        if (m_handle) m_handle->Stop(0);
    }
    void SetPosition(const tpk::mt::Vector& position) override {
        if (!m_handle) return;
        m_handle->position.x = position.x;
        m_handle->position.y = position.y;
        m_handle->position.z = position.z;
        m_handle->position.w = position.w;
        m_handle->dirty = 1;
    }
    void SetVolume(float volume) override {
        if (!m_handle) return;
        m_handle->volume = m_level * volume;
        m_handle->dirty = 1;
    }
    void SetLevels(float pitch, float volume) override {
        if (!m_handle) return;
        m_handle->pitch = pitch;
        m_handle->volume = volume;
        m_handle->dirty = 1;
    }
    // The mixer has no control curves: the control value raises the pitch
    // from half the preset's at 0 to the preset's at 1.
    void SetControl(float value) override {
        if (!m_handle) return;
        m_handle->pitch = m_pitch * (0.5f + 0.5f * std::clamp(value, 0.0f, 1.0f));
        m_handle->dirty = 1;
    }

private:
    audio::SoundPlaybackRef m_handle;
    float m_level;  // the preset's volume the sound started with
    float m_pitch = m_handle ? m_handle->pitch : 1.0f;  // and its pitch
};

SoundPlaybackHandle Wrap(audio::SoundPlaybackRef handle) {
    if (!handle) return {};
    return tpk::ut::MakeShared<AudioPlayback>(std::move(handle));
}

AudioSoundPresetPlayer g_player;

}  // namespace

void AudioSoundPresetPlayer::PlayPresetSe(const char16_t* name, const tpk::mt::Vector& position) {
    audio::SoundController* controller = audio::SoundController::GetInstance();
    if (!controller || !name) return;
    const float at[4] = {position.x, position.y, position.z, position.w};
    controller->PlaySurroundPresetSe(at, name, nullptr);
}

bool AudioSoundPresetPlayer::GetSePreset(const char16_t* name, audio::SePreset* out) {
    audio::SoundController* controller = audio::SoundController::GetInstance();
    if (!controller || !name) return false;
    return controller->GetSePreset(out, name);
}

SoundPlaybackHandle AudioSoundPresetPlayer::Play3D(const audio::SePreset& preset, const tpk::mt::Vector& position) {
    // The bank came from GetSePreset above; the audio layer keeps it loaded
    // while its controller lives.
    if (!preset.HasCue() || !audio::SoundController::GetInstance()) return {};
    audio::SoundPosition at = preset.position;
    at.x = position.x;
    at.y = position.y;
    at.z = position.z;
    at.w = position.w;
    audio::SoundPlaybackRef handle;
    if (!preset.bank->Play3D(preset.cueId, at, preset.volume, preset.pitch, &handle)) return {};
    return Wrap(std::move(handle));
}

SoundPlaybackHandle AudioSoundPresetPlayer::PlaySurroundPresetSe(const char16_t* name,
                                                                 const tpk::mt::Vector& position) {
    audio::SoundController* controller = audio::SoundController::GetInstance();
    if (!controller || !name) return {};
    const float at[4] = {position.x, position.y, position.z, position.w};
    audio::SoundPlaybackRef handle;
    if (!controller->PlaySurroundPresetSe(at, name, &handle)) return {};
    return Wrap(std::move(handle));
}

void AudioSoundPresetPlayer::Install() { SetSoundPresetPlayer(&g_player); }

void AudioSoundPresetPlayer::Uninstall() {
    if (GetSoundPresetPlayer() == &g_player) SetSoundPresetPlayer(nullptr);
}

}  // namespace xgl::anm
