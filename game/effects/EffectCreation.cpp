/*
 * Keeps the one function pointer through which point lights are made, so that code asking for a
 * light need not know its class.
 */
#include "game/effects/EffectCreation.h"

#include "base/text/DebugPrint.h"

namespace {

effects::PointLightCreator g_pointLightCreator = nullptr;

}  // namespace

void effects::RegisterPointLightCreator(PointLightCreator creator) { g_pointLightCreator = creator; }

effects::PointLightCreator effects::GetPointLightCreator() { return g_pointLightCreator; }

xgs::game::SceneObject* CreatePointLight(xgs::game::System& system, const tpk::mt::Matrix* world,
                                         PointLightInitParam& param) {
    if (g_pointLightCreator == nullptr) {
        tpk::DebugPrint("CreatePointLight: no point light class is registered\n");
        return nullptr;
    }
    // The creator gets a valid matrix even for a null `world`; the light then sits at the origin.
    return g_pointLightCreator(system, world ? world : &tpk::mt::kIdentityMatrix, param);
}
