#pragma once
// A cannon of the transforming saucer robot gathering energy: streaks fly in
// towards the muzzle, a ring of eight energy ribbons flickers around it
// (each fading in, holding, fading out and being rebuilt with a new turn,
// width and life) and a glow at the muzzle grows to its largest size.
//
// Made by its owner through xgs::game::System::CreateUfoRoboCanonChargeEffect
// at the identity, made a rider of the owner, driven by Update(muzzle) from
// the owner once per step and removed by the owner; it never removes itself
// and its own scene Update does nothing. Main thread, except Render on the
// render thread (translucent phase), which reads only what SafeUpdate set.
// World units; the ribbons in muzzle space; steps of 1/60 s.
#include <cstdint>

#include "animation_physics/visibility/Object.h"
#include "base/math/Matrix.h"
#include "framework/scene/SceneObject.h"
#include "game/effects/EmitterParts.h"
#include "game/effects/LineParticleEmitterCore.h"
#include "graphics/deferred/DrawUtility.h"

class UfoRoboCanonChargeEffect : public xgs::game::SceneObject, public xgs::umbra::Object {
public:
    static constexpr const char16_t* kRibbonTexture = u"エネルギーチャージ.dds";
    static constexpr const char16_t* kGlowTexture = u"ParticleAlpha_6.dds";
    static constexpr const char16_t* kStreakTexture = u"ParticleAlpha_4.dds";
    static constexpr uint32_t kRibbons = 8;
    static constexpr uint32_t kRibbonVertices = 9;
    static constexpr uint32_t kStripVertices = kRibbons * kRibbonVertices;
    static constexpr uint32_t kGrowSteps = 10;
    static constexpr float kProfile = 0.95f;

    struct InitParam : xgs::game::SceneObject::InitParamBase {
        float m_ring_radius = 1.0f;   // the ribbons' inner end from the muzzle
        float m_ring_length = 1.0f;   // length of a ribbon
        float m_ring_tilt = 0.0f;     // the ribbon line from the muzzle's Z axis, radians
        float m_streak_distance = 40.0f;
        float m_glow_offset = 0.0f;   // the glow on the muzzle's Z axis
        float m_glow_growth = 0.1f;   // per step
        float m_glow_max = 2.0f;
        float m_ribbon_width_min = 0.5f, m_ribbon_width_max = 1.0f;
        float m_ribbon_color[3] = {1.0f, 1.0f, 1.0f};
        tpk::mt::Vector m_glow_color{1.0f, 1.0f, 1.0f, 1.0f};
        tpk::mt::Vector m_streak_color{1.0f, 1.0f, 1.0f, 1.0f};
    };

    enum RibbonState : int32_t { kFadeIn = 0, kHold = 1, kFadeOut = 2 };

    struct EnergyRibbon {
        xgl::ren::ColorVertex vertices[kRibbonVertices];
        float scroll = 0.0f;
        uint32_t steps = 0;  // since it was built
        uint32_t life = 0;
        uint32_t fadeIn = 0, fadeOut = 0;
        float angleSlots[2] = {};  // i x pi/4 and (i + 1) x pi/4
        int32_t state = kFadeIn;
    };

    explicit UfoRoboCanonChargeEffect(InitParam& param);
    ~UfoRoboCanonChargeEffect() override;

    // The owner's step, with the muzzle's world matrix.
    void Update(const tpk::mt::Matrix& muzzle);
    void Update(const xgs::game::UpdateContext&) override {}
    void SafeUpdate() override;
    void Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                const xgs::umbra::RenderSetting& setting) override;

    float GlowSize() const { return m_glow_size; }
    EnergyRibbon& Ribbon(uint32_t i) { return m_ribbons[i]; }
    const LineParticleEmitterCore& Streaks() const { return m_streaks; }
    const tpk::mt::Vector& BoxCenter() const { return m_box_center; }
    const tpk::mt::Vector& BoxHalfExtents() const { return m_box_half; }
    const xgl::ren::ColorVertex* Strip() const { return m_strip; }
    uint32_t StripCount() const { return m_strip_count; }
    // The ribbon's four points along the ring line, in muzzle space.
    const tpk::mt::Vector& BasePoint(uint32_t k) const { return m_base_points[k]; }

private:
    void BuildRibbon(EnergyRibbon& ribbon);
    void UpdateRibbon(EnergyRibbon& ribbon);

    LineParticleEmitterCore m_streaks;
    effects::EmitterTexture m_ribbon_texture;
    uint32_t m_grow_steps = kGrowSteps;
    EnergyRibbon m_ribbons[kRibbons];
    xgl::ren::ColorVertex m_strip[kStripVertices] = {};
    uint32_t m_strip_count = 0;
    tpk::mt::Vector m_base_points[4];
    float m_ribbon_width_min, m_ribbon_width_max;
    float m_ribbon_color[3];
    effects::EmitterTexture m_glow_texture;
    tpk::mt::Vector m_glow_color;
    float m_glow_size = 0.0f, m_drawn_glow_size = 0.0f;
    float m_glow_growth, m_glow_max, m_glow_offset;
    float m_streak_distance;
    tpk::mt::Matrix m_muzzle = tpk::mt::kIdentityMatrix, m_drawn_muzzle = tpk::mt::kIdentityMatrix;
    tpk::mt::Vector m_box_center{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector m_box_half{0.0f, 0.0f, 0.0f, 1.0f};
};
