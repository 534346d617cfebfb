// The game-flow host: the repeat protocol as bound functions see it, the
// screen-handle table, the start-up routine, the stand-ins of functions not
// built yet, and "int Mission()" over the mission manager with missions
// assembled by the data kit, as the world-step hook drives them.
#include "flow/host/MainScript.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/text/Utf.h"
#include "FlowHostRig.h"
#include "flow/host/GameFlowStartup.h"
#include "game/objects/GameDataLink.h"
#include "script/host/ScriptContext.h"
#include "script/host/ScriptString.h"
#include "script/mission/MissionLinks.h"
#include "script/mission/MissionMgr.h"
#include "tests/support/TestSupport.h"
#include "tools/datakit/bvm/BvmAssembler.h"

using namespace AngelScript;

namespace {

// Repeats n times, recording each repeat count, then answers v.
std::vector<int32_t> g_counts;
// The context's repeat count is the only thing that tells one call from the next. With n = 3 the
// calls see 0, 1, 2 and 3; the first three ask for a repeat and the fourth, where count < n fails,
// lets the script go on.
void RepeatThenAnswer(asIScriptGeneric* call) {
    asIScriptContext* context = asGetActiveContext();
    const int32_t n = static_cast<int32_t>(call->GetArgDWord(0));
    const int32_t count = ScriptContextExtension::GetRepeatCount(context);
    g_counts.push_back(count);
    if (count < n) ScriptContextExtension::RequestRepeat(context);
    // The value is set on every call, even one that asked for a repeat; the script gets only that
    // of the last call, so a single 42 is logged.
    call->SetReturnDWord(call->GetArgDWord(1));
}

class MainScriptTest : public flowrig::FlowHostTest {
protected:
    // The base SetUp comes first because it creates m_host, which the registration needs. The
    // registration in turn must come before a test loads its script, since a script that calls
    // repeatThen compiles only once the engine knows the function.
    void SetUp() override {
        flowrig::FlowHostTest::SetUp();
        // g_counts is a global that outlives the fixture, so counts from an earlier test have to
        // be dropped here.
        g_counts.clear();
        ASSERT_GE(m_host->GetEngine().RegisterRepeatableFunction("int repeatThen(int n, int v)",
                                                                 asFUNCTION(RepeatThenAnswer), asCALL_GENERIC),
                  0);
    }
};

TEST_F(MainScriptTest, ARepeatingFunctionDeliversItsValueAfterNPlusOneSteps) {
    ASSERT_TRUE(LoadScript("int main() { log(repeatThen(3, 42)); return 0; }\n"));
    ASSERT_TRUE(m_host->Run(nullptr));
    // Three steps use up the calls with counts 0 to 2, each of which asks to be repeated, so log
    // has not been reached yet.
    Steps(3);
    EXPECT_TRUE(flowrig::Logged().empty());
    Steps(1);
    EXPECT_EQ(flowrig::Logged(), std::vector<int32_t>{42});
    EXPECT_EQ(g_counts, (std::vector<int32_t>{0, 1, 2, 3}));
}

TEST_F(MainScriptTest, StartupRoutineAndEveryFunctionBuiltWithoutUiOrNetwork) {
    // a and b start as 5 and 6 so that the two -1 values expected at the end show GetUIMessage
    // writing its outputs even when it answers false.
    ASSERT_TRUE(LoadScript("int main() {\n"
                           "  log(GetStartupRoutine() == \"Batch\" ? 1 : 0);\n"
                           "  log(CreateUi(\"ui_title\"));\n"
                           "  log(Network_Begin());\n"
                           "  log(IsInvite() ? 1 : 0);\n"
                           "  int a = 5, b = 6;\n"
                           "  log(GetUIMessage(1, a, b) ? 1 : 0); log(a); log(b);\n"
                           "  return 0;\n"
                           "}\n"));
    testsupport::TraceCapture trace;
    // Load and Run are called separately here because RunMain passes a null routine name, while
    // GetStartupRoutine has to answer the name given to Run.
    m_host->Run(u"Batch");
    Steps(1);
    // No screen without a UI system; no lobby session offline.
    EXPECT_EQ(flowrig::Logged(), (std::vector<int32_t>{1, -1, 2, 0, 0, -1, -1}));
    EXPECT_FALSE(trace.Contains("is not built yet"));
}

TEST_F(MainScriptTest, DeclarationsKeepTheirExactSpacing) {
    const MainScriptFunction* functions = GetMainScriptFunctions();
    // The indexes are places in the function table, so an entry added or moved ahead of them
    // shifts these checks. The comparison is exact: the double space and the tabs are part of the
    // expected text.
    EXPECT_STREQ(functions[11].declaration, "int  TitleLoadSaveData()");
    EXPECT_STREQ(functions[12].declaration, "int\t ModeSelectLoadSaveData()");
    EXPECT_STREQ(functions[71].declaration, "int\tGetModeNo(int ,int )");
    // Every declaration compiles: the module carries a wrapper for each.
    ASSERT_TRUE(LoadScript("int main() { return GetModeNo(1, 2) + TitleLoadSaveData() + ModeSelectLoadSaveData(); }\n"));
}

TEST_F(MainScriptTest, AMissingFileLeavesNoModuleAndRunStartsNothing) {
    testsupport::TraceCapture trace;
    EXPECT_FALSE(m_host->Load(u"app:/absent.as"));
    EXPECT_TRUE(trace.Contains("File not found[app:/absent.as]"));
    EXPECT_FALSE(m_host->HasModule());
    // Run answers true even with no module, so its result does not tell whether a script started;
    // HasModule does, and StartMainScript answers false in the same state.
    EXPECT_TRUE(m_host->Run(nullptr));
    EXPECT_FALSE(StartMainScript(nullptr));
}

TEST_F(MainScriptTest, ScreenHandlesStartAt0x8000000AndSkipLiveOnesAndMinusOne) {
    auto first = tpk::ut::MakeShared<ScriptUiObject>();
    auto second = tpk::ut::MakeShared<ScriptUiObject>();
    // 134217728 is 0x8000000, the first handle of a new host; the next object gets the number
    // after it.
    EXPECT_EQ(m_host->RegisterUi(first), 134217728);
    EXPECT_EQ(m_host->RegisterUi(second), 134217729);
    EXPECT_EQ(m_host->FindUi(134217728), first.Get());

    struct NotABase : ScriptUiObject {
        bool IsUiBase() const override { return false; }
    };
    auto other = tpk::ut::MakeShared<NotABase>();
    EXPECT_EQ(m_host->RegisterUi(tpk::ut::WeakPtr<ScriptUiObject>(tpk::ut::SmartPtr<ScriptUiObject>(other))), -1);
    tpk::ut::WeakPtr<ScriptUiObject> gone;
    {
        // brief is the only owner and dies with this block, so gone is an expired weak pointer by
        // the time it is registered; it gets -1 just like an object that is no UI base.
        auto brief = tpk::ut::MakeShared<ScriptUiObject>();
        gone = tpk::ut::WeakPtr<ScriptUiObject>(brief);
    }
    EXPECT_EQ(m_host->RegisterUi(gone), -1);

    // The counter wraps: -1 is never handed out, a handle in use is skipped.
    m_host->SetNextScreenHandle(-1);
    auto third = tpk::ut::MakeShared<ScriptUiObject>();
    EXPECT_EQ(m_host->RegisterUi(third), 0);
    // first and second are still alive and hold 134217728 and 134217729, so a counter set back to
    // the start has to pass both and hand out 134217730.
    m_host->SetNextScreenHandle(134217728);
    auto fourth = tpk::ut::MakeShared<ScriptUiObject>();
    EXPECT_EQ(m_host->RegisterUi(fourth), 134217730);

    // Dropping the last owner is enough to make the handle answer null: the table does not keep a
    // screen alive. A number that was never handed out, such as 5, answers null too.
    second = nullptr;
    EXPECT_EQ(m_host->FindUi(134217729), nullptr);
    EXPECT_EQ(m_host->FindUi(5), nullptr);
}

TEST_F(MainScriptTest, MissionReturnsItsResultOnTheFirstStepAfterTheEnd) {
    // The mission waits three steps, then ends with 1 in the third.
    const datakit::BvmAssembly mission = datakit::AssembleBvm(
        ".function Main\n    PUSHF 0.05\n    NATIVE0 72\n    PUSHI 1\n    NATIVE0 3\n    END\n");
    ASSERT_TRUE(mission.Ok()) << mission.error;
    ASSERT_TRUE(m_folder.dir.Write("M/MISSION.BVM", mission.image));
    // Mission() learns its folder through the game-data link; app:/M leads to the M/MISSION.BVM
    // written above.
    struct Folder : GameDataLink {
        std::u16string GetMissionFolder() const override { return u"app:/M"; }
    } data;
    SetGameDataLink(&data);
    ASSERT_NE(MissionMgr::CreateInstance(), nullptr);
    ASSERT_TRUE(LoadScript("int main() { log(Mission()); return 0; }\n"));
    m_host->Run(nullptr);
    Steps(3);
    EXPECT_TRUE(flowrig::Logged().empty());
    // The third step has already ended the mission and taken it out of the manager, yet nothing is
    // logged: the script gets the result only when it is resumed in the fourth step, after the
    // mission object has gone.
    EXPECT_EQ(MissionMgr::GetInstance()->GetMission(), nullptr);
    Steps(1);
    EXPECT_EQ(flowrig::Logged(), std::vector<int32_t>{1});
    // data is a local of this test, so the link is taken down before it goes out of scope.
    SetGameDataLink(nullptr);
}

}  // namespace
