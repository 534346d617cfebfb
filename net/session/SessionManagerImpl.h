#pragma once
// The session manager with its worker thread "SessionWorker" (see
// ISessionManager.h for jobs, levels and phases). The worker's loop: queue
// maintenance, the pass's phase (phase 0 adds one to the tick count), the
// pass over the running jobs, then a sleep of 20 ms less the time since the
// previous sleep began (clamped to 0..20), all on the online clock
// (Clock.h). With little work the sleeps alternate between about 20 ms and 0.
//
// Threads: Start, Stop and destruction from the owner's thread (never from a
// job: the worker cannot wait for itself; such a Stop only asks it to end).
// Ownership: the online facade owns the manager; the manager owns its
// thread and its queue's jobs. Destruction stops the worker first.
#include <atomic>
#include <cstdint>

#include "base/threads/Thread.h"
#include "net/session/ISessionManager.h"

namespace net {

class SessionManagerImpl final : public ISessionManager, private tpk::th::Thread {
public:
    static constexpr int32_t kPassMs = 20;
    static constexpr const char* kThreadName = "SessionWorker";

    SessionManagerImpl() = default;
    ~SessionManagerImpl() override;

    // Stops a running worker first; then starts a new one with pass count 0.
    bool Start() override;
    bool Stop() override;
    bool IsStarted() const override { return m_started.load(); }

    // Whether a worker thread is attached (owner's thread).
    bool HasWorker() const { return HasThread(); }
    // Passes the current worker has finished since it started (any thread).
    uint32_t GetPassCount() const { return m_passCount.load(); }
    // The phase of pass n: 0, 1 or 2.
    static int32_t PhaseOfPass(uint32_t pass);

private:
    void Run() override;

    std::atomic<bool> m_started{false};
    std::atomic<bool> m_stop{false};
    std::atomic<uint32_t> m_passCount{0};
};

}  // namespace net
