// The slash wave: its crescent, its trails, its slide along surfaces and
// its stop once slowed.
#include "game/bullets/SlashWaveBullet01.h"

#include <cmath>

#include "base/math/Random.h"
#include "framework/app/GlobalRandom.h"
#include "game/bullets/BulletDraw.h"
#include "game/bullets/BulletEffects.h"

using tpk::mt::Matrix;
using tpk::mt::Vector;

namespace {

// Flies a crescent-shaped wave whose shape is built once, in the constructor, and afterwards only
// moved. Each Update marks the contacts already held, moves the controller, feeds a trail from
// each crescent tip and then tests whether the wave has slowed enough to stop. Surfaces act on it
// through SlideCallback, which takes speed away and so is what normally leads to that stop.
// SafeUpdate then copies visibility and world matrix and rebuilds the culling box, and Render
// draws from those copies.
constexpr float kSlashTwoPi = 6.2831853f;

// Sets w to 1 whatever the input carries, so that transformed tips and controller positions go on
// as points.
Vector SlashPoint(const Vector& v) { return {v.x, v.y, v.z, 1.0f}; }

// The controller's velocity in units per step.
Vector SlashStepVelocity(const BulletControl& control) {
    // The controller's velocity is per second while the launch speed in m_speed is per step; this
    // scaling lets Update compare the two.
    const float k = BulletControl::kStepSeconds;
    return {control.m_velocity.x * k, control.m_velocity.y * k, control.m_velocity.z * k, 0.0f};
}

}  // namespace

SlashWaveBullet01::SlashWaveBullet01(InitParam& param) : BulletBase(param, true) {
    EnableUpdates(UpdateFlags::SafeUpdate | UpdateFlags::Update);
    const BulletControl::InitParam& own = m_control.m_param;
    const float s = own.m_size;

    // Moves scene and controller together, so the position read on the next line, the centre of
    // the first culling box, is already the shifted one.
    MoveWaveStart(*this);
    const Vector at = GetWorld().GetRow(3);

    m_control.m_contact_mode = BulletControl::kContactBounce;
    m_control.SetBounceCallback(&SlideCallback, this);
    m_control.m_touch_damage = 1;
    // The slash plays it itself, once per object.
    m_control.m_hit_sound = 0;
    m_visible = true;
    m_slowed = false;
    m_draw_visible = true;

    // Has to come before the trails and the box below, which use the m_tips and m_crescent_box it
    // fills.
    BuildCrescent(s);

    LineStripEmitterCore::InitParam trail;
    trail.m_initial_count = 10;
    // Equal minimum and maximum give each trail piece the same life of 10 steps. Update waits for
    // the trails to empty before removing the bullet, so this also sets how long a finished slash
    // remains.
    trail.m_life_min = trail.m_life_max = 10;
    trail.m_blend_mode = 2;
    trail.m_cone_angle_min = trail.m_cone_angle_max = 0.0f;
    trail.m_speed_min = trail.m_speed_max = 0.0f;
    trail.m_width_min = trail.m_width_max = 0.1f * s;
    trail.m_width_growth = 0.0f;
    trail.m_color_start = own.m_color;
    trail.m_color_end = {own.m_color.x, own.m_color.y, own.m_color.z, 0.0f};
    trail.m_fade_first_point = trail.m_fade_last_point = true;
    trail.m_texture_name = kTrailTexture;
    trail.m_texture = BulletEffectTexture(kTrailTexture);
    trail.m_tex_coord_mode = 1;
    trail.m_tex_coord_last = 0.8f;
    trail.m_tex_coord_first = 0.2f;
    m_trail_a.Setup(trail);
    m_trail_b.Setup(trail);
    const Matrix tips = TipWorld();
    const Vector velocity = m_control.m_velocity;
    // The first points are laid at the launch position, so the trails begin there and not one step
    // further on.
    m_trail_a.Emit(SlashPoint(Vector::Transform(m_tips[0], tips)), velocity, 1);
    m_trail_b.Emit(SlashPoint(Vector::Transform(m_tips[1], tips)), velocity, 1);

    m_glow_texture.Setup(BulletEffectTexture(kGlowTexture), nullptr);
    m_box = {at, m_crescent_box.extent};
    m_draw_world = tips;
    PlaceEffectOcclusion(*this,
                         BulletWorldBox(tpk::mt::kIdentityMatrix, m_box.centre,
                                        {m_box.extent.x, m_box.extent.y, m_box.extent.z, 0.0f}),
                         kTranslucentBit);
}

SlashWaveBullet01::~SlashWaveBullet01() { m_glow_texture.Release(); }

void SlashWaveBullet01::BuildCrescent(float s) {
    Vector spine[kSpinePoints];
    const Vector p0{0.0f, 2.5f * s, -s, 1.0f}, p1{0.0f, 0.0f, 1.5f * s, 1.0f}, p2{0.0f, -2.5f * s, -s, 1.0f};
    for (int32_t k = 0; k < kSpinePoints; ++k) {
        // Dividing by 63 makes the first and last points land exactly on p0 and p2.
        const float t = static_cast<float>(k) / static_cast<float>(kSpinePoints - 1);
        const float a = (1.0f - t) * (1.0f - t), b = 2.0f * (1.0f - t) * t, c = t * t;
        spine[k] = {a * p0.x + b * p1.x + c * p2.x, a * p0.y + b * p1.y + c * p2.y, a * p0.z + b * p1.z + c * p2.z, 1.0f};
    }
    // The taper: 0 at the tips (z = -s), 1 where the curve is 1.25 s ahead
    // of them. A size of 0 makes a point of everything.
    auto taper = [s](float z) { return s > 0.0f ? 2.0f * (s + z) / (2.5f * s) : 0.0f; };
    // A factor of 1 leaves the point where it is, 0 puts it on its neighbour. The end point has z
    // = -s, so its factor is 0 and it coincides with the point next to it.
    auto pull = [&](Vector& point, const Vector& toward) {
        const float f = taper(point.z);
        point = {toward.x + (point.x - toward.x) * f, toward.y + (point.y - toward.y) * f,
                 toward.z + (point.z - toward.z) * f, 1.0f};
    };
    // Both loops run from the middle outwards (30 down to 0, 33 up to 63), because each point is
    // drawn towards a neighbour that must already be in its final place. Points 31 and 32 stay
    // put.
    for (int32_t k = kSpinePoints / 2 - 2; k >= 0; --k) pull(spine[k], spine[k + 1]);
    for (int32_t k = kSpinePoints / 2 + 1; k < kSpinePoints; ++k) pull(spine[k], spine[k - 1]);

    // Kept from before the roll, since the box below is measured on the unrolled curve and turned
    // afterwards.
    const Vector first = spine[0], last = spine[kSpinePoints - 1];
    m_roll = kSlashTwoPi * tpk::mt::RandomFloat(xgs::GlobalRandomSeed());
    const float cr = std::cos(m_roll), sr = std::sin(m_roll);
    // The roll changes x and y only, so the taper taken from z in the record loop is the same as
    // before it.
    for (Vector& p : spine) p = {p.x * cr - p.y * sr, p.x * sr + p.y * cr, p.z, 1.0f};

    const Vector& color = m_control.m_param.m_color;
    m_crescent.clear();
    m_crescent.reserve(kCrescentRecords);
    for (const Vector& p : spine) {
        const float g = taper(p.z);
        xgl::ren::ParticleRecord record{};
        record.position[0] = p.x;
        record.position[1] = p.y;
        record.position[2] = p.z;
        record.pad0 = 1.0f;
        record.normal[2] = 1.0f;
        record.pad1 = 1.0f;
        record.angle = 0.0f;
        record.frame = 0;
        record.color[0] = color.x;
        record.color[1] = color.y;
        record.color[2] = color.z;
        record.color[3] = color.w;
        record.size = 0.5f * s * g;
        m_crescent.push_back(record);
        // The same record is pushed again as the halo: three times the core's size at an eighth of
        // its alpha. Records therefore alternate core, halo along the curve.
        record.color[3] = color.w * 0.125f;
        record.size = 1.5f * s * g;
        m_crescent.push_back(record);
    }
    // Taken after the roll, because the trails transform these by the bullet's matrix alone.
    m_tips[0] = spine[0];
    m_tips[1] = spine[kSpinePoints - 1];

    // The box of the unrolled tips, turned by the roll and then by the
    // bullet's axes, as world-axis half extents.
    const Vector half{std::fabs(first.x) + std::fabs(last.x), std::fabs(first.y) + std::fabs(last.y), 1.75f * s, 0.0f};
    const Vector rolled{half.x * cr - half.y * sr, half.x * sr + half.y * cr, half.z, 0.0f};
    const Vector turned = Vector::Transform(rolled, bullet_effects::AxesWorld(m_control));
    m_crescent_box = {{0.0f, 0.0f, 0.0f, 1.0f}, {std::fabs(turned.x), std::fabs(turned.y), std::fabs(turned.z), 1.0f}};
}

Matrix SlashWaveBullet01::TipWorld() const { return bullet_effects::AxesWorld(m_control); }

// Subtracts the velocity's share along the normal, which must have unit length. With v = (3, -4,
// 0) and n = (0, 1, 0), into is -4 and (3, 0, 0) remains: speed drops from 5 to 3. If 5 was the
// launch speed, that is 0.6 of it and Update stops the slash, whereas (4, -3, 0) keeps 0.8 and
// slides on.
void SlashWaveBullet01::SlideCallback(BulletControl* controller, const BulletContact& contact, void*) {
    Vector& v = controller->m_velocity;
    const Vector& n = contact.m_normal;
    const float into = tpk::mt::Vec3Dot(v, n);
    v.x -= into * n.x;
    v.y -= into * n.y;
    v.z -= into * n.z;
    controller->m_can_hit_owner = 0;
}

void SlashWaveBullet01::Update(const xgs::game::UpdateContext&) {
    const float s = m_control.m_param.m_size;
    const Vector& c = m_control.m_param.m_color;
    const WaveContactMarks::Burst burst{1, s + 3.0f, {c.x * 10.0f, c.y * 10.0f, c.z * 10.0f, c.w * 10.0f}};
    const Matrix before = GetWorld();
    // Runs before the controller moves, so that bursts are placed with the world matrix belonging
    // to the contacts' step.
    for (const BulletContact& contact : m_control.m_contacts)
        m_marks.Mark(contact, before, burst, m_control.m_param.m_hit_se);
    m_control.Update();
    const Matrix world = TipWorld();
    SetWorld(world);
    // A finished slash feeds its trails no more, which lets them run empty and the removal below
    // take place.
    if (!m_control.m_finished) {
        const Vector velocity = m_control.m_velocity;
        m_trail_a.Emit(SlashPoint(Vector::Transform(m_tips[0], world)), velocity, 1);
        m_trail_b.Emit(SlashPoint(Vector::Transform(m_tips[1], world)), velocity, 1);
    }
    m_trail_a.Update();
    m_trail_b.Update();

    const float least = kStopShare * m_control.m_param.m_speed;
    // Compares squares, which spares a root. For a launch speed of 4 the limit is 3, so the slash
    // stops once its squared speed is under 9; exactly three quarters still flies.
    if (least * least > tpk::mt::Vec3LengthSq(SlashStepVelocity(m_control))) {
        // The zeroed velocity makes the test above true again in later steps; this guard raises
        // m_finished_now only when the slash was not finished yet.
        if (!m_control.m_finished) m_control.m_finished = m_control.m_finished_now = 1;
        m_control.m_velocity = {0.0f, 0.0f, 0.0f, m_control.m_velocity.w};
        m_slowed = true;
    }
    if (!m_control.m_finished) return;
    // A slash that ended any other way hides its crescent at once.
    if (!m_slowed) m_visible = false;
    if (m_trail_a.RingCount() == 0 && m_trail_b.RingCount() == 0) Remove();
}

// The crescent's records need no copy, as they do not change after construction. The box starts
// afresh from the crescent each time and then takes in the trails, which reach back behind the
// bullet.
void SlashWaveBullet01::SafeUpdate() {
    m_draw_visible = m_visible;
    m_draw_world = GetWorld();
    m_trail_a.UpdateBounds();
    m_trail_b.UpdateBounds();
    m_box = {SlashPoint(m_control.m_position), m_crescent_box.extent};
    bullet_effects::MergeLiveBox(m_box, m_trail_a);
    bullet_effects::MergeLiveBox(m_box, m_trail_b);
    if (Library())
        SetMatrix(BulletWorldBox(tpk::mt::kIdentityMatrix, m_box.centre,
                                 {m_box.extent.x, m_box.extent.y, m_box.extent.z, 0.0f}));
}

void SlashWaveBullet01::Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                               const xgs::umbra::RenderSetting&) {
    if (phase != xgs::umbra::kPhaseTranslucent) return;
    if (m_draw_visible && !m_crescent.empty()) {
        xgl::ren::DrawUtility::SetStates(0, 1, 0);
        m_glow_texture.Bind(context);
        // The crescent is stored in bullet space and needs the copied world matrix; the trails
        // below were emitted in world space, hence their identity matrix. They are drawn even when
        // the crescent is hidden.
        xgl::ren::DrawUtility::DrawBillboards(context, m_draw_world, m_crescent.data(),
                                              static_cast<uint32_t>(m_crescent.size()), 1);
    }
    m_trail_a.Draw(context, tpk::mt::kIdentityMatrix);
    m_trail_b.Draw(context, tpk::mt::kIdentityMatrix);
}

// The radius comes to 0.625 x hit radius + 1: a hit radius of 2 gives 2.25, one of 4 gives 3.5,
// and even 0 gives 1. The base constructor must have run first, as m_hit_radius is read here.
SlashWaveBullet01Exp::SlashWaveBullet01Exp(InitParam& param) : SlashWaveBullet01(param) {
    // The damage's flags stay as the record made them.
    SetWaveBlast(m_control, (1.25f * m_control.m_hit_radius - 2.0f) * 0.5f + 2.0f, 0);
}
