#pragma once
// The application with a look at the back buffer before the present: with
// `probe` set, every frame's back buffer is read back (RGBA8, rows top down)
// on the render thread. With `draw` cleared, a frame that is not read back
// leaves its draws and dispatches out: drawn in software, they are most of a
// frame's cost. For headless tests on the offscreen OpenGL backend.
#include <cstdint>
#include <vector>

#include "framework/app/Application.h"
#include "graphics/device/Device.h"
#include "tests/graphics/deferred/DeferredTestSupport.h"

namespace testsupport {

class ProbedApplication : public xgs::Application {
public:
    using Application::Application;
    std::vector<uint8_t> back;
    uint32_t width = 0, height = 0;
    bool probe = false;
    bool draw = true;

protected:
    bool DrawsFrame() const override { return draw || probe; }
    void Update(const xgs::FrameInfo& frame) override {
        Application::Update(frame);
        if (probe) Read();
    }

private:
    void Read() {
        deferredtest::RunOnRenderThread([&](xgl::gs::Context& context) {
            pal::gpu::Resource* buffer = xgl::gs::Device::Get().GetBackBuffer()->Resource()->resource.Get();
            pal::gpu::Texture2DDesc desc;
            static_cast<pal::gpu::Texture2D*>(buffer)->GetDesc(&desc);
            width = desc.Width;
            height = desc.Height;
            back = deferredtest::ReadBackResource(context, buffer, desc.Width * 4, desc.Height);
        });
    }
};

}  // namespace testsupport
