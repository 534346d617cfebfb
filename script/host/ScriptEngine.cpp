/*
 * Turns script text into runnable AngelScript modules and gives the host ways to call them.
 * Initialize creates the engine, sets its limits and registers the add-ons; host functions that
 * may wait are registered next, because Build compiles their generated wrappers into the module.
 * Build scans the text, pulls in included files recursively, compiles the lot and then initialises
 * the globals. After that the host either starts a new script thread with a context of its own or
 * reuses a context cached per declaration. The engine's user data ties it to the context manager,
 * through which array allocations find their limits.
 */
#include "script/host/ScriptEngine.h"

#include <angelscript/scriptany.h>
#include <angelscript/scriptarray.h>
#include <angelscript/weakref.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <string_view>

#include "base/fs/FileBufferCache.h"
#include "base/fs/IoBase.h"
#include "base/text/DebugPrint.h"
#include "base/text/Stopwatch.h"
#include "base/text/Utf.h"
#include "framework/app/Application.h"
#include "platform/os/Os.h"
#include "script/host/ScriptContext.h"
#include "script/host/ScriptSourceScanner.h"
#include "script/host/ScriptString.h"

using namespace AngelScript;

namespace {

// Started with the program (static initialisation).
const tpk::Stopwatch g_programClock;

void ScriptPrint(const ScriptString& text) { tpk::DebugPrint(u"%ls\n", text.Text().c_str()); }

// Prefixes the text with section, column, line and function of the running script, the function as
// "Class::Method" for a method. With no active context these stay empty or 0, so host code may
// call it too.
void ScriptError(const ScriptString& text) {
    asIScriptContext* context = asGetActiveContext();
    const char* section = "";
    int column = 0;
    int line = 0;
    std::string name;
    if (context) {
        line = context->GetLineNumber(0, &column, &section);
        if (asIScriptFunction* function = context->GetFunction()) {
            if (function->GetObjectName()) name = std::string(function->GetObjectName()) + "::";
            name += function->GetName();
        }
    }
    // The engine may set the section pointer to null for a function without one, hence the second
    // check.
    tpk::DebugPrint("[%s][%d,%d][%s][%ls]\n", section ? section : "", column, line, name.c_str(),
                    text.Text().c_str());
}

// A module's sections while it is put together: each file is added once
// (the module's own text included), at most kMaxScriptSections of them,
// nested at most kMaxIncludeDepth includes deep.
constexpr size_t kMaxScriptSections = 256;
// The module's own text is depth 0, so includes at depth 32 are still read and one at depth 33 is
// refused.
constexpr int kMaxIncludeDepth = 32;

// One instance is shared by reference through the whole recursion, so the section limit and the
// duplicate check cover the module and not a single branch of includes. Names are compared as
// spelled, after the folder of the including section is put in front.
struct ModuleSources {
    asIScriptEngine* engine = nullptr;
    asIScriptModule* module = nullptr;
    std::set<std::string> added;
};

// Declared ahead because it and AddSection call each other.
int ScriptIncludeCallback(const std::string& include, const std::string& from, ModuleSources& sources, int depth);

// Adds `length` bytes as the section `name` after taking its includes and
// metadata out, then the sections it includes. An empty text (its bytes may
// be absent) is an empty section; one longer than the engine can count is
// refused with a trace.
int AddSection(ModuleSources& sources, const std::string& name, const char* text, uint64_t length, int depth) {
    if (length > UINT32_MAX) {
        tpk::DebugPrint("%s : script section of %llu bytes is too long\n", name.c_str(),
                        static_cast<unsigned long long>(length));
        return asERROR;
    }
    // Tested before the insertion: the 256th section is accepted and the 257th fails the build.
    if (sources.added.size() >= kMaxScriptSections) {
        tpk::DebugPrint("%s : more than %zu script sections in one module\n", name.c_str(), kMaxScriptSections);
        return asERROR;
    }
    // Recorded before the includes are followed. If a.as includes b.as and b.as includes a.as, the
    // second request for a.as finds the name here and returns 0 instead of recursing.
    sources.added.insert(name);
    std::string source;
    // Works on a copy, since the scan overwrites includes and metadata with spaces in place. Line
    // breaks are kept, so rows in compiler messages still match the file.
    if (length != 0 && text) source.assign(text, static_cast<size_t>(length));
    scripthost::ScriptSourceScan scan;
    if (!scripthost::ScanScriptSource(source, scan)) {
        sources.engine->WriteMessage(name.c_str(), scan.errorRow, 0, asMSGTYPE_ERROR, scan.error.c_str());
        return asERROR;
    }
    // `source` is gone before the module is built, so this relies on the engine's default of
    // copying section text.
    const int r = sources.module->AddScriptSection(name.c_str(), source.c_str(), source.size());
    if (r < 0) return r;
    for (const std::string& include : scan.includes) {
        const int included = ScriptIncludeCallback(include, name, sources, depth + 1);
        if (included < 0) return included;
    }
    return 0;
}

// Resolves "#include" against the folder of the including section and reads
// the file through the virtual file system.
int ScriptIncludeCallback(const std::string& include, const std::string& from, ModuleSources& sources, int depth) {
    // From "flow/main.as", the include "lib/util.as" becomes "flow/lib/util.as". A section name
    // without a slash or backslash gives no folder and the include is used as written.
    const size_t slash = from.find_last_of("/\\");
    const std::string path = (slash == std::string::npos ? std::string() : from.substr(0, slash + 1)) + include;
    // A file already added counts as success, and this comes before the depth test, so repeating a
    // known file is accepted at whatever depth it occurs.
    if (sources.added.count(path)) return 0;
    if (depth > kMaxIncludeDepth) {
        tpk::DebugPrint("ScriptIncludeCallback : \"%s\" is included more than %d deep\n", path.c_str(), kMaxIncludeDepth);
        return -1;
    }
    tpk::fs::FileBufferHandle file;
    if (!file.Open(tpk::fs::PathKey(tpk::text::Utf8ToUtf16(path)))) {
        tpk::DebugPrint("ScriptIncludeCallback : cannot read \"%s\"\n", path.c_str());
        return -1;
    }
    return AddSection(sources, path, reinterpret_cast<const char*>(file.Data()), file.Size(), depth);
}

// Every array of every engine takes its memory here: the running script's
// manager sees each growth (its byte limit and its time limit).
void* ScriptArrayAllocate(size_t size) {
    // Without an active context, as when the host itself grows an array, no limit applies. A null
    // return tells the array that its growth was refused.
    asIScriptContext* context = asGetActiveContext();
    ScriptContextManager* manager = context ? ScriptContextManager::Of(context->GetEngine()) : nullptr;
    if (manager && !manager->AllowGrowth(context, size, "an array", false)) return nullptr;
    return asAllocMem(size);
}
void ScriptArrayFree(void* memory) { asFreeMem(memory); }

// VEXARA_SCRIPT_MAX_BYTES: the longest string or array a script may hold,
// 4 KiB to 1 GiB; unset or refused, 16 MiB.
uint32_t ScriptMaxBytesSetting() {
    const char* setting = std::getenv("VEXARA_SCRIPT_MAX_BYTES");
    if (!setting || !*setting) return ScriptContextManager::kDefaultMaxBytes;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(setting, &end, 10);
    // "16M" is refused because parsing stops at the M, and a number too large for strtoull comes
    // back as its maximum and fails the upper bound. The minus sign needs its own test, since
    // strtoull wraps negative numbers instead of rejecting them. What passes fits in 32 bits.
    if (*end != '\0' || setting[0] == '-' || value < 4096 || value > (1ull << 30)) {
        tpk::DebugPrint("ScriptEngine : VEXARA_SCRIPT_MAX_BYTES \"%s\" is not 4096 to 1073741824; %u bytes\n", setting,
                        ScriptContextManager::kDefaultMaxBytes);
        return ScriptContextManager::kDefaultMaxBytes;
    }
    return static_cast<uint32_t>(value);
}

}  // namespace

// On success the previous contents of `text` are replaced with the raw bytes, without a
// terminating zero; on failure `text` is left as it was. A null path is traced as an empty one.
bool ReadScriptFile(const char16_t* path, std::vector<char>* text) {
    if (!path || !tpk::fs::FileExists(tpk::fs::PathKey(path).Text())) {
        tpk::DebugPrint(u"File not found[%ls]\n", path ? path : u"");
        return false;
    }
    tpk::fs::FileBufferHandle file;
    if (!file.Open(tpk::fs::PathKey(path))) {
        tpk::DebugPrint(u"File not found[%ls]\n", path);
        return false;
    }
    const char* bytes = reinterpret_cast<const char*>(file.Data());
    text->assign(bytes, bytes + file.Size());
    return true;
}

// Fractions of a millisecond are cut off: 1.2345 seconds gives 1234.
uint32_t ScriptClockMs() { return static_cast<uint32_t>(g_programClock.ElapsedSeconds() * 1000.0f); }

// The WriteMessage calls in this file arrive here too, so scan errors and missing functions are
// traced in the same form as compiler messages. A type that is neither warning nor information is
// tagged as an error.
void ScriptMessageCallback(const asSMessageInfo* message, void*) {
    const char* tag = message->type == asMSGTYPE_WARNING ? "WARN" : (message->type == asMSGTYPE_INFORMATION ? "INFO" : "ERR ");
    tpk::DebugPrint("%s (%d, %d) : %s : %s\n", message->section, message->row, message->col, tag, message->message);
}

// --- ScriptEngine ---------------------------------------------------------------

bool ScriptEngine::Initialize() {
    // Allows a second Initialize to start afresh. The wrappers go as well, because they call host
    // functions registered with the previous engine; repeatable functions have to be registered
    // again afterwards.
    Shutdown();
    m_repeatWrappers.clear();
    return CreateEngine();
}

bool ScriptEngine::CreateEngine() {
    // The engine of the installed library; the older version number the
    // scripts were first written for is refused by it.
    m_engine = asCreateScriptEngine(ANGELSCRIPT_VERSION);
    if (!m_engine) {
        tpk::DebugPrint("ScriptEngine::CreateEngine : no script engine (library %s)\n", asGetLibraryVersion());
        return false;
    }
    // Set before anything is registered, so that the engine's complaints about a registration
    // reach the trace.
    m_engine->SetMessageCallback(asFUNCTION(ScriptMessageCallback), nullptr, asCALL_CDECL);
    // Makes the engine pass string literals on as UTF-16, matching the scripts' UTF-16 `string`.
    m_engine->SetEngineProperty(asEP_STRING_ENCODING, 1);
    // Accessors as the scripts were written for them: get_/set_ methods of
    // classes are properties without the "property" keyword.
    m_engine->SetEngineProperty(asEP_PROPERTY_ACCESSOR_MODE, 2);
    // Scripts come from data: a recursion without end raises a script
    // exception ("Stack overflow") at this depth instead of eating memory.
    m_engine->SetEngineProperty(asEP_MAX_CALL_STACK_SIZE, kMaxCallStackSize);
    // The strings' and arrays' growth finds the limits through the engine.
    m_engine->SetUserData(&m_contexts, ScriptContextManager::kManagerUserData);
    // Read, changed and written back so that the manager's other limits keep their values.
    ScriptContextManager::Limits limits = m_contexts.GetLimits();
    limits.maxBytes = ScriptMaxBytesSetting();
    m_contexts.SetLimits(limits);
    // A close signal or a confirmed quit ends a script that is running then.
    m_contexts.SetStopQuery(&xgs::IsProgramEnding);
    // The pair is shared by the arrays of all engines in the process and is set before the array
    // type is registered. Both functions must use the same allocator, or a buffer would be freed
    // by the wrong one.
    CScriptArray::SetMemoryFunctions(&ScriptArrayAllocate, &ScriptArrayFree);
    if (!RegisterAddOns()) {
        Shutdown();
        return false;
    }
    return true;
}

bool ScriptEngine::RegisterAddOns() {
    struct Step {
        const char* name;
        int result;
    };
    // The initialisers run in the order written, which matters: split and join need both string
    // and array, and print and error take a string. All steps run before the loop looks at their
    // results, so a trace names the first failure even if later steps failed because of it. Calls
    // that return nothing are paired with 0 and count as successful.
    const Step kSteps[] = {
        {"string", scripthost::RegisterStdString(m_engine)},
        {"array", (RegisterScriptArray(m_engine, true), 0)},
        {"split and join", scripthost::RegisterStdStringUtils(m_engine)},
        {"weakref", (RegisterScriptWeakRef(m_engine), 0)},
        {"any", (RegisterScriptAny(m_engine), 0)},
        {"clock", (m_contexts.SetClock(&ScriptClockMs), 0)},
        {"sleep", m_engine->RegisterGlobalFunction("void sleep(uint)", asFUNCTION(ScriptSleep), asCALL_CDECL)},
        {"coroutines", RegisterCoRoutine(m_engine)},
        {"context extensions", ScriptContextExtension::Register(m_engine)},
        {"print", m_engine->RegisterGlobalFunction("void print(const string &in)", asFUNCTION(ScriptPrint), asCALL_CDECL)},
        {"error", m_engine->RegisterGlobalFunction("void error(const string &in)", asFUNCTION(ScriptError), asCALL_CDECL)},
    };
    for (const Step& step : kSteps) {
        if (step.result < 0) {
            tpk::DebugPrint("ScriptEngine::RegisterAddOns : %s failed (%d)\n", step.name, step.result);
            return false;
        }
    }
    return true;
}

// Contexts go before the engine they were created from. Safe to repeat, as the pointer is cleared;
// Initialize, a failed registration and the destructor all come through here.
void ScriptEngine::Shutdown() {
    m_contexts.AbortAll();
    if (m_engine) {
        m_engine->ShutDownAndRelease();
        m_engine = nullptr;
    }
}

// Registers the native function under a prefixed name and writes a script function with the plain
// name that calls it in a loop. With P for the prefix, "void Wait(uint ms)" registers "void
// PWait(uint ms)" and yields "void Wait(uint a0)", which calls PWait(a0) and calls it again as
// long as __take_repeat() returns true.
int ScriptEngine::RegisterRepeatableFunction(const char* declaration, const asSFuncPtr& function, asDWORD callConvention,
                                             void* auxiliary) {
    if (!m_engine || !declaration) return asERROR;
    // The host side takes the name with the internal prefix.
    const std::string text(declaration);
    // Finds the name by walking back from the parenthesis. In "int Wait (uint)" it is at 9, the
    // space moves `end` to 8 and the letters move `start` to 4, leaving "Wait". Without a
    // parenthesis both stay 0 and the declaration is refused.
    const size_t open = text.find('(');
    size_t end = open == std::string::npos ? 0 : open;
    while (end > 0 && text[end - 1] == ' ') --end;
    size_t start = end;
    while (start > 0 && (std::isalnum(static_cast<unsigned char>(text[start - 1])) || text[start - 1] == '_')) --start;
    if (start == end) return asINVALID_DECLARATION;
    const std::string name = text.substr(start, end - start);
    const std::string internal =
        text.substr(0, start) + ScriptContextExtension::kRepeatPrefix + name + text.substr(end);
    const int id = m_engine->RegisterGlobalFunction(internal.c_str(), function, callConvention, auxiliary);
    if (id < 0) return id;

    asIScriptFunction* native = m_engine->GetFunctionById(id);
    asDWORD returnFlags = 0;
    const int returnType = native->GetReturnTypeId(&returnFlags);
    // The wrapper keeps the result in a local variable, to which it could not return a reference.
    if (returnFlags & asTM_INOUTREF) {
        tpk::DebugPrint("ScriptEngine::RegisterRepeatableFunction : \"%s\" returns a reference\n", declaration);
        return asNOT_SUPPORTED;
    }
    std::string parameters;
    std::string arguments;
    // Rebuilds the parameter list from what the engine parsed, with names of its own: "int x,
    // float y = 1" becomes "int a0, float a1 = 1", and the call passes "a0, a1". Default values
    // have to be repeated because scripts see the wrapper's signature.
    for (asUINT i = 0; i < native->GetParamCount(); ++i) {
        int typeId = 0;
        asDWORD flags = 0;
        const char* defaultArg = nullptr;
        native->GetParam(i, &typeId, &flags, nullptr, &defaultArg);
        std::string argument = "a";
        argument += std::to_string(i);
        if (i) {
            parameters += ", ";
            arguments += ", ";
        }
        if (flags & asTM_CONST) parameters += "const ";
        parameters += m_engine->GetTypeDeclaration(typeId, true);
        // The in-out flag is the in and out bits together, so the masked value is compared whole;
        // testing single bits would take &inout for &in.
        if ((flags & asTM_INOUTREF) == asTM_INREF) parameters += " &in";
        else if ((flags & asTM_INOUTREF) == asTM_OUTREF) parameters += " &out";
        else if ((flags & asTM_INOUTREF) == asTM_INOUTREF) parameters += " &inout";
        parameters += " " + argument;
        if (defaultArg) parameters += std::string(" = ") + defaultArg;
        arguments += argument;
    }
    const std::string call = ScriptContextExtension::kRepeatPrefix + name + "(" + arguments + ")";
    std::string result = returnType == asTYPEID_VOID ? std::string("void") : m_engine->GetTypeDeclaration(returnType, true);
    if (returnType != asTYPEID_VOID && (returnFlags & asTM_CONST)) result = "const " + result;
    std::string wrapper = result + " " + name + "(" + parameters + ") {\n";
    if (returnType == asTYPEID_VOID) {
        wrapper += "  " + call + ";\n  while (__take_repeat()) " + call + ";\n}\n";
    } else {
        // Each round declares a fresh `r`, and the value returned is that of the last call, the
        // one that asked for no repeat. The return after the endless loop is not reached; it gives
        // the function a return at its end.
        wrapper += "  while (true) {\n    " + result + " r = " + call + ";\n    if (!__take_repeat()) return r;\n  }\n"
                   "  return " + call + ";\n}\n";
    }
    m_repeatWrappers += wrapper;
    return id;
}

// --- ScriptContextHandle ----------------------------------------------------------

ScriptContextHandle::ScriptContextHandle(asIScriptContext* context) : m_context(context) {
    if (m_context) m_context->AddRef();
}

ScriptContextHandle::~ScriptContextHandle() {
    if (m_context) m_context->Release();
}

// --- ScriptModule ---------------------------------------------------------------

ScriptModule::ScriptModule(ScriptEngine& engine)
    : m_owner(&engine), m_engine(engine.GetEngine()), m_contexts(&engine.GetContextManager()) {
    // The engine pointer is taken once, so construct the module after the owner's Initialize; with
    // a null engine Build returns false. The reference keeps the library's engine alive, but the
    // owner and its context manager are held by plain pointer and must outlive the module.
    if (m_engine) m_engine->AddRef();
}

ScriptModule::~ScriptModule() {
    // Contexts and module belong to the engine, so its reference is dropped last.
    Discard();
    if (m_engine) m_engine->Release();
}

// Releases the kept contexts before the module whose functions they were prepared for. The cache
// has to be emptied too, since its function pointers end with the module. May be called again
// without a module.
void ScriptModule::Discard() {
    for (const auto& known : m_known)
        for (asIScriptContext* context : known->contexts) context->Release();
    m_known.clear();
    if (m_module) m_module->Discard();
    m_module = nullptr;
}

// Needs a module. A missing function is cached as null, so its error is reported once per build
// and not on each call. Entries are held by pointer, so the returned reference survives later
// additions to the list.
ScriptModule::KnownFunction& ScriptModule::Find(const char* declaration) {
    for (const auto& known : m_known)
        if (known->declaration == declaration) return *known;
    auto& known = *m_known.emplace_back(std::make_unique<KnownFunction>());
    known.declaration = declaration;
    known.function = m_module->GetFunctionByDecl(declaration);
    if (!known.function) m_engine->WriteMessage(declaration, 0, 0, asMSGTYPE_ERROR, "Cannot find function");
    return known;
}

bool ScriptModule::Build(const char* sectionName, const char* text, size_t length) {
    if (!m_engine) return false;
    // Keeps the compile step from running global initialisers; ResetGlobalVars below runs them
    // once the build has succeeded.
    m_engine->SetEngineProperty(asEP_INIT_GLOBAL_VARS_AFTER_BUILD, 0);
    // The previous module goes before the new text is examined, so after a failed build this
    // object has no module at all.
    Discard();
    const std::string name(sectionName ? sectionName : "");
    // Creating by name replaces a module of the same name in this engine, so modules that are to
    // exist side by side need different section names.
    ModuleSources sources{m_engine, m_engine->GetModule(name.c_str(), asGM_ALWAYS_CREATE), {}};
    int r = sources.module ? AddSection(sources, name, text, length, 0) : asERROR;
    const std::string& wrappers = m_owner->GetRepeatWrappers();
    // The wrappers form a section with a name of its own, so messages about them are not
    // attributed to a script file.
    if (r >= 0 && !wrappers.empty())
        r = sources.module->AddScriptSection("(repeatable host functions)", wrappers.c_str(), wrappers.size());
    if (r >= 0) r = sources.module->Build();
    if (r < 0) {
        m_engine->WriteMessage(name.c_str(), 0, 0, asMSGTYPE_ERROR, "Script failed to build");
        // Removes the partly filled module from the engine, where it would otherwise remain under
        // its name.
        if (asIScriptModule* failed = m_engine->GetModule(name.c_str(), asGM_ONLY_IF_EXISTS)) failed->Discard();
        return false;
    }
    m_module = m_engine->GetModule(name.c_str(), asGM_ONLY_IF_EXISTS);
    if (!m_module) return false;
    m_module->ResetGlobalVars(nullptr);
    return true;
}

// Each call yields a new context, unlike PrepareCall. The added reference is the caller's,
// separate from the manager's, and the caller must release it.
asIScriptContext* ScriptModule::PrepareFunction(const char* declaration) {
    if (!m_module || !declaration) return nullptr;
    asIScriptFunction* function = Find(declaration).function;
    if (!function) return nullptr;
    asIScriptContext* context = m_contexts->AddContext(m_engine, function);
    if (context) context->AddRef();
    return context;
}

asIScriptContext* ScriptModule::PrepareCall(const char* declaration) {
    if (!m_module || !declaration) return nullptr;
    KnownFunction& known = Find(declaration);
    if (!known.function) return nullptr;
    asIScriptContext* free = nullptr;
    for (asIScriptContext* context : known.contexts) {
        const asEContextState state = context->GetState();
        // A context that is prepared but not yet run also counts as free. Run each call before
        // preparing the next one for the same declaration, or both get the same context and the
        // first call's arguments are lost.
        if (state != asEXECUTION_ACTIVE && state != asEXECUTION_SUSPENDED) {
            free = context;
            break;
        }
    }
    if (!free) {
        // Reached when all 16 kept contexts are active or suspended; the 17th nested call is
        // refused.
        if (known.contexts.size() >= kMaxNestedCalls) {
            tpk::DebugPrint("ScriptModule::PrepareCall : \"%s\" nested %zu deep; call refused\n", declaration,
                            known.contexts.size());
            return nullptr;
        }
        free = m_contexts->CreateCallContext(m_engine);
        if (!free) return nullptr;
        // Stored before Prepare is tried, so that even if that fails the context is released by
        // Discard and can be reused.
        known.contexts.push_back(free);
    }
    return free->Prepare(known.function) < 0 ? nullptr : free;
}

int ScriptModule::ExecuteCall(asIScriptContext* context) { return m_contexts->ExecuteCall(context); }

// Prepares the thread, its argument and its record but does not execute the script. The class and
// the function are checked before the object and the record are made, so a missing one leaves
// `running` unchanged.
ScriptContextRef ScriptModule::RunModuleMain(std::list<RunningModuleRecord>& running, const char* className) {
    if (!m_module) return {};
    asITypeInfo* type = m_module->GetTypeInfoByName(className);
    if (!type) {
        tpk::DebugPrint("data type not found.[%s]\n", className);
        return {};
    }
    asIScriptContext* context = PrepareFunction("int main(ModuleBase@)");
    ScriptContextRef handle(context ? new ScriptContextHandle(context) : nullptr);
    // The handle added its own reference, so the one PrepareFunction gave the caller is returned
    // here.
    if (context) context->Release();
    if (!handle) return handle;
    auto* object = static_cast<asIScriptObject*>(m_engine->CreateScriptObject(type));
    RunningModuleRecord& record = running.emplace_back();
    handle->flag = 1;
    // The context keeps the record's address. A std::list does not move its elements as others
    // come and go, but this record must stay in the list as long as the script may look up "CTX".
    ScriptContextExtension::SetNamedPointer(context, "CTX", &record);
    record.className = className;
    record.context = handle;
    record.stamps[0] = record.stamps[1] = pal::os::QueryPerformanceCounter();
    // The context takes its own reference for a handle parameter, so the one from creation is
    // released afterwards. If the object could not be created, main receives a null handle.
    context->SetArgObject(0, object);
    if (object) object->Release();
    return handle;
}
