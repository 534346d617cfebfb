/*
 * Sorts trees into grid cells by position during the load, then turns each filled cell into one
 * occlusion box and draws its trees through it. AddTree works only while a grid exists;
 * FinishBuild then calls Register on the blocks and drops the grid.
 */
#include "map/rendering/MapTreeMgr.h"

#include "map/rendering/TreeRenderers.h"

namespace map {

namespace {
MapUmbraBlockMgr::BlockHandle MakeTreeBlock(MapRenderer* renderer, MapUmbraBlockMgr* manager) {
    return tpk::ut::MakeShared<MapTreeMgr::TreeBlock>(renderer, manager);
}
}  // namespace

MapTreeMgr::MapTreeMgr(MapRenderer* renderer, MapMgr* requests)
    : MapUmbraBlockMgr(Kind::Trees, kCellSize, kWorldSize, &MakeTreeBlock, renderer, requests) {}

MapTreeMgr::~MapTreeMgr() = default;

void MapTreeMgr::AddTree(const tpk::ut::SmartPtr<TreeRenderer_Base>& tree) {
    if (!tree || !HasGrid()) return;
    // Row 3 is the translation. A tree at x = 0 gives (1000 + 0) / 35 = 28.57, so column 28.
    const BlockHandle block = FindOrCreateBlock(tree->World().GetRow(3));
    if (!block) return;
    // The cast holds because MakeTreeBlock is the factory for this grid's blocks.
    static_cast<TreeBlock*>(block.Get())->Add(tree);
}

void MapTreeMgr::TreeBlock::Add(const tpk::ut::SmartPtr<TreeRenderer_Base>& tree) {
    m_trees.emplace_back(tree);
    ++m_count;
}

bool MapTreeMgr::TreeBlock::Register() {
    if (m_trees.empty()) return false;
    TreeBox bounds;
    for (const auto& weak : m_trees) {
        const tpk::ut::SmartPtr<TreeRenderer_Base> tree = weak.Lock();
        if (!tree) continue;
        TreeBox box;
        tree->GetBounds(box);
        if (!box.Empty()) bounds.Add(box.min, box.max);
    }
    // False makes FinishBuild leave the block out.
    if (bounds.Empty()) return false;
    // Half extents go on the diagonal and the centre in the last row: x from 10 to 30 gives 10 and
    // 20, so local -1 to 1 spans the box.
    const float e[3] = {(bounds.max.x - bounds.min.x) * 0.5f, (bounds.max.y - bounds.min.y) * 0.5f,
                        (bounds.max.z - bounds.min.z) * 0.5f};
    tpk::mt::Matrix box = {{{e[0], 0.0f, 0.0f, 0.0f},
                            {0.0f, e[1], 0.0f, 0.0f},
                            {0.0f, 0.0f, e[2], 0.0f},
                            {(bounds.max.x + bounds.min.x) * 0.5f, (bounds.max.y + bounds.min.y) * 0.5f,
                             (bounds.max.z + bounds.min.z) * 0.5f, 1.0f}}};
    QueueCreate(box);
    QueueShadowCaster(true);
    QueueCullDistance(0.0f, kCullFar);
    return true;
}

void MapTreeMgr::TreeBlock::Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                                   const xgs::umbra::RenderSetting& setting) {
    for (auto it = m_trees.begin(); it != m_trees.end();) {
        const tpk::ut::SmartPtr<TreeRenderer_Base> tree = it->Lock();
        if (!tree) {
            // erase returns the next element, so only the path that keeps a tree advances the
            // iterator.
            it = m_trees.erase(it);
            --m_count;
            continue;
        }
        tree->Render(context, phase, setting, distanceSquared);
        ++it;
    }
}

}  // namespace map
