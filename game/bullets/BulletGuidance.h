#pragma once
// The steering of guided shots (missiles, homing lasers), run once a step
// before the controller moves them. Rules: 0 flies straight while speeding
// up; 1 turns the velocity toward the aim point; 2 turns the body toward it
// and thrusts along the body, the velocity following; any other rule leaves
// everything as it is. The aim point is straight ahead until the target
// delay has passed, then the attack-target entry while it lives and is
// active.
//
// Main thread. Velocities in units per step, turn rates in radians per
// step, clocks in steps.
#include <cstdint>

#include "base/math/Matrix.h"
#include "base/math/Vector.h"
#include "game/objects/AttackTargetManager.h"

struct BulletSteering {
    int32_t rule = 0;
    float acceleration = 0.0f;  // added to the speed (rule 0, 1) or along the body (rule 2)
    float turnRate = 0.0f;
    float topSpeed = 0.0f;
    uint32_t homingStart = 0;  // the clock from which rules 1 and 2 turn
    uint32_t targetDelay = 0;  // steps after homingStart before the target is aimed at; 0: at once
};

// `v` turned towards `aim` by at most `rate` radians, keeping its length;
// exactly onto it when the angle between them is smaller.
tpk::mt::Vector TurnBulletTowards(const tpk::mt::Vector& v, const tpk::mt::Vector& aim, float rate);

// One step at clock `step` of a shot at `position`: `velocity` and the
// axis rows 0-2 of `body` change in place. True while the shot steers
// (rule 0 always, rules 1 and 2 from homingStart), false for other rules.
bool SteerBullet(const BulletSteering& steering, uint32_t step, const AttackTargetWeak& target,
                 const tpk::mt::Vector& position, tpk::mt::Vector& velocity, tpk::mt::Matrix& body);
