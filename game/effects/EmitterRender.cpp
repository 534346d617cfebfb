/*
 * Fetches the scene's occlusion cell by reference; a static empty pointer keeps that reference
 * valid without a system.
 */
#include "game/effects/EmitterRender.h"

#include "framework/scene/System.h"

namespace effects {

const tpk::ut::SmartPtr<xgs::game::OcclusionCell>& SceneCell() {
    static const tpk::ut::SmartPtr<xgs::game::OcclusionCell> kNone;
    xgs::game::System* system = xgs::game::System::GetInstance();
    return system ? system->GetCell() : kNone;
}

}  // namespace effects
