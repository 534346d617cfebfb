/*
 * Collects controller jobs on the main thread, evaluates them as one batch on a job queue, then
 * delivers their events in order on the calling thread. Add marks a controller through
 * m_poolQueued, and Run or the destructor clears the mark, so a queued controller must stay alive
 * until then. InstallAnimationWorkers hooks the pool into the application, whose animation step
 * reaches Run through Step.
 */
#include "animation_physics/animation/CASMtCalculate.h"

#include "animation_physics/animation/CASController.h"
#include "base/text/DebugPrint.h"
#include "framework/app/Application.h"
#include "framework/app/ManagerJournal.h"

namespace xgl::anm {

namespace {

// A count of 0 or more is taken as given; -1 on 8 processors gives 7.
uint32_t WorkerCount(int32_t workers) {
    if (workers >= 0) return static_cast<uint32_t>(workers);
    return tpk::th::SimpleJobQueue::GetProcessorCount() - 1;
}

}  // namespace

CASMtCalculate::CASMtCalculate(int32_t workers) : m_queue(WorkerCount(workers), "CASMtCalculate") {
    m_jobs.SetCapacity(kReservedJobs);
}

CASMtCalculate::~CASMtCalculate() {
    m_queue.Stop();
    // Clears the mark of jobs that were never run, so their controllers can be queued in a later
    // pool.
    for (Job& job : m_jobs) job.controller->m_poolQueued = false;
    m_jobs.Free();
}

bool CASMtCalculate::Add(CASController* controller, uint32_t layer) {
    if (!controller) return false;
    // Evaluating one controller twice in a step would run it on two threads
    // at once, and its second evaluation would empty the first one's events.
    if (controller->m_poolQueued) {
        tpk::DebugPrint("CASMtCalculate::Add( controller %p queued twice in one step : layer %u )\n",
                        static_cast<void*>(controller), layer);
        return false;
    }
    if (!m_jobs.Append(Job{controller, layer})) {
        tpk::DebugPrint("CASMtCalculate::Add( job list full : %llu )\n",
                        static_cast<unsigned long long>(m_jobs.Count()));
        return false;
    }
    // Set after the append succeeded, so a controller whose job was not stored can be added again.
    controller->m_poolQueued = true;
    return true;
}

// Handles the half-open range [first, first + count): first 4 and count 3 cover jobs 4, 5 and 6.
void CASMtCalculate::Evaluate(void* jobs, int32_t first, int32_t count) {
    Job* list = static_cast<Job*>(jobs);
    for (int32_t i = first; i < first + count; ++i)
        list[i].controller->ComputePose(static_cast<int32_t>(list[i].layer));
}

void CASMtCalculate::Run() {
    if (m_jobs.Empty()) return;
    m_queue.Run(m_jobs.Data(), static_cast<int32_t>(m_jobs.Count()), &Evaluate);
    // Starts once the whole batch is evaluated, so no handler called here runs beside a
    // ComputePose of this batch.
    for (Job& job : m_jobs) {
        job.controller->m_poolQueued = false;
        job.controller->DispatchEvents();
    }
    m_jobs.Clear();
}

void CASMtCalculate::Step(const xgs::game::UpdateContext&) {
    if (CASMtCalculate* pool = GetInstance()) pool->Run();
}

void CASMtCalculate::RunOnWorkers(void* jobs, int32_t count, tpk::th::SimpleJobQueue::RangeFunction function) {
    if (count <= 0 || !function) return;
    if (CASMtCalculate* pool = GetInstance()) {
        pool->m_queue.Run(jobs, count, function);
        return;
    }
    function(jobs, 0, count);
}

void InstallAnimationWorkers() {
    xgs::Application::ManagerHooks hooks;
    hooks.create = [] {
        if (!CASMtCalculate::CreateInstance()) return false;
        xgs::NoteManager(true, "CASMtCalculate");
        return true;
    };
    hooks.destroy = [] {
        // Without an instance no deletion is noted in the journal.
        if (!CASMtCalculate::GetInstance()) return;
        CASMtCalculate::DestroyInstance();
        xgs::NoteManager(false, "CASMtCalculate");
    };
    hooks.failure = "Out of memory for the animation worker pool.";
    xgs::Application::SetManagerHooks("animation worker pool", hooks);
    xgs::Application::SetAnimationStep(&CASMtCalculate::Step);
}

}  // namespace xgl::anm
