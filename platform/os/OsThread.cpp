/*
 * Runs an entry function on a pthread that is held at an event until ResumeThread. The record is
 * shared by the creator's handle and the running thread: ThreadMain drops one reference at its
 * end, CloseThread the other, and whichever comes last frees it. Waiting uses the finished event
 * instead of a join, which allows time-outs and several waiters.
 */
#include "platform/os/OsThread.h"

#include <pthread.h>

#include <atomic>
#include <cstring>

#include "platform/os/Os.h"

namespace pal::os {

struct NativeThread {
    pthread_t pthread{};
    ThreadEntry entry = nullptr;
    void* param = nullptr;
    uint32_t id = 0;
    // Both events are manual-reset: a resume before the thread reaches its wait is kept, and
    // finished stays set for later waiters.
    Event resumed{true, false};
    Event finished{true, false};
    std::atomic<bool> closed{false};
    std::atomic<int> refs{2};  // the handle and the running thread
};

namespace {
std::atomic<uint32_t> g_nextId{1};
thread_local uint32_t t_threadId = 0;

void Unref(NativeThread* t) {
    // fetch_sub returns the count before the subtraction, so 1 means this was the last reference.
    if (t->refs.fetch_sub(1) == 1) delete t;
}

void* ThreadMain(void* arg) {
    auto* t = static_cast<NativeThread*>(arg);
    t_threadId = t->id;
    t->resumed.Wait();
    t->entry(t->param);
    t->finished.Set();
    Unref(t);
    return nullptr;
}
}  // namespace

NativeThread* CreateThreadSuspended(ThreadEntry entry, void* param, uint32_t* idOut) {
    auto* t = new NativeThread;
    t->entry = entry;
    t->param = param;
    t->id = g_nextId.fetch_add(1);
    if (idOut) *idOut = t->id;
    if (pthread_create(&t->pthread, nullptr, &ThreadMain, t) != 0) {
        // No thread started, so its reference will never be dropped; the record is deleted
        // directly.
        delete t;
        return nullptr;
    }
    return t;
}

bool ResumeThread(NativeThread* thread) {
    if (!thread) return false;
    thread->resumed.Set();
    return true;
}

bool WaitThread(NativeThread* thread, uint32_t timeoutMs) {
    // A null handle counts as ended, so the caller does not wait.
    if (!thread) return true;
    return thread->finished.Wait(timeoutMs);
}

void CloseThread(NativeThread* thread) {
    if (!thread || thread->closed.exchange(true)) return;
    // A finished thread has little left to run, so the join is brief; detaching lets a running one
    // release its own resources later.
    if (thread->finished.IsSet()) pthread_join(thread->pthread, nullptr);
    else pthread_detach(thread->pthread);
    Unref(thread);
}

void SetThreadName(NativeThread* thread, const char* name) {
    if (!thread || !name || thread->finished.IsSet()) return;
    char shortName[16];
    // Longer names are cut here because pthread_setname_np rejects more than 15 characters plus
    // the terminator.
    std::strncpy(shortName, name, 15);
    shortName[15] = 0;
    pthread_setname_np(thread->pthread, shortName);
}

std::string GetThreadName(NativeThread* thread) {
    if (!thread || thread->finished.IsSet()) return {};
    char buf[32] = {};
    if (pthread_getname_np(thread->pthread, buf, sizeof buf) != 0) return {};
    return buf;
}

uint32_t GetCurrentThreadId32() {
    // Threads not created here get their id on first request, from the same counter, so the two
    // kinds do not collide.
    if (t_threadId == 0) t_threadId = g_nextId.fetch_add(1);
    return t_threadId;
}

}  // namespace pal::os
