/*
 * Runs the charging effect at a cannon's muzzle: streaks flying in, ribbons that fade in and out,
 * and a growing glow. The constructor prepares the streak emitter and the ribbons' base points;
 * Update takes the current muzzle matrix and steps all three. SafeUpdate copies the muzzle, the
 * ribbon vertices and the glow size into separate draw members, and Render uses those copies, so a
 * step's changes to them show only after the next SafeUpdate.
 */
#include "game/effects/UfoRoboCanonChargeEffect.h"

#include <algorithm>
#include <cmath>

#include "framework/app/GlobalRandom.h"
#include "framework/scene/System.h"
#include "game/effects/EffectGenUtil.h"
#include "game/effects/EmitterRender.h"

using tpk::mt::Matrix;
using tpk::mt::Vector;

namespace {

constexpr float kChargePi = 3.1415927f;
constexpr float kChargeTwist = kChargePi / 10.0f;

xgl::gs::TextureFile ChargeTexture(const char16_t* name) {
    const EffectGenUtil* util = EffectGenUtil::GetInstance();
    return util ? util->GetTexture(name) : xgl::gs::TextureFile();
}

// (x, y) turned about Z by `angle`.
void TurnAboutZ(float& x, float& y, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    const float nx = x * c - y * s;
    y = x * s + y * c;
    x = nx;
}

float ChargeUnit() { return tpk::mt::RandomFloat(xgs::GlobalRandomSeed()); }

void SetRibbonAlpha(xgl::ren::ColorVertex* vertices, uint32_t from, uint32_t to, float alpha) {
    for (uint32_t i = from; i < to; ++i) vertices[i].color[3] = alpha;
}

}  // namespace

UfoRoboCanonChargeEffect::UfoRoboCanonChargeEffect(InitParam& param)
    : SceneObject(param), m_ribbon_width_min(param.m_ribbon_width_min), m_ribbon_width_max(param.m_ribbon_width_max),
      m_glow_color(param.m_glow_color), m_glow_growth(param.m_glow_growth), m_glow_max(param.m_glow_max),
      m_glow_offset(param.m_glow_offset), m_streak_distance(param.m_streak_distance) {
    EnableUpdates(UpdateFlags::SafeUpdate | UpdateFlags::Update);
    m_glow_texture.Setup(ChargeTexture(kGlowTexture), nullptr);
    for (int i = 0; i < 3; ++i) m_ribbon_color[i] = param.m_ribbon_color[i];

    LineParticleEmitterCore::InitParam p;
    p.m_tail_mode = 0;
    p.m_initial_count = 256;
    // Streaks fly at 4 units per step without damping, so this life carries them about
    // m_streak_distance: 50 gives 12.5, cut to 12 steps or 48 units.
    const float life = std::max(m_streak_distance / 4.0f, 0.0f);
    // Converting a float too large for the integer would be undefined, so such a life becomes 0.
    // NaN fails the comparison and ends up as 0 too.
    p.m_life_min = p.m_life_max = life < 4.0e9f ? static_cast<uint32_t>(life) : 0u;
    p.m_blend_mode = 1;
    p.m_velocity_damping = 1.0f;
    p.m_acceleration = {0.0f, 0.0f, 0.0f, 1.0f};
    p.m_velocity_offset = {0.0f, 0.0f, 0.0f, 1.0f};
    // With no cone, each streak keeps exactly to the axis that Update passes to Emit.
    p.m_cone_angle_min = p.m_cone_angle_max = 0.0f;
    p.m_speed_random = 1;
    p.m_speed_min = p.m_speed_max = 4.0f;
    p.m_width_random = 1;
    p.m_width_mode = 1;
    p.m_width_min = p.m_width_max = 2.0f;
    p.m_width_growth = 0.0f;
    p.m_color_start = p.m_color_end = param.m_streak_color;
    p.m_texture = ChargeTexture(kStreakTexture);
    m_streaks.Setup(p);

    m_ribbon_texture.Setup(ChargeTexture(kRibbonTexture), nullptr);
    const float s = std::sin(param.m_ring_tilt), c = std::cos(param.m_ring_tilt);
    const float a = 0.475f * param.m_ring_length;
    // Four distances along the ribbon, the middle two close together: radius 10 and length 20 give
    // 10, 19.5, 20.5 and 30.
    const float d[4] = {param.m_ring_radius, param.m_ring_radius + a, param.m_ring_radius + param.m_ring_length - a,
                        param.m_ring_radius + param.m_ring_length};
    // The points lie in the YZ plane: tilt 0 puts them along Z, and a quarter turn puts them along
    // Y. BuildRibbon reads them, so they must be set before the loop below.
    for (int k = 0; k < 4; ++k) m_base_points[k] = {0.0f, s * d[k], c * d[k], 1.0f};
    for (uint32_t i = 0; i < kRibbons; ++i) {
        m_ribbons[i].angleSlots[0] = static_cast<float>(i) * kChargePi / 4.0f;
        m_ribbons[i].angleSlots[1] = static_cast<float>(i + 1) * kChargePi / 4.0f;
        BuildRibbon(m_ribbons[i]);
    }

    const float half = m_streak_distance / 2.0f;
    m_box_half = {half, half, half, 1.0f};
    if (!Create(effects::SceneCell(), GetWorld())) return;
    SetBitmask(kTranslucentBit);
    Library()->SetRenderCost(0.0f);
    ApplyProperty(pal::occlusion::kOccluder, false);
}

UfoRoboCanonChargeEffect::~UfoRoboCanonChargeEffect() {
    m_glow_texture.Release();
    m_ribbon_texture.Release();
}

// Rebuilds a ribbon from the start with a new random turn, width and life. UpdateRibbon calls it
// again whenever a ribbon has run out, so every field that changes over a life has to be reset
// here.
void UfoRoboCanonChargeEffect::BuildRibbon(EnergyRibbon& r) {
    const float turn = ChargeUnit() * 2.0f * kChargePi;
    const float lo = m_ribbon_width_min / 2.0f, hi = m_ribbon_width_max / 2.0f;
    // h is half the width: limits 2 and 4 with a draw of 0.5 give 1.5.
    const float h = lo + (hi - lo) * ChargeUnit();
    // Texture coordinate along the ribbon: the ends, and the two middle
    // points a profile's width apart around the centre.
    const float t[4] = {1.0f, 0.5f + (1.0f - kProfile) / 2.0f, 0.5f - (1.0f - kProfile) / 2.0f, 0.0f};
    for (int k = 0; k < 4; ++k) {
        for (int j = 0; j < 2; ++j) {
            xgl::ren::ColorVertex& v = r.vertices[2 * k + j];
            float x = m_base_points[k].x + (j == 0 ? h : -h);
            float y = m_base_points[k].y;
            // The two edges turn 18 degrees in opposite directions, so the ribbon widens with the
            // base point's y. For h = 1 the first edge is at x = 0.95 when y is 0 and at about
            // 4.04 when y is 10. The second turn then places the whole ribbon at its random angle.
            TurnAboutZ(x, y, j == 0 ? -kChargeTwist : kChargeTwist);
            TurnAboutZ(x, y, turn);
            v.position[0] = x;
            v.position[1] = y;
            v.position[2] = m_base_points[k].z;
            v.uv[0] = static_cast<float>(j);
            v.uv[1] = t[k];
            v.color[0] = m_ribbon_color[0];
            v.color[1] = m_ribbon_color[1];
            v.color[2] = m_ribbon_color[2];
            v.color[3] = 0.0f;
        }
    }
    // Repeats the last vertex, so that the ribbons of one strip are joined
    // by degenerate triangles.
    r.vertices[8] = r.vertices[7];
    r.vertices[8].color[3] = 0.0f;
    // The life covers both fades and at least 10 steps more, so it is also never 0 when
    // UpdateRibbon divides by it. With m_grow_steps 20 and a draw of 5 it is 55.
    r.life = static_cast<uint32_t>(tpk::mt::RandomInt(xgs::GlobalRandomSeed(), 0, 40)) + 2 * m_grow_steps + 10;
    r.steps = 0;
    r.fadeIn = r.fadeOut = 0;
    r.state = kFadeIn;
    r.scroll = 0.0f;
}

// Moves a ribbon through fade-in, hold and fade-out, then rebuilds it. With life 55 and
// m_grow_steps 20 it is fully visible at step 20, starts to fade at step 36, reaches alpha 0 at
// step 55 and is rebuilt at step 56.
void UfoRoboCanonChargeEffect::UpdateRibbon(EnergyRibbon& r) {
    const float grow = static_cast<float>(m_grow_steps);
    ++r.steps;
    if (r.state == kFadeIn) {
        ++r.fadeIn;
        // fadeIn is at least 1 here, so with m_grow_steps 0 the division is never reached; the
        // fade-out test below works the same way.
        if (r.fadeIn <= m_grow_steps) {
            SetRibbonAlpha(r.vertices, 0, 2, 0.0f);
            // Only the two middle pairs get alpha. The end pairs stay at 0, so the ribbon fades
            // out towards both ends.
            SetRibbonAlpha(r.vertices, 2, 6, static_cast<float>(r.fadeIn) / grow);
            SetRibbonAlpha(r.vertices, 6, 8, 0.0f);
        }
        if (r.fadeIn >= m_grow_steps) r.state = kHold;
    } else if (r.state == kHold) {
        // The signed 64-bit difference can go negative instead of wrapping to a huge value.
        if (static_cast<int64_t>(r.life) - m_grow_steps < static_cast<int64_t>(r.steps)) r.state = kFadeOut;
    }
    // A separate test, not an else, so the step that ends the hold already takes the first part of
    // the fade.
    if (r.state == kFadeOut) {
        ++r.fadeOut;
        if (r.fadeOut > m_grow_steps) {
            BuildRibbon(r);
            return;
        }
        SetRibbonAlpha(r.vertices, 2, 6, 1.0f - static_cast<float>(r.fadeOut) / grow);
    }
    if (r.steps > r.life) {
        BuildRibbon(r);
        return;
    }
    // Over a full life the texture slides by one whole length, so short-lived ribbons flow faster.
    const float flow = 1.0f / static_cast<float>(r.life);
    for (xgl::ren::ColorVertex& v : r.vertices) v.uv[1] -= flow;
    r.scroll -= flow;
}

void UfoRoboCanonChargeEffect::Update(const Matrix& muzzle) {
    m_glow_size = std::min(m_glow_size + m_glow_growth, m_glow_max);
    const Vector origin = muzzle.GetRow(3);
    const float d = m_streak_distance;
    for (int n = 0; n < 2; ++n) {
        const float x = (ChargeUnit() * 2.0f - 1.0f) * d;
        const float y = (ChargeUnit() * 2.0f - 1.0f) * d;
        // Starts are spread over a square at distance d in front of the muzzle and taken out of
        // muzzle space at once. Streaks already in flight therefore keep heading for the old
        // muzzle position when it moves, while the ribbons stay in muzzle space and move with it.
        const Vector start = Vector::Transform({y, x, d, 1.0f}, muzzle);
        Vector axis{origin.x - start.x, origin.y - start.y, origin.z - start.z, 1.0f};
        tpk::mt::Vec3Normalize(axis);
        m_streaks.Emit(start, axis, 1);
    }
    m_muzzle = muzzle;
    m_box_center = {origin.x, origin.y, origin.z, 1.0f};
    for (EnergyRibbon& r : m_ribbons) UpdateRibbon(r);
    m_streaks.Update();
}

void UfoRoboCanonChargeEffect::SafeUpdate() {
    m_streaks.UpdateBounds();
    m_drawn_muzzle = m_muzzle;
    // The strip is refilled from the start each time, with the ribbons end to end; the repeated
    // last vertex of each one joins it to the next.
    m_strip_count = 0;
    for (const EnergyRibbon& r : m_ribbons)
        for (const xgl::ren::ColorVertex& v : r.vertices) m_strip[m_strip_count++] = v;
    m_drawn_glow_size = m_glow_size;
    // The copies above are made even without a library object; only the box needs one.
    if (!Library()) return;
    Matrix box = tpk::mt::kIdentityMatrix;
    // The rows hold the half extents and the muzzle position, and the object's world matrix is
    // applied after them.
    box.SetRow(0, {m_box_half.x, 0.0f, 0.0f, 0.0f});
    box.SetRow(1, {0.0f, m_box_half.y, 0.0f, 0.0f});
    box.SetRow(2, {0.0f, 0.0f, m_box_half.z, 0.0f});
    box.SetRow(3, m_box_center);
    Matrix placed;
    Matrix::Multiply(placed, box, GetWorld());
    Object::SetMatrix(placed);
}

void UfoRoboCanonChargeEffect::Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                                      const xgs::umbra::RenderSetting&) {
    if (phase != xgs::umbra::kPhaseTranslucent) return;
    // The streaks were emitted already transformed, so they take the identity, while the ribbons
    // and the glow below need the muzzle matrix.
    m_streaks.Draw(context, tpk::mt::kIdentityMatrix);
    xgl::ren::DrawUtility::SetStates(0, 1, 0);
    m_ribbon_texture.Bind(context);
    static constexpr float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    // The count is 0 until the first SafeUpdate has filled the strip.
    if (m_strip_count > 0)
        xgl::ren::DrawUtility::DrawColorVertexStrip(context, m_drawn_muzzle, kWhite, m_strip, m_strip_count);
    xgl::ren::DrawUtility::SetStates(0, 1, 0);
    m_glow_texture.Bind(context);
    xgl::ren::ParticleRecord glow{};
    // The offset lies along the muzzle's own Z, so the glow stays in front of or behind the muzzle
    // as it turns.
    glow.position[2] = m_glow_offset;
    glow.pad0 = 1.0f;
    glow.color[0] = m_glow_color.x;
    glow.color[1] = m_glow_color.y;
    glow.color[2] = m_glow_color.z;
    glow.color[3] = m_glow_color.w;
    glow.normal[2] = 1.0f;
    glow.pad1 = 1.0f;
    glow.size = m_drawn_glow_size;
    xgl::ren::DrawUtility::DrawBillboards(context, m_drawn_muzzle, &glow, 1, 1);
}

UfoRoboCanonChargeEffect* xgs::game::System::CreateUfoRoboCanonChargeEffect(const tpk::mt::Matrix* world,
                                                                            SceneObject::InitParamBase& param) {
    // The cast is unchecked, so param must really be this class's InitParam.
    return CreateTyped<UfoRoboCanonChargeEffect>(world, static_cast<UfoRoboCanonChargeEffect::InitParam&>(param));
}
