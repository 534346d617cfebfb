#pragma once
// The four-legged tank's tests: a hit whose one entry strikes a named body
// of the tank's ragdoll at its centre, as a shot there delivers it.
#include <gtest/gtest.h>

#include "animation_physics/physics/PhysicsCommon.h"
#include "game/enemies/walkers/alien4leg/Alien4LegTank.h"

namespace alien4legtest {

inline DamageInfo HitOn(Alien4LegTank* tank, const char16_t* name, float amount) {
    DamageInfo damage;
    damage.amount = amount;
    const int32_t index = tank->Ragdoll().FindBodyIndexByRigidBodyName(name);
    EXPECT_GE(index, 0) << "no body";
    if (index < 0) return damage;
    pal::physics::RigidBody* body = tank->Ragdoll().GetBody(static_cast<size_t>(index)).rigidBody.Get();
    RefPair part;
    part.position = xgs::havok::FromPhysics(body->GetPosition());
    part.position.w = 1.0f;
    part.body.Set(body);
    damage.position = part.position;
    SetSingle(damage.parts, part);
    return damage;
}

}  // namespace alien4legtest
