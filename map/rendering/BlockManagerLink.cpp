// The map renderer link's block-manager hook: kept beside the managers so
// that the link itself needs no rendering header.
#include "map/loading/MapRendererLink.h"
#include "map/rendering/MapCableMgr.h"
#include "map/rendering/MapTreeMgr.h"
#include "map/rendering/MapUmbraBlockMgr.h"

namespace map {

tpk::ut::SmartPtr<MapBlockManager> MapRendererLink::CreateBlockManager(MapBlockManager::Kind kind, float first,
                                                                       float second, MapRenderer* renderer) {
    if (kind == MapBlockManager::Kind::Cables) return tpk::ut::MakeShared<MapCableMgr>(renderer);
    if (kind == MapBlockManager::Kind::Trees && first == MapTreeMgr::kCellSize && second == MapTreeMgr::kWorldSize)
        return tpk::ut::MakeShared<MapTreeMgr>(renderer);
    // Grass blocks come with their own drawing; until then the grid gathers
    // nothing.
    return tpk::ut::MakeShared<MapUmbraBlockMgr>(kind, first, second, nullptr, renderer);
}

}  // namespace map
