#include "script/host/ScriptEngine.h"

#include <angelscript/scriptany.h>
#include <angelscript/scriptarray.h>
#include <angelscript/scriptbuilder.h>
#include <angelscript/weakref.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "base/fs/FileBufferCache.h"
#include "base/text/DebugPrint.h"
#include "base/text/Stopwatch.h"
#include "base/text/Utf.h"
#include "platform/os/Os.h"
#include "script/host/ScriptContext.h"
#include "script/host/ScriptString.h"

using namespace AngelScript;

namespace {

// Started with the program (static initialisation).
const tpk::Stopwatch g_programClock;

void ScriptPrint(const ScriptString& text) { tpk::DebugPrint(u"%ls\n", text.Text().c_str()); }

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
    tpk::DebugPrint("[%s][%d,%d][%s][%ls]\n", section ? section : "", column, line, name.c_str(),
                    text.Text().c_str());
}

// Adds a section of `length` bytes. The builder reads a length of 0 as "a
// terminated text, measure it", which an empty file or module is not (its
// bytes may be absent or unterminated): that goes in as an empty text. A
// section longer than the builder can count is refused with a trace.
int AddSection(CScriptBuilder& builder, const char* name, const char* text, uint64_t length) {
    if (length > UINT32_MAX) {
        tpk::DebugPrint("%s : script section of %llu bytes is too long\n", name,
                        static_cast<unsigned long long>(length));
        return asERROR;
    }
    if (length == 0 || !text) return builder.AddSectionFromMemory(name, "", 0);
    return builder.AddSectionFromMemory(name, text, static_cast<unsigned>(length));
}

// Resolves "#include" against the folder of the including section and reads
// the file through the virtual file system.
int ScriptIncludeCallback(const char* include, const char* from, CScriptBuilder* builder, void*) {
    const std::string_view including(from ? from : "");
    const size_t slash = including.find_last_of("/\\");
    const std::string path =
        (slash == std::string_view::npos ? std::string() : std::string(including.substr(0, slash + 1))) + include;
    tpk::fs::FileBufferHandle file;
    if (!file.Open(tpk::fs::PathKey(tpk::text::Utf8ToUtf16(path)))) {
        tpk::DebugPrint("ScriptIncludeCallback : cannot read \"%s\"\n", path.c_str());
        return -1;
    }
    const int r = AddSection(*builder, path.c_str(), reinterpret_cast<const char*>(file.Data()), file.Size());
    return r < 0 ? r : 0;
}

}  // namespace

uint32_t ScriptClockMs() { return static_cast<uint32_t>(g_programClock.ElapsedSeconds() * 1000.0f); }

void ScriptMessageCallback(const asSMessageInfo* message, void*) {
    const char* tag = message->type == asMSGTYPE_WARNING ? "WARN" : (message->type == asMSGTYPE_INFORMATION ? "INFO" : "ERR ");
    tpk::DebugPrint("%s (%d, %d) : %s : %s\n", message->section, message->row, message->col, tag, message->message);
}

// --- ScriptEngine ---------------------------------------------------------------

bool ScriptEngine::Initialize() {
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
    m_engine->SetMessageCallback(asFUNCTION(ScriptMessageCallback), nullptr, asCALL_CDECL);
    m_engine->SetEngineProperty(asEP_STRING_ENCODING, 1);
    // Accessors as the scripts were written for them: get_/set_ methods of
    // classes are properties without the "property" keyword.
    m_engine->SetEngineProperty(asEP_PROPERTY_ACCESSOR_MODE, 2);
    // Scripts come from data: a recursion without end raises a script
    // exception ("Stack overflow") at this depth instead of eating memory.
    m_engine->SetEngineProperty(asEP_MAX_CALL_STACK_SIZE, kMaxCallStackSize);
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

void ScriptEngine::Shutdown() {
    m_contexts.AbortAll();
    if (m_engine) {
        m_engine->ShutDownAndRelease();
        m_engine = nullptr;
    }
}

int ScriptEngine::RegisterRepeatableFunction(const char* declaration, const asSFuncPtr& function, asDWORD callConvention,
                                             void* auxiliary) {
    if (!m_engine || !declaration) return asERROR;
    // The host side takes the name with the internal prefix.
    const std::string text(declaration);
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
    if (returnFlags & asTM_INOUTREF) {
        tpk::DebugPrint("ScriptEngine::RegisterRepeatableFunction : \"%s\" returns a reference\n", declaration);
        return asNOT_SUPPORTED;
    }
    std::string parameters;
    std::string arguments;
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
    if (m_engine) m_engine->AddRef();
}

ScriptModule::~ScriptModule() {
    Discard();
    if (m_engine) m_engine->Release();
}

void ScriptModule::Discard() {
    if (m_module) m_module->Discard();
    m_module = nullptr;
}

bool ScriptModule::Build(const char* sectionName, const char* text, size_t length) {
    if (!m_engine) return false;
    CScriptBuilder builder;
    builder.SetIncludeCallback(&ScriptIncludeCallback, this);
    m_engine->SetEngineProperty(asEP_INIT_GLOBAL_VARS_AFTER_BUILD, 0);
    Discard();
    int r = builder.StartNewModule(m_engine, sectionName);
    if (r >= 0) r = AddSection(builder, sectionName, text, length);
    if (r >= 0 && !m_owner->GetRepeatWrappers().empty())
        r = builder.AddSectionFromMemory("(repeatable host functions)", m_owner->GetRepeatWrappers().c_str());
    if (r >= 0) r = builder.BuildModule();
    if (r < 0) {
        m_engine->WriteMessage(sectionName, 0, 0, asMSGTYPE_ERROR, "Script failed to build");
        if (asIScriptModule* failed = m_engine->GetModule(sectionName, asGM_ONLY_IF_EXISTS)) failed->Discard();
        return false;
    }
    m_module = m_engine->GetModule(sectionName, asGM_ONLY_IF_EXISTS);
    if (!m_module) return false;
    m_module->ResetGlobalVars(nullptr);
    return true;
}

asIScriptContext* ScriptModule::PrepareFunction(const char* declaration) {
    if (!m_module) return nullptr;
    asIScriptFunction* function = m_module->GetFunctionByDecl(declaration);
    if (!function) {
        m_engine->WriteMessage(declaration, 0, 0, asMSGTYPE_ERROR, "Cannot find function");
        return nullptr;
    }
    asIScriptContext* context = m_contexts->AddContext(m_engine, function);
    if (context) context->AddRef();
    return context;
}

ScriptContextRef ScriptModule::RunModuleMain(std::list<RunningModuleRecord>& running, const char* className) {
    if (!m_module) return {};
    asITypeInfo* type = m_module->GetTypeInfoByName(className);
    if (!type) {
        tpk::DebugPrint("data type not found.[%s]\n", className);
        return {};
    }
    asIScriptContext* context = PrepareFunction("int main(ModuleBase@)");
    ScriptContextRef handle(context ? new ScriptContextHandle(context) : nullptr);
    if (context) context->Release();
    if (!handle) return handle;
    auto* object = static_cast<asIScriptObject*>(m_engine->CreateScriptObject(type));
    RunningModuleRecord& record = running.emplace_back();
    handle->flag = 1;
    ScriptContextExtension::SetNamedPointer(context, "CTX", &record);
    record.className = className;
    record.context = handle;
    record.stamps[0] = record.stamps[1] = pal::os::QueryPerformanceCounter();
    context->SetArgObject(0, object);
    if (object) object->Release();
    return handle;
}
