#pragma once
// Runs the scripts of one engine as cooperative threads. Each script thread
// is a list of coroutines, each coroutine one script context; ResumeAll,
// called once per fixed step, runs the current coroutine of every thread
// whose sleep is over until it suspends, finishes or fails. Scripts switch
// coroutines with yield() (and coRoutine::wait), sleep by the manager's
// clock, and start coroutines with createCoRoutine; the coroutine add-on
// registers those, and the `coRoutine` value type.
//
// Owned by its ScriptEngine. Everything runs on the main thread; the
// manager's critical section guards its lists (re-entered by the script
// functions during a pass). Times are milliseconds of the clock.
#include <cstdint>
#include <vector>

#include <angelscript.h>

#include "platform/os/Os.h"

class ScriptContextManager {
public:
    using Clock = uint32_t (*)();

    // One script thread: its coroutines (a reference each) and which runs.
    struct ScriptThread {
        uint32_t wakeUpTime = 0;
        std::vector<AngelScript::asIScriptContext*> coroutines;
        uint32_t currentCoroutine = 0;
    };

    struct Statistics {
        uint32_t executions = 0;
        uint32_t created = 0;    // garbage-collected objects created by the scripts
        uint32_t destroyed = 0;  // ... and destroyed by the full cycles after them
    };

    ScriptContextManager() = default;
    ScriptContextManager(const ScriptContextManager&) = delete;
    ScriptContextManager& operator=(const ScriptContextManager&) = delete;
    // Releases every context.
    ~ScriptContextManager();

    // A new script thread running the function; the context it returns is
    // held by the thread only (null when it cannot be prepared).
    AngelScript::asIScriptContext* AddContext(AngelScript::asIScriptEngine* engine,
                                              AngelScript::asIScriptFunction* function);
    // A new coroutine in every thread whose current coroutine is the calling
    // context; returned with one reference for the caller (null when it
    // cannot be prepared).
    AngelScript::asIScriptContext* AddContextForCoRoutine(AngelScript::asIScriptContext* calling,
                                                          AngelScript::asIScriptFunction* function);
    // The thread whose current coroutine is the context sleeps until the
    // clock passes now + milliseconds.
    void SetSleeping(AngelScript::asIScriptContext* context, uint32_t milliseconds);
    // One pass over the threads.
    void ResumeAll();
    // Aborts and releases every context; no threads remain.
    void AbortAll();

    void SetClock(Clock clock) { m_clock = clock; }
    Clock GetClock() const { return m_clock; }
    uint32_t Now() const { return m_clock ? m_clock() : 0; }
    const Statistics& GetStatistics() const { return m_statistics; }
    size_t ThreadCount() const { return m_threads.size(); }
    const ScriptThread* GetThread(size_t index) const { return index < m_threads.size() ? m_threads[index] : nullptr; }
    size_t FreeThreadCount() const { return m_free.size(); }

    // The manager whose ResumeAll is running; null between passes.
    static ScriptContextManager* current;

    // The script functions of the coroutine add-on.
    void Yield();

private:
    ScriptThread* TakeThread();
    void Retire(ScriptThread* thread);
    // Runs the thread's current coroutine once; false when the thread ended
    // and left the list.
    bool RunThread(size_t index);

    std::vector<ScriptThread*> m_threads;
    std::vector<ScriptThread*> m_free;
    uint32_t m_currentThread = 0;
    // Counts AbortAll calls, so a pass notices one made by the script it runs.
    uint64_t m_generation = 0;
    Clock m_clock = nullptr;
    Statistics m_statistics;
    pal::os::CriticalSection m_lock;
};

// "void sleep(uint)": the running script's thread sleeps; outside a pass it
// does nothing.
void ScriptSleep(uint32_t milliseconds);
// "void yield()".
void ScriptYield();

// The `coRoutine` value type, "void yield()" and the two createCoRoutine
// overloads (the `any` add-on and `string` must be registered first).
int RegisterCoRoutine(AngelScript::asIScriptEngine* engine);
