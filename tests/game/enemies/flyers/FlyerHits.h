#pragma once
// Hits the flyers' tests deal: a direct hit of some damage with one hit part
// at the object (its normal facing back along -z, the push along +z).
#include "animation_physics/physics/DamageInfo.h"
#include "game/objects/GameObjectBase.h"

namespace flyertest {

inline DamageInfo DirectHit(const GameObjectBase& object, float amount) {
    DamageInfo hit;
    hit.Reset();
    hit.kind = 1;
    hit.amount = amount;
    hit.direction = {0.0f, 0.0f, 1.0f, 0.0f};
    hit.position = object.GetPosition();
    RefPair part;
    part.position = hit.position;
    part.normal = {0.0f, 0.0f, -1.0f, 0.0f};
    hit.parts.Append(part);
    return hit;
}

// A shot that takes the object's last durability, as a damage message.
template <typename T>
void ShootDown(T& object) {
    DamageInfo hit = DirectHit(object, object.durability + 1.0f);
    object.DeliverMessage(DamageInfo::kMessage, &hit);
}

}  // namespace flyertest
