#pragma once
// The self-propelled missile: it leaves the launcher drifting with the
// launcher's motion (damped, under its own gravity), ignites after a set
// number of steps, then speeds up and flies straight (guidance 0), turns
// its velocity towards its attack-target entry (1) or turns its body and
// thrusts along it (2), trailing flame and smoke and lighting its
// surroundings; an explosion shows where its controller reported a contact.
// Contacts and damage are the controller's; contacts are sent online.
//
// Custom parameter node, by position: 0 int guidance, 2 int smoke count, 4
// float thrust, 5 float turn rate (radians a step), 6 float top speed, 7
// [int launch steps, float launch damping], 8 int guidance delay, 9 int
// track delay, 10 [float, float] randomisation of top speed and turn rate
// (guidance 1 and 2), 11 engine sound (read when the node holds more than
// 11 elements). Positions 1 and 3 drive nothing.
//
// Main thread, except Render on the render thread, which reads only what
// SafeUpdate copied. Owned by the scene's lists. World units, speeds per
// step, angles in radians.
#include <cstdint>

#include "animation_physics/animation/SoundPresetPlayer.h"
#include "animation_physics/visibility/Object.h"
#include "audio_media/sound/SePreset.h"
#include "game/bullets/BulletBase.h"
#include "game/effects/EmitterParts.h"
#include "game/effects/LineStripEmitterCore.h"

class MissileBullet01 : public BulletBase, public xgs::umbra::Object {
public:
    using InitParam = BulletBase::InitParam;
    static constexpr float kLightReach = 90.0f;  // in glow sizes

    explicit MissileBullet01(InitParam& param);
    ~MissileBullet01() override;

    void SafeUpdate() override;
    void Update(const xgs::game::UpdateContext& context) override;
    void Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                const xgs::umbra::RenderSetting& setting) override;

    // Turns `v` towards `aim` by at most `rate` radians, keeping its length;
    // exactly onto it when the angle between them is smaller.
    static tpk::mt::Vector TurnTowards(const tpk::mt::Vector& v, const tpk::mt::Vector& aim, float rate);

    bool Ignited() const { return m_ignited; }
    int32_t Guidance() const { return m_guidance; }
    const tpk::mt::Vector& OwnVelocity() const { return m_own_velocity; }
    const LineStripEmitterCore& Flame() const { return m_flame; }
    const LineStripEmitterCore& Smoke() const { return m_smoke; }
    float TurnRate() const { return m_turn_rate; }
    float MaxSpeed() const { return m_max_speed; }

private:
    // One step of the guidance of m_guidance; true while it steers.
    bool Guide();
    // Where the missile aims: straight ahead, or the target entry once
    // tracking and while it is valid.
    tpk::mt::Vector AimPoint(uint32_t sinceIgnition) const;

    int32_t m_guidance = 0;
    float m_thrust = 0.0f, m_turn_rate = 0.0f, m_max_speed = 0.0f;
    uint32_t m_launch_steps = 0;
    float m_launch_damping = 1.0f;
    uint32_t m_guidance_delay = 0, m_track_delay = 0;
    effects::EmitterTexture m_glow;
    LineStripEmitterCore m_flame;
    LineStripEmitterCore m_smoke;
    float m_glow_size = 0.0f;
    tpk::mt::Vector m_glow_color{0.0f, 0.0f, 0.0f, 0.0f};
    tpk::mt::Vector m_own_velocity{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector m_drift{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector m_gravity_step{0.0f, 0.0f, 0.0f, 1.0f};
    uint32_t m_steps = 0;
    bool m_ignited = false;
    audio::SePreset m_engine_se;
    xgl::anm::SoundPlaybackHandle m_sound;
    tpk::mt::Vector m_draw_position{0.0f, 0.0f, 0.0f, 1.0f};
    uint8_t m_draw_burning = 0;
};
