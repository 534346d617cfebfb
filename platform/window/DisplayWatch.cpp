#include "platform/window/DisplayWatch.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <atomic>

namespace pal::window {

namespace {

constexpr const char* kServerGone = "the connection to the display server was lost";
constexpr const char* kWindowGone = "the window was destroyed by another program";

std::atomic<const char*> g_lost{nullptr};
std::atomic<XID> g_window{0};
// The window we destroyed last: requests about it may still fail afterwards
// when another program destroyed it first.
std::atomic<XID> g_retired{0};
std::atomic<XErrorHandler> g_previousErrorHandler{nullptr};

void MarkLost(const char* reason) {
    const char* none = nullptr;
    g_lost.compare_exchange_strong(none, reason);
}

// The library calls this first and then the exit handler below; neither may
// end the process.
int OnIoError(Display*) {
    MarkLost(kServerGone);
    return 0;
}

// Before calling the handlers the library takes the display's user lock for
// good, expecting the process to end; other threads inside a call on the
// display (a present) would wait for it for ever. Giving it back lets them
// return: every call on a display marked broken fails at once.
void OnIoErrorExit(Display* display, void*) {
    MarkLost(kServerGone);
    XUnlockDisplay(display);
}

// Errors naming our window mean it is gone; any other error keeps the
// handling it had before (the library's, which reports it and ends).
int OnError(Display* display, XErrorEvent* error) {
    const bool windowError = error->error_code == BadWindow || error->error_code == BadDrawable;
    const XID live = g_window.load();
    const XID retired = g_retired.load();
    if (windowError && error->resourceid != 0 && (error->resourceid == live || error->resourceid == retired)) {
        if (error->resourceid == live) MarkLost(kWindowGone);
        return 0;
    }
    // A graphics context asked for on our window after another program had
    // destroyed it is never made, so freeing it later fails by its own id,
    // which names no window: once the window is known gone such a failure
    // is part of the same loss, not a fault of the program.
    if (error->error_code == BadGC && g_lost.load() == kWindowGone) return 0;
    const XErrorHandler previous = g_previousErrorHandler.load();
    return previous ? previous(display, error) : 0;
}

}  // namespace

void WatchDisplay(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    g_window.store(info.info.x11.window);
    XSetIOErrorHandler(&OnIoError);
    XSetIOErrorExitHandler(info.info.x11.display, &OnIoErrorExit, nullptr);
    const XErrorHandler previous = XSetErrorHandler(&OnError);
    if (previous != &OnError) g_previousErrorHandler.store(previous);
}

void* UnwatchWindow(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
    XID ours = info.info.x11.window;
    if (g_window.compare_exchange_strong(ours, 0)) g_retired.store(ours);
    return info.info.x11.display;
}

void SettleDestroyedWindow(void* connection) {
    // Failures of the requests about a window destroyed by another program
    // arrive here, while our handler still takes them.
    if (connection && !DisplayConnectionBroken()) XSync(static_cast<Display*>(connection), False);
}

const char* DisplayLossReason() { return g_lost.load(); }

bool DisplayConnectionBroken() { return g_lost.load() == kServerGone; }

void ResetDisplayLoss() { g_lost.store(nullptr); }

}  // namespace pal::window
