// LaserBullet01 and LaserBulletHit01: the shot's fading beam, its line
// light and its hits; the hit's glow and spark strips.
#include "game/bullets/LaserBullet01.h"

#include <algorithm>
#include <cmath>

#include "base/text/DebugPrint.h"
#include "framework/app/GlobalRandom.h"
#include "framework/scene/FrameLightList.h"
#include "framework/scene/System.h"
#include "game/bullets/BulletDraw.h"
#include "game/bullets/BulletEffects.h"
#include "game/bullets/CustomParameter.h"
#include "game/effects/EffectGenUtil.h"
#include "game/effects/EmitterRender.h"
#include "graphics/deferred/DrawUtility.h"

using tpk::mt::Vector;

namespace {

// The shot's point is this part of "AmmoSize".
constexpr float kLaserPointScale = 0.125f;
// A hit effect needs a camera seeing kLaserViewSizes reduced sizes around
// the hit, within kLaserFarRadii of those radii.
constexpr float kLaserViewSizes = 50.0f;
constexpr float kLaserFarRadii = 140.0f;

// Multiplies all four components, so alpha is tinted along with the colour.
Vector LaserTint(const Vector& a, const Vector& b) { return {a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w}; }

// The scale reaches alpha as well as red, green and blue: a factor of 2 doubles all four values.
void LaserColor(float (&out)[4], const Vector& c, float scale) {
    out[0] = c.x * scale;
    out[1] = c.y * scale;
    out[2] = c.z * scale;
    out[3] = c.w * scale;
}

// A count from a parameter file held to [0, most], with a trace line when
// it was out of range.
int32_t LaserHeldCount(int32_t value, int32_t most, const char16_t* what) {
    // Both ends are allowed. The constructor casts the strip count to unsigned and sizes arrays
    // from both counts, so a negative value has to be stopped here: -1 would otherwise turn into
    // about four billion strips. With a limit of 256, 300 points become 256.
    if (value >= 0 && value <= most) return value;
    tpk::DebugPrint(u"LaserBulletHit01( %ls %d out of 0..%d )\n", what, value, most);
    return value < 0 ? 0 : most;
}

}  // namespace

// ---- the shot ----

LaserBullet01::LaserBullet01(InitParam& param) : BulletBase(param, true) {
    EnableUpdates(UpdateFlags::SafeUpdate | UpdateFlags::Update);
    m_texture.Setup(BulletEffectTexture(u"マズルフラッシュ01.dds"), nullptr);
    BulletControl::InitParam& own = m_control.m_param;
    // The full size has to be taken here, before m_size is cut to an eighth below. The beam, the
    // hit effect and the flash are all sized from this width, and only the flying point uses the
    // reduced size.
    m_width_start = m_width = own.m_size;
    const Vector launch = GetWorld().GetRow(3);
    // The start position stays at the muzzle for the whole flight, while the last position follows
    // the point. Their distance is the beam's length, so it begins at 0.
    m_start_position = m_last_position = {launch.x, launch.y, launch.z, 1.0f};
    m_length = 0.0f;
    m_step = 0;
    m_dying = false;

    // With an "AmmoSize" of 0.8 the point's size is 0.1, and with a hit size adjust of 1 so is its
    // hit radius. The radius is set before the shape is created. React also measures its view
    // distances in this reduced size.
    own.m_size *= kLaserPointScale;
    m_control.m_hit_radius = own.m_size * own.m_hit_size_adjust;
    m_control.CreateCollisionShape();

    const CustomParameter custom(param.m_custom_parameter, "LaserBullet01");
    LaserBulletHit01::InitParam& hit = m_hit_template;
    // The node's colours are factors on the shot's own colour, so a factor of 1 in every component
    // keeps "AmmoColor" as it is.
    hit.m_effect_color = LaserTint(custom.Vector(0), own.m_color);
    m_flash_color = LaserTint(custom.Vector(1), own.m_color);
    hit.m_effect_size = custom.Float(2) * m_width_start;
    m_flash_size = custom.Float(3) * m_width_start;
    // Kept as read, because React tests for exactly 0. A negative duration passes that test and is
    // raised to one step by the hit's constructor.
    hit.m_duration = custom.Int(4);
    hit.m_strip_count = custom.Int(5);
    hit.m_cone_angle_min = custom.Float(6);
    hit.m_cone_angle_max = custom.Float(7);
    hit.m_segment_length = custom.Float(8) * m_width_start;
    hit.m_bend = custom.Float(9) * m_width_start;
    hit.m_strip_points = custom.Int(10);

    // A small box around the launch point stands in until SafeUpdate computes the real streak. The
    // draw copies are filled here too, but the draw length is still 0, so a Render before the
    // first SafeUpdate adds no light and draws no beam.
    m_bounds = BulletWorldBox(GetWorld(), {0.0f, 0.0f, 0.0f, 1.0f}, {0.05f, 0.05f, 0.05f, 0.0f});
    m_draw_world = GetWorld();
    m_draw_color = own.m_color;
    m_draw_width = m_width;
    m_draw_inner_width = m_width * 0.25f;
    // Drawn in the light phase (its line light) and the translucent one.
    PlaceEffectOcclusion(*this, m_bounds, kOpaqueBit | kTranslucentBit);
}

LaserBullet01::~LaserBullet01() { m_texture.Release(); }

void LaserBullet01::Update(const xgs::game::UpdateContext&) {
    // Just the first contact of a step gets an effect, however many the controller recorded.
    if (!m_control.m_contacts.Empty()) React(m_control.m_contacts[0]);
    m_control.Update();
    // This flag is set once and not cleared again, so the shot remembers that its point has
    // finished while the beam goes on thinning.
    if (m_control.m_finished) m_dying = true;
    // The width depends on the step count alone. With a life of 4 and a start width of 0.8,
    // successive updates give 0.8, 0.6, 0.4, 0.2 and 0. Past that the branch is skipped and the
    // width stays 0. Testing for a life of 0 or less first avoids the division by zero and makes
    // the cast to unsigned valid.
    const int32_t alive = m_control.m_param.m_alive_time;
    if (alive <= 0) {
        // No life to fade over: the beam is gone at once.
        m_width = 0.0f;
    } else if (m_step <= static_cast<uint32_t>(alive)) {
        m_width = std::max(0.0f, m_width_start - (static_cast<float>(m_step) / static_cast<float>(alive)) * m_width_start);
    }
    ++m_step;
    // Both conditions are needed. A finished point leaves its beam to fade, and a beam that has
    // faded out stays in the scene, invisible, while its point is still flying.
    if (m_width <= 0.0f && m_dying) {
        Remove();
        return;
    }
    // Taken after the controller's step, so the next SafeUpdate measures the beam up to where the
    // point is now.
    m_last_position = m_control.m_position;
}

void LaserBullet01::React(const BulletContact& contact) {
    // A duration of 0 turns off the light flash as well as the hit object, since both are made
    // further down.
    if (m_hit_template.m_duration == 0) return;
    xgs::game::System* system = xgs::game::System::GetInstance();
    if (!system) return;
    // For a reduced size of 0.1 the radius is 5, and a hit more than 700 units from the view gets
    // no effect. The flash depends on this same test.
    const float r = m_control.m_param.m_size * kLaserViewSizes;
    const xgs::game::ViewDistance view = system->QueryViewDistance(contact.m_point, r);
    if (!view.visible || view.distance > r * kLaserFarRadii) return;
    LaserBulletHit01::InitParam hit;
    // The template holds what the custom node gave. It has to be copied before the point, velocity
    // and normal are filled in, or the copy would overwrite them.
    static_cast<LaserBulletHit01::InitParam&>(hit) = m_hit_template;
    hit.m_hit_point = contact.m_point;
    hit.m_incoming = m_control.m_velocity;
    hit.m_normal = contact.m_normal;
    system->CreateLaserBulletHit01(hit);
    if (EffectGenUtil* util = EffectGenUtil::GetInstance())
        util->SpawnLightFlash(contact.m_point, m_flash_color, m_flash_size, m_hit_template.m_duration);
}

void LaserBullet01::SafeUpdate() {
    m_direction = m_control.m_velocity;
    const tpk::mt::Matrix world = bullet_effects::FlightWorld(m_control);
    SetWorld(world);
    // This is the straight distance from the muzzle, not the length of the path flown.
    m_length = tpk::mt::Vec3Length(tpk::mt::Vec3Sub(m_last_position, m_start_position));
    m_draw_width = m_width;
    // The box is given the starting width, not the faded one, so it does not shrink as the beam
    // thins.
    m_bounds = StreakWorldBox(world, m_width_start, m_length);
    if (Library()) SetMatrix(m_bounds);
    m_draw_world = world;
    m_draw_length = m_length;
    m_draw_inner_width = m_width * 0.25f;
    m_draw_color = m_control.m_param.m_color;
}

void LaserBullet01::BuildBeam(xgl::ren::LinePoint (&outer)[kBeamPoints],
                              xgl::ren::LinePoint (&inner)[kBeamPoints]) const {
    // The shot's origin is its point and the beam runs back along negative z. For a length of 10
    // the four positions are 0, -0.2, -9.8 and -10.2, so the tail reaches 0.2 units behind the
    // muzzle.
    const float z[kBeamPoints] = {0.0f, -0.2f, 0.2f - m_draw_length, -(m_draw_length + 0.2f)};
    // The two ends take nearly all of the texture and the long middle only v 0.5 to 0.4. The
    // rounded ends therefore keep their shape instead of stretching with the beam.
    static constexpr float kV[kBeamPoints] = {1.0f, 0.5f, 0.4f, 0.0f};
    for (int32_t i = 0; i < kBeamPoints; ++i) {
        outer[i] = {};
        outer[i].position[2] = z[i];
        outer[i].v = kV[i];
        // Copied before colour and width are set, so both strips share positions and texture
        // coordinates. The inner one then gets doubled colour at a quarter of the width, which
        // makes the bright core.
        inner[i] = outer[i];
        LaserColor(outer[i].color, m_draw_color, 1.0f);
        outer[i].halfWidth = m_draw_width;
        LaserColor(inner[i].color, m_draw_color, 2.0f);
        inner[i].halfWidth = m_draw_inner_width;
    }
}

// Works only from the values SafeUpdate copied, as Render calls it. A beam 0.2 wide gives a light
// radius of 1.
void LaserBullet01::AppendLineLight(xgs::game::FrameLightList& lights) const {
    if (m_draw_length < kLeastLitLength) return;
    xgs::game::LineLight light;
    light.start = m_draw_world.GetRow(3);
    const Vector z = m_draw_world.GetRow(2);
    // Steps back from the point along the world matrix's z row. That row must have unit length for
    // the light to end at the muzzle.
    light.end = {light.start.x - z.x * m_draw_length, light.start.y - z.y * m_draw_length,
                 light.start.z - z.z * m_draw_length, 1.0f};
    light.colour = m_draw_color;
    light.radius = m_draw_width * 5.0f;
    lights.AddLineLight(light);
}

void LaserBullet01::Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                           const xgs::umbra::RenderSetting& setting) {
    // The opaque phase only contributes the light and draws nothing. The light list may be null,
    // and then the light is left out.
    if (phase == xgs::umbra::kPhaseOpaque) {
        if (setting.lightList) AppendLineLight(*setting.lightList);
        return;
    }
    // Written as a negated comparison so that a length that is not a number is rejected along with
    // 0.
    if (phase != xgs::umbra::kPhaseTranslucent || !(m_draw_length > 0.0f)) return;
    m_texture.Bind(context);
    xgl::ren::DrawUtility::SetStates(0, 2, 2);
    xgl::ren::LinePoint outer[kBeamPoints], inner[kBeamPoints];
    BuildBeam(outer, inner);
    xgl::ren::DrawUtility::DrawLineStrip(context, m_draw_world, outer, kBeamPoints, false);
    xgl::ren::DrawUtility::DrawLineStrip(context, m_draw_world, inner, kBeamPoints, false);
}

// ---- the hit ----

void LaserBulletHit01::StripOffsets(const Vector& s, const Vector& bend, int32_t points, Vector* out) {
    // With no points nothing is written, so the output pointer is not touched and may come from an
    // empty array.
    if (points <= 0) return;
    out[0] = {0.0f, 0.0f, 0.0f, 1.0f};
    if (points == 1) return;
    out[1] = {s.x, s.y, s.z, 1.0f};
    // The bend grows by one share per segment, which curves the strip. For s = (1, 0, 0), bend =
    // (0, 1, 0) and five points the offsets are (0, 0, 0), (1, 0, 0), (2, 0, 0), (3, 1, 0) and (4,
    // 3, 0).
    for (int32_t j = 1; j + 1 < points; ++j) {
        const float k = static_cast<float>(j - 1);
        out[j + 1] = {out[j].x + s.x + k * bend.x, out[j].y + s.y + k * bend.y, out[j].z + s.z + k * bend.z, 1.0f};
    }
}

LaserBulletHit01::LaserBulletHit01(InitParam& param) : SceneObject(param), m_param(param) {
    EnableUpdates(UpdateFlags::SafeUpdate | UpdateFlags::Update);
    // A duration below one step would divide the fade by zero.
    m_duration = static_cast<uint32_t>(std::max<int32_t>(param.m_duration, 1));
    // The cast to unsigned is valid only because the count has already been held to 0 or more.
    m_strip_count = static_cast<uint32_t>(LaserHeldCount(param.m_strip_count, kMaxStrips, u"strips"));
    m_points = LaserHeldCount(param.m_strip_points, kMaxStripPoints, u"points");
    m_step = 0;

    const Vector& c = param.m_effect_color;
    // Glow and core sit on the same point and differ only in colour and size, which are filled in
    // below.
    for (xgl::ren::ParticleRecord* r : {&m_glow, &m_core}) {
        *r = {};
        r->position[0] = param.m_hit_point.x;
        r->position[1] = param.m_hit_point.y;
        r->position[2] = param.m_hit_point.z;
        r->angle = 0.0f;
        r->frame = 0;
    }
    // The faded values are what Update changes, and the records are what Render draws. Both are
    // set here so that the hit shows at full strength even before its first SafeUpdate.
    m_faded_glow_color = c;
    m_faded_glow_size = param.m_effect_size;
    m_faded_core_color = {1.0f, 1.0f, 1.0f, 1.0f};
    m_faded_core_size = param.m_effect_size * 0.5f;
    LaserColor(m_glow.color, m_faded_glow_color, 1.0f);
    m_glow.size = m_faded_glow_size;
    LaserColor(m_core.color, m_faded_core_color, 1.0f);
    m_core.size = m_faded_core_size;
    m_texture.Setup(BulletEffectTexture(u"Particle3_k.dds"), nullptr);

    const float h = param.m_effect_size * 0.5f;
    float lo[3] = {h, h, h}, hi[3] = {h, h, h};
    if (m_strip_count > 0) {
        // Every strip shares this setup. Speed and acceleration are zero, so the points stay where
        // they are emitted, and their life equals the hit's duration, so they last as long as the
        // glow. The colour runs from double brightness down to nothing.
        LineStripEmitterCore::InitParam strip;
        strip.m_initial_count = m_points;
        strip.m_life_min = strip.m_life_max = m_duration;
        strip.m_blend_mode = 2;
        strip.m_velocity_damping = 0.98f;
        strip.m_acceleration = {0.0f, 0.0f, 0.0f, 1.0f};
        strip.m_emit_continuously = false;
        strip.m_position = param.m_hit_point;
        strip.m_direction = param.m_incoming;
        strip.m_cone_angle_max = 0.0f;
        strip.m_speed_min = strip.m_speed_max = 0.0f;
        strip.m_width_mode = 1;
        strip.m_width_min = strip.m_width_max = param.m_effect_size * 0.1f;
        strip.m_color_start = {c.x * 2.0f, c.y * 2.0f, c.z * 2.0f, c.w * 2.0f};
        strip.m_color_end = {0.0f, 0.0f, 0.0f, 0.0f};
        strip.m_texture_name = u"Particle3_k.dds";
        strip.m_texture = BulletEffectTexture(strip.m_texture_name);
        strip.m_tex_coord_mode = 2;
        strip.m_tex_coord_step = 0.0f;

        // Allocated only when there are strips. Update, SafeUpdate and Render loop up to the strip
        // count, so they do not touch the null array otherwise.
        m_strips.reset(new LineStripEmitterCore[m_strip_count]);
        // One flat array holds the offsets of all strips, strip i starting at i x points. With 5
        // points each, strip 2 starts at index 10.
        m_all_points.assign(static_cast<size_t>(m_strip_count) * static_cast<size_t>(m_points),
                            Vector{0.0f, 0.0f, 0.0f, 1.0f});
        // The bend points along the shot's flight. The segments are turned against the flight
        // below, so a positive bend gradually pulls the strips' outer ends back toward where the
        // shot was going.
        Vector b = param.m_incoming;
        tpk::mt::Vec3Normalize(b);
        b = {b.x * param.m_bend, b.y * param.m_bend, b.z * param.m_bend, 0.0f};
        const Vector& n = param.m_normal;
        for (uint32_t i = 0; i < m_strip_count; ++i) {
            LineStripEmitterCore& core = m_strips[i];
            core.Setup(strip);
            Vector s = tpk::mt::RandomDirectionInCone(param.m_incoming, param.m_cone_angle_min,
                                                      param.m_cone_angle_max, xgs::GlobalRandomSeed());
            tpk::mt::Vec3Normalize(s);
            // The cone lies around the direction of flight, so the random direction is negated to
            // throw the strip back toward the shooter.
            s = {-s.x * param.m_segment_length, -s.y * param.m_segment_length, -s.z * param.m_segment_length, 0.0f};
            // Mirrors a segment that points into the surface and keeps its length, provided the
            // normal has unit length. With n = (0, 1, 0) and s = (1, -2, 0), the dot product is -2
            // and s becomes (1, 2, 0).
            const float into = tpk::mt::Vec3Dot(s, n);
            // Strips start back out of the surface, never into it.
            if (into < 0.0f) s = {s.x - 2.0f * into * n.x, s.y - 2.0f * into * n.y, s.z - 2.0f * into * n.z, 0.0f};
            Vector* offsets = m_all_points.data() + static_cast<size_t>(i) * static_cast<size_t>(m_points);
            StripOffsets(s, b, m_points, offsets);
            // Runs from the strip's tip to the hit point, which is emitted last. With zero points
            // the loop does not run.
            for (int32_t j = m_points; j-- > 0;) {
                const Vector& o = offsets[j];
                const Vector at{param.m_hit_point.x + o.x, param.m_hit_point.y + o.y, param.m_hit_point.z + o.z, 1.0f};
                core.Emit(at, param.m_incoming, 1);
                const float p[3] = {o.x, o.y, o.z};
                for (int a = 0; a < 3; ++a) {
                    lo[a] = std::min(lo[a], p[a]);
                    hi[a] = std::max(hi[a], p[a]);
                }
            }
        }
        const Vector& hp = param.m_hit_point;
        // The limits were gathered as offsets, so the hit point is added to the centre here.
        // Limits of -1 and 3 on an axis give a centre 1 past the hit point and a half extent of 2.
        m_box_centre = {hp.x + (lo[0] + hi[0]) * 0.5f, hp.y + (lo[1] + hi[1]) * 0.5f, hp.z + (lo[2] + hi[2]) * 0.5f,
                        1.0f};
        m_box_half_extents = {(hi[0] - lo[0]) * 0.5f, (hi[1] - lo[1]) * 0.5f, (hi[2] - lo[2]) * 0.5f, 0.0f};
    } else {
        const Vector& hp = param.m_hit_point;
        m_box_centre = {hp.x + h, hp.y + h, hp.z + h, 1.0f};
        m_box_half_extents = {0.1f, 0.1f, 0.1f, 0.0f};
    }
    // The box is already in world units, hence the identity matrix. Only the translucent bit is
    // given because Render ignores the other phases.
    PlaceEffectOcclusion(*this, BulletWorldBox(tpk::mt::kIdentityMatrix, m_box_centre, m_box_half_extents),
                         kTranslucentBit);
}

void LaserBulletHit01::Update(const xgs::game::UpdateContext&) {
    for (uint32_t i = 0; i < m_strip_count; ++i) m_strips[i].Update();
    // The test uses the count before this step. With a duration of 3, updates one to four carry on
    // and the fifth removes the hit. The glow reaches 0 in the third.
    const uint32_t old = m_step++;
    if (old > m_duration) {
        Remove();
        return;
    }
    // The counter passes the duration by one before removal, so the ratio is capped at 1.
    // Otherwise colours and sizes would turn negative for that step.
    const float t = std::min(static_cast<float>(m_step) / static_cast<float>(m_duration), 1.0f);
    const float keep = 1.0f - t;
    // Each step fades from the stored original values, not from the previous step's, so the fade
    // is linear. Size and colour shrink together.
    const Vector& c = m_param.m_effect_color;
    m_faded_glow_color = {c.x * keep, c.y * keep, c.z * keep, c.w * keep};
    m_faded_core_color = {keep, keep, keep, keep};
    m_faded_glow_size = m_param.m_effect_size * keep;
    m_faded_core_size = m_param.m_effect_size * 0.5f * keep;
}

void LaserBulletHit01::SafeUpdate() {
    for (uint32_t i = 0; i < m_strip_count; ++i) m_strips[i].UpdateBounds();
    // Render reads the two records, so the values Update faded reach the screen only through this
    // copy.
    LaserColor(m_glow.color, m_faded_glow_color, 1.0f);
    m_glow.size = m_faded_glow_size;
    LaserColor(m_core.color, m_faded_core_color, 1.0f);
    m_core.size = m_faded_core_size;
    if (Library()) SetMatrix(BulletWorldBox(tpk::mt::kIdentityMatrix, m_box_centre, m_box_half_extents));
}

void LaserBulletHit01::Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                              const xgs::umbra::RenderSetting&) {
    if (phase != xgs::umbra::kPhaseTranslucent) return;
    xgl::ren::DrawUtility::SetStates(0, 2, 2);
    m_texture.Bind(context);
    // Glow and core go out in one call, with the core second. Their positions, like those of the
    // strips, are world coordinates, so everything is drawn with the identity matrix.
    const xgl::ren::ParticleRecord records[2] = {m_glow, m_core};
    xgl::ren::DrawUtility::DrawBillboards(context, tpk::mt::kIdentityMatrix, records, 2, 1);
    for (uint32_t i = 0; i < m_strip_count; ++i) m_strips[i].Draw(context, tpk::mt::kIdentityMatrix);
}

// The cast is unchecked, so the caller must pass a LaserBulletHit01::InitParam.
LaserBulletHit01* xgs::game::System::CreateLaserBulletHit01(SceneObject::InitParamBase& param) {
    return CreateTyped<LaserBulletHit01>(static_cast<LaserBulletHit01::InitParam&>(param));
}
