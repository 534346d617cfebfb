#pragma once
// A short burst of bright line-particle sparks thrown from a point; it
// deals no damage, takes part in no hit test and removes itself in the
// first step that finds no live spark. Bullets that blast or strike hard
// make it through xgs::game::System::CreateBlowHit01 and never talk to it
// again.
//
// Main thread only (its render draws on the render thread); owned by the
// scene system. World units, speeds per step, lives in steps of 1/60 s.
#include <cstdint>

#include "base/math/Vector.h"
#include "framework/scene/SceneObject.h"
#include "game/effects/LineParticleObject.h"

class BlowHit01 : public xgs::game::SceneObject {
public:
    // The base's world matrix places the burst: modes 0 and 1 spray along
    // its negated Z row, mode 2 straight up.
    struct InitParam : xgs::game::SceneObject::InitParamBase {
        int32_t m_mode = 0;    // 0 hollow cone, 1 narrow cone, 2 narrow cone up and twice as wide
        uint32_t m_count = 0;  // sparks emitted at creation
        float m_size = 1.0f;   // scales spark speed and width
        uint32_t m_life = 0;   // spark life in steps
        tpk::mt::Vector m_color{1.0f, 1.0f, 1.0f, 1.0f};
    };

    explicit BlowHit01(InitParam& param);

    void SafeUpdate() override;
    void Update(const xgs::game::UpdateContext& context) override;

    LineParticleRender& Render() { return m_render; }

private:
    LineParticleRender m_render;
};
