#pragma once
// The animation layer's sound player over the audio layer: "se" and "voice"
// events look their presets up in the sound controller's preset table and
// play them on the audio system's banks. It answers nothing (no preset, no
// sound) while the sound controller does not exist, so it may be installed
// before start-up makes the audio managers and stay until after they are
// gone.
//
// Main thread. The installed player is a process-wide object; Install and
// Uninstall register and remove it as the animation layer's player.
#include "animation_physics/animation/SoundPresetPlayer.h"

namespace xgl::anm {

class AudioSoundPresetPlayer final : public SoundPresetPlayer {
public:
    void PlayPresetSe(const char16_t* name, const tpk::mt::Vector& position) override;
    bool GetSePreset(const char16_t* name, audio::SePreset* out) override;
    SoundPlaybackHandle Play3D(const audio::SePreset& preset, const tpk::mt::Vector& position) override;
    SoundPlaybackHandle PlaySurroundPresetSe(const char16_t* name, const tpk::mt::Vector& position) override;

    static void Install();
    static void Uninstall();
};

}  // namespace xgl::anm
