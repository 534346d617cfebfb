/*
 * Runs the scene system with the device renderer on the null GPU backend and checks the resources
 * that backend holds. The device must exist before the base fixture sets up the system, and is
 * shut down only after the base has torn it down. One test follows each view's adaptation value
 * across a new scene, and the other follows a view's rectangle to the textures made for it and on
 * to their release.
 */
#include "framework/scene/SceneDeviceRenderer.h"

#include <cstring>

#include "SceneRig.h"
#include "graphics/device/Buffer.h"
#include "graphics/device/Device.h"
#include "graphics/device/DeviceWindow.h"
#include "platform/gpu/NullGpu.h"

namespace scenetest {
namespace scene_device_renderer_test {

// The scene system over the process device on the null GPU backend.
class SceneDeviceRendererTest : public SceneTest {
protected:
    // The backend and window are chosen before Create, which builds the device on them.
    void SetUp() override {
        ASSERT_TRUE(pal::gpu::SelectBackend("null"));
        m_window.width = 640;
        m_window.height = 360;
        xgl::gs::Device::SetWindow(&m_window);
        ASSERT_TRUE(Dev().Create(xgl::gs::Device::InitParam{}));
        SceneTest::SetUp();
        m_system->SetRenderer(&m_renderer);
    }
    void TearDown() override {
        SceneTest::TearDown();
        Dev().Shutdown();
        xgl::gs::Device::SetWindow(nullptr);
    }
    static xgl::gs::Device& Dev() { return xgl::gs::Device::Get(); }
    // Returns -1 on failure, which matches no value expected here. Waiting for the device first
    // lets pending writes finish before the bytes are read.
    float Adaptation(uint32_t view) {
        Dev().WaitIdle();
        const auto* buffer = m_renderer.AdaptationBuffer(view);
        if (!buffer || !buffer->Current()) return -1.0f;
        std::vector<uint8_t> bytes;
        auto* null = pal::gpu::null::AsNull(Dev().GetGpuDevice());
        if (!null || !null->ReadContents(buffer->Current()->buffer.Get(), 0, &bytes) || bytes.size() < 4) return -1.0f;
        float value;
        std::memcpy(&value, bytes.data(), 4);
        return value;
    }

    xgl::gs::DeviceWindowValues m_window;
    // Constructed before SetUp has created the device, so the constructor can do no more than keep
    // hold of it.
    xgs::game::DeviceSceneRenderer m_renderer{Dev()};
};

TEST_F(SceneDeviceRendererTest, ViewsTakeTheBackBufferAndAdaptationStartsAtHalf) {
    for (uint32_t v = 0; v < xgs::game::SceneCamera::kViewCount; ++v) {
        SCOPED_TRACE(v);
        EXPECT_EQ(m_system->GetView(v).requested, (xgs::game::ViewRect{0, 0, 640, 360}));
        EXPECT_FLOAT_EQ(Adaptation(v), 0.5f);
    }
    // Something else moved the value: the next scene starts again from 0.5.
    const float moved = 0.9f;
    // The renderer hands out a const buffer, so the cast is needed to write to it. The 4 is the
    // size of the one float.
    ASSERT_TRUE(const_cast<xgl::gs::StructuredBuffer*>(m_renderer.AdaptationBuffer(2))->PushUpdate(&moved, 4));
    EXPECT_FLOAT_EQ(Adaptation(2), 0.9f);
    m_system->BeginScene();
    EXPECT_FLOAT_EQ(Adaptation(2), 0.5f);
    m_system->Step(1);
    m_system->EndScene();
}

TEST_F(SceneDeviceRendererTest, ViewTargetsAreDeviceTexturesInTheFormatsTheViewAsks) {
    namespace gpu = pal::gpu;
    m_system->BeginScene();
    // Set after BeginScene and before Step, so the targets are made at 320 by 180 and not at the
    // window's 640 by 360.
    m_system->GetView(1).requested = xgs::game::ViewRect{0, 0, 320, 180};
    xgs::game::SceneCamera::InitParamBase param;
    param.viewIndex = 1;
    new xgs::game::SceneCamera(param);
    m_system->RegisterView(param.self);
    // Drops the test's own reference, so that it does not keep the camera alive past EndScene.
    param.self.Reset();
    m_system->Step(1);
    const auto& targets = m_system->GetView(1).Targets();
    ASSERT_TRUE(targets);
    const gpu::Format kFormats[xgs::game::RenderTargetSet::kMaxTargets] = {
        gpu::Format::R16G16B16A16_Float, gpu::Format::R16G16B16A16_Float, gpu::Format::R8G8B8A8_Unorm,
        gpu::Format::R32_Typeless,       gpu::Format::R11G11B10_Float,    gpu::Format::R11G11B10_Float,
        gpu::Format::R16G16B16A16_Float, gpu::Format::R11G11B10_Float,    gpu::Format::R11G11B10_Float,
        gpu::Format::R11G11B10_Float};
    for (uint32_t i = 0; i < xgs::game::RenderTargetSet::kMaxTargets; ++i) {
        SCOPED_TRACE(i);
        const xgl::gs::TextureBase* texture = targets->Texture(i);
        ASSERT_NE(texture, nullptr);
        gpu::Texture2DDesc desc;
        static_cast<gpu::Texture2D*>(texture->Resource()->resource.Get())->GetDesc(&desc);
        EXPECT_EQ(desc.Format, kFormats[i]);
        EXPECT_EQ(desc.Width, 320u);
        EXPECT_EQ(desc.Height, 180u);
    }
    // The depth target is written through a depth view and read as a float.
    EXPECT_NE(targets->Texture(xgs::game::SceneView::kDepthTarget)->Resource()->DepthStencilView(), nullptr);
    EXPECT_NE(targets->Texture(xgs::game::SceneView::kDepthTarget)->ShaderView(), nullptr);
    const int64_t live = pal::gpu::null::AsNull(Dev().GetGpuDevice())->GetCounters().live;
    m_system->EndScene();
    EXPECT_FALSE(m_system->GetView(1).Targets());
    // More than ten device objects must go. Ten textures alone would not pass, so their views or
    // other resources have to be released too.
    EXPECT_LT(pal::gpu::null::AsNull(Dev().GetGpuDevice())->GetCounters().live, live - 10);
}

}  // namespace scenetest

}  // namespace scene_device_renderer_test
