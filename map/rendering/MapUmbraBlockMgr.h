#pragma once
// Small map items (cables, grass tufts, trees) gathered by position into the
// square cells of a uniform grid centred on the origin: every cell that
// receives items becomes one block, one occlusion object with one box
// around its items, which draws all of them when the occlusion library
// reports it visible. Items outside the grid fall into four overflow cells
// that are never registered, so they are never drawn.
//
// One manager per kind and map, made by the renderer link for the map
// manager. The build (BeginBuild, the subclasses' add operations,
// FinishBuild with every block's Register) runs on the main thread during
// the synchronous map load; blocks reach the occlusion library only through
// the map manager's deferred request queue. Render runs on the render
// thread for visible blocks. World units.
#include <cstdint>
#include <memory>
#include <vector>

#include "animation_physics/visibility/Object.h"
#include "base/handles/SmartPtr.h"
#include "base/math/Matrix.h"
#include "map/loading/MapRendererLink.h"

namespace map {

class MapMgr;
class MapRenderer;

class MapUmbraBlockMgr : public MapBlockManager {
public:
    class Block : public xgs::umbra::Object {
    public:
        Block(MapRenderer* renderer, MapUmbraBlockMgr* manager);
        ~Block() override = default;
        // Computes the block's box from its items and queues its occlusion
        // requests; false for a block without items (it is dropped).
        virtual bool Register() = 0;

        MapRenderer* Renderer() const { return m_renderer; }
        MapUmbraBlockMgr* Manager() const { return m_manager; }

    protected:
        // The three requests, appended to the manager's request queue; false
        // when there is no queue or it refused the record.
        bool QueueCreate(const tpk::mt::Matrix& box);
        bool QueueShadowCaster(bool on);
        bool QueueCullDistance(float nearDistance, float farDistance);

    private:
        MapRenderer* m_renderer;
        MapUmbraBlockMgr* m_manager;
    };
    using BlockHandle = tpk::ut::SmartPtr<Block>;
    using Factory = BlockHandle (*)(MapRenderer* renderer, MapUmbraBlockMgr* manager);

    // The grid's cells: rows of columns, then west, east, north, south.
    struct Grid {
        int32_t cells = 0;
        std::vector<BlockHandle> rows;  // cells x cells, row (z) by row
        BlockHandle overflow[4];
    };
    enum Overflow : uint32_t { kWest = 0, kEast = 1, kNorth = 2, kSouth = 3 };

    // `requests` receives the blocks' occlusion requests (null: the map
    // manager's instance at the time of the request).
    MapUmbraBlockMgr(Kind kind, float cellSize, float worldSize, Factory factory, MapRenderer* renderer,
                     MapMgr* requests = nullptr);
    // Drops the grid, then the registered blocks.
    ~MapUmbraBlockMgr() override;

    float CellSize() const { return First(); }
    float WorldSize() const { return Second(); }
    // Cells a side: enough to cover the whole world, a part cell included.
    int32_t CellsPerSide() const;

    // A new grid of empty cells, replacing an earlier one; blocks already
    // registered stay.
    void BeginBuild();
    // The block of the cell holding (x, z), made by the factory when the
    // cell is empty; empty without a grid or a factory.
    BlockHandle FindOrCreateBlock(const tpk::mt::Vector& position);
    // Registers the grid's blocks row by row (overflow cells never) and drops
    // the grid with every block that did not register.
    void FinishBuild();
    void BeginRegistration() override { BeginBuild(); }
    void EndRegistration() override { FinishBuild(); }

    bool HasGrid() const { return m_grid != nullptr; }
    const Grid* GetGrid() const { return m_grid.get(); }
    const std::vector<BlockHandle>& Blocks() const { return m_blocks; }
    MapRenderer* Renderer() const { return m_renderer; }
    MapMgr* Requests() const;

private:
    Factory m_factory;
    MapRenderer* m_renderer;
    MapMgr* m_requests;
    std::vector<BlockHandle> m_blocks;
    std::unique_ptr<Grid> m_grid;
};

}  // namespace map
