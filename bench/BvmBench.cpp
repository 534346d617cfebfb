// The bytecode machine's cost per operation: a loop of 10 million arithmetic
// operations (ADD, XOR and the counter's DEC, three per pass, with their
// loads, stores and jump: 11 instructions a pass) against the same loop in
// plain C++ in the same run. Report BM_BvmLoop time / BM_CppLoop time.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "script/bvm/Process.h"
#include "script/bvm/Thread.h"
#include "tools/datakit/bvm/BvmAssembler.h"

namespace {

constexpr int32_t kPasses = 3333334;  // 3 arithmetic operations each

struct Fixture {
    Fixture() {
        const std::string source = R"(
.globals 2
.function Loop
    PUSHI )" + std::to_string(kPasses) + R"(
    SETV 0
loop:
    LOAD 1
    PUSHI 3
    ADD ii
    PUSHI 7
    XOR
    SETV 1
    LOAD 0
    DEC i
    DUP
    SETV 0
    JNZ loop
    END
)";
        const datakit::BvmAssembly assembly = datakit::AssembleBvm(source);
        storage.assign(assembly.image.size() / 8 + 1, 0);
        std::memcpy(storage.data(), assembly.image.data(), assembly.image.size());
        process.SetImage(storage.data(), assembly.image.size());
        process.SetStepCap(UINT32_MAX);
    }
    std::vector<uint64_t> storage;
    bvm::C_Process process;
};

void BM_BvmLoop(benchmark::State& state) {
    static Fixture f;
    for (auto _ : state) {
        bvm::C_Thread* thread = f.process.CreateThread(u"Loop");
        thread->SetRunMode(bvm::C_Thread::kRunUntilBlocked);
        thread->RunUntilPause();
        benchmark::DoNotOptimize(f.process.GetGlobalInt(1));
        f.process.RemoveThread(thread);
    }
}
BENCHMARK(BM_BvmLoop)->Unit(benchmark::kMillisecond);

void BM_CppLoop(benchmark::State& state) {
    for (auto _ : state) {
        int32_t accumulator = 0;
        for (int32_t n = kPasses; n != 0; --n) {
            accumulator = (accumulator + 3) ^ 7;
            benchmark::DoNotOptimize(accumulator);
        }
    }
}
BENCHMARK(BM_CppLoop)->Unit(benchmark::kMillisecond);

}  // namespace
