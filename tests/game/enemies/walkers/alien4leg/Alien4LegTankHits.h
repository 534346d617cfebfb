#pragma once
// The four-legged tank's tests: a hit whose one entry strikes a named body
// of the tank's ragdoll at its centre, as a shot there delivers it.
#include "game/enemies/walkers/alien4leg/Alien4LegTank.h"
#include "tests/game/enemies/walkers/WalkerHits.h"

namespace alien4legtest {

inline DamageInfo HitOn(Alien4LegTank* tank, const char16_t* name, float amount) {
    return walkertest::HitOnBody(tank->Ragdoll(), name, amount);
}

}  // namespace alien4legtest
