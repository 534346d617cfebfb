#pragma once
// The creation steps every EffectGenUtil spawn shares: truncated lives, and
// making a particle or line-particle object from a filled creation record
// either at world positions (identity matrix) or at the identity rotation
// moved to the effect's position, emitting from the emitter's own origin.
// Nothing is made while no scene system exists.
//
// Main thread only. World units, lives in steps of 1/60 s.
#include "base/math/Matrix.h"
#include "game/effects/LineParticleObject.h"
#include "game/effects/ParticleObject.h"

namespace effects {

// Lives a .. b, each truncated to whole steps (negative counts as 0).
void SetLife(ParticleObject::InitParam& p, float from, float to);

// The object at the identity matrix, its burst at position along direction;
// null when refused or no scene exists.
ParticleObject* SpawnParticles(ParticleObject::InitParam& p, const tpk::mt::Vector& position,
                               const tpk::mt::Vector& direction);
// The object at the identity rotation moved to position, its burst at its
// own origin along direction.
ParticleObject* SpawnParticlesAt(ParticleObject::InitParam& p, const tpk::mt::Vector& position,
                                 const tpk::mt::Vector& direction);
// A line-particle object (always the identity matrix), its burst at position
// along direction.
LineParticleObject* SpawnLineParticles(LineParticleObject::InitParam& p, const tpk::mt::Vector& position,
                                       const tpk::mt::Vector& direction);

}  // namespace effects
