#pragma once
// Where a wreck's effects burst: random points in the boxes of named model
// nodes (VehicleBonePosEmitter, with the node's up axis as direction) or
// random points on the surface of the vehicle's ragdoll
// (VehicleRagdollPosEmitter, with the surface normal).
//
// Threads: main thread only. Ownership: the emitters borrow the model and
// the ragdoll of their vehicle, which outlive them. Every draw comes from
// the global random state. Units: world units; centre and range are shares
// of a node box's half extents (-1..1).
#include <cstdint>
#include <vector>

#include "base/math/Matrix.h"

class RagdollController;
namespace tpk {
struct TpoValue;
}
namespace tpm {
class ModelGpuData;
}

class VehiclePosEmitter {
public:
    virtual ~VehiclePosEmitter() = default;
    // A position and a direction; false (both untouched) when there is no
    // point to give.
    virtual bool GetPosition(tpk::mt::Vector& position, tpk::mt::Vector& direction) = 0;
};

class VehicleBonePosEmitter final : public VehiclePosEmitter {
public:
    VehicleBonePosEmitter(const tpm::ModelGpuData* model, const tpk::mt::Vector& centre, const tpk::mt::Vector& range)
        : model(model), centre(centre), range(range) {}

    // The node entries from the first element of the value (an array of
    // node names); a name the model lacks keeps index -1 (traced).
    void Setup(const tpk::TpoValue* value);
    // A point in the box of entry `current`: the node's position plus its box
    // offset plus, on each of its axes, clamp(centre + uniform(-range,
    // range), -1, 1) of the half extent; the direction is its Y axis. False
    // for an entry without node.
    bool GetPosition(tpk::mt::Vector& position, tpk::mt::Vector& direction) override;

    std::vector<int32_t> nodes;
    const tpm::ModelGpuData* model = nullptr;
    int32_t current = 0;
    tpk::mt::Vector centre{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector range{0.0f, 0.0f, 0.0f, 1.0f};
};

class VehicleRagdollPosEmitter final : public VehiclePosEmitter {
public:
    explicit VehicleRagdollPosEmitter(RagdollController* ragdoll) : ragdoll(ragdoll) {}
    // A random point of the ragdoll's surface and its normal, while the
    // ragdoll is in the physics world.
    bool GetPosition(tpk::mt::Vector& position, tpk::mt::Vector& direction) override;

    RagdollController* ragdoll = nullptr;
};
