/*
 * Ties a native thread to an object whose virtual Run is the thread's body. A non-null handle
 * means a thread not yet collected; IsFinished, Join or the destructor closes it and clears handle
 * and id together.
 */
#include "base/threads/Thread.h"

#include "platform/os/OsThread.h"

namespace tpk::th {

void Thread::Entry(void* self) { static_cast<Thread*>(self)->Run(); }

Thread::~Thread() {
    if (m_handle && pal::os::WaitThread(m_handle, 0)) {
        pal::os::CloseThread(m_handle);
        m_handle = nullptr;
        m_threadId = kNoThreadId;
    }
    // A thread that still runs is left alone: its owner must Join first.
}

bool Thread::Start() {
    // Without this, the new handle would overwrite that of an earlier run.
    Join();
    uint32_t id = kNoThreadId;
    pal::os::NativeThread* handle = pal::os::CreateThreadSuspended(&Thread::Entry, this, &id);
    if (!handle) return false;
    m_handle = handle;
    m_threadId = id;
    // Resumed only after both fields are stored, so Run can already read its own thread id.
    pal::os::ResumeThread(handle);
    return true;
}

void Thread::SetName(const char* name) {
    if (m_handle) pal::os::SetThreadName(m_handle, name);
}

std::string Thread::GetSystemName() const { return m_handle ? pal::os::GetThreadName(m_handle) : std::string(); }

bool Thread::IsFinished() {
    if (!m_handle) return true;
    // A zero timeout makes this a poll.
    if (!pal::os::WaitThread(m_handle, 0)) return false;
    pal::os::CloseThread(m_handle);
    m_handle = nullptr;
    m_threadId = kNoThreadId;
    return true;
}

void Thread::Join() {
    if (!m_handle) return;
    pal::os::WaitThread(m_handle, 0xFFFFFFFFu);
    pal::os::CloseThread(m_handle);
    m_handle = nullptr;
    m_threadId = kNoThreadId;
}

}  // namespace tpk::th
