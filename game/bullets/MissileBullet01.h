#pragma once
// The self-propelled missiles. MissileBullet01 leaves the launcher drifting
// with the launcher's motion (damped, under its own gravity), ignites after
// a set number of steps, then speeds up and flies straight (guidance 0),
// turns its velocity towards its attack-target entry (1) or turns its body
// and thrusts along it (2), trailing flame and smoke and lighting its
// surroundings; an explosion shows where its controller reported a contact.
// MissileBullet02 flies the same way through the states launch, flight and
// split: when its split test holds (near its target, or after a time) it
// releases its child bullets, which fly straight from it into a cone around
// a chosen axis, and ends once the last child is out. Contacts and damage
// are the controller's; contacts are sent online.
//
// Custom parameter node, by position: 0 int guidance, 2 int smoke count, 4
// float thrust, 5 float turn rate (radians a step), 6 float top speed, 7
// [int launch steps, float launch damping], 8 int guidance delay, 9 int
// track delay, 10 [float, float] randomisation of top speed and turn rate
// (guidance 1 and 2), 11 engine sound (MissileBullet01 reads it when the
// node holds more than 11 elements). MissileBullet02 also: 12 split [int
// kind (0 near the target, 1 after a time), float range or int steps, float
// largest angle to the target], 13 child axis [int 0 body, 1 up, 2 down,
// float, float cone angles], 15 the child emitter's node. Positions 1, 3
// and 14 drive nothing.
//
// Main thread, except Render on the render thread, which reads only what
// SafeUpdate copied. Owned by the scene's lists. World units, speeds per
// step, angles in radians.
#include <cstdint>

#include "animation_physics/animation/SoundPresetPlayer.h"
#include "audio_media/sound/SePreset.h"
#include "game/bullets/BulletGuidance.h"
#include "game/bullets/ChildBulletEmitter.h"
#include "game/bullets/ThrustTrailBullet.h"
#include "game/objects/StateMachine.h"

class MissileBullet01 : public ThrustTrailBullet {
public:
    static constexpr float kLightReach = 90.0f;  // in glow sizes

    explicit MissileBullet01(InitParam& param);
    ~MissileBullet01() override;

    void Update(const xgs::game::UpdateContext& context) override;


    bool Ignited() const { return m_ignited; }
    int32_t Guidance() const { return m_guidance; }
    const tpk::mt::Vector& OwnVelocity() const { return m_own_velocity; }
    float TurnRate() const { return m_turn_rate; }
    float MaxSpeed() const { return m_max_speed; }
    uint32_t Steps() const { return m_steps; }

protected:
    // One step before the controller moves the missile: drift, ignition, guidance.
    virtual void Propel(const xgs::game::UpdateContext& context);
    // After the controller step, while the missile is still in the scene.
    virtual void AfterStep() {}
    bool Burning() const override { return !m_control.m_finished && m_ignited; }

    // One step of the launch drift.
    void Drift();
    // The engine starts: its sound, both trails.
    void Ignite();
    // One step of the guidance of m_guidance (the guided shots' steering
    // rules, clocked from ignition); true while it steers.
    bool Guide();
    // Steps since ignition.
    uint32_t SinceIgnition() const { return m_steps - m_launch_steps; }
    // The attack-target entry's position when it is valid.
    bool TargetPosition(tpk::mt::Vector& out) const;

    const tpk::TpoValue* m_custom = nullptr;
    int32_t m_guidance = 0;
    float m_thrust = 0.0f, m_turn_rate = 0.0f, m_max_speed = 0.0f;
    uint32_t m_launch_steps = 0;
    float m_launch_damping = 1.0f;
    uint32_t m_guidance_delay = 0, m_track_delay = 0;
    float m_glow_size = 0.0f;
    tpk::mt::Vector m_own_velocity{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector m_drift{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector m_gravity_step{0.0f, 0.0f, 0.0f, 1.0f};
    uint32_t m_steps = 0;
    bool m_ignited = false;
    audio::SePreset m_engine_se;
    xgl::anm::SoundPlaybackHandle m_sound;
};

class MissileBullet02 : public MissileBullet01 {
public:
    explicit MissileBullet02(InitParam& param);

    const ChildBulletEmitter& Children() const { return m_child_emitter; }
    bool Splitting() const { return m_agent.IsRunning(&MissileBullet02::StateSplit); }

private:
    void Propel(const xgs::game::UpdateContext& context) override;
    void AfterStep() override;
    bool SplitTest() const;

    void StateLaunch(int32_t phase, void* a, void* b);
    void StateFlight(int32_t phase, void* a, void* b);
    void StateSplit(int32_t phase, void* a, void* b);

    StateMachine::RunRecord m_run;
    StateMachine::Agent<MissileBullet02> m_agent;
    const tpk::TpoValue* m_split = nullptr;
    const tpk::TpoValue* m_child_axis = nullptr;
    int32_t m_child_interval = 0;
    ChildBulletEmitter m_child_emitter;
};
