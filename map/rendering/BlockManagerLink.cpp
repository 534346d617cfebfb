// The map renderer link's block-manager and grass hooks: kept beside the
// managers so that the link itself needs no rendering header.
#include "map/loading/MapMgr.h"
#include "map/loading/MapRendererLink.h"
#include "map/rendering/GrassRenderer.h"
#include "map/rendering/MapCableMgr.h"
#include "map/rendering/MapGrassMgr.h"
#include "map/rendering/MapRenderer.h"
#include "map/rendering/MapTreeMgr.h"
#include "map/rendering/MapUmbraBlockMgr.h"

namespace map {

// The kind picks the class. What no test catches, trees of other sizes included, ends in the
// general MapUmbraBlockMgr, the one manager here that receives `first` and `second`.
tpk::ut::SmartPtr<MapBlockManager> MapRendererLink::CreateBlockManager(MapBlockManager::Kind kind, float first,
                                                                       float second, MapRenderer* renderer) {
    if (kind == MapBlockManager::Kind::Cables) return tpk::ut::MakeShared<MapCableMgr>(renderer);
    if (kind == MapBlockManager::Kind::Grass) return tpk::ut::MakeShared<MapGrassMgr>(renderer);
    // Both sizes must equal the tree manager's constants exactly, with no tolerance; a difference
    // in either one gives a MapUmbraBlockMgr of kind Trees.
    if (kind == MapBlockManager::Kind::Trees && first == MapTreeMgr::kCellSize && second == MapTreeMgr::kWorldSize)
        return tpk::ut::MakeShared<MapTreeMgr>(renderer);
    return tpk::ut::MakeShared<MapUmbraBlockMgr>(kind, first, second, nullptr, renderer);
}

uint16_t MapRendererLink::FindOrAddType(MapMgr& manager, uint16_t texture, const float (&uv)[4], float scale) {
    const tpk::ut::SmartPtr<GrassRenderer> grass = manager.GetMapRenderer().GetGrass();
    // The 0 given without a grass renderer is also the index of the first kind, so a caller cannot
    // read it as an error.
    return grass ? grass->AddKind(texture, uv[0], uv[1], uv[2], uv[3], scale) : 0;
}

void MapRendererLink::FindOrAddColours(MapMgr& manager, const std::vector<std::array<float, 4>>& colours,
                                       std::vector<int32_t>& indices) {
    const tpk::ut::SmartPtr<GrassRenderer> grass = manager.GetMapRenderer().GetGrass();
    if (!grass || colours.empty()) return;
    // One index per colour is appended and `indices` is not cleared first; without a renderer it
    // stays as it was. The cast relies on std::array<float, 4> being four consecutive floats.
    grass->AddPoints(reinterpret_cast<const float(*)[4]>(colours.data()), colours.size(), indices);
}

void MapRendererLink::AddGrass(MapMgr& manager, GrassPlacement& placement, const float (&position)[4],
                               const float (&size)[4], float rotation, uint16_t type, int32_t palette) {
    const tpk::ut::SmartPtr<GrassRenderer> grass = manager.GetMapRenderer().GetGrass();
    // A grown tuft is as tall as its size's height and as wide as its width.
    if (grass) placement.AddGrass(*grass, position, size[1], size[0], rotation, type, palette);
}

}  // namespace map
