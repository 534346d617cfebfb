// The whole road to the screen under a display (a virtual X server): the
// window layer's window handed to the device as its output window, the
// device on the OpenGL backend, a clear of its back buffer through the
// command ring, and the present that shows it in the window.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "graphics/device/Device.h"
#include "graphics/device/DeviceWindow.h"
#include "platform/gpu/Gpu.h"
#include "platform/gpu/gl/GlGpu.h"
#include "platform/window/Window.h"

namespace gpu = pal::gpu;
namespace win = pal::window;
using xgl::gs::Device;

namespace {

// Render thread: binds the back buffer's view as render target 0.
void BindTargetCommand(void*, xgl::gs::CommandRing::Reader& reader) {
    auto* view = static_cast<gpu::RenderTargetView*>(reader.ReadPointer());
    Device::Get().GetImmediateContext()->OMSetRenderTargets(1, &view, nullptr);
}

struct Rgb {
    Uint8 r = 0, g = 0, b = 0;
};

Rgb WindowPixel(win::Window* window, int x, int y) {
    Rgb rgb;
    SDL_Surface* surface = SDL_GetWindowSurface(static_cast<SDL_Window*>(win::GetNativeHandle(window)));
    EXPECT_NE(nullptr, surface) << SDL_GetError();
    if (!surface || SDL_LockSurface(surface) != 0) return rgb;
    const int bpp = surface->format->BytesPerPixel;
    Uint32 pixel = 0;
    std::memcpy(&pixel, static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch + x * bpp, bpp);
    SDL_UnlockSurface(surface);
    SDL_GetRGB(pixel, surface->format, &rgb.r, &rgb.g, &rgb.b);
    return rgb;
}

class DeviceWindowDisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
        if (!gpu::gl::CanStart()) GTEST_SKIP() << "EGL cannot start an OpenGL 4.5 core context on this machine";
        ASSERT_TRUE(win::Initialize(false)) << win::LastError();
        m_window = win::CreateMainWindow("device present", 0, 0, 320, 180);
        ASSERT_NE(nullptr, m_window) << win::LastError();
        win::ShowWindow(m_window);
        ASSERT_TRUE(gpu::SelectBackend("gl"));
        m_values.width = 320;
        m_values.height = 180;
        m_values.handle = m_window;
        Device::SetWindow(&m_values);
        Device::InitParam param;  // anti-aliasing off, 8 samples named for when it is on
        param.window = m_window;
        ASSERT_TRUE(Dev().Create(param));
    }
    void TearDown() override {
        Dev().Shutdown();
        Device::SetWindow(nullptr);
        win::DestroyMainWindow(m_window);
        win::Shutdown();
    }
    static Device& Dev() { return Device::Get(); }
    // Clears the back buffer to the colour and presents it.
    void ClearAndPresent(const float (&color)[1][4]) {
        ASSERT_TRUE(Dev().GetBackBuffer());
        gpu::RenderTargetView* view = Dev().GetBackBuffer()->Resource()->RenderTargetView();
        ASSERT_NE(nullptr, view);
        Dev().Ring().PushCallback(&BindTargetCommand);
        Dev().Ring().PushPointer(view);
        Dev().Clear(1, color, 1.0f, 4);
        Dev().Present(1);
        Dev().WaitIdle();
    }

    win::Window* m_window = nullptr;
    xgl::gs::DeviceWindowValues m_values;
};

TEST_F(DeviceWindowDisplayTest, ClearedBackBufferShowsInTheWindowLayersWindow) {
    EXPECT_FALSE(Dev().GetModes().Empty());
    ClearAndPresent({{0.2f, 0.4f, 0.6f, 1.0f}});
    const Rgb centre = WindowPixel(m_window, 160, 90);
    EXPECT_EQ(51, centre.r);
    EXPECT_EQ(102, centre.g);
    EXPECT_EQ(153, centre.b);
}

TEST_F(DeviceWindowDisplayTest, AWindowDestroyedUnderTheDeviceIsNotPresentedInto) {
    win::DestroyMainWindow(m_window);
    m_window = nullptr;
    ClearAndPresent({{1.0f, 0.0f, 0.0f, 1.0f}});
    ClearAndPresent({{0.0f, 1.0f, 0.0f, 1.0f}});
    EXPECT_TRUE(Dev().IsCreated());
}

}  // namespace
