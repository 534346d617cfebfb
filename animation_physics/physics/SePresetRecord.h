#pragma once
// A sound-effect preset as the physics and animation code keep it: the sound
// bank and cue it plays (no bank or cue -1: no sound), its pitch and volume,
// where it was last placed and its distance rules. The sound system fills it
// (`xgl::anm::SoundPresetPlayer::GetSePreset`) and plays it; the bank stays
// loaded by the sound system. Plain data; positions in world units.
#include <cstdint>

#include "base/math/Vector.h"

namespace xgs::havok {

struct SePreset {
    bool valid = false;
    const void* bank = nullptr;
    int32_t cue = -1;
    float pitch = 1.0f;
    float volume = 1.0f;
    tpk::mt::Vector position{0.0f, 0.0f, 0.0f, 1.0f};
    float interiorDistance = 1.0f;
    float range = 1000.0f;
    float cullFactor = 4.0f;
};

}  // namespace xgs::havok
