#pragma once
// The one GPU device of the process and its render thread. The render thread
// alone uses the immediate context: it executes the commands that the main
// thread (the thread that called Create) pushes into the device's command
// ring. Only the main thread pushes into the ring and calls Create, Present,
// WaitIdle, WaitGpuIdle, the frame commands and Shutdown; DestroyResource may
// be called on any thread. The object is static (Device::Get), lives for the
// whole process and is started and stopped by the framework. Sizes are in
// pixels, memory sizes in bytes.
//
// Ring commands: a command is a callback unit followed by its argument
// units. Callbacks run on the render thread with the Device as their context
// (GetRenderContext and GetImmediateContext reach the context they draw
// through) and read exactly the units their producer wrote.
#include <atomic>
#include <cstdint>
#include <memory>

#include "base/handles/Buffer.h"
#include "base/handles/ComRef.h"
#include "base/handles/SmartPtr.h"
#include "base/threads/SpinLock.h"
#include "base/threads/Thread.h"
#include "graphics/device/CommandRing.h"
#include "graphics/device/Texture.h"
#include "platform/gpu/Gpu.h"
#include "platform/os/Os.h"
#include "platform/os/OsThread.h"

namespace xgl::gs {

namespace gpu = pal::gpu;

class Context;
class Device;
class DeviceWindow;
class ScreenMode;
class ScreenModeHost;
class VertexBuffer;
class IndexBuffer;

// The render thread's gateway to the immediate context, as far as the
// device's own frame commands need it. The render context registers itself
// through Device::SetRenderContext; until then a plain one that talks to the
// immediate context directly is used. Render thread only.
class RenderContextHooks {
public:
    virtual ~RenderContextHooks() = default;
    virtual void Begin(Device& device, gpu::Device* gpuDevice, gpu::Context* context, VertexBuffer* dynamicVertices,
                       IndexBuffer* dynamicIndices) = 0;
    // Drops every reference taken since Begin.
    virtual void End() = 0;
    // Resets the state groups named by the flag bits.
    virtual void Unbind(uint8_t flags) = 0;
    // flags bits 0 and 1: depth and stencil of the bound depth view; bits 2
    // to 9: render targets 0 to 7, each taking the next of colorCount colors.
    virtual void Clear(uint32_t colorCount, const float (*colors)[4], float depth, uint8_t stencil,
                       uint32_t flags) = 0;
    // One viewport, kept in step with whatever state the hooks shadow.
    virtual void SetViewport(const gpu::Viewport& viewport) = 0;
    // The full render context behind these hooks, or null for a plainer one.
    virtual Context* AsContext() { return nullptr; }
};

class Device : public tpk::th::Thread {
public:
    struct InitParam {
        void* instance = nullptr;
        gpu::WindowHandle window = nullptr;
        gpu::SampleDesc antiAliasingSamples{8, gpu::kStandardMultisamplePattern};
        uint8_t antiAliasing = 0;
        uint8_t fullscreen = 0;
        uint32_t dynamicVertexBytes = 0x100000;
        uint32_t dynamicIndexBytes = 0x10000;
    };

    struct DisplayMode {
        uint32_t width = 0;
        uint32_t height = 0;
        uint32_t refreshRate = 0;  // whole hertz
        uint8_t reported = 0;      // 1: reported by an output; 0: from the fixed list
    };

    // Base of a queued release: destroying the item releases what it holds.
    class DestroyResourceBase {
    public:
        virtual ~DestroyResourceBase() = default;
    };

    struct SafeArea {
        int32_t x = 0, y = 0, width = 0, height = 0;
    };

    static constexpr uint32_t kRingBytes = 0x100000;
    static constexpr uint32_t kRingReserveBytes = 0x40000;
    static constexpr uint8_t kResetAll = 0x3F;

    // The process's device.
    static Device& Get();

    // Registers the window values the device reads (null: built-in fixed
    // values). Main thread, before Create.
    static void SetWindow(DeviceWindow* window);
    // Time source of WaitIdle's message pump, in performance-counter ticks
    // (null restores the system counter; tests install a manual clock).
    using Clock = uint64_t (*)();
    static void SetClock(Clock now);
    static DeviceWindow& Window();

    bool Create(const InitParam& param);
    void Shutdown();
    // Queues a present (at most one is in flight), then brings the screen
    // mode in line with the window module's requests, one change per call.
    void Present(uint32_t syncInterval);
    // Returns once the render thread has executed everything pushed so far,
    // pumping window messages after the first second of waiting.
    void WaitIdle();
    // WaitIdle, then waits for the GPU to finish its work.
    void WaitGpuIdle();

    // Frame commands.
    void ResetState(uint8_t flags);
    void SetViewport(const gpu::Viewport& viewport);
    void Clear(uint32_t colorCount, const float (*colors)[4], float depth, uint32_t flags);

    // Gives up a handle to a GPU record: after the commands already queued
    // (main thread), at once (render thread), or after the next present or
    // WaitIdle (any other thread, where the caller's handle is left as is).
    template <typename T>
    void DestroyResource(tpk::ut::SmartPtr<T>& handle);

    bool IsCreated() const { return m_driverType != gpu::DriverType::Null; }
    bool IsMainThread() const;
    bool IsRenderThread() const;
    // The ring; main thread only, while the device is created.
    CommandRing& Ring() { return m_ring; }
    gpu::Device* GetGpuDevice() const { return m_device.Get(); }
    // Render thread only (or the main thread while the render thread is idle).
    gpu::Context* GetImmediateContext() const { return m_immediateContext.Get(); }
    gpu::SwapChain* GetSwapChain() const;
    // The swap chain's buffer as a render target, or a dummy of its size
    // during the first half of a resize; null without a swap chain.
    const tpk::ut::SmartPtr<TextureBase>& GetBackBuffer() const { return m_backBuffer; }
    RenderContextHooks& GetRenderContext() { return *m_renderContext; }
    // The registered render context, or null while the plain fallback (which
    // shadows no state) stands in. Render thread; commands that draw skip
    // their work when it is null.
    Context* GetContext() { return m_renderContext->AsContext(); }
    // The same for a ring callback's owner pointer (the device).
    static Context* ContextOf(void* owner) { return static_cast<Device*>(owner)->GetContext(); }
    // Main thread, before Create (null restores the plain context).
    void SetRenderContext(RenderContextHooks* context);
    VertexBuffer* GetDynamicVertexBuffer() const { return m_dynamicVertexBuffer.Get(); }
    IndexBuffer* GetDynamicIndexBuffer() const { return m_dynamicIndexBuffer.Get(); }
    gpu::DriverType GetDriverType() const { return m_driverType; }
    gpu::FeatureLevel GetFeatureLevel() const { return m_featureLevel; }
    // The screen-mode state (main thread; see ScreenMode).
    ScreenMode& Screen() { return *m_screen; }
    uint32_t GetWidth() const;
    uint32_t GetHeight() const;
    int32_t GetLetterboxTop() const;
    int32_t GetLetterboxLeft() const;
    // The picture: the back buffer less its letterbox bars (the whole
    // buffer when it keeps no 16:9 picture), as the back buffer's record
    // reports it; 0 when the bars leave nothing.
    uint32_t GetPictureWidth() const;
    uint32_t GetPictureHeight() const;
    const SafeArea& GetSafeArea() const;
    const tpk::ut::Buffer<DisplayMode>& GetModes() const;
    int32_t GetModeIndex() const;
    bool IsFullscreen() const;
    bool IsAntiAliased() const;
    // The description the swap chain is (re)created from; its sample count
    // is the one asked for with anti-aliasing on.
    const gpu::SwapChainDesc& GetSwapChainDesc() const;
    uint32_t GetMainThreadId() const { return m_mainThreadId.load(); }
    // The texture-filtering setting: the most anisotropic samples renderers
    // may ask for (they may cap it lower).
    uint32_t GetAnisotropy() const { return m_anisotropy.load(); }
    void SetAnisotropy(uint32_t samples) { m_anisotropy.store(samples); }
    uint32_t GetRenderThreadId() const { return m_renderThreadId.load(); }
    // Releases queued from other threads and not yet carried out.
    uint64_t PendingReleaseCount();

    // Title-safe rectangle of a client size (10% margins, computed in float).
    static SafeArea ComputeSafeArea(uint32_t width, uint32_t height);

    Device();
    ~Device() override;

protected:
    void Run() override;

private:
    template <typename T>
    class DestroyItem final : public DestroyResourceBase {
    public:
        explicit DestroyItem(const tpk::ut::SmartPtr<T>& handle) : m_handle(handle) {}
        ~DestroyItem() override { m_handle.Reset(); }

    private:
        tpk::ut::SmartPtr<T> m_handle;
    };
    template <typename T>
    static void ReleaseCommand(void*, CommandRing::Reader& reader) {
        reader.ReleaseHandle<T>();
    }

    friend class DeviceScreenHost;
    // Replaces the back buffer (see ScreenModeHost::BindBackBuffer).
    bool BindBackBuffer(gpu::SwapChain* swapChain, bool dummy);
    void CreateDynamicBuffers(const InitParam& param);
    void StopThread();
    void DrainPendingReleases();
    void AppendPendingRelease(tpk::ut::SmartPtr<DestroyResourceBase> item);
    void ReleaseInterfaces();
    // True while a render thread consumes the ring.
    bool RenderThreadRunning() const { return m_threadRunning.load(); }

    static void PresentCommand(void* context, CommandRing::Reader& reader);
    static void SignalCommand(void* context, CommandRing::Reader& reader);
    static void ResetStateCommand(void* context, CommandRing::Reader& reader);
    static void ViewportCommand(void* context, CommandRing::Reader& reader);
    static void ClearCommand(void* context, CommandRing::Reader& reader);

    void* m_window = nullptr;
    void* m_instance = nullptr;
    std::atomic<uint32_t> m_mainThreadId{tpk::th::Thread::kNoThreadId};
    std::atomic<uint32_t> m_anisotropy{16};
    gpu::DriverType m_driverType = gpu::DriverType::Null;
    gpu::FeatureLevel m_featureLevel = gpu::FeatureLevel::Level11_0;
    tpk::ut::ComRef<gpu::Device> m_device;
    tpk::ut::ComRef<gpu::Context> m_immediateContext;
    tpk::ut::ComRef<gpu::Adapter> m_adapter;
    tpk::ut::ComRef<gpu::Factory> m_factory;
    // The swap chain, the sizes, the mode list and the fullscreen and
    // anti-aliasing state live here; the host lets it reach the device and
    // the window.
    std::unique_ptr<ScreenModeHost> m_screenHost;
    std::unique_ptr<ScreenMode> m_screen;
    tpk::ut::SmartPtr<TextureBase> m_backBuffer;
    tpk::ut::SmartPtr<VertexBuffer> m_dynamicVertexBuffer;
    tpk::ut::SmartPtr<IndexBuffer> m_dynamicIndexBuffer;
    RenderContextHooks* m_renderContext;
    CommandRing m_ring;
    CommandRing::Reader m_ringReader;
    pal::os::Event m_presentDone{false, true};
    std::atomic<uint32_t> m_renderThreadId{tpk::th::Thread::kNoThreadId};
    std::atomic<bool> m_threadRunning{false};
    tpk::ut::Buffer<tpk::ut::SmartPtr<DestroyResourceBase>> m_pendingReleases;
    tpk::th::CriticalSection m_pendingReleasesLock;
};

template <typename T>
void Device::DestroyResource(tpk::ut::SmartPtr<T>& handle) {
    if (!handle) return;
    const uint32_t self = pal::os::GetCurrentThreadId32();
    if (self == m_renderThreadId.load()) {
        handle.Reset();
    } else if (self == m_mainThreadId.load()) {
        if (RenderThreadRunning()) {
            // Travels with the next publish, behind every command that may
            // still use the record.
            m_ring.PushCallback(&ReleaseCommand<T>);
            m_ring.PushHandle(handle);
        }
        // Without a render thread nothing can still be using the record, and
        // a command pushed now would never run.
        handle.Reset();
    } else {
        AppendPendingRelease(tpk::ut::SmartPtr<DestroyResourceBase>(new DestroyItem<T>(handle)));
    }
}

}  // namespace xgl::gs
