#pragma once
// The session manager: owner of the online session worker, the one thread
// that runs the online layer's idle jobs about every 20 ms (packet reading,
// channel ticks, link watches, room and lobby operations, exchanges).
// The online facade creates one SessionManagerImpl (SessionManagerImpl.h),
// starts it and stops it; sessions keep a plain pointer to it and post their
// jobs to its queue.
//
// Idle jobs: an IdleBase with a level. The worker's passes have phases: pass
// n has phase 0 when n % 10 == 0, phase 1 when n % 10 is 3 or 6, else 2; a
// job runs in a pass when its level >= the pass's phase. So level 2 runs
// every pass (about 50 times a second), level 1 on three passes of ten,
// level 0 (the default) on one of ten.
//
// Threads: post from any thread; jobs run on the worker; Start and Stop from
// the owner's thread (the main thread). Ownership: the queue holds each job
// until it has finished; a poster may keep the handle PostIdle returns to
// raise the job's level.
#include <atomic>
#include <cstdint>
#include <string_view>
#include <utility>

#include "base/handles/SmartPtr.h"
#include "net/session/HandlerQueue.h"

namespace net {

class ISessionManager {
public:
    // Base of the worker's jobs. Level: see above; may be changed from any
    // thread.
    class IdleBase : public QueueJob {
    public:
        // One run on the worker; non-zero when the job is finished.
        virtual int32_t Run(StepRecord* record) = 0;

        int32_t GetLevel() const { return m_level.load(); }
        void SetLevel(int32_t level) { m_level.store(level); }

        bool AcceptsPhase(int32_t phase) const final { return m_level.load() >= phase; }
        int32_t RunJob(StepRecord& record, void* context) final {
            (void)context;
            return Run(&record);
        }

    private:
        std::atomic<int32_t> m_level{0};
    };

    // The idle job of a target held by a shared handle: each run calls the
    // target's `int32_t Step(StepRecord&)` (non-zero: finished). Release lets
    // go of the target; a job without a target answers finished. Release on
    // the worker, or once the job has left the queue.
    template <typename T>
    class Idle final : public IdleBase {
    public:
        explicit Idle(tpk::ut::SmartPtr<T> target) : m_target(std::move(target)) {}
        int32_t Run(StepRecord* record) override { return m_target ? m_target->Step(*record) : 1; }
        void Release() override { m_target.Reset(); }
        const tpk::ut::SmartPtr<T>& GetTarget() const { return m_target; }

    private:
        tpk::ut::SmartPtr<T> m_target;
    };

    // The handle through which the facade and the screens hold a session:
    // the session's shared handle, a plain pointer to it and the manager.
    // Copies share the session; an empty handle has all three empty. Any
    // thread, as the shared handle (a handle object itself belongs to one
    // thread at a time).
    template <typename T>
    class Session {
    public:
        Session() = default;
        Session(tpk::ut::SmartPtr<T> session, ISessionManager* manager)
            : m_shared(std::move(session)), m_session(m_shared.Get()), m_manager(m_shared ? manager : nullptr) {}
        Session(const Session& other)
            : m_shared(other.m_shared), m_session(m_shared.Get()), m_manager(m_shared ? other.m_manager : nullptr) {}
        Session& operator=(const Session& other) {
            if (this != &other) {
                m_shared.Assign(other.m_shared);
                m_session = m_shared.Get();
                m_manager = m_shared ? other.m_manager : nullptr;
            }
            return *this;
        }
        // The pointers go first, then the shared handle.
        virtual ~Session() { Reset(); }

        void Reset() {
            m_session = nullptr;
            m_manager = nullptr;
            m_shared.Reset();
        }
        bool IsValid() const { return static_cast<bool>(m_shared); }
        T* Get() const { return m_session; }
        T* operator->() const { return m_session; }
        const tpk::ut::SmartPtr<T>& GetShared() const { return m_shared; }
        ISessionManager* GetManager() const { return m_manager; }

    private:
        tpk::ut::SmartPtr<T> m_shared;
        T* m_session = nullptr;
        ISessionManager* m_manager = nullptr;
    };

    ISessionManager() = default;
    virtual ~ISessionManager() = default;
    ISessionManager(const ISessionManager&) = delete;
    ISessionManager& operator=(const ISessionManager&) = delete;

    // Starts (or restarts) the worker; false when its thread cannot be made.
    virtual bool Start() = 0;
    // Stops the worker and waits for it without a time limit (a job that
    // never returns blocks it), then runs one queue maintenance; true.
    virtual bool Stop() = 0;
    virtual bool IsStarted() const { return true; }

    // Queues a job under a name (shown in traces); it starts at the worker's
    // next pass. False for an empty handle.
    bool PostJob(const tpk::ut::SmartPtr<IdleBase>& job, std::u16string_view name) {
        return m_queue.Post(job, name);
    }
    // Makes the idle job of a target at level 0, queues it and returns it
    // (empty when the target is empty).
    template <typename T>
    tpk::ut::SmartPtr<Idle<T>> PostIdle(const tpk::ut::SmartPtr<T>& target, std::u16string_view name) {
        if (!target) return {};
        tpk::ut::SmartPtr<Idle<T>> job(new Idle<T>(target));
        m_queue.Post(job, name);
        return job;
    }

    HandlerQueue& GetQueue() { return m_queue; }
    // Phase-0 passes run so far (one in ten); the game's state sending reads
    // it to notice a new tick. Any thread.
    int32_t GetTickCount() const { return m_tickCount.load(); }

protected:
    HandlerQueue m_queue;
    std::atomic<int32_t> m_tickCount{0};
};

// The process-wide lock "voice_chat" that guards the voice rings against the
// sound kit's thread; made before main runs, gone at exit.
tpk::th::NamedLock& VoiceChatLock();

}  // namespace net
