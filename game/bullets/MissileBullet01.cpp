#include "game/bullets/MissileBullet01.h"

#include <algorithm>
#include <cmath>

#include "framework/scene/System.h"
#include "game/bullets/BulletDraw.h"
#include "game/bullets/CustomParameter.h"
#include "game/effects/EffectGenUtil.h"
#include "game/effects/EmitterRender.h"
#include "game/objects/AttackTargetManager.h"
#include "graphics/deferred/DeferredRenderSystem.h"
#include "graphics/deferred/DrawUtility.h"

using tpk::mt::Matrix;
using tpk::mt::Vector;
namespace mt = tpk::mt;

namespace {

constexpr float kMissileStepsPerSecond = 59.999996f;
// The engine sound fades by 1/15 a step.
constexpr float kMissileSoundFade = 15.0f / 60.0f;

Vector MissilePoint(const Vector& v) { return {v.x, v.y, v.z, 1.0f}; }

Vector Clamped01Alpha(const Vector& c) { return {c.x, c.y, c.z, std::clamp(c.w, 0.0f, 1.0f)}; }

// v at length max(|v| + add, 0), then at most `most`.
Vector Grown(const Vector& v, float add, float most) {
    const float length = mt::Vec3Length(v);
    float wanted = std::min(std::max(length + add, 0.0f), most);
    if (wanted < 0.0f) wanted = 0.0f;
    if (length == 0.0f) return {0.0f, 0.0f, 0.0f, v.w};
    const float k = wanted / length;
    return {v.x * k, v.y * k, v.z * k, v.w};
}

}  // namespace

Vector MissileBullet01::TurnTowards(const Vector& v, const Vector& aim, float rate) {
    const float length = mt::Vec3Length(v);
    Vector a = v, b = aim;
    if (length == 0.0f || mt::Vec3Normalize(b) == 0.0f) return v;
    a = mt::Vec3Scale(a, 1.0f / length);
    const Vector gap = mt::Vec3Sub(a, b);
    if (mt::Vec3LengthSq(gap) <= 1.0000001e-6f) return v;
    const float angle = std::acos(std::clamp(mt::Vec3Dot(a, b), -1.0f, 1.0f));
    if (rate >= angle) return {b.x * length, b.y * length, b.z * length, v.w};
    // The part of b across a: the plane of the turn.
    Vector across = mt::Vec3Sub(b, mt::Vec3Scale(a, mt::Vec3Dot(a, b)));
    if (mt::Vec3Normalize(across) == 0.0f) return v;
    const float t = std::max(rate, 0.0f);
    const Vector turned = mt::Vec3Add(mt::Vec3Scale(a, std::cos(t)), mt::Vec3Scale(across, std::sin(t)));
    return {turned.x * length, turned.y * length, turned.z * length, v.w};
}

MissileBullet01::MissileBullet01(InitParam& param) : BulletBase(param, true) {
    EnableUpdates(UpdateFlags::SafeUpdate | UpdateFlags::Update);
    const CustomParameter p(param.m_custom_parameter, "MissileBullet01");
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
    if (spread.Count() > 0 && (m_guidance == 1 || m_guidance == 2)) {
        const float e0 = spread.Float(0), e1 = spread.Float(1);
        m_max_speed *= mt::RandomFloat(m_random) * (1.0f - e0) + e0;
        m_turn_rate *= mt::RandomFloat(m_random) * (1.0f - e1) + e1;
    }
    if (p.Count() > 11) audio::SePreset::LoadFromParameter(&m_engine_se, p.Node(11));

    BulletControl::InitParam& own = m_control.m_param;
    m_glow_size = own.m_size * 0.1f;
    own.m_hit_size_adjust *= 0.1f;
    m_control.m_hit_radius = own.m_hit_size_adjust * own.m_size;
    m_control.CreateCollisionShape();
    const Vector& c = own.m_color;
    m_glow_color = {c.x * 4.0f, c.y * 2.0f, c.z, c.w};
    m_glow.Setup(BulletEffectTexture(u"Particle3_k.dds"), nullptr);

    const Vector at = m_control.m_position;
    const Vector back{-m_control.m_axis_z.x, -m_control.m_axis_z.y, -m_control.m_axis_z.z, 1.0f};
    LineStripEmitterCore::InitParam flame;
    flame.m_initial_count = 10;
    flame.m_life_min = 9;
    flame.m_life_max = 11;
    flame.m_blend_mode = 2;
    flame.m_emit_continuously = true;
    flame.m_position = at;
    flame.m_direction = back;
    flame.m_width_mode = 1;
    flame.m_width_min = flame.m_width_max = m_glow_size * 0.5f;
    flame.m_width_growth = 0.0f;
    flame.m_color_start = flame.m_color_end = Clamped01Alpha(m_glow_color);
    flame.m_fade_first_point = true;
    flame.m_texture = m_glow.Texture();
    flame.m_tex_coord_last = 0.5f;
    flame.m_tex_coord_step = 0.0f;
    m_flame.Setup(flame);
    m_flame.Param().m_emit_continuously = false;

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
    smoke.m_speed_min = m_glow_size * 0.08f;
    smoke.m_speed_max = m_glow_size * 0.1f;
    smoke.m_width_min = m_glow_size * 0.05f;
    smoke.m_width_max = m_glow_size * 0.5f;
    smoke.m_width_growth = 0.01f;
    smoke.m_color_start = Clamped01Alpha(c);
    smoke.m_color_end = {c.x, c.y, c.z, 0.0f};
    smoke.m_fade_first_point = smoke.m_fade_last_point = true;
    smoke.m_texture = BulletEffectTexture(u"噴射煙_01.dds");
    smoke.m_tex_coord_last = 0.5f;
    smoke.m_tex_coord_step = 0.3f;
    m_smoke.Setup(smoke);
    m_smoke.Param().m_emit_continuously = false;

    // The missile drifts under its own gravity until ignition, then the
    // controller carries no acceleration at all.
    m_drift = param.m_owner_velocity;
    const Vector& v = m_control.m_velocity;
    m_own_velocity = {v.x / 60.0f - m_drift.x, v.y / 60.0f - m_drift.y, v.z / 60.0f - m_drift.z, 1.0f};
    const Vector& g = m_control.m_accel;
    m_gravity_step = {g.x / 3600.0f, g.y / 3600.0f, g.z / 3600.0f, 0.0f};
    m_control.m_accel = {0.0f, 0.0f, 0.0f, 1.0f};

    m_draw_position = at;
    Matrix box = GetWorld();
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) box.m[r][k] *= own.m_size;
    if (Create(effects::SceneCell(), box)) {
        SetBitmask(0x70000000u);
        Library()->SetRenderCost(0.0f);
    }
    m_net_events |= 0x04;
}

MissileBullet01::~MissileBullet01() {
    if (m_sound) m_sound->FadeOut(kMissileSoundFade);
    m_sound = {};
    m_glow.Release();
}

Vector MissileBullet01::AimPoint(uint32_t sinceIgnition) const {
    const Vector& at = m_control.m_position;
    const Vector& z = m_control.m_axis_z;
    Vector aim{at.x + z.x, at.y + z.y, at.z + z.z, 1.0f};
    const bool tracking = m_track_delay == 0 || sinceIgnition - m_guidance_delay > m_track_delay;
    if (!tracking) return aim;
    const tpk::ut::SmartPtr<AttackTarget> target = m_control.m_param.m_attack_target.Lock();
    if (target && target->active) aim = MissilePoint(target->position);
    return aim;
}

bool MissileBullet01::Guide() {
    const uint32_t s = m_steps - m_launch_steps;
    const bool active = s >= m_guidance_delay;
    const Vector& at = m_control.m_position;
    Matrix body = GetWorld();
    switch (m_guidance) {
        case 0: m_own_velocity = Grown(m_own_velocity, m_thrust, m_max_speed); break;
        case 1:
            m_own_velocity = Grown(m_own_velocity, m_thrust, m_max_speed);
            if (active)
                m_own_velocity = TurnTowards(m_own_velocity, mt::Vec3Sub(AimPoint(s), at), m_turn_rate);
            break;
        case 2: {
            const Vector& z = m_control.m_axis_z;
            const Vector pushed = mt::Vec3Add(m_own_velocity, mt::Vec3Scale(z, m_thrust));
            m_own_velocity = Grown({pushed.x, pushed.y, pushed.z, 1.0f}, 0.0f, m_max_speed);
            Vector heading = z;
            if (active) heading = TurnTowards(z, mt::Vec3Sub(AimPoint(s), at), m_turn_rate);
            Matrix::FromDirection(body, heading);
            break;
        }
        default: return false;
    }
    if (m_guidance != 2 && mt::Vec3LengthSq(m_own_velocity) > 0.0f) Matrix::FromDirection(body, m_own_velocity);
    m_control.m_axis_x = body.GetRow(0);
    m_control.m_axis_y = body.GetRow(1);
    m_control.m_axis_z = body.GetRow(2);
    return active;
}

void MissileBullet01::Update(const xgs::game::UpdateContext&) {
    if (!m_control.m_contacts.Empty()) {
        if (EffectGenUtil* util = EffectGenUtil::GetInstance()) {
            const BulletContact& first = m_control.m_contacts[0];
            util->SpawnExplosion(first.m_point, first.m_normal, m_control.m_param.m_explosion / 5.0f, 1.0f);
        }
    }
    if (!m_control.m_finished) {
        if (m_steps < m_launch_steps) {
            m_drift = {m_drift.x * m_launch_damping + m_gravity_step.x, m_drift.y * m_launch_damping + m_gravity_step.y,
                       m_drift.z * m_launch_damping + m_gravity_step.z, m_drift.w};
        } else {
            if (m_steps == m_launch_steps) {
                m_ignited = true;
                if (xgl::anm::SoundPresetPlayer* player = xgl::anm::GetSoundPresetPlayer();
                    player && m_engine_se.HasCue())
                    m_sound = player->Play3D(m_engine_se, m_control.m_position);
            }
            m_flame.Param().m_emit_continuously = true;
            m_smoke.Param().m_emit_continuously = m_smoke.Param().m_initial_count != 0;
            m_drift = {m_drift.x * 0.9f, m_drift.y * 0.9f, m_drift.z * 0.9f, m_drift.w};
            if (m_sound) m_sound->SetPosition(m_control.m_position);
            Guide();
        }
        m_control.m_velocity = {(m_drift.x + m_own_velocity.x) * kMissileStepsPerSecond,
                                (m_drift.y + m_own_velocity.y) * kMissileStepsPerSecond,
                                (m_drift.z + m_own_velocity.z) * kMissileStepsPerSecond, m_drift.w};
    }
    m_control.Update();
    Matrix world = tpk::mt::kIdentityMatrix;
    world.SetRow(0, m_control.m_axis_x);
    world.SetRow(1, m_control.m_axis_y);
    world.SetRow(2, m_control.m_axis_z);
    world.SetRow(3, MissilePoint(m_control.m_position));
    SetWorld(world);
    ++m_steps;
    if (m_control.m_finished) {
        if (m_sound) m_sound->FadeOut(kMissileSoundFade);
        m_sound = {};
        m_flame.Param().m_emit_continuously = false;
        m_smoke.Param().m_emit_continuously = false;
        if (m_flame.RingCount() == 0 && m_smoke.RingCount() == 0) {
            Remove();
            return;
        }
    }
    const Vector back{-m_control.m_axis_z.x, -m_control.m_axis_z.y, -m_control.m_axis_z.z, 1.0f};
    for (LineStripEmitterCore* trail : {&m_flame, &m_smoke}) {
        trail->Param().m_position = MissilePoint(m_control.m_position);
        trail->Param().m_direction = back;
        trail->Update();
    }
}

void MissileBullet01::SafeUpdate() {
    m_flame.UpdateBounds();
    m_smoke.UpdateBounds();
    m_draw_position = MissilePoint(m_control.m_position);
    m_draw_burning = !m_control.m_finished && m_ignited ? 1 : 0;
    if (!Library()) return;
    const float half = m_draw_burning ? kLightReach * m_glow_size : m_glow_size;
    Matrix box = tpk::mt::kIdentityMatrix;
    box.SetRow(0, {half, 0.0f, 0.0f, 0.0f});
    box.SetRow(1, {0.0f, half, 0.0f, 0.0f});
    box.SetRow(2, {0.0f, 0.0f, half, 0.0f});
    box.SetRow(3, m_draw_position);
    SetMatrix(box);
}

void MissileBullet01::Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase, const xgs::umbra::RenderSetting&) {
    if (phase == xgs::umbra::kPhaseOpaque) {
        if (m_draw_burning)
            xgl::ren::DeferredRenderSystem::internal_imdAddPointLight(m_draw_position, kLightReach * m_glow_size,
                                                                      m_glow_color, 0);
        return;
    }
    if (phase != xgs::umbra::kPhaseTranslucent) return;
    m_smoke.Draw(context, tpk::mt::kIdentityMatrix);
    m_flame.Draw(context, tpk::mt::kIdentityMatrix);
    if (!m_draw_burning) return;
    xgl::ren::DrawUtility::SetStates(0, 2, 2);
    m_glow.Bind(context);
    DrawBulletHead(context, m_draw_position, m_glow_color, 4.0f * m_glow_size);
}
