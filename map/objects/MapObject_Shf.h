#pragma once
// The map object of a terrain piece (".shfb"): it cannot be damaged
// (maxDurability 0), keeps the piece's archive entry and its ".mat"
// companion, and is asked to plant the piece's trees and props into the
// map's tree group once every object exists. The ground itself is drawn and
// stands in the world through its Preload_Shf, which the object withdraws
// when it goes.
//
// Made by MapMgr::CreateObjects; owned by the scene system; main thread.
#include "map/objects/MapObject_Base.h"
#include "map/resource/MarcDirectory.h"

namespace map {

class MapObject_Trees;

class MapObject_Shf : public MapObject_Base {
public:
    struct InitParam : MapObject_Base::InitParam {
        MarcEntryView shf;
        MarcEntryView material;  // data null when the map has none
    };

    explicit MapObject_Shf(InitParam& param);
    ~MapObject_Shf() override;

    // The piece's terrain growers plant into the group; this piece carries
    // none yet, so nothing is planted.
    void PlantTrees(MapObject_Trees& group);

    const MarcEntryView& Piece() const { return m_shf; }
    const MarcEntryView& Material() const { return m_material; }

private:
    MarcEntryView m_shf;
    MarcEntryView m_material;
};

}  // namespace map
