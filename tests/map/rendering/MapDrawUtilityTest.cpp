// The map draw utility on the null backend: its four effects with their
// passes and parameters, the quad batches of the grass draw (index counts
// and the index offset), the line draw's vertices and batches, the pass
// chosen by the render system's mode, the state bits it applies, the atlas
// factor and the grass index list.
#include "map/rendering/MapDrawUtility.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "graphics/render/Context.h"
#include "tests/graphics/deferred/DeferredTestSupport.h"
#include "tests/support/TestSupport.h"

namespace map_draw_utility_test {

using map::DrawUtility;
using map::MapLinePoint;
using tpk::mt::kIdentityMatrix;

// Fixture that creates the utility on the null device. Draws are checked through the call log the
// device keeps, and state through the utility's own fields.
class MapDrawUtilityTest : public deferredtest::RenderSystemOnNull {
protected:
    void SetUp() override {
        RenderSystemOnNull::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(m_utility.Create(Dev()));
        Dev().WaitIdle();
    }
    void TearDown() override {
        // The utility is released and the device drained before the render system goes, since the
        // utility's materials and buffers were created on that system's device.
        m_utility.Release();
        Dev().WaitIdle();
        RenderSystemOnNull::TearDown();
    }
    // Returns the live state by reference, so tests can overwrite fields such as dirty and not
    // just read them. It needs a successful Create.
    DrawUtility::State& S() { return m_utility.Get()->state; }
    // Clears the call log in one render-thread job, runs the work in a second, and returns the
    // logged indexed draws. Clearing first keeps draws of earlier work out of the result.
    std::vector<std::string> IndexedDraws(const std::function<void(xgl::gs::Context&)>& work) {
        OnRenderThread([](xgl::gs::Context&) { Null().ClearCallLog(); });
        OnRenderThread(work);
        return Calls({"DrawIndexed("});
    }
    // Reads the grass index offset back from the material. The parameter is fetched as four words
    // and the offset is the first of them.
    uint32_t IndexOffset() {
        uint32_t words[4] = {};
        DrawUtility::Technique& t = m_utility.Get()->techniques[DrawUtility::kGrass];
        EXPECT_TRUE(t.material.GetParameter(t.parameters[DrawUtility::kIndexOffset], words, sizeof(words)));
        return words[0];
    }
    DrawUtility m_utility;
};

// Builds a zigzag along x with y going 0, 3, 0, 3 and z at 0. Point 3 is therefore (3, 3, 0) with
// v = 0.75, and every second point lies one unit right and three up from the one before.
std::vector<MapLinePoint> Points(uint32_t count) {
    std::vector<MapLinePoint> out(count);
    for (uint32_t i = 0; i < count; ++i) {
        // Fields not set below, z among them, stay zero, so what goes into the vertices does not
        // depend on leftover memory.
        std::memset(&out[i], 0, sizeof(MapLinePoint));
        out[i].position[0] = static_cast<float>(i);
        out[i].position[1] = static_cast<float>(i % 2) * 3.0f;
        for (float& c : out[i].color) c = 1.0f;
        out[i].v = 0.25f * static_cast<float>(i);
        out[i].halfWidth = 0.5f;
    }
    return out;
}

TEST_F(MapDrawUtilityTest, EveryEffectHasItsThreePassesAndSevenParameters) {
    for (uint32_t i = 0; i < DrawUtility::kTechniqueCount; ++i) {
        SCOPED_TRACE(i);
        const DrawUtility::Technique& t = m_utility.Get()->techniques[i];
        ASSERT_TRUE(t.material.IsCreated());
        // Passes and parameters are kept as signed indices, so a value of zero or more means that
        // the name was found in the effect.
        for (int64_t pass : t.passes) EXPECT_GE(pass, 0);
        for (int64_t parameter : t.parameters) EXPECT_GE(parameter, 0);
    }
    // The line effect takes its vertices through a layout; the others read
    // structured buffers.
    EXPECT_NE(m_utility.Get()->techniques[DrawUtility::kLine].layouts[1].Native(), nullptr);
    EXPECT_TRUE(m_utility.Get()->quadIndices.Current());
    // A quad takes five indices, four corners and a strip cut, so 65,530 indices are 13,106 quads.
    // These use 4 x 13,106 = 52,424 vertices, whose numbers fit 16 bits and stay below the cut
    // value 0xFFFF.
    EXPECT_EQ(m_utility.Get()->quadIndices.Current()->indexCount, 65530u);
    EXPECT_EQ(m_utility.Get()->batchVertices, 52424u);
    // The value 63 has the six lowest bits set: after creation nothing counts as applied, so the
    // first draw sends the whole state.
    EXPECT_EQ(S().dirty, 63);
    EXPECT_EQ(S().pass, DrawUtility::kForward);
}

TEST_F(MapDrawUtilityTest, TheQuadIndicesCutAStripAfterEveryFourCorners) {
    // Three quads need 3 x 5 = 15 entries. With 16-bit indices 0xFFFF ends a triangle strip, so
    // neighbouring quads are not joined by stray triangles.
    std::vector<uint16_t> indices(15);
    DrawUtility::QuadIndexList(indices.data(), 3);
    EXPECT_EQ(indices, (std::vector<uint16_t>{0, 1, 2, 3, 0xFFFF, 4, 5, 6, 7, 0xFFFF, 8, 9, 10, 11, 0xFFFF}));
}

TEST_F(MapDrawUtilityTest, GrassDrawsInBatchesOf65530IndicesWithTheirVertexOffset) {
    struct Case {
        const char* name;
        uint32_t vertices;
        std::vector<std::string> draws;
        uint32_t lastOffset;
    };
    // 80,000 vertices are 20,000 quads or 100,000 indices, split into 65,530 and 34,470. Both
    // draws start at index 0 and base vertex 0; the second batch reaches its vertices through the
    // offset parameter, 52,424.
    const Case kCases[] = {
        {"fewer than four vertices", 3, {}, 0},
        {"one quad", 4, {"DrawIndexed(5,0,0)"}, 0},
        {"20,000 quads", 80000, {"DrawIndexed(65530,0,0)", "DrawIndexed(34470,0,0)"}, 52424},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const uint32_t zero[4] = {};
        DrawUtility::Technique& t = m_utility.Get()->techniques[DrawUtility::kGrass];
        // The offset outlives a draw, so it is zeroed first. Otherwise a case that draws nothing
        // could read the value of an earlier draw.
        t.material.SetParameter(t.parameters[DrawUtility::kIndexOffset], zero, sizeof(zero));
        const map::GrassDrawRecord record;
        EXPECT_EQ(IndexedDraws([&](xgl::gs::Context& context) { m_utility.DrawGrass(context, record, c.vertices); }),
                  c.draws);
        EXPECT_EQ(IndexOffset(), c.lastOffset);
    }
}

TEST_F(MapDrawUtilityTest, LinesDrawTwoVerticesPerPointInBatchesOf1000Points) {
    struct Case {
        const char* name;
        uint32_t points;
        std::vector<std::string> draws;
    };
    // Points are taken in pairs, so the fifth of five is dropped. The index counts fit four per
    // segment plus two between neighbours: two segments give 2 x 4 + 2 = 10, and 500 give 2,000 +
    // 2 x 499 = 2,998. The last two of 1,002 points form a batch of one segment with 4.
    const Case kCases[] = {
        {"five points: two segments", 5, {"DrawIndexed(10,"}},
        {"one point: nothing", 1, {}},
        {"1,002 points", 1002, {"DrawIndexed(2998,", "DrawIndexed(4,"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::vector<MapLinePoint> points = Points(c.points);
        const std::vector<std::string> draws = IndexedDraws(
            [&](xgl::gs::Context& context) { m_utility.DrawLines(context, kIdentityMatrix, points.data(), c.points); });
        ASSERT_EQ(draws.size(), c.draws.size());
        // rfind with position 0 tests for a prefix. The arguments after the index count are left
        // open, as they are not part of what is promised here.
        for (size_t i = 0; i < draws.size(); ++i) EXPECT_EQ(draws[i].rfind(c.draws[i], 0), 0u) << draws[i];
    }
}

TEST_F(MapDrawUtilityTest, ALineVertexCarriesItsSideUAndWidthAndTheSegmentsDirection) {
    const std::vector<MapLinePoint> points = Points(5);
    std::vector<float> floats;
    OnRenderThread([&](xgl::gs::Context& context) {
        // The byte offset before the draw marks where its vertices begin in the shared dynamic
        // buffer; the readback below starts copying from there.
        const uint32_t before = context.DynamicVertexOffset();
        m_utility.DrawLines(context, kIdentityMatrix, points.data(), 5);
        const uint32_t after = context.DynamicVertexOffset();
        // Four points drawn, two vertices each.
        EXPECT_EQ(after - before, 8u * DrawUtility::kLineVertexBytes);
        auto* buffer = context.DynamicVertexBuffer()->Current()->buffer.Get();
        pal::gpu::BufferDesc desc;
        buffer->GetDesc(&desc);
        const std::vector<uint8_t> bytes = ReadBack(context, buffer, desc.ByteWidth, 1);
        // The copy holds eight vertices of 13 floats. It is filled inside the render-thread job,
        // where the context may be used, and checked after the job has ended.
        floats.resize(8 * 13);
        std::memcpy(floats.data(), bytes.data() + before, floats.size() * 4);
    });
    ASSERT_EQ(floats.size(), 8u * 13u);
    // Vertex 1: point 0's second side; vertex 6: point 3's first.
    const float* v1 = &floats[13];
    // Floats 7 to 9 are the side's u, the point's v and the signed half width; the direction
    // starts at float 10. Segment 0 runs from (0, 0, 0) to (1, 3, 0), so the direction is 1, 3 and
    // is not normalised.
    EXPECT_FLOAT_EQ(v1[7], 1.0f);
    EXPECT_FLOAT_EQ(v1[8], 0.0f);
    EXPECT_FLOAT_EQ(v1[9], -0.5f);
    EXPECT_FLOAT_EQ(v1[10], 1.0f);
    EXPECT_FLOAT_EQ(v1[11], 3.0f);
    // Point 3 ends the second segment, yet it carries the direction from point 2 to itself, again
    // 3 in y. Both ends share the segment's direction, and the half width is positive on this side
    // and negative on the other.
    const float* v6 = &floats[6 * 13];
    EXPECT_FLOAT_EQ(v6[0], 3.0f);
    EXPECT_FLOAT_EQ(v6[7], 0.0f);
    EXPECT_FLOAT_EQ(v6[8], 0.75f);
    EXPECT_FLOAT_EQ(v6[9], 0.5f);
    EXPECT_FLOAT_EQ(v6[11], 3.0f);
}

TEST_F(MapDrawUtilityTest, ARenderModeChangeReappliesThePassOnTheNextDraw) {
    const std::vector<MapLinePoint> points = Points(2);
    struct Case {
        int32_t mode;
        int32_t pass;
    };
    // The utility starts in the forward pass and the modes lead to depth, deferred and forward
    // again, so each case is a real change of pass.
    const Case kCases[] = {{1, DrawUtility::kZPass}, {2, DrawUtility::kDeferred}, {5, DrawUtility::kForward}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.mode);
        OnRenderThread([&](xgl::gs::Context& context) {
            R().currentPass = c.mode;
            m_utility.DrawLines(context, kIdentityMatrix, points.data(), 2);
            // The mode is put back within the same job, so later render-thread work does not run
            // under the test's mode.
            R().currentPass = xgl::ren::DeferredRenderSystem::kPassNone;
        });
        EXPECT_EQ(S().pass, c.pass);
        EXPECT_EQ(S().dirty, 0);
    }
}

TEST_F(MapDrawUtilityTest, TheStateReachesTheContextByItsDirtyBits) {
    OnRenderThread([&](xgl::gs::Context& context) {
        // With no owner set, the context cannot be taken for one that already holds the utility's
        // state, and Switch has to apply it and claim the tag.
        context.ownerTag = xgl::gs::Context::kNoOwner;
        m_utility.Switch(context);
        EXPECT_EQ(context.ownerTag, DrawUtility::kOwnerTag);
        EXPECT_EQ(context.State().depthStencil.DepthEnable, 1u);
        EXPECT_EQ(context.State().rasterizer.CullMode, pal::gpu::CullMode::Back);
        EXPECT_EQ(context.State().blend.RenderTarget[0].BlendEnable, 1u);
        // With the test off, culling and depth writes go too.
        m_utility.SetDepthTest(false);
        // A single dirty bit here also proves that the Switch before it cleared the others.
        EXPECT_EQ(S().dirty, DrawUtility::kDirtyDepthTest);
        m_utility.Switch(context);
        EXPECT_EQ(context.State().depthStencil.DepthEnable, 0u);
        EXPECT_EQ(context.State().depthStencil.DepthWriteMask, 0u);
        EXPECT_EQ(context.State().rasterizer.CullMode, pal::gpu::CullMode::None);
        // A change while the tag is someone else's is applied whole.
        m_utility.SetDepthTest(true);
        m_utility.SetBlendMode(0);
        // The dirty bits are wiped and the tag is set to a foreign owner, so the bits alone would
        // send nothing. The new depth and blend settings can reach the context just because Switch
        // sees that the tag is not its own.
        S().dirty = 0;
        context.ownerTag = 7;
        m_utility.Switch(context);
        EXPECT_EQ(context.State().depthStencil.DepthEnable, 1u);
        EXPECT_EQ(context.State().blend.RenderTarget[0].BlendEnable, 0u);
        m_utility.ResetState();
        EXPECT_EQ(S().dirty, DrawUtility::kDirtyAll);
        EXPECT_EQ(S().blendMode, 1);
    });
}

TEST(MapDrawUtilityAtlasTest, TheAtlasFactorIsOneOverTheSideAndOneForCountsWithoutASide) {
    struct Case {
        uint32_t cells;
        float factor;
        bool traced;
    };
    // Four, nine and sixteen cells have sides 2, 3 and 4 and give 1/2, 1/3 and 1/4. Counts 0, 1
    // and 2 quietly give 1, while 3 and 25 give 1 with a message; 25 counts as having no side
    // although it is 5 x 5.
    const Case kCases[] = {{0, 1.0f, false}, {1, 1.0f, false}, {2, 1.0f, false}, {4, 0.5f, false},
                           {9, 1.0f / 3.0f, false}, {16, 0.25f, false}, {3, 1.0f, true}, {25, 1.0f, true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.cells);
        testsupport::TraceCapture trace;
        EXPECT_FLOAT_EQ(DrawUtility::AtlasFactor(c.cells), c.factor);
        EXPECT_EQ(trace.Contains("no square"), c.traced);
    }
}

TEST_F(MapDrawUtilityTest, TheGrassListHoldsEightCornersPerItem) {
    const uint32_t ids[2] = {7, 42};
    xgl::gs::StructuredBuffer list;
    ASSERT_TRUE(DrawUtility::BuildIndexList(list, ids, 2));
    Dev().WaitIdle();
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(Null().ReadContents(list.Current()->buffer.Get(), 0, &bytes));
    // An entry is two 32-bit words, the item's id and the corner number, so two items with eight
    // corners take 2 x 8 x 8 = 128 bytes.
    ASSERT_EQ(bytes.size(), 2u * 8u * 8u);
    uint32_t words[32];
    std::memcpy(words, bytes.data(), sizeof(words));
    EXPECT_EQ(words[0], 7u);
    EXPECT_EQ(words[1], 0u);
    // This 7 is the number of the first item's last corner, not its id, which happens to be 7 as
    // well. Word 16 then begins the second item with id 42.
    EXPECT_EQ(words[15], 7u);
    EXPECT_EQ(words[16], 42u);
    EXPECT_EQ(words[31], 7u);
    xgl::gs::StructuredBuffer none;
    // An empty list is refused with false instead of making a buffer of no size, so a caller with
    // no items must expect the failure.
    EXPECT_FALSE(DrawUtility::BuildIndexList(none, ids, 0));
}

}  // namespace map_draw_utility_test
