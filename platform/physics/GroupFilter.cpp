/*
 * Keeps a 32-row table of layer bits in which every change is made to both layers' rows, so it
 * stays symmetric. Queries read one row, unless both words share a non-zero system group, which
 * bypasses the table.
 */
#include "platform/physics/GroupFilter.h"

namespace pal::physics {

GroupFilter::GroupFilter() {
    for (uint32_t& mask : m_table) mask = 0xFFFFFFFFu;
}

Ref<GroupFilter> GroupFilter::Create() { return Ref<GroupFilter>::Adopt(new GroupFilter); }

void GroupFilter::EnableCollisionsBetween(uint32_t layerA, uint32_t layerB) {
    layerA &= kLayerMask;
    layerB &= kLayerMask;
    m_table[layerA] |= 1u << layerB;
    m_table[layerB] |= 1u << layerA;
}

void GroupFilter::DisableCollisionsBetween(uint32_t layerA, uint32_t layerB) {
    layerA &= kLayerMask;
    layerB &= kLayerMask;
    m_table[layerA] &= ~(1u << layerB);
    m_table[layerB] &= ~(1u << layerA);
}

void GroupFilter::EnableCollisionsUsingBitfield(uint32_t maskA, uint32_t maskB) {
    for (uint32_t i = 0; i < 32; ++i) {
        // Both directions are written: with maskA 0b001 and maskB 0b110, row 0 gains bits 1 and 2,
        // and rows 1 and 2 gain bit 0.
        if (maskA & (1u << i)) m_table[i] |= maskB;
        if (maskB & (1u << i)) m_table[i] |= maskA;
    }
}

void GroupFilter::DisableCollisionsUsingBitfield(uint32_t maskA, uint32_t maskB) {
    for (uint32_t i = 0; i < 32; ++i) {
        if (maskA & (1u << i)) m_table[i] &= ~maskB;
        if (maskB & (1u << i)) m_table[i] &= ~maskA;
    }
}

bool GroupFilter::IsCollisionEnabled(uint32_t infoA, uint32_t infoB) const {
    // Parts of one object (same non-zero system group) decide by their
    // sub-system ids alone.
    if (((infoA ^ infoB) & 0xFFFF0000u) == 0 && (infoA & 0xFFFF0000u) != 0) {
        const uint32_t idA = (infoA >> 5) & 0x1F;
        const uint32_t idB = (infoB >> 5) & 0x1F;
        const uint32_t dontA = (infoA >> 10) & 0x1F;
        const uint32_t dontB = (infoB >> 10) & 0x1F;
        // Either side's exclusion is enough. Two words of one group with both fields left at 0 do
        // not collide, since id 0 matches don't-collide id 0.
        return idA != dontB && idB != dontA;
    }
    // One lookup suffices because the table is symmetric.
    return (m_table[infoA & kLayerMask] & (1u << (infoB & kLayerMask))) != 0;
}

}  // namespace pal::physics
