// SIGINT and SIGTERM through the program's own handlers, raised at a table of
// moments across set-up and the first frames of the program on its sample
// data with the nest batch: before the window, after the window and device,
// inside the start-up batch, at its last line, and between the first frames.
// Each time the program asks no more of set-up than it must (the batch stops
// at its next line), starts, and its frame loop ends within one frame.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "ProgramGlRig.h"
#include "base/text/DebugPrint.h"
#include "framework/app/Framework.h"
#include "game/enemies/nests/AntHill.h"
#include "game/enemies/nests/BigNest.h"
#include "game/objects/GameObjectStartup.h"

namespace close_signal_test {

using programgl::LiveOf;

int g_signal = 0;
const char* g_atLine = nullptr;
bool g_raised = false;
tpk::TraceSinkEntry g_next;

void Raise() {
    if (g_raised) return;
    g_raised = true;
    std::raise(g_signal);
}

bool RaiseInStep() {
    Raise();
    return true;
}

// Sees every trace line on the main thread as it is written, so a batch
// line's echo raises the signal just before the line runs; then hands the
// line on to the test's capture.
void RaiseAtLine(void*, const std::string& line) {
    if (g_next.sink) g_next.sink(g_next.user, line);
    if (g_atLine && line.find(g_atLine) != std::string::npos) Raise();
}

class CloseSignalTest : public programgl::ProgramGlTest {
protected:
    const char* Batch() const override { return "nest.bat"; }
    void InstallLayers() override {
        InstallGameObjects();
        xgs::InstallCloseSignalHandlers();
    }
    void UninstallLayers() override {
        std::signal(SIGINT, SIG_DFL);
        std::signal(SIGTERM, SIG_DFL);
        UninstallGameObjects();
        xgs::TakeProgramCloseRequest();
    }
};

TEST_F(CloseSignalTest, ACloseSignalAtAnyMomentOfSetUpEndsTheProgramAtItsFirstFrame) {
    struct Case {
        const char* name;
        int signal;
        const char* row;     // a start-up row whose step raises it
        const char* atLine;  // or the batch line whose echo raises it
        int beforeFrame;     // or the frame before which it is raised (1 = the first)
        bool hill;           // the batch got as far as the ant hill
        bool nest;           // and the big nest
    };
    const Case kCases[] = {
        {"before the window", SIGINT, "GenericJobQueue", nullptr, 0, false, false},
        {"after the window and device", SIGTERM, "net::Network", nullptr, 0, false, false},
        {"during the batch", SIGINT, nullptr, "> camera_set", 0, false, false},
        {"at the batch's last line", SIGTERM, nullptr, "> object BigNest", 0, true, true},
        {"between the first frames", SIGTERM, nullptr, nullptr, 3, true, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        g_signal = c.signal;
        g_atLine = c.atLine;
        g_raised = false;
        if (c.row) {
            xgs::Application::ManagerHooks hooks;
            hooks.create = &RaiseInStep;
            ASSERT_TRUE(xgs::Application::SetManagerHooks(c.row, hooks));
        }
        testsupport::TraceCapture trace;
        g_next = tpk::SetTraceSink(&RaiseAtLine, nullptr);
        {
            testsupport::ProbedApplication app(Options());
            EXPECT_TRUE(app.IsStarted());
            xgs::game::System* scene = xgs::game::System::GetInstance();
            ASSERT_NE(scene, nullptr);
            int frames = 0;
            for (; frames < 10 && !xgs::IsQuitRequested(); ++frames) {
                if (frames + 1 == c.beforeFrame) Raise();
                Frames(app, 1);
            }
            EXPECT_TRUE(g_raised);
            EXPECT_TRUE(xgs::IsQuitRequested());
            // The first frame after the signal answers it.
            EXPECT_EQ(frames, c.beforeFrame > 0 ? c.beforeFrame : 1);
            EXPECT_EQ(LiveOf<AntHill>(*scene).size(), c.hill ? 1u : 0u);
            EXPECT_EQ(LiveOf<BigNest>(*scene).size(), c.nest ? 1u : 0u);
            if (c.row || c.atLine) {
                EXPECT_EQ(trace.Contains("devtools: the batch app:/bat/nest.bat stopped after"), !c.nest);
            }
        }
        tpk::SetTraceSink(g_next.sink, g_next.user);
        g_next = {};
        if (c.row) xgs::Application::SetManagerHooks(c.row, {});
        xgs::TakeProgramCloseRequest();
    }
}

}  // namespace close_signal_test
