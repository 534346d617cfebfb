#pragma once
// The process-wide random seed: stepped once a frame by the application's
// update with the game's one random rule (base/math/Random.h), and drawn from
// by objects that want a seed of their own. 1977 at load. Main thread only.
#include <cstdint>

namespace xgs {

uint64_t& GlobalRandomSeed();

}  // namespace xgs
