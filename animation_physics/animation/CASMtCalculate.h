#pragma once
// The process-wide pool that evaluates the frame's animation jobs on worker
// threads while the main thread waits. Owners advance their controllers on
// the main thread (CASController::Update) and, instead of calling
// ComputePose themselves, Add a job {controller, layer}; the application's
// parallel phase (right after the bullets') calls Run, which evaluates every
// job on the workers and then delivers every job's events on the main
// thread, in job order.
//
// Threads: Add, Run, construction and destruction on the main thread only.
// The pool has processors - 1 workers; with none (one processor) Run
// evaluates on the main thread. A controller is in the job list at most once
// per Run: a second Add of it is refused with a trace line.
#include <cstdint>

#include "base/handles/Buffer.h"
#include "base/handles/Singleton.h"
#include "base/threads/SimpleJobQueue.h"

namespace xgs::game {
struct UpdateContext;
}

namespace xgl::anm {

class CASController;

class CASMtCalculate : public tpk::ut::Singleton<CASMtCalculate> {
public:
    static constexpr uint32_t kReservedJobs = 256;
    static constexpr int32_t kWorkersFromProcessors = -1;

    struct Job {
        CASController* controller;
        uint32_t layer;
    };

    // workers < 0: the processor count - 1.
    explicit CASMtCalculate(int32_t workers = kWorkersFromProcessors);
    ~CASMtCalculate() override;

    // Queues ComputePose(layer) of the controller for the next Run. False
    // (with a trace) when the controller is already queued, or when the job
    // cannot be stored; its pose and events are then not produced by Run.
    bool Add(CASController* controller, uint32_t layer);
    // Evaluates every job, then calls each job's DispatchEvents in job order
    // and empties the list. Returns at once when there are no jobs.
    void Run();

    uint32_t GetWorkerCount() const { return m_queue.GetWorkerCount(); }
    uint64_t GetJobCount() const { return m_jobs.Count(); }

    // The application's parallel-phase step: Run on the instance, if any.
    static void Step(const xgs::game::UpdateContext& context);

    // Runs another batch of independent jobs on the same workers while the
    // calling thread waits (the owners' per-object work that follows their
    // poses); without a pool, or without workers, on the calling thread in
    // order. Main thread only, outside Run.
    static void RunOnWorkers(void* jobs, int32_t count, tpk::th::SimpleJobQueue::RangeFunction function);

private:
    static void Evaluate(void* jobs, int32_t first, int32_t count);

    tpk::ut::Buffer<Job> m_jobs;
    tpk::th::SimpleJobQueue m_queue;
};

// Registers the pool's creation and deletion with the application's start-up
// and shutdown orders and its Run with the parallel phase. Called by the
// game program before the application is built.
void InstallAnimationWorkers();

}  // namespace xgl::anm
