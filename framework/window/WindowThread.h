#pragma once
// The program's one window, owned by a thread of its own. The window thread
// creates the window, pumps its events, applies window-mode changes that other
// threads request, keeps the virtual-key snapshot and, while the window is in
// the foreground, pulls the cursor back to the window's centre and accumulates
// how far it moved (mouse look). Closing the window only raises a close
// request; the window goes once the quit flag is set and it is closed again.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "base/handles/Singleton.h"
#include "base/threads/Thread.h"
#include "platform/os/Os.h"

namespace pal::window {
struct Window;
struct Event;
}  // namespace pal::window

namespace xgs::platform {

// The 16:9 part of the back buffer the scene is drawn into, in pixels.
struct DisplayRect {
    uint32_t left = 0;
    uint32_t top = 0;
    uint32_t width = 0;
    uint32_t height = 0;
};
DisplayRect ComputeDisplayRect(uint32_t width, uint32_t height);

// Text services' hook: sees every event the window does not handle itself
// (keys, mouse buttons, wheel, activation, text input and composition).
// Called on the window thread under the hook lock. Returning true takes the
// event: nothing after the hook sees it, a wheel turn it took is not
// counted, and a key or mouse button whose press it took reads released in
// the key snapshot until it is let go.
using WindowProcHook = bool (*)(const pal::window::Event& event);

// Window state shared by the window thread and its users (one instance, see
// GetWindowState). Each group of fields is guarded by the lock named with it;
// the foreground and capture bytes of WindowThread are read without a lock.
struct WindowState {
    // window lock: the mode values, the quit flag and the close request.
    pal::os::CriticalSection windowLock;
    std::u16string caption;
    pal::window::Window* window = nullptr;
    uint32_t width = 0;  // client area and back buffer, pixels
    uint32_t height = 0;
    bool fullscreen = false;
    bool keep16x9 = false;
    bool restyleRequest = false;  // set by the renderer's screen-mode change
    DisplayRect displayRect;
    int32_t desktopWidth = 0;
    int32_t desktopHeight = 0;
    int32_t iconNumber = -1;
    bool quit = false;
    bool closeRequest = false;

    // keyboard-state lock: the snapshot and whether it is newer than the last
    // read (the reader clears fresh); whether the keyboard and mouse belong
    // to someone other than the game (the developer console) and the keys
    // and buttons held back until they are let go (by virtual-key code).
    pal::os::CriticalSection keyboardLock;
    uint8_t keyboard[256] = {};
    bool keyboardFresh = false;
    bool inputOwned = false;
    uint8_t heldBack[256] = {};

    // input lock: cursor movement in pixels and wheel notches since the last
    // read (the reader zeroes them).
    pal::os::CriticalSection inputLock;
    float mouseX = 0.0f;
    float mouseY = 0.0f;
    int32_t wheel = 0;

    // hook lock.
    pal::os::CriticalSection hookLock;
    WindowProcHook hook = nullptr;
};
WindowState& GetWindowState();

// Time source of the window and input code: performance-counter ticks and
// their frequency per second. Tests install a manual clock.
using ClockFunction = uint64_t (*)();
uint64_t Now();
uint64_t ClockFrequency();
void SetClock(ClockFunction now);  // null restores the system counter

// The window thread. Create, RequestWindowChange and the accessors are called
// from the main thread (RequestWindowChange from any thread but the window
// thread); everything else runs on the window thread. Owned by its singleton
// slot; deleting it stops the thread and destroys the window.
class WindowThread : public tpk::ut::Singleton<WindowThread>, public tpk::th::Thread {
public:
    enum RequestState : int32_t { kCreate = 0, kRunning = 1, kApplyMode = 2 };

    // Stores the start-up values, replaces any earlier window thread and
    // waits until the window exists. False (with a trace line) when it could
    // not be created.
    static bool Create(const char16_t* caption, void* instance, uint32_t width, uint32_t height,
                       bool fullscreen, bool keep16x9);
    // Blocks until the window thread has applied the new mode.
    static void RequestWindowChange(uint32_t width, uint32_t height, bool fullscreen, bool keep16x9);
    static bool IsFullscreen();
    static bool IsKeep16x9();
    // Clamped to 0..1; read by the controller system's mouse steps.
    static void SetMouseSensitivity(float value);
    // Runs on SDL's dummy driver (no display needed); read by Create.
    static void SetHeadless(bool headless);
    // Installs or removes (null) the text services' hook.
    static void SetHook(WindowProcHook hook);
    // While owned, the keyboard and the mouse are not the game's: the
    // controllers read every key and button released and no mouse movement,
    // and each key or button down meanwhile (or when it began) stays
    // released in the snapshot until it is let go, so that handing them back
    // presses nothing. Any thread.
    static void SetInputOwned(bool owned);
    static bool IsInputOwned();
    // For the store services: takes and clears the close request.
    static bool TakeCloseRequest();
    // Whether a close request waits or the quit flag is set, clearing nothing.
    static bool IsClosing();
    // For the store services once the exit is confirmed: sets the quit flag,
    // clears the close request and closes the window, which is destroyed.
    static void ConfirmQuit();

    // startThread false: the owner drives the rounds with RunOnce on its own
    // thread (tests).
    explicit WindowThread(bool startThread = true);
    ~WindowThread() override;

    void Run() override;
    // One round of the thread loop by the request state.
    void RunOnce();

    bool IsForeground() const { return m_foreground; }
    bool IsMouseCaptureArmed() const { return m_mouseCaptureArmed; }
    bool CreationFailed() const { return m_failed; }
    int32_t GetRequestState();

private:
    bool CreateMainWindow();
    void ApplyWindowMode();
    void PumpMessages();
    void DestroyWindow();
    static void WindowProc(void* self, const pal::window::Event& event);
    void HandleEvent(const pal::window::Event& event);
    // Takes a new snapshot unless the reader has not taken the last one yet.
    void TakeSnapshot();
    std::shared_ptr<pal::os::Event> ReadyEvent();

    // Rounds of a headless window thread, which has no input to keep fresh.
    static constexpr uint32_t kHeadlessPollMs = 10;

    int32_t m_requestState = kCreate;
    std::shared_ptr<pal::os::Event> m_ready;
    pal::os::Event m_wake;  // cuts the wait between rounds short
    std::atomic<bool> m_foreground{false};
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_mouseCaptureArmed{true};
    bool m_failed = false;
    bool m_videoStarted = false;
    uint64_t m_activationTime = 0;
    uint64_t m_focusLossTime = 0;
    // Keys and mouse buttons that went down since the last snapshot (window
    // thread only): the next snapshot shows them down even when they are up
    // again by then, so that a press and its release within one round, or
    // while the reader has not taken the last snapshot yet, is not lost.
    uint8_t m_downSinceSnapshot[256] = {};
};

}  // namespace xgs::platform
