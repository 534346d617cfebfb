#pragma once
// A rifle round for tests that shoot at things: SolidBullet01 at the sample
// rifle's speed, made through the scene's factory table. Main thread.
#include <cstdint>

#include "base/math/Matrix.h"
#include "framework/scene/System.h"
#include "game/bullets/BulletBase.h"

namespace bullettest {

// A round of `team` from `from` towards `at`; null when none was made.
inline BulletBase* FireRifleRound(xgs::game::System& scene, const tpk::mt::Vector& from, const tpk::mt::Vector& at,
                                  int32_t team = 0, float damage = 25.0f) {
    BulletBase::InitParam record;
    record.m_speed = 10.0f;
    record.m_team = team;
    record.m_damage = damage;
    record.m_size = 0.2f;
    record.m_hit_size_adjust = 1.0f;
    record.m_color = {1.0f, 0.8f, 0.3f, 1.0f};
    tpk::mt::Matrix world;
    tpk::mt::Matrix::FromDirection(world, tpk::mt::Vec3Sub(at, from));
    world.SetRow(3, {from.x, from.y, from.z, 1.0f});
    return dynamic_cast<BulletBase*>(scene.CreateSceneObject(&world, scene.GetSceneObjectFactory(u"SolidBullet01"), record));
}

}  // namespace bullettest
