#pragma once
// Synchronisation objects of the bytecode machine: a list of waiting threads
// that a signal steps once each. No instruction, service or native makes a
// thread wait on one today; every process owns a critical section that stays
// free. Main thread only (the thread that runs the processes); no locks.
#include <cstdint>
#include <set>
#include <vector>

namespace bvm {

class C_Thread;

// Waiters are listed in the order they were added. A removal asked while a
// signal walks the list (for instance from a step the signal makes) is only
// recorded, by thread id, and applied after the walk. Destroying the object
// clears the waited object of every waiter. The object does not own its
// waiters.
class C_SyncObjectBase {
public:
    C_SyncObjectBase() = default;
    C_SyncObjectBase(const C_SyncObjectBase&) = delete;
    C_SyncObjectBase& operator=(const C_SyncObjectBase&) = delete;
    virtual ~C_SyncObjectBase();

    // The thread's entry: it is appended when it is not listed yet.
    virtual C_Thread* AddWaiter(C_Thread* thread);
    virtual void RemoveWaiter(C_Thread* thread);
    // Steps each waiting thread that is Running once and clears every
    // waiter's break flag; then applies the removals asked meanwhile.
    virtual void Signal();
    virtual int32_t WaiterCount() const;

    bool IsSignalling() const { return m_signalling; }

    // Called by a thread's destructor when this is its waited object. The
    // thread leaves the list at once, even during a signal (the walk skips
    // its place), so nothing reads it again.
    virtual void ThreadDestroyed(C_Thread* thread);

protected:
    std::vector<C_Thread*> m_waiters;
    std::set<int32_t> m_deferred;
    bool m_signalling = false;
};

// Adds an owner thread (none while free). Removing a waiter releases the
// section when that waiter owns it.
class C_CriticalSection : public C_SyncObjectBase {
public:
    void RemoveWaiter(C_Thread* thread) override { Release(thread); }
    void ThreadDestroyed(C_Thread* thread) override;
    // The owner lets go (and the waiters are signalled); any other thread is
    // removed as a waiter.
    void Release(C_Thread* thread);

    C_Thread* GetOwner() const { return m_owner; }
    void SetOwner(C_Thread* thread) { m_owner = thread; }

private:
    C_Thread* m_owner = nullptr;
};

}  // namespace bvm
