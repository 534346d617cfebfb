#pragma once
// The vehicle sound tests' sound player: every preset name but "none" is
// found (cue ids in the order asked), every start is kept with the volume,
// pitch and position it started at and its playback, whose end the test
// decides.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "animation_physics/animation/SoundPresetPlayer.h"
#include "audio_media/sound/SePreset.h"
#include "base/handles/SmartPtr.h"

namespace vehiclesound {

class FakePlayback : public xgl::anm::SoundPlayback {
public:
    bool IsPlaying() const override { return playing; }
    void FadeOut(float seconds) override {
        fade = seconds;
        playing = false;
    }
    void Stop() override {
        stopped = true;
        playing = false;
    }
    void SetPosition(const tpk::mt::Vector& at) override { position = at; }
    void SetLevels(float p, float v) override {
        pitch = p;
        volume = v;
    }
    bool playing = true;
    bool stopped = false;
    float fade = -1.0f;
    float pitch = -1.0f, volume = -1.0f;  // the last levels set while running
    tpk::mt::Vector position{0.0f, 0.0f, 0.0f, 1.0f};
};

struct Start {
    std::u16string cue;
    float volume = 0.0f, pitch = 0.0f;
    tpk::mt::Vector position;
    tpk::ut::SmartPtr<FakePlayback> playback;
};

class FakePlayer : public xgl::anm::SoundPresetPlayer {
public:
    FakePlayer() { xgl::anm::SetSoundPresetPlayer(this); }
    ~FakePlayer() override { xgl::anm::SetSoundPresetPlayer(nullptr); }
    void PlayPresetSe(const char16_t*, const tpk::mt::Vector&) override {}
    bool GetSePreset(const char16_t* name, audio::SePreset* out) override {
        if (std::u16string(name) == u"none") return false;
        *out = audio::SePreset{};
        out->bank = &bank;
        out->cueId = static_cast<int32_t>(cues.size());
        out->volume = 0.5f;
        out->pitch = 2.0f;
        cues.push_back(name);
        return true;
    }
    xgl::anm::SoundPlaybackHandle Play3D(const audio::SePreset& preset, const tpk::mt::Vector& at) override {
        auto playback = tpk::ut::MakeShared<FakePlayback>();
        starts.push_back({cues[static_cast<size_t>(preset.cueId)], preset.volume, preset.pitch, at, playback});
        return playback;
    }
    size_t Count(const std::u16string& cue) const {
        size_t n = 0;
        for (const Start& s : starts) n += s.cue == cue ? 1 : 0;
        return n;
    }
    std::vector<std::u16string> cues;
    std::vector<Start> starts;
    audio::SoundBankData bank;  // named by every preset found; nothing is loaded into it
};

}  // namespace vehiclesound
