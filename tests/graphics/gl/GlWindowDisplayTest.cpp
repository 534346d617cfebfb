// The OpenGL backend presenting into a real window (run under a virtual X
// server): a cleared back buffer shows in the window, and the display's
// modes come through the adapter's output.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "platform/gpu/Gpu.h"
#include "platform/gpu/gl/GlGpu.h"

namespace gpu = pal::gpu;

namespace {

// Runs the whole chain once: device, adapter, output, factory, swap chain, back buffer, clear,
// present. The result is then judged from the window's own pixels and not from the back buffer, so
// a present that never reaches the window fails the test.
TEST(GlWindowDisplayTest, PresentShowsTheClearedBackBufferInTheWindow) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    if (!gpu::gl::CanStart()) GTEST_SKIP() << "EGL cannot start an OpenGL 4.5 core context on this machine";
    ASSERT_EQ(0, SDL_InitSubSystem(SDL_INIT_VIDEO)) << SDL_GetError();
    SDL_Window* window = SDL_CreateWindow("gl present", 0, 0, 160, 120, SDL_WINDOW_SHOWN);
    ASSERT_NE(nullptr, window) << SDL_GetError();
    {
        // The block around these steps ends before SDL_DestroyWindow, so the references to the
        // swap chain, its buffer and the device are dropped while the window they present into
        // still exists.
        ASSERT_TRUE(gpu::gl::Backend().supported());
        gpu::Device* rawDevice = nullptr;
        gpu::Context* rawContext = nullptr;
        ASSERT_EQ(gpu::kOk, gpu::gl::Backend().create(gpu::DriverType::Hardware, nullptr, 0, &rawDevice, nullptr,
                                                      &rawContext));
        gpu::Ref<gpu::Device> device;
        device.Attach(rawDevice);
        gpu::Ref<gpu::Context> context;
        context.Attach(rawContext);
        gpu::Adapter* rawAdapter = nullptr;
        ASSERT_EQ(gpu::kOk, device->GetAdapter(&rawAdapter));
        gpu::Ref<gpu::Adapter> adapter;
        adapter.Attach(rawAdapter);
        gpu::Output* rawOutput = nullptr;
        ASSERT_EQ(gpu::kOk, adapter->EnumOutputs(0, &rawOutput));
        gpu::Ref<gpu::Output> output;
        output.Attach(rawOutput);
        uint32_t modes = 0;
        // With no array to fill, the call only reports through modes how many there are.
        ASSERT_EQ(gpu::kOk, output->GetDisplayModeList(gpu::Format::R8G8B8A8_Unorm, 0, &modes, nullptr));
        EXPECT_GE(modes, 1u);

        gpu::Factory* rawFactory = nullptr;
        ASSERT_EQ(gpu::kOk, adapter->GetFactory(&rawFactory));
        gpu::Ref<gpu::Factory> factory;
        factory.Attach(rawFactory);
        gpu::SwapChainDesc desc;
        desc.BufferDesc.Width = 160;
        desc.BufferDesc.Height = 120;
        desc.BufferDesc.Format = gpu::Format::R8G8B8A8_Unorm;
        desc.BufferCount = 1;
        desc.OutputWindow = window;
        gpu::SwapChain* rawChain = nullptr;
        ASSERT_EQ(gpu::kOk, factory->CreateSwapChain(device.Get(), desc, &rawChain));
        gpu::Ref<gpu::SwapChain> chain;
        chain.Attach(rawChain);
        gpu::Texture2D* rawBuffer = nullptr;
        ASSERT_EQ(gpu::kOk, chain->GetBuffer(0, &rawBuffer));
        gpu::Ref<gpu::Texture2D> buffer;
        buffer.Attach(rawBuffer);
        gpu::RenderTargetView* rawView = nullptr;
        ASSERT_EQ(gpu::kOk, device->CreateRenderTargetView(buffer.Get(), nullptr, &rawView));
        gpu::Ref<gpu::RenderTargetView> view;
        view.Attach(rawView);
        // Each channel times 255 is a whole number: 0.2 gives 51, 0.4 gives 102 and 0.6 gives 153,
        // which is why the checks below compare exactly and allow no rounding error.
        const float color[4] = {0.2f, 0.4f, 0.6f, 1.0f};
        context->ClearRenderTargetView(view.Get(), color);
        ASSERT_EQ(gpu::kOk, chain->Present(1, 0));

        SDL_Surface* surface = SDL_GetWindowSurface(window);
        ASSERT_NE(nullptr, surface);
        ASSERT_EQ(0, SDL_LockSurface(surface));
        const int bpp = surface->format->BytesPerPixel;
        Uint32 pixel = 0;
        // Reads the middle pixel, x 80 and y 60 of 160 by 120. Rows are stepped by pitch, which
        // counts bytes and may include padding. Only bpp bytes are copied, since the window's
        // format may use fewer than four per pixel; the rest of pixel stays zero.
        std::memcpy(&pixel, static_cast<const uint8_t*>(surface->pixels) + 60 * surface->pitch + 80 * bpp, bpp);
        SDL_UnlockSurface(surface);
        Uint8 r = 0, g = 0, b = 0;
        // The window's channel order and depth are SDL's choice, so its format is used to turn the
        // raw value into 8-bit channels.
        SDL_GetRGB(pixel, surface->format, &r, &g, &b);
        EXPECT_EQ(51, r);
        EXPECT_EQ(102, g);
        EXPECT_EQ(153, b);
    }
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace
