#pragma once
// The window values the device reads and writes. The framework's window
// module implements DeviceWindow and registers it with Device::SetWindow
// before Create; DeviceWindowValues is a plain implementation holding fixed
// values (the default, and what tests fill). Called on the main thread only
// (PumpOneMessage during WaitIdle included); sizes in pixels.
//
// Handle() is the window layer's pal::window::Window* (or null): the
// device hands it to the swap chain as the output window, and the default
// window operations below ask the window layer about it.
#include <cstdint>

#include "platform/gpu/GpuTypes.h"

namespace xgl::gs {

class DeviceWindow {
public:
    virtual ~DeviceWindow() = default;
    virtual uint32_t RequestedWidth() const = 0;
    virtual uint32_t RequestedHeight() const = 0;
    virtual bool RequestedFullscreen() const = 0;
    virtual bool RequestedAntiAliasing() const = 0;
    virtual void SetRequestedAntiAliasing(bool on) = 0;
    // The 16:9 picture kept inside the client area, and its offsets.
    virtual bool Keep16By9() const = 0;
    virtual int32_t LetterboxTop() const = 0;
    virtual int32_t LetterboxLeft() const = 0;
    // The one record of whether fullscreen is borderless (the window covers
    // the screen) rather than exclusive; the screen-mode logic reads and
    // writes it here. A module whose fullscreen is always borderless may
    // keep answering true and ignore the setter.
    virtual bool BorderlessFullscreen() const = 0;
    virtual void SetBorderlessFullscreen(bool on) { (void)on; }
    virtual bool IsForeground() const = 0;
    virtual pal::gpu::WindowHandle Handle() const = 0;
    virtual void SetLargestDisplaySize(uint32_t width, uint32_t height) = 0;
    // Hands the values to the window thread and returns once it has applied them.
    virtual void RequestWindowChange(uint32_t width, uint32_t height, bool fullscreen, bool keep16by9) = 0;
    // Takes and dispatches at most one pending window message; false when none waited.
    virtual bool PumpOneMessage() = 0;

    // Window operations of the screen-mode changes. The defaults ask the
    // window layer about Handle(); minimising is left to the window module
    // (the default does nothing), and so is repainting, which every present
    // does in full anyway.
    virtual bool IsMinimized() const;
    virtual void Minimize() {}
    virtual void Invalidate() {}
    // The bounding box of the displays (the primary desktop where only that
    // is known; 1280 x 720 when nothing is).
    virtual void VirtualScreenSize(uint32_t* width, uint32_t* height) const;
    // True when the window lies on the display the output describes (also
    // when the window's display cannot be told).
    virtual bool IsOnOutput(const pal::gpu::OutputDesc& output) const;
};

class DeviceWindowValues : public DeviceWindow {
public:
    uint32_t RequestedWidth() const override { return width; }
    uint32_t RequestedHeight() const override { return height; }
    bool RequestedFullscreen() const override { return fullscreen; }
    bool RequestedAntiAliasing() const override { return antiAliasing; }
    void SetRequestedAntiAliasing(bool on) override { antiAliasing = on; }
    bool Keep16By9() const override { return keep16by9; }
    int32_t LetterboxTop() const override { return letterboxTop; }
    int32_t LetterboxLeft() const override { return letterboxLeft; }
    bool BorderlessFullscreen() const override { return borderless; }
    void SetBorderlessFullscreen(bool on) override { borderless = on; }
    bool IsForeground() const override { return foreground; }
    pal::gpu::WindowHandle Handle() const override { return handle; }
    void SetLargestDisplaySize(uint32_t w, uint32_t h) override {
        largestWidth = w;
        largestHeight = h;
    }
    void RequestWindowChange(uint32_t w, uint32_t h, bool full, bool keep) override {
        width = w;
        height = h;
        fullscreen = full;
        keep16by9 = keep;
    }
    bool PumpOneMessage() override {
        ++pumpedMessages;
        return false;
    }
    bool IsMinimized() const override { return minimized; }
    void Minimize() override { minimized = true; }
    void Invalidate() override { ++invalidated; }
    void VirtualScreenSize(uint32_t* w, uint32_t* h) const override {
        *w = screenWidth;
        *h = screenHeight;
    }
    bool IsOnOutput(const pal::gpu::OutputDesc&) const override { return true; }

    uint32_t width = 1280;
    uint32_t height = 720;
    bool fullscreen = false;
    bool antiAliasing = false;
    bool keep16by9 = false;
    int32_t letterboxTop = 0;
    int32_t letterboxLeft = 0;
    bool borderless = false;
    bool foreground = true;
    pal::gpu::WindowHandle handle = nullptr;
    uint32_t largestWidth = 0;
    uint32_t largestHeight = 0;
    uint32_t pumpedMessages = 0;  // calls of PumpOneMessage
    bool minimized = false;
    uint32_t invalidated = 0;  // calls of Invalidate
    uint32_t screenWidth = 1920;
    uint32_t screenHeight = 1080;
};

}  // namespace xgl::gs
