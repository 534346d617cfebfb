#pragma once
// The plasma cannon's bolt and its burst.
//  - PlasmaBullet01 is an invisible ballistic bullet that leaves a dense
//    trail of glowing particles along its path (k core points per step at
//    the launch speed: the step's distance over half the size) and lights
//    its surroundings while it flies. At a contact some camera sees, it
//    makes a PlasmaBulletHit01 whose particle counts are divided by the
//    detail of the camera's distance, a camera shake and a point light. It
//    stays after its flight ends until its trail has faded.
//  - PlasmaBulletHit01 is that burst: three emitters (a ball, sparks and
//    streaks) shot off the surface, their counts divided by the detail
//    divisor; it goes when its last particle has.
//
// Custom parameter node of the bolt, by position: 0 int look (0 white-hot:
// additive, fading to black; else tinted: alpha blending, keeping the hue),
// 1 int life of the core trail points in steps (below 1: 1, traced).
//
// Main thread, except Render (render thread, reading only what SafeUpdate
// copied and the emitters' draw lists). Owned by the scene's lists. World
// units, speeds per step, lives in steps.
#include <cstdint>

#include "animation_physics/visibility/Object.h"
#include "base/math/Geometry.h"
#include "game/bullets/BulletBase.h"
#include "game/effects/ParticleEmitterCore.h"

class PlasmaBullet01 : public BulletBase, public xgs::umbra::Object {
public:
    using InitParam = BulletBase::InitParam;
    // Trail points one step may emit, however fast the bolt has become.
    static constexpr uint32_t kMostTrailPoints = 1024;
    static constexpr int32_t kGlowLife = 16;

    explicit PlasmaBullet01(InitParam& param);
    ~PlasmaBullet01() override;

    void SafeUpdate() override;
    void Update(const xgs::game::UpdateContext& context) override;
    void Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                const xgs::umbra::RenderSetting& setting) override;

    // The reaction to the first contact of a step.
    void OnHit(const BulletContact& contact);

    // The burst's detail divisor at `distance` from the nearest camera for a
    // blast of `explosion`: 3 beyond 3a, 2 beyond a, else the online
    // reduction (a = 15 x explosion); then 2 nearer than 0.15a and 4 nearer
    // than 0.075a.
    static uint32_t DetailDivisor(float distance, float explosion);

    int32_t PlasmaType() const { return m_plasma_type; }
    uint32_t TrailDensity() const { return m_density; }
    const ParticleEmitterCore& TrailCore() const { return m_trail_core; }
    const ParticleEmitterCore& TrailGlow() const { return m_trail_glow; }

private:
    int32_t m_plasma_type = 0;
    tpk::mt::Vector m_direction{0.0f, 0.0f, 1.0f, 0.0f};
    float m_width = 0.0f;
    tpk::mt::Box m_bounds;
    ParticleEmitterCore m_trail_core;
    ParticleEmitterCore m_trail_glow;
    tpk::mt::Vector m_trail_point{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector m_trail_previous{0.0f, 0.0f, 0.0f, 1.0f};
    uint32_t m_density = 1;
    // What Render reads: copied in SafeUpdate.
    tpk::mt::Vector m_draw_position{0.0f, 0.0f, 0.0f, 1.0f};
    bool m_draw_lit = false;
};

class PlasmaBulletHit01 : public xgs::game::SceneObject, public xgs::umbra::Object {
public:
    // Created with the identity world matrix.
    struct InitParam : xgs::game::SceneObject::InitParamBase {
        bool m_untinted = false;  // the white-hot look
        tpk::mt::Vector m_hit_point{0.0f, 0.0f, 0.0f, 1.0f};
        tpk::mt::Vector m_incoming{0.0f, 0.0f, 1.0f, 0.0f};  // the bullet's velocity, units per second
        tpk::mt::Vector m_normal{0.0f, 1.0f, 0.0f, 0.0f};
        tpk::mt::Vector m_effect_color{1.0f, 1.0f, 1.0f, 1.0f};
        float m_effect_size = 1.0f;
        int32_t m_detail_divisor = 1;  // 1 to 4; others are held to that range
    };
    static constexpr uint32_t kBurst = 30, kSparks = 24, kStreaks = 10;

    explicit PlasmaBulletHit01(InitParam& param);
    ~PlasmaBulletHit01() override;

    void SafeUpdate() override;
    void Update(const xgs::game::UpdateContext& context) override;
    void Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                const xgs::umbra::RenderSetting& setting) override;

    uint32_t DetailDivisor() const { return m_divisor; }
    const ParticleEmitterCore& Burst() const { return m_burst; }
    const ParticleEmitterCore& Sparks() const { return m_sparks; }
    const ParticleEmitterCore& Streaks() const { return m_streaks; }

private:
    tpk::mt::Box m_bounds;
    ParticleEmitterCore m_burst;
    ParticleEmitterCore m_sparks;
    ParticleEmitterCore m_streaks;
    tpk::mt::Vector m_hit_point{0.0f, 0.0f, 0.0f, 1.0f};
    uint32_t m_divisor = 1;
};
