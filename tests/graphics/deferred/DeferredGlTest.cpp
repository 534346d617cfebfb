// The deferred renderer's compute passes on the OpenGL backend: a sphere's
// G-buffer lit by one point light, and the post combine with its blooms
// weighted out.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "graphics/deferred/DeferredRenderSystem.h"
#include "tests/graphics/deferred/DeferredTestSupport.h"

namespace {

namespace gpu = pal::gpu;
using deferredtest::FloatToHalf;
using deferredtest::HalfToFloat;
using tpk::mt::Matrix;
using tpk::mt::Vector;
using xgl::ren::DeferredRenderSystem;

constexpr uint32_t kSize = 64;

class DeferredGlTest : public deferredtest::DeviceOn {
protected:
    void SetUp() override {
        if (!Start("gl-offscreen")) GTEST_SKIP() << "EGL cannot start an OpenGL 4.5 core context on this machine";
        ASSERT_TRUE(DeferredRenderSystem::Utility::Create());
        ASSERT_TRUE(MakeTarget(m_color, kSize, kSize));
        ASSERT_TRUE(MakeTarget(m_depth, kSize, kSize, gpu::Format::R32_Float));
        for (auto& t : m_gBuffer) ASSERT_TRUE(MakeTarget(t, kSize, kSize));
        AttachTargets(m_color, m_depth, m_gBuffer);
    }
    void TearDown() override {
        if (IsSkipped()) return;
        DetachTargets();
        DeferredRenderSystem::Release();
        m_color.Release();
        m_depth.Release();
        for (auto& t : m_gBuffer) t.Release();
        m_tone.reset();
        DeviceOn::TearDown();
    }
    // Uploads four floats per texel as halves (or one float per texel for depth).
    void Upload(xgl::gs::Context& ctx, xgl::gs::Texture& t, const std::vector<float>& rgba) {
        std::vector<uint16_t> halves(rgba.size());
        for (size_t i = 0; i < rgba.size(); ++i) halves[i] = FloatToHalf(rgba[i]);
        ctx.Immediate()->UpdateSubresource(t.Resource()->resource.Get(), 0, nullptr, halves.data(), kSize * 8, 0);
    }
    std::vector<float> ReadRgba(xgl::gs::Context& ctx, xgl::gs::TextureBase& t) {
        return ReadHalfRgba(ctx, t, kSize, kSize);
    }

    // The sphere of the point-light test drawn with `depthTarget` as the view's depth.
    void LightTheSphere(xgl::gs::Texture& depthTarget, int32_t directional = -1);
    // A unit sphere on the origin seen from z = 5 down -z, its G-buffer
    // traced on the CPU through the lighting pass's pixel mapping, lit with
    // `settings` by the lights set before. Both shadow map layers are
    // cleared to `shadowClear` first when it is 0 or more. Returns the lit
    // colour target; `depthOut` receives the sphere's depths, `passed` the
    // binning's verdict per axis and slice.
    std::vector<float> LightSphereOnce(xgl::gs::Texture& depthTarget, const xgl::ren::LightingSettings& settings,
                                       float shadowClear, std::vector<float>* depthOut = nullptr,
                                       bool (*passed)[128] = nullptr);
    // A scene combined with its tone and both blooms weighted out.
    void CombineWithoutBloom();

    xgl::gs::Texture m_color, m_depth, m_gBuffer[6];
    std::unique_ptr<xgl::gs::StructuredBuffer> m_tone;
};

// The same picture from the compute pass and from the software path's
// fragment pass; with the view's depth a depth target (as the views have
// it), the fragment pass shades only what was drawn and clears the rest to
// the background, over a colour target that held something else before.
TEST_F(DeferredGlTest, ASphereLitByOnePointLightIsBrighterOnTheLitSide) {
    using Path = DeferredRenderSystem::RenderPath;
    xgl::gs::Texture depthTarget;
    ASSERT_TRUE(DeferredRenderSystem::CreateDepthTexture(depthTarget, kSize, kSize, 1, true));
    const struct {
        const char* name;
        Path path;
        xgl::gs::Texture* depth;
    } kCases[] = {{"compute pass", Path::Full, &m_depth},
                  {"fragment pass, depth in a colour target", Path::Software, &m_depth},
                  {"fragment pass, depth in a depth target", Path::Software, &depthTarget}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        DeferredRenderSystem::SetPath(c.path);
        AttachTargets(m_color, *c.depth, m_gBuffer);
        LightTheSphere(*c.depth);
    }
    DetachTargets();
    depthTarget.Release();
}

// Only the last of the four directional lights has a colour: the lighting
// still reaches it (the loop over them ends after the last lit one).
TEST_F(DeferredGlTest, TheLastDirectionalLightLightsWhenTheOthersAreDark) {
    DeferredRenderSystem::SetPath(DeferredRenderSystem::RenderPath::Software);
    LightTheSphere(m_depth, 3);
}

// Each lighting variant by the compute pass and by the software path's
// fragment pass, its pixel shader made on that first frame: the sphere lit
// by the sun from its right through red fog that hides about half of it.
// The sun's view looks down -z and its projection's depth grows towards the
// sun: the shadowed variant under a shadow map cleared to 0 (nothing before
// the sphere) lights it as the plain one does, under one cleared to 1 (an
// occluder before every point) leaves its sunny side dark; the unfogged
// variant dims the light by the fog and leaves the fog's colour out.
TEST_F(DeferredGlTest, EachLightingVariantDrawsTheSamePictureByTheComputeAndTheFragmentPass) {
    using Path = DeferredRenderSystem::RenderPath;
    for (int32_t i = 0; i < 4; ++i) DeferredRenderSystem::SetDirectionalLight(i, {0, 0, -1, 0}, {0, 0, 0, 0}, {0, 0, 0, 0});
    DeferredRenderSystem::SetDirectionalLight(0, {-1, 0, 0, 0}, {1, 1, 1, 0}, {0, 0, 0, 0});
    DeferredRenderSystem::SetAmbient({0.1f, 0.1f, 0.1f, 0});
    DeferredRenderSystem::ClearPointLights();
    DeferredRenderSystem::SetFog(0.0f, 8.0f, {1, 0, 0, 1});
    Matrix sun;
    Matrix::OrthographicOffCenter(sun, -2.0f, -2.0f, 4.0f, 4.0f, -10.0f, 10.0f);
    const struct {
        const char* name;
        uint8_t shadows, unfogged;
        float shadowClear;
        int variant;
    } kCases[] = {{"plain", 0, 0, -1.0f, 0},
                  {"shadowed, nothing before the sphere", 1, 0, 0.0f, 1},
                  {"shadowed, an occluder before every point", 1, 0, 1.0f, 1},
                  {"unfogged", 0, 1, -1.0f, 2}};
    std::vector<float> pictures[4];
    const uint32_t lit = (kSize / 2 * kSize + 38) * 4;  // on the sunny side
    for (int k = 0; k < 4; ++k) {
        const auto& c = kCases[k];
        SCOPED_TRACE(c.name);
        xgl::ren::LightingSettings settings;
        settings.shadowsEnabled = c.shadows;
        settings.unfogged = c.unfogged;
        for (int i = 0; i < 2; ++i) {
            settings.cascades[i].view = tpk::mt::kIdentityMatrix;
            settings.cascades[i].projection = sun;
            settings.cascades[i].splitDistance = 100.0f * static_cast<float>(i + 1);
        }
        std::vector<float> byPath[2];
        for (const Path path : {Path::Full, Path::Software}) {
            DeferredRenderSystem::SetPath(path);
            DeferredRenderSystem::CreateShadowDepth();
            Dev().WaitIdle();
            byPath[path == Path::Software] = LightSphereOnce(m_depth, settings, c.shadowClear);
        }
        EXPECT_NE(DeferredRenderSystem::Get()->lightingPixelShaders[0][c.variant].Native(), nullptr);
        ASSERT_EQ(byPath[0].size(), kSize * kSize * 4);
        ASSERT_EQ(byPath[1].size(), byPath[0].size());
        size_t differing = 0, first = 0;
        for (size_t i = 0; i < byPath[0].size(); ++i)
            if (std::fabs(byPath[0][i] - byPath[1][i]) > 2e-3f && differing++ == 0) first = i;
        EXPECT_EQ(differing, 0u) << "first at texel " << first / 4 << " channel " << first % 4 << ": "
                                 << byPath[0][first] << " by compute, " << byPath[1][first] << " by fragments";
        pictures[k] = byPath[1];
    }
    const float* plain = &pictures[0][lit];
    const float* open = &pictures[1][lit];
    const float* occluded = &pictures[2][lit];
    const float* unfogged = &pictures[3][lit];
    // Plain: the sun's white light, half of it turned to the fog's red.
    EXPECT_GT(plain[1], 0.1f);
    EXPECT_GT(plain[0], plain[1] + 0.25f);
    for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(open[ch], plain[ch], 2e-3f) << "channel " << ch;
    EXPECT_LT(occluded[1], 0.5f * plain[1]);
    EXPECT_GT(occluded[0], occluded[1] + 0.25f) << "the fog still lies over the shadow";
    EXPECT_NEAR(unfogged[1], plain[1], 2e-3f);
    EXPECT_NEAR(unfogged[0], unfogged[1], 2e-3f);
    DeferredRenderSystem::SetPath(Path::Full);
}

void DeferredGlTest::LightTheSphere(xgl::gs::Texture& depthTarget, int32_t directional) {
    // Camera at z = 5 looking down -z at a unit sphere on the origin; the
    // light to its right: the point light, or directional light
    // `directional` travelling left. The other lights and ambient are off.
    for (int32_t i = 0; i < 4; ++i) DeferredRenderSystem::SetDirectionalLight(i, {0, 0, -1, 0}, {0, 0, 0, 0}, {0, 0, 0, 0});
    DeferredRenderSystem::SetAmbient({0, 0, 0, 0});
    DeferredRenderSystem::ClearPointLights();
    if (directional >= 0)
        DeferredRenderSystem::SetDirectionalLight(directional, {-1, 0, 0, 0}, {1, 1, 1, 0}, {0, 0, 0, 0});
    else
        DeferredRenderSystem::internal_imdAddPointLight({2.2f, 0.0f, 1.2f, 1.0f}, 3.0f, {1, 1, 1, 0}, 0.0f);
    std::vector<float> depth;
    bool passed[3][128] = {};
    const std::vector<float> lit = LightSphereOnce(depthTarget, xgl::ren::LightingSettings(), -1.0f, &depth, passed);
    ASSERT_EQ(kSize * kSize * 4, lit.size());
    auto luma = [&](uint32_t x, uint32_t y) {
        const float* c = &lit[(y * kSize + x) * 4];
        return c[0] + c[1] + c[2];
    };
    // Background: its colour with alpha 0.
    EXPECT_FLOAT_EQ(0.5f, lit[0]);
    EXPECT_FLOAT_EQ(1.0f, lit[2]);
    EXPECT_EQ(0.0f, lit[3]);
    // On the sphere: the side toward the light is lit, the far side dark.
    const uint32_t row = kSize / 2;
    ASSERT_LT(depth[row * kSize + 26], 1.0f);
    ASSERT_LT(depth[row * kSize + 38], 1.0f);
    EXPECT_GT(luma(38, row), 0.3f);
    EXPECT_LT(luma(26, row), 0.5f * luma(38, row));
    EXPECT_FLOAT_EQ(1.0f, lit[(row * kSize + 32) * 4 + 3]);
    if (directional >= 0) return;
    // The binning kept the light to the slices its sphere touches: the
    // right part of the screen in x, the near slices in z.
    EXPECT_FALSE(passed[0][0]);
    EXPECT_TRUE(passed[0][100]);
    EXPECT_TRUE(passed[1][64]);
    // Its near end lies 0.8 units from the camera: slice 1, not slice 0.
    EXPECT_FALSE(passed[2][0]);
    EXPECT_TRUE(passed[2][1]);
    EXPECT_FALSE(passed[2][127]);
}

std::vector<float> DeferredGlTest::LightSphereOnce(xgl::gs::Texture& depthTarget,
                                                    const xgl::ren::LightingSettings& settings, float shadowClear,
                                                    std::vector<float>* depthOut, bool (*passed)[128]) {
    Matrix view = tpk::mt::kIdentityMatrix;
    view.m[3][2] = -5.0f;
    Matrix projection;
    Matrix::PerspectiveFovRH(projection, 0.6f, 1.0f, 0.5f, 1000.0f);
    DeferredRenderSystem::SetCameraCommand(view, projection);
    Dev().WaitIdle();

    Matrix viewProjection, inverse;
    Matrix::Multiply(viewProjection, view, projection);
    Matrix::Inverse(inverse, viewProjection);
    std::vector<float> albedo(kSize * kSize * 4, 0.0f), normal(kSize * kSize * 4, 0.0f), srp(kSize * kSize * 4, 0.0f);
    std::vector<float> zero(kSize * kSize * 4, 0.0f), depth(kSize * kSize, 1.0f);
    const Vector camera{0, 0, 5, 1};
    for (uint32_t y = 0; y < kSize; ++y)
        for (uint32_t x = 0; x < kSize; ++x) {
            const float nx = static_cast<float>(x) / kSize * 2 - 1, ny = -(static_cast<float>(y) / kSize * 2 - 1);
            Vector far = Vector::Transform({nx, ny, 1, 1}, inverse);
            Vector dir = tpk::mt::Vec3Sub(tpk::mt::Vec3Scale(far, 1.0f / far.w), camera);
            tpk::mt::Vec3Normalize(dir);
            const float b = tpk::mt::Vec3Dot(camera, dir), c = tpk::mt::Vec3Dot(camera, camera) - 1.0f;
            const float disc = b * b - c;
            if (disc < 0) continue;
            const Vector p = tpk::mt::Vec3Add(camera, tpk::mt::Vec3Scale(dir, -b - std::sqrt(disc)));
            const Vector clip = Vector::Transform({p.x, p.y, p.z, 1}, viewProjection);
            const size_t i = y * kSize + x;
            depth[i] = clip.z / clip.w;
            for (int k = 0; k < 3; ++k) albedo[i * 4 + k] = 1.0f;
            normal[i * 4] = p.x;
            normal[i * 4 + 1] = p.y;
            normal[i * 4 + 2] = p.z;
            srp[i * 4 + 2] = 10.0f;
        }
    std::vector<float> lit;
    const std::vector<float> before(kSize * kSize * 4, 7.0f);
    OnRenderThread([&](xgl::gs::Context& ctx) {
        if (shadowClear >= 0.0f)
            for (uint32_t layer = 0; layer < 2; ++layer) {
                xgl::gs::TextureBase map;
                ASSERT_TRUE(DeferredRenderSystem::ShadowMapLayer(layer, map));
                ctx.SetRenderTargets(0, nullptr, map.Resource().Get());
                ctx.Clear(0, nullptr, shadowClear, 0, 1u);
            }
        ctx.SetRenderTargets(0, nullptr, nullptr);
        Upload(ctx, m_color, before);
        Upload(ctx, m_gBuffer[0], albedo);
        Upload(ctx, m_gBuffer[1], zero);
        Upload(ctx, m_gBuffer[2], normal);
        Upload(ctx, m_gBuffer[3], srp);
        Upload(ctx, m_gBuffer[4], zero);
        Upload(ctx, m_gBuffer[5], zero);
        ctx.Immediate()->UpdateSubresource(depthTarget.Resource()->resource.Get(), 0, nullptr, depth.data(), kSize * 4,
                                           0);
        DeferredRenderSystem::ComputeLighting(ctx, settings, 1);
        lit = ReadRgba(ctx, m_color);
        if (!passed) return;
        auto& r = *DeferredRenderSystem::Get();
        xgl::gs::StructuredBuffer* masks[3] = {&r.maskX, &r.maskY, &r.maskZ};
        for (int axis = 0; axis < 3; ++axis) {
            const auto bytes = ReadBack(ctx, masks[axis]->Resource()->buffer.Get(), 260 * 128, 1);
            for (int g = 0; g < 128; ++g) {
                uint32_t flag, word;
                std::memcpy(&flag, &bytes[g * 260 + 256], 4);
                std::memcpy(&word, &bytes[g * 260], 4);
                passed[axis][g] = flag != 0 && (word & 1u) != 0;
            }
        }
    });
    if (depthOut) *depthOut = depth;
    return lit;
}

// By the compute pass and by the software path's fragment pass alike.
TEST_F(DeferredGlTest, WithoutBloomTheCombineIsTheSceneTimesTheTone) {
    for (auto path : {DeferredRenderSystem::RenderPath::Full, DeferredRenderSystem::RenderPath::Software}) {
        SCOPED_TRACE(path == DeferredRenderSystem::RenderPath::Full ? "compute pass" : "fragment pass");
        DeferredRenderSystem::SetPath(path);
        CombineWithoutBloom();
    }
}

void DeferredGlTest::CombineWithoutBloom() {
    m_tone = std::make_unique<xgl::gs::StructuredBuffer>();
    ASSERT_TRUE(m_tone->CreateToneBuffer());  // 0.5
    xgl::gs::Texture destination;
    ASSERT_TRUE(MakeTarget(destination, kSize, kSize));
    std::vector<float> scene(kSize * kSize * 4);
    for (size_t i = 0; i < scene.size(); ++i) scene[i] = static_cast<float>(i % 7) * 0.25f;
    xgl::ren::PostCombineParams params{};
    params.toneBuffer = m_tone.get();
    params.border0 = params.border1 = 0.1f;
    params.fade0 = params.fade1 = 0.1f;
    params.maximum0 = params.maximum1 = 10.0f;
    params.toneTarget = 0.5f;
    params.toneLerp = 0.0f;  // the tone stays where it is
    OnRenderThread([&](xgl::gs::Context& ctx) { Upload(ctx, m_color, scene); });
    DeferredRenderSystem::PostCombine(destination, params);
    Dev().WaitIdle();
    OnRenderThread([&](xgl::gs::Context& ctx) {
        const auto out = ReadRgba(ctx, destination);
        for (size_t i = 0; i < out.size(); ++i) {
            const float expected = i % 4 == 3 ? 1.0f : HalfToFloat(FloatToHalf(scene[i])) * 0.5f;
            ASSERT_NEAR(expected, out[i], 2e-3f) << "texel " << i / 4 << " channel " << i % 4;
        }
    });
    destination.Release();
}

}  // namespace
