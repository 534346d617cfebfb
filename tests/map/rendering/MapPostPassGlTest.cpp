// The map's sun and sky pass on the OpenGL backend, against a reference on
// the CPU that reads the same constant block: the sky where the image shows
// no geometry (by its alpha), the gradient's rows blended at the view ray's
// height, the sun disc around its screen position, the image's alpha kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "map/loading/MapEnvironment.h"
#include "map/rendering/MapRenderer.h"
#include "map/resource/MapResourceHolders.h"
#include "tests/graphics/deferred/DeferredTestSupport.h"
#include "tools/datakit/dds/DdsWriter.h"

namespace map_post_pass_gl_test {

using deferredtest::FloatToHalf;
using map::MapEnvironment;
using map::MapRenderer;
using tpk::mt::Matrix;

// The width divides evenly by three, so the cover bands of SourceAlpha are 16 pixels each, and the
// aspect ratio is exactly 2.
constexpr uint32_t kWidth = 48, kHeight = 24;
constexpr uint32_t kSkyRows = 4;
// Channels are only 0 or 1, so the scaling to bytes in the test gives exactly 0 or 255 and the
// reference can use these values without a rounding term.
constexpr float kSkyRgb[kSkyRows][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}};

class MapPostPassGlTest : public deferredtest::DeviceOn {
protected:
    void SetUp() override {
        if (!Start("gl-offscreen")) GTEST_SKIP() << "EGL cannot start an OpenGL 4.5 core context on this machine";
    }
    void TearDown() override {
        // GoogleTest calls TearDown after a skip in SetUp too, and then there is no started device
        // to take down.
        if (IsSkipped()) return;
        // The holders go before the device does. Left to the member destructors they would outlive
        // DeviceOn::TearDown.
        m_holders.clear();
        DeviceOn::TearDown();
    }
    // Encodes the pixels as a DDS file in memory and loads that, so the texture takes the loader's
    // path. EXPECT is used because ASSERT cannot return from a function with a result. The handle
    // is also kept in m_holders until TearDown.
    MapEnvironment::TextureHandle Texture(const char16_t* name, uint32_t width, uint32_t height,
                                          const std::vector<uint8_t>& rgba) {
        datakit::DdsSpec spec;
        spec.width = width;
        spec.height = height;
        spec.pixels = rgba;
        const std::vector<uint8_t> bytes = datakit::WriteDds(spec);
        auto texture = tpk::ut::MakeShared<tpm::res::TextureResource>();
        EXPECT_TRUE(texture->texture.LoadFromMemory(Dev(), tpk::fs::PathKey(name), bytes.data(), bytes.size()));
        MapEnvironment::TextureHandle holder(new map::res::Holder_Texture(m_archive, texture));
        m_holders.push_back(holder);
        return holder;
    }

    // Declared before m_holders, so it is destroyed after them; each holder is built with this
    // archive.
    tpm::res::ResourceArchive m_archive;
    std::vector<MapEnvironment::TextureHandle> m_holders;
};

// The source image: geometry (alpha 1) on the left third, half cover in the
// middle third, open sky (alpha 0) on the right.
float SourceAlpha(uint32_t x) { return x < kWidth / 3 ? 1.0f : x < 2 * kWidth / 3 ? 0.5f : 0.0f; }

// Both sides take their numbers from FillConstants, so this compares the shader's arithmetic with
// the reference. The values in the block themselves are pinned by MapPostPassConstantsTest.
TEST_F(MapPostPassGlTest, TheShaderMatchesTheReferenceOverTheWholeImage) {
    MapRenderer::PostPass pass;
    ASSERT_TRUE(pass.Create(Dev()));
    xgl::gs::Texture source, destination;
    ASSERT_TRUE(MakeTarget(source, kWidth, kHeight) && MakeTarget(destination, kWidth, kHeight));
    std::vector<uint8_t> sky;
    for (const auto& row : kSkyRgb) {
        for (float c : row) sky.push_back(static_cast<uint8_t>(c * 255.0f));
        sky.push_back(255);
    }
    auto environment = tpk::ut::MakeShared<MapEnvironment>();
    environment->skyTextures[0] = Texture(u"sky.dds", 1, kSkyRows, sky);
    environment->sunTexture = Texture(u"sun.dds", 1, 1, {255, 255, 255, 255});
    environment->sunTextureSize = 10.0f;
    // The reference has no halo term, so the halo must stay at size zero here.
    environment->haloTextureSize = 0.0f;
    environment->sunTextureColor = {1.0f, 0.5f, 0.25f, 1.0f};
    environment->sunMaskAlpha = 0.8f;
    environment->skyTextureColor = {0.5f, 0.5f, 1.0f, 1.0f};
    environment->sunPosition = {0.0f, 0.0f, 0.0f, 1.0f};
    // A little up and to the right of straight ahead.
    environment->lightPosition = {12.0f, 6.0f, -100.0f, 1.0f};
    xgs::umbra::RenderSetting setting;
    setting.view = tpk::mt::kIdentityMatrix;
    Matrix::PerspectiveFovRH(setting.projection, 1.2f, float(kWidth) / float(kHeight), 0.5f, 5000.0f);

    std::vector<float> input(size_t(kWidth) * kHeight * 4);
    for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x) {
            float* p = &input[(size_t(y) * kWidth + x) * 4];
            // Red grows with x and blue repeats every 8 rows, so the covered pixels differ across
            // the image instead of sharing one flat colour.
            p[0] = 0.1f + 0.01f * float(x);
            p[1] = 0.3f;
            p[2] = 0.05f * float(y % 8);
            p[3] = SourceAlpha(x);
        }
    std::vector<uint16_t> halves(input.size());
    for (size_t i = 0; i < input.size(); ++i) halves[i] = FloatToHalf(input[i]);
    bool ran = false;
    std::vector<float> output;
    // The lambda writes ran and output by reference and both are read right after the call, so the
    // call must not return before the lambda has finished. The row pitch is 48 pixels of four
    // 2-byte halves, 384 bytes.
    OnRenderThread([&](xgl::gs::Context& context) {
        context.Immediate()->UpdateSubresource(source.Resource()->resource.Get(), 0, nullptr, halves.data(),
                                               kWidth * 8, 0);
        ran = pass.Run(context, setting, environment, source, destination);
        output = ReadHalfRgba(context, destination, kWidth, kHeight);
    });
    ASSERT_TRUE(ran);
    ASSERT_EQ(output.size(), input.size());

    MapRenderer::PostPass::Constants block;
    MapRenderer::PostPass::FillConstants(*environment, setting, kWidth, kHeight, block);
    // The sun term is multiplied by this value. For the light (12, 6, -100) it is 100 / 100.9,
    // about 0.99; a sun turned away would leave little to compare.
    ASSERT_GT(block.sunFacing[0], 0.9f);
    int checked = 0, sunPixels = 0, skyRows[kSkyRows] = {};
    for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x) {
            const float* src = &input[(size_t(y) * kWidth + x) * 4];
            const float px = float(x) + 0.5f, py = float(y) + 0.5f;
            // Pixel centres, with y flipped because row 0 is the top: pixel (0, 0) lands at
            // (-0.979, 0.958).
            const float ndc[2] = {px / kWidth * 2.0f - 1.0f, 1.0f - py / kHeight * 2.0f};
            const float t = block.projection[0];
            // The view ray at depth 1 along -z. projection[0] is the tangent of half the vertical
            // field of view, so only x takes the aspect ratio. The zero in w keeps the camera
            // position out of the direction.
            const float v[4] = {ndc[0] * t * float(kWidth) / float(kHeight), ndc[1] * t, -1.0f, 0.0f};
            float dir[3];
            for (int c = 0; c < 3; ++c) {
                dir[c] = 0.0f;
                for (int r = 0; r < 4; ++r) dir[c] += v[r] * block.inverseView[c][r];
            }
            const float length = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
            // Between the centres of the rows, blended; the end rows held.
            const float row = std::clamp(std::clamp(0.5f - 0.5f * dir[1] / length, 0.0f, 1.0f) * kSkyRows - 0.5f,
                                         0.0f, float(kSkyRows - 1));
            // The disc runs from 0 to 1 in these coordinates with the sun at 0.5. At a size of 10,
            // a pixel centre 5 pixels left of the sun gives 0.
            const float sunU = (px - block.sunScreen[0]) / block.sizes[2] + 0.5f;
            const float sunV = (py - block.sunScreen[1]) / block.sizes[2] + 0.5f;
            // Pixels on a texel's or the disc's edge may round either way.
            auto onEdge = [](float value) { return std::fabs(value - std::round(value)) < 0.02f; };
            // 0.02 of a 10 pixel disc is 0.2 pixels. Whole numbers outside the disc count as edges
            // too, which only drops a few more pixels.
            if (onEdge(sunU) || onEdge(sunV)) continue;
            // Straight up gives row 0, a level ray 0.5 * 4 - 0.5 = 1.5, straight down 3.5 held at
            // 3. The level ray thus blends rows 1 and 2 by half. The cast rounds down since row is
            // never negative.
            const int skyRow = int(row);
            const int nextRow = std::min(int(kSkyRows) - 1, skyRow + 1);
            const float blend = row - float(skyRow);
            const float open = 1.0f - std::clamp(src[3], 0.0f, 1.0f);
            const bool inSun = sunU >= 0.0f && sunU < 1.0f && sunV >= 0.0f && sunV < 1.0f;
            float expected[4];
            for (int c = 0; c < 3; ++c) {
                const float gradient = kSkyRgb[skyRow][c] + (kSkyRgb[nextRow][c] - kSkyRgb[skyRow][c]) * blend;
                const float skyColour = gradient * block.skyColor[c];
                expected[c] = src[c] + (skyColour - src[c]) * open;
                // The sun is added on top of the blended sky, without a clamp. In the half covered
                // band the colour is scaled by 0.5 * 0.8 * 0.99, about 0.4. The sun texture is
                // plain white, so no texel factor appears.
                if (inSun)
                    expected[c] += block.sunColor[c] * block.sunColor[3] * block.sunFacing[0] * open * block.sunMask[0];
            }
            expected[3] = src[3];
            const float* got = &output[(size_t(y) * kWidth + x) * 4];
            for (int c = 0; c < 4; ++c)
                EXPECT_NEAR(got[c], expected[c], 0.01f + 0.002f * std::fabs(expected[c]))
                    << "pixel " << x << "," << y << " channel " << c;
            ++checked;
            sunPixels += inSun && open > 0.0f ? 1 : 0;
            if (open > 0.0f) ++skyRows[skyRow];
        }
    // Guards against a comparison that skipped its way to success: more than 576 of the 1152
    // pixels must have been compared.
    EXPECT_GT(checked, int(kWidth * kHeight) / 2);
    EXPECT_GT(sunPixels, 10) << "the sun shows in the open sky";
    EXPECT_GT(skyRows[1] + skyRows[2], 0) << "the view's rays span the gradient";
}

}  // namespace map_post_pass_gl_test
