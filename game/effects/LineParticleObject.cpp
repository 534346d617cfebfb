/*
 * Builds a counted line-particle effect through the scene system, which casts the base record
 * back, so callers must pass a LineParticleObject::InitParam.
 */
#include "game/effects/LineParticleObject.h"

#include "framework/scene/System.h"

LineParticleObject::LineParticleObject(InitParam& param) : EmitterObject(param) { StartCounted(*this, param); }

LineParticleObject* xgs::game::System::CreateLineParticleObject(SceneObject::InitParamBase& param) {
    return CreateTyped<LineParticleObject>(static_cast<LineParticleObject::InitParam&>(param));
}

LineParticleObject* CreateLineParticleObject(xgs::game::System& system, const tpk::mt::Matrix*,
                                             LineParticleObject::InitParam& param) {
    // The matrix is dropped here; placement comes from the record alone.
    return system.CreateLineParticleObject(param);
}
