#pragma once
// The online layer's job queue. The session manager keeps one for its idle
// jobs, run by the session worker; each communicating session keeps one for
// its deferred message handlers, run on the main thread.
//
// Jobs are posted into a pending list and start at the next maintenance, in
// order of posting, with step 0; a pass runs every running job (that accepts
// the pass's phase) in order; a job whose run answers non-zero is removed by
// the maintenance after that pass, so it never runs twice after finishing.
// A job posted twice in a row runs once (the second record is dropped).
//
// Threads: Post from any thread. Maintain, RunPass and Clear on the thread
// that runs the queue. The running and removal lists are guarded by one lock
// ("cont::rel") held for a whole pass (a job's run may clear the queue: the
// lock is recursive); the pending additions by a lock of their own
// ("cont::post"), taken after the first where both are needed, so a post
// never waits for a pass: a job may wait for another thread that posts to
// this queue (a store callback the main thread delivers while it posts an
// idle job), which with one lock for all held both threads until the job's
// wait ran out. What a run posts starts in the next pass. Ownership: the
// queue holds a strong handle of each job until the job is removed or the
// queue is cleared or destroyed.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/handles/SmartPtr.h"
#include "base/threads/SpinLock.h"

namespace net {

// What a job's run is handed: its stored step (a run may change it; the new
// value is kept for the next run) and the milliseconds since the job was
// added to the running list (online clock, TimeoutTimer::ElapsedMsSince).
struct StepRecord {
    int32_t step = 0;
    int32_t elapsedMs = 0;
};

// A job of a HandlerQueue. Derived kinds: the session manager's idle jobs
// (ISessionManager::IdleBase) and the sessions' message handlers.
class QueueJob {
public:
    virtual ~QueueJob() = default;
    // Whether the job runs in a pass of the given phase (idle jobs compare
    // their level; handlers run in every pass).
    virtual bool AcceptsPhase(int32_t phase) const {
        (void)phase;
        return true;
    }
    // One run; non-zero when the job is finished. context: what the queue's
    // owner hands every job of its passes (the session for handlers).
    virtual int32_t RunJob(StepRecord& record, void* context) = 0;
    // Lets go of what the job refers to (base: nothing).
    virtual void Release() {}
};

class HandlerQueue {
public:
    HandlerQueue();
    ~HandlerQueue();
    HandlerQueue(const HandlerQueue&) = delete;
    HandlerQueue& operator=(const HandlerQueue&) = delete;

    // Appends {name, job} to the pending additions; true (an empty handle is
    // refused with a trace line: false).
    bool Post(const tpk::ut::SmartPtr<QueueJob>& job, std::u16string_view name);
    // Pending removals first (every running record of a finished job goes),
    // then the pending additions in order (step 0, added now), then every
    // running record whose job is the one of the record before it goes.
    void Maintain();
    // Runs each running record in order whose job accepts the phase; stores
    // back its step; a non-zero answer marks the job for removal at the next
    // maintenance. Records are never removed during a pass.
    void RunPass(int32_t phase, void* context);
    // Drops the pending and running records and their jobs.
    void Clear();

    size_t RunningCount();
    size_t PendingCount();

private:
    struct Pending {
        std::u16string name;
        tpk::ut::SmartPtr<QueueJob> job;
    };
    struct Running {
        int32_t step = 0;
        uint64_t added = 0;
        tpk::ut::SmartPtr<QueueJob> job;
        std::u16string name;
    };

    std::vector<Pending> m_additions;
    tpk::th::NamedLock m_postLock{"cont::post"};
    std::vector<const QueueJob*> m_removals;
    tpk::th::NamedLock m_lock{"cont::rel"};
    std::vector<Running> m_running;
};

}  // namespace net
