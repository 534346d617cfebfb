#pragma once
// The grass grower of a terrain piece: for every grass entry (type 1) of
// the piece's growth map whose name (without extension) is a key of the
// map's "grass.merge.tpo", a grass type (the key's texture id and the
// entry's atlas rectangle) and the entry's palette of colours (its own list,
// or 16 random ones between two bounds, seeded per entry from 1942); then
// one tuft per occupied cell, on the ground the probe finds, 5 units up,
// sized by the cell's variant and coloured by its cell index alone.
//
// Lives for one walk (MapObject_Shf::GrowGrasses) on the main thread during
// the synchronous load; types, palette and tufts go through the renderer
// link. World units, angles in radians, colours linear 0..1.
#include <cstdint>
#include <vector>

#include "base/handles/SmartPtr.h"
#include "map/objects/MapObject_Shf_GrowTree.h"
#include "map/rendering/MapGrassMgr.h"

namespace tpk {
class TpoDocument;
}

namespace map {

class MapObject_Shf;

struct GrassTypeRecord {
    uint16_t type = 0;
    std::vector<int32_t> palette;
};

class MapObject_Shf_GrowGrasses final : public ShfGroundProbe {
public:
    static constexpr uint64_t kEntrySeed = 1942;
    static constexpr uint32_t kRandomColours = 16;
    // Tufts stand this far above the ground found.
    static constexpr float kLift = 5.0f;

    MapObject_Shf_GrowGrasses(MapMgr* manager, const MapObject_Shf& piece, const tpk::TpoDocument& grassDocument);
    void Grow(const GrowthEntry& entry, const char16_t* name, uint8_t variantIndex, const GrowthVariant& variant,
              int32_t index, float x, float z, float angle) override;

    // The record of growth entry i; empty when it grows no grass.
    const tpk::ut::SmartPtr<GrassTypeRecord>& Record(uint32_t i) const;
    uint32_t Grown() const { return m_grown; }

    // The colours of a grass entry's document (null: none): its "colors",
    // else 16 between "color_min" and "color_max" drawn from `state`; the
    // atlas rectangle from "uv". `coloured` is set when the entry names its
    // colours (even none). Components 0..1, alpha 1.
    static void EntryColours(const tpk::TpoDocument* document, uint64_t state,
                             std::vector<std::array<float, 4>>& colours, float (&uv)[4], bool& coloured);
    // The palette slot of a cell: one step of the random rule from its index.
    static uint32_t PaletteSlot(int32_t index, uint32_t count);

private:
    MapMgr* m_manager;
    GrassRules m_noRules;
    GrassPlacement m_placement;
    std::vector<tpk::ut::SmartPtr<GrassTypeRecord>> m_records;
    uint32_t m_grown = 0;
};

}  // namespace map
