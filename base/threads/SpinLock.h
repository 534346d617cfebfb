#pragma once
// Locks of the base library.
// SpinLock: one 32-bit word (0 free, -1 held) for sections of a few
// instructions; not re-entrant; the waiter sleeps 1 ms after every 1024
// consecutive failed attempts.
// NamedLock: a recursive critical section with a debug name.
// ScopedLeave: leaves an entered section once, at scope end or early.
// LockedRef: a strong handle handed out while its owner's section stays held.
#include <atomic>
#include <cstdint>
#include <string>

#include "base/handles/SmartPtr.h"
#include "platform/os/Os.h"

namespace tpk::th {

class SpinLock {
public:
    SpinLock() = default;
    SpinLock(const SpinLock&) = delete;
    SpinLock& operator=(const SpinLock&) = delete;
    void Acquire();
    void Release();
    bool IsHeld() const { return m_word.load() != 0; }
    // Sleeps taken by contended acquires in this process (diagnostics).
    static uint64_t SleepCount();

private:
    std::atomic<int32_t> m_word{0};
};

class SpinLockGuard {
public:
    explicit SpinLockGuard(SpinLock& lock) : m_lock(&lock) { lock.Acquire(); }
    SpinLockGuard(const SpinLockGuard&) = delete;
    SpinLockGuard& operator=(const SpinLockGuard&) = delete;
    ~SpinLockGuard() { Release(); }
    void Release() {
        if (m_lock) {
            m_lock->Release();
            m_lock = nullptr;
        }
    }

private:
    SpinLock* m_lock;
};

using CriticalSection = pal::os::CriticalSection;

class NamedLock {
public:
    explicit NamedLock(const char* name = "") : m_name(name ? name : "") {}
    NamedLock(const NamedLock&) = delete;
    NamedLock& operator=(const NamedLock&) = delete;
    void Enter() { m_section.Enter(); }
    void Leave() { m_section.Leave(); }
    bool TryEnter() { return m_section.TryEnter(); }
    void lock() { Enter(); }
    void unlock() { Leave(); }
    const std::string& Name() const { return m_name; }
    CriticalSection& Section() { return m_section; }

private:
    CriticalSection m_section;
    std::string m_name;
};

class ScopedLeave {
public:
    ScopedLeave() = default;
    explicit ScopedLeave(CriticalSection& section) : m_section(&section) { section.Enter(); }
    explicit ScopedLeave(NamedLock& lock) : m_section(&lock.Section()) { m_section->Enter(); }
    ScopedLeave(const ScopedLeave&) = delete;
    ScopedLeave& operator=(const ScopedLeave&) = delete;
    ScopedLeave(ScopedLeave&& o) noexcept : m_section(o.m_section) { o.m_section = nullptr; }
    ~ScopedLeave() { Leave(); }
    void Leave() {
        if (m_section) {
            m_section->Leave();
            m_section = nullptr;
        }
    }
    bool Holds() const { return m_section != nullptr; }

private:
    CriticalSection* m_section = nullptr;
};

template <typename T>
class LockedRef {
public:
    LockedRef(CriticalSection& section, ut::SmartPtr<T> ref) : m_guard(section), m_ref(std::move(ref)) {}
    LockedRef(LockedRef&&) = default;
    ~LockedRef() {
        // The handle goes first, while the owner's section is still held.
        m_ref.Reset();
        m_guard.Leave();
    }
    T* operator->() const { return m_ref.Get(); }
    T* Get() const { return m_ref.Get(); }
    explicit operator bool() const { return static_cast<bool>(m_ref); }

private:
    ScopedLeave m_guard;
    ut::SmartPtr<T> m_ref;
};

}  // namespace tpk::th
