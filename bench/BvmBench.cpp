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

// The sum of i*i for i from 10^7 down to 1 (wrapping at 32 bits) and the
// recursive fib(30), each against the same C++ in the same run. Report
// BM_BvmSquares / BM_CppSquares and BM_BvmFib / BM_CppFib.
constexpr int32_t kSquares = 10000000;
constexpr int32_t kFib = 30;

// fib takes n in its frame's local 0 (the caller makes the frame) and
// leaves its result in global 1.
struct Program {
    explicit Program(const std::string& source) {
        const datakit::BvmAssembly assembly = datakit::AssembleBvm(source);
        storage.assign(assembly.image.size() / 8 + 1, 0);
        std::memcpy(storage.data(), assembly.image.data(), assembly.image.size());
        process.SetImage(storage.data(), assembly.image.size());
        process.SetStepCap(UINT32_MAX);
    }
    int32_t Run() {
        bvm::C_Thread* thread = process.CreateThread(u"Main");
        thread->SetRunMode(bvm::C_Thread::kRunUntilBlocked);
        thread->RunUntilPause();
        const int32_t result = process.GetGlobalInt(1);
        process.RemoveThread(thread);
        return result;
    }
    std::vector<uint64_t> storage;
    bvm::C_Process process;
};

Program& Squares() {
    static Program p(".globals 2\n.function Main\nPUSHI 0\nSETV 1\nPUSHI " + std::to_string(kSquares) +
                     "\nSETV 0\nloop:\nLOAD 1\nLOAD 0\nDUP\nMUL ii\nADD ii\nSETV 1\nLOAD 0\nDEC i\nDUP\nSETV 0\n"
                     "JNZ loop\nEND\n");
    return p;
}

Program& Fib() {
    static Program p(".globals 2\n.locals 64\n.function Main\nPUSHI " + std::to_string(kFib) +
                     "\nFRAMESUB 1\nSTOREL 0\nCALL.2 fib\nFRAMEADD 1\nEND\n"
                     "fib:\nLOADL 0\nPUSHI 2\nLT ii\nJZ recurse\nLOADL 0\nSETV 1\nRET\n"
                     "recurse:\nLOADL 0\nDEC i\nFRAMESUB 1\nSTOREL 0\nCALL.2 fib\nFRAMEADD 1\nLOAD 1\n"
                     "LOADL 0\nPUSHI 2\nSUB ii\nFRAMESUB 1\nSTOREL 0\nCALL.2 fib\nFRAMEADD 1\nLOAD 1\nADD ii\n"
                     "SETV 1\nRET\n");
    return p;
}

uint32_t CppSquares() {
    uint32_t sum = 0;
    for (uint32_t i = kSquares; i != 0; --i) {
        sum += i * i;
        benchmark::DoNotOptimize(sum);
    }
    return sum;
}

__attribute__((noinline)) int32_t CppFib(int32_t n) { return n < 2 ? n : CppFib(n - 1) + CppFib(n - 2); }

void BM_BvmSquares(benchmark::State& state) {
    Program& p = Squares();
    int32_t result = 0;
    for (auto _ : state) result = p.Run();
    if (static_cast<uint32_t>(result) != CppSquares()) state.SkipWithError("the machine's sum differs");
}
BENCHMARK(BM_BvmSquares)->Unit(benchmark::kMillisecond);

void BM_CppSquares(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(CppSquares());
}
BENCHMARK(BM_CppSquares)->Unit(benchmark::kMillisecond);

void BM_BvmFib(benchmark::State& state) {
    Program& p = Fib();
    int32_t result = 0;
    for (auto _ : state) result = p.Run();
    if (result != 832040) state.SkipWithError("the machine's fib(30) differs");
}
BENCHMARK(BM_BvmFib)->Unit(benchmark::kMillisecond);

void BM_CppFib(benchmark::State& state) {
    int32_t n = kFib;
    for (auto _ : state) {
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(CppFib(n));
    }
}
BENCHMARK(BM_CppFib)->Unit(benchmark::kMillisecond);

}  // namespace
