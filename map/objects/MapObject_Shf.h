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

namespace map {

class MapObject_Trees;
class ShfGrower;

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

    const MarcEntryView& Piece() const { return m_shf; }
    const MarcEntryView& Material() const { return m_material; }

private:
    MarcEntryView m_shf;
    MarcEntryView m_material;
};

}  // namespace map
