#pragma once
// The map's standing trees gathered into blocks of 35 x 35 units (a world
// of 2000 units a side): every tree joins the block of the cell that holds
// its foot, every block is one occlusion object whose box encloses its
// trees, and a visible block asks each of its trees to draw itself. Blocks
// hold their trees weakly: a tree that is gone (felled, unloaded) drops out
// of its block at the block's next draw; the block's box is not shrunk.
//
// One per map, made by the renderer link. Trees are added on the loading
// path between BeginBuild and FinishBuild; blocks draw on the thread of the
// visibility query. World units.
#include <cstdint>
#include <list>

#include "base/handles/SmartPtr.h"
#include "map/rendering/MapUmbraBlockMgr.h"

namespace map {

class TreeRenderer_Base;

class MapTreeMgr final : public MapUmbraBlockMgr {
public:
    static constexpr float kCellSize = 35.0f;
    static constexpr float kWorldSize = 2000.0f;
    static constexpr float kCullFar = 1050.0f;

    class TreeBlock final : public MapUmbraBlockMgr::Block {
    public:
        using Block::Block;
        // Every phase: the live trees in their order; the gone ones leave.
        void Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                    const xgs::umbra::RenderSetting& setting) override;
        // The box around the live trees' bounds, casting shadows, culled
        // beyond kCullFar; false without trees.
        bool Register() override;
        void Add(const tpk::ut::SmartPtr<TreeRenderer_Base>& tree);
        size_t Count() const { return m_count; }
        const std::list<tpk::ut::WeakPtr<TreeRenderer_Base>>& Trees() const { return m_trees; }

    private:
        std::list<tpk::ut::WeakPtr<TreeRenderer_Base>> m_trees;
        size_t m_count = 0;
    };

    explicit MapTreeMgr(MapRenderer* renderer, MapMgr* requests = nullptr);
    ~MapTreeMgr() override;

    // Into the block of the cell that holds the translation of the tree's
    // world matrix; nothing without a grid. The block holds it weakly.
    void AddTree(const tpk::ut::SmartPtr<TreeRenderer_Base>& tree);
};

}  // namespace map
