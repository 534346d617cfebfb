// Joins of the renderer on the null backend: what runs when no render
// context is registered, the draw utility's hold on the render system it was
// made against, the device's viewport command reaching the render context's
// shadow, and the release of a render-target set.
#include <gtest/gtest.h>

#include <vector>

#include "graphics/deferred/DeferredRenderSystem.h"
#include "graphics/deferred/DrawUtility.h"
#include "graphics/device/DeviceWindow.h"
#include "tests/graphics/deferred/DeferredTestSupport.h"
#include "tests/support/TestSupport.h"

namespace renderer_join_test {

namespace gpu = pal::gpu;
using xgl::ren::DeferredRenderSystem;
using xgl::ren::DrawUtility;

TEST(RendererWithoutContextTest, PassCommandsAreSkippedWithATraceWhenOnlyThePlainContextRuns) {
    ASSERT_TRUE(gpu::SelectBackend("null"));
    xgl::gs::DeviceWindowValues window;
    xgl::gs::Device::SetWindow(&window);
    xgl::gs::Device& device = xgl::gs::Device::Get();
    // No render context registered: the device's plain one stands in.
    ASSERT_TRUE(device.Create(xgl::gs::Device::InitParam{}));
    ASSERT_TRUE(DeferredRenderSystem::Utility::Create());
    ASSERT_TRUE(DrawUtility::Create());
    testsupport::TraceCapture trace;
    DeferredRenderSystem::BeginColorPassCommand();
    DeferredRenderSystem::EndFrame();
    const float color[4] = {1, 1, 1, 1}, rect[4] = {0, 0, 8, 8}, uv[4] = {0, 0, 1, 1};
    DrawUtility::DrawTexturedRectCommand(color, rect, uv);
    device.WaitIdle();
    EXPECT_TRUE(trace.Contains("DeferredRenderSystem: no render context registered; command skipped"));
    EXPECT_TRUE(trace.Contains("DrawUtility: no render context registered; rectangle skipped"));
    EXPECT_EQ(DeferredRenderSystem::Get()->currentPass, DeferredRenderSystem::kPassNone);
    DrawUtility::Release();
    DeferredRenderSystem::Release();
    device.Shutdown();
    xgl::gs::Device::SetWindow(nullptr);
    gpu::SelectBackend(nullptr);
}

class RendererJoinTest : public deferredtest::DeviceOn {
protected:
    void SetUp() override { ASSERT_TRUE(Start("null")); }
};

TEST_F(RendererJoinTest, TheDrawUtilityKeepsTheRenderSystemItsEffectsPointInto) {
    ASSERT_TRUE(DeferredRenderSystem::Utility::Create());
    ASSERT_TRUE(DrawUtility::Create());
    DeferredRenderSystem::Resource* first = DeferredRenderSystem::Get();
    EXPECT_EQ(DrawUtility::Get()->renderSystem.Get(), first);
    // A second render system replaces the first; the utility's materials
    // still point into the first one's shared tables, which must live on.
    ASSERT_TRUE(DeferredRenderSystem::Utility::Create());
    Dev().WaitIdle();
    EXPECT_NE(DeferredRenderSystem::Get(), first);
    EXPECT_EQ(DrawUtility::Get()->renderSystem.Get(), first);
    OnRenderThread([](xgl::gs::Context& context) {
        Null().ClearCallLog();
        const float color[4] = {1, 0, 0, 1};
        const float vertices[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        DrawUtility::DrawPositionVertices(context, tpk::mt::kIdentityMatrix, color, 4, vertices, 3);
    });
    EXPECT_EQ(Calls({"Draw("}).size(), 1u);
    DrawUtility::Release();
    DeferredRenderSystem::Release();
}

TEST_F(RendererJoinTest, TheDevicesViewportCommandReachesTheRenderContext) {
    gpu::Viewport viewport;
    viewport.TopLeftX = 10.0f;
    viewport.TopLeftY = 20.0f;
    viewport.Width = 300.0f;
    viewport.Height = 200.0f;
    Dev().SetViewport(viewport);
    Dev().WaitIdle();
    gpu::Viewport seen;
    OnRenderThread([&](xgl::gs::Context& context) { seen = context.Viewport(); });
    EXPECT_EQ(seen.TopLeftX, 10.0f);
    EXPECT_EQ(seen.TopLeftY, 20.0f);
    EXPECT_EQ(seen.Width, 300.0f);
    EXPECT_EQ(seen.Height, 200.0f);
}

TEST_F(RendererJoinTest, DestroyingARenderTargetSetGivesUpAllSixTextures) {
    xgl::gs::Texture textures[DeferredRenderSystem::kGBufferTargets];
    for (auto& t : textures) ASSERT_TRUE(MakeTarget(t, 8, 8));
    xgl::gs::TextureBase* const set[DeferredRenderSystem::kGBufferTargets] = {
        &textures[0], &textures[1], &textures[2], &textures[3], &textures[4], &textures[5]};
    const int64_t live = Null().GetCounters().live;
    DeferredRenderSystem::DestroyRenderTargetTextures(set);
    Dev().WaitIdle();
    for (const auto& t : textures) EXPECT_FALSE(t.Resource());
    // Each texture with its render-target, shader and unordered-access views.
    EXPECT_EQ(Null().GetCounters().live, live - 6 * 4);
}

}  // namespace renderer_join_test
