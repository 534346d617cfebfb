#include "game/bullets/RocketBullet01.h"

#include <algorithm>
#include <cmath>

#include "framework/scene/System.h"
#include "game/bullets/BulletDraw.h"
#include "game/bullets/CustomParameter.h"
#include "game/effects/EffectGenUtil.h"
#include "game/effects/EmitterRender.h"
#include "graphics/deferred/DeferredRenderSystem.h"
#include "graphics/deferred/DrawUtility.h"

using tpk::mt::Matrix;
using tpk::mt::Vector;

namespace {

Vector Backward(const Vector& z) { return {-z.x, -z.y, -z.z, 1.0f}; }

// Widens `lo`/`hi` by a cube of half size `half` around `c`.
void WidenCube(Vector& lo, Vector& hi, const Vector& c, float half) {
    lo = {std::min(lo.x, c.x - half), std::min(lo.y, c.y - half), std::min(lo.z, c.z - half), 1.0f};
    hi = {std::max(hi.x, c.x + half), std::max(hi.y, c.y + half), std::max(hi.z, c.z + half), 1.0f};
}

}  // namespace

RocketBullet01::RocketBullet01(InitParam& param) : BulletBase(param, true) {
    EnableUpdates(UpdateFlags::SafeUpdate | UpdateFlags::Update);
    int32_t flameLife = kDefaultFlameLife, smokeCount = kDefaultSmokeCount;
    float thrust = kDefaultThrust;
    const CustomParameter custom(param.m_custom_parameter, "RocketBullet01");
    if (custom.Count() > 0) {
        m_rocket_mode = custom.Int(0);
        flameLife = custom.Int(1);
        smokeCount = custom.Int(2);
        thrust = custom.Float(3);
    }
    if (m_rocket_mode == 2) m_control.m_damage_info.flags |= kLargeExplosionFlag;
    if (m_rocket_mode != 1) {
        // Thrust along the launch line replaces the controller's gravity.
        const Vector d = m_control.m_velocity;
        const float length = tpk::mt::Vec3Length(d);
        if (length != 0.0f) {
            const float a = std::max(thrust * 3600.0f, 0.0f) / length;
            m_control.m_accel = {d.x * a, d.y * a, d.z * a, d.w};
        } else {
            m_control.m_accel = d;
        }
    }
    BulletControl::InitParam& own = m_control.m_param;
    m_trail_scale = own.m_size * 0.5f;
    own.m_size = std::max(own.m_size * 0.25f, 0.01f);
    m_control.m_hit_radius = own.m_size * own.m_hit_size_adjust;
    m_control.CreateCollisionShape();
    m_glow.Setup(BulletEffectTexture(u"Particle3_k.dds"), nullptr);

    const Vector at = m_control.m_position;
    const Vector back = Backward(m_control.m_axis_z);
    LineStripEmitterCore::InitParam flame;
    flame.m_life_min = ScaledBulletCount(flameLife, 0.9f);
    flame.m_life_max = ScaledBulletCount(flameLife, 1.1f);
    flame.m_blend_mode = 2;
    flame.m_emit_continuously = true;
    flame.m_position = at;
    flame.m_direction = back;
    flame.m_width_mode = 1;
    flame.m_width_min = flame.m_width_max = m_trail_scale * 0.5f;
    flame.m_width_growth = 0.0f;
    flame.m_color_start = flame.m_color_end = own.m_color;
    flame.m_fade_first_point = true;
    flame.m_texture = m_glow.Texture();
    flame.m_tex_coord_mode = 0;
    flame.m_tex_coord_last = 0.5f;
    flame.m_tex_coord_step = 0.0f;
    m_flame.Setup(flame);

    LineStripEmitterCore::InitParam smoke;
    smoke.m_initial_count = std::max(smokeCount, 0);
    smoke.m_life_min = ScaledBulletCount(smokeCount, 0.9f);
    smoke.m_life_max = ScaledBulletCount(smokeCount, 1.1f);
    smoke.m_blend_mode = 1;
    smoke.m_emit_continuously = smokeCount != 0;
    smoke.m_position = at;
    smoke.m_direction = back;
    smoke.m_cone_angle_min = 0.0f;
    smoke.m_cone_angle_max = 0.2f;
    smoke.m_speed_min = own.m_speed * 0.08f;
    smoke.m_speed_max = own.m_speed * 0.1f;
    smoke.m_width_min = m_trail_scale * 0.05f;
    smoke.m_width_max = m_trail_scale * 0.5f;
    smoke.m_width_growth = 0.01f;
    smoke.m_color_start = {1.0f, 1.0f, 1.0f, 0.5f};
    smoke.m_color_end = {1.0f, 1.0f, 1.0f, 0.0f};
    smoke.m_fade_first_point = smoke.m_fade_last_point = true;
    smoke.m_texture = BulletEffectTexture(u"噴射煙_01.dds");
    smoke.m_tex_coord_mode = 0;
    smoke.m_tex_coord_last = 0.5f;
    smoke.m_tex_coord_step = 0.3f;
    m_smoke.Setup(smoke);

    m_draw_position = at;
    Matrix box = GetWorld();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) box.m[r][c] *= m_trail_scale;
    if (Create(effects::SceneCell(), box)) {
        SetBitmask(kOpaqueBit | kTranslucentBit);
        Library()->SetRenderCost(0.0f);
    }
}

RocketBullet01::~RocketBullet01() { m_glow.Release(); }

RocketBullet01_LowLight::RocketBullet01_LowLight(InitParam& param) : RocketBullet01(param) {
    m_light_factor = kLowLightFactor;
    m_light_intensity = kLowLightIntensity;
}

Vector RocketBullet01::LightColor() const {
    const Vector& c = m_control.m_param.m_color;
    return {c.x * m_light_intensity, c.y * m_light_intensity, c.z * m_light_intensity, c.w * m_light_intensity};
}

void RocketBullet01::FollowTrails() {
    const Vector at = m_control.m_position;
    const Vector back = Backward(m_control.m_axis_z);
    for (LineStripEmitterCore* trail : {&m_flame, &m_smoke}) {
        trail->Param().m_position = at;
        trail->Param().m_direction = back;
        trail->Update();
    }
}

void RocketBullet01::Update(const xgs::game::UpdateContext&) {
    if (!m_control.m_contacts.Empty()) {
        if (EffectGenUtil* util = EffectGenUtil::GetInstance()) {
            const BulletContact& first = m_control.m_contacts[0];
            const float explosion = m_control.m_param.m_explosion;
            if (m_rocket_mode == 2)
                util->SpawnLargeExplosion(first.m_point, {0.0f, 1.0f, 0.0f, 1.0f}, explosion / 70.0f, 1.0f);
            else
                util->SpawnExplosion(first.m_point, first.m_normal, explosion / 5.0f, 1.0f);
        }
    }
    m_control.Update();
    Matrix world = tpk::mt::kIdentityMatrix;
    world.SetRow(0, m_control.m_axis_x);
    world.SetRow(1, m_control.m_axis_y);
    world.SetRow(2, m_control.m_axis_z);
    const Vector& p = m_control.m_position;
    world.SetRow(3, {p.x, p.y, p.z, 1.0f});
    SetWorld(world);
    if (m_control.m_finished) {
        m_flame.Param().m_emit_continuously = false;
        m_smoke.Param().m_emit_continuously = false;
        if (m_flame.RingCount() == 0 && m_smoke.RingCount() == 0) {
            Remove();
            return;
        }
    }
    FollowTrails();
}

void RocketBullet01::SafeUpdate() {
    m_flame.UpdateBounds();
    m_smoke.UpdateBounds();
    m_draw_position = m_control.m_position;
    m_draw_flying = m_control.m_finished ? 0 : 1;
    if (!Library()) return;
    Vector lo = m_draw_position, hi = m_draw_position;
    WidenCube(lo, hi, m_draw_position, m_trail_scale);
    for (const LineStripEmitterCore* trail : {&m_flame, &m_smoke}) {
        if (trail->RingCount() == 0) continue;
        Matrix b;
        trail->GetBoundsMatrix(b, tpk::mt::kIdentityMatrix);
        const Vector c = b.GetRow(3);
        lo = {std::min(lo.x, c.x - std::fabs(b.m[0][0])), std::min(lo.y, c.y - std::fabs(b.m[1][1])),
              std::min(lo.z, c.z - std::fabs(b.m[2][2])), 1.0f};
        hi = {std::max(hi.x, c.x + std::fabs(b.m[0][0])), std::max(hi.y, c.y + std::fabs(b.m[1][1])),
              std::max(hi.z, c.z + std::fabs(b.m[2][2])), 1.0f};
    }
    if (m_draw_flying) WidenCube(lo, hi, m_draw_position, LightRadius());
    Matrix box = tpk::mt::kIdentityMatrix;
    box.SetRow(0, {(hi.x - lo.x) * 0.5f, 0.0f, 0.0f, 0.0f});
    box.SetRow(1, {0.0f, (hi.y - lo.y) * 0.5f, 0.0f, 0.0f});
    box.SetRow(2, {0.0f, 0.0f, (hi.z - lo.z) * 0.5f, 0.0f});
    box.SetRow(3, {(lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, (lo.z + hi.z) * 0.5f, 1.0f});
    SetMatrix(box);
}

void RocketBullet01::Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase, const xgs::umbra::RenderSetting&) {
    if (phase == xgs::umbra::kPhaseOpaque) {
        if (m_draw_flying)
            xgl::ren::DeferredRenderSystem::internal_imdAddPointLight(m_draw_position, LightRadius(), LightColor(), 0);
        return;
    }
    if (phase != xgs::umbra::kPhaseTranslucent) return;
    m_smoke.Draw(context, tpk::mt::kIdentityMatrix);
    m_flame.Draw(context, tpk::mt::kIdentityMatrix);
    if (!m_draw_flying) return;
    xgl::ren::DrawUtility::SetStates(0, 2, 2);
    m_glow.Bind(context);
    DrawBulletHead(context, m_draw_position, m_control.m_param.m_color, m_trail_scale);
}
