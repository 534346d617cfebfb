#pragma once
// The continuous jet of a thruster: line particles leaving along the Z axis
// of a matrix its carrier moves (a model node), growing with the control
// values the owner writes between steps. A rider of its carrier, it never
// removes itself and ends with the carrier. Made through
// xgs::game::System::CreateBooster.
//
// Main thread only (the render draws on the render thread); owned by the
// scene system. The followed matrix must outlive the booster (the carrier
// owns it). World units, speeds per step, steps of 1/60 s.
#include <cstdint>

#include "base/math/Matrix.h"
#include "framework/scene/SceneObject.h"
#include "game/effects/LineParticleObject.h"

class Booster : public xgs::game::SceneObject {
public:
    struct InitParam : xgs::game::SceneObject::InitParamBase {
        xgs::game::SceneObject* m_carrier = nullptr;
        const tpk::mt::Matrix* m_follow_matrix = nullptr;  // null: the booster stays where it was made
        float m_width = 1.0f;
        float m_length = 1.0f;
        tpk::mt::Vector m_color_start{1.0f, 1.0f, 1.0f, 1.0f};
        tpk::mt::Vector m_color_end{1.0f, 1.0f, 1.0f, 0.0f};
    };

    explicit Booster(InitParam& param);

    void SafeUpdate() override;
    void Update(const xgs::game::UpdateContext& context) override;

    LineParticleRender& Render() { return m_render; }

    // Written by the owner between steps: the steady level, a pulse that
    // fades by 0.1 a step, and the steps after which the level drops to 0
    // (negative: it stays).
    float m_level = 0.0f;
    float m_pulse = 0.0f;
    int32_t m_level_steps = 0;

private:
    LineParticleRender m_render;
    const tpk::mt::Matrix* m_follow = nullptr;
    float m_quarterWidth = 0.25f;
    float m_length = 1.0f;
};
