/*
 * Holds the recipes for fire, smoke, dust and thrown earth. Each operation fills a record on the
 * stack and passes it to a spawn helper, leaving the utility itself unchanged. Only the smoke
 * column asks whether a camera sees it and thins itself accordingly; the others take their count
 * from a constant or from size. The column and the flat smoke ring are also the building blocks of
 * the large explosion, so changes to them alter that blast as well.
 */
#include <cstdint>

#include "base/math/Random.h"
#include "framework/app/GlobalRandom.h"
#include "game/effects/EffectGenUtil.h"
#include "game/effects/EffectSpawn.h"

namespace {

using tpk::mt::Vector;

// The fire colour: over-bright white fading through orange and red.
constexpr Vector kFireStart{3.0f, 3.0f, 3.0f, 1.0f};
// Colours end below zero so that they run out before alpha does, green and blue ahead of red; that
// order makes the fire redden as it dies. SpawnSmoke writes the same end values out itself, so a
// change here does not reach it.
constexpr Vector kFireEnd{-1.0f, -2.0f, -2.0f, 0.0f};

}  // namespace

void EffectGenUtil::SpawnFire(const Vector& position, const Vector& direction, float size) {
    ParticleObject::InitParam p;
    p.m_texture = GetTexture(u"火炎_01.dds");
    p.m_initial_count = 32;
    p.m_velocity_damping = 0.98f;
    p.m_cone_angle_max = 0.1f;
    p.m_speed_min = size * 0.01f;
    p.m_speed_max = size * 0.2f;
    p.m_size_min = size * 0.5f;
    p.m_size_max = size;
    // Size 3 lives 30 to 33 steps; small fires are correspondingly brief.
    effects::SetLife(p, size * 10.0f, size * 11.0f);
    p.m_color_start_a = kFireStart;
    p.m_color_end = kFireEnd;
    effects::SpawnParticles(p, position, direction);
}

// Half as many particles as SpawnFire, but larger and about three times as long-lived: size 2
// lasts 60 to 62 steps against 20 to 22.
void EffectGenUtil::SpawnLargeFire(const Vector& position, const Vector& direction, float size) {
    ParticleObject::InitParam p;
    p.m_texture = GetTexture(u"火炎_01.dds");
    p.m_initial_count = 16;
    p.m_velocity_damping = 0.97f;
    p.m_cone_angle_max = 0.1f;
    p.m_speed_min = size * 0.01f;
    p.m_speed_max = size * 0.2f;
    p.m_spin_min = 0.0f;
    p.m_spin_max = size * 0.1f;
    // The speed's number: the fastest particles are the smallest.
    p.m_size_random = 2;
    // Size 2 gives 3 for the slowest particle and 0.8 for the fastest.
    p.m_size_min = size * 1.5f;
    p.m_size_max = size * 0.4f;
    effects::SetLife(p, size * 30.0f, size * 31.0f);
    p.m_color_start_a = kFireStart;
    p.m_color_end = kFireEnd;
    effects::SpawnParticles(p, position, direction);
}

void EffectGenUtil::SpawnSmoke(const Vector& position, const Vector& direction, float size) {
    const uint32_t level = SmokeDetail(position, size);
    uint64_t& seed = xgs::GlobalRandomSeed();
    // Both numbers are drawn before the record is made. The record draws its emitter seed from the
    // same generator, so moving these lines below it would change the results.
    const float r = tpk::mt::RandomFloat(seed);
    const int32_t k = tpk::mt::RandomInt(seed, 0, 4);
    ParticleObject::InitParam p;
    p.m_spin_min = 0.0f;
    p.m_spin_max = 0.1f;
    p.m_size_min = size * 15.0f;
    p.m_size_max = size * 35.0f;
    p.m_size_growth = 0.005f;
    p.m_speed_min = 0.0f;
    // One draw serves the whole column, so columns differ from each other: r = 0 gives a top speed
    // of size, r = 0.5 gives 1.975 x size.
    p.m_speed_max = (1.0f + 1.95f * r) * size;
    // The start colour follows the speed's number: fast particles take colour B.
    p.m_color_random = 2;
    // The level is 1, 2 or 4, which gives 80, 40 or 20 particles.
    p.m_initial_count = static_cast<int32_t>(80u / level);
    p.m_blend_mode = 1;
    // Grey smoke slowly sinks and lasts 930 to 990 steps; the fiery kind rises and is gone after
    // 330 to 390. Neither life follows size, so a small column lasts as long as a big one.
    if (k == 0) {
        p.m_texture = GetTexture(u"煙_01.dds");
        p.m_color_start_a = {1.0f, 1.0f, 1.0f, 1.0f};
        p.m_color_start_b = {0.1f, 0.1f, 0.1f, 0.8f};
        p.m_color_end = {0.3f, 0.3f, 0.3f, 0.0f};
        p.m_cone_angle_max = 0.35f;
        effects::SetLife(p, 930.0f, 990.0f);
        p.m_draw_as_quads = true;
        p.m_quad_param[0] = p.m_quad_param[1] = p.m_quad_param[2] = 1.0f;
        p.m_acceleration.y = -0.0005f;
        p.m_velocity_damping = 0.99f;
    } else {
        p.m_texture = GetTexture(u"火炎_01.dds");
        p.m_color_start_a = {10.0f, 10.0f, 10.0f, 1.0f};
        p.m_color_start_b = {1.0f, 0.1f, 0.1f, 0.5f};
        p.m_color_end = {-1.0f, -2.0f, -2.0f, 0.0f};
        p.m_cone_angle_max = 0.5f;
        effects::SetLife(p, 330.0f, 390.0f);
        p.m_acceleration.y = 0.0005f;
        p.m_velocity_damping = 0.993f;
    }
    effects::SpawnParticles(p, position, direction);
}

namespace {

constexpr const char16_t* kSmokeSquares = u"APP:\\EFFECT\\BASIC.RAB@煙_01.DDS";
constexpr float kRightAngle = 1.5707963f;

}  // namespace

// Makes 400 particles whatever the size, the cameras or the online state. Size acts on speed and
// spin only; particle size and life are fixed, so a larger ring spreads wider without getting
// thicker smoke.
void EffectGenUtil::SpawnSmokeRing(const Vector& position, const Vector& axis, float size) {
    ParticleObject::InitParam p;
    p.m_texture = GetTexture(u"煙_01.dds");
    p.m_initial_count = 400;
    // Every particle leaves at right angles to the axis: a flat ring.
    p.m_cone_angle_min = kRightAngle;
    p.m_cone_angle_max = kRightAngle;
    // Larger rings turn more slowly: size 2 spins at 0.05 to 0.1. Size is a divisor here and must
    // not be 0.
    p.m_spin_min = 0.1f / size;
    p.m_spin_max = 0.2f / size;
    p.m_size_min = 15.0f;
    p.m_size_max = 25.0f;
    p.m_size_growth = 0.005f;
    p.m_speed_min = size * 1.8f;
    p.m_speed_max = size * 3.2f;
    p.m_color_start_a = {0.75f, 0.75f, 0.75f, 0.25f};
    p.m_color_end = {1.0f, 1.0f, 1.0f, 0.0f};
    p.m_velocity_damping = 0.995f;
    effects::SetLife(p, 220.0f, 260.0f);
    p.m_blend_mode = 1;
    p.m_draw_as_quads = true;
    p.m_quad_param[0] = 0.0f;
    p.m_quad_param[1] = 0.25f;
    p.m_quad_param[2] = 1.0f;
    effects::SpawnParticles(p, position, axis);
}

void EffectGenUtil::SpawnDustRing(const Vector& position, const Vector& axis, float size, float speed, int32_t life,
                                  float shakeScale) {
    ParticleObject::InitParam p;
    p.m_texture_name = kSmokeSquares;
    p.m_initial_count = 15;
    p.m_velocity_damping = 0.9f;
    p.m_size_min = size * 0.4f;
    p.m_size_max = size;
    p.m_size_growth = 0.01f;
    // A cone of no width sends all 15 particles exactly along the axis; their differing speeds
    // stretch them into a jet.
    p.m_cone_angle_min = 0.0f;
    p.m_cone_angle_max = 0.0f;
    p.m_speed_min = 0.0f;
    p.m_speed_max = speed;
    p.m_spin_min = 0.0f;
    p.m_spin_max = 0.0f;
    // The life fields are unsigned, so a negative life is taken as 0 rather than wrapping to a
    // huge number. Life 20 gives 20 to 28 steps, a negative one 0 to 8.
    p.m_life_min = life > 0 ? static_cast<uint32_t>(life) : 0u;
    p.m_life_max = p.m_life_min + 8u;
    p.m_draw_as_quads = true;
    // A jet straight along the axis, then a flat ring from the same record.
    effects::SpawnParticlesAt(p, position, axis);
    // Only the cone changes between the two bursts, so fields meant for both must be set before
    // the first spawn. Together they make 30 particles.
    p.m_cone_angle_min = kRightAngle;
    p.m_cone_angle_max = kRightAngle;
    effects::SpawnParticlesAt(p, position, axis);
    ShakeCameras(position, size * 0.15f * shakeScale, 1.0f);
}

void EffectGenUtil::SpawnSmokePuff(const Vector& position, const Vector& direction, float size, float coneAngleMin,
                                   float coneAngleMax) {
    ParticleObject::InitParam p;
    p.m_texture_name = kSmokeSquares;
    // The fraction is dropped: size 1 gives 6 squares, size 1.5 gives 7 and size 3 gives 12.
    p.m_initial_count = static_cast<int32_t>((size * 0.5f + 0.5f) * 6.0f);
    p.m_velocity_damping = 0.97f;
    p.m_size_min = size * 0.4f;
    p.m_size_max = size * 0.8f;
    p.m_size_growth = 0.01f;
    p.m_cone_angle_min = coneAngleMin;
    p.m_cone_angle_max = coneAngleMax;
    p.m_speed_min = 0.0f;
    p.m_speed_max = size * 0.05f;
    const float life = static_cast<float>(effects::LifeOf(size * 30.0f));
    // The spread is 60 steps at any size: size 2 lives 60 to 120.
    effects::SetLife(p, life, life + 60.0f);
    p.m_draw_as_quads = true;
    effects::SpawnParticlesAt(p, position, direction);
}

void EffectGenUtil::SpawnDirt(const Vector& position, const Vector& direction, float size) {
    ParticleObject::InitParam p;
    p.m_texture = GetTexture(u"土砂_01.dds");
    p.m_initial_count = 30;
    p.m_velocity_damping = 0.99f;
    // The pull is a constant and does not follow size, so larger sprays, which start faster, carry
    // farther before they drop.
    p.m_acceleration = {0.0f, -0.004f, 0.0f, 1.0f};
    p.m_cone_angle_min = 0.0f;
    p.m_cone_angle_max = 0.7f;
    p.m_spin_min = 0.0f;
    p.m_spin_max = 0.0f;
    p.m_size_min = size * 1.5f;
    p.m_size_max = size * 2.5f;
    p.m_size_growth = 0.0f;
    p.m_speed_min = size * 0.01f;
    p.m_speed_max = size * 0.1f;
    effects::SetLife(p, 160.0f, 190.0f);
    // White at both ends leaves the texture's own colour alone; the earth disappears through alpha
    // only.
    p.m_color_start_a = {1.0f, 1.0f, 1.0f, 1.0f};
    p.m_color_end = {1.0f, 1.0f, 1.0f, 0.0f};
    p.m_blend_mode = 1;
    effects::SpawnParticles(p, position, direction);
}
