#include "game/effects/LineStripObject.h"

#include "framework/scene/System.h"

LineStripObject::LineStripObject(InitParam& param) : EmitterObject(param) {
    Start(param, param.m_burst_position ? *param.m_burst_position : param.m_position,
          param.m_burst_direction ? *param.m_burst_direction : param.m_direction, param.m_burst_count);
}

LineStripObject* CreateLineStripObject(xgs::game::System& system, const tpk::mt::Matrix* world,
                                       LineStripObject::InitParam& param) {
    static xgs::game::SceneObjectFactory<LineStripObject> factory(u"LineStripObject");
    return static_cast<LineStripObject*>(system.CreateSceneObject(world, &factory, param));
}
