// Screen modes over the null GPU backend: the mode list, the multisample
// fallback, the two-frame resize and the fullscreen switches.
#include "graphics/device/ScreenMode.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/gpu/NullGpu.h"
#include "tests/support/TestSupport.h"

namespace gpu = pal::gpu;
using xgl::gs::ScreenMode;

namespace {

// Stands in for the window and renderer that a ScreenMode calls back into. Waits, binds, sleeps
// and invalidations are only counted, so a test can tell from the counters whether a call to
// ChangeScreenMode did any work.
class FakeHost : public xgl::gs::ScreenModeHost {
public:
    void WaitIdle() override { ++waitIdle; }
    void WaitGpuIdle() override { ++waitGpuIdle; }
    // Returns true with an empty buffer for a dummy bind, and true with the swap chain's own
    // texture for a real one. A null swap chain gives false either way. Tests look at buffer to
    // tell the two successful outcomes apart.
    bool BindBackBuffer(gpu::SwapChain* swapChain, bool dummy) override {
        ++binds;
        // The old reference goes first, even for a dummy bind. If it were kept, the host would
        // still hold the swap chain's texture while the swap chain is being resized.
        buffer.Reset();
        if (dummy || !swapChain) return swapChain != nullptr;
        gpu::Texture2D* raw = nullptr;
        if (gpu::Failed(swapChain->GetBuffer(0, &raw))) return false;
        buffer.Attach(raw);
        return true;
    }
    // Adds up the requested time and returns at once, so no test really waits.
    void Sleep(uint32_t ms) override { slept += ms; }
    bool IsWindowMinimized() override { return minimized; }
    // Nothing in this class clears the flag again; once minimised, the window reports itself
    // minimised until the test ends.
    void MinimizeWindow() override { minimized = true; }
    void InvalidateWindow() override { ++invalidated; }
    // This is the limit that decides which of the fixed sizes fit into the mode list.
    void VirtualScreenSize(uint32_t* w, uint32_t* h) override {
        *w = screenWidth;
        *h = screenHeight;
    }
    bool IsWindowOnOutput(const gpu::OutputDesc&) override { return true; }

    gpu::Ref<gpu::Texture2D> buffer;  // the real back buffer while bound
    uint32_t waitIdle = 0, waitGpuIdle = 0, binds = 0, slept = 0, invalidated = 0;
    bool minimized = false;
    uint32_t screenWidth = 1920, screenHeight = 1080;
};

// An adapter that shows the null adapter's one output `outputs` times.
class RepeatingAdapter : public gpu::Adapter {
public:
    RepeatingAdapter(gpu::Adapter* inner, uint32_t outputs) : m_inner(inner), m_outputs(outputs) {}
    // Any index below the count is answered with output 0 of the inner adapter, so several outputs
    // list identical modes and the merging of duplicates can be tested. A count of 0 fails at the
    // first index, as on a machine without outputs.
    gpu::Result EnumOutputs(uint32_t index, gpu::Output** output) override {
        *output = nullptr;
        if (index >= m_outputs) return gpu::kErrorNotFound;
        return m_inner->EnumOutputs(0, output);
    }
    gpu::Result GetFactory(gpu::Factory** factory) override { return m_inner->GetFactory(factory); }

private:
    gpu::Ref<gpu::Adapter> m_inner;
    uint32_t m_outputs;
};

// The refresh rate is the fraction hz over 1; the mode list test sets the denominator to 0
// afterwards to make a mode without a rate.
gpu::ModeDesc Mode(uint32_t w, uint32_t h, uint32_t hz) {
    gpu::ModeDesc m;
    m.Width = w;
    m.Height = h;
    m.RefreshRate = {hz, 1};
    m.Format = gpu::Format::R8G8B8A8_Unorm;
    return m;
}

// Holds the null device objects plus the window values and host that the ScreenMode under test
// refers to. Tests make their requests by changing m_window and then calling ChangeScreenMode,
// which writes some results, such as borderless, back into the same structure.
class ScreenModeTest : public ::testing::Test {
protected:
    void SetUp() override {
        gpu::Device* device = nullptr;
        gpu::Context* context = nullptr;
        gpu::FeatureLevel level{};
        ASSERT_EQ(gpu::kOk,
                  gpu::null::Backend().create(gpu::DriverType::Hardware, nullptr, 0, &device, &level, &context));
        m_device.Attach(device);
        m_context.Attach(context);
        gpu::Adapter* adapter = nullptr;
        ASSERT_EQ(gpu::kOk, device->GetAdapter(&adapter));
        m_adapter.Attach(adapter);
        gpu::Factory* factory = nullptr;
        ASSERT_EQ(gpu::kOk, adapter->GetFactory(&factory));
        m_factory.Attach(factory);
        m_desc.BufferDesc = Mode(1280, 720, 60);
        // Eight samples are requested here, but whether they are used depends on the anti-aliasing
        // argument of CreateSwapChain; Start passes false.
        m_desc.SampleDesc = {8, gpu::kStandardMultisamplePattern};
        m_desc.BufferUsage = gpu::kUsageRenderTargetOutput;
        m_desc.BufferCount = 1;
        m_desc.Flags = gpu::kSwapChainFlagAllowModeSwitch;
    }
    // The mode list is set through a free function and is not owned by the fixture, so it is put
    // back here to keep one test's modes out of the next.
    void TearDown() override { gpu::null::SetDisplayModes({}); }

    // A screen mode with its swap chain and real back buffer.
    void Start(ScreenMode& screen, bool fullscreen = false, gpu::Adapter* adapter = nullptr) {
        // Attach comes first because it supplies the device, factory and description that the two
        // create calls work from. The adapter argument lets a test replace the output list while
        // the device stays the same.
        screen.Attach(m_device.Get(), adapter ? adapter : m_adapter.Get(), m_factory.Get(), m_desc, fullscreen);
        ASSERT_TRUE(screen.CreateSwapChain(false));
        ASSERT_TRUE(screen.CreateBackBuffer(false));
    }

    gpu::Ref<gpu::Device> m_device;
    gpu::Ref<gpu::Context> m_context;
    gpu::Ref<gpu::Adapter> m_adapter;
    gpu::Ref<gpu::Factory> m_factory;
    gpu::SwapChainDesc m_desc;
    xgl::gs::DeviceWindowValues m_window;
    FakeHost m_host;
};

TEST_F(ScreenModeTest, ModeListDropsNarrowModesMergesDuplicatesAndAddsFixedSizesThatFit) {
    struct Expected {
        uint32_t width, height, refresh;
        // 1 for a mode that came from an output, 0 for a fixed size that was added.
        uint8_t reported;
    };
    struct Case {
        const char* name;
        uint32_t outputs;
        uint32_t screenWidth, screenHeight;
        uint32_t largestWidth, largestHeight;
        std::vector<Expected> modes;
    };
    gpu::ModeDesc noDenominator = Mode(1366, 768, 60);
    noDenominator.RefreshRate.Denominator = 0;  // listed without a refresh rate
    // 600x400 is too narrow and disappears. The two 1920x1080 entries become one that keeps 60 Hz.
    // The reported 640x480 at 59 Hz takes the place of the fixed 640x480 at 60 Hz.
    gpu::null::SetDisplayModes({Mode(1024, 768, 60), Mode(1920, 1080, 60), Mode(600, 400, 60), Mode(1920, 1080, 75),
                                Mode(640, 480, 59), noDenominator});
    // Expected lists run from the largest size to the smallest. Without outputs only fixed sizes
    // remain, cut to the screen: at 1024x768, 1280x720 is too wide, so 800x600 is the first to
    // fit. The largest size is then that of the swap chain, 1280x720; with outputs it is the
    // largest reported mode, 1920x1080, even on a 2560x1440 screen.
    const Case kCases[] = {
        {"no outputs", 0, 1920, 1080, 1280, 720,
         {{1920, 1080, 60, 0}, {1600, 900, 60, 0}, {1280, 720, 60, 0}, {800, 600, 60, 0}, {640, 480, 60, 0}}},
        {"no outputs, small screen", 0, 1024, 768, 1280, 720, {{800, 600, 60, 0}, {640, 480, 60, 0}}},
        {"two outputs with the same modes", 2, 2560, 1440, 1920, 1080,
         {{1920, 1080, 60, 1},
          {1600, 900, 60, 0},
          {1366, 768, 0, 1},
          {1280, 720, 60, 0},
          {1024, 768, 60, 1},
          {800, 600, 60, 0},
          {640, 480, 59, 1}}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        gpu::Ref<gpu::Adapter> adapter;
        adapter.Attach(new RepeatingAdapter(m_adapter.Get(), c.outputs));
        m_host.screenWidth = c.screenWidth;
        m_host.screenHeight = c.screenHeight;
        ScreenMode screen(m_window, m_host);
        Start(screen, false, adapter.Get());
        screen.EnumerateDisplayModes();
        EXPECT_EQ(c.largestWidth, m_window.largestWidth);
        EXPECT_EQ(c.largestHeight, m_window.largestHeight);
        // Stops the test on a wrong count, since the loop below indexes both lists by the same
        // number.
        ASSERT_EQ(c.modes.size(), screen.Modes().Count());
        for (size_t i = 0; i < c.modes.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(c.modes[i].width, screen.Modes()[i].width);
            EXPECT_EQ(c.modes[i].height, screen.Modes()[i].height);
            EXPECT_EQ(c.modes[i].refresh, screen.Modes()[i].refreshRate);
            EXPECT_EQ(c.modes[i].reported, screen.Modes()[i].reported);
        }
    }
}

// A request for 16 samples comes down to 8 and its quality to 0, because the standard pattern was
// asked for with a count that is not used. A supported count keeps the quality it came with. With
// anti-aliasing off, the request for 8 is ignored and a single sample is made.
TEST_F(ScreenModeTest, UnsupportedSampleCountFallsBackToTheHighestSupported) {
    struct Case {
        const char* name;
        bool antiAliasing;
        gpu::SampleDesc requested;
        gpu::SampleDesc made;
    };
    // The null device supports 1, 2, 4 and 8 samples with one quality level.
    const Case kCases[] = {
        {"sixteen", true, {16, gpu::kStandardMultisamplePattern}, {8, 0}},
        {"supported keeps its quality", true, {4, gpu::kStandardMultisamplePattern},
         {4, gpu::kStandardMultisamplePattern}},
        {"off", false, {8, gpu::kStandardMultisamplePattern}, {1, 0}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        m_desc.SampleDesc = c.requested;
        ScreenMode screen(m_window, m_host);
        // Start is not used because it always creates the swap chain without anti-aliasing; no
        // back buffer is needed to inspect the description.
        screen.Attach(m_device.Get(), m_adapter.Get(), m_factory.Get(), m_desc, false);
        ASSERT_TRUE(screen.CreateSwapChain(c.antiAliasing));
        gpu::SwapChainDesc made;
        ASSERT_EQ(gpu::kOk, screen.SwapChain()->GetDesc(&made));
        EXPECT_EQ(c.made.Count, made.SampleDesc.Count);
        EXPECT_EQ(c.made.Quality, made.SampleDesc.Quality);
        EXPECT_EQ(c.antiAliasing, screen.IsAntiAliased());
    }
}

TEST_F(ScreenModeTest, ResizeTakesTwoFramesDummyThenReal) {
    ScreenMode screen(m_window, m_host);
    Start(screen);
    screen.EnumerateDisplayModes();
    ASSERT_FALSE(screen.HasDummyBackBuffer());
    m_window.width = 1600;
    m_window.height = 900;

    screen.ChangeScreenMode();  // the real buffer is in use: a dummy goes in
    EXPECT_TRUE(screen.HasDummyBackBuffer());
    // The first call only frees the real buffer. The swap chain keeps its old size until the next
    // call, and the window is not invalidated until the new size is in place.
    EXPECT_EQ(1280u, screen.Width());
    EXPECT_FALSE(m_host.buffer);
    EXPECT_EQ(0u, m_host.invalidated);

    screen.ChangeScreenMode();  // nothing refers to the buffers now
    EXPECT_FALSE(screen.HasDummyBackBuffer());
    EXPECT_EQ(1600u, screen.Width());
    EXPECT_EQ(900u, screen.Height());
    ASSERT_TRUE(m_host.buffer);
    gpu::Texture2DDesc buffer;
    m_host.buffer->GetDesc(&buffer);
    EXPECT_EQ(1600u, buffer.Width);
    EXPECT_EQ(900u, buffer.Height);
    EXPECT_EQ(1600u, screen.SwapChainDesc().BufferDesc.Width);
    EXPECT_EQ(1u, m_host.invalidated);
    // Each of the two calls that did work waited once for the device and once for the GPU before
    // touching the buffers.
    EXPECT_EQ(2u, m_host.waitIdle);
    EXPECT_EQ(2u, m_host.waitGpuIdle);
    EXPECT_EQ(160, screen.GetSafeArea().x);
    // The index is signed, so it is checked before the cast; a negative value would turn into a
    // huge index.
    ASSERT_GE(screen.ModeIndex(), 0);
    EXPECT_EQ(1600u, screen.Modes()[static_cast<size_t>(screen.ModeIndex())].width);

    // Creating the back buffer and resizing have already bound buffers, so the check is that the
    // count stays the same, not that it is zero.
    const uint32_t binds = m_host.binds;
    screen.ChangeScreenMode();  // in line with the request: no change
    EXPECT_EQ(binds, m_host.binds);
}

TEST_F(ScreenModeTest, LostExclusiveFullscreenBecomesBorderless) {
    testsupport::TraceCapture trace;
    m_window.fullscreen = true;
    ScreenMode screen(m_window, m_host);
    Start(screen, true);
    // Changes the swap chain directly, so m_window still asks for fullscreen while the real state
    // says windowed. ChangeScreenMode has to notice that mismatch by itself.
    ASSERT_EQ(gpu::kOk, screen.SwapChain()->SetFullscreenState(false, nullptr));  // lost behind our back
    screen.ChangeScreenMode();
    EXPECT_TRUE(screen.IsBorderless());
    // Starts at the opposite of the expected value, so a call that left it unwritten would fail
    // the check.
    bool state = true;
    ASSERT_EQ(gpu::kOk, screen.SwapChain()->GetFullscreenState(&state, nullptr));
    EXPECT_FALSE(state);
    EXPECT_TRUE(m_window.fullscreen);
    EXPECT_TRUE(trace.Contains("ChangeScreenMode:FullScreen"));
    EXPECT_TRUE(m_window.borderless);  // the window module holds the one record
    screen.ChangeScreenMode();  // borderless holds: nothing more to do
    // Still the one wait from the first call, which shows that the second call left early. Without
    // the borderless record, the mismatch with the swap chain would look like a new loss of
    // fullscreen on every frame.
    EXPECT_EQ(1u, m_host.waitIdle);
    m_window.fullscreen = false;  // leaving fullscreen ends borderless too
    screen.ChangeScreenMode();
    EXPECT_FALSE(m_window.borderless);
    EXPECT_FALSE(screen.IsBorderless());
    EXPECT_TRUE(trace.Contains("ChangeScreenMode:WindowMode"));
}

TEST_F(ScreenModeTest, AntiAliasingChangeInFullscreenReentersFullscreenNextFrame) {
    testsupport::TraceCapture trace;
    m_window.fullscreen = true;
    ScreenMode screen(m_window, m_host);
    Start(screen, true);
    // Puts the swap chain into fullscreen for real, so that the anti-aliasing setting is the only
    // difference the next call finds.
    ASSERT_EQ(gpu::kOk, screen.SwapChain()->SetFullscreenState(true, nullptr));
    m_window.antiAliasing = true;

    // A new sample count needs a new swap chain, which starts out windowed. The wish to be
    // fullscreen is therefore kept as a pending restore and carried out by the next call.
    screen.ChangeScreenMode();
    EXPECT_TRUE(screen.IsAntiAliased());
    EXPECT_TRUE(screen.IsRestorePending());
    EXPECT_TRUE(trace.Contains("Change AA enable"));
    bool state = true;
    ASSERT_EQ(gpu::kOk, screen.SwapChain()->GetFullscreenState(&state, nullptr));
    EXPECT_FALSE(state);

    screen.ChangeScreenMode();
    EXPECT_FALSE(screen.IsRestorePending());
    // The query above left state false, so true here can only come from the second call.
    ASSERT_EQ(gpu::kOk, screen.SwapChain()->GetFullscreenState(&state, nullptr));
    EXPECT_TRUE(state);
    EXPECT_TRUE(trace.Contains("ChangeScreenMode:FullScreen"));
}

TEST_F(ScreenModeTest, BackgroundFullscreenWindowIsMinimisedAndRestoredLater) {
    m_window.fullscreen = true;
    ScreenMode screen(m_window, m_host);
    Start(screen, true);
    ASSERT_EQ(gpu::kOk, screen.SwapChain()->SetFullscreenState(false, nullptr));
    // The same loss of fullscreen as in the borderless test, but with the window in the
    // background: it is minimised, and exclusive fullscreen is restored later instead of being
    // given up.
    m_window.foreground = false;
    screen.ChangeScreenMode();
    EXPECT_TRUE(m_host.minimized);
    // Further frames in the background must keep the restore pending; it is carried out only once
    // foreground is true again.
    screen.ChangeScreenMode();
    EXPECT_TRUE(screen.IsRestorePending());
    m_window.foreground = true;
    screen.ChangeScreenMode();
    EXPECT_FALSE(screen.IsRestorePending());
    bool state = false;
    ASSERT_EQ(gpu::kOk, screen.SwapChain()->GetFullscreenState(&state, nullptr));
    EXPECT_TRUE(state);
}

}  // namespace
