#include "game/effects/ParticleObject.h"

#include "framework/scene/System.h"

ParticleObject::ParticleObject(InitParam& param) : EmitterObject(param) { StartCounted(*this, param); }

ParticleObject* CreateParticleObject(xgs::game::System& system, const tpk::mt::Matrix* world,
                                     ParticleObject::InitParam& param) {
    static xgs::game::SceneObjectFactory<ParticleObject> factory(u"ParticleObject");
    return static_cast<ParticleObject*>(system.CreateSceneObject(world, &factory, param));
}
