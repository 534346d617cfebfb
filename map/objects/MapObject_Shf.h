#pragma once
// The map object of a terrain piece (".shfb"): it cannot be damaged
// (maxDurability 0), keeps the piece's archive entry and its ".mat"
// companion, and walks the piece's growth map for the growers: the trees
// and props it plants into the map's tree group once every object exists. The ground itself is drawn and
// stands in the world through its Preload_Shf, which the object withdraws
// when it goes.
//
// Made by MapMgr::CreateObjects; owned by the scene system; main thread.
#include "map/objects/MapObject_Base.h"
#include "map/resource/MarcDirectory.h"

namespace tpk {
class TpoDocument;
}

namespace map {

class MapObject_Trees;
class ShfGrower;

// The growth entries of a piece's height-field file, read in place: the
// file, the first entry and how many there are.
struct ShfGrowthEntries {
    const uint8_t* data = nullptr;
    size_t size = 0;
    const uint8_t* first = nullptr;
    uint32_t count = 0;
    // Entry i's zero-ended wide name; null when it has none or it does not
    // end inside the file.
    const char16_t* Name(uint32_t i) const;
    // Entry i's own tpo blob (from its word at +36) and the bytes from it to
    // the file's end; null when it has none or it lies outside the file.
    const uint8_t* Document(uint32_t i, size_t* bytes) const;
};

class MapObject_Shf : public MapObject_Base {
public:
    struct InitParam : MapObject_Base::InitParam {
        MarcEntryView shf;
        MarcEntryView material;  // data null when the map has none
    };

    explicit MapObject_Shf(InitParam& param);
    ~MapObject_Shf() override;

    // The piece's trees and props grow into the group (GrowTreesOnShf).
    void PlantTrees(MapObject_Trees& group);
    // Begin, the grower's Grow for every occupied cell of the growth map
    // (none when the piece has no valid height field or growth map; cells
    // whose entry or variant index is past its table are skipped), End.
    void RunGrower(ShfGrower& grower) const;
    // The piece's grass grows into the map's grass, named by the keys of the
    // map's "grass.merge.tpo" (MapObject_Shf_GrowGrasses); how many tufts.
    uint32_t GrowGrasses(const tpk::TpoDocument& grassDocument);
    // The growth entries; false (nothing) without a valid height field or
    // growth map.
    bool GrowthEntries(ShfGrowthEntries& out) const;

    const MarcEntryView& Piece() const { return m_shf; }
    const MarcEntryView& Material() const { return m_material; }

private:
    MarcEntryView m_shf;
    MarcEntryView m_material;
};

}  // namespace map
