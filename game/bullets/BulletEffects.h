#pragma once
// What the effect-drawing bullets share besides BulletDraw.h (textures and
// occlusion boxes): the world matrix that faces the flight, and the detail
// divisor a camera's distance gives the bursts they leave where they touch.
#include <cstdint>

#include "base/math/Matrix.h"
#include "game/bullets/BulletDraw.h"
#include "game/bullets/BulletControl.h"
#include "game/effects/EffectGenUtil.h"

namespace bullet_effects {

// Z along the controller's velocity, at its position.
inline tpk::mt::Matrix FlightWorld(const BulletControl& control) {
    tpk::mt::Matrix world;
    tpk::mt::Matrix::FromDirection(world, control.m_velocity);
    const tpk::mt::Vector& at = control.m_position;
    world.SetRow(3, {at.x, at.y, at.z, 1.0f});
    return world;
}

// The divisor of a burst's particle count: 3 beyond 96 sizes, 2 beyond 32,
// nearer the online reduction (1 offline, 2 online).
inline uint32_t DetailDivisor(float distance, float size) {
    if (distance > size * 96.0f) return 3;
    if (distance > size * 32.0f) return 2;
    return EffectGenUtil::GetOnlineReduction();
}

}  // namespace bullet_effects
