// Script threads and coroutines: the order coroutines take turns in, sleep
// by a controlled clock, waits and results, aborts, named pointers, garbage
// statistics, and the script functions outside a pass.
#include "script/host/ScriptContextManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/script/host/HostFixture.h"
#include "tests/support/TestSupport.h"

namespace {

using hosttest::HostTest;
using namespace AngelScript;

uint32_t g_now = 1;
uint32_t ControlledClock() { return g_now; }

class ScriptContextManagerTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        g_now = 1;
        Manager().SetClock(&ControlledClock);
        ASSERT_GE(Engine()->RegisterGlobalFunction("void whoami()", asMETHOD(ScriptContextManagerTest, WhoAmI),
                                                   asCALL_THISCALL_ASGLOBAL, this),
                  0);
        ASSERT_GE(Engine()->RegisterGlobalFunction("void abortEverything()",
                                                   asMETHOD(ScriptContextManagerTest, AbortEverything),
                                                   asCALL_THISCALL_ASGLOBAL, this),
                  0);
    }
    void WhoAmI() {
        void* host = ScriptContextExtension::GetNamedPointer(asGetActiveContext(), "host");
        m_log.push_back(host == &m_hostMarker ? "host" : "none");
    }
    void AbortEverything() { Manager().AbortAll(); }

    // The log lines written by each of `count` passes, one string per pass.
    std::vector<std::string> PassLogs(int count) {
        std::vector<std::string> passes;
        for (int i = 0; i < count; ++i) {
            const size_t before = m_log.size();
            Manager().ResumeAll();
            std::string line;
            for (size_t j = before; j < m_log.size(); ++j) line += (j > before ? "," : "") + m_log[j];
            passes.push_back(line);
        }
        return passes;
    }

    int m_hostMarker = 0;
};

TEST_F(ScriptContextManagerTest, CoroutinesTakeTurnsOnePerPass) {
    ASSERT_TRUE(Build(R"as(
void Worker(any@ box) {
    string name;
    box.retrieve(name);
    for (int i = 0; i < 2; i++) {
        log(name + i);
        yield();
    }
    log(name + " done");
}
int main() {
    any@ a = any();
    a.store(string("A"));
    createCoRoutine("void Worker(any@)", a);
    any@ b = any();
    b.store(string("B"));
    createCoRoutine("void Worker(any@)", b);
    for (int i = 0; i < 3; i++) {
        log("main" + i);
        yield();
    }
    return 0;
}
)as"));
    ASSERT_NE(Start("int main()"), nullptr);
    // 0, 1, 2, 0, 1, 2 ...; an ended coroutine's place goes to the next one,
    // and after the last one the turn returns to 0.
    const std::vector<std::string> kPasses = {"main0", "A0", "B0", "main1", "A1", "B1",
                                              "main2", "A done", "B done", ""};
    EXPECT_EQ(PassLogs(10), kPasses);
    EXPECT_EQ(Manager().ThreadCount(), 0u);
    EXPECT_EQ(Manager().FreeThreadCount(), 1u);
    EXPECT_EQ(Manager().GetStatistics().executions, 10u);
}

TEST_F(ScriptContextManagerTest, SleepResumesAtTheFirstPassPastItsTime) {
    ASSERT_TRUE(Build("int main() { log(\"before\"); sleep(100); log(\"after\"); return 0; }\n"));
    ASSERT_NE(Start("int main()"), nullptr);
    g_now = 5000;
    Passes(1);
    EXPECT_EQ(m_log, std::vector<std::string>{"before"});
    ASSERT_EQ(Manager().ThreadCount(), 1u);
    EXPECT_EQ(Manager().GetThread(0)->wakeUpTime, 5100u);
    for (uint32_t now : {5050u, 5100u}) {
        g_now = now;
        Passes(1);
        EXPECT_EQ(m_log.size(), 1u) << now;
    }
    g_now = 5101;
    Passes(1);
    EXPECT_EQ(m_log.back(), "after");
    EXPECT_EQ(Manager().ThreadCount(), 0u);
}

TEST_F(ScriptContextManagerTest, WaitAndResult) {
    ASSERT_TRUE(Build(R"as(
string Child() {
    log("child 1");
    yield();
    log("child 2");
    return "result";
}
int Number() { return 5; }
int main() {
    coRoutine c = createCoRoutine("string Child()");
    log("before " + c.resultString().length);
    c.wait();
    log("after " + c.resultString());
    coRoutine n = createCoRoutine("int Number()");
    n.wait();
    log("number [" + n.resultString() + "]");
    return 0;
}
)as"));
    ASSERT_NE(Start("int main()"), nullptr);
    testsupport::TraceCapture trace;
    // main waits, the child runs, main's turn passes while the child is not
    // done, the child ends, main goes on; the number coroutine the same.
    const std::vector<std::string> kPasses = {"before 0", "child 1", "", "child 2", "after result", "",
                                              "number []"};
    EXPECT_EQ(PassLogs(7), kPasses);
    // The engine gives no exception to a finished context: a trace instead.
    EXPECT_TRUE(trace.Contains("coRoutine::resultString::戻り値の型が間違ってます"));
    EXPECT_EQ(Manager().ThreadCount(), 0u);
}

TEST_F(ScriptContextManagerTest, WaitOnACoroutineThatFailedReturns) {
    ASSERT_TRUE(Build(R"as(
void Bad() {
    yield();
    array<int> a;
    a[5] = 1;
}
int main() {
    coRoutine c = createCoRoutine("void Bad()");
    c.wait();
    log("after bad");
    return 0;
}
)as"));
    ASSERT_NE(Start("int main()"), nullptr);
    testsupport::TraceCapture trace;
    EXPECT_EQ(PassLogs(5), (std::vector<std::string>{"", "", "", "", "after bad"}));
    EXPECT_TRUE(trace.Contains("script exception \"Index out of bounds\" in void Bad()"));
    EXPECT_EQ(Manager().ThreadCount(), 0u);
}

TEST_F(ScriptContextManagerTest, CreateCoRoutineOfAMissingFunction) {
    ASSERT_TRUE(Build("int main() { createCoRoutine(\"void nope()\"); log(\"not here\"); return 0; }\n"));
    ASSERT_NE(Start("int main()"), nullptr);
    testsupport::TraceCapture trace;
    Passes(1);
    EXPECT_TRUE(m_log.empty());
    EXPECT_TRUE(trace.Contains("script exception \"Function 'void nope()' doesn't exist\""));
    EXPECT_EQ(Manager().ThreadCount(), 0u);
}

TEST_F(ScriptContextManagerTest, AbortAllEndsEveryThread) {
    ASSERT_TRUE(Build(R"as(
void Spin() { while (true) yield(); }
int main() {
    createCoRoutine("void Spin()");
    while (true) { log("main"); yield(); }
    return 0;
}
int Waiting() {
    coRoutine c = createCoRoutine("void Spin()");
    c.wait();
    return 0;
}
int Stop() { abortEverything(); log("after abort"); return 1; }
)as"));
    ASSERT_NE(Start("int main()"), nullptr);
    ASSERT_NE(Start("int Waiting()"), nullptr);
    Passes(3);
    EXPECT_EQ(Manager().ThreadCount(), 2u);
    // The waiting thread's stack holds a coRoutine made by itself.
    Manager().AbortAll();
    EXPECT_EQ(Manager().ThreadCount(), 0u);
    EXPECT_EQ(Manager().FreeThreadCount(), 2u);
    // A new thread takes index 0 (and a retired record).
    asIScriptContext* next = Start("int main()");
    ASSERT_EQ(Manager().ThreadCount(), 1u);
    EXPECT_EQ(Manager().GetThread(0)->coroutines.front(), next);
    EXPECT_EQ(Manager().FreeThreadCount(), 1u);

    // Aborting from inside a pass: the running script is aborted where it
    // is, the pass ends without touching what was dropped.
    ASSERT_NE(Start("int Stop()"), nullptr);
    m_log.clear();
    Passes(1);
    EXPECT_EQ(m_log, std::vector<std::string>{"main"});
    EXPECT_EQ(Manager().ThreadCount(), 0u);
    Passes(1);
    EXPECT_EQ(m_log.size(), 1u);
}

TEST_F(ScriptContextManagerTest, NamedPointersFollowIntoCoroutines) {
    ASSERT_TRUE(Build(R"as(
void Child() { whoami(); }
int main() {
    whoami();
    coRoutine c = createCoRoutine("void Child()");
    c.wait();
    return 0;
}
int Other() { whoami(); return 0; }
)as"));
    asIScriptContext* main = Start("int main()");
    ASSERT_NE(main, nullptr);
    ScriptContextExtension::SetNamedPointer(main, "host", &m_hostMarker);
    EXPECT_EQ(ScriptContextExtension::GetNamedPointer(main, "other"), nullptr);
    ASSERT_NE(Start("int Other()"), nullptr);
    Passes(3);
    EXPECT_EQ(m_log, (std::vector<std::string>{"host", "none", "host"}));
}

TEST_F(ScriptContextManagerTest, GarbageStatistics) {
    ASSERT_TRUE(Build(R"as(
class Node { Node@ next; }
int main() {
    // Objects that could form cycles are the collector's; these two are
    // released without one and destroyed by the full cycle after the run.
    Node@ n = Node();
    @n.next = Node();
    @n = null;
    return 0;
}
)as"));
    ASSERT_NE(Start("int main()"), nullptr);
    Passes(1);
    const ScriptContextManager::Statistics& statistics = Manager().GetStatistics();
    EXPECT_EQ(statistics.executions, 1u);
    EXPECT_EQ(statistics.created, 2u);
    EXPECT_EQ(statistics.destroyed, statistics.created);
}

// A clock for the resume limit that moves one millisecond a read, so a
// runaway script is cut off after the same number of lines on any machine.
uint32_t g_runClockReads = 0;
uint32_t CountingRunClock() { return ++g_runClockReads; }
// A clock that never moves: no time limit can end the script, whatever the
// machine's load, so only the call depth can.
uint32_t StillRunClock() {
    ++g_runClockReads;
    return 0;
}

// Scripts that would never return: each ends with its trace, no later than
// its bound, and the next script still runs.
TEST_F(ScriptContextManagerTest, RunawayScriptsEndAndTheNextOneRuns) {
    struct Case {
        const char* name;
        const char* script;
        int passes;
        uint32_t resumeMs;
        const char* trace;  // what the trace must say
        const char* log;    // a line the script itself must have written ("" none)
        bool stillClock = false;
    } const kCases[] = {
        {"endless loop in main", "int main() { log(\"start\"); while (true) {} return 0; }", 1, 50,
         "\"int main()\" of module test.as ran 51 ms in one resume (limit 50 ms); aborted at test.as line 1", "start"},
        {"endless loop in a coroutine",
         "void Spin() { int n = 0;\n while (true) { n++; } }\n"
         "int main() { createCoRoutine(\"void Spin()\"); yield(); log(\"main goes on\"); return 0; }",
         3, 50, "\"void Spin()\" of module test.as ran 51 ms in one resume (limit 50 ms); aborted at test.as line 2",
         "main goes on"},
        {"recursion without end", "int Deep(int n) { return Deep(n + 1) + 1; }\nint main() { Deep(0); return 0; }", 1,
         100,
         "script exception \"Stack overflow\" in int Deep(int) (test.as, line 1)", "", true},
        {"a million coroutines",
         "void Child() {}\nint main() {\n for (int i = 0; i < 1000000; i++) createCoRoutine(\"void Child()\");\n"
         " log(\"never\"); return 0; }",
         1, 50, "32 coroutines live (limit 32); \"void Child()\" not started", ""},
        {"padding wider than any text",
         "int main() { string s = formatInt(1, \"\", 2000000000); log(\"length \" + s.size()); return 0; }", 1, 50, "",
         "length 4095"},
    };
    testsupport::TraceCapture trace;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Manager().SetRunClock(c.stillClock ? &StillRunClock : &CountingRunClock);
        Manager().SetLimits({c.resumeMs, 32});
        trace.Clear();
        m_log.clear();
        g_runClockReads = 0;
        ASSERT_TRUE(Build(std::string(c.script) + "\nvoid Next() { log(\"next runs\"); }\n"));
        ASSERT_NE(Start("int main()"), nullptr);
        Passes(c.passes);
        if (*c.trace) {
            EXPECT_TRUE(trace.Contains(c.trace)) << testing::PrintToString(trace.Lines());
        }
        if (*c.log) {
            EXPECT_NE(std::find(m_log.begin(), m_log.end(), c.log), m_log.end());
        }
        EXPECT_EQ(std::find(m_log.begin(), m_log.end(), "never"), m_log.end());
        // Cut off at the limit: one clock read a resume and one per check.
        if (!c.stillClock) EXPECT_LE(g_runClockReads, std::min(c.resumeMs + 2, 1000u) * static_cast<uint32_t>(c.passes));
        const size_t logged = m_log.size();
        ASSERT_NE(Start("void Next()"), nullptr);
        Passes(1);
        ASSERT_EQ(m_log.size(), logged + 1);
        EXPECT_EQ(m_log.back(), "next runs");
        Manager().AbortAll();
    }
}

// By the process's own clock the limit holds the same way.
TEST_F(ScriptContextManagerTest, ResumeLimitByTheSteadyClock) {
    testsupport::TraceCapture trace;
    Manager().SetLimits({20, 1024});
    ASSERT_TRUE(Build("int main() { while (true) {} return 0; }\nvoid Next() { log(\"next runs\"); }\n"));
    ASSERT_NE(Start("int main()"), nullptr);
    Passes(1);
    EXPECT_TRUE(trace.Contains("(limit 20 ms); aborted at test.as line 1"));
    EXPECT_EQ(Manager().ThreadCount(), 0u);
    ASSERT_NE(Start("void Next()"), nullptr);
    Passes(1);
    EXPECT_EQ(m_log, std::vector<std::string>{"next runs"});
}

// Strings and arrays that grow without end: each is refused at the byte
// limit, or cut off by the time limit, which every growth looks at too (an
// array grows one element at a time, copying all of them each time), with
// the line named; the next script still runs.
TEST_F(ScriptContextManagerTest, GrowingStringsAndArraysEndWithTheirLineNamed) {
    struct Case {
        const char* name;
        const char* body;        // lines 2 and 3 of main
        uint32_t resumeMs;
        std::vector<const char*> trace;  // what the trace must say
    } const kCases[] = {
        {"a string doubling", " string s = \"x\";\n while (true) { s = s + s; }", 100000,
         {"a string of 32768 bytes is longer than the limit of 16384 bytes refused at test.as line 3",
          "script exception \"a string of 32768 bytes is longer than the limit of 16384 bytes\" in int main() "
          "(test.as, line 3)"}},
        {"a string appended to", " string s;\n while (true) { s += \"abc\"; }", 100000,
         {"a string of 16386 bytes is longer than the limit of 16384 bytes refused at test.as line 3"}},
        {"a string resized", " string s;\n s.resize(8193);", 100000,
         {"a string of 16386 bytes is longer than the limit of 16384 bytes refused at test.as line 3"}},
        {"a number appended", " string s;\n while (true) { s += 12345; }", 100000,
         {"is longer than the limit of 16384 bytes refused at test.as line 3"}},
        {"joined parts",
         " array<string> parts = {\"a\", \"b\"}; string d; for (int i = 0; i < 8191; i++) d += \"x\";\n"
         " string s = join(parts, d);",
         100000, {"a string of 16386 bytes is longer than the limit of 16384 bytes refused at test.as line 3"}},
        {"split into too many parts", " string s = \",\";\n for (int i = 0; i < 12; i++) s = s + s; array<string>@ p = s.split(\",\");",
         100000, {"an array of ", "is longer than the limit of 16384 bytes refused at test.as line 3",
                  "script exception \"an array of "}},
        {"an array growing", " array<int> a;\n while (true) { a.insertLast(1); }", 100000,
         {"an array of ", "is longer than the limit of 16384 bytes refused at test.as line 3"}},
        {"an array growing past the time limit", " array<int> a;\n while (true) { a.insertLast(1); }", 5,
         {"\"int main()\" of module test.as ran 6 ms in one resume (limit 5 ms); aborted at test.as line 3"}},
    };
    testsupport::TraceCapture trace;
    Manager().SetRunClock(&CountingRunClock);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ScriptContextManager::Limits limits;
        limits.resumeMs = c.resumeMs;
        limits.maxBytes = 16384;
        // Time moves only as fast as the array's element copies let the
        // checks come; the byte limit is far enough that the time ends it.
        if (c.resumeMs < 100) limits.maxBytes = 1u << 30;
        Manager().SetLimits(limits);
        trace.Clear();
        m_log.clear();
        g_runClockReads = 0;
        ASSERT_TRUE(Build(std::string("int main() {\n") + c.body + "\n log(\"never\");\n return 0;\n}\n"
                          "void Next() { log(\"next runs\"); }\n"));
        ASSERT_NE(Start("int main()"), nullptr);
        Passes(1);
        for (const char* line : c.trace) EXPECT_TRUE(trace.Contains(line)) << line << "\n" << testing::PrintToString(trace.Lines());
        EXPECT_EQ(m_log, std::vector<std::string>{});
        EXPECT_EQ(Manager().ThreadCount(), 0u);
        ASSERT_NE(Start("void Next()"), nullptr);
        Passes(1);
        EXPECT_EQ(m_log, std::vector<std::string>{"next runs"});
        Manager().AbortAll();
    }
}

bool g_programEnding = false;
bool ProgramEnding() { return g_programEnding; }
void EndProgram() { g_programEnding = true; }

// Once the program is ending (a close signal), a script running then is
// cut off at its next look at the clock, whatever its limits; a script
// started while it is not runs as before.
TEST_F(ScriptContextManagerTest, AScriptRunningWhenTheProgramEndsIsCutOff) {
    ASSERT_GE(Engine()->RegisterGlobalFunction("void endProgram()", asFUNCTION(EndProgram), asCALL_CDECL), 0);
    struct Case {
        const char* name;
        const char* body;  // lines 3 and 4 of main
    } const kCases[] = {
        {"a tight loop", " int n = 0;\n while (true) { n++; }"},
        {"a growing string", " string s;\n while (true) { s += \"x\"; if (s.size() > 1000) s = \"\"; }"},
        {"a growing array", " array<int> a;\n while (true) { a.insertLast(1); }"},
    };
    testsupport::TraceCapture trace;
    Manager().SetStopQuery(&ProgramEnding);
    Manager().SetLimits({1000000, 32});
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        g_programEnding = false;
        trace.Clear();
        m_log.clear();
        ASSERT_TRUE(Build(std::string("int main() {\n log(\"start\");\n endProgram();\n") + c.body +
                          "\n log(\"never\");\n return 0;\n}\n"));
        ASSERT_NE(Start("int main()"), nullptr);
        Passes(1);
        EXPECT_TRUE(trace.Contains("\"int main()\" of module test.as aborted at test.as line"))
            << testing::PrintToString(trace.Lines());
        EXPECT_TRUE(trace.Contains(": the program is ending"));
        EXPECT_EQ(m_log, std::vector<std::string>{"start"});
        EXPECT_EQ(Manager().ThreadCount(), 0u);
    }
    g_programEnding = false;
    Manager().SetStopQuery(nullptr);
}

TEST_F(ScriptContextManagerTest, ScriptFunctionsOutsideAPassDoNothing) {
    ASSERT_TRUE(Build(R"as(
void Child() { log("child"); }
int main() {
    yield();
    sleep(1000);
    coRoutine c = createCoRoutine("void Child()");
    c.wait();
    log("straight through [" + c.resultString() + "]");
    return 0;
}
)as"));
    asIScriptContext* context = Engine()->CreateContext();
    context->Prepare(m_module->GetModule()->GetFunctionByDecl("int main()"));
    EXPECT_EQ(context->Execute(), asEXECUTION_FINISHED);
    context->Release();
    EXPECT_EQ(m_log, std::vector<std::string>{"straight through []"});
    EXPECT_EQ(Manager().ThreadCount(), 0u);
}

}  // namespace
