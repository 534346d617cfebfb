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
// of requests about it stay harmless.
void UnwatchWindow(SDL_Window* window);
// After our own destruction of a watched window: collects the failures its
// requests may still bring while our handlers are in place (the video
// shutdown puts the library's own handler back, which ends the process).
void SettleDestroyedWindow();
// The reason the display was lost, or null while it is not.
const char* DisplayLossReason();
// True when the loss broke the connection itself (the server went away), not
// only our window.
bool DisplayConnectionBroken();
// Clears the loss (a new video start after the program dealt with it).
void ResetDisplayLoss();

}  // namespace pal::window
