// Spot and bar lights and the utility effect on the null backend: the
// effect's technique slots and texture slots, the GPU elements of the
// volume lights, and the instanced batches they are drawn in.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/deferred/DeferredRenderSystem.h"
#include "tests/graphics/deferred/DeferredTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {

namespace gpu = pal::gpu;
using tpk::mt::Matrix;
using xgl::ren::BarLight;
using xgl::ren::DeferredRenderSystem;
using xgl::ren::SpotLight;

// Checks the volume lights at two levels: the float records built for one light on the main
// thread, and the draw calls logged when many lights go through a light pass. The set-up inherited
// from the fixture has already made the render system on the null backend, so the tests read its
// resource directly. Work that draws runs on the render thread between BeginLightAccumulation and
// EndLightPass, and the helper waits for it before the log is read. Targets handed to the render
// system are taken back before the local textures go out of scope.
class DeferredVolumesTest : public deferredtest::RenderSystemOnNull {
protected:
    // The texture the utility effect holds in one of its texture declarations.
    static const void* UtilityTexture(uint32_t index) {
        // The index goes through two steps: utilityTextureIndices gives the place of the
        // declaration in the effect, and that declaration's first slot holds the texture. A
        // missing or empty slot list gives null, the same answer as a slot with no texture.
        const int64_t declaration = R().utilityTextureIndices[index];
        const auto* slots = R().utilityEffect.GetResource()->textures[static_cast<size_t>(declaration)];
        return slots && slots->slots.Count() ? slots->slots[0].Resource().Get() : nullptr;
    }
    // Clears the log in a render-thread run of its own, so that calls logged by set-up or by an
    // earlier case are not counted with those of the work.
    std::vector<std::string> InstancedDrawsOf(const std::function<void(xgl::gs::Context&)>& work) {
        OnRenderThread([](xgl::gs::Context&) { Null().ClearCallLog(); });
        OnRenderThread(work);
        return Calls({"DrawIndexedInstanced("});
    }
};

// The angle is a quarter of pi, whose tangent is 1, so the width at distance 10 is also 10 and the
// expected scales stay round numbers. The identity rotation makes the light shine along +z from
// (x, 2, 3).
SpotLight Spot(float x) {
    SpotLight s;
    std::memset(&s, 0, sizeof(s));
    s.world = tpk::mt::kIdentityMatrix;
    s.world.m[3][0] = x;
    s.world.m[3][1] = 2.0f;
    s.world.m[3][2] = 3.0f;
    s.color[0] = s.color[1] = s.color[2] = 1.0f;
    s.angle = 0.7853982f;
    s.distance = 10.0f;
    return s;
}

// Just the second colour channel is set, so a colour written to the wrong place in the element
// shows up as a zero where 0.5 is expected.
BarLight Bar(const float (&start)[3], const float (&end)[3], float radius) {
    BarLight b;
    std::memset(&b, 0, sizeof(b));
    std::memcpy(b.start, start, sizeof(start));
    std::memcpy(b.end, end, sizeof(end));
    b.color[1] = 0.5f;
    b.radius = radius;
    return b;
}

TEST_F(DeferredVolumesTest, UtilityEffectHasItsFourTechniqueSlotsTexturesAndSampler) {
    ASSERT_TRUE(R().utilityEffect.IsCreated());
    for (uint32_t i = 0; i < DeferredRenderSystem::kUtilityTechniques; ++i) {
        SCOPED_TRACE(DeferredRenderSystem::kUtilityTechniqueNames[i]);
        EXPECT_GE(R().utilitySlots[i].technique, 0);
        EXPECT_NE(nullptr, R().utilitySlots[i].layout.Native());
    }
    EXPECT_GE(R().utilityEffect.FindTechnique("utility_dummy"), 0);
    for (int64_t index : R().utilityTextureIndices) EXPECT_GE(index, 0);
    EXPECT_GE(R().utilitySamplerIndex, 0);
}

TEST_F(DeferredVolumesTest, TargetSettersFillTheUtilityEffectsTextures) {
    xgl::gs::Texture color, depth, g[6];
    ASSERT_TRUE(MakeTarget(color, 16, 8));
    ASSERT_TRUE(MakeTarget(depth, 16, 8, gpu::Format::R32_Float));
    for (auto& t : g) ASSERT_TRUE(MakeTarget(t, 16, 8));
    const xgl::gs::TextureBase* const targets[6] = {&g[0], &g[1], &g[2], &g[3], &g[4], &g[5]};
    DeferredRenderSystem::SetGBufferTargets(targets);
    DeferredRenderSystem::SetOutputTargets(color, depth);
    Dev().WaitIdle();
    // Compares resource pointers, so the effect must hold the very textures given, with G-buffer
    // target i in texture declaration i.
    for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(g[i].Resource().Get(), UtilityTexture(i)) << i;
    EXPECT_EQ(depth.Resource().Get(), UtilityTexture(DeferredRenderSystem::kUtilityDepthTexture));

    const xgl::gs::TextureBase none;
    const xgl::gs::TextureBase* const cleared[6] = {&none, &none, &none, &none, &none, &none};
    DeferredRenderSystem::SetGBufferTargets(cleared);
    DeferredRenderSystem::SetOutputTargets(none, none);
    Dev().WaitIdle();
    // The loop includes the depth declaration, hence the <=. Empty textures must replace the old
    // ones, or the effect would still refer to the locals of this test.
    for (uint32_t i = 0; i <= DeferredRenderSystem::kUtilityDepthTexture; ++i) EXPECT_EQ(nullptr, UtilityTexture(i));
}

TEST_F(DeferredVolumesTest, SpotElementScalesThePyramidAndProjectsTheMask) {
    // Layout as checked here: floats 0 to 11 are three columns of the volume matrix with the
    // position in each fourth place, 12 to 27 the mask projection, 28 starts the colour and 31 is
    // the distance.
    float e[32];
    DeferredRenderSystem::SpotLightElement(Spot(1.0f), e);
    // Columns of the volume: x and y scaled by tan(angle) x distance = 10, z by 10.
    const float columns[12] = {10, 0, 0, 1, 0, 10, 0, 2, 0, 0, 10, 3};
    for (int i = 0; i < 12; ++i) EXPECT_NEAR(columns[i], e[i], 1e-4f) << i;
    EXPECT_EQ(1.0f, e[28]);
    EXPECT_EQ(10.0f, e[31]);
    // A point on the axis projects to the centre with a depth in (0, 1); one
    // beside the cone falls outside x in [-1, 1].
    auto project = [&e](float x, float y, float z) {
        const float p[4] = {x, y, z, 1.0f};
        float out[4] = {};
        // Row vector times matrix, with the matrix stored column by column: output j sums p[r]
        // times the four floats from 12 + j * 4. The division by out[3] afterwards gives the
        // projected position.
        for (int j = 0; j < 4; ++j)
            for (int r = 0; r < 4; ++r) out[j] += p[r] * e[12 + j * 4 + r];
        return std::vector<float>{out[0] / out[3], out[1] / out[3], out[2] / out[3]};
    };
    // The light stands at (1, 2, 3), so this point lies 5 ahead of it on the axis, half of its
    // distance of 10.
    const auto ahead = project(1.0f, 2.0f, 8.0f);
    EXPECT_NEAR(0.0f, ahead[0], 1e-5f);
    EXPECT_NEAR(0.0f, ahead[1], 1e-5f);
    EXPECT_GT(ahead[2], 0.0f);
    EXPECT_LT(ahead[2], 1.0f);
    // This point is 4 to the side and 1 ahead, where a 45 degree slope reaches a width of 1.
    EXPECT_GT(std::fabs(project(5.0f, 2.0f, 4.0f)[0]), 1.0f);
}

TEST_F(DeferredVolumesTest, BarElementSpansTheSegmentWithItsRadius) {
    struct Case {
        const char* name;
        BarLight light;
        float length;
        float vector[3];
        float zColumn[4];
    };
    // The z column holds the half length plus the radius, then the middle of the segment. From z 0
    // to 4 with radius 1 that is 4 / 2 + 1 = 3 and 2. With both ends at 1 and radius 2 it is 0 + 2
    // = 2 and 1, and the direction must be zero rather than the result of dividing by the zero
    // length.
    const Case kCases[] = {
        {"along z", Bar({0, 0, 0}, {0, 0, 4}, 1.0f), 4.0f, {0, 0, 1}, {0, 0, 3, 2}},
        {"zero length", Bar({1, 1, 1}, {1, 1, 1}, 2.0f), 0.0f, {0, 0, 0}, {0, 0, 2, 1}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        float e[24];
        DeferredRenderSystem::BarLightElement(c.light, e);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(c.zColumn[i], e[8 + i], 1e-5f) << i;
        for (int i = 0; i < 3; ++i) EXPECT_EQ(c.light.start[i], e[12 + i]);
        EXPECT_EQ(c.length, e[15]);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(c.vector[i], e[16 + i], 1e-6f);
        EXPECT_EQ(c.light.radius, e[19]);
        EXPECT_EQ(0.5f, e[21]);
    }
}

TEST_F(DeferredVolumesTest, VolumesDrawInstancedBatches) {
    std::vector<SpotLight> spots(300, Spot(0.0f));
    std::vector<BarLight> bars(300, Bar({0, 0, 0}, {0, 0, 1}, 1.0f));
    testsupport::TraceCapture trace;
    struct Case {
        const char* name;
        std::function<void(xgl::gs::Context&)> draw;
        std::vector<std::string> expected;
    };
    // An empty mask texture is enough here, since the null backend's log is what gets compared.
    const xgl::gs::TextureBase mask;
    // Both kinds take 256 lights in one instanced draw. Bars go on with a second draw for the
    // other 300 - 256 = 44, while spots stop after the first and trace the number left out. Zero
    // and negative counts must draw nothing.
    const Case kCases[] = {
        {"300 spots", [&](xgl::gs::Context& c) { DeferredRenderSystem::DrawSpotLights(c, spots.data(), 300, mask); },
         {"DrawIndexedInstanced(18,256,0,0,0)"}},
        {"no spots", [&](xgl::gs::Context& c) { DeferredRenderSystem::DrawSpotLights(c, spots.data(), 0, mask); }, {}},
        {"300 bars", [&](xgl::gs::Context& c) { DeferredRenderSystem::DrawBarLights(c, bars.data(), 300); },
         {"DrawIndexedInstanced(35,256,0,0,0)", "DrawIndexedInstanced(35,44,0,0,0)"}},
        {"negative bars", [&](xgl::gs::Context& c) { DeferredRenderSystem::DrawBarLights(c, bars.data(), -3); }, {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, InstancedDrawsOf([&](xgl::gs::Context& ctx) {
                      DeferredRenderSystem::BeginLightAccumulation(ctx);
                      c.draw(ctx);
                      // Read before EndLightPass, while the pass's states still stand, and it
                      // holds for the cases without lights too. With front faces culled, the far
                      // side of a volume is drawn, which still covers its pixels when the camera
                      // is inside it.
                      EXPECT_EQ(gpu::CullMode::Front, ctx.State().rasterizer.CullMode);
                      DeferredRenderSystem::EndLightPass(ctx);
                  }));
    }
    EXPECT_TRUE(trace.Contains("44 spot lights beyond 256 are not drawn"));
}

}  // namespace
