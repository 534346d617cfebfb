#pragma once
// The screen-mode logic of the device: the list of selectable display sizes,
// creation of the swap chain with or without multisampling (falling back to
// the highest supported sample count), the back buffer (real, or a dummy
// while the swap chain's buffers are resized), the two-step resize, and the
// switches between windowed, exclusive fullscreen and borderless fullscreen.
// ChangeScreenMode brings the device in line with the window module's
// requests, one change per frame.
//
// Threads: the main thread only; every change that touches the swap chain or
// its buffers runs after the host's WaitIdle (or WaitGpuIdle), so the render
// thread is idle. Owned by the device; sizes in pixels, refresh rates in
// whole hertz, sleeps in milliseconds.
#include <cstdint>

#include "base/handles/Buffer.h"
#include "graphics/device/Device.h"
#include "graphics/device/DeviceWindow.h"
#include "platform/gpu/Gpu.h"

namespace xgl::gs {

// What screen-mode changes need from the device and the window around them.
class ScreenModeHost {
public:
    virtual ~ScreenModeHost() = default;
    virtual void WaitIdle() = 0;
    virtual void WaitGpuIdle() = 0;
    // Replaces the back buffer with the swap chain's buffer, or with a dummy
    // target of the swap chain's size that holds no reference to its buffers.
    virtual bool BindBackBuffer(pal::gpu::SwapChain* swapChain, bool dummy) = 0;
    virtual void Sleep(uint32_t milliseconds) = 0;
    virtual bool IsWindowMinimized() = 0;
    virtual void MinimizeWindow() = 0;
    // Asks for the whole client area to be painted again.
    virtual void InvalidateWindow() = 0;
    // The bounding box of all displays.
    virtual void VirtualScreenSize(uint32_t* width, uint32_t* height) = 0;
    // True when the window lies on the display the output describes.
    virtual bool IsWindowOnOutput(const pal::gpu::OutputDesc& output) = 0;
};

class ScreenMode {
public:
    using DisplayMode = Device::DisplayMode;
    static constexpr uint32_t kMinimumModeWidth = 640;
    static constexpr uint32_t kDefaultLargestWidth = 1280;
    static constexpr uint32_t kDefaultLargestHeight = 720;

    ScreenMode(DeviceWindow& window, ScreenModeHost& host) : m_window(&window), m_host(host) {}

    // The window module whose requests are followed (the device registers
    // its window before each Create).
    void SetWindow(DeviceWindow& window) { m_window = &window; }

    // Takes the device's objects (each gets a reference) and the swap-chain
    // description to create from.
    void Attach(pal::gpu::Device* device, pal::gpu::Adapter* adapter,
                pal::gpu::Factory* factory, const pal::gpu::SwapChainDesc& desc, bool fullscreen);
    // Drops the swap chain and every reference taken by Attach.
    void Detach();

    void EnumerateDisplayModes();
    bool CreateSwapChain(bool antiAliasing);
    bool CreateBackBuffer(bool dummy);
    bool ResizeBackBuffer(uint32_t width, uint32_t height);
    // The output to go fullscreen on (one reference), or null.
    pal::gpu::Output* FindFullscreenOutput();
    bool SetFullscreen(bool on);
    void ChangeScreenMode();
    void UpdateSafeArea();
    // Every later re-creation of the swap chain starts windowed; fullscreen
    // is then entered through SetFullscreen.
    void CreateLaterSwapChainsWindowed() { m_swapChainDesc.Windowed = 1; }

    const tpk::ut::Buffer<DisplayMode>& Modes() const { return m_modes; }
    int32_t ModeIndex() const { return m_modeIndex; }
    uint32_t Width() const { return m_width; }
    uint32_t Height() const { return m_height; }
    int32_t LetterboxTop() const { return m_letterboxTop; }
    int32_t LetterboxLeft() const { return m_letterboxLeft; }
    bool IsFullscreen() const { return m_fullscreen; }
    bool IsAntiAliased() const { return m_antiAliasing; }
    bool IsBorderless() const { return m_window->BorderlessFullscreen(); }
    bool IsRestorePending() const { return m_restorePending; }
    bool HasDummyBackBuffer() const { return m_dummyBackBuffer; }
    const Device::SafeArea& GetSafeArea() const { return m_safeArea; }
    const pal::gpu::SwapChainDesc& SwapChainDesc() const { return m_swapChainDesc; }
    pal::gpu::SwapChain* SwapChain() const { return m_swapChain.Get(); }

private:
    void TakeLetterbox();
    void FindModeIndex();

    DeviceWindow* m_window;
    ScreenModeHost& m_host;
    pal::gpu::Ref<pal::gpu::Device> m_device;
    pal::gpu::Ref<pal::gpu::Adapter> m_adapter;
    pal::gpu::Ref<pal::gpu::Factory> m_factory;
    pal::gpu::Ref<pal::gpu::SwapChain> m_swapChain;
    pal::gpu::SwapChainDesc m_swapChainDesc;
    tpk::ut::Buffer<DisplayMode> m_modes;
    bool m_fullscreen = false;
    bool m_antiAliasing = false;
    bool m_restorePending = false;
    bool m_dummyBackBuffer = false;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    int32_t m_modeIndex = -1;  // -1: the current size is not listed
    int32_t m_letterboxTop = 0;
    int32_t m_letterboxLeft = 0;
    Device::SafeArea m_safeArea;
};

}  // namespace xgl::gs
