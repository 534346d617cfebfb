#pragma once
// The queue of slow, blocking work (save-data file access, lobby reads, the
// add-on search) that runs on nine worker threads named "GenericJobQueue",
// away from the main thread. Every job carries a 16-bit worker mask (bit i:
// worker i may run it); the save-data jobs name worker 8 alone, so they run
// one at a time in the order they were added. One instance (the Application
// creates it first among its managers and deletes it first). AddJob and
// IsBusy may be called from any thread; the two lists change only under the
// queue's lock.
#include <atomic>
#include <cstdint>
#include <list>
#include <memory>

#include "base/handles/Singleton.h"
#include "base/handles/SmartPtr.h"
#include "base/threads/Thread.h"
#include "platform/os/Os.h"

// Base of every queued job. Run and the completion function execute on the
// worker; `state` (0 queued or running, 3 done) and the job's own result
// fields are written before `doneEvent` (manual reset) is set, so an owner
// reads them only after it has seen the event. A job may be destroyed on a
// worker thread when the worker held its last handle.
class JobBase {
public:
    static constexpr int32_t kStateDone = 3;
    using CompletionFunction = void (*)(JobBase* job);

    JobBase() = default;
    JobBase(const JobBase&) = delete;
    JobBase& operator=(const JobBase&) = delete;
    virtual ~JobBase() = default;
    // The work; workerIndex points to the index (0 to 8) of the running worker.
    // The result is ignored by the queue.
    virtual int32_t Run(const int32_t* workerIndex) = 0;

    uint16_t workerMask = 0;
    pal::os::Event doneEvent{true, false};
    int32_t state = 0;
    CompletionFunction onComplete = nullptr;
};
using JobHandle = tpk::ut::SmartPtr<JobBase>;

class GenericJobQueue : public tpk::ut::Singleton<GenericJobQueue> {
public:
    static constexpr int32_t kWorkerCount = 9;
    static constexpr uint16_t kSearchMask = 0x000F;
    static constexpr uint16_t kLobbyMask = 0x0080;
    static constexpr uint16_t kSaveMask = 0x0100;

    GenericJobQueue();
    // Asks every worker to stop, then waits for each in index order; each
    // finishes the job it runs first. Pending save jobs (mask bit 0x0100) still run to their end before the last
    // worker that may take them stops, so no queued save is lost; every other
    // pending job is dropped unrun, its done event left unset.
    ~GenericJobQueue() override;

    // Stores the mask and the completion function (may be null) into the job,
    // appends it to the pending list and wakes every worker the mask names,
    // in index order. The queue keeps its own reference.
    void AddJob(JobHandle job, uint16_t mask, JobBase::CompletionFunction onComplete);
    // The earliest pending job naming the worker, moved to the running list;
    // empty when there is none. With onlyMask, only jobs sharing a bit with it.
    JobHandle TakeJob(int32_t workerIndex, uint16_t onlyMask = 0xFFFF);
    // A pending or running job shares a bit with the mask.
    bool IsBusy(uint16_t mask);
    // Shutdown has asked every worker to stop (they finish what they run).
    bool IsStopping() const { return m_stopping.load(); }

private:
    class Worker;
    void Finish(const JobHandle& job);

    pal::os::CriticalSection m_lock;
    std::list<JobHandle> m_pending;
    std::list<JobHandle> m_running;
    std::unique_ptr<Worker> m_workers[kWorkerCount];
    std::atomic<bool> m_stopping{false};
};
