// Loading, checking and linking bytecode images; functions, threads and the
// initializer; two linked modules calling each other.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/script/bvm/AssembledProgram.h"
#include "tests/support/TestSupport.h"

using bvm::C_Process;
using bvm::C_Thread;
using bvmtest::AssembledProgram;

namespace {

// Builds small modules from bytecode text, links and runs them, and checks what a process accepts,
// refuses and reports. Control follows one order: load the image, add the linked processes, call
// Link, run the initializers, then create a thread and run it to its end. The last test copies a
// good image, uses Put32 to overwrite single words in it, and expects SetImage to refuse each copy
// and leave the process without an image.
void Put32(std::vector<uint8_t>& image, size_t offset, uint32_t value) { std::memcpy(&image[offset], &value, 4); }

// Main never calls the import named missing, so that import can stay unresolved without a fault.
// Its local 0 has index 1 here and index 2 in the helper, because locals are numbered after the
// globals of the module that is running; this is how the 2 reaches the called function.
constexpr const char* kCaller = R"(
.module "Caller"
.globals 1
.locals 4
.stack 16
.import add "Helper" "AddForty"
.import missing "Helper" "NoSuchFunction"
.init
    PUSHI 1
    SETV 0
    END
.function Main
    PUSHI 2
    SETV 1          ; local 0 (G = 1)
    CALLX add
    LOAD 0
    PUSHI 10
    ADD ii
    SETV 0          ; the caller's global again after LEAVEX
    END
)";

// Flags bit 0 clear: an import enters where the function's first instruction
// (a jump) would go.
constexpr const char* kHelper = R"(
.module "Helper"
.globals 2
.init
    PUSHI 40
    SETV 0
    END
.function AddForty
    JMP body
    PUSHI 999       ; never reached: the import skips the entry jump
body:
    LOAD 0
    LOAD 2          ; local 0 (G = 2)
    ADD ii
    SETV 1
    LEAVEX
    RET
)";

TEST(ProcessTest, TwoLinkedModulesRunInitializersAndACrossCall) {
    AssembledProgram<> caller(kCaller);
    AssembledProgram<> helper(kHelper);
    ASSERT_TRUE(caller.loaded && helper.loaded);
    // The capture starts after loading and before Link, so it holds the message about the missing
    // function.
    testsupport::TraceCapture trace;
    caller.process.AddLinkedProcess(&helper.process);
    caller.process.Link();
    EXPECT_TRUE(trace.Contains("プロセス「Helper」内関数「NoSuchFunction」が見つからない"));
    ASSERT_NE(caller.process.GetImport(0)->process, nullptr);
    // With flags bit 0 clear, Link follows the JMP at the start of AddForty and stores its target.
    // Entering at the function's first byte would give a different address.
    EXPECT_EQ(caller.process.GetImport(0)->address, helper.process.GetImage() + helper.At("body"));
    // One unresolved import stays empty and does not undo the one resolved before it.
    EXPECT_EQ(caller.process.GetImport(1)->process, nullptr);

    // Both initializers have to run before Main: they set the caller's global to 1 and the
    // helper's to 40, and the sums below depend on these values.
    ASSERT_TRUE(caller.process.RunInitializer());
    ASSERT_TRUE(helper.process.RunInitializer());
    // The initializer runs on a thread of its own, which is removed again before RunInitializer
    // returns.
    EXPECT_TRUE(caller.process.GetThreads().empty());

    C_Thread* thread = caller.process.CreateThread(u"Main");
    thread->SetRunMode(C_Thread::kRunUntilBlocked);
    EXPECT_EQ(thread->RunUntilPause(), C_Thread::kEnded);
    EXPECT_FALSE(thread->IsFaulted());
    // The helper adds its global 40 to the 2 in local 0 and stores 42 in its own global 1.
    EXPECT_EQ(helper.process.GetGlobalInt(1), 42);
    // After LEAVEX, index 0 means the caller's global again: its 1 plus 10 gives 11. If the
    // helper's globals were still in use, the sum would be 50.
    EXPECT_EQ(caller.process.GetGlobalInt(0), 11);
    EXPECT_EQ(thread->GetStackDepth(), 0);
}

// Both modules set the flag, because Link refuses an import between different code forms. F begins
// with four zero bytes and the stored 8, so its first instruction lies 8 bytes after its label.
TEST(ProcessTest, CodeFormOneTakesTheStoredOffset) {
    // Flags bit 0 set: the entry address is the function's code + the i32
    // stored 4 bytes into it.
    AssembledProgram<> caller(
        ".module \"A\"\n.flags 1\n.import f \"B\" \"F\"\n.function Main\nCALLX f\nEND\n");
    AssembledProgram<> callee(
        ".module \"B\"\n.flags 1\n.globals 1\n.function F\n.byte 0, 0, 0, 0\n.i32 8\nPUSHI 5\nSETV 0\nLEAVEX\nRET\n");
    ASSERT_TRUE(caller.loaded && callee.loaded);
    caller.process.AddLinkedProcess(&callee.process);
    caller.process.Link();
    EXPECT_EQ(caller.process.GetImport(0)->address, callee.process.GetImage() + callee.At("F") + 8);
    C_Thread* thread = caller.process.CreateThread(u"Main");
    thread->SetRunMode(C_Thread::kRunUntilBlocked);
    EXPECT_EQ(thread->RunUntilPause(), C_Thread::kEnded);
    EXPECT_FALSE(thread->IsFaulted());
    EXPECT_EQ(callee.process.GetGlobalInt(0), 5);
}

TEST(ProcessTest, LinkProblems) {
    AssembledProgram<> caller(".module \"A\"\n.import f \"B\" \"F\"\n.import g \"C\" \"G\"\n.function Main\nEND\n");
    // This module sets flags bit 0 and the caller does not, so the import of F fails on the code
    // form although module and function both exist.
    AssembledProgram<> otherForm(".module \"B\"\n.flags 1\n.function F\n.byte 0,0,0,0\n.i32 8\nEND\n");
    ASSERT_TRUE(caller.loaded && otherForm.loaded);
    caller.process.AddLinkedProcess(&otherForm.process);
    testsupport::TraceCapture trace;
    caller.process.Link();
    // A different code form is refused without a word; an unlinked module
    // is reported by name.
    EXPECT_EQ(caller.process.GetImport(0)->process, nullptr);
    EXPECT_EQ(caller.process.GetImport(0)->address, nullptr);
    EXPECT_EQ(caller.process.GetImport(1)->process, nullptr);
    // Exactly one line proves that the refusal for "B" was silent; the line left is the one for
    // "C".
    ASSERT_EQ(trace.Lines().size(), 1u);
    EXPECT_EQ(trace.Lines()[0], "プロセス「C」がリンクされていない\n");

    // No imports: linking says nothing.
    AssembledProgram<> alone(".function Main\nEND\n");
    trace.Clear();
    alone.process.Link();
    EXPECT_TRUE(trace.Lines().empty());
}

// The caller has flags bit 0 clear, so Link has to follow the jump at the start of F. Its distance
// of 0x7FFFFF is far larger than this small module, and the import must stay unresolved instead of
// keeping an address outside the image.
TEST(ProcessTest, LinkRefusesAnEntryJumpOutOfItsModule) {
    AssembledProgram<> caller(".module \"A\"\n.import f \"B\" \"F\"\n.function Main\nEND\n");
    AssembledProgram<> callee(".module \"B\"\n.function F\nJMP.3 0x7FFFFF\nEND\n");
    ASSERT_TRUE(caller.loaded && callee.loaded);
    caller.process.AddLinkedProcess(&callee.process);
    testsupport::TraceCapture trace;
    caller.process.Link();
    EXPECT_EQ(caller.process.GetImport(0)->process, nullptr);
    EXPECT_TRUE(trace.Contains("leads outside its module"));
}

TEST(ProcessTest, FunctionsAndThreads) {
    AssembledProgram<> program(R"(
.stack 8
.function Twice 2
    END
.function Twice 0
    END
.function NoArgs 0x80
    END
.function TooMany 9
    END
)");
    ASSERT_TRUE(program.loaded);
    C_Process& process = program.process;
    // Two functions share this name and the search returns the first, the one with two arguments.
    // Upper and lower case differ, and a mere prefix does not match.
    EXPECT_EQ(process.FindFunction(u"Twice"), 0);
    EXPECT_EQ(process.FindFunction(u"twice"), -1);
    EXPECT_EQ(process.FindFunction(u"Twic"), -1);
    // The count byte was 0x80, which is read as no arguments.
    EXPECT_EQ(process.GetFunction(2).argCount, 0);

    const bvm::Slot args[] = {7, 8, 9};
    // Three values are offered but the function takes two, so only 7 and 8 are pushed, the first
    // one at the bottom in slot 1.
    C_Thread* first = process.CreateThread(u"Twice", args);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetState(), C_Thread::kReady);
    EXPECT_EQ(first->GetFunctionIndex(), 0);
    ASSERT_EQ(first->GetStackDepth(), 2);
    EXPECT_EQ(first->GetStackSlot(1), 7u);
    EXPECT_EQ(first->GetStackSlot(2), 8u);
    EXPECT_TRUE(first->IsRestartPending());

    C_Thread* second = process.CreateThread(u"NoArgs", args);
    ASSERT_NE(second, nullptr);
    // The same values are offered again, but a function without arguments gets none of them.
    EXPECT_EQ(second->GetStackDepth(), 0);
    EXPECT_EQ(second->GetId(), first->GetId() + 1);

    testsupport::TraceCapture trace;
    EXPECT_EQ(process.CreateThread(u"Nobody"), nullptr);
    EXPECT_EQ(process.CreateThread(u"TooMany"), nullptr);
    // A stack of 8 slots has room for 7 values, so 9 arguments are refused before a thread exists.
    EXPECT_TRUE(trace.Contains("\"TooMany\" takes 9 arguments; the stack holds 7"));
    // Neither failed call added a thread; the two created earlier are still the only ones.
    EXPECT_EQ(process.GetThreads().size(), 2u);

    EXPECT_TRUE(process.RemoveThread(first));
    // The thread has already left the list, so removing it again reports false and changes
    // nothing.
    EXPECT_FALSE(process.RemoveThread(first));
    EXPECT_EQ(process.GetThreads().size(), 1u);

    // A process without an image finds no function and creates no thread, so both calls are
    // allowed before SetImage.
    C_Process empty;
    EXPECT_EQ(empty.FindFunction(u"Main"), -1);
    EXPECT_EQ(empty.CreateThread(u"Main"), nullptr);
}

// HALT keeps the thread running without ever pausing, so the step cap is what ends the
// initializer. The low cap of 100 is also the number in the trace line. RunInitializer must remove
// its thread after a failure too.
TEST(ProcessTest, InitializerMustReachItsEnd) {
    AssembledProgram<> halts(".init\nSYS HALT\n.function Main\nEND\n");
    ASSERT_TRUE(halts.loaded);
    halts.process.SetStepCap(100);
    testsupport::TraceCapture trace;
    EXPECT_FALSE(halts.process.RunInitializer());
    EXPECT_TRUE(trace.Contains("ran 100 steps without pausing"));
    EXPECT_TRUE(trace.Contains("did not reach its end"));
    EXPECT_TRUE(halts.process.GetThreads().empty());
}

// Each damaged row breaks exactly one rule of the image.
TEST(ProcessTest, DamagedImagesAreRefused) {
    // The source has an import, a function and a string, so the image holds an entry for each kind
    // of damage to spoil.
    AssembledProgram<> base(R"(
.module "Damaged"
.import f "Other" "F"
.function Main
    PUSHS "text"
    END
)");
    ASSERT_TRUE(base.loaded);
    const datakit::BvmAssembly& a = base.assembly;
    const size_t size = a.image.size();
    struct Damage {
        const char* name;
        // Receives a private copy of the image and its size. A row changes either the bytes or
        // only the size that SetImage is told.
        std::function<void(std::vector<uint8_t>&, size_t&)> apply;
        const char* trace;
    };
    // The numbers are chosen to fall just outside a rule where possible. An import entry needs two
    // words, so a table at size - 4 has room for only one. A code offset equal to the size is too
    // large because it counts from the code base. For the name without its zero, the offset points
    // at the last two bytes and one is set to 'x', so the final unit is not zero. The counts of
    // 65537 are one above the limit.
    const std::vector<Damage> kDamages = {
        {"shorter than the header", [](auto&, size_t& s) { s = 0x47; }, "shorter than its header"},
        {"function table beyond the end",
         [&](auto& img, size_t&) { Put32(img, bvm::image::kFunctionTable, static_cast<uint32_t>(size - 8)); },
         "function table lies outside"},
        {"huge function count", [](auto& img, size_t&) { Put32(img, bvm::image::kFunctionCount, 0x10000000); },
         "function table lies outside"},
        {"negative function table", [](auto& img, size_t&) { Put32(img, bvm::image::kFunctionTable, 0xFFFFFFF0u); },
         "function table lies outside"},
        {"function code beyond the end",
         [&](auto& img, size_t&) { Put32(img, a.functionTable, static_cast<uint32_t>(size)); },
         "function's code lies outside"},
        {"function name beyond the end",
         [&](auto& img, size_t&) { Put32(img, a.functionTable + 4, static_cast<uint32_t>(size + 2)); },
         "function's name does not end"},
        {"function name without its zero",
         [&](auto& img, size_t&) { Put32(img, a.functionTable + 4, static_cast<uint32_t>(size - 2)); img[size - 2] = 'x'; },
         "function's name does not end"},
        {"import table beyond the end",
         [&](auto& img, size_t&) { Put32(img, bvm::image::kImportTable, static_cast<uint32_t>(size - 4)); },
         "import table lies outside"},
        {"import name beyond the end",
         [&](auto& img, size_t&) { Put32(img, a.importTable + 4, 0x7FFFFFF0u); },
         "import's names do not end"},
        {"module name beyond the end",
         [](auto& img, size_t&) { Put32(img, bvm::image::kModuleName, 0x7FFFFFF0u); },
         "module name does not end"},
        {"initializer beyond the end",
         [&](auto& img, size_t&) { Put32(img, bvm::image::kInitializer, static_cast<uint32_t>(size)); },
         "initializer lies outside"},
        {"code base beyond the end",
         [&](auto& img, size_t&) { Put32(img, bvm::image::kCodeBase, static_cast<uint32_t>(size + 1)); },
         "code base lies outside"},
        {"string pool beyond the end",
         [&](auto& img, size_t&) { Put32(img, bvm::image::kStringPool, static_cast<uint32_t>(size + 2)); },
         "string pool lies outside"},
        {"odd string pool", [&](auto& img, size_t&) { Put32(img, bvm::image::kStringPool, a.stringPool + 1); },
         "string pool starts at an odd offset"},
        {"too many globals", [](auto& img, size_t&) { Put32(img, bvm::image::kGlobalCount, 65537); },
         "slot count is above 65536"},
        {"too many stack slots", [](auto& img, size_t&) { Put32(img, bvm::image::kStackSlots, 0x80000000u); },
         "slot count is above 65536"},
        {"too many locals", [](auto& img, size_t&) { Put32(img, bvm::image::kLocalSlots, 65537); },
         "slot count is above 65536"},
    };
    for (const Damage& d : kDamages) {
        SCOPED_TRACE(d.name);
        std::vector<uint8_t> image = a.image;
        size_t damagedSize = size;
        d.apply(image, damagedSize);
        // The copy goes into 64-bit words to be 8-byte aligned, so a row is refused for its own
        // damage and not for its address.
        std::vector<uint64_t> storage(image.size() / 8 + 1, 0);
        std::memcpy(storage.data(), image.data(), image.size());
        testsupport::TraceCapture trace;
        C_Process process;
        EXPECT_FALSE(process.SetImage(storage.data(), damagedSize));
        EXPECT_FALSE(process.HasImage());
        EXPECT_TRUE(trace.Contains("refused")) ;
        // The specific text matters: without it a row could pass because some other check refused
        // the image first.
        EXPECT_TRUE(trace.Contains(d.trace)) << (trace.Lines().empty() ? "" : trace.Lines().back());
        // After a refusal nothing of the image may remain in use, so even the intact name Main
        // can't be started.
        EXPECT_EQ(process.CreateThread(u"Main"), nullptr);
    }

    // The undamaged image loads, also with its boundary values.
    std::vector<uint64_t> storage(size / 8 + 1, 0);
    std::memcpy(storage.data(), a.image.data(), size);
    C_Process process;
    EXPECT_TRUE(process.SetImage(storage.data(), size));
    // An image that starts one byte off its alignment is refused, even on a process that has just
    // loaded a good one. The size is one smaller so that the range still ends inside the buffer.
    EXPECT_FALSE(process.SetImage(reinterpret_cast<uint8_t*>(storage.data()) + 1, size - 1));
}

}  // namespace
