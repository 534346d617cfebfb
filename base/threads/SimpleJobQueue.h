#pragma once
// A fixed pool of worker threads that runs one batch of independent jobs at
// a time while the calling thread waits. Jobs are handed out one at a time
// through a single atomic index, without a lock; each worker sleeps on its
// own wake event between batches and signals its done event when it finds
// no further job. No thread is created per batch.
//
// Threads: one owner thread creates the pool, calls Run and destroys it; the
// job function runs on the workers (and on the owner when the pool has no
// workers). Run returns only after every job of the batch has finished.
#include <atomic>
#include <cstdint>

#include "base/handles/SmartPtr.h"
#include "base/handles/Buffer.h"
#include "base/threads/Thread.h"
#include "platform/os/Os.h"

namespace tpk::th {

class SimpleJobQueue {
public:
    // Runs jobs [first, first + count) of the batch's job array.
    using RangeFunction = void (*)(void* jobs, int32_t first, int32_t count);

    // What the workers share during one batch; written only by the owner
    // while every worker sleeps.
    struct Work {
        void* jobs = nullptr;
        int32_t count = 0;
        std::atomic<int32_t> next{0};
        RangeFunction function = nullptr;
    };

    class Thread : public th::Thread {
    public:
        Thread(Work* work, uint32_t number) : m_work(work), m_number(number) {}
        ~Thread() override;
        void Run() override;

        uint32_t GetNumber() const { return m_number; }
        pal::os::Event& WakeEvent() { return m_wake; }
        pal::os::Event& DoneEvent() { return m_done; }
        void Stop();

    private:
        Work* m_work;
        uint32_t m_number;
        pal::os::Event m_wake{false, false};
        pal::os::Event m_done{true, false};
        std::atomic<bool> m_running{true};
    };

    // Starts `workers` threads named `name`, numbered from 0. A thread that
    // cannot start is traced and left out.
    SimpleJobQueue(uint32_t workers, const char* name);
    ~SimpleJobQueue();
    SimpleJobQueue(const SimpleJobQueue&) = delete;
    SimpleJobQueue& operator=(const SimpleJobQueue&) = delete;

    uint32_t GetWorkerCount() const { return static_cast<uint32_t>(m_threads.Count()); }

    // Runs jobs 0 to count - 1 and returns when all have finished. With no
    // workers the calling thread runs them itself, in order.
    void Run(void* jobs, int32_t count, RangeFunction function);

    // Ends every worker and waits for it; the pool then runs batches on the
    // calling thread.
    void Stop();

    // The processors the calling thread may run on (its affinity mask), at
    // least 1.
    static uint32_t GetProcessorCount();

private:
    Work m_work;
    ut::Buffer<ut::SmartPtr<Thread>> m_threads;
};

}  // namespace tpk::th
