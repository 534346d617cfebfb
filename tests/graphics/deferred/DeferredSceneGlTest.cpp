// A whole deferred frame on the OpenGL backend: a sphere drawn through the
// draw utility's lit effect into the G-buffer, a spot light drawn as a
// volume into the light accumulation, a point light applied by the lighting
// pass, and the post combine. The read-back frame is checked where its
// light must and must not fall; with VEXARA_DEFERRED_SCENE_PPM set, it is
// also written to that path as a binary PPM for a person to look at.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "graphics/deferred/DeferredRenderSystem.h"
#include "graphics/deferred/DrawUtility.h"
#include "graphics/deferred/StaticMesh.h"
#include "tests/graphics/deferred/DeferredTestSupport.h"

namespace deferred_scene_gl_test {

namespace gpu = pal::gpu;
using deferredtest::HalfToFloat;
using tpk::mt::Matrix;
using tpk::mt::Vector;
using xgl::ren::DeferredRenderSystem;
using xgl::ren::DrawUtility;

constexpr uint32_t kSize = 96;

class DeferredSceneGlTest : public deferredtest::DeviceOn {
protected:
    void SetUp() override {
        if (!Start("gl-offscreen")) GTEST_SKIP() << "EGL cannot start an OpenGL 4.5 core context on this machine";
        ASSERT_TRUE(DeferredRenderSystem::Utility::Create());
        ASSERT_TRUE(DrawUtility::Create());
        ASSERT_TRUE(MakeTarget(m_color, kSize, kSize));
        for (auto& t : m_gBuffer) ASSERT_TRUE(MakeTarget(t, kSize, kSize));
        gpu::Texture2DDesc desc;
        desc.Width = desc.Height = kSize;
        desc.MipLevels = desc.ArraySize = 1;
        desc.Format = gpu::Format::R32_Typeless;
        desc.BindFlags = gpu::kBindDepthStencil | gpu::kBindShaderResource;
        gpu::ShaderResourceViewDesc shaderView;
        shaderView.Format = gpu::Format::R32_Float;
        shaderView.ViewDimension = gpu::SrvDimension::Texture2D;
        shaderView.Texture = {0, 1, 0, 1};
        gpu::DepthStencilViewDesc depthView;
        depthView.Format = gpu::Format::D32_Float;
        depthView.ViewDimension = gpu::DsvDimension::Texture2D;
        ASSERT_TRUE(m_depth.CreateDepthStencil(Dev(), desc, &shaderView, &depthView));
        gpu::Texture2DDesc maskDesc;
        maskDesc.Width = maskDesc.Height = 4;
        maskDesc.MipLevels = maskDesc.ArraySize = 1;
        maskDesc.Format = gpu::Format::R8G8B8A8_Unorm;
        maskDesc.BindFlags = gpu::kBindShaderResource;
        ASSERT_TRUE(m_mask.Create(maskDesc));
        ASSERT_TRUE(MakeTarget(m_destination, kSize, kSize));
        ASSERT_TRUE(m_sphere.CreateSphere(48, 48));
        m_tone = std::make_unique<xgl::gs::StructuredBuffer>();
        ASSERT_TRUE(m_tone->CreateToneBuffer());
        AttachTargets(m_color, m_depth, m_gBuffer);
    }
    void TearDown() override {
        if (IsSkipped()) return;
        DetachTargets();
        DrawUtility::Release();
        DeferredRenderSystem::Release();
        m_sphere.Release();
        m_color.Release();
        m_depth.Release();
        m_mask.Release();
        m_destination.Release();
        for (auto& t : m_gBuffer) t.Release();
        m_tone.reset();
        DeviceOn::TearDown();
    }
    std::vector<float> ReadRgba(xgl::gs::Context& ctx, xgl::gs::TextureBase& t) {
        return ReadHalfRgba(ctx, t, kSize, kSize);
    }

    xgl::gs::Texture m_color, m_depth, m_gBuffer[6], m_mask, m_destination;
    xgl::ren::StaticMesh m_sphere;
    std::unique_ptr<xgl::gs::StructuredBuffer> m_tone;
};

void WritePpm(const char* path, const std::vector<float>& rgba) {
    FILE* f = std::fopen(path, "wb");
    if (!f) return;
    std::fprintf(f, "P6\n%u %u\n255\n", kSize, kSize);
    for (size_t i = 0; i < rgba.size(); i += 4)
        for (int k = 0; k < 3; ++k) {
            const float v = std::fmin(std::fmax(rgba[i + k], 0.0f), 1.0f);
            std::fputc(static_cast<int>(std::lround(std::pow(v, 1.0f / 2.2f) * 255.0f)), f);
        }
    std::fclose(f);
}

TEST_F(DeferredSceneGlTest, ASphereLitByAPointAndASpotLightRendersThroughTheWholeChain) {
    // Camera at z = 5 looking down -z at a unit sphere on the origin. No
    // directional or ambient light: a red point light on the right, a white
    // spot light from the upper left aimed at the sphere's centre.
    Matrix view = tpk::mt::kIdentityMatrix;
    view.m[3][2] = -5.0f;
    Matrix projection;
    Matrix::PerspectiveFovRH(projection, 0.6f, 1.0f, 0.5f, 1000.0f);
    DeferredRenderSystem::SetCameraCommand(view, projection);
    for (int i = 0; i < 4; ++i) DeferredRenderSystem::SetDirectionalLight(i, {0, 0, -1, 0}, {0, 0, 0, 0}, {0, 0, 0, 0});
    DeferredRenderSystem::SetAmbient({0, 0, 0, 0});
    DeferredRenderSystem::SetModeFlag(DeferredRenderSystem::kModeFog | DeferredRenderSystem::kModeFade, false);
    DeferredRenderSystem::internal_imdAddPointLight({2.2f, 0.0f, 1.2f, 1.0f}, 3.0f, {1, 0, 0, 0}, 0.0f);
    Dev().WaitIdle();

    xgl::ren::SpotLight spot;
    std::memset(&spot, 0, sizeof(spot));
    // z axis toward the centre from (-2, 2, 2); x and y complete the frame.
    const Vector from{-2.0f, 2.0f, 2.0f, 1.0f};
    Matrix::FromDirection(spot.world, {2.0f, -2.0f, -2.0f, 0.0f});
    spot.world.m[3][0] = from.x;
    spot.world.m[3][1] = from.y;
    spot.world.m[3][2] = from.z;
    spot.color[0] = spot.color[1] = spot.color[2] = 1.5f;
    spot.angle = 0.35f;
    spot.distance = 6.0f;

    xgl::ren::PostCombineParams params{};
    params.toneBuffer = m_tone.get();
    params.border0 = params.border1 = 10.0f;  // no bloom: nothing is that bright
    params.fade0 = params.fade1 = 0.1f;
    params.maximum0 = params.maximum1 = 10.0f;
    params.toneTarget = 0.5f;
    params.toneLerp = 0.0f;

    std::vector<float> lit, accumulation;
    OnRenderThread([&](xgl::gs::Context& ctx) {
        const std::vector<uint32_t> white(16, 0xFFFFFFFFu);
        ctx.Immediate()->UpdateSubresource(m_mask.Resource()->resource.Get(), 0, nullptr, white.data(), 16, 0);
        DeferredRenderSystem::BeginGBufferPass(ctx);
        const float zero[6][4] = {};
        ctx.Clear(6, zero, 1.0f, 0, 0x01 | (0x3F << 2));
        const float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        DrawUtility::SetStates(1, 0, 2);
        DrawUtility::DrawMesh(ctx, tpk::mt::kIdentityMatrix, color, m_sphere, 1);
        DeferredRenderSystem::BeginLightAccumulation(ctx);
        DeferredRenderSystem::DrawSpotLights(ctx, &spot, 1, m_mask);
        DeferredRenderSystem::EndLightPass(ctx);
        DeferredRenderSystem::ComputeLighting(ctx, xgl::ren::LightingSettings(), 0);
        accumulation = ReadRgba(ctx, m_gBuffer[4]);
    });
    DeferredRenderSystem::PostCombine(m_destination, params);
    Dev().WaitIdle();
    OnRenderThread([&](xgl::gs::Context& ctx) { lit = ReadRgba(ctx, m_destination); });
    ASSERT_EQ(kSize * kSize * 4, lit.size());
    if (const char* path = std::getenv("VEXARA_DEFERRED_SCENE_PPM")) WritePpm(path, lit);

    auto at = [&](const std::vector<float>& image, uint32_t x, uint32_t y, int channel) {
        return image[(y * kSize + x) * 4 + channel];
    };
    const uint32_t mid = kSize / 2;
    // The background keeps its colour (times the tone of 0.5).
    EXPECT_NEAR(0.25f, at(lit, 0, 0, 0), 0.01f);
    EXPECT_NEAR(0.5f, at(lit, 0, 0, 2), 0.01f);
    // The sphere's right side is red from the point light.
    const uint32_t right = mid + kSize / 5, left = mid - kSize / 8, up = mid - kSize / 8, down = mid + kSize / 8;
    EXPECT_GT(at(lit, right, mid, 0), 0.05f);
    EXPECT_LT(at(lit, right, mid, 1), 0.25f * at(lit, right, mid, 0));
    // The spot light lights the upper-left part white, in every channel,
    // through the accumulation target; the lower left gets neither light.
    EXPECT_GT(at(accumulation, left, up, 1), 0.1f);
    EXPECT_GT(at(lit, left, up, 1), 0.05f);
    EXPECT_NEAR(at(lit, left, up, 0), at(lit, left, up, 2), 0.02f);
    EXPECT_EQ(0.0f, at(accumulation, left, down, 1));
    for (int k = 0; k < 3; ++k) EXPECT_LT(at(lit, left, down, k), 0.01f) << k;
}

}  // namespace deferred_scene_gl_test
