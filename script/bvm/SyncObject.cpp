/*
 * Keeps a list of waiting threads and steps them when the object is signalled. During a signal, a
 * removal only records the thread's id and a destroyed thread leaves a null in its place; Signal
 * erases both after its walk. The critical section checks its owner before passing a removal on,
 * so a removal asked for the owner turns into a signal.
 */
#include "script/bvm/SyncObject.h"

#include <algorithm>

#include "script/bvm/Thread.h"

namespace bvm {

C_SyncObjectBase::~C_SyncObjectBase() {
    for (C_Thread* thread : m_waiters)
        if (thread && thread->GetWaitedObject() == this) thread->SetWaitedObject(nullptr);
}

C_Thread* C_SyncObjectBase::AddWaiter(C_Thread* thread) {
    auto it = std::find(m_waiters.begin(), m_waiters.end(), thread);
    if (it != m_waiters.end()) return *it;
    m_waiters.push_back(thread);
    return thread;
}

void C_SyncObjectBase::RemoveWaiter(C_Thread* thread) {
    auto it = std::find(m_waiters.begin(), m_waiters.end(), thread);
    if (it == m_waiters.end()) return;
    if (m_signalling) {
        m_deferred.insert(thread->GetId());
        return;
    }
    m_waiters.erase(it);
}

void C_SyncObjectBase::Signal() {
    m_signalling = true;
    // Threads added by a step join the walk; removed ones stay until after it.
    for (size_t i = 0; i < m_waiters.size(); ++i) {
        C_Thread* thread = m_waiters[i];
        if (thread && thread->GetState() == C_Thread::kRunning) thread->Step();
        // The entry is read again because the step may have destroyed the thread, in which case
        // ThreadDestroyed has put a null here.
        thread = m_waiters[i];
        if (thread) thread->SetBreak(false);
    }
    std::erase_if(m_waiters, [this](C_Thread* thread) {
        return thread == nullptr || m_deferred.count(thread->GetId()) != 0;
    });
    m_signalling = false;
    m_deferred.clear();
}

int32_t C_SyncObjectBase::WaiterCount() const {
    return static_cast<int32_t>(std::count_if(m_waiters.begin(), m_waiters.end(),
                                              [](const C_Thread* thread) { return thread != nullptr; }));
}

void C_SyncObjectBase::ThreadDestroyed(C_Thread* thread) {
    if (m_signalling) {
        std::replace(m_waiters.begin(), m_waiters.end(), thread, static_cast<C_Thread*>(nullptr));
        return;
    }
    std::erase(m_waiters, thread);
}

void C_CriticalSection::Release(C_Thread* thread) {
    if (thread != nullptr && thread == m_owner) {
        m_owner = nullptr;
        Signal();
        return;
    }
    C_SyncObjectBase::RemoveWaiter(thread);
}

void C_CriticalSection::ThreadDestroyed(C_Thread* thread) {
    // The dying thread has to leave the list first, or the signal below could still step it.
    C_SyncObjectBase::ThreadDestroyed(thread);
    if (thread == m_owner) {
        m_owner = nullptr;
        Signal();
    }
}

}  // namespace bvm
