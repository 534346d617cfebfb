#pragma once
// SlashWaveBullet01: a flying crescent of light, a sword-slash wave. Its
// body is a fixed crescent of 128 glowing billboards (a core and a halo on
// each of 64 points of a tapered Bezier curve) in the bullet's own space,
// rolled about the flight axis by a random angle; two line strips trail
// from the crescent's tips. It slides along walls and the ground (the
// normal part of its velocity is lost), damages what it passes, marks each
// game object it touches once with a spark burst and the hit sound, and
// stops once it has slowed below three quarters of its launch speed; a
// stopped slash keeps its crescent until its trails are gone, one that
// ended any other way hides it at once. SlashWaveBullet01Exp adds a blast
// of (1.25 x hit radius - 2) x 0.5 + 2 to its damage.
//
// Reads no custom parameter. Main thread, except Render (render thread,
// reading what SafeUpdate copied). Owned by the scene's lists. World units,
// speeds per step (the controller's velocity per second), lives in steps.
#include <cstdint>
#include <vector>

#include "animation_physics/visibility/Object.h"
#include "base/math/Geometry.h"
#include "game/bullets/BulletBase.h"
#include "game/bullets/ShockWaveBullet01.h"
#include "game/effects/EmitterParts.h"
#include "game/effects/LineStripEmitterCore.h"
#include "graphics/deferred/DrawUtility.h"

class SlashWaveBullet01 : public BulletBase, public xgs::umbra::Object {
public:
    using InitParam = BulletBase::InitParam;
    static constexpr int32_t kSpinePoints = 64;
    static constexpr int32_t kCrescentRecords = 2 * kSpinePoints;
    // Below this share of its launch speed per step the slash stops.
    static constexpr float kStopShare = 0.75f;
    static constexpr const char16_t* kGlowTexture = u"ParticleAlpha_5.dds";
    static constexpr const char16_t* kTrailTexture = u"マズルフラッシュ01.dds";

    explicit SlashWaveBullet01(InitParam& param);
    ~SlashWaveBullet01() override;

    void SafeUpdate() override;
    void Update(const xgs::game::UpdateContext& context) override;
    void Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                const xgs::umbra::RenderSetting& setting) override;

    // The controller's bounce callback: the slash keeps only the part of
    // its velocity along the surface.
    static void SlideCallback(BulletControl* controller, const BulletContact& contact, void* user);

    const std::vector<xgl::ren::ParticleRecord>& Crescent() const { return m_crescent; }
    // The roll about the flight axis, radians.
    float Roll() const { return m_roll; }
    bool IsVisible() const { return m_visible; }
    bool IsSlowed() const { return m_slowed; }
    const tpk::mt::Vector& Tip(int32_t i) const { return m_tips[i & 1]; }
    const LineStripEmitterCore& Trail(int32_t i) const { return (i & 1) ? m_trail_b : m_trail_a; }
    const WaveContactMarks& Marks() const { return m_marks; }
    // The crescent's box in bullet space (centre, half extents).
    const tpk::mt::Box& CrescentBox() const { return m_crescent_box; }

private:
    void BuildCrescent(float s);
    tpk::mt::Matrix TipWorld() const;

    WaveContactMarks m_marks;
    std::vector<xgl::ren::ParticleRecord> m_crescent;
    tpk::mt::Box m_crescent_box{};
    tpk::mt::Box m_box{};
    effects::EmitterTexture m_glow_texture;
    bool m_visible = true;
    bool m_slowed = false;
    tpk::mt::Vector m_tips[2]{};
    LineStripEmitterCore m_trail_a;
    LineStripEmitterCore m_trail_b;
    bool m_draw_visible = true;
    float m_roll = 0.0f;
    tpk::mt::Matrix m_draw_world = tpk::mt::kIdentityMatrix;
};

class SlashWaveBullet01Exp : public SlashWaveBullet01 {
public:
    explicit SlashWaveBullet01Exp(InitParam& param);
};
