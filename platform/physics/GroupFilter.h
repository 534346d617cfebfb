#pragma once
// The collision filter of the physics layer: decides from two 32-bit filter
// words whether two things may touch. A word holds the collision layer in
// bits 0-4, a sub-system id in bits 5-9, the id of a sub-system it does not
// collide with in bits 10-14 and a system group in bits 16-31. Two words of
// the same non-zero system group collide unless either's id is the other's
// don't-collide-with id; any other two collide when the layer table enables
// their layers. Built on one thread, then only read (any thread). Counted.
#include <cstdint>

#include "platform/physics/PhysicsTypes.h"

namespace pal::physics {

class GroupFilter final : public ReferencedObject {
public:
    // All 32 layers collide with each other.
    static Ref<GroupFilter> Create();

    void EnableCollisionsBetween(uint32_t layerA, uint32_t layerB);
    void DisableCollisionsBetween(uint32_t layerA, uint32_t layerB);
    // Every layer of maskA with every layer of maskB (bit n: layer n).
    void EnableCollisionsUsingBitfield(uint32_t maskA, uint32_t maskB);
    void DisableCollisionsUsingBitfield(uint32_t maskA, uint32_t maskB);

    bool IsCollisionEnabled(uint32_t infoA, uint32_t infoB) const;
    // The layers a layer collides with (bit n: layer n).
    uint32_t GetLayerMask(uint32_t layer) const { return m_table[layer & kLayerMask]; }

    // Hands out system groups 1, 2, 3 ... for objects of several bodies.
    uint32_t GetNewSystemGroup() { return ++m_nextSystemGroup; }

    static uint32_t CalcFilterInfo(uint32_t layer, uint32_t systemGroup = 0, uint32_t subSystemId = 0,
                                   uint32_t subSystemDontCollideWith = 0) {
        return (systemGroup << 16) | ((subSystemDontCollideWith & 0x1F) << 10) | ((subSystemId & 0x1F) << 5) |
               (layer & kLayerMask);
    }

private:
    GroupFilter();
    uint32_t m_table[32];
    uint32_t m_nextSystemGroup = 0;
};

}  // namespace pal::physics
