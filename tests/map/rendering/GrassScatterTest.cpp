// Grass scattering, grass blocks and the grass renderer's tables: a region's
// triangles split until each leaf is below half the spacing squared, one
// jittered tuft per unflagged leaf; the rolled colour is the one after the
// range that holds the draw; a block's size factors follow the 12-entry
// table; visible items split into near and far lists at a squared distance
// of 64; kinds and colours merge exact duplicates only; a registered block
// drops its tufts onto the ground; the engine draws nothing without items
// or without a texture but still rebuilds and empties its lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "base/math/Random.h"
#include "map/loading/MapLodScales.h"
#include "map/rendering/GrassRenderer.h"
#include "map/rendering/MapGrassMgr.h"
#include "platform/physics/Body.h"
#include "platform/physics/Shape.h"
#include "platform/physics/World.h"
#include "tests/graphics/deferred/DeferredTestSupport.h"
#include "tests/map/MapRig.h"
#include "tests/support/TestSupport.h"

namespace grass_scatter_test {

using map::GrassRenderer;
using map::GrassRules;
using map::GrassScatter;
using map::GrassTriangle;
using map::MapGrassMgr;

// Plants tufts from small hand-made triangles and reads the result back from two places: the
// renderer's item table and the block manager's list of leaf triangles. The fixture owns both and
// they accumulate over calls, so a test that plants more than once resets them in between. SetUp
// opens a build with BeginBuild; FinishBuild later drops the blocks' tufts onto the ground. The
// renderer tests need no scatter and use a renderer of their own, while the engine tests add a
// graphics device and draw on the render thread.
GrassRules OneColourRules(float spacing) {
    GrassRules rules;
    rules.sizeAMin = 1.0f;
    rules.sizeARange = 1.0f;
    // These two bound the height: a minimum of 0.5 plus a range of 0.5 is why the one-tuft case
    // expects a height from 0.5 up to, but not including, 1.0.
    rules.sizeBMin = 0.5f;
    rules.sizeBRange = 0.5f;
    rules.colours = {{{0.2f, 0.6f, 0.1f, 1.0f}, 1.0f}};
    // Set by hand, so it has to match the sum of the colour weights, here the single 1.0. The roll
    // scales its colour draw by this total.
    rules.weightTotal = 1.0f;
    rules.spacing = spacing;
    return rules;
}

// Half the length of the cross product of two edges. Each pointer needs three floats, so a
// four-float corner can be passed and its fourth is ignored. Corners (0,0,0), (3,0,0), (0,0,2)
// give the normal (0,-6,0) and the area 3.
float Area(const float* a, const float* b, const float* c) {
    const float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    const float n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    return 0.5f * std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
}

class GrassScatterTest : public maptest::MapRig {
protected:
    void SetUp() override {
        maptest::MapRig::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be
        // checked here before the rig is used.
        if (HasFatalFailure()) return;
        Manager();
        m_blocks.BeginBuild();
    }
    // One region of the given triangles over the points, kinds {7}.
    uint32_t Scatter(const GrassRules& rules, const std::vector<std::array<float, 4>>& points,
                     const std::vector<GrassTriangle>& triangles, std::vector<uint16_t> kinds = {7}) {
        // A new scatter for each call, so its limit and full state do not carry over; the tufts
        // and leaf triangles it writes do.
        GrassScatter scatter(rules, &m_blocks);
        return scatter.ScatterRegion(m_grass, GrassScatter::kPlacementSeed, triangles.data(),
                                     static_cast<uint32_t>(triangles.size()),
                                     reinterpret_cast<const float(*)[4]>(points.data()), points.size(), kinds);
    }

    GrassRenderer m_grass;
    // Declared after m_grass, whose address it takes: members are destroyed in reverse order, so
    // the blocks go first.
    MapGrassMgr m_blocks{nullptr, nullptr, &m_grass};
};

// Each case scatters one triangle and then checks the leaves it was split into against the tufts
// planted. With spacing 1 a leaf has to be smaller than 0.5 * 1 * 1 = 0.5.
TEST_F(GrassScatterTest, ATriangleIsSplitIntoLeavesBelowHalfTheSpacingSquaredWithOneTuftEach) {
    struct Case {
        const char* name;
        std::vector<std::array<float, 4>> points;
        uint16_t flags;
        size_t items;  // SIZE_MAX: as many as leaves not on a flagged edge
    };
    // The first two triangles measure 1 * 0.8 / 2 = 0.4, already below 0.5, so each stays one
    // leaf. The other two measure 3 * 2 / 2 = 3 and have to be split.
    const Case kCases[] = {
        {"area 0.4: one tuft", {{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 0, 0.8f, 1}}, 0, 1},
        {"area 0.4, edge 0-1 flagged: none", {{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 0, 0.8f, 1}}, 1, 0},
        {"area 3: split", {{0, 0, 0, 1}, {3, 0, 0, 1}, {0, 0, 2, 1}}, 0, SIZE_MAX},
        {"area 3, edge 0-1 (z = 0) flagged: none on that edge", {{0, 0, 0, 1}, {3, 0, 0, 1}, {0, 0, 2, 1}}, 1,
         SIZE_MAX},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        m_grass.Reset();
        m_blocks.ScatterTriangles().clear();
        const uint32_t planted = Scatter(OneColourRules(1.0f), c.points, {{{0, 1, 2}, c.flags}});
        // A flat list of 12 floats per leaf: three corners of four floats, so corner k of leaf l
        // starts at 12 * l + 4 * k.
        const std::vector<float>& leaves = m_blocks.ScatterTriangles();
        ASSERT_EQ(leaves.size() % 12, 0u);
        const size_t leafCount = leaves.size() / 12;
        for (size_t l = 0; l < leafCount; ++l)
            EXPECT_LT(Area(&leaves[12 * l], &leaves[12 * l + 4], &leaves[12 * l + 8]), 0.5f) << "leaf " << l;
        EXPECT_EQ(planted, m_grass.Items().size());
        // A leaf lies on the flagged edge when two of its corners do.
        size_t onEdge = 0;
        // Without flags the loop does not run, onEdge stays 0 and a tuft is expected on each leaf.
        for (size_t l = 0; l < leafCount && c.flags; ++l) {
            int corners = 0;
            // In the flagged cases edge 0-1 lies at z = 0, so a corner's third float tells whether
            // it is on that edge. A leaf touching the edge with one corner still gets its tuft.
            for (int k = 0; k < 3; ++k) corners += leaves[12 * l + 4 * k + 2] == 0.0f ? 1 : 0;
            onEdge += corners >= 2 ? 1 : 0;
        }
        EXPECT_EQ(m_grass.Items().size(), c.items == SIZE_MAX ? leafCount - onEdge : c.items);
        if (c.items == SIZE_MAX) {
            // Leaves smaller than 0.5 need more than 3 / 0.5 = 6 pieces to cover an area of 3.
            EXPECT_GT(leafCount, 6u);
        }
        if (c.items == 1) {
            // Jittered by at most half the spacing from the centroid.
            const map::GrassItem& item = m_grass.Items()[0];
            // The centroid of the corners (0,0), (1,0) and (0,0.8) in x and z is (1/3, 0.8/3).
            EXPECT_NEAR(item.position[0], 1.0f / 3.0f, 0.5f);
            EXPECT_NEAR(item.position[2], 0.8f / 3.0f, 0.5f);
            EXPECT_EQ(item.position[3], 0.0f);
            EXPECT_EQ(item.kind, 7);
            EXPECT_GE(item.height, 0.5f);
            EXPECT_LT(item.height, 1.0f);
        }
    }
}

TEST_F(GrassScatterTest, TheSameRegionScattersTheSameTwice) {
    const std::vector<std::array<float, 4>> points = {{0, 0, 0, 1}, {6, 0, 0, 1}, {0, 0, 5, 1}, {6, 1, 5, 1}};
    const std::vector<GrassTriangle> triangles = {{{0, 1, 2}, 0}, {{1, 3, 2}, 0}};
    Scatter(OneColourRules(0.7f), points, triangles);
    // A copy, because the reset below empties the table before the second run.
    const std::vector<map::GrassItem> first = m_grass.Items();
    m_grass.Reset();
    m_blocks.BeginBuild();
    Scatter(OneColourRules(0.7f), points, triangles);
    ASSERT_EQ(m_grass.Items().size(), first.size());
    // Two empty runs would also match, so the comparison needs at least one tuft to mean anything.
    ASSERT_FALSE(first.empty());
    for (size_t i = 0; i < first.size(); ++i) {
        // Comparing bytes is stricter than comparing floats: it tells 0.0 from -0.0 and covers any
        // padding in the item.
        EXPECT_EQ(std::memcmp(&first[i], &m_grass.Items()[i], sizeof(map::GrassItem)), 0) << "item " << i;
    }
}

TEST_F(GrassScatterTest, RegionsThatWouldSplitForEverOrRollFromNothingPlantNothing) {
    const std::vector<std::array<float, 4>> points = {{0, 0, 0, 1}, {3, 0, 0, 1}, {0, 0, 2, 1}};
    struct Case {
        const char* name;
        float spacing;
        bool colours;
        std::vector<uint16_t> kinds;
        const char* trace;
    };
    // With spacing 0 the leaf bound is 0, which no area falls below, and a comparison with NaN is
    // false for any area, so neither would stop splitting. Infinity is refused with the same
    // message.
    const Case kCases[] = {
        {"spacing 0", 0.0f, true, {1}, "spacing 0.000000 is no distance"},
        {"spacing NaN", std::numeric_limits<float>::quiet_NaN(), true, {1}, "is no distance"},
        {"spacing infinite", std::numeric_limits<float>::infinity(), true, {1}, "is no distance"},
        {"no kinds", 1.0f, true, {}, "without kinds (0)"},
        {"no colours", 1.0f, false, {1}, "or colours (0)"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        GrassRules rules = OneColourRules(c.spacing);
        // weightTotal stays 1.0, so it is the empty list itself that has to be noticed, not a
        // total of zero.
        if (!c.colours) rules.colours.clear();
        // Made anew for each case, so that a message from an earlier case cannot satisfy this one.
        testsupport::TraceCapture trace;
        EXPECT_EQ(Scatter(rules, points, {{{0, 1, 2}, 0}}, c.kinds), 0u);
        EXPECT_TRUE(m_grass.Items().empty());
        EXPECT_TRUE(trace.Contains(c.trace));
    }
}

TEST_F(GrassScatterTest, AFullGrassTableStopsTheScatter) {
    // The area is 30 * 20 / 2 = 300, which needs more than 600 leaves below 0.5, far beyond each
    // limit used here.
    const std::vector<std::array<float, 4>> points = {{0, 0, 0, 1}, {30, 0, 0, 1}, {0, 0, 20, 1}};
    const std::vector<GrassTriangle> triangles = {{{0, 1, 2}, 0}};
    const std::vector<uint16_t> kinds = {1};
    GrassRules rules = OneColourRules(1.0f);
    struct Case {
        const char* name;
        size_t before;  // tufts already in the table
        size_t limit;
        const char* trace;
    };
    // The limit bounds tufts and leaves alike. With 5 tufts present and a limit of 10 there is
    // room for five more; from an empty table the leaf list reports reaching 25; with 40 present
    // and a limit of 25 nothing fits.
    const Case kCases[] = {{"the table fills", 5, 10, "the grass holds 10 tufts; no more are planted"},
                           {"the leaves fill", 0, 25, "25 leaf triangles; the rest"},
                           {"full before", 40, 25, "the grass holds 40 tufts"}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        m_grass.Reset();
        m_blocks.ScatterTriangles().clear();
        for (size_t i = 0; i < c.before; ++i) m_grass.AddItem({0.0f, 0.0f, 0.0f, 1.0f});
        // Built here and not through the helper, since the limit has to be set before the call and
        // IsFull is asked after it.
        GrassScatter scatter(rules, &m_blocks);
        scatter.SetLimit(c.limit);
        testsupport::TraceCapture trace;
        scatter.ScatterRegion(m_grass, GrassScatter::kPlacementSeed, triangles.data(), 1,
                              reinterpret_cast<const float(*)[4]>(points.data()), points.size(), kinds);
        EXPECT_TRUE(scatter.IsFull());
        // Tufts already present are kept, so with 40 before and a limit of 25 the bound is 40.
        EXPECT_LE(m_grass.Items().size(), std::max(c.limit, c.before));
        EXPECT_LE(m_blocks.ScatterTriangles().size() / 12, c.limit);
        EXPECT_TRUE(trace.Contains(c.trace));
    }
}

TEST_F(GrassScatterTest, ATriangleNamingACornerPastThePointsIsSkipped) {
    const std::vector<std::array<float, 4>> points = {{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 0, 0.8f, 1}};
    testsupport::TraceCapture trace;
    // Three points allow the indices 0 to 2. The triangle with index 3 is dropped, and the next
    // one still plants its single tuft.
    EXPECT_EQ(Scatter(OneColourRules(1.0f), points, {{{0, 1, 3}, 0}, {{0, 1, 2}, 0}}), 1u);
    EXPECT_TRUE(trace.Contains("triangle 0 names a corner past the 3 points"));
}

TEST(GrassRulesRollTest, TheRolledColourIsTheOneAfterTheRangeHoldingTheDraw) {
    GrassRules rules;
    rules.colours = {{{1, 0, 0, 1}, 1.0f}, {{0, 1, 0, 1}, 1.0f}};
    rules.weightTotal = 2.0f;
    bool sawFirst = false, sawLast = false;
    for (uint64_t seed = 1; seed < 64 && !(sawFirst && sawLast); ++seed) {
        // A second copy of the seed is stepped alongside the roll to predict it. The first two
        // draws are passed over; the third, scaled by the weight total of 2, picks the colour.
        uint64_t probe = seed;
        tpk::mt::RandomStep(probe);
        tpk::mt::RandomStep(probe);
        const float h = tpk::mt::RandomUnitOf(tpk::mt::RandomStep(probe)) * 2.0f;
        // Draws at 0 or within 0.001 of the border at 1 are left out, because rounding could put
        // them in either range.
        if (h <= 0.0f || std::fabs(h - 1.0f) < 1e-3f) continue;
        uint64_t state = seed;
        const GrassRules::Rolled rolled = rules.Roll(state);
        EXPECT_EQ(state, probe) << "three draws";
        // In the first range the second colour, in the last the first.
        EXPECT_EQ(rolled.colour, h < 1.0f ? 1u : 0u) << "h " << h;
        (h < 1.0f ? sawFirst : sawLast) = true;
    }
    EXPECT_TRUE(sawFirst && sawLast);
}

TEST_F(GrassScatterTest, ABlocksSizeFactorsFollowTheTableByItsItemCount) {
    GrassRules rules = OneColourRules(1.0f);
    GrassScatter scatter(rules, &m_blocks);
    const float at[4] = {10.0f, 0.0f, 10.0f, 1.0f};
    // Starts from the scatter's own item seed and draws once per tuft, so f repeats the scatter's
    // value only while AddGrass also draws once.
    uint64_t state = GrassScatter::kItemSeed;
    // Thirteen tufts at one place share a block, so the last one, n = 12, wraps round to table
    // entry 0.
    for (uint32_t n = 0; n < 13; ++n) {
        const uint32_t index = scatter.AddGrass(m_grass, at, 1.0f, 1.0f, 0.0f, 0, 0);
        const float f = tpk::mt::RandomFloat(state);
        EXPECT_FLOAT_EQ(m_grass.Item(index).sizeFactor,
                        (f * 0.7f + 0.3f) * (map::GetMapLodScales().grass * GrassScatter::kSizeTable[n % 12]))
            << "item " << n;
    }
    EXPECT_EQ(GrassScatter::kSizeTable[0], 0.5f);
    EXPECT_EQ(GrassScatter::kSizeTable[5], 1.0f);
    // Outside the grid an item keeps factor 0 and no block.
    const float far[4] = {5000.0f, 0.0f, 0.0f, 1.0f};
    m_blocks.FinishBuild();
    EXPECT_EQ(m_grass.Item(scatter.AddGrass(m_grass, far, 1.0f, 1.0f, 0.0f, 0, 0)).sizeFactor, 0.0f);
}

TEST(GrassRendererTest, VisibleItemsGoNearUpToASquaredDistanceOf64) {
    GrassRenderer grass;
    grass.AddVisible(64.0f, 1);
    // The smallest float above 64 already goes far, which makes the near limit inclusive at
    // exactly 64.
    grass.AddVisible(std::nextafter(64.0f, 65.0f), 2);
    grass.AddVisible(0.0f, 3);
    EXPECT_EQ(grass.Engine().Near(), (std::vector<uint32_t>{1, 3}));
    EXPECT_EQ(grass.Engine().Far(), (std::vector<uint32_t>{2}));
    grass.Engine().EndFrame();
    EXPECT_TRUE(grass.Engine().Near().empty());
    EXPECT_TRUE(grass.Engine().Far().empty());
}

TEST(GrassRendererTest, AnItemBehindTheCameraIsHandedOverOnlyWithinThreeUnits) {
    GrassRenderer grass;
    MapGrassMgr blocks(nullptr, nullptr, &grass);
    MapGrassMgr::GrassBlock block(nullptr, &blocks);
    // Tables start empty, so the items get the indices 0 to 3 in this order of z.
    for (float z : {-2.0f, -4.0f, 5.0f, -3.0f}) block.Items().push_back(grass.AddItem({0.0f, 0.0f, z, 1.0f}));
    // Seen from the origin along +z, an item's z is its distance in front. -4 is dropped, while -3
    // is exactly on the limit and stays; the kept ones have squared distances of 4, 25 and 9, so
    // all go near.
    block.HandOver(grass, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f});
    EXPECT_EQ(grass.Engine().Near(), (std::vector<uint32_t>{0, 2, 3}));
}

TEST(GrassRendererTest, KindsAndColoursMergeOnlyExactDuplicates) {
    GrassRenderer grass;
    const uint16_t one = grass.AddKind(3, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f);
    EXPECT_EQ(grass.AddKind(3, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f), one);
    EXPECT_NE(grass.AddKind(3, 0.0f, 0.0f, 1.0f, 1.0f, std::nextafter(1.0f, 2.0f)), one);
    EXPECT_NE(grass.AddKind(3, 0.0f, 0.0f, 0.5f, 1.0f, 1.0f), one);
    EXPECT_EQ(grass.Kinds().size(), 3u);
    // Colours are matched by red, green and blue: the second row differs from the first in its
    // fourth value alone and shares index 0, while the third, with blue 0.31, gets index 1.
    const float colours[3][4] = {{0.1f, 0.2f, 0.3f, 1.0f}, {0.1f, 0.2f, 0.3f, 0.5f}, {0.1f, 0.2f, 0.31f, 1.0f}};
    std::vector<int32_t> indices;
    grass.AddPoints(colours, 3, indices);
    // AddPoints appends to the indices, so this call adds a fourth entry behind the first three.
    grass.AddPoints(colours, 1, indices);
    EXPECT_EQ(indices, (std::vector<int32_t>{0, 0, 1, 0}));
    EXPECT_EQ(grass.ColourCount(), 2u);
}

TEST(GrassRendererTest, AddItemWritesThePositionWithAZeroFourthWordAndZeroesTheRest) {
    GrassRenderer grass;
    const uint32_t index = grass.AddItem({1.0f, 2.0f, 3.0f, 9.0f});
    const map::GrassItem& item = grass.Item(index);
    EXPECT_EQ(item.position[3], 0.0f);
    EXPECT_EQ(item.position[1], 2.0f);
    EXPECT_EQ(item.width + item.height + item.angle + item.sizeFactor, 0.0f);
    // An OR of the three is zero only if each of them is zero.
    EXPECT_EQ(item.orientation | item.colour | item.kind, 0);
}

TEST_F(GrassScatterTest, ABlockDropsItsTuftsOntoTheGroundAndTiltsThemWithIt) {
    namespace ph = pal::physics;
    ph::Ref<ph::Shape> box = ph::CreateBoxShape({50.0f, 1.0f, 50.0f, 0.0f});
    ph::RigidBodyInfo info;
    info.m_shape = box.Get();
    info.m_motionType = ph::MotionType::Fixed;
    // The box reaches 1 unit up from its centre, so a centre at -1 puts its top at y = 0, where
    // the tuft should land.
    info.m_position[1] = -1.0f;
    ph::Ref<ph::RigidBody> ground = ph::RigidBody::Create(info);
    World()->AddEntity(ground.Get());
    GrassRules rules = OneColourRules(1.0f);
    GrassScatter scatter(rules, &m_blocks);
    const uint32_t first = scatter.AddGrass(m_grass, {10.0f, 30.0f, 10.0f, 1.0f}, 2.0f, 1.0f, 0.0f, 0, 0);
    // Beyond the ray's 100 units: stays.
    const uint32_t high = scatter.AddGrass(m_grass, {12.0f, 150.0f, 10.0f, 1.0f}, 2.0f, 1.0f, 0.0f, 0, 0);
    m_blocks.FinishBuild();
    // Taken out before the first ASSERT, which could leave the test early with the body still in
    // the world. The tufts have been placed by then.
    World()->RemoveEntity(ground.Get());
    EXPECT_TRUE(World()->GetPhantoms().empty()) << "the probe phantom is taken out again";
    ASSERT_EQ(m_blocks.Blocks().size(), 1u);
    EXPECT_NEAR(m_grass.Item(first).position[1], 0.0f, 1e-3f);
    EXPECT_EQ(m_grass.Item(high).position[1], 150.0f);
    // Flat ground tilts nothing, so the one stored orientation is the identity quaternion.
    ASSERT_EQ(m_grass.Orientations().size(), 1u);
    const auto& q = m_grass.Orientations()[static_cast<size_t>(m_grass.Item(first).orientation)];
    EXPECT_FLOAT_EQ(q[0], 0.0f);
    EXPECT_FLOAT_EQ(q[1], 0.0f);
    EXPECT_FLOAT_EQ(q[2], 0.0f);
    EXPECT_FLOAT_EQ(q[3], 1.0f);
    // The box spans both tufts and the tallest's height; the cull distance
    // adds the environment's grass distance.
    const auto* block = static_cast<const MapGrassMgr::GrassBlock*>(m_blocks.Blocks()[0].Get());
    const float* h = block->HalfExtents();
    // Tufts at x = 10 and x = 12 give a half span of 1, to which 0.5 is added.
    EXPECT_FLOAT_EQ(h[0], 1.0f + 0.5f);
    // From the landed tuft at about 0 to the top of the high one at 150 + 1, half of which is
    // about 75.5. The measured y is used because the landing is exact only to 0.001.
    EXPECT_FLOAT_EQ(h[1], (150.0f + 1.0f - m_grass.Item(first).position[1]) * 0.5f);
    const float radius = std::sqrt(h[0] * h[0] + h[1] * h[1] + h[2] * h[2]);
    EXPECT_FLOAT_EQ(block->CullFar(), 2.0f * radius + Manager()->GetEnvironment()->fixedValueC + 0.05f);
}

class GrassEngineTest : public maptest::MapDeviceRig {};

TEST_F(GrassEngineTest, WithoutItemsNothingIsBuiltAndWithoutATextureNothingIsDrawnButTheListsEmpty) {
    GrassRenderer grass;
    map::Grass& engine = grass.Engine();
    deferredtest::RunOnRenderThread([&](xgl::gs::Context& context) { engine.Draw(context, nullptr, 0.0f, 0.0f); });
    EXPECT_EQ(engine.LastBuiltLists(), 0u);
    EXPECT_EQ(engine.LastDrawnLists(), 0u);
    grass.AddItem({0.0f, 0.0f, 0.0f, 1.0f});
    grass.AddItem({20.0f, 0.0f, 0.0f, 1.0f});
    ASSERT_TRUE(grass.Upload());
    // Squared distances of 1 and 400 put one item in each list, hence the two lists built below.
    grass.AddVisible(1.0f, 0);
    grass.AddVisible(400.0f, 1);
    ASSERT_FALSE(grass.HasTexture());
    deferredtest::RunOnRenderThread([&](xgl::gs::Context& context) {
        engine.Draw(context, nullptr, 0.0f, 0.0f);
        // Runs after Draw, which still needs the lists. The two counters are read later and have
        // to survive it.
        engine.EndFrame();
    });
    EXPECT_EQ(engine.LastBuiltLists(), 2u);
    EXPECT_EQ(engine.LastDrawnLists(), 0u);
    EXPECT_TRUE(engine.Near().empty());
    EXPECT_TRUE(engine.Far().empty());
}

TEST_F(GrassEngineTest, UploadMakesTheFourTablesWithKindsExpandedTo48Bytes) {
    GrassRenderer grass;
    grass.AddItem({1.0f, 2.0f, 3.0f, 1.0f});
    const float colour[1][4] = {{0.25f, 0.5f, 0.75f, 1.0f}};
    std::vector<int32_t> indices;
    grass.AddPoints(colour, 1, indices);
    grass.AddKind(0x1234, 0.125f, 0.25f, 0.5f, 1.0f, 2.0f);
    ASSERT_TRUE(grass.Upload());
    // The upload has to be finished on the device before the buffers are read back.
    xgl::gs::Device::Get().WaitIdle();
    struct Case {
        GrassRenderer::Buffer buffer;
        uint32_t stride;
        size_t bytes;
    };
    auto* null = pal::gpu::null::AsNull(xgl::gs::Device::Get().GetGpuDevice());
    ASSERT_NE(null, nullptr);
    // One colour, one item and one kind were added, so each of those tables holds a single entry;
    // no orientation was added.
    for (const Case& c : {Case{GrassRenderer::kColours, 16, 16}, Case{GrassRenderer::kItems, 48, 48},
                          Case{GrassRenderer::kOrientations, 16, 0}, Case{GrassRenderer::kKinds, 48, 48}}) {
        SCOPED_TRACE(c.buffer);
        const xgl::gs::StructuredBuffer& buffer = grass.Gpu().buffers[c.buffer];
        if (c.bytes == 0) {
            EXPECT_EQ(buffer.Current(), nullptr) << "an empty table leaves its buffer empty";
            continue;
        }
        ASSERT_NE(buffer.Current(), nullptr);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(null->ReadContents(buffer.Current()->buffer.Get(), 0, &bytes));
        ASSERT_EQ(bytes.size(), c.bytes);
        if (c.buffer == GrassRenderer::kKinds) {
            // A kind fills three rows of 16 bytes: the first argument in word 0, the last one as a
            // float in word 4, the four rectangle values in words 8 to 11, and zero in the words
            // between.
            uint32_t words[12];
            std::memcpy(words, bytes.data(), sizeof(words));
            float scale, rect[4];
            std::memcpy(&scale, &words[4], 4);
            std::memcpy(rect, &words[8], 16);
            EXPECT_EQ(words[0], 0x1234u);
            EXPECT_EQ(words[1] | words[2] | words[3] | words[5] | words[6] | words[7], 0u);
            EXPECT_EQ(scale, 2.0f);
            EXPECT_EQ(rect[0], 0.125f);
            EXPECT_EQ(rect[3], 1.0f);
        }
    }
}

}  // namespace grass_scatter_test
