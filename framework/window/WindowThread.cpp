/*
 * Runs the window as a small state machine on its own thread: create, then pump rounds, with a
 * detour when another thread asks for a new mode. Callers leave their values in the shared
 * WindowState and wait on a ready event, which the window thread sets when it is done. Each pump
 * round first delivers the events, then builds the key snapshot from the system state and the
 * presses those events recorded, then measures the cursor. Closing takes two passes: a request
 * first, and destruction when a close arrives with the quit flag set.
 */
#include "framework/window/WindowThread.h"

#include <iterator>
#include <mutex>
#include <string>

#include "base/text/DebugPrint.h"
#include "base/text/Utf.h"
#include "framework/input/InputSettings.h"
#include "platform/gpu/Gpu.h"
#include "platform/window/Window.h"

namespace xgs::platform {

namespace win = pal::window;

namespace {

// Null selects the system counter. Only Now is replaced: ClockFrequency stays the system's, so a
// manual clock has to count in those ticks.
ClockFunction g_clock = nullptr;
bool g_headless = false;

constexpr uint32_t kAltKeys[] = {win::kVkMenu, win::kVkLMenu, win::kVkRMenu};

// At 10,000,000 ticks per second, 5,000,000 elapsed ticks give false and 5,000,001 give true. The
// first test keeps the unsigned difference from wrapping when the clock reads earlier than the
// mark.
bool HalfSecondPassed(uint64_t since) {
    uint64_t now = Now();
    return now > since && (now - since) * 2 > ClockFrequency();
}

}  // namespace

// One instance for the whole process, built on first use. It outlives each WindowThread, so Create
// and the constructor reset what a new window must not inherit.
WindowState& GetWindowState() {
    static WindowState state;
    return state;
}

uint64_t Now() { return g_clock ? g_clock() : pal::os::QueryPerformanceCounter(); }
uint64_t ClockFrequency() { return pal::os::QueryPerformanceFrequency(); }
void SetClock(ClockFunction now) { g_clock = now; }

// Fits the largest 16:9 area into the size and centres it. 1920x1200 gives a height of 1080 with
// 60 lines above and below; 2560x1080 would need 1440 lines, so the width becomes 1920 with 320 on
// each side. An exact fit takes the second branch with left 0.
DisplayRect ComputeDisplayRect(uint32_t width, uint32_t height) {
    const float kAspect = 1.7777778f;
    DisplayRect r;
    uint32_t h16 = static_cast<uint32_t>(static_cast<float>(width) / kAspect);
    if (height > h16) {
        r = DisplayRect{0, (height - h16) >> 1, width, h16};
    } else {
        uint32_t w16 = static_cast<uint32_t>(static_cast<float>(height) * kAspect);
        r = DisplayRect{(width - w16) >> 1, 0, w16, height};
    }
    return r;
}

bool WindowThread::Create(const char16_t* caption, void* instance, uint32_t width, uint32_t height,
                          bool fullscreen, bool keep16x9) {
    (void)instance;  // modules carry no window resources here
    WindowState& s = GetWindowState();
    {
        std::lock_guard<pal::os::CriticalSection> k(s.keyboardLock);
        std::fill(std::begin(s.keyboard), std::end(s.keyboard), uint8_t{0});
        s.keyboardFresh = false;
    }
    {
        // These values must be in place before CreateInstance, whose thread may create the window
        // at once. A quit flag left set would let the first close destroy the new window without a
        // request.
        std::lock_guard<pal::os::CriticalSection> lock(s.windowLock);
        s.quit = false;
        s.closeRequest = false;
        s.caption = caption ? caption : u"";
        s.fullscreen = fullscreen;
        s.width = width;
        s.height = height;
        s.keep16x9 = keep16x9;
        s.restyleRequest = false;
    }
    WindowThread* thread = CreateInstance(true);
    if (!thread) {
        tpk::DebugPrint("WindowThread::Create : out of memory\n");
        return false;
    }
    // The event is set on success and on failure, so the wait ends either way. m_failed is written
    // before the event is set and read only after it.
    thread->ReadyEvent()->Wait();
    return !thread->m_failed;
}

// On the window thread this would wait for an event that only the same thread can set.
void WindowThread::RequestWindowChange(uint32_t width, uint32_t height, bool fullscreen, bool keep16x9) {
    WindowThread* thread = GetInstance();
    if (!thread) return;
    WindowState& s = GetWindowState();
    std::shared_ptr<pal::os::Event> ready;
    {
        std::lock_guard<pal::os::CriticalSection> lock(s.windowLock);
        s.width = width;
        s.height = height;
        s.fullscreen = fullscreen;
        s.keep16x9 = keep16x9;
        // A window that does not exist cannot apply anything: waiting would
        // never end.
        if (thread->m_failed) return;
        thread->m_requestState = kApplyMode;
        // A new event starts unset, whereas the one from creation has been set already. The local
        // handle keeps it alive once the lock is dropped.
        thread->m_ready = std::make_shared<pal::os::Event>(true, false);
        ready = thread->m_ready;
    }
    thread->m_wake.Set();
    ready->Wait();
}

bool WindowThread::IsFullscreen() {
    WindowState& s = GetWindowState();
    std::lock_guard<pal::os::CriticalSection> lock(s.windowLock);
    return s.fullscreen;
}

bool WindowThread::IsKeep16x9() {
    WindowState& s = GetWindowState();
    std::lock_guard<pal::os::CriticalSection> lock(s.windowLock);
    return s.keep16x9;
}

void WindowThread::SetMouseSensitivity(float value) {
    controller::MouseSensitivity = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
}

void WindowThread::SetHeadless(bool headless) { g_headless = headless; }

void WindowThread::SetHook(WindowProcHook hook) {
    WindowState& s = GetWindowState();
    std::lock_guard<pal::os::CriticalSection> lock(s.hookLock);
    // HandleEvent calls the hook under this same lock, so when another thread replaces it, the old
    // hook is no longer running once this returns.
    s.hook = hook;
}

void WindowThread::SetInputOwned(bool owned) {
    WindowState& s = GetWindowState();
    std::lock_guard<pal::os::CriticalSection> k(s.keyboardLock);
    // What is held as the owner takes over stays the owner's too.
    if (owned && !s.inputOwned) {
        for (size_t vk = 0; vk < std::size(s.keyboard); ++vk)
            if (s.keyboard[vk] & 0x80) s.heldBack[vk] = 1;
    }
    // Handing the input back leaves the hold-back marks alone. They go in TakeSnapshot once the
    // key is seen up, or in HandleEvent on a new press.
    s.inputOwned = owned;
}

bool WindowThread::IsInputOwned() {
    WindowState& s = GetWindowState();
    std::lock_guard<pal::os::CriticalSection> k(s.keyboardLock);
    return s.inputOwned;
}

bool WindowThread::TakeCloseRequest() {
    WindowState& s = GetWindowState();
    std::lock_guard<pal::os::CriticalSection> lock(s.windowLock);
    bool request = s.closeRequest;
    s.closeRequest = false;
    return request;
}

bool WindowThread::IsClosing() {
    WindowState& s = GetWindowState();
    std::lock_guard<pal::os::CriticalSection> lock(s.windowLock);
    // ConfirmQuit swaps one flag for the other under the same lock, so no caller sees both clear
    // in between.
    return s.closeRequest || s.quit;
}

void WindowThread::ConfirmQuit() {
    WindowState& s = GetWindowState();
    {
        std::lock_guard<pal::os::CriticalSection> lock(s.windowLock);
        s.quit = true;
        s.closeRequest = false;
    }
    // The flag has to be set before this close is injected: HandleEvent destroys the window only
    // if it finds quit set, and would raise another close request otherwise.
    win::Event close;
    close.type = win::EventType::kClose;
    win::InjectEvent(close);
}

WindowThread::WindowThread(bool startThread) {
    m_activationTime = m_focusLossTime = Now();
    {
        // A new window holds nothing back for an owner of an earlier one.
        WindowState& s = GetWindowState();
        std::lock_guard<pal::os::CriticalSection> k(s.keyboardLock);
        std::fill(std::begin(s.heldBack), std::end(s.heldBack), uint8_t{0});
        s.inputOwned = false;
    }
    m_ready = std::make_shared<pal::os::Event>(true, false);
    if (startThread && !Start()) {
        tpk::DebugPrint("WindowThread : cannot start the thread\n");
        // Setting the event here releases Create, which would otherwise wait for a thread that
        // never runs.
        m_failed = true;
        m_ready->Set();
    }
}

WindowThread::~WindowThread() {
    // The stop flag goes first so that the wake finds it set. With a thread, Run destroys the
    // window before Join returns; without one, the owner drove the rounds and destroys it here.
    m_stop = true;
    m_wake.Set();
    if (HasThread()) Join();
    else DestroyWindow();
}

std::shared_ptr<pal::os::Event> WindowThread::ReadyEvent() {
    std::lock_guard<pal::os::CriticalSection> lock(GetWindowState().windowLock);
    return m_ready;
}

int32_t WindowThread::GetRequestState() {
    std::lock_guard<pal::os::CriticalSection> lock(GetWindowState().windowLock);
    return m_requestState;
}

void WindowThread::Run() {
    SetName("WindowThread");
    while (!m_stop) {
        RunOnce();
        // Keyboard and mouse samples must stay fresher than a scheduler time
        // slice, but a bare yield keeps a whole core busy (on a two-core
        // machine half the game's time): a 1 ms sleep keeps samples at most
        // about a millisecond old. Without a display nobody types: waking a
        // thousand times a second would cost an idle headless run a fifth of
        // its processor time, so it waits longer; requests wake it at once.
        m_wake.Wait(g_headless ? kHeadlessPollMs : 1);
    }
    DestroyWindow();
    win::ReleaseThreadData();
}

void WindowThread::RunOnce() {
    WindowState& s = GetWindowState();
    int32_t state;
    {
        std::lock_guard<pal::os::CriticalSection> lock(s.windowLock);
        // The state is copied and the lock dropped, because a pump round runs event handlers and
        // the hook and should not block callers meanwhile.
        state = m_requestState;
    }
    switch (state) {
    case kCreate:
        // Creation is tried once: on failure the state moves to kRunning, the event releases
        // Create, and later rounds pump with a null window.
        if (!m_failed && !CreateMainWindow()) {
            m_failed = true;
            std::lock_guard<pal::os::CriticalSection> lock(s.windowLock);
            m_requestState = kRunning;
            m_ready->Set();
        }
        break;
    case kRunning: PumpMessages(); break;
    case kApplyMode: {
        // Applying, the return to kRunning and the signal share one lock, so the requester wakes
        // to a finished mode. ApplyWindowMode takes the window lock again, so the lock must allow
        // re-entry by the same thread.
        std::lock_guard<pal::os::CriticalSection> lock(s.windowLock);
        ApplyWindowMode();
        m_requestState = kRunning;
        m_ready->Set();
        break;
    }
    default: break;
    }
}

void WindowThread::DestroyWindow() {
    WindowState& s = GetWindowState();
    std::lock_guard<pal::os::CriticalSection> lock(s.windowLock);
    // The window may be gone already after a confirmed close, and video may never have started, so
    // each is tested on its own.
    if (s.window) win::DestroyMainWindow(s.window);
    s.window = nullptr;
    if (m_videoStarted) win::Shutdown();
    m_videoStarted = false;
}

bool WindowThread::CreateMainWindow() {
    WindowState& s = GetWindowState();
    std::lock_guard<pal::os::CriticalSection> lock(s.windowLock);
    if (!win::Initialize(g_headless)) {
        tpk::DebugPrint("WindowThread::CreateMainWindow : %s\n", win::LastError());
        return false;
    }
    // Set before the window is made, so that DestroyWindow shuts video down even if the window
    // cannot be created.
    m_videoStarted = true;
    win::GetDesktopSize(&s.desktopWidth, &s.desktopHeight);
    // If either side exceeds the desktop, both are replaced: 2560x720 on a 1920x1080 desktop
    // becomes 1920x1080. The wide casts compare unsigned sizes with signed desktop values without
    // wrapping.
    if (s.fullscreen && (static_cast<int64_t>(s.width) > s.desktopWidth ||
                         static_cast<int64_t>(s.height) > s.desktopHeight)) {
        s.width = static_cast<uint32_t>(s.desktopWidth);
        s.height = static_cast<uint32_t>(s.desktopHeight);
    }
    s.displayRect = ComputeDisplayRect(s.width, s.height);
    int32_t w = static_cast<int32_t>(s.width);
    int32_t h = static_cast<int32_t>(s.height);
    int32_t x = (s.desktopWidth - w) / 2;
    int32_t y = (s.desktopHeight - h) / 2;
    std::string caption = tpk::text::Utf16ToUtf8(s.caption);
    // 1280x720 on a 1920x1080 desktop lands at 320,180. A height of 1200 would give -60, which is
    // held at 0 to keep the top edge on screen.
    s.window = win::CreateMainWindow(caption.c_str(), x < 0 ? 0 : x, y < 0 ? 0 : y, w, h);
    if (!s.window) {
        tpk::DebugPrint("WindowThread::CreateMainWindow : %s\n", win::LastError());
        return false;
    }
    win::ShowWindow(s.window);
    win::ShowCursor(false);
    // No text composition until the text services ask for it.
    win::SetTextInput(false);
    m_requestState = kRunning;
    m_ready->Set();
    return true;
}

void WindowThread::ApplyWindowMode() {
    WindowState& s = GetWindowState();
    // The main thread changes and reads these values under the window lock;
    // activations reach here without it.
    std::lock_guard<pal::os::CriticalSection> lock(s.windowLock);
    if (s.fullscreen && (static_cast<int64_t>(s.width) > s.desktopWidth ||
                         static_cast<int64_t>(s.height) > s.desktopHeight)) {
        s.width = static_cast<uint32_t>(s.desktopWidth);
        s.height = static_cast<uint32_t>(s.desktopHeight);
    }
    s.displayRect = ComputeDisplayRect(s.width, s.height);
    // In fullscreen the window is touched only when a restyle was asked for; the size and display
    // rectangle above are updated regardless.
    if (s.fullscreen && !s.restyleRequest) return;
    if (!s.window) return;
    int32_t w = static_cast<int32_t>(s.width);
    int32_t h = static_cast<int32_t>(s.height);
    int32_t x = 0;
    int32_t y = 0;
    win::Rect monitor;
    if (!s.fullscreen && win::GetMonitorRect(s.window, &monitor)) {
        // On a monitor spanning 1920 to 3840, a window 1280 wide goes to 2240.
        x = (monitor.left + monitor.right) / 2 - w / 2;
        y = (monitor.top + monitor.bottom) / 2 - h / 2;
        if (x < 0) x = 0;
        if (y < 0) y = 0;
    }
    win::SetWindowMode(s.window, s.fullscreen, x, y, w, h);
}

void WindowThread::PumpMessages() {
    WindowState& s = GetWindowState();
    win::Window* window;
    {
        std::lock_guard<pal::os::CriticalSection> lock(s.windowLock);
        window = s.window;
    }
    // Pumped with no lock held, since HandleEvent takes the locks it needs itself.
    win::PumpEvents(window, &WindowThread::WindowProc, this);
    {
        std::lock_guard<pal::os::CriticalSection> lock(s.windowLock);
        window = s.window;  // a confirmed close destroys it during the pump
    }
    TakeSnapshot();
    bool foreground = window && win::IsForeground(window);
    m_foreground = foreground;
    if (foreground && win::IsMinimized(window)) win::Restore(window);
    {
        std::lock_guard<pal::os::CriticalSection> k(s.keyboardLock);
        // Capture is armed again only when more than half a second has passed since the activating
        // click and no button is down, so a click still being held cannot arm it.
        if (!m_mouseCaptureArmed && HalfSecondPassed(m_activationTime) &&
            !((s.keyboard[win::kVkLButton] | s.keyboard[win::kVkRButton] | s.keyboard[win::kVkMButton]) & 0x80)) {
            m_mouseCaptureArmed = true;
        }
    }
    if (!foreground) {
        std::lock_guard<pal::os::CriticalSection> in(s.inputLock);
        s.mouseX = 0.0f;
        s.mouseY = 0.0f;
        // Renewed in every background round, so the half second tested below runs from the return
        // to the foreground, not from the moment focus went.
        m_focusLossTime = Now();
        return;
    }
    win::Rect rect;
    int32_t cursorX = 0;
    int32_t cursorY = 0;
    if (!win::GetWindowRect(window, &rect) || !win::GetCursorPos(&cursorX, &cursorY)) return;
    int32_t centreX = rect.left + (rect.right - rect.left) / 2;
    int32_t centreY = rect.top + (rect.bottom - rect.top) / 2;
    // A cursor at 970,535 with the centre at 960,540 adds 10 and -5. The tests for a positive
    // centre apply to the vertical difference only; a sideways difference is enough by itself.
    if (cursorX != centreX || (cursorY != centreY && centreX > 0 && centreY > 0)) {
        // Right after the window comes back the cursor jumps home from
        // wherever it was; that jump is not a turn.
        if (HalfSecondPassed(m_focusLossTime)) {
            std::lock_guard<pal::os::CriticalSection> in(s.inputLock);
            s.mouseX += static_cast<float>(cursorX - centreX);
            s.mouseY += static_cast<float>(cursorY - centreY);
        }
        // Moved back even when the movement was not counted; otherwise the same distance could be
        // added in a later round.
        win::SetCursorPos(centreX, centreY);
        if (win::IsCursorShowing()) win::ShowCursor(false);
    }
}

void WindowThread::TakeSnapshot() {
    WindowState& s = GetWindowState();
    std::lock_guard<pal::os::CriticalSection> k(s.keyboardLock);
    // An unread snapshot is kept as it is, while new presses collect in m_downSinceSnapshot for
    // the next one.
    if (s.keyboardFresh) return;
    s.keyboardFresh = win::GetKeyboardState(s.keyboard);
    if (!s.keyboardFresh) return;
    // The combined entry of a modifier follows its left and right keys.
    constexpr uint8_t kCombined[][2] = {{win::kVkLShift, win::kVkShift},     {win::kVkRShift, win::kVkShift},
                                        {win::kVkLControl, win::kVkControl}, {win::kVkRControl, win::kVkControl},
                                        {win::kVkLMenu, win::kVkMenu},       {win::kVkRMenu, win::kVkMenu}};
    for (size_t vk = 0; vk < std::size(m_downSinceSnapshot); ++vk) {
        if (!m_downSinceSnapshot[vk]) continue;
        // A key tapped and let go before this point reads up in the system state; this shows it
        // down for one snapshot.
        s.keyboard[vk] |= 0x80;
        for (const auto& pair : kCombined) {
            if (pair[0] == vk) s.keyboard[pair[1]] |= 0x80;
        }
        m_downSinceSnapshot[vk] = 0;
    }
    // Keys held while the input is owned are the owner's until let go.
    for (size_t vk = 0; vk < std::size(s.keyboard); ++vk) {
        // Runs after the recorded presses are merged, so a quick tap while owned is held back too.
        // A held 0x81 becomes 0x01: only the down bit goes. The mark is dropped in the first
        // snapshot that finds the key up.
        if (s.inputOwned && (s.keyboard[vk] & 0x80)) s.heldBack[vk] = 1;
        if (!s.heldBack[vk]) continue;
        if (s.keyboard[vk] & 0x80) s.keyboard[vk] &= static_cast<uint8_t>(~0x80);
        else s.heldBack[vk] = 0;
    }
}

void WindowThread::WindowProc(void* self, const win::Event& event) {
    static_cast<WindowThread*>(self)->HandleEvent(event);
}

void WindowThread::HandleEvent(const win::Event& event) {
    WindowState& s = GetWindowState();
    switch (event.type) {
    case win::EventType::kClose: {
        std::lock_guard<pal::os::CriticalSection> lock(s.windowLock);
        if (s.quit) {
            if (s.window) win::DestroyMainWindow(s.window);
            s.window = nullptr;
        } else {
            s.closeRequest = true;
            // The frame being drawn is given up, as after a close signal.
            pal::gpu::AbandonDrawing(true);
        }
        return;
    }
    case win::EventType::kDisplayLost: {
        // Nothing can be shown or read any more: the game ends in order, as
        // after a confirmed close, and says why.
        const char* reason = win::DisplayLost();
        tpk::DebugPrint("WindowThread : %s; the game ends\n", reason ? reason : "the display was lost");
        const std::string text = std::string("The display was lost (") + (reason ? reason : "unknown cause") +
                                 "); the game ends.";
        // Shown before the window lock is taken, so threads that need the lock are not stalled
        // while the box is open.
        win::ShowMessageBox(text.c_str(), "Vexara");
        std::lock_guard<pal::os::CriticalSection> lock(s.windowLock);
        s.quit = true;
        s.closeRequest = false;
        return;
    }
    case win::EventType::kSize:
    case win::EventType::kSetFocus:
    case win::EventType::kKillFocus:
    case win::EventType::kPaint: return;
    case win::EventType::kActivate:
        if (event.activate == win::kClickActive) {
            // The click that brings the window back is not a game click.
            std::lock_guard<pal::os::CriticalSection> lock(s.windowLock);
            m_mouseCaptureArmed = false;
            m_activationTime = Now();
        }
        ApplyWindowMode();
        break;
    case win::EventType::kKeyDown:
        // Alt alone never reaches the text services (no menu activation).
        for (uint32_t vk : kAltKeys) {
            if (event.virtualKey == vk) {
                // Recorded before the early return, so the snapshot shows Alt although the hook
                // never sees the press.
                m_downSinceSnapshot[vk & 0xFF] = 1;
                return;
            }
        }
        break;
    default: break;
    }
    bool taken = false;
    {
        std::lock_guard<pal::os::CriticalSection> hook(s.hookLock);
        if (s.hook) taken = s.hook(event);
    }
    if (event.type == win::EventType::kKeyDown || event.type == win::EventType::kMouseDown) {
        const uint32_t vk = event.virtualKey & 0xFF;
        std::lock_guard<pal::os::CriticalSection> k(s.keyboardLock);
        // A press the hook took is its own until the key is let go; any
        // other press shows in the next snapshot even when the key is up by
        // then, and ends a hold-back left from before (a held key's repeats
        // are no new press).
        if (taken) s.heldBack[vk] = 1;
        else if (!event.repeat) s.heldBack[vk] = 0;
        // An untaken repeat of a held-back key finds the mark still 1 and records nothing; a fresh
        // press has just cleared the mark and records 1.
        m_downSinceSnapshot[vk] = s.heldBack[vk] ? 0 : 1;
    } else if (event.type == win::EventType::kMouseWheel && !taken) {
        std::lock_guard<pal::os::CriticalSection> in(s.inputLock);
        // One notch is 120 units: 240 adds 2 and -120 takes 1 away.
        s.wheel += event.wheel / 120;
    }
}

}  // namespace xgs::platform
