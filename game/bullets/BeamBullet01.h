#pragma once
// The energy bolt and what it leaves where it strikes.
//  - BeamBullet01 flies and hits through its controller and draws as a
//    glowing head of kHeadBillboards billboards with a four-point core strip
//    trailing back over the distance of its last step. At a contact it makes
//    an explosion when it has a blast radius; otherwise, when a camera sees
//    the hit close enough, a BeamBulletHit01 and (flash switch 1) a light
//    flash.
//  - BeamBulletHit01 throws a spray of glowing line particles off the
//    surface and, with the flash, a stream of sparks for duration + 2 steps;
//    it goes when its deciding emitter (the sparks with the flash, else the
//    spray) is empty. It holds no reference to the bolt.
//
// Custom parameter node of the bolt, by position: 0 int flash switch; 1
// spray colour factor (up to 4 floats, x "AmmoColor"); 2 light-flash colour
// factor; 3 float effect size (x "AmmoSize"); 4 float flash size (x size);
// 5 float spray speed (x "AmmoSpeed"); 6 int duration in steps. Missing
// children read as the custom parameter reader's defaults.
//
// Main thread, except Render (render thread, reading only what SafeUpdate
// copied). Owned by the scene's lists. World units, speeds per step (the
// contact's incoming velocity per second), lives in steps.
#include <cstdint>

#include "animation_physics/visibility/Object.h"
#include "game/bullets/StreakBullet.h"
#include "game/effects/EmitterParts.h"
#include "game/effects/LineParticleEmitterCore.h"
#include "game/effects/ParticleEmitterCore.h"

class BeamBullet01 : public StreakBullet {
public:
    using InitParam = BulletBase::InitParam;
    static constexpr int32_t kHeadBillboards = 12;
    static constexpr int32_t kCorePoints = 4;

    explicit BeamBullet01(InitParam& param);
    ~BeamBullet01() override;

    void SafeUpdate() override;
    void Update(const xgs::game::UpdateContext& context) override;
    void Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                const xgs::umbra::RenderSetting& setting) override;

    // The draw records in bolt space from the last SafeUpdate.
    void BuildHead(xgl::ren::ParticleRecord (&out)[kHeadBillboards]) const;
    void BuildCore(xgl::ren::LinePoint (&out)[kCorePoints]) const;

private:
    void React(const BulletContact& contact);

    effects::EmitterTexture m_glow;  // "Particle3_k.dds"
    effects::EmitterTexture m_core;  // the same texture, a second handle
};

class BeamBulletHit01 : public xgs::game::SceneObject, public xgs::umbra::Object {
public:
    // Created with the identity world matrix.
    struct InitParam : xgs::game::SceneObject::InitParamBase {
        int32_t m_flash = 0;  // 1: the spark stream too
        tpk::mt::Vector m_hit_point{0.0f, 0.0f, 0.0f, 1.0f};
        tpk::mt::Vector m_incoming{0.0f, 0.0f, 1.0f, 0.0f};  // the bolt's velocity, units per second
        tpk::mt::Vector m_normal{0.0f, 1.0f, 0.0f, 0.0f};
        tpk::mt::Vector m_effect_color{1.0f, 1.0f, 1.0f, 1.0f};
        float m_effect_size = 1.0f;
        float m_spray_speed = 1.0f;
        int32_t m_duration = 1;  // steps; below 1 counts as 1
    };

    explicit BeamBulletHit01(InitParam& param);

    void SafeUpdate() override;
    void Update(const xgs::game::UpdateContext& context) override;
    void Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                const xgs::umbra::RenderSetting& setting) override;

    // The spray's direction: the incoming direction mirrored at the normal,
    // a quarter of the way toward the normal (not renormalised).
    static tpk::mt::Vector SprayDirection(const tpk::mt::Vector& incoming, const tpk::mt::Vector& normal);

    int32_t Flash() const { return m_flash; }
    uint32_t Duration() const { return m_duration; }
    uint32_t Steps() const { return m_step; }
    const ParticleEmitterCore& Sparks() const { return m_sparks; }
    const LineParticleEmitterCore& Spray() const { return m_spray; }

private:
    void PlaceBox();

    int32_t m_flash = 0;
    ParticleEmitterCore m_sparks;
    float m_spark_speed_min = 0.0f;
    float m_spark_speed_max = 0.0f;
    LineParticleEmitterCore m_spray;
    uint32_t m_duration = 1;
    uint32_t m_step = 0;
    tpk::mt::Vector m_box_centre{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector m_box_half_extents{0.005f, 0.005f, 0.005f, 0.0f};
};
