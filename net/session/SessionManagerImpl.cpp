/*
 * Runs the job queue on one worker thread, which maintains the queue, picks a phase from the pass
 * number and runs that phase's jobs until the stop flag is set. Start ends an earlier worker
 * before creating the next; Stop waits for the worker unless called on it.
 */
#include "net/session/SessionManagerImpl.h"

#include <algorithm>

#include "base/text/DebugPrint.h"
#include "net/session/Clock.h"
#include "net/session/TimeoutTimer.h"
#include "platform/os/OsThread.h"

namespace net {

namespace {
tpk::th::NamedLock g_voiceChatLock("voice_chat");
}  // namespace

tpk::th::NamedLock& VoiceChatLock() { return g_voiceChatLock; }

SessionManagerImpl::~SessionManagerImpl() {
    Stop();
    m_queue.Clear();
}

// Of ten passes one is phase 0, two are phase 1 and seven are phase 2: pass 13 gives place 3, so
// phase 1.
int32_t SessionManagerImpl::PhaseOfPass(uint32_t pass) {
    const uint32_t place = pass % 10;
    if (place == 0) return 0;
    if (place == 3 || place == 6) return 1;
    return 2;
}

bool SessionManagerImpl::Start() {
    m_started.store(true);
    Stop();
    // Stop left the flag set; the new worker would leave its loop at once.
    m_stop.store(false);
    m_passCount.store(0);
    if (!tpk::th::Thread::Start()) {
        tpk::DebugPrint("SessionManagerImpl::Start(cannot create the thread %s)\n", kThreadName);
        return false;
    }
    SetName(kThreadName);
    return true;
}

bool SessionManagerImpl::Stop() {
    m_stop.store(true);
    if (HasThread()) {
        if (GetThreadId() == pal::os::GetCurrentThreadId32()) {
            tpk::DebugPrint("SessionManagerImpl::Stop(called on the worker : it ends after this pass)\n");
            return true;
        }
        Join();
    }
    m_queue.Maintain();
    return true;
}

void SessionManagerImpl::Run() {
    uint64_t passStart = GetClock().Counter();
    uint32_t pass = 0;
    while (!m_stop.load()) {
        m_queue.Maintain();
        const int32_t phase = PhaseOfPass(pass);
        if (phase == 0) m_tickCount.fetch_add(1);
        m_queue.RunPass(phase, nullptr);
        ++pass;
        m_passCount.store(pass);
        // Measured from before the previous sleep, so the sleep is included.
        const int32_t wait = std::clamp(kPassMs - TimeoutTimer::ElapsedMsSince(passStart), 0, kPassMs);
        // With 5 ms of work a pass, the waits go 15, 0, 15, 0.
        passStart = GetClock().Counter();
        GetClock().SleepMs(static_cast<uint32_t>(wait));
    }
}

}  // namespace net
