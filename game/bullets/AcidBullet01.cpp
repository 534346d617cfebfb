// AcidBullet01: construction, the splash of the first contact of a step, the
// per-frame box and the trailing quads.
#include "game/bullets/AcidBullet01.h"

#include <algorithm>
#include <cmath>

#include "animation_physics/physics/PhysicsWorld.h"
#include "framework/scene/System.h"
#include "game/bullets/BulletEffects.h"
#include "game/effects/EffectGenUtil.h"
#include "game/effects/EmitterRender.h"
#include "game/effects/ImpactEffects.h"

using tpk::mt::Vector;

namespace {

// The direction normalised; a zero direction stays zero.
Vector AcidUnit(const Vector& v) {
    // A zero result is usable: BuildQuads then stacks its quads on the gob, and PlaceBounds yields
    // a plain cube.
    const float length = tpk::mt::Vec3Length(v);
    if (length <= 0.0f) return {0.0f, 0.0f, 0.0f, 0.0f};
    return {v.x / length, v.y / length, v.z / length, 0.0f};
}

}  // namespace

AcidBullet01::AcidBullet01(InitParam& param) : BulletBase(param, true) {
    EnableUpdates(UpdateFlags::SafeUpdate | UpdateFlags::Update);
    // Size and direction must be set before PlaceBounds, which reads both. The draw copy is filled
    // here too, so a draw before the first SafeUpdate has valid values.
    m_acid_size = m_control.m_param.m_size * 4.0f;
    m_direction = m_control.m_velocity;
    m_texture.Setup(BulletEffectTexture(u"蟻酸_01.dds"), nullptr);
    m_draw_position = m_control.m_position;
    m_draw_direction = AcidUnit(m_direction);
    m_draw_color = m_control.m_param.m_color;
    PlaceBounds();
    if (Create(effects::SceneCell(), m_bounds)) {
        SetBitmask(kTranslucentBit);
        Library()->SetRenderCost(0.0f);
        // The gob is translucent, so it must not hide what lies behind it.
        ApplyProperty(pal::occlusion::kOccluder, false);
    }
}

AcidBullet01::~AcidBullet01() { m_texture.Release(); }

// ---- steps ----

void AcidBullet01::Update(const xgs::game::UpdateContext&) {
    // The splash is made before the controller steps, so it uses the velocity the controller holds
    // at that point. Touching several surfaces in one step still gives one splash.
    if (!m_control.m_contacts.Empty()) OnHit(m_control.m_contacts[0]);
    m_control.Update();
    if (m_control.m_finished) Remove();
}

void AcidBullet01::OnHit(const BulletContact& contact) {
    xgs::game::System* system = xgs::game::System::GetInstance();
    if (!system) return;
    // Visibility is tested with a radius of eight acid sizes, so a splash just outside the view
    // can still count. The early returns skip only the visual effect; the bullet itself is not
    // changed here.
    const xgs::game::ViewDistance view = system->QueryViewDistance(contact.m_point, m_acid_size * 8.0f);
    if (!view.visible) return;
    const uint32_t divisor = bullet_effects::DetailDivisor(view.distance, m_acid_size);
    // An acid size of 2 puts the limit at 800 units; a splash exactly there is still made.
    if (view.distance > m_acid_size * kSplashCut) return;
    ParticleObject::InitParam splash = SplashSettings(contact, divisor);
    CreateParticleObject(*system, nullptr, splash);
}

ParticleObject::InitParam AcidBullet01::SplashSettings(const BulletContact& contact, uint32_t divisor) const {
    // The clamp also keeps the divisions by c below from dividing by zero.
    const uint32_t c = std::clamp(divisor, 1u, 3u);
    const Vector& n = contact.m_normal;
    const Vector& velocity = m_control.m_velocity;
    // Turns units a second into units a step at 60 steps a second: 120 becomes 2.
    const Vector v{velocity.x / 60.0f, velocity.y / 60.0f, velocity.z / 60.0f, 0.0f};
    const float into = tpk::mt::Vec3Dot(v, n);
    // Reflects the velocity at the surface, which needs a normal of unit length. A step of (0, -2,
    // 1) on a floor with normal (0, 1, 0) has into = -2 and leaves as (0, 2, 1).
    const Vector mirrored{v.x - 2.0f * into * n.x, v.y - 2.0f * into * n.y, v.z - 2.0f * into * n.z, 0.0f};
    const Vector gravity = xgs::game::PhysicsWorld::SceneGravity();
    const Vector& colour = m_control.m_param.m_color;
    // Thinned splashes get larger droplets, and more opaque ones below, to make up for the smaller
    // number.
    const float bigger = c > 1 ? 1.25f : 1.0f;

    ParticleObject::InitParam p;
    p.m_limit_group = 1;
    p.m_limit_max = 0xFFFF;
    // Integer division gives 16, 8 or 5 droplets for divisors 1, 2 and 3.
    p.m_initial_count = static_cast<int32_t>(16 / c);
    p.m_life_min = p.m_life_max = 45;
    p.m_velocity_damping = 0.99f;
    // Acceleration is per step squared, so gravity is divided by 60 twice.
    p.m_acceleration = {gravity.x / 3600.0f, gravity.y / 3600.0f, gravity.z / 3600.0f, 1.0f};
    p.m_position = {contact.m_point.x, contact.m_point.y, contact.m_point.z, 1.0f};
    p.m_direction = mirrored;
    p.m_cone_angle_max = 0.25f;
    p.m_spin_min = p.m_spin_max = 0.0f;
    p.m_speed_min = 0.0f;
    // Mirroring keeps the length, so the fastest droplet leaves at 30 percent of the impact speed:
    // 0.6 a step for a bullet at 120 a second.
    p.m_speed_max = tpk::mt::Vec3Length(mirrored) * 0.3f;
    p.m_size_min = m_acid_size * bigger;
    p.m_size_max = m_acid_size * 1.5f * bigger;
    p.m_size_growth = 0.01f;
    // With a colour alpha of 1 the start alpha is 0.6 for divisor 1; divisor 2 would give 1.2 and
    // is capped at 1. The end alpha of 0 fades the droplets out.
    p.m_color_start_a = {colour.x, colour.y, colour.z, std::min(1.0f, colour.w * static_cast<float>(c) * 0.6f)};
    p.m_color_end = {colour.x, colour.y, colour.z, 0.0f};
    p.m_draw_as_quads = true;
    for (int i = 0; i < 3; ++i) p.m_quad_param[i] = kQuadShaderValues[i];
    p.m_texture = BulletEffectTexture(u"蟻酸飛沫_01.dds");
    p.m_texture_name = u"蟻酸飛沫_01.dds";
    return p;
}

// ---- frame ----

void AcidBullet01::SafeUpdate() {
    tpk::mt::Matrix world = tpk::mt::kIdentityMatrix;
    world.SetRow(0, m_control.m_axis_x);
    world.SetRow(1, m_control.m_axis_y);
    world.SetRow(2, m_control.m_axis_z);
    const Vector& at = m_control.m_position;
    world.SetRow(3, {at.x, at.y, at.z, 1.0f});
    SetWorld(world);
    // The direction is refreshed before PlaceBounds, so the box lies along the current flight and
    // matches the draw copy made below.
    m_direction = m_control.m_velocity;
    PlaceBounds();
    m_draw_position = {at.x, at.y, at.z, 1.0f};
    m_draw_direction = AcidUnit(m_direction);
    m_draw_color = m_control.m_param.m_color;
}

// The box around the cubes of half side `m_acid_size` at the eight points
// one quarter size apart along the flight, widened to the quads that trail
// behind the gob (a quarter acid size apart): a box of the points ahead
// alone would let the occlusion cull a trail that is still in view.
void AcidBullet01::PlaceBounds() {
    // With a size of 1 the acid size is 4, so the points reach 1.75 ahead and 7 behind. Along the
    // flight the centre then lies 2.625 behind the gob, and the half extent is 4.375 + 4 = 8.375.
    const Vector d = AcidUnit(m_direction);
    const Vector& p = m_control.m_position;
    const float ahead = m_control.m_param.m_size * 0.25f;
    const float behind = -m_acid_size * 0.25f;
    Vector low = p;
    Vector high = p;
    // Starts at 1 because both corners already hold the gob's own position.
    for (int32_t j = 1; j < kQuads; ++j) {
        for (const float step : {ahead, behind}) {
            const float t = static_cast<float>(j) * step;
            const Vector q{p.x + d.x * t, p.y + d.y * t, p.z + d.z * t, 1.0f};
            low = {std::min(low.x, q.x), std::min(low.y, q.y), std::min(low.z, q.z), 1.0f};
            high = {std::max(high.x, q.x), std::max(high.y, q.y), std::max(high.z, q.z), 1.0f};
        }
    }
    tpk::mt::Box box;
    box.centre = {(low.x + high.x) * 0.5f, (low.y + high.y) * 0.5f, (low.z + high.z) * 0.5f, 1.0f};
    box.extent = {(high.x - low.x) * 0.5f + m_acid_size, (high.y - low.y) * 0.5f + m_acid_size,
                  (high.z - low.z) * 0.5f + m_acid_size, 0.0f};
    m_bounds = effects::BoxMatrix(box);
    // The constructor calls this before Create, which takes m_bounds as its first box; later calls
    // move the existing occlusion object.
    if (Library()) SetMatrix(m_bounds);
}

// ---- draw ----

void AcidBullet01::BuildQuads(xgl::ren::ParticleRecord (&out)[kQuads]) const {
    // Reads only the draw copy, never the controller, because the main thread may be changing that
    // during the draw.
    const Vector& d = m_draw_direction;
    const float step = m_acid_size * 0.25f;
    float size = m_acid_size;
    for (int32_t k = 0; k < kQuads; ++k) {
        xgl::ren::ParticleRecord& r = out[k];
        r = {};
        const float back = static_cast<float>(k) * step;
        r.position[0] = m_draw_position.x - d.x * back;
        r.position[1] = m_draw_position.y - d.y * back;
        r.position[2] = m_draw_position.z - d.z * back;
        r.color[0] = m_draw_color.x;
        r.color[1] = m_draw_color.y;
        r.color[2] = m_draw_color.z;
        r.color[3] = m_draw_color.w;
        r.normal[0] = d.x;
        r.normal[1] = d.y;
        r.normal[2] = d.z;
        r.angle = 0.0f;
        r.size = size;
        r.frame = 0;
        // Each quad is three quarters of the one before: an acid size of 4 gives 4, 3, 2.25 and so
        // on, down to about 0.53 for the eighth, 7 units behind the gob.
        size *= 0.75f;
    }
}

void AcidBullet01::Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase, const xgs::umbra::RenderSetting&) {
    if (phase != xgs::umbra::kPhaseTranslucent) return;
    xgl::ren::DrawUtility::SetStates(0, 1, 2);
    m_texture.Bind(context);
    xgl::ren::ParticleRecord quads[kQuads];
    BuildQuads(quads);
    // BuildQuads gives world positions, so the matrix is the identity.
    xgl::ren::DrawUtility::DrawQuads(context, tpk::mt::kIdentityMatrix, quads, kQuads, kQuadShaderValues, 1);
}

AcidBullet01* xgs::game::System::CreateAcidBullet01(const tpk::mt::Matrix* world, SceneObject::InitParamBase& param) {
    // The cast is unchecked: callers must pass an AcidBullet01::InitParam.
    return CreateTyped<AcidBullet01>(world, static_cast<AcidBullet01::InitParam&>(param));
}
