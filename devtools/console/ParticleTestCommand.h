#pragma once
// The console command `particle_test`: every effect once at a test point in
// front of the scene's origin, for looking at them side by side. Runs on the
// thread that executes console lines (the main thread).
#include "base/math/Vector.h"
#include "framework/debug/DebugSystem.h"

namespace db {

// The point the effect objects and most spawns are made at.
inline constexpr tpk::mt::Vector kParticleTestPoint{0.0f, 3.0f, 10.0f, 1.0f};

// False without a camera in view 0 (or without a scene). Makes a particle
// object, a leaf fall, a line-particle object, a glass clash, a stencil
// light and a line strip at the test point, then calls the effect
// utility's spawns once each (size 1), the explosions first.
bool ParticleTest(const xgs::debug::CommandArgs& args);

}  // namespace db
