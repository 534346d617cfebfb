#pragma once
// The guided energy shot and its hit.
//  - HomingLaserBullet01 flies under its controller, but before every step
//    it sets its velocity itself by one of the guided shots' steering rules
//    (BulletGuidance.h: 0 straight while speeding up, 1 turn the velocity,
//    2 turn the body and thrust) toward its attack-target entry, and leaves
//    a ribbon trail. A hit makes a PlasmaBulletHit01 when the shot has a
//    blast radius, else (when a camera sees it) a HomingLaserHit01. Once
//    the controller has finished, the shot stops steering and goes when its
//    trail is gone. A node without exactly ten children is an error: the
//    shot is retired and removed at once, hitting nothing.
//  - HomingLaserHit01: a fading glow, a short stream of line particles and
//    a stencil light at the hit point for its duration; it goes when its
//    last line particle has. A duration of 0 ends it at once, with no glow.
//
// Custom parameter node of the shot ("Ammo_CustomParameter"), by position:
// 0 int steering rule, 1 unused, 2 int trail point life (and the base of
// the hit's duration), 3 float acceleration per step, 4 float largest turn
// per step (radians), 5 float top speed per step, 6 int homing start step,
// 7 int target delay after it (0: none), 8 float hit duration factor, 9
// unused.
//
// Main thread, except Render (render thread, reading only what SafeUpdate
// copied and the emitters' draw lists). Owned by the scene's lists. World
// units, speeds per step, lives in steps.
#include <cstdint>

#include "animation_physics/visibility/Object.h"
#include "game/bullets/BulletBase.h"
#include "game/bullets/BulletGuidance.h"
#include "game/effects/EmitterParts.h"
#include "game/effects/LineParticleEmitterCore.h"
#include "game/effects/LineStripEmitterCore.h"

class HomingLaserBullet01 : public BulletBase, public xgs::umbra::Object {
public:
    using InitParam = BulletBase::InitParam;
    static constexpr int32_t kNodeChildren = 10;
    // Blasts above this carry the large-blast mark (0x01).
    static constexpr float kLargeBlast = 6.0f;

    explicit HomingLaserBullet01(InitParam& param);
    ~HomingLaserBullet01() override;

    void SafeUpdate() override;
    void Update(const xgs::game::UpdateContext& context) override;
    void Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                const xgs::umbra::RenderSetting& setting) override;

    bool BadNode() const { return m_bad_node; }
    bool Started() const { return m_started; }
    uint32_t Steps() const { return m_step; }
    const BulletSteering& Steering() const { return m_steering; }
    const tpk::mt::Vector& StepVelocity() const { return m_step_velocity; }
    float SizeStart() const { return m_size_start; }
    int32_t TrailLife() const { return m_trail_life; }
    // The hit's duration: trail life x factor, truncated.
    int32_t HitDuration() const;
    const LineStripEmitterCore& Trail() const { return m_trail; }

private:
    void React(const BulletContact& contact);

    effects::EmitterTexture m_texture;  // "Particle3_k.dds"
    LineStripEmitterCore m_trail;
    tpk::mt::Vector m_draw_position{0.0f, 0.0f, 0.0f, 1.0f};
    bool m_started = false;
    bool m_bad_node = false;
    float m_size_start = 0.0f;
    tpk::mt::Vector m_color{1.0f, 1.0f, 1.0f, 1.0f};
    BulletSteering m_steering;
    int32_t m_trail_life = 0;
    float m_hit_duration_factor = 0.0f;
    tpk::mt::Vector m_step_velocity{0.0f, 0.0f, 0.0f, 1.0f};
    uint32_t m_step = 0;
    bool m_draw_head = false;
};

class HomingLaserHit01 : public xgs::game::SceneObject, public xgs::umbra::Object {
public:
    // Created with the identity world matrix.
    struct InitParam : xgs::game::SceneObject::InitParamBase {
        tpk::mt::Vector m_hit_point{0.0f, 0.0f, 0.0f, 1.0f};
        tpk::mt::Vector m_incoming{0.0f, 0.0f, 1.0f, 0.0f};  // the shot's velocity, units per second
        tpk::mt::Vector m_normal{0.0f, 1.0f, 0.0f, 0.0f};
        tpk::mt::Vector m_effect_color{1.0f, 1.0f, 1.0f, 1.0f};
        float m_effect_size = 1.0f;
        float m_spray_speed = 1.0f;
        int32_t m_duration = 1;  // steps; 0 or less ends the hit at once
    };

    explicit HomingLaserHit01(InitParam& param);
    ~HomingLaserHit01() override;

    void SafeUpdate() override;
    void Update(const xgs::game::UpdateContext& context) override;
    void Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                const xgs::umbra::RenderSetting& setting) override;

    uint32_t Duration() const { return m_duration; }
    uint32_t Steps() const { return m_step; }
    float GlowSize() const { return m_glow_size; }
    const LineParticleEmitterCore& Spray() const { return m_spray; }

private:
    LineParticleEmitterCore m_spray;
    float m_spray_speed_start = 0.0f;
    float m_spray_width_start = 0.0f;
    effects::EmitterTexture m_texture;  // "ParticleAlpha_6.dds"
    tpk::mt::Vector m_glow_color{1.0f, 1.0f, 1.0f, 1.0f};
    tpk::mt::Vector m_hit_point{0.0f, 0.0f, 0.0f, 1.0f};
    float m_glow_size = 0.0f, m_glow_size_start = 0.0f, m_draw_glow_size = 0.0f;
    tpk::mt::Vector m_box_centre{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector m_box_half_extents{0.01f, 0.01f, 0.01f, 0.0f};
    uint32_t m_step = 0;
    uint32_t m_duration = 0;
};
