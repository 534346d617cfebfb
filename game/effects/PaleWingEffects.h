#pragma once
// The wing soldier's three effects, scene objects it makes at construction
// and drives every step; each rides on the soldier, so it is removed with
// it, and none removes itself.
//  - PaleWingCharge: glow and sparks at the booster core while the charge
//    is on.
//  - PaleWingHair: one strand of hair, a chain of points that follows the
//    soldier, falls, sways and is held at its length by constraints that
//    only ever shorten, drawn as a ribbon with a brightness wave along it.
//  - PaleWingStreamer: a strip trailing from a wing point whose opacity
//    grows with height and speed.
//
// Main thread; Render on the render thread (translucent phase) reads only
// what SafeUpdate set. The soldier writes the inputs between steps. World
// units, speeds per step (the soldier's velocity per second), steps of
// 1/60 s.
#include <cstdint>
#include <vector>

#include "animation_physics/visibility/Object.h"
#include "base/handles/SmartPtr.h"
#include "base/math/Matrix.h"
#include "framework/scene/SceneObject.h"
#include "game/effects/EmitterParts.h"
#include "game/effects/LineStripObject.h"
#include "game/effects/ParticleObject.h"
#include "graphics/deferred/DrawUtility.h"

class PaleWingCharge : public xgs::game::SceneObject {
public:
    struct InitParam : xgs::game::SceneObject::InitParamBase {
        tpk::ut::WeakPtr<xgs::game::SceneObject> m_carrier;
    };

    explicit PaleWingCharge(InitParam& param);

    // 1 on, 0 off; the glow starts at the matrix's translation along its Z
    // axis and the object moves to the matrix.
    void SetState(int32_t state, const tpk::mt::Matrix& matrix);
    void SafeUpdate() override;
    void Update(const xgs::game::UpdateContext& context) override;

    int32_t State() const { return m_state; }
    ParticleRender& Glow() { return m_glow; }
    ParticleRender& Sparks() { return m_sparks; }

private:
    int32_t m_state = 0;
    ParticleRender m_glow;
    ParticleRender m_sparks;
};

class PaleWingHair : public xgs::game::SceneObject, public xgs::umbra::Object {
public:
    static constexpr const char16_t* kTexture = u"ペイル髪01.dds";
    static constexpr float kWaveRate = 0.734566f;
    // Bounds of what the soldier's parameter file may ask for: points of a
    // strand and constraint passes a step.
    static constexpr uint32_t kMaxPoints = 256;
    static constexpr int32_t kMaxIterations = 32;

    struct HairParams {
        float m_segment_length = 0.1f;
        tpk::mt::Vector m_color{1.0f, 1.0f, 1.0f, 1.0f};
        float m_wave_frequency = 0.0f;
        float m_width_start = 0.1f;
        float m_width_end = 0.0f;
        float m_inertia = 0.0f;
        float m_damping = 1.0f;
        float m_gravity = 0.0f;
        float m_follow = 0.0f;
        float m_impulse = 0.0f;
        float m_impulse_damping = 0.0f;
        float m_movement_factor = 0.0f;
        int32_t m_iterations = 1;
    };

    struct InitParam : xgs::game::SceneObject::InitParamBase {
        tpk::ut::WeakPtr<xgs::game::SceneObject> m_carrier;
        uint32_t m_point_count = 0;
        HairParams m_first;
        HairParams m_second;
    };

    struct HairPoint {
        tpk::mt::Vector position{0.0f, 0.0f, 0.0f, 1.0f};
        tpk::mt::Vector previous{0.0f, 0.0f, 0.0f, 1.0f};
        tpk::mt::Vector impulse{0.0f, 0.0f, 0.0f, 1.0f};
    };

    explicit PaleWingHair(InitParam& param);
    ~PaleWingHair() override;

    void SafeUpdate() override;
    void Update(const xgs::game::UpdateContext& context) override;
    void Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                const xgs::umbra::RenderSetting& setting) override;

    // The soldier's inputs, written every step.
    tpk::mt::Vector m_root{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector m_pull{0.0f, -1.0f, 0.0f, 1.0f};
    tpk::mt::Vector m_carrier_velocity{0.0f, 0.0f, 0.0f, 1.0f};  // per second
    bool m_use_second = false;
    bool m_shown = true;

    const std::vector<HairPoint>& Points() const { return m_points; }  // from the root
    uint32_t DrawCount() const { return m_draw_count; }
    const xgl::ren::LinePoint* DrawPoints() const { return m_draw_points.data(); }
    float WavePhase() const { return m_wave_phase; }
    // Runs the distance constraints once over the points.
    void Constrain(const HairParams& p);

private:
    const HairParams& Params() const { return m_use_second ? m_record.m_second : m_record.m_first; }

    InitParam m_record;
    std::vector<HairPoint> m_points;
    effects::EmitterTexture m_texture;
    uint32_t m_draw_count = 0;
    std::vector<xgl::ren::LinePoint> m_draw_points;
    float m_wave_phase = 0.0f;
};

class PaleWingStreamer : public xgs::game::SceneObject {
public:
    static constexpr const char16_t* kTexture = u"噴射煙_01.dds";

    struct InitParam : xgs::game::SceneObject::InitParamBase {
        tpk::ut::WeakPtr<xgs::game::SceneObject> m_carrier;
        float m_width = 1.0f;
        float m_border = 0.0f;
        float m_fade = 1.0f;
    };

    explicit PaleWingStreamer(InitParam& param);

    // The wing point (world space) and the soldier's speed (0 while it
    // stands or is hidden). A point is added only from the second step of
    // positive opacity.
    void AddPoint(const tpk::mt::Vector& point, float speed);
    void SafeUpdate() override;
    void Update(const xgs::game::UpdateContext& context) override;

    // The opacity for a height term h (0 .. 10), a speed and a random draw r
    // in [0, 1): 0 .. 0.5.
    static float Opacity(float h, float speed, float border, float fade, float r);

    bool Active() const { return m_active; }
    LineStripRender& Render() { return m_render; }

private:
    LineStripRender m_render;
    bool m_active = false;
    float m_border;
    float m_fade;
};

namespace xgs::game {
class System;
}

PaleWingCharge* CreatePaleWingCharge(xgs::game::System& system, PaleWingCharge::InitParam& param);
PaleWingHair* CreatePaleWingHair(xgs::game::System& system, PaleWingHair::InitParam& param);
PaleWingStreamer* CreatePaleWingStreamer(xgs::game::System& system, PaleWingStreamer::InitParam& param);
