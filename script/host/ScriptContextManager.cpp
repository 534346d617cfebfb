/*
 * Gives script contexts their turns, with ResumeAll passing due threads to RunThread, which runs
 * the current coroutine through RunWatched, then drops it if it ended and collects garbage. While
 * a context executes, m_running, m_runStart and m_runAborted describe it, and LineCallback and
 * AllowGrowth read them to decide whether to cut it off. Script functions called during that run
 * find the manager through `current` and change the thread's turn, wake time or coroutine list
 * under the lock the pass already holds; when `current` is null they do nothing. References are
 * counted by hand: one per entry in a thread's list, one per coRoutine value, and a temporary one
 * in RunThread.
 */
#include "script/host/ScriptContextManager.h"

#include <angelscript/scriptany.h>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

#include "base/text/DebugPrint.h"
#include "base/text/Utf.h"
#include "script/host/ScriptContext.h"
#include "script/host/ScriptString.h"

using namespace AngelScript;

ScriptContextManager* ScriptContextManager::current = nullptr;

namespace {

// A context whose function has not come to an end yet.
bool StillRunning(asIScriptContext* context) {
    // PREPARED counts as running because a new coroutine stays in that state until its first turn,
    // and a wait on it must not return early. Finished, failed, aborted and unprepared contexts
    // all give false, which is what ends a wait.
    const asEContextState state = context->GetState();
    return state == asEXECUTION_PREPARED || state == asEXECUTION_SUSPENDED || state == asEXECUTION_ACTIVE;
}

#if defined(__x86_64__) || defined(__i386__)
// The gate before each look at the clock: the processor's time-stamp
// counter, a few cycles to read and on every processor of this kind counting
// at a constant rate of a gigahertz or more, so that 2^20 of its counts are
// a millisecond or less, however long a line takes.
uint64_t GateCount() { return __rdtsc(); }
constexpr uint64_t kGateCountsPerCheck = uint64_t(1) << 20;
#else
// Elsewhere the gate counts its calls (lines and growths).
uint64_t GateCount() {
    static thread_local uint64_t s_calls = 0;
    return ++s_calls;
}
// The unit here is calls, not time: after a check, the next one comes 256 lines or growths later,
// however long those take.
constexpr uint64_t kGateCountsPerCheck = 256;
#endif

// The count is cut to 32 bits and wraps after about 49.7 days. Callers must only subtract two
// readings, which stays right across the wrap: a start of 0xFFFFFFF0 and a later 0x10 give 32 ms.
uint32_t SteadyMs() {
    using namespace std::chrono;
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// `refusal`: what a refused array growth said; the array add-on itself can
// only say "Out of memory".
void TraceException(asIScriptContext* context, const std::string& refusal) {
    const char* section = nullptr;
    const int line = context->GetExceptionLineNumber(nullptr, &section);
    asIScriptFunction* function = context->GetExceptionFunction();
    const char* text = context->GetExceptionString();
    // Only the array add-on's own wording is replaced. Another exception raised in the same run
    // keeps its text even if a growth was refused earlier.
    if (!refusal.empty() && text && std::strcmp(text, "Out of memory") == 0) text = refusal.c_str();
    tpk::DebugPrint("ScriptContextManager::ResumeAll : script exception \"%s\" in %s (%s, line %d)\n", text ? text : "",
                    function ? function->GetDeclaration() : "?", section ? section : "?", line);
}

// "<declaration>\" of module <module>", as the traces name a running function.
std::string Describe(asIScriptContext* context) {
    asIScriptFunction* function = context->GetFunction();
    std::string text = "\"";
    text += function ? function->GetDeclaration() : "?";
    text += "\" of module ";
    text += function && function->GetModuleName() ? function->GetModuleName() : "?";
    return text;
}

// "<section> line <n>" of where the context is now.
std::string Where(asIScriptContext* context) {
    const char* section = nullptr;
    const int line = context->GetLineNumber(0, nullptr, &section);
    return std::string(section ? section : "?") + " line " + std::to_string(line);
}

}  // namespace

// AbortAll must come first: it releases the contexts and moves the live threads to m_free, so the
// loop after it deletes both those and the ones already spare.
ScriptContextManager::~ScriptContextManager() {
    AbortAll();
    for (ScriptThread* thread : m_free) delete thread;
    m_free.clear();
}

ScriptContextManager::ScriptThread* ScriptContextManager::TakeThread() {
    if (m_free.empty()) return new ScriptThread();
    ScriptThread* thread = m_free.back();
    m_free.pop_back();
    return thread;
}

// Puts an emptied thread up for reuse by TakeThread. The list is cleared without releasing
// anything, so the caller must have given up the contexts' references before this.
void ScriptContextManager::Retire(ScriptThread* thread) {
    thread->coroutines.clear();
    thread->wakeUpTime = 0;
    thread->currentCoroutine = 0;
    m_free.push_back(thread);
}

size_t ScriptContextManager::ContextCount() const {
    size_t count = 0;
    for (const ScriptThread* thread : m_threads) count += thread->coroutines.size();
    return count;
}

uint32_t ScriptContextManager::RunNow() const { return m_runClock ? m_runClock() : SteadyMs(); }

// The callback carries a bare pointer to this manager, so a context watched here must not execute
// after the manager is destroyed.
void ScriptContextManager::Watch(asIScriptContext* context) {
    context->SetLineCallback(asMETHOD(ScriptContextManager, LineCallback), this, asCALL_THISCALL);
}

ScriptContextManager* ScriptContextManager::Of(asIScriptEngine* engine) {
    return engine ? static_cast<ScriptContextManager*>(engine->GetUserData(kManagerUserData)) : nullptr;
}

bool ScriptContextManager::CheckDue() {
    const uint64_t now = GateCount();
    // A counter that went back (another processor's) lets the check through.
    if (now - m_lastCheck < kGateCountsPerCheck) return false;
    m_lastCheck = now;
    return true;
}

void ScriptContextManager::LineCallback(asIScriptContext* context) {
    // CheckDue stands last because it moves m_lastCheck when it says yes; a context that is not
    // being watched, or is already aborted, must not use up the check.
    if (context != m_running || m_runAborted || !CheckDue()) return;
    CheckRun(context);
}

// The stop query is asked before the time, so an ending program aborts a script however short its
// run. The limit itself is still allowed: with 5000 ms, a run of 5000 goes on and one of 5001 is
// aborted.
void ScriptContextManager::CheckRun(asIScriptContext* context) {
    if (m_stopQuery && m_stopQuery()) {
        tpk::DebugPrint("ScriptContextManager::ResumeAll : %s aborted at %s: the program is ending\n",
                        Describe(context).c_str(), Where(context).c_str());
    } else {
        const uint32_t elapsed = RunNow() - m_runStart;
        if (elapsed <= m_limits.resumeMs) return;
        tpk::DebugPrint("ScriptContextManager::ResumeAll : %s ran %u ms in one resume (limit %u ms); aborted at %s\n",
                        Describe(context).c_str(), elapsed, m_limits.resumeMs, Where(context).c_str());
    }
    // Abort only marks the context, and more lines or growths may be reported before it stops. The
    // flag keeps those from tracing and aborting again.
    m_runAborted = true;
    context->Abort();
}

bool ScriptContextManager::AllowGrowth(asIScriptContext* context, uint64_t bytes, const char* what, bool raise) {
    // Without a context there is no run to time and nothing to raise an exception on, so the byte
    // limit alone decides.
    if (!context) return bytes <= m_limits.maxBytes;
    // An abort takes effect when the host function returns; the growth may
    // go on until then.
    if (context == m_running && !m_runAborted && CheckDue()) CheckRun(context);
    // The limit is inclusive: with the default of 16 << 20, a request for 16777216 bytes passes
    // and one for 16777217 is refused.
    if (bytes <= m_limits.maxBytes) return true;
    char text[160];
    std::snprintf(text, sizeof text, "%s of %llu bytes is longer than the limit of %u bytes", what,
                  static_cast<unsigned long long>(bytes), m_limits.maxBytes);
    tpk::DebugPrint("ScriptContextManager : %s refused at %s\n", text, Where(context).c_str());
    if (raise) {
        // With `raise` the exception is set here. Otherwise the caller raises its own, and the
        // text is kept in m_refusal so that TraceException can show it in place of the general
        // message.
        context->SetException(text);
    } else if (context == m_running) {
        m_refusal = text;
    }
    return false;
}

// The context is created and prepared before a thread is taken, so a failure leaves the lists
// untouched. The reference from CreateContext passes to the thread, and a caller who wants to keep
// the context must add one. A thread added during a pass goes to the end of the list and can still
// get its turn in that pass.
asIScriptContext* ScriptContextManager::AddContext(asIScriptEngine* engine, asIScriptFunction* function) {
    if (!engine || !function) return nullptr;
    asIScriptContext* context = engine->CreateContext();
    if (!context) return nullptr;
    Watch(context);
    if (context->Prepare(function) < 0) {
        context->Release();
        return nullptr;
    }
    std::lock_guard<pal::os::CriticalSection> lock(m_lock);
    ScriptThread* thread = TakeThread();
    thread->coroutines.assign(1, context);
    thread->wakeUpTime = 0;
    thread->currentCoroutine = 0;
    m_threads.push_back(thread);
    return context;
}

asIScriptContext* ScriptContextManager::CreateCallContext(asIScriptEngine* engine) {
    asIScriptContext* context = engine ? engine->CreateContext() : nullptr;
    if (context) Watch(context);
    return context;
}

int ScriptContextManager::ExecuteCall(asIScriptContext* context) {
    return context ? RunWatched(context) : asEXECUTION_UNINITIALIZED;
}

// Calls nest when a host function runs another script: the outer run's state is put aside, the
// inner one is timed from its own start, and the outer state is put back. The outer start time is
// not moved, so time spent in the inner call also counts against the outer context.
asEContextState ScriptContextManager::RunWatched(asIScriptContext* context) {
    asIScriptContext* const outer = m_running;
    const uint32_t outerStart = m_runStart;
    const bool outerAborted = m_runAborted;
    std::string outerRefusal = std::move(m_refusal);
    m_running = context;
    m_runStart = RunNow();
    m_runAborted = false;
    m_refusal.clear();
    m_lastCheck = GateCount();
    context->Execute();
    const asEContextState state = context->GetState();
    // Traced before the outer state returns, while m_refusal still belongs to this run, and before
    // RunThread unprepares the failed context.
    if (state == asEXECUTION_EXCEPTION) TraceException(context, m_refusal);
    m_running = outer;
    m_runStart = outerStart;
    m_runAborted = outerAborted;
    m_refusal = std::move(outerRefusal);
    return state;
}

asIScriptContext* ScriptContextManager::AddContextForCoRoutine(asIScriptContext* calling, asIScriptFunction* function) {
    if (!calling || !function) return nullptr;
    // Contexts made by AddContext count towards the total too. With a limit of 1024, the call that
    // finds 1023 live succeeds and the one that finds 1024 is refused.
    if (const size_t count = ContextCount(); count >= m_limits.coroutines) {
        tpk::DebugPrint("ScriptContextManager::AddContextForCoRoutine : %zu coroutines live (limit %u); \"%s\" "
                        "not started\n",
                        count, m_limits.coroutines, function->GetDeclaration());
        // The caller makes coroutines without end: it ends here.
        calling->SetException("too many coroutines");
        return nullptr;
    }
    asIScriptContext* context = calling->GetEngine()->CreateContext();
    if (!context) return nullptr;
    Watch(context);
    if (context->Prepare(function) < 0) {
        context->Release();
        return nullptr;
    }
    std::lock_guard<pal::os::CriticalSection> lock(m_lock);
    for (ScriptThread* thread : m_threads) {
        // The caller's thread is found by its current coroutine, so this must run before the
        // caller gives its turn away. CreateContext's reference stays with the caller of this
        // method, and each matching thread adds its own. The new coroutine joins at the end of the
        // list and first runs when the turn reaches it.
        if (!thread->coroutines.empty() && thread->coroutines[thread->currentCoroutine] == calling) {
            context->AddRef();
            thread->coroutines.push_back(context);
        }
    }
    return context;
}

// The wake time belongs to the thread, so its other coroutines sleep as well. At clock 1000 a
// sleep of 500 stores 1500, and since ResumeAll compares with a strict less-than, the thread runs
// again from 1501.
void ScriptContextManager::SetSleeping(asIScriptContext* context, uint32_t milliseconds) {
    const uint32_t now = Now();
    std::lock_guard<pal::os::CriticalSection> lock(m_lock);
    for (ScriptThread* thread : m_threads) {
        if (!thread->coroutines.empty() && thread->coroutines[thread->currentCoroutine] == context)
            thread->wakeUpTime = now + milliseconds;
    }
}

void ScriptContextManager::Yield() {
    std::lock_guard<pal::os::CriticalSection> lock(m_lock);
    // The index is out of range after a finished pass, and also when AbortAll has emptied the list
    // earlier in the same run; there is then no turn to pass on.
    if (m_currentThread >= m_threads.size()) return;
    ScriptThread* thread = m_threads[m_currentThread];
    // Only the index moves; the new current coroutine runs at the thread's next turn. With three
    // coroutines the turn goes 0, 1, 2, 0, and a lone coroutine stays at 0.
    if (++thread->currentCoroutine >= thread->coroutines.size()) thread->currentCoroutine = 0;
}

bool ScriptContextManager::RunThread(size_t index) {
    ScriptThread* thread = m_threads[index];
    asIScriptContext* context = thread->coroutines[thread->currentCoroutine];
    asIScriptEngine* engine = context->GetEngine();
    const uint64_t generation = m_generation;
    // The thread's reference may go while the script runs (a host function
    // may abort everything); this one keeps the context alive until then.
    context->AddRef();

    asUINT before = 0;
    engine->GetGCStatistics(&before);
    bool ended = false;
    // A context aborted while it was suspended is not executed again; it goes straight to the
    // removal below.
    if (context->GetState() == asEXECUTION_ABORTED) {
        ended = true;
    } else if (asIScriptContext* awaited = ScriptContextExtension::GetAwaited(context);
               awaited && StillRunning(awaited)) {
        // coRoutine::wait asked again: the awaited coroutine runs on, this
        // one gives its turn away once more.
        Yield();
    } else {
        // Drops the reference to the ended coroutine. This has to come before the run, because the
        // script may call wait again and set a new one that must last until the next turn.
        ScriptContextExtension::SetAwaited(context, nullptr);
        ended = RunWatched(context) != asEXECUTION_SUSPENDED;
    }
    asUINT after = 0;
    engine->GetGCStatistics(&after);
    // The counts come from the collector's size. If it holds 10 objects before the run and 14
    // after, created grows by 4; if the full cycle below leaves 11, destroyed grows by 3.
    if (after > before) m_statistics.created += after - before;
    ++m_statistics.executions;

    bool kept = true;
    // After an AbortAll the thread is already in the free list, or even reused, and `index` means
    // nothing any more, so neither may be touched.
    if (generation != m_generation) {
        kept = false;  // everything was aborted meanwhile
    } else if (ended) {
        auto& list = thread->coroutines;
        // Searched by pointer because the script may have moved the turn during its run, so
        // currentCoroutine need not name this context.
        auto it = std::find(list.begin(), list.end(), context);
        if (it != list.end()) {
            list.erase(it);
            // A failed coroutine's stack still holds its values (and any
            // coRoutine referring to it); a finished one keeps its result.
            if (context->GetState() != asEXECUTION_FINISHED) context->Unprepare();
            context->Release();
        }
        // The erase slides the next coroutine into the freed place, so the index usually stays:
        // when B ends in A, B, C, index 1 now names C. Only past the end does it return to 0.
        if (thread->currentCoroutine >= list.size()) thread->currentCoroutine = 0;
        if (list.empty()) {
            Retire(thread);
            m_threads.erase(m_threads.begin() + static_cast<std::ptrdiff_t>(index));
            kept = false;
        }
    }
    // Released before the collection, so that objects kept alive only by an ended context can be
    // collected in this cycle.
    context->Release();

    if (after > before) {
        engine->GarbageCollect(asGC_FULL_CYCLE | asGC_DESTROY_GARBAGE);
        asUINT collected = 0;
        engine->GetGCStatistics(&collected);
        if (after > collected) m_statistics.destroyed += after - collected;
    }
    engine->GarbageCollect(asGC_ONE_STEP | asGC_DETECT_GARBAGE);
    return kept;
}

void ScriptContextManager::ResumeAll() {
    ScriptContextManager* previous = current;
    current = this;
    {
        // Held for the whole pass, script execution included, so the script functions take the
        // same lock again on the same thread.
        std::lock_guard<pal::os::CriticalSection> lock(m_lock);
        // With no clock set, the largest value makes ordinary wake times count as past, so
        // sleeping threads run at the next pass.
        const uint32_t now = m_clock ? m_clock() : 0xFFFFFFFFu;
        for (m_currentThread = 0; m_currentThread < m_threads.size();) {
            // When RunThread returns false the thread has left the list and the next one stands at
            // this index, so the index must not advance. After an AbortAll it is 0, and the loop
            // goes on with whatever was added since.
            if (m_threads[m_currentThread]->wakeUpTime < now && !RunThread(m_currentThread)) continue;
            ++m_currentThread;
        }
    }
    current = previous;
}

void ScriptContextManager::AbortAll() {
    std::lock_guard<pal::os::CriticalSection> lock(m_lock);
    ++m_generation;
    for (ScriptThread* thread : m_threads) {
        for (asIScriptContext* context : thread->coroutines) {
            // Abort comes first because the engine refuses to unprepare a suspended context. For a
            // context that is executing right now, Abort only asks it to stop, and RunThread's own
            // reference keeps it alive until Execute returns.
            context->Abort();
            context->Unprepare();
            context->Release();
        }
        Retire(thread);
    }
    m_threads.clear();
    m_currentThread = 0;
}

// --- Script functions ----------------------------------------------------------

void ScriptSleep(uint32_t milliseconds) {
    asIScriptContext* context = asGetActiveContext();
    ScriptContextManager* manager = ScriptContextManager::current;
    if (!context || !manager) return;
    // Suspend takes effect once this function has returned to the engine, so the wake time set
    // after it is in place before the script stops.
    context->Suspend();
    manager->SetSleeping(context, milliseconds);
}

void ScriptYield() {
    asIScriptContext* context = asGetActiveContext();
    ScriptContextManager* manager = ScriptContextManager::current;
    if (!context || !manager) return;
    manager->Yield();
    context->Suspend();
}

namespace {

// The script's `coRoutine`: the coroutine's context (a reference held) and
// the context that made it. The maker is only compared, never used, and is
// held without a reference: a coRoutine lives on its maker's stack, and a
// context whose own stack gives up a reference to it while the engine
// cleans that stack up is a fault to this engine. The engine keeps a
// coRoutine at 4-byte aligned places, so the pointers are stored in 4-byte
// words.
class CoRoutine {
public:
    CoRoutine() { Store(nullptr, nullptr); }
    // Takes over a reference the caller already holds, so it adds none; the copy constructor has
    // to add its own.
    CoRoutine(asIScriptContext* coroutine, asIScriptContext* creator) { Store(coroutine, creator); }
    CoRoutine(const CoRoutine& other) {
        Store(other.Coroutine(), other.Creator());
        if (Coroutine()) Coroutine()->AddRef();
    }
    CoRoutine& operator=(const CoRoutine& other) {
        asIScriptContext* coroutine = other.Coroutine();
        if (coroutine) coroutine->AddRef();
        Clear();
        Store(coroutine, other.Creator());
        return *this;
    }
    ~CoRoutine() { Clear(); }

    void Wait() {
        asIScriptContext* coroutine = Coroutine();
        // Ended by an exception or an abort counts as ended too: such a
        // coroutine never finishes, and the wait would go on for ever.
        if (!coroutine || !Creator() || !StillRunning(coroutine)) return;
        asIScriptContext* active = asGetActiveContext();
        if (!active || !ScriptContextManager::current) return;
        // The turn passes on and this context suspends, then the awaited coroutine is recorded. At
        // its later turns RunThread sees the record and yields again without executing the script,
        // until the awaited context has ended.
        ScriptYield();
        ScriptContextExtension::SetAwaited(active, coroutine);
    }

    // Gives an empty string until the coroutine has finished. The result is still readable after
    // the coroutine has left its thread, because RunThread does not unprepare a finished context
    // and this object holds a reference to it.
    ScriptString ResultString() const {
        asIScriptContext* coroutine = Coroutine();
        if (!coroutine || coroutine->GetState() != asEXECUTION_FINISHED) return ScriptString();
        asIScriptEngine* engine = coroutine->GetEngine();
        asIScriptFunction* function = coroutine->GetFunction();
        void* result = coroutine->GetReturnObject();
        // GetReturnObject gives an untyped pointer, so the declared return type must be matched
        // before the cast.
        if (result && function && function->GetReturnTypeId() == engine->GetTypeIdByDecl("string"))
            return *static_cast<const ScriptString*>(result);
        static const char kWrongType[] = "coRoutine::resultString::戻り値の型が間違ってます\n";
        // The engine gives no exception to a context that is not running.
        if (coroutine->SetException(kWrongType) < 0) tpk::DebugPrint("%s", kWrongType);
        return ScriptString();
    }

private:
    asIScriptContext* Coroutine() const { return Load(0); }
    asIScriptContext* Creator() const { return Load(1); }
    asIScriptContext* Load(int which) const {
        asIScriptContext* context;
        std::memcpy(&context, m_words + which * kWordsPerPointer, sizeof(context));
        return context;
    }
    void Store(asIScriptContext* coroutine, asIScriptContext* creator) {
        std::memcpy(m_words, &coroutine, sizeof(coroutine));
        std::memcpy(m_words + kWordsPerPointer, &creator, sizeof(creator));
    }
    void Clear() {
        // The pointers are set to null after the release, so a later Clear or the destructor
        // cannot release the same reference twice.
        if (asIScriptContext* coroutine = Coroutine()) coroutine->Release();
        Store(nullptr, nullptr);
    }

    // With 8-byte pointers this is 2, so m_words has 4 entries: the coroutine in words 0 and 1,
    // the creator in words 2 and 3. With 4-byte pointers each takes one word.
    static constexpr size_t kWordsPerPointer = sizeof(void*) / 4;
    uint32_t m_words[2 * kWordsPerPointer];
};
static_assert(alignof(CoRoutine) == 4);

// The engine owns the storage and passes it as the last argument, as asCALL_CDECL_OBJLAST
// requires. The object is therefore built in place, and destroyed by an explicit destructor call
// that frees no memory.
void ConstructCoRoutine(CoRoutine* memory) { new (memory) CoRoutine(); }
void CopyConstructCoRoutine(const CoRoutine& other, CoRoutine* memory) { new (memory) CoRoutine(other); }
void DestructCoRoutine(CoRoutine* self) { self->~CoRoutine(); }
void WaitCoRoutine(CoRoutine* self) { self->Wait(); }
ScriptString ResultStringOf(const CoRoutine* self) { return self->ResultString(); }

CoRoutine CreateCoRoutine(const ScriptString& declaration, CScriptAny* argument, bool withArgument) {
    asIScriptContext* calling = asGetActiveContext();
    ScriptContextManager* manager = ScriptContextManager::current;
    if (!calling || !manager) return CoRoutine();
    const std::string text = tpk::text::Utf16ToUtf8(declaration.Text());
    asIScriptFunction* caller = calling->GetFunction();
    asIScriptModule* module = caller ? caller->GetModule() : nullptr;
    // The declaration is looked up in the module of the function now running, so a script can only
    // start functions of its own module.
    asIScriptFunction* function = module ? module->GetFunctionByDecl(text.c_str()) : nullptr;
    if (!function) {
        calling->SetException(("Function '" + text + "' doesn't exist").c_str());
        return CoRoutine();
    }
    asIScriptContext* context = manager->AddContextForCoRoutine(calling, function);
    // The empty value returned here is harmless to use: its wait returns at once and its
    // resultString is empty.
    if (!context) return CoRoutine();
    if (withArgument) context->SetArgObject(0, argument);
    // The argument and the named pointers can still be set at this point, because the new context
    // first executes at a later turn of its thread.
    ScriptContextExtension::CopyNamedPointers(context, calling);
    // Hands the reference from AddContextForCoRoutine to the value, whose destructor releases it.
    return CoRoutine(context, calling);
}

CoRoutine CreateCoRoutineWith(const ScriptString& declaration, CScriptAny* argument) {
    return CreateCoRoutine(declaration, argument, true);
}
CoRoutine CreateCoRoutineWithout(const ScriptString& declaration) {
    return CreateCoRoutine(declaration, nullptr, false);
}

}  // namespace

int RegisterCoRoutine(asIScriptEngine* engine) {
    // The traits tell the engine which constructors, destructor and assignment the C++ type has.
    // It needs them to return a coRoutine by value from the native createCoRoutine functions.
    int r = engine->RegisterObjectType("coRoutine", sizeof(CoRoutine), asOBJ_VALUE | asGetTypeTraits<CoRoutine>());
    if (r < 0) return r;
    struct Entry {
        int kind;  // 0 behaviour, 1 method, 2 global
        asEBehaviours behaviour;
        const char* declaration;
        asSFuncPtr function;
        asDWORD convention;
    };
    // The behaviour column is read for kind 0 only; in the method and global rows it is a filler.
    const Entry kEntries[] = {
        {0, asBEHAVE_CONSTRUCT, "void f()", asFUNCTION(ConstructCoRoutine), asCALL_CDECL_OBJLAST},
        {0, asBEHAVE_CONSTRUCT, "void f(coRoutine &in)", asFUNCTION(CopyConstructCoRoutine), asCALL_CDECL_OBJLAST},
        {0, asBEHAVE_CONSTRUCT, "void f(const coRoutine &in)", asFUNCTION(CopyConstructCoRoutine),
         asCALL_CDECL_OBJLAST},
        {0, asBEHAVE_DESTRUCT, "void f()", asFUNCTION(DestructCoRoutine), asCALL_CDECL_OBJLAST},
        {1, asBEHAVE_CONSTRUCT, "coRoutine &opAssign(const coRoutine &in)",
         asMETHODPR(CoRoutine, operator=, (const CoRoutine&), CoRoutine&), asCALL_THISCALL},
        {1, asBEHAVE_CONSTRUCT, "void wait()", asFUNCTION(WaitCoRoutine), asCALL_CDECL_OBJLAST},
        {1, asBEHAVE_CONSTRUCT, "string resultString()", asFUNCTION(ResultStringOf), asCALL_CDECL_OBJLAST},
        {2, asBEHAVE_CONSTRUCT, "void yield()", asFUNCTION(ScriptYield), asCALL_CDECL},
        {2, asBEHAVE_CONSTRUCT, "coRoutine createCoRoutine(const string &in, any @+)",
         asFUNCTION(CreateCoRoutineWith), asCALL_CDECL},
        {2, asBEHAVE_CONSTRUCT, "coRoutine createCoRoutine(const string &in)", asFUNCTION(CreateCoRoutineWithout),
         asCALL_CDECL},
    };
    for (const Entry& e : kEntries) {
        if (e.kind == 0) r = engine->RegisterObjectBehaviour("coRoutine", e.behaviour, e.declaration, e.function, e.convention);
        else if (e.kind == 1) r = engine->RegisterObjectMethod("coRoutine", e.declaration, e.function, e.convention);
        else r = engine->RegisterGlobalFunction(e.declaration, e.function, e.convention);
        // The first failure ends the registration and its negative code goes to the caller;
        // entries registered before it stay in the engine.
        if (r < 0) {
            tpk::DebugPrint("RegisterCoRoutine : \"%s\" not registered (%d)\n", e.declaration, r);
            return r;
        }
    }
    return 0;
}
