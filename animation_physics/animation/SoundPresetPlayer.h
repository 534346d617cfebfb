#pragma once
// Where animation code plays a sound-effect preset by name at a position.
// The sound system registers its player at start-up; until one is
// registered (and in tests that do not install one) sounds are not played.
// Main thread only; the player is not owned here. Positions in world units.
#include "base/math/Vector.h"

namespace xgl::anm {

class SoundPresetPlayer {
public:
    virtual ~SoundPresetPlayer() = default;
    // Plays the preset `name` once at `position`, with no handle kept.
    virtual void PlayPresetSe(const char16_t* name, const tpk::mt::Vector& position) = 0;
};

// Null removes the player.
void SetSoundPresetPlayer(SoundPresetPlayer* player);
SoundPresetPlayer* GetSoundPresetPlayer();

}  // namespace xgl::anm
