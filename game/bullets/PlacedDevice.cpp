#include "game/bullets/PlacedDevice.h"

#include <cstring>

namespace devices {

bool ReadDeviceOrder(uint32_t code, const void* payload, int32_t* order) {
    if (code != kDeviceOrder || payload == nullptr) return false;
    std::memcpy(order, payload, sizeof(int32_t));
    return true;
}

void StandOnNormal(tpk::mt::Matrix& world, const tpk::mt::Vector& normal) {
    tpk::mt::Vector axis;
    float angle = 0.0f;
    tpk::mt::AxisAngleBetween(axis, angle, world.GetRow(1), normal);
    tpk::mt::Matrix turn = tpk::mt::kIdentityMatrix;
    // The turn is built for column vectors; the axes are rows, which the
    // opposite angle takes the same way.
    tpk::mt::Mat44FromAxisAngle(turn, axis, -angle);
    tpk::mt::Matrix turned = world;
    tpk::mt::Mat33Multiply(turned, world, turn);
    for (int r = 0; r < 3; ++r) {
        tpk::mt::Vector row = turned.GetRow(r);
        tpk::mt::Vec3Normalize(row);
        row.w = 0.0f;
        world.SetRow(r, row);
    }
}

}  // namespace devices
