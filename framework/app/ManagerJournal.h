#pragma once
// Start-up and shutdown report each process-wide manager they create or
// delete here, by name, in the order it happens. Nothing listens in the game;
// tests install an observer to check the order. Main thread only.
namespace xgs {

using ManagerObserver = void (*)(void* user, bool created, const char* name);
// Null removes the observer.
void SetManagerObserver(ManagerObserver observer, void* user);
void NoteManager(bool created, const char* name);

}  // namespace xgs
