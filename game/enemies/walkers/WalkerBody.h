#pragma once
// What the large walkers share of their bodies: the capsule walking body a
// walker stands on, the foot rays, and the seeds of their sync records.
//
// Foot rays: each foot owns a box phantom of the scene's world through
// which one vertical ray a step finds the ground under it (the phantom's
// box is stretched over the ray first, so only what lies along it is
// tested). Main thread, between world steps; the walker owns its body and
// phantoms and drops them before it dies. World units.
#include <cstdint>

#include "animation_physics/physics/CharacterControl.h"
#include "base/math/Vector.h"
#include "platform/physics/Body.h"

class GameObjectBase;
class RagdollController;
class RigidBodyContactDamageControl;
namespace tpk {
class SerialStream;
}

namespace walkers {

// The walking body: a capsule of mass 100 without friction at the owner's
// place, in a system group of its own on layer 1, marked as the owner's,
// apart from the owner's ragdoll bodies (which lie inside it) and breaking
// every map object it touches. False when none could be made.
bool CreateWalkBody(GameObjectBase& owner, xgs::havok::CharacterControl_Walk& walk, RagdollController& ragdoll,
                    RigidBodyContactDamageControl& contactDamage, const xgs::havok::CharacterControl_Walk::Capsule& capsule,
                    float maxSlope);

// A phantom at `at` with the filter word, added to the scene's world when
// there is one; empty when none could be made.
pal::physics::Ref<pal::physics::AabbPhantom> MakeFootPhantom(const tpk::mt::Vector& at, uint32_t filter);
// Takes the phantom out of its world and releases it.
void DropFootPhantom(pal::physics::Ref<pal::physics::AabbPhantom>& phantom);
// The ray from (x, top, z) straight down to (x, bottom, z): the fraction of
// the way at the closest hit, or -1 when nothing was hit (or the phantom is
// in no world).
float CastFootRay(pal::physics::AabbPhantom& phantom, float x, float z, float top, float bottom, uint32_t filter);

// A random state in a sync record: the compact integer when it fits in
// -2147483647 to 2147483646, else the 64-bit item.
bool WriteSeed(tpk::SerialStream& stream, uint64_t seed);

}  // namespace walkers
