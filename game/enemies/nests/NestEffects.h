#pragma once
// What the ant hill and the big nest share: strength by level, the end test
// of their main animation layer, the dirt thrown by a hit and the dust of a
// collapse (particle objects of "土砂_01.dds"), camera shakes and the fade of
// their running sound. Main thread, inside the scene passes. World units;
// particle times in steps of 1/60 s.
#include <cstdint>

#include "audio_media/sound/SePreset.h"
#include "base/math/Matrix.h"

struct DamageInfo;
class AnimationModel;
class GameObjectBase;
class NodeTargetList;
class RagdollController;
namespace xgl::anm {
class CASController;
}

namespace nests {

constexpr const char16_t* kDirtTexture = u"土砂_01.dds";
constexpr float kReferenceLevel = 10.0f;

// (1 / (0.1 L) - 1) x 0.9 + 1: 1.0 at level 10, smaller above it. A level at
// or below 0 counts as the least level 0.1.
float EffectScaleForLevel(float level);
// Current and maximum durability = L / 10 x base durability x the
// difficulty's durability factor x the player-count factor.
void ApplyLevelDurability(GameObjectBase& object, float level);

// The layer plays nothing, or reaches its end within one more step; a model
// without the layer (-1) counts as ended.
bool AnimationEnded(const xgl::anm::CASController& controller, int32_t layer);

// The first hit of the damage (its position and surface normal); a hit
// without hit parts uses the damage position and points up.
void FirstHit(const DamageInfo& damage, tpk::mt::Vector* position, tpk::mt::Vector* normal);

// Dirt at the first hit: size s = amount / 10 x effect scale, nothing below
// 0.2, capped at 4; nothing when no camera sees a sphere of 2.5 s there or
// the nearest is farther than 2.5 s x farFactor. True when it was thrown.
// Quads: drawn as flat quads instead of camera-facing billboards.
bool SpawnHitDirt(const DamageInfo& damage, float effectScale, float farFactor, bool quads);
// Dust of size x: 80 particles along the direction from the point.
void SpawnDust(const tpk::mt::Vector& point, const tpk::mt::Vector& direction, float size, bool quads);
// A shake request to every camera (message 0x80000018).
void ShakeCameras(const tpk::mt::Vector& position, float strength, float scale, int32_t mode);

// A nest's sound presets ("se_table") and the handle of its running sound.
struct SeList {
    audio::SePresetList list;
    audio::SoundPlaybackRef handle;
    const audio::SePreset* Entry(size_t i) const { return i < list.presets.size() ? &list.presets[i] : nullptr; }
    // The running sound, when there is one, follows the position.
    void MoveTo(const tpk::mt::Vector& position);
};

// The step's pose work, in order: the main layer's pose and events, the
// ragdoll after the physics step, the model's nodes from the world matrix,
// the animation pose to the ragdoll, the aim points.
void RefreshPose(AnimationModel& model, RagdollController& ragdoll, NodeTargetList& targets, int32_t mainLayer,
                 const tpk::mt::Matrix& world);

// Plays the preset (its volume and pitch) at a position without a handle;
// nothing for a preset without a cue.
void PlayAt(const audio::SePreset& preset, const tpk::mt::Vector& position);
// A running sound fades out over one second and the handle lets it go.
void FadeOut(audio::SoundPlaybackRef& handle);

}  // namespace nests
