/*
 * Takes the lock by swapping 0 for -1 in one atomic word; the sleep count is shared by all locks.
 */
#include "base/threads/SpinLock.h"

namespace tpk::th {

namespace {
std::atomic<uint64_t> g_sleeps{0};
}

uint64_t SpinLock::SleepCount() { return g_sleeps.load(); }

void SpinLock::Acquire() {
    for (uint32_t attempt = 1;; ++attempt) {
        // A failed exchange overwrites expected, so each attempt must start from 0 again.
        int32_t expected = 0;
        if (m_word.compare_exchange_strong(expected, -1)) break;
        if (attempt % 1024 == 0) {
            g_sleeps.fetch_add(1, std::memory_order_relaxed);
            pal::os::SleepMs(1);
        }
    }
    std::atomic_thread_fence(std::memory_order_seq_cst);
}

void SpinLock::Release() {
    std::atomic_thread_fence(std::memory_order_seq_cst);
    m_word.exchange(0);
}

}  // namespace tpk::th
