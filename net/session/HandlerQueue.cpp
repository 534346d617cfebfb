#include "net/session/HandlerQueue.h"

#include <algorithm>

#include "base/text/DebugPrint.h"
#include "net/session/Clock.h"
#include "net/session/TimeoutTimer.h"

namespace net {

HandlerQueue::HandlerQueue() = default;

HandlerQueue::~HandlerQueue() { Clear(); }

bool HandlerQueue::Post(const tpk::ut::SmartPtr<QueueJob>& job, std::u16string_view name) {
    if (!job) {
        tpk::DebugPrint(u"HandlerQueue::Post(empty job : %ls)\n", std::u16string(name).c_str());
        return false;
    }
    tpk::th::ScopedLeave guard(m_postLock);
    m_additions.push_back(Pending{std::u16string(name), job});
    return true;
}

void HandlerQueue::Maintain() {
    tpk::th::ScopedLeave guard(m_lock);
    if (!m_removals.empty()) {
        const std::vector<const QueueJob*> removals = std::move(m_removals);
        m_removals.clear();
        std::erase_if(m_running, [&](const Running& record) {
            return std::find(removals.begin(), removals.end(), record.job.Get()) != removals.end();
        });
    }
    std::vector<Pending> additions;
    {
        tpk::th::ScopedLeave post(m_postLock);
        additions.swap(m_additions);
    }
    if (additions.empty()) return;
    const uint64_t now = GetClock().Counter();
    for (Pending& pending : additions) {
        Running record;
        record.added = now;
        record.job = std::move(pending.job);
        record.name = std::move(pending.name);
        m_running.push_back(std::move(record));
    }
    // A job posted twice in a row runs once.
    const auto last = std::unique(m_running.begin(), m_running.end(), [](const Running& a, const Running& b) {
        return a.job.Get() == b.job.Get();
    });
    m_running.erase(last, m_running.end());
}

void HandlerQueue::RunPass(int32_t phase, void* context) {
    tpk::th::ScopedLeave guard(m_lock);
    // By index, and the record looked up again after each run: a run may
    // clear the queue (the lock is recursive), and the record must not be
    // touched then.
    for (size_t i = 0; i < m_running.size(); ++i) {
        const tpk::ut::SmartPtr<QueueJob> job = m_running[i].job;
        if (!job || !job->AcceptsPhase(phase)) continue;
        StepRecord record;
        record.step = m_running[i].step;
        record.elapsedMs = TimeoutTimer::ElapsedMsSince(m_running[i].added);
        const int32_t finished = job->RunJob(record, context);
        if (i >= m_running.size() || m_running[i].job.Get() != job.Get()) break;
        if (finished != 0) m_removals.push_back(job.Get());
        m_running[i].step = record.step;
    }
}

void HandlerQueue::Clear() {
    std::vector<Pending> additions;
    std::vector<Running> running;
    {
        tpk::th::ScopedLeave guard(m_lock);
        running.swap(m_running);
        m_removals.clear();
        tpk::th::ScopedLeave post(m_postLock);
        additions.swap(m_additions);
    }
    // The jobs go outside the lock: a job's destructor may take locks of its
    // own that others hold while posting.
}

size_t HandlerQueue::RunningCount() {
    tpk::th::ScopedLeave guard(m_lock);
    return m_running.size();
}

size_t HandlerQueue::PendingCount() {
    tpk::th::ScopedLeave guard(m_postLock);
    return m_additions.size();
}

}  // namespace net
