#pragma once
// Shared set-up of the deferred-renderer tests: the process device on a
// chosen GPU backend with our render context registered, so that work runs
// where it runs in the game, on the render thread through the ring; helpers
// to run a function there, to read textures and buffers back, and to look at
// the null backend's call log.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "graphics/device/Device.h"
#include "graphics/deferred/DeferredRenderSystem.h"
#include "graphics/device/DeviceWindow.h"
#include "graphics/device/Texture.h"
#include "graphics/render/Context.h"
#include "platform/gpu/NullGpu.h"
#include "platform/gpu/gl/GlGpu.h"

namespace deferredtest {

namespace gpu = pal::gpu;

// Drawn frames (or steps) before a picture is read, those before left
// undrawn: the exposure goes halfway to the picture's light in each drawn
// one, so after eight it is within 1/256 of where it stands when every one
// is drawn.
inline constexpr int kDrawnBeforeRead = 8;

// Runs the function on the process device's render thread and waits for it
// (main thread, while the render thread runs).
inline void RunOnRenderThread(const std::function<void(xgl::gs::Context&)>& work) {
    xgl::gs::Device& device = xgl::gs::Device::Get();
    device.Ring().PushCallback([](void* owner, xgl::gs::CommandRing::Reader& reader) {
        (*static_cast<const std::function<void(xgl::gs::Context&)>*>(reader.ReadPointer()))(
            *xgl::gs::Device::ContextOf(owner));
    });
    device.Ring().PushPointer(&work);
    device.WaitIdle();
}

// Copies a resource into a staging copy and returns its bytes, row by
// row without padding (render thread). A multisampled texture is
// resolved first.
inline std::vector<uint8_t> ReadBackResource(xgl::gs::Context& context, gpu::Resource* resource, uint32_t rowBytes,
                                             uint32_t rows) {
    std::vector<uint8_t> out(static_cast<size_t>(rowBytes) * rows);
    gpu::Resource* staging = nullptr;
    gpu::Ref<gpu::Texture2D> resolved;
    if (resource->GetKind() == gpu::ResourceKind::Buffer) {
        gpu::BufferDesc bd;
        static_cast<gpu::Buffer*>(resource)->GetDesc(&bd);
        bd.Usage = gpu::Usage::Staging;
        bd.BindFlags = 0;
        bd.MiscFlags = 0;
        bd.StructureByteStride = 0;
        bd.CPUAccessFlags = gpu::kCpuAccessRead;
        gpu::Buffer* b = nullptr;
        if (gpu::Failed(context.GpuDevice()->CreateBuffer(bd, nullptr, &b))) return out;
        staging = b;
    } else {
        gpu::Texture2DDesc td;
        static_cast<gpu::Texture2D*>(resource)->GetDesc(&td);
        if (td.SampleDesc.Count > 1) {
            gpu::Texture2DDesc plain = td;
            plain.SampleDesc = {1, 0};
            plain.BindFlags = gpu::kBindShaderResource;
            gpu::Texture2D* raw = nullptr;
            if (gpu::Failed(context.GpuDevice()->CreateTexture2D(plain, nullptr, &raw))) return out;
            resolved.Attach(raw);
            context.Immediate()->ResolveSubresource(raw, 0, resource, 0, td.Format);
            resource = raw;
            td.SampleDesc = {1, 0};
        }
        td.Usage = gpu::Usage::Staging;
        td.BindFlags = 0;
        td.CPUAccessFlags = gpu::kCpuAccessRead;
        gpu::Texture2D* t = nullptr;
        if (gpu::Failed(context.GpuDevice()->CreateTexture2D(td, nullptr, &t))) return out;
        staging = t;
    }
    context.Immediate()->CopyResource(staging, resource);
    gpu::MappedSubresource mapped;
    if (gpu::Succeeded(context.Immediate()->Map(staging, 0, gpu::MapType::Read, 0, &mapped)) && mapped.pData) {
        const uint32_t pitch = mapped.RowPitch ? mapped.RowPitch : rowBytes;
        for (uint32_t y = 0; y < rows; ++y)
            std::memcpy(&out[static_cast<size_t>(y) * rowBytes], static_cast<uint8_t*>(mapped.pData) + y * pitch,
                        rowBytes);
        context.Immediate()->Unmap(staging, 0);
    }
    staging->Release();
    return out;
}

class DeviceOn : public ::testing::Test {
protected:
    // Creates the device on the backend with a client area of the size;
    // false when the backend cannot run here.
    bool Start(const char* backend, uint32_t width = 640, uint32_t height = 360) {
        if (std::string(backend) != "null" && !gpu::gl::CanStart()) return false;
        EXPECT_TRUE(gpu::SelectBackend(backend));
        m_window.width = width;
        m_window.height = height;
        xgl::gs::Device::SetWindow(&m_window);
        Dev().SetRenderContext(&m_context);
        xgl::gs::Device::InitParam param;
        // Mesa's software renderer has no 8-sample back buffers.
        param.antiAliasingSamples = {1, 0};
        EXPECT_TRUE(Dev().Create(param));
        Dev().WaitIdle();
        m_started = true;
        return true;
    }
    void TearDown() override {
        if (!m_started) return;
        Dev().Shutdown();
        Dev().SetRenderContext(nullptr);
        xgl::gs::Device::SetWindow(nullptr);
        gpu::SelectBackend(nullptr);
    }
    static xgl::gs::Device& Dev() { return xgl::gs::Device::Get(); }
    static gpu::null::Control& Null() { return *gpu::null::AsNull(Dev().GetGpuDevice()); }

    // Runs the function on the render thread and waits for it.
    static void OnRenderThread(const std::function<void(xgl::gs::Context&)>& work) { RunOnRenderThread(work); }
    // Clears the target (four-byte texels of a square side) to the colour,
    // runs the drawing with it bound as the only target and a full viewport,
    // and returns its bytes row by row (render thread).
    static std::vector<uint8_t> DrawInto(const xgl::gs::Texture& target, uint32_t side, const float (&clear)[4],
                                         const std::function<void(xgl::gs::Context&)>& draw) {
        std::vector<uint8_t> picture;
        OnRenderThread([&](xgl::gs::Context& context) {
            const xgl::gs::TextureResource* targets[1] = {target.Resource().Get()};
            context.SetRenderTargets(1, targets, nullptr);
            gpu::Viewport viewport;
            viewport.Width = viewport.Height = static_cast<float>(side);
            context.SetViewport(viewport);
            const float colors[1][4] = {{clear[0], clear[1], clear[2], clear[3]}};
            context.Clear(1, colors, 1.0f, 0, 4);
            draw(context);
            picture = ReadBack(context, target.Resource()->resource.Get(), side * 4, side);
            context.SetRenderTargets(0, nullptr, nullptr);
        });
        return picture;
    }
    // Log lines since the last clear that begin with one of the prefixes.
    static std::vector<std::string> Calls(std::initializer_list<const char*> prefixes) {
        std::vector<std::string> out;
        for (const auto& line : Null().CallLog())
            for (const char* p : prefixes)
                if (line.rfind(p, 0) == 0) out.push_back(line);
        return out;
    }

    // A 2D float texture of four channels with shader and unordered access
    // (and render-target binding), optionally filled.
    static bool MakeTarget(xgl::gs::Texture& texture, uint32_t width, uint32_t height,
                           gpu::Format format = gpu::Format::R16G16B16A16_Float) {
        gpu::Texture2DDesc desc;
        desc.Width = width;
        desc.Height = height;
        desc.MipLevels = desc.ArraySize = 1;
        desc.Format = format;
        desc.BindFlags = gpu::kBindRenderTarget | gpu::kBindShaderResource | gpu::kBindUnorderedAccess;
        return texture.CreateRenderTarget(desc);
    }
    static std::vector<uint8_t> ReadBack(xgl::gs::Context& context, gpu::Resource* resource, uint32_t rowBytes,
                                         uint32_t rows) {
        return ReadBackResource(context, resource, rowBytes, rows);
    }

    // Hands the render system its output and G-buffer targets, or takes
    // them back (main thread; waits for the render thread).
    static void AttachTargets(const xgl::gs::TextureBase& color, const xgl::gs::TextureBase& depth,
                              const xgl::gs::Texture (&gBuffer)[6]) {
        xgl::ren::DeferredRenderSystem::SetOutputTargets(color, depth);
        const xgl::gs::TextureBase* const g[6] = {&gBuffer[0], &gBuffer[1], &gBuffer[2],
                                                  &gBuffer[3], &gBuffer[4], &gBuffer[5]};
        xgl::ren::DeferredRenderSystem::SetGBufferTargets(g);
        Dev().WaitIdle();
    }
    static void DetachTargets() {
        const xgl::gs::TextureBase none;
        const xgl::gs::TextureBase* const g[6] = {&none, &none, &none, &none, &none, &none};
        xgl::ren::DeferredRenderSystem::SetGBufferTargets(g);
        xgl::ren::DeferredRenderSystem::SetOutputTargets(none, none);
        Dev().WaitIdle();
    }
    // A four-channel half-float texture as floats (render thread).
    static std::vector<float> ReadHalfRgba(xgl::gs::Context& ctx, const xgl::gs::TextureBase& t, uint32_t width,
                                           uint32_t height);

    // Calls() reads the call log, which is off unless asked for.
    gpu::null::ScopedCallLog m_callLog;
    xgl::gs::DeviceWindowValues m_window;
    xgl::gs::Context m_context;

private:
    bool m_started = false;
};

// The deferred render system made on the null backend.
class RenderSystemOnNull : public DeviceOn {
protected:
    void SetUp() override {
        ASSERT_TRUE(Start("null"));
        ASSERT_TRUE(xgl::ren::DeferredRenderSystem::Utility::Create());
        Dev().WaitIdle();
    }
    void TearDown() override {
        xgl::ren::DeferredRenderSystem::Release();
        DeviceOn::TearDown();
    }
    static xgl::ren::DeferredRenderSystem::Resource& R() { return *xgl::ren::DeferredRenderSystem::Get(); }
};

// Half floats of the post-process textures.
inline float HalfToFloat(uint16_t h) {
    const uint32_t sign = (h >> 15) & 1, exponent = (h >> 10) & 0x1F, mantissa = h & 0x3FF;
    float value;
    if (exponent == 0) value = static_cast<float>(mantissa) / 1024.0f / 16384.0f;
    else if (exponent == 31) value = mantissa ? NAN : INFINITY;
    else value = (1.0f + static_cast<float>(mantissa) / 1024.0f) * std::ldexp(1.0f, static_cast<int>(exponent) - 15);
    return sign ? -value : value;
}
inline uint16_t FloatToHalf(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    const uint32_t sign = (bits >> 16) & 0x8000;
    const int exponent = static_cast<int>((bits >> 23) & 0xFF) - 127 + 15;
    uint32_t mantissa = bits & 0x7FFFFF;
    if (exponent <= 0) return static_cast<uint16_t>(sign);
    if (exponent >= 31) return static_cast<uint16_t>(sign | 0x7C00);
    // Round to nearest.
    mantissa += 0x1000;
    if (mantissa & 0x800000) return static_cast<uint16_t>(sign | ((exponent + 1) << 10));
    return static_cast<uint16_t>(sign | (exponent << 10) | (mantissa >> 13));
}

inline std::vector<float> DeviceOn::ReadHalfRgba(xgl::gs::Context& ctx, const xgl::gs::TextureBase& t,
                                                  uint32_t width, uint32_t height) {
    const auto bytes = ReadBack(ctx, t.Resource()->resource.Get(), width * 8, height);
    std::vector<float> out(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < out.size(); ++i) {
        uint16_t h;
        std::memcpy(&h, &bytes[i * 2], 2);
        out[i] = HalfToFloat(h);
    }
    return out;
}

}  // namespace deferredtest
