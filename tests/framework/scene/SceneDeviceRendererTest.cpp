#include "framework/scene/SceneDeviceRenderer.h"

#include <cstring>

#include "SceneRig.h"
#include "graphics/device/Buffer.h"
#include "graphics/device/Device.h"
#include "graphics/device/DeviceWindow.h"
#include "platform/gpu/NullGpu.h"

namespace scenetest {
namespace {

// The scene system over the process device on the null GPU backend.
class SceneDeviceRendererTest : public SceneTest {
protected:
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
    ASSERT_TRUE(const_cast<xgl::gs::StructuredBuffer*>(m_renderer.AdaptationBuffer(2))->PushUpdate(&moved, 4));
    EXPECT_FLOAT_EQ(Adaptation(2), 0.9f);
    m_system->BeginScene();
    EXPECT_FLOAT_EQ(Adaptation(2), 0.5f);
    m_system->Step(1);
    m_system->EndScene();
}

}  // namespace
}  // namespace scenetest
