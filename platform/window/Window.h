#pragma once
// The program's one window over SDL2 video and events: creation, windowed and
// fullscreen (desktop) modes, the message pump turned into our own events, a
// 256-entry virtual-key snapshot (keys and mouse buttons), the cursor, and
// message boxes. Initialize, the window calls and PumpEvents belong to the one
// thread that owns the window; InjectEvent and InjectCursorPos may be called
// from any thread. Headless mode runs on SDL's dummy driver: the window is
// always in the foreground unless an injected event says otherwise, and the
// cursor is a position that only SetCursorPos and InjectCursorPos move.
// Text input follows the system's input method (ibus, fcitx): it shows its
// own candidate window beside the rectangle SetTextInputRect names, and
// compositions reach us whole, not cut at 32 bytes.
#include <cstddef>
#include <cstdint>
#include <string>

namespace pal::window {

// Virtual-key codes of the snapshot that the engine names directly.
enum VirtualKey : uint32_t {
    kVkLButton = 0x01,
    kVkRButton = 0x02,
    kVkMButton = 0x04,
    kVkXButton1 = 0x05,
    kVkXButton2 = 0x06,
    kVkShift = 0x10,
    kVkControl = 0x11,
    kVkMenu = 0x12,  // either Alt key
    kVkLShift = 0xA0,
    kVkRShift = 0xA1,
    kVkLControl = 0xA2,
    kVkRControl = 0xA3,
    kVkLMenu = 0xA4,
    kVkRMenu = 0xA5,
};

enum class EventType : uint32_t {
    kClose,      // the user asked to close the window
    kSize,       // x, y: new client size
    kActivate,   // activate: kInactive, kActive or kClickActive
    kSetFocus,
    kKillFocus,
    kPaint,
    kMouseWheel,  // wheel: 120 per notch, positive away from the user
    kKeyDown,     // virtualKey; repeat set for held-key repeats
    kKeyUp,
    kMouseDown,  // virtualKey: kVkLButton, kVkRButton, kVkMButton ...
    kMouseUp,
    kTextInput,    // text: UTF-8 of committed text
    kTextEditing,  // text: UTF-8 of the composition
    kDisplayLost,  // the display server or our window is gone (DisplayLost says which); sent once
    kUser,         // message: a number a caller injected for the window thread's hook
};

constexpr uint32_t kInactive = 0;
constexpr uint32_t kActive = 1;
constexpr uint32_t kClickActive = 2;

// Bytes of an event's text with its terminating zero. Committed text comes
// in pieces of at most 31 bytes; a longer composition is cut at the start of
// the character that would not fit.
constexpr size_t kEventTextBytes = 256;

struct Event {
    EventType type = EventType::kPaint;
    uint32_t virtualKey = 0;
    uint32_t activate = 0;
    bool repeat = false;
    int32_t x = 0;
    int32_t y = 0;
    int32_t wheel = 0;
    char text[kEventTextBytes] = {};
    // kTextEditing: the input method's cursor in the composition and the
    // length of the part it is converting, both in characters (code points).
    int32_t editStart = 0;
    int32_t editLength = 0;
    uint32_t message = 0;  // kUser
};

struct Rect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

struct Window;  // opaque

// Starts SDL video on the calling thread (the dummy driver when headless).
// False when video cannot start; LastError names the reason.
bool Initialize(bool headless);
void Shutdown();
// Frees what SDL keeps per thread; the owning thread calls it before it ends.
void ReleaseThreadData();
bool IsInitialized();
bool IsHeadless();
const char* LastError();

// Windowed, centred by the caller's position, hidden cursor not implied.
Window* CreateMainWindow(const char* captionUtf8, int32_t x, int32_t y, int32_t width, int32_t height);
void DestroyMainWindow(Window* window);
void ShowWindow(Window* window);
// Why the display was lost (its server went away, or another program
// destroyed our window), or null while it is there. From then on the layer
// asks the server for nothing more: events stop (after one kDisplayLost),
// presents find no window and message boxes go to stderr. Any thread.
const char* DisplayLost();
// The native window beneath ours, as an opaque pointer for the platform
// layers that present into it; null for null. While the layer is
// initialized, the GPU layer's OpenGL swap chains take our Window* as their
// output window and are given this; a handle that is not a live window of
// ours then gives them no window to present into.
void* GetNativeHandle(Window* window);

// Size of the primary display's desktop mode; false (and 0) when unknown.
bool GetDesktopSize(int32_t* width, int32_t* height);
// Rectangle of the display the window is on, in screen coordinates.
bool GetMonitorRect(Window* window, Rect* out);
// Windowed: the window's client area at (x, y) with that size. Fullscreen: a
// borderless window over the whole monitor (the back buffer keeps its size).
void SetWindowMode(Window* window, bool fullscreen, int32_t x, int32_t y, int32_t width, int32_t height);
// Client area in screen coordinates.
bool GetWindowRect(Window* window, Rect* out);
bool IsForeground(Window* window);
bool IsMinimized(Window* window);
void Restore(Window* window);

// Cursor in screen coordinates.
bool GetCursorPos(int32_t* x, int32_t* y);
void SetCursorPos(int32_t x, int32_t y);
bool IsCursorShowing();
void ShowCursor(bool show);

// Text input (composition and committed text events) on or off.
void SetTextInput(bool on);
// Where the text being typed is, in the window's client pixels: the input
// method puts its candidate window beside it. Any thread; the thread that
// owns the window applies it at its next PumpEvents.
void SetTextInputRect(const Rect& rect);
Rect GetTextInputRect();

// The clipboard's text as UTF-8, on the thread that owns the window. An
// empty text empties it. Headless, a text of this process stands in for the
// desktop's clipboard. Get answers at most maxBytes bytes (cut at the start
// of a character), empty when the clipboard holds no text.
bool SetClipboardText(const char* textUtf8);
std::string GetClipboardText(size_t maxBytes);

// The virtual-key snapshot: bit 0x80 of entry vk is set while that key or
// mouse button is down, bit 0x01 toggles on every press. False before
// Initialize.
bool GetKeyboardState(uint8_t keys[256]);
// Virtual-key code of an SDL scancode; 0 for keys the engine does not name.
uint32_t ScancodeToVirtualKey(int32_t scancode);

// Handles every pending event: SDL's and injected ones, in arrival order.
// Key and mouse-button events update the snapshot before the handler sees
// them.
using EventHandler = void (*)(void* user, const Event& event);
void PumpEvents(Window* window, EventHandler handler, void* user);

void InjectEvent(const Event& event);
void InjectCursorPos(int32_t x, int32_t y);

// A modal box with an OK button; written to stderr when there is no display.
void ShowMessageBox(const char* textUtf8, const char* captionUtf8);

}  // namespace pal::window
