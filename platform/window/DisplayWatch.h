#pragma once
// Watch over the connection to the display server, inside the window layer.
// By default the X client library ends the whole process from whichever
// thread first notices that the server is gone (or that our window was
// destroyed by another client), running the exit handlers under threads that
// still use what they destroy. Once a window is watched, such a loss only
// marks the display lost; the window layer then stops talking to the server
// and reports the loss as an event, so the program can end in order.
//
// Threads: the handlers run on whichever thread calls into the server (the
// window thread, the render thread's presents); the state is atomic.
struct SDL_Window;

namespace pal::window {

// Installs the handlers for the window's display connection and remembers the
// window; does nothing for windows that are not on an X server.
void WatchDisplay(SDL_Window* window);
// Forgets the window as ours to lose (it is being destroyed by us); failures
// of requests about it stay harmless. Returns the display connection the
// window is on, null when it is on no X server.
void* UnwatchWindow(SDL_Window* window);
// After our own destruction of a watched window, with the connection
// UnwatchWindow gave: collects the failures its requests may still bring
// while our handlers are in place (the video shutdown puts the library's own
// handler back, which ends the process). The window's own connection, never
// one remembered from before: a video shutdown closes that one, and the next
// session's windows may be on another driver.
void SettleDestroyedWindow(void* connection);
// The reason the display was lost, or null while it is not.
const char* DisplayLossReason();
// True when the loss broke the connection itself (the server went away), not
// only our window.
bool DisplayConnectionBroken();
// Clears the loss (a new video start after the program dealt with it).
void ResetDisplayLoss();

}  // namespace pal::window
