/*
 * Owns the graphics device and the render thread that issues its immediate-context calls. The main
 * thread writes a callback and its arguments into a command ring; Run, on the render thread, reads
 * callbacks back in order and lets each one read its own arguments. Create builds the device, swap
 * chain, ring and dynamic buffers before it starts the thread, and Shutdown stops the thread
 * before it releases them. Released resources gather in a locked list that is emptied behind a
 * present or when WaitIdle has seen the ring run dry. Screen-mode logic lives in a ScreenMode
 * object, which calls back through DeviceScreenHost.
 */
#include "graphics/device/Device.h"

#include "graphics/device/DeviceCaches.h"

#include <mutex>

#include "base/text/DebugPrint.h"
#include "graphics/device/Buffer.h"
#include "graphics/device/DeviceWindow.h"
#include "graphics/device/ScreenMode.h"
#include "platform/window/Window.h"

namespace xgl::gs {
namespace {

// Render-thread context used until the render context registers itself: it
// has no state shadow, so any reset clears the whole immediate state, and
// clears go to the views bound on the immediate context.
class PlainRenderContext final : public RenderContextHooks {
public:
    // Borrows the context without taking a reference. Run calls this before its first command and
    // End after its last; outside that span the pointer is null and the other methods do nothing.
    void Begin(Device&, gpu::Device*, gpu::Context* context, VertexBuffer*, IndexBuffer*) override {
        m_context = context;
    }
    void End() override { m_context = nullptr; }
    void SetViewport(const gpu::Viewport& viewport) override {
        if (m_context) m_context->RSSetViewports(1, &viewport);
    }
    void Unbind(uint8_t flags) override {
        // Render targets are part of the state cleared here, so a Clear that follows finds no
        // views until they are bound again. Flags of 0 leave everything as it is.
        if (m_context && flags) m_context->ClearState();
    }
    void Clear(uint32_t colorCount, const float (*colors)[4], float depth, uint8_t stencil, uint32_t flags) override {
        if (!m_context) return;
        // OMGetRenderTargets adds a reference to each view it returns, which is why all of them
        // are released at the end, including those that were not cleared.
        gpu::RenderTargetView* targets[8] = {};
        gpu::DepthStencilView* depthView = nullptr;
        m_context->OMGetRenderTargets(8, targets, &depthView);
        // The low two bits of flags choose depth and stencil and are passed on unchanged; the bits
        // from 4 upwards choose the color targets.
        if (depthView && (flags & 3)) m_context->ClearDepthStencilView(depthView, flags & 3, depth, stencil);
        uint32_t next = 0;
        for (uint32_t i = 0; i < 8; ++i) {
            // Colors are packed: each selected target takes the next one, whatever its slot. Flags
            // of 20 (4 + 16) select targets 0 and 2, so colors[0] goes to target 0 and colors[1]
            // to target 2. A selected slot with no view bound still uses up its color.
            if (!(flags & (4u << i))) continue;
            if (next >= colorCount) {
                tpk::DebugPrint("Device::Clear: render target %u selected without a color\n", i);
                continue;
            }
            const float* color = colors[next++];
            if (targets[i]) m_context->ClearRenderTargetView(targets[i], color);
        }
        for (auto* t : targets)
            if (t) t->Release();
        if (depthView) depthView->Release();
    }

private:
    gpu::Context* m_context = nullptr;
};

PlainRenderContext g_plainContext;
DeviceWindowValues g_defaultWindow;
// Not owned and never null: SetWindow(nullptr) puts the default back, so Window() can dereference
// it unchecked.
DeviceWindow* g_window = &g_defaultWindow;

// Travels through the ring by value. PresentCommand has to read the same type that Present pushed,
// or the reader loses its place in the stream.
struct PresentArgs {
    Device* device;
    uint32_t syncInterval;
};
// Kept at 16 bytes, the unit in which the commands below count ring data. The colors follow it as
// a separate block, one unit of four floats each.
struct ClearHeader {
    int32_t colorCount;
    float depth;
    int32_t stencil;
    int32_t flags;
};
static_assert(sizeof(ClearHeader) == 16);

constexpr uint32_t kMaxClearColors = 8;
// One second: how long WaitIdle polls quietly before it starts to handle window messages.
constexpr uint64_t kPumpAfterNs = 1000000000ull;

// Null selects the performance counter. A replacement clock must tick at
// QueryPerformanceFrequency, because WaitIdle converts its ticks with that rate.
std::atomic<Device::Clock> g_clock{nullptr};

uint64_t Now() {
    const Device::Clock clock = g_clock.load();
    return clock ? clock() : pal::os::QueryPerformanceCounter();
}

// Nanoseconds in a tick count, without the overflow of ticks * 1e9 that
// long waits (some 18 s of nanosecond ticks) would reach.
uint64_t TicksToNs(uint64_t ticks, uint64_t frequency) {
    // Whole seconds and the remainder are scaled apart, so the product on the right stays below
    // frequency * 1e9. At 10,000,000 ticks per second, 25,000,000 ticks give 2 * 1e9 + 5,000,000 *
    // 1e9 / 10,000,000 = 2,500,000,000 ns. The frequency must not be 0.
    return ticks / frequency * 1000000000ull + ticks % frequency * 1000000000ull / frequency;
}

}  // namespace

// What the screen-mode logic needs around its changes: the device's waits
// and back buffer, and the registered window module. Main thread only.
class DeviceScreenHost final : public ScreenModeHost {
public:
    // The device owns this host through m_screenHost, so the plain reference stays valid for the
    // host's lifetime.
    explicit DeviceScreenHost(Device& device) : m_device(device) {}
    void WaitIdle() override { m_device.WaitIdle(); }
    void WaitGpuIdle() override { m_device.WaitGpuIdle(); }
    bool BindBackBuffer(gpu::SwapChain* swapChain, bool dummy) override {
        return m_device.BindBackBuffer(swapChain, dummy);
    }
    void Sleep(uint32_t milliseconds) override { pal::os::SleepMs(milliseconds); }
    // The window is looked up at each call instead of being stored, so one registered later
    // through SetWindow is picked up here too.
    bool IsWindowMinimized() override { return Device::Window().IsMinimized(); }
    void MinimizeWindow() override { Device::Window().Minimize(); }
    void InvalidateWindow() override { Device::Window().Invalidate(); }
    void VirtualScreenSize(uint32_t* width, uint32_t* height) override {
        Device::Window().VirtualScreenSize(width, height);
    }
    bool IsWindowOnOutput(const gpu::OutputDesc& output) override { return Device::Window().IsOnOutput(output); }

private:
    Device& m_device;
};

namespace {
// The cast is unchecked: whatever a registered DeviceWindow returns from Handle must really point
// to a pal::window::Window.
pal::window::Window* LayerWindow(const DeviceWindow& window) {
    return static_cast<pal::window::Window*>(window.Handle());
}
}  // namespace

bool DeviceWindow::IsMinimized() const { return pal::window::IsMinimized(LayerWindow(*this)); }

void DeviceWindow::VirtualScreenSize(uint32_t* width, uint32_t* height) const {
    int32_t w = 0, h = 0;
    // The sign is tested before the casts below, since a negative size would turn into a huge
    // unsigned one. A failed query and an empty desktop both end in the default size.
    if (pal::window::GetDesktopSize(&w, &h) && w > 0 && h > 0) {
        *width = static_cast<uint32_t>(w);
        *height = static_cast<uint32_t>(h);
        return;
    }
    *width = ScreenMode::kDefaultLargestWidth;
    *height = ScreenMode::kDefaultLargestHeight;
}

bool DeviceWindow::IsOnOutput(const gpu::OutputDesc& output) const {
    pal::window::Rect monitor;
    // A window whose monitor cannot be determined counts as being on the output. Otherwise all
    // four edges must match: a monitor spanning 1920 to 3840 horizontally is not the output
    // spanning 0 to 1920.
    if (!pal::window::GetMonitorRect(LayerWindow(*this), &monitor)) return true;
    const gpu::Rect& desktop = output.DesktopCoordinates;
    return monitor.left == desktop.left && monitor.top == desktop.top && monitor.right == desktop.right &&
           monitor.bottom == desktop.bottom;
}

// Never destroyed: the render thread may still run when the process exits,
// and exit handlers must not destroy what it uses.
Device& Device::Get() {
    // A local static is initialised once, on the first call, even if several threads arrive
    // together.
    static Device* const device = new Device;
    return *device;
}

void Device::SetClock(Clock now) { g_clock.store(now); }

// Only the pointer is kept, so the window must outlive its registration.
void Device::SetWindow(DeviceWindow* window) { g_window = window ? window : &g_defaultWindow; }
DeviceWindow& Device::Window() { return *g_window; }

// ScreenMode receives *m_screenHost, so the host has to be constructed first; that order comes
// from the member declarations, not from this list. The render context pointer starts out valid,
// which lets Run use it unchecked.
Device::Device()
    : m_screenHost(std::make_unique<DeviceScreenHost>(*this)),
      m_screen(std::make_unique<ScreenMode>(Window(), *m_screenHost)),
      m_renderContext(&g_plainContext) {}

Device::~Device() {
    // The thread has to be stopped before the release list and the ring go away, as it uses both.
    // Shutdown leaves the ring allocated, hence the explicit Release at the end.
    Shutdown();
    {
        std::lock_guard<tpk::th::CriticalSection> lock(m_pendingReleasesLock);
        m_pendingReleases.Free();
    }
    m_ring.Release();
}

void Device::SetRenderContext(RenderContextHooks* context) {
    // Run calls Begin once, on the context it finds at its start. One swapped in later would get
    // commands without ever having received the device context.
    if (RenderThreadRunning()) {
        tpk::DebugPrint("Device::SetRenderContext: refused while the render thread runs\n");
        return;
    }
    m_renderContext = context ? context : &g_plainContext;
}

// The main thread is whichever thread last called Create on a device not yet created. The render
// thread's id is set only while Run executes, so IsRenderThread is false for callers before and
// after that.
bool Device::IsMainThread() const { return pal::os::GetCurrentThreadId32() == m_mainThreadId.load(); }
bool Device::IsRenderThread() const { return pal::os::GetCurrentThreadId32() == m_renderThreadId.load(); }

Device::SafeArea Device::ComputeSafeArea(uint32_t width, uint32_t height) {
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    SafeArea a;
    // Leaves a tenth of the size free on every side and truncates to whole pixels: 1920 x 1080
    // gives x 192, y 108, width 1536 and height 864.
    a.x = static_cast<int32_t>(w * 0.1f);
    a.y = static_cast<int32_t>(h * 0.1f);
    a.width = static_cast<int32_t>(w - 2.0f * (w * 0.1f));
    a.height = static_cast<int32_t>(h - 2.0f * (h * 0.1f));
    return a;
}

bool Device::Create(const InitParam& param) {
    if (IsCreated()) {
        tpk::DebugPrint("Device::Create: the device already exists\n");
        return false;
    }
    DeviceWindow& window = Window();
    // The constructor already passed a window, but SetWindow may have registered another since
    // then.
    m_screen->SetWindow(window);
    m_window = param.window;
    m_instance = param.instance;
    m_mainThreadId.store(pal::os::GetCurrentThreadId32());

    gpu::SwapChainDesc sd;
    sd.BufferDesc.Width = window.RequestedWidth();
    sd.BufferDesc.Height = window.RequestedHeight();
    sd.BufferDesc.RefreshRate = {60, 1};
    sd.BufferDesc.Format = gpu::Format::R8G8B8A8_Unorm;
    sd.SampleDesc = param.antiAliasingSamples;
    sd.BufferUsage = gpu::kUsageRenderTargetOutput;
    sd.BufferCount = 1;
    sd.OutputWindow = param.window;
    sd.Windowed = param.fullscreen ? 0 : 1;
    sd.SwapEffect = gpu::SwapEffect::Discard;
    sd.Flags = gpu::kSwapChainFlagAllowModeSwitch;

    static const gpu::DriverType kTypes[] = {gpu::DriverType::Hardware, gpu::DriverType::Warp,
                                             gpu::DriverType::Reference};
    const gpu::FeatureLevel wanted = gpu::FeatureLevel::Level11_0;
    // Types are tried in order of preference, and the first to deliver both a device and a context
    // ends the search. A half-successful attempt is released before the next type is tried.
    for (gpu::DriverType type : kTypes) {
        gpu::Device* device = nullptr;
        gpu::Context* context = nullptr;
        gpu::FeatureLevel level = wanted;
        if (gpu::Succeeded(gpu::CreateDevice(type, &wanted, 1, &device, &level, &context)) && device && context) {
            m_device.Attach(device);
            m_immediateContext.Attach(context);
            m_featureLevel = level;
            m_driverType = type;
            break;
        }
        if (device) device->Release();
        if (context) context->Release();
    }
    if (!IsCreated()) {
        tpk::DebugPrint("Device::Create: no driver type yields a device\n");
        ReleaseInterfaces();
        return false;
    }
    gpu::Adapter* adapter = nullptr;
    gpu::Factory* factory = nullptr;
    if (gpu::Failed(m_device->GetAdapter(&adapter)) || gpu::Failed(adapter->GetFactory(&factory))) {
        tpk::DebugPrint("Device::Create: the device has no adapter or factory\n");
        // GetFactory may fail after GetAdapter succeeded. The adapter is not attached to a member
        // yet, so ReleaseInterfaces would not reach it.
        if (adapter) adapter->Release();
        ReleaseInterfaces();
        return false;
    }
    m_adapter.Attach(adapter);
    m_factory.Attach(factory);
    // Attach comes first because mode enumeration, the output search and swap chain creation all
    // work on the interfaces and description handed over here.
    m_screen->Attach(m_device.Get(), m_adapter.Get(), m_factory.Get(), sd, param.fullscreen != 0);
    m_screen->EnumerateDisplayModes();
    window.SetRequestedAntiAliasing(param.antiAliasing != 0);
    // The output itself is not needed, only what the search changes, so its reference is dropped
    // at once.
    if (param.fullscreen) {
        // May move the window to the closest display mode and keep that
        // mode's refresh rate for the swap chain.
        if (gpu::Output* output = m_screen->FindFullscreenOutput()) output->Release();
    }
    // With anti-aliasing off the swap chain has one sample, whatever count
    // the record asks for: a driver may refuse a multisampled back buffer.
    if (!m_screen->CreateSwapChain(param.antiAliasing != 0)) {
        tpk::DebugPrint("Device::Create: no swap chain\n");
        ReleaseInterfaces();
        return false;
    }
    // Unlike a missing swap chain this does not end Create: the failure is logged and the device
    // comes up anyway.
    if (!m_screen->CreateBackBuffer(false)) tpk::DebugPrint("Device::Create: the back buffer could not be bound\n");
    m_screen->CreateLaterSwapChainsWindowed();
    m_factory->MakeWindowAssociation(param.window, gpu::kWindowAssociationNoAltEnter);

    if (!m_ring.Init(kRingBytes, kRingReserveBytes, &m_ringReader)) {
        ReleaseInterfaces();
        return false;
    }
    // Earlier presents' signals are gone with the old ring.
    m_presentDone.Set();
    CreateDynamicBuffers(param);
    // Raised before Start, so the flag is already true when the new thread runs its first command,
    // and lowered again if the thread cannot start.
    m_threadRunning.store(true);
    if (!Start()) {
        m_threadRunning.store(false);
        tpk::DebugPrint("Device::Create: the render thread could not start\n");
        ReleaseInterfaces();
        return false;
    }
    SetName("RenderThread");
    return true;
}

bool Device::BindBackBuffer(gpu::SwapChain* swapChain, bool dummy) {
    // The old buffer goes through deferred destruction: commands already
    // queued may still draw into it.
    m_backBuffer.Reset();
    // The dummy is converted explicitly because both branches of the conditional must yield the
    // same pointer type.
    tpk::ut::SmartPtr<TextureBackBuffer> buffer =
        dummy ? tpk::ut::SmartPtr<TextureBackBuffer>(tpk::ut::MakeShared<DummyTextureBackBuffer>())
              : tpk::ut::MakeShared<TextureBackBuffer>();
    if (!buffer) {
        tpk::DebugPrint("Device::CreateBackBuffer: out of memory\n");
        return false;
    }
    const bool bound = buffer->BindSwapChain(swapChain, *this);
    if (!bound)
        tpk::DebugPrint("Device::CreateBackBuffer: the %s back buffer could not be bound\n", dummy ? "dummy" : "real");
    // Stored even when the bind failed. Callers learn of that from the result, not from a null
    // back buffer.
    m_backBuffer = buffer;
    return bound;
}

gpu::SwapChain* Device::GetSwapChain() const { return m_screen->SwapChain(); }
uint32_t Device::GetWidth() const { return m_screen->Width(); }
uint32_t Device::GetHeight() const { return m_screen->Height(); }
int32_t Device::GetLetterboxTop() const { return m_screen->LetterboxTop(); }
int32_t Device::GetLetterboxLeft() const { return m_screen->LetterboxLeft(); }
uint32_t Device::GetPictureWidth() const {
    // The bar is taken off both sides: width 1920 with a left bar of 240 leaves 1440. Signed
    // 64-bit arithmetic lets bars wider than the screen go negative and end as 0 instead of
    // wrapping around. GetPictureHeight does the same with the top bar.
    const int64_t width = static_cast<int64_t>(GetWidth()) - 2 * static_cast<int64_t>(GetLetterboxLeft());
    return width > 0 ? static_cast<uint32_t>(width) : 0;
}
uint32_t Device::GetPictureHeight() const {
    const int64_t height = static_cast<int64_t>(GetHeight()) - 2 * static_cast<int64_t>(GetLetterboxTop());
    return height > 0 ? static_cast<uint32_t>(height) : 0;
}
const Device::SafeArea& Device::GetSafeArea() const { return m_screen->GetSafeArea(); }
const tpk::ut::Buffer<Device::DisplayMode>& Device::GetModes() const { return m_screen->Modes(); }
int32_t Device::GetModeIndex() const { return m_screen->ModeIndex(); }
bool Device::IsFullscreen() const { return m_screen->IsFullscreen(); }
bool Device::IsAntiAliased() const { return m_screen->IsAntiAliased(); }
const gpu::SwapChainDesc& Device::GetSwapChainDesc() const { return m_screen->SwapChainDesc(); }

// A buffer that cannot be created is logged and does not stop Create. Its wrapper object still
// exists and is handed to the render context.
void Device::CreateDynamicBuffers(const InitParam& param) {
    gpu::BufferDesc desc;
    desc.ByteWidth = param.dynamicVertexBytes;
    desc.Usage = gpu::Usage::Dynamic;
    desc.BindFlags = gpu::kBindVertexBuffer;
    desc.CPUAccessFlags = gpu::kCpuAccessWrite;
    m_dynamicVertexBuffer = tpk::ut::MakeShared<VertexBuffer>();
    if (VertexBufferResource* r = m_dynamicVertexBuffer->CreateResource(this, desc, nullptr)) {
        // With a stride of 1 the vertex count equals the size in bytes, so the buffer is not tied
        // to any vertex layout.
        r->vertexCount = param.dynamicVertexBytes;
        r->stride = 1;
    } else {
        tpk::DebugPrint("Device::Create: no dynamic vertex buffer of %u bytes\n", param.dynamicVertexBytes);
    }
    // Usage and CPU access carry over from the vertex buffer; only size and binding differ.
    desc.ByteWidth = param.dynamicIndexBytes;
    desc.BindFlags = gpu::kBindIndexBuffer;
    m_dynamicIndexBuffer = tpk::ut::MakeShared<IndexBuffer>();
    if (IndexBufferResource* r = m_dynamicIndexBuffer->CreateResource(this, desc, nullptr)) {
        r->startOffset = 0;
        r->format = gpu::Format::R16_Uint;
        // An R16 index takes two bytes, so 65536 bytes hold 32768 indices.
        r->indexCount = param.dynamicIndexBytes / 2;
    } else {
        tpk::DebugPrint("Device::Create: no dynamic index buffer of %u bytes\n", param.dynamicIndexBytes);
    }
}

void Device::Run() {
    m_renderThreadId.store(pal::os::GetCurrentThreadId32());
    m_renderContext->Begin(*this, m_device.Get(), m_immediateContext.Get(), m_dynamicVertexBuffer.Get(),
                           m_dynamicIndexBuffer.Get());
    for (;;) {
        CommandRing::Callback callback = m_ringReader.ReadCallback();
        // A null callback is the stop mark that StopThread pushes. It sits behind all earlier
        // commands, so those still run.
        if (!callback) break;
        // Each command must consume exactly the arguments pushed with it. Anything left over would
        // be read as the next callback pointer.
        callback(this, m_ringReader);
    }
    m_renderContext->End();
    m_renderThreadId.store(tpk::th::Thread::kNoThreadId);
}

void Device::StopThread() {
    if (!RenderThreadRunning()) return;
    // A thread that has already ended will not read a stop mark, so there is nothing to push or
    // join.
    if (!IsFinished()) {
        m_ring.PushCallback(nullptr);
        m_ring.Publish();
        Join();
    }
    m_threadRunning.store(false);
}

// Serves both Shutdown and a Create that fails halfway, so any of these members may still be
// empty. The back buffer and the screen's objects go before the device they were made from.
void Device::ReleaseInterfaces() {
    m_backBuffer.Reset();
    m_screen->Detach();
    m_factory.Reset();
    m_adapter.Reset();
    m_immediateContext.Reset();
    m_device.Reset();
    m_window = nullptr;
    m_instance = nullptr;
    m_driverType = gpu::DriverType::Null;
    m_featureLevel = gpu::FeatureLevel::Level11_0;
}

void Device::Shutdown() {
    if (!IsCreated()) return;
    // DXGI requires a swap chain to be windowed when it is released, so fullscreen is left first.
    if (gpu::SwapChain* swapChain = m_screen->SwapChain()) swapChain->SetFullscreenState(false, nullptr);
    // Lets the queued commands finish and empties the release list while the render thread still
    // exists to run them.
    WaitIdle();
    StopThread();
    // The render thread reads these until it has stopped; without it their
    // records are released at once.
    m_dynamicVertexBuffer.Reset();
    m_dynamicIndexBuffer.Reset();
    m_backBuffer.Reset();
    // The caches hold native objects of this device; dropping them here lets
    // the device go now instead of at the next Create.
    DeviceCaches::Clear(*this);
    ReleaseInterfaces();
}

void Device::Present(uint32_t syncInterval) {
    if (!RenderThreadRunning() || !IsMainThread()) {
        tpk::DebugPrint("Device::Present: no render thread, or not the main thread\n");
        return;
    }
    // Waits for the signal queued behind the previous present. Create sets the event, so the first
    // call has something to find.
    m_presentDone.Wait();
    m_ring.PushCallback(&PresentCommand);
    m_ring.PushValue(PresentArgs{this, syncInterval});
    // Queued after the present, so the event is set only once the swap chain call and the draining
    // of releases are over.
    m_ring.PushCallback(&SignalCommand);
    m_ring.PushPointer(&m_presentDone);
    m_ring.Publish();
    // Comes after Publish, so a mode change made here lies behind this frame's commands in ring
    // order.
    m_screen->ChangeScreenMode();
}

void Device::PresentCommand(void*, CommandRing::Reader& reader) {
    const PresentArgs args = reader.ReadValue<PresentArgs>();
    Device& self = *args.device;
    // The main thread replaces the swap chain only while this thread is idle.
    if (gpu::SwapChain* swapChain = self.m_screen->SwapChain()) swapChain->Present(args.syncInterval, 0);
    // The list is shared with AppendPendingRelease, which may run on another thread; both take the
    // same lock.
    self.DrainPendingReleases();
}

void Device::SignalCommand(void*, CommandRing::Reader& reader) {
    // The ring carries just the address, so the event must live until this runs. m_presentDone is
    // a member, and the local event in WaitIdle stays in scope until its wait succeeds.
    static_cast<pal::os::Event*>(reader.ReadPointer())->Set();
}

void Device::WaitIdle() {
    if (RenderThreadRunning()) {
        if (!IsMainThread()) {
            tpk::DebugPrint("Device::WaitIdle: called off the main thread\n");
            return;
        }
        pal::os::Event idle(false, false);
        // The ring is read in order, so once this signal arrives, everything pushed before it has
        // been executed.
        m_ring.PushCallback(&SignalCommand);
        m_ring.PushPointer(&idle);
        m_ring.Publish();
        const uint64_t start = Now();
        const uint64_t frequency = pal::os::QueryPerformanceFrequency();
        // Polls instead of blocking, because the render thread may itself be held up in a swap
        // chain call that needs this thread to handle window messages. After a second, each round
        // handles one message.
        while (!idle.Wait(0)) {
            if (TicksToNs(Now() - start, frequency) > kPumpAfterNs) Window().PumpOneMessage();
            pal::os::YieldThread();
        }
    }
    // Reached directly when no render thread runs; a call off the main thread returns earlier and
    // drains nothing.
    DrainPendingReleases();
}

void Device::WaitGpuIdle() {
    // The immediate context is the render thread's (the GL backend lets only
    // the thread holding its context use it): the fence wait travels through
    // the ring while that thread runs and the following WaitIdle returns once
    // it is done. Without a render thread the caller owns the context.
    struct Fence {
        static void Wait(Device& self) {
            if (!self.m_device || !self.m_immediateContext) return;
            gpu::QueryDesc desc;
            desc.Query = gpu::QueryType::Event;
            gpu::Query* query = nullptr;
            if (gpu::Failed(self.m_device->CreateQuery(desc, &query)) || !query) {
                tpk::DebugPrint("Device::WaitGpuIdle: no event query\n");
                return;
            }
            // An event query has no Begin: End places a marker after the commands issued so far,
            // and GetData reports it done when the GPU has passed it.
            self.m_immediateContext->End(query);
            for (;;) {
                uint32_t done = 0;
                const gpu::Result r = self.m_immediateContext->GetData(query, &done, sizeof(done), 0);
                // A lost device would never complete the query, so an error ends the loop. "Not
                // ready yet" is a success code other than kOk and keeps it going.
                if (gpu::Failed(r)) {
                    tpk::DebugPrint("Device::WaitGpuIdle: the event query failed\n");
                    break;
                }
                if (r == gpu::kOk && done) break;
                pal::os::YieldThread();
            }
            query->Release();
        }
        // Run passes the device as the context argument, so this command needs nothing in the ring
        // beyond its callback.
        static void Command(void* context, CommandRing::Reader&) { Wait(*static_cast<Device*>(context)); }
    };
    if (!RenderThreadRunning()) {
        WaitIdle();
        Fence::Wait(*this);
        return;
    }
    if (!IsMainThread()) {
        tpk::DebugPrint("Device::WaitGpuIdle: called off the main thread\n");
        return;
    }
    // Not published here: WaitIdle pushes its signal behind this command and publishes both, so it
    // returns only after the fence wait has ended.
    m_ring.PushCallback(&Fence::Command);
    WaitIdle();
}

void Device::DrainPendingReleases() {
    std::lock_guard<tpk::th::CriticalSection> lock(m_pendingReleasesLock);
    // The items are dropped with the lock held, so a thread calling AppendPendingRelease waits
    // until the list is empty.
    m_pendingReleases.Clear();
}

void Device::AppendPendingRelease(tpk::ut::SmartPtr<DestroyResourceBase> item) {
    std::lock_guard<tpk::th::CriticalSection> lock(m_pendingReleasesLock);
    if (!m_pendingReleases.Append(item)) tpk::DebugPrint("Device::DestroyResource: the release list cannot grow\n");
}

uint64_t Device::PendingReleaseCount() {
    std::lock_guard<tpk::th::CriticalSection> lock(m_pendingReleasesLock);
    // A snapshot: other threads may append or drain as soon as the lock is released.
    return m_pendingReleases.Count();
}

void Device::ResetState(uint8_t flags) {
    if (!RenderThreadRunning() || !IsMainThread()) {
        tpk::DebugPrint("Device::ResetState: no render thread, or not the main thread\n");
        return;
    }
    // Pushed without Publish, as in SetViewport and Clear. The command is certain to reach the
    // render thread with the next Present, WaitIdle or StopThread, which do publish.
    m_ring.PushCallback(&ResetStateCommand);
    m_ring.PushValue(flags);
}

void Device::ResetStateCommand(void* context, CommandRing::Reader& reader) {
    const uint8_t flags = reader.ReadValue<uint8_t>();
    static_cast<Device*>(context)->m_renderContext->Unbind(flags);
}

void Device::SetViewport(const gpu::Viewport& viewport) {
    if (!RenderThreadRunning() || !IsMainThread()) {
        tpk::DebugPrint("Device::SetViewport: no render thread, or not the main thread\n");
        return;
    }
    m_ring.PushCallback(&ViewportCommand);
    // The count goes ahead of the block so that ViewportCommand can work out the block's size; it
    // also handles counts above one.
    m_ring.PushInt(1);
    m_ring.PushBlock(&viewport, sizeof(viewport));
}

void Device::ViewportCommand(void* context, CommandRing::Reader& reader) {
    const int32_t count = reader.ReadInt();
    // Rounds up to whole 16-byte units. With a 24-byte viewport, one needs (24 + 15) / 16 = 2
    // units and two need (48 + 15) / 16 = 3.
    const int32_t units = static_cast<int32_t>((count * sizeof(gpu::Viewport) + 15) / 16);
    const auto* viewports = reinterpret_cast<const gpu::Viewport*>(reader.PeekUnits(units));
    Device& self = *static_cast<Device*>(context);
    // One viewport goes through the render context, whose shadow would
    // otherwise skip the next bind of the viewport it still remembers.
    if (count == 1) self.m_renderContext->SetViewport(viewports[0]);
    else if (gpu::Context* immediate = self.m_immediateContext.Get())
        immediate->RSSetViewports(static_cast<uint32_t>(count), viewports);
    // The viewports are read in place in the ring, so their units are given back only after the
    // last use.
    reader.SkipUnits(units);
}

void Device::Clear(uint32_t colorCount, const float (*colors)[4], float depth, uint32_t flags) {
    if (!RenderThreadRunning() || !IsMainThread()) {
        tpk::DebugPrint("Device::Clear: no render thread, or not the main thread\n");
        return;
    }
    if (colorCount && !colors) {
        tpk::DebugPrint("Device::Clear: %u colors announced without colors\n", colorCount);
        // Depth and stencil can still be cleared without colors, so the command goes ahead with a
        // count of 0.
        colorCount = 0;
    }
    if (colorCount > kMaxClearColors) {
        tpk::DebugPrint("Device::Clear: %u colors for at most 8 render targets\n", colorCount);
        colorCount = kMaxClearColors;
    }
    m_ring.PushCallback(&ClearCommand);
    // The stencil value is fixed at 0, as Clear has no parameter for it.
    m_ring.PushValue(ClearHeader{static_cast<int32_t>(colorCount), depth, 0, static_cast<int32_t>(flags)});
    if (colorCount) m_ring.PushBlock(colors, colorCount * 16);
}

void Device::ClearCommand(void* context, CommandRing::Reader& reader) {
    const ClearHeader header = reader.ReadValue<ClearHeader>();
    const int32_t count = header.colorCount;
    // One color is one 16-byte unit, so the count doubles as the number of units. With a count of
    // 0 no block was pushed, and nothing may be peeked or skipped.
    const auto* colors = count ? reinterpret_cast<const float(*)[4]>(reader.PeekUnits(count)) : nullptr;
    static_cast<Device*>(context)->m_renderContext->Clear(static_cast<uint32_t>(count), colors, header.depth,
                                                          static_cast<uint8_t>(header.stencil),
                                                          static_cast<uint32_t>(header.flags));
    if (count) reader.SkipUnits(count);
}

}  // namespace xgl::gs
