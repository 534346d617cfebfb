// FlameBullet01: construction with its tail, the contact bursts, the steps
// until the tail is empty and the tail's draw.
#include "game/bullets/FlameBullet01.h"

#include <algorithm>

#include "framework/scene/System.h"
#include "game/bullets/BulletEffects.h"
#include "game/effects/EffectGenUtil.h"
#include "game/effects/EmitterRender.h"
#include "game/effects/ImpactEffects.h"

using tpk::mt::Vector;

namespace {

constexpr float kBoltPi = 3.14159265f;

}  // namespace

FlameBullet01::FlameBullet01(InitParam& param) : BulletBase(param, true) {
    EnableUpdates(UpdateFlags::SafeUpdate | UpdateFlags::Update);
    // The tail is sized from the bolt: size 0.5 gives flames of 2.
    m_flame_size = m_control.m_param.m_size * 4.0f;
    m_texture = BulletEffectTexture(u"火炎_01.dds");

    // Over-bright white that turns red and fades: green and blue reach 0
    // before red, and the emitter holds channels at 0.
    ParticleEmitterCore::InitParam tail;
    tail.m_life_min = 15;
    tail.m_life_max = 30;
    tail.m_blend_mode = 1;
    tail.m_velocity_damping = 0.9f;
    tail.m_acceleration = {0.0f, 0.0f, 0.0f, 1.0f};
    // Emission runs until Update clears this flag at the end of the flight.
    tail.m_emit_continuously = true;
    tail.m_emit_interval = 0;
    tail.m_emit_count = 1;
    tail.m_position = {0.0f, 0.0f, 0.0f, 1.0f};
    tail.m_direction = {0.0f, 0.0f, -1.0f, 0.0f};
    tail.m_cone_angle_min = 0.0f;
    tail.m_cone_angle_max = 0.4f;
    tail.m_speed_random = 2;
    tail.m_speed_min = 0.3f;
    tail.m_speed_max = 0.5f;
    tail.m_size_random = 2;
    tail.m_size_min = tail.m_size_max = m_flame_size;
    // The divisor equals the longest life, so over 30 steps the growth adds up to minus the full
    // starting size.
    tail.m_size_growth = -m_flame_size / 30.0f;
    tail.m_color_start_a = {3.0f, 3.0f, 3.0f, 1.0f};
    tail.m_color_end = {-1.0f, -2.0f, -2.0f, 0.0f};
    tail.m_texture = m_texture;
    tail.m_texture_name = u"火炎_01.dds";
    m_tail.Setup(tail);

    tpk::mt::Box box;
    const Vector& at = m_control.m_position;
    box.centre = {at.x, at.y, at.z, 1.0f};
    // A first box as wide as one flame, centred on the bolt, stands in until SafeUpdate takes the
    // bounds from the tail's particles. For a flame size of 2 the half extent is 1.
    const float half = m_flame_size * 0.5f;
    box.extent = {half, half, half, 0.0f};
    m_bounds = effects::BoxMatrix(box);
    // Set here so that a draw before the first SafeUpdate already has the spawn matrix.
    m_draw_world = GetWorld();
    // Creation can fail, in which case the bullet flies on without its visibility setup;
    // SafeUpdate checks Library() for the same reason.
    if (Create(effects::SceneCell(), m_bounds)) {
        SetBitmask(kTranslucentBit);
        Library()->SetRenderCost(0.0f);
        ApplyProperty(pal::occlusion::kOccluder, false);
    }
}

FlameBullet01::~FlameBullet01() = default;

// ---- steps ----

void FlameBullet01::Update(const xgs::game::UpdateContext&) {
    // Bursts are made from the contacts held before the controller takes its step.
    for (const BulletContact& contact : m_control.m_contacts) OnContact(contact);
    m_control.Update();
    m_tail.Update();
    // The tail keeps updating after the flight so that its remaining particles age out. With
    // emission off the ring can only drain, and removing the bullet sooner would cut the flames
    // off in mid-air.
    if (m_control.m_finished) {
        m_tail.Param().m_emit_continuously = false;
        if (m_tail.RingCount() == 0) Remove();
    }
}

void FlameBullet01::OnContact(const BulletContact& contact) {
    xgs::game::System* system = xgs::game::System::GetInstance();
    if (!system) return;
    const float size = m_control.m_param.m_size;
    // Visibility is asked for a sphere of 8 sizes around the contact, wider than the bolt because
    // the burst spreads well beyond it.
    const xgs::game::ViewDistance view = system->QueryViewDistance(contact.m_point, size * 8.0f);
    if (!view.visible) return;
    const uint32_t divisor = bullet_effects::DetailDivisor(view.distance, size);
    // The cut scales with the bolt: size 0.5 drops bursts beyond 600 units.
    if (view.distance > size * kBurstCut) return;
    ParticleObject::InitParam burst = BurstSettings(contact, divisor);
    CreateParticleObject(*system, nullptr, burst);
}

ParticleObject::InitParam FlameBullet01::BurstSettings(const BulletContact& contact, uint32_t divisor) const {
    // The clamp rules out a division by zero and keeps the burst from vanishing: divisors 1, 2 and
    // 3 give 16, 8 and 5 particles.
    const uint32_t c = std::clamp(divisor, 1u, 3u);
    const float size = m_control.m_param.m_size;
    ParticleObject::InitParam p;
    p.m_limit_group = 1;
    p.m_limit_max = 0xFFFF;
    p.m_initial_count = static_cast<int32_t>(16 / c);
    p.m_life_min = 30;
    p.m_life_max = 40;
    p.m_velocity_damping = 0.98f;
    p.m_position = {contact.m_point.x, contact.m_point.y, contact.m_point.z, 1.0f};
    p.m_direction = {0.0f, 1.0f, 0.0f, 0.0f};
    p.m_cone_angle_min = 0.0f;
    // A cone from 0 to pi around straight up covers every direction, so the burst is a full ball
    // whatever way the bolt came in.
    p.m_cone_angle_max = kBoltPi;
    // Speeds and sizes follow the bolt's size: 0.5 gives speeds from 0.01 to 0.2 and particles of
    // size 3.
    p.m_speed_min = size * 0.02f;
    p.m_speed_max = size * 0.4f;
    p.m_size_min = p.m_size_max = size * 6.0f;
    p.m_color_start_a = {3.0f, 3.0f, 3.0f, 1.0f};
    p.m_color_end = {-1.0f, -2.0f, -2.0f, 0.0f};
    p.m_texture = m_texture;
    p.m_texture_name = u"火炎_01.dds";
    return p;
}

// ---- frame ----

void FlameBullet01::SafeUpdate() {
    m_direction = m_control.m_velocity;
    const tpk::mt::Matrix world = bullet_effects::FlightWorld(m_control);
    SetWorld(world);
    // The bounds are refreshed in bullet space first and then carried into the world by the flight
    // matrix; the other way round the box would lag behind the particles.
    m_tail.UpdateBounds();
    m_tail.GetBoundsMatrix(m_bounds, world);
    if (Library()) SetMatrix(m_bounds);
    // Render uses this copy together with the tail's draw list, so both must come from the same
    // SafeUpdate or the flames would be drawn off the bolt.
    m_draw_world = world;
}

// ---- draw ----

void FlameBullet01::Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase, const xgs::umbra::RenderSetting&) {
    // The phase matches the translucent bit set at construction; drawing in other phases would add
    // the tail more than once.
    if (phase != xgs::umbra::kPhaseTranslucent) return;
    m_tail.Draw(context, m_draw_world);
}

FlameBullet01* xgs::game::System::CreateFlameBullet01(const tpk::mt::Matrix* world, SceneObject::InitParamBase& param) {
    return CreateTyped<FlameBullet01>(world, static_cast<FlameBullet01::InitParam&>(param));
}
