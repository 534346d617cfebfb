#pragma once
// The map manager's door to the parts of map rendering that are not the map
// renderer itself (MapMgr::GetMapRenderer, which draws the placed models):
// its reset, initialise and post-load operations, the mark of a visibility
// callback still pending on the render thread, the tree, grass and cable
// block managers and the terrain pieces' renderers. Until a link is
// registered, a plain link answers: initialisation succeeds, no callback
// pending, the renderer's block managers, terrain drawn by the terrain
// renderer.
//
// Main thread and the loading thread (the asynchronous phase initialises);
// the registered link lives until it is unregistered. Distances in world
// units.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/handles/SmartPtr.h"
#include "base/math/Matrix.h"

namespace pal::physics {
class World;
}

namespace map {

class GrassScatter;
using GrassPlacement = GrassScatter;
class MapMgr;
class MapRenderer;
class MapResources;
class ShfRender;
class TreeRenderModel;
struct TreeModelParam;

// What a terrain piece's renderer is made from: the piece's path without
// its extension, its height-field file and its two slice-index documents
// (either may be absent; all converted in place), its world matrix, the
// map's resources and the manager that queues its occlusion requests.
struct TerrainRenderParam {
    const char16_t* path = nullptr;
    uint8_t* file = nullptr;
    size_t size = 0;
    uint8_t* colors = nullptr;
    size_t colorsSize = 0;
    uint8_t* normals = nullptr;
    size_t normalsSize = 0;
    tpk::mt::Matrix world = tpk::mt::kIdentityMatrix;
    MapResources* resources = nullptr;
    MapMgr* manager = nullptr;
};

// A block manager of the renderer (trees, grass or cables) with the two
// values it was made with; the renderer's own managers derive from it.
class MapBlockManager {
public:
    enum class Kind { Trees, Grass, Cables };
    MapBlockManager(Kind kind, float first, float second) : m_kind(kind), m_first(first), m_second(second) {}
    virtual ~MapBlockManager() = default;
    Kind GetKind() const { return m_kind; }
    float First() const { return m_first; }
    float Second() const { return m_second; }
    // Around the placement of the map's trees: blocks register in between.
    virtual void BeginRegistration() {}
    virtual void EndRegistration() {}
private:
    Kind m_kind;
    float m_first;
    float m_second;
};

class MapRendererLink {
public:
    // The values the block managers are made with.
    static constexpr float kTreeFirst = 35.0f;
    static constexpr float kTreeSecond = 2000.0f;
    static constexpr float kGrassFirst = 50.0f;
    static constexpr float kGrassSecond = 2000.0f;

    virtual ~MapRendererLink() = default;

    // Resets the renderer's map data (load start, unload).
    virtual void ResetMapData() {}
    // Initialises the map data from the archive's resources (asynchronous
    // phase); false fails the load.
    virtual bool InitializeMapData(MapResources* resources) {
        (void)resources;
        return true;
    }
    // Resets the per-map model data (start of the synchronous phase).
    virtual void ResetModelData() {}
    // Rebuilds the rotation-matrix table from the quaternion table.
    virtual void RebuildRotationMatrices() {}
    // The three post-load operations, in this order, at the end of the
    // synchronous phase.
    virtual void PostLoadInstancedModels() {}
    virtual void PostLoadModelGroups() {}
    virtual void PostLoad() {}
    // Takes a pending visibility callback out of the occlusion system and
    // clears the mark; true when one was pending.
    virtual bool DropPendingVisibilityCallback() { return false; }
    // Fresh block managers for the renderer: every link makes the map
    // renderer's own (trees and grass with the two values, cables with
    // theirs) unless it replaces this.
    virtual tpk::ut::SmartPtr<MapBlockManager> CreateBlockManager(MapBlockManager::Kind kind, float first,
                                                                 float second, MapRenderer* renderer = nullptr);
    // The renderer of a terrain piece, set up from its file (loading
    // thread); empty when the file cannot be drawn. Every link draws the
    // terrain with the terrain renderer unless it replaces this.
    virtual tpk::ut::SmartPtr<ShfRender> CreateTerrainRenderer(const TerrainRenderParam& param);
    // The render model of a tree (standing, or falling with its matrix);
    // param.manager and param.params are set. Unless replaced, the map's
    // tree renderers (map/objects/TreeModel.cpp).
    virtual tpk::ut::SmartPtr<TreeRenderModel> CreateTreeModel(const TreeModelParam& param);
    // Registers a standing tree's model with the manager's tree blocks
    // (map/objects/TreeModel.cpp).
    virtual void AddTree(MapMgr& manager, const tpk::ut::SmartPtr<TreeRenderModel>& model);
    // Grass: the grass type (kind) of a texture id, atlas rectangle
    // (u0, v0, u1, v1) and scale, added when new; each colour's index in the
    // grass palette appended to `indices`; one grass instance through a
    // placement context (position and size (x, y, z, 1), rotation in
    // radians). Unless replaced, the map renderer's grass renderer and the
    // manager's grass blocks.
    virtual uint16_t FindOrAddType(MapMgr& manager, uint16_t texture, const float (&uv)[4], float scale);
    virtual void FindOrAddColours(MapMgr& manager, const std::vector<std::array<float, 4>>& colours,
                                  std::vector<int32_t>& indices);
    virtual void AddGrass(MapMgr& manager, GrassPlacement& placement, const float (&position)[4],
                          const float (&size)[4], float rotation, uint16_t type, int32_t palette);
};

// The registered link, or the do-nothing one. Null restores the latter.
MapRendererLink& GetMapRendererLink();
void SetMapRendererLink(MapRendererLink* link);

}  // namespace map
