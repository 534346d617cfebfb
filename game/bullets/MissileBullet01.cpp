/*
 * Flies a missile that first drifts, then ignites and steers, and a variant that also splits into
 * child bullets. The motion is kept as two velocities per step, a drift that carries the owner's
 * velocity and gravity, and the missile's own velocity that guidance turns and speeds up. Each
 * Update lets Propel change them, gives their sum to the controller, moves the controller and then
 * brings the body, sound and trails after it. MissileBullet02 replaces Propel with the states
 * launch, flight and split, and releases its children in AfterStep, once the missile has moved.
 */
#include "game/bullets/MissileBullet01.h"

#include <algorithm>
#include <cmath>

#include "base/data/Tpo.h"
#include "game/bullets/CustomParameter.h"
#include "game/objects/AttackTargetManager.h"

using tpk::mt::Matrix;
using tpk::mt::Vector;
namespace mt = tpk::mt;

namespace {

constexpr float kMissileStepsPerSecond = 59.999996f;
// The engine sound fades by 1/15 a step.
constexpr float kMissileSoundFade = 15.0f / 60.0f;
// Children one step may release however the node asks (an interval of 0
// releases them all at once): the rest follow in the next steps.
constexpr int32_t kMissileChildrenPerStep = 1024;

Vector MissilePoint(const Vector& v) { return {v.x, v.y, v.z, 1.0f}; }

// Only alpha is held to 0..1; the colour channels may go above 1, as the boosted glow colour does.
Vector Clamped01Alpha(const Vector& c) { return {c.x, c.y, c.z, std::clamp(c.w, 0.0f, 1.0f)}; }

}  // namespace

MissileBullet01::MissileBullet01(InitParam& param) : ThrustTrailBullet(param) {
    m_custom = param.m_custom_parameter;
    const CustomParameter p(m_custom, "MissileBullet01");
    m_guidance = p.Int(0);
    const int32_t smokeCount = p.Int(2);
    m_thrust = p.Float(4);
    m_turn_rate = p.Float(5);
    m_max_speed = p.Float(6);
    const CustomParameter launch(p.Node(7), "MissileBullet01 launch");
    m_launch_steps = static_cast<uint32_t>(std::max(launch.Int(0), 0));
    m_launch_damping = launch.Float(1);
    m_guidance_delay = static_cast<uint32_t>(std::max(p.Int(8), 0));
    m_track_delay = static_cast<uint32_t>(std::max(p.Int(9), 0));
    const CustomParameter spread(p.Node(10), "MissileBullet01 randomisation");
    // Only guidance 1 and 2 vary their top speed and turn rate. The factor runs from the node's
    // value up to 1 as the random number goes from 0 to 1: with 0.8 and a draw of 0.5 it is 0.5 *
    // 0.2 + 0.8 = 0.9.
    if (spread.Count() > 0 && (m_guidance == 1 || m_guidance == 2)) {
        const float e0 = spread.Float(0), e1 = spread.Float(1);
        m_max_speed *= mt::RandomFloat(m_random) * (1.0f - e0) + e0;
        m_turn_rate *= mt::RandomFloat(m_random) * (1.0f - e1) + e1;
    }
    if (p.Count() > 11) audio::SePreset::LoadFromParameter(&m_engine_se, p.Node(11));

    BulletControl::InitParam& own = m_control.m_param;
    m_glow_size = own.m_size * 0.1f;
    // The adjustment shrinks, not m_size itself, which the trails still need below. A size of 2
    // with an adjustment of 1 gives a hit radius of 0.2.
    own.m_hit_size_adjust *= 0.1f;
    m_control.m_hit_radius = own.m_hit_size_adjust * own.m_size;
    m_control.CreateCollisionShape();
    const Vector& c = own.m_color;
    const Vector glowColor{c.x * 4.0f, c.y * 2.0f, c.z, c.w};

    TrailLook look;
    look.flameCount = 10;
    look.flameLifeMin = 9;
    look.flameLifeMax = 11;
    look.width = m_glow_size;
    look.flameColor = Clamped01Alpha(glowColor);
    look.smokeCount = smokeCount;
    look.smokeSpeed = m_glow_size;
    look.smokeColor = Clamped01Alpha(c);
    SetupTrails(look, own.m_size, 0x70000000u);
    // Both trails wait for the ignition.
    m_flame.Param().m_emit_continuously = false;
    m_smoke.Param().m_emit_continuously = false;
    m_light_radius = kLightReach * m_glow_size;
    m_light_color = m_head_color = glowColor;
    m_head_size = 4.0f * m_glow_size;
    m_body_half = m_glow_size;

    // The missile drifts under its own gravity until ignition, then the
    // controller carries no acceleration at all.
    m_drift = param.m_owner_velocity;
    const Vector& v = m_control.m_velocity;
    // The owner's part is taken out, so that drift and own velocity together equal the launch
    // velocity. Launched at 120 per second with an owner moving at 0.5 per step along the same
    // axis, the missile gets 2 - 0.5 = 1.5 of its own.
    m_own_velocity = {v.x / 60.0f - m_drift.x, v.y / 60.0f - m_drift.y, v.z / 60.0f - m_drift.z, 1.0f};
    const Vector& g = m_control.m_accel;
    // Dividing by 60 twice turns an acceleration per second squared into one per step squared: -36
    // becomes -0.01. It must be read before the controller's acceleration is cleared, since g
    // refers to that same field.
    m_gravity_step = {g.x / 3600.0f, g.y / 3600.0f, g.z / 3600.0f, 0.0f};
    m_control.m_accel = {0.0f, 0.0f, 0.0f, 1.0f};
    m_net_events |= 0x04;
}

// Covers a missile destroyed in flight; after a normal finish Update has already faded and
// released the sound.
MissileBullet01::~MissileBullet01() {
    if (m_sound) m_sound->FadeOut(kMissileSoundFade);
    m_sound = {};
}

// Returns false and leaves `out` untouched when the target is gone or inactive. The locked pointer
// holds the target while its position is read.
bool MissileBullet01::TargetPosition(Vector& out) const {
    const tpk::ut::SmartPtr<AttackTarget> target = m_control.m_param.m_attack_target.Lock();
    if (!target || !target->active) return false;
    out = MissilePoint(target->position);
    return true;
}

// Steers the own velocity and the axes together and writes the turned axes back to the controller.
// The drift is not passed in, so guidance does not act on it. Both delays are measured against the
// steps since ignition, not since launch.
bool MissileBullet01::Guide() {
    BulletSteering steering;
    steering.rule = m_guidance;
    steering.acceleration = m_thrust;
    steering.turnRate = m_turn_rate;
    steering.topSpeed = m_max_speed;
    steering.homingStart = m_guidance_delay;
    steering.targetDelay = m_track_delay;
    Matrix body = GetWorld();
    body.SetRow(0, m_control.m_axis_x);
    body.SetRow(1, m_control.m_axis_y);
    body.SetRow(2, m_control.m_axis_z);
    const bool steering_on = SteerBullet(steering, SinceIgnition(), m_control.m_param.m_attack_target,
                                         m_control.m_position, m_own_velocity, body);
    m_control.m_axis_x = body.GetRow(0);
    m_control.m_axis_y = body.GetRow(1);
    m_control.m_axis_z = body.GetRow(2);
    return steering_on;
}

void MissileBullet01::Drift() {
    // With damping below 1 the fall settles at gravity / (1 - damping): a gravity step of -0.01
    // and a damping of 0.9 approach -0.1 per step. Damping 1 is free fall.
    m_drift = {m_drift.x * m_launch_damping + m_gravity_step.x, m_drift.y * m_launch_damping + m_gravity_step.y,
               m_drift.z * m_launch_damping + m_gravity_step.z, m_drift.w};
}

void MissileBullet01::Ignite() {
    m_ignited = true;
    if (xgl::anm::SoundPresetPlayer* player = xgl::anm::GetSoundPresetPlayer(); player && m_engine_se.HasCue())
        m_sound = player->Play3D(m_engine_se, m_control.m_position);
    m_flame.Param().m_emit_continuously = true;
    // A smoke count of 0 in the parameter node keeps the smoke off even after ignition.
    m_smoke.Param().m_emit_continuously = m_smoke.Param().m_initial_count != 0;
}

void MissileBullet01::Propel(const xgs::game::UpdateContext&) {
    if (m_steps < m_launch_steps) {
        Drift();
        return;
    }
    // The test for equality makes ignition happen once, which relies on Update raising m_steps by
    // exactly one each step. With 30 launch steps the missile drifts while m_steps is 0 to 29 and
    // ignites at 30.
    if (m_steps == m_launch_steps) Ignite();
    // The inherited motion dies away under thrust: after 22 steps about a tenth of it is left.
    m_drift = {m_drift.x * 0.9f, m_drift.y * 0.9f, m_drift.z * 0.9f, m_drift.w};
    Guide();
}

void MissileBullet01::Update(const xgs::game::UpdateContext& context) {
    ShowContactExplosion(false);
    // A finished missile gets no more thrust or steering, and its controller velocity is left
    // alone.
    if (!m_control.m_finished) {
        Propel(context);
        m_control.m_velocity = {(m_drift.x + m_own_velocity.x) * kMissileStepsPerSecond,
                                (m_drift.y + m_own_velocity.y) * kMissileStepsPerSecond,
                                (m_drift.z + m_own_velocity.z) * kMissileStepsPerSecond, m_drift.w};
    }
    if (m_sound) m_sound->SetPosition(m_control.m_position);
    m_control.Update();
    FollowControl();
    ++m_steps;
    // Tested after the controller's update, so a hit in this very step silences the engine at
    // once. Dropping the handle keeps later steps from fading it again.
    if (m_control.m_finished) {
        if (m_sound) m_sound->FadeOut(kMissileSoundFade);
        m_sound = {};
    }
    // When this reports the end, nothing further may be done for the step, neither releasing
    // children nor moving the trails.
    if (EndWhenSpent()) return;
    AfterStep();
    FollowTrails();
}

MissileBullet02::MissileBullet02(InitParam& param) : MissileBullet01(param) {
    const CustomParameter p(m_custom, "MissileBullet02");
    m_split = p.Node(12);
    m_child_axis = p.Node(13);
    const tpk::TpoValue* children = p.Node(15);
    m_child_emitter.Setup(children, param.m_random_seed);
    m_child_emitter.SetOwner(param.m_owner);
    BulletBase::InitParam& child = m_child_emitter.m_bullet_param;
    child.m_friendly_damage = true;
    child.m_damage = m_control.m_damage_info.amount;
    child.m_target = param.m_target;
    child.m_attack_target = param.m_attack_target;
    // Each child starts at the missile and flies straight at a point of the
    // cone around the child axis, at its own speed.
    m_child_emitter.m_spread = 0.0f;
    m_child_emitter.m_use_aim = 0;
    m_child_emitter.m_fixed_target = 1;
    m_child_interval = CustomParameter(children, "MissileBullet02 children").Int(3);
    // An interval of 0 releases the children in a burst, so the sound is asked for once instead of
    // per child.
    m_child_emitter.m_sound_once = m_child_interval == 0 ? 1 : 0;
    m_agent.Bind(this, &m_run);
    m_agent.ChangeState(&MissileBullet02::StateLaunch);
}

void MissileBullet02::Propel(const xgs::game::UpdateContext& context) { StateMachine::Step(m_run, context); }

// Rule 0 needs a live target closer than the range and within the given angle, in radians, of the
// missile's nose. Rule 1 counts steps since ignition, and any other rule never splits.
bool MissileBullet02::SplitTest() const {
    const CustomParameter split(m_split, "MissileBullet02 split");
    switch (split.Int(0)) {
        case 0: {
            Vector target;
            if (!TargetPosition(target)) return false;
            Vector to = mt::Vec3Sub(target, m_control.m_position);
            const float range = split.Float(1);
            if (mt::Vec3LengthSq(to) >= range * range) return false;
            mt::Vec3Normalize(to);
            // Rounding can push the dot product slightly past 1, where acos gives NaN and the
            // comparison would fail for a target dead ahead.
            const float cosine = std::clamp(mt::Vec3Dot(m_control.m_axis_z, to), -1.0f, 1.0f);
            return std::acos(cosine) < split.Float(2);
        }
        case 1: return static_cast<int64_t>(SinceIgnition()) >= split.Int(1);
        default: return false;
    }
}

void MissileBullet02::StateLaunch(int32_t phase, void*, void*) {
    if (phase != 1) return;
    if (m_steps < m_launch_steps)
        Drift();
    else
        m_agent.ChangeState(&MissileBullet02::StateFlight);
}

void MissileBullet02::StateFlight(int32_t phase, void*, void*) {
    // Phase 0 is the entry to the state, so ignition happens once; phase 1 is the regular step.
    if (phase == 0) {
        Ignite();
        return;
    }
    if (phase != 1) return;
    m_drift = {m_drift.x * 0.9f, m_drift.y * 0.9f, m_drift.z * 0.9f, m_drift.w};
    // Guide stands first so that it steers on every step; the split is tested only when it reports
    // true.
    if (Guide() && SplitTest()) m_agent.ChangeState(&MissileBullet02::StateSplit);
}

// Neither Guide nor Drift runs here, so the missile coasts with its last velocities while
// AfterStep releases the children. It finishes itself once none remain.
void MissileBullet02::StateSplit(int32_t phase, void*, void*) {
    if (phase == 0) {
        m_child_emitter.m_base_yaw = mt::RandomFloat(m_child_emitter.m_random) * 6.2831855f;
        m_child_emitter.m_active = 1;
        return;
    }
    if (phase == 1 && m_child_emitter.Remaining() == 0 && !m_control.m_finished)
        m_control.m_finished = m_control.m_finished_now = 1;
}

void MissileBullet02::AfterStep() {
    // A missile that hits something before its children are all out releases no more of them.
    if (m_control.m_finished) return;
    const CustomParameter axis(m_child_axis, "MissileBullet02 child axis");
    for (int32_t round = 0; m_child_emitter.m_active && round < kMissileChildrenPerStep; ++round) {
        Vector around{0.0f, 1.0f, 0.0f, 1.0f};
        switch (axis.Int(0)) {
            case 0: around = m_control.m_axis_z; break;
            case 2: around = {0.0f, -1.0f, 0.0f, 1.0f}; break;
            default: break;
        }
        // The direction is drawn anew in every round, so children released in the same step still
        // spread over the cone.
        const Vector d = mt::RandomDirectionInCone(around, axis.Float(1), axis.Float(2), m_random);
        const Vector at = MissilePoint(m_control.m_position);
        m_child_emitter.m_target_point = at;
        m_child_emitter.m_position = {at.x + d.x, at.y + d.y, at.z + d.z, 1.0f};
        m_child_emitter.Update();
        // With an interval the emitter is updated once per step. With 0 it loops until it is empty
        // or the bound is reached: at one child per update, 3000 children leave as 1024, 1024 and
        // 952 over three steps.
        if (m_child_interval != 0 || m_child_emitter.Remaining() <= 0) break;
    }
}
