// Trees and props grown from a terrain piece's growth map: cells placed by
// the piece's matrix and their variant's jitter, standing on the ground the
// probe finds (505 where nothing is), seeded with cell index plus variant
// index; cells whose entry is missing from the archive or past the entry
// table grow nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "map/loading/MapMgr.h"
#include "map/objects/MapObject_Shf_GrowTree.h"
#include "map/objects/MapObject_Tree.h"
#include "map/objects/MapObject_Trees.h"
#include "map/preload/MapPreloads.h"
#include "tests/map/MapRig.h"
#include "tools/datakit/map/MapbWriter.h"
#include "tools/datakit/map/MarcWriter.h"
#include "tools/datakit/map/RuleDocWriter.h"
#include "tools/datakit/map/ShfbWriter.h"

namespace shf_growth_test {

class ShfGrowthTest : public maptest::MapRig {
protected:
    void SetUp() override {
        maptest::MapRig::SetUp();
        if (HasFatalFailure()) return;
        map::InstallMapPreloads();
    }
    void TearDown() override {
        map::UninstallMapPreloads();
        if (map::MapMgr* manager = map::MapMgr::GetInstance()) manager->Unload();
        maptest::MapRig::TearDown();
    }
};

TEST_F(ShfGrowthTest, GrownTreesStandOnTheGroundWithTheirCellSeeds) {
    // A flat piece at height 12, 3 x 2 samples 2 x 4 apart, two growth
    // cells per cell along each axis: 2 rows of 4 cells.
    datakit::ShfbSpec piece;
    piece.width = 3;
    piece.depth = 2;
    piece.cellX = 2.0f;
    piece.cellZ = 4.0f;
    piece.heights.assign(6, 12.0f);
    datakit::ShfbGrowSpec grow;
    grow.divisions = 2;
    grow.entries = {datakit::ShfbTreeEntry(0.5f), datakit::ShfbTreeEntry(0.0f)};
    grow.names = {u"Oak.trb", u"Gone.trb"};
    // Variant k jitters by (k % 16) / 16 and (k / 16) / 16 of a cell.
    grow.grid = {0, 17, 1, 17, 0, 18, 0, 17,  // row 0: oak, a missing name, two oaks
                 7, 17, 255, 0, 255, 0, 255, 0};  // row 1: an entry past the table
    piece.grow = grow;

    datakit::MapbSpec placement;
    datakit::MapbClassSpec field;
    field.name = u"Field.shfb";
    placement.classes.push_back(field);
    datakit::MapbEntrySpec entry;
    entry.position[0] = 100.0f;
    entry.position[2] = 50.0f;
    placement.entries.push_back(entry);
    datakit::TreeRuleSpec oak;
    oak.trunks = {{1.0f, {u"Trunk"}}};
    datakit::MarcSpec files;
    files.entries.push_back(datakit::MarcEntry(u"map.mapb", datakit::WriteMapb(placement)));
    files.entries.push_back(datakit::MarcEntry(u"map.mapo", datakit::WriteMapo({})));
    files.entries.push_back(datakit::MarcEntry(u"Field.shfb", datakit::WriteShfb(piece)));
    files.entries.push_back(datakit::MarcEntry(u"Oak.trb", datakit::TreeRules(oak).Write()));
    ASSERT_TRUE(WriteFile("Map/Field.mac", datakit::WriteMarc(files)));
    ASSERT_TRUE(WriteFile("Map/Field.rab", datakit::WriteModelArchive({})));
    map::MapMgr* manager = Manager();
    ASSERT_TRUE(manager->Load(tpk::fs::PathKey(u"app:/Map/Field.mac"), u"clear", true));

    const tpk::ut::SmartPtr<xgs::game::SceneObject> group = manager->treeGroup.Lock();
    auto* trees = dynamic_cast<map::MapObject_Trees*>(group.Get());
    ASSERT_NE(trees, nullptr);
    struct Grown {
        float x, y, z;
        uint32_t seed;
    };
    std::vector<Grown> grown;
    for (const map::MapObject_IAnyObject* member : trees->Members()) {
        const auto* tree = dynamic_cast<const map::MapObject_Tree*>(member);
        ASSERT_NE(tree, nullptr);
        const tpk::mt::Matrix& m = tree->GetWorldMatrix();
        grown.push_back({m.m[3][0], m.m[3][1], m.m[3][2], tree->Seed()});
    }
    std::sort(grown.begin(), grown.end(), [](const Grown& a, const Grown& b) { return a.x < b.x; });
    ASSERT_EQ(grown.size(), 3u) << "the missing name and the entry past the table grow nothing";
    struct Case {
        const char* name;
        float x, z;
        uint32_t seed;
    };
    const Case kCases[] = {{"cell 0, variant 17", 100.125f, 50.25f, 17},
                           {"cell 2, variant 18", 102.25f, 50.25f, 20},
                           {"cell 3, variant 17: the same seed as its neighbour", 103.125f, 50.25f, 20}};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(kCases[i].name);
        EXPECT_FLOAT_EQ(grown[i].x, kCases[i].x);
        EXPECT_FLOAT_EQ(grown[i].z, kCases[i].z);
        EXPECT_NEAR(grown[i].y, 12.5f, 1e-3f) << "the ground plus the entry's height offset";
        EXPECT_EQ(grown[i].seed, kCases[i].seed);
    }
    EXPECT_TRUE(trees->IndexTable().empty()) << "grown things have no placement index";
}

// A grower that only probes.
struct Probe final : map::ShfGroundProbe {
    void Grow(const map::GrowthEntry&, const char16_t*, uint8_t, const map::GrowthVariant&, int32_t, float, float,
              float) override {}
};

TEST_F(ShfGrowthTest, NothingUnderTheProbeIsTheTopOfItsRay) {
    Probe probe;
    probe.Begin();
    ASSERT_NE(probe.Phantom(), nullptr);
    EXPECT_EQ(probe.Phantom()->GetWorld(), World());
    EXPECT_FLOAT_EQ(probe.Ground(3000.0f, -3000.0f), 505.0f);
    probe.End();
    EXPECT_EQ(probe.Phantom()->GetWorld(), nullptr);
}

}  // namespace shf_growth_test
