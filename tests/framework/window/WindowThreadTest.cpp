#include "framework/window/WindowThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "framework/input/InputSettings.h"
#include "platform/window/Window.h"

namespace win = pal::window;
using xgs::platform::GetWindowState;
using xgs::platform::WindowThread;

namespace {

uint64_t g_now = 0;
uint64_t ManualClock() { return g_now; }
uint64_t Seconds(double s) { return static_cast<uint64_t>(s * 1e9); }

std::vector<win::Event> g_hooked;
bool Hook(const win::Event& e) {
    g_hooked.push_back(e);
    return false;
}
// A hook that takes every key press but Space, every button and the wheel,
// as the developer console does while open.
bool TakingHook(const win::Event& e) {
    g_hooked.push_back(e);
    if (e.type == win::EventType::kKeyDown) return e.virtualKey != 0x20;
    return e.type == win::EventType::kMouseDown || e.type == win::EventType::kMouseWheel;
}

bool WindowExists() {
    auto& s = GetWindowState();
    std::lock_guard<pal::os::CriticalSection> lock(s.windowLock);
    return s.window != nullptr;
}

void ResetState(uint32_t width, uint32_t height, bool fullscreen) {
    auto& s = GetWindowState();
    s.width = width;
    s.height = height;
    s.fullscreen = fullscreen;
    s.keep16x9 = true;
    s.restyleRequest = false;
    s.quit = s.closeRequest = false;
    s.caption = u"Vexara test";
    s.mouseX = s.mouseY = 0.0f;
    s.wheel = 0;
    s.keyboardFresh = false;
}

// A window thread whose rounds the test runs itself, on a manual clock.
class ManualWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_now = Seconds(100);
        xgs::platform::SetClock(&ManualClock);
        WindowThread::SetHeadless(true);
        ResetState(640, 360, false);
        thread = WindowThread::CreateInstance(false);
        ASSERT_NE(thread, nullptr);
        thread->RunOnce();  // creates the window
        ASSERT_FALSE(thread->CreationFailed());
        ASSERT_EQ(thread->GetRequestState(), WindowThread::kRunning);
        thread->RunOnce();  // cursor home
        win::Rect r;
        ASSERT_TRUE(win::GetWindowRect(GetWindowState().window, &r));
        centreX = r.left + (r.right - r.left) / 2;
        centreY = r.top + (r.bottom - r.top) / 2;
        g_hooked.clear();
    }
    void TearDown() override {
        WindowThread::SetHook(nullptr);
        WindowThread::SetInputOwned(false);
        WindowThread::DestroyInstance();
        xgs::platform::SetClock(nullptr);
    }
    void Inject(win::EventType type, uint32_t vk = 0, uint32_t activate = 0) {
        win::Event e;
        e.type = type;
        e.virtualKey = vk;
        e.activate = activate;
        win::InjectEvent(e);
    }
    // Whether the key snapshot has the key down.
    static bool KeyDown(uint32_t vk) {
        auto& s = GetWindowState();
        std::lock_guard<pal::os::CriticalSection> k(s.keyboardLock);
        return (s.keyboard[vk] & 0x80) != 0;
    }
    // A round of the window thread after the snapshot was read.
    void Round() {
        GetWindowState().keyboardFresh = false;
        thread->RunOnce();
    }
    float TakeMouseX() {
        auto& s = GetWindowState();
        float x = s.mouseX;
        s.mouseX = 0.0f;
        return x;
    }
    WindowThread* thread = nullptr;
    int32_t centreX = 0;
    int32_t centreY = 0;
};

TEST(DisplayRectTest, LetterboxesTo16By9) {
    struct Case {
        uint32_t w, h, left, top, width, height;
    };
    const Case kCases[] = {
        {1920, 1200, 0, 60, 1920, 1080},
        {2560, 1080, 320, 0, 1920, 1080},
        {1280, 1024, 0, 152, 1280, 720},
        {1366, 768, 0, 0, 1365, 768},
        {1920, 1080, 0, 0, 1920, 1080},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        auto r = xgs::platform::ComputeDisplayRect(c.w, c.h);
        EXPECT_EQ(r.left, c.left);
        EXPECT_EQ(r.top, c.top);
        EXPECT_EQ(r.width, c.width);
        EXPECT_EQ(r.height, c.height);
    }
}

TEST_F(ManualWindowTest, CloseOnlyRequestsUntilQuitIsConfirmed) {
    Inject(win::EventType::kClose);
    thread->RunOnce();
    EXPECT_NE(GetWindowState().window, nullptr);
    EXPECT_TRUE(WindowThread::TakeCloseRequest());
    EXPECT_FALSE(WindowThread::TakeCloseRequest());

    WindowThread::ConfirmQuit();
    thread->RunOnce();
    EXPECT_EQ(GetWindowState().window, nullptr);
    EXPECT_TRUE(GetWindowState().quit);
    EXPECT_FALSE(GetWindowState().closeRequest);
    thread->RunOnce();  // pumping without a window is harmless
    EXPECT_FALSE(thread->IsForeground());
}

TEST_F(ManualWindowTest, NoMouseAccumulationForHalfASecondAfterFocusReturns) {
    g_now += Seconds(1);
    win::InjectCursorPos(centreX + 30, centreY);
    thread->RunOnce();
    EXPECT_FLOAT_EQ(TakeMouseX(), 30.0f);

    Inject(win::EventType::kActivate, 0, win::kInactive);
    thread->RunOnce();
    EXPECT_FALSE(thread->IsForeground());
    Inject(win::EventType::kActivate, 0, win::kActive);
    g_now += Seconds(0.4);
    win::InjectCursorPos(centreX + 500, centreY + 10);
    thread->RunOnce();
    EXPECT_TRUE(thread->IsForeground());
    EXPECT_FLOAT_EQ(TakeMouseX(), 0.0f);
    int32_t x = 0, y = 0;
    ASSERT_TRUE(win::GetCursorPos(&x, &y));
    EXPECT_EQ(x, centreX);  // recentred all the same
    EXPECT_EQ(y, centreY);

    g_now += Seconds(0.2);
    win::InjectCursorPos(centreX - 12, centreY);
    thread->RunOnce();
    EXPECT_FLOAT_EQ(TakeMouseX(), -12.0f);
}

TEST_F(ManualWindowTest, ClickActivationDisarmsCaptureUntilButtonsAreUp) {
    // Each round the controller poll takes the snapshot (clears fresh).
    auto& s = GetWindowState();
    Inject(win::EventType::kActivate, 0, win::kClickActive);
    Inject(win::EventType::kMouseDown, win::kVkLButton);
    s.keyboardFresh = false;
    thread->RunOnce();
    EXPECT_FALSE(thread->IsMouseCaptureArmed());
    g_now += Seconds(0.6);
    s.keyboardFresh = false;
    thread->RunOnce();
    EXPECT_FALSE(thread->IsMouseCaptureArmed());  // button still down

    Inject(win::EventType::kMouseUp, win::kVkLButton);
    s.keyboardFresh = false;
    thread->RunOnce();
    EXPECT_TRUE(thread->IsMouseCaptureArmed());
}

// With the buttons up, capture comes back only once more than half a second
// has passed since the activating click.
TEST_F(ManualWindowTest, ClickActivationDisarmsCaptureForHalfASecond) {
    auto& s = GetWindowState();
    Inject(win::EventType::kActivate, 0, win::kClickActive);
    s.keyboardFresh = false;
    thread->RunOnce();
    EXPECT_FALSE(thread->IsMouseCaptureArmed());
    struct Step {
        uint64_t since;  // time since the click
        bool armed;
    };
    const uint64_t half = Seconds(0.5);
    const Step kSteps[] = {{Seconds(0.1), false}, {half, false}, {half + 1, true}};
    const uint64_t click = g_now;
    for (const Step& step : kSteps) {
        SCOPED_TRACE(step.since);
        g_now = click + step.since;
        s.keyboardFresh = false;
        thread->RunOnce();
        EXPECT_EQ(thread->IsMouseCaptureArmed(), step.armed);
    }
}

TEST_F(ManualWindowTest, HookSeesUnhandledEventsButNotAlt) {
    WindowThread::SetHook(&Hook);
    Inject(win::EventType::kKeyDown, win::kVkLMenu);
    Inject(win::EventType::kKeyDown, 0x41);
    win::Event text;
    text.type = win::EventType::kTextInput;
    text.text[0] = 'x';
    win::InjectEvent(text);
    Inject(win::EventType::kMouseWheel);
    thread->RunOnce();
    ASSERT_EQ(g_hooked.size(), 3u);
    EXPECT_EQ(g_hooked[0].virtualKey, 0x41u);
    EXPECT_EQ(g_hooked[1].type, win::EventType::kTextInput);
    EXPECT_EQ(g_hooked[2].type, win::EventType::kMouseWheel);
}

TEST_F(ManualWindowTest, APressTheHookTakesReadsReleasedUntilTheKeyIsLetGo) {
    auto& s = GetWindowState();
    WindowThread::SetHook(&TakingHook);
    Inject(win::EventType::kKeyDown, 0x41);
    Inject(win::EventType::kKeyDown, 0x20);
    Inject(win::EventType::kMouseDown, win::kVkLButton);
    win::Event wheel;
    wheel.type = win::EventType::kMouseWheel;
    wheel.wheel = 240;
    win::InjectEvent(wheel);
    Round();
    EXPECT_FALSE(KeyDown(0x41)) << "taken";
    EXPECT_FALSE(KeyDown(win::kVkLButton)) << "taken";
    EXPECT_TRUE(KeyDown(0x20)) << "not taken";
    EXPECT_EQ(s.wheel, 0) << "a taken wheel turn is not counted";
    // With the hook gone the key held all along is still the hook's; a
    // repeat of it is no new press; let go and pressed again, it is the
    // game's.
    WindowThread::SetHook(nullptr);
    win::Event repeat;
    repeat.type = win::EventType::kKeyDown;
    repeat.virtualKey = 0x41;
    repeat.repeat = true;
    win::InjectEvent(repeat);
    Round();
    EXPECT_FALSE(KeyDown(0x41));
    Inject(win::EventType::kKeyUp, 0x41);
    Round();
    EXPECT_FALSE(KeyDown(0x41));
    Inject(win::EventType::kKeyDown, 0x41);
    Round();
    EXPECT_TRUE(KeyDown(0x41));
    Inject(win::EventType::kMouseUp, win::kVkLButton);
    Inject(win::EventType::kMouseDown, win::kVkLButton);
    Round();
    EXPECT_TRUE(KeyDown(win::kVkLButton)) << "a press after a release within one round shows";
    Inject(win::EventType::kKeyUp, 0x41);
    Inject(win::EventType::kKeyUp, 0x20);
    Inject(win::EventType::kMouseUp, win::kVkLButton);
    Round();
}

TEST_F(ManualWindowTest, KeysHeldWhileTheInputIsOwnedStayReleasedUntilLetGo) {
    Inject(win::EventType::kKeyDown, 0x57);  // W, held before the owner takes over
    Round();
    ASSERT_TRUE(KeyDown(0x57));
    WindowThread::SetInputOwned(true);
    EXPECT_TRUE(WindowThread::IsInputOwned());
    Inject(win::EventType::kKeyDown, 0x53);  // S, pressed while owned, nobody taking it
    Round();
    EXPECT_FALSE(KeyDown(0x57));
    EXPECT_FALSE(KeyDown(0x53));
    WindowThread::SetInputOwned(false);
    Round();
    EXPECT_FALSE(KeyDown(0x57)) << "held across the owner: no press when it hands back";
    EXPECT_FALSE(KeyDown(0x53));
    Inject(win::EventType::kKeyUp, 0x57);
    Round();
    EXPECT_FALSE(KeyDown(0x53)) << "still held since it was pressed under the owner";
    Inject(win::EventType::kKeyDown, 0x57);
    Round();
    EXPECT_TRUE(KeyDown(0x57)) << "pressed anew";
    Inject(win::EventType::kKeyUp, 0x57);
    Inject(win::EventType::kKeyUp, 0x53);
    Round();
}

TEST_F(ManualWindowTest, WheelCountsWholeNotches) {
    win::Event e;
    e.type = win::EventType::kMouseWheel;
    e.wheel = 240;
    win::InjectEvent(e);
    e.wheel = -119;  // less than a notch
    win::InjectEvent(e);
    thread->RunOnce();
    EXPECT_EQ(GetWindowState().wheel, 2);
}

TEST(WindowThreadTest, RequestWindowChangeBlocksUntilAppliedAndClampsOnlyFullscreen) {
    xgs::platform::SetClock(nullptr);
    WindowThread::SetHeadless(true);
    ASSERT_TRUE(WindowThread::Create(u"Vexara test", nullptr, 640, 360, false, true));
    auto& s = GetWindowState();
    int32_t desktopW = s.desktopWidth;
    int32_t desktopH = s.desktopHeight;
    ASSERT_GT(desktopW, 0);

    WindowThread::RequestWindowChange(desktopW + 1000, desktopH + 500, false, true);
    EXPECT_EQ(s.width, static_cast<uint32_t>(desktopW + 1000));
    EXPECT_EQ(WindowThread::GetInstance()->GetRequestState(), WindowThread::kRunning);

    WindowThread::RequestWindowChange(desktopW + 1000, desktopH + 500, true, false);
    EXPECT_EQ(s.width, static_cast<uint32_t>(desktopW));
    EXPECT_EQ(s.height, static_cast<uint32_t>(desktopH));
    EXPECT_TRUE(WindowThread::IsFullscreen());
    EXPECT_FALSE(WindowThread::IsKeep16x9());
    WindowThread::DestroyInstance();
}

TEST(WindowThreadTest, ActivationsReapplyTheModeUnderTheWindowLock) {
    // The window thread reapplies the mode on every activation while the
    // main thread changes and reads the mode values under the window lock;
    // a reapplication outside the lock is a data race (ThreadSanitizer).
    xgs::platform::SetClock(nullptr);
    WindowThread::SetHeadless(true);
    ASSERT_TRUE(WindowThread::Create(u"Vexara test", nullptr, 640, 360, false, true));
    auto& s = GetWindowState();
    std::atomic<bool> done{false};
    std::thread activator([&] {
        win::Event e;
        e.type = win::EventType::kActivate;
        e.activate = win::kActive;
        // Paced: injected back to back, activations outran the window thread
        // on a loaded machine and the queue grew until a window change
        // behind it never came through.
        while (!done.load()) {
            win::InjectEvent(e);
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    });
    int inconsistent = 0;
    for (uint32_t i = 0; i < 30; ++i) {
        const uint32_t width = 640 + (i % 7) * 64;
        const uint32_t height = 360 + (i % 5) * 36;
        WindowThread::RequestWindowChange(width, height, false, true);
        const xgs::platform::DisplayRect want = xgs::platform::ComputeDisplayRect(width, height);
        // As the frame's viewport does, many times over while activations
        // keep arriving.
        for (int read = 0; read < 2000; ++read) {
            std::lock_guard<pal::os::CriticalSection> lock(s.windowLock);
            if (s.width != width || s.height != height || s.displayRect.width != want.width ||
                s.displayRect.height != want.height || s.displayRect.left != want.left ||
                s.displayRect.top != want.top)
                ++inconsistent;
        }
    }
    done.store(true);
    activator.join();
    EXPECT_EQ(inconsistent, 0);
    WindowThread::DestroyInstance();
}

TEST(WindowThreadTest, MouseSensitivityIsClampedToUnitRange) {
    const float kCases[][2] = {{1.5f, 1.0f}, {-0.25f, 0.0f}, {0.3f, 0.3f}};
    for (const auto& c : kCases) {
        WindowThread::SetMouseSensitivity(c[0]);
        EXPECT_FLOAT_EQ(xgs::controller::MouseSensitivity, c[1]);
    }
    WindowThread::SetMouseSensitivity(0.5f);
}

// Runs against a real display only (for example under Xvfb).
TEST(WindowThreadDisplayTest, OpensResizesAndClosesThroughTheHandshake) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    WindowThread::SetHeadless(false);
    ASSERT_TRUE(WindowThread::Create(u"Vexara display test", nullptr, 640, 360, false, true));
    WindowThread::RequestWindowChange(800, 450, false, true);
    EXPECT_EQ(GetWindowState().width, 800u);
    WindowThread::RequestWindowChange(800, 450, true, true);
    EXPECT_TRUE(WindowThread::IsFullscreen());
    WindowThread::RequestWindowChange(640, 360, false, true);
    win::Event close;
    close.type = win::EventType::kClose;
    win::InjectEvent(close);
    bool requested = false;
    for (int i = 0; i < 5000 && !requested; ++i) {
        requested = WindowThread::TakeCloseRequest();
        if (!requested) pal::os::SleepMs(1);
    }
    ASSERT_TRUE(requested);
    EXPECT_TRUE(WindowExists());
    WindowThread::ConfirmQuit();
    for (int i = 0; i < 5000 && WindowExists(); ++i) pal::os::SleepMs(1);
    EXPECT_FALSE(WindowExists());
    WindowThread::DestroyInstance();
    WindowThread::SetHeadless(true);
}

// A window of a session on the X server, then, after the video shutdown
// closed that connection, a window of a session on another driver (here the
// dummy one, as when the server cannot be reached): destroying the second
// window must not talk to the first session's closed connection.
TEST(WindowDisplayTest, AWindowAfterAnXSessionIsDestroyedWithoutItsClosedConnection) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    ASSERT_TRUE(win::Initialize(false)) << win::LastError();
    win::Window* onX = win::CreateMainWindow("x session", 0, 0, 64, 48);
    ASSERT_NE(nullptr, onX) << win::LastError();
    win::DestroyMainWindow(onX);
    win::Shutdown();
    ASSERT_TRUE(win::Initialize(true)) << win::LastError();
    win::Window* other = win::CreateMainWindow("dummy session", 0, 0, 64, 48);
    ASSERT_NE(nullptr, other) << win::LastError();
    win::DestroyMainWindow(other);
    win::Shutdown();
}

}  // namespace
