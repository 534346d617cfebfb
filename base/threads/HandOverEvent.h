#pragma once
// Auto-reset event for a hand-over between two threads: one thread waits on
// it, any thread sets it. In a steady producer/consumer hand-over the other
// side usually answers within microseconds, so Wait spins for a bounded while
// before it sleeps, and Set costs a wake-up call only when a waiter may be
// asleep (std::atomic wait/notify). Much cheaper per hand-over than a mutex
// and condition variable pair. Owned by the structure that carries the
// hand-over; at most one thread waits on one event at a time.
#include <atomic>
#include <chrono>
#include <cstdint>

namespace tpk::th {

class HandOverEvent {
public:
    explicit HandOverEvent(bool initiallySet = false) : m_set(initiallySet ? 1u : 0u) {}
    HandOverEvent(const HandOverEvent&) = delete;
    HandOverEvent& operator=(const HandOverEvent&) = delete;

    void Set() {
        m_set.store(1, std::memory_order_release);
        m_set.notify_one();
    }
    // Only while no thread waits (between uses of the hand-over).
    void Reset() { m_set.store(0, std::memory_order_relaxed); }
    bool IsSet() const { return m_set.load(std::memory_order_acquire) != 0; }

    // Returns once the event was set, and clears it.
    void Wait() {
        const auto until = std::chrono::steady_clock::now() + kSpinTime;
        for (uint32_t i = 1;; ++i) {
            // Read before the exchange so that spinning does not keep taking
            // the cache line away from the setter.
            if (m_set.load(std::memory_order_relaxed) && m_set.exchange(0, std::memory_order_acquire)) return;
            if (i % 64 == 0 && std::chrono::steady_clock::now() >= until) break;
            Relax();
        }
        while (!m_set.exchange(0, std::memory_order_acquire)) m_set.wait(0, std::memory_order_relaxed);
    }

private:
    // Longer than a typical hand-over (a few hundred kilobytes read or
    // expanded), short enough that a stalled partner costs little CPU time.
    static constexpr std::chrono::microseconds kSpinTime{50};

    static void Relax() {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#elif defined(__aarch64__)
        asm volatile("yield");
#endif
    }

    std::atomic<uint32_t> m_set;
};

}  // namespace tpk::th
