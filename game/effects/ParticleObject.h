#pragma once
// A free-standing particle effect in the scene: one particle render, counted
// against the effect limiter's group, removed once its last particle died
// (unless it emits continuously). Made through CreateParticleObject.
//
// Main thread; owned by the scene system. Positions in the object's space
// (callers usually pass the identity matrix, so they are world positions).
#include "game/effects/EffectLimitter.h"
#include "game/effects/EmitterObject.h"
#include "game/effects/ParticleEmitterCore.h"

namespace xgs::game {
class System;
}

using ParticleRender = effects::EmitterRender<ParticleEmitterCore>;

class ParticleObject : public effects::EmitterObject<ParticleEmitterCore>, public EffectLimitter<ParticleObject> {
public:
    struct InitParam : xgs::game::SceneObject::InitParamBase, ParticleEmitterCore::InitParam {
        int32_t m_limit_group = 1;  // 0: not counted
        uint32_t m_limit_max = 0xFFFF;
        // The creation burst; null takes the record's own m_position,
        // m_direction and m_initial_count.
        const tpk::mt::Vector* m_burst_position = nullptr;
        const tpk::mt::Vector* m_burst_direction = nullptr;
        const int32_t* m_burst_count = nullptr;
    };

    explicit ParticleObject(InitParam& param);
};

// Makes a particle object at `world` (null: the identity); null when its
// group's cap refused it.
ParticleObject* CreateParticleObject(xgs::game::System& system, const tpk::mt::Matrix* world,
                                     ParticleObject::InitParam& param);
