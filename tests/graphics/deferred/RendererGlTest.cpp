// The renderer's repaired joins on the OpenGL backend: lines drawn by the
// draw utility show their points' colours, and the post combine of targets
// narrower or lower than 32 pixels reduces to one texel instead of dividing
// by a tile of zero.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "graphics/deferred/DeferredRenderSystem.h"
#include "graphics/deferred/DrawUtility.h"
#include "tests/graphics/deferred/DeferredTestSupport.h"

namespace renderer_gl_test {

namespace gpu = pal::gpu;
using deferredtest::FloatToHalf;
using deferredtest::HalfToFloat;
using tpk::mt::Matrix;
using xgl::ren::DeferredRenderSystem;
using xgl::ren::DrawUtility;
using xgl::ren::LinePoint;

// Runs the renderer on an offscreen OpenGL device and judges it by the pixels it hands back. The
// fixture starts the device, then makes the render system and the draw utility; teardown undoes
// this in reverse. Uploads and immediate draws go through the render thread, while camera, mode
// and combine calls are made from the test's own thread. Each test picks inputs whose result can
// be worked out by hand, then compares single pixels or whole images with it.
class RendererGlTest : public deferredtest::DeviceOn {
protected:
    void SetUp() override {
        if (!Start("gl-offscreen")) GTEST_SKIP() << "EGL cannot start an OpenGL 4.5 core context on this machine";
        ASSERT_TRUE(DeferredRenderSystem::Utility::Create());
        ASSERT_TRUE(DrawUtility::Create());
    }
    void TearDown() override {
        // GoogleTest calls TearDown even after a skip in SetUp, when neither system was created,
        // so there is nothing to release.
        if (IsSkipped()) return;
        // The draw utility holds a reference to the render system it was made against, so it goes
        // first and the device last.
        DrawUtility::Release();
        DeferredRenderSystem::Release();
        DeviceOn::TearDown();
    }
};

LinePoint Point(float x, float y, const float (&color)[4]) {
    LinePoint p;
    // Zeroing first gives every field not set below, z among them, a known value.
    std::memset(&p, 0, sizeof(p));
    p.position[0] = x;
    p.position[1] = y;
    std::memcpy(p.color, color, sizeof(p.color));
    p.halfWidth = 0.15f;
    return p;
}

TEST_F(RendererGlTest, LineSegmentsAndStripsShowTheirPointsColours) {
    constexpr uint32_t kSize = 32;
    xgl::gs::Texture target;
    ASSERT_TRUE(MakeTarget(target, kSize, kSize, gpu::Format::R8G8B8A8_Unorm));
    // Camera at z = 5 looking down -z; x and y from -2 to 2 fill the picture.
    Matrix view = tpk::mt::kIdentityMatrix;
    view.m[3][2] = -5.0f;
    Matrix projection;
    // The half angle has tangent 0.4, so at distance 5 the view reaches 5 x 0.4 = 2 units each
    // way, and aspect 1 makes x match y.
    Matrix::PerspectiveFovRH(projection, 2.0f * std::atan(0.4f), 1.0f, 0.5f, 100.0f);
    DeferredRenderSystem::SetCameraCommand(view, projection);
    // Fog or fade would mix other colours into the lines and upset the channel checks below.
    DeferredRenderSystem::SetModeFlag(DeferredRenderSystem::kModeFog | DeferredRenderSystem::kModeFade, false);
    DrawUtility::SetStates(0, 0, 0);
    const float red[4] = {1, 0, 0, 1}, green[4] = {0, 1, 0, 1};
    // A red segment across the upper half, a green strip across the lower.
    const LinePoint segment[2] = {Point(-2, 1, red), Point(2, 1, red)};
    const LinePoint strip[3] = {Point(-2, -1, green), Point(0, -1, green), Point(2, -1, green)};
    // Line effects multiply by their texture: a white one.
    xgl::gs::Texture white;
    gpu::Texture2DDesc whiteDesc;
    whiteDesc.Width = whiteDesc.Height = 1;
    whiteDesc.MipLevels = whiteDesc.ArraySize = 1;
    whiteDesc.Format = gpu::Format::R8G8B8A8_Unorm;
    whiteDesc.BindFlags = gpu::kBindShaderResource;
    ASSERT_TRUE(white.Create(whiteDesc));
    xgl::gs::SamplerState sampler;
    ASSERT_TRUE(sampler.CreateFromDesc(Dev(), xgl::gs::SamplerStateDesc{}));
    OnRenderThread([&](xgl::gs::Context& context) {
        const uint32_t texel = 0xFFFFFFFFu;
        context.Immediate()->UpdateSubresource(white.Resource()->resource.Get(), 0, nullptr, &texel, 4, 0);
        DrawUtility::SetColorTexture(context, sampler, white);
    });
    const float clear[4] = {0, 0, 0, 0};
    const std::vector<uint8_t> picture = DrawInto(target, kSize, clear, [&](xgl::gs::Context& context) {
        DrawUtility::DrawLineSegments(context, tpk::mt::kIdentityMatrix, segment, 2, false);
        DrawUtility::DrawLineStrip(context, tpk::mt::kIdentityMatrix, strip, 3, false);
    });
    // Pixels are four bytes each in tightly packed rows: (16, 8) starts at byte (8 x 32 + 16) x 4
    // = 1088. The pointers look into picture, which must outlive them.
    auto at = [&](uint32_t x, uint32_t y) { return &picture[(static_cast<size_t>(y) * kSize + x) * 4]; };
    // y = 1 lands a quarter down the picture, y = -1 three quarters down.
    const uint8_t* upper = at(kSize / 2, kSize / 4);
    const uint8_t* lower = at(kSize / 2, 3 * kSize / 4);
    // Loose bounds tell red from green without pinning the exact shade.
    EXPECT_GT(upper[0], 200) << "segment red";
    EXPECT_LT(upper[1], 40);
    EXPECT_GT(lower[1], 200) << "strip green";
    EXPECT_LT(lower[0], 40);
    const uint8_t* between = at(kSize / 2, kSize / 2);
    // Row 16 lies midway between the lines at rows 8 and 24, so it must still hold the clear
    // colour. The bytes add as ints and cannot wrap round to zero.
    EXPECT_EQ(between[0] + between[1] + between[2], 0);
    target.Release();
    white.Release();
}

TEST_F(RendererGlTest, PostCombineOfNarrowTargetsIsTheSceneTimesTheTone) {
    struct Case {
        const char* name;
        uint32_t width, height;
    };
    // By whole division 16 / 32 is 0 while 720 / 32 is 22, so the first case is short in width
    // alone; the other two are short both ways.
    const Case kCases[] = {{"16 x 720", 16, 720}, {"31 x 31", 31, 31}, {"1 x 1", 1, 1}};
    auto tone = std::make_unique<xgl::gs::StructuredBuffer>();
    ASSERT_TRUE(tone->CreateToneBuffer());  // 0.5
    xgl::ren::PostCombineParams params{};
    // A bare pointer: the buffer has to outlive every combine that reads these params, hence its
    // place outside the loop.
    params.toneBuffer = tone.get();
    // Bloom weighted out and the tone held: the combine is scene x 0.5.
    params.border0 = params.border1 = 0.1f;
    params.fade0 = params.fade1 = 0.1f;
    params.maximum0 = params.maximum1 = 10.0f;
    // The target equals the buffer's 0.5, and a lerp of 0 takes no step towards it, so one case
    // cannot alter the tone the next one reads.
    params.toneTarget = 0.5f;
    params.toneLerp = 0.0f;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        DeferredRenderSystem::Resize(static_cast<int32_t>(c.width), static_cast<int32_t>(c.height));
        xgl::gs::Texture color, destination;
        ASSERT_TRUE(MakeTarget(color, c.width, c.height));
        ASSERT_TRUE(MakeTarget(destination, c.width, c.height));
        std::vector<uint16_t> scene(static_cast<size_t>(c.width) * c.height * 4);
        // The cycle of five runs over four channels, so neighbouring texels differ: the first is
        // 0, 0.25, 0.5, 0.75 and the second 1, 0, 0.25, 0.5. A shifted or swapped read shows up,
        // and half floats hold all five values exactly.
        for (size_t i = 0; i < scene.size(); ++i) scene[i] = FloatToHalf(static_cast<float>(i % 5) * 0.25f);
        OnRenderThread([&](xgl::gs::Context& ctx) {
            // A row is width x 8 bytes: four channels of two bytes.
            ctx.Immediate()->UpdateSubresource(color.Resource()->resource.Get(), 0, nullptr, scene.data(),
                                               c.width * 8, 0);
        });
        DeferredRenderSystem::SetOutputTargets(color, xgl::gs::TextureBase());
        DeferredRenderSystem::PostCombine(destination, params);
        Dev().WaitIdle();
        std::vector<float> out;
        OnRenderThread([&](xgl::gs::Context& ctx) { out = ReadHalfRgba(ctx, destination, c.width, c.height); });
        // Checked first, since the loop indexes scene by the size of out.
        ASSERT_EQ(out.size(), scene.size());
        for (size_t i = 0; i < out.size(); ++i) {
            // Alpha comes out as 1 whatever the scene held. In the first texel, channel 1 goes
            // from 0.25 to 0.125, while channel 3 goes from 0.75 to 1.
            const float expected = i % 4 == 3 ? 1.0f : HalfToFloat(scene[i]) * 0.5f;
            ASSERT_NEAR(expected, out[i], 2e-3f) << "texel " << i / 4 << " channel " << i % 4;
        }
        // Empty targets replace this case's textures before they are released, and the wait lets
        // that change finish first.
        DeferredRenderSystem::SetOutputTargets(xgl::gs::TextureBase(), xgl::gs::TextureBase());
        Dev().WaitIdle();
        color.Release();
        destination.Release();
    }
}

}  // namespace renderer_gl_test
