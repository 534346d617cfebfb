/*
 * Runs queued jobs on worker threads that share a pending and a running list under one lock.
 * AddJob appends a job and wakes the workers its mask names; a worker takes it with TakeJob, runs
 * it, signals its done event and removes it with Finish.
 */
#include "flow/save/GenericJobQueue.h"

#include <atomic>
#include <mutex>

class GenericJobQueue::Worker : public tpk::th::Thread {
public:
    Worker(GenericJobQueue* owner, int32_t index) : m_owner(owner), m_workerIndex(index) {}

    void Run() override {
        for (;;) {
            // Read before TakeJob: if the stop comes just after, the event it sets ends the Wait
            // below and the next round sees the flag.
            const bool stopping = m_stopRequested.load();
            // A stopping worker still drains the saves it may run: a save
            // queued just before quitting must reach its file.
            JobHandle job = m_owner->TakeJob(m_workerIndex, stopping ? kSaveMask : 0xFFFF);
            if (job) {
                job->Run(&m_workerIndex);
                // The completion function runs before the event is set, so an owner that sees the
                // event also sees its effects. Finish comes last, so IsBusy can still count a job
                // whose event is set.
                if (job->onComplete) job->onComplete(job.Get());
                job->state = JobBase::kStateDone;
                job->doneEvent.Set();
                m_owner->Finish(job);
                continue;
            }
            if (stopping) return;
            m_wakeEvent.Wait();
        }
    }

    void RequestStop() {
        m_stopRequested.store(true);
        m_wakeEvent.Set();
    }
    void Wake() { m_wakeEvent.Set(); }

private:
    GenericJobQueue* m_owner;
    pal::os::Event m_wakeEvent{false, false};
    std::atomic<bool> m_stopRequested{false};
    int32_t m_workerIndex;
};

GenericJobQueue::GenericJobQueue() {
    for (int32_t i = 0; i < kWorkerCount; ++i) {
        m_workers[i] = std::make_unique<Worker>(this, i);
        m_workers[i]->Start();
        m_workers[i]->SetName("GenericJobQueue");
    }
}

GenericJobQueue::~GenericJobQueue() {
    // Every worker is told first, then each is waited for in index order.
    for (auto& worker : m_workers) worker->RequestStop();
    m_stopping.store(true);
    for (auto& worker : m_workers) worker->Join();
    // Destroyed only after all threads have ended, since a running job may call AddJob, which
    // wakes other workers.
    for (auto& worker : m_workers) worker.reset();
    std::lock_guard<pal::os::CriticalSection> guard(m_lock);
    m_running.clear();
    m_pending.clear();
}

void GenericJobQueue::AddJob(JobHandle job, uint16_t mask, JobBase::CompletionFunction onComplete) {
    if (!job) return;
    // Written before the job is listed, because a worker may take it at once. The mask needs a bit
    // from 0 to 8, or no worker ever takes the job.
    job->workerMask = mask;
    job->onComplete = onComplete;
    {
        std::lock_guard<pal::os::CriticalSection> guard(m_lock);
        m_pending.push_back(job);
    }
    for (int32_t i = 0; i < kWorkerCount; ++i) {
        if ((mask & (1u << i)) != 0 && m_workers[i]) m_workers[i]->Wake();
    }
}

JobHandle GenericJobQueue::TakeJob(int32_t workerIndex, uint16_t onlyMask) {
    if (workerIndex < 0 || workerIndex >= kWorkerCount) return {};
    const uint16_t bit = static_cast<uint16_t>(1u << workerIndex);
    std::lock_guard<pal::os::CriticalSection> guard(m_lock);
    for (auto it = m_pending.begin(); it != m_pending.end(); ++it) {
        const uint16_t mask = (*it)->workerMask;
        // A stopping worker passes 0x0100 as onlyMask: a job with mask 0x0080 is skipped, one with
        // 0x0100 is taken by worker 8.
        if ((mask & bit) == 0 || (mask & onlyMask) == 0) continue;
        JobHandle job = *it;
        // Both lists change under one lock, so IsBusy never misses a job between them.
        m_running.push_back(job);
        m_pending.erase(it);
        return job;
    }
    return {};
}

bool GenericJobQueue::IsBusy(uint16_t mask) {
    std::lock_guard<pal::os::CriticalSection> guard(m_lock);
    for (const JobHandle& job : m_pending)
        if ((job->workerMask & mask) != 0) return true;
    for (const JobHandle& job : m_running)
        if ((job->workerMask & mask) != 0) return true;
    return false;
}

void GenericJobQueue::Finish(const JobHandle& job) {
    std::lock_guard<pal::os::CriticalSection> guard(m_lock);
    // Matches by identity. The worker still holds its own handle, so the job is not destroyed
    // under the lock.
    m_running.remove_if([&](const JobHandle& entry) { return entry.Block() == job.Block(); });
}
