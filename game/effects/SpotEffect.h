#pragma once
// The marker a soldier puts on what it spotted: four rings converging on the
// spotted point, drawn without the depth test so that they show through
// walls and kept inside the screen when the point is off it; red for a
// hostile target (or one without a team), blue for a friendly one, white
// for a neutral one or none; a beep at steps 15, 75, 135 and 195. It
// follows its target at the offset given in the target's frame, is removed
// the step after its target is gone, and lives 602 steps.
//
// Threads: made, stepped and destroyed on the main thread and owned by the
// scene system (its spotter keeps a weak handle and removes its last marker
// before placing the next); Render runs on the render thread in the
// translucent phase and reads only what SafeUpdate set. World units; the
// rings' size is a share of the view's depth, so it is steady on screen.
#include <cstdint>

#include "animation_physics/visibility/Object.h"
#include "base/handles/SmartPtr.h"
#include "base/math/Matrix.h"
#include "framework/scene/SceneObject.h"
#include "game/effects/EmitterParts.h"
#include "graphics/deferred/DrawUtility.h"

class SpotEffect : public xgs::game::SceneObject, public xgs::umbra::Object {
public:
    static constexpr const char16_t* kTexture = u"SpotCircle.dds";
    static constexpr const char16_t* kBeepPreset = u"スポット";
    static constexpr uint32_t kFirstBeep = 15;
    static constexpr uint32_t kBeepInterval = 60;
    static constexpr uint32_t kBeepSpan = 200;
    // Removed in the step whose count before it is beyond this.
    static constexpr uint32_t kLastStep = 600;
    // Drawn after every other translucent object.
    static constexpr float kSortBias = -10000.0f;
    // The marker never leaves this share of the screen's half-width and height.
    static constexpr float kScreenEdge = 0.9f;
    static constexpr float kBehindPush = 1.0e7f;
    static constexpr float kRingScale = 0.05f;
    static constexpr uint32_t kRings = 4;

    // The world matrix is the offset moved by the target's world matrix.
    struct InitParam : xgs::game::SceneObject::InitParamBase {
        tpk::ut::WeakPtr<xgs::game::SceneObject> m_spotter;
        tpk::ut::WeakPtr<xgs::game::SceneObject> m_target;
        tpk::mt::Vector m_offset{0.0f, 0.0f, 0.0f, 1.0f};  // in the target's frame
    };

    explicit SpotEffect(InitParam& param);

    // The beep at its steps, then following the target, then the step count.
    void Update(const xgs::game::UpdateContext& context) override;
    // What Render reads: the box (the world matrix's axes doubled), the
    // draw position and the draw step.
    void SafeUpdate() override;
    // Every phase it is called in (it is only on the translucent list).
    void Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                const xgs::umbra::RenderSetting& setting) override;

    // The marker's point on the screen (-1 .. 1 each way) for a world
    // position: in front of the camera where the projection puts it; behind
    // it pushed out to the edge on its side; then moved inside kScreenEdge.
    static tpk::mt::Vector ScreenPoint(const tpk::mt::Vector& position, const tpk::mt::Matrix& view,
                                       const tpk::mt::Matrix& projection);
    // The four rings for a draw step, at the origin, of size unit `unit`:
    // ring i has phase c = ((-step) mod 16) / 64 + i / 4, size (1 + c) x
    // unit and alpha 1 - c.
    static void BuildRings(xgl::ren::ParticleRecord (&out)[kRings], uint32_t drawStep, float unit,
                           const tpk::mt::Vector& color);

    // Plays the beep preset; the default plays it through the sound
    // controller. Null restores the default.
    using BeepPlayer = void (*)(const char16_t* preset);
    static void SetBeepPlayer(BeepPlayer player);

    const tpk::mt::Vector& Color() const { return m_color; }
    uint32_t StepCount() const { return m_step_count; }
    bool FollowsTarget() const { return m_follows_target; }
    const tpk::ut::WeakPtr<xgs::game::SceneObject>& GetTarget() const { return m_target; }
    const tpk::mt::Vector& GetOffset() const { return m_offset; }
    const tpk::mt::Vector& DrawPosition() const { return m_draw_position; }
    const effects::EmitterTexture& Texture() const { return m_texture; }

private:
    tpk::ut::WeakPtr<xgs::game::SceneObject> m_spotter;
    tpk::ut::WeakPtr<xgs::game::SceneObject> m_target;
    tpk::mt::Vector m_offset;
    effects::EmitterTexture m_texture;
    uint32_t m_step_count = 0;
    bool m_follows_target = false;
    tpk::mt::Vector m_draw_position{0.0f, 0.0f, 0.0f, 1.0f};
    uint32_t m_draw_step = 0;
    tpk::mt::Vector m_color{1.0f, 1.0f, 1.0f, 1.0f};
};
