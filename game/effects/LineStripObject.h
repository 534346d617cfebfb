#pragma once
// A free-standing trail in the scene: one line-strip render, removed once
// its last point died unless it emits continuously. Strips are not counted
// by the effect limiter. Made through CreateLineStripObject.
//
// Main thread; owned by the scene system. Positions in the object's space.
#include "game/effects/EmitterObject.h"
#include "game/effects/LineStripEmitterCore.h"

namespace xgs::game {
class System;
}

using LineStripRender = effects::EmitterRender<LineStripEmitterCore>;

class LineStripObject : public effects::EmitterObject<LineStripEmitterCore> {
public:
    struct InitParam : xgs::game::SceneObject::InitParamBase, LineStripEmitterCore::InitParam {
        // The creation burst; null pointers take the record's own
        // m_position and m_direction.
        const tpk::mt::Vector* m_burst_position = nullptr;
        const tpk::mt::Vector* m_burst_direction = nullptr;
        int32_t m_burst_count = 0;
    };

    explicit LineStripObject(InitParam& param);
};

// Makes a line-strip object at `world` (null: the identity).
LineStripObject* CreateLineStripObject(xgs::game::System& system, const tpk::mt::Matrix* world,
                                       LineStripObject::InitParam& param);
