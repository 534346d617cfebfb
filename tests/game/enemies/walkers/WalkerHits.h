#pragma once
// The walker tests' hits: a damage record whose one entry strikes a named
// body of a walker's ragdoll at its centre, as a shot there delivers it.
#include <gtest/gtest.h>

#include "animation_physics/physics/DamageInfo.h"
#include "animation_physics/physics/PhysicsCommon.h"
#include "animation_physics/ragdoll/RagdollController.h"

namespace walkertest {

inline DamageInfo HitOnBody(RagdollController& ragdoll, const char16_t* name, float amount) {
    DamageInfo damage;
    damage.amount = amount;
    const int32_t index = ragdoll.FindBodyIndexByRigidBodyName(name);
    EXPECT_GE(index, 0) << "no body";
    if (index < 0) return damage;
    pal::physics::RigidBody* body = ragdoll.GetBody(static_cast<size_t>(index)).rigidBody.Get();
    RefPair part;
    part.position = xgs::havok::FromPhysics(body->GetPosition());
    part.position.w = 1.0f;
    part.body.Set(body);
    damage.position = part.position;
    SetSingle(damage.parts, part);
    return damage;
}

}  // namespace walkertest
