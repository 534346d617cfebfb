/*
 * Gives walking enemies their physics body, ground probes for their feet and a compact way to send
 * a seed. The walk body is created first and then tied to its owner, the ragdoll and the contact
 * damage. A foot probe is a phantom that the caller holds: it is made once, moved and cast through
 * for each height query, and must be dropped through the matching function so that it also leaves
 * the physics world. The functions keep no state of their own between calls.
 */
#include "game/enemies/walkers/WalkerBody.h"

#include "animation_physics/physics/CollisionFilter.h"
#include "animation_physics/physics/ContactDamage.h"
#include "animation_physics/physics/PhysicsCommon.h"
#include "animation_physics/physics/PhysicsWorld.h"
#include "animation_physics/ragdoll/RagdollController.h"
#include "base/data/SerialStream.h"
#include "game/objects/GameObjectBase.h"
#include "platform/physics/GroupFilter.h"
#include "platform/physics/Query.h"
#include "platform/physics/World.h"

namespace walkers {

bool CreateWalkBody(GameObjectBase& owner, xgs::havok::CharacterControl_Walk& walk, RagdollController& ragdoll,
                    RigidBodyContactDamageControl& contactDamage, const xgs::havok::CharacterControl_Walk::Capsule& capsule,
                    float maxSlope) {
    pal::physics::CharacterInfo info;
    info.position = xgs::havok::ToPhysics(owner.GetPosition());
    info.mass = 100.0f;
    info.friction = 0.0f;
    info.maxSlope = maxSlope;
    info.supportDistance = 0.1f;
    // On failure nothing has been attached yet, so the caller has nothing to undo here.
    if (!walk.Create(xgs::game::PhysicsWorld::GetScene(), info, capsule)) return false;
    CollisionFilter* filter = CollisionFilter::GetInstance();
    // Without a collision filter the group is 0, and the body is still created.
    const uint32_t group = filter ? filter->GetNewSystemGroup() : 0;
    walk.body.SetFilterInfo(pal::physics::GroupFilter::CalcFilterInfo(1, group, 0, 0));
    if (pal::physics::RigidBody* rigid = walk.body.GetRigidBody()) {
        // The pointer is stored as a SceneObject, so code that reads the property must cast it
        // back to that same type and not to the owner's own class.
        rigid->SetProperty(xgs::havok::kPropertyOwner,
                           xgs::havok::PointerProperty(static_cast<xgs::game::SceneObject*>(&owner)));
        ragdoll.KeepApartFrom(rigid);
        contactDamage.Attach(rigid, &owner, 2);
    }
    return true;
}

// Starts as a box without size at the given point. If there is no physics world the phantom is
// still returned, and CastFootRay then answers -1.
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
    // The phantom has to leave the world before this reference is released. An empty reference is
    // accepted, so a second call does nothing.
    if (pal::physics::World* world = phantom->GetWorld()) world->RemovePhantom(phantom.Get());
    phantom.Release();
}

// Returns how far down the ray the ground lies, from 0 at top to 1 at bottom, or -1 for no hit.
// With top 2, bottom -1 and a result of 0.5 the ground is at 2 - 0.5 * 3 = 0.5. Test for a
// negative value before using it.
float CastFootRay(pal::physics::AabbPhantom& phantom, float x, float z, float top, float bottom, uint32_t filter) {
    // The box is moved to span exactly the ray's line before the cast, since the phantom gathers
    // its candidates by its box.
    phantom.SetAabb({{x, bottom, z, 0.0f}, {x, top, z, 0.0f}});
    if (!phantom.GetWorld()) return -1.0f;
    pal::physics::ClosestRayHitCollector ray;
    phantom.CastRay({{x, top, z, 1.0f}, {x, bottom, z, 1.0f}, filter}, ray);
    return ray.HasHit() ? ray.GetHit().fraction : -1.0f;
}

// Uses the same two widths as Monster501::WriteSeed, so the two must be changed together.
bool WriteSeed(tpk::SerialStream& stream, uint64_t seed) {
    const int64_t value = static_cast<int64_t>(seed);
    if (value >= -2147483647LL && value <= 2147483646LL) return stream.WriteInt(static_cast<int32_t>(value));
    return stream.WriteInt64(value);
}

}  // namespace walkers
