/*
 * Keeps one shared player pointer that stays null until set and is not owned here.
 */
#include "animation_physics/animation/SoundPresetPlayer.h"

namespace xgl::anm {

namespace {
SoundPresetPlayer* g_soundPlayer = nullptr;
}  // namespace

void SetSoundPresetPlayer(SoundPresetPlayer* player) { g_soundPlayer = player; }
SoundPresetPlayer* GetSoundPresetPlayer() { return g_soundPlayer; }

}  // namespace xgl::anm
