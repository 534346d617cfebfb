#pragma once
// What the vehicles of a program test play, passed on to the program's own
// sound preset player: each start by its preset's cue and pitch, so a test
// can count the starts of one row of a vehicle's sound table. Main thread,
// as the presets are played; the test owns it and installs it over the
// program's player for the program's run.
#include <algorithm>
#include <utility>
#include <vector>

#include "animation_physics/animation/SoundPresetPlayer.h"
#include "audio_media/sound/SePreset.h"
#include "game/vehicles/SeManager.h"

namespace programgl {

class RecordingSounds : public xgl::anm::SoundPresetPlayer {
public:
    void PlayPresetSe(const char16_t* name, const tpk::mt::Vector& at) override {
        if (inner) inner->PlayPresetSe(name, at);
    }
    bool GetSePreset(const char16_t* name, audio::SePreset* out) override {
        return inner && inner->GetSePreset(name, out);
    }
    xgl::anm::SoundPlaybackHandle Play3D(const audio::SePreset& preset, const tpk::mt::Vector& at) override {
        started.emplace_back(preset.cueId, preset.pitch);
        return inner ? inner->Play3D(preset, at) : xgl::anm::SoundPlaybackHandle{};
    }
    xgl::anm::SoundPlaybackHandle PlaySurroundPresetSe(const char16_t* name, const tpk::mt::Vector& at) override {
        return inner ? inner->PlaySurroundPresetSe(name, at) : xgl::anm::SoundPlaybackHandle{};
    }
    // How often the row's preset started at its own pitch (presets that
    // share a cue differ in their pitch).
    size_t Starts(SeManager& table, int32_t row) const {
        const audio::SePreset* preset = table.GetPreset(row);
        if (!preset || !preset->HasCue()) return 0;
        return static_cast<size_t>(
            std::count(started.begin(), started.end(), std::make_pair(preset->cueId, preset->pitch)));
    }
    xgl::anm::SoundPresetPlayer* inner = nullptr;
    std::vector<std::pair<int32_t, float>> started;
};

}  // namespace programgl
