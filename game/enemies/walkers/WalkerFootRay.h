#pragma once
// The foot rays of the large walkers: each foot owns a box phantom of the
// scene's world through which one vertical ray a step finds the ground
// under it (the phantom's box is stretched over the ray first, so only what
// lies along it is tested). Main thread, between world steps; the walker
// owns its phantoms and drops them before it dies. World units.
#include <cstdint>

#include "base/math/Vector.h"
#include "platform/physics/Body.h"

namespace walkers {

// A phantom at `at` with the filter word, added to the scene's world when
// there is one; empty when none could be made.
pal::physics::Ref<pal::physics::AabbPhantom> MakeFootPhantom(const tpk::mt::Vector& at, uint32_t filter);
// Takes the phantom out of its world and releases it.
void DropFootPhantom(pal::physics::Ref<pal::physics::AabbPhantom>& phantom);
// The ray from (x, top, z) straight down to (x, bottom, z): the fraction of
// the way at the closest hit, or -1 when nothing was hit (or the phantom is
// in no world).
float CastFootRay(pal::physics::AabbPhantom& phantom, float x, float z, float top, float bottom, uint32_t filter);

}  // namespace walkers
