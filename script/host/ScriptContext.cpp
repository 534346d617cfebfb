/*
 * Attaches extra state to a script context through its user data: a repeat request with its count,
 * named pointers and one awaited context. Setters create that state on first use; getters only
 * look it up and give 0 or null when it is absent. RequestRepeat sets a flag and suspends the
 * context, and __take_repeat later consumes the flag to tell the calling script whether to call
 * again.
 */
#include "script/host/ScriptContext.h"

#include <cstring>
#include <map>

#include "base/text/DebugPrint.h"

using namespace AngelScript;

namespace {

// Context user-data id of the extension.
constexpr asPWORD kExtensionUserData = 0x56584354;  // "VXCT"

struct Extension {
    bool repeatRequested = false;
    int32_t repeatCount = 0;
    // The pointers are only stored, never deleted here; whoever sets one keeps ownership.
    std::map<std::string, void*> named;
    asIScriptContext* awaited = nullptr;

    ~Extension() {
        if (awaited) awaited->Release();
    }
};

Extension* Find(asIScriptContext* context) {
    return context ? static_cast<Extension*>(context->GetUserData(kExtensionUserData)) : nullptr;
}

Extension* Get(asIScriptContext* context) {
    if (!context) return nullptr;
    Extension* extension = Find(context);
    if (!extension) {
        extension = new Extension();
        context->SetUserData(extension, kExtensionUserData);
    }
    return extension;
}

void CleanUp(asIScriptContext* context) { delete Find(context); }

// The wrappers' question after each call: true (and one more repeat
// counted) when the call asked to be repeated; false, with the count back
// at 0, when it completed.
bool TakeRepeat() {
    // Two requested repeats and then a completed call return true, true, false, while the count
    // goes 1, 2, 0.
    Extension* extension = Get(asGetActiveContext());
    if (!extension) return false;
    if (!extension->repeatRequested) {
        extension->repeatCount = 0;
        return false;
    }
    extension->repeatRequested = false;
    ++extension->repeatCount;
    return true;
}

}  // namespace

void ScriptContextExtension::RequestRepeat(asIScriptContext* context) {
    if (!context) return;
    asIScriptFunction* function = context->GetSystemFunction();
    const char* name = function ? function->GetName() : nullptr;
    // Only the prefix is compared. The check comes before the flag is set, since a flag raised by
    // another function would stay set until the next __take_repeat and be taken for that call's
    // request.
    if (!name || std::strncmp(name, kRepeatPrefix, std::strlen(kRepeatPrefix)) != 0) {
        tpk::DebugPrint("ScriptContextExtension::RequestRepeat : %s is no repeatable function; no repeat\n",
                        function ? function->GetDeclaration() : "the running code");
        return;
    }
    Get(context)->repeatRequested = true;
    context->Suspend();
}

int32_t ScriptContextExtension::GetRepeatCount(asIScriptContext* context) {
    const Extension* extension = Find(context);
    return extension ? extension->repeatCount : 0;
}

void ScriptContextExtension::SetNamedPointer(asIScriptContext* context, const std::string& name, void* pointer) {
    if (Extension* extension = Get(context)) extension->named[name] = pointer;
}

void* ScriptContextExtension::GetNamedPointer(asIScriptContext* context, const std::string& name) {
    const Extension* extension = Find(context);
    if (!extension) return nullptr;
    auto it = extension->named.find(name);
    return it == extension->named.end() ? nullptr : it->second;
}

void ScriptContextExtension::CopyNamedPointers(asIScriptContext* context, asIScriptContext* other) {
    Extension* extension = Get(context);
    if (!extension) return;
    const Extension* source = Find(other);
    // Replaces the whole map, so names set earlier on this context are lost, and a source without
    // state leaves it empty.
    extension->named = source ? source->named : std::map<std::string, void*>();
}

void ScriptContextExtension::SetAwaited(asIScriptContext* context, asIScriptContext* awaited) {
    Extension* extension = Get(context);
    if (!extension) return;
    // The new reference is taken before the old one is dropped, so setting the same context again
    // cannot destroy it in between.
    if (awaited) awaited->AddRef();
    if (extension->awaited) extension->awaited->Release();
    extension->awaited = awaited;
}

asIScriptContext* ScriptContextExtension::GetAwaited(asIScriptContext* context) {
    const Extension* extension = Find(context);
    return extension ? extension->awaited : nullptr;
}

int ScriptContextExtension::Register(asIScriptEngine* engine) {
    // Without this callback the state, and the reference it holds on the awaited context, would
    // outlive the context.
    engine->SetContextUserDataCleanupCallback(&CleanUp, kExtensionUserData);
    const int r = engine->RegisterGlobalFunction("bool __take_repeat()", asFUNCTION(TakeRepeat), asCALL_CDECL);
    // A successful registration returns the function's id, which is reduced to 0 here; negative
    // error codes pass through.
    return r < 0 ? r : 0;
}
