#pragma once
// What the effect-drawing bullets share besides BulletDraw.h (textures and
// occlusion boxes): the world matrix that faces the flight, and the detail
// divisor a camera's distance gives the bursts they leave where they touch.
#include <cstdint>

#include "base/math/Geometry.h"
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

// The controller's axes as rows 0-2, at its position.
inline tpk::mt::Matrix AxesWorld(const BulletControl& control) {
    tpk::mt::Matrix world = tpk::mt::kIdentityMatrix;
    world.SetRow(0, control.m_axis_x);
    world.SetRow(1, control.m_axis_y);
    world.SetRow(2, control.m_axis_z);
    const tpk::mt::Vector& at = control.m_position;
    world.SetRow(3, {at.x, at.y, at.z, 1.0f});
    return world;
}

// `box` widened by the box of an emitter's live records (none: unchanged).
template <typename Emitter>
inline void MergeLiveBox(tpk::mt::Box& box, const Emitter& emitter) {
    if (emitter.RingCount() == 0) return;
    const auto& b = emitter.Bounds();
    tpk::mt::MergeBox(box, {{b.Center().x, b.Center().y, b.Center().z, 1.0f},
                            {b.HalfExtent().x, b.HalfExtent().y, b.HalfExtent().z, 1.0f}});
}

// The divisor of a burst's particle count: 3 beyond 96 sizes, 2 beyond 32,
// nearer the online reduction (1 offline, 2 online).
inline uint32_t DetailDivisor(float distance, float size) {
    if (distance > size * 96.0f) return 3;
    if (distance > size * 32.0f) return 2;
    return EffectGenUtil::GetOnlineReduction();
}

}  // namespace bullet_effects
