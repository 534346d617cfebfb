#pragma once
// What the tests of text entry share: an event of the window's queue made as
// the window makes it from a person's hand, and a window clock that moves a
// sixtieth of a second with every frame (installed before the window thread
// starts, taken out after it has gone), so that quarter-second guards count
// frames. Any thread.
#include <atomic>
#include <cstdint>
#include <cstdio>

#include "framework/window/WindowThread.h"
#include "platform/window/Window.h"

namespace windowrig {

// kTextEditing carries the input method's cursor and the length it
// converts, in characters.
inline void InjectWindowEvent(pal::window::EventType type, uint32_t vk, const char* text = "",
                              int32_t editStart = 0, int32_t editLength = 0) {
    pal::window::Event event;
    event.type = type;
    event.virtualKey = vk;
    std::snprintf(event.text, sizeof event.text, "%s", text);
    event.editStart = editStart;
    event.editLength = editLength;
    pal::window::InjectEvent(event);
}

inline std::atomic<uint64_t> g_windowNow{0};
inline uint64_t FrameWindowClock() { return g_windowNow.load(); }
// A pre-frame callback of the program (Framework::AddPreFrameCallback).
inline void AdvanceWindowClock(void*) { g_windowNow += 1000000000ull / 60; }
inline void InstallFrameWindowClock() {
    g_windowNow = 100 * 1000000000ull;
    xgs::platform::SetClock(&FrameWindowClock);
}
inline void UninstallFrameWindowClock() { xgs::platform::SetClock(nullptr); }

}  // namespace windowrig
