// The shock waves: the drawn wave with its crown of panels, smoke, debris
// and rubble; the spawning wave; their blast variants and the marks both
// leave on what they touch.
#include "game/bullets/ShockWaveBullet01.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "base/math/Random.h"
#include "framework/app/GlobalRandom.h"
#include "framework/scene/System.h"
#include "game/bullets/BlowHit01.h"
#include "game/bullets/BulletDraw.h"
#include "game/bullets/BulletEffects.h"
#include "game/bullets/CustomParameter.h"
#include "game/effects/EffectGenUtil.h"
#include "game/objects/GameObjectBase.h"

using tpk::mt::Matrix;
using tpk::mt::Vector;

namespace {

constexpr float kWavePi = 3.14159265f;
constexpr float kWaveTwoPi = 6.2831853f;
constexpr Vector kWaveUp{0.0f, 1.0f, 0.0f, 1.0f};
constexpr float kWaveWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};

// The formulas below take this as a value from 0 to 1; 2 x value - 1, for example, spreads it from
// -1 to 1.
float WaveRandom() { return tpk::mt::RandomFloat(xgs::GlobalRandomSeed()); }

// A count from the bullet's lifetime, kept within an int (the emitters
// refuse what is too large for them with a trace line of their own).
int32_t WaveCount(int64_t value) { return static_cast<int32_t>(std::clamp<int64_t>(value, 0, INT32_MAX)); }

// A positive angle carries +y towards +z, so an upright panel leans towards +z. Like the two
// rotations below, it sets w to 1 whatever came in.
Vector WaveRotX(const Vector& v, float a) {
    const float c = std::cos(a), s = std::sin(a);
    return {v.x, v.y * c - v.z * s, v.y * s + v.z * c, 1.0f};
}
Vector WaveRotY(const Vector& v, float a) {
    const float c = std::cos(a), s = std::sin(a);
    return {v.x * c + v.z * s, v.y, -v.x * s + v.z * c, 1.0f};
}
// A positive angle carries +x towards +y, which turns a quad within its own x-y plane.
Vector WaveRotZ(const Vector& v, float a) {
    const float c = std::cos(a), s = std::sin(a);
    return {v.x * c - v.y * s, v.x * s + v.y * c, v.z, 1.0f};
}

// The six vertices of one quad of w x h centred on the origin in the x-y
// plane (the first and last repeated to join the strip), each placed by
// `place` from its local position.
template <typename Place>
void WaveQuad(ShockWaveVertex* out, float w, float h, const Vector& colour, Place place) {
    // Six vertices per quad keep each quad starting at an even index of the strip, so all quads
    // have the same winding; the repeated corners give zero-area triangles between neighbours. The
    // v coordinate is 1 at the lower edge and 0 at the upper.
    static const float kCorners[6][4] = {{-0.5f, -0.5f, 0.0f, 1.0f}, {-0.5f, -0.5f, 0.0f, 1.0f},
                                         {-0.5f, 0.5f, 0.0f, 0.0f},  {0.5f, -0.5f, 1.0f, 1.0f},
                                         {0.5f, 0.5f, 1.0f, 0.0f},   {0.5f, 0.5f, 1.0f, 0.0f}};
    for (int v = 0; v < 6; ++v) {
        const Vector at = place(Vector{kCorners[v][0] * w, kCorners[v][1] * h, 0.0f, 1.0f});
        ShockWaveVertex& o = out[v];
        o.position[0] = at.x;
        o.position[1] = at.y;
        o.position[2] = at.z;
        o.uv[0] = kCorners[v][2];
        o.uv[1] = kCorners[v][3];
        o.color[0] = colour.x;
        o.color[1] = colour.y;
        o.color[2] = colour.z;
        o.color[3] = colour.w;
    }
}

// Rebuilds the list from nothing on each call, oldest piece first. Clearing keeps the capacity, so
// the storage reserved by the constructor is used again.
void AppendPieces(std::vector<ShockWaveVertex>& out, const std::vector<ShockWavePiece>& pieces) {
    out.clear();
    for (const ShockWavePiece& piece : pieces) out.insert(out.end(), piece.m_vertices.begin(), piece.m_vertices.end());
}

// Scales w along with the colour, so a factor of 0.1 also cuts the alpha to a tenth.
Vector WaveScaled(const Vector& c, float k) { return {c.x * k, c.y * k, c.z * k, c.w * k}; }

}  // namespace

// ---- the marks ----

bool WaveContactMarks::Mark(const BulletContact& contact, const Matrix& world, const Burst& burst,
                            audio::SePreset& hitSe) {
    const xgs::game::SceneObjectHandle object = contact.m_object.Lock();
    // An object that is already gone, or was marked before, ends here. The insertion comes before
    // the type test below, so things that are not game objects are remembered too, but get neither
    // sparks nor sound.
    if (!object || !m_objects.Insert(contact.m_object)) return false;
    if (!dynamic_cast<GameObjectBase*>(object.Get())) return true;
    if (xgs::game::System* system = xgs::game::System::GetInstance()) {
        BlowHit01::InitParam sparks;
        sparks.m_mode = burst.mode;
        sparks.m_count = 5;
        sparks.m_life = 12;
        sparks.m_size = burst.size;
        sparks.m_color = burst.color;
        // The sparks appear at the wave's own transform, while the sound below plays at the
        // contact point.
        Matrix at = world;
        if (system->CreateBlowHit01(&at, sparks)) ++m_bursts;
    }
    if (hitSe.HasCue()) {
        const float at[4] = {contact.m_point.x, contact.m_point.y, contact.m_point.z, 1.0f};
        audio::SePreset::PlayAt(&hitSe, at, nullptr);
        ++m_hit_sounds;
    }
    return true;
}

// ---- shared set-up ----

void MoveWaveStart(BulletBase& bullet) {
    BulletControl& control = bullet.Control();
    Matrix world = bullet.GetWorld();
    const Vector z = world.GetRow(2);
    const Vector from = world.GetRow(3);
    // Starts the wave one hit radius ahead along its z axis: with radius 2, a start at z = 10
    // facing +z becomes z = 12. The scene matrix and both controller positions must get the same
    // point; a previous position left behind would describe a movement that never took place. The
    // collision shape is created after that, with the controller already at its new place.
    const float ahead = control.m_hit_radius;
    const Vector at{from.x + z.x * ahead, from.y + z.y * ahead, from.z + z.z * ahead, 1.0f};
    world.SetRow(3, at);
    bullet.SetWorld(world);
    control.m_position = at;
    control.m_prev_position = at;
    control.CreateCollisionShape();
}

// Needs a controller that BulletBase has already set up, and moves the bullet. A caller that wants
// the starting point must read GetWorld afterwards.
void StartShockWave(BulletBase& bullet, float height) {
    MoveWaveStart(bullet);
    BulletControl& control = bullet.Control();
    control.StartGroundFollow(height);
    control.m_damage_info.flags |= 0x02;
    // The kinds play it themselves, once per object.
    control.m_hit_sound = 0;
}

// Replaces the radius but only adds to the flags, so bits set earlier, such as those from
// StartShockWave, survive.
void SetWaveBlast(BulletControl& control, float radius, uint16_t flags) {
    control.m_damage_info.radius = radius;
    control.m_damage_info.flags |= flags;
    // The controller blasts whenever its damage has a radius, as it does
    // for one that came from the record.
    control.m_explosive = radius > 1e-6f ? 1 : 0;
}

// ---- ShockWaveBullet01 ----

ShockWaveBullet01::ShockWaveBullet01(InitParam& param) : BulletBase(param, true) {
    EnableUpdates(UpdateFlags::SafeUpdate | UpdateFlags::Update);
    const CustomParameter custom(param.m_custom_parameter, "ShockWaveBullet01");
    m_type = custom.Int(0);
    m_rubble_life = custom.Int(1);
    // Compared signed: a negative life must not become an endless linger.
    m_linger = std::max(m_rubble_life, kLeastLinger);
    // Serves both as the largest number of rings kept and as each ring's life in steps; BuildRing
    // relies on the two being equal.
    m_max_rings = kMaxRings;
    const BulletControl::InitParam& own = m_control.m_param;
    const float s = own.m_size;
    m_color_start = own.m_color;
    // Same colour with zero alpha, so a ring fades out without changing its tint.
    m_color_end = {own.m_color.x, own.m_color.y, own.m_color.z, 0.0f};

    StartShockWave(*this, s);

    // One more than the limit, because BuildRing appends the new ring before it erases the oldest.
    // Without the spare place that append could reallocate.
    m_rings.reserve(kMaxRings + 1);
    m_ring_vertices.reserve((kMaxRings + 1) * ShockWavePiece::kVertices);
    m_wave_texture.Setup(BulletEffectTexture(kWaveTexture), nullptr);
    // A negative life must be cut to 0 before the cast to size_t below, which would turn it into a
    // huge slab count.
    const int64_t alive = std::max<int64_t>(own.m_alive_time, 0);
    if (LeavesRubble()) {
        const size_t slabs = static_cast<size_t>(std::min<int64_t>(alive, kMaxSlabs));
        m_rubble.reserve(slabs);
        m_rubble_vertices.reserve(slabs * ShockWavePiece::kVertices);
        m_rubble_texture.Setup(BulletEffectTexture(kRubbleTexture), nullptr);
    }

    const Vector at = GetWorld().GetRow(3);
    ParticleEmitterCore::InitParam smoke;
    // Room for the 5 particles emitted below and 5 for each step of life: a life of 60 gives 305.
    // The product is formed in 64 bits and clamped afterwards.
    smoke.m_initial_count = WaveCount(5 * alive + 5);
    smoke.m_life_min = 16;
    smoke.m_life_max = 24;
    smoke.m_velocity_damping = 0.9f;
    // The smoke leaves level with the ground, all round.
    smoke.m_cone_angle_min = smoke.m_cone_angle_max = kWavePi / 2.0f;
    smoke.m_spin_min = smoke.m_spin_max = 0.0f;
    smoke.m_speed_min = 0.0f;
    smoke.m_speed_max = 0.5f * s;
    smoke.m_size_min = 0.4f * s;
    smoke.m_size_max = s;
    smoke.m_size_growth = 0.01f;
    smoke.m_color_start_a = {1.0f, 1.0f, 1.0f, m_type == 2 ? 0.25f : 0.5f};
    smoke.m_draw_as_quads = true;
    smoke.m_texture_name = kSmokeTexture;
    smoke.m_texture = BulletEffectTexture(kSmokeTexture);
    m_smoke.Setup(smoke);
    m_smoke.Emit(at, kWaveUp, 5);

    ParticleEmitterCore::InitParam debris;
    debris.m_initial_count = WaveCount(alive + 1);
    debris.m_life_min = 50;
    debris.m_life_max = 100;
    debris.m_velocity_damping = 1.0f;
    debris.m_acceleration = {0.0f, -0.0027240696f, 0.0f, 1.0f};
    debris.m_cone_angle_min = 0.0f;
    // About 63 degrees from straight up, so the debris is thrown upwards in a wide cone, unlike
    // the level smoke.
    debris.m_cone_angle_max = 1.0995574f;
    debris.m_spin_min = 0.06f;
    debris.m_spin_max = 0.24f;
    debris.m_speed_random = 2;
    // The size shifts the speed range but does not widen it: the band stays 0.05 wide, for example
    // 0.095 to 0.145 at size 1.
    debris.m_speed_min = 0.02f * s + 0.075f;
    debris.m_speed_max = 0.02f * s + 0.125f;
    debris.m_size_random = 2;
    debris.m_size_min = 0.1f * s;
    debris.m_size_max = 0.4f * s;
    debris.m_size_growth = 0.0f;
    debris.m_color_start_a = {0.5f, 0.5f, 0.5f, 15.0f};
    debris.m_color_end = {0.5f, 0.5f, 0.5f, 0.0f};
    debris.m_texture_name = kDebrisTexture;
    debris.m_texture = BulletEffectTexture(kDebrisTexture);
    m_debris.Setup(debris);
    m_debris.Emit(at, kWaveUp, 1);

    m_finished_steps = 0;
    // Update takes only the extent of this box and centres it on the controller, so it is the
    // least volume kept around the wave when particles and rubble add nothing.
    m_base_box = {at, {0.75f, 0.75f, 0.75f, 1.0f}};
    m_box = m_base_box;
    // Registered for both passes, since Render draws the rubble in the opaque phase and the rest
    // in the translucent one.
    PlaceEffectOcclusion(*this, BulletWorldBox(tpk::mt::kIdentityMatrix, m_box.centre, {0.75f, 0.75f, 0.75f, 0.0f}),
                         kOpaqueBit | kTranslucentBit);
}

ShockWaveBullet01::~ShockWaveBullet01() {
    m_rubble_texture.Release();
    m_wave_texture.Release();
}

// Type 2 gets small, faint sparks and the other types large ones in full colour: at size 2 the
// burst size is 1 against 6.
WaveContactMarks::Burst ShockWaveBullet01::BurstOf() const {
    const float s = m_control.m_param.m_size;
    const Vector& c = m_control.m_param.m_color;
    if (m_type == 2) return {2, 0.5f * s, WaveScaled(c, 0.1f)};
    return {2, 3.0f * s, c};
}

// Rewrites the vertex colours and leaves the positions alone. The fraction is not capped, so a
// piece older than its life runs past its end colour; the clamps then hold alpha at 0 and the
// other channels at 0 or above. A piece without a positive life takes its end colour at once.
void ShockWaveBullet01::AgePiece(ShockWavePiece& piece) {
    ++piece.m_age;
    const float f = piece.m_life > 0 ? static_cast<float>(piece.m_age) / static_cast<float>(piece.m_life) : 1.0f;
    const Vector& a = piece.m_color_start;
    const Vector& b = piece.m_color_end;
    const float colour[4] = {std::max(a.x + (b.x - a.x) * f, 0.0f), std::max(a.y + (b.y - a.y) * f, 0.0f),
                             std::max(a.z + (b.z - a.z) * f, 0.0f), std::clamp(a.w + (b.w - a.w) * f, 0.0f, 1.0f)};
    for (ShockWaveVertex& v : piece.m_vertices) std::copy(colour, colour + 4, v.color);
}

// Builds one ring of panels around the controller's position. Update calls this after moving the
// controller, so the ring stands at the new position, while that step's smoke and debris come from
// the old one.
void ShockWaveBullet01::BuildRing() {
    const float s = m_control.m_param.m_size;
    const bool narrow = m_type == 2;
    const Vector p = m_control.m_position;
    ShockWavePiece ring;
    for (int32_t i = 0; i < ShockWavePiece::kQuads; ++i) {
        const float w = 0.05f * s * WaveRandom() + (narrow ? 1.4f * s : 3.0f * s);
        const float h = 0.1f * s * WaveRandom() + (narrow ? 0.6f * s : 2.0f * s);
        const float d = narrow ? 0.5f * s : s;
        // From 0.57 to 1.15 radians, roughly 33 to 66 degrees from upright.
        const float tilt = 0.57f + 0.58f * WaveRandom();
        // Each panel draws its own random turn on top of its 60 degree share, so the panels are
        // not evenly spaced.
        const float yaw = kWaveTwoPi * WaveRandom() + static_cast<float>(i) * kWavePi / 3.0f;
        const float ox = 0.2f * s * WaveRandom() - 0.1f * s;
        const float oz = 0.2f * s * WaveRandom() - 0.1f * s;
        // The order matters. The lift puts the lower edge on the x axis, so the tilt leaves that
        // edge at ground height. The shift by d comes before the yaw so that the yaw carries each
        // panel round the centre; after it, all panels would be shifted the same way.
        WaveQuad(&ring.m_vertices[static_cast<size_t>(i) * 6], w, h, m_color_start, [&](Vector v) {
            // Lifted so that the lower edge stands on the ground, leaning out.
            v.y += h * 0.5f;
            v = WaveRotX(v, tilt);
            v.z += d;
            v = WaveRotY(v, yaw);
            return Vector{v.x + p.x + ox, v.y + p.y, v.z + p.z + oz, 1.0f};
        });
    }
    ring.m_age = 0;
    ring.m_life = static_cast<int32_t>(m_max_rings);
    ring.m_color_start = m_color_start;
    ring.m_color_end = m_color_end;
    m_rings.push_back(ring);
    // One ring is added per update and lives m_max_rings updates, so the ring dropped here has
    // just reached its end colour with alpha 0. With a limit of 3, the first ring has age 3 when
    // the fourth is added, and leaves unseen.
    if (m_rings.size() > m_max_rings) m_rings.erase(m_rings.begin());
}

// Lays one strip of rubble across the path in the controller's axes and stores it in world space,
// so it stays put as the wave moves on.
void ShockWaveBullet01::BuildSlab() {
    const float s = m_control.m_param.m_size;
    const Matrix frame = bullet_effects::AxesWorld(m_control);
    ShockWavePiece slab;
    for (int32_t i = 0; i < ShockWavePiece::kQuads; ++i) {
        // One draw sets both the place across the path and the distance from its middle, so size,
        // tilt and yaw all agree with the position. With s = 2 and r = 0.75, x is 1 and t is 0.5,
        // and the quad is about 2 x 2.5 = 5 wide.
        const float r = WaveRandom();
        const float x = 2.0f * s * r - s;
        // 0 in the middle of the path, 1 at its edges.
        const float t = std::fabs(2.0f * r - 1.0f);
        const float z = 0.1f * WaveRandom() - 0.05f;
        const float q = s * (t + 2.0f) + 0.1f * s * WaveRandom() - 0.05f * s;
        const float spin = kWaveTwoPi * WaveRandom();
        // About 1.57 lays a quad flat, which is the case in the middle. Towards the edges the
        // angle moves to 0.76 on the positive side and 2.35 on the other, so the two sides slope
        // in opposite ways.
        const float tilt = x > 0.0f ? 1.57f + (0.76f - 1.57f) * t : 1.57f + (2.35f - 1.57f) * t;
        const float yaw = (kWavePi / 2.0f + 0.68f * WaveRandom() - 0.34f) * t;
        WaveQuad(&slab.m_vertices[static_cast<size_t>(i) * 6], q, q, {1.0f, 1.0f, 1.0f, 1.0f}, [&](Vector v) {
            // The spin comes first, while the quad still lies in its x-y plane, so it turns about
            // its own normal. The offset is added after the rotations and is therefore not rotated
            // by them.
            v = WaveRotY(WaveRotX(WaveRotZ(v, spin), tilt), yaw);
            return Vector::Transform({v.x + x, v.y, v.z + z, 1.0f}, frame);
        });
    }
    // A life of at least one step: the fade divides by it.
    const int32_t life = std::max(m_rubble_life, 1);
    slab.m_age = 0;
    slab.m_life = life;
    // The large alpha keeps the rubble solid until its last step. AgePiece yields 5 x (life - age)
    // before its clamp: with life 100, age 99 gives 5, drawn as 1, and age 100 gives 0.
    slab.m_color_start = {0.5f, 0.5f, 0.5f, 5.0f * static_cast<float>(life)};
    slab.m_color_end = {0.5f, 0.5f, 0.5f, 0.0f};
    // The rubble stays where the wave passed: the culling box keeps it.
    float lo[3], hi[3];
    for (int k = 0; k < 3; ++k) lo[k] = hi[k] = slab.m_vertices[0].position[k];
    for (const ShockWaveVertex& v : slab.m_vertices) {
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], v.position[k]);
            hi[k] = std::max(hi[k], v.position[k]);
        }
    }
    const tpk::mt::Box box{{(lo[0] + hi[0]) * 0.5f, (lo[1] + hi[1]) * 0.5f, (lo[2] + hi[2]) * 0.5f, 1.0f},
                           {(hi[0] - lo[0]) * 0.5f, (hi[1] - lo[1]) * 0.5f, (hi[2] - lo[2]) * 0.5f, 1.0f}};
    // The first slab replaces the box, so that whatever it held before cannot stretch the bounds.
    // Slabs are not taken out of the list, so later ones only enlarge it.
    if (m_rubble.empty()) {
        m_rubble_box = box;
    } else {
        tpk::mt::MergeBox(m_rubble_box, box);
    }
    m_rubble.push_back(slab);
}

void ShockWaveBullet01::Update(const xgs::game::UpdateContext&) {
    // Copied before the controller moves: the marks and the emission below both use the transform
    // from the start of the step.
    const Matrix world = GetWorld();
    // Read ahead of the controller's update, so these are the contacts it already held when this
    // step began.
    for (const BulletContact& contact : m_control.m_contacts)
        m_marks.Mark(contact, world, BurstOf(), m_control.m_param.m_hit_se);
    m_control.Update();
    m_debris.Update();
    m_smoke.Update();
    // Ageing comes before the building below, so a new piece keeps the colour it was built with
    // until the next update.
    for (ShockWavePiece& ring : m_rings) AgePiece(ring);
    for (ShockWavePiece& slab : m_rubble) AgePiece(slab);

    if (!m_control.m_finished) {
        // Where the wave was at the start of this step.
        const Vector at = world.GetRow(3);
        m_smoke.Emit(at, kWaveUp, 5);
        const float s = m_control.m_param.m_size;
        const float dx = (2.0f * WaveRandom() - 1.0f) * s;
        m_debris.Emit({at.x + dx, at.y, at.z, 1.0f}, kWaveUp, 1);
        BuildRing();
        if (LeavesRubble() && m_rubble.size() < kMaxSlabs) BuildSlab();
    } else if (!m_over) {
        // Counts updates after the flight has ended, testing before the increment: with a linger
        // of 30, the 32nd finished update sets m_over.
        if (m_finished_steps > m_linger) m_over = true;
        ++m_finished_steps;
    }

    SetWorld(bullet_effects::AxesWorld(m_control));
    // The linger alone is not enough: smoke and debris go on updating after the flight, and the
    // wave waits until both have run out.
    if (m_over && m_smoke.RingCount() == 0 && m_debris.RingCount() == 0) {
        Remove();
        return;
    }
    // Rebuilt from the base extent every step, so the box can shrink again as particles die. The
    // rubble box is merged last and covers ground the wave has already left.
    m_box = {m_control.m_position, m_base_box.extent};
    m_box.centre.w = 1.0f;
    bullet_effects::MergeLiveBox(m_box, m_smoke);
    bullet_effects::MergeLiveBox(m_box, m_debris);
    if (!m_rubble.empty()) tpk::mt::MergeBox(m_box, m_rubble_box);
}

void ShockWaveBullet01::SafeUpdate() {
    // Render draws from these vertex lists and not from the pieces, so what Update changes becomes
    // visible only after this copy.
    if (LeavesRubble()) AppendPieces(m_rubble_vertices, m_rubble);
    AppendPieces(m_ring_vertices, m_rings);
    m_smoke.UpdateBounds();
    m_debris.UpdateBounds();
    if (Library())
        SetMatrix(BulletWorldBox(tpk::mt::kIdentityMatrix, m_box.centre,
                                 {m_box.extent.x, m_box.extent.y, m_box.extent.z, 0.0f}));
}

void ShockWaveBullet01::Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                               const xgs::umbra::RenderSetting&) {
    if (phase == xgs::umbra::kPhaseTranslucent) {
        // Particles and vertices are already in world space, hence the identity matrices here.
        m_smoke.Draw(context, tpk::mt::kIdentityMatrix);
        xgl::ren::DrawUtility::SetStates(0, 1, 0);
        m_wave_texture.Bind(context);
        if (!m_ring_vertices.empty())
            xgl::ren::DrawUtility::DrawColorVertexStrip(context, tpk::mt::kIdentityMatrix, kWaveWhite,
                                                        m_ring_vertices.data(),
                                                        static_cast<uint32_t>(m_ring_vertices.size()));
        m_debris.Draw(context, tpk::mt::kIdentityMatrix);
    } else if (phase == xgs::umbra::kPhaseOpaque && LeavesRubble() && !m_rubble_vertices.empty()) {
        xgl::ren::DrawUtility::SetStates(1, 0, 0);
        m_rubble_texture.Bind(context);
        xgl::ren::DrawUtility::DrawColorVertexStripAlt(context, m_rubble_vertices.data(),
                                                       static_cast<uint32_t>(m_rubble_vertices.size()));
    }
}

ShockWaveBullet01Exp::ShockWaveBullet01Exp(InitParam& param) : ShockWaveBullet01(param) {
    // Runs after the base constructor, when the controller already has its hit radius: a radius of
    // 2 gives a blast of 2.5, and a radius of 0 leaves the wave without a blast.
    SetWaveBlast(m_control, 1.25f * m_control.m_hit_radius, 0x01 | 0x02);
}

// ---- ShockWaveBullet02 ----

ShockWaveBullet02::ShockWaveBullet02(InitParam& param) : BulletBase(param, true) {
    // Asks for no SafeUpdate and keeps no geometry: what is seen of this wave is spawned step by
    // step in Update.
    EnableUpdates(UpdateFlags::Update);
    StartShockWave(*this, m_control.m_param.m_size);
}

ShockWaveBullet02::~ShockWaveBullet02() = default;

void ShockWaveBullet02::Update(const xgs::game::UpdateContext&) {
    const Matrix world = GetWorld();
    const float s = m_control.m_param.m_size;
    // The same values that ShockWaveBullet01 uses for its type 2.
    const WaveContactMarks::Burst burst{2, 0.5f * s, WaveScaled(m_control.m_param.m_color, 0.1f)};
    for (const BulletContact& contact : m_control.m_contacts)
        m_marks.Mark(contact, world, burst, m_control.m_param.m_hit_se);
    // Tested before the controller's update, so the step in which the wave ends still leaves its
    // dust and explosion at the place where that step began.
    if (!m_control.m_finished) {
        if (EffectGenUtil* util = EffectGenUtil::GetInstance()) {
            const Vector at = world.GetRow(3);
            util->SpawnDustRing(at, kWaveUp, s, s, 16, 0.0f);
            util->SpawnExplosion(at, world.GetRow(1), m_control.m_hit_radius / 5.0f, 0.05f);
        }
    }
    m_control.Update();
    SetWorld(bullet_effects::AxesWorld(m_control));
    // Goes in the same update in which the controller finishes. There is no linger, as the wave
    // holds no particles of its own to wait for.
    if (m_control.m_finished) Remove();
}

ShockWaveBullet02Exp::ShockWaveBullet02Exp(InitParam& param) : ShockWaveBullet02(param) {
    SetWaveBlast(m_control, 1.25f * m_control.m_hit_radius, 0x01 | 0x02);
}
