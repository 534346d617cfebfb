// Calls across the script-engine host: one million host-to-script calls of a
// small function (prepare once, set arguments, execute, read the result),
// and one script run making one million script-to-host calls of a small
// native, each against one million plain C++ calls of the same function in
// the same run. Report BM_HostToScript / BM_CppCall and BM_ScriptToHost /
// BM_CppCall (all per million calls), BM_ScriptToHostWatched /
// BM_ScriptToHost: the same script run as a thread of the context manager,
// whose line callback watches the resume limit, and BM_HostCall /
// BM_HostToScript: the host's own call path against the plain one.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "script/host/ScriptEngine.h"

using namespace AngelScript;

namespace {

constexpr int kCalls = 1000000;

__attribute__((noinline)) int Add(int a, int b) {
    benchmark::ClobberMemory();
    return a + b;
}

struct Fixture {
    Fixture() {
        engine.Initialize();
        engine.GetEngine()->RegisterGlobalFunction("int hostAdd(int, int)", asFUNCTION(Add), asCALL_CDECL);
        module = std::make_unique<ScriptModule>(engine);
        const std::string source =
            "int add(int a, int b) { return a + b; }\n"
            "int loop() { int s = 0; for (int i = 0; i < " + std::to_string(kCalls) +
            "; i++) s = hostAdd(s, i); return s; }\n";
        module->Build("bench.as", source.c_str(), source.size());
        add = module->GetModule()->GetFunctionByDecl("int add(int, int)");
        loop = module->GetModule()->GetFunctionByDecl("int loop()");
        context = engine.GetEngine()->CreateContext();
    }
    ~Fixture() {
        context->Release();
        module.reset();
        engine.Shutdown();
    }
    ScriptEngine engine;
    std::unique_ptr<ScriptModule> module;
    asIScriptFunction* add = nullptr;
    asIScriptFunction* loop = nullptr;
    asIScriptContext* context = nullptr;
};

Fixture& Shared() {
    static Fixture f;
    return f;
}

void BM_HostToScript(benchmark::State& state) {
    Fixture& f = Shared();
    for (auto _ : state) {
        int sum = 0;
        for (int i = 0; i < kCalls; ++i) {
            f.context->Prepare(f.add);
            f.context->SetArgDWord(0, static_cast<asDWORD>(sum));
            f.context->SetArgDWord(1, static_cast<asDWORD>(i));
            f.context->Execute();
            sum = static_cast<int>(f.context->GetReturnDWord());
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_HostToScript)->Unit(benchmark::kMillisecond);

// The host's call path: the module's kept function and context by
// declaration, run under the resume limit. Report BM_HostCall /
// BM_HostToScript (the same call on a context and function looked up once).
void BM_HostCall(benchmark::State& state) {
    Fixture& f = Shared();
    for (auto _ : state) {
        int sum = 0;
        for (int i = 0; i < kCalls; ++i) {
            asIScriptContext* context = f.module->PrepareCall("int add(int, int)");
            context->SetArgDWord(0, static_cast<asDWORD>(sum));
            context->SetArgDWord(1, static_cast<asDWORD>(i));
            f.module->ExecuteCall(context);
            sum = static_cast<int>(context->GetReturnDWord());
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_HostCall)->Unit(benchmark::kMillisecond);

void BM_ScriptToHost(benchmark::State& state) {
    Fixture& f = Shared();
    for (auto _ : state) {
        f.context->Prepare(f.loop);
        f.context->Execute();
        benchmark::DoNotOptimize(f.context->GetReturnDWord());
    }
}
BENCHMARK(BM_ScriptToHost)->Unit(benchmark::kMillisecond);

void BM_ScriptToHostWatched(benchmark::State& state) {
    Fixture& f = Shared();
    ScriptContextManager& manager = f.engine.GetContextManager();
    for (auto _ : state) {
        manager.AddContext(f.engine.GetEngine(), f.loop);
        manager.ResumeAll();
    }
}
BENCHMARK(BM_ScriptToHostWatched)->Unit(benchmark::kMillisecond);

void BM_CppCall(benchmark::State& state) {
    for (auto _ : state) {
        int sum = 0;
        for (int i = 0; i < kCalls; ++i) sum = Add(sum, i);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_CppCall)->Unit(benchmark::kMillisecond);

}  // namespace
