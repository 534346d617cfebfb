#include "game/effects/LineParticleObject.h"

#include "framework/scene/System.h"

LineParticleObject::LineParticleObject(InitParam& param) : EmitterObject(param) { StartCounted(*this, param); }

LineParticleObject* CreateLineParticleObject(xgs::game::System& system, const tpk::mt::Matrix*,
                                             LineParticleObject::InitParam& param) {
    static xgs::game::SceneObjectFactory<LineParticleObject> factory(u"LineParticleObject");
    return static_cast<LineParticleObject*>(system.CreateSceneObject(&tpk::mt::kIdentityMatrix, &factory, param));
}
