/*
 * Dresses bullet hits with sparks, streaks, embers, smoke, chunks, glass, clay or leaves. The
 * usual path asks for a detail level, gives up at 0, works out the splash direction and sends
 * several bursts along it, with reducible counts divided by the level. Metal sparks use a plain
 * distance cut-off instead, and object hits make no test at all. Glass, clay and leaves pass their
 * data to effects made through the scene system. The helpers at the top hold what the recipes
 * share, and their callers must complete the records they return.
 */
#include <algorithm>
#include <cstdint>

#include "framework/scene/System.h"
#include "game/effects/EffectCreation.h"
#include "game/effects/EffectGenUtil.h"
#include "game/effects/EffectSpawn.h"
#include "game/effects/ImpactEffects.h"

namespace {

using tpk::mt::Vector;

constexpr Vector kSparkStart{3.0f, 2.0f, 1.0f, 1.0f};
// Used by the streaks only; embers start from kSparkStart but are given their own end colour.
constexpr Vector kSparkEnd{2.0f, -1.0f, -1.0f, 0.0f};

// The bright streaks that grow out of the hit point: 8, never divided.
void SparkBurst(const EffectGenUtil& util, const Vector& position, const Vector& splash, float size,
                uint32_t limitMax, float speedMax = 0.8f, float widthScale = 1.0f) {
    // Size reaches only the width. The top speed is taken as given, so a bigger hit makes thicker
    // streaks, not faster ones, unless the caller passes another speedMax.
    LineParticleObject::InitParam p;
    p.m_texture = util.GetTexture(u"spark_01.dds");
    p.m_tail_mode = 2;
    p.m_initial_count = 8;
    p.m_life_min = 4;
    p.m_life_max = 6;
    p.m_blend_mode = 2;
    p.m_cone_angle_min = 0.0f;
    p.m_cone_angle_max = 0.2f;
    p.m_speed_min = 0.0f;
    p.m_speed_max = speedMax;
    p.m_velocity_damping = 0.9f;
    p.m_width_min = p.m_width_max = size * 0.15f * widthScale;
    p.m_color_start = kSparkStart;
    p.m_color_end = kSparkEnd;
    p.m_limit_max = limitMax;
    effects::SpawnLineParticles(p, position, splash);
}

void DustStreaks(const EffectGenUtil& util, const Vector& position, const Vector& splash, float size,
                 uint32_t count, float cone, float speedMin, float speedMax, uint32_t limitMax,
                 float widthScale = 1.0f) {
    // The count arrives already divided by the level. These streaks last 10 to 40 steps, well
    // beyond the 4 to 6 of SparkBurst.
    LineParticleObject::InitParam p;
    p.m_texture = util.GetTexture(u"Particle3_k.dds");
    p.m_tail_mode = 0;
    p.m_initial_count = static_cast<int32_t>(count);
    p.m_life_min = 10;
    p.m_life_max = 40;
    p.m_blend_mode = 2;
    p.m_cone_angle_max = cone;
    p.m_speed_min = speedMin;
    p.m_speed_max = speedMax;
    p.m_velocity_damping = 0.9f;
    p.m_width_mode = 1;
    p.m_width_min = p.m_width_max = size * 0.1f * widthScale;
    p.m_color_start = kSparkStart;
    p.m_color_end = kSparkEnd;
    p.m_limit_max = limitMax;
    effects::SpawnLineParticles(p, position, splash);
}

// Falling embers; the caller fills count, life, cone, speed, size and the
// end colour.
ParticleObject::InitParam Embers(const EffectGenUtil& util) {
    // EmberShape must follow before spawning. The size growth comes last, as it is worked out from
    // the lives.
    ParticleObject::InitParam p;
    p.m_texture = util.GetTexture(u"Particle3_k.dds");
    p.m_blend_mode = 2;
    p.m_velocity_damping = 0.8f;
    p.m_acceleration = {0.0f, -effects::kDebrisGravity, 0.0f, 1.0f};
    p.m_color_start_a = kSparkStart;
    return p;
}

void EmberShape(ParticleObject::InitParam& p, uint32_t count, uint32_t lifeMin, uint32_t lifeMax, float coneMax,
                float speedMin, float speedMax, float emberSize, const Vector& colorEnd) {
    p.m_initial_count = static_cast<int32_t>(count);
    p.m_life_min = lifeMin;
    p.m_life_max = lifeMax;
    p.m_cone_angle_min = 0.0f;
    p.m_cone_angle_max = coneMax;
    p.m_speed_min = speedMin;
    p.m_speed_max = speedMax;
    // All embers of a burst start at the same size.
    p.m_size_min = p.m_size_max = emberSize;
    p.m_color_end = colorEnd;
}

// Converting a negative float to an unsigned type is undefined, so values below 0 become 0, as
// does one that is not a number. SpawnLeafFall depends on this for small sizes.
uint32_t Trunc(float value) { return value > 0.0f ? static_cast<uint32_t>(value) : 0u; }

// The smoke squares of dust and debris hits; the caller sets sizes, speed,
// lives and colour.
ParticleObject::InitParam HitSmoke(const EffectGenUtil& util, float size, uint32_t level) {
    ParticleObject::InitParam p;
    p.m_texture = util.GetTexture(u"煙_01.DDS");
    // Needs a level other than 0, which callers ensure by returning first. Size 3 gives 12
    // squares, or 6 at level 2; size 0 still gives 3 at level 1.
    p.m_initial_count = static_cast<int32_t>(Trunc((size * 0.5f + 0.5f) * 6.0f) / level);
    p.m_velocity_damping = 0.97f;
    p.m_size_growth = 0.01f;
    p.m_cone_angle_min = 0.0f;
    p.m_cone_angle_max = 0.3f;
    p.m_speed_min = 0.0f;
    p.m_draw_as_quads = true;
    p.m_limit_max = 1024;
    return p;
}

}  // namespace

Vector EffectGenUtil::SplashDirection(const Vector& normal, const Vector& incoming, float t) {
    // With normal (0, 1, 0) and incoming (0.6, -0.8, 0), k is -1.6 and the mirrored direction
    // (0.6, 0.8, 0). At t = 0.25 the result is (0.45, 0.85, 0), slightly shorter than 1. The
    // mirroring is exact only for a unit normal.
    const float k = 2.0f * tpk::mt::Vec3Dot(incoming, normal);
    Vector r{incoming.x - k * normal.x, incoming.y - k * normal.y, incoming.z - k * normal.z, 0.0f};
    tpk::mt::Vec3Normalize(r);
    Vector n{normal.x, normal.y, normal.z, 0.0f};
    tpk::mt::Vec3Normalize(n);
    return {r.x + (n.x - r.x) * t, r.y + (n.y - r.y) * t, r.z + (n.z - r.z) * t, 0.0f};
}

void EffectGenUtil::SpawnDustHit(const Vector& position, const Vector& normal, const Vector& incoming, float size) {
    // The smaller radius, 5 x size against 10 x size for the other levelled impacts, makes dust
    // thin out at half their distance: at size 2, level 2 starts beyond 100 units.
    const uint32_t level = ImpactDetail(position, 5.0f * size);
    if (level == 0) return;
    const Vector splash = SplashDirection(normal, incoming, 0.25f);
    SparkBurst(*this, position, splash, size, 256);
    // 15, 7 or 5 streaks at levels 1, 2 and 3, in a much narrower cone than those of
    // SpawnDebrisHit.
    DustStreaks(*this, position, splash, size, 15 / level, 0.1f, size * 0.4f, size * 0.8f, 512);
    ParticleObject::InitParam smoke = HitSmoke(*this, size, level);
    smoke.m_size_min = size * 0.4f;
    smoke.m_size_max = size * 0.8f;
    smoke.m_speed_max = size * 0.2f;
    // Size 1 lives 30 to 90 steps.
    smoke.m_life_min = Trunc(size * 30.0f);
    smoke.m_life_max = smoke.m_life_min + 60;
    effects::SpawnParticles(smoke, position, splash);
}

void EffectGenUtil::SpawnDebrisHit(const Vector& position, const Vector& normal, const Vector& incoming, float size,
                                   float widthScale, float speedScale, float lifeScale, float smokeAlpha) {
    const uint32_t level = ImpactDetail(position, 10.0f * size);
    if (level == 0) return;
    const Vector splash = SplashDirection(normal, incoming, 0.25f);
    SparkBurst(*this, position, splash, size, 256, 0.8f * speedScale, widthScale);
    DustStreaks(*this, position, splash, size, 15 / level, 0.6f, size * 0.4f * speedScale,
                size * 0.8f * speedScale, 256, widthScale);
    ParticleObject::InitParam smoke = HitSmoke(*this, size, level);
    smoke.m_size_min = size * 0.4f * widthScale;
    // Twice the minimum, so widthScale is carried into both ends.
    smoke.m_size_max = 2.0f * smoke.m_size_min;
    smoke.m_speed_max = size * 0.2f * speedScale;
    // Here the spread follows lifeScale as well: size 2 with lifeScale 1.5 gives 30 to 45 steps.
    smoke.m_life_min = Trunc(size * 10.0f * lifeScale);
    smoke.m_life_max = smoke.m_life_min + Trunc(lifeScale * 10.0f);
    smoke.m_color_start_a = {1.0f, 1.0f, 1.0f, smokeAlpha};
    effects::SpawnParticles(smoke, position, splash);

    ParticleObject::InitParam chunks;
    chunks.m_texture = GetTexture(u"建物へ着弾_破片_01.DDS");
    // Few chunks fly: size 2 gives 1 and size 4 gives 2 at level 1. Below size 1.5 the count is 0,
    // and the record is passed on all the same.
    chunks.m_initial_count = static_cast<int32_t>(Trunc((size * 0.5f + 0.5f) * 0.8f) / level);
    chunks.m_velocity_damping = 1.0f;
    chunks.m_acceleration = {0.0f, -0.004086104f, 0.0f, 1.0f};
    chunks.m_size_min = size * 0.07f;
    chunks.m_size_max = size * 0.14f;
    chunks.m_size_growth = 0.0f;
    // A thin shell just outside the smoke's cone of 0.3, so the chunks fly around the puff rather
    // than inside it.
    chunks.m_cone_angle_min = 0.4f;
    chunks.m_cone_angle_max = 0.5f;
    chunks.m_speed_min = 0.0f;
    chunks.m_speed_max = size * 0.07f;
    chunks.m_life_min = Trunc(size * 40.0f);
    chunks.m_life_max = chunks.m_life_min + 60;
    // Start and end are equal with full alpha, so chunks do not fade; they stay solid until their
    // life ends.
    chunks.m_color_start_a = chunks.m_color_end = {0.5f, 0.5f, 0.5f, 1.0f};
    chunks.m_draw_as_quads = true;
    chunks.m_quad_param[0] = 1.0f;
    chunks.m_quad_param[1] = 0.0f;
    chunks.m_quad_param[2] = 0.0f;
    chunks.m_limit_max = 768;
    effects::SpawnParticles(chunks, position, splash);
}

void EffectGenUtil::SpawnSparkHit(const Vector& position, const Vector& normal, const Vector& incoming, float size) {
    const uint32_t level = ImpactDetail(position, 10.0f * size);
    if (level == 0) return;
    const Vector splash = SplashDirection(normal, incoming, 0.25f);
    SparkBurst(*this, position, splash, size, 256);
    ParticleObject::InitParam embers = Embers(*this);
    // Size 3 gives 30 to 60 steps; from size 6 on it stays at 60 to 90.
    const uint32_t life = std::min(Trunc(size * 10.0f), 60u);
    EmberShape(embers, 10 / level, life, life + 30, size * 0.0725f + 0.1875f, 0.4f, size * 0.8f, size * 0.05f,
               {0.7f, 0.0f, 0.0f, 0.0f});
    // Must come after EmberShape, which sets m_life_max; that is at least 30, so the division
    // never meets 0. Size 2 gives -0.2 / 50 = -0.004.
    embers.m_size_growth = -(size * 0.1f / static_cast<float>(embers.m_life_max));
    effects::SpawnParticles(embers, position, splash);
    DustStreaks(*this, position, splash, size, 10 / level, size * 0.0375f + 0.1125f, 0.4f, size * 0.8f, 256);
}

// Counts are fixed and no camera is asked, so a hit costs the same wherever it lands. Callers with
// many hits have to limit them themselves.
void EffectGenUtil::SpawnObjectHitSparks(const Vector& position, const Vector& normal, const Vector& incoming,
                                         float size) {
    const Vector splash = SplashDirection(normal, incoming, 0.25f);
    // A far higher limit than the 256 of the other impacts.
    SparkBurst(*this, position, splash, size, 0xFFFF);
    ParticleObject::InitParam embers = Embers(*this);
    EmberShape(embers, 10, 30, 45, size * 0.0725f + 0.1875f, 0.4f, size * 0.8f, size * 0.2f,
               {0.7f, -1.0f, -1.0f, 0.0f});
    // 45 is the longest life passed to EmberShape above; the two must change together.
    embers.m_size_growth = -(size * 0.1f / 45.0f);
    effects::SpawnParticles(embers, position, splash);
}

void EffectGenUtil::SpawnMetalSparks(const Vector& position, const Vector& normal, const Vector& incoming,
                                     float size) {
    // Comes first so that the cut-off sphere is limited along with the recipe: size 400 is treated
    // as 100, a sphere of radius 400.
    size = std::min(size, 100.0f);
    // The cut-off distance is 300 x size, or 600 units at size 2. It yields no level, so the
    // counts below are never divided.
    if (!WithinCutOff(position, 4.0f * size, 75.0f)) return;
    const Vector splash = SplashDirection(normal, incoming, 0.25f);
    // Embers are built from a quarter of the size while the streaks use all of it. Size 4 gives q
    // = 1: embers of size 1.6 at speeds up to 0.8.
    const float q = size * 0.25f;
    DustStreaks(*this, position, splash, size, 10, size * 0.0375f + 0.1125f, 0.4f, size * 0.8f, 1024);
    ParticleObject::InitParam embers = Embers(*this);
    EmberShape(embers, 8, 15, 20, q * 0.0725f + 0.1875f, q * 0.1f, q * 0.8f, q * 1.6f, {0.7f, 0.0f, 0.0f, 0.0f});
    // 20 is the longest ember life given in the line above.
    embers.m_size_growth = -(q * 0.1f / 20.0f);
    embers.m_limit_max = 2048;
    effects::SpawnParticles(embers, position, splash);
}

void EffectGenUtil::SpawnGlassClash(const Vector& position, const Vector& normal, const Vector& incoming,
                                    float size) {
    const uint32_t level = ImpactDetail(position, 10.0f * size);
    if (level == 0) return;
    // The sparks are spawned before the scene system is looked up, so they do not depend on the
    // glass effect being made.
    SparkBurst(*this, position, SplashDirection(normal, incoming, 0.25f), size, 256);
    xgs::game::System* system = xgs::game::System::GetInstance();
    if (system == nullptr) return;
    GlassClashEffect::InitParam p;
    p.m_position = position;
    p.m_normal = normal;
    p.m_size = size;
    // The level is handed on rather than applied here. The effect gets the surface normal as
    // given, not the splash direction.
    p.m_detail = static_cast<int32_t>(level);
    system->CreateGlassClashEffect(p);
}

void EffectGenUtil::SpawnClaySplash(const Vector& position, const Vector& normal, const Vector& incoming,
                                    float size) {
    const uint32_t level = ImpactDetail(position, 10.0f * size);
    if (level == 0) return;
    SparkBurst(*this, position, SplashDirection(normal, incoming, 0.25f), size, 256);
    xgs::game::System* system = xgs::game::System::GetInstance();
    if (system == nullptr) return;
    ClaySplashEffect::InitParam p;
    p.m_position = position;
    p.m_normal = normal;
    // Clay receives the incoming direction too, which the glass record is not given.
    p.m_incoming = incoming;
    p.m_size = size;
    p.m_detail = static_cast<int32_t>(level);
    CreateClaySplashEffect<ClaySplashEffect>(*system, p);
}

// The one impact here without sparks or a splash direction; the effect gets the raw normal and
// incoming direction.
void EffectGenUtil::SpawnLeafFall(const Vector& position, const Vector& normal, const Vector& incoming, float size) {
    const uint32_t level = ImpactDetail(position, 10.0f * size);
    if (level == 0) return;
    xgs::game::System* system = xgs::game::System::GetInstance();
    if (system == nullptr) return;
    LeafFallEffect::InitParam p;
    p.m_position = position;
    p.m_normal = normal;
    p.m_incoming = incoming;
    // Leaf sizes are fixed; the impact's size drives speed, drag and number instead.
    p.m_size_min = 0.15f;
    p.m_size_max = 0.3f;
    p.m_speed_min = size * 0.1f;
    p.m_speed_max = size * 0.3f;
    p.m_spin_min = 0.15f;
    p.m_spin_max = 0.4f;
    p.m_air_drag = size;
    p.m_life = 60;
    // Size 1 gives 5 leaves; size 2 gives 12.5, cut to 12, and 6 at level 2. Below size 1/3 the
    // value is negative and Trunc makes it 0, yet the effect is still created.
    const float leaves = size * 7.5f - 2.5f;
    p.m_leaf_count = Trunc(leaves) / level;
    system->CreateLeafFallEffect(p);
}
