/*
 * The spike flashes settle their shape once, in the constructor: node values and draws from the
 * global random seed become pairs of ribbon points that stay fixed afterwards. From then on
 * SafeUpdate copies the muzzle's matrix into the world matrix, Render draws points and light
 * through that copy, and Update counts steps until removal. In the development flash, Update moves
 * the triangles instead, and SafeUpdate turns their positions into the matrices Render uses and a
 * box that encloses them.
 */
#include "game/bullets/MuzzleFlash01.h"

#include <algorithm>
#include <cmath>

#include "base/math/Random.h"
#include "base/text/DebugPrint.h"
#include "framework/app/GlobalRandom.h"
#include "game/bullets/CustomParameter.h"
#include "graphics/deferred/DeferredRenderSystem.h"

using tpk::mt::Matrix;
using tpk::mt::Vector;


// ---- MuzzleFlash01 and MuzzleFlash02 ----

MuzzleFlash01::MuzzleFlash01(InitParam& param) : MuzzleFlash01(param, false) {}

MuzzleFlash01::MuzzleFlash01(InitParam& param, bool strips) : MuzzleFlashBase(param) {
    const char* name = strips ? "MuzzleFlash02" : "MuzzleFlash01";
    const CustomParameter custom(param.customParameter, name);
    m_texture.Setup(EffectTexture(custom.Text(0)), nullptr);
    const float coreLength = custom.Float(1);
    const float coreWidth = custom.Float(2);
    const float baseAngle = custom.Float(3);
    int32_t spikes = std::max(custom.Int(4), 0);
    if (spikes > kMaxSpikes) {
        tpk::DebugPrint("%s :: %d spikes, drawing %d\n", name, spikes, kMaxSpikes);
        spikes = kMaxSpikes;
    }
    const float spikeLength = custom.Float(5);
    const float spikeWidth = custom.Float(6);
    m_color = custom.Vector(8);
    const float tilt = custom.Float(9);
    // Without strips the light keeps its member defaults, white with a value of 0. Only RGB is
    // halved here; w is carried over unchanged.
    if (strips) {
        m_light_color = {m_color.x * 0.5f, m_color.y * 0.5f, m_color.z * 0.5f, m_color.w};
        m_light_value = 0.2f;
    }

    uint64_t& global = xgs::GlobalRandomSeed();
    // This draw and the strip draws in AppendPair advance the same global seed, so changing their
    // order changes the flash a given seed produces. An r of 0 gives an offset of -0.04 radians,
    // an r of 1 gives 0.04.
    const float r = tpk::mt::RandomFloat(global);
    // MuzzleFlash02 draws the offset first but turns only real spikes by it.
    const float offset = strips && spikes == 0 ? 0.0f : r * 0.08f - 0.04f;
    const float angle0 = baseAngle + offset;

    // Two points per segment, with one segment more for the core: 8 spikes need 18 points.
    m_points.SetCapacity(2 * (static_cast<uint64_t>(spikes) + 1));
    AppendPair({0.0f, 0.0f, coreLength * 0.5f, 1.0f}, coreWidth, strips);
    const float cosTilt = std::cos(tilt), sinTilt = std::sin(tilt);
    for (int32_t i = 0; i < spikes; ++i) {
        const float a = angle0 + 6.2831853f * static_cast<float>(i) / static_cast<float>(spikes);
        const float reach = spikeLength * 0.5f;
        // At angle 0 without tilt a spike points along +Y; with 4 spikes the next one points along
        // -X. A positive tilt leans the spikes towards -Z, away from the core, and leaves their
        // length at reach.
        const Vector far{-std::sin(a) * cosTilt * reach, std::cos(a) * cosTilt * reach, -sinTilt * reach, 0.0f};
        AppendPair(far, spikeWidth, strips);
    }
    SetupOcclusion(*this, *m_muzzle_matrix, true, true);
}

MuzzleFlash01::~MuzzleFlash01() { m_texture.Release(); }

// Both ends share colour and width, and the near end sits at the muzzle's origin, so the segments
// all meet there. Without strips a segment spans the whole texture, v = 1 at the muzzle and 0 at
// the tip.
void MuzzleFlash01::AppendPair(const Vector& far, float width, bool strips) {
    float nearV = 1.0f, farV = 0.0f;
    if (strips) {
        // One of 16 strips stacked along v, picked by the generator's top bits.
        const uint64_t k = tpk::mt::RandomStep(xgs::GlobalRandomSeed()) >> 60;
        // The top four bits give k from 0 to 15, so v stays within 0 to 1. For k = 5 the segment
        // runs from 0.375 at the muzzle to 0.3125 at the tip.
        nearV = static_cast<float>(k + 1) / 16.0f;
        farV = static_cast<float>(k) / 16.0f;
    }
    const xgl::ren::LinePoint pair[2] = {RibbonPoint({0.0f, 0.0f, 0.0f, 1.0f}, m_color, nearV, width),
                                         RibbonPoint(far, m_color, farV, width)};
    // A point that cannot be stored is dropped; the flash goes on without it.
    for (const xgl::ren::LinePoint& point : pair) m_points.Append(point);
}

MuzzleFlash02::MuzzleFlash02(InitParam& param) : MuzzleFlash01(param, true) {}

void MuzzleFlash01::SafeUpdate() {
    // The world matrix is set first because the occlusion object is placed from it. Library() is
    // null when no occlusion object was created.
    SetWorld(*m_muzzle_matrix);
    if (Library()) SetMatrix(GetWorld());
}

void MuzzleFlash01::Update(const xgs::game::UpdateContext&) {
    // The old count is tested: 0, 1 and 2 pass, and the fourth call sees 3.
    if (static_cast<uint32_t>(m_step_count++) > 2u) Remove();
}

void MuzzleFlash01::Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase, const xgs::umbra::RenderSetting&) {
    if (phase == xgs::umbra::kPhaseOpaque) {
        xgl::ren::DeferredRenderSystem::internal_imdAddPointLight(GetWorld().GetRow(3), kLightRadius, m_light_color,
                                                                  m_light_value);
    } else if (phase == xgs::umbra::kPhaseTranslucent) {
        DrawRibbonFlash(context, m_texture, GetWorld(), m_points.Data(), m_points.Count());
    }
}

// ---- TestMuzzleFlash ----

TestMuzzleFlash::TestMuzzleFlash(InitParam& param) : MuzzleFlashBase(param) {
    SetWorld(*m_muzzle_matrix);
    Triangle blank{};
    // SafeUpdate's bounds repeat this shape as numbers (x from -0.5 to 0.5, y from 0 to 0.5), so
    // the two must change together.
    const float corners[3][3] = {{0.0f, 0.5f, 0.0f}, {-0.5f, 0.0f, 0.0f}, {0.5f, 0.0f, 0.0f}};
    std::copy(&corners[0][0], &corners[0][0] + 9, &blank.corners[0][0]);
    blank.position = {0.0f, 0.0f, 0.0f, 1.0f};
    blank.velocity = {0.0f, 0.0f, 0.0f, 1.0f};
    blank.world = tpk::mt::kIdentityMatrix;
    m_triangles.Resize(kTriangles, blank);
    SetupOcclusion(*this, GetWorld(), false, true);
}

void TestMuzzleFlash::SafeUpdate() {
    SetWorld(*m_muzzle_matrix);
    const Matrix& world = GetWorld();
    float lo[3] = {0.0f, 0.0f, 0.0f}, hi[3] = {0.0f, 0.0f, 0.0f};
    for (uint64_t i = 0; i < m_triangles.Count(); ++i) {
        Triangle& t = m_triangles[i];
        Matrix move = tpk::mt::kIdentityMatrix;
        move.SetRow(3, {t.position.x, t.position.y, t.position.z, 1.0f});
        // The triangle's own offset applies first, then the muzzle's matrix, so positions and
        // velocities are in muzzle space.
        Matrix::Multiply(t.world, move, world);
        const float tlo[3] = {t.position.x - 0.5f, t.position.y, t.position.z};
        const float thi[3] = {t.position.x + 0.5f, t.position.y + 0.5f, t.position.z};
        for (int k = 0; k < 3; ++k) {
            lo[k] = i == 0 ? tlo[k] : std::min(lo[k], tlo[k]);
            hi[k] = i == 0 ? thi[k] : std::max(hi[k], thi[k]);
        }
    }
    // The triangles are flat, so the box can have no depth. With all of them at the origin the
    // centre is (0, 0.25, 0) and the extents are (0.5, 0.25, 0.0001); the minimum keeps the box
    // matrix invertible.
    constexpr float kLeast = 0.0001f;
    m_box_centre = {(lo[0] + hi[0]) * 0.5f, (lo[1] + hi[1]) * 0.5f, (lo[2] + hi[2]) * 0.5f, 1.0f};
    m_box_extents = {std::max((hi[0] - lo[0]) * 0.5f, kLeast), std::max((hi[1] - lo[1]) * 0.5f, kLeast),
                     std::max((hi[2] - lo[2]) * 0.5f, kLeast), 1.0f};
    if (!Library()) return;
    Matrix box = world;
    const float extents[3] = {m_box_extents.x, m_box_extents.y, m_box_extents.z};
    // Scaling each axis row by its half extent makes a box matrix that follows the muzzle's
    // orientation.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) box.m[r][c] = world.m[r][c] * extents[r];
    box.SetRow(3, Vector::Transform(m_box_centre, world));
    SetMatrix(box);
}

void TestMuzzleFlash::Update(const xgs::game::UpdateContext&) {
    // Old counts 0 to 60 give 61 moves outward and 61 to 120 give 60 moves back; the call that
    // sees 121 removes the flash without moving. The flag keeps the velocities from flipping again
    // on each later step.
    if (m_step_count > 60 && !m_reversed) {
        for (uint64_t i = 0; i < m_triangles.Count(); ++i) {
            Vector& v = m_triangles[i].velocity;
            v = {-v.x, -v.y, -v.z, v.w};
        }
        m_reversed = true;
    }
    if (static_cast<uint32_t>(m_step_count++) > 120u) {
        Remove();
        return;
    }
    for (uint64_t i = 0; i < m_triangles.Count(); ++i) {
        Triangle& t = m_triangles[i];
        t.position = {t.position.x + t.velocity.x, t.position.y + t.velocity.y, t.position.z + t.velocity.z,
                      t.position.w};
    }
}

void TestMuzzleFlash::Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                             const xgs::umbra::RenderSetting&) {
    if (phase != xgs::umbra::kPhaseTranslucent || m_triangles.Count() == 0) return;
    static const float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    for (uint64_t i = 0; i < m_triangles.Count(); ++i) {
        const Triangle& t = m_triangles[i];
        // This uses the matrix SafeUpdate stored, not the position, which Update changes on the
        // main thread.
        xgl::ren::DrawUtility::DrawPositionVertices(context, t.world, kWhite, 5, t.corners, 3);
    }
}
