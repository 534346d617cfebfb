#pragma once
// Shared set-up of the device tests: the process device created on the null
// GPU backend with fixed window values, shut down after each test.
#include <gtest/gtest.h>

#include "graphics/device/Device.h"
#include "graphics/device/DeviceWindow.h"
#include "platform/gpu/NullGpu.h"

namespace devicetest {

class DeviceFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pal::gpu::SelectBackend("null"));
        m_window.width = 640;
        m_window.height = 360;
        xgl::gs::Device::SetWindow(&m_window);
        ASSERT_TRUE(Dev().Create(xgl::gs::Device::InitParam{}));
    }
    void TearDown() override {
        Dev().Shutdown();
        xgl::gs::Device::SetWindow(nullptr);
    }
    static xgl::gs::Device& Dev() { return xgl::gs::Device::Get(); }
    static pal::gpu::null::Control& Null() { return *pal::gpu::null::AsNull(Dev().GetGpuDevice()); }

    // The device tests count calls in the log, which is off unless asked for.
    pal::gpu::null::ScopedCallLog m_callLog;
    xgl::gs::DeviceWindowValues m_window;
};

}  // namespace devicetest
