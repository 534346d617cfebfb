#pragma once
// Native threads with the life cycle the engine's thread class expects:
// created suspended, resumed once, waited on with a time-out, named for the
// debugger, and closed. Handles are owned by the caller that created them;
// any thread may wait on one.
#include <cstdint>
#include <string>

namespace pal::os {

struct NativeThread;  // opaque

using ThreadEntry = void (*)(void* param);

// Creates a thread that will run entry(param) once resumed. Returns null when
// the thread cannot be created. The id is a process-unique 32-bit number.
NativeThread* CreateThreadSuspended(ThreadEntry entry, void* param, uint32_t* idOut);
bool ResumeThread(NativeThread* thread);
// Waits up to timeoutMs (0xFFFFFFFF forever); true when the thread has ended.
bool WaitThread(NativeThread* thread, uint32_t timeoutMs);
// Releases the handle. A thread still running goes on, detached.
void CloseThread(NativeThread* thread);
// Names the thread for debuggers and tools (the kernel keeps 15 bytes).
void SetThreadName(NativeThread* thread, const char* name);
// The name as the system reports it; empty when unknown.
std::string GetThreadName(NativeThread* thread);
uint32_t GetCurrentThreadId32();

}  // namespace pal::os
