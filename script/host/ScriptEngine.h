#pragma once
// The script-engine host: one AngelScript engine with the program's add-ons
// (the UTF-16 `string`, arrays, split and join, weak references, `any`,
// sleep, coroutines, print and error), its context manager, and modules
// built from script files read through the virtual file system (with
// "#include" resolved relative to the including file).
//
// Each script host (game flow, online flow) owns one ScriptEngine and one
// ScriptModule; everything runs on the main thread. Build messages and the
// scripts' print and error go to the trace.
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include <angelscript.h>

#include "base/handles/SmartPtr.h"
#include "script/host/ScriptContextManager.h"

// The whole text of a script file through the virtual file system; false
// (traced "File not found[PATH]") when it does not exist or cannot be read.
bool ReadScriptFile(const char16_t* path, std::vector<char>* text);

// Milliseconds since program start, by the performance counter.
uint32_t ScriptClockMs();
// The engine's message callback: "section (row, column) : tag : message".
void ScriptMessageCallback(const AngelScript::asSMessageInfo* message, void* parameter);

class ScriptEngine {
public:
    // Nested script calls one context may make.
    static constexpr uint32_t kMaxCallStackSize = 2048;

    ScriptEngine() = default;
    ScriptEngine(const ScriptEngine&) = delete;
    ScriptEngine& operator=(const ScriptEngine&) = delete;
    ~ScriptEngine() { Shutdown(); }

    // Creates the engine and registers the add-ons in order; false (with a
    // trace line) when the engine or a registration fails.
    bool Initialize();
    // Destroys the context manager's contexts, then releases the engine.
    void Shutdown();

    AngelScript::asIScriptEngine* GetEngine() const { return m_engine; }
    ScriptContextManager& GetContextManager() { return m_contexts; }

    // Registers a global host function that may have to wait: it calls
    // ScriptContextExtension::RequestRepeat to be called again at the next
    // resume (see ScriptContext.h). The scripts see the declaration as
    // given; every module built afterwards gets the wrapper that repeats the
    // call. Returns the engine's code (negative on failure); functions that
    // return a reference are refused.
    int RegisterRepeatableFunction(const char* declaration, const AngelScript::asSFuncPtr& function,
                                   AngelScript::asDWORD callConvention = AngelScript::asCALL_CDECL,
                                   void* auxiliary = nullptr);
    // The script text of the wrappers of every repeatable function.
    const std::string& GetRepeatWrappers() const { return m_repeatWrappers; }

private:
    bool CreateEngine();
    bool RegisterAddOns();

    AngelScript::asIScriptEngine* m_engine = nullptr;
    ScriptContextManager m_contexts;
    std::string m_repeatWrappers;
};

// A shared handle on a script context, as the online-flow host keeps its
// running modules' contexts; the flag is the host's.
class ScriptContextHandle {
public:
    explicit ScriptContextHandle(AngelScript::asIScriptContext* context);  // adds a reference
    ~ScriptContextHandle();
    ScriptContextHandle(const ScriptContextHandle&) = delete;
    ScriptContextHandle& operator=(const ScriptContextHandle&) = delete;
    AngelScript::asIScriptContext* GetContext() const { return m_context; }
    int32_t flag = 0;

private:
    AngelScript::asIScriptContext* m_context;
};
using ScriptContextRef = tpk::ut::SmartPtr<ScriptContextHandle>;

// What the online-flow host keeps of a running module: the class name, the
// context handle, two handles of its own (empty here), two counter stamps and
// two ints it interprets.
class RunningModuleState;
struct RunningModuleRecord {
    std::string className;
    ScriptContextRef context;
    tpk::ut::SmartPtr<RunningModuleState> first;
    tpk::ut::SmartPtr<RunningModuleState> second;
    uint64_t stamps[2] = {0, 0};
    int32_t state = -1;
    int32_t count = 1;
};

// One compiled module of an engine. Holds its own engine reference.
class ScriptModule {
public:
    explicit ScriptModule(ScriptEngine& engine);
    ScriptModule(const ScriptModule&) = delete;
    ScriptModule& operator=(const ScriptModule&) = delete;
    ~ScriptModule();

    // Builds the text (UTF-8 source, its length in bytes) as a new module
    // named by the section name, discarding the previous one; includes are
    // read relative to the section name's folder. Global variables are
    // initialised after a successful build. False (traced) on errors.
    bool Build(const char* sectionName, const char* text, size_t length);
    // A context prepared for the function as a new script thread, with one
    // reference for the caller; null without a module or function.
    AngelScript::asIScriptContext* PrepareFunction(const char* declaration);
    // A host call of a module function that the host makes again and again
    // (each frame): the declaration is looked up once per module build and
    // the function's context kept and prepared anew for each call. The
    // context stays the module's (no reference for the caller, valid until
    // the next build or Discard): set its arguments, run it with ExecuteCall
    // and read its result. A call made while the kept context still runs
    // (the script calling the host, which calls the same function) gets
    // another context, up to kMaxNestedCalls deep. Null without the module,
    // the function, or a free context.
    AngelScript::asIScriptContext* PrepareCall(const char* declaration);
    // Runs a context from PrepareCall under the resume limit; the state it
    // ended in (a script exception is traced).
    int ExecuteCall(AngelScript::asIScriptContext* context);
    static constexpr size_t kMaxNestedCalls = 16;
    // Starts "int main(ModuleBase@)" with a new object of the named class
    // as a new script thread and records it in `running`; empty when the
    // class or the function is missing.
    ScriptContextRef RunModuleMain(std::list<RunningModuleRecord>& running, const char* className);
    // Discards the module.
    void Discard();

    AngelScript::asIScriptModule* GetModule() const { return m_module; }
    ScriptContextManager* GetContextManager() const { return m_contexts; }

private:
    // A declaration looked up once, and the contexts kept for host calls
    // of its function (more than one only while calls nest).
    struct KnownFunction {
        std::string declaration;
        AngelScript::asIScriptFunction* function = nullptr;
        std::vector<AngelScript::asIScriptContext*> contexts;
    };
    // The function of a declaration from the cache, looked up (and traced
    // when missing) the first time.
    KnownFunction& Find(const char* declaration);

    ScriptEngine* m_owner;
    AngelScript::asIScriptEngine* m_engine;
    ScriptContextManager* m_contexts;
    AngelScript::asIScriptModule* m_module = nullptr;
    std::vector<std::unique_ptr<KnownFunction>> m_known;
};
