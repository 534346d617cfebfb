// The device's screen modes over the null backend: the swap chain's sample
// count at creation, the back buffer it binds, and the per-frame screen-mode
// change that Present runs.
#include <gtest/gtest.h>

#include "graphics/device/Device.h"
#include "graphics/device/DeviceWindow.h"
#include "graphics/device/ScreenMode.h"
#include "graphics/device/Texture.h"
#include "platform/gpu/NullGpu.h"
#include "tests/graphics/device/DeviceTestSupport.h"
#include "tests/support/TestSupport.h"

namespace gpu = pal::gpu;
using xgl::gs::Device;

namespace {

gpu::SwapChainDesc MadeDesc() {
    gpu::SwapChainDesc made;
    EXPECT_EQ(gpu::kOk, Device::Get().GetSwapChain()->GetDesc(&made));
    return made;
}

bool IsDummy(const xgl::gs::TextureBase* buffer) {
    return dynamic_cast<const xgl::gs::DummyTextureBackBuffer*>(buffer) != nullptr;
}

// The swap chain's own buffer (one reference, released by the caller's Ref).
gpu::Ref<gpu::Texture2D> SwapChainBuffer() {
    gpu::Texture2D* raw = nullptr;
    EXPECT_EQ(gpu::kOk, Device::Get().GetSwapChain()->GetBuffer(0, &raw));
    gpu::Ref<gpu::Texture2D> buffer;
    buffer.Attach(raw);
    return buffer;
}

TEST(DeviceScreenCreateTest, SwapChainSamplesFollowTheAntiAliasingChoice) {
    ASSERT_TRUE(gpu::SelectBackend("null"));
    struct Case {
        const char* name;
        uint8_t antiAliasing;
        gpu::SampleDesc requested;
        gpu::SampleDesc made;
    };
    // The null device supports up to 8 samples.
    const Case kCases[] = {
        {"off asks for one sample", 0, {8, gpu::kStandardMultisamplePattern}, {1, 0}},
        {"on keeps a supported count", 1, {8, gpu::kStandardMultisamplePattern}, {8, gpu::kStandardMultisamplePattern}},
        {"on lowers an unsupported count", 1, {16, gpu::kStandardMultisamplePattern}, {8, 0}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        xgl::gs::DeviceWindowValues window;
        Device::SetWindow(&window);
        Device::InitParam param;
        param.antiAliasing = c.antiAliasing;
        param.antiAliasingSamples = c.requested;
        ASSERT_TRUE(Device::Get().Create(param));
        const gpu::SwapChainDesc made = MadeDesc();
        EXPECT_EQ(c.made.Count, made.SampleDesc.Count);
        EXPECT_EQ(c.made.Quality, made.SampleDesc.Quality);
        // Re-creations ask for the record's count again.
        EXPECT_EQ(c.requested.Count, Device::Get().GetSwapChainDesc().SampleDesc.Count);
        EXPECT_EQ(c.antiAliasing != 0, Device::Get().IsAntiAliased());
        EXPECT_EQ(c.antiAliasing != 0, window.antiAliasing);
        // The real back buffer is bound to the swap chain's buffer.
        const auto& back = Device::Get().GetBackBuffer();
        ASSERT_TRUE(back);
        EXPECT_FALSE(IsDummy(back.Get()));
        ASSERT_TRUE(back->Resource());
        EXPECT_EQ(SwapChainBuffer().Get(), back->Resource()->resource.Get());
        // The mode list is built at creation and the current size found in it.
        ASSERT_GE(Device::Get().GetModeIndex(), 0);
        EXPECT_EQ(1280u, Device::Get().GetModes()[static_cast<size_t>(Device::Get().GetModeIndex())].width);
        Device::Get().Shutdown();
        EXPECT_FALSE(Device::Get().GetBackBuffer());
        EXPECT_EQ(nullptr, Device::Get().GetSwapChain());
        Device::SetWindow(nullptr);
    }
}

TEST(DeviceScreenCreateTest, FullscreenCreationMovesTheWindowToTheClosestDisplayMode) {
    ASSERT_TRUE(gpu::SelectBackend("null"));
    gpu::ModeDesc mode;
    mode.Width = 1280;
    mode.Height = 720;
    mode.RefreshRate = {75, 1};
    mode.Format = gpu::Format::R8G8B8A8_Unorm;
    gpu::null::SetDisplayModes({mode});
    xgl::gs::DeviceWindowValues window;
    window.width = 1200;
    window.height = 700;
    window.fullscreen = true;
    Device::SetWindow(&window);
    Device::InitParam param;
    param.fullscreen = 1;
    EXPECT_TRUE(Device::Get().Create(param));
    EXPECT_EQ(1280u, window.width);
    EXPECT_EQ(720u, window.height);
    EXPECT_EQ(75u, Device::Get().GetSwapChainDesc().BufferDesc.RefreshRate.Numerator);
    // Later re-creations start windowed and enter fullscreen on their own.
    EXPECT_EQ(1u, Device::Get().GetSwapChainDesc().Windowed);
    Device::Get().Shutdown();
    Device::SetWindow(nullptr);
    gpu::null::SetDisplayModes({});
}

class DeviceScreenTest : public devicetest::DeviceFixture {};

TEST_F(DeviceScreenTest, PresentThenChangesTheScreenModeOncePresented) {
    testsupport::TraceCapture trace;
    ASSERT_EQ(1u, MadeDesc().SampleDesc.Count);
    m_window.antiAliasing = true;
    Dev().Present(1);
    // The change waited until the render thread had presented.
    EXPECT_EQ(1u, Null().GetCounters().presents);
    EXPECT_TRUE(Dev().IsAntiAliased());
    EXPECT_EQ(8u, MadeDesc().SampleDesc.Count);
    EXPECT_TRUE(trace.Contains("Change AA enable"));
    // The back buffer follows the new swap chain.
    ASSERT_TRUE(Dev().GetBackBuffer());
    EXPECT_EQ(SwapChainBuffer().Get(), Dev().GetBackBuffer()->Resource()->resource.Get());
    Dev().Present(1);
    Dev().WaitIdle();
    EXPECT_EQ(2u, Null().GetCounters().presents);
}

TEST_F(DeviceScreenTest, ResizeTakesTwoFramesThroughTheDevice) {
    m_window.width = 800;
    m_window.height = 450;

    Dev().Present(1);  // the real buffer is still referenced: a dummy goes in
    ASSERT_TRUE(Dev().GetBackBuffer());
    EXPECT_TRUE(IsDummy(Dev().GetBackBuffer().Get()));
    EXPECT_EQ(640u, Dev().GetWidth());
    EXPECT_EQ(640u, Dev().GetBackBuffer()->Width());

    Dev().Present(1);  // the render thread has let go of the buffer
    ASSERT_TRUE(Dev().GetBackBuffer());
    EXPECT_FALSE(IsDummy(Dev().GetBackBuffer().Get()));
    EXPECT_EQ(800u, Dev().GetWidth());
    EXPECT_EQ(450u, Dev().GetHeight());
    EXPECT_EQ(800u, Dev().GetBackBuffer()->Width());
    const gpu::Ref<gpu::Texture2D> buffer = SwapChainBuffer();
    EXPECT_EQ(buffer.Get(), Dev().GetBackBuffer()->Resource()->resource.Get());
    gpu::Texture2DDesc desc;
    buffer->GetDesc(&desc);
    EXPECT_EQ(800u, desc.Width);
    EXPECT_EQ(450u, desc.Height);
    EXPECT_EQ(80, Dev().GetSafeArea().x);
    EXPECT_EQ(1u, m_window.invalidated);
}

}  // namespace
