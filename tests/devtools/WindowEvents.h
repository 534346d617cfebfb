#pragma once
// What a person does to the program's window on the display, as SDL events
// in the window's event queue: keys, typed characters, the mouse's left
// button, the window's own close. For the display suites; main thread of
// the test.
#include <SDL2/SDL.h>

#include <cstdio>
#include <mutex>

#include "framework/window/WindowThread.h"
#include "platform/window/Window.h"

namespace windowevents {

inline SDL_Window* NativeWindow() {
    xgs::platform::WindowState& s = xgs::platform::GetWindowState();
    std::lock_guard<pal::os::CriticalSection> lock(s.windowLock);
    return static_cast<SDL_Window*>(pal::window::GetNativeHandle(s.window));
}

inline void Key(SDL_Scancode code, bool down) {
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = code;
    event.key.keysym.sym = SDL_GetKeyFromScancode(code);
    event.key.windowID = SDL_GetWindowID(NativeWindow());
    SDL_PushEvent(&event);
}

// What SDL queues when a person types a character: its key's events around
// the text.
inline void TypeText(SDL_Scancode code, const char* text) {
    Key(code, true);
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    event.text.windowID = SDL_GetWindowID(NativeWindow());
    std::snprintf(event.text.text, sizeof event.text.text, "%s", text);
    SDL_PushEvent(&event);
    Key(code, false);
}

inline void LeftButton(bool down) {
    SDL_Event event{};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.button.clicks = 1;
    event.button.windowID = SDL_GetWindowID(NativeWindow());
    SDL_PushEvent(&event);
}

inline void CloseWindow() {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = SDL_WINDOWEVENT_CLOSE;
    event.window.windowID = SDL_GetWindowID(NativeWindow());
    SDL_PushEvent(&event);
}

}  // namespace windowevents
