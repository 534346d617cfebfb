#pragma once
// The predicted flight path of a weapon's next shot: a glowing line of 60
// points with eight pulses running along it, drawn in the translucent pass
// and culled by a box around the whole arc. It knows nothing of weapons: the
// owning weapon feeds it a start, a per-step velocity and a per-step
// acceleration, shows or hides it and advances its pulse phase.
//
// Owned by its weapon (shared handle). Main thread writes the points and the
// public fields in the weapon's SafeUpdate; the render thread reads them in
// Render. World units; velocities and accelerations per step; the phase
// runs from 0 to 1.
#include <array>
#include <cstdint>
#include <vector>

#include "animation_physics/visibility/Object.h"
#include "base/math/Vector.h"
#include "game/effects/EmitterParts.h"
#include "graphics/deferred/DrawUtility.h"

class WeaponAimLine : public xgs::umbra::Object {
public:
    static constexpr int32_t kPointCount = 60;
    static constexpr const char16_t* kTexture = u"ParticleAlpha_4.dds";
    static constexpr float kPhaseStep = 0.03f;
    static constexpr int32_t kPulses = 8;

    WeaponAimLine();
    ~WeaponAimLine() override;

    // Points p0 = start, p(k+1) = p(k) + v(k), v(k+1) = v(k) + a; then the
    // culling box around the points and the step beyond the last.
    void SetTrajectory(const tpk::mt::Vector& start, const tpk::mt::Vector& velocity,
                       const tpk::mt::Vector& acceleration);
    void Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                const xgs::umbra::RenderSetting& setting) override;
    // The vertices Render draws: base colour plus the pulse colour times the
    // pulse at each point for the phase of the last SetTrajectory.
    void BuildVertices(std::array<xgl::ren::LinePoint, kPointCount>& out) const;
    // The pulse at point i (0 to 1) for a phase.
    static float Pulse(float phase, int32_t i);

    const std::vector<tpk::mt::Vector>& GetPoints() const { return m_points; }
    // The culling box handed to the occlusion object: centre and half size.
    const tpk::mt::Vector& GetBoxCentre() const { return m_boxCentre; }
    const tpk::mt::Vector& GetBoxHalf() const { return m_boxHalf; }
    const effects::EmitterTexture& GetTexture() const { return m_texture; }

    uint8_t visible = 0;
    float phase = 0.0f;
    float phaseStep = kPhaseStep;
    float width = 0.0f;  // half-width of the line
    tpk::mt::Vector baseColour{1.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector pulseColour{1.0f, 0.5f, 0.5f, 0.5f};

private:
    std::vector<tpk::mt::Vector> m_points;
    effects::EmitterTexture m_texture;
    float m_drawPhase = 0.0f;
    tpk::mt::Vector m_boxCentre{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector m_boxHalf{0.0f, 0.0f, 0.0f, 0.0f};
};
