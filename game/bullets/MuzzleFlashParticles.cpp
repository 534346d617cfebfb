/*
 * Builds flashes from particle emitters, which the constructors fill in from the custom node. The
 * laser flash and the rail gun emit from Update, one for a few steps and the other for a set
 * number, while the smoke and the pile bunker release their particles at creation and then only
 * age them. Except for the laser flash, which counts steps, a flash ends when its emitter's ring
 * is empty. The coordinate space differs: laser and smoke particles live in the flash's space,
 * rail gun and pile bunker sparks in world space, and the emit and draw matrices must agree on it.
 */
#include "game/bullets/MuzzleFlashParticles.h"

#include <algorithm>
#include <cmath>

#include "base/math/Geometry.h"
#include "base/text/DebugPrint.h"
#include "game/bullets/CustomParameter.h"
#include "graphics/deferred/DeferredRenderSystem.h"

using tpk::mt::Matrix;
using tpk::mt::Vector;

// ---- LaserMuzzleFlash01 ----

LaserMuzzleFlash01::LaserMuzzleFlash01(InitParam& param) : MuzzleFlashBase(param) {
    const CustomParameter custom(param.customParameter, "LaserMuzzleFlash01");
    const char16_t* texture = custom.Text(0);
    const float size = custom.Float(1);
    m_light_color = custom.Vector(2);
    ParticleEmitterCore::InitParam p;
    p.m_initial_count = kCapacity;
    p.m_blend_mode = 2;
    p.m_velocity_damping = 1.0f;
    p.m_cone_angle_min = p.m_cone_angle_max = 0.0f;
    p.m_speed_min = p.m_speed_max = 0.0f;
    // Minimum and maximum are equal and the growth is zero, so the sprites share one fixed size;
    // with the same colour at both ends they do not fade either.
    p.m_size_min = p.m_size_max = size;
    p.m_size_growth = 0.0f;
    p.m_color_start_a = m_light_color;
    p.m_color_end = m_light_color;
    p.m_draw_as_quads = true;
    p.m_texture = EffectTexture(texture);
    m_render.Setup(p, *m_muzzle_matrix);
    SetupOcclusion(*this, *m_muzzle_matrix, true, true);
}

void LaserMuzzleFlash01::SafeUpdate() {
    SetWorld(*m_muzzle_matrix);
    // Render runs on another thread, so it tests this copy rather than the counter that Update is
    // changing.
    m_light_step = m_step_count;
    m_render.SetMatrix(GetWorld());
    if (Library()) SetMatrix(GetWorld());
}

void LaserMuzzleFlash01::Update(const xgs::game::UpdateContext&) {
    // With no speed the sprite stays at the muzzle; only its turn and spin
    // are drawn.
    ParticleEmitterCore& core = m_render.GetCore();
    // One sprite is added per step, the removing step included, so a flash that runs its course
    // emits four.
    core.Emit({0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 1.0f}, 1);
    core.Update();
    if (static_cast<uint32_t>(m_step_count++) > 2u) Remove();
}

void LaserMuzzleFlash01::Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                                const xgs::umbra::RenderSetting&) {
    if (phase == xgs::umbra::kPhaseOpaque) {
        // The count is 1 after the first Update, so the light shows only while SafeUpdate's copy
        // holds that value: not before the first step, and no longer once a later count is copied.
        if (m_light_step == 1)
            xgl::ren::DeferredRenderSystem::internal_imdAddPointLight(GetWorld().GetRow(3), kLightRadius, m_light_color,
                                                                      kLightValue);
    } else if (phase == xgs::umbra::kPhaseTranslucent) {
        m_render.GetCore().Draw(context, GetWorld());
    }
}

// ---- MuzzleSmoke01 ----

MuzzleSmoke01::MuzzleSmoke01(InitParam& param) : MuzzleFlashBase(param) {
    const CustomParameter custom(param.customParameter, "MuzzleSmoke01");
    const int32_t mode = custom.Int(0);
    const float s = custom.Float(1);
    const Vector color = custom.Vector(2);
    ParticleEmitterCore::InitParam p;
    // Mode 1 releases two bursts of kBurst particles, so the ring needs room for both.
    p.m_initial_count = mode != 0 ? 2 * kBurst : kBurst;
    p.m_life_min = 40;
    p.m_life_max = 80;
    p.m_velocity_damping = 0.95f;
    p.m_cone_angle_min = p.m_cone_angle_max = 0.0f;
    p.m_spin_min = 0.25f;
    p.m_spin_max = 0.5f;
    p.m_speed_min = 0.0f;
    // One node value scales speed and size together: an s of 0.2 gives speeds from 0 to 0.2 and
    // sizes from 0.1 to 0.2.
    p.m_speed_max = s;
    p.m_size_min = s * 0.5f;
    p.m_size_max = s;
    p.m_size_growth = 0.0025f;
    p.m_color_start_a = color;
    // The end colour keeps the RGB and takes alpha to 0, so the smoke thins out instead of
    // vanishing at once.
    p.m_color_end = {color.x, color.y, color.z, 0.0f};
    p.m_draw_as_quads = true;
    p.m_quad_param[0] = p.m_quad_param[1] = p.m_quad_param[2] = 0.5f;
    p.m_texture = EffectTexture(u"煙_01.dds");
    m_emitter.Setup(p);
    m_emitter.Emit({0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 1.0f}, kBurst);
    if (mode == 1) {
        const float t = custom.Float(3);
        const Vector origin = custom.Vector(4);
        // The second burst borrows the same emitter: its live parameters are changed, the burst is
        // emitted backwards along -Z from its own origin, and the first burst's values are put
        // back from p. The changes must stand before Emit. A t of 0.3 gives speeds up to 0.6 and
        // sizes from 0.15 to 0.3.
        ParticleEmitterCore::InitParam& own = m_emitter.Param();
        own.m_speed_max = 2.0f * t;
        own.m_size_min = t * 0.5f;
        own.m_size_max = t;
        m_emitter.Emit(origin, {0.0f, 0.0f, -1.0f, 1.0f}, kBurst);
        own.m_speed_max = p.m_speed_max;
        own.m_size_min = p.m_size_min;
        own.m_size_max = p.m_size_max;
    }
    // The smoke stays where it was fired, in that orientation.
    Matrix box;
    m_emitter.GetBoundsMatrix(box, GetWorld());
    SetupOcclusion(*this, box, false, true);
}

void MuzzleSmoke01::SafeUpdate() {
    // The bounds are refreshed before the box is built from them, so the occlusion object grows
    // and moves with the smoke. The world matrix is left alone, which keeps the smoke from
    // following the gun.
    m_emitter.UpdateBounds();
    if (!Library()) return;
    Matrix box;
    m_emitter.GetBoundsMatrix(box, GetWorld());
    SetMatrix(box);
}

void MuzzleSmoke01::Update(const xgs::game::UpdateContext&) {
    // The test comes before the emitter's step, so the flash is removed in the call after the one
    // that empties the ring.
    if (m_emitter.RingCount() == 0) {
        Remove();
        return;
    }
    m_emitter.Update();
}

void MuzzleSmoke01::Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase, const xgs::umbra::RenderSetting&) {
    if (phase == xgs::umbra::kPhaseTranslucent) m_emitter.Draw(context, GetWorld());
}

// ---- MuzzleFlashRailGun ----

MuzzleFlashRailGun::MuzzleFlashRailGun(InitParam& param) : MuzzleFlashBase(param) {
    const CustomParameter custom(param.customParameter, "MuzzleFlashRailGun");
    const Vector start = custom.Vector(0);
    const Vector end = custom.Vector(1);
    m_point_step = custom.Vector(3);
    const float x = custom.Float(4);
    m_sparks_per_step = std::max(custom.Int(5), 0);
    m_spark_steps = std::max(custom.Int(6), 0);
    // The ring holds every spark of the flash; a node asking for more than an
    // emitter may hold makes a flash without sparks.
    const uint64_t capacity = static_cast<uint64_t>(m_spark_steps) * static_cast<uint64_t>(m_sparks_per_step) * 2u;
    // The product is taken in 64 bits, so two large node values cannot wrap past the test. 20
    // steps of 10 sparks need 400 places, as each step emits to both sides. The steps are also
    // tested alone because with 0 sparks the product is 0 however many steps are asked for, and
    // the flash would idle through all of them.
    if (capacity > effects::kMaxRingCapacity || static_cast<uint64_t>(m_spark_steps) > effects::kMaxRingCapacity) {
        tpk::DebugPrint("MuzzleFlashRailGun :: %d steps of %d sparks refused\n", m_spark_steps, m_sparks_per_step);
        m_spark_steps = 0;
        m_sparks_per_step = 0;
    }
    LineParticleEmitterCore::InitParam p;
    p.m_initial_count = m_spark_steps * m_sparks_per_step * 2;
    p.m_life_min = 30;
    p.m_life_max = 60;
    p.m_blend_mode = 2;
    p.m_velocity_damping = 0.9f;
    p.m_acceleration = {0.0f, -0.004f, 0.0f, 1.0f};
    p.m_cone_angle_min = 0.3f;
    p.m_cone_angle_max = 0.0f;
    // Speed and width both scale with x over a range of one to four: an x of 0.4 gives speeds from
    // 0.1 to 0.4 and widths from 0.01 to 0.04.
    p.m_speed_min = x / 4.0f;
    p.m_speed_max = x;
    p.m_width_random = 1;
    p.m_width_mode = 1;
    p.m_width_min = x * 0.025f;
    p.m_width_max = x * 0.1f;
    p.m_color_start = start;
    p.m_color_end = end;
    p.m_texture = EffectTexture(u"Particle3_k.dds");
    // The sparks live in world space.
    m_render.Setup(p, tpk::mt::kIdentityMatrix);
}

void MuzzleFlashRailGun::SafeUpdate() { m_render.SetMatrix(tpk::mt::kIdentityMatrix); }

void MuzzleFlashRailGun::Update(const xgs::game::UpdateContext&) {
    LineParticleEmitterCore& core = m_render.GetCore();
    // While emitting, the flash rereads the muzzle each step, so new sparks start from the gun's
    // current place and those already out stay behind in the world.
    if (m_step_count < m_spark_steps) {
        SetWorld(*m_muzzle_matrix);
        const Vector at = Vector::Transform(m_emit_point, GetWorld());
        const Vector side = GetWorld().GetRow(0);
        const auto count = static_cast<uint32_t>(m_sparks_per_step);
        // Two equal bursts leave along the muzzle's +X and -X axes, which is the factor of 2 in
        // the ring's capacity.
        core.Emit(at, side, count);
        core.Emit(at, {-side.x, -side.y, -side.z, side.w}, count);
        ++m_step_count;
        // The emit point moves on in muzzle space after use: with a step of (0, 0, 0.5) the tenth
        // emission starts 4.5 units further along the barrel than the first. The w is kept so that
        // the point transforms the same way every time.
        m_emit_point = {m_emit_point.x + m_point_step.x, m_emit_point.y + m_point_step.y,
                        m_emit_point.z + m_point_step.z, m_emit_point.w};
    } else if (core.RingCount() == 0) {
        // An empty ring ends the flash only once the emitting steps are over. With 0 spark steps
        // that happens in the first Update.
        Remove();
    }
    core.Update();
}

// ---- PileBunkerMuzzleFlash01 ----

PileBunkerMuzzleFlash01::PileBunkerMuzzleFlash01(InitParam& param) : MuzzleFlashBase(param) {
    // Sparks live d to 2d steps; d is kept to a minute.
    constexpr int32_t kMaxLifeScale = 3600;
    const CustomParameter custom(param.customParameter, "PileBunkerMuzzleFlash01");
    const Vector color = custom.Vector(0);
    const Vector end = custom.Vector(1);
    const int32_t d = std::clamp(custom.Int(2), 0, kMaxLifeScale);
    const float c = custom.Float(5);
    ParticleEmitterCore::InitParam p;
    p.m_initial_count = kSparks;
    // Life and size draw the same number: a spark of the largest size lives
    // longest, and every spark shrinks to nothing as it dies.
    p.m_life_random = 2;
    // Minimum and maximum look swapped, but they must stay in the same order as the sizes below.
    // Swapping just one pair would give the largest sparks the shortest life, ending them before
    // they had shrunk away.
    p.m_life_min = static_cast<uint32_t>(2 * d);
    p.m_life_max = static_cast<uint32_t>(d);
    p.m_blend_mode = 2;
    p.m_cone_angle_min = 0.5f;
    p.m_cone_angle_max = 0.6f;
    p.m_speed_min = custom.Float(3);
    p.m_speed_max = custom.Float(4);
    p.m_velocity_damping = 0.8f;
    p.m_acceleration = {0.0f, -0.0027240696f, 0.0f, 1.0f};
    p.m_size_random = 2;
    p.m_size_min = 2.0f * c;
    p.m_size_max = c;
    // A spark of size 2c lives 2d steps and one of size c lives d, so losing c / d a step brings
    // both to zero. With c = 0.1 and d = 30 a spark of 0.2 shrinks over 60 steps. A d of 0 would
    // divide by zero.
    p.m_size_growth = d > 0 ? -c / static_cast<float>(d) : 0.0f;
    p.m_color_start_a = color;
    p.m_color_end = end;
    p.m_texture = EffectTexture(u"Particle3_k.dds");
    m_emitter.Setup(p);
    const Matrix& muzzle = *m_muzzle_matrix;
    // The muzzle's position and +Z axis are taken in world space, matching the identity matrix the
    // sparks are drawn with.
    m_emitter.Emit(muzzle.GetRow(3), muzzle.GetRow(2), kSparks);

    m_texture.Setup(EffectTexture(u"マズルフラッシュ01.dds"), nullptr);
    // The spikes keep this copy of the matrix, so they stay where the shot was made even if the
    // gun moves on.
    m_flash_matrix = muzzle;
    constexpr float kTilt = 3.14159265f / 10.0f;
    m_points.SetCapacity(2 * kSpikes);
    for (int32_t i = 0; i < kSpikes; ++i) {
        const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(kSpikes);
        // The spikes are one unit long and lean 18 degrees towards +Z, forward out of the barrel.
        const Vector far{-std::sin(a) * std::cos(kTilt), std::cos(a) * std::cos(kTilt), std::sin(kTilt), 0.0f};
        m_points.Append(RibbonPoint({0.0f, 0.0f, 0.0f, 1.0f}, color, 1.0f, 0.25f));
        m_points.Append(RibbonPoint(far, color, 0.0f, 0.25f));
    }
    const Vector at = muzzle.GetRow(3);
    m_flash_box_centre = {at.x, at.y, at.z, 1.0f};
    SetWorld(tpk::mt::kIdentityMatrix);
    Matrix box = tpk::mt::kIdentityMatrix;
    box.m[0][0] = m_flash_box_extents.x;
    box.m[1][1] = m_flash_box_extents.y;
    box.m[2][2] = m_flash_box_extents.z;
    box.SetRow(3, m_flash_box_centre);
    SetupOcclusion(*this, box, false, true);
}

PileBunkerMuzzleFlash01::~PileBunkerMuzzleFlash01() { m_texture.Release(); }

void PileBunkerMuzzleFlash01::SafeUpdate() {
    m_emitter.UpdateBounds();
    // Render sees the flag through this copy, so the spikes vanish at a SafeUpdate and not in the
    // middle of a frame.
    m_draw_flash = m_flash_visible;
    if (!Library()) return;
    tpk::mt::Box box{m_emitter.Bounds().Center(), m_emitter.Bounds().HalfExtent()};
    // One occlusion object serves sparks and spikes, so its box must hold both. The spikes' box
    // stays merged in after they stop being drawn.
    tpk::mt::MergeBox(box, tpk::mt::Box{m_flash_box_centre, m_flash_box_extents});
    Matrix placed = tpk::mt::kIdentityMatrix;
    placed.m[0][0] = box.extent.x;
    placed.m[1][1] = box.extent.y;
    placed.m[2][2] = box.extent.z;
    placed.SetRow(3, {box.centre.x, box.centre.y, box.centre.z, 1.0f});
    SetMatrix(placed);
}

void PileBunkerMuzzleFlash01::Update(const xgs::game::UpdateContext&) {
    m_emitter.Update();
    if (m_emitter.RingCount() == 0) Remove();
    // Old counts 0 to 3 leave the spikes on and the fifth call hides them; the sparks go on until
    // their ring is empty.
    if (static_cast<uint32_t>(m_step_count++) > 3u) m_flash_visible = false;
}

void PileBunkerMuzzleFlash01::Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                                     const xgs::umbra::RenderSetting&) {
    if (phase != xgs::umbra::kPhaseTranslucent) return;
    m_emitter.Draw(context, tpk::mt::kIdentityMatrix);
    if (m_draw_flash) DrawRibbonFlash(context, m_texture, m_flash_matrix, m_points.Data(), m_points.Count());
}
