/*
 * Turns a wound into particle records and hands them to the spawn helpers. The spray and the human
 * blood share one set of drop fields, filled first; each then adds its own count, cone, speed and
 * fall. The splash is a spray plus streaks, so a change to the spray shows in both. The spray
 * itself asks no camera, while the splash and the human blood give up before any other work when
 * out of range.
 */
#include <algorithm>
#include <cstdint>

#include "animation_physics/physics/PhysicsCommon.h"
#include "animation_physics/physics/PhysicsWorld.h"
#include "game/effects/EffectGenUtil.h"
#include "game/effects/EffectSpawn.h"

namespace {

using tpk::mt::Vector;

constexpr const char16_t* kBloodDrops = u"APP:\\EFFECT\\BASIC.RAB@血飛沫_01.dds";
// Blood drops share group 1 under a lower cap than other effects: in a
// crowded scene they are refused before explosions are.
constexpr uint32_t kBloodCap = 1024;

// Fields spray and human blood share: damping, size, spin, fading colour,
// life and the square draw.
void BloodDrops(ParticleObject::InitParam& p, const Vector& colour, float alpha, float amount) {
    p.m_texture_name = kBloodDrops;
    // Amount 2 gives a factor of 0.98; from amount 10 on it stays at 0.9.
    p.m_velocity_damping = 1.0f - std::min(amount * 0.01f, 0.1f);
    p.m_size_min = amount;
    p.m_size_max = amount * 2.0f;
    p.m_spin_min = 0.0f;
    p.m_spin_max = 0.0f;
    p.m_color_start_a = {colour.x, colour.y, colour.z, alpha};
    p.m_color_end = {colour.x, colour.y, colour.z, 0.0f};
    // Amount 2 gives 128 to 144 steps. The cap is reached near amount 2.8, after which drops live
    // 180 to 196.
    const float life = std::min(static_cast<float>(effects::LifeOf(amount * 64.0f)), 180.0f);
    effects::SetLife(p, life, life + 16.0f);
    p.m_draw_as_quads = true;
    p.m_quad_param[0] = 0.0f;
    p.m_quad_param[1] = 1.0f;
    p.m_quad_param[2] = 1.0f;
    p.m_limit_max = kBloodCap;
}

}  // namespace

void EffectGenUtil::SpawnBloodSpray(const Vector& position, const Vector& direction, const Vector& colour,
                                    float amount) {
    int32_t count = 32;
    float alpha = colour.w;
    // Big wounds and online games get fewer, thicker drops.
    if (amount > 3.0f || GetOnlineReduction() == 2) {
        count = 16;
        alpha = std::min(alpha * 2.0f, 1.0f);
    }
    // Amounts above 4 have also passed the test above 3, so these drops keep the doubled alpha:
    // amount 5 with alpha 0.3 gives 8 drops at 0.6.
    if (amount > 4.0f) count = 8;
    ParticleObject::InitParam p;
    BloodDrops(p, colour, alpha, amount);
    p.m_initial_count = count;
    // A fixed fall, where SpawnHumanBlood follows the scene's gravity.
    p.m_acceleration = {0.0f, -0.002f, 0.0f, 1.0f};
    p.m_cone_angle_min = 0.0f;
    p.m_cone_angle_max = 0.2f;
    p.m_speed_min = 0.0f;
    p.m_speed_max = amount * 0.25f;
    effects::SpawnParticlesAt(p, position, direction);
}

void EffectGenUtil::SpawnBloodSplash(const Vector& position, const Vector& direction, const Vector& colour,
                                     float amount, float spread) {
    if (!WithinCutOff(position, amount * 8.0f, 75.0f)) return;
    SpawnBloodSpray(position, direction, colour, amount);
    // Spread acts on the streaks alone. Amount 2 and spread 1 give 0.5, hence speed 5 and widths 2
    // to 4.
    const float d = amount * 0.25f * spread;
    LineParticleObject::InitParam p;
    p.m_texture = GetTexture(u"BloodSplash_01.dds");
    // The streak's tail stays where it was born.
    p.m_tail_mode = 2;
    p.m_initial_count = 5;
    p.m_life_min = 6;
    p.m_life_max = 12;
    p.m_blend_mode = 1;
    p.m_cone_angle_min = 0.6283185f;
    p.m_cone_angle_max = 1.2566371f;
    p.m_speed_min = d * 10.0f;
    p.m_speed_max = d * 10.0f;
    p.m_velocity_damping = 0.9f;
    p.m_width_mode = 0;
    p.m_width_min = d * 4.0f;
    p.m_width_max = d * 8.0f;
    p.m_width_growth = d;
    // An alpha of 0.25 or more starts the streak fully opaque.
    p.m_color_start = {colour.x, colour.y, colour.z, std::min(colour.w * 4.0f, 1.0f)};
    p.m_color_end = {colour.x, colour.y, colour.z, 0.0f};
    p.m_alt_shader = true;
    effects::SpawnLineParticles(p, position, direction);
}

void EffectGenUtil::SpawnHumanBlood(const Vector& position, const Vector& direction, const Vector& baseVelocity,
                                    const Vector& colour, float amount) {
    if (!WithinCutOff(position, amount * 8.0f, 140.0f)) return;
    ParticleObject::InitParam p;
    BloodDrops(p, colour, colour.w, amount);
    // 16 drops, or 8 online; unlike the spray, alpha is not raised to make up for the loss.
    p.m_initial_count = static_cast<int32_t>(16u / GetOnlineReduction());
    // Gravity per step squared at 60 steps a second.
    const Vector g = xgs::game::PhysicsWorld::SceneGravity();
    // A gravity of -9.8 becomes about -0.0027 per step squared; w is passed on unscaled.
    constexpr float kPerStepSquared = 1.0f / 3600.0f;
    p.m_acceleration = {g.x * kPerStepSquared, g.y * kPerStepSquared, g.z * kPerStepSquared, g.w};
    p.m_velocity_offset = baseVelocity;
    p.m_size_growth = 0.01f;
    p.m_cone_angle_min = 0.0f;
    p.m_cone_angle_max = 0.5f;
    p.m_speed_min = 0.0f;
    p.m_speed_max = amount * 0.5f;
    effects::SpawnParticlesAt(p, position, direction);
}
