#pragma once
// A free-standing line-particle effect (sparks, streaks): one line-particle
// render counted against the effect limiter, removed once its last particle
// died unless it emits continuously. Made through CreateLineParticleObject,
// always at the identity matrix, so positions are world positions.
//
// Main thread; owned by the scene system. World units.
#include "game/effects/EffectLimitter.h"
#include "game/effects/EmitterObject.h"
#include "game/effects/LineParticleEmitterCore.h"

namespace xgs::game {
class System;
}

using LineParticleRender = effects::EmitterRender<LineParticleEmitterCore>;

class LineParticleObject : public effects::EmitterObject<LineParticleEmitterCore>,
                           public EffectLimitter<LineParticleObject> {
public:
    struct InitParam : xgs::game::SceneObject::InitParamBase, LineParticleEmitterCore::InitParam {
        int32_t m_limit_group = 1;  // 0: not counted
        uint32_t m_limit_max = 0xFFFF;
        // The creation burst; null takes the record's own m_position,
        // m_direction and m_initial_count.
        const tpk::mt::Vector* m_burst_position = nullptr;
        const tpk::mt::Vector* m_burst_direction = nullptr;
        const int32_t* m_burst_count = nullptr;
    };

    explicit LineParticleObject(InitParam& param);
};

// Makes a line-particle object at the identity matrix, whatever `world`
// says; null when its group's cap refused it.
LineParticleObject* CreateLineParticleObject(xgs::game::System& system, const tpk::mt::Matrix* world,
                                             LineParticleObject::InitParam& param);
