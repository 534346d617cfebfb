// PlasmaBullet01 and PlasmaBulletHit01: the bolt's trail, light and hit
// reaction; the burst's three emitters.
#include "game/bullets/PlasmaBullet01.h"

#include <algorithm>
#include <cmath>

#include "base/text/DebugPrint.h"
#include "framework/app/GlobalRandom.h"
#include "framework/scene/System.h"
#include "game/bullets/BulletDraw.h"
#include "game/bullets/BulletEffects.h"
#include "game/bullets/CustomParameter.h"
#include "game/effects/EffectGenUtil.h"
#include "game/effects/ImpactEffects.h"
#include "graphics/deferred/DeferredRenderSystem.h"

using tpk::mt::Vector;

namespace {

constexpr float kPlasmaPi = 3.14159265f;
constexpr float kPlasmaStepsPerSecond = 59.999996f;
// The longest burst life: a parameter file's huge blast cannot keep its
// particles for more than a minute.
constexpr uint32_t kPlasmaLongestBurst = 3600;
// The longest trail life, in steps, for the same reason: the trail holds
// its points' count times its life (at most 1024 x 3600 points).
constexpr int32_t kPlasmaLongestTrail = 3600;

// The look decides texture, blend mode and fade colour together, so a change to one look has to be
// made in all three places or the particles will not match their blending.
const char16_t* PlasmaTextureName(bool untinted) {
    return untinted ? u"プラズマキャノン_01.dds" : u"プラズマキャノン_02.dds";
}

// Under additive blending black adds nothing, so the untinted look vanishes by fading to it. The
// tinted look keeps its red, green and blue and lets only alpha fall to 0, so the hue does not
// darken on the way out.
Vector PlasmaFadeColor(bool untinted, const Vector& c) {
    return untinted ? Vector{0.0f, 0.0f, 0.0f, 0.0f} : Vector{c.x, c.y, c.z, 0.0f};
}

tpk::mt::Box PlasmaBox(const Vector& centre, float half) {
    return {{centre.x, centre.y, centre.z, 1.0f}, {half, half, half, 1.0f}};
}

// Trail points over `distance` at `spacing`: at least 1, at most
// PlasmaBullet01::kMostTrailPoints.
uint32_t PlasmaPointCount(float distance, float spacing) {
    // Written as a negated test so that a NaN spacing also gives 1, as zero and negative ones do;
    // the test on k below works the same way.
    if (!(spacing > 0.0f)) return 1;
    const float k = std::floor(distance / spacing);
    if (!(k >= 1.0f)) return 1;
    const float most = static_cast<float>(PlasmaBullet01::kMostTrailPoints);
    // The limit is compared as a float before the cast, because converting a float too large for
    // uint32_t is undefined. A distance of 3 at spacing 0.5 gives 6; an infinite distance gives
    // 1024.
    return k >= most ? PlasmaBullet01::kMostTrailPoints : static_cast<uint32_t>(k);
}

void PlasmaTexture(ParticleEmitterCore::InitParam& p, bool untinted) {
    p.m_texture_name = PlasmaTextureName(untinted);
    p.m_texture = BulletEffectTexture(p.m_texture_name);
}

}  // namespace

// ---- the bolt ----

PlasmaBullet01::PlasmaBullet01(InitParam& param) : BulletBase(param, true) {
    EnableUpdates(UpdateFlags::SafeUpdate | UpdateFlags::Update);
    BulletControl::InitParam& own = m_control.m_param;
    m_width = own.m_size;
    const Vector launch = GetWorld().GetRow(3);
    // Both ends of the trail start at the launch point; otherwise the first Update would lay
    // points all the way from the world origin.
    m_trail_point = m_trail_previous = {launch.x, launch.y, launch.z, 1.0f};

    const CustomParameter custom(param.m_custom_parameter, "PlasmaBullet01");
    m_plasma_type = custom.Int(0);
    int32_t life = custom.Int(1);
    if (life < 1) {
        // A life of 0 would divide the points' shrinking by zero.
        tpk::DebugPrint(u"PlasmaBullet01( trail life %d below 1 )\n", life);
        life = 1;
    } else if (life > kPlasmaLongestTrail) {
        tpk::DebugPrint(u"PlasmaBullet01( trail life %d above %d )\n", life, kPlasmaLongestTrail);
        life = kPlasmaLongestTrail;
    }
    // Scales the controller's own parameter in place, then takes the radius from it: an adjust of
    // 1 and a size of 2 give 0.1 and a radius of 0.2. The radius is set before the collision shape
    // is created.
    own.m_hit_size_adjust *= 0.1f;
    m_control.m_hit_radius = own.m_hit_size_adjust * own.m_size;
    m_control.CreateCollisionShape();

    // The controller keeps the launch speed per second (x 59.999996): back
    // per step by the same factor, so that 3 a step gives 3, not 2.9999998.
    const float speed = tpk::mt::Vec3Length(m_control.m_velocity) / kPlasmaStepsPerSecond;
    const float spacing = own.m_size * 0.5f;
    // Two points per bolt size along one step's path: a launch speed of 3 per step and a size of 1
    // give a spacing of 0.5 and 6 points.
    m_density = PlasmaPointCount(speed, spacing);

    const bool untinted = m_plasma_type == 0;
    const Vector& c = own.m_color;
    const float size = own.m_size;
    ParticleEmitterCore::InitParam core;
    // Room for the points of a whole life at launch speed, plus one: 6 a step living 20 steps need
    // 121. The limits on both factors keep the product within int32_t.
    core.m_initial_count = static_cast<int32_t>(m_density) * life + 1;
    core.m_life_min = core.m_life_max = static_cast<uint32_t>(life);
    core.m_blend_mode = untinted ? 2 : 1;
    core.m_velocity_damping = 0.6f;
    core.m_acceleration = {0.0f, 0.0f, 0.0f, 1.0f};
    core.m_cone_angle_min = 0.0f;
    core.m_cone_angle_max = 2.0f * kPlasmaPi;
    core.m_angle_min = kPlasmaPi;
    core.m_angle_max = 1.5f * kPlasmaPi;
    core.m_spin_min = 0.3f;
    core.m_spin_max = 0.5f;
    core.m_speed_min = core.m_speed_max = size * 0.1f;
    core.m_size_min = size;
    core.m_size_max = size * 1.2f;
    // Spread over the life, the growth takes away half the nominal size: size 2 and life 20 give
    // -0.05 a step, so a point born at 2 ends near 1 and one born at 2.4 near 1.4.
    core.m_size_growth = -0.5f * size / static_cast<float>(life);
    core.m_color_start_a = c;
    core.m_color_end = PlasmaFadeColor(untinted, c);
    PlasmaTexture(core, untinted);
    m_trail_core.Setup(core);

    ParticleEmitterCore::InitParam glow;
    // Sized like the core's count but with the glow's fixed life, so the custom life parameter
    // does not change it: 6 points a step give 97.
    glow.m_initial_count = static_cast<int32_t>(m_density) * kGlowLife + 1;
    glow.m_life_min = glow.m_life_max = kGlowLife;
    glow.m_blend_mode = core.m_blend_mode;
    glow.m_velocity_damping = 0.6f;
    glow.m_acceleration = {0.0f, 0.0f, 0.0f, 1.0f};
    glow.m_cone_angle_min = 0.0f;
    glow.m_cone_angle_max = kPlasmaPi / 2.0f;
    glow.m_speed_min = size * 0.3f;
    glow.m_speed_max = size * 0.5f;
    glow.m_size_min = glow.m_size_max = size * 0.1f;
    glow.m_size_growth = 0.0f;
    glow.m_color_start_a = c;
    glow.m_color_end = core.m_color_end;
    PlasmaTexture(glow, untinted);
    m_trail_glow.Setup(glow);

    m_bounds = PlasmaBox(launch, 0.01f);
    m_draw_position = m_trail_point;
    // Drawn in the light phase (its glow) and the translucent one.
    PlaceEffectOcclusion(*this, effects::BoxMatrix(m_bounds), kOpaqueBit | kTranslucentBit);
}

PlasmaBullet01::~PlasmaBullet01() = default;

uint32_t PlasmaBullet01::DetailDivisor(float distance, float explosion) {
    const float a = explosion * 15.0f;
    uint32_t q = EffectGenUtil::GetOnlineReduction();
    // The wider limit is tested first, since a distance beyond 3a is also beyond a. For an
    // explosion of 10, a is 150: 500 gives 3, 200 gives 2, and 100 keeps the online reduction.
    if (distance > 3.0f * a)
        q = 3;
    else if (distance > a)
        q = 2;
    // Runs after the far tests and overrides their result, the online reduction included. Here the
    // narrower limit comes first: with a at 150, a distance of 10 gives 4 and 20 gives 2.
    if (distance < 0.075f * a)
        q = 4;
    else if (distance < 0.15f * a)
        q = 2;
    return q;
}

void PlasmaBullet01::OnHit(const BulletContact& contact) {
    xgs::game::System* system = xgs::game::System::GetInstance();
    if (!system) return;
    const BulletControl::InitParam& own = m_control.m_param;
    const float e = own.m_explosion;
    const xgs::game::ViewDistance view = system->QueryViewDistance(contact.m_point, e);
    // An unseen contact ends here, so it makes no burst, no camera shake and no light.
    if (!view.visible) return;
    PlasmaBulletHit01::InitParam hit;
    hit.m_untinted = m_plasma_type == 0;
    hit.m_hit_point = contact.m_point;
    hit.m_incoming = m_control.m_velocity;
    hit.m_normal = contact.m_normal;
    hit.m_effect_color = own.m_color;
    hit.m_effect_size = e / 5.0f;
    hit.m_detail_divisor = static_cast<int32_t>(DetailDivisor(view.distance, e));
    system->CreatePlasmaBulletHit01(hit);

    const float g = e / 5.0f;
    // Shake and light are placed from the controller's position, while the burst sits at the
    // contact point.
    const Vector& at = m_control.m_position;
    EffectGenUtil::ShakeCameras(at, g * 0.15f, 1.0f);
    if (EffectGenUtil* util = EffectGenUtil::GetInstance()) {
        const Vector& n = contact.m_normal;
        // The light is moved g along the normal, off the struck surface. An explosion of 10 gives
        // g = 2, so it stands 2 units out and the last argument is 84, the same 42 x g that the
        // burst's life starts from.
        util->SpawnPointLight({at.x + n.x * g, at.y + n.y * g, at.z + n.z * g, 1.0f}, g * 10.0f, own.m_color,
                              static_cast<int32_t>(g * 42.0f));
    }
}

void PlasmaBullet01::Update(const xgs::game::UpdateContext&) {
    // Contacts are read before m_control.Update() runs in this step, and only the first one gets a
    // reaction however many there are.
    if (!m_control.m_contacts.Empty()) OnHit(m_control.m_contacts[0]);
    m_trail_previous = m_trail_point;
    m_trail_point = m_control.m_position;
    // A finished bolt emits nothing more, but the emitters below keep updating so that the points
    // already laid can die out.
    if (!m_control.m_finished) {
        const Vector d = tpk::mt::Vec3Sub(m_trail_point, m_trail_previous);
        const uint32_t m = PlasmaPointCount(tpk::mt::Vec3Length(d), m_width * 0.5f);
        uint64_t& seed = xgs::GlobalRandomSeed();
        for (uint32_t i = 0; i < m; ++i) {
            // t starts at 0 and stops short of 1, because the end point is the next step's start
            // and would otherwise be laid twice. Four points fall at 0, 0.25, 0.5 and 0.75. A bolt
            // that has not moved still lays one.
            const float t = static_cast<float>(i) / static_cast<float>(m);
            const Vector p{m_trail_previous.x + d.x * t, m_trail_previous.y + d.y * t, m_trail_previous.z + d.z * t,
                           1.0f};
            const float ax = tpk::mt::RandomFloat(seed) * 2.0f - 1.0f;
            const float ay = tpk::mt::RandomFloat(seed) * 2.0f - 1.0f;
            const float az = tpk::mt::RandomFloat(seed) * 2.0f - 1.0f;
            // Core and glow share one random axis per point, so both leave the same spot about the
            // same direction. It is not normalised here.
            const Vector axis{ax, ay, az, 1.0f};
            m_trail_core.Emit(p, axis, 1);
            m_trail_glow.Emit(p, axis, 1);
        }
    }
    m_control.Update();
    m_trail_core.Update();
    m_trail_glow.Update();
    // The box is rebuilt from a tiny cube each step, so it can shrink again as old trail points
    // die.
    m_bounds = PlasmaBox(m_control.m_position, 0.01f);
    bullet_effects::MergeLiveBox(m_bounds, m_trail_core);
    bullet_effects::MergeLiveBox(m_bounds, m_trail_glow);
    // The core's life comes from the parameter node and the glow's is 16 steps, so either may
    // outlast the other; the bolt goes only when both are empty.
    if (m_trail_core.RingCount() == 0 && m_trail_glow.RingCount() == 0) Remove();
}

void PlasmaBullet01::SafeUpdate() {
    m_direction = m_control.m_velocity;
    tpk::mt::Matrix world;
    tpk::mt::Matrix::FromDirection(world, m_direction);
    const Vector& at = m_control.m_position;
    // The position row is written after FromDirection has built the axes, so the matrix carries
    // both flight direction and place.
    world.SetRow(3, {at.x, at.y, at.z, 1.0f});
    SetWorld(world);
    m_trail_core.UpdateBounds();
    m_trail_glow.UpdateBounds();
    if (Library()) SetMatrix(effects::BoxMatrix(m_bounds));
    m_draw_position = {at.x, at.y, at.z, 1.0f};
    // Turns the bolt's light off once the flight is over, although the object stays on to draw its
    // fading trail.
    m_draw_lit = !m_control.m_finished;
}

void PlasmaBullet01::Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                            const xgs::umbra::RenderSetting&) {
    if (phase == xgs::umbra::kPhaseOpaque) {
        if (m_draw_lit)
            xgl::ren::DeferredRenderSystem::internal_imdAddPointLight(m_draw_position, m_width * 6.0f,
                                                                      m_control.m_param.m_color, 0);
        return;
    }
    if (phase != xgs::umbra::kPhaseTranslucent) return;
    // Points are emitted at world positions, so they are drawn with the identity matrix; the
    // bolt's own matrix would move them a second time.
    m_trail_core.Draw(context, tpk::mt::kIdentityMatrix);
    m_trail_glow.Draw(context, tpk::mt::kIdentityMatrix);
}

// ---- the burst ----

PlasmaBulletHit01::PlasmaBulletHit01(InitParam& param) : SceneObject(param) {
    EnableUpdates(UpdateFlags::SafeUpdate | UpdateFlags::Update);
    m_hit_point = param.m_hit_point;
    // The counts below are divided by this, so it must not be 0. Even at 4 each emitter keeps some
    // particles: 30, 24 and 10 become 7, 6 and 2.
    m_divisor = static_cast<uint32_t>(std::clamp<int32_t>(param.m_detail_divisor, 1, 4));
    const uint32_t q = m_divisor;
    const float g = param.m_effect_size;
    const float lifeFloat = g * 42.0f;
    uint32_t life = 30;
    // Life is 42 x g held between 30 and 3600 steps, compared as a float before the cast. A g of 2
    // gives 84, 0.5 gives 21 and so 30, and 100 gives 4200 and so 3600.
    if (lifeFloat > 30.0f) life = lifeFloat < static_cast<float>(kPlasmaLongestBurst) ? static_cast<uint32_t>(lifeFloat)
                                                                                        : kPlasmaLongestBurst;
    const uint32_t lifeMax = static_cast<uint32_t>(static_cast<float>(life) * 1.1f);
    const bool untinted = param.m_untinted;
    const Vector& c = param.m_effect_color;
    const Vector fade = PlasmaFadeColor(untinted, c);

    // Fills in what the three emitters share. It has to be called before an emitter's own
    // settings, because the streaks replace the start colours it writes.
    auto common = [&](ParticleEmitterCore::InitParam& p, uint32_t count) {
        p.m_initial_count = static_cast<int32_t>(count);
        p.m_life_min = life;
        p.m_life_max = lifeMax;
        p.m_blend_mode = untinted ? 2 : 1;
        p.m_color_random = 2;
        p.m_color_start_a = p.m_color_start_b = c;
        p.m_color_end = fade;
        p.m_size_random = 2;
        PlasmaTexture(p, untinted);
    };

    ParticleEmitterCore::InitParam burst;
    common(burst, kBurst / q);
    burst.m_velocity_damping = 0.88f;
    burst.m_cone_angle_min = 0.0f;
    burst.m_cone_angle_max = 1.4137167f;
    burst.m_spin_min = 0.0f;
    burst.m_spin_max = 0.4f;
    burst.m_speed_min = 0.0f;
    burst.m_speed_max = g * 0.6f;
    burst.m_size_min = g;
    burst.m_size_max = g * 3.5f;
    burst.m_size_growth = 0.005f;
    m_burst.Setup(burst);
    m_burst.Emit(m_hit_point, param.m_normal, kBurst / q);

    uint64_t& seed = xgs::GlobalRandomSeed();
    Vector directions[3];
    // Sparks and streaks both use these three directions, so they leave the surface as the same
    // three jets.
    for (Vector& d : directions) d = tpk::mt::RandomDirectionInCone(param.m_normal, 0.3f, kPlasmaPi / 2.0f, seed);

    ParticleEmitterCore::InitParam sparks;
    // Divided per jet first and then tripled, to match the three Emit calls exactly. For the
    // streaks at a divisor of 4 this gives 3 x 2 = 6, where 30 / 4 would give 7.
    common(sparks, 3 * (kSparks / q));
    // The value falls as the burst grows: a g of 2 gives 1 - 0.015 - 0.0425 = 0.9425.
    sparks.m_velocity_damping = 1.0f - g * 0.0075f - 0.0425f;
    sparks.m_cone_angle_min = 0.0f;
    sparks.m_cone_angle_max = kPlasmaPi;
    sparks.m_angle_min = 0.0f;
    sparks.m_spin_min = 0.0f;
    sparks.m_spin_max = 0.6f;
    sparks.m_speed_min = g * 0.125f;
    sparks.m_speed_max = g * 0.75f;
    sparks.m_size_min = g * 2.5f;
    sparks.m_size_max = g;
    sparks.m_size_growth = 0.005f;
    m_sparks.Setup(sparks);
    for (const Vector& d : directions) m_sparks.Emit(m_hit_point, d, kSparks / q);

    ParticleEmitterCore::InitParam streaks;
    common(streaks, 3 * (kStreaks / q));
    streaks.m_velocity_damping = 1.0f - g * 0.008f - 0.0425f;
    streaks.m_cone_angle_min = 0.0f;
    streaks.m_cone_angle_max = 0.3926991f;
    streaks.m_angle_min = 0.0f;
    streaks.m_spin_min = 0.0f;
    streaks.m_spin_max = 0.6f;
    streaks.m_speed_min = g * 0.125f;
    streaks.m_speed_max = g * 0.75f;
    streaks.m_size_min = streaks.m_size_max = g * 0.1f;
    streaks.m_size_growth = 0.0f;
    // Only the start alpha is raised fourfold; the streaks still end in the shared fade colour.
    streaks.m_color_start_a = streaks.m_color_start_b = {c.x, c.y, c.z, c.w * 4.0f};
    m_streaks.Setup(streaks);
    for (const Vector& d : directions) m_streaks.Emit(m_hit_point, d, kStreaks / q);

    m_bounds = PlasmaBox(m_hit_point, 0.005f);
    // Registered for the translucent phase alone, since the burst adds no light itself; OnHit
    // spawns that separately.
    PlaceEffectOcclusion(*this, effects::BoxMatrix(m_bounds), kTranslucentBit);
}

PlasmaBulletHit01::~PlasmaBulletHit01() = default;

void PlasmaBulletHit01::Update(const xgs::game::UpdateContext&) {
    m_burst.Update();
    m_sparks.Update();
    m_streaks.Update();
    if (m_burst.RingCount() == 0 && m_sparks.RingCount() == 0 && m_streaks.RingCount() == 0) {
        Remove();
        // A removed burst has no live particles left to bound, so the box is not rebuilt.
        return;
    }
    m_bounds = PlasmaBox(m_hit_point, 0.01f);
    bullet_effects::MergeLiveBox(m_bounds, m_burst);
    bullet_effects::MergeLiveBox(m_bounds, m_sparks);
    bullet_effects::MergeLiveBox(m_bounds, m_streaks);
}

void PlasmaBulletHit01::SafeUpdate() {
    m_burst.UpdateBounds();
    m_sparks.UpdateBounds();
    m_streaks.UpdateBounds();
    if (Library()) SetMatrix(effects::BoxMatrix(m_bounds));
}

void PlasmaBulletHit01::Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                               const xgs::umbra::RenderSetting&) {
    if (phase != xgs::umbra::kPhaseTranslucent) return;
    m_burst.Draw(context, tpk::mt::kIdentityMatrix);
    m_sparks.Draw(context, tpk::mt::kIdentityMatrix);
    m_streaks.Draw(context, tpk::mt::kIdentityMatrix);
}

PlasmaBulletHit01* xgs::game::System::CreatePlasmaBulletHit01(SceneObject::InitParamBase& param) {
    // The downcast is unchecked: the caller must pass a PlasmaBulletHit01::InitParam, as OnHit
    // does.
    return CreateTyped<PlasmaBulletHit01>(static_cast<PlasmaBulletHit01::InitParam&>(param));
}
