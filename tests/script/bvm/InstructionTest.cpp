// Every operation and operand mode on assembled fragments: the stack and the
// variables after the fragment has run to its END; services and their stack
// effects; faults that end a thread and the arithmetic faults that do not.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "script/bvm/Instruction.h"
#include "tests/script/bvm/AssembledProgram.h"
#include "tests/support/TestSupport.h"

using bvm::C_Thread;
using bvmtest::AssembledProgram;
using bvmtest::FloatBits;

namespace {

constexpr uint32_t I(int32_t v) { return static_cast<uint32_t>(v); }
// Comparing bits instead of floats keeps 0.0 and -0.0 apart.
uint32_t F(float v) { return FloatBits(v); }

// Globals 260 (so one-byte indices above 127 name globals), locals 8: the
// frame index starts at 7.
std::string Program(const std::string& code) {
    // The fault test depends on two of these values: its trace lines name the module "ops", and
    // its overflow case expects 16 slots. The END added after the fragment gives a label on the
    // fragment's last line an instruction to land on.
    return ".module \"ops\"\n.globals 260\n.stack 16\n.locals 8\n.function Main\n" + code + "\nEND\n";
}

// Runs Main to its end (or its fault) in run mode 3.
C_Thread* RunMain(AssembledProgram<>& program) {
    // Returns null when the thread can't be created. Otherwise the process keeps the thread in its
    // list, so callers use the pointer only while the program is in scope.
    C_Thread* thread = program.process.CreateThread(u"Main");
    if (!thread) return nullptr;
    thread->SetRunMode(C_Thread::kRunUntilBlocked);
    // Each turn resumes the thread after a pause. The limit of 20 stops a fragment that stays
    // blocked from hanging the test; the caller then finds a state other than kEnded.
    for (int i = 0; i < 20 && thread->RunUntilPause() != C_Thread::kEnded; ++i) {
    }
    return thread;
}

std::vector<uint32_t> StackOf(const C_Thread& thread) {
    std::vector<uint32_t> values;
    // Slots are numbered from 1 at the bottom up to the depth at the top, so the vector lists
    // values in the order they were pushed. The cast keeps the low 32 bits of a slot, which is
    // enough for numbers but not for string references.
    for (int32_t i = 1; i <= thread.GetStackDepth(); ++i) values.push_back(static_cast<uint32_t>(thread.GetStackSlot(i)));
    return values;
}

struct OpCase {
    const char* name;
    const char* code;
    std::vector<uint32_t> stack;
    // Maps a global's index to its expected raw bits. Globals not listed are not checked, so a row
    // that writes an extra one would still pass.
    std::map<uint32_t, uint32_t> globals = {};
};

// LADDR, LOADL and STOREL add their operand to the frame index, and the sum is an ordinary
// variable index. With the frame index at 7, STOREL 0 writes variable 7, which is a global here
// because there are 260 of them; FRAMESUB 3 moves the index to 4, and LOADL 3 reaches 7 again.
// STORE pops the value and the variable's index, converts the value to the variable's type, and
// pushes the value back unconverted, so 2.9 stays on the stack while global 0 becomes 2.
TEST(InstructionTest, EveryOperationAndOperandMode) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    (void)nan;
    // Rows with .byte spell out the encoding so that the machine is tested without the assembler's
    // choice of mode: 0x95, 0x2C, 0xFE is PUSHI in mode 2 with 0xFE2C, which is -468. Shift counts
    // keep five bits, so 33 shifts by 1 and -16 becomes -8. Comparisons give 1.0 instead of 1 as
    // soon as one side is a float, but LAND, LOR and LNOT give an int for float operands too. SYS
    // 110 runs service 46, since 110 - 64 = 46.
    const std::vector<OpCase> kCases = {
        {"PUSHI mode 0 is 0", "PUSHI.0", {0}},
        {"PUSHI mode 1 sign-extends", ".byte 0x55, 0xFB", {I(-5)}},
        {"PUSHI mode 2 sign-extends", ".byte 0x95, 0x2C, 0xFE", {I(-468)}},
        {"PUSHI mode 3", "PUSHI.3 0x12345678", {0x12345678}},
        {"LOAD mode 1 zero-extends", "PUSHI 9\nSETV.2 200\n.byte 0x54, 0xC8", {9}, {{200, 9}}},
        {"LOAD mode 2 zero-extends", "PUSHI 3\nSETV 255\n.byte 0x94, 0xFF, 0x00", {3}, {{255, 3}}},
        {"NOP skips its operand bytes", ".byte 0xC0, 0x30, 0x30, 0x30, 0x30\nPUSHI 4", {4}},
        {"POP", "PUSHI 1\nPUSHI 2\nPOP", {1}},
        {"ADD ii wraps", "PUSHI 0x7FFFFFFF\nPUSH1\nADD ii", {0x80000000u}},
        {"ADD if", "PUSHI 2\nPUSHF 0.5\nADD if", {F(2.5f)}},
        {"ADD fi", "PUSHF 0.5\nPUSHI 2\nADD fi", {F(2.5f)}},
        {"ADD ignores the mode bits of its type byte", "PUSHI 1\nPUSHI 2\n.byte 0xC4, 0x00", {3}},
        {"SUB ff", "PUSHF 1.5\nPUSHF 4\nSUB ff", {F(-2.5f)}},
        {"MUL ii", "PUSHI -6\nPUSHI 7\nMUL ii", {I(-42)}},
        {"DIV ii truncates toward zero", "PUSHI 7\nPUSHI -2\nDIV ii", {I(-3)}},
        {"DIV ff by zero", "PUSHF 1\nPUSHF 0\nDIV ff", {F(std::numeric_limits<float>::infinity())}},
        {"DIV ii of INT_MIN by -1 wraps", "PUSHI 0x80000000\nPUSHI -1\nDIV ii", {0x80000000u}},
        {"DIV ii by -1 negates", "PUSHI 7\nPUSHI -1\nDIV ii", {I(-7)}},
        {"MOD of INT_MIN by -1", "PUSHI 0x80000000\nPUSHI -1\nMOD", {0}},
        {"MOD takes the sign of N", "PUSHI 7\nPUSHI -2\nMOD", {1}},
        {"MOD of a negative N", "PUSHI -7\nPUSHI 2\nMOD", {I(-1)}},
        {"NEG i", "PUSHI 5\nNEG i", {I(-5)}},
        {"NEG f flips the sign bit", "PUSHF 0\nNEG f", {0x80000000u}},
        {"INC i", "PUSHI -1\nINC i", {0}},
        {"INC f", "PUSHF 1.5\nINC f", {F(2.5f)}},
        {"DEC i", "PUSHI 0\nDEC i", {I(-1)}},
        {"DEC f", "PUSHF 0.5\nDEC f", {F(-0.5f)}},
        {"SHR is arithmetic", "PUSHI -16\nPUSHI 2\nSHR", {I(-4)}},
        {"SHR masks its count to 31", "PUSHI -16\nPUSHI 33\nSHR", {I(-8)}},
        {"SHL masks its count to 31", "PUSHI 1\nPUSHI 33\nSHL", {2}},
        {"SHR by 17", "PUSHI -16\nPUSHI 17\nSHR", {I(-1)}},
        {"SHL by 17", "PUSHI 1\nPUSHI 17\nSHL", {0x20000u}},
        {"AND", "PUSHI 12\nPUSHI 10\nAND", {8}},
        {"OR", "PUSHI 12\nPUSHI 10\nOR", {14}},
        {"XOR", "PUSHI 12\nPUSHI 10\nXOR", {6}},
        {"NOT", "PUSHI 0\nNOT", {0xFFFFFFFFu}},
        {"FTOI truncates a negative float", "PUSHF -2.7\nFTOI", {I(-2)}},
        {"FTOI truncates a positive float", "PUSHF 2.9\nFTOI", {2}},
        {"ITOF", "PUSHI -3\nITOF", {F(-3.0f)}},
        {"LT ii gives an int", "PUSHI 1\nPUSHI 2\nLT ii", {1}},
        {"GT ii gives an int", "PUSHI 1\nPUSHI 2\nGT ii", {0}},
        {"LE ii on equals", "PUSHI 2\nPUSHI 2\nLE ii", {1}},
        {"EQ ii", "PUSHI -2\nPUSHI -2\nEQ ii", {1}},
        {"GE fi gives a float", "PUSHF 2.5\nPUSHI 2\nGE fi", {F(1.0f)}},
        {"LT if gives a float", "PUSHI 1\nPUSHF 2\nLT if", {F(1.0f)}},
        {"LT with NaN is 0.0", "PUSHF nan\nPUSHF 1\nLT ff", {F(0.0f)}},
        {"EQ with NaN is 0.0", "PUSHF nan\nPUSHF nan\nEQ ff", {F(0.0f)}},
        {"NE with NaN is 1.0", "PUSHF nan\nPUSHF 1\nNE ff", {F(1.0f)}},
        {"LAND of NaN and int 1", "PUSHF nan\nPUSH1\nLAND fi", {1}},
        {"LAND of 0.0 and 1", "PUSHF 0\nPUSH1\nLAND fi", {0}},
        {"LOR of two int zeros", "PUSHI 0\nPUSHI 0\nLOR ii", {0}},
        {"LOR with a float right", "PUSHI 0\nPUSHF 0.25\nLOR if", {1}},
        {"LNOT of NaN", "PUSHF nan\nLNOT f", {0}},
        {"LNOT of -0.0 as a float", "PUSHI 0x80000000\nLNOT f", {1}},
        {"LNOT of -0.0 bits as an int", "PUSHI 0x80000000\nLNOT i", {0}},
        {"STORE into an int variable truncates and leaves the value",
         "PUSHI 0\nPUSHF 2.9\nSTORE if",
         {F(2.9f)},
         {{0, 2}}},
        {"STORE into a float variable converts and leaves the int", "PUSHI 1\nPUSHI 3\nSTORE fi", {3}, {{1, F(3.0f)}}},
        {"SETV pops", "PUSHI 4\nSETV 2", {}, {{2, 4}}},
        {"STOREI pops both", "PUSHI 3\nPUSHI 9\nSTOREI", {}, {{3, 9}}},
        {"LADDR counts from the frame index", "LADDR 0\nLADDR -1", {7, 6}},
        {"STOREL and LOADL follow FRAMESUB", "PUSHI 5\nSTOREL 0\nFRAMESUB 3\nLOADL 3", {5}, {{7, 5}}},
        {"FRAMEADD", "FRAMEADD 2\nLADDR 0", {9}},
        {"JZ on 0 jumps", "PUSHI 0\nJZ skip\nPUSHI 1\nskip:\nPUSHI 2", {2}},
        {"JZ on float -0.0 falls through", "PUSHI 0x80000000\nJZ skip\nPUSHI 1\nskip:\nPUSHI 2", {1, 2}},
        {"JNZ jumps on non-zero", "PUSHI 3\nJNZ skip\nPUSHI 1\nskip:\nPUSHI 2", {2}},
        {"JNEQ pops two and jumps", "PUSHI 1\nPUSHI 2\nJNEQ skip\nPUSHI 7\nskip:\nPUSHI 8", {8}},
        {"JEQ pops two and falls through", "PUSHI 1\nPUSHI 2\nJEQ skip\nPUSHI 7\nskip:\nPUSHI 8", {7, 8}},
        {"JMP in mode 1 forward and backward",
         "JMP.1 fwd\nback:\nPUSHI 3\nJMP.1 done\nfwd:\nJMP.1 back\ndone:",
         {3}},
        {"CALL pushes its return and RET comes back",
         "CALL.2 sub\nPUSHI 1\nJMP over\nsub:\nPUSHI 7\nSETV 0\nRET\nover:",
         {1},
         {{0, 7}}},
        {"PUSH1", "PUSH1", {1}},
        {"PRINTV pops its value", "PUSHI 1\nPUSHF 2\nPRINTV f\nPRINTV i", {}},
        {"SYS number above 63 is taken modulo 64", "SYS 110", {0}},
    };
    for (const OpCase& c : kCases) {
        SCOPED_TRACE(c.name);
        // A new program for each row keeps globals and stack values of one row out of the next.
        AssembledProgram<> program(Program(c.code));
        ASSERT_TRUE(program.loaded);
        C_Thread* thread = RunMain(program);
        ASSERT_NE(thread, nullptr);
        EXPECT_EQ(thread->GetState(), C_Thread::kEnded);
        // A faulted thread is also in state kEnded, so the state alone would not show that the
        // fragment ran through.
        EXPECT_FALSE(thread->IsFaulted());
        EXPECT_EQ(StackOf(*thread), c.stack);
        for (const auto& [index, value] : c.globals)
            EXPECT_EQ(static_cast<uint32_t>(program.process.GetGlobalInt(index)), value) << "global " << index;
    }
}

TEST(InstructionTest, GlobalsThenLocalsByIndex) {
    // With G = 3, index 2 is the third global and index 3 local slot 0.
    AssembledProgram<> program(
        ".globals 3\n.locals 2\n.function Main\nPUSHI 11\nSETV 2\nPUSHI 12\nSETV 3\nLOAD 3\nLOAD 2\nEND\n");
    ASSERT_TRUE(program.loaded);
    C_Thread* thread = RunMain(program);
    // LOAD 3 runs before LOAD 2, so the local's 12 lies below the global's 11.
    EXPECT_EQ(StackOf(*thread), (std::vector<uint32_t>{12, 11}));
    EXPECT_EQ(program.process.GetGlobalInt(2), 11);
    uint32_t local0 = 0;
    // Locals belong to the thread and globals to the process, so this value is read through the
    // thread, by the same index 3 that the bytecode uses.
    ASSERT_TRUE(thread->ReadVariable(3, &local0));
    EXPECT_EQ(local0, 12u);
}

TEST(InstructionTest, StringReferences) {
    AssembledProgram<> program(Program(
        "PUSHS \"abc\"\n"
        "DUP\n"));
    ASSERT_TRUE(program.loaded);
    C_Thread* thread = RunMain(program);
    ASSERT_EQ(thread->GetStackDepth(), 2);
    // A string reference fills the whole 64-bit slot, so it is kept as a Slot and not narrowed as
    // StackOf would do.
    const bvm::Slot reference = thread->GetStackSlot(1);
    EXPECT_EQ(std::u16string(thread->GetStringArgument(reference)), u"abc");
    // DUP copies the low half only; the fresh slot's high half stays 0.
    EXPECT_EQ(thread->GetStackSlot(2), reference & 0xFFFFFFFFu);

    // An offset with bit 0 set addresses the unit one byte earlier.
    const uint32_t offset = program.assembly.PoolOffset(u"abc");
    // The offset found in the first program also holds here, because "abc" is again the only
    // literal pushed. The plain push and the odd offset must give the same full reference.
    AssembledProgram<> odd(Program("PUSHS \"abc\"\nPUSHS " + std::to_string(offset + 1)));
    C_Thread* second = RunMain(odd);
    ASSERT_EQ(second->GetStackDepth(), 2);
    EXPECT_EQ(second->GetStackSlot(1), second->GetStackSlot(2));
}

struct StringCase {
    const char* name;
    const char* code;
    int32_t compare;  // STRCMP result of the two texts the code pushed
};

// STRCMP replaces two references with one number, so a stack of exactly one value also checks the
// helpers: SYS NULL turns one slot into a null reference, and SYS EMPTY_STRING turns two into an
// empty text. The 0xFFFF row tells unsigned from signed comparison: read as signed, that unit
// would be -1 and smaller than "a".
TEST(InstructionTest, StringServices) {
    const StringCase kCases[] = {
        {"equal texts", "PUSHS \"ab\"\nPUSHS \"ab\"", 0},
        {"a prefix is smaller", "PUSHS \"ab\"\nPUSHS \"abc\"", -1},
        {"the longer is larger", "PUSHS \"abc\"\nPUSHS \"ab\"", 1},
        {"units compare unsigned", "PUSHS \"\\uFFFF\"\nPUSHS \"a\"", 1},
        {"two null references", "PUSHI 0\nSYS NULL\nPUSHI 0\nSYS NULL", 0},
        {"null against empty", "PUSHI 0\nSYS NULL\nPUSHI 0\nPUSHI 0\nSYS EMPTY_STRING", 0},
        {"null against text", "PUSHI 0\nSYS NULL\nPUSHS \"a\"", -1},
    };
    for (const StringCase& c : kCases) {
        SCOPED_TRACE(c.name);
        AssembledProgram<> program(Program(std::string(c.code) + "\nSYS STRCMP"));
        C_Thread* thread = RunMain(program);
        EXPECT_FALSE(thread->IsFaulted());
        EXPECT_EQ(StackOf(*thread), std::vector<uint32_t>{I(c.compare)});
    }

    // STRCAT joins (a null counts as empty) into the thread's list; STRFREE
    // and END empty it, and nothing leaks under the sanitizers.
    AssembledProgram<> program(Program(
        "PUSHS \"日本\"\nPUSHS \"語\"\nSYS STRCAT\n"
        "PUSHI 0\nSYS NULL\nSYS STRCAT\n"
        "SYS BREAK\n"
        "SYS STRFREE\n"
        "PUSHS \"x\"\nPUSHS \"y\"\nSYS STRCAT\nSYS BREAK"));
    // RunMain would run on through the BREAKs, so the thread is created here and each
    // RunUntilPause call stops at the next one.
    C_Thread* thread = program.process.CreateThread(u"Main");
    thread->SetRunMode(C_Thread::kRunUntilBlocked);
    thread->RunUntilPause();
    ASSERT_EQ(thread->GetStackDepth(), 1);
    EXPECT_EQ(std::u16string(thread->GetStringArgument(thread->GetStackSlot(1))), u"日本語");
    // Both joins are still held: the first result, and the second one made by adding the null to
    // it. Only the second is on the stack.
    EXPECT_EQ(thread->GetStringCount(), 2u);
    thread->RunUntilPause();
    // STRFREE dropped the two earlier strings, and the one counted here is the new "xy".
    EXPECT_EQ(thread->GetStringCount(), 1u);
    // Slot 1 still holds the reference to the freed text, so only slot 2 may be turned into a
    // string now.
    EXPECT_EQ(std::u16string(thread->GetStringArgument(thread->GetStackSlot(2))), u"xy");
    thread->RunUntilPause();
    EXPECT_EQ(thread->GetState(), C_Thread::kEnded);
    EXPECT_EQ(thread->GetStringCount(), 0u);
}

// These services are checked for their stack effect alone. A row that consumes 3 and returns a
// result, such as service 20, must turn 5, 6, 7, 8 into 5, 0; one that consumes nothing must leave
// all four values.
TEST(InstructionTest, PlaceholderServicesOnlyPopAndPush) {
    // {service, slots consumed, returns int 0}.
    struct Effect {
        int service;
        int consume;
        bool result;
    };
    std::vector<Effect> effects;
    for (int s : {10, 27, 29}) effects.push_back({s, 2, true});
    for (int s : {14, 15, 25, 40, 47, 49, 55, 56}) effects.push_back({s, 1, true});
    effects.push_back({20, 3, true});
    for (int s : {1, 2, 17, 18, 48, 52, 53, 54}) effects.push_back({s, 2, false});
    for (int s : {11, 12, 13, 16, 26, 41, 42, 43, 44, 45}) effects.push_back({s, 1, false});
    for (int s : {19, 28, 30, 32}) effects.push_back({s, 3, false});
    for (int s : {3, 4, 5, 6, 7, 8, 9, 21, 22, 23, 24, 33, 34, 50, 51, 58, 59, 63}) effects.push_back({s, 0, false});
    for (const Effect& e : effects) {
        SCOPED_TRACE(e.service);
        // Four values are pushed because the largest effect takes three, so no row can underflow
        // and the value 5 at the bottom shows that nothing more was popped.
        AssembledProgram<> program(Program("PUSHI 5\nPUSHI 6\nPUSHI 7\nPUSHI 8\nSYS " + std::to_string(e.service)));
        C_Thread* thread = RunMain(program);
        std::vector<uint32_t> want = {5, 6, 7, 8};
        // The top of the stack is the end of the vector, so shortening it drops the values that
        // the service pops first.
        want.resize(want.size() - static_cast<size_t>(e.consume));
        if (e.result) want.push_back(0);
        EXPECT_FALSE(thread->IsFaulted());
        EXPECT_EQ(StackOf(*thread), want);
    }
}

TEST(InstructionTest, WaitServiceCountsDown) {
    // n = 3 passes at once leaving the counter at 2; n = 1 blocks at its
    // first execution and at every repetition.
    AssembledProgram<> passes(Program("PUSHI 3\nSYS WAIT\nPUSHI 1"));
    C_Thread* thread = RunMain(passes);
    EXPECT_EQ(thread->GetState(), C_Thread::kEnded);
    // The thread has ended and its counter still reads 2: WAIT took one off the 3, found the
    // result above zero and let the thread pass.
    EXPECT_EQ(thread->GetWaitCounter(), 2);

    AssembledProgram<> blocks(Program("PUSHI 1\nSYS WAIT\nPUSHI 1"));
    // RunMain would repeat the blocked WAIT up to 20 times, and the counters after each single run
    // could not be seen.
    C_Thread* blocked = blocks.process.CreateThread(u"Main");
    blocked->SetRunMode(C_Thread::kRunUntilBlocked);
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        EXPECT_EQ(blocked->RunUntilPause(), C_Thread::kRunning);
        // The counter goes on falling below zero while the thread is blocked: 0, -1, -2 over the
        // three runs, with retry counts 1, 2 and 3.
        EXPECT_EQ(blocked->GetWaitCounter(), -run);
        EXPECT_EQ(blocked->GetRetryCount(), run + 1);
        // A blocked WAIT leaves its operand on the stack. The instruction is executed again on the
        // next run and would underflow without it.
        EXPECT_EQ(blocked->GetStackDepth(), 1);
    }
}

// Every step ends in a BREAK, so the flags can be read between services. ATOMIC opens a section
// without the automatic end, and ATOMIC_EX takes a number that decides it: 1 sets the flag, 2
// leaves it clear.
TEST(InstructionTest, AtomicServicesSetAndClearTheSection) {
    AssembledProgram<> program(Program(
        "SYS ATOMIC\nmark:\nSYS BREAK\nSYS ATOMIC_END\nSYS BREAK\nPUSHI 1\nSYS ATOMIC_EX\nSYS BREAK\n"
        "PUSHI 2\nSYS ATOMIC_EX\nSYS BREAK"));
    C_Thread* thread = program.process.CreateThread(u"Main");
    thread->SetRunMode(C_Thread::kRunUntilBlocked);
    thread->RunUntilPause();
    EXPECT_TRUE(thread->IsAtomic());
    EXPECT_FALSE(thread->IsAutoEndAtomic());
    thread->RunUntilPause();
    EXPECT_FALSE(thread->IsAtomic());
    thread->RunUntilPause();
    EXPECT_TRUE(thread->IsAtomic());
    EXPECT_TRUE(thread->IsAutoEndAtomic());
    EXPECT_EQ(thread->GetStackDepth(), 0);
    // The section from the call with 1 is still open here, so this step shows that a second
    // ATOMIC_EX changes the automatic end without an ATOMIC_END between them.
    thread->RunUntilPause();
    EXPECT_TRUE(thread->IsAtomic());
    EXPECT_FALSE(thread->IsAutoEndAtomic());
    // END closes the section.
    thread->RunUntilPause();
    EXPECT_EQ(thread->GetState(), C_Thread::kEnded);
    EXPECT_FALSE(thread->IsAtomic());
}

// A fragment and a piece of the trace line it must write.
struct TraceCase {
    const char* name;
    const char* code;
    const char* trace;
};

// The quotient or remainder is replaced by 0 and a trace line is written. The PUSHI 5 after the
// operation proves that the thread went on, which leaves 0 and 5.
TEST(InstructionTest, DivisionByZeroGivesZeroAndGoesOn) {
    const TraceCase kCases[] = {
        {"DIV by 0", "PUSHI 7\nPUSHI 0\nDIV ii", "DIV 7 by 0 gives 0"},
        {"MOD by 0", "PUSHI 7\nPUSHI 0\nMOD", "MOD 7 by 0 gives 0"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        testsupport::TraceCapture trace;
        AssembledProgram<> program(Program(std::string(c.code) + "\nPUSHI 5"));
        C_Thread* thread = RunMain(program);
        EXPECT_FALSE(thread->IsFaulted());
        EXPECT_EQ(StackOf(*thread), (std::vector<uint32_t>{0, 5}));
        EXPECT_TRUE(trace.Contains(c.trace));
    }
}

TEST(InstructionTest, FaultsEndTheThreadAndSpareTheProcess) {
    // There are 260 globals and 8 locals, so the valid indices run from 0 to 267 and 9999 lies
    // outside. The byte 0xFF is reported as operation 63 because the mode bits are removed before
    // the number is printed. The forged rows push a plain 5 where a return address or a string
    // reference is expected; the machine has to detect this before it uses the value.
    const TraceCase kCases[] = {
        {"variable index beyond the locals", "LOAD 9999", "variable 9999 names no global or local"},
        {"negative variable index", "PUSHI -1\nPUSHI 1\nSTOREI", "variable -1 names no global or local"},
        {"stack underflow", "POP", "stack underflow"},
        {"stack overflow", "loop:\nPUSH1\nJMP loop", "stack overflow (16 slots)"},
        {"jump outside the image", "JMP.3 0x100000", "jump to offset"},
        {"operation 57", ".byte 57", "undefined operation 57"},
        {"operation 60", ".byte 60", "undefined operation 60"},
        {"operation 63 with mode bits", ".byte 0xFF", "undefined operation 63"},
        {"call through an unresolved import", "CALLX 0", "CALLX through unresolved import 0"},
        {"LEAVEX without a call", "LEAVEX", "LEAVEX without a cross-process call"},
        {"RET to a forged address", "PUSHI 5\nRET", "RET to an address outside the code"},
        {"string pool offset outside the pool", "PUSHS 0x7FFF0", "string pool offset 0x7FFF0 outside the pool"},
        {"STRCAT of forged references", "PUSHI 5\nPUSHI 6\nSYS STRCAT", "STRCAT of something that is no string"},
        {"PRINTS of a forged reference", "PUSHI 5\nPRINTS", "PRINTS of something that is no string"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        testsupport::TraceCapture trace;
        // Program ends its text with END and a line break, so a second function can simply be
        // appended. It is the one started after the fault.
        AssembledProgram<> program(Program(c.code) + ".function Other\nPUSHI 2\nEND\n");
        ASSERT_TRUE(program.loaded);
        C_Thread* thread = RunMain(program);
        EXPECT_EQ(thread->GetState(), C_Thread::kEnded);
        EXPECT_TRUE(thread->IsFaulted());
        EXPECT_TRUE(trace.Contains(c.trace)) << (trace.Lines().empty() ? "" : trace.Lines().back());
        EXPECT_TRUE(trace.Contains("of \"ops\" ended"));
        // The process goes on with its other threads.
        C_Thread* other = program.process.CreateThread(u"Other");
        other->SetRunMode(C_Thread::kRunUntilBlocked);
        EXPECT_EQ(other->RunUntilPause(), C_Thread::kEnded);
        EXPECT_FALSE(other->IsFaulted());
        EXPECT_EQ(StackOf(*other), std::vector<uint32_t>{2});
    }
}

TEST(InstructionTest, InstructionCutByTheImageEndFaults) {
    // Main is moved onto a last instruction that claims four operand bytes
    // the image does not have.
    const datakit::BvmAssembly assembly = datakit::AssembleBvm(".function Main\nEND\n");
    ASSERT_TRUE(assembly.Ok());
    // Dividing rounds down, so the two extra words leave at least nine spare bytes for the two
    // that are added, and the words keep the image 8-byte aligned.
    std::vector<uint64_t> storage(assembly.image.size() / 8 + 2, 0);
    auto* image = reinterpret_cast<uint8_t*>(storage.data());
    std::memcpy(image, assembly.image.data(), assembly.image.size());
    const size_t size = assembly.image.size() + 2;
    // Mode 3 makes this a five-byte PUSHI, of which only the operation byte and one operand byte
    // lie inside the image.
    image[size - 2] = 0xC0 | bvm::OP_PUSHI;
    image[size - 1] = 0x01;
    // The function table stores code offsets relative to the code base, so the base is subtracted
    // from the position in the image.
    const uint32_t codeOffset = static_cast<uint32_t>(size - 2 - assembly.codeBase);
    std::memcpy(image + assembly.functionTable, &codeOffset, 4);
    testsupport::TraceCapture trace;
    bvm::C_Process process;
    // Loading succeeds because Main still starts inside the image. The missing operand bytes are
    // only noticed when the instruction is executed.
    ASSERT_TRUE(process.SetImage(image, size));
    C_Thread* thread = process.CreateThread(u"Main");
    thread->SetRunMode(C_Thread::kRunUntilBlocked);
    EXPECT_EQ(thread->RunUntilPause(), C_Thread::kEnded);
    EXPECT_TRUE(trace.Contains("instruction runs past the end of the image"));
}

}  // namespace
