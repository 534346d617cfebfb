// Loads arbitrary bytes as a bytecode image, links it against itself and
// runs its initializer and its first functions in every run mode under a
// small step cap, with natives that read arguments and strings, block, answer
// and restart. Any read outside the image or a stack, any sanitizer report or
// a run that never returns is a finding. With VEXARA_FUZZ_SEED_DIR set, the
// start writes assembled programs there as the first corpus entries.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/SeedFiles.h"
#include "script/bvm/Process.h"
#include "script/bvm/Thread.h"
#include "tools/datakit/bvm/BvmAssembler.h"

namespace {

uint64_t g_sink = 0;

class FuzzProcess : public bvm::C_Process {
public:
    void CallNative(bvm::C_Thread* thread, bvm::Slot* top, int32_t table, uint32_t id) override {
        const int32_t count = static_cast<int32_t>(id % 4);
        for (int32_t i = 0; i < count; ++i) {
            if (bvm::Slot* arg = thread->NativeArgument(top, count, i)) {
                g_sink += *arg & 0xFFFFFFFFu;
                if (const char16_t* text = thread->GetStringArgument(*arg))
                    for (; *text; ++text) g_sink += *text;
            }
        }
        switch ((id >> 2) % 4) {
        case 0:
            thread->NativeReturn(top, count);
            break;
        case 1:
            thread->NativeReturnValue(top, count, id);
            break;
        case 2:
            if (thread->GetRetryCount() < 2) thread->SetBlocked(true);
            else thread->NativeReturnValue(top, count, static_cast<uint32_t>(table));
            break;
        default:
            if (GetFunctionCount() > 0) thread->StartFunction(static_cast<int32_t>(id % GetFunctionCount()));
            thread->NativeReturn(top, count);
            break;
        }
    }
};

constexpr const char* kSeeds[] = {
    R"(.module "seed"
.globals 4
.stack 32
.locals 8
.import self "seed" "Callee"
.init
    PUSHI 5
    SETV 0
    END
.function Main 2
    PUSHS "text"
    PUSHS "more"
    SYS STRCAT
    PUSHI 3
    NATIVE0 9
    SYS STRCMP
    PUSHF 1.5
    PUSHI 2
    MUL fi
    FTOI
    PUSHI 1
    SYS ATOMIC_EX
    NATIVE1 1
    CALLX self
    SYS BREAK
    LOAD 0
    JNZ done
    SYS HALT
done:
    END
.function Callee
    JMP body
body:
    PUSHI 3
    SYS WAIT
    LEAVEX
    RET
)",
    R"(.globals 1
.function Loop
loop:
    LOAD 0
    INC i
    SETV 0
    NATIVE0 4
    LADDR 0
    PUSHI 7
    STORE ii
    CALL sub
    JMP loop
sub:
    RET
)",
    // Arithmetic of both kinds and the comparisons, jumps of each operand
    // mode, a second thread started by a native, frames moved.
    R"(.module "math"
.globals 2
.stack 16
.locals 6
.function Main
    PUSHI 0x80000000
    PUSHI -1
    DIV ii
    PUSHI 7
    PUSHI -2
    MOD
    ADD ii
    PUSHF 2.5
    PUSHI 3
    LT fi
    JZ.1 skip
    PUSHI 17
    PUSHI -16
    SHR
    POP
skip:
    FRAMEADD 2
    PUSHI 4
    STOREL 1
    LOADL 1
    FRAMESUB 2
    NATIVE0 12
    JMP.3 end
end:
    END
.function Other
    PUSHF nan
    LNOT f
    NATIVE2 6
    END
)",
};

void WriteSeeds() {
    int index = 0;
    for (const char* source : kSeeds) {
        const datakit::BvmAssembly assembly = datakit::AssembleBvm(source);
        if (!assembly.Ok()) std::abort();
        fuzzseeds::WriteSeed("seed" + std::to_string(index++) + ".bvm", assembly.image);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    WriteSeeds();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Exactly the input's size, so that any overread is caught.
    std::vector<uint8_t> image(data, data + size);
    FuzzProcess process;
    if (!process.SetImage(image.data(), image.size())) return 0;
    process.SetStepCap(2000);
    process.AddLinkedProcess(&process);
    process.Link();
    process.RunInitializer();
    const bvm::Slot args[] = {1, 2, 3, 4};
    const int32_t functions = process.GetFunctionCount() < 8 ? process.GetFunctionCount() : 8;
    for (int32_t f = 0; f < functions; ++f) {
        bvm::C_Thread* thread = process.CreateThread(process.GetFunctionName(f).c_str(), args);
        if (!thread) continue;
        thread->SetRunMode(f % 4);
        for (int run = 0; run < 4 && thread->RunUntilPause() != bvm::C_Thread::kEnded; ++run) {
        }
        g_sink += static_cast<uint64_t>(thread->GetStackDepth());
    }
    volatile uint64_t keep = g_sink;
    (void)keep;
    return 0;
}
