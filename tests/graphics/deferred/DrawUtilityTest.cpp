// The draw utility on the null backend: its ten effects, the batching of
// particles and lines (read back from the dynamic vertex buffer), and the
// render states it applies by dirty bits and by the render system's pass.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/deferred/DeferredRenderSystem.h"
#include "graphics/deferred/DrawUtility.h"
#include "tests/graphics/deferred/DeferredTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {

namespace gpu = pal::gpu;
using tpk::mt::kIdentityMatrix;
using xgl::ren::DeferredRenderSystem;
using xgl::ren::DrawUtility;
using xgl::ren::LinePoint;
using xgl::ren::ParticleRecord;

// Checks the draw utility by what it leaves behind: logged draw calls, floats in the context's
// dynamic vertex buffer, and the context's render states. Commands such as SetStates are given on
// the main thread, then a function on the render thread draws or commits and the states are read
// there. The helpers wait for that work, so results can be compared on the main thread afterwards.
// Vertex checks rely on the draw under test being the last one to write to the dynamic buffer.
class DrawUtilityTest : public deferredtest::DeviceOn {
protected:
    // The render system is made first because the draw utility works with its current pass;
    // TearDown releases them in the opposite order, and the device last.
    void SetUp() override {
        ASSERT_TRUE(Start("null"));
        ASSERT_TRUE(DeferredRenderSystem::Utility::Create());
        ASSERT_TRUE(DrawUtility::Create());
        Dev().WaitIdle();
    }
    void TearDown() override {
        DrawUtility::Release();
        DeferredRenderSystem::Release();
        DeviceOn::TearDown();
    }
    static DrawUtility::Resource& R() { return *DrawUtility::Get(); }

    // Draw calls made by the work, as the null backend logs them.
    std::vector<std::string> DrawsOf(const std::function<void(xgl::gs::Context&)>& work) {
        // Emptying the log first leaves just the draws of the work. The prefix with its bracket,
        // matched at the start of a line, keeps DrawIndexed calls out of the result.
        OnRenderThread([](xgl::gs::Context&) { Null().ClearCallLog(); });
        OnRenderThread(work);
        return Calls({"Draw("});
    }
    std::vector<std::string> IndexedDrawsOf(const std::function<void(xgl::gs::Context&)>& work) {
        OnRenderThread([](xgl::gs::Context&) { Null().ClearCallLog(); });
        OnRenderThread(work);
        return Calls({"DrawIndexed("});
    }
    // The floats of the last `vertexCount` vertices written to the dynamic buffer.
    std::vector<float> LastVertices(uint32_t vertexCount, uint32_t stride) {
        // The stride is in bytes and a float has four, so 4 vertices of 52 bytes give 52 floats.
        std::vector<float> out(vertexCount * stride / 4);
        OnRenderThread([&](xgl::gs::Context& context) {
            // DynamicVertexOffset is the end of what has been written so far, so the wanted
            // vertices are the bytes just before it. The whole buffer is read back as a single
            // row, and the offset can then be used on the bytes directly.
            auto* buffer = context.DynamicVertexBuffer()->Current()->buffer.Get();
            gpu::BufferDesc desc;
            buffer->GetDesc(&desc);
            const std::vector<uint8_t> bytes = ReadBack(context, buffer, desc.ByteWidth, 1);
            const uint32_t end = context.DynamicVertexOffset();
            // Keeps the subtraction below from wrapping around when less was written than asked
            // for. A failure leaves just the lambda, so the caller then gets zeros.
            ASSERT_GE(end, vertexCount * stride);
            std::memcpy(out.data(), bytes.data() + end - vertexCount * stride, vertexCount * stride);
        });
        return out;
    }
};

// The x position is the particle's index, which lets a test tell from a vertex which particle it
// came from.
std::vector<ParticleRecord> Particles(uint32_t count, uint8_t frame) {
    std::vector<ParticleRecord> out(count);
    for (uint32_t i = 0; i < count; ++i) {
        ParticleRecord& p = out[i];
        std::memset(&p, 0, sizeof(p));
        p.position[0] = static_cast<float>(i);
        p.color[0] = p.color[3] = 1.0f;
        p.angle = 0.25f;
        p.size = 2.0f;
        p.frame = frame;
    }
    return out;
}

// The points follow the parabola y = x * x, so the step between neighbours differs along the line
// and a FRONT taken from the wrong pair of points gives a wrong y.
std::vector<LinePoint> Points(uint32_t count) {
    std::vector<LinePoint> out(count);
    for (uint32_t i = 0; i < count; ++i) {
        std::memset(&out[i], 0, sizeof(LinePoint));
        out[i].position[0] = static_cast<float>(i);
        out[i].position[1] = static_cast<float>(i * i);
        out[i].color[3] = 1.0f;
        out[i].v = 0.5f * static_cast<float>(i);
        out[i].halfWidth = 0.125f;
    }
    return out;
}

TEST_F(DrawUtilityTest, CreateBuildsTenEffectsWithThreeTechniquesAndTheDefaults) {
    for (uint32_t i = 0; i < DrawUtility::kEffectCount; ++i) {
        SCOPED_TRACE(i);
        const auto& e = R().effects[i];
        ASSERT_TRUE(e.material.IsCreated());
        EXPECT_GE(e.colorParameter, 0);
        EXPECT_GE(e.particleParameter, 0);
        for (const auto& pass : e.passes) {
            EXPECT_GE(pass.technique, 0);
            EXPECT_NE(nullptr, pass.layout.Native());
        }
    }
    EXPECT_GE(R().colorTextureIndex, 0);
    EXPECT_GE(R().colorSamplerIndex, 0);
    // 127 is the seven lowest bits set: states are still waiting to be applied before the first
    // draw.
    EXPECT_EQ(127, R().dirty);
    EXPECT_EQ(0, R().overlay);
    EXPECT_EQ(1, R().depthWrite);
    EXPECT_EQ(1, R().depthTest);
    EXPECT_EQ(1, R().blendMode);
    EXPECT_EQ(2, R().cullMode);
    EXPECT_EQ(DrawUtility::kForward, R().technique);
}

TEST_F(DrawUtilityTest, QuadIndexPatternJoinsQuadsWithDegenerateTriangles) {
    // Four indices a quad and two for each join: 4 * 3 + 2 * 2 = 16, which is 6 * 3 - 2.
    uint16_t indices[6 * 3 - 2];
    DrawUtility::QuadStripIndices(indices, 3);
    // A join repeats the last index of one quad and the first of the next (3, 3, 4, 4), which
    // gives four triangles without area. Each quad starts six indices after the one before, an
    // even step, so the strip's alternating winding is the same for each quad.
    const uint16_t expected[] = {0, 1, 2, 3, 3, 4, 4, 5, 6, 7, 7, 8, 8, 9, 10, 11};
    for (size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(expected[i], indices[i]) << i;
}

TEST_F(DrawUtilityTest, BillboardsBatchByThousand) {
    const auto particles = Particles(2500, 0);
    const auto draws = IndexedDrawsOf([&](xgl::gs::Context& c) {
        DrawUtility::DrawBillboards(c, kIdentityMatrix, particles.data(), 2500, 0);
    });
    // 2500 particles make batches of 1000, 1000 and 500. At 6 * n - 2 indices that is 5998 twice
    // and then 2998.
    ASSERT_EQ(3u, draws.size());
    EXPECT_EQ(0u, draws[0].rfind("DrawIndexed(5998,", 0));
    EXPECT_EQ(0u, draws[1].rfind("DrawIndexed(5998,", 0));
    EXPECT_EQ(0u, draws[2].rfind("DrawIndexed(2998,", 0));
    // The last batch holds particles 2000 to 2499.
    const std::vector<float> v = LastVertices(2000, 40);
    // 500 particles of four 40-byte vertices are 2000 vertices of 10 floats, so the first float of
    // a vertex is the x position, here the particle's index.
    EXPECT_EQ(2000.0f, v[0]);
    EXPECT_EQ(2499.0f, v[(2000 - 1) * 10]);
}

TEST_F(DrawUtilityTest, ParticleVerticesCarryAtlasCodesAndCornerAngles) {
    struct Case {
        const char* name;
        uint32_t divisions;
        uint8_t frame;
        float codes[4];
    };
    // Divisions 4, frame 3: column 1, row 1 of a 2 x 2 atlas, the lower-right quarter.
    const Case kCases[] = {
        {"single", 0, 7, {0.0f, 0.999f, 1.0f, 1.999f}},
        {"2x2 frame 3", 4, 3, {1.5f, 1.999f, 2.5f, 2.999f}},
        {"4x4 frame 6", 16, 6, {1.5f, 1.749f, 2.5f, 2.749f}},
    };
    // A code packs two texture coordinates: the whole part is the row edge, the fraction the
    // column edge. Frame 6 of a 4 x 4 atlas is column 2, row 1, so the left edge is 2 / 4 = 0.5,
    // the right edge 0.75 less 0.001, and the rows 1 and 2. Taking off 0.001 keeps a right edge of
    // 1 from spilling into the row. With 0 divisions the frame number, here 7, has no effect.
    const float kPi = 3.14159265f;
    // The corners come in strip order, not around the quad, so the last two angles are 270 and
    // then 180 degrees.
    const float offsets[4] = {0.0f, kPi / 2, 3 * kPi / 2, kPi};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto particles = Particles(1, c.frame);
        const float shaderValues[3] = {0.0f, 0.5f, 0.75f};
        OnRenderThread([&](xgl::gs::Context& context) {
            DrawUtility::DrawQuads(context, kIdentityMatrix, particles.data(), 1, shaderValues, c.divisions);
        });
        // 52-byte vertices: position, colour, normal, (code, angle, size).
        const std::vector<float> v = LastVertices(4, 52);
        for (int k = 0; k < 4; ++k) {
            EXPECT_NEAR(c.codes[k], v[k * 13 + 10], 1e-5f) << k;
            EXPECT_NEAR(0.25f + offsets[k], v[k * 13 + 11], 1e-5f) << k;
            EXPECT_EQ(2.0f, v[k * 13 + 12]);
        }
        // The shader values follow the atlas cell size unchanged.
        const auto& quads = R().effects[6];
        // Starts at -1, a value not expected in any place, so a float that was not read back
        // cannot pass by chance.
        float param[4] = {-1, -1, -1, -1};
        ASSERT_TRUE(quads.material.GetParameter(quads.particleParameter, param, sizeof(param)));
        const uint32_t side = DrawUtility::AtlasSide(c.divisions);
        // The first float is the width of one atlas cell, 1 / 4 for 16 divisions, and the caller's
        // three values fill the other places.
        EXPECT_FLOAT_EQ(param[0], 1.0f / static_cast<float>(side));
        EXPECT_EQ(param[1], 0.0f);
        EXPECT_EQ(param[2], 0.5f);
        EXPECT_EQ(param[3], 0.75f);
    }
}

TEST_F(DrawUtilityTest, UnsupportedAtlasDivisionsDrawNothingWithATrace) {
    // Made before the drawing, so that the message is caught when it is written.
    testsupport::TraceCapture trace;
    const auto particles = Particles(3, 0);
    const auto draws = IndexedDrawsOf([&](xgl::gs::Context& c) {
        DrawUtility::DrawBillboards(c, kIdentityMatrix, particles.data(), 3, 5);
    });
    // The particles themselves are valid; the division count of 5 alone must stop the draw.
    EXPECT_TRUE(draws.empty());
    EXPECT_TRUE(trace.Contains("atlas of 5 divisions"));
}

TEST_F(DrawUtilityTest, LineStripBatchesJoinAtTheLastPointOfEachBatch) {
    const auto points = Points(1000);
    const auto draws =
        DrawsOf([&](xgl::gs::Context& c) { DrawUtility::DrawLineStrip(c, kIdentityMatrix, points.data(), 1000, false); });
    // Each point gives two vertices. The first batch takes 512 points, 1024 vertices; the second
    // repeats the 512th point to leave no gap, so it has 1000 - 511 = 489 points and 978 vertices.
    ASSERT_EQ(2u, draws.size());
    EXPECT_EQ("Draw(1024,0)", draws[0]);
    EXPECT_EQ("Draw(978,0)", draws[1]);
    // The second batch starts with the 512th point; FRONT is next - previous
    // there and current - previous at the very end.
    const std::vector<float> v = LastVertices(978, 52);
    // Index 511 opens the batch, yet its FRONT uses point 510, which belongs to the batch before:
    // neighbours are taken from the whole line. Otherwise the ribbon would bend at the seam.
    EXPECT_EQ(511.0f, v[0]);
    EXPECT_EQ(2.0f, v[10]);  // 512 - 510
    // Whole numbers of this size are exact in a float, so comparing for equality is fine.
    EXPECT_EQ(512.0f * 512.0f - 510.0f * 510.0f, v[11]);
    EXPECT_EQ(0.0f, v[7]);       // first vertex of a point: u 0, +halfWidth
    EXPECT_EQ(255.5f, v[8]);
    EXPECT_EQ(0.125f, v[9]);
    EXPECT_EQ(1.0f, v[13 + 7]);  // second vertex: u 1, -halfWidth
    EXPECT_EQ(-0.125f, v[13 + 9]);
    // Vertex 977 is the last of the 978. Point 999 has no next point, so FRONT is the single step
    // from 998: 1 in x and 1997 in y.
    const float* last = &v[977 * 13];
    EXPECT_EQ(999.0f, last[0]);
    EXPECT_EQ(1.0f, last[10]);
    EXPECT_EQ(999.0f * 999.0f - 998.0f * 998.0f, last[11]);
}

TEST_F(DrawUtilityTest, LineSegmentsUseEvenPointCounts) {
    struct Case {
        uint32_t points;
        std::vector<std::string> draws;
    };
    // Two points make a segment, and an odd last point is dropped: 7 points give 3 segments and 6
    // * 3 - 2 = 16 indices, 1 point gives none. 2500 points are 1250 segments, drawn as 500, 500
    // and 250.
    const Case kCases[] = {
        {7, {"DrawIndexed(16,"}},
        {1, {}},
        {2500, {"DrawIndexed(2998,", "DrawIndexed(2998,", "DrawIndexed(1498,"}},
    };
    // The effects' ribbon is the same pairwise draw.
    using Draw = void (*)(xgl::gs::Context&, const tpk::mt::Matrix&, const xgl::ren::LinePoint*, uint32_t, bool);
    for (const Draw draw : {Draw{&DrawUtility::DrawLineSegments}, Draw{&DrawUtility::DrawRibbon}}) {
        for (const Case& c : kCases) {
            SCOPED_TRACE(c.points);
            const auto points = Points(c.points);
            const auto draws =
                IndexedDrawsOf([&](xgl::gs::Context& ctx) { draw(ctx, kIdentityMatrix, points.data(), c.points, true); });
            ASSERT_EQ(c.draws.size(), draws.size());
            // Compares the start of the line up to the index count, since the arguments after it
            // depend on where the vertices landed in the buffer.
            for (size_t i = 0; i < draws.size(); ++i) EXPECT_EQ(0u, draws[i].rfind(c.draws[i], 0)) << draws[i];
        }
    }
    // Every vertex of a segment carries p1 - p0 as FRONT.
    const auto points = Points(2);
    // The points are (0, 0) and (1, 1), so FRONT is 1 in both x and y.
    OnRenderThread([&](xgl::gs::Context& ctx) {
        DrawUtility::DrawLineSegments(ctx, kIdentityMatrix, points.data(), 2, false);
    });
    const std::vector<float> v = LastVertices(4, 52);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(1.0f, v[k * 13 + 10]);
        EXPECT_EQ(1.0f, v[k * 13 + 11]);
    }
}

TEST_F(DrawUtilityTest, OverlayIgnoresDepthAndCullingUntilCleared) {
    struct Case {
        const char* name;
        int32_t overlay;
        uint32_t depthEnable, depthWrite;
        gpu::CullMode cull;
    };
    // The cases run in order on the same utility: the third shows that the overlay's states do not
    // outlive it.
    const Case kCases[] = {
        {"normal", 0, 1, 1, gpu::CullMode::Back},
        {"overlay", 1, 0, 0, gpu::CullMode::None},
        {"cleared", 0, 1, 1, gpu::CullMode::Back},
    };
    const float white[4] = {1, 1, 1, 1};
    const float triangle[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        DrawUtility::SetOverlay(c.overlay);
        // 9 is not an expected value, so the comparison fails if the states were never read.
        uint32_t depthEnable = 9, depthWrite = 9;
        gpu::CullMode cull{};
        OnRenderThread([&](xgl::gs::Context& ctx) {
            DrawUtility::DrawPositionVertices(ctx, kIdentityMatrix, white, 4, triangle, 3);
            depthEnable = ctx.State().depthStencil.DepthEnable;
            depthWrite = ctx.State().depthStencil.DepthWriteMask;
            cull = ctx.State().rasterizer.CullMode;
        });
        EXPECT_EQ(c.depthEnable, depthEnable);
        EXPECT_EQ(c.depthWrite, depthWrite);
        EXPECT_EQ(c.cull, cull);
    }
}

TEST_F(DrawUtilityTest, StatesFollowCommandsAndOtherCodesChanges) {
    const float white[4] = {1, 1, 1, 1};
    const float triangle[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    // The arguments are depth write, blend mode and cull mode: here no depth writes, additive
    // blending (One and One) and front culling, as the checks below show.
    DrawUtility::SetStates(0, 2, 1);
    DrawUtility::SetDepthTest(0);
    OnRenderThread([&](xgl::gs::Context& ctx) {
        DrawUtility::DrawPositionVertices(ctx, kIdentityMatrix, white, 4, triangle, 3);
        // A reference, not a copy, so the checks after the second draw see the states as they are
        // then.
        const auto& s = ctx.State();
        EXPECT_EQ(0u, s.depthStencil.DepthEnable);
        EXPECT_EQ(0u, s.depthStencil.DepthWriteMask);
        EXPECT_EQ(gpu::CullMode::Front, s.rasterizer.CullMode);
        EXPECT_EQ(1u, s.blend.RenderTarget[0].BlendEnable);
        EXPECT_EQ(gpu::Blend::One, s.blend.RenderTarget[0].SrcBlend);
        EXPECT_EQ(gpu::Blend::One, s.blend.RenderTarget[0].DestBlend);
        // Other drawing code takes the context over and changes the state;
        // the next draw puts every group back.
        ctx.ownerTag = 5;
        // These writes go past the utility's own setters. The foreign owner tag is what tells it
        // that its last applied states may no longer hold; a draw that trusted its dirty bits
        // alone would keep these values.
        ctx.State().depthStencil.DepthWriteMask = 1;
        ctx.State().rasterizer.CullMode = gpu::CullMode::None;
        DrawUtility::DrawPositionVertices(ctx, kIdentityMatrix, white, 4, triangle, 3);
        EXPECT_EQ(DrawUtility::kOwnerTag, ctx.ownerTag);
        EXPECT_EQ(0u, s.depthStencil.DepthWriteMask);
        EXPECT_EQ(gpu::CullMode::Front, s.rasterizer.CullMode);
    });
    // The depth test is not among these three arguments and stays off from the earlier call, so it
    // is not checked here.
    DrawUtility::SetStates(1, 0, 2);
    OnRenderThread([&](xgl::gs::Context& ctx) {
        DrawUtility::CommitStates(ctx);
        EXPECT_EQ(0u, ctx.State().blend.RenderTarget[0].BlendEnable);
        EXPECT_EQ(1u, ctx.State().depthStencil.DepthWriteMask);
        EXPECT_EQ(gpu::CullMode::Back, ctx.State().rasterizer.CullMode);
    });
    // What a translucent object leaves behind, the view's defaults undo,
    // depth writes included.
    DrawUtility::SetStates(0, 2, 1);
    DrawUtility::SetDepthTest(0);
    OnRenderThread([&](xgl::gs::Context& ctx) {
        DrawUtility::CommitStates(ctx);
        // Makes sure that the translucent states really reached the context, as the checks after
        // the reset would otherwise prove little.
        EXPECT_EQ(0u, ctx.State().depthStencil.DepthWriteMask);
        // Called on the render thread between two commits, so it must take effect for the very
        // next one. The defaults bring back alpha blending, the depth test, depth writes and back
        // culling.
        DrawUtility::SetViewDefaultsNow();
        DrawUtility::CommitStates(ctx);
        EXPECT_EQ(1u, ctx.State().depthStencil.DepthEnable);
        EXPECT_EQ(1u, ctx.State().depthStencil.DepthWriteMask);
        EXPECT_EQ(gpu::CullMode::Back, ctx.State().rasterizer.CullMode);
        EXPECT_EQ(gpu::Blend::SrcAlpha, ctx.State().blend.RenderTarget[0].SrcBlend);
    });
}

TEST_F(DrawUtilityTest, TechniqueFollowsTheRenderSystemsPass) {
    struct Case {
        int32_t pass;
        int32_t technique;
    };
    // The depth pass sits between two cases that expect the forward technique, so the last case
    // passes only if the technique really changes back.
    const Case kCases[] = {
        {DeferredRenderSystem::kPassGBuffer, DrawUtility::kDeferred},
        {DeferredRenderSystem::kPassColor, DrawUtility::kForward},
        {DeferredRenderSystem::kPassDepth, DrawUtility::kZPass},
        {DeferredRenderSystem::kPassNone, DrawUtility::kForward},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pass);
        OnRenderThread([&](xgl::gs::Context& ctx) {
            // Sets the pass directly in place of starting a real one, and does so on the render
            // thread, where CommitStates reads it.
            DeferredRenderSystem::Get()->currentPass = c.pass;
            DrawUtility::CommitStates(ctx);
        });
        EXPECT_EQ(c.technique, R().technique);
        // The utility remembers the pass it last chose a technique for; it must match even when
        // two passes share a technique, as the colour pass and no pass do.
        EXPECT_EQ(c.pass, R().seenPass);
    }
}

}  // namespace
