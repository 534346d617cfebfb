#pragma once
// The two short-lived lights of the effects. Neither draws geometry: each
// owns an occlusion object on the lights' draw list (never an occluder)
// sized to its light, and only while that box is seen does the view's
// opaque phase call Render, which hands one point light to the deferred
// renderer's list of the frame.
//  - PointLight: a light at its world matrix's translation whose colour and
//    radius fade together, linearly, from full to zero over its life.
//    Explosions, plasma hits and bombs make it through CreatePointLight
//    (game/effects/EffectCreation.h), mostly by EffectGenUtil::SpawnPointLight.
//  - StencilLight: a flash whose radius shrinks linearly to zero while its
//    colour blends from a start to an end colour; at most 2048 live at once
//    (limiter group 3). Made through System::CreateStencilLight, mostly by
//    EffectGenUtil::SpawnLightFlash.
//
// Threads: made, stepped and destroyed on the main thread, owned by the
// scene system; Render runs on the render thread and reads only what
// SafeUpdate set (the renderer sees the values of the last step of the
// previous frame). World units; lives in steps of 1/60 s; colours linear.
#include <cstdint>

#include "animation_physics/visibility/Object.h"
#include "base/math/Geometry.h"
#include "framework/scene/SceneObject.h"
#include "game/effects/EffectCreation.h"
#include "game/effects/EffectLimitter.h"

namespace xgs::game {
class System;
}

class PointLight : public xgs::game::SceneObject, public xgs::umbra::Object {
public:
    using InitParam = PointLightInitParam;
    // The renderer's fourth value for these lights.
    static constexpr float kRenderValue = 0.25f;

    explicit PointLight(InitParam& param);

    // fade = steps left / life (0 for a life of 0 or less, which would
    // divide by zero).
    void SafeUpdate() override;
    // Counts a step down; removes the light in the step that starts with
    // none left, so a light of life N is drawn with fade 1, (N-1)/N, ... 0.
    void Update(const xgs::game::UpdateContext& context) override;
    // Opaque (light) phase only: position, radius x fade, colour x fade.
    void Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                const xgs::umbra::RenderSetting& setting) override;

    const tpk::mt::Vector& Color() const { return m_color; }
    float Radius() const { return m_radius; }
    int32_t Life() const { return m_life; }
    int32_t StepsLeft() const { return m_steps_left; }
    float Fade() const { return m_fade; }

private:
    tpk::mt::Vector m_color;
    float m_radius;
    int32_t m_life;
    int32_t m_steps_left;
    float m_fade = 1.0f;
};

class StencilLight : public xgs::game::SceneObject,
                     public xgs::umbra::Object,
                     public EffectLimitter<StencilLight> {
public:
    static constexpr int32_t kLimitGroup = 3;
    static constexpr uint32_t kLimitMax = 2048;
    static constexpr float kRenderValue = 0.2f;

    // Always made at the identity matrix: the position is in world space.
    struct InitParam : xgs::game::SceneObject::InitParamBase {
        tpk::mt::Vector m_position{0.0f, 0.0f, 0.0f, 1.0f};
        tpk::mt::Vector m_start_color{0.0f, 0.0f, 0.0f, 0.0f};
        tpk::mt::Vector m_end_color{0.0f, 0.0f, 0.0f, 0.0f};
        float m_radius = 0.0f;
        uint32_t m_life = 0;  // steps
    };

    // Removes itself at once, setting nothing up, when the limiter refuses.
    explicit StencilLight(InitParam& param);

    // f = 1 - steps run / life (0 for a life of 0); radius f x radius, each
    // channel end + (start - end) x f and never below 0; removed in the step
    // after the one with f = 0.
    void Update(const xgs::game::UpdateContext& context) override;
    // The drawn values become the last step's; the occlusion box follows
    // the drawn radius while it is above 0.
    void SafeUpdate() override;
    void Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                const xgs::umbra::RenderSetting& setting) override;

    const tpk::mt::Vector& Position() const { return m_position; }
    const tpk::mt::Vector& CurrentColor() const { return m_current_color; }
    float CurrentRadius() const { return m_current_radius; }
    const tpk::mt::Vector& DrawnColor() const { return m_drawn_color; }
    float DrawnRadius() const { return m_drawn_radius; }
    uint32_t StepCount() const { return m_step_count; }
    uint32_t Life() const { return m_life; }

private:
    tpk::mt::Vector m_position{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector m_start_color{0.0f, 0.0f, 0.0f, 0.0f};
    tpk::mt::Vector m_end_color{0.0f, 0.0f, 0.0f, 0.0f};
    float m_radius = 0.0f;
    uint32_t m_life = 0;
    tpk::mt::Vector m_current_color{0.0f, 0.0f, 0.0f, 0.0f};
    float m_current_radius = 0.0f;
    tpk::mt::Vector m_drawn_color{0.0f, 0.0f, 0.0f, 0.0f};
    float m_drawn_radius = 0.0f;
    tpk::mt::Box m_box{};
    uint32_t m_step_count = 0;
};

// The stencil light from its record at the identity matrix; null when the
// limiter refused it. Same as System::CreateStencilLight.
StencilLight* CreateStencilLight(xgs::game::System& system, StencilLight::InitParam& param);
