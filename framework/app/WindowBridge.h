#pragma once
// The window values the GPU device reads, taken from the window thread's
// shared state. Registered with the device by the application before the
// device is created and removed at teardown. Main thread only; pixels.
#include "graphics/device/DeviceWindow.h"

namespace xgs {

class WindowBridge final : public xgl::gs::DeviceWindow {
public:
    uint32_t RequestedWidth() const override;
    uint32_t RequestedHeight() const override;
    bool RequestedFullscreen() const override;
    bool RequestedAntiAliasing() const override { return m_antiAliasing; }
    void SetRequestedAntiAliasing(bool on) override { m_antiAliasing = on; }
    bool Keep16By9() const override;
    int32_t LetterboxTop() const override;
    int32_t LetterboxLeft() const override;
    bool BorderlessFullscreen() const override { return true; }
    bool IsForeground() const override;
    pal::gpu::WindowHandle Handle() const override;
    void SetLargestDisplaySize(uint32_t width, uint32_t height) override {
        m_largestWidth = width;
        m_largestHeight = height;
    }
    void RequestWindowChange(uint32_t width, uint32_t height, bool fullscreen, bool keep16by9) override;
    // The window thread pumps its own messages.
    bool PumpOneMessage() override { return false; }

private:
    bool m_antiAliasing = false;
    uint32_t m_largestWidth = 0;
    uint32_t m_largestHeight = 0;
};

}  // namespace xgs
