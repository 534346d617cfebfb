/*
 * Runs the framework's console commands against a live scene system and a live debug System, then
 * reads the effect from the object each command should reach. Commands are registered once per
 * test in SetUp, before the scene system exists, so they must look it up when they run. Some
 * settings live outside both systems, namely the console popup flag and the exit hook, and have to
 * be put back by hand.
 */
#include "framework/debug/FrameworkCommands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/debug/DebugSystem.h"
#include "framework/debug/Module_Console.h"
#include "framework/debug/SceneProfileSink.h"
#include "framework/scene/System.h"
#include "tests/support/TestSupport.h"

namespace xgs::debug {
namespace {

class SceneRecorder : public game::System::Callback {
public:
    void OnSceneBegin() override { calls.push_back("begin"); }
    void OnSceneEnd() override { calls.push_back("end"); }
    std::vector<std::string> calls;
};

class FrameworkCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_console = System::CreateInstance();
        ASSERT_NE(m_console, nullptr);
        RegisterFrameworkCommands(*m_console);
        m_scene = game::System::CreateInstance();
        ASSERT_NE(m_scene, nullptr);
    }
    void TearDown() override {
        game::System::DestroyInstance();
        System::DestroyInstance();
        // The flag is reached through free functions and not through the System instance, so it is
        // reset here to keep it from leaking into the next test.
        SetConsoleAutoPopup(false);
    }

    System* m_console = nullptr;
    game::System* m_scene = nullptr;
};

TEST_F(FrameworkCommandsTest, ScreenRectStoresTheRequestedRectangle) {
    const game::ViewRect before = m_scene->GetView(0).requested;
    // The view index comes first, then the rectangle. The negative width of -5 is stored as 0, and
    // the height of -1 below is treated the same way.
    EXPECT_TRUE(m_console->ExecuteLine(u"screen_rect 2 0 0 -5 720"));
    EXPECT_EQ(m_scene->GetView(2).requested, (game::ViewRect{0, 0, 0, 720}));
    EXPECT_EQ(m_scene->GetView(2).Current(), (game::ViewRect{0, 0, 0, 720}));
    EXPECT_TRUE(m_console->ExecuteLine(u"screen_rect 3 0x10 8 640 -1"));
    EXPECT_EQ(m_scene->GetView(3).requested, (game::ViewRect{16, 8, 640, 0}));

    testsupport::TraceCapture trace;
    EXPECT_FALSE(m_console->ExecuteLine(u"screen_rect 4 1 1 1 1"));
    EXPECT_FALSE(m_console->ExecuteLine(u"screen_rect -1 1 1 1 1"));
    // One argument short, so the line fails on its count before the command runs and view 0 keeps
    // its rectangle.
    EXPECT_FALSE(m_console->ExecuteLine(u"screen_rect 0 1 1 1"));
    EXPECT_EQ(m_scene->GetView(0).requested, before);
    EXPECT_TRUE(trace.Contains("screen_rect( view out of range : 4)"));
}

TEST_F(FrameworkCommandsTest, ScreenViewChecksViewAndMode) {
    struct Case {
        const char16_t* line;
        bool result;
    };
    // Views run from 0 to 3 and modes from 0 to 2. "abc" fails earlier, when the word is
    // converted.
    const Case kCases[] = {
        {u"screen_view 4 0", false}, {u"screen_view 0 3", false}, {u"screen_view -1 0", false},
        {u"screen_view 0 -1", false}, {u"screen_view 1 abc", false}, {u"screen_view 1 0x2", true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.line, c.line + std::char_traits<char16_t>::length(c.line)));
        // Mode 1 is a value that no accepted line in the table writes, so a write to a view shows
        // up as a difference. The accepted line must change exactly one view, the refused ones
        // none.
        for (uint32_t v = 0; v < 4; ++v) m_scene->GetView(v).mode = 1;
        EXPECT_EQ(m_console->ExecuteLine(c.line), c.result);
        int changed = 0;
        for (uint32_t v = 0; v < 4; ++v) changed += m_scene->GetView(v).mode != 1;
        EXPECT_EQ(changed, c.result ? 1 : 0);
    }
    EXPECT_TRUE(m_console->ExecuteLine(u"screen_view 3 2"));
    EXPECT_EQ(m_scene->GetView(3).mode, 2);
}

TEST_F(FrameworkCommandsTest, SceneCommandsReachTheSceneSystem) {
    SceneRecorder recorder;
    m_scene->AddCallback(&recorder);
    EXPECT_TRUE(m_console->ExecuteLine(u"begin_scene"));
    EXPECT_TRUE(m_console->ExecuteLine(u"end_scene"));
    // BeginScene ends any scene first.
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"end", "begin", "end"}));
    // The recorder is a local that dies before TearDown destroys the scene system, so it has to be
    // taken out first.
    m_scene->RemoveCallback(&recorder);

    EXPECT_TRUE(m_console->ExecuteLine(u"scene_type 0x10"));
    EXPECT_EQ(m_scene->frameLightSceneType, 16);

    game::System::DestroyInstance();
    testsupport::TraceCapture trace;
    // Without a scene system the command only traces a message; the line still counts as
    // successful.
    EXPECT_TRUE(m_console->ExecuteLine(u"begin_scene"));
    EXPECT_TRUE(trace.Contains("begin_scene( no scene system )"));
}

TEST_F(FrameworkCommandsTest, SceneStepTimingsLandInTheFrameList) {
    SceneProfileSink sink;
    m_scene->SetProfileSink(&sink);
    m_scene->BeginScene();
    m_scene->Step(1);
    m_scene->EndScene();
    // Detached for the same reason as a callback: the sink goes out of scope while the scene
    // system is still alive.
    m_scene->SetProfileSink(nullptr);
    std::vector<std::string> labels;
    for (const TimingRecord& record : m_console->TimingRecords()) labels.emplace_back(record.label);
    // Only the presence of the label is checked, because a step may add other records around it.
    EXPECT_NE(std::find(labels.begin(), labels.end(), "xgs_scene_object_update"), labels.end());
    m_console->EndFrame();
    EXPECT_TRUE(m_console->TimingRecords().empty());
}

TEST_F(FrameworkCommandsTest, ModuleAndConsoleCommands) {
    auto console = tpk::ut::MakeShared<Module_Console>();
    m_console->AddModule(console);
    console->AppendLogLine(u"one");
    console->AppendLogLine(u"two");
    EXPECT_TRUE(m_console->ExecuteLine(u"cls"));
    EXPECT_EQ(console->LineCount(), 1u);
    EXPECT_EQ(console->LogLine(0), u"");

    EXPECT_TRUE(m_console->ExecuteLine(u"db_toggle xgs_console"));
    EXPECT_EQ(console->m_active, 1);
    EXPECT_TRUE(m_console->ExecuteLine(u"db_activate xgs_console 0"));
    EXPECT_EQ(console->m_active, 0);
    // Any value other than 0 switches the module on, and m_active is stored as 1, not as the 2
    // that was typed.
    EXPECT_TRUE(m_console->ExecuteLine(u"db_activate xgs_console 2"));
    EXPECT_EQ(console->m_active, 1);
    testsupport::TraceCapture trace;
    // An unknown module fails the line here, with a reason, whereas System::ToggleModule called
    // directly only traces.
    EXPECT_FALSE(m_console->ExecuteLine(u"db_toggle nothing"));
    EXPECT_TRUE(trace.Contains("db_toggle: there is no debug module nothing\n"));
    EXPECT_FALSE(m_console->ExecuteLine(u"db_activate nothing 1"));
    EXPECT_TRUE(trace.Contains("db_activate: there is no debug module nothing\n"));
    EXPECT_EQ(console->m_active, 1);

    EXPECT_TRUE(m_console->ExecuteLine(u"db_console_auto_pupup 1"));
    EXPECT_TRUE(ConsoleAutoPopup());
    EXPECT_TRUE(m_console->ExecuteLine(u"db_console_auto_pupup 0"));
    EXPECT_FALSE(ConsoleAutoPopup());

    EXPECT_TRUE(m_console->ExecuteLine(u"havok_dump_memory"));
    EXPECT_FALSE(m_console->ExecuteLine(u"havok_dump_memory 1"));
    EXPECT_TRUE(trace.Contains("コマンドの引数が一致しません。 'havok_dump_memory'"));
}

TEST_F(FrameworkCommandsTest, ClsWithoutConsoleModuleDoesNothing) {
    EXPECT_TRUE(m_console->ExecuteLine(u"cls"));
    // No exit hook is set at this point, and the command still succeeds.
    EXPECT_TRUE(m_console->ExecuteLine(u"exit"));
}

int g_exitRequests = 0;
void CountExitRequest() { ++g_exitRequests; }

TEST_F(FrameworkCommandsTest, ExitRaisesTheFrameworksRequest) {
    SetExitRequestHook(&CountExitRequest);
    EXPECT_TRUE(m_console->ExecuteLine(u"exit"));
    EXPECT_EQ(g_exitRequests, 1);
    // The extra word breaks the argument count, so the hook is not called and the count stays at
    // 1.
    EXPECT_FALSE(m_console->ExecuteLine(u"exit now"));
    EXPECT_EQ(g_exitRequests, 1);
    // The hook is global; left in place, it would count exit commands run by later tests.
    SetExitRequestHook(nullptr);
}

}  // namespace
}  // namespace xgs::debug
