#include "base/threads/SimpleJobQueue.h"

#include <sched.h>

#include <cerrno>
#include <thread>

#include "base/text/DebugPrint.h"

namespace tpk::th {

SimpleJobQueue::Thread::~Thread() {
    Stop();
    Join();
}

void SimpleJobQueue::Thread::Stop() {
    m_running.store(false);
    m_done.Reset();
    m_wake.Set();
}

void SimpleJobQueue::Thread::Run() {
    // The worker sleeps first and signals done once per wake, so every
    // read of the work description falls between the owner's wake and this
    // worker's done, while the owner leaves it alone.
    for (;;) {
        m_wake.Wait();
        if (!m_running.load()) break;
        for (;;) {
            const int32_t i = m_work->next.fetch_add(1);
            if (i >= m_work->count) break;
            m_work->function(m_work->jobs, i, 1);
        }
        m_done.Set();
    }
}

SimpleJobQueue::SimpleJobQueue(uint32_t workers, const char* name) {
    if (workers > 0) m_threads.SetCapacity(workers);
    for (uint32_t n = 0; n < workers; ++n) {
        auto thread = ut::MakeShared<Thread>(&m_work, n);
        if (!thread || !thread->Start()) {
            DebugPrint("SimpleJobQueue( worker %u of %s did not start )\n", n, name);
            continue;
        }
        thread->SetName(name);
        m_threads.Append(thread);
    }
}

SimpleJobQueue::~SimpleJobQueue() { Stop(); }

void SimpleJobQueue::Stop() {
    for (auto& thread : m_threads) thread->Stop();
    for (auto& thread : m_threads) thread->Join();
    m_threads.Free();
}

void SimpleJobQueue::Run(void* jobs, int32_t count, RangeFunction function) {
    if (count <= 0 || !function) return;
    if (m_threads.Empty()) {
        for (int32_t i = 0; i < count; ++i) function(jobs, i, 1);
        return;
    }
    m_work.jobs = jobs;
    m_work.count = count;
    m_work.next.store(0);
    m_work.function = function;
    for (auto& thread : m_threads) {
        thread->DoneEvent().Reset();
        thread->WakeEvent().Set();
    }
    for (auto& thread : m_threads) thread->DoneEvent().Wait();
    m_work.jobs = nullptr;
    m_work.count = 0;
    m_work.function = nullptr;
}

uint32_t SimpleJobQueue::GetProcessorCount() {
    // The processor mask, not the machine: a program pinned to two
    // processors gains nothing from seven workers fighting over them. The
    // set grows for machines with more processors than the default set holds.
    for (int processors = CPU_SETSIZE; processors <= 1 << 16; processors *= 2) {
        cpu_set_t* set = CPU_ALLOC(processors);
        if (!set) break;
        const size_t bytes = CPU_ALLOC_SIZE(processors);
        CPU_ZERO_S(bytes, set);
        const int result = sched_getaffinity(0, bytes, set);
        const int count = result == 0 ? CPU_COUNT_S(bytes, set) : 0;
        CPU_FREE(set);
        if (result == 0) return count > 0 ? static_cast<uint32_t>(count) : 1u;
        if (errno != EINVAL) break;
    }
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1u : n;
}

}  // namespace tpk::th
