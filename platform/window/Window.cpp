#include "platform/window/Window.h"

#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/gpu/gl/GlGpu.h"
#include "platform/window/DisplayWatch.h"

struct pal::window::Window {
    SDL_Window* sdl = nullptr;
    bool fullscreen = false;
};

namespace pal::window {

namespace {

std::mutex g_mutex;  // guards everything below
bool g_initialized = false;
bool g_headless = false;
bool g_focused = true;  // headless foreground
int32_t g_cursorX = 0;  // headless cursor
int32_t g_cursorY = 0;
bool g_cursorShowing = true;
uint8_t g_keys[256] = {};
std::deque<Event> g_injected;
std::string g_error;
bool g_lossReported = false;
Rect g_textInputRect;
bool g_textInputRectChanged = false;
std::string g_clipboard;  // headless clipboard

// Our windows that are alive. A swap chain's output window is resolved only
// through this set: a handle that is not (or no longer) one of ours resolves
// to no window, so a window destroyed while a swap chain still names it is
// never read.
std::mutex g_windowsMutex;
std::unordered_set<const Window*> g_windows;

// The GPU layer presents into our windows from the render thread while the
// window thread may destroy them: a window it resolves stays locked (and so
// alive) until it hands it back.
void* ResolveOutputWindow(void* handle) {
    g_windowsMutex.lock();
    const auto found = g_windows.find(static_cast<const Window*>(handle));
    // Nothing is presented to a display that is gone.
    if (found == g_windows.end() || DisplayLossReason()) {
        g_windowsMutex.unlock();
        return nullptr;
    }
    return static_cast<void*>((*found)->sdl);
}

void ReleaseOutputWindow(void*) { g_windowsMutex.unlock(); }

struct ScancodeKey {
    SDL_Scancode scancode;
    uint8_t vk;
};

// Keys by physical position. The punctuation keys follow the Japanese layout
// whose key names the engine uses ("Caret" right of "Hyphen", "At" and
// "BracketsL" right of P, "Colon" right of "Semicolon").
constexpr ScancodeKey kScancodeKeys[] = {
    {SDL_SCANCODE_MINUS, 0xBD},        {SDL_SCANCODE_EQUALS, 0xDE},
    {SDL_SCANCODE_INTERNATIONAL3, 0xDC}, {SDL_SCANCODE_LEFTBRACKET, 0xC0},
    {SDL_SCANCODE_SEMICOLON, 0xBB},    {SDL_SCANCODE_APOSTROPHE, 0xBA},
    {SDL_SCANCODE_RIGHTBRACKET, 0xDB}, {SDL_SCANCODE_BACKSLASH, 0xDD},
    {SDL_SCANCODE_NONUSHASH, 0xDD},    {SDL_SCANCODE_COMMA, 0xBC},
    {SDL_SCANCODE_PERIOD, 0xBE},       {SDL_SCANCODE_LSHIFT, kVkLShift},
    {SDL_SCANCODE_RSHIFT, kVkRShift},  {SDL_SCANCODE_LCTRL, kVkLControl},
    {SDL_SCANCODE_RCTRL, kVkRControl}, {SDL_SCANCODE_LALT, kVkLMenu},
    {SDL_SCANCODE_RALT, kVkRMenu},     {SDL_SCANCODE_LGUI, 0x5B},
    {SDL_SCANCODE_RGUI, 0x5C},         {SDL_SCANCODE_UP, 0x26},
    {SDL_SCANCODE_DOWN, 0x28},         {SDL_SCANCODE_LEFT, 0x25},
    {SDL_SCANCODE_RIGHT, 0x27},        {SDL_SCANCODE_RETURN, 0x0D},
    {SDL_SCANCODE_KP_ENTER, 0x0D},     {SDL_SCANCODE_SPACE, 0x20},
    {SDL_SCANCODE_BACKSPACE, 0x08},    {SDL_SCANCODE_TAB, 0x09},
    {SDL_SCANCODE_INSERT, 0x2D},       {SDL_SCANCODE_DELETE, 0x2E},
    {SDL_SCANCODE_HOME, 0x24},         {SDL_SCANCODE_END, 0x23},
    {SDL_SCANCODE_PAGEDOWN, 0x22},     {SDL_SCANCODE_PAGEUP, 0x21},
    {SDL_SCANCODE_HELP, 0x2F},         {SDL_SCANCODE_ESCAPE, 0x1B},
    // The key named "Print" is the one labelled Print Screen on today's
    // keyboards; it would be unreachable otherwise.
    {SDL_SCANCODE_PRINTSCREEN, 0x2A},  {SDL_SCANCODE_PAUSE, 0x13},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x90}, {SDL_SCANCODE_KP_MULTIPLY, 0x6A},
    {SDL_SCANCODE_KP_PLUS, 0x6B},      {SDL_SCANCODE_KP_COMMA, 0x6C},
    {SDL_SCANCODE_KP_MINUS, 0x6D},     {SDL_SCANCODE_KP_PERIOD, 0x6E},
    {SDL_SCANCODE_KP_DIVIDE, 0x6F},    {SDL_SCANCODE_SLEEP, 0x5F},
    {SDL_SCANCODE_INTERNATIONAL2, 0x15}, {SDL_SCANCODE_LANG3, 0x15},
    {SDL_SCANCODE_LANG4, 0x15},
};

void SetError(const char* what) {
    g_error = std::string(what) + ": " + SDL_GetError();
}

// Keeps the combined Shift, Control and Alt entries in step with their left
// and right keys, as the snapshot's readers expect both forms.
void UpdateCombined() {
    auto both = [](uint8_t l, uint8_t r) { return static_cast<uint8_t>((g_keys[l] | g_keys[r]) & 0x80); };
    g_keys[kVkShift] = static_cast<uint8_t>((g_keys[kVkShift] & 0x01) | both(kVkLShift, kVkRShift));
    g_keys[kVkControl] = static_cast<uint8_t>((g_keys[kVkControl] & 0x01) | both(kVkLControl, kVkRControl));
    g_keys[kVkMenu] = static_cast<uint8_t>((g_keys[kVkMenu] & 0x01) | both(kVkLMenu, kVkRMenu));
}

// Applies an event to the snapshot and the headless foreground; caller holds
// g_mutex.
void Track(const Event& e) {
    uint32_t vk = e.virtualKey & 0xFF;
    switch (e.type) {
    case EventType::kKeyDown:
    case EventType::kMouseDown:
        if (vk == 0) break;
        if (!(g_keys[vk] & 0x80)) g_keys[vk] ^= 0x01;
        g_keys[vk] |= 0x80;
        UpdateCombined();
        break;
    case EventType::kKeyUp:
    case EventType::kMouseUp:
        if (vk == 0) break;
        g_keys[vk] &= 0x7F;
        UpdateCombined();
        break;
    case EventType::kActivate:
        g_focused = e.activate != kInactive;
        break;
    default:
        break;
    }
}

uint32_t MouseButtonKey(uint8_t button) {
    switch (button) {
    case SDL_BUTTON_LEFT: return kVkLButton;
    case SDL_BUTTON_RIGHT: return kVkRButton;
    case SDL_BUTTON_MIDDLE: return kVkMButton;
    case SDL_BUTTON_X1: return kVkXButton1;
    case SDL_BUTTON_X2: return kVkXButton2;
    default: return 0;
    }
}

// The first bytes of UTF-8 text that fit in limit bytes, never ending
// inside a character.
size_t FittingLength(const char* text, size_t limit) {
    size_t length = strnlen(text, limit < SIZE_MAX ? limit + 1 : limit);
    if (length <= limit) return length;
    length = limit;
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
    return length;
}

void CopyText(char (&out)[kEventTextBytes], const char* text) {
    const size_t length = FittingLength(text, sizeof(out) - 1);
    std::memcpy(out, text, length);
    out[length] = '\0';
}

// Converts one SDL event; false when it has no counterpart. Some SDL events
// become two of ours (activation with focus).
int Convert(const SDL_Event& in, Event out[2]) {
    switch (in.type) {
    case SDL_WINDOWEVENT:
        switch (in.window.event) {
        case SDL_WINDOWEVENT_CLOSE: out[0].type = EventType::kClose; return 1;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            out[0].type = EventType::kSize;
            out[0].x = in.window.data1;
            out[0].y = in.window.data2;
            return 1;
        case SDL_WINDOWEVENT_FOCUS_GAINED: {
            // A button already down when focus arrives is the click that
            // activated the window.
            uint32_t buttons = SDL_GetGlobalMouseState(nullptr, nullptr);
            out[0].type = EventType::kActivate;
            out[0].activate = buttons != 0 ? kClickActive : kActive;
            out[1].type = EventType::kSetFocus;
            return 2;
        }
        case SDL_WINDOWEVENT_FOCUS_LOST:
            out[0].type = EventType::kActivate;
            out[0].activate = kInactive;
            out[1].type = EventType::kKillFocus;
            return 2;
        case SDL_WINDOWEVENT_EXPOSED: out[0].type = EventType::kPaint; return 1;
        default: return 0;
        }
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        out[0].type = in.type == SDL_KEYDOWN ? EventType::kKeyDown : EventType::kKeyUp;
        out[0].virtualKey = ScancodeToVirtualKey(in.key.keysym.scancode);
        out[0].repeat = in.key.repeat != 0;
        return out[0].virtualKey != 0 ? 1 : 0;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        out[0].type = in.type == SDL_MOUSEBUTTONDOWN ? EventType::kMouseDown : EventType::kMouseUp;
        out[0].virtualKey = MouseButtonKey(in.button.button);
        return out[0].virtualKey != 0 ? 1 : 0;
    case SDL_MOUSEWHEEL: {
        int32_t notches = in.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -in.wheel.y : in.wheel.y;
        out[0].type = EventType::kMouseWheel;
        out[0].wheel = notches * 120;
        return notches != 0 ? 1 : 0;
    }
    case SDL_TEXTINPUT:
        out[0].type = EventType::kTextInput;
        CopyText(out[0].text, in.text.text);
        return 1;
    case SDL_TEXTEDITING:
        out[0].type = EventType::kTextEditing;
        CopyText(out[0].text, in.edit.text);
        out[0].editStart = in.edit.start;
        out[0].editLength = in.edit.length;
        return 1;
    case SDL_TEXTEDITING_EXT:
        // A composition too long for the plain event; its text is ours to free.
        out[0].type = EventType::kTextEditing;
        CopyText(out[0].text, in.editExt.text ? in.editExt.text : "");
        out[0].editStart = in.editExt.start;
        out[0].editLength = in.editExt.length;
        SDL_free(in.editExt.text);
        return 1;
    default: return 0;
    }
}

}  // namespace

uint32_t ScancodeToVirtualKey(int32_t scancode) {
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) return 0x41 + (scancode - SDL_SCANCODE_A);
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) return 0x31 + (scancode - SDL_SCANCODE_1);
    if (scancode == SDL_SCANCODE_0) return 0x30;
    if (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_9) return 0x61 + (scancode - SDL_SCANCODE_KP_1);
    if (scancode == SDL_SCANCODE_KP_0) return 0x60;
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12) return 0x70 + (scancode - SDL_SCANCODE_F1);
    for (const auto& k : kScancodeKeys) {
        if (k.scancode == scancode) return k.vk;
    }
    return 0;
}

bool Initialize(bool headless) {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_initialized) return true;
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // A fullscreen window must stay up while another program has the focus.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // The input method draws its own candidate window, and compositions of
    // any length arrive whole.
    SDL_SetHint(SDL_HINT_IME_SHOW_UI, "1");
    SDL_SetHint(SDL_HINT_IME_SUPPORT_EXTENDED_TEXT, "1");
    if (headless) SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        SetError("SDL video");
        return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    g_headless = driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0);
    g_initialized = true;
    ResetDisplayLoss();
    g_lossReported = false;
    gpu::gl::SetNativeWindowResolver(&ResolveOutputWindow, &ReleaseOutputWindow);
    g_focused = true;
    g_cursorShowing = true;
    std::memset(g_keys, 0, sizeof(g_keys));
    g_textInputRect = Rect{};
    g_textInputRectChanged = false;
    g_clipboard.clear();
    return true;
}

void Shutdown() {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_initialized) return;
    gpu::gl::SetNativeWindowResolver(nullptr);
    // Closing a connection to a server that is gone makes the X library end
    // the process from inside the close (on connections we cannot watch); it
    // is left as it is, with nothing to give back on its far side.
    if (!DisplayConnectionBroken()) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    g_initialized = false;
    g_injected.clear();
}

void ReleaseThreadData() { SDL_TLSCleanup(); }

bool IsInitialized() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_initialized;
}

bool IsHeadless() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_headless;
}

const char* LastError() { return g_error.c_str(); }

namespace {

// Windows of a display that went away (see DestroyMainWindow).
std::vector<SDL_Window*>& AbandonedWindows() {
    static std::vector<SDL_Window*>* windows = new std::vector<SDL_Window*>();
    return *windows;
}

}  // namespace

Window* CreateMainWindow(const char* captionUtf8, int32_t x, int32_t y, int32_t width, int32_t height) {
    if (!IsInitialized()) return nullptr;
    SDL_Window* sdl = SDL_CreateWindow(captionUtf8, x, y, width, height, SDL_WINDOW_HIDDEN);
    if (!sdl) {
        SetError("SDL_CreateWindow");
        return nullptr;
    }
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_focused = true;
    }
    WatchDisplay(sdl);
    auto* window = new Window{sdl, false};
    std::lock_guard<std::mutex> lock(g_windowsMutex);
    g_windows.insert(window);
    return window;
}

void DestroyMainWindow(Window* window) {
    if (!window) return;
    {
        // Waits for a present that is using this window to finish.
        std::lock_guard<std::mutex> lock(g_windowsMutex);
        g_windows.erase(window);
        void* connection = UnwatchWindow(window->sdl);
        if (DisplayConnectionBroken()) {
            // Destroying a shown window waits for the server to confirm it
            // was unmapped, which a server that is gone never does. There is
            // nothing left to give back on its side: the window's record is
            // kept until the process ends.
            AbandonedWindows().push_back(window->sdl);
        } else {
            SDL_DestroyWindow(window->sdl);
            SettleDestroyedWindow(connection);
        }
    }
    delete window;
}

const char* DisplayLost() { return DisplayLossReason(); }

void* GetNativeHandle(Window* window) { return window ? static_cast<void*>(window->sdl) : nullptr; }

void ShowWindow(Window* window) {
    if (!window) return;
    SDL_ShowWindow(window->sdl);
    SDL_RaiseWindow(window->sdl);
}

bool GetDesktopSize(int32_t* width, int32_t* height) {
    SDL_DisplayMode mode{};
    bool ok = IsInitialized() && SDL_GetDesktopDisplayMode(0, &mode) == 0;
    *width = ok ? mode.w : 0;
    *height = ok ? mode.h : 0;
    return ok;
}

bool GetMonitorRect(Window* window, Rect* out) {
    if (!window) return false;
    int display = SDL_GetWindowDisplayIndex(window->sdl);
    SDL_Rect r{};
    if (SDL_GetDisplayBounds(display < 0 ? 0 : display, &r) != 0) return false;
    *out = Rect{r.x, r.y, r.x + r.w, r.y + r.h};
    return true;
}

void SetWindowMode(Window* window, bool fullscreen, int32_t x, int32_t y, int32_t width, int32_t height) {
    if (!window) return;
    if (fullscreen) {
        if (!window->fullscreen) SDL_SetWindowFullscreen(window->sdl, SDL_WINDOW_FULLSCREEN_DESKTOP);
    } else {
        if (window->fullscreen) SDL_SetWindowFullscreen(window->sdl, 0);
        SDL_SetWindowSize(window->sdl, width, height);
        SDL_SetWindowPosition(window->sdl, x, y);
    }
    window->fullscreen = fullscreen;
    SDL_ShowWindow(window->sdl);
}

bool GetWindowRect(Window* window, Rect* out) {
    if (!window) return false;
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(window->sdl, &x, &y);
    SDL_GetWindowSize(window->sdl, &w, &h);
    *out = Rect{x, y, x + w, y + h};
    return true;
}

bool IsForeground(Window* window) {
    if (!window) return false;
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_headless) return g_focused;
    return (SDL_GetWindowFlags(window->sdl) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

bool IsMinimized(Window* window) {
    return window && (SDL_GetWindowFlags(window->sdl) & SDL_WINDOW_MINIMIZED) != 0;
}

void Restore(Window* window) {
    if (window) SDL_RestoreWindow(window->sdl);
}

bool GetCursorPos(int32_t* x, int32_t* y) {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_initialized) return false;
    if (g_headless) {
        *x = g_cursorX;
        *y = g_cursorY;
        return true;
    }
    int gx = 0, gy = 0;
    SDL_GetGlobalMouseState(&gx, &gy);
    *x = gx;
    *y = gy;
    return true;
}

void SetCursorPos(int32_t x, int32_t y) {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_initialized) return;
    if (g_headless) {
        g_cursorX = x;
        g_cursorY = y;
        return;
    }
    SDL_WarpMouseGlobal(x, y);
}

bool IsCursorShowing() {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_initialized || g_headless) return g_cursorShowing;
    return SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE;
}

void ShowCursor(bool show) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_cursorShowing = show;
    if (g_initialized && !g_headless) SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

void SetTextInput(bool on) {
    if (!IsInitialized()) return;
    if (on) SDL_StartTextInput();
    else SDL_StopTextInput();
}

void SetTextInputRect(const Rect& rect) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_textInputRect = rect;
    g_textInputRectChanged = true;
}

Rect GetTextInputRect() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_textInputRect;
}

bool SetClipboardText(const char* textUtf8) {
    const char* text = textUtf8 ? textUtf8 : "";
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (!g_initialized) return false;
        if (g_headless) {
            g_clipboard = text;
            return true;
        }
    }
    if (SDL_SetClipboardText(text) != 0) {
        SetError("SDL_SetClipboardText");
        return false;
    }
    return true;
}

std::string GetClipboardText(size_t maxBytes) {
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (!g_initialized) return {};
        if (g_headless) return g_clipboard.substr(0, FittingLength(g_clipboard.c_str(), maxBytes));
    }
    char* text = SDL_GetClipboardText();
    if (!text) return {};
    std::string out(text, FittingLength(text, maxBytes));
    SDL_free(text);
    return out;
}

bool GetKeyboardState(uint8_t keys[256]) {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_initialized) return false;
    std::memcpy(keys, g_keys, sizeof(g_keys));
    return true;
}

void PumpEvents(Window* window, EventHandler handler, void* user) {
    if (!IsInitialized()) return;
    {
        Rect rect;
        bool apply = false;
        {
            std::lock_guard<std::mutex> lock(g_mutex);
            apply = g_textInputRectChanged && window && !g_headless && !DisplayLossReason();
            g_textInputRectChanged = g_textInputRectChanged && !apply;
            rect = g_textInputRect;
        }
        if (apply) {
            SDL_Rect sdlRect{rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
            SDL_SetTextInputRect(&sdlRect);
        }
    }
    SDL_Event sdl;
    // Once the display is gone the server is not asked for anything more;
    // the loss is reported once, after what was already queued.
    while (!DisplayLossReason() && SDL_PollEvent(&sdl)) {
        Event events[2];
        int n = Convert(sdl, events);
        for (int i = 0; i < n; ++i) {
            {
                std::lock_guard<std::mutex> lock(g_mutex);
                Track(events[i]);
            }
            if (handler) handler(user, events[i]);
        }
    }
    for (;;) {
        Event e;
        {
            std::lock_guard<std::mutex> lock(g_mutex);
            if (g_injected.empty()) break;
            e = g_injected.front();
            g_injected.pop_front();
            Track(e);
        }
        if (handler) handler(user, e);
    }
    bool report = false;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        report = DisplayLossReason() && !g_lossReported;
        g_lossReported = g_lossReported || report;
    }
    if (report && handler) {
        Event lost;
        lost.type = EventType::kDisplayLost;
        handler(user, lost);
    }
}

void InjectEvent(const Event& event) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_injected.push_back(event);
}

void InjectCursorPos(int32_t x, int32_t y) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_cursorX = x;
    g_cursorY = y;
}

void ShowMessageBox(const char* textUtf8, const char* captionUtf8) {
    bool headless = IsHeadless() || DisplayLossReason() != nullptr;
    const char* driver = SDL_getenv("SDL_VIDEODRIVER");
    if (driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0)) headless = true;
    if (!headless && SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, captionUtf8, textUtf8, nullptr) == 0) return;
    std::fprintf(stderr, "%s: %s\n", captionUtf8, textUtf8);
}

}  // namespace pal::window
