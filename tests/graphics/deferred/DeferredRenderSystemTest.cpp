// The deferred render system on the null backend: the "xgl_system" image and
// the commands that change it, resizing, the point-light limit, the passes'
// targets and the post-combine chain's sizes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "graphics/deferred/DeferredRenderSystem.h"
#include "graphics/deferred/DeferredShaders.h"
#include "tests/graphics/deferred/DeferredTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {

namespace gpu = pal::gpu;
using tpk::mt::Matrix;
using tpk::mt::Vector;
using xgl::ren::DeferredRenderSystem;

// Shared helpers for the tests below, which follow one pattern: issue commands, call
// Dev().WaitIdle() so they have run, then compare the renderer's own state, the published constant
// buffer or the null backend's call log with expected values. The renderer's state is static, so a
// test that binds its own local textures or changes the path puts the defaults back and waits
// again before those textures are destroyed.
class DeferredRenderSystemTest : public deferredtest::RenderSystemOnNull {
protected:
    // Returns a reference into the live state, so what is read through it changes with later
    // commands. Published() returns a copy, which has to be fetched again after a change.
    static const xgl::ren::SystemConstants& Image() { return R().systemConstants; }
    // The shared "xgl_system" buffer's shadow, as shaders will receive it.
    static xgl::ren::SystemConstants Published() {
        xgl::ren::SystemConstants s;
        // Copies sizeof(s) bytes from offset 0, so the struct's layout must match the shared block
        // byte for byte.
        R().share.ConstantBufferAt(R().systemBlockIndex)->Read(0, &s, sizeof(s));
        return s;
    }
    // The lighting's view: a 100x40 colour target seen from the origin down
    // -z, on the path given; EndLighting puts back the full path, no point
    // lights and no targets.
    static void BeginLighting(xgl::gs::Texture& color, DeferredRenderSystem::RenderPath path,
                              Matrix* projectionOut = nullptr) {
        // ASSERT_TRUE leaves the function with a plain return and so needs a void helper; the
        // projection therefore comes out through a pointer, not as a result.
        ASSERT_TRUE(MakeTarget(color, 100, 40));
        DeferredRenderSystem::SetOutputTargets(color, color);
        Matrix projection;
        // The aspect ratio 2.5 is that of the 100x40 target; the near and far distances are 0.5
        // and 1000.
        Matrix::PerspectiveFovRH(projection, 1.0f, 2.5f, 0.5f, 1000.0f);
        // There is no wait in this helper, so callers run Dev().WaitIdle() themselves, after
        // adding any point lights, before they light a frame or read state.
        DeferredRenderSystem::SetCameraCommand(tpk::mt::kIdentityMatrix, projection);
        DeferredRenderSystem::SetPath(path);
        if (projectionOut) *projectionOut = projection;
    }
    // The wait comes last, so that the commands dropping the targets have run before the caller's
    // local colour texture goes out of scope.
    static void EndLighting() {
        DeferredRenderSystem::SetPath(DeferredRenderSystem::RenderPath::Full);
        DeferredRenderSystem::ClearPointLights();
        DeferredRenderSystem::SetOutputTargets(xgl::gs::TextureBase(), xgl::gs::TextureBase());
        Dev().WaitIdle();
    }
};

TEST_F(DeferredRenderSystemTest, CreateWritesTheImageDefaultsAndDeclaresTheSharedNames) {
    const auto& s = Image();
    EXPECT_EQ(3, R().modeFlags);
    EXPECT_EQ(1, DeferredRenderSystem::ShadowOption());
    // In a flat array of 16 the diagonal sits at 0, 5, 10 and 15, the multiples of 5, so the inner
    // loop tests for the identity matrix.
    for (const float* m : {s.view, s.viewInverse, s.projection, s.viewProjection, s.viewProjectionInverse})
        for (int i = 0; i < 16; ++i) EXPECT_EQ(i % 5 == 0 ? 1.0f : 0.0f, m[i]);
    EXPECT_EQ(-1.0f, s.lights[0].vector[2]);
    EXPECT_EQ(1.0f, s.lights[0].specularColor[1]);
    EXPECT_EQ(0.0f, s.lights[1].color[0]);
    EXPECT_EQ(0.2f, s.ambientColor[2]);
    EXPECT_EQ(0.5f, s.fogColor[3]);
    EXPECT_GE(R().systemBlockIndex, 0);
    // Published() relies on this size, since it reads a whole SystemConstants from the block.
    EXPECT_EQ(576u, R().share.ConstantBufferAt(R().systemBlockIndex)->ByteSize());
    // The two transform blocks are declared by name at creation but have no kind yet.
    EXPECT_EQ(xgl::ren::kKindNone, R().share.FindConstantBuffer("xgl_transform")->kind);
    EXPECT_EQ(xgl::ren::kKindNone, R().share.FindConstantBuffer("xgl_skinning_transform")->kind);
    EXPECT_TRUE(R().share.FindTexture("g_xgl_view_z_texture"));
    EXPECT_EQ(640, R().backBufferWidth);
    // The post chain starts at half the back buffer: 640x360 gives 320x180.
    EXPECT_EQ(320u, R().postTextures[3].Width());
    EXPECT_EQ(180u, R().postTextures[3].Height());
    for (const auto& shader : R().lightingShaders) EXPECT_NE(nullptr, shader.Native());
    EXPECT_NE(nullptr, R().binningShader.Native());
    EXPECT_NE(nullptr, R().postCombineShader.Native());
}

// An explicit low or high wins over the renderer's name. Null, empty or any other quality falls
// through to the name, and a missing name means the full path.
TEST_F(DeferredRenderSystemTest, TheQualitySettingAndTheRenderersNameChooseThePath) {
    using Path = DeferredRenderSystem::RenderPath;
    struct Case {
        const char* name;
        const char* quality;
        const char* renderer;
        Path path;
        bool traced;
    };
    // The software names count only at the start of the string: "llvmpipe (LLVM ..." matches, "not
    // llvmpipe" does not. The last row shows that an unknown quality is traced and then treated as
    // if it were unset.
    const Case kCases[] = {
        {"asked low on a hardware renderer", "low", "Mesa Intel(R) UHD Graphics 620", Path::Software, false},
        {"asked high on the software renderer", "high", "llvmpipe (LLVM 15.0.6, 256 bits)", Path::Full, false},
        {"unset on the software renderer", nullptr, "llvmpipe (LLVM 15.0.6, 256 bits)", Path::Software, false},
        {"empty on the older software renderer", "", "softpipe", Path::Software, false},
        {"unset on a hardware renderer", nullptr, "AMD Radeon RX 580", Path::Full, false},
        {"a name that only holds the word", nullptr, "not llvmpipe", Path::Full, false},
        {"no device name", nullptr, nullptr, Path::Full, false},
        {"another value: the renderer decides", "medium", "llvmpipe", Path::Software, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        testsupport::TraceCapture trace;
        EXPECT_EQ(DeferredRenderSystem::ChoosePath(c.quality, c.renderer), c.path);
        // Checked on all rows, so the message has to be absent wherever the quality is low, high,
        // empty or null.
        EXPECT_EQ(trace.Contains("VEXARA_QUALITY=medium is neither low nor high"), c.traced);
    }
}

TEST_F(DeferredRenderSystemTest, TheSoftwarePathDrawsOneHalfSizeCascadeHalfSizeViewsAndNoAnisotropy) {
    using Path = DeferredRenderSystem::RenderPath;
    // The null device names no renderer: the full path.
    ASSERT_EQ(DeferredRenderSystem::Path(), Path::Full);
    // Makes the shadow map before the path changes, so that the loop can see it remade at 1024 and
    // then at 2048.
    DeferredRenderSystem::CreateShadowDepth();
    struct Case {
        Path path;
        uint32_t cascades, mapSize;
        float viewScale;
        uint32_t anisotropy;
    };
    // Software comes first and full last, so both rows are real changes from the path before, and
    // the test ends on the path it began with.
    const Case kCases[] = {{Path::Software, 1, 1024, DeferredRenderSystem::kSoftwareViewScale, 1}, {Path::Full, 2, 2048, 1.0f, 16}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(static_cast<int>(c.path));
        DeferredRenderSystem::SetPath(c.path);
        EXPECT_EQ(DeferredRenderSystem::Path(), c.path);
        EXPECT_EQ(DeferredRenderSystem::ShadowCascades(), c.cascades);
        EXPECT_EQ(DeferredRenderSystem::ShadowMapSize(), c.mapSize);
        EXPECT_EQ(R().shadowDepth.Width(), c.mapSize) << "the shadow map is made again at the path's size";
        EXPECT_EQ(DeferredRenderSystem::ViewScale(), c.viewScale);
        EXPECT_EQ(Dev().GetAnisotropy(), c.anisotropy);
    }
    // Once taken, the software path's fragment passes stay made; the
    // lighting's pixel shaders wait for the frames that light with them.
    EXPECT_NE(R().fullScreenVertexShader.Native(), nullptr);
    EXPECT_NE(R().postCombinePixelShader.Native(), nullptr);
    // No frame has been lit in this test, so taking the software path alone must leave these
    // shaders unmade.
    for (const auto& set : R().lightingPixelShaders)
        for (const auto& shader : set) EXPECT_EQ(shader.Native(), nullptr);
    // A view scale outside a quarter to one is refused with a trace.
    testsupport::TraceCapture trace;
    DeferredRenderSystem::SetViewScale(0.75f);
    EXPECT_EQ(DeferredRenderSystem::ViewScale(), 0.75f);
    // A refused value does not keep the 0.75 set just before: the scale goes to 1, which is also
    // the full path's own scale.
    DeferredRenderSystem::SetViewScale(0.1f);
    EXPECT_EQ(DeferredRenderSystem::ViewScale(), 1.0f);
    EXPECT_TRUE(trace.Contains("SetViewScale: 0.1 is outside 0.25 to 1"));
    DeferredRenderSystem::SetViewScale(1.0f);
}

// VEXARA_VIEW_SCALE sets the view scale at start-up; a value outside a
// quarter to one, or no number, is traced and the path's own scale stays.
TEST_F(DeferredRenderSystemTest, TheViewScaleSettingTakesAQuarterToOne) {
    struct Case {
        const char* value;
        float scale;
        bool traced;
    };
    // Both ends of the range are accepted. "0.5x" starts with a valid number but is refused for
    // its trailing letter, so the whole text has to parse.
    const Case kCases[] = {{"0.3", 0.3f, false}, {"0.25", 0.25f, false}, {"0.1", 1.0f, true},
                           {"1.5", 1.0f, true},  {"half", 1.0f, true},   {"0.5x", 1.0f, true},
                           {"1", 1.0f, false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.value);
        // The variable has to be set before Create(), which is where the setting is read; the
        // guard is scoped to the row, so one value does not reach the next.
        testsupport::ScopedEnv scale("VEXARA_VIEW_SCALE", c.value);
        testsupport::TraceCapture trace;
        ASSERT_TRUE(DeferredRenderSystem::Utility::Create());
        Dev().WaitIdle();
        // The fallback of 1 in the refused rows is the full path's scale, so the path is checked
        // first.
        EXPECT_EQ(DeferredRenderSystem::Path(), DeferredRenderSystem::RenderPath::Full);
        EXPECT_FLOAT_EQ(DeferredRenderSystem::ViewScale(), c.scale);
        // For "1" the accepted scale and the fallback are equal, so only the missing trace shows
        // that the value was taken.
        EXPECT_EQ(trace.Contains("VEXARA_VIEW_SCALE=" + std::string(c.value) + " is no number from 0.25 to 1"), c.traced);
    }
}

// The measuring aid's list of passes: names in any order, empty items
// skipped, an unknown name traced and left out.
TEST_F(DeferredRenderSystemTest, TheSkippedPassesAreParsedFromTheirNames) {
    struct Case {
        const char* list;
        uint32_t passes;
        const char* trace;
    };
    // Names must match whole: "light" is not taken as short for "lighting", and the valid "post"
    // after it still counts. Leading, doubled and trailing commas add nothing and are not errors.
    const Case kCases[] = {
        {nullptr, 0u, nullptr},
        {"", 0u, nullptr},
        {"lighting", DeferredRenderSystem::kSkipLighting, nullptr},
        {"post,shadow", DeferredRenderSystem::kSkipPost | DeferredRenderSystem::kSkipShadow, nullptr},
        {",opaque,,translucent,points,", DeferredRenderSystem::kSkipOpaque | DeferredRenderSystem::kSkipTranslucent |
                                             DeferredRenderSystem::kSkipPointLights, nullptr},
        {"light,post", DeferredRenderSystem::kSkipPost, "names no pass \"light\""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.list ? c.list : "(unset)");
        testsupport::TraceCapture trace;
        EXPECT_EQ(DeferredRenderSystem::ParseSkippedPasses(c.list), c.passes);
        // Rows without an expected message do not check that the trace is silent.
        if (c.trace) {
            EXPECT_TRUE(trace.Contains(c.trace));
        }
    }
}

TEST_F(DeferredRenderSystemTest, FogFollowsItsRangeAndTheFogBit) {
    // The range is 110 - 10 = 100, so the factor is 1 / 100 = 0.01 and the offset is -10 / 100 =
    // -0.1. Distance * 0.01 - 0.1 is then 0 at 10 and 1 at 110.
    DeferredRenderSystem::SetFog(10.0f, 110.0f, {0.25f, 0.5f, 0.75f, 0.8f});
    Dev().WaitIdle();
    EXPECT_FLOAT_EQ(0.01f, R().fogMul);
    EXPECT_FLOAT_EQ(-0.1f, R().fogAdd);
    auto s = Published();
    EXPECT_FLOAT_EQ(0.01f, s.fogMul);
    EXPECT_FLOAT_EQ(-0.1f, s.fogAdd);
    EXPECT_EQ(0.8f, s.fogColor[3]);

    // Clearing the bit zeroes what shaders receive, colour included, while the renderer keeps the
    // real factors on its own side.
    DeferredRenderSystem::SetModeFlag(DeferredRenderSystem::kModeFog, false);
    Dev().WaitIdle();
    // Fetched again because s is a copy made before the flag changed.
    s = Published();
    EXPECT_EQ(0.0f, s.fogMul);
    EXPECT_EQ(0.0f, s.fogAdd);
    for (float c : s.fogColor) EXPECT_EQ(0.0f, c);
    EXPECT_EQ(0.01f, R().fogMul);  // kept for when fog is turned on again
}

TEST_F(DeferredRenderSystemTest, AnEmptyFogRangeIsRefusedInsteadOfDividingByZero) {
    testsupport::TraceCapture trace;
    // A valid range goes first, so there are known factors to find unchanged after the refusal.
    // Had 50 to 50 been accepted, the factor would have been 1 / 0.
    DeferredRenderSystem::SetFog(10.0f, 110.0f, {1, 1, 1, 1});
    DeferredRenderSystem::SetFog(50.0f, 50.0f, {1, 1, 1, 1});
    Dev().WaitIdle();
    EXPECT_FLOAT_EQ(0.01f, R().fogMul);
    EXPECT_TRUE(std::isfinite(Published().fogAdd));
    EXPECT_TRUE(trace.Contains("empty range"));
}

TEST_F(DeferredRenderSystemTest, EndFrameAdvancesTimeByExactlyOneSixtieth) {
    float expected = 0.0f;
    for (int frame = 0; frame < 3; ++frame) {
        DeferredRenderSystem::EndFrame();
        Dev().WaitIdle();
        // Adds the same float step in the same order as the frames do, so the rounding is the same
        // and exact equality can be asked for; 3 * step might differ in the last bit.
        expected += 0.016666668f;
        EXPECT_EQ(expected, Image().time) << "frame " << frame;
    }
    EXPECT_EQ(DeferredRenderSystem::kPassNone, R().currentPass);
}

TEST_F(DeferredRenderSystemTest, CameraFillsTheMatricesAndFadesOverTheLastFiftyUnits) {
    Matrix view = tpk::mt::kIdentityMatrix;
    // Row 3 of the matrix holds the translation, here (1, 0, -5) with no rotation, which puts the
    // camera at (-1, 0, 5).
    view.m[3][0] = 1.0f;
    view.m[3][2] = -5.0f;
    Matrix projection;
    Matrix::PerspectiveFovRH(projection, 1.0f, 16.0f / 9.0f, 0.5f, 1000.0f);
    DeferredRenderSystem::SetCameraCommand(view, projection);
    Dev().WaitIdle();
    // Float inversion of the projection leaves the far distance a little off.
    EXPECT_NEAR(1000.0f, DeferredRenderSystem::FarDistance(projection), 0.5f);
    // The fade covers 950 to 1000, the last 50 units before the far distance: the factor is 1 / 50
    // = 0.02 and the offset -950 / 50 = -19, giving 0 at 950 and 1 at 1000. The offset has the
    // wider tolerance because it carries the error of the recovered far distance.
    EXPECT_NEAR(1.0f / 50.0f, R().fadeMul, 1e-6f);
    EXPECT_NEAR(-19.0f, R().fadeAdd, 1e-2f);
    const auto s = Published();
    EXPECT_EQ(R().fadeMul, s.fadeMul);
    // Stored transposed: the translation sits in the fourth column.
    EXPECT_EQ(1.0f, s.view[3]);
    EXPECT_EQ(-5.0f, s.view[11]);
    // The inverse view's translation is the camera position.
    EXPECT_NEAR(-1.0f, s.viewInverse[3], 1e-6f);
    EXPECT_NEAR(5.0f, s.viewInverse[11], 1e-6f);
    // Transposing moves m[2][3] to row 3, column 2, which is flat index 3 * 4 + 2 = 14; m[3][2]
    // goes to 2 * 4 + 3 = 11.
    EXPECT_EQ(projection.m[2][3], s.projection[14]);
    EXPECT_EQ(projection.m[3][2], s.projection[11]);

    DeferredRenderSystem::SetModeFlag(DeferredRenderSystem::kModeFade, false);
    Dev().WaitIdle();
    EXPECT_EQ(0.0f, Published().fadeMul);
    EXPECT_EQ(0.0f, Published().fadeAdd);
}

TEST_F(DeferredRenderSystemTest, DirectionalLightsAreNormalisedAndAZeroDirectionIsKept) {
    // (0, 3, 4) has length 5, so it is stored as (0, 0.6, 0.8). The colours are stored as given,
    // not normalised.
    DeferredRenderSystem::SetDirectionalLight(1, {0, 3, 4, 0}, {1, 0.5f, 0.25f, 0}, {0.1f, 0.2f, 0.3f, 0});
    // A zero vector has no length to divide by; it must arrive as zeros, not as NaN.
    DeferredRenderSystem::SetDirectionalLight(2, {0, 0, 0, 0}, {1, 1, 1, 0}, {1, 1, 1, 0});
    DeferredRenderSystem::SetAmbient({0.3f, 0.4f, 0.5f, 0});
    Dev().WaitIdle();
    const auto s = Published();
    EXPECT_FLOAT_EQ(0.6f, s.lights[1].vector[1]);
    EXPECT_FLOAT_EQ(0.8f, s.lights[1].vector[2]);
    EXPECT_EQ(0.25f, s.lights[1].color[2]);
    EXPECT_EQ(0.3f, s.lights[1].specularColor[2]);
    for (float v : s.lights[2].vector) EXPECT_EQ(0.0f, v);
    EXPECT_EQ(0.4f, s.ambientColor[1]);
}

TEST_F(DeferredRenderSystemTest, ResizeRemakesTheHalfSizeChainAndViewDepthOnlyWhenTheSizeChanges) {
    struct Case {
        const char* name;
        int32_t width, height;
        size_t creations;
    };
    // The rows run in order and each starts from the size the one before left, so the last changes
    // the width alone, 640x200 to 320x200. The five creations cover the half-size chain and the
    // view-depth texture together.
    const Case kCases[] = {
        {"same size", 640, 360, 0},
        {"new height", 640, 200, 5},
        {"new width", 320, 200, 5},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Null().ClearCallLog();
        // Taken before the resize and used only to compare addresses afterwards.
        const auto* viewZ = R().viewZTexture.Resource().Get();
        DeferredRenderSystem::Resize(c.width, c.height);
        Dev().WaitIdle();
        EXPECT_EQ(c.creations, Calls({"CreateTexture2D"}).size());
        // The chain has half the width, rounded down, while the view-depth texture keeps the full
        // size.
        EXPECT_EQ(static_cast<uint32_t>(c.width / 2), R().postTextures[0].Width());
        EXPECT_EQ(static_cast<uint32_t>(c.height), R().viewZTexture.Height());
        if (c.creations == 0) continue;
        EXPECT_NE(viewZ, R().viewZTexture.Resource().Get());
        // The new view-depth texture is what materials see.
        const auto* slot = R().share.FindTexture("g_xgl_view_z_texture")->textures.Get();
        EXPECT_EQ(R().viewZTexture.Resource().Get(), slot->slots[0].Resource().Get());
    }
}

TEST_F(DeferredRenderSystemTest, ThePointLightAfterTheLimitIsDroppedWithATrace) {
    testsupport::TraceCapture trace;
    // Fills the list exactly to its limit, with the index as x so that a light can be recognised
    // later. The light that reaches the limit still fits and must not be traced.
    for (uint32_t i = 0; i < DeferredRenderSystem::kMaxPointLights; ++i)
        DeferredRenderSystem::internal_imdAddPointLight({float(i), 0, 0, 1}, 2.0f, {1, 1, 1, 0}, 0.5f);
    EXPECT_FALSE(trace.Contains("point_light max"));
    // This light differs from the last accepted one in position and radius, so if it had
    // overwritten entry 2047 the checks below would find x = 0 and an inverse radius of 0.25
    // instead of 2047 and 1 / 2 = 0.5.
    DeferredRenderSystem::internal_imdAddPointLight({0, 0, 0, 1}, 4.0f, {1, 1, 1, 0}, 0.5f);
    // Read with no wait in between: the test expects an added light to be in the list as soon as
    // the call returns.
    EXPECT_EQ(2048u, R().pointLights.Count());
    EXPECT_TRUE(trace.Contains("DeferredRenderSystem::internal_imdAddPointLight( point_light max 2048 )"));
    const auto& last = R().pointLights[2047];
    EXPECT_EQ(2047.0f, last.position[0]);
    EXPECT_EQ(0.5f, last.invRadius);
    EXPECT_EQ(0.5f, last.smooth);
    DeferredRenderSystem::ClearPointLights();
    EXPECT_EQ(0u, R().pointLights.Count());
}

TEST_F(DeferredRenderSystemTest, PassesBindTheirTargetsAndSetThePass) {
    xgl::gs::Texture color, depth, g[6];
    ASSERT_TRUE(MakeTarget(color, 64, 32));
    ASSERT_TRUE(MakeTarget(depth, 64, 32, gpu::Format::R32_Float));
    for (auto& t : g) ASSERT_TRUE(MakeTarget(t, 64, 32));
    const xgl::gs::TextureBase* const gb[6] = {&g[0], &g[1], &g[2], &g[3], &g[4], &g[5]};
    DeferredRenderSystem::SetOutputTargets(color, depth);
    DeferredRenderSystem::SetGBufferTargets(gb);
    Dev().WaitIdle();
    EXPECT_EQ(color.Resource().Get(), R().colorTarget.Resource().Get());
    EXPECT_EQ(g[5].Resource().Get(), R().gBuffer[5].Resource().Get());
    struct Case {
        const char* name;
        // A plain function pointer, which a lambda without captures converts to; the colour pass
        // needs one because BeginColorPass takes a second argument.
        void (*begin)(xgl::gs::Context&);
        int32_t pass;
        const char* targets;
    };
    // The G-buffer text stops after the comma because a depth target's address follows, which
    // differs from run to run; the other rows bind no depth. "End light" comes after the pass it
    // ends.
    const Case kCases[] = {
        {"gbuffer", &DeferredRenderSystem::BeginGBufferPass, 2, "OMSetRenderTargets(6,"},
        {"light accumulation", &DeferredRenderSystem::BeginLightAccumulation, 3, "OMSetRenderTargets(2,(nil))"},
        {"end light", &DeferredRenderSystem::EndLightPass, 0, "OMSetRenderTargets(0,(nil))"},
        {"colour", [](xgl::gs::Context& c) { DeferredRenderSystem::BeginColorPass(c, false); }, 5,
         "OMSetRenderTargets(1,(nil))"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Null().ClearCallLog();
        OnRenderThread([&](xgl::gs::Context& ctx) {
            c.begin(ctx);
            // Ending the light pass binds no targets, so there is no target size for the viewport
            // to follow.
            if (c.pass != 0) {
                EXPECT_EQ(64.0f, ctx.Viewport().Width);
            }
        });
        EXPECT_EQ(c.pass, R().currentPass);
        const auto calls = Calls({"OMSetRenderTargets"});
        ASSERT_EQ(1u, calls.size());
        // rfind with position 0 can match only at the start, so this asks whether the call begins
        // with the expected text.
        EXPECT_EQ(0u, calls[0].rfind(c.targets, 0)) << calls[0];
    }
    OnRenderThread([&](xgl::gs::Context& ctx) {
        DeferredRenderSystem::BeginLightAccumulation(ctx);
        // A reference into the live state: the checks on it have to come before EndLightPass(),
        // which changes the same blend entry.
        const auto& b = ctx.State().blend.RenderTarget[0];
        EXPECT_EQ(1u, b.BlendEnable);
        // A destination factor of One keeps the colour already there, so lights add up, while Zero
        // for alpha drops the old alpha.
        EXPECT_EQ(gpu::Blend::One, b.DestBlend);
        EXPECT_EQ(gpu::Blend::Zero, b.DestBlendAlpha);
        DeferredRenderSystem::EndLightPass(ctx);
        EXPECT_EQ(0u, ctx.State().blend.RenderTarget[0].BlendEnable);
    });
    DeferredRenderSystem::SetOutputTargets(xgl::gs::TextureBase(), xgl::gs::TextureBase());
    const xgl::gs::TextureBase empty;
    // The targets are cleared with six pointers to an empty texture, not with null pointers, and
    // the wait below lets that happen before the local textures are destroyed.
    const xgl::gs::TextureBase* const none[6] = {&empty, &empty, &empty, &empty, &empty, &empty};
    DeferredRenderSystem::SetGBufferTargets(none);
    Dev().WaitIdle();
}

TEST_F(DeferredRenderSystemTest, PostCombineOfFullHdRunsTheBloomSizesAndReducesToOneTexel) {
    // Makes the half-size chain 960x540, the size the bloom coordinates below are divided by.
    DeferredRenderSystem::Resize(1920, 1080);
    xgl::gs::Texture color, destination;
    ASSERT_TRUE(MakeTarget(color, 1920, 1080));
    ASSERT_TRUE(MakeTarget(destination, 1920, 1080, gpu::Format::R8G8B8A8_Unorm));
    auto tone = std::make_unique<xgl::gs::StructuredBuffer>();
    ASSERT_TRUE(tone->CreateToneBuffer());
    DeferredRenderSystem::SetOutputTargets(color, color);
    xgl::ren::PostCombineParams params{};
    // The parameters hold a raw pointer, so the tone buffer must outlive the commands that use it;
    // it is released at the end of the test, after the last wait.
    params.toneBuffer = tone.get();
    params.brightness0 = 0.5f;
    params.brightness1 = 0.25f;
    params.fade0 = params.fade1 = 0.5f;
    params.maximum0 = params.maximum1 = 4.0f;
    Dev().WaitIdle();
    Null().ClearCallLog();
    DeferredRenderSystem::PostCombine(destination, params);
    Dev().WaitIdle();
    // Group counts: three 2x2 downsamples to 240 x 135, its bloom, the 4x4
    // step to 60 x 33 and its bloom, the reductions 60 x 33 -> 8 x 5 -> 1 x 1,
    // the tone update and the combine of the full size.
    const std::vector<std::string> expected = {
        "Dispatch(60,34,1)", "Dispatch(30,17,1)", "Dispatch(15,9,1)", "Dispatch(15,9,1)", "Dispatch(15,9,1)",
        "Dispatch(15,9,1)",  "Dispatch(4,3,1)",   "Dispatch(4,3,1)",  "Dispatch(4,3,1)",  "Dispatch(4,3,1)",
        "Dispatch(1,1,1)",   "Dispatch(1,1,1)",   "Dispatch(1,1,1)",  "Dispatch(120,68,1)"};
    // The counts fit groups of 16x16 pixels, rounded up: 960x540 gives 60 and 33.75, so 34, and
    // 1920x1080 gives 120 and 67.5, so 68. The four (15,9,1) are the third downsample and three
    // bloom steps, and the four (4,3,1) are the 4x4 step and its three. Order matters in this
    // comparison.
    EXPECT_EQ(expected, Calls({"Dispatch"}));
    // The bloom samples stop half a texel inside the valid regions.
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(Null().ReadContents(R().postCombineBlock.Resource()->buffer.Get(), 0, &bytes));
    xgl::ren::PostCombineBloomBlock blooms[2];
    // The two bloom blocks lie at the start of the buffer, one after the other.
    std::memcpy(blooms, bytes.data(), sizeof(blooms));
    // The first bloom fills 240x135 of a 960x540 texture, so its last sample is at 240 - 0.5 =
    // 239.5 texels. uvMul goes half a texel the other way, 240.5; the second bloom, of 60x33,
    // follows the same pattern.
    EXPECT_FLOAT_EQ(239.5f / 960.0f, blooms[0].uvMax[0]);
    EXPECT_FLOAT_EQ(134.5f / 540.0f, blooms[0].uvMax[1]);
    EXPECT_FLOAT_EQ(240.5f / 960.0f, blooms[0].uvMul[0]);
    EXPECT_FLOAT_EQ(59.5f / 960.0f, blooms[1].uvMax[0]);
    EXPECT_FLOAT_EQ(33.5f / 540.0f, blooms[1].uvMul[1]);
    // The two brightness values differ, so this would catch them being swapped.
    EXPECT_EQ(0.25f, blooms[1].brightness);
    DeferredRenderSystem::SetOutputTargets(xgl::gs::TextureBase(), xgl::gs::TextureBase());
    Dev().WaitIdle();
    tone.reset();
}

TEST_F(DeferredRenderSystemTest, LightingBinsThenLightsInSixteenPixelTilesWithTheVariantAsked) {
    xgl::gs::Texture color;
    Matrix projection;
    BeginLighting(color, DeferredRenderSystem::RenderPath::Full, &projection);
    // The three lights lie ahead, around and behind the camera. Looking down -z, their depths run
    // from 15 to 25, from -7 to 3 and from -210 to -190.
    DeferredRenderSystem::internal_imdAddPointLight({0, 0, -20, 1}, 5.0f, {1, 1, 1, 0}, 0.0f);
    DeferredRenderSystem::internal_imdAddPointLight({0, 0, 2, 1}, 5.0f, {1, 1, 1, 0}, 0.0f);
    DeferredRenderSystem::internal_imdAddPointLight({0, 0, 200, 1}, 10.0f, {1, 1, 1, 0}, 0.0f);
    Dev().WaitIdle();
    struct Case {
        const char* name;
        uint8_t shadows, option, unfogged;
        int variant;
    };
    // Shadows need both the setting and a nonzero option to pick variant 1. Unfogged takes variant
    // 2 even with shadows on.
    const Case kCases[] = {{"plain", 0, 1, 0, 0}, {"shadowed", 1, 1, 0, 1}, {"option off", 1, 0, 0, 0},
                           {"unfogged", 1, 1, 1, 2}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        xgl::ren::LightingSettings settings;
        settings.shadowsEnabled = c.shadows;
        settings.unfogged = c.unfogged;
        Null().ClearCallLog();
        OnRenderThread([&](xgl::gs::Context& ctx) { DeferredRenderSystem::ComputeLighting(ctx, settings, c.option); });
        const auto calls = Calls({"Dispatch", "SetShader(5"});
        char binning[64], lighting[64];
        std::snprintf(binning, sizeof(binning), "SetShader(5,%p)",
                      static_cast<void*>(R().binningShader.Native()));
        std::snprintf(lighting, sizeof(lighting), "SetShader(5,%p)",
                      static_cast<void*>(R().lightingShaders[c.variant].Native()));
        // Binning must be dispatched before lighting, and each shader is unbound after its
        // dispatch. The lighting counts are the target in 16-pixel tiles, rounded up: 100 / 16 =
        // 6.25 gives 7 and 40 / 16 = 2.5 gives 3.
        const std::vector<std::string> expected = {binning, "Dispatch(1,128,1)", "SetShader(5,(nil))", lighting,
                                                   "Dispatch(7,3,1)", "SetShader(5,(nil))"};
        EXPECT_EQ(expected, calls);
    }
    // Slice-space depth ranges: the light ahead lies inside (0, 1); one just
    // behind the camera starts below slice 0, one far behind it at minus
    // infinity.
    const auto& far = R().pointLights[0];
    const float f = DeferredRenderSystem::FarDistance(projection);
    // The far end is the light's depth plus its radius, 20 + 5 = 25, and the near end 20 - 5 = 15.
    EXPECT_NEAR(DeferredRenderSystem::SliceDepth(25.0f, f), far.maxZ, 1e-4f);
    EXPECT_NEAR(DeferredRenderSystem::SliceDepth(15.0f, f), far.minZ, 1e-4f);
    EXPECT_GT(far.minZ, 0.0f);
    EXPECT_LT(far.minZ, far.maxZ);
    EXPECT_LT(R().pointLights[1].minZ, 0.0f);
    EXPECT_GT(R().pointLights[1].maxZ, 0.0f);
    // isinf accepts both signs, so the next check is what pins it to minus infinity.
    EXPECT_TRUE(std::isinf(R().pointLights[2].minZ));
    EXPECT_LT(R().pointLights[2].minZ, 0.0f);
    EndLighting();
}

// The software path makes each lighting pixel shader on the first frame that
// lights with it and keeps it: the variant the settings ask for, without or
// with the point lights, drawn by the full-screen triangle; variants no
// frame used stay unmade.
TEST_F(DeferredRenderSystemTest, TheSoftwarePathMakesEachLightingPixelShaderOnTheFrameThatFirstUsesIt) {
    xgl::gs::Texture color;
    BeginLighting(color, DeferredRenderSystem::RenderPath::Software);
    Dev().WaitIdle();
    struct Case {
        const char* name;
        uint8_t shadows, unfogged;
        bool pointLight;
        int points, variant;
    };
    // The six rows cover the six pairs of point-light set and variant once each, so every row
    // meets a shader that no earlier row has made.
    const Case kCases[] = {{"plain", 0, 0, false, 0, 0},          {"shadowed", 1, 0, false, 0, 1},
                           {"unfogged", 1, 1, false, 0, 2},       {"plain, a point light", 0, 0, true, 1, 0},
                           {"shadowed, a point light", 1, 0, true, 1, 1}, {"unfogged, a point light", 0, 1, true, 1, 2}};
    const auto made = [] {
        int n = 0;
        for (const auto& set : R().lightingPixelShaders)
            for (const auto& shader : set) n += shader.Native() != nullptr;
        return n;
    };
    int expectedMade = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Lights stay in the list from row to row, so it is emptied first; otherwise the set
        // without point lights could not be chosen reliably.
        DeferredRenderSystem::ClearPointLights();
        if (c.pointLight) DeferredRenderSystem::internal_imdAddPointLight({0, 0, -20, 1}, 5.0f, {1, 1, 1, 0}, 0.0f);
        Dev().WaitIdle();
        xgl::ren::LightingSettings settings;
        settings.shadowsEnabled = c.shadows;
        settings.unfogged = c.unfogged;
        EXPECT_EQ(R().lightingPixelShaders[c.points][c.variant].Native(), nullptr) << "made before its first frame";
        void* first = nullptr;
        // The first frame makes the shader and the second must bind the same one.
        for (int frame = 0; frame < 2; ++frame) {
            Null().ClearCallLog();
            OnRenderThread([&](xgl::gs::Context& ctx) { DeferredRenderSystem::ComputeLighting(ctx, settings, 1); });
            void* shader = R().lightingPixelShaders[c.points][c.variant].Native();
            ASSERT_NE(shader, nullptr);
            if (frame == 0) first = shader;
            EXPECT_EQ(shader, first) << "made again on a later frame";
            char bound[64];
            std::snprintf(bound, sizeof(bound), "SetShader(4,%p)", shader);
            // Stage 4 is the pixel shader here, bound, drawn with once and unbound; the three
            // vertices are the full-screen triangle.
            const std::vector<std::string> expected = {bound, "Draw(3,0)", "SetShader(4,(nil))"};
            EXPECT_EQ(expected, Calls({"SetShader(4", "Draw("}));
        }
        // The count goes up by exactly one per row, from 1 to 6, although two frames were lit.
        EXPECT_EQ(made(), ++expectedMade) << "another variant was made with it";
    }
    EndLighting();
}

// A lighting pixel shader that cannot be made leaves the view unlit: said
// once, not tried again every frame.
TEST_F(DeferredRenderSystemTest, ALightingPixelShaderThatCannotBeMadeIsSaidOnceAndNotTriedAgain) {
    xgl::gs::Texture color;
    BeginLighting(color, DeferredRenderSystem::RenderPath::Software);
    Dev().WaitIdle();
    testsupport::TraceCapture trace;
    // Armed after the wait, so that no shader made by the path change can use the failure up. Just
    // one creation fails: if a later frame tried again, it would succeed, and the checks for no
    // draw and a null shader would catch it.
    Null().FailNextCreate("CreateShader", 1);
    for (int frame = 0; frame < 3; ++frame) {
        Null().ClearCallLog();
        OnRenderThread(
            [&](xgl::gs::Context& ctx) { DeferredRenderSystem::ComputeLighting(ctx, xgl::ren::LightingSettings(), 1); });
        EXPECT_TRUE(Calls({"SetShader(4", "Draw("}).empty()) << "frame " << frame;
    }
    // Default settings with no point lights select set 0, variant 0, the shader whose creation
    // failed.
    EXPECT_EQ(R().lightingPixelShaders[0][0].Native(), nullptr);
    int said = 0;
    for (const std::string& line : trace.Lines())
        said += line.find("built-in pixel shader lighting (fragment pass without point lights) could not be created") !=
                std::string::npos;
    // Three frames were lit without the shader, so a message per frame would give 3.
    EXPECT_EQ(said, 1);
    EndLighting();
}

}  // namespace
