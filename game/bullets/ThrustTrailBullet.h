#pragma once
// The base of the engine-driven bullets (rockets, missiles): a glowing head
// that lights its surroundings while the engine burns, a flame trail and a
// smoke trail that follow the tail, and the end they share: once the
// controller is finished the trails stop emitting and the bullet removes
// itself when both are empty. The kinds decide how they fly, how their
// trails and light look (TrailLook, the draw fields) and when the engine
// burns.
//
// Main thread, except Render on the render thread, which reads only what
// SafeUpdate copied. Owned by the scene's lists. World units, speeds per
// step, lives in steps.
#include <cstdint>

#include "animation_physics/visibility/Object.h"
#include "game/bullets/BulletBase.h"
#include "game/effects/EmitterParts.h"
#include "game/effects/LineStripEmitterCore.h"

class ThrustTrailBullet : public BulletBase, public xgs::umbra::Object {
public:
    using InitParam = BulletBase::InitParam;

    // The two trails of a kind.
    struct TrailLook {
        int32_t flameCount = 0;  // points at the start
        uint32_t flameLifeMin = 0, flameLifeMax = 0;
        float width = 0.0f;  // the flame's width is half of it, the smoke grows from 0.05 to 0.5 of it
        tpk::mt::Vector flameColor{1.0f, 1.0f, 1.0f, 1.0f};
        int32_t smokeCount = 0;  // points at the start and its life (0.9 to 1.1 of it); 0: no smoke
        float smokeSpeed = 0.0f;  // the smoke leaves at 0.08 to 0.1 of it
        tpk::mt::Vector smokeColor{1.0f, 1.0f, 1.0f, 1.0f};  // fading to alpha 0
    };

    ~ThrustTrailBullet() override;

    void SafeUpdate() override;
    void Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                const xgs::umbra::RenderSetting& setting) override;

    const LineStripEmitterCore& Flame() const { return m_flame; }
    const LineStripEmitterCore& Smoke() const { return m_smoke; }

protected:
    explicit ThrustTrailBullet(InitParam& param);

    // The glow texture and both trails at the bullet's tail; then the
    // occlusion object, its box the world matrix with axes scaled by `scale`.
    void SetupTrails(const TrailLook& look, float scale, uint32_t bits);
    // Whether the engine burns: light, glowing head, the light's reach in the box.
    virtual bool Burning() const { return !m_control.m_finished; }
    // The world matrix from the controller's axes and position.
    void FollowControl();
    // The explosion at the first contact of the last sweep (none without one).
    void ShowContactExplosion(bool large);
    // Once the controller is finished: the trails stop, and when both are
    // empty the bullet removes itself (true: removed, stop the step).
    bool EndWhenSpent();
    // Both trails move to the tail and step.
    void FollowTrails();

    effects::EmitterTexture m_glow;
    LineStripEmitterCore m_flame;
    LineStripEmitterCore m_smoke;
    // Set by the kinds: the light, the head, the half size of the body.
    float m_light_radius = 0.0f;
    tpk::mt::Vector m_light_color{0.0f, 0.0f, 0.0f, 0.0f};
    tpk::mt::Vector m_head_color{0.0f, 0.0f, 0.0f, 0.0f};
    float m_head_size = 0.0f;
    float m_body_half = 0.0f;

private:
    tpk::mt::Vector m_draw_position{0.0f, 0.0f, 0.0f, 1.0f};
    uint8_t m_draw_burning = 0;
};
