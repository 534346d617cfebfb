// The pile: its smoke trail and its once-per-thing strikes; the hit's smoke
// and debris.
#include "game/bullets/PileBunkerBullet01.h"

#include "framework/scene/System.h"
#include "game/bullets/BlowHit01.h"
#include "game/bullets/BulletDraw.h"
#include "game/bullets/BulletEffects.h"
#include "game/bullets/CustomParameter.h"
#include "game/objects/GameObjectBase.h"

using tpk::mt::Matrix;
using tpk::mt::Vector;

namespace {

constexpr float kPilePi = 3.14159265f;
// The half size of the box that marks a hit before its particles spread.
constexpr float kPileHitHalf = 0.01f;

Vector PileBack(const Vector& z) { return {-z.x, -z.y, -z.z, 1.0f}; }

// Sets w to 1, so that the vector is a position whatever its fourth component held.
Vector PilePoint(const Vector& v) { return {v.x, v.y, v.z, 1.0f}; }

}  // namespace

// ---- the pile ----

PileBunkerBullet01::PileBunkerBullet01(InitParam& param) : BulletBase(param, true) {
    EnableUpdates(UpdateFlags::SafeUpdate | UpdateFlags::Update);
    const CustomParameter custom(param.m_custom_parameter, "PileBunkerBullet01");
    audio::SePreset::LoadFromParameter(&m_impact_se, custom.Node(0));
    const BulletControl::InitParam& own = m_control.m_param;
    // Five sizes is the unit for the trail's widths and the pile's box. Size 0.2 gives 1, and so
    // trail widths from 0.05 to 0.5.
    m_size5 = own.m_size * 5.0f;

    const Matrix& world = GetWorld();
    const Vector launch = PilePoint(world.GetRow(3));
    LineStripEmitterCore::InitParam trail;
    trail.m_life_min = 108;
    trail.m_life_max = 132;
    trail.m_blend_mode = 1;
    trail.m_emit_continuously = true;
    trail.m_position = launch;
    trail.m_direction = PileBack(world.GetRow(2));
    // The smoke drifts at right angles to the flight.
    trail.m_cone_angle_min = trail.m_cone_angle_max = kPilePi / 2.0f;
    // The drift follows the pile's own speed: a speed of 10 gives 0.01 to 0.025 per step.
    trail.m_speed_min = own.m_speed * 0.001f;
    trail.m_speed_max = own.m_speed * 0.0025f;
    trail.m_width_mode = 0;
    trail.m_width_min = m_size5 * 0.05f;
    trail.m_width_max = m_size5 * 0.5f;
    trail.m_width_growth = 0.01f;
    trail.m_color_start = {1.0f, 1.0f, 1.0f, 0.5f};
    trail.m_color_end = {1.0f, 1.0f, 1.0f, 0.0f};
    trail.m_fade_first_point = trail.m_fade_last_point = true;
    trail.m_texture_name = u"噴射煙_01.dds";
    trail.m_texture = BulletEffectTexture(trail.m_texture_name);
    trail.m_tex_coord_mode = 0;
    trail.m_tex_coord_last = 0.5f;
    trail.m_tex_coord_step = 0.3f;
    m_trail.Setup(trail);
    // One point is put down at the launch right away, so the trail begins there and not where the
    // first step ends.
    m_trail.Emit(launch, trail.m_direction, 1);

    m_draw_position = launch;
    // Until the first step the pile stands at its launch, sized by its axes.
    Matrix box = world;
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) box.m[r][k] *= m_size5;
    SetWorld(box);
    PlaceEffectOcclusion(*this, box, kTranslucentBit);

    // The kind plays the strike sounds itself, once per thing.
    m_control.m_hit_sound = 0;
}

PileBunkerBullet01::~PileBunkerBullet01() = default;

// Each object is struck once, however many contacts it gives, and all contacts without a live
// object share a single strike. If one step brings two contacts with the same body and one with
// the ground, two strikes follow.
void PileBunkerBullet01::Strike(const BulletContact& contact) {
    const xgs::game::SceneObjectHandle object = contact.m_object.Lock();
    if (object) {
        // Insert fails for an object that is already in the set, and that ends the repeat before
        // any effect or sound.
        if (!m_hit_objects.Insert(contact.m_object)) return;
    } else {
        if (m_world_struck) return;
        m_world_struck = true;
    }
    xgs::game::System* system = xgs::game::System::GetInstance();
    const BulletControl::InitParam& own = m_control.m_param;
    const float at[4] = {contact.m_point.x, contact.m_point.y, contact.m_point.z, 1.0f};
    // Game objects get the burst and the impact sound and nothing else. Other objects fall through
    // to the smoke and debris below, as the world does. The sounds do not depend on the scene
    // system: without one they still play.
    if (object && dynamic_cast<GameObjectBase*>(object.Get())) {
        if (system) {
            BlowHit01::InitParam burst;
            burst.m_mode = 0;
            burst.m_count = 5;
            burst.m_size = own.m_size * 40.0f;
            burst.m_life = 12;
            const Vector& c = own.m_color;
            // The bullet's colour is made ten times as strong, alpha included: (1, 0.5, 0.2, 1)
            // becomes (10, 5, 2, 10).
            burst.m_color = {c.x * 10.0f, c.y * 10.0f, c.z * 10.0f, c.w * 10.0f};
            Matrix world = GetWorld();
            system->CreateBlowHit01(&world, burst);
        }
        if (m_impact_se.HasCue()) {
            audio::SePreset::PlayAt(&m_impact_se, at, nullptr);
            ++m_impact_sounds;
        }
        return;
    }
    if (system) {
        PileBunkerBulletHit01::InitParam hit;
        hit.m_hit_point = contact.m_point;
        hit.m_normal = contact.m_normal;
        // Update strikes before it steps the controller, so this is the velocity from before the
        // new step. The hit mirrors it to find where the spray goes.
        hit.m_incoming = m_control.m_velocity;
        hit.m_effect_size = own.m_size * 40.0f;
        system->CreatePileBunkerBulletHit01(hit);
    }
    if (m_control.m_param.m_hit_se.cueId != audio::kNoCue && m_control.m_param.m_hit_se.bank) {
        audio::SePreset::PlayAt(&m_control.m_param.m_hit_se, at, nullptr);
        ++m_hit_sounds;
    }
}

void PileBunkerBullet01::Update(const xgs::game::UpdateContext&) {
    for (const BulletContact& contact : m_control.m_contacts) Strike(contact);
    // When the flight has ended on a contact, a last point is added at the final position, so the
    // trail reaches the place of impact. This comes before the emitter is told to stop below.
    if (!m_control.m_contacts.Empty() && m_control.m_finished)
        m_trail.Emit(PilePoint(m_control.m_position), PileBack(m_control.m_axis_z), 1);

    m_control.Update();
    SetWorld(bullet_effects::AxesWorld(m_control));
    // The pile ends in two stages: the emitter stops adding points, then the object is removed
    // once the ring is empty. The trail update below has to go on running in between, or the
    // points would never die.
    if (m_control.m_finished) {
        m_trail.Param().m_emit_continuously = false;
        if (m_trail.RingCount() == 0) {
            Remove();
            return;
        }
    }
    m_trail.Param().m_position = PilePoint(m_control.m_position);
    m_trail.Param().m_direction = PileBack(m_control.m_axis_z);
    m_trail.Update();
}

// The bounds are refreshed before the merge. The box starts as a cube around the pile, so it still
// has a size when the trail has no live points.
void PileBunkerBullet01::SafeUpdate() {
    m_trail.UpdateBounds();
    m_draw_position = PilePoint(m_control.m_position);
    tpk::mt::Box box{m_draw_position, {m_size5, m_size5, m_size5, 1.0f}};
    bullet_effects::MergeLiveBox(box, m_trail);
    if (Library())
        SetMatrix(BulletWorldBox(tpk::mt::kIdentityMatrix, box.centre, {box.extent.x, box.extent.y, box.extent.z, 0.0f}));
}

void PileBunkerBullet01::Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                                const xgs::umbra::RenderSetting&) {
    if (phase != xgs::umbra::kPhaseTranslucent) return;
    // The trail's points are stored in world space, hence the identity matrix.
    m_trail.Draw(context, tpk::mt::kIdentityMatrix);
}

// ---- the hit ----

PileBunkerBulletHit01::PileBunkerBulletHit01(InitParam& param) : SceneObject(param) {
    EnableUpdates(UpdateFlags::SafeUpdate | UpdateFlags::Update);
    m_hit_point = PilePoint(param.m_hit_point);

    Vector n{param.m_normal.x, param.m_normal.y, param.m_normal.z, 0.0f};
    tpk::mt::Vec3Normalize(n);
    // The mirror takes the normal as it came.
    const Vector& in = param.m_incoming;
    const Vector& m = param.m_normal;
    const float into = tpk::mt::Vec3Dot(in, m);
    // Reflects the incoming velocity at the surface, which is exact for a normal of length 1.
    // Coming in at (0, -1, 0) on a floor with normal (0, 1, 0) gives (0, 1, 0) and c 1. Coming in
    // at (0.71, -0.71, 0) gives (0.71, 0.71, 0) and c 0.71.
    Vector r{in.x - 2.0f * into * m.x, in.y - 2.0f * into * m.y, in.z - 2.0f * into * m.z, 0.0f};
    tpk::mt::Vec3Normalize(r);
    const float c = tpk::mt::Vec3Dot(r, n);  // 1 head-on, near 0 grazing
    // The spray leaves along the mirrored direction, pulled a quarter of the way towards the
    // normal. The second case above gives about (0.53, 0.78, 0). The result is not brought back to
    // length 1.
    m_spray_direction = {r.x + (n.x - r.x) * 0.25f, r.y + (n.y - r.y) * 0.25f, r.z + (n.z - r.z) * 0.25f, 0.0f};

    ParticleEmitterCore::InitParam smoke;
    smoke.m_initial_count = 10;
    smoke.m_life_min = 100;
    smoke.m_life_max = 200;
    smoke.m_blend_mode = 1;
    smoke.m_velocity_damping = 0.95f;
    smoke.m_acceleration = {0.0f, 0.0f, 0.0f, 1.0f};
    smoke.m_cone_angle_min = 0.0f;
    // This is 54 degrees to each side of the spray direction, and it does not depend on the angle
    // of the hit.
    smoke.m_cone_angle_max = 0.3f * kPilePi;
    smoke.m_speed_random = 2;
    smoke.m_speed_min = 0.0f;
    smoke.m_speed_max = 0.15f;
    smoke.m_size_random = 2;
    smoke.m_size_min = 1.0f;
    smoke.m_size_max = 1.5f;
    smoke.m_size_growth = 0.005f;
    smoke.m_color_start_a = {0.5f, 0.5f, 0.5f, 1.0f};
    smoke.m_color_end = {0.5f, 0.5f, 0.5f, 0.0f};
    smoke.m_texture_name = u"煙_01.dds";
    smoke.m_texture = BulletEffectTexture(smoke.m_texture_name);
    m_smoke.Setup(smoke);
    m_smoke.Emit(m_hit_point, m_spray_direction, 10);

    const float size = param.m_effect_size;
    ParticleEmitterCore::InitParam debris;
    debris.m_initial_count = 10;
    debris.m_life_min = 60;
    debris.m_life_max = 120;
    debris.m_blend_mode = 1;
    debris.m_velocity_damping = 1.0f;
    debris.m_acceleration = {0.0f, -0.00272407f, 0.0f, 1.0f};
    // The cone opens with c. Head-on, with c 1, the debris leaves between 18 and 108 degrees from
    // the spray direction; near grazing, with c close to 0, between 0 and 36 degrees.
    debris.m_cone_angle_min = c * 0.1f * kPilePi;
    debris.m_cone_angle_max = c * 0.4f * kPilePi + 0.2f * kPilePi;
    debris.m_spin_min = 0.0f;
    debris.m_spin_max = 0.24f;
    debris.m_speed_random = 2;
    debris.m_speed_min = size * 0.035f + 0.015f;
    debris.m_speed_max = 0.0f;
    debris.m_size_random = 2;
    // The size grows slowly with the effect size, from a fixed base. An effect size of 8 gives
    // 0.312, and the largest pieces are four times that, 1.248.
    debris.m_size_min = (size * 0.015f + 0.4f) * 0.6f;
    debris.m_size_max = 4.0f * debris.m_size_min;
    debris.m_size_growth = 0.0f;
    debris.m_color_start_a = {0.5f, 0.5f, 0.5f, 15.0f};
    debris.m_color_end = {0.5f, 0.5f, 0.5f, 0.0f};
    debris.m_texture_name = u"建物へ着弾_破片_01.dds";
    debris.m_texture = BulletEffectTexture(debris.m_texture_name);
    m_debris.Setup(debris);
    m_debris.Emit(m_hit_point, m_spray_direction, 10);

    m_box_centre = m_hit_point;
    m_box_half_extents = {kPileHitHalf, kPileHitHalf, kPileHitHalf, 0.0f};
    PlaceEffectOcclusion(*this, BulletWorldBox(tpk::mt::kIdentityMatrix, m_box_centre, m_box_half_extents),
                         kTranslucentBit);
}

PileBunkerBulletHit01::~PileBunkerBulletHit01() = default;

// Both emitters must be empty before the hit goes. Debris lives at most 120 steps and smoke at
// most 200, so neither may decide the end alone.
void PileBunkerBulletHit01::Update(const xgs::game::UpdateContext&) {
    m_smoke.Update();
    m_debris.Update();
    if (m_smoke.RingCount() == 0 && m_debris.RingCount() == 0) {
        Remove();
        return;
    }
    // The box is started afresh from the hit point in each step, so it can shrink again as
    // particles die. Its centre and half extents are kept for SafeUpdate, which hands them to the
    // occlusion object.
    tpk::mt::Box box{m_hit_point, {kPileHitHalf, kPileHitHalf, kPileHitHalf, 1.0f}};
    bullet_effects::MergeLiveBox(box, m_smoke);
    bullet_effects::MergeLiveBox(box, m_debris);
    m_box_centre = box.centre;
    m_box_half_extents = {box.extent.x, box.extent.y, box.extent.z, 0.0f};
}

void PileBunkerBulletHit01::SafeUpdate() {
    m_smoke.UpdateBounds();
    m_debris.UpdateBounds();
    // Library is tested because the matrix can only be set on an occlusion object that was really
    // created.
    if (Library()) SetMatrix(BulletWorldBox(tpk::mt::kIdentityMatrix, m_box_centre, m_box_half_extents));
}

void PileBunkerBulletHit01::Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                                   const xgs::umbra::RenderSetting&) {
    // Once a frame, with the other translucent effects.
    if (phase != xgs::umbra::kPhaseTranslucent) return;
    // Both emitters hold world positions, so they take the identity matrix; the smoke is drawn
    // first and the debris over it.
    m_smoke.Draw(context, tpk::mt::kIdentityMatrix);
    m_debris.Draw(context, tpk::mt::kIdentityMatrix);
}

PileBunkerBulletHit01* xgs::game::System::CreatePileBunkerBulletHit01(SceneObject::InitParamBase& param) {
    // The parameter must really be a PileBunkerBulletHit01::InitParam, as the cast is unchecked.
    // No world matrix is passed: the place comes from m_hit_point.
    return CreateTyped<PileBunkerBulletHit01>(static_cast<PileBunkerBulletHit01::InitParam&>(param));
}
