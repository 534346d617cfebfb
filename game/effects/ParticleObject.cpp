/*
 * Creates particle objects through the scene system, with the free function putting the identity
 * in place of a null matrix; the constructor hands each new object to StartCounted.
 */
#include "game/effects/ParticleObject.h"

#include "framework/scene/System.h"

ParticleObject::ParticleObject(InitParam& param) : EmitterObject(param) { StartCounted(*this, param); }

ParticleObject* xgs::game::System::CreateParticleObject(const tpk::mt::Matrix* world,
                                                        SceneObject::InitParamBase& param) {
    // The cast is unchecked: param must really be a ParticleObject::InitParam.
    return CreateTyped<ParticleObject>(world, static_cast<ParticleObject::InitParam&>(param));
}

ParticleObject* CreateParticleObject(xgs::game::System& system, const tpk::mt::Matrix* world,
                                     ParticleObject::InitParam& param) {
    return system.CreateParticleObject(world ? world : &tpk::mt::kIdentityMatrix, param);
}
