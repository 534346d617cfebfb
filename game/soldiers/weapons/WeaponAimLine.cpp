/*
 * Steps a shot's path into a fixed set of points and draws them as a line with pulses moving along
 * it. SetTrajectory stores the points, fixes the pulse phase and hands a box around them to the
 * occlusion object; Render turns the points into vertices through BuildVertices and Pulse. Until
 * SetTrajectory has run once there are no points and nothing is drawn.
 */
#include "game/soldiers/weapons/WeaponAimLine.h"

#include <algorithm>
#include <cmath>

#include "game/effects/EffectGenUtil.h"
#include "game/effects/EmitterRender.h"

namespace {

constexpr float kTwoPi = 6.2831855f;
// Past 0.8 the sine rises to a pulse of at most 1.
constexpr float kPulseFloor = 0.8f;
// Stretches the part of the sine above the floor to the range 0 to 1: a wave of 0.9 gives 0.5 and
// a wave of 1 gives 1.
constexpr float kPulseGain = 5.0000005f;

}  // namespace

WeaponAimLine::WeaponAimLine() {
    const EffectGenUtil* util = EffectGenUtil::GetInstance();
    m_texture.Setup(util ? util->GetTexture(kTexture) : xgl::gs::TextureFile(), nullptr);
    // SetTrajectory clears and refills the vector with the same number of points, so this one
    // reservation spares it later allocations.
    m_points.reserve(kPointCount);
    // If creation fails the line has no occlusion object; SetTrajectory checks for that and still
    // computes its points and box.
    if (!Create(effects::SceneCell(), tpk::mt::kIdentityMatrix)) return;
    SetBitmask(kTranslucentBit);
    Library()->SetRenderCost(0.0f);
    ApplyProperty(pal::occlusion::kOccluder, false);
}

WeaponAimLine::~WeaponAimLine() {
    m_points.clear();
    m_texture.Release();
}

void WeaponAimLine::SetTrajectory(const tpk::mt::Vector& start, const tpk::mt::Vector& velocity,
                                  const tpk::mt::Vector& acceleration) {
    m_points.clear();
    tpk::mt::Vector p = start, u = velocity;
    // The box holds every point and the step beyond the last, so a rising and
    // falling arc keeps its top inside.
    float lo[3] = {start.x, start.y, start.z}, hi[3] = {start.x, start.y, start.z};
    for (int32_t i = 0; i < kPointCount; ++i) {
        m_points.push_back({p.x, p.y, p.z, start.w});
        // Position moves before velocity changes, so the first step uses the full starting
        // velocity. On one axis, start 0, velocity 3 and acceleration -1 give 0, 3, 5, 6, 6, 5.
        p = {p.x + u.x, p.y + u.y, p.z + u.z, p.w};
        u = {u.x + acceleration.x, u.y + acceleration.y, u.z + acceleration.z, u.w};
        const float at[3] = {p.x, p.y, p.z};
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], at[k]);
            hi[k] = std::max(hi[k], at[k]);
        }
    }
    // BuildVertices uses this copy, so a change to the public phase shows only after the next
    // SetTrajectory.
    m_drawPhase = phase;
    m_boxCentre = {(lo[0] + hi[0]) * 0.5f, (lo[1] + hi[1]) * 0.5f, (lo[2] + hi[2]) * 0.5f, 1.0f};
    // Padding by the half-width keeps the thickness of the line inside the box, also on an axis
    // where the path does not move at all.
    m_boxHalf = {(hi[0] - lo[0]) * 0.5f + width, (hi[1] - lo[1]) * 0.5f + width, (hi[2] - lo[2]) * 0.5f + width, 0.0f};
    if (!Library()) return;
    tpk::mt::Matrix box = tpk::mt::kIdentityMatrix;
    box.SetRow(0, {m_boxHalf.x, 0.0f, 0.0f, 0.0f});
    box.SetRow(1, {0.0f, m_boxHalf.y, 0.0f, 0.0f});
    box.SetRow(2, {0.0f, 0.0f, m_boxHalf.z, 0.0f});
    box.SetRow(3, m_boxCentre);
    Object::SetMatrix(box);
}

float WeaponAimLine::Pulse(float phase, int32_t i) {
    // Eight waves over 60 points repeat every 7.5 points. The sine is above 0.8 for about a fifth
    // of each turn, so a pulse lights only one or two points and the rest get 0.
    const float wave = std::sin(kTwoPi * phase - kTwoPi * static_cast<float>(kPulses) * static_cast<float>(i) /
                                                      static_cast<float>(kPointCount));
    return std::max((wave - kPulseFloor) * kPulseGain, 0.0f);
}

void WeaponAimLine::BuildVertices(std::array<xgl::ren::LinePoint, kPointCount>& out) const {
    // Entries past the stored points are left untouched, which is why Render insists on a full set
    // before it draws its uninitialised array.
    const size_t count = std::min(m_points.size(), out.size());
    for (size_t i = 0; i < count; ++i) {
        const float e = Pulse(m_drawPhase, static_cast<int32_t>(i));
        xgl::ren::LinePoint& v = out[i];
        v = {};
        v.position[0] = m_points[i].x;
        v.position[1] = m_points[i].y;
        v.position[2] = m_points[i].z;
        v.color[0] = baseColour.x + pulseColour.x * e;
        v.color[1] = baseColour.y + pulseColour.y * e;
        v.color[2] = baseColour.z + pulseColour.z * e;
        v.color[3] = baseColour.w + pulseColour.w * e;
        v.v = 0.5f;
        v.halfWidth = width;
    }
}

void WeaponAimLine::Render(xgl::gs::Context& context, xgs::umbra::RenderPhase renderPhase,
                           const xgs::umbra::RenderSetting&) {
    if (!visible || renderPhase != xgs::umbra::kPhaseTranslucent || m_points.size() != kPointCount) return;
    std::array<xgl::ren::LinePoint, kPointCount> vertices;
    BuildVertices(vertices);
    // No depth writes, alpha blending, back faces culled.
    xgl::ren::DrawUtility::SetStates(0, 1, 2);
    m_texture.Bind(context);
    xgl::ren::DrawUtility::DrawLineStrip(context, tpk::mt::kIdentityMatrix, vertices.data(), kPointCount, false);
}
