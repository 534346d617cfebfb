/*
 * Writes the placement into the caller's creation record and passes it to the object creation
 * calls. With no scene system the spawns return null before touching the record; otherwise the
 * record is changed in place and keeps the last position and direction.
 */
#include "game/effects/EffectSpawn.h"

#include "framework/scene/System.h"

using tpk::mt::Vector;

namespace effects {

void SetLife(ParticleObject::InitParam& p, float from, float to) {
    // Negatives are replaced before the cast, because converting them to unsigned is undefined;
    // NaN fails the test and also gives 0. 12.9 becomes 12.
    p.m_life_min = static_cast<uint32_t>(from > 0.0f ? from : 0.0f);
    p.m_life_max = static_cast<uint32_t>(to > 0.0f ? to : 0.0f);
}

ParticleObject* SpawnParticles(ParticleObject::InitParam& p, const Vector& position, const Vector& direction) {
    xgs::game::System* system = xgs::game::System::GetInstance();
    if (system == nullptr) return nullptr;
    p.m_position = position;
    p.m_direction = direction;
    return CreateParticleObject(*system, nullptr, p);
}

ParticleObject* SpawnParticlesAt(ParticleObject::InitParam& p, const Vector& position, const Vector& direction) {
    xgs::game::System* system = xgs::game::System::GetInstance();
    if (system == nullptr) return nullptr;
    tpk::mt::Matrix world = tpk::mt::kIdentityMatrix;
    world.SetRow(3, {position.x, position.y, position.z, 1.0f});
    // The matrix already carries the position, so the burst starts at the local origin; giving it
    // here too would apply the offset twice.
    p.m_position = {0.0f, 0.0f, 0.0f, 1.0f};
    p.m_direction = direction;
    return CreateParticleObject(*system, &world, p);
}

LineParticleObject* SpawnLineParticles(LineParticleObject::InitParam& p, const Vector& position,
                                       const Vector& direction) {
    xgs::game::System* system = xgs::game::System::GetInstance();
    if (system == nullptr) return nullptr;
    p.m_position = position;
    p.m_direction = direction;
    return CreateLineParticleObject(*system, nullptr, p);
}

}  // namespace effects
