#pragma once
// Fires a configured bullet class a number of times at a fixed interval,
// after a start delay, from an origin its owner moves: each child lands on
// a random point of a horizontal disc around the origin, coming in from a
// configured direction, or flies at a fixed point; a firing sound plays in
// step with the shots. Embedded by its owner (a carrier shell, a missile, a
// plane), configured once from a parameter node and stepped by the owner.
//
// A class without a factory still counts its shots (and plays their
// sounds), so owners waiting for every child to be released still end.
//
// With a model archive, every child shares the emitter's model instance
// (counted, so it outlives the emitter while a child draws it) and gets
// node data of its own, a copy of the emitter's, through the record's
// counted m_model_gpu_ref.
//
// Main thread only. The node must outlive the emitter (it lies in the
// owner's parameter blob). World units, speeds per step, times in steps.
#include <cstdint>
#include <vector>

#include "animation_physics/animation/SoundPresetPlayer.h"
#include "audio_media/sound/SePreset.h"
#include "base/handles/SmartPtr.h"
#include "game/bullets/BulletBase.h"
#include "graphics/model/ModelInstance.h"
#include "graphics/model/ResourceArchive.h"

namespace tpk {
struct TpoValue;
}

class ChildBulletEmitter {
public:
    static constexpr float kClampBelowTop = 100.0f;
    static constexpr float kLastFade = 0.25f;     // seconds, after the last child
    static constexpr float kDestroyFade = 1.0f;   // seconds, when the emitter goes

    ChildBulletEmitter() = default;
    ~ChildBulletEmitter();
    ChildBulletEmitter(const ChildBulletEmitter&) = delete;
    ChildBulletEmitter& operator=(const ChildBulletEmitter&) = delete;

    void Setup(const tpk::TpoValue* node, uint64_t seed);
    // The children's owner, and their team when the owner is a game object.
    void SetOwner(const tpk::ut::WeakPtr<xgs::game::SceneObject>& owner);
    void Update();
    // Arms the emitter for another salvo from its node: the shots and sounds
    // of element 2, the start delay of element 15 and the sound mode of
    // element 16, active, and a start angle in [0, 2 pi) drawn from its own
    // random state. Nothing without a node.
    void Rearm();

    // The incoming direction for a random draw u in [0, 1): pitch and yaw
    // spread from element 0, length from element 1.
    tpk::mt::Vector IncomingDirection(float u) const;

    // Written by the owner.
    tpk::mt::Vector m_position{0.0f, 0.0f, 0.0f, 1.0f};
    float m_spread = 0.0f;
    float m_base_yaw = 0.0f;
    uint8_t m_active = 0;
    uint8_t m_sound_once = 0;
    uint8_t m_use_aim = 1;
    uint8_t m_fixed_target = 0;
    uint8_t m_clamp_height = 0;
    tpk::mt::Vector m_target_point{0.0f, 0.0f, 0.0f, 1.0f};

    BulletBase::InitParam m_bullet_param;
    uint64_t m_random = 1977;

    int32_t Remaining() const { return m_remaining; }
    int32_t SoundsPlayed() const { return m_sound_played; }
    int32_t ShotsSkipped() const { return m_skipped; }
    bool HasFactory() const { return m_factory != nullptr; }
    // The children's model: null when the node names none or its archive
    // has no "Model".
    const tpm::res::ModelResource* ModelResource() const { return m_model_resource; }
    const tpm::ModelInstanceRef& ModelInstance() const { return m_model_instance; }
    const std::vector<tpk::ut::WeakPtr<xgs::game::SceneObject>>& Children() const { return m_children; }
    // True once every shot was fired and every child made has ended.
    bool AllChildrenEnded() const;

private:
    void PlayFireSound();
    void Fire();

    const tpk::TpoValue* m_param_node = nullptr;
    xgs::game::SceneObject::FactoryBase* m_factory = nullptr;
    float m_speed_value = 0.0f;
    audio::SePreset m_fire_se;
    xgl::anm::SoundPlaybackHandle m_fire_sound;
    int32_t m_sound_mode = 0;
    int32_t m_start_delay = 0;
    int32_t m_sound_remaining = 0;
    int32_t m_sound_countdown = 0;
    int32_t m_sound_played = 0;
    int32_t m_fire_countdown = 0;
    int32_t m_remaining = 0;
    int32_t m_interval = 0;
    float m_pitch = 0.0f, m_yaw_spread = 0.0f, m_distance = 0.0f, m_lift = 0.0f;
    int32_t m_skipped = 0;
    tpm::res::ResourceArchive m_model_archive;
    const tpm::res::ModelResource* m_model_resource = nullptr;
    tpm::ModelInstanceRef m_model_instance;
    // The instance's nodes; each child receives a copy of its own.
    tpm::ModelGpuData m_model_gpu;
    std::vector<tpk::ut::WeakPtr<xgs::game::SceneObject>> m_children;  // newest first
};
