// LaserBullet02 (plain, chasing and sticking beams) and LaserBullet03 (the
// bouncing laser): their steps, placement and draw.
#include "game/bullets/LaserBullet02.h"

#include <algorithm>
#include <cmath>

#include "audio_media/sound/SePreset.h"
#include "framework/scene/FrameLightList.h"
#include "framework/scene/System.h"
#include "game/bullets/BulletDraw.h"
#include "game/bullets/BulletEffects.h"
#include "game/bullets/CustomParameter.h"
#include "game/effects/EffectGenUtil.h"
#include "game/effects/ImpactEffects.h"
#include "graphics/deferred/DrawUtility.h"

using tpk::mt::Matrix;
using tpk::mt::Vector;

namespace {

// A plain beam whose explosion value is no larger than this counts as having no blast and gives
// sparks and a glow instead.
constexpr float kLaser2NoBlast = 1e-6f;
// Life in steps of the sparks and glows. Their shrink rates are divided by it, so changing it
// keeps the final sizes the same.
constexpr uint32_t kLaser2Life = 30;
// Compared with a squared length, so it stands for a beam 0.01 units long.
constexpr float kLaser2LeastLitSq = 0.0001f;

// The box spanning the points, widened by `margin` on every side.
struct Laser2Span {
    float lo[3] = {0.0f, 0.0f, 0.0f}, hi[3] = {0.0f, 0.0f, 0.0f};
    // While this is false the zeros in the limits mean nothing. The first point replaces them, so
    // the world origin does not get into the box.
    bool any = false;
    void Take(const Vector& p) {
        const float v[3] = {p.x, p.y, p.z};
        for (int i = 0; i < 3; ++i) {
            lo[i] = any ? std::min(lo[i], v[i]) : v[i];
            hi[i] = any ? std::max(hi[i], v[i]) : v[i];
        }
        any = true;
    }
    // The margin goes on the half extents. Points at 0 and 4 with a margin of 1 give centre 2 and
    // extent 3, so the box runs from -1 to 5. A single point gives a cube around it.
    Matrix Box(float margin) const {
        tpk::mt::Box box;
        box.centre = {(lo[0] + hi[0]) * 0.5f, (lo[1] + hi[1]) * 0.5f, (lo[2] + hi[2]) * 0.5f, 1.0f};
        box.extent = {(hi[0] - lo[0]) * 0.5f + margin, (hi[1] - lo[1]) * 0.5f + margin,
                      (hi[2] - lo[2]) * 0.5f + margin, 1.0f};
        return effects::BoxMatrix(box);
    }
};

void Laser2Color(float (&out)[4], const Vector& c) {
    out[0] = c.x;
    out[1] = c.y;
    out[2] = c.z;
    out[3] = c.w;
}

// 1 - step / life; 0 when there is no life to fade over.
float Laser2Fade(int32_t step, int32_t life) {
    // Nothing here clamps the result. Both shots stop counting once the step reaches the life, so
    // the lowest value they get is 0. Step 15 of 30 gives 0.5.
    if (life <= 0) return 0.0f;
    return 1.0f - static_cast<float>(step) / static_cast<float>(life);
}

// Sets w to 1, whatever the source row or position carried there.
Vector Laser2Point(const Vector& v) { return {v.x, v.y, v.z, 1.0f}; }

}  // namespace

// ---- the beam ----

LaserBullet02::LaserBullet02(InitParam& param) : BulletBase(param, true) {
    EnableUpdates(UpdateFlags::SafeUpdate | UpdateFlags::Update);
    const CustomParameter custom(param.m_custom_parameter, "LaserBullet02");
    m_mode = custom.Int(0);
    m_texture.Setup(BulletEffectTexture(u"Particle3_k.dds"), nullptr);
    // Both ends begin at the launch point. The tail moves only in the chasing mode; in the others
    // the beam stays anchored here and grows as the head flies.
    m_tail = m_head = Laser2Point(GetWorld().GetRow(3));

    BulletControl::InitParam& own = m_control.m_param;
    // A sticking shot needs both the damage flag and the contact mode, set before the collision
    // shape is created.
    if (m_mode == kSticking) {
        m_control.m_damage_info.flags |= kStickFlag;
        m_control.m_contact_mode = BulletControl::kContactStick;
    }
    // Halves the adjustment before it enters the radius. With a size of 0.4 and an adjust of 1 the
    // shot collides with radius 0.2, while the beam is drawn with a starting half width of 0.4.
    own.m_hit_size_adjust *= 0.5f;
    m_control.m_hit_radius = own.m_size * own.m_hit_size_adjust;
    m_control.CreateCollisionShape();

    const float size = own.m_size;
    LineParticleEmitterCore::InitParam sparks;
    // The chasing mode emits sparks again in each step after a strike, the other modes just at the
    // strike itself, so it is given the larger count.
    sparks.m_initial_count = m_mode == kChasing ? 120 : 40;
    sparks.m_life_min = sparks.m_life_max = kLaser2Life;
    sparks.m_blend_mode = 2;
    sparks.m_cone_angle_min = 0.0f;
    sparks.m_cone_angle_max = 0.5f;
    sparks.m_speed_min = size;
    sparks.m_speed_max = size * 2.0f;
    sparks.m_width_min = sparks.m_width_max = size * 0.2f;
    // Takes off four fifths of the width over the life. For a size of 1 the sparks go from 0.2 to
    // 0.04 in 30 steps.
    sparks.m_width_growth = -(size * 0.2f * 0.8f / static_cast<float>(kLaser2Life));
    sparks.m_color_start = sparks.m_color_end = own.m_color;
    sparks.m_texture_name = u"Particle3_k.dds";
    sparks.m_texture = BulletEffectTexture(sparks.m_texture_name);
    m_sparks.Setup(sparks, tpk::mt::kIdentityMatrix);

    ParticleEmitterCore::InitParam glows;
    glows.m_initial_count = 1;
    glows.m_life_min = glows.m_life_max = kLaser2Life;
    glows.m_blend_mode = 2;
    glows.m_cone_angle_min = 0.0f;
    glows.m_cone_angle_max = 0.5f;
    glows.m_speed_min = 0.0f;
    glows.m_size_min = glows.m_size_max = size * 1.5f;
    // The same four-fifths shrink for the glow: for a size of 1 it goes from 1.5 to 0.3, losing
    // 0.04 per step.
    glows.m_size_growth = -(size * 1.5f * 0.8f / static_cast<float>(kLaser2Life));
    glows.m_color_start_a = glows.m_color_end = own.m_color;
    glows.m_texture_name = u"Particle1_k.dds";
    glows.m_texture = BulletEffectTexture(glows.m_texture_name);
    m_glows.Setup(glows, tpk::mt::kIdentityMatrix);

    // Gives Render a beam of zero length until the first SafeUpdate, which it skips both for the
    // light and for the strip.
    m_draw_tail = m_tail;
    m_draw_head = m_head;
    Laser2Span span;
    span.Take(m_head);
    // Drawn in the light phase (its line light) and the translucent one.
    PlaceEffectOcclusion(*this, span.Box(size), kOpaqueBit | kTranslucentBit);
}

LaserBullet02::~LaserBullet02() { m_texture.Release(); }

void LaserBullet02::Strike(const BulletContact& contact) {
    // The flag and the strike position outlast this call: the chasing mode emits from that point
    // in later steps, and the sticking mode explodes there at the end of its life.
    m_struck = true;
    m_strike_point = contact.m_point;
    m_strike_normal = contact.m_normal;
    m_control.m_fuse = 1;
    const float blast = m_control.m_param.m_explosion;
    // Only the plain mode explodes on contact, and then without sparks or a glow. A blast of 10
    // gives an effect scale of 2.
    if (m_mode == kPlain && blast > kLaser2NoBlast) {
        if (EffectGenUtil* util = EffectGenUtil::GetInstance())
            util->SpawnExplosion(m_strike_point, m_strike_normal, blast / 5.0f, 1.0f);
        return;
    }
    // The chasing mode emits nothing here because Update does so in every step once the strike is
    // recorded, this one included.
    if (m_mode == kChasing) return;
    m_sparks.GetCore().Emit(m_strike_point, m_strike_normal, kStrikeSparks);
    m_glows.GetCore().Emit(m_strike_point, m_strike_normal, 1);
}

void LaserBullet02::Update(const xgs::game::UpdateContext&) {
    // The controller moves first, then its contacts are read and the head takes the new position,
    // so the strike and the beam's end belong to the same step.
    m_control.Update();
    SetWorld(bullet_effects::AxesWorld(m_control));
    if (!m_control.m_contacts.Empty()) Strike(m_control.m_contacts[0]);
    m_head = Laser2Point(m_control.m_position);

    if (m_mode == kChasing) {
        const Vector& velocity = m_control.m_velocity;
        // Turns units per second into units per step at 60 steps a second: a speed of 120 moves
        // the tail by 2.
        const Vector v{velocity.x / 60.0f, velocity.y / 60.0f, velocity.z / 60.0f, 0.0f};
        // The tail follows at the kSlowTail share of the velocity, so the beam's length changes
        // until it counts as long. From then on the tail keeps pace with the shot.
        const float k = m_long ? 1.0f : kSlowTail;
        m_tail = {m_tail.x + v.x * k, m_tail.y + v.y * k, m_tail.z + v.z * k, 1.0f};
        const Vector gap = tpk::mt::Vec3Sub(m_head, m_tail);
        // The tail has passed the head: the travelling light is spent.
        if (tpk::mt::Vec3Dot(gap, v) < 0.0f) Remove();
        // Measured after the tail has moved, so the full speed applies from the next step. The
        // flag is not cleared, and the tail does not slow down again when the head stops and the
        // gap closes.
        if (tpk::mt::Vec3Length(gap) > kLongSteps * tpk::mt::Vec3Length(v)) m_long = true;
        // Sparks and a glow are renewed at the recorded strike point in each step while the rest
        // of the beam runs in.
        if (m_struck) {
            m_sparks.GetCore().Emit(m_strike_point, m_strike_normal, kChaseSparks);
            m_glows.GetCore().Emit(m_strike_point, m_strike_normal, 1);
        }
    }

    // Tested before the counter goes up: with a life of 30 the thirty-first update removes the
    // shot.
    if (m_step >= m_control.m_param.m_alive_time) {
        // A sticking shot holds its explosion and hit sound until its life is over, and one that
        // struck nothing ends silently. The blast points straight up whatever the surface was. An
        // explosion value of 35 gives a scale of 0.5.
        if (m_mode == kSticking && m_struck) {
            const float at[4] = {m_strike_point.x, m_strike_point.y, m_strike_point.z, 1.0f};
            audio::SePreset::PlayAt(&m_control.m_param.m_hit_se, at, nullptr);
            if (EffectGenUtil* util = EffectGenUtil::GetInstance())
                util->SpawnLargeExplosion(m_strike_point, {0.0f, 1.0f, 0.0f, 0.0f},
                                          m_control.m_param.m_explosion / 70.0f, 1.0f);
        }
        Remove();
        return;
    }
    m_sparks.GetCore().Update();
    m_glows.GetCore().Update();
    ++m_step;
}

void LaserBullet02::SafeUpdate() {
    Laser2Span span;
    // Two points are enough because the beam is straight. The margin is the full size, so the box
    // does not narrow as the beam fades.
    span.Take(m_tail);
    span.Take(m_head);
    if (Library()) SetMatrix(span.Box(m_control.m_param.m_size));
    m_draw_tail = m_tail;
    m_draw_head = m_head;
    m_fade = Laser2Fade(m_step, m_control.m_param.m_alive_time);
    // Strike points are world coordinates, so the emitters keep an identity matrix instead of
    // following the shot.
    m_sparks.SetMatrix(tpk::mt::kIdentityMatrix);
    m_glows.SetMatrix(tpk::mt::kIdentityMatrix);
}

void LaserBullet02::AppendLineLight(xgs::game::FrameLightList& lights) const {
    // Compares squared lengths, which saves a square root. A beam that is too short adds no light.
    if (tpk::mt::Vec3LengthSq(tpk::mt::Vec3Sub(m_draw_head, m_draw_tail)) < kLaser2LeastLitSq) return;
    xgs::game::LineLight light;
    light.start = m_draw_tail;
    light.end = m_draw_head;
    light.colour = m_control.m_param.m_color;
    // The light narrows together with the beam: size 0.2 at a fade of 0.5 gives a radius of 0.5.
    // The colour itself does not fade.
    light.radius = m_control.m_param.m_size * m_fade * 5.0f;
    lights.AddLineLight(light);
}

void LaserBullet02::Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                           const xgs::umbra::RenderSetting& setting) {
    if (phase == xgs::umbra::kPhaseOpaque) {
        // The light list may be null, in which case the phase does nothing.
        if (setting.lightList) AppendLineLight(*setting.lightList);
        return;
    }
    if (phase != xgs::umbra::kPhaseTranslucent) return;
    // A beam without length has no direction to build a strip along. The negated comparison also
    // turns away a length that is not a number.
    if (!(tpk::mt::Vec3Length(tpk::mt::Vec3Sub(m_draw_head, m_draw_tail)) > 0.0f)) return;
    xgl::ren::LinePoint beam[2] = {};
    const Vector* ends[2] = {&m_draw_tail, &m_draw_head};
    for (int i = 0; i < 2; ++i) {
        beam[i].position[0] = ends[i]->x;
        beam[i].position[1] = ends[i]->y;
        beam[i].position[2] = ends[i]->z;
        Laser2Color(beam[i].color, m_control.m_param.m_color);
        // Both ends use the same v, so the whole beam samples the middle of the texture and does
        // not stretch it, however long it gets.
        beam[i].v = 0.5f;
        beam[i].halfWidth = m_control.m_param.m_size * m_fade;
    }
    m_texture.Bind(context);
    xgl::ren::DrawUtility::SetStates(0, 2, 2);
    xgl::ren::DrawUtility::DrawLineStrip(context, tpk::mt::kIdentityMatrix, beam, 2, false);
}

// ---- the bouncing laser ----

LaserBullet03::LaserBullet03(InitParam& param) : BulletBase(param, true) {
    EnableUpdates(UpdateFlags::SafeUpdate | UpdateFlags::Update);
    const CustomParameter custom(param.m_custom_parameter, "LaserBullet03");
    m_mode = custom.Int(0);
    m_spark_factor = custom.Float(1);
    m_texture.Setup(BulletEffectTexture(u"Particle3_k.dds"), nullptr);
    BulletControl::InitParam& own = m_control.m_param;
    // The shot outlives its alive time by four steps, and the fade runs over the longer time: 60
    // becomes 64.
    m_lifetime = own.m_alive_time + 4;
    m_head = Laser2Point(GetWorld().GetRow(3));

    m_control.m_contact_mode = BulletControl::kContactBounceAll;
    // The bounce mode and the halved hit size are set before the collision shape is created.
    own.m_hit_size_adjust *= 0.5f;
    m_control.m_hit_radius = own.m_size * own.m_hit_size_adjust;
    m_control.CreateCollisionShape();
    m_control.m_batched = 0;
    m_control.m_touch_damage = 1;

    // The path starts at the launch point, marked as no bounce so that it draws no spark. A path
    // of one point has no segment, so nothing is drawn before the first SafeUpdate.
    m_path.push_back({m_head, 0});
    m_draw_path = m_path;
    m_draw_color = own.m_color;
    m_draw_size = own.m_size;
    Laser2Span span;
    span.Take(m_head);
    // Only the translucent bit, since this shot adds no line light of its own.
    PlaceEffectOcclusion(*this, span.Box(own.m_size), kTranslucentBit);
}

LaserBullet03::~LaserBullet03() { m_texture.Release(); }

void LaserBullet03::Update(const xgs::game::UpdateContext&) {
    m_control.Update();
    SetWorld(bullet_effects::AxesWorld(m_control));
    if (!m_control.m_contacts.Empty()) {
        const BulletContact& contact = m_control.m_contacts[0];
        // Once the path is full the shot still bounces and flashes, but no more corners are kept.
        // The drawn beam then runs straight from the last stored corner to the head.
        if (m_path.size() < kMostPathPoints) m_path.push_back({Laser2Point(contact.m_point), 1});
        if (EffectGenUtil* util = EffectGenUtil::GetInstance())
            util->SpawnLightFlash(contact.m_point, m_control.m_param.m_color, m_control.m_param.m_size * 2.0f, 1);
    }
    m_head = Laser2Point(m_control.m_position);
    // Tested before the counter goes up, so with a lifetime of 64 the sixty-fifth update removes
    // the shot.
    if (m_step >= m_lifetime) {
        Remove();
        return;
    }
    ++m_step;
}

void LaserBullet03::SafeUpdate() {
    Laser2Span span;
    // The box must hold each corner as well as the head, since the bent path can reach far outside
    // the line between its ends.
    for (const PathPoint& p : m_path) span.Take(p.position);
    span.Take(m_head);
    const float size = m_control.m_param.m_size;
    if (Library()) SetMatrix(span.Box(size));
    m_draw_path = m_path;
    // The head is added only to the copy. In m_path it would leave a false corner behind in each
    // step. It is marked as no bounce, so it gets no spark.
    m_draw_path.push_back({m_head, 0});
    m_fade = Laser2Fade(m_step, m_lifetime);
    m_draw_color = m_control.m_param.m_color;
    m_draw_size = size;
}

void LaserBullet03::BuildSegments(std::vector<xgl::ren::LinePoint>& out) const {
    out.clear();
    // Each segment is written as its own pair of points, so inner corners appear twice: a path of
    // 4 points gives 3 segments and 6 line points. Starting at 1 keeps i - 1 from wrapping and
    // leaves an empty or one-point path without output.
    for (size_t i = 1; i < m_draw_path.size(); ++i) {
        for (size_t k = i - 1; k <= i; ++k) {
            xgl::ren::LinePoint p = {};
            p.position[0] = m_draw_path[k].position.x;
            p.position[1] = m_draw_path[k].position.y;
            p.position[2] = m_draw_path[k].position.z;
            Laser2Color(p.color, m_draw_color);
            p.v = 0.5f;
            p.halfWidth = m_draw_size * m_fade;
            out.push_back(p);
        }
    }
}

void LaserBullet03::BuildSparks(std::vector<xgl::ren::ParticleRecord>& out) const {
    out.clear();
    for (const PathPoint& point : m_draw_path) {
        // Launch point and head are skipped here, leaving one spark for each stored bounce.
        if (!point.bounce) continue;
        xgl::ren::ParticleRecord r = {};
        r.position[0] = point.position.x;
        r.position[1] = point.position.y;
        r.position[2] = point.position.z;
        Laser2Color(r.color, m_draw_color);
        r.angle = 0.0f;
        // Sparks shrink with the beam. A size of 0.4 at a fade of 0.5 with a factor of 3 gives
        // 0.6.
        r.size = m_draw_size * m_fade * m_spark_factor;
        out.push_back(r);
    }
}

void LaserBullet03::Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                           const xgs::umbra::RenderSetting&) {
    // Once a frame, with the other translucent effects.
    if (phase != xgs::umbra::kPhaseTranslucent) return;
    std::vector<xgl::ren::LinePoint> segments;
    std::vector<xgl::ren::ParticleRecord> sparks;
    BuildSegments(segments);
    BuildSparks(sparks);
    m_texture.Bind(context);
    xgl::ren::DrawUtility::SetStates(0, 2, 2);
    // A batch is always an even number of points, so no segment's pair is split between two draws.
    // The last batch takes what is left, and with no segments nothing is drawn.
    for (size_t i = 0; i < segments.size(); i += 2 * kBatch) {
        const size_t n = std::min<size_t>(2 * kBatch, segments.size() - i);
        xgl::ren::DrawUtility::DrawRibbon(context, tpk::mt::kIdentityMatrix, &segments[i], static_cast<uint32_t>(n),
                                          false);
    }
    // Sparks take one record each, so this loop steps by kBatch and not by twice that.
    for (size_t i = 0; i < sparks.size(); i += kBatch) {
        const size_t n = std::min<size_t>(kBatch, sparks.size() - i);
        xgl::ren::DrawUtility::DrawBillboards(context, tpk::mt::kIdentityMatrix, &sparks[i], static_cast<uint32_t>(n), 1);
    }
}

// The start matrix is passed apart from the parameters. The cast is unchecked, so the caller must
// pass a LaserBullet02::InitParam.
LaserBullet02* xgs::game::System::CreateLaserBullet02(const tpk::mt::Matrix* world, SceneObject::InitParamBase& param) {
    return CreateTyped<LaserBullet02>(world, static_cast<LaserBullet02::InitParam&>(param));
}
