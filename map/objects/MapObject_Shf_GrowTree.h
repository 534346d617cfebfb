#pragma once
// What grows on a terrain piece: the growth map of its height-field file
// (a grid of cells, d per height-field cell along each axis, each naming a
// growth entry and a variant with its jitter and angle), the walk over it
// (MapObject_Shf::RunGrower calls a grower for every occupied cell), the
// ground probe every grower stands its things on, and the tree grower that
// plants ".trb" trees and ".mlb" props into the map's tree group.
//
// Growers live for one walk on the main thread (the synchronous load
// phase). The probe phantom is the grower's; it is in the scene's physics
// world between Begin and End. Positions in world units, angles in radians.
#include <cstdint>

#include "platform/physics/Body.h"

namespace map {

class MapMgr;
class MapObject_Shf;
class MapObject_Trees;

// A growth entry (40 bytes) of the growth map.
struct GrowthEntry {
    static constexpr uint32_t kGrass = 1;
    static constexpr uint32_t kTree = 2;
    uint32_t type;
    int32_t nameOffset;  // from the entry to a wide string
    float heightOffset;  // trees: added to the ground height
    float baseSize[3];   // grass
    float sizePerScale[3];
    int32_t documentOffset;  // grass: from this word to the entry's tpo blob
};
static_assert(sizeof(GrowthEntry) == 40);

struct GrowthVariant {
    float angle;
    float jitterX;
    float jitterZ;
    float scale;
};
static_assert(sizeof(GrowthVariant) == 16);

// The walk's callbacks: Begin before the first cell, Grow per occupied cell
// (its entry, its name (null when it runs off the file), its variant, its
// index row x columns + column, its world x and z and its angle), End after
// the last.
class ShfGrower {
public:
    virtual ~ShfGrower() = default;
    virtual void Begin() {}
    virtual void End() {}
    virtual void Grow(const GrowthEntry& entry, const char16_t* name, uint8_t variantIndex, const GrowthVariant& variant,
                      int32_t index, float x, float z, float angle) = 0;
    // The position in the entry table of the entry handed to Grow.
    uint32_t CurrentEntry() const { return m_currentEntry; }
    void SetCurrentEntry(uint32_t entry) { m_currentEntry = entry; }

private:
    uint32_t m_currentEntry = 0;
};

// The ground probe of a grower: a box phantom (-1, -1, -1)-(1, 1, 1) on
// filter kProbeFilter, in the scene's world from Begin to End.
class ShfGroundProbe : public ShfGrower {
public:
    static constexpr uint32_t kProbeFilter = 20;
    static constexpr float kProbeTop = 500.0f;
    void Begin() override;
    void End() override;
    // The ground under (x, z) below y0 + 5 (y0 + 5 when nothing is there).
    float Ground(float x, float z, float y0 = kProbeTop) const;
    const pal::physics::AabbPhantom* Phantom() const { return m_phantom.Get(); }

private:
    pal::physics::Ref<pal::physics::AabbPhantom> m_phantom;
    pal::physics::World* m_world = nullptr;
};

// The highest hit of a vertical ray from y0 + 5 down 800 units through the
// phantom (moved there); y0 + 5 without one.
float ProbeGroundHeight(pal::physics::AabbPhantom& phantom, float x, float y0, float z);

// Plants the piece's ".trb" trees and ".mlb" props (type-2 entries whose
// names are in the map's archive) on the ground under their cells into the
// group, without placement index; the seed of each is its cell index plus
// its variant index.
class MapObject_Shf_GrowTree final : public ShfGroundProbe {
public:
    MapObject_Shf_GrowTree(MapMgr* manager, MapObject_Trees& group) : m_manager(manager), m_group(group) {}
    void Grow(const GrowthEntry& entry, const char16_t* name, uint8_t variantIndex, const GrowthVariant& variant,
              int32_t index, float x, float z, float angle) override;
    uint32_t Planted() const { return m_planted; }

private:
    MapMgr* m_manager;
    MapObject_Trees& m_group;
    uint32_t m_planted = 0;
};

// The tree grower's walk over one piece; how many things it planted.
uint32_t GrowTreesOnShf(MapObject_Shf& piece, MapObject_Trees& group);

}  // namespace map
