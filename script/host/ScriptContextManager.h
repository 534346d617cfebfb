#pragma once
// Runs the scripts of one engine as cooperative threads. Each script thread
// is a list of coroutines, each coroutine one script context; ResumeAll,
// called once per fixed step, runs the current coroutine of every thread
// whose sleep is over until it suspends, finishes or fails. Scripts switch
// coroutines with yield() (and coRoutine::wait), sleep by the manager's
// clock, and start coroutines with createCoRoutine; the coroutine add-on
// registers those, and the `coRoutine` value type.
//
// Scripts come from data files, so what they may take is bounded: a context
// that runs longer than the resume limit in one resume is aborted with a
// trace naming its module, function and line; a string or array longer than
// the byte limit is refused with a script exception naming the line; no more
// than the coroutine limit of contexts live at once (a createCoRoutine
// beyond it raises a script exception in its caller); and once the program
// is ending (the stop query) a running script is aborted. The time and the
// stop query are looked at on every line and every string or array growth
// behind a cheap gate (the processor's time-stamp counter), so that the clock
// is read about once a millisecond of script time, never once a line, and a
// single slow line cannot hide a growing string. The script that was cut
// off ends; the other threads and the host go on.
//
// Owned by its ScriptEngine. Everything runs on the main thread; the
// manager's critical section guards its lists (re-entered by the script
// functions during a pass). Times are milliseconds of the clock.
#include <cstdint>
#include <string>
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

    // The bounds on what scripts may take.
    struct Limits {
        uint32_t resumeMs = 5000;    // longest run of one context in one resume
        uint32_t coroutines = 1024;  // contexts of all threads together
        uint32_t maxBytes = kDefaultMaxBytes;  // longest string or array a script may hold
    };
    static constexpr uint32_t kDefaultMaxBytes = 16u << 20;
    // Asked while a script runs; true aborts it (the program is ending).
    using StopQuery = bool (*)();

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
    // A context for the host's own calls into scripts (no script thread),
    // watched by the resume limit like the threads' contexts; one reference
    // for the caller, null when the engine cannot make one.
    AngelScript::asIScriptContext* CreateCallContext(AngelScript::asIScriptEngine* engine);
    // Runs a prepared host-call context once under the resume limit (a
    // script exception is traced); returns the state it ended in.
    int ExecuteCall(AngelScript::asIScriptContext* context);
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

    void SetLimits(const Limits& limits) { m_limits = limits; }
    const Limits& GetLimits() const { return m_limits; }
    // The clock the resume limit is measured by (null: a steady clock of
    // the process); separate from the sleep clock, which the host may hold.
    void SetRunClock(Clock clock) { m_runClock = clock; }
    // Contexts held by all threads.
    size_t ContextCount() const;
    // Null: nothing stops a script but its limits.
    void SetStopQuery(StopQuery query) { m_stopQuery = query; }
    // A string or array of the running context is about to take `bytes`:
    // the time and the stop query are looked at (behind the gate), then the
    // byte limit. False when the growth is refused: a string's refusal
    // raises its script exception here; `what` names the kind in the trace.
    bool AllowGrowth(AngelScript::asIScriptContext* context, uint64_t bytes, const char* what, bool raise);
    // The manager of the engine's contexts (registered by its ScriptEngine),
    // or null.
    static ScriptContextManager* Of(AngelScript::asIScriptEngine* engine);
    static constexpr AngelScript::asPWORD kManagerUserData = 1003;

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
    // Every context the manager makes is watched by this.
    void Watch(AngelScript::asIScriptContext* context);
    void LineCallback(AngelScript::asIScriptContext* context);
    // Whether the gate lets a check through: about once a millisecond.
    bool CheckDue();
    // The time limit and the stop query for the running context.
    void CheckRun(AngelScript::asIScriptContext* context);
    // Executes the context as the one the resume limit watches, then gives
    // the watch back to the context that ran before (a host call made from
    // inside a script).
    AngelScript::asEContextState RunWatched(AngelScript::asIScriptContext* context);
    uint32_t RunNow() const;

    std::vector<ScriptThread*> m_threads;
    std::vector<ScriptThread*> m_free;
    uint32_t m_currentThread = 0;
    // Counts AbortAll calls, so a pass notices one made by the script it runs.
    uint64_t m_generation = 0;
    Clock m_clock = nullptr;
    Clock m_runClock = nullptr;
    Limits m_limits;
    // The context now executing: its start and the line callbacks since.
    AngelScript::asIScriptContext* m_running = nullptr;
    uint32_t m_runStart = 0;
    bool m_runAborted = false;  // traced once
    // What a refused growth of the running context said, for its exception's trace.
    std::string m_refusal;
    uint64_t m_lastCheck = 0;  // the gate's counter at the last check
    StopQuery m_stopQuery = nullptr;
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
