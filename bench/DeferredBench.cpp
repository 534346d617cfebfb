// Building one deferred frame: 2,000 point lights added on the main thread,
// 200 spot-light volumes drawn into the light accumulation, the binning and
// lighting passes and the post chain run on the render
// thread through the ring, then the end of frame. The null-backend row is
// the CPU cost of the frame; the gl-offscreen row adds the work of Mesa's
// software renderer (compare the two rows as a ratio). The empty-frame row,
// an end-of-frame command alone, is the baseline of the hand-over itself.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "graphics/deferred/DeferredRenderSystem.h"
#include "graphics/device/Device.h"
#include "graphics/device/DeviceWindow.h"
#include "graphics/render/Context.h"
#include "platform/gpu/Gpu.h"
#include "platform/gpu/gl/GlGpu.h"

namespace gpu = pal::gpu;
using xgl::gs::Device;
using xgl::ren::DeferredRenderSystem;

namespace {

constexpr uint32_t kWidth = 640, kHeight = 360;

bool MakeTarget(xgl::gs::Texture& t, gpu::Format format) {
    gpu::Texture2DDesc desc;
    desc.Width = kWidth;
    desc.Height = kHeight;
    desc.MipLevels = desc.ArraySize = 1;
    desc.Format = format;
    desc.BindFlags = gpu::kBindRenderTarget | gpu::kBindShaderResource | gpu::kBindUnorderedAccess;
    return t.CreateRenderTarget(desc);
}

// 200 spot lights in a row above the point lights, looking down.
const std::vector<xgl::ren::SpotLight>& SpotLights() {
    static const std::vector<xgl::ren::SpotLight> spots = [] {
        std::vector<xgl::ren::SpotLight> out(200);
        for (uint32_t i = 0; i < out.size(); ++i) {
            xgl::ren::SpotLight& s = out[i];
            s = {};
            tpk::mt::Matrix::FromDirection(s.world, {0.0f, -1.0f, 0.0f, 0.0f});
            s.world.m[3][0] = static_cast<float>(i % 20) * 2.0f - 20.0f;
            s.world.m[3][1] = 4.0f;
            s.world.m[3][2] = -5.0f - static_cast<float>(i / 20) * 3.0f;
            s.color[0] = s.color[1] = s.color[2] = 1.0f;
            s.angle = 0.5f;
            s.distance = 8.0f;
        }
        return out;
    }();
    return spots;
}

void LightingCommand(void* device, xgl::gs::CommandRing::Reader&) {
    auto& context = *xgl::gs::Device::ContextOf(device);
    // No mask texture bound: the volumes cost their full rasterisation and
    // add nothing.
    static const xgl::gs::TextureBase kNoMask;
    DeferredRenderSystem::BeginLightAccumulation(context);
    DeferredRenderSystem::DrawSpotLights(context, SpotLights().data(), static_cast<uint32_t>(SpotLights().size()),
                                         kNoMask);
    DeferredRenderSystem::EndLightPass(context);
    DeferredRenderSystem::ComputeLighting(context, xgl::ren::LightingSettings(), 0);
    DeferredRenderSystem::ClearPointLights();
}

void BM_DeferredFrame(benchmark::State& state, const char* backend, bool lit) {
    if (std::string(backend) != "null" && !gpu::gl::CanStart()) {
        state.SkipWithError("no OpenGL 4.5 here");
        return;
    }
    gpu::SelectBackend(backend);
    xgl::gs::DeviceWindowValues window;
    window.width = kWidth;
    window.height = kHeight;
    Device::SetWindow(&window);
    xgl::gs::Context context;
    Device& device = Device::Get();
    device.SetRenderContext(&context);
    Device::InitParam param;
    param.antiAliasingSamples = {1, 0};
    if (!device.Create(param)) {
        state.SkipWithError("device creation failed");
        return;
    }
    DeferredRenderSystem::Utility::Create();
    {
        xgl::gs::Texture color, depth, g[6], destination;
        MakeTarget(color, gpu::Format::R16G16B16A16_Float);
        MakeTarget(depth, gpu::Format::R32_Float);
        MakeTarget(destination, gpu::Format::R16G16B16A16_Float);
        for (auto& t : g) MakeTarget(t, gpu::Format::R16G16B16A16_Float);
        auto tone = std::make_unique<xgl::gs::StructuredBuffer>();
        tone->CreateToneBuffer();
        const xgl::gs::TextureBase* const gb[6] = {&g[0], &g[1], &g[2], &g[3], &g[4], &g[5]};
        DeferredRenderSystem::SetOutputTargets(color, depth);
        DeferredRenderSystem::SetGBufferTargets(gb);
        tpk::mt::Matrix projection;
        tpk::mt::Matrix::PerspectiveFovRH(projection, 1.0f, 16.0f / 9.0f, 0.5f, 1000.0f);
        DeferredRenderSystem::SetCameraCommand(tpk::mt::kIdentityMatrix, projection);
        xgl::ren::PostCombineParams params{};
        params.toneBuffer = tone.get();
        params.fade0 = params.fade1 = 0.5f;
        params.maximum0 = params.maximum1 = 4.0f;
        params.brightness0 = params.brightness1 = 0.5f;
        params.toneTarget = 0.5f;
        params.toneLerp = 0.05f;
        params.tonePower = 1.0f;
        device.Present(0);
        device.WaitGpuIdle();
        for (auto _ : state) {
            if (lit) {
                for (uint32_t i = 0; i < 2000; ++i) {
                    const float x = static_cast<float>(i % 50) - 25.0f, z = -5.0f - static_cast<float>(i / 50);
                    DeferredRenderSystem::internal_imdAddPointLight({x, 0.0f, z, 1.0f}, 3.0f, {1, 0.8f, 0.6f, 0}, 0.2f);
                }
                device.Ring().PushCallback(&LightingCommand);
                DeferredRenderSystem::PostCombine(destination, params);
            }
            DeferredRenderSystem::EndFrame();
            // The present hands the GL context back, so the wait can use it.
            device.Present(0);
            device.WaitGpuIdle();
        }
        const xgl::gs::TextureBase none;
        const xgl::gs::TextureBase* const empty[6] = {&none, &none, &none, &none, &none, &none};
        DeferredRenderSystem::SetGBufferTargets(empty);
        DeferredRenderSystem::SetOutputTargets(none, none);
        DeferredRenderSystem::Release();
        device.WaitIdle();
    }
    device.Shutdown();
    device.SetRenderContext(nullptr);
    Device::SetWindow(nullptr);
    gpu::SelectBackend(nullptr);
}

}  // namespace

BENCHMARK_CAPTURE(BM_DeferredFrame, null_empty_frame, "null", false)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_DeferredFrame, null_lit_frame, "null", true)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_DeferredFrame, gl_lit_frame, "gl-offscreen", true)->Unit(benchmark::kMillisecond)->UseRealTime();
