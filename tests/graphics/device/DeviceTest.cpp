/*
 * Exercises the process-wide Device on the null GPU backend: creation with fallback, frame calls,
 * the command ring and the delayed release of shared records. Test code pushes a callback and then
 * its arguments into the ring; the render thread runs the callback, which reads the arguments back
 * in the same order. Some tests park the render thread at a gate to inspect work that is queued
 * but has not run, then open it and call WaitIdle before judging the outcome. Probe counters and a
 * shared log tell when a record dies. Since all tests share one Device, each has to leave it shut
 * down.
 */
#include "graphics/device/Device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "graphics/device/Buffer.h"
#include "tests/graphics/device/DeviceTestSupport.h"
#include "tests/support/TestSupport.h"

namespace gpu = pal::gpu;
using xgl::gs::CommandRing;
using xgl::gs::Device;

namespace {

// A GPU record whose destruction the tests observe.
struct Probe {
    // Both pointers are borrowed, so the counter and the log must outlive the last handle to the
    // record, whichever thread drops it.
    explicit Probe(std::atomic<int>* destroyed, std::vector<std::string>* log = nullptr)
        : m_destroyed(destroyed), m_log(log) {}
    ~Probe() {
        // The log entry goes in before the counter rises, so a thread that sees the new count also
        // finds the entry. The vector itself has no lock.
        if (m_log) m_log->push_back("destroyed");
        m_destroyed->fetch_add(1);
    }
    int value = 7;
    std::atomic<int>* m_destroyed;
    std::vector<std::string>* m_log;
};

// Render-thread command that waits until the test opens the gate.
void GateCommand(void*, CommandRing::Reader& reader) {
    static_cast<pal::os::Event*>(reader.ReadPointer())->Wait();
}
// Parks the render thread: whatever is pushed after this stays queued until the gate is set. The
// pointer must directly follow the callback, because GateCommand reads it as its argument, and
// Publish hands both to the render thread at once. The gate lives on the caller's stack, so the
// caller has to wait for the queue before returning.
void PushGate(pal::os::Event& gate) {
    Device::Get().Ring().PushCallback(&GateCommand);
    Device::Get().Ring().PushPointer(&gate);
    Device::Get().Ring().Publish();
}

// Tests on this fixture start with a created device and a 640 by 360 window. Those under
// DeviceLifecycleTest call Create and Shutdown themselves, because the device's life is what they
// vary.
class DeviceTest : public devicetest::DeviceFixture {};

TEST(DeviceLifecycleTest, ShutdownAndFrameCallsWithoutCreateAreHarmless) {
    testsupport::TraceCapture trace;
    Device& dev = Device::Get();
    // Holds only if every earlier test in the process shut the device down.
    ASSERT_FALSE(dev.IsCreated());
    dev.Shutdown();
    dev.WaitIdle();
    dev.Present(1);
    EXPECT_TRUE(trace.Contains("Device::Present"));
    EXPECT_EQ(dev.GetDriverType(), gpu::DriverType::Null);
    EXPECT_EQ(dev.GetFeatureLevel(), gpu::FeatureLevel::Level11_0);
}

// Walks the fallback order hardware, warp, reference by making the null backend refuse the listed
// types. With hardware refused, Create must succeed and report Warp; with all three refused it
// must fail, report Null and trace the reason.
TEST(DeviceLifecycleTest, CreateTriesDriverTypesInOrder) {
    ASSERT_TRUE(gpu::SelectBackend("null"));
    struct Case {
        const char* name;
        std::vector<gpu::DriverType> failing;
        bool created;
        gpu::DriverType expected;
    };
    const Case kCases[] = {
        {"hardware", {}, true, gpu::DriverType::Hardware},
        {"falls back to warp", {gpu::DriverType::Hardware}, true, gpu::DriverType::Warp},
        {"then reference", {gpu::DriverType::Hardware, gpu::DriverType::Warp}, true, gpu::DriverType::Reference},
        {"none", {gpu::DriverType::Hardware, gpu::DriverType::Warp, gpu::DriverType::Reference}, false,
         gpu::DriverType::Null},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        for (auto t : c.failing) gpu::null::FailDeviceCreation(t, true);
        testsupport::TraceCapture trace;
        EXPECT_EQ(Device::Get().Create(Device::InitParam{}), c.created);
        EXPECT_EQ(Device::Get().GetDriverType(), c.expected);
        EXPECT_EQ(trace.Contains("no driver type yields a device"), !c.created);
        Device::Get().Shutdown();
        // The refusals are switches in the backend and not in the device, so they must be taken
        // back or they would carry over into the next case.
        for (auto t : c.failing) gpu::null::FailDeviceCreation(t, false);
        EXPECT_FALSE(Device::Get().IsCreated());
    }
}

TEST_F(DeviceTest, CreateFillsSwapChainDescriptionAndSafeArea) {
    const gpu::SwapChainDesc& sd = Dev().GetSwapChainDesc();
    EXPECT_EQ(sd.BufferDesc.Width, 640u);
    EXPECT_EQ(sd.BufferDesc.Height, 360u);
    EXPECT_EQ(sd.BufferDesc.Format, gpu::Format::R8G8B8A8_Unorm);
    EXPECT_EQ(sd.BufferDesc.RefreshRate.Numerator, 60u);
    EXPECT_EQ(sd.SampleDesc.Count, 8u);
    EXPECT_EQ(sd.SampleDesc.Quality, gpu::kStandardMultisamplePattern);
    EXPECT_EQ(sd.BufferUsage, 0x20u);
    EXPECT_EQ(sd.Flags, 2u);
    EXPECT_EQ(sd.Windowed, 1u);
    // The safe area leaves a tenth of the window free on each side: 640 / 10 = 64 and 640 - 2 * 64
    // = 512 across, 360 / 10 = 36 and 360 - 2 * 36 = 288 down.
    const Device::SafeArea area = Dev().GetSafeArea();
    EXPECT_EQ(area.x, 64);
    EXPECT_EQ(area.y, 36);
    EXPECT_EQ(area.width, 512);
    EXPECT_EQ(area.height, 288);
    EXPECT_NE(Dev().GetRenderThreadId(), Dev().GetMainThreadId());
    EXPECT_TRUE(Dev().IsMainThread());
}

// At most one present may be outstanding. The first is queued behind the gate and returns at once;
// the second has to block until the render thread has carried out the first.
TEST_F(DeviceTest, SecondPresentWaitsForTheFirst) {
    pal::os::Event gate;
    PushGate(gate);
    Dev().Present(1);
    EXPECT_EQ(Null().GetCounters().presents, 0u);
    std::thread opener([&] {
        // The second Present below must not return before this opens the gate.
        pal::os::SleepMs(20);
        gate.Set();
    });
    Dev().Present(0);
    // At least one and not exactly one: the render thread may already have run the second present
    // by the time the counter is read.
    EXPECT_GE(Null().GetCounters().presents, 1u);
    opener.join();
    Dev().WaitIdle();
    EXPECT_EQ(Null().GetCounters().presents, 2u);
}

// A release from a thread that is neither main nor render goes to a pending list, which holds its
// own reference until a present drains it.
TEST_F(DeviceTest, ReleaseFromAnotherThreadSurvivesUntilThePresent) {
    std::atomic<int> destroyed{0};
    auto handle = tpk::ut::MakeShared<Probe>(&destroyed);
    std::thread loader([&] {
        tpk::ut::SmartPtr<Probe> copy = handle;
        Dev().DestroyResource(copy);
        EXPECT_TRUE(copy);  // the caller's handle stays; its owner drops it
    });
    loader.join();
    // The loader's copy is gone and this drops the test's handle, so the pending list now holds
    // the last reference. That is why the count of destroyed records is still 0.
    handle.Reset();
    EXPECT_EQ(destroyed.load(), 0);
    EXPECT_EQ(Dev().PendingReleaseCount(), 1u);
    Dev().Present(1);
    Dev().Present(1);  // returns once the first present (and its drain) ran
    EXPECT_EQ(destroyed.load(), 1);
    EXPECT_EQ(Dev().PendingReleaseCount(), 0u);
}

// WaitIdle must drain the pending list too, so that records do not linger when no further present
// comes.
TEST_F(DeviceTest, ReleaseFromAnotherThreadIsCarriedOutByWaitIdle) {
    std::atomic<int> destroyed{0};
    auto handle = tpk::ut::MakeShared<Probe>(&destroyed);
    std::thread loader([&] { Dev().DestroyResource(handle); });
    loader.join();
    handle.Reset();
    Dev().WaitIdle();
    EXPECT_EQ(destroyed.load(), 1);
}

// Carries a raw pointer that adds no reference, so the draw relies on the release being queued
// behind it.
struct DrawArgs {
    Probe* probe;
    std::vector<std::string>* log;
};
void ProbeDrawCommand(void*, CommandRing::Reader& reader) {
    const DrawArgs args = reader.ReadValue<DrawArgs>();
    args.log->push_back("draw " + std::to_string(args.probe->value));
}

// A main-thread release travels through the ring like any command, so it cannot overtake a draw
// pushed earlier. The gate keeps both waiting while the test checks that the handle is already
// empty but the record still alive.
TEST_F(DeviceTest, MainThreadReleaseRunsAfterQueuedDraw) {
    std::atomic<int> destroyed{0};
    std::vector<std::string> log;
    pal::os::Event gate;
    PushGate(gate);
    auto handle = tpk::ut::MakeShared<Probe>(&destroyed, &log);
    Dev().Ring().PushCallback(&ProbeDrawCommand);
    Dev().Ring().PushValue(DrawArgs{handle.Get(), &log});
    Dev().DestroyResource(handle);
    EXPECT_FALSE(handle);
    EXPECT_EQ(destroyed.load(), 0);
    gate.Set();
    Dev().WaitIdle();
    // The draw reads value, 7 by default, from the live record; the reverse order would mean it
    // had read a destroyed one.
    EXPECT_EQ(log, (std::vector<std::string>{"draw 7", "destroyed"}));
}

// Pushed by address, so the struct must stay on the test's stack until WaitIdle returns.
struct RenderReleaseArgs {
    tpk::ut::SmartPtr<Probe>* handle;
    std::atomic<int>* destroyed;
    int* seenAfter;
};
void RenderReleaseCommand(void*, CommandRing::Reader& reader) {
    auto& args = *static_cast<RenderReleaseArgs*>(reader.ReadPointer());
    Device::Get().DestroyResource(*args.handle);
    *args.seenAfter = args.destroyed->load();
}

// On the render thread nothing queued earlier can still need the record, so DestroyResource drops
// it within the call. The command samples the counter right afterwards: 1 means immediate, 0 would
// mean deferred, and -1 that the command never ran.
TEST_F(DeviceTest, RenderThreadReleaseIsImmediate) {
    std::atomic<int> destroyed{0};
    int seenAfter = -1;
    auto handle = tpk::ut::MakeShared<Probe>(&destroyed);
    // Moving leaves this heap handle as the sole owner; a second reference would keep the record
    // alive and the counter at 0.
    auto* target = new tpk::ut::SmartPtr<Probe>(std::move(handle));
    Dev().Ring().PushCallback(&RenderReleaseCommand);
    RenderReleaseArgs args{target, &destroyed, &seenAfter};
    Dev().Ring().PushPointer(&args);
    Dev().WaitIdle();
    EXPECT_EQ(seenAfter, 1);
    EXPECT_FALSE(*target);
    delete target;
}

TEST_F(DeviceTest, EmptyHandlesAreIgnoredOnEveryThread) {
    tpk::ut::SmartPtr<Probe> empty;
    // An unchanged write index proves that the empty release put no command into the ring. For the
    // other thread, the pending count plays the same part.
    const int32_t before = Dev().Ring().WriteIndex();
    Dev().DestroyResource(empty);
    EXPECT_EQ(Dev().Ring().WriteIndex(), before);
    std::thread other([&] {
        tpk::ut::SmartPtr<Probe> none;
        Dev().DestroyResource(none);
    });
    other.join();
    EXPECT_EQ(Dev().PendingReleaseCount(), 0u);
}

// With the render thread gone there is no queue to pass through, so the release has to happen
// inside the call or the record would leak.
TEST(DeviceLifecycleTest, MainThreadReleaseAfterShutdownIsImmediate) {
    ASSERT_TRUE(gpu::SelectBackend("null"));
    ASSERT_TRUE(Device::Get().Create(Device::InitParam{}));
    Device::Get().Shutdown();
    std::atomic<int> destroyed{0};
    auto handle = tpk::ut::MakeShared<Probe>(&destroyed);
    Device::Get().DestroyResource(handle);
    EXPECT_FALSE(handle);
    EXPECT_EQ(destroyed.load(), 1);
}

// Counts the messages WaitIdle pumps;
// another thread watches the count.
class CountingWindow : public xgl::gs::DeviceWindowValues {
public:
    bool PumpOneMessage() override {
        pumped.fetch_add(1);
        return false;
    }
    // Atomic because the opener thread polls it while WaitIdle is still pumping.
    std::atomic<uint32_t> pumped{0};
};

// The device's clock, set by the test; counts how often WaitIdle reads it.
std::atomic<uint64_t> g_clockNow{0};
std::atomic<uint64_t> g_clockReads{0};
// The count goes up before the time is loaded, which lets the opener thread use it as a sign of
// WaitIdle's progress.
uint64_t ManualClock() {
    g_clockReads.fetch_add(1);
    return g_clockNow.load();
}

TEST(DeviceLifecycleTest, WaitIdlePumpsWindowMessagesOnceASecondHasPassed) {
    ASSERT_TRUE(gpu::SelectBackend("null"));
    CountingWindow window;
    Device::SetWindow(&window);
    Device::SetClock(&ManualClock);
    ASSERT_TRUE(Device::Get().Create(Device::InitParam{}));
    struct Case {
        const char* name;
        uint64_t waitedNs;
        bool pumps;
    };
    const Case kCases[] = {
        {"half a second", 500000000ull, false},
        {"exactly one second", 1000000000ull, false},
        {"a nanosecond more", 1000000001ull, true},
        // Past the point where ticks * 1e9 leaves 64 bits.
        {"eighteen and a half seconds", 18500000000ull, true},
        {"an hour", 3600000000000ull, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        window.pumped.store(0);
        g_clockNow.store(5000);
        g_clockReads.store(0);
        pal::os::Event gate;
        PushGate(gate);
        std::thread opener([&] {
            // WaitIdle has taken its start time once it reads the clock.
            while (g_clockReads.load() == 0) std::this_thread::yield();
            // Stored before the count is sampled, so each read counted beyond seen returns the
            // advanced time.
            g_clockNow.store(5000 + c.waitedNs);
            const uint64_t seen = g_clockReads.load();
            // A few hundred looks at the clock decide; many more only as a
            // safety net when a pump is due but never comes.
            const uint64_t enough = seen + (c.pumps ? 100000 : 300);
            // Stops early once an expected pump has been seen. Without one it gives up after the
            // set number of reads, so a missing pump fails the test instead of hanging it.
            while (g_clockReads.load() < enough && !(c.pumps && window.pumped.load() > 0))
                std::this_thread::yield();
            gate.Set();
        });
        Device::Get().WaitIdle();
        opener.join();
        EXPECT_EQ(window.pumped.load() > 0, c.pumps);
    }
    // Shutdown comes first, so the device is no longer running when its clock and the window on
    // this stack are taken away.
    Device::Get().Shutdown();
    Device::SetClock(nullptr);
    Device::SetWindow(nullptr);
}

TEST_F(DeviceTest, FrameCommandsReachTheImmediateContext) {
    // A render target bound on the render thread receives the clear.
    gpu::Texture2DDesc td;
    td.Width = 4;
    td.Height = 2;
    td.MipLevels = 1;
    td.ArraySize = 1;
    td.Format = gpu::Format::R8G8B8A8_Unorm;
    td.BindFlags = gpu::kBindRenderTarget;
    gpu::Texture2D* texture = nullptr;
    gpu::RenderTargetView* rtv = nullptr;
    ASSERT_EQ(Dev().GetGpuDevice()->CreateTexture2D(td, nullptr, &texture), gpu::kOk);
    ASSERT_EQ(Dev().GetGpuDevice()->CreateRenderTargetView(texture, nullptr, &rtv), gpu::kOk);
    // A lambda without captures converts to the plain function pointer the ring stores; the device
    // arrives through the context argument instead.
    Dev().Ring().PushCallback([](void* context, CommandRing::Reader& reader) {
        auto* view = static_cast<gpu::RenderTargetView*>(reader.ReadPointer());
        static_cast<Device*>(context)->GetImmediateContext()->OMSetRenderTargets(1, &view, nullptr);
    });
    // The ring takes no reference to the view, so the test keeps its own until the queue has run.
    Dev().Ring().PushPointer(rtv);

    gpu::Viewport vp{0, 0, 4, 2, 0, 1};
    Dev().SetViewport(vp);
    const float colors[1][4] = {{1.0f, 0.0f, 0.0f, 1.0f}};
    Dev().Clear(1, colors, 1.0f, 4);
    testsupport::TraceCapture trace;
    Dev().Clear(1, colors, 1.0f, 4 | 8);  // target 1 has no color left
    Dev().WaitIdle();
    EXPECT_TRUE(trace.Contains("render target 1 selected without a color"));

    std::vector<uint8_t> bytes;
    ASSERT_TRUE(Null().ReadContents(texture, 0, &bytes));
    // 4 * 2 pixels of 4 bytes each make 32.
    ASSERT_EQ(bytes.size(), 32u);
    for (size_t i = 0; i < bytes.size(); i += 4) {
        EXPECT_EQ(bytes[i], 255);
        EXPECT_EQ(bytes[i + 1], 0);
        EXPECT_EQ(bytes[i + 3], 255);
    }
    // Clearing the state unbinds the view before the test gives up its references below.
    Dev().ResetState(Device::kResetAll);
    Dev().WaitIdle();
    const auto log = Null().CallLog();
    EXPECT_NE(std::find(log.begin(), log.end(), "RSSetViewports(1,0,0,4,2)"), log.end());
    EXPECT_EQ(log.back(), "ClearState()");
    rtv->Release();
    texture->Release();
}

// Records released from the main thread, the render thread and a loader
// thread over 600 frames; every one is destroyed and no GPU object leaks.
struct SoakRelease {
    tpk::ut::SmartPtr<Probe>* handle;
};
// Ownership of the heap handle passes to this command, which releases the record and then frees
// the emptied handle.
void SoakRenderRelease(void*, CommandRing::Reader& reader) {
    const SoakRelease r = reader.ReadValue<SoakRelease>();
    Device::Get().DestroyResource(*r.handle);
    delete r.handle;
}

// The loader thread, the main thread and the render thread release records side by side, each by
// its own route through DestroyResource. Equal made and destroyed counts show that none was lost
// or destroyed twice.
TEST_F(DeviceTest, SixHundredFramesWithReleasesFromThreeThreads) {
    constexpr int kFrames = 600;
    std::atomic<int> destroyed{0};
    std::atomic<int> made{0};
    // The device's own objects count as live, so the leak check compares against this baseline and
    // not against zero.
    const int64_t liveBefore = Null().GetCounters().live;

    std::atomic<bool> stop{false};
    std::thread loader([&] {
        while (!stop.load()) {
            auto h = tpk::ut::MakeShared<Probe>(&destroyed);
            made.fetch_add(1);
            Dev().DestroyResource(h);
            pal::os::YieldThread();
        }
    });
    for (int frame = 0; frame < kFrames; ++frame) {
        Dev().ResetState(Device::kResetAll);
        xgl::gs::VertexBuffer vb;
        const float vertices[6] = {0, 1, 2, 3, 4, 5};
        // Three vertices of 8 bytes use up the 24 bytes of the six floats. The buffer leaves scope
        // each frame, which adds GPU object releases to the load.
        ASSERT_TRUE(vb.Create(&Dev(), 3, 8, vertices));
        auto mainProbe = tpk::ut::MakeShared<Probe>(&destroyed);
        made.fetch_add(1);
        Dev().DestroyResource(mainProbe);
        auto* renderProbe = new tpk::ut::SmartPtr<Probe>(tpk::ut::MakeShared<Probe>(&destroyed));
        made.fetch_add(1);
        Dev().Ring().PushCallback(&SoakRenderRelease);
        Dev().Ring().PushValue(SoakRelease{renderProbe});
        Dev().WaitIdle();
        Dev().Present(frame % 2);
    }
    stop = true;
    // Joining before the last WaitIdle matters: a loader still running could add releases after
    // the final drain and upset the counts.
    loader.join();
    Dev().WaitIdle();
    EXPECT_EQ(destroyed.load(), made.load());
    EXPECT_EQ(Null().GetCounters().live, liveBefore);
    EXPECT_EQ(Null().GetCounters().presents, static_cast<uint64_t>(kFrames));
}

}  // namespace
