// Run modes, the native-call contract, atomic sections, the step cap and the
// synchronisation objects, on a process whose natives record their calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "script/bvm/Instruction.h"
#include "tests/script/bvm/AssembledProgram.h"
#include "tests/support/TestSupport.h"

using bvm::C_Thread;
using bvm::Slot;
using bvmtest::AssembledProgram;

namespace bvm_thread_test {

// Natives of table 0:
//   0 Nothing()                  no arguments, no result
//   1 SumAfter(a, b)             blocks while its retry count is below the
//                                process's `blockRuns`, then returns a + b
//   2 Seventy()                  returns 77 with no arguments
//   3 Restart()                  starts "Other" on the calling thread
//   4 RemoveWaiter(id)           removes thread `id` from the test's object
//   5 Named(text)                records the text, no result
class RecordingProcess : public bvm::C_Process {
public:
    struct Call {
        uint32_t id;
        std::vector<int32_t> args;
        int32_t retry;
        bool isCurrent;
    };
    std::vector<Call> calls;
    int32_t blockRuns = 2;
    bvm::C_SyncObjectBase* waitObject = nullptr;
    std::vector<C_Thread*> threadsById;
    std::u16string lastText;

    void CallNative(C_Thread* thread, Slot* top, int32_t table, uint32_t id) override {
        EXPECT_EQ(table, 0);
        Call call{id, {}, thread->GetRetryCount(), GetCurrentThread() == thread};
        const int32_t count = id == 1 ? 2 : (id == 4 || id == 5 ? 1 : 0);
        for (int32_t i = 0; i < count; ++i) {
            Slot* arg = thread->NativeArgument(top, count, i);
            call.args.push_back(arg ? static_cast<int32_t>(*arg) : -999);
        }
        calls.push_back(call);
        switch (id) {
        case 1:
            if (thread->GetRetryCount() < blockRuns) {
                thread->SetBlocked(true);
                return;
            }
            thread->NativeReturnValue(top, 2, static_cast<uint32_t>(call.args[0] + call.args[1]));
            return;
        case 2:
            thread->NativeReturnValue(top, 0, 77);
            return;
        case 3:
            thread->StartFunction(FindFunction(u"Other"));
            thread->NativeReturn(top, 0);
            return;
        case 4:
            for (C_Thread* t : threadsById)
                if (t->GetId() == call.args[0]) waitObject->RemoveWaiter(t);
            thread->NativeReturn(top, 1);
            return;
        case 5:
            if (const char16_t* text = thread->GetStringArgument(*thread->NativeArgument(top, 1, 0))) lastText = text;
            else lastText = u"(none)";
            thread->NativeReturn(top, 1);
            return;
        default:
            thread->NativeReturn(top, 0);
            return;
        }
    }
};

using Program = AssembledProgram<RecordingProcess>;

C_Thread* Start(Program& program, const char16_t* function, int32_t mode) {
    C_Thread* thread = program.process.CreateThread(function);
    EXPECT_NE(thread, nullptr);
    if (thread) thread->SetRunMode(mode);
    return thread;
}

TEST(ThreadTest, BlockingNativeIsRetriedWithItsArguments) {
    Program program(".globals 2\n.function Main\nPUSHI 9\nPUSHI 3\nPUSHI 4\nNATIVE0 1\nSETV 0\nNATIVE0 2\nSETV 1\nEND\n");
    ASSERT_TRUE(program.loaded);
    C_Thread* thread = Start(program, u"Main", C_Thread::kRunUntilBlocked);
    const uint32_t native = program.At("Main") + 6;  // after the three PUSHI
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        EXPECT_EQ(thread->RunUntilPause(), C_Thread::kRunning);
        EXPECT_EQ(thread->GetCodeOffset(), native);
        EXPECT_EQ(thread->GetStackDepth(), 3);
    }
    EXPECT_EQ(thread->RunUntilPause(), C_Thread::kEnded);
    ASSERT_EQ(program.process.calls.size(), 4u);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(program.process.calls[i].id, 1u);
        EXPECT_EQ(program.process.calls[i].args, (std::vector<int32_t>{3, 4}));
        EXPECT_EQ(program.process.calls[i].retry, i);
        EXPECT_TRUE(program.process.calls[i].isCurrent);
    }
    // The result took the first argument's slot (9 stayed below it); with no
    // arguments it went above the top.
    EXPECT_EQ(program.process.GetGlobalInt(0), 7);
    EXPECT_EQ(program.process.GetGlobalInt(1), 77);
    EXPECT_EQ(thread->GetStackDepth(), 1);
    EXPECT_EQ(thread->GetStackInt(1), 9);
    EXPECT_EQ(program.process.GetCurrentThread(), nullptr);
}

// A script that calls natives, blocks, breaks and ends; where each run mode
// stops, as the label the thread stands on (or "end").
constexpr const char* kModesScript = R"(
.function Main
    NATIVE0 0
a:  NATIVE0 0
b:  PUSHI 1
    PUSHI 2
c:  NATIVE0 1          ; blocks once
d:  POP
    SYS BREAK
e:  PUSH1
    POP
    END
)";

TEST(ThreadTest, EachRunModeStopsWhereItMust) {
    const struct {
        const char* name;
        int32_t mode;
        std::vector<std::string> stops;
    } kCases[] = {
        {"mode 0: one step", C_Thread::kRunOneStep,
         {"a", "b", "b+2", "c", "c", "d", "d+1", "e", "e+1", "e+2", "end"}},
        {"mode 1: after each native, block or break", C_Thread::kRunUntilNative, {"a", "b", "c", "d", "e", "end"}},
        {"mode 2: until a break", C_Thread::kRunUntilBreak, {"e", "end"}},
        {"mode 3: until a block or a break", C_Thread::kRunUntilBlocked, {"c", "e", "end"}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Program program(kModesScript);
        program.process.blockRuns = 1;
        C_Thread* thread = Start(program, u"Main", c.mode);
        std::vector<std::string> stops;
        for (int run = 0; run < 20 && thread->GetState() != C_Thread::kEnded; ++run) {
            thread->RunUntilPause();
            if (thread->GetState() == C_Thread::kEnded) {
                stops.push_back("end");
                break;
            }
            std::string where = "?";
            for (const char* label : {"a", "b", "c", "d", "e"}) {
                const uint32_t at = program.At(label);
                const uint32_t ip = thread->GetCodeOffset();
                if (ip == at) where = label;
                else if (ip > at && ip <= at + 2) where = std::string(label) + "+" + std::to_string(ip - at);
            }
            stops.push_back(where);
        }
        EXPECT_EQ(stops, c.stops);
        EXPECT_FALSE(thread->IsBreakSet());
        // Ended threads are not stepped again.
        const size_t calls = program.process.calls.size();
        EXPECT_EQ(thread->RunUntilPause(), C_Thread::kEnded);
        EXPECT_EQ(thread->Step(), bvm::OP_END);
        EXPECT_EQ(program.process.calls.size(), calls);
    }
}

TEST(ThreadTest, AtomicSectionKeepsTheRunGoing) {
    // Mode 1 would stop after each native and mode 3 at the block; inside
    // the section the run goes on to the break.
    for (int32_t mode : {C_Thread::kRunUntilNative, C_Thread::kRunUntilBlocked}) {
        SCOPED_TRACE(mode);
        Program program(
            ".function Main\nSYS ATOMIC\nNATIVE0 0\nPUSHI 1\nPUSHI 2\nNATIVE0 1\nPOP\nSYS ATOMIC_END\nSYS BREAK\n"
            "stop:\nEND\n");
        program.process.blockRuns = 1;
        C_Thread* thread = Start(program, u"Main", mode);
        thread->RunUntilPause();
        EXPECT_EQ(thread->GetCodeOffset(), program.At("stop"));
        EXPECT_EQ(program.process.calls.size(), 3u);
    }
}

TEST(ThreadTest, AtomicWithValueOneEndsAtTheFirstNativeCall) {
    const struct {
        const char* name;
        const char* code;
        int32_t blockRuns;
        size_t calls;
        bool atomicAfter;
    } kCases[] = {
        // The native right after the service passes: section and run end.
        {"native at the mark passes", "PUSHI 1\nSYS ATOMIC_EX\nNATIVE0 0\nstop:\nNATIVE0 0\nEND", 0, 1, false},
        // It blocks at the mark: retried at once, then it passes and ends both.
        {"native at the mark blocks", "PUSHI 3\nPUSHI 4\nPUSHI 1\nSYS ATOMIC_EX\nNATIVE0 1\nstop:\nNATIVE0 0\nEND", 2, 3,
         false},
        // A later native ends it even when it blocks.
        {"later native blocks", "PUSHI 1\nSYS ATOMIC_EX\nNOP\nPUSHI 3\nPUSHI 4\nstop:\nNATIVE0 1\nNATIVE0 0\nEND", 1, 1,
         false},
        // With a value other than 1 the section does not end by itself.
        {"value 2", "PUSHI 2\nSYS ATOMIC_EX\nNATIVE0 0\nNATIVE0 0\nSYS BREAK\nstop:\nEND", 0, 2, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Program program(std::string(".function Main\n") + c.code + "\n");
        program.process.blockRuns = c.blockRuns;
        C_Thread* thread = Start(program, u"Main", C_Thread::kRunUntilBlocked);
        EXPECT_EQ(thread->RunUntilPause(), C_Thread::kRunning);
        EXPECT_EQ(thread->GetCodeOffset(), program.At("stop"));
        EXPECT_EQ(program.process.calls.size(), c.calls);
        EXPECT_EQ(thread->IsAtomic(), c.atomicAfter);
    }
}

TEST(ThreadTest, StepCapEndsTheRunAsABreakAndTheNextRunGoesOn) {
    Program program(".globals 1\n.function Main\nloop:\nLOAD 0\nINC i\nSETV 0\nJMP loop\n");
    program.process.SetStepCap(1000);
    for (int32_t mode : {C_Thread::kRunUntilNative, C_Thread::kRunUntilBreak, C_Thread::kRunUntilBlocked}) {
        SCOPED_TRACE(mode);
        program.process.GetGlobals()[0] = 0;
        C_Thread* thread = Start(program, u"Main", mode);
        testsupport::TraceCapture trace;
        EXPECT_EQ(thread->RunUntilPause(), C_Thread::kRunning);
        EXPECT_EQ(program.process.GetGlobalInt(0), 250);
        EXPECT_FALSE(thread->IsBreakSet());
        EXPECT_TRUE(trace.Contains("ran 1000 steps without pausing; the run ends as a break"));
        EXPECT_EQ(thread->RunUntilPause(), C_Thread::kRunning);
        EXPECT_EQ(program.process.GetGlobalInt(0), 500);
        program.process.RemoveThread(thread);
    }
    // The cap also holds inside an atomic section that blocks for ever.
    Program halted(".function Main\nSYS ATOMIC\nSYS HALT\nEND\n");
    halted.process.SetStepCap(50);
    C_Thread* thread = Start(halted, u"Main", C_Thread::kRunOneStep);
    EXPECT_EQ(thread->RunUntilPause(), C_Thread::kRunning);
    EXPECT_EQ(thread->GetRetryCount(), 49);
}

// A capped run stops on the same instruction, with the same variables and
// stack, as the same number of single steps: inside a loop, across calls
// and returns, and with the last instruction exactly at the cap.
TEST(ThreadTest, CappedRunsStopWhereSingleStepsDo) {
    struct Case {
        const char* name;
        const char* code;
        uint32_t cap;
        bool breaks;  // the cap, not the end, stops the run
    };
    const char* loop = ".globals 1\n.function Main\nloop:\nLOAD 0\nINC i\nSETV 0\nJMP loop\n";
    const char* calls = ".globals 1\n.function Main\nloop:\nCALL.2 add\nJMP loop\nadd:\nLOAD 0\nPUSHI 3\nADD ii\n"
                        "SETV 0\nRET\n";
    const char* straight = ".globals 1\n.function Main\nPUSHI 4\nSETV 0\nPUSHI 5\nDUP\nMUL ii\nSETV 0\nEND\n";
    // Recursion with frames, a forward branch and float operations.
    const char* recursion = ".globals 2\n.locals 64\n.function Main\nloop:\nPUSHI 6\nFRAMESUB 1\nSTOREL 0\n"
                            "CALL.2 down\nFRAMEADD 1\nJMP loop\n"
                            "down:\nLOADL 0\nPUSHI 1\nLT ii\nJZ deeper\nRET\n"
                            "deeper:\nLOAD 1\nITOF\nPUSHI 1\nITOF\nADD ff\nFTOI\nSETV 1\nLOADL 0\nDEC i\n"
                            "FRAMESUB 1\nSTOREL 0\nCALL.2 down\nFRAMEADD 1\nRET\n";
    // Pairs of instructions the machine may run as one, in every form.
    const char* pairs = ".globals 5\n.locals 16\n.function Main\nPUSHI 9\nSTOREL 0\nPUSHI 4\nSTOREL 1\nPUSHI 3\n"
                        "STOREL 3\nloop:\n"
                        "LOAD 2\nLOAD 1\nADD ii\nSETV 2\nLOAD 4\nLOADL 0\nSUB ii\nSETV 4\n"
                        "LOADL 1\nLOAD 0\nMUL ii\nFRAMESUB 1\nSTOREL 1\nFRAMEADD 1\nLOADL 0\nLOADL 1\nXOR\n"
                        "STOREL 2\nLOAD 1\nINC i\nDUP\nSETV 1\nLOADL 2\nDEC i\nDUP\nSTOREL 2\n"
                        "PUSHI 7\nADD ii\nPUSHI 3\nSUB ii\nPUSHI 5\nMUL ii\n"
                        "DUP\nPUSHI 1000\nLT ii\nADD ii\nDUP\nPUSHI 0\nLE ii\nADD ii\nDUP\nPUSHI 1\nEQ ii\nADD ii\n"
                        "DUP\nPUSHI 1\nNE ii\nADD ii\nDUP\nPUSHI -4\nGE ii\nADD ii\nDUP\nPUSHI 2\nGT ii\nADD ii\n"
                        "LOAD 0\nADD ii\nDUP\nADD ii\nSETV 0\n"
                        "LOAD 0\nDEC i\nLOADL 3\nINC i\nADD ii\nDUP\nMUL ii\nSETV 3\nPOP\nJMP loop\n";
    // Longer runs the machine may run as one: compares deciding branches
    // (on the stack, against an immediate, of a variable against one),
    // `++x` and `--x` of globals and locals, with and without a branch on
    // the new value (and one stored to another variable), the frame set up for a call, a load after a return, a
    // store before one and the bitwise immediates; each branch both taken
    // and not over the passes.
    const char* runs = ".globals 6\n.locals 16\n.function Main\nPUSHI 7\nSTOREL 0\nPUSHI -2\nSTOREL 1\n"
                       "PUSHI 3\nSETV 5\nloop:\n"
                       "LOAD 1\nINC i\nDUP\nSETV 1\nPUSHI 3\nAND\nPUSHI 2\nLT ii\nJZ big\n"
                       "LOAD 2\nPUSHI 5\nOR\nPUSHI 9\nXOR\nSETV 2\nJMP joined\n"
                       "big:\nLOAD 3\nLOAD 1\nGE ii\nJNZ joined\nLOAD 3\nPUSHI 11\nADD ii\nSETV 3\n"
                       "joined:\nLOADL 0\nDEC i\nDUP\nSTOREL 0\nPOP\nLOAD 2\nDEC i\nDUP\nSETV 3\nPOP\n"
                       "LOAD 4\nPUSHI 100\nGT ii\nJNZ skipcall\n"
                       "LOAD 1\nFRAMESUB 1\nSTOREL 0\nCALL.2 sub\nFRAMEADD 1\nLOAD 4\nLOAD 0\nADD ii\nSETV 4\n"
                       "skipcall:\nLOADL 0\nPUSHI 0\nLE ii\nJZ notyet\nPUSHI 7\nSTOREL 0\n"
                       "notyet:\nLOAD 5\nDEC i\nDUP\nSETV 5\nJNZ loop\nPUSHI 3\nSETV 5\n"
                       "LOADL 1\nINC i\nDUP\nSTOREL 1\nJZ reset\nJMP loop\n"
                       "reset:\nPUSHI -2\nSTOREL 1\nJMP loop\n"
                       "sub:\nFRAMEADD 0\nLOADL 0\nPUSHI 3\nMUL ii\nSETV 0\nLOAD 0\nSETV 0\nRET\n";
    // More runs: a variable and an immediate into a value, a local moved
    // to a global (and returned), squares added and taken, results stored
    // on the way out, and calls with a local stepped or moved as argument.
    const char* moreRuns = ".globals 6\n.locals 32\n.function Main\nPUSHI 5\nSTOREL 0\nloop:\n"
                           "LOAD 0\nPUSHI 3\nADD ii\nLOAD 1\nPUSHI 2\nSUB ii\nLOAD 2\nPUSHI 3\nMUL ii\n"
                           "LOADL 0\nPUSHI 4\nADD ii\nLOADL 0\nPUSHI 1\nSUB ii\nLOADL 0\nPUSHI 5\nMUL ii\n"
                           "ADD ii\nADD ii\nADD ii\nADD ii\nADD ii\nSETV 0\n"
                           "LOAD 3\nLOAD 0\nDUP\nMUL ii\nADD ii\nSETV 3\nLOAD 4\nLOAD 1\nDUP\nMUL ii\nSUB ii\nSETV 4\n"
                           "LOADL 0\nINC i\nFRAMESUB 1\nSTOREL 0\nCALL.2 twice\nFRAMEADD 1\n"
                           "LOADL 0\nPUSHI 2\nSUB ii\nFRAMESUB 1\nSTOREL 0\nCALL.2 twice\nFRAMEADD 1\n"
                           "LOADL 0\nPUSHI 7\nADD ii\nFRAMESUB 1\nSTOREL 0\nCALL.2 keep\nFRAMEADD 1\n"
                           "LOADL 0\nDEC i\nFRAMESUB 1\nSTOREL 0\nCALL.2 sum\nFRAMEADD 1\n"
                           "LOADL 0\nSETV 5\nJMP loop\n"
                           "twice:\nLOADL 0\nLOADL 0\nADD ii\nLOAD 1\nADD ii\nSETV 1\nRET\n"
                           "keep:\nLOADL 0\nSETV 2\nRET\n"
                           "sum:\nLOAD 1\nLOADL 0\nSUB ii\nSETV 1\nRET\n";
    // Every integer compare deciding a JZ and a JNZ, in each form the
    // machine may run as one: on the stack, against an immediate, and a
    // global and a local against one; the compared value steps through
    // 0..3 against 1, so each is seen less, equal and greater. Each branch
    // not taken adds to a count of its own.
    static const std::string compares = [] {
        std::string code = ".globals 56\n.locals 16\n.function Main\nPUSHI 1\nSETV 2\nloop:\nLOAD 0\nINC i\nSETV 0\n"
                           "LOAD 0\nPUSHI 3\nAND\nDUP\nSETV 1\nSTOREL 0\n";
        const char* const forms[] = {"LOAD 1\nLOAD 2\n", "LOAD 1\nNOP\nPUSHI 1\n", "LOAD 1\nPUSHI 1\n",
                                     "LOADL 0\nPUSHI 1\n"};
        int label = 0;
        for (const char* op : {"LT", "LE", "EQ", "NE", "GE", "GT"}) {
            for (const char* branch : {"JZ", "JNZ"}) {
                for (int form = 0; form < 4; ++form) {
                    const std::string skip = "s" + std::to_string(label++);
                    const std::string counter = std::to_string(8 + label - 1);
                    code += std::string(forms[form]) + op + " ii\n" + branch + " " + skip + "\nLOAD " + counter +
                            "\nINC i\nSETV " + counter + "\n" + skip + ":\n";
                }
            }
        }
        return code + "JMP loop\n";
    }();
    // The same forms once each, the run then spinning on NOPs till the cap:
    // what the compare left above the top stays there to be read.
    struct Spin {
        std::string name;
        std::string code;
    };
    static const std::vector<Spin> spins = [] {
        std::vector<Spin> programs;
        const char* const forms[][2] = {{"on the stack", "LOAD 1\nLOAD 2\n"},
                                        {"against an immediate", "LOAD 1\nNOP\nPUSHI 1\n"},
                                        {"of a global against an immediate", "LOAD 1\nPUSHI 1\n"},
                                        {"of a local against an immediate", "LOADL 0\nPUSHI 1\n"}};
        for (const char* op : {"LT", "LE", "EQ", "NE", "GE", "GT"})
            for (const auto& form : forms)
                programs.push_back({std::string(op) + " " + form[0] + ", then spinning",
                                    std::string(".globals 3\n.locals 4\n.function Main\nPUSHI 1\nSETV 2\nPUSHI 2\n"
                                                "SETV 1\nPUSHI 1\nSTOREL 0\n") +
                                        form[1] + op + " ii\nJNZ spin\nspin:\nNOP\nJMP spin\n"});
        return programs;
    }();
    // A jump into the middle of an instruction (the operand bytes of PUSHI.3
    // 0 read as three NOPs).
    const char* misaligned = ".globals 1\n.function Main\nPUSHI.3 0\nNOP\nLOAD 0\nINC i\nSETV 0\nJMP.1 -8\n";
    std::vector<Case> cases = {
        {"loop, cap of one", loop, 1, true},
        {"loop, cap inside a pass", loop, 6, true},
        {"loop, cap on the backward jump", loop, 8, true},
        {"loop, long run", loop, 1001, true},
        {"calls, cap on the call", calls, 1, true},
        {"calls, cap inside the callee", calls, 4, true},
        {"calls, cap on the return", calls, 6, true},
        {"calls, cap after the return", calls, 7, true},
        {"straight code, cap one short of the end", straight, 6, true},
        {"straight code, the end exactly at the cap", straight, 7, false},
        // Caps far beyond the image: the run goes on in long strides and
        // still stops on the very step.
        {"loop, cap far past the image", loop, 40001, true},
        {"calls, cap far past the image on the call", calls, 30001, true},
        {"calls, cap far past the image on the return", calls, 30006, true},
        {"recursion, cap far past the image", recursion, 25013, true},
        {"recursion, cap inside a frame", recursion, 17, true},
        {"pairs, one pass", pairs, 81, true},
        {"pairs, cap far past the image", pairs, 20011, true},
        {"runs, one pass", runs, 60, true},
        {"runs, cap far past the image", runs, 30007, true},
        {"runs, cap far past the image on a fused branch", runs, 30033, true},
        {"more runs, one pass", moreRuns, 90, true},
        {"more runs, cap far past the image", moreRuns, 30011, true},
        {"more runs, cap far past the image in a call", moreRuns, 30052, true},
        {"misaligned entry, cap far past the image", misaligned, 20003, true},
        {"compares, four passes", compares.c_str(), 1690, true},
        {"compares, cap far past the image", compares.c_str(), 40009, true},
    };
    for (const Spin& spin : spins) cases.push_back({spin.name.c_str(), spin.code.c_str(), 20001, true});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Program run(c.code);
        Program stepped(c.code);
        ASSERT_TRUE(run.loaded && stepped.loaded);
        run.process.SetStepCap(c.cap);
        C_Thread* runner = Start(run, u"Main", C_Thread::kRunUntilBlocked);
        C_Thread* stepper = Start(stepped, u"Main", C_Thread::kRunOneStep);
        testsupport::TraceCapture trace;
        const int32_t state = runner->RunUntilPause();
        EXPECT_EQ(trace.Contains("ran " + std::to_string(c.cap) + " steps without pausing"), c.breaks);
        EXPECT_EQ(state, c.breaks ? C_Thread::kRunning : C_Thread::kEnded);
        for (uint32_t i = 0; i < c.cap; ++i) stepper->RunUntilPause();
        EXPECT_EQ(runner->GetCodeOffset(), stepper->GetCodeOffset());
        EXPECT_EQ(runner->GetInstructionOffset(), stepper->GetInstructionOffset());
        EXPECT_EQ(runner->GetStackDepth(), stepper->GetStackDepth());
        for (uint32_t g = 0; g < run.process.GetGlobalCount(); ++g)
            EXPECT_EQ(run.process.GetGlobalInt(g), stepped.process.GetGlobalInt(g)) << "global " << g;
        EXPECT_EQ(runner->GetFrameIndex(), stepper->GetFrameIndex());
        // The slots just above the top too: what was pushed and popped there
        // reads as single steps left it (return addresses as offsets into
        // each program's own image).
        const auto relative = [](Program& p, Slot slot) {
            const auto image = reinterpret_cast<uintptr_t>(p.Bytes());
            return slot >= image && slot <= image + p.assembly.image.size() ? slot - image : slot;
        };
        const int32_t slots = static_cast<int32_t>(run.process.GetStackSlots());
        for (int32_t i = 0; i < std::min(slots, runner->GetStackDepth() + 4); ++i)
            EXPECT_EQ(relative(run, runner->GetStackSlot(i)), relative(stepped, stepper->GetStackSlot(i)))
                << "stack slot " << i;
    }
}

// Damaged code ends the thread with the same trace line (fault and offset)
// in a run as in single steps, however far the run had got.
TEST(ThreadTest, DamagedCodeFaultsInARunWhereSingleStepsDo) {
    struct Case {
        const char* name;
        const char* code;
        const char* fault;
    };
    const Case kCases[] = {
        {"jump before the image", ".function Main\nPUSHI 1\nJNZ.3 -100000\nEND\n", "outside the image"},
        {"jump past the image", ".function Main\nloop:\nPUSHI 1\nJZ loop\nJMP.3 100000\n", "outside the image"},
        {"load of no variable", ".globals 1\n.function Main\nLOAD 0\nPOP\nLOAD 1000000\nEND\n", "names no global"},
        {"load of no variable in a pair", ".globals 1\n.function Main\nloop:\nLOAD 0\nPOP\nLOAD 0\nLOAD 1000000\nJMP loop\n",
         "names no global"},
        {"stack overflow in a pair", ".globals 1\n.function Main\nloop:\nLOAD 0\nLOAD 0\nJMP loop\n", "stack overflow"},
        {"store of no variable in a pair", ".globals 1\n.function Main\nloop:\nPUSHI 2\nDUP\nSETV 70000\nJMP loop\n",
         "names no global"},
        {"store of no local", ".globals 1\n.locals 2\n.function Main\nPUSHI 1\nSTOREL 5\nEND\n", "names no global"},
        {"stack overflow in a loop", ".function Main\nloop:\nPUSHI 1\nJMP loop\n", "stack overflow"},
        {"underflow", ".function Main\nPUSHI 1\nADD ii\nEND\n", "stack underflow"},
        {"return to no code", ".function Main\nPUSHI 77\nRET\n", "RET to an address outside"},
        {"stack overflow before a compare and branch",
         ".globals 1\n.function Main\nloop:\nPUSHI 1\nLOAD 0\nPUSHI 1\nLT ii\nJZ loop\nJMP loop\n", "stack overflow"},
        {"underflow in a compare and branch", ".function Main\nPUSHI 1\nLT ii\nJZ out\nout:\nEND\n",
         "stack underflow"},
        {"step of no variable", ".globals 1\n.function Main\nloop:\nLOAD 70000\nDEC i\nDUP\nSETV 70000\nJNZ loop\nEND\n",
         "names no global"},
        {"frame for a call of no local", ".globals 1\n.locals 2\n.function Main\nPUSHI 1\nFRAMESUB 9\nSTOREL 0\n"
         "CALL.2 f\nEND\nf:\nRET\n", "names no global"},
        {"return to no code after a store", ".globals 1\n.function Main\nPUSHI 77\nPUSHI 1\nSETV 0\nRET\n",
         "RET to an address outside"},
        {"return to no code after a sum", ".globals 1\n.function Main\nPUSHI 77\nPUSHI 1\nPUSHI 2\nADD ii\nSETV 0\nRET\n",
         "RET to an address outside"},
        {"return to no code after a move", ".globals 1\n.locals 2\n.function Main\nPUSHI 77\nLOADL 0\nSETV 0\nRET\n",
         "RET to an address outside"},
        {"call with an argument in no local", ".globals 1\n.locals 2\n.function Main\nLOADL 0\nDEC i\nFRAMESUB 9\n"
         "STOREL 0\nCALL.2 f\nEND\nf:\nRET\n", "names no global"},
        {"square of no variable", ".globals 1\n.function Main\nLOAD 0\nLOAD 900\nDUP\nMUL ii\nADD ii\nSETV 0\nEND\n",
         "names no global"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Program run(c.code);
        Program stepped(c.code);
        ASSERT_TRUE(run.loaded && stepped.loaded);
        C_Thread* runner = Start(run, u"Main", C_Thread::kRunUntilBlocked);
        C_Thread* stepper = Start(stepped, u"Main", C_Thread::kRunOneStep);
        std::string runTrace;
        {
            testsupport::TraceCapture trace;
            EXPECT_EQ(runner->RunUntilPause(), C_Thread::kEnded);
            for (const std::string& line : trace.Lines()) runTrace += line;
        }
        std::string stepTrace;
        {
            testsupport::TraceCapture trace;
            for (int i = 0; i < 100000 && stepper->GetState() != C_Thread::kEnded; ++i) stepper->RunUntilPause();
            for (const std::string& line : trace.Lines()) stepTrace += line;
        }
        EXPECT_TRUE(runner->IsFaulted());
        EXPECT_NE(runTrace.find(c.fault), std::string::npos) << runTrace;
        // The same fault at the same offset (thread ids differ).
        const auto fault = [](const std::string& text) { return text.substr(std::min(text.size(), text.find("ended:"))); };
        EXPECT_EQ(fault(runTrace), fault(stepTrace));
    }
}

TEST(ThreadTest, RestartFlagKeepsTheNewFunctionsStackTop) {
    Program program(".globals 1\n.function Main\nPUSHI 5\nPUSHI 6\nNATIVE0 3\nPUSHI 1\nEND\n"
                    ".function Other\nPUSHI 42\nSETV 0\nEND\n");
    C_Thread* thread = Start(program, u"Main", C_Thread::kRunUntilBlocked);
    // The native's start made the thread Ready: the run pauses there.
    EXPECT_EQ(thread->RunUntilPause(), C_Thread::kReady);
    EXPECT_EQ(thread->GetStackDepth(), 0);
    EXPECT_FALSE(thread->IsRestartPending());
    EXPECT_EQ(thread->RunUntilPause(), C_Thread::kEnded);
    EXPECT_EQ(program.process.GetGlobalInt(0), 42);
}

TEST(ThreadTest, NativeLeavingABadStackTopEndsTheThread) {
    class BadNative : public bvm::C_Process {
        void CallNative(C_Thread* thread, Slot* top, int32_t, uint32_t id) override {
            if (id == 0) thread->NativeReturn(top, 3);          // pops more than there is
            else thread->NativeReturnValue(top, 0, 1);          // no room above the top
        }
    };
    for (const char* code : {"PUSHI 1\nNATIVE0 0\nEND", "PUSHI 1\nPUSHI 2\nPUSHI 3\nNATIVE0 1\nEND"}) {
        SCOPED_TRACE(code);
        AssembledProgram<BadNative> program(std::string(".stack 4\n.function Main\n") + code + "\n");
        C_Thread* thread = program.process.CreateThread(u"Main");
        thread->SetRunMode(C_Thread::kRunUntilBlocked);
        testsupport::TraceCapture trace;
        EXPECT_EQ(thread->RunUntilPause(), C_Thread::kEnded);
        EXPECT_TRUE(thread->IsFaulted());
        EXPECT_TRUE(trace.Contains("left the stack top outside the stack"));
    }
}

TEST(ThreadTest, NativeStringArguments) {
    Program program(".function Main\nPUSHS \"名前\"\nNATIVE0 5\nPUSHI 7\nNATIVE0 5\nEND\n");
    C_Thread* thread = Start(program, u"Main", C_Thread::kRunOneStep);
    thread->RunUntilPause();
    thread->RunUntilPause();
    EXPECT_EQ(program.process.lastText, u"名前");
    testsupport::TraceCapture trace;
    thread->RunUntilPause();
    thread->RunUntilPause();
    EXPECT_EQ(program.process.lastText, u"(none)");
    EXPECT_TRUE(trace.Contains("passed a native something that is no string"));
}

TEST(ThreadTest, SignalStepsEachRunningWaiterOnceAndDefersRemovals) {
    // First's next step is a native that asks to remove the third waiter;
    // the others are plain code, one byte per instruction.
    Program program(R"(
.globals 3
.function First
    PUSHI 3
    NATIVE0 4
    PUSHI 0
    LOAD 0
    INC i
    STORE ii
    END
.function Counter 1
    LOAD.0 0
    LOAD 0
    POP
    POP
    SYS BREAK
    END
)");
    bvm::C_SyncObjectBase object;
    program.process.waitObject = &object;
    C_Thread* first = Start(program, u"First", C_Thread::kRunUntilBlocked);
    C_Thread* second = Start(program, u"Counter", C_Thread::kRunUntilBlocked);
    C_Thread* third = Start(program, u"Counter", C_Thread::kRunUntilBlocked);
    C_Thread* idle = Start(program, u"Counter", C_Thread::kRunUntilBlocked);
    program.process.threadsById = {first, second, third, idle};
    for (C_Thread* t : {first, second, third}) t->SetState(C_Thread::kRunning);
    // The first step of First pushes 3 (its id is not third's yet).
    first->Step();
    first->GetStackBase()[1] = static_cast<uint32_t>(third->GetId());
    for (C_Thread* t : {first, second, third, idle}) {
        t->SetBreak(true);
        EXPECT_EQ(object.AddWaiter(t), t);
    }
    EXPECT_EQ(object.AddWaiter(second), second);
    EXPECT_EQ(object.WaiterCount(), 4);

    const uint32_t secondAt = second->GetCodeOffset();
    const uint32_t thirdAt = third->GetCodeOffset();
    const uint32_t idleAt = idle->GetCodeOffset();
    object.Signal();
    // First ran its native (which asked for third's removal); second and
    // third were each stepped once, idle (Ready) not at all; break flags are
    // clear; third left the list only after the walk.
    EXPECT_EQ(program.process.calls.size(), 1u);
    EXPECT_EQ(second->GetCodeOffset(), secondAt + 1);
    EXPECT_EQ(third->GetCodeOffset(), thirdAt + 1);
    EXPECT_EQ(idle->GetCodeOffset(), idleAt);
    for (C_Thread* t : {first, second, third, idle}) EXPECT_FALSE(t->IsBreakSet());
    EXPECT_EQ(object.WaiterCount(), 3);
    EXPECT_FALSE(object.IsSignalling());

    // Outside a signal a removal is at once; a destroyed waiter leaves too.
    object.RemoveWaiter(second);
    EXPECT_EQ(object.WaiterCount(), 2);
    idle->SetWaitedObject(&object);
    program.process.RemoveThread(idle);
    EXPECT_EQ(object.WaiterCount(), 1);
}

TEST(ThreadTest, CriticalSectionReleaseByItsOwnerSignals) {
    Program program(".function Main\nNOP\nNOP\nEND\n");
    bvm::C_CriticalSection section;
    C_Thread* owner = Start(program, u"Main", C_Thread::kRunUntilBlocked);
    C_Thread* waiter = Start(program, u"Main", C_Thread::kRunUntilBlocked);
    waiter->SetState(C_Thread::kRunning);
    section.SetOwner(owner);
    section.AddWaiter(waiter);
    const uint32_t at = waiter->GetCodeOffset();
    section.RemoveWaiter(waiter);  // not the owner: only leaves the list
    EXPECT_EQ(section.WaiterCount(), 0);
    section.AddWaiter(waiter);
    section.Release(owner);
    EXPECT_EQ(section.GetOwner(), nullptr);
    EXPECT_EQ(waiter->GetCodeOffset(), at + 1);
    // A destroyed object lets its waiters go.
    {
        bvm::C_SyncObjectBase object;
        object.AddWaiter(waiter);
        waiter->SetWaitedObject(&object);
    }
    EXPECT_EQ(waiter->GetWaitedObject(), nullptr);
}

TEST(ThreadTest, MissionShapedScriptRunsFrameByFrame) {
    // One run per frame in mode 3: a wait that passes, a native that blocks
    // for two frames, a break, then the end.
    Program program(R"(
.globals 2
.function Main
    PUSHI 3
    SYS WAIT
    PUSHI 20
    PUSHI 22
    NATIVE0 1
    SETV 0
    SYS BREAK
    PUSHI 7
    SETV 1
    END
)");
    program.process.blockRuns = 2;
    C_Thread* thread = Start(program, u"Main", C_Thread::kRunUntilBlocked);
    const struct {
        int32_t state;
        int32_t global0;
        int32_t global1;
        size_t calls;
    } kFrames[] = {
        {C_Thread::kRunning, 0, 0, 1},
        {C_Thread::kRunning, 0, 0, 2},
        {C_Thread::kRunning, 42, 0, 3},
        {C_Thread::kEnded, 42, 7, 3},
    };
    for (size_t frame = 0; frame < std::size(kFrames); ++frame) {
        SCOPED_TRACE(frame);
        EXPECT_EQ(thread->RunUntilPause(), kFrames[frame].state);
        EXPECT_EQ(program.process.GetGlobalInt(0), kFrames[frame].global0);
        EXPECT_EQ(program.process.GetGlobalInt(1), kFrames[frame].global1);
        EXPECT_EQ(program.process.calls.size(), kFrames[frame].calls);
    }
    EXPECT_EQ(thread->GetWaitCounter(), 2);
}

}  // namespace bvm_thread_test
