// HomingLaserBullet01 and HomingLaserHit01: the guided shot's steering,
// trail and hit reaction; the hit's fading glow, stream and light.
#include "game/bullets/HomingLaserBullet01.h"

#include <algorithm>
#include <cmath>

#include "base/text/DebugPrint.h"
#include "framework/scene/System.h"
#include "game/bullets/BeamBullet01.h"
#include "game/bullets/BulletDraw.h"
#include "game/bullets/BulletEffects.h"
#include "game/bullets/CustomParameter.h"
#include "game/bullets/PlasmaBullet01.h"
#include "game/effects/LightEffect.h"
#include "graphics/deferred/DrawUtility.h"

using tpk::mt::Matrix;
using tpk::mt::Vector;

namespace {

// Steering works in units per step and the controller in units per second. The constructor divides
// by 60 to enter step units, and Update multiplies by this to return.
constexpr float kHomingStepsPerSecond = 59.999996f;
// A blast value at or below this counts as none, and React then makes the small hit instead of the
// plasma blast.
constexpr float kHomingNoBlast = 1e-6f;
constexpr float kHomingViewSizes = 8.0f;

Vector HomingScaled(const Vector& v, float k) { return {v.x * k, v.y * k, v.z * k, v.w * k}; }

Vector HomingBack(const Vector& z) { return {-z.x, -z.y, -z.z, 1.0f}; }

// Negative values become 0. A plain cast would turn -1 into 4294967295 steps.
uint32_t HomingCount(int32_t value) { return value > 0 ? static_cast<uint32_t>(value) : 0u; }

}  // namespace

// ---- the shot ----

HomingLaserBullet01::HomingLaserBullet01(InitParam& param) : BulletBase(param, true) {
    EnableUpdates(UpdateFlags::SafeUpdate | UpdateFlags::Update);
    const CustomParameter custom(param.m_custom_parameter, "HomingLaserBullet01");
    // A missing node and one with the wrong number of children are treated alike. The return skips
    // the set-up of the texture and trail, so Update, SafeUpdate and Render test m_bad_node before
    // they touch either.
    if (!param.m_custom_parameter || custom.Count() != kNodeChildren) {
        tpk::DebugPrint(u"HomingLaserBullet01::HomingLaserBullet01(custom parameter error.)\n");
        m_bad_node = true;
        // Nothing may be swept, hit or damaged by a shot that is going.
        m_control.Retire();
        Remove();
        return;
    }
    m_steering.rule = custom.Int(0);
    m_trail_life = custom.Int(2);
    m_steering.acceleration = custom.Float(3);
    m_steering.turnRate = custom.Float(4);
    m_steering.topSpeed = custom.Float(5);
    m_steering.homingStart = HomingCount(custom.Int(6));
    m_steering.targetDelay = HomingCount(custom.Int(7));
    m_hit_duration_factor = custom.Float(8);

    BulletControl::InitParam& own = m_control.m_param;
    // The full size is kept before own.m_size is halved for the hit sphere. Size 2 with a factor
    // of 1 gives a radius of 1, while the trail is 2 wide and the head is drawn at 4.
    m_size_start = own.m_size;
    own.m_size *= 0.5f;
    m_control.m_hit_radius = own.m_size * own.m_hit_size_adjust;
    m_control.CreateCollisionShape();
    m_color = own.m_color;
    // The bit is set or cleared explicitly, so the blast value alone decides it, whatever it was
    // before.
    if (own.m_explosion > kLargeBlast)
        m_control.m_damage_info.flags |= 0x01;
    else
        m_control.m_damage_info.flags &= static_cast<uint16_t>(~0x01u);

    m_texture.Setup(BulletEffectTexture(u"Particle3_k.dds"), nullptr);
    const Matrix& world = GetWorld();
    LineStripEmitterCore::InitParam trail;
    // With equal limits all points live equally long, so the trail keeps an even length behind the
    // shot. A negative life counts as 0.
    trail.m_life_min = trail.m_life_max = HomingCount(m_trail_life);
    trail.m_blend_mode = 2;
    trail.m_emit_continuously = true;
    trail.m_position = world.GetRow(3);
    trail.m_direction = HomingBack(world.GetRow(2));
    trail.m_cone_angle_min = 0.0f;
    trail.m_speed_min = 0.0f;
    trail.m_width_mode = 1;
    trail.m_width_min = trail.m_width_max = m_size_start;
    trail.m_width_growth = 0.0f;
    trail.m_color_start = trail.m_color_end = m_color;
    trail.m_fade_first_point = true;
    // The trail shares the head's texture, so m_texture must be set up before this line.
    trail.m_texture = m_texture.Texture();
    trail.m_tex_coord_mode = 0;
    // With a step of 0 every point has the texture coordinate 0.5, and the texture does not run
    // along the trail.
    trail.m_tex_coord_last = 0.5f;
    trail.m_tex_coord_step = 0.0f;
    m_trail.Setup(trail);

    const Vector& v = m_control.m_velocity;
    // From units per second to units per step: 600 becomes 10.
    m_step_velocity = {v.x / 60.0f, v.y / 60.0f, v.z / 60.0f, 1.0f};
    // Gives the draw copy a valid position before the first SafeUpdate.
    m_draw_position = world.GetRow(3);
    const float half = m_size_start;
    PlaceEffectOcclusion(*this, BulletWorldBox(world, {0.0f, 0.0f, 0.0f, 1.0f}, {half, half, half, 0.0f}),
                         kTranslucentBit);
}

HomingLaserBullet01::~HomingLaserBullet01() { m_texture.Release(); }

int32_t HomingLaserBullet01::HitDuration() const {
    // The product is truncated: a trail life of 30 and a factor of 0.75 give 22. A negative result
    // is possible here, and HomingLaserHit01 takes it as 0.
    return static_cast<int32_t>(static_cast<float>(m_trail_life) * m_hit_duration_factor);
}

void HomingLaserBullet01::Update(const xgs::game::UpdateContext&) {
    if (m_bad_node) return;
    // The reaction comes before the steering, because it passes m_velocity on as the incoming
    // direction and the steering overwrites that value. Just the first contact is shown.
    if (!m_control.m_contacts.Empty()) React(m_control.m_contacts[0]);
    if (!m_control.m_finished) {
        // Set once the shot has been steered for the first time. Until then SafeUpdate keeps the
        // head hidden.
        m_started = true;
        // The controller's axes are copied into a matrix for SteerBullet, and the turned axes and
        // new velocity are written back below, so that m_control.Update moves the shot along its
        // new course.
        Matrix body = GetWorld();
        body.SetRow(0, m_control.m_axis_x);
        body.SetRow(1, m_control.m_axis_y);
        body.SetRow(2, m_control.m_axis_z);
        // m_step is still the number of steps already done, so the first call sees 0. It is raised
        // after the controller's update.
        SteerBullet(m_steering, m_step, m_control.m_param.m_attack_target, m_control.m_position, m_step_velocity,
                    body);
        m_control.m_axis_x = body.GetRow(0);
        m_control.m_axis_y = body.GetRow(1);
        m_control.m_axis_z = body.GetRow(2);
        m_control.m_velocity = {m_step_velocity.x * kHomingStepsPerSecond, m_step_velocity.y * kHomingStepsPerSecond,
                                m_step_velocity.z * kHomingStepsPerSecond, 1.0f};
    }
    m_control.Update();
    const Matrix world = bullet_effects::AxesWorld(m_control);
    SetWorld(world);
    ++m_step;
    if (m_control.m_finished) {
        // Emission stops before the ring is tested. A finished shot then waits, unsteered, until
        // the last trail points have aged away, and is removed.
        m_trail.Param().m_emit_continuously = false;
        if (m_trail.RingCount() == 0) {
            Remove();
            return;
        }
    }
    // The trail's source is moved after the controller, so new points start at this step's
    // position and leave backwards along the flight axis.
    m_trail.Param().m_position = world.GetRow(3);
    m_trail.Param().m_direction = HomingBack(world.GetRow(2));
    m_trail.Update();
}

void HomingLaserBullet01::React(const BulletContact& contact) {
    xgs::game::System* system = xgs::game::System::GetInstance();
    if (!system) return;
    const BulletControl::InitParam& own = m_control.m_param;
    // A shot with a blast shows the plasma hit and skips the visibility test below. A blast value
    // of 10 gives an effect size of 2.
    if (own.m_explosion > kHomingNoBlast) {
        PlasmaBulletHit01::InitParam blast;
        blast.m_untinted = false;
        blast.m_hit_point = contact.m_point;
        blast.m_incoming = m_control.m_velocity;
        blast.m_normal = contact.m_normal;
        blast.m_effect_color = m_color;
        blast.m_effect_size = own.m_explosion / 5.0f;
        blast.m_detail_divisor = 1;
        system->CreatePlasmaBulletHit01(blast);
        return;
    }
    // own.m_size is already half the original, so a shot of size 2 is tested with 8 units around
    // the contact. A hit out of view creates no effect.
    const xgs::game::ViewDistance view = system->QueryViewDistance(contact.m_point, own.m_size * kHomingViewSizes);
    if (!view.visible) return;
    HomingLaserHit01::InitParam hit;
    hit.m_hit_point = contact.m_point;
    hit.m_incoming = m_control.m_velocity;
    hit.m_normal = contact.m_normal;
    hit.m_effect_color = m_color;
    // These use the full size: 2 gives an effect size of 80 and a spray speed of 32. The hit
    // derives its glow of 24 and its light radius of 40 from that 80.
    hit.m_effect_size = m_size_start * 40.0f;
    hit.m_spray_speed = m_size_start * 16.0f;
    hit.m_duration = HitDuration();
    system->CreateHomingLaserHit01(hit);
}

void HomingLaserBullet01::SafeUpdate() {
    if (m_bad_node) return;
    // The trail's bounds are refreshed first, because MergeLiveBox below adds them to the box.
    m_trail.UpdateBounds();
    const Vector& at = m_control.m_position;
    m_draw_position = {at.x, at.y, at.z, 1.0f};
    // The head goes as soon as the shot has finished, while the trail is still drawn until it is
    // empty.
    m_draw_head = m_started && !m_control.m_finished;
    tpk::mt::Box box{m_draw_position, {m_size_start, m_size_start, m_size_start, 1.0f}};
    bullet_effects::MergeLiveBox(box, m_trail);
    // The box is already in world space, so the matrix is the identity.
    if (Library()) SetMatrix(BulletWorldBox(tpk::mt::kIdentityMatrix, box.centre, {box.extent.x, box.extent.y, box.extent.z, 0.0f}));
}

void HomingLaserBullet01::Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                                 const xgs::umbra::RenderSetting&) {
    if (phase != xgs::umbra::kPhaseTranslucent || m_bad_node) return;
    m_trail.Draw(context, tpk::mt::kIdentityMatrix);
    if (!m_draw_head) return;
    // The head's states and texture are set after the trail has been drawn, so that what the
    // trail's own drawing leaves bound does not carry over to it.
    xgl::ren::DrawUtility::SetStates(0, 2, 2);
    m_texture.Bind(context);
    DrawBulletHead(context, m_draw_position, m_color, m_size_start * 2.0f);
}

// ---- the hit ----

HomingLaserHit01::HomingLaserHit01(InitParam& param) : SceneObject(param) {
    EnableUpdates(UpdateFlags::SafeUpdate | UpdateFlags::Update);
    m_hit_point = param.m_hit_point;
    // A negative duration becomes 0, which the glow size below and Update both treat as a hit that
    // is over.
    m_duration = HomingCount(param.m_duration);
    m_step = 0;
    const float size = param.m_effect_size;
    const Vector d = BeamBulletHit01::SprayDirection(param.m_incoming, param.m_normal);

    LineParticleEmitterCore::InitParam spray;
    spray.m_tail_mode = 0;
    // Particles live a quarter of the hit, so 40 steps give 10. The result is truncated: a
    // duration below 4 gives 0.
    spray.m_life_min = spray.m_life_max = static_cast<uint32_t>(static_cast<float>(m_duration) * 0.25f);
    spray.m_blend_mode = 1;
    spray.m_velocity_damping = 1.0f;
    spray.m_acceleration = spray.m_velocity_offset = {0.0f, 0.0f, 0.0f, 1.0f};
    spray.m_emit_continuously = true;
    spray.m_emit_interval = 0;
    spray.m_emit_count = 2;
    spray.m_position = m_hit_point;
    spray.m_direction = d;
    spray.m_cone_angle_min = 0.0f;
    spray.m_cone_angle_max = 0.5f;
    spray.m_speed_random = 1;
    // The ranges for speed and width hold for the start. Update sets minimum and maximum to one
    // shrinking value while the hit lasts.
    spray.m_speed_min = param.m_spray_speed * 0.5f;
    spray.m_speed_max = param.m_spray_speed;
    spray.m_width_random = 1;
    spray.m_width_mode = 1;
    spray.m_width_min = size * 0.05f;
    spray.m_width_max = size * 0.1f;
    spray.m_width_growth = 0.0f;
    // All four channels are doubled, the alpha included.
    spray.m_color_start = spray.m_color_end = HomingScaled(param.m_effect_color, 2.0f);
    spray.m_texture_name = u"ParticleAlpha_4.dds";
    spray.m_texture = BulletEffectTexture(spray.m_texture_name);
    m_spray.Setup(spray);
    m_spray_speed_start = param.m_spray_speed;
    // The fade starts from the smaller width, so after the first update new particles are at most
    // size x 0.05 wide.
    m_spray_width_start = size * 0.05f;

    if (xgs::game::System* system = xgs::game::System::GetInstance()) {
        StencilLight::InitParam light;
        light.m_position = m_hit_point;
        light.m_start_color = light.m_end_color = HomingScaled(param.m_effect_color, 0.25f);
        light.m_radius = size * 0.5f;
        // The light gets the hit's own duration, with equal start and end colours.
        light.m_life = m_duration;
        system->CreateStencilLight(light);
    }

    m_texture.Setup(BulletEffectTexture(u"ParticleAlpha_6.dds"), nullptr);
    m_glow_color = HomingScaled(param.m_effect_color, 2.0f);
    // A hit without a duration has nothing to fade over: no glow.
    m_glow_size_start = m_glow_size = m_draw_glow_size = m_duration > 0 ? size * 0.3f : 0.0f;
    m_box_centre = m_hit_point;
    // The box keeps a small volume when there is no glow, so the occlusion object does not
    // collapse to a point.
    const float half = m_glow_size > 0.0f ? m_glow_size : 0.01f;
    m_box_half_extents = {half, half, half, 0.0f};
    PlaceEffectOcclusion(*this, BulletWorldBox(tpk::mt::kIdentityMatrix, m_box_centre, m_box_half_extents),
                         kTranslucentBit);
}

HomingLaserHit01::~HomingLaserHit01() { m_texture.Release(); }

void HomingLaserHit01::Update(const xgs::game::UpdateContext&) {
    // The end is judged by the count before this step and the fade by the count after it, so the
    // first step already draws a slightly smaller glow.
    const uint32_t old = m_step++;
    // A duration of 0 would divide the fade by zero: such a hit is over at
    // once.
    const bool over = m_duration == 0 || old > m_duration;
    // Being over is not enough: the object stays until its last spray particles are gone.
    if (over && m_spray.RingCount() == 0) {
        Remove();
        return;
    }
    // The spray advances before its parameters change, so the speed and width set below count from
    // the next step on.
    m_spray.Update();
    if (over) {
        m_spray.Param().m_emit_continuously = false;
        m_glow_size = 0.0f;
    } else {
        // A linear fade shared by the glow, the spray speed and the spray width. With a duration
        // of 40 it is 0.975 after the first step and 0.5 after the twentieth.
        const float g = 1.0f - static_cast<float>(m_step) / static_cast<float>(m_duration);
        m_glow_size = g * m_glow_size_start;
        m_spray.Param().m_speed_min = m_spray.Param().m_speed_max = g * m_spray_speed_start;
        m_spray.Param().m_width_min = m_spray.Param().m_width_max = g * m_spray_width_start;
    }
    const float half = m_glow_size > 0.0f ? m_glow_size : 0.01f;
    tpk::mt::Box box{m_hit_point, {half, half, half, 1.0f}};
    // The box is rebuilt around the hit point every step and then widened by the live particles,
    // so it can shrink again as they die.
    bullet_effects::MergeLiveBox(box, m_spray);
    m_box_centre = box.centre;
    m_box_half_extents = {box.extent.x, box.extent.y, box.extent.z, 0.0f};
}

void HomingLaserHit01::SafeUpdate() {
    m_spray.UpdateBounds();
    // Render reads this copy and not m_glow_size, which Update changes.
    m_draw_glow_size = m_glow_size;
    if (Library()) SetMatrix(BulletWorldBox(tpk::mt::kIdentityMatrix, m_box_centre, m_box_half_extents));
}

void HomingLaserHit01::Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                              const xgs::umbra::RenderSetting&) {
    if (phase != xgs::umbra::kPhaseTranslucent) return;
    m_spray.Draw(context, tpk::mt::kIdentityMatrix);
    // A glow without a positive size is not drawn, but the spray above still is.
    if (!(m_draw_glow_size > 0.0f)) return;
    xgl::ren::DrawUtility::SetStates(0, 1, 0);
    m_texture.Bind(context);
    DrawBulletHead(context, m_hit_point, m_glow_color, m_draw_glow_size);
}

HomingLaserHit01* xgs::game::System::CreateHomingLaserHit01(SceneObject::InitParamBase& param) {
    // The cast is unchecked, so param must really be a HomingLaserHit01::InitParam.
    return CreateTyped<HomingLaserHit01>(static_cast<HomingLaserHit01::InitParam&>(param));
}
