#pragma once
// The five operations the program adds to every script context: the repeat
// protocol of host functions that must wait, and named pointers that tell a
// bound function which host it serves. They live in the context's user data
// (created on first use, freed with the context).
//
// Repeat protocol: a host function registered with
// ScriptEngine::RegisterRepeatableFunction that cannot finish yet calls
// RequestRepeat and returns; its result is discarded, the context suspends,
// and at its next resume the same function is called again with the same
// arguments, GetRepeatCount one higher. The first call that returns without
// a request delivers its result and resets the count to 0. (The script
// engine cannot put a context back onto a native call, so each repeatable
// function is called through a script-side wrapper that loops while a
// repeat is asked for; the scripts see the declaration as registered.)
//
// Main thread only, like the contexts.
#include <cstdint>
#include <string>

#include <angelscript.h>

class ScriptContextExtension {
public:
    // Asks that the host function now running on the context be called again
    // at its next resume, and suspends the context. Ignored, with a trace,
    // outside a repeatable function.
    static void RequestRepeat(AngelScript::asIScriptContext* context);
    // How many times the running host function has been repeated (0 on its
    // first call).
    static int32_t GetRepeatCount(AngelScript::asIScriptContext* context);
    static void SetNamedPointer(AngelScript::asIScriptContext* context, const std::string& name, void* pointer);
    // Null when nothing is stored under the name (or there is no context).
    static void* GetNamedPointer(AngelScript::asIScriptContext* context, const std::string& name);
    // Replaces the context's named pointers with a copy of the other's.
    static void CopyNamedPointers(AngelScript::asIScriptContext* context, AngelScript::asIScriptContext* other);

    // Engine set-up: the clean-up of the extension data with each context,
    // and the internal function the repeat wrappers call.
    static int Register(AngelScript::asIScriptEngine* engine);
    // The name prefix of the host side of repeatable functions.
    static constexpr const char* kRepeatPrefix = "__repeat_";

    // The coroutine add-on's wait: the context waits for another to finish;
    // held with a reference until cleared.
    static void SetAwaited(AngelScript::asIScriptContext* context, AngelScript::asIScriptContext* awaited);
    static AngelScript::asIScriptContext* GetAwaited(AngelScript::asIScriptContext* context);
};
