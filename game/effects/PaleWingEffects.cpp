/*
 * Builds and steps three scene objects that ride on a carrier: a glow with sparks, a simulated
 * strand of hair and a trailing strip. The charge and the streamer pass settings and points to
 * emitter cores, which Update then steps. The hair does its own work: Update moves the chain of
 * points and pulls it back to length, SafeUpdate turns the points into ribbon vertices and a
 * bounding box, and Render draws those vertices. Inputs arrive between steps through SetState,
 * AddPoint and the hair's public fields.
 */
#include "game/effects/PaleWingEffects.h"

#include <algorithm>
#include <cmath>

#include "base/text/DebugPrint.h"
#include "framework/app/GlobalRandom.h"
#include "framework/scene/System.h"
#include "game/effects/EffectGenUtil.h"
#include "game/effects/EmitterRender.h"

using tpk::mt::Matrix;
using tpk::mt::Vector;

namespace {

constexpr float kWingPi = 3.1415927f;

// Without an EffectGenUtil instance the caller gets an empty TextureFile.
xgl::gs::TextureFile WingTexture(const char16_t* name) {
    const EffectGenUtil* util = EffectGenUtil::GetInstance();
    return util ? util->GetTexture(name) : xgl::gs::TextureFile();
}

// If the carrier is already gone, the rider is attached to nothing.
void RideOn(const tpk::ut::WeakPtr<xgs::game::SceneObject>& carrier, xgs::game::SceneObject* rider) {
    if (xgs::game::SceneObjectHandle c = carrier.Lock()) c->AddRider(rider);
}

float WingUnit() { return tpk::mt::RandomFloat(xgs::GlobalRandomSeed()); }

// These helpers work on x, y and z and set w to 1, for points and differences alike; WingLength
// leaves w out for that reason.
Vector WingAdd(const Vector& a, const Vector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z, 1.0f}; }
Vector WingSub(const Vector& a, const Vector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z, 1.0f}; }
Vector WingScale(const Vector& a, float k) { return {a.x * k, a.y * k, a.z * k, 1.0f}; }
float WingLength(const Vector& a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }

// A direction drawn over the whole sphere: polar angle about +Y in [0, pi),
// turn about Y in [0, 2 pi).
Vector RandomImpulseDirection() {
    // The result has unit length, so the caller's factor alone sets the strength. The polar angle
    // is drawn evenly, which puts half of the draws within 45 degrees of the Y axis.
    const float polar = WingUnit() * kWingPi;
    const float turn = WingUnit() * 2.0f * kWingPi;
    return {std::sin(polar) * std::cos(turn), std::cos(polar), std::sin(polar) * std::sin(turn), 1.0f};
}

}  // namespace

// ---- charge ----

PaleWingCharge::PaleWingCharge(InitParam& param) : SceneObject(param) {
    EnableUpdates(UpdateFlags::SafeUpdate | UpdateFlags::Update);
    RideOn(param.m_carrier, this);

    ParticleEmitterCore::InitParam glow;
    glow.m_texture_name = u"APP:\\EFFECT\\BASIC.RAB@煙_01.DDS";
    glow.m_initial_count = 17;
    glow.m_life_min = 15;
    glow.m_life_max = 17;
    glow.m_blend_mode = 1;
    glow.m_velocity_damping = 0.8f;
    glow.m_cone_angle_max = 0.1f;
    glow.m_speed_min = 0.025f;
    glow.m_speed_max = 0.05f;
    glow.m_size_min = 0.1f;
    glow.m_size_max = 0.05f;
    glow.m_size_growth = 0.01f;
    glow.m_color_start_a = {1.0f, 1.0f, 1.0f, 0.5f};
    glow.m_color_end = {1.0f, 1.0f, 1.0f, 0.0f};
    // Both emitters start switched off; SetState turns them on and off together.
    glow.m_emit_continuously = false;
    glow.m_position = {0.0f, 0.0f, 0.0f, 1.0f};
    glow.m_direction = {0.0f, 0.0f, -1.0f, 1.0f};
    m_glow.Setup(glow, tpk::mt::kIdentityMatrix);

    ParticleEmitterCore::InitParam sparks;
    sparks.m_texture_name = u"APP:\\EFFECT\\BASIC.RAB@Particle3_k.DDS";
    sparks.m_initial_count = 7;
    sparks.m_life_min = 5;
    sparks.m_life_max = 7;
    sparks.m_blend_mode = 2;
    sparks.m_velocity_damping = 0.8f;
    sparks.m_cone_angle_max = 0.1f;
    sparks.m_speed_min = 0.01f;
    sparks.m_speed_max = 0.02f;
    sparks.m_size_min = 0.2f;
    sparks.m_size_max = 0.1f;
    sparks.m_size_growth = 0.01f;
    // Additive: red first, then dark as green and blue fall below 0.
    sparks.m_color_start_a = {2.0f, 1.0f, 1.0f, 0.0f};
    sparks.m_color_end = {0.0f, -1.0f, -1.0f, 0.0f};
    sparks.m_emit_continuously = false;
    // The sparks start at the object's own origin and follow its matrix, unlike the glow, whose
    // position SetState writes in world space.
    sparks.m_position = {0.0f, 0.0f, 0.0f, 1.0f};
    sparks.m_direction = {0.0f, 0.0f, 1.0f, 1.0f};
    m_sparks.Setup(sparks, tpk::mt::kIdentityMatrix);
}

// Any state other than 1 switches emission off. Update goes on stepping both cores, so particles
// already out can finish. The placement is refreshed in either state.
void PaleWingCharge::SetState(int32_t state, const Matrix& matrix) {
    m_state = state;
    ParticleEmitterCore::InitParam& glow = m_glow.GetCore().Param();
    glow.m_position = matrix.GetRow(3);
    const Vector z = matrix.GetRow(2);
    glow.m_direction = {z.x, z.y, z.z, 1.0f};
    SetWorld(matrix);
    glow.m_emit_continuously = state == 1;
    m_sparks.GetCore().Param().m_emit_continuously = state == 1;
}

void PaleWingCharge::SafeUpdate() {
    // Glow particles are already in world space; applying the object's matrix to them would move
    // them twice.
    m_glow.SetMatrix(tpk::mt::kIdentityMatrix);
    m_sparks.SetMatrix(GetWorld());
}

void PaleWingCharge::Update(const xgs::game::UpdateContext&) {
    m_glow.GetCore().Update();
    m_sparks.GetCore().Update();
}

// ---- hair ----

PaleWingHair::PaleWingHair(InitParam& param) : SceneObject(param), m_record(param) {
    EnableUpdates(UpdateFlags::SafeUpdate | UpdateFlags::Update);
    // The count has to be cut before the buffers below are sized from it: a request for 1000
    // points becomes 256.
    if (m_record.m_point_count > kMaxPoints) {
        tpk::DebugPrint("PaleWingHair: %u points are more than %u; the strand keeps %u\n", m_record.m_point_count,
                        kMaxPoints, kMaxPoints);
        m_record.m_point_count = kMaxPoints;
    }
    // Both sets are clamped because m_use_second can switch between them at any step.
    for (HairParams* set : {&m_record.m_first, &m_record.m_second})
        set->m_iterations = std::clamp(set->m_iterations, 0, kMaxIterations);
    RideOn(param.m_carrier, this);
    // The full strand is reserved at once, so inserting new roots at the front never reallocates.
    m_points.reserve(m_record.m_point_count);
    m_texture.Setup(WingTexture(kTexture), nullptr);
    // Sized once for the full strand. m_points never grows beyond m_point_count, so SafeUpdate can
    // index this buffer directly.
    m_draw_points.resize(m_record.m_point_count);
    // A random start keeps the brightness waves of several strands from running in step.
    m_wave_phase = WingUnit();
    // On failure the simulation still runs; SafeUpdate tests Library() before it touches the
    // visibility object.
    if (!Create(effects::SceneCell(), tpk::mt::kIdentityMatrix)) return;
    SetBitmask(kTranslucentBit);
    Library()->SetRenderCost(0.0f);
    ApplyProperty(pal::occlusion::kOccluder, false);
    // Hidden until the soldier shows it.
    ApplyProperty(pal::occlusion::kEnabled, false);
}

PaleWingHair::~PaleWingHair() { m_texture.Release(); }

void PaleWingHair::Update(const xgs::game::UpdateContext&) {
    // A strand of no points (from the soldier's parameter file) has no root
    // to pin.
    if (m_record.m_point_count == 0) return;
    const HairParams& p = Params();
    m_wave_phase += 1.0f;
    // The carrier's velocity is per second, hence the 60: a velocity of 60 with a movement factor
    // of 0.5 pushes by 0.5 per step.
    Vector drive = WingAdd(WingScale(m_carrier_velocity, p.m_movement_factor / 60.0f), WingScale(m_pull, p.m_inertia));
    for (HairPoint& point : m_points) {
        // The older position must be read before it is overwritten, since the difference serves as
        // the point's velocity. Moving from 1.0 to 1.2 with a follow of 0.5 carries the point on
        // to 1.3, before impulse, drive and gravity.
        const Vector before = point.previous;
        point.previous = point.position;
        point.position = WingAdd(WingAdd(WingAdd(point.position, WingScale(WingSub(point.position, before), p.m_follow)), point.impulse),
                             drive);
        point.position.y -= p.m_gravity;
        point.impulse = WingScale(point.impulse, p.m_impulse_damping);
        // Damped from point to point and not over time, so with a damping below 1 the push weakens
        // toward the tip.
        drive = WingScale(drive, p.m_damping);
    }
    // Each impulse moves one point toward the tip per step, so a random kick at the root travels
    // down the strand. Going from the tip backwards keeps a value from being copied along the
    // whole chain in one pass.
    for (size_t i = m_points.size(); i-- > 1;) m_points[i].impulse = m_points[i - 1].impulse;

    const Vector impulse = WingScale(RandomImpulseDirection(), p.m_impulse);
    // The strand grows by one point per step: the new root goes in front and older points shift
    // toward the tip, so 20 points take 20 steps.
    if (m_points.size() < m_record.m_point_count) {
        HairPoint root;
        root.position = {m_root.x, m_root.y, m_root.z, 1.0f};
        // Placing the previous position behind the root gives the new point a starting velocity,
        // made of the pull and the carrier's movement per step.
        root.previous = WingSub(root.position, WingAdd(WingScale(m_pull, p.m_inertia), WingScale(m_carrier_velocity, 1.0f / 60.0f)));
        root.impulse = impulse;
        m_points.insert(m_points.begin(), root);
    } else {
        // The loop above moved the front point like the others, so it is put back on the root
        // before the constraints run.
        m_points.front().position = {m_root.x, m_root.y, m_root.z, 1.0f};
        m_points.front().impulse = impulse;
    }
    if (m_points.size() >= 2)
        for (int32_t n = 0; n < p.m_iterations; ++n) Constrain(p);
}

// Works in place from root to tip. Correcting one pair can stretch the pair before it again, so
// further passes bring the strand closer to its length.
void PaleWingHair::Constrain(const HairParams& p) {
    if (m_points.size() < 2) return;
    const float length = p.m_segment_length;
    {
        const Vector d = WingSub(m_points[1].position, m_points[0].position);
        const float l = WingLength(d);
        // The root is pinned, so point 1 takes the whole correction here. The other pairs share
        // theirs.
        if (l > length && l > 0.0f) m_points[1].position = WingAdd(m_points[0].position, WingScale(d, length / l));
    }
    for (size_t k = 1; k + 1 < m_points.size(); ++k) {
        Vector& a = m_points[k].position;
        Vector& b = m_points[k + 1].position;
        const Vector d = WingSub(b, a);
        const float l = WingLength(d);
        // Coinciding points have no direction to move along, and move / l would divide by zero.
        if (!(l > 0.0f)) continue;
        // With a segment length of 0.1 and a distance of 0.14, each end moves 0.02 inward. A pair
        // that is too close gives 0 and is left alone.
        const float move = std::max((l - length) / 2.0f, 0.0f);
        const Vector step = WingScale(d, move / l);
        a = WingAdd(a, step);
        b = WingSub(b, step);
    }
}

void PaleWingHair::SafeUpdate() {
    // One point makes no line. Returning here also keeps span below from being 0, because two
    // points imply a count of at least 2.
    if (m_points.size() < 2) {
        m_draw_count = 0;
        if (Library()) {
            Object::SetMatrix(tpk::mt::kIdentityMatrix);
            SetProperty(false);
        }
        return;
    }
    Vector lo = m_points[0].position, hi = m_points[0].position;
    for (const HairPoint& point : m_points) {
        lo = {std::min(lo.x, point.position.x), std::min(lo.y, point.position.y), std::min(lo.z, point.position.z), 1.0f};
        hi = {std::max(hi.x, point.position.x), std::max(hi.y, point.position.y), std::max(hi.z, point.position.z), 1.0f};
    }
    const HairParams& p = Params();
    // Based on the full count, not the present one, so texture and width do not stretch while the
    // strand grows: the third of 11 points has v = 0.2.
    const float span = static_cast<float>(m_record.m_point_count - 1);
    for (size_t i = 0; i < m_points.size(); ++i) {
        const float fi = static_cast<float>(i);
        // Subtracting the index makes the wave run toward the tip as the phase rises, by
        // m_wave_frequency points per step.
        const float t = m_wave_phase * p.m_wave_frequency - fi;
        // Brightness lies between 1 and 1.5 and rises only where the sine exceeds 0.5, a third of
        // each wave.
        const float bright = 1.0f + std::max(std::sin(t * kWaveRate) - 0.5f, 0.0f);
        xgl::ren::LinePoint& d = m_draw_points[i];
        d = {};
        d.position[0] = m_points[i].position.x;
        d.position[1] = m_points[i].position.y;
        d.position[2] = m_points[i].position.z;
        d.pad0 = 1.0f;
        d.color[0] = p.m_color.x * bright;
        d.color[1] = p.m_color.y * bright;
        d.color[2] = p.m_color.z * bright;
        d.color[3] = p.m_color.w * bright;
        d.v = fi / span;
        d.halfWidth = p.m_width_start + fi * (p.m_width_end - p.m_width_start) / span;
    }
    m_draw_count = static_cast<uint32_t>(m_points.size());
    if (!Library()) return;
    // The rows hold half extents and the last one the centre. The minimum keeps a straight or flat
    // strand from giving the box a zero axis.
    const float ext = 0.0001f;
    Matrix box = tpk::mt::kIdentityMatrix;
    box.SetRow(0, {std::max((hi.x - lo.x) / 2.0f, ext), 0.0f, 0.0f, 0.0f});
    box.SetRow(1, {0.0f, std::max((hi.y - lo.y) / 2.0f, ext), 0.0f, 0.0f});
    box.SetRow(2, {0.0f, 0.0f, std::max((hi.z - lo.z) / 2.0f, ext), 0.0f});
    box.SetRow(3, {(lo.x + hi.x) / 2.0f, (lo.y + hi.y) / 2.0f, (lo.z + hi.z) / 2.0f, 1.0f});
    Object::SetMatrix(box);
    // With the first set the hair keeps whatever the second set showed.
    if (!m_shown) SetProperty(false);
    else if (m_use_second) SetProperty(true);
}

void PaleWingHair::Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase, const xgs::umbra::RenderSetting&) {
    if (phase != xgs::umbra::kPhaseTranslucent || m_draw_count < 2) return;
    xgl::ren::DrawUtility::SetStates(0, 2, 0);
    m_texture.Bind(context);
    xgl::ren::DrawUtility::DrawLineStrip(context, tpk::mt::kIdentityMatrix, m_draw_points.data(), m_draw_count, false);
}

// ---- streamer ----

PaleWingStreamer::PaleWingStreamer(InitParam& param)
    : SceneObject(param), m_border(param.m_border), m_fade(param.m_fade) {
    EnableUpdates(UpdateFlags::SafeUpdate | UpdateFlags::Update);
    RideOn(param.m_carrier, this);
    LineStripEmitterCore::InitParam p;
    // At one point per step and a life of at most 62 steps, about 62 points are alive at once.
    p.m_initial_count = 62;
    p.m_life_min = 60;
    p.m_life_max = 62;
    p.m_blend_mode = 1;
    p.m_velocity_damping = 1.0f;
    p.m_cone_angle_max = 0.1f;
    // With no speed, points stay where they were added, and the carrier's movement alone draws the
    // strip.
    p.m_speed_min = 0.0f;
    p.m_speed_max = 0.0f;
    p.m_width_min = param.m_width / 2.0f;
    p.m_width_max = param.m_width;
    p.m_color_start = {1.0f, 1.0f, 1.0f, 0.5f};
    p.m_color_end = {1.0f, 1.0f, 1.0f, 0.0f};
    p.m_emit_continuously = false;
    p.m_position = {0.0f, 0.0f, 0.0f, 1.0f};
    p.m_direction = {0.0f, 0.0f, -1.0f, 1.0f};
    p.m_texture = WingTexture(kTexture);
    p.m_tex_coord_step = 0.01f;
    m_render.Setup(p, GetWorld());
}

// The random term shifts the result by up to 0.25 either way, which makes the strip uneven. With h
// = 1, speed 0.5, border 1, fade 2 and r = 0.5 the opacity is 0.25.
float PaleWingStreamer::Opacity(float h, float speed, float border, float fade, float r) {
    const float o = (h + speed - border) / fade + (r * 0.5f - 0.25f);
    // A fade of 0 from the parameter file gives no number at all.
    if (std::isnan(o)) return 0.0f;
    // A nonzero numerator over a fade of 0 is infinite and ends here as 0 or 0.5; a NaN would pass
    // through the clamp.
    return std::clamp(o, 0.0f, 0.5f);
}

void PaleWingStreamer::AddPoint(const Vector& point, float speed) {
    // A height of 50 gives 2; from 250 upward the term stays at 10.
    const float h = std::clamp(point.y / 25.0f, 0.0f, 10.0f);
    const float o = Opacity(h, speed, m_border, m_fade, WingUnit());
    LineStripEmitterCore& core = m_render.GetCore();
    core.Param().m_color_start.w = o;
    // m_active still holds the previous call's result here, so it must be updated after this test.
    if (m_active && o > 0.0f) core.Emit(point, core.Param().m_direction, 1);
    m_active = o > 0.0f;
}

void PaleWingStreamer::SafeUpdate() { m_render.SetMatrix(GetWorld()); }

void PaleWingStreamer::Update(const xgs::game::UpdateContext&) { m_render.GetCore().Update(); }

PaleWingCharge* CreatePaleWingCharge(xgs::game::System& system, PaleWingCharge::InitParam& param) {
    return system.CreateTyped<PaleWingCharge>(param);
}

PaleWingHair* CreatePaleWingHair(xgs::game::System& system, PaleWingHair::InitParam& param) {
    return system.CreateTyped<PaleWingHair>(param);
}

PaleWingStreamer* CreatePaleWingStreamer(xgs::game::System& system, PaleWingStreamer::InitParam& param) {
    return system.CreateTyped<PaleWingStreamer>(param);
}
