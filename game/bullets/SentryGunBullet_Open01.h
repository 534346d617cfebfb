#pragma once
// SentryGunBullet_Open01: the turret a sentry gun unfolds into. It rides on
// its device and follows its matrix; it wakes with the "wakeup" animation of
// its model's layer "main", then every step takes the strictly nearest
// hostile of its team within its search radius, turns its barrel towards
// that object's reference point by at most `turn step` a step (the
// elevation kept between -0.05 and 0.5 radians, the yaw never wrapped),
// holds still for `aim wait` steps each time it is on target, and fires
// `shot count` bullets one every `fire interval` + 2 steps, each with the
// "attack" animation, a shot sound and a muzzle flash. It goes with its
// device in the 302nd step counted from the step of its last shot. Team -1
// searches nothing and fires straight ahead. It is a plain game object that
// takes damage and messages as such and joins no team.
//
// Custom parameter node (the device's), by position: 4 float search
// radius, 5 float turn step (radians), 6 int aim wait (steps), 7 string
// barrel node, 8 floats muzzle offset in the barrel's frame, 9 string
// bullet class (empty: none), 10 int shot count, 11 int fire interval, 12
// int bullet life, 13 float bullet speed (units a step), 14 float bullet
// size and hit size, 15 the bullets' custom node, 16 SE preset of a shot,
// 17 string muzzle-flash class (empty: none), 18 the flashes' custom node.
// A model without a "main" layer plays nothing (it is awake after its
// first step); one without the barrel node counts its shots and ends but
// fires nothing.
//
// Made only by its device, through its factory (Create). Main thread (the model draws
// itself on the render thread). Owned by the scene's lists, riding on its
// device. World units, radians, steps.
#include <cstdint>

#include "animation_physics/animation/AnimationModel.h"
#include "audio_media/sound/SePreset.h"
#include "game/bullets/BulletBase.h"
#include "game/bullets/MuzzleFlashBase.h"
#include "game/objects/GameObjectBase.h"
#include "game/objects/TeamManager.h"

namespace xgs::game {
class System;
}

class SentryGunBullet_Open01 : public GameObjectBase, public TeamManager::EnumCallback {
public:
    // Steps it stays after its last shot, that step counted as the first,
    // less two.
    static constexpr int32_t kEndSteps = 300;
    // The barrel's pitch (minus its elevation) stays within these.
    static constexpr float kPitchLow = -0.5f;
    static constexpr float kPitchHigh = 0.05f;

    struct InitParam : xgs::game::SceneObject::InitParamBase {
        float m_gravity_factor = 0.0f;   // of the fired bullets
        float m_damage = 0.0f;
        float m_explosion = 0.0f;
        bool m_is_penetration = false;
        tpk::mt::Vector m_color{0.0f, 0.0f, 0.0f, 0.0f};
        const tpk::TpoValue* m_custom_parameter = nullptr;  // the device's node
        const tpk::TpoValue* m_animation_model = nullptr;   // the turret's model
        audio::SePreset m_hit_se;
        int32_t m_team = -1;  // of the fired bullets and of the search
        tpk::ut::WeakPtr<xgs::game::SceneObject> m_owner;  // the shooter
    };

    explicit SentryGunBullet_Open01(InitParam& param);
    ~SentryGunBullet_Open01() override;

    // Makes a turret at `world` through its factory; null when the class is
    // not registered or the turret removed itself as it was made.
    static SentryGunBullet_Open01* Create(xgs::game::System& system, const tpk::mt::Matrix* world, InitParam& param);

    void SafeUpdate() override;
    void Update(const xgs::game::UpdateContext& context) override;
    void Invoke(GameObjectBase* object) override;

    bool Awake() const { return m_awake; }
    int32_t Shots() const { return m_shots; }
    int32_t MainLayer() const { return m_main_layer; }
    bool HasBarrel() const { return m_barrel_node >= 0; }
    float Pitch() const { return m_pitch; }
    float Yaw() const { return m_yaw; }
    int32_t AimCounter() const { return m_aim_counter; }
    // This step's target while it lives, else null.
    GameObjectBase* Target() const;
    const tpk::mt::Matrix& MuzzleMatrix() const { return m_muzzle_matrix; }
    AnimationModel& Model() { return m_anim_model; }

private:
    void Play(const char16_t* name, uint32_t flags);
    void Aim();
    void PoseBarrel();
    void Fire();

    int32_t m_main_layer = -1;
    AnimationModel m_anim_model;
    int32_t m_barrel_node = -1;
    bool m_awake = false;
    float m_search_radius = 0.0f;
    float m_nearest = 0.0f;
    tpk::ut::WeakPtr<xgs::game::SceneObject> m_aim_target;
    float m_turn_step = 0.0f;
    int32_t m_aim_wait = 0;
    int32_t m_aim_counter = 0;
    int32_t m_fire_interval = 0;
    int32_t m_fire_counter = 0;
    int32_t m_shots = 0;
    int32_t m_shot_count = 0;
    int32_t m_end_counter = 0;
    int32_t m_end_steps = kEndSteps;
    float m_pitch = 0.0f;
    float m_yaw = 0.0f;
    float m_roll = 0.0f;
    tpk::mt::Vector m_muzzle_offset{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Matrix m_muzzle_matrix = tpk::mt::kIdentityMatrix;
    xgs::game::SceneObject::FactoryBase* m_bullet_factory = nullptr;
    BulletBase::InitParam m_bullet_param;
    xgs::game::SceneObject::FactoryBase* m_flash_factory = nullptr;
    MuzzleFlashBase::InitParam m_flash_param;
    audio::SePreset m_fire_se;
    int32_t m_team = -1;
};
