#pragma once
// The program's one collision filter: the physics layer's group filter built
// with the fixed table of collision layers, kept for the process, handed to
// the scene's world holder (and the world it holds) and taken back at
// shutdown. A new filter is built after every restart of the physics system.
// The hit queries test their candidates against the same filter.
//
// Layers: 0 collides with every layer; 1 to 27 only with 0 and the pairs of
// the table; 28 to 31 with 0 and with each other. Objects of several bodies
// take system groups from the filter (1, 2, 3 ...).
//
// Singleton created and deleted on the main thread; the filter itself is
// read-only after construction and may be read on any thread.
#include <cstdint>

#include "base/handles/Singleton.h"
#include "platform/physics/GroupFilter.h"

class CollisionFilter : public tpk::ut::Singleton<CollisionFilter> {
public:
    static constexpr uint32_t kLayerCount = 32;
    // The last layer the program uses; the table covers 1 to this one.
    static constexpr uint32_t kLastGameLayer = 27;
    // The enabled layer pairs besides layer 0, each once (a <= b).
    struct LayerPair {
        uint8_t a;
        uint8_t b;
    };
    static const LayerPair kEnabledPairs[];
    static const uint32_t kEnabledPairCount;

    // Builds the filter and installs it in the scene's world holder (and its
    // world, re-checking every pair, when one exists).
    CollisionFilter();
    // Takes the filter out of the holder; a running world then lets
    // everything collide.
    ~CollisionFilter() override;

    pal::physics::GroupFilter* GetGroupFilter() const { return m_filter.Get(); }
    // The next system group (the first is 1).
    uint32_t GetNewSystemGroup() { return m_filter->GetNewSystemGroup(); }

private:
    pal::physics::Ref<pal::physics::GroupFilter> m_filter;
};

// A filter word moved to another layer: bits 0-4 replaced and bit 15
// cleared; the rest is kept.
constexpr uint32_t SetCollisionLayer(uint32_t filterWord, uint32_t layer) {
    return (filterWord & ~0x801Fu) | (layer & 0x1Fu);
}
