/*
 * Composes explosions out of particle bursts, a camera shake and a light, and makes single lights
 * on request. A small blast picks one detail level and divides its own counts by it; a large one
 * is put together from the smoke operations, which settle their own detail. Both end in a light
 * held within the blast bounds, while lights asked for directly skip those bounds. Headings and
 * kinds come from the global generator, so the order of the draws decides what every later draw
 * yields.
 */
#include <algorithm>
#include <cstdint>

#include "base/math/Random.h"
#include "framework/app/GlobalRandom.h"
#include "framework/scene/System.h"
#include "game/effects/EffectCreation.h"
#include "game/effects/EffectGenUtil.h"
#include "game/effects/EffectSpawn.h"
#include "game/effects/LightEffect.h"

namespace {

using tpk::mt::Vector;

constexpr float kHalfPi = 1.5707963f;
// Fireballs leave between this angle and a right angle from the blast's
// direction.
constexpr float kFireballConeMin = 0.3f;
// Applied before the division by the detail level, so a big blast at level 2 gets 15 particles a
// ball, not 30.
constexpr uint32_t kFireballCap = 30;
constexpr uint32_t kCoreCount = 60;
constexpr uint32_t kCoreLeastLife = 30;
constexpr int kLargeColumns = 15;

// The direction is not made unit here, so its length scales the distance. The result is a point
// with w 1, whatever w the inputs carry.
Vector Along(const Vector& position, const Vector& direction, float distance) {
    return {position.x + direction.x * distance, position.y + direction.y * distance,
            position.z + direction.z * distance, 1.0f};
}

// Lives l .. trunc(l x 1.1).
void SetLongerLife(ParticleObject::InitParam& p, uint32_t life) {
    // A life of 42 gives 42 to 46. Below 10 the tenth is lost in truncation and both ends are
    // equal.
    p.m_life_min = life;
    p.m_life_max = effects::LifeOf(static_cast<float>(life) * 1.1f);
}

// Answers null without a scene system, and also when the cast finds something other than a
// PointLight. The position goes into row 3 of an otherwise identity matrix.
PointLight* MakePointLight(const Vector& at, const Vector& colour, float radius, int32_t life) {
    xgs::game::System* system = xgs::game::System::GetInstance();
    if (system == nullptr) return nullptr;
    PointLightInitParam p;
    p.m_color = colour;
    p.m_radius = radius;
    p.m_life = life;
    tpk::mt::Matrix world = tpk::mt::kIdentityMatrix;
    world.SetRow(3, {at.x, at.y, at.z, 1.0f});
    return dynamic_cast<PointLight*>(CreatePointLight(*system, &world, p));
}

// Signed, so that a light's life can be compared with the signed kBlastLightMaxSteps.
int32_t StepsOf(float steps) { return static_cast<int32_t>(effects::LifeOf(steps)); }

// A blast's flash within its bounds.
PointLight* MakeBlastLight(const Vector& at, const Vector& colour, float radius, int32_t life) {
    // An ordinary explosion meets the radius bound at size 24 (24 x 125 = 3000). A radius that is
    // not a number fails the comparison and gets the bound too.
    const float reach = radius < EffectGenUtil::kBlastLightMaxRadius ? radius : EffectGenUtil::kBlastLightMaxRadius;
    return MakePointLight(at, colour, reach, std::min(life, EffectGenUtil::kBlastLightMaxSteps));
}

}  // namespace

PointLight* EffectGenUtil::SpawnExplosion(const Vector& position, const Vector& direction, float size,
                                          float shakeScale) {
    // Used as a divisor below without a test for 0, so it relies on ExplosionDetail answering 1 to
    // 4.
    const uint32_t level = ExplosionDetail(position, size);
    // Independent of the level: a blast that no camera sees still sends its shake.
    ShakeCameras(position, size * 0.15f * shakeScale, 1.0f);
    const uint32_t c = effects::LifeOf(size * 30.0f);
    uint64_t& seed = xgs::GlobalRandomSeed();
    for (int ball = 0; ball < 3; ++ball) {
        // The record draws its emitter seed first, then the ball its heading
        // and its kind, all from the global generator.
        ParticleObject::InitParam p;
        // Heading and kind are drawn even when the count below comes out as 0.
        const Vector heading = tpk::mt::RandomDirectionInCone(direction, kFireballConeMin, kHalfPi, seed);
        const bool fireball = tpk::mt::RandomInt(seed, 0, 2) == 1;
        p.m_cone_angle_max = 0.1f;
        p.m_spin_min = 0.0f;
        p.m_spin_max = 0.6f;
        // The speed's number: fast particles are small.
        p.m_size_random = 2;
        // With m_size_random 2 these are the sizes at the slow and the fast end, so the minimum
        // may be the larger: size 2 gives 4 for the slowest and 1 for the fastest.
        p.m_size_min = size * 2.0f;
        p.m_size_max = size * 0.5f;
        p.m_size_growth = 0.005f;
        p.m_speed_min = size * 0.1f;
        p.m_speed_max = size * 0.7f;
        p.m_color_random = 2;
        p.m_velocity_damping = 0.95f;
        p.m_blend_mode = 1;
        // Size 0.5 gives 15 particles, or 7 at level 2; size 0.1 gives 3, which level 4 divides
        // down to 0.
        p.m_initial_count = static_cast<int32_t>(std::min(c, kFireballCap) / level);
        if (fireball) {
            p.m_texture = GetTexture(u"火炎_01.dds");
            p.m_color_start_a = {7.0f, 7.0f, 7.0f, 1.0f};
            p.m_color_start_b = {0.25f, 0.25f, 0.25f, 0.25f};
            p.m_color_end = {-1.0f, -2.0f, -2.0f, 0.0f};
            SetLongerLife(p, effects::LifeOf(size * 42.0f));
            p.m_acceleration.y = 0.001f;
        } else {
            p.m_texture = GetTexture(u"煙_01.dds");
            p.m_color_start_a = {0.5f, 0.25f, 0.25f, 0.5f};
            p.m_color_start_b = {0.75f, 0.75f, 0.75f, 0.5f};
            p.m_color_end = {0.5f, 0.5f, 0.5f, 0.0f};
            // Smoke far outlasts fire: at size 1 it lives 240 to 264 steps, a fireball 42 to 46.
            SetLongerLife(p, effects::LifeOf(size * 240.0f));
            p.m_acceleration.y = -0.0005f;
            p.m_draw_as_quads = true;
            p.m_quad_param[0] = p.m_quad_param[1] = p.m_quad_param[2] = 1.0f;
        }
        if (p.m_initial_count > 0) effects::SpawnParticles(p, position, heading);
    }

    ParticleObject::InitParam core;
    core.m_cone_angle_max = kHalfPi;
    core.m_spin_min = 0.0f;
    core.m_spin_max = 0.4f;
    core.m_size_random = 2;
    core.m_size_min = size * 3.0f;
    core.m_size_max = size * 0.5f;
    core.m_size_growth = 0.005f;
    core.m_speed_min = 0.0f;
    core.m_speed_max = size * 0.4f;
    core.m_texture = GetTexture(u"火炎_01.dds");
    core.m_color_start_a = {7.0f, 7.0f, 7.0f, 1.0f};
    core.m_color_random = 2;
    core.m_color_start_b = {0.25f, 0.25f, 0.25f, 1.0f};
    core.m_color_end = {-1.0f, -2.0f, -2.0f, 0.0f};
    core.m_velocity_damping = 0.95f;
    // Small blasts keep a visible core: size 0.5 would give 21 steps and gets 30. The fireballs
    // have no such floor.
    SetLongerLife(core, std::max(effects::LifeOf(size * 42.0f), kCoreLeastLife));
    // The core's count does not follow size; level 4 leaves 15 particles.
    core.m_initial_count = static_cast<int32_t>(kCoreCount / level);
    core.m_blend_mode = 1;
    core.m_acceleration.y = 0.001f;
    if (core.m_initial_count > 0) effects::SpawnParticles(core, position, direction);

    return MakeBlastLight(Along(position, direction, size), {size * 2.0f, size, size * 0.5f, size}, size * 125.0f,
                          StepsOf(size * 42.0f));
}

PointLight* EffectGenUtil::SpawnLargeExplosion(const Vector& position, const Vector& direction, float size,
                                               float shakeScale) {
    SpawnSmokeRing(position, direction, size);
    ShakeCameras(position, size * shakeScale, 1.0f);
    uint64_t& seed = xgs::GlobalRandomSeed();
    for (int i = 0; i < kLargeColumns; ++i) {
        // Equal limits keep every column in the plane at right angles to the direction.
        const Vector ring = tpk::mt::RandomDirectionInCone(direction, kHalfPi, kHalfPi, seed);
        const float r = tpk::mt::RandomFloat(seed);
        // The distance is drawn evenly along the radius, not over the area, so columns crowd
        // toward the centre.
        const Vector at = Along(position, ring, r * size * 100.0f);
        const Vector rise = tpk::mt::RandomDirectionInCone(direction, 0.0f, 1.0f, seed);
        SpawnSmoke(at, rise, size);
    }
    // Size 0.25 gives radius 750 and 75 steps. Size 1 just meets the radius bound, and its 300
    // steps are cut to 90.
    return MakeBlastLight(Along(position, direction, size), {16.0f, 8.0f, 4.0f, 1.0f}, size * 3000.0f,
                          StepsOf(size * 300.0f));
}

PointLight* EffectGenUtil::SpawnPointLight(const Vector& position, float size, const Vector& colour, int32_t life) {
    // Radius and life are used as given, without the blast bounds.
    return MakePointLight(position, colour, size * 5.0f, life);
}

StencilLight* EffectGenUtil::SpawnLightFlash(const Vector& position, const Vector& colour, float size,
                                             int32_t life) {
    xgs::game::System* system = xgs::game::System::GetInstance();
    if (system == nullptr) return nullptr;
    StencilLight::InitParam p;
    p.m_position = position;
    p.m_start_color = {colour.x * 2.5f, colour.y * 2.5f, colour.z * 2.5f, colour.w * 2.5f};
    // Equal start and end colours: the flash holds its brightness instead of fading.
    p.m_end_color = p.m_start_color;
    p.m_radius = size * 5.0f;
    // The light's life is unsigned: a negative one would keep it (and its
    // place under the cap) for some two billion steps.
    p.m_life = life > 0 ? static_cast<uint32_t>(life) : 0u;
    return CreateStencilLight(*system, p);
}
