// The leaf and billboard renderer on the null backend: records by texture,
// parameter blocks by id and colours by r, g, b; instances with their first
// leaf; the output capacity growing by an eighth plus one; the thread
// groups of a dispatch; which phases generate and which draw; the end of a
// frame; and the per-frame bound.
#include "map/rendering/LeafRenderer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/render/Context.h"
#include "map/rendering/MapDrawUtility.h"
#include "map/resource/MapResourceHolders.h"
#include "map/resource/MapVariationTables.h"
#include "tests/graphics/deferred/DeferredTestSupport.h"

namespace map_leaf_renderer_test {

using map::LeafRenderer;

// Judges the renderer by its records and by the calls the null backend logs. A texture is turned
// into a record, instances are added to it, Draw generates or draws them depending on the phase,
// and EndFrame drops the instances while the record and its output buffer stay. Tests that expect
// a dispatch or draw call Prepare first, because nothing is generated before the map's tables are
// uploaded. This helper makes a new texture on each call, so two calls lead to two records.
tpk::ut::SmartPtr<map::res::Holder> LeafTexture() {
    return tpk::ut::MakeShared<map::res::Holder_Texture>(tpm::res::ResourceArchive(),
                                                         tpk::ut::SmartPtr<tpm::res::ResourceBase>());
}

class LeafRendererTest : public deferredtest::RenderSystemOnNull {
protected:
    void SetUp() override {
        RenderSystemOnNull::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(m_utility.Create(Dev()));
        m_tables.Generate();
        // The renderer is given the utility's address, so the utility is created first here and
        // released after the renderer in TearDown.
        m_leaves = std::make_unique<LeafRenderer>(nullptr, &m_utility);
        Dev().WaitIdle();
    }
    void TearDown() override {
        m_leaves.reset();
        m_utility.Release();
        Dev().WaitIdle();
        RenderSystemOnNull::TearDown();
    }
    // Runs one phase of the renderer and returns the dispatches and draws.
    std::vector<std::string> Phase(int32_t phase) {
        // Cleared on the render thread just before the draw, so the log returned holds this
        // phase's calls and none from the setup.
        OnRenderThread([](xgl::gs::Context&) { Null().ClearCallLog(); });
        OnRenderThread([&](xgl::gs::Context& context) { m_leaves->Draw(context, phase, m_setting); });
        return Calls({"Dispatch(", "DrawIndexed("});
    }
    void Prepare() {
        const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        m_leaves->AddLeafParams(map::LeafParams{}, 7);
        m_leaves->AddLeafColour(white);
        m_leaves->Upload(&m_tables);
        Dev().WaitIdle();
    }

    map::DrawUtility m_utility;
    map::MapVariationTables m_tables;
    std::unique_ptr<LeafRenderer> m_leaves;
    xgs::umbra::RenderSetting m_setting;
};

TEST_F(LeafRendererTest, OneTextureIsOneRecordWithTheFirstCellCount) {
    const auto texture = LeafTexture();
    EXPECT_EQ(m_leaves->AddLeafTexture(texture, 4), 0);
    // Asking again with 9 cells finds the existing record and leaves its 4 cells as they were.
    EXPECT_EQ(m_leaves->AddLeafTexture(texture, 9), 0);
    ASSERT_EQ(m_leaves->Leaves().Records().size(), 1u);
    EXPECT_EQ(m_leaves->Leaves().Records()[0]->cells, 4u);
    EXPECT_EQ(m_leaves->Leaves().Records()[0]->constants.cells, 4);
    EXPECT_EQ(m_leaves->AddLeafTexture({}, 4), LeafRenderer::kNoRecord);
    // The refused empty texture used up no number, so the next texture gets 1.
    EXPECT_EQ(m_leaves->AddLeafTexture(LeafTexture(), 4), 1);
    // Billboards keep a record list of their own, so a texture already known for leaves starts at
    // 0 here.
    EXPECT_EQ(m_leaves->AddBillboardTexture(texture), 0);
    EXPECT_EQ(m_leaves->AddBillboardTexture(texture), 0);
    EXPECT_EQ(m_leaves->AddBillboardTexture({}), LeafRenderer::kNoRecord);
    EXPECT_EQ(m_leaves->Billboards().Records()[0]->cells, 1u);
}

TEST_F(LeafRendererTest, ParameterBlocksGoByIdAndColoursByTheirRedGreenAndBlue) {
    map::LeafParams a{}, b{};
    b.bytes[0] = 1;
    EXPECT_EQ(m_leaves->AddLeafParams(a, 11), 0);
    EXPECT_EQ(m_leaves->AddLeafParams(b, 12), 1);
    // The id decides, not the contents: b under id 11 returns the entry made for a and adds
    // nothing.
    EXPECT_EQ(m_leaves->AddLeafParams(b, 11), 0);
    EXPECT_EQ(m_leaves->Params().size(), 2u);
    const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f}, redClear[4] = {1.0f, 0.0f, 0.0f, 0.0f};
    const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    EXPECT_EQ(m_leaves->AddLeafColour(red), 0);
    EXPECT_EQ(m_leaves->AddLeafColour(green), 1);
    EXPECT_EQ(m_leaves->AddLeafColour(redClear), 0);
}

TEST_F(LeafRendererTest, InstancesCountTheirLeavesFromTheRecordsTotalAndTheFrameEndClearsThem) {
    const int32_t record = m_leaves->AddLeafTexture(LeafTexture(), 4);
    ASSERT_NE(m_leaves->AddLeafInstances(record, 5), nullptr);
    map::LeafInstance* second = m_leaves->AddLeafInstances(record, 7);
    ASSERT_NE(second, nullptr);
    // The second instance begins where the first one's 5 leaves end, and the total becomes 5 + 7 =
    // 12.
    EXPECT_EQ(second->firstLeaf, 5u);
    EXPECT_EQ(second->leafCount, 7u);
    EXPECT_EQ(m_leaves->Leaves().Records()[0]->leafTotal, 12u);
    EXPECT_EQ(m_leaves->AddLeafInstances(record + 1, 3), nullptr);
    EXPECT_EQ(m_leaves->AddLeafInstances(-1, 3), nullptr);
    m_leaves->EndFrame();
    EXPECT_TRUE(m_leaves->Leaves().Records()[0]->instances.empty());
    EXPECT_EQ(m_leaves->Leaves().Records()[0]->leafTotal, 0u);
    // The record number is still valid after the frame's end; its leaves are counted from 0 again.
    EXPECT_EQ(m_leaves->AddLeafInstances(record, 2)->firstLeaf, 0u);
}

TEST_F(LeafRendererTest, OneTreeAndOneFrameHaveABoundOfLeaves) {
    const int32_t record = m_leaves->AddLeafTexture(LeafTexture(), 1);
    // An oversized request is cut to the bound per tree, not refused.
    EXPECT_EQ(m_leaves->AddLeafInstances(record, 0xFFFFFFFFu)->leafCount, LeafRenderer::kMaxLeavesPerTree);
    const uint32_t perFrame = LeafRenderer::kMaxLeavesPerRecord / LeafRenderer::kMaxLeavesPerTree;
    // Starts at 1 because the cut tree above already takes the first share of the record's bound.
    for (uint32_t i = 1; i < perFrame; ++i) ASSERT_NE(m_leaves->AddLeafInstances(record, 4096), nullptr);
    // With the record full, even a single leaf is refused with null.
    EXPECT_EQ(m_leaves->AddLeafInstances(record, 1), nullptr);
    EXPECT_EQ(m_leaves->Leaves().Records()[0]->leafTotal, LeafRenderer::kMaxLeavesPerRecord);
}

TEST_F(LeafRendererTest, TheOutputGrowsByAnEighthPlusOneAndKeepsItsCapacity) {
    Prepare();
    const int32_t record = m_leaves->AddLeafTexture(LeafTexture(), 4);
    auto& r = *m_leaves->Leaves().Records()[0];
    struct Case {
        uint32_t needed;
        uint32_t capacity;
        bool same;
    };
    // The new capacity is n + n / 8 + 1 in whole numbers: 100 gives 100 + 12 + 1 = 113 and 114
    // gives 114 + 14 + 1 = 129. Needs of 101 and 113 fit into 113 and keep the buffer.
    const Case kCases[] = {{100, 113, false}, {101, 113, true}, {113, 113, true}, {114, 129, false}};
    const xgl::gs::BufferResource* before = nullptr;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.needed);
        m_leaves->AddLeafInstances(record, c.needed);
        Phase(0);
        EXPECT_EQ(r.capacity, c.capacity);
        ASSERT_NE(r.output.Current(), nullptr);
        // Four vertices of 80 bytes per leaf, so 113 leaves take 36160 bytes.
        EXPECT_EQ(r.output.Current()->byteWidth, c.capacity * 4 * 80);
        EXPECT_EQ(r.output.Current() == before, c.same);
        EXPECT_EQ(r.quads, c.needed);
        before = r.output.Current();
        // Clears the instances, so that the next case's need is its own count and not a running
        // sum.
        m_leaves->EndFrame();
    }
    EXPECT_EQ(LeafRenderer::GrownCapacity(100) * 4, 452u);
}

TEST_F(LeafRendererTest, PhaseZeroOnlyGeneratesPhaseThreeGeneratesAndDrawsTheOthersDraw) {
    Prepare();
    const int32_t leaves = m_leaves->AddLeafTexture(LeafTexture(), 4);
    // Groups are counted by instance, 32 to a group: 33 instances need 2, although their 66 leaves
    // would fill 3.
    for (int i = 0; i < 33; ++i) m_leaves->AddLeafInstances(leaves, 2);
    const std::vector<std::string> zero = Phase(0);
    ASSERT_EQ(zero.size(), 1u);
    // rfind from position 0 that returns 0 is a test for a prefix, which leaves the rest of the
    // logged call open.
    EXPECT_EQ(zero[0].rfind("Dispatch(2,1,1)", 0), 0u) << zero[0];
    const std::vector<std::string> one = Phase(1);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].rfind("DrawIndexed(330,", 0), 0u) << one[0];  // 66 quads, five indices each
    const std::vector<std::string> three = Phase(3);
    ASSERT_EQ(three.size(), 2u);
    EXPECT_EQ(three[0].rfind("Dispatch(2,1,1)", 0), 0u) << three[0];
    EXPECT_EQ(three[1].rfind("DrawIndexed(", 0), 0u) << three[1];
    // Billboards: one quad per instance, one group for 32.
    const int32_t far = m_leaves->AddBillboardTexture(LeafTexture());
    map::BillboardInstance instance{};
    for (int i = 0; i < 32; ++i) m_leaves->AddBillboardInstance(far, instance);
    // Ends the frame for the leaves alone, so the one dispatch that follows can only come from the
    // billboards.
    m_leaves->Leaves().EndFrame();
    const std::vector<std::string> billboards = Phase(0);
    ASSERT_EQ(billboards.size(), 1u);
    EXPECT_EQ(billboards[0].rfind("Dispatch(1,1,1)", 0), 0u) << billboards[0];
    EXPECT_EQ(m_leaves->Billboards().Records()[0]->quads, 32u);
    // A frame's end leaves nothing to generate or draw.
    m_leaves->EndFrame();
    EXPECT_TRUE(Phase(0).empty());
    EXPECT_TRUE(Phase(1).empty());
}

TEST_F(LeafRendererTest, WithoutTheMapsTablesThereAreNoLeaves) {
    // Nothing uploaded: the shapes and leaf records are missing.
    m_leaves->AddLeafInstances(m_leaves->AddLeafTexture(LeafTexture(), 4), 3);
    m_leaves->AddBillboardInstance(m_leaves->AddBillboardTexture(LeafTexture()), map::BillboardInstance{});
    // Phase 3 would both generate and draw, so an empty log shows that neither happened, for
    // leaves or billboards.
    EXPECT_TRUE(Phase(3).empty());
    EXPECT_EQ(m_leaves->Leaves().Records()[0]->quads, 0u);
    EXPECT_EQ(m_leaves->Billboards().Records()[0]->quads, 0u);
}

TEST_F(LeafRendererTest, TheDrawLeavesTheContextWithoutAnOwner) {
    Prepare();
    m_leaves->AddLeafInstances(m_leaves->AddLeafTexture(LeafTexture(), 4), 3);
    int32_t tag = 0;
    OnRenderThread([&](xgl::gs::Context& context) {
        m_leaves->Draw(context, 1, m_setting);
        // Read on the render thread straight after Draw, before other work can change the context.
        tag = context.ownerTag;
    });
    EXPECT_EQ(tag, xgl::gs::Context::kNoOwner);
    // Rounds up to whole groups of 32, and no instances need no group.
    EXPECT_EQ(LeafRenderer::Groups(33), 2u);
    EXPECT_EQ(LeafRenderer::Groups(32), 1u);
    EXPECT_EQ(LeafRenderer::Groups(0), 0u);
}

}  // namespace map_leaf_renderer_test
