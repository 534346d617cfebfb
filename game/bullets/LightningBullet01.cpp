// The lightning bolt: its wandering head, its ribbon and its touches.
#include "game/bullets/LightningBullet01.h"

#include <algorithm>

#include "base/math/Random.h"
#include "base/text/DebugPrint.h"
#include "framework/scene/System.h"
#include "game/bullets/BulletDraw.h"
#include "game/bullets/CustomParameter.h"
#include "game/effects/EffectGenUtil.h"
#include "game/effects/LineParticleObject.h"

using tpk::mt::Matrix;
using tpk::mt::Vector;

namespace {

constexpr float kBoltPi = 3.14159265f;
const Vector kBoltUp{0.0f, 1.0f, 0.0f, 0.0f};

Vector BoltScaled(const Vector& v, float k) { return {v.x * k, v.y * k, v.z * k, v.w}; }

// The w of the first operand is kept, so adding a velocity or a push to a point leaves its w at 1.
Vector BoltAdd(const Vector& a, const Vector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w}; }

// A random direction of the bullet's own generator scaled to `length` (a
// negative length gives nothing).
Vector BoltPush(uint64_t& random, float length) {
    // A cone from 0 to pi around the up axis covers the whole sphere, so the choice of axis
    // favours no direction.
    Vector d = tpk::mt::RandomDirectionInCone(kBoltUp, 0.0f, kBoltPi, random);
    tpk::mt::Vec3Normalize(d);
    const float k = std::max(length, 0.0f);
    return {d.x * k, d.y * k, d.z * k, 0.0f};
}

}  // namespace

// The hit radius is worked out before the collision shape is created, and the touch callback is
// set so that the head's own velocity reacts to surfaces. The ribbon is set up last but for the
// motion state, with its points in world space.
LightningBullet01::LightningBullet01(InitParam& param) : BulletBase(param, true) {
    EnableUpdates(UpdateFlags::SafeUpdate | UpdateFlags::Update);

    BulletControl::InitParam& own = m_control.m_param;
    m_control.m_contact_mode = BulletControl::kContactBounceAll;
    own.m_hit_size_adjust *= 0.125f;
    m_control.m_hit_radius = own.m_size * own.m_hit_size_adjust;
    m_control.CreateCollisionShape();
    m_control.SetBounceCallback(&LightningBullet01::TouchCallback, this);
    m_control.m_touch_damage = 1;
    m_control.m_expire = 1;

    const CustomParameter custom(param.m_custom_parameter, "LightningBullet01");
    const float launchJitter = custom.Float(0);
    m_jitter = custom.Float(1);
    m_pull = custom.Float(2);
    m_restitution = custom.Float(3);
    // A negative count would make no sense of the wander loop: no sub-steps.
    // A huge one would stall the step, so it is held at a bound.
    const int32_t substeps = custom.Int(4);
    if (substeps < 0 || substeps > kMostSubsteps)
        tpk::DebugPrint("LightningBullet01 :: sub-step count %d out of 0..%d\n", substeps, kMostSubsteps);
    // A count of -3 becomes 0 and 200 becomes 64. Zero makes Update return before the wander loop,
    // so the bolt then moves by the controller alone.
    m_substeps = std::clamp(substeps, 0, kMostSubsteps);

    const Matrix& world = GetWorld();
    const Vector launch = world.GetRow(3);
    const Vector z = world.GetRow(2);
    LineStripEmitterCore::InitParam trail;
    trail.m_life_min = 54;
    trail.m_life_max = 66;
    trail.m_blend_mode = 2;
    trail.m_velocity_damping = 0.9f;
    trail.m_emit_continuously = true;
    trail.m_position = {launch.x, launch.y, launch.z, 1.0f};
    trail.m_direction = {-z.x, -z.y, -z.z, 1.0f};
    trail.m_cone_angle_min = 0.0f;
    trail.m_cone_angle_max = kBoltPi;
    trail.m_speed_min = 0.0f;
    trail.m_speed_max = 0.025f;
    trail.m_width_min = own.m_size * 0.5f;
    trail.m_width_max = own.m_size;
    trail.m_width_growth = 0.005f;
    trail.m_width_mode = 0;
    trail.m_color_start = own.m_color;
    trail.m_color_end = {0.0f, 0.0f, 0.0f, 0.0f};
    trail.m_fade_first_point = false;
    trail.m_fade_last_point = true;
    trail.m_texture_name = u"稲妻_01.dds";
    trail.m_texture = BulletEffectTexture(trail.m_texture_name);
    trail.m_tex_coord_mode = 0;
    trail.m_tex_coord_step = 0.3f;
    m_trail_render.Setup(trail, tpk::mt::kIdentityMatrix);

    const Vector& v = m_control.m_velocity;
    // The launch velocity is per second and the base velocity is a sixtieth of it, but Update adds
    // it once per sub-step. A launch at 120 gives 2 per sub-step, so with 4 sub-steps the guide
    // covers 8 units in one fixed step.
    m_base_velocity = {v.x / 60.0f, v.y / 60.0f, v.z / 60.0f, 0.0f};
    m_step_velocity = BoltAdd(m_base_velocity, BoltPush(m_random, launchJitter));
    m_control.m_velocity = {m_step_velocity.x * BulletControl::kStepsPerSecond,
                            m_step_velocity.y * BulletControl::kStepsPerSecond,
                            m_step_velocity.z * BulletControl::kStepsPerSecond, m_control.m_velocity.w};
    m_guide_position = {launch.x, launch.y, launch.z, 1.0f};
    // The alive time is spent per sub-step here, not per fixed step: 60 with 4 sub-steps gives 15
    // fixed steps of wandering.
    m_substeps_left = own.m_alive_time;
}

LightningBullet01::~LightningBullet01() = default;

// The callback is a static function, so the bullet comes back through the user pointer given at
// registration. The returned velocity is not needed, because OnTouch has already stored it.
void LightningBullet01::TouchCallback(BulletControl*, const BulletContact& contact, void* user) {
    static_cast<LightningBullet01*>(user)->OnTouch(contact);
}

Vector LightningBullet01::OnTouch(const BulletContact& contact) {
    const Vector& n = contact.m_normal;
    const float g = tpk::mt::Vec3Dot(m_step_velocity, n);
    if (g >= 0.0f) return {0.0f, 0.0f, 0.0f, 0.0f};
    // Removing (1 + restitution) times the normal part both cancels and reflects it. With velocity
    // (3, -2, 0), normal (0, 1, 0) and restitution 0.5, g is -2 and back is -3, so the result is
    // (3, 1, 0). A restitution of 0 leaves only the slide along the surface.
    const float back = g + m_restitution * g;
    m_step_velocity = {m_step_velocity.x - back * n.x, m_step_velocity.y - back * n.y,
                       m_step_velocity.z - back * n.z, m_step_velocity.w};
    return m_step_velocity;
}

void LightningBullet01::Spark(const BulletContact& contact) {
    const BulletControl::InitParam& own = m_control.m_param;
    if (xgs::game::System* system = xgs::game::System::GetInstance()) {
        LineParticleObject::InitParam spray;
        spray.m_initial_count = 5;
        spray.m_life_min = 4;
        spray.m_life_max = 12;
        spray.m_blend_mode = 2;
        spray.m_velocity_damping = 0.9f;
        spray.m_position = contact.m_point;
        spray.m_direction = contact.m_normal;
        spray.m_cone_angle_min = 0.0f;
        // Half of pi around the contact normal limits the spray to the side of the surface that
        // the normal faces.
        spray.m_cone_angle_max = kBoltPi / 2.0f;
        spray.m_speed_min = spray.m_speed_max = own.m_size * 2.0f;
        spray.m_width_mode = 1;
        spray.m_width_min = spray.m_width_max = own.m_size * 0.5f;
        spray.m_color_start = own.m_color;
        spray.m_color_end = {0.0f, 0.0f, 0.0f, 0.0f};
        spray.m_texture_name = u"Particle3_k.dds";
        spray.m_texture = BulletEffectTexture(spray.m_texture_name);
        spray.m_limit_group = kSparkGroup;
        spray.m_limit_max = kSparkCap;
        // A refused spray (its group is full) still leaves the flash below.
        CreateLineParticleObject(*system, nullptr, spray);
    }
    if (EffectGenUtil* util = EffectGenUtil::GetInstance())
        util->SpawnLightFlash(contact.m_point, own.m_color, own.m_size * 10.0f, 3);
}

void LightningBullet01::Update(const xgs::game::UpdateContext&) {
    LineStripEmitterCore& trail = m_trail_render.GetCore();
    // A finished bolt stays until its ribbon has run out. Emission stops first, and removal waits
    // for the ring to be empty, so the trail fades instead of vanishing with the bullet.
    if (m_control.m_finished) {
        trail.Param().m_emit_continuously = false;
        if (trail.RingCount() == 0) {
            Remove();
            return;
        }
    }
    // The contacts are looked at before this step's controller update, and only the first one
    // sparks, so a step with several contacts still gives one spray and one flash.
    if (!m_control.m_contacts.Empty()) Spark(m_control.m_contacts[0]);

    m_control.Update();
    Matrix world = tpk::mt::kIdentityMatrix;
    world.SetRow(0, m_control.m_axis_x);
    world.SetRow(1, m_control.m_axis_y);
    world.SetRow(2, m_control.m_axis_z);
    const Vector p0 = m_control.m_position;
    world.SetRow(3, {p0.x, p0.y, p0.z, 1.0f});
    SetWorld(world);
    // Without sub-steps the controller's velocity must stay as it is; the loop below would
    // otherwise replace it with the head's displacement.
    if (m_substeps == 0) return;

    Vector head = world.GetRow(3);
    for (int32_t i = 0; i < m_substeps; ++i) {
        // The ribbon ages once per sub-step, so its life of 54 to 66 lasts about 14 to 17 fixed
        // steps at 4 sub-steps. It updates before the position below is set, and so works with the
        // one from the sub-step before.
        trail.Update();
        if (m_substeps_left > 0) {
            --m_substeps_left;
            const Vector z = world.GetRow(2);
            trail.Param().m_position = {head.x, head.y, head.z, 1.0f};
            trail.Param().m_direction = {-z.x, -z.y, -z.z, 1.0f};
            m_guide_position = BoltAdd(m_guide_position, m_base_velocity);
            Vector jitter = tpk::mt::RandomDirectionInCone(kBoltUp, 0.0f, kBoltPi, m_random);
            tpk::mt::Vec3Normalize(jitter);
            const float r = tpk::mt::RandomFloat(m_random);
            m_step_velocity = BoltAdd(m_step_velocity, BoltScaled(jitter, std::max(r * m_jitter, 0.0f)));
            Vector toGuide = tpk::mt::Vec3Sub(m_guide_position, head);
            // On the guide there is nowhere to be pulled to.
            tpk::mt::Vec3Normalize(toGuide);
            // The direction has been normalised, so the pull has the same strength at every
            // distance: 0.02 adds 0.02 whether the head is 1 or 50 units from the guide. The
            // velocity carries over between sub-steps, which lets the head overshoot and swing
            // back.
            m_step_velocity = BoltAdd(m_step_velocity, BoltScaled(toGuide, std::max(m_pull, 0.0f)));
            head = {head.x + m_step_velocity.x, head.y + m_step_velocity.y, head.z + m_step_velocity.z, 1.0f};
            world.SetRow(3, head);
            SetWorld(world);
        } else {
            // Once the budget is spent the head stands still while the remaining passes go on
            // ageing the ribbon. The finish flags are raised only if nothing has finished the bolt
            // earlier, so m_finished_now is not raised twice.
            --m_substeps_left;
            trail.Param().m_emit_continuously = false;
            if (!m_control.m_finished) m_control.m_finished = m_control.m_finished_now = 1;
        }
        // The whole displacement since p0 is handed over as a velocity per second, and the last
        // pass decides. The controller thus gets the straight line from its own position to the
        // wandered head, not the separate kinks. It also replaces the controller's own bounce
        // result, which is why OnTouch must reflect m_step_velocity.
        m_control.m_velocity = {(head.x - p0.x) * BulletControl::kStepsPerSecond,
                                (head.y - p0.y) * BulletControl::kStepsPerSecond,
                                (head.z - p0.z) * BulletControl::kStepsPerSecond, m_control.m_velocity.w};
    }
}

// The ribbon's points are already in world space, so the bullet's matrix would move them a second
// time.
void LightningBullet01::SafeUpdate() { m_trail_render.SetMatrix(tpk::mt::kIdentityMatrix); }
