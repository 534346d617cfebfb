// BeamBullet01 and BeamBulletHit01: the bolt's construction, hits, placement
// and draw; the hit object's spray and sparks.
#include "game/bullets/BeamBullet01.h"

#include <algorithm>
#include <cmath>

#include "framework/scene/System.h"
#include "game/bullets/BulletDraw.h"
#include "game/bullets/CustomParameter.h"
#include "game/effects/EffectGenUtil.h"
#include "game/effects/EmitterRender.h"
#include "graphics/deferred/DrawUtility.h"

using tpk::mt::Vector;

namespace {

// Flies a glowing bolt and turns its contact into either an explosion or a short-lived hit object
// with particles. The bolt's Update reacts to a contact, then advances the controller and the
// streak; SafeUpdate places the streak, and Render rebuilds its draw records from the placed
// values. The hit object receives everything it needs in its InitParam, sets up its emitters once,
// and then lives until the emitter that decides its end is empty. Its Update derives a visibility
// box from the emitters' bounds, which its SafeUpdate refreshes and passes on.
constexpr float kBeamNoBlast = 1e-6f;
// A hit effect needs a camera seeing this many sizes around the hit, within
// kBeamFarSizes sizes.
constexpr float kBeamViewSizes = 10.0f;
constexpr float kBeamFarSizes = 800.0f;

Vector BeamTint(const Vector& a, const Vector& b) { return {a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w}; }

void BeamColor(float (&out)[4], const Vector& c) {
    out[0] = c.x;
    out[1] = c.y;
    out[2] = c.z;
    out[3] = c.w;
}

}  // namespace

// ---- the bolt ----

BeamBullet01::BeamBullet01(InitParam& param) : StreakBullet(param) {
    EnableUpdates(UpdateFlags::SafeUpdate | UpdateFlags::Update);
    BulletControl::InitParam& own = m_control.m_param;
    own.m_hit_size_adjust *= 0.5f;
    m_control.m_hit_radius = own.m_size * own.m_hit_size_adjust;
    m_control.CreateCollisionShape();
    // A bolt's blast never carries the large-blast mark.
    m_control.m_damage_info.flags &= static_cast<uint16_t>(~0x01u);

    m_width = own.m_size;
    m_glow.Setup(BulletEffectTexture(u"Particle3_k.dds"), nullptr);
    m_core.Setup(BulletEffectTexture(u"Particle3_k.dds"), nullptr);
    PlaceAtLaunch();
}

BeamBullet01::~BeamBullet01() {
    m_glow.Release();
    m_core.Release();
}

void BeamBullet01::Update(const xgs::game::UpdateContext&) {
    // Contacts are read before the controller updates, so these were recorded earlier. Several at
    // once still make one reaction, because only the first is used.
    if (!m_control.m_contacts.Empty()) React(m_control.m_contacts[0]);
    m_control.Update();
    if (m_control.m_finished) {
        Remove();
        return;
    }
    AdvanceStreak();
}

void BeamBullet01::React(const BulletContact& contact) {
    const BulletControl::InitParam& own = m_control.m_param;
    EffectGenUtil* util = EffectGenUtil::GetInstance();
    // Comparing with a tiny value rather than zero treats rounding residue as no blast. A bolt
    // with a blast returns here even when the effect helper is null, so it leaves no hit object.
    if (own.m_explosion > kBeamNoBlast) {
        if (util) util->SpawnExplosion(contact.m_point, contact.m_normal, own.m_explosion / 5.0f, 1.0f);
        return;
    }
    xgs::game::System* system = xgs::game::System::GetInstance();
    if (!system) return;
    // Both limits grow with the bolt: a size of 0.5 asks for a view of 5 units around the hit and
    // accepts a distance of up to 400.
    const xgs::game::ViewDistance view = system->QueryViewDistance(contact.m_point, own.m_size * kBeamViewSizes);
    if (!view.visible || view.distance > own.m_size * kBeamFarSizes) return;

    const CustomParameter custom(own.m_custom_parameter, "BeamBullet01");
    BeamBulletHit01::InitParam hit;
    hit.m_flash = custom.Int(0);
    hit.m_hit_point = contact.m_point;
    hit.m_incoming = m_control.m_velocity;
    hit.m_normal = contact.m_normal;
    // The tint multiplies channel by channel, alpha included, so a factor of 1 keeps the bolt's
    // own colour.
    hit.m_effect_color = BeamTint(custom.Vector(1), own.m_color);
    hit.m_effect_size = custom.Float(3) * own.m_size;
    hit.m_spray_speed = custom.Float(5) * own.m_speed;
    hit.m_duration = custom.Int(6);
    system->CreateBeamBulletHit01(hit);
    if (hit.m_flash == 1 && util)
        util->SpawnLightFlash(contact.m_point, BeamTint(custom.Vector(2), own.m_color), custom.Float(4) * own.m_size,
                              custom.Int(6));
}

void BeamBullet01::SafeUpdate() { PlaceStreak(); }

void BeamBullet01::BuildHead(xgl::ren::ParticleRecord (&out)[kHeadBillboards]) const {
    for (int32_t k = 0; k < kHeadBillboards; ++k) {
        xgl::ren::ParticleRecord& r = out[k];
        r = {};
        // The billboards trail back a quarter of the width apart: with a width of 2 they run from
        // z 0 to z -5.5.
        r.position[2] = -static_cast<float>(k) * m_width / 4.0f;
        BeamColor(r.color, m_draw_color);
        r.normal[2] = 1.0f;
        r.angle = 0.0f;
        r.size = m_width;
    }
}

void BeamBullet01::BuildCore(xgl::ren::LinePoint (&out)[kCorePoints]) const {
    // The end pieces stay 0.2 units long and only the middle stretches: a draw length of 10 gives
    // z 0.05, -0.15, -9.75 and -9.95. The middle spans v 0.5 to 0.51, so its texture hardly
    // changes along the length, while the ends take the two halves.
    const float z[kCorePoints] = {0.05f, -0.15f, 0.25f - m_draw_length, 0.05f - m_draw_length};
    static constexpr float kV[kCorePoints] = {1.0f, 0.5f, 0.51f, 0.0f};
    for (int32_t i = 0; i < kCorePoints; ++i) {
        xgl::ren::LinePoint& p = out[i];
        p = {};
        p.position[2] = z[i];
        BeamColor(p.color, m_draw_color);
        p.v = kV[i];
        p.halfWidth = m_width;
    }
}

void BeamBullet01::Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase, const xgs::umbra::RenderSetting&) {
    if (phase != xgs::umbra::kPhaseTranslucent) return;
    xgl::ren::DrawUtility::SetStates(0, 2, 2);
    xgl::ren::ParticleRecord head[kHeadBillboards];
    BuildHead(head);
    m_glow.Bind(context);
    xgl::ren::DrawUtility::DrawBillboards(context, m_draw_world, head, kHeadBillboards, 1);
    xgl::ren::LinePoint core[kCorePoints];
    BuildCore(core);
    m_core.Bind(context);
    xgl::ren::DrawUtility::DrawLineStrip(context, m_draw_world, core, kCorePoints, false);
}

// ---- the hit object ----

Vector BeamBulletHit01::SprayDirection(const Vector& incoming, const Vector& normal) {
    Vector n{normal.x, normal.y, normal.z, 0.0f};
    tpk::mt::Vec3Normalize(n);
    const float d = tpk::mt::Vec3Dot(incoming, n);
    // Mirrors the incoming vector at the surface: (3, -4, 0) on a normal of (0, 1, 0) has d = -4
    // and becomes (3, 4, 0), normalised to (0.6, 0.8, 0). The blend below then gives (0.45, 0.85,
    // 0).
    Vector r{incoming.x - 2.0f * d * n.x, incoming.y - 2.0f * d * n.y, incoming.z - 2.0f * d * n.z, 0.0f};
    tpk::mt::Vec3Normalize(r);
    return {r.x + (n.x - r.x) * 0.25f, r.y + (n.y - r.y) * 0.25f, r.z + (n.z - r.z) * 0.25f, 1.0f};
}

BeamBulletHit01::BeamBulletHit01(InitParam& param) : SceneObject(param) {
    EnableUpdates(UpdateFlags::SafeUpdate | UpdateFlags::Update);
    m_flash = param.m_flash;
    // A duration below one step would divide the fade and the spark
    // growth by zero.
    const int32_t duration = std::max<int32_t>(param.m_duration, 1);
    m_duration = static_cast<uint32_t>(duration);
    m_step = 0;
    const float size = param.m_effect_size;
    const Vector d = SprayDirection(param.m_incoming, param.m_normal);

    LineParticleEmitterCore::InitParam spray;
    spray.m_tail_mode = 0;
    spray.m_initial_count = 10;
    spray.m_life_min = spray.m_life_max = static_cast<uint32_t>(static_cast<float>(duration) * 0.375f);
    spray.m_blend_mode = 2;
    spray.m_velocity_damping = 0.9f;
    spray.m_acceleration = spray.m_velocity_offset = {0.0f, 0.0f, 0.0f, 1.0f};
    // Nothing streams from this emitter; the burst is requested explicitly by the Emit call after
    // Setup.
    spray.m_emit_continuously = false;
    spray.m_position = param.m_hit_point;
    spray.m_direction = d;
    spray.m_emit_interval = 1;
    spray.m_emit_count = 10;
    spray.m_cone_angle_min = 0.0f;
    spray.m_cone_angle_max = 0.5f;
    spray.m_speed_random = 1;
    // Speed scales with both the spray speed and the effect size: 4 and 2 give a range of 4 to 6.
    spray.m_speed_min = param.m_spray_speed * 0.5f * size;
    spray.m_speed_max = param.m_spray_speed * 0.75f * size;
    spray.m_width_random = 1;
    spray.m_width_mode = 1;
    spray.m_width_min = size * 0.125f;
    spray.m_width_max = size * 0.5f;
    spray.m_width_growth = 0.0f;
    const Vector& c = param.m_effect_color;
    spray.m_color_start = spray.m_color_end = {c.x * 3.0f, c.y * 3.0f, c.z * 3.0f, c.w * 3.0f};
    spray.m_texture_name = u"Particle3_k.dds";
    spray.m_texture = BulletEffectTexture(spray.m_texture_name);
    m_spray.Setup(spray);
    m_spray.Emit(param.m_hit_point, d, 10);

    // Without the flash the spark emitter is never set up, so Update, PlaceBox, SafeUpdate and
    // Render repeat this test before using it.
    if (m_flash == 1) {
        ParticleEmitterCore::InitParam sparks;
        sparks.m_life_min = sparks.m_life_max = static_cast<uint32_t>(duration);
        sparks.m_blend_mode = 2;
        sparks.m_velocity_damping = 0.98f;
        sparks.m_acceleration = {0.0f, 0.0f, 0.0f, 1.0f};
        sparks.m_emit_continuously = true;
        sparks.m_emit_interval = 0;
        sparks.m_emit_count = 1;
        sparks.m_position = param.m_hit_point;
        sparks.m_direction = param.m_normal;
        sparks.m_cone_angle_min = 0.0f;
        sparks.m_cone_angle_max = 0.15f;
        sparks.m_angle_min = 0.0f;
        sparks.m_spin_min = 0.0f;
        sparks.m_speed_random = 2;
        sparks.m_speed_min = param.m_spray_speed * 0.005f * size;
        sparks.m_speed_max = param.m_spray_speed * 0.02f * size;
        sparks.m_size_random = 2;
        sparks.m_size_min = sparks.m_size_max = size;
        // The shrink is spread over the life set above: a size of 2 and a duration of 20 lose 0.1
        // per step and reach zero as the spark dies.
        sparks.m_size_growth = -(size / static_cast<float>(duration));
        sparks.m_color_start_a = sparks.m_color_end = c;
        sparks.m_texture_name = u"Particle3_k.dds";
        sparks.m_texture = BulletEffectTexture(sparks.m_texture_name);
        m_sparks.Setup(sparks);
        // Update overwrites the emitter's maximum speed every step, so the original range is kept
        // here to interpolate from.
        m_spark_speed_min = sparks.m_speed_min;
        m_spark_speed_max = sparks.m_speed_max;
    }

    m_box_centre = param.m_hit_point;
    m_box_half_extents = {0.005f, 0.005f, 0.005f, 0.0f};
    PlaceEffectOcclusion(*this, BulletWorldBox(tpk::mt::kIdentityMatrix, m_box_centre, m_box_half_extents),
                         kTranslucentBit);
}

void BeamBulletHit01::Update(const xgs::game::UpdateContext&) {
    // Falls from 1 at step 0 to 0 at step m_duration, which draws the upper spark speed down
    // toward the lower one: a range of 0.04 to 0.16 has its maximum at 0.10 halfway.
    const float f = 1.0f - static_cast<float>(m_step) / static_cast<float>(m_duration);
    m_spray.Update();
    const bool flash = m_flash == 1;
    if (flash) {
        m_sparks.Param().m_speed_max = m_spark_speed_min + (m_spark_speed_max - m_spark_speed_min) * f;
        m_sparks.Update();
    }
    PlaceBox();
    const uint32_t old = m_step++;
    // The old count starts at 0, so with a duration of 20 this first holds at 21, after the sparks
    // have been updated in steps 0 to 21. Those already in flight live on.
    if (old > m_duration && flash) m_sparks.Param().m_emit_continuously = false;
    // Read after this step's emitter updates. With the flash the sparks alone decide, as the
    // spray's life is only 0.375 of theirs.
    if ((flash ? m_sparks.RingCount() : m_spray.RingCount()) == 0) Remove();
}

void BeamBulletHit01::PlaceBox() {
    float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    bool any = false;
    auto take = [&](const effects::EmitterBounds& b) {
        const float c[3] = {b.Center().x, b.Center().y, b.Center().z};
        const float h[3] = {b.HalfExtent().x, b.HalfExtent().y, b.HalfExtent().z};
        for (int i = 0; i < 3; ++i) {
            // The first bounds replace the zero start values instead of joining them; otherwise
            // the box would stretch to the world origin.
            lo[i] = any ? std::min(lo[i], c[i] - h[i]) : c[i] - h[i];
            hi[i] = any ? std::max(hi[i], c[i] + h[i]) : c[i] + h[i];
        }
        any = true;
    };
    if (m_flash == 1 && m_sparks.RingCount() > 0) take(m_sparks.Bounds());
    if (m_spray.RingCount() > 0) take(m_spray.Bounds());
    if (!any) {
        // With both emitters empty there is nothing to enclose, so the box becomes a tiny cube at
        // a fixed place rather than keeping old limits.
        m_box_centre = {100.0f, 100.0f, 100.0f, 1.0f};
        m_box_half_extents = {0.01f, 0.01f, 0.01f, 0.0f};
        return;
    }
    m_box_centre = {(lo[0] + hi[0]) * 0.5f, (lo[1] + hi[1]) * 0.5f, (lo[2] + hi[2]) * 0.5f, 1.0f};
    m_box_half_extents = {(hi[0] - lo[0]) * 0.5f, (hi[1] - lo[1]) * 0.5f, (hi[2] - lo[2]) * 0.5f, 0.0f};
}

void BeamBulletHit01::SafeUpdate() {
    // Refreshed bounds reach the box through PlaceBox in the next Update; the matrix set below
    // still uses the box from the last one.
    m_spray.UpdateBounds();
    if (m_flash == 1) m_sparks.UpdateBounds();
    if (Library()) SetMatrix(BulletWorldBox(tpk::mt::kIdentityMatrix, m_box_centre, m_box_half_extents));
}

void BeamBulletHit01::Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                             const xgs::umbra::RenderSetting&) {
    // Drawn once a frame, with the other translucent effects.
    if (phase != xgs::umbra::kPhaseTranslucent) return;
    // The emitters were given the hit point in world space, so their particles need no further
    // transform.
    if (m_flash == 1) m_sparks.Draw(context, tpk::mt::kIdentityMatrix);
    m_spray.Draw(context, tpk::mt::kIdentityMatrix);
}

BeamBulletHit01* xgs::game::System::CreateBeamBulletHit01(SceneObject::InitParamBase& param) {
    // The cast is unchecked: the caller must pass a BeamBulletHit01::InitParam, as React does,
    // although the signature accepts the base type.
    return CreateTyped<BeamBulletHit01>(static_cast<BeamBulletHit01::InitParam&>(param));
}
