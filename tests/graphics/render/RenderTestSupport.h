#pragma once
// Shared set-up of the render tests: the process device on the null GPU
// backend with small dynamic buffers, and a render context begun on it from
// the test thread (the device's render thread stays idle meanwhile), plus
// helpers over the null backend's call log.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/device/Device.h"
#include "graphics/device/DeviceWindow.h"
#include "graphics/render/Context.h"
#include "platform/gpu/NullGpu.h"

namespace rendertest {

class RenderFixture : public ::testing::Test {
protected:
    static constexpr uint32_t kVertexBytes = 256;
    static constexpr uint32_t kIndexBytes = 64;

    void SetUp() override {
        ASSERT_TRUE(pal::gpu::SelectBackend("null"));
        m_window.width = 640;
        m_window.height = 360;
        xgl::gs::Device::SetWindow(&m_window);
        xgl::gs::Device::InitParam param;
        param.dynamicVertexBytes = kVertexBytes;
        param.dynamicIndexBytes = kIndexBytes;
        ASSERT_TRUE(Dev().Create(param));
        Dev().WaitIdle();
        m_context.Begin(Dev(), Dev().GetGpuDevice(), Dev().GetImmediateContext(), Dev().GetDynamicVertexBuffer(),
                        Dev().GetDynamicIndexBuffer());
        Null().ClearCallLog();
    }
    void TearDown() override {
        m_context.End();
        Dev().Shutdown();
        xgl::gs::Device::SetWindow(nullptr);
    }
    static xgl::gs::Device& Dev() { return xgl::gs::Device::Get(); }
    static pal::gpu::null::Control& Null() { return *pal::gpu::null::AsNull(Dev().GetGpuDevice()); }
    // Log lines that begin with the prefix.
    static std::vector<std::string> Calls(const std::string& prefix) {
        std::vector<std::string> out;
        for (const auto& line : Null().CallLog())
            if (line.rfind(prefix, 0) == 0) out.push_back(line);
        return out;
    }
    static std::string Ptr(const void* p) {
        char text[32];
        std::snprintf(text, sizeof(text), "%p", p);
        return text;
    }

    // The helpers read the call log, which is off unless asked for.
    pal::gpu::null::ScopedCallLog m_callLog;
    xgl::gs::DeviceWindowValues m_window;
    xgl::gs::Context m_context;
};

}  // namespace rendertest
