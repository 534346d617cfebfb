// The occlusion block managers' grid: which cell a position falls into
// (truncation, overflow cells, the part cell at the east and south edges),
// registration row by row with the grid dropped afterwards, and one block
// with one create request for the items of one cell.
#include "map/rendering/MapUmbraBlockMgr.h"

#include <gtest/gtest.h>

#include "animation_physics/visibility/System.h"
#include "map/loading/MapMgr.h"
#include "tests/map/MapRig.h"

namespace map_umbra_block_mgr_test {

using map::MapBlockManager;
using map::MapUmbraBlockMgr;
using tpk::mt::Vector;

// A block that counts the items put into it and registers when it has any.
class CountBlock final : public MapUmbraBlockMgr::Block {
public:
    using Block::Block;
    // An empty block reports false, so FinishBuild leaves it out of Blocks(). Otherwise the answer
    // is QueueCreate's own, which is false too when no map manager can take the request.
    bool Register() override {
        if (items == 0) return false;
        tpk::mt::Matrix box = tpk::mt::kIdentityMatrix;
        return QueueCreate(box);
    }
    void Render(xgl::gs::Context&, xgs::umbra::RenderPhase, const xgs::umbra::RenderSetting&) override {}
    int items = 0;
};

MapUmbraBlockMgr::BlockHandle MakeCountBlock(map::MapRenderer* renderer, MapUmbraBlockMgr* manager) {
    return MapUmbraBlockMgr::BlockHandle(tpk::ut::MakeShared<CountBlock>(renderer, manager));
}

// Cells of 50 units over a world 2000 wide, centred on the origin, give 40 a side.
MapUmbraBlockMgr Grass() { return MapUmbraBlockMgr(MapBlockManager::Kind::Grass, 50.0f, 2000.0f, &MakeCountBlock, nullptr); }

// Where a block is in the grid: its row and column, or an overflow cell.
struct Where {
    int32_t row = -1, column = -1, overflow = -1;
    bool operator==(const Where& o) const { return row == o.row && column == o.column && overflow == o.overflow; }
};
// Needs a grid, so it works between BeginBuild and FinishBuild. rows is one flat array indexed row
// x cells + column: with 40 cells, index 839 is row 20, column 39.
Where Find(const MapUmbraBlockMgr& manager, const MapUmbraBlockMgr::BlockHandle& block) {
    const MapUmbraBlockMgr::Grid* grid = manager.GetGrid();
    // Handles are compared by raw pointer, and an empty one would match the first empty overflow
    // cell, so callers assert beforehand that the block exists.
    for (int32_t i = 0; i < 4; ++i)
        if (grid->overflow[i].Get() == block.Get()) return {-1, -1, i};
    for (size_t i = 0; i < grid->rows.size(); ++i)
        if (grid->rows[i].Get() == block.Get())
            return {static_cast<int32_t>(i) / grid->cells, static_cast<int32_t>(i) % grid->cells, -1};
    return {};
}

TEST(MapUmbraBlockMgrTest, EachManagerCoversTheWholeWorldWithItsCells) {
    struct Case {
        const char* name;
        float cell;
        int32_t cells;
    };
    // The count is the world's width over the cell size, rounded up: 2000 / 35 = 57.14 becomes 58,
    // so the last strip of the world still has a cell.
    const Case kCases[] = {{"trees", 35.0f, 58}, {"grass", 50.0f, 40}, {"cables", 100.0f, 20}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        MapUmbraBlockMgr manager(MapBlockManager::Kind::Trees, c.cell, 2000.0f, &MakeCountBlock, nullptr);
        EXPECT_EQ(manager.CellsPerSide(), c.cells);
    }
}

TEST(MapUmbraBlockMgrTest, APositionFallsIntoItsTruncatedCellOrAnOverflowCell) {
    struct Case {
        const char* name;
        Vector position;
        Where where;
    };
    const Case kCases[] = {
        {"south-west corner", {-1000.0f, 0.0f, -1000.0f, 1.0f}, {0, 0, -1}},
        {"just inside the east edge", {999.9f, 0.0f, 0.0f, 1.0f}, {20, 39, -1}},
        {"on the east edge", {1000.0f, 0.0f, 0.0f, 1.0f}, {-1, -1, MapUmbraBlockMgr::kEast}},
        {"less than a cell west of the edge", {-1049.0f, 0.0f, 0.0f, 1.0f}, {20, 0, -1}},
        {"more than a cell west", {-1051.0f, 0.0f, 0.0f, 1.0f}, {-1, -1, MapUmbraBlockMgr::kWest}},
        {"more than a cell north", {0.0f, 0.0f, -1051.0f, 1.0f}, {-1, -1, MapUmbraBlockMgr::kNorth}},
        {"south", {0.0f, 0.0f, 1000.0f, 1.0f}, {-1, -1, MapUmbraBlockMgr::kSouth}},
        {"no number", {std::nanf(""), 0.0f, 0.0f, 1.0f}, {-1, -1, MapUmbraBlockMgr::kWest}},
    };
    // The column is (x + 1000) / 50 cut towards zero, and the row the same from z. x = 999.9 gives
    // 39.998, column 39; x = 1000 gives 40, one past the last, hence east. x = -1049 gives -0.98,
    // which truncates to 0, while -1051 gives -1.02, so -1 and west.
    MapUmbraBlockMgr manager = Grass();
    manager.BeginBuild();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const MapUmbraBlockMgr::BlockHandle block = manager.FindOrCreateBlock(c.position);
        ASSERT_TRUE(block);
        EXPECT_TRUE(Find(manager, block) == c.where)
            << Find(manager, block).row << " " << Find(manager, block).column << " " << Find(manager, block).overflow;
    }
}

TEST(MapUmbraBlockMgrTest, ATreeNearTheEastEdgeGetsAColumnAndIsRegistered) {
    MapUmbraBlockMgr trees(MapBlockManager::Kind::Trees, 35.0f, 2000.0f, &MakeCountBlock, nullptr);
    trees.BeginBuild();
    // (999 + 1000) / 35 = 57.11, so column 57. That cell starts 1995 units from the west edge and
    // has just 5 units of world in it; a cell count rounded down would send this tree to the
    // overflow.
    const MapUmbraBlockMgr::BlockHandle block = trees.FindOrCreateBlock({999.0f, 0.0f, 0.0f, 1.0f});
    ASSERT_TRUE(block);
    EXPECT_EQ(Find(trees, block).column, 57);
    static_cast<CountBlock*>(block.Get())->items = 1;
    trees.FinishBuild();
    // Without a map manager the request goes nowhere, and the block does not register.
    EXPECT_TRUE(trees.Blocks().empty());
    EXPECT_FALSE(trees.HasGrid());
}

class MapUmbraBlockMgrRigTest : public maptest::MapRig {
protected:
    void SetUp() override {
        maptest::MapRig::SetUp();
        m_umbra = xgs::umbra::System::CreateInstance();
        Manager();
    }
    void TearDown() override {
        // The map goes first, while the umbra system still exists; the rig's own teardown comes
        // last, in reverse of SetUp.
        TearDownMap();
        xgs::umbra::System::DestroyInstance();
        maptest::MapRig::TearDown();
    }
    xgs::umbra::System* m_umbra = nullptr;
};

TEST_F(MapUmbraBlockMgrRigTest, AFinishedBuildWithoutItemsRegistersNothingAndKeepsNoGrid) {
    MapUmbraBlockMgr manager = Grass();
    const size_t before = Manager()->commandQueue.Size();
    manager.BeginBuild();
    // A block made but never given an item.
    ASSERT_TRUE(manager.FindOrCreateBlock({0.0f, 0.0f, 0.0f, 1.0f}));
    manager.FinishBuild();
    EXPECT_TRUE(manager.Blocks().empty());
    EXPECT_FALSE(manager.HasGrid());
    // With the grid dropped, a lookup gives an empty handle instead of making a block, so items
    // have to be placed before FinishBuild.
    EXPECT_FALSE(manager.FindOrCreateBlock({0.0f, 0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(Manager()->commandQueue.Size(), before);
}

TEST_F(MapUmbraBlockMgrRigTest, TwoItemsOfOneCellShareOneBlockAndOneOcclusionObject) {
    MapUmbraBlockMgr manager = Grass();
    manager.BeginBuild();
    const MapUmbraBlockMgr::BlockHandle a = manager.FindOrCreateBlock({10.0f, 0.0f, 10.0f, 1.0f});
    // Both positions land in cell (20, 20): the columns are 1010 / 50 = 20.2 and 1040 / 50 = 20.8,
    // the rows 20.2 and 20.9. The height of 5 has no part in it.
    const MapUmbraBlockMgr::BlockHandle b = manager.FindOrCreateBlock({40.0f, 5.0f, 45.0f, 1.0f});
    ASSERT_TRUE(a);
    EXPECT_EQ(a.Get(), b.Get());
    static_cast<CountBlock*>(a.Get())->items = 2;
    // An item of the overflow: never registered.
    MapUmbraBlockMgr::BlockHandle outside = manager.FindOrCreateBlock({5000.0f, 0.0f, 0.0f, 1.0f});
    static_cast<CountBlock*>(outside.Get())->items = 1;
    const size_t before = Manager()->commandQueue.Size();
    manager.FinishBuild();
    ASSERT_EQ(manager.Blocks().size(), 1u);
    EXPECT_EQ(manager.Blocks()[0].Get(), a.Get());
    // One create record: its callback head and its 80-byte payload.
    EXPECT_EQ(Manager()->commandQueue.Size() - before, 96u);
    EXPECT_EQ(a->Library(), nullptr);
    // The queued create request is carried out in this step, which is when the block gets its
    // Library; the overflow block queued none and stays without.
    Manager()->OnWorldStepBegin();
    EXPECT_NE(a->Library(), nullptr);
    EXPECT_EQ(outside->Library(), nullptr);
}

}  // namespace map_umbra_block_mgr_test
