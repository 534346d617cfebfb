/*
 * Creates line-strip effects through the scene system and starts them with a burst.
 */
#include "game/effects/LineStripObject.h"

#include "framework/scene/System.h"

LineStripObject::LineStripObject(InitParam& param) : EmitterObject(param) {
    // Burst position and direction fall back to the record separately, so a caller may override
    // just one.
    Start(param, param.m_burst_position ? *param.m_burst_position : param.m_position,
          param.m_burst_direction ? *param.m_burst_direction : param.m_direction, param.m_burst_count);
}

LineStripObject* xgs::game::System::CreateLineStripObject(const tpk::mt::Matrix* world,
                                                          SceneObject::InitParamBase& param) {
    return CreateTyped<LineStripObject>(world, static_cast<LineStripObject::InitParam&>(param));
}

LineStripObject* CreateLineStripObject(xgs::game::System& system, const tpk::mt::Matrix* world,
                                       LineStripObject::InitParam& param) {
    // A null matrix becomes identity here, before the system's method passes the pointer on.
    return system.CreateLineStripObject(world ? world : &tpk::mt::kIdentityMatrix, param);
}
