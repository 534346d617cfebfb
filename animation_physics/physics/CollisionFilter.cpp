/*
 * Builds the group filter that decides which collision layers meet, from a fixed pair table, and
 * hands it to the physics scene. The constructor first shuts the table's layers off from
 * everything but layer 0, then opens the listed pairs, and last installs the result in the world
 * holder and in its world if there is one. The destructor undoes the installation, but only where
 * this filter is still the one in place.
 */
#include "animation_physics/physics/CollisionFilter.h"

#include "animation_physics/physics/PhysicsWorld.h"

// Each layer's row lists the layers it collides with besides layer 0; a pair
// appears once, under its smaller layer.
const CollisionFilter::LayerPair CollisionFilter::kEnabledPairs[] = {
    {1, 1},   {1, 6},   {1, 7},   {1, 8},   {1, 12},  {1, 13},  {1, 14},  {1, 15},  {1, 16},  {1, 17},
    {1, 23},  {1, 24},  {2, 8},   {2, 13},  {2, 14},  {2, 15},  {2, 17},  {2, 23},  {2, 24},  {3, 3},
    {3, 7},   {3, 8},   {3, 13},  {3, 14},  {3, 15},  {3, 17},  {3, 23},  {3, 24},  {4, 4},   {4, 7},
    {4, 15},  {4, 24},  {5, 9},   {5, 10},  {6, 6},   {6, 7},   {6, 8},   {6, 9},   {6, 10},  {6, 13},
    {6, 14},  {6, 15},  {6, 16},  {6, 17},  {6, 23},  {6, 24},  {7, 7},   {7, 8},   {7, 9},   {7, 10},
    {7, 13},  {7, 14},  {7, 15},  {7, 16},  {7, 17},  {7, 23},  {7, 24},  {8, 8},   {8, 9},   {8, 10},
    {8, 13},  {8, 14},  {8, 15},  {8, 16},  {8, 17},  {8, 18},  {8, 24},  {9, 12},  {9, 13},  {9, 14},
    {9, 15},  {9, 16},  {9, 17},  {10, 12}, {11, 13}, {11, 14}, {11, 15}, {11, 16}, {11, 17}, {13, 18},
    {13, 19}, {13, 21}, {13, 25}, {13, 26}, {14, 18}, {14, 19}, {14, 20}, {14, 21}, {14, 22}, {14, 25},
    {14, 26}, {15, 18}, {15, 19}, {15, 20}, {15, 21}, {15, 22}, {15, 25}, {15, 26}, {16, 18}, {16, 19},
    {16, 25}, {16, 26}, {17, 18}, {17, 19}, {17, 25}, {17, 26}, {18, 24}, {19, 24}, {21, 21}, {22, 22},
    {24, 26}, {26, 26},
};
const uint32_t CollisionFilter::kEnabledPairCount = sizeof(kEnabledPairs) / sizeof(kEnabledPairs[0]);
static_assert(sizeof(CollisionFilter::kEnabledPairs) / sizeof(CollisionFilter::LayerPair) == 112);

CollisionFilter::CollisionFilter() : m_filter(pal::physics::GroupFilter::Create()) {
    // Has to run before the pairs are enabled, or it would wipe them out again. The mask has every
    // bit but bit 0 set, so layer 3 (bit value 8) loses layers 1 to 31 and keeps layer 0.
    for (uint32_t layer = 1; layer <= kLastGameLayer; ++layer)
        m_filter->DisableCollisionsUsingBitfield(1u << layer, 0xFFFFFFFEu);
    for (const LayerPair& pair : kEnabledPairs) m_filter->EnableCollisionsBetween(pair.a, pair.b);
    if (xgs::game::PhysicsWorld* holder = xgs::game::PhysicsWorld::GetScene()) {
        holder->SetFilter(m_filter.Get());
        if (pal::physics::World* world = holder->GetWorld()) world->SetCollisionFilter(m_filter.Get(), true);
    }
}

CollisionFilter::~CollisionFilter() {
    if (xgs::game::PhysicsWorld* holder = xgs::game::PhysicsWorld::GetScene()) {
        // Compares first, so that a different filter installed in the meantime stays in place.
        if (holder->GetFilter() == m_filter.Get()) holder->SetFilter(nullptr);
        if (pal::physics::World* world = holder->GetWorld()) {
            if (world->GetCollisionFilter() == m_filter.Get()) world->SetCollisionFilter(nullptr, true);
        }
    }
}
