// The tree renderers without a device: the level of detail by squared
// distance (full, thinned, billboard, nothing) with its leaf counts and
// size boosts, the phases that add leaves, billboards and trunk draws, the
// bone table's random rule and the sway poses, the leaf bounds from the
// map's tables, the tree parameters as a tree record, and the tree blocks
// (a far tree in the overflow cell, gone trees leaving in order, the box).
#include "map/rendering/TreeRenderers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "framework/scene/SceneCamera.h"
#include "graphics/model/ModelInstance.h"
#include "graphics/render/Context.h"
#include "map/objects/TreeParams.h"
#include "map/rendering/MapTreeMgr.h"
#include "map/resource/MapResourceHolders.h"
#include "tests/map/rendering/LeafBlockFixture.h"

namespace map_tree_renderers_test {

using map::LeafRenderer;
using map::TreeBox;
using map::TreeLod;
using map::TreeRecord;
using tpk::mt::Matrix;
using tpk::mt::Vector;

using leaftest::Block;

// A particle tree whose parts the test puts in place: no trunk model, the
// trunk draws counted by phase.
class ProbeTree final : public map::TreeModel_Particle {
public:
    explicit ProbeTree(const Matrix& world) : TreeModel_Particle(world) {}
    bool CreateTrunk(map::MapMgr*, tpk::ut::SmartPtr<map::res::Holder>, float) override { return false; }
    // The mask keeps the index within the four counters whatever phase number comes in.
    void DrawTrunk(xgl::gs::Context&, int32_t phase, const xgs::umbra::RenderSetting&, float) override {
        ++trunkDraws[phase & 3];
    }
    // A fixed box, 2 wide, 10 high and 2 deep, standing on the tree's position, so the tree has
    // bounds without a trunk model.
    void GetTrunkBounds(TreeBox& out) override {
        const Vector t = World().GetRow(3);
        out.Add({t.x - 1.0f, t.y, t.z - 1.0f, 1.0f}, {t.x + 1.0f, t.y + 10.0f, t.z + 1.0f, 1.0f});
    }
    // Sets the inherited fields directly in place of Setup. The three distances must already be
    // squared, as Render compares them with a squared distance. The leaf renderer is kept as a
    // plain pointer and has to outlive the tree.
    void Give(LeafRenderer* leaves, int32_t leafRecord, int32_t billboardRecord,
              tpk::ut::SmartPtr<map::res::Holder> billboard, const map::LeafParams& block, float nearSq, float farSq,
              float maxSq) {
        m_leaves = leaves;
        m_leafRecord = leafRecord;
        m_billboardRecord = billboardRecord;
        m_billboardTexture = std::move(billboard);
        m_block = block;
        m_near = nearSq;
        m_far = farSq;
        m_max = maxSq;
    }
    int trunkDraws[4] = {0, 0, 0, 0};
};

// A holder around no resource: the tests need a handle that is not empty, not a picture. Each call
// makes a new holder.
tpk::ut::SmartPtr<map::res::Holder> Texture() {
    return tpk::ut::MakeShared<map::res::Holder_Texture>(tpm::res::ResourceArchive(),
                                                         tpk::ut::SmartPtr<tpm::res::ResourceBase>());
}

Matrix At(float x, float z) {
    Matrix m = tpk::mt::kIdentityMatrix;
    m.SetRow(3, {x, 0.0f, z, 1.0f});
    return m;
}

TEST(TreeRenderersTest, TheLevelAndLeafCountFollowTheSquaredDistance) {
    struct Case {
        const char* name;
        float c;
        bool billboard;
        int32_t level;
        uint32_t leaves;
    };
    // Squared near 100, far 400, maximum 900; ten leaves in full.
    const Case kCases[] = {
        {"at near", 100.0f, true, TreeLod::kFull, 10},
        {"just past near", 101.0f, true, TreeLod::kThinned, 9},
        {"just before far", 399.0f, true, TreeLod::kThinned, 2},
        {"past far with a billboard", 401.0f, true, TreeLod::kBillboard, 0},
        {"past far without one", 401.0f, false, TreeLod::kNothing, 0},
        {"at the maximum", 900.0f, true, TreeLod::kBillboard, 0},
        {"past the maximum", 901.0f, true, TreeLod::kNothing, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Both outer limits are inclusive: c = 100 is still full and c = 900 still a billboard.
        // Between near and far the tree is thinned, and past far it needs a billboard texture or
        // it draws nothing.
        const TreeLod lod = TreeLod::Classify(c.c, 100.0f, 400.0f, 900.0f, c.billboard);
        EXPECT_EQ(lod.level, c.level);
        uint32_t count = 0;
        float boost = 0.0f;
        const bool leaves = map::TreeLeafCount(10, lod, count, boost);
        // The result is true for the full and thinned levels and false for the other two; count is
        // compared only when it is true.
        EXPECT_EQ(leaves, c.leaves > 0);
        if (leaves) {
            EXPECT_EQ(count, c.leaves);
        }
    }
}

TEST(TreeRenderersTest, AThinTreeGetsTheBoostOfItsFewLeavesAndNoLeafCountIsNoLeaves) {
    // Level and fade are set by hand, without Classify, so the count rests on the fade alone: 3
    // leaves at 0.5 are 1.5, and the result is 2.
    TreeLod half;
    half.level = TreeLod::kThinned;
    half.fade = 0.5f;
    uint32_t count = 0;
    float boost = 0.0f;
    ASSERT_TRUE(map::TreeLeafCount(3, half, count, boost));
    EXPECT_EQ(count, 2u);
    EXPECT_NEAR(boost, 0.866667f, 1e-5f);
    // Near 0: in full up to the maximum.
    EXPECT_EQ(TreeLod::Classify(899.0f, 0.0f, 400.0f, 900.0f, true).level, TreeLod::kFull);
    TreeLod full;
    full.level = TreeLod::kFull;
    // Counts of zero or less have to be turned down at both levels. The output count is unsigned,
    // so a negative number let through would turn into a huge one.
    for (int32_t b : {0, -1, -100}) {
        SCOPED_TRACE(b);
        EXPECT_FALSE(map::TreeLeafCount(b, half, count, boost));
        EXPECT_FALSE(map::TreeLeafCount(b, full, count, boost));
    }
}

TEST(TreeRenderersTest, ANegativeMaximumMeansFiveHundredUnitsAndNearAndFarAreSquared) {
    TreeRecord record;
    // The negative value selects the default of 500, stored as 500 x 500 = 250000. Squaring -1
    // itself would give a maximum of 1, and the tree would vanish at once.
    record.maxDistance = -1.0f;
    record.nearDistance = 10.0f;
    record.farDistance = 20.0f;
    map::TreeModel tree(At(0.0f, 0.0f));
    tree.Setup(nullptr, record, u"pine", 1);
    EXPECT_FLOAT_EQ(tree.MaxSq(), 250000.0f);
    EXPECT_FLOAT_EQ(tree.NearSq(), 100.0f);
    EXPECT_FLOAT_EQ(tree.FarSq(), 400.0f);
    EXPECT_FALSE(tree.HasDrawing());
}

class TreeRenderTest : public ::testing::Test {
protected:
    // Registers one leaf and one billboard texture and keeps their record indices, which the
    // counters below use. The billboard's holder is kept as well, since a tree needs both the
    // index and the handle. The setting points at the fixture's own camera, so moving that camera
    // changes the next Render.
    void SetUp() override {
        m_leafRecord = m_leaves.AddLeafTexture(Texture(), 4);
        m_billboard = Texture();
        m_billboardRecord = m_leaves.AddBillboardTexture(m_billboard);
        m_setting.mainCamera = &m_camera;
    }
    // The camera on the x axis at the square root of c from the tree.
    void CameraAt(float c) { m_camera.cameraToCell.SetRow(3, {std::sqrt(c), 0.0f, 0.0f, 1.0f}); }
    size_t LeafInstances() { return m_leaves.Leaves().Records()[m_leafRecord]->instances.size(); }
    size_t Billboards() { return m_leaves.Billboards().Records()[m_billboardRecord]->instances.size(); }

    LeafRenderer m_leaves{nullptr, nullptr};
    int32_t m_leafRecord = -1;
    int32_t m_billboardRecord = -1;
    tpk::ut::SmartPtr<map::res::Holder> m_billboard;
    xgs::game::OcclusionCameraRecord m_camera;
    xgs::umbra::RenderSetting m_setting;
    xgl::gs::Context m_context;
};

TEST_F(TreeRenderTest, LeavesComeInPhasesZeroAndThreeAndTheBillboardInPhaseZeroOnly) {
    ProbeTree tree(At(0.0f, 0.0f));
    tree.Give(&m_leaves, m_leafRecord, m_billboardRecord, m_billboard, Block(10), 100.0f, 400.0f, 900.0f);
    CameraAt(101.0f);
    // At c = 101 the tree is thinned to nine leaves. Phases 0 and 3 each append an instance to the
    // same record, and the second starts at leaf 9, right behind the first one's 0 to 8. The trunk
    // is drawn in phases 0, 1 and 3.
    for (int32_t phase = 0; phase < 4; ++phase) tree.Render(m_context, phase, m_setting, 0.0f);
    ASSERT_EQ(LeafInstances(), 2u);
    EXPECT_EQ(m_leaves.Leaves().Records()[m_leafRecord]->instances[0].leafCount, 9u);
    EXPECT_EQ(m_leaves.Leaves().Records()[m_leafRecord]->instances[1].firstLeaf, 9u);
    EXPECT_EQ(tree.trunkDraws[0] + tree.trunkDraws[1] + tree.trunkDraws[3], 3);
    EXPECT_EQ(tree.trunkDraws[2], 0);
    EXPECT_EQ(Billboards(), 0u);

    // Clears the instances gathered so far, so the counts below belong to the new camera position
    // alone.
    m_leaves.EndFrame();
    CameraAt(401.0f);
    for (int32_t phase = 0; phase < 4; ++phase) tree.Render(m_context, phase, m_setting, 0.0f);
    EXPECT_EQ(LeafInstances(), 0u);
    EXPECT_EQ(Billboards(), 1u);

    // Without its texture a far tree draws nothing; past the maximum no tree does.
    m_leaves.EndFrame();
    // The record index stays valid and only the handle is empty: it is the handle that decides
    // whether a far tree has a billboard. The camera is still at c = 401 for this draw.
    tree.Give(&m_leaves, m_leafRecord, m_billboardRecord, {}, Block(10), 100.0f, 400.0f, 900.0f);
    tree.Render(m_context, 0, m_setting, 0.0f);
    CameraAt(901.0f);
    tree.Give(&m_leaves, m_leafRecord, m_billboardRecord, m_billboard, Block(10), 100.0f, 400.0f, 900.0f);
    tree.Render(m_context, 0, m_setting, 0.0f);
    EXPECT_EQ(Billboards(), 0u);
    EXPECT_EQ(LeafInstances(), 0u);
}

TEST_F(TreeRenderTest, TheViewsZoomRatioScalesTheDistance) {
    ProbeTree tree(At(0.0f, 0.0f));
    tree.Give(&m_leaves, m_leafRecord, m_billboardRecord, m_billboard, Block(10), 100.0f, 400.0f, 900.0f);
    CameraAt(100.0f);
    m_setting.zoomRatio = 2.5f;  // c = 625: thinned
    tree.Render(m_context, 0, m_setting, 0.0f);
    m_setting.zoomRatio = 0.5f;  // c = 25: full
    tree.Render(m_context, 0, m_setting, 0.0f);
    // The ratio is squared along with the distance. 100 x 2.5 x 2.5 = 625 lies between far 400 and
    // maximum 900 and adds the billboard; 100 x 0.5 x 0.5 = 25 is under near and adds the one leaf
    // instance, with ten leaves.
    const auto& instances = m_leaves.Leaves().Records()[m_leafRecord]->instances;
    ASSERT_EQ(instances.size(), 1u);
    EXPECT_EQ(Billboards(), 1u);
    EXPECT_EQ(instances[0].leafCount, 10u);
}

TEST(TreeRenderersTest, TheBoneTableDrawsFromTheSignExtendedSeed) {
    struct Case {
        const char* name;
        uint64_t state;
        uint32_t draw;
    };
    // SeedState widens the 32-bit seed with its sign, so -1 becomes a state of 64 set bits. The
    // last case passes the zero-extended state directly and draws 573 instead of 6353, which shows
    // that the upper half matters.
    const Case kCases[] = {
        {"seed 5", map::TreeSkinningModel::SeedState(5), 8231},
        {"seed -1", map::TreeSkinningModel::SeedState(0xFFFFFFFFu), 6353},
        {"seed -1 had it not been sign-extended", 0xFFFFFFFFull, 573},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Draw takes the state by reference, so it works on a copy of the constant case. The
        // result is the whole number scaled by 1.0001e-4: 8231 gives about 0.8232.
        uint64_t state = c.state;
        EXPECT_FLOAT_EQ(map::TreeSkinningModel::Draw(state), static_cast<float>(c.draw) * 1.0001e-4f);
    }
}

TEST(TreeRenderersTest, NodesTakeTheirRestPoseTimesTheirPoseAndTheRestPoseWithoutPoses) {
    std::vector<tpm::InstanceNode> nodes(3);
    std::vector<map::TreeSkinnedInstance::RestEntry> rest(3);
    // A quaternion holds the sine and cosine of half the angle, so a turn of 0.6 is written with
    // 0.3.
    const float half = 0.5f * 0.6f;
    rest[1].rotation = {std::sin(half), 0.0f, 0.0f, std::cos(half)};  // 0.6 about x
    rest[1].translation[1] = 3.0f;
    rest[2].translation[1] = 2.0f;
    // Cleared beforehand so that the check further down proves PoseNodes sets the flag itself.
    nodes[2].update = false;
    map::TreeSkinnedInstance::PoseNodes(nodes, rest, nullptr);
    Matrix want;
    tpk::mt::Matrix::FromQuaternion(want, rest[1].rotation);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(nodes[1].local.m[r][c], want.m[r][c], 1e-6f);
    EXPECT_FLOAT_EQ(nodes[1].local.m[3][1], 3.0f);
    EXPECT_FLOAT_EQ(nodes[2].local.m[3][1], 2.0f);
    EXPECT_TRUE(nodes[2].update);
    // A pose turns node 2 by 0.4 about z after its rest rotation and moves it.
    std::vector<map::TreeSkinnedInstance::Pose> poses(3);
    poses[2].rotation = {0.0f, 0.0f, std::sin(0.2f), std::cos(0.2f)};
    poses[2].offset[0] = 0.5f;
    // Runs over the nodes already posed above. Each local matrix is built anew from the rest pose,
    // so node 2 ends at a turn of 0.4 and an x offset of 0.5, with nothing added up from the first
    // call.
    map::TreeSkinnedInstance::PoseNodes(nodes, rest, &poses);
    EXPECT_NEAR(nodes[2].local.m[0][0], std::cos(0.4f), 1e-6f);
    EXPECT_NEAR(nodes[2].local.m[0][1], std::sin(0.4f), 1e-6f);
    EXPECT_FLOAT_EQ(nodes[2].local.m[3][0], 0.5f);
    // The root is left to the owner's matrix.
    EXPECT_FLOAT_EQ(nodes[0].local.m[3][1], 0.0f);
}

TEST(TreeRenderersTest, TheSwayAmplitudeFollowsItsThreeWaves) {
    // o = 0: a1 = 0.3, a2 = 1.2, a3 = 0.49.
    EXPECT_NEAR(map::TreeSkinningModel::SwayAmplitude(0.0f, 0.0f), 0.3f * 1.2f * 0.49f, 1e-6f);
    // o = L x 0.4 + t x 10 takes both; the clamps hold a1 and a3 up.
    const float o = 25.0f * 0.4f + 1.5f * 10.0f;
    // At o = 25 the first wave is slightly below zero, about -0.005, and the other two are
    // positive. The amplitude is therefore signed, and callers cannot take it for a magnitude.
    const float a1 = std::max((std::sin(0.23f * o) + 0.5f) * 0.6f, -0.7f);
    const float a2 = std::sin(0.11f * o) + 1.2f;
    const float a3 = std::max((std::sin(0.01f * o) + 1.4f) * 0.35f, 0.1f);
    EXPECT_NEAR(map::TreeSkinningModel::SwayAmplitude(25.0f, 1.5f), a1 * a2 * a3, 1e-5f);
}

TEST(TreeRenderersTest, LeafBoundsSpanTheShapePointsAndGrowByHalfOfTheLargestLeaf) {
    // Two shape records, point vector 1 used; one leaf record starting at 1.
    std::vector<uint8_t> shapes(2 * LeafRenderer::kShapeStride, 0);
    // The two points differ on every axis and neither holds all the minima, so the expected box
    // comes out right only if both shapes are visited.
    const float p0[3] = {1.0f, 2.0f, -1.0f}, p1[3] = {-3.0f, 0.5f, 2.0f};
    std::memcpy(shapes.data() + 48, p0, 12);
    std::memcpy(shapes.data() + LeafRenderer::kShapeStride + 48, p1, 12);
    // Three records, with the start index 1 written into the last, at byte 64. The others stay
    // zero, so reading the wrong record would start at shape 0. From start 1, leaf 0 takes shape 1
    // and leaf 1 wraps round to shape 0.
    std::vector<uint8_t> leaves(3 * LeafRenderer::kLeafStride, 0);
    const int32_t start = 1;
    std::memcpy(leaves.data() + 2 * LeafRenderer::kLeafStride + 64, &start, 4);
    // Leaf index -1 takes the last leaf record; leaves 0 and 1 take shapes 1 and 0.
    const map::LeafParams block = Block(2, 1, -1, 2.0f, 3.0f, 5.0f, {1.0f, 4.0f, 9.0f, 9.0f});
    TreeBox box;
    ASSERT_TRUE(map::TreeModel_Particle::LeafBounds(block, shapes.data(), 2, leaves.data(), 3, box));
    // The margin is 0.5 x 1.42 x 4 = 2.84. The sizes of 9 belong to leaves past the count of two
    // and must not widen it. x and z are scaled by 2; y is scaled by 3 and raised by 5, so x runs
    // from -8.84 to 4.84 and y from 3.66 to 13.84.
    const float g = 0.5f * 1.42f * 4.0f;  // leaves 0 and 1: sizes 1 and 4
    EXPECT_FLOAT_EQ(box.min.x, -6.0f - g);
    EXPECT_FLOAT_EQ(box.max.x, 2.0f + g);
    EXPECT_FLOAT_EQ(box.min.y, 0.5f * 3.0f + 5.0f - g);
    EXPECT_FLOAT_EQ(box.max.y, 2.0f * 3.0f + 5.0f + g);
    EXPECT_FLOAT_EQ(box.min.z, -2.0f - g);
    EXPECT_FLOAT_EQ(box.max.z, 4.0f + g);
    // With no leaves, no shape records or no leaf records there is nothing to measure. The result
    // is false, and the box must not be taken for bounds.
    TreeBox none;
    EXPECT_FALSE(map::TreeModel_Particle::LeafBounds(Block(0), shapes.data(), 2, leaves.data(), 3, none));
    EXPECT_FALSE(map::TreeModel_Particle::LeafBounds(Block(4), shapes.data(), 0, leaves.data(), 3, none));
    EXPECT_FALSE(map::TreeModel_Particle::LeafBounds(Block(4), shapes.data(), 2, leaves.data(), 0, none));
}

TEST(TreeRenderersTest, TheTreeParametersBecomeATreeRecord) {
    map::TreeParams p;
    p.trunk = u"pine_a";
    p.leafTexture = u"pine_leaves";
    p.billboardTexture = u"pine_far";
    p.billboardIndex = 3;
    p.leafA = 4.0f;
    p.stumpDistance = 300.0f;
    p.collision[1] = 10.0f;
    p.sway.word2 = 24;
    p.swayChecksum = 0xABCD;
    // List 0 becomes the angles, kept as they are, and list 1 the weights, turned from percent
    // into fractions: 50 reads back as 0.5.
    p.lists[0][u"Bone"] = {30, 60};
    p.lists[1][u"Bone"] = {0, 50};
    const TreeRecord r = map::MakeTreeRecord(p);
    EXPECT_EQ(r.model, u"pine_a");
    EXPECT_EQ(r.cells, 4u);
    EXPECT_FLOAT_EQ(r.maxDistance, 300.0f);
    EXPECT_EQ(r.Int(TreeRecord::kLeafCount), 24);
    EXPECT_EQ(r.paramId, 0xABCDu);
    EXPECT_EQ(r.billboardValues[0], 3u);
    float height = 0.0f;
    // The billboard values are 32-bit words and this one carries the bits of a float, so it is
    // copied out bytewise; a plain conversion would give a different number. A collision value of
    // 10 comes out as a height of 11.5.
    std::memcpy(&height, &r.billboardValues[1], 4);
    EXPECT_FLOAT_EQ(height, 11.5f);
    ASSERT_EQ(r.weights.at(u"Bone").size(), 2u);
    EXPECT_FLOAT_EQ(r.weights.at(u"Bone")[1], 0.5f);
    EXPECT_FLOAT_EQ(r.angles.at(u"Bone")[0], 30.0f);
    // An atlas count out of range reads as one cell.
    p.leafA = 100.0f;
    // An excessive count is not clamped to the largest allowed one but falls back to 1.
    EXPECT_EQ(map::MakeTreeRecord(p).cells, 1u);
}

class TreeBlockTest : public TreeRenderTest {};

TEST_F(TreeBlockTest, AGoneTreeLeavesItsBlockAtTheNextDrawAndTheOthersKeepTheirOrder) {
    map::MapTreeMgr manager(nullptr);
    // Sets up the grid that AddTree files the trees into.
    manager.BeginBuild();
    // These handles own the trees. The block refers to them weakly and has to Lock each one, so
    // dropping a handle here ends that tree's life.
    std::vector<tpk::ut::SmartPtr<ProbeTree>> trees;
    for (float x : {1.0f, 2.0f, 3.0f}) {
        trees.push_back(tpk::ut::MakeShared<ProbeTree>(At(x, 0.0f)));
        trees.back()->Give(&m_leaves, m_leafRecord, m_billboardRecord, m_billboard, Block(4), 100.0f, 400.0f,
                           900.0f);
        manager.AddTree(trees.back());
    }
    // Finds the block the trees are already in: 1000 / 35 = 28.57 and 1003 / 35 = 28.66 both
    // truncate to column 28, and z = 0 gives row 28.
    const auto block = manager.FindOrCreateBlock({0.0f, 0.0f, 0.0f, 1.0f});
    auto* trees3 = static_cast<map::MapTreeMgr::TreeBlock*>(block.Get());
    ASSERT_EQ(trees3->Count(), 3u);
    EXPECT_TRUE(trees3->Register());
    // Empties the handle but leaves its slot, so trees[2] below is still the third tree. The block
    // notices the loss during Render, which drops the expired entry while walking its list.
    trees[1].Reset();
    CameraAt(1.0f);
    trees3->Render(m_context, xgs::umbra::kPhaseOpaque, m_setting);
    ASSERT_EQ(trees3->Count(), 2u);
    auto it = trees3->Trees().begin();
    EXPECT_EQ(it->Lock().Get(), trees[0].Get());
    EXPECT_EQ((++it)->Lock().Get(), trees[2].Get());
    EXPECT_EQ(trees[0]->trunkDraws[1], 1);
    EXPECT_EQ(trees[2]->trunkDraws[1], 1);
    // The block keeps drawing nothing once its trees are gone.
    trees.clear();
    trees3->Render(m_context, xgs::umbra::kPhaseOpaque, m_setting);
    EXPECT_EQ(trees3->Count(), 0u);
}

TEST_F(TreeBlockTest, ATreeNearTheEastEdgeKeepsItsPartCellAndOnePastTheGridOverflows) {
    map::MapTreeMgr manager(nullptr);
    manager.BeginBuild();
    // Column int((1000 + 999) / 35) = 57: the part cell of the 58 a side,
    // which ends 30 units past the world's edge.
    auto nearEdge = tpk::ut::MakeShared<ProbeTree>(At(999.0f, 0.0f));
    // (1030 + 1000) / 35 is exactly 58, the first column past the grid, so the tree goes to the
    // east overflow cell.
    auto onEdge = tpk::ut::MakeShared<ProbeTree>(At(1030.0f, 0.0f));
    manager.AddTree(nearEdge);
    manager.AddTree(onEdge);
    const auto* grid = manager.GetGrid();
    ASSERT_EQ(grid->cells, 58);
    // z = 0 gives row 28, and rows is flat, so the cell is number 28 x 58 + 57 = 1681.
    const auto& cell = grid->rows[static_cast<size_t>(28) * 58 + 57];
    ASSERT_TRUE(cell);
    EXPECT_EQ(static_cast<map::MapTreeMgr::TreeBlock*>(cell.Get())->Count(), 1u);
    ASSERT_TRUE(grid->overflow[map::MapUmbraBlockMgr::kEast]);
    EXPECT_EQ(static_cast<map::MapTreeMgr::TreeBlock*>(grid->overflow[map::MapUmbraBlockMgr::kEast].Get())->Count(),
              1u);
    // Built by hand, outside the grid, to have a block with no trees: Register turns it down,
    // while the block with three trees in the test above was accepted.
    map::MapTreeMgr::TreeBlock empty(nullptr, &manager);
    EXPECT_FALSE(empty.Register());
    // Map blocks take part in the occluder pass whatever their size.
    EXPECT_TRUE(empty.OccluderAnySize());
}

}  // namespace map_tree_renderers_test
