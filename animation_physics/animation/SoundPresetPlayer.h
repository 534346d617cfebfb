#pragma once
// What animation code asks of the sound system: playing a sound-effect preset
// by name at a position, looking a preset up, starting a preset as a 3D sound
// or a surround voice it can then move, fade or stop. The sound system
// registers its player at start-up; until one is registered (and in tests
// that install none) every request has the null answer: no preset is found
// and nothing plays.
//
// Threads: main thread only; the player is not owned here. Positions in world
// units, times in seconds.
#include <cstdint>

#include "base/handles/SmartPtr.h"
#include "base/math/Vector.h"

namespace audio {
struct SePreset;
}

namespace xgl::anm {

// One started sound. The sound stops when its last handle goes.
class SoundPlayback {
public:
    virtual ~SoundPlayback() = default;
    // False once the sound has ended (or never started).
    virtual bool IsPlaying() const = 0;
    virtual void FadeOut(float seconds) = 0;
    virtual void Stop() = 0;
    virtual void SetPosition(const tpk::mt::Vector& position) = 0;
    // The playback's own volume factor (0 silent, 1 the preset's level);
    // a playback that cannot change it ignores the call.
    virtual void SetVolume(float volume) { (void)volume; }
    // The cue's control value (0 to 1), for sounds that follow a running
    // quantity such as a spin; a playback without one ignores the call.
    virtual void SetControl(float value) { (void)value; }
    // The pitch ratio and volume the sound plays at from now on (the
    // preset's values times the caller's scales); a playback that cannot
    // change them ignores the call.
    virtual void SetLevels(float pitch, float volume) {
        (void)pitch;
        (void)volume;
    }
};
using SoundPlaybackHandle = tpk::ut::SmartPtr<SoundPlayback>;

class SoundPresetPlayer {
public:
    virtual ~SoundPresetPlayer() = default;
    // Plays the preset `name` once at `position`, with no handle kept.
    virtual void PlayPresetSe(const char16_t* name, const tpk::mt::Vector& position) = 0;
    // Fills `out` from the preset table; false when there is no such preset.
    virtual bool GetSePreset(const char16_t* name, audio::SePreset* out) {
        (void)name;
        (void)out;
        return false;
    }
    // Starts the preset's cue at `position`.
    virtual SoundPlaybackHandle Play3D(const audio::SePreset& preset, const tpk::mt::Vector& position) {
        (void)preset;
        (void)position;
        return {};
    }
    // Starts the preset `name` as a surround voice at `position`.
    virtual SoundPlaybackHandle PlaySurroundPresetSe(const char16_t* name, const tpk::mt::Vector& position) {
        (void)name;
        (void)position;
        return {};
    }
};

// Null removes the player.
void SetSoundPresetPlayer(SoundPresetPlayer* player);
SoundPresetPlayer* GetSoundPresetPlayer();

}  // namespace xgl::anm
