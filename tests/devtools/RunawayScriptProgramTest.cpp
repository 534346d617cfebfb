// A game-flow script that runs away, in the program: a string doubling
// without end, an array growing one element at a time and a tight loop.
// Each runs first in a coroutine and is cut off (the string at the 16 MiB
// limit, the others at the 5 s resume limit, on a run clock that each look
// from the loop moves ahead) with its line named, while the
// program and the script's main thread go on; main then says so and runs the
// same code itself, and a SIGINT raised at the run's first look at the clock
// in the runaway loop ends that run at its next look, with the line named,
// and the program at the end of the frame, in order.
// Headless on the null GPU backend; the script is read from a folder of the
// test's own in place of the sample data's.
#include <gtest/gtest.h>

#include <angelscript.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>

#include "ProgramGlRig.h"
#include "base/text/DebugPrint.h"
#include "base/text/Utf.h"
#include "flow/host/GameFlowStartup.h"
#include "flow/host/MainScript.h"
#include "framework/app/Framework.h"

namespace runaway_script_program_test {

constexpr const char* kAgain = "RunawayScript: again";
constexpr int kLoopLine = 11;
bool g_armed = false;
bool g_raised = false;
// The string case runs on a clock that never moves, so only the length
// limit can cut it off: on a loaded machine the doublings can take longer
// than the resume limit.
bool g_stillClock = false;
// The coroutine's runs are cut off by the resume limit as the run clock
// tells it; each look at that clock from the runaway loop before main's
// line moves it this far ahead, so the limit is passed after a few dozen
// looks instead of five seconds of spinning. The limit itself and the words
// the trace holds about it stay the product's.
constexpr uint32_t kLoopLookStepMs = 200;
uint32_t g_loopLookMs = 0;
tpk::TraceSinkEntry g_next;

// Sees every trace line on the main thread as it is written: main's line
// arms the signal just before main runs the code again.
void ArmAtLine(void*, const std::string& line) {
    if (g_next.sink) g_next.sink(g_next.user, line);
    if (line.find(kAgain) != std::string::npos) g_armed = true;
}

// The run clock: the process's steady milliseconds, as the host's own. Once
// armed, the first look at it from the loop raises the signal. Raised at
// main's line instead, the next look could come before the loop (a loaded
// machine that stops the thread for a millisecond lets the gate through on
// line 5 or 10) and name another line.
uint32_t RaisingRunClock() {
    AngelScript::asIScriptContext* context = AngelScript::asGetActiveContext();
    const bool inLoop = context && context->GetLineNumber() == kLoopLine;
    if (g_armed && !g_raised && inLoop) {
        g_raised = true;
        std::raise(SIGINT);
    }
    if (g_stillClock) return 0;
    // Only the coroutine's looks move it: main's run after its line must end
    // by the signal, never by the limit.
    if (!g_armed && inLoop) g_loopLookMs += kLoopLookStepMs;
    using namespace std::chrono;
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count()) +
           g_loopLookMs;
}

bool LoadTestScript() {
    MainScript* host = MainScript::CreateInstance();
    if (!host) return false;
    host->GetEngine().GetContextManager().SetRunClock(&RaisingRunClock);
    host->Load(u"test:/MainScript.as");
    return true;
}

class RunawayScriptProgramTest : public programgl::ProgramGlTest {
protected:
    const char* Batch() const override { return nullptr; }
    void InstallLayers() override {
        InstallGameFlow();
        // The test's script in place of the sample data's.
        xgs::Application::ManagerHooks script;
        script.create = &LoadTestScript;
        xgs::Application::SetManagerHooks("MainScript with \"app:/MainScript/MainScript.as\"", script);
        tpk::fs::IoPathConverter::GetInstance()->AddMount(u"TEST:/", tpk::text::Utf8ToUtf16(m_scripts.Path() + "/"));
        xgs::InstallCloseSignalHandlers();
    }
    void UninstallLayers() override {
        std::signal(SIGINT, SIG_DFL);
        std::signal(SIGTERM, SIG_DFL);
        xgs::TakeProgramCloseRequest();
        UninstallGameFlow();
    }
    testsupport::TempDir m_scripts;
};

TEST_F(RunawayScriptProgramTest, EachRunawayEndsWithItsLineNamedAndASigintEndsTheProgramInOrder) {
    struct Case {
        const char* name;
        const char* grow;  // the body of Grow, lines 10 and 11 of the script
        const char* cutOff;  // what the trace says of the coroutine's run
        bool stillClock;
    } const kCases[] = {
        {"a string doubling", "    string s = \"x\";\n    while (true) { s = s + s; }\n",
         "a string of 33554432 bytes is longer than the limit of 16777216 bytes refused at test:/MainScript.as "
         "line 11", true},
        {"an array growing", "    array<int> a;\n    while (true) { a.insertLast(1); }\n",
         "in one resume (limit 5000 ms); aborted at test:/MainScript.as line 11", false},
        {"a tight loop", "    int n = 0;\n    while (true) { n++; }\n",
         "in one resume (limit 5000 ms); aborted at test:/MainScript.as line 11", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string script = std::string("int main() {\n") +   // 1
                                   "    createCoRoutine(\"void Grow()\");\n"  // 2
                                   "    yield();\n"                           // 3
                                   "    print(\"" + kAgain + "\");\n"         // 4
                                   "    Grow();\n"                            // 5
                                   "    print(\"RunawayScript: never\");\n"   // 6
                                   "    return 0;\n"                          // 7
                                   "}\n"                                      // 8
                                   "void Grow() {\n"                          // 9
                                   + c.grow + "}\n";                          // 10, 11
        ASSERT_TRUE(m_scripts.Write("MAINSCRIPT.AS", script));
        g_armed = false;
        g_raised = false;
        g_stillClock = c.stillClock;
        g_loopLookMs = 0;
        HeadlessEnv env;
        testsupport::TraceCapture trace;
        g_next = tpk::SetTraceSink(&ArmAtLine, nullptr);
        {
            testsupport::ProbedApplication app(Options());
            ASSERT_TRUE(app.IsStarted());
            int frames = 0;
            for (; frames < 20 && !g_raised; ++frames) Frames(app, 1, 1);
            ASSERT_TRUE(g_raised) << testing::PrintToString(trace.Lines());
            EXPECT_TRUE(trace.Contains(c.cutOff)) << testing::PrintToString(trace.Lines());
            // The frame of the signal answers it.
            EXPECT_TRUE(xgs::IsQuitRequested());
            EXPECT_TRUE(trace.Contains("\"void Grow()\" of module test:/MainScript.as aborted at test:/MainScript.as "
                                       "line 11: the program is ending"))
                << testing::PrintToString(trace.Lines());
            EXPECT_FALSE(trace.Contains("RunawayScript: never"));
            if (!c.stillClock) {
                // Cut off at the first look past the limit: the run took
                // longer than it, and the looks that moved the clock were
                // no more than the limit's worth (the real time between
                // them only brings the cut sooner).
                uint32_t ran = 0;
                for (const std::string& line : trace.Lines()) {
                    const size_t end = line.find(" ms in one resume");
                    const size_t at = end == std::string::npos ? end : line.rfind(" ran ", end);
                    if (at != std::string::npos && std::sscanf(line.c_str() + at, " ran %u ms", &ran) == 1) break;
                }
                EXPECT_GT(ran, 5000u) << testing::PrintToString(trace.Lines());
                EXPECT_LE(g_loopLookMs, 5000u + kLoopLookStepMs);
            }
        }
        // The program has shut down in order, its game flow with it.
        EXPECT_EQ(MainScript::GetInstance(), nullptr);
        tpk::SetTraceSink(g_next.sink, g_next.user);
        g_next = {};
        xgs::TakeProgramCloseRequest();
    }
}

}  // namespace runaway_script_program_test
