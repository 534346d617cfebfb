// The map renderer as a visibility callback on the null backend: one entry
// in the callback list however often it registers, nothing drawn and no
// swap without a map, the model queue opened and drained by the passes, and
// the sun and sky pass: when it runs (not in a view nothing shows), its
// groups, and its constant block.
#include "map/rendering/MapRenderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "graphics/device/Texture.h"
#include "map/loading/MapEnvironment.h"
#include "map/resource/MapResourceHolders.h"
#include "tests/graphics/model/ModelTestSupport.h"
#include "tools/datakit/dds/DdsWriter.h"

namespace map_renderer_test {

namespace gpu = pal::gpu;
using map::MapEnvironment;
using map::MapRenderer;
using tpk::mt::Matrix;

class MapRendererTest : public modeltest::ModelFixture {
protected:
    void SetUp() override {
        ModelFixture::SetUp();
        // An ASSERT that fails in the base SetUp only leaves that function, so the failure has to
        // be asked for here before going on.
        if (HasFatalFailure()) return;
        m_system = xgs::umbra::System::CreateInstance();
    }
    void TearDown() override {
        // Undoes SetUp in reverse: texture handles first, then the visibility system, then the
        // base fixture. GoogleTest also runs this after a fatal failure in SetUp, so
        // DestroyInstance can be reached without a CreateInstance before it.
        m_textures.clear();
        xgs::umbra::System::DestroyInstance();
        ModelFixture::TearDown();
    }
    // With writable false the target lacks unordered access, the one difference that makes the
    // post pass refuse it as a destination.
    static bool Target(xgl::gs::Texture& texture, uint32_t width, uint32_t height, bool writable = true) {
        gpu::Texture2DDesc desc;
        desc.Width = width;
        desc.Height = height;
        desc.MipLevels = desc.ArraySize = 1;
        desc.Format = gpu::Format::R16G16B16A16_Float;
        desc.BindFlags = gpu::kBindRenderTarget | gpu::kBindShaderResource;
        if (writable) desc.BindFlags |= gpu::kBindUnorderedAccess;
        return texture.CreateRenderTarget(desc);
    }
    // A loaded texture holder of the map's kind.
    MapEnvironment::TextureHandle Texture() {
        auto texture = tpk::ut::MakeShared<tpm::res::TextureResource>();
        // The default spec is enough, since these tests look at recorded calls and never at
        // pixels.
        const std::vector<uint8_t> bytes = datakit::WriteDds(datakit::DdsSpec{});
        EXPECT_TRUE(texture->texture.LoadFromMemory(Dev(), tpk::fs::PathKey(u"sky.dds"), bytes.data(), bytes.size()));
        MapEnvironment::TextureHandle holder(new map::res::Holder_Texture(m_archive, texture));
        m_textures.push_back(holder);
        return holder;
    }
    // Every callback of a main view and a shadow view.
    void AllCallbacks(MapRenderer& renderer, xgs::umbra::PostProcessChain& chain) {
        renderer.OnViewChanged(m_context, m_setting);
        renderer.OnOccluderPassBegin(m_context, m_setting);
        renderer.OnOccluderPassEnd(m_context, m_setting);
        renderer.OnOpaquePassBegin(m_context, m_setting);
        renderer.OnOpaquePassEnd(m_context, m_setting);
        renderer.OnLightingDone(m_context, m_setting);
        // The only callback that receives the chain, and so the only one here that can ask for a
        // swap.
        renderer.OnPostProcess(m_context, m_setting, chain);
        renderer.OnTranslucentPassBegin(m_context, m_setting);
        renderer.OnTranslucentPassEnd(m_context, m_setting);
        renderer.OnShadowPassBegin(m_context, m_setting);
        renderer.OnShadowPassEnd(m_context, m_setting);
        renderer.OnViewEnd(m_context, m_setting);
    }

    xgs::umbra::System* m_system = nullptr;
    tpm::res::ResourceArchive m_archive;
    std::vector<MapEnvironment::TextureHandle> m_textures;
    // One setting serves all callbacks of a test; the post pass test changes its seen value from
    // case to case.
    xgs::umbra::RenderSetting m_setting;
};

TEST_F(MapRendererTest, RegisteringTwiceAddsTheRendererOnce) {
    MapRenderer renderer(nullptr);
    renderer.Register();
    renderer.Register();
    EXPECT_TRUE(renderer.IsRegistered());
    ASSERT_EQ(m_system->Callbacks().Count(), 1u);
    EXPECT_EQ(m_system->Callbacks()[0], &renderer);
    // Unregister reports whether the renderer was in the list: true the first time, false once it
    // is already out.
    EXPECT_TRUE(renderer.Unregister());
    EXPECT_EQ(m_system->Callbacks().Count(), 0u);
    EXPECT_FALSE(renderer.Unregister());
    // The destructor takes a registered renderer out.
    {
        MapRenderer other(nullptr);
        other.Register();
    }
    EXPECT_EQ(m_system->Callbacks().Count(), 0u);
}

TEST_F(MapRendererTest, WithoutAMapNothingIsDrawnAndNoImageSwapped) {
    MapRenderer renderer(nullptr);
    // Without this check, the missing dispatch below could merely mean that the pass was never
    // created.
    ASSERT_TRUE(renderer.GetPostPass().IsCreated());
    xgl::gs::Texture source, destination;
    ASSERT_TRUE(Target(source, 64, 32) && Target(destination, 64, 32));
    xgs::umbra::PostProcessChain chain;
    chain.source = source;
    chain.destination = destination;
    // Creating the targets and the renderer may have logged calls; only what the callbacks do
    // should count.
    Null().ClearCallLog();
    AllCallbacks(renderer, chain);
    EXPECT_FALSE(chain.swap);
    EXPECT_TRUE(Calls("DrawIndexed").empty());
    EXPECT_TRUE(Calls("Dispatch(").empty());
    // A model renderer without queued models draws nothing either.
    renderer.CreateRenderers();
    ASSERT_TRUE(renderer.Models());
    // The stamp counts opened queues, so the difference over one round of callbacks tells how many
    // passes opened one. The log is not cleared again, so the next DrawIndexed check covers both
    // rounds.
    const uint32_t stamp = renderer.Models()->GetEnv().stamp;
    AllCallbacks(renderer, chain);
    EXPECT_TRUE(Calls("DrawIndexed").empty());
    // Three passes opened a queue each; the translucent one did not.
    EXPECT_EQ(renderer.Models()->GetEnv().stamp, stamp + 3);
    renderer.ReleaseRenderers();
    EXPECT_FALSE(renderer.Models());
}

TEST_F(MapRendererTest, ThePostPassRunsOnlyWithASkyTextureAndCoversTheImageIn16PixelGroups) {
    MapRenderer::PostPass pass;
    ASSERT_TRUE(pass.Create(Dev()));
    xgl::gs::Texture source, destination, readOnly;
    ASSERT_TRUE(Target(source, 1920, 1080) && Target(destination, 1920, 1080) && Target(readOnly, 1920, 1080, false));
    auto environment = tpk::ut::MakeShared<MapEnvironment>();
    struct Case {
        const char* name;
        bool sky;
        const xgl::gs::Texture* destination;
        // Goes into m_setting.seen: 0 stands for a view that nothing shows, and the pass must then
        // do nothing even with a sky texture and a writable destination.
        uint8_t seen;
        bool ran;
    };
    // The case that runs must stay last. The log is cleared at the start of each case, and the
    // check after the loop reads the dispatch the last one left behind.
    const Case kCases[] = {
        {"no sky texture", false, &destination, 1, false},
        {"a destination without unordered access", true, &readOnly, 1, false},
        {"a view nothing shows", true, &destination, 0, false},
        {"sky texture", true, &destination, 1, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The same environment is reused, so a case without a sky has to put an empty handle over
        // the texture of an earlier one.
        environment->skyTextures[0] = c.sky ? Texture() : MapEnvironment::TextureHandle();
        m_setting.seen = c.seen;
        Null().ClearCallLog();
        EXPECT_EQ(pass.Run(m_context, m_setting, environment, source, *c.destination), c.ran);
        EXPECT_EQ(Calls("Dispatch(").size(), c.ran ? 1u : 0u);
    }
    // 1920 / 16 is 120 exactly; 1080 / 16 is 67.5 and rounds up to 68, or the bottom 8 rows would
    // not be covered.
    EXPECT_EQ(Calls("Dispatch("), std::vector<std::string>{"Dispatch(120,68,1)"});
    // Everything else is still as in the case that ran, so the null environment alone causes the
    // refusal.
    EXPECT_FALSE(pass.Run(m_context, m_setting, tpk::ut::SmartPtr<MapEnvironment>(), source, destination));
    EXPECT_EQ(MapRenderer::PostPass::Groups(16), 1u);
    EXPECT_EQ(MapRenderer::PostPass::Groups(17), 2u);
}

// Needs no fixture or device: FillConstants is static and works from the environment, the setting
// and the image size.
TEST(MapPostPassConstantsTest, TheSunStraightAheadFacesTheCameraAtTheScreenCentre) {
    // The camera at (3, 4, 5) looking down -z (the view's own -z).
    Matrix view = tpk::mt::kIdentityMatrix;
    // Translation sits in the fourth row, and a view matrix holds the camera position negated.
    view.m[3][0] = -3.0f;
    view.m[3][1] = -4.0f;
    view.m[3][2] = -5.0f;
    xgs::umbra::RenderSetting setting;
    setting.view = view;
    Matrix::PerspectiveFovRH(setting.projection, 0.8f, 16.0f / 9.0f, 0.5f, 5000.0f);
    MapEnvironment environment;
    environment.sunMaskAlpha = 0.75f;
    environment.sunTextureSize = 40.0f;
    environment.haloTextureSize = 120.0f;
    environment.skyTextureColor = {0.1f, 0.2f, 0.3f, 0.4f};
    environment.sunPosition = {0.0f, 0.0f, 0.0f, 1.0f};
    struct Case {
        const char* name;
        MapEnvironment::Vec4 light;
        MapEnvironment::Vec4 sun;
        float facing;
    };
    const Case kCases[] = {
        {"ahead", {0.0f, 0.0f, -100.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, 1.0f},
        // Sun position and light add up before they are normalised.
        {"ahead, the sum", {0.0f, 50.0f, -100.0f, 1.0f}, {0.0f, -50.0f, 0.0f, 1.0f}, 1.0f},
        {"behind", {0.0f, 0.0f, 100.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, -1.0f},
    };
    // The sum is a direction, not a point in the world. Seen from the camera at (3, 4, 5), a point
    // at (0, 0, -100) would give 105 / 105.12, about 0.9989, and miss the 1e-5 tolerance around 1.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        environment.lightPosition = c.light;
        environment.sunPosition = c.sun;
        MapRenderer::PostPass::Constants block;
        MapRenderer::PostPass::FillConstants(environment, setting, 1920, 1080, block);
        EXPECT_NEAR(block.sunFacing[0], c.facing, 1e-5f);
        // The z component of the normalised direction: -1 for a sun ahead along the view's -z, 1
        // for one behind.
        EXPECT_NEAR(block.sunFacing[2], c.facing > 0 ? -1.0f : 1.0f, 1e-5f);
        // The screen position is compared only for a sun ahead. Behind the camera the projected w
        // is negative, and the divide gives no place where the sun could be seen.
        if (c.facing > 0) {
            EXPECT_NEAR(block.sunScreen[0], 960.0f, 1e-2f);
            EXPECT_NEAR(block.sunScreen[1], 540.0f, 1e-2f);
        }
        EXPECT_FLOAT_EQ(block.sunScreen[3], 1.0f);
    }
    // The environment still holds the light of the last case, the sun behind the camera. The
    // values checked from here on do not depend on the sun's direction.
    MapRenderer::PostPass::Constants block;
    MapRenderer::PostPass::FillConstants(environment, setting, 1920, 1080, block);
    EXPECT_FLOAT_EQ(block.sunMask[0], 0.75f);
    // The halo size fills the first pair and the sun size the second, one entry per axis. The
    // reference in MapPostPassGlTest divides by the third entry to place the disc.
    EXPECT_FLOAT_EQ(block.sizes[0], 120.0f);
    EXPECT_FLOAT_EQ(block.sizes[1], 120.0f);
    EXPECT_FLOAT_EQ(block.sizes[2], 40.0f);
    EXPECT_FLOAT_EQ(block.sizes[3], 40.0f);
    EXPECT_FLOAT_EQ(block.skyColor[3], 0.4f);
    // Half the vertical field of view of 0.8, so about 0.423. A ray's y is scaled by this, its x
    // by this and the aspect ratio.
    EXPECT_NEAR(block.projection[0], std::tan(0.4f), 1e-5f);
    EXPECT_EQ(block.projection[1], 0.0f);
    // The inverse view's columns: the camera position in their fourth row.
    EXPECT_FLOAT_EQ(block.inverseView[0][3], 3.0f);
    EXPECT_FLOAT_EQ(block.inverseView[1][3], 4.0f);
    EXPECT_FLOAT_EQ(block.inverseView[2][3], 5.0f);
    EXPECT_FLOAT_EQ(block.inverseView[0][0], 1.0f);
}

}  // namespace map_renderer_test
