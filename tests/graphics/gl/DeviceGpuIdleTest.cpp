// The device's wait for the GPU on the OpenGL backend right after creation:
// the render thread has drawn (and so holds the GL context between presents)
// but nothing was presented yet, and the main thread's WaitGpuIdle must still
// run its fence instead of being refused the context.
#include <gtest/gtest.h>

#include "graphics/device/Device.h"
#include "graphics/device/DeviceWindow.h"
#include "platform/gpu/Gpu.h"
#include "platform/gpu/gl/GlGpu.h"
#include "tests/support/TestSupport.h"

namespace gpu = pal::gpu;
using xgl::gs::Device;

namespace {

// Render thread: clears the back buffer, which makes it the GL context's home.
void ClearBackBufferCommand(void*, xgl::gs::CommandRing::Reader& reader) {
    auto* view = static_cast<gpu::RenderTargetView*>(reader.ReadPointer());
    const float color[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    Device::Get().GetImmediateContext()->ClearRenderTargetView(view, color);
}

class DeviceGpuIdleTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!gpu::gl::CanStart()) GTEST_SKIP() << "EGL cannot start an OpenGL 4.5 core context on this machine";
        ASSERT_TRUE(gpu::SelectBackend("gl-offscreen"));
        m_window.width = 320;
        m_window.height = 180;
        Device::SetWindow(&m_window);
        Device::InitParam param;
        // Mesa's software renderer has no 8-sample back buffers.
        param.antiAliasingSamples = {1, 0};
        ASSERT_TRUE(Dev().Create(param));
        m_created = true;
    }
    void TearDown() override {
        if (m_created) Dev().Shutdown();
        Device::SetWindow(nullptr);
        gpu::SelectBackend(nullptr);
    }
    static Device& Dev() { return Device::Get(); }

    xgl::gs::DeviceWindowValues m_window;
    bool m_created = false;
};

TEST_F(DeviceGpuIdleTest, WaitGpuIdleBeforeAnyPresentRunsItsFence) {
    ASSERT_TRUE(Dev().GetBackBuffer());
    gpu::RenderTargetView* view = Dev().GetBackBuffer()->Resource()->RenderTargetView();
    ASSERT_NE(nullptr, view);
    Dev().Ring().PushCallback(&ClearBackBufferCommand);
    Dev().Ring().PushPointer(view);
    Dev().WaitIdle();

    testsupport::TraceCapture trace;
    Dev().WaitGpuIdle();
    for (const std::string& line : trace.Lines()) ADD_FAILURE() << "unexpected trace: " << line;
    trace.Clear();
    // And again after a present, when the context has been handed back.
    Dev().Present(0);
    Dev().WaitGpuIdle();
    for (const std::string& line : trace.Lines()) ADD_FAILURE() << "unexpected trace: " << line;
}

}  // namespace
