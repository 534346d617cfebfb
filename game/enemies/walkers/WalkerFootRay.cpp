/*
 * Makes a foot's ray phantom, casts through it and drops it again. MakeFootPhantom may return a
 * phantom that is in no world, and CastFootRay then reports -1 just as for a miss, so callers need
 * no check of their own.
 */
#include "game/enemies/walkers/WalkerFootRay.h"

#include "animation_physics/physics/PhysicsCommon.h"
#include "animation_physics/physics/PhysicsWorld.h"
#include "platform/physics/Query.h"
#include "platform/physics/World.h"

namespace walkers {

pal::physics::Ref<pal::physics::AabbPhantom> MakeFootPhantom(const tpk::mt::Vector& at, uint32_t filter) {
    pal::physics::Ref<pal::physics::AabbPhantom> phantom =
        pal::physics::AabbPhantom::Create({xgs::havok::ToPhysics(at), xgs::havok::ToPhysics(at)}, filter);
    xgs::game::PhysicsWorld* holder = xgs::game::PhysicsWorld::GetScene();
    pal::physics::World* world = holder ? holder->GetWorld() : nullptr;
    if (world && phantom && !phantom->GetWorld()) world->AddPhantom(phantom.Get());
    return phantom;
}

void DropFootPhantom(pal::physics::Ref<pal::physics::AabbPhantom>& phantom) {
    if (!phantom) return;
    if (pal::physics::World* world = phantom->GetWorld()) world->RemovePhantom(phantom.Get());
    phantom.Release();
}

float CastFootRay(pal::physics::AabbPhantom& phantom, float x, float z, float top, float bottom, uint32_t filter) {
    // The lower corner comes first, so `top` must not lie below `bottom`.
    phantom.SetAabb({{x, bottom, z, 0.0f}, {x, top, z, 0.0f}});
    if (!phantom.GetWorld()) return -1.0f;
    pal::physics::ClosestRayHitCollector ray;
    phantom.CastRay({{x, top, z, 1.0f}, {x, bottom, z, 1.0f}, filter}, ray);
    // With top 100 and bottom 20, a fraction of 0.25 puts the ground at 100 - 0.25 * 80 = 80.
    return ray.HasHit() ? ray.GetHit().fraction : -1.0f;
}

}  // namespace walkers
