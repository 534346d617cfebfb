#pragma once
// What the placed devices share (bombs, decoys, and later sentry guns,
// support units and barriers): the shooter's order that sets them off, and
// the turn that stands a device upright on the surface it stuck to.
//
// The order is message 0x2100 whose payload points at an int32 order
// number (0, 1, 2 in the order of the weapon's list of fired devices); a
// device that accepts answers true and is not asked again.
//
// Main thread. Angles in radians.
#include <cstdint>

#include "base/math/Matrix.h"
#include "base/math/Vector.h"

namespace devices {

constexpr uint32_t kDeviceOrder = 0x2100;

// The order number of a device order; false for any other message and for
// an order without a payload.
bool ReadDeviceOrder(uint32_t code, const void* payload, int32_t* order);

// Turns the world matrix's axes by the rotation that takes its y axis onto
// `normal`, then normalises the three axes; the position is kept.
void StandOnNormal(tpk::mt::Matrix& world, const tpk::mt::Vector& normal);

}  // namespace devices
