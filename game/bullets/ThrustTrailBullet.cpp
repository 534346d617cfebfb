/*
 * Turns the flight controller's state into what is seen of the bullet. SetupTrails fills both
 * emitters and the occlusion box; from then on the derived kinds call the protected helpers in
 * their own step to place the bullet, move the trails and end it. SafeUpdate copies position and
 * engine state into the m_draw_ fields and rebuilds the visibility box around body, trails and
 * light. Render takes the moving state from those copies.
 */
#include "game/bullets/ThrustTrailBullet.h"

#include <algorithm>
#include <cmath>

#include "game/bullets/BulletDraw.h"
#include "game/effects/EffectGenUtil.h"
#include "game/effects/EmitterRender.h"
#include "graphics/deferred/DeferredRenderSystem.h"
#include "graphics/deferred/DrawUtility.h"

using tpk::mt::Matrix;
using tpk::mt::Vector;

namespace {

// Backward direction of the bullet: a Z axis of (0, 0, 1) gives (0, 0, -1), the way the trail
// points leave.
Vector TrailTail(const Vector& z) { return {-z.x, -z.y, -z.z, 1.0f}; }

Vector TrailPoint(const Vector& v) { return {v.x, v.y, v.z, 1.0f}; }

// Widens `lo`/`hi` by a box of half sizes `half` around `c`.
void WidenTrailBox(Vector& lo, Vector& hi, const Vector& c, float hx, float hy, float hz) {
    // The box only grows: with lo.x = hi.x = 10, a box at 12 with half size 3 gives lo.x 9 and
    // hi.x 15.
    lo = {std::min(lo.x, c.x - hx), std::min(lo.y, c.y - hy), std::min(lo.z, c.z - hz), 1.0f};
    hi = {std::max(hi.x, c.x + hx), std::max(hi.y, c.y + hy), std::max(hi.z, c.z + hz), 1.0f};
}

}  // namespace

ThrustTrailBullet::ThrustTrailBullet(InitParam& param) : BulletBase(param, true) {
    EnableUpdates(UpdateFlags::SafeUpdate | UpdateFlags::Update);
}

ThrustTrailBullet::~ThrustTrailBullet() { m_glow.Release(); }

void ThrustTrailBullet::SetupTrails(const TrailLook& look, float scale, uint32_t bits) {
    m_glow.Setup(BulletEffectTexture(u"Particle3_k.dds"), nullptr);
    const Vector at = TrailPoint(m_control.m_position);
    const Vector back = TrailTail(m_control.m_axis_z);

    LineStripEmitterCore::InitParam flame;
    flame.m_initial_count = look.flameCount;
    flame.m_life_min = look.flameLifeMin;
    flame.m_life_max = look.flameLifeMax;
    flame.m_blend_mode = 2;
    flame.m_emit_continuously = true;
    flame.m_position = at;
    flame.m_direction = back;
    flame.m_width_mode = 1;
    // Equal limits and no growth keep the flame at one width: a look width of 2 gives 1
    // throughout.
    flame.m_width_min = flame.m_width_max = look.width * 0.5f;
    flame.m_width_growth = 0.0f;
    flame.m_color_start = flame.m_color_end = look.flameColor;
    flame.m_fade_first_point = true;
    flame.m_texture = m_glow.Texture();
    flame.m_tex_coord_mode = 0;
    flame.m_tex_coord_last = 0.5f;
    flame.m_tex_coord_step = 0.0f;
    m_flame.Setup(flame);

    const Vector& c = look.smokeColor;
    LineStripEmitterCore::InitParam smoke;
    smoke.m_initial_count = std::max(look.smokeCount, 0);
    smoke.m_life_min = ScaledBulletCount(look.smokeCount, 0.9f);
    smoke.m_life_max = ScaledBulletCount(look.smokeCount, 1.1f);
    smoke.m_blend_mode = 1;
    // A count of 0 keeps the smoke emitter silent, so EndWhenSpent then waits for the flame alone.
    smoke.m_emit_continuously = look.smokeCount != 0;
    smoke.m_position = at;
    smoke.m_direction = back;
    smoke.m_cone_angle_min = 0.0f;
    smoke.m_cone_angle_max = 0.2f;
    smoke.m_speed_min = look.smokeSpeed * 0.08f;
    smoke.m_speed_max = look.smokeSpeed * 0.1f;
    smoke.m_width_min = look.width * 0.05f;
    smoke.m_width_max = look.width * 0.5f;
    smoke.m_width_growth = 0.01f;
    smoke.m_color_start = c;
    // Only alpha changes towards the end, so the smoke thins out without shifting its hue.
    smoke.m_color_end = {c.x, c.y, c.z, 0.0f};
    smoke.m_fade_first_point = smoke.m_fade_last_point = true;
    smoke.m_texture = BulletEffectTexture(u"噴射煙_01.dds");
    smoke.m_tex_coord_mode = 0;
    smoke.m_tex_coord_last = 0.5f;
    smoke.m_tex_coord_step = 0.3f;
    m_smoke.Setup(smoke);

    m_draw_position = at;
    Matrix box = GetWorld();
    // Only the three axis rows are scaled. The translation row stays, so the box grows around the
    // bullet instead of moving away from it.
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) box.m[r][k] *= scale;
    PlaceEffectOcclusion(*this, box, bits);
}

void ThrustTrailBullet::FollowControl() {
    Matrix world = tpk::mt::kIdentityMatrix;
    world.SetRow(0, m_control.m_axis_x);
    world.SetRow(1, m_control.m_axis_y);
    world.SetRow(2, m_control.m_axis_z);
    world.SetRow(3, TrailPoint(m_control.m_position));
    SetWorld(world);
}

// The two sizes use different divisors: an explosion value of 140 gives a large one of size 2, a
// value of 10 a small one of size 2. The large one rises along world up, the small one along the
// surface normal.
void ThrustTrailBullet::ShowContactExplosion(bool large) {
    if (m_control.m_contacts.Empty()) return;
    EffectGenUtil* util = EffectGenUtil::GetInstance();
    if (!util) return;
    const BulletContact& first = m_control.m_contacts[0];
    const float explosion = m_control.m_param.m_explosion;
    if (large)
        util->SpawnLargeExplosion(first.m_point, {0.0f, 1.0f, 0.0f, 1.0f}, explosion / 70.0f, 1.0f);
    else
        util->SpawnExplosion(first.m_point, first.m_normal, explosion / 5.0f, 1.0f);
}

// Stopping the emission does not empty the trails; their remaining points age in FollowTrails. A
// caller that gets false must therefore go on stepping the trails, or the bullet never ends.
bool ThrustTrailBullet::EndWhenSpent() {
    if (!m_control.m_finished) return false;
    m_flame.Param().m_emit_continuously = false;
    m_smoke.Param().m_emit_continuously = false;
    if (m_flame.RingCount() != 0 || m_smoke.RingCount() != 0) return false;
    Remove();
    return true;
}

void ThrustTrailBullet::FollowTrails() {
    const Vector at = TrailPoint(m_control.m_position);
    const Vector back = TrailTail(m_control.m_axis_z);
    for (LineStripEmitterCore* trail : {&m_flame, &m_smoke}) {
        // Position and direction are set before Update, so the trail steps with the tail of this
        // step and not the last one.
        trail->Param().m_position = at;
        trail->Param().m_direction = back;
        trail->Update();
    }
}

void ThrustTrailBullet::SafeUpdate() {
    // The bounds are refreshed first because GetBoundsMatrix reads them further down.
    m_flame.UpdateBounds();
    m_smoke.UpdateBounds();
    m_draw_position = TrailPoint(m_control.m_position);
    m_draw_burning = Burning() ? 1 : 0;
    if (!Library()) return;
    // Starting from the bullet's position, not from zero, keeps the world origin out of the box.
    Vector lo = m_draw_position, hi = m_draw_position;
    WidenTrailBox(lo, hi, m_draw_position, m_body_half, m_body_half, m_body_half);
    for (const LineStripEmitterCore* trail : {&m_flame, &m_smoke}) {
        if (trail->RingCount() == 0) continue;
        Matrix b;
        trail->GetBoundsMatrix(b, tpk::mt::kIdentityMatrix);
        // With the identity as parent, row 3 is the centre of the trail's bounds and the diagonal
        // holds its half sizes.
        WidenTrailBox(lo, hi, b.GetRow(3), std::fabs(b.m[0][0]), std::fabs(b.m[1][1]), std::fabs(b.m[2][2]));
    }
    // The light reaches beyond the body. Without its radius in the box, the bullet could be culled
    // while its light still falls on visible surfaces.
    if (m_draw_burning) WidenTrailBox(lo, hi, m_draw_position, m_light_radius, m_light_radius, m_light_radius);
    Matrix box = tpk::mt::kIdentityMatrix;
    // Half extents go on the diagonal and the midpoint in row 3: lo.x 9 and hi.x 15 give 3 and 12.
    box.SetRow(0, {(hi.x - lo.x) * 0.5f, 0.0f, 0.0f, 0.0f});
    box.SetRow(1, {0.0f, (hi.y - lo.y) * 0.5f, 0.0f, 0.0f});
    box.SetRow(2, {0.0f, 0.0f, (hi.z - lo.z) * 0.5f, 0.0f});
    box.SetRow(3, {(lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, (lo.z + hi.z) * 0.5f, 1.0f});
    SetMatrix(box);
}

void ThrustTrailBullet::Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                               const xgs::umbra::RenderSetting&) {
    if (phase == xgs::umbra::kPhaseOpaque) {
        if (m_draw_burning)
            xgl::ren::DeferredRenderSystem::internal_imdAddPointLight(m_draw_position, m_light_radius, m_light_color,
                                                                      0);
        return;
    }
    if (phase != xgs::umbra::kPhaseTranslucent) return;
    // The trails are drawn whether or not the engine burns, so they can fade out after the head
    // and light are gone.
    m_smoke.Draw(context, tpk::mt::kIdentityMatrix);
    m_flame.Draw(context, tpk::mt::kIdentityMatrix);
    if (!m_draw_burning) return;
    xgl::ren::DrawUtility::SetStates(0, 2, 2);
    m_glow.Bind(context);
    DrawBulletHead(context, m_draw_position, m_head_color, m_head_size);
}
