// The mission script: native dispatch (selector to native, arguments,
// result slot, refusals), the event evaluation and the thread start, and the
// mission's own state (entry point, timers), with missions assembled by the
// data kit and read from a folder mounted as "app:/".
#include "script/mission/MissionScript.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/fs/IoPathConverter.h"
#include "base/text/Utf.h"
#include "script/mission/MissionMgr.h"
#include "script/mission/MissionNatives.h"
#include "tests/script/bvm/AssembledProgram.h"
#include "tests/support/TestSupport.h"
#include "tools/datakit/bvm/BvmAssembler.h"

namespace {

// Mission files in a temporary folder reached as "app:/" (the file cache
// upper-cases paths, so files are written under upper-case names).
struct MissionFolder {
    // The members are built before this body runs, so dir already has its path here. The mount is
    // spelled APP:/ in upper case because paths reach the converter upper-cased, and a script
    // asked for as app:/events.bvm is therefore found as EVENTS.BVM in the folder.
    MissionFolder() {
        tpk::fs::IoPathConverter* converter = tpk::fs::IoPathConverter::CreateInstance();
        converter->AddReplacement(u"\\", u"/");
        converter->AddMount(u"APP:/", tpk::text::Utf8ToUtf16(dir.Path() + "/"));
    }
    // The converter is one shared instance, so it has to go before another MissionFolder can set
    // up its own mount. Keep only one MissionFolder alive at a time.
    ~MissionFolder() { tpk::fs::IoPathConverter::DestroyInstance(); }
    // Assembles the source into the upper-cased file name.
    void Write(const std::string& name, const std::string& source) {
        // The assertions below return from Write alone, not from the calling test, so after a
        // source that does not assemble the test still runs on without its file.
        const datakit::BvmAssembly assembly = datakit::AssembleBvm(source);
        ASSERT_TRUE(assembly.Ok()) << assembly.error;
        ASSERT_TRUE(dir.Write(name, assembly.image));
    }
    testsupport::TempDir dir;
};

TEST(MissionDispatchTest, SelectorsReachTheirNativesAndLeaveTheStackAsTheTableSays) {
    // Depth and top follow from the two fillers. For id 900, two fillers and two arguments make
    // four slots, the call pops two, and filler 11 is on top of a depth of 2. A native with a
    // result leaves one slot more: two fillers and three arguments make five, three are popped and
    // one is written, which gives 3.
    struct Case {
        const char* name;
        int32_t table;
        uint32_t id;
        int32_t pushed;          // argument slots pushed above two fillers
        const char* native;      // null: no native
        int32_t depth;           // stack depth after the call
        int32_t top;             // the value at the top after the call
    };
    const Case kCases[] = {
        {"id 132 is bucket 4 but not 900", 0, 132, 0, "TalkBegin", 2, 11},
        {"id 900", 0, 900, 2, "RegisterMob", 2, 11},
        {"bucket 19 has no native", 0, 19, 3, nullptr, 5, 7},
        {"id 40 before the ranges", 0, 40, 1, "SetControlEnabled", 2, 11},
        {"id 4008 before the ranges", 0, 4008, 2, "TalkGroupCondition", 2, 11},
        {"above 3112 in bucket 40", 0, 3240, 1, "Factor_Wait", 2, 11},
        {"3113 is bucket 41", 0, 3113, 2, "Factor_Timer", 2, 11},
        {"the rest of bucket 40", 0, 168, 2, "JoinFormation", 2, 11},
        {"table 1 id 1000", 1, 1000, 6, "PointAriStrike", 2, 11},
        {"table 1 id 3000", 1, 3000, 2, "SetEncountDistance", 2, 11},
        {"table 1 above 2000", 1, 2008, 0, "IsOnlineMission", 3, 0},
        {"table 1 the rest of bucket 0", 1, 8, 6, "CreateFlyingEnemyGroup_OnRoute", 2, 11},
        {"table 2 has none", 2, 5, 1, nullptr, 3, 7},
        {"no arguments: the result above the top (no team alive)", 0, 7, 0, "GetSurvivingTeam", 3, -1},
        {"three slots popped, the result in the deepest (decided at once without screens)", 0, 37, 3,
         "Dialog_MissionFailed", 3, 1},
        {"a handle native that finds no point answers -1", 0, 2000, 4, "CreateEnemy", 3, -1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const MissionNativeInfo* native = FindMissionNative(c.table, c.id);
        if (c.native) {
            // This one stops the test, since the next line reads through the pointer.
            ASSERT_NE(native, nullptr);
            EXPECT_STREQ(native->name, c.native);
        } else {
            EXPECT_EQ(native, nullptr);
        }
        // The fillers differ from each other and from the 7 used for arguments, so a native that
        // pops one slot too many shows 10 at the top, and one that pops too few shows 7.
        std::string source = ".function Main\n    PUSHI 10\n    PUSHI 11\n";
        for (int32_t i = 0; i < c.pushed; ++i) source += "    PUSHI 7\n";
        source += "    NATIVE" + std::to_string(c.table) + " " + std::to_string(c.id) + "\n    END\n";
        bvmtest::AssembledProgram<MissionScript> program(source);
        ASSERT_TRUE(program.loaded);
        bvm::C_Thread* thread = program.process.CreateThread(u"Main");
        ASSERT_NE(thread, nullptr);
        // Three steps cover the two fillers and the native call, and each argument adds one. END
        // is left unexecuted so that the stack is read while the thread is still alive.
        for (int32_t i = 0; i < 3 + c.pushed; ++i) thread->Step();
        // This also holds for the rows without a native: an unknown selector leaves its arguments
        // on the stack and the thread unfaulted.
        EXPECT_FALSE(thread->IsFaulted());
        EXPECT_EQ(thread->GetStackDepth(), c.depth);
        // Stack slots count from 1 at the bottom, so the depth itself is the index of the top
        // value.
        EXPECT_EQ(thread->GetStackInt(thread->GetStackDepth()), c.top);
    }
}

TEST(MissionDispatchTest, AWaitingNativeWritesNothingAndSeesItsArgumentsAgain) {
    bvmtest::AssembledProgram<MissionScript> program(
        ".function Main\n    PUSHI 10\n    PUSHF 0.05\n    NATIVE0 72\n    PUSHI 5\n    END\n");
    ASSERT_TRUE(program.loaded);
    bvm::C_Thread* thread = program.process.CreateThread(u"Main");
    // The first two steps only push 10 and 0.05, which leaves the wait time in slot 2 for the
    // native.
    thread->Step();
    thread->Step();
    // Wait 0.05 s is three steps: retries 0, 1 and 2 block.
    for (int32_t retry = 0; retry < 3; ++retry) {
        // A blocked native runs again on the next step. It must find its argument still in slot 2,
        // so nothing may be popped or written until it passes.
        thread->Step();
        EXPECT_EQ(thread->GetStackDepth(), 2);
        EXPECT_FLOAT_EQ(thread->GetStackFloat(2), 0.05f);
        EXPECT_EQ(thread->GetRetryCount(), retry + 1);
    }
    // The fourth call passes. Only now is the argument popped, leaving the 10 alone, and the retry
    // count returns to 0 so that a later waiting native starts its own count.
    thread->Step();
    EXPECT_EQ(thread->GetStackDepth(), 1);
    EXPECT_EQ(thread->GetRetryCount(), 0);
}

TEST(MissionDispatchTest, ArgumentsBelowTheStackEndTheThreadWithATrace) {
    testsupport::TraceCapture trace;
    // RegisterEvent takes two slots; one is there.
    bvmtest::AssembledProgram<MissionScript> program(".function Main\n    PUSHF 1.0\n    NATIVE0 2\n    END\n");
    ASSERT_TRUE(program.loaded);
    bvm::C_Thread* thread = program.process.CreateThread(u"Main");
    // In this mode a single RunUntilPause carries the thread through the push and into the native
    // call, instead of one instruction per step.
    thread->SetRunMode(bvm::C_Thread::kRunUntilBlocked);
    EXPECT_EQ(thread->RunUntilPause(), bvm::C_Thread::kEnded);
    EXPECT_TRUE(thread->IsFaulted());
    // The refusal comes before the native has any effect, so no event is registered from the one
    // slot that is there.
    EXPECT_TRUE(program.process.GetEvents().empty());
    EXPECT_TRUE(trace.Contains("MissionScript::CallNative( RegisterEvent : 2 arguments below the stack )"));
}

TEST(MissionDispatchTest, EverySelectorReachesANativeWithABody) {
    // The dispatcher calls the body it finds without a check.
    for (int32_t table : {0, 1}) {
        // Ids without a native are passed over. The bound lies above the highest id that the tests
        // here call, 4008, and has to grow if the tables gain natives at 5000 or beyond.
        for (uint32_t id = 0; id < 5000; ++id) {
            const MissionNativeInfo* native = FindMissionNative(table, id);
            if (native) {
                EXPECT_NE(native->body, nullptr) << native->name;
            }
        }
    }
}

// Main registers the events, waits the given steps (0.05 s = 3) and ends;
// each event function logs by the RegisterEvent of an event "<name>Ran" of
// priority 0 that nothing starts, which shows in the event list.
struct EventCase {
    const char* name;
    std::string main;
    std::vector<std::string> started;  // in order, one per ended thread
};

// Events are observed from outside, through the trace line the mission writes when it starts one.
// Run may be called several times in one test, because Initialize starts the same mission afresh
// from the rewritten file.
class MissionEventTest : public ::testing::Test {
protected:
    // The event names started by each update, in order, over `updates`.
    std::vector<std::string> Run(const std::string& source, int32_t updates) {
        m_folder.Write("EVENTS.BVM", source);
        m_mission.Initialize(u"app:/events.bvm");
        std::vector<std::string> started;
        for (int32_t i = 0; i < updates; ++i) {
            // Clearing before each update makes every trace line count once and drops what
            // Initialize itself wrote.
            m_trace.Clear();
            m_mission.Update();
            for (const std::string& line : m_trace.Lines()) {
                const std::string prefix = "MissionScript::Event(";
                // A match at position 0 means the line begins with the prefix. The name is what
                // stands between it and the closing parenthesis, so "MissionScript::Event(Go)"
                // gives "Go".
                if (line.rfind(prefix, 0) == 0) started.push_back(line.substr(prefix.size(), line.find(')') - prefix.size()));
            }
        }
        return started;
    }

    // Members are destroyed in reverse order, so the mission goes first, while the trace capture
    // and the mounted folder still exist.
    MissionFolder m_folder;
    testsupport::TraceCapture m_trace;
    MissionScript m_mission;
};

TEST_F(MissionEventTest, ReadyEventsStartByPriorityThenOrderOnePerEndedThread) {
    const char* kTail =
        ".function A\n    END\n.function B\n    END\n";
    struct Case {
        const char* name;
        float first;
        float second;
        std::vector<std::string> started;
    };
    // The second row has to keep A first although the priorities tie, so it fails if the choice
    // among equals does not respect the order of registration.
    const Case kCases[] = {
        {"higher priority first", 1.0f, 2.0f, {"B", "A"}},
        {"equal priorities in registration order", 1.0f, 1.0f, {"A", "B"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string source = ".function Main\n    PUSHS \"A\"\n    PUSHF " + std::to_string(c.first) +
                                   "\n    NATIVE0 2\n    PUSHS \"B\"\n    PUSHF " + std::to_string(c.second) +
                                   "\n    NATIVE0 2\n    END\n" + kTail;
        // Main ends inside Initialize, so the updates are free for events. Three updates for two
        // events also show that neither is started a second time within them.
        EXPECT_EQ(Run(source, 3), c.started);
    }
}

TEST_F(MissionEventTest, AnEventWithoutConditionsStartsAtTheFirstUpdateAfterMainEnded) {
    // Main waits three steps: it ends in update 3, so "Go" starts in update 4.
    const std::string source =
        ".function Main\n    PUSHS \"Go\"\n    PUSHF 1.0\n    NATIVE0 2\n    PUSHF 0.05\n    NATIVE0 72\n    END\n"
        ".function Go\n    END\n";
    m_folder.Write("EVENTS.BVM", source);
    m_mission.Initialize(u"app:/events.bvm");
    // The wait's first try falls into Initialize, the tries of updates 1 and 2 block, and the one
    // in update 3 passes. The comparison demands silence in updates 1 to 3 as much as the start in
    // update 4.
    for (int32_t update = 1; update <= 4; ++update) {
        m_trace.Clear();
        m_mission.Update();
        EXPECT_EQ(m_trace.Contains("MissionScript::Event(Go)"), update == 4) << update;
    }
}

TEST_F(MissionEventTest, AnEventKeepsItsNameWhenTheBuiltNameIsFreed) {
    // The name is concatenated at run time; Main's end frees that string
    // before the event starts.
    const std::string source =
        ".function Main\n    PUSHS \"Cl\"\n    PUSHS \"ear\"\n    SYS STRCAT\n    PUSHF 1.0\n    NATIVE0 2\n    END\n"
        ".function Clear\n    PUSHI 1\n    NATIVE0 3\n    END\n";
    // One update is enough: Main has ended in Initialize, and Clear both starts and calls
    // MissionExit(1) within the first update. A name that pointed into the freed string would not
    // lead to the function.
    EXPECT_EQ(Run(source, 1), std::vector<std::string>{"Clear"});
    EXPECT_EQ(m_mission.GetState(), MissionScript::kExiting);
    EXPECT_EQ(m_mission.GetResult(), 1);
}

// The file is found and loads, but it holds no function called Main. The absent file is a separate
// case with its own trace.
TEST_F(MissionEventTest, AMissingMainIsTracedAndLeavesTheMissionUnstarted) {
    m_folder.Write("NOMAIN.BVM", ".function Other\n    END\n");
    m_mission.Initialize(u"app:/nomain.bvm");
    EXPECT_TRUE(m_trace.Contains("MissionScript::Initialize( no entry point : app:/nomain.bvm )"));
    EXPECT_EQ(m_mission.GetState(), MissionScript::kNone);
    EXPECT_EQ(m_mission.GetMainThread(), nullptr);
}

TEST_F(MissionEventTest, TimersCountOnlyWhileRunning) {
    // MissionStart runs in update 3, after a wait of three steps.
    m_folder.Write("TIMERS.BVM", ".function Main\n    PUSHF 0.05\n    NATIVE0 72\n    NATIVE0 11\n    END\n");
    m_mission.Initialize(u"app:/timers.bvm");
    EXPECT_EQ(m_mission.GetState(), MissionScript::kStarted);
    // One value per update. The first two pass while Main waits and count nothing; MissionStart
    // runs in the third, which already counts as 1.
    const int32_t kExpected[] = {0, 0, 1, 2, 3};
    for (int32_t expected : kExpected) {
        m_mission.Update();
        for (int32_t timer = 0; timer < MissionScript::kTimerCount; ++timer) EXPECT_EQ(m_mission.GetTimer(timer), expected);
    }
    EXPECT_EQ(m_mission.GetState(), MissionScript::kRunning);
}

TEST_F(MissionEventTest, ExitCodesOneToFourEndTheMissionAndOthersDoNothing) {
    struct Case {
        int32_t code;
        int32_t state;
    };
    // The accepted codes are tested at both ends, 1 and 4, and the refused ones right outside, 0
    // and 5. The last row follows an exited mission, so it also needs Initialize to bring the
    // state back to started.
    const Case kCases[] = {{0, MissionScript::kStarted}, {1, MissionScript::kExiting}, {4, MissionScript::kExiting},
                           {5, MissionScript::kStarted}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.code);
        m_folder.Write("EXIT.BVM", ".function Main\n    PUSHI " + std::to_string(c.code) + "\n    NATIVE0 3\n    END\n");
        m_mission.Initialize(u"app:/exit.bvm");
        // Main calls the exit during Initialize, so the state is there without an update.
        EXPECT_EQ(m_mission.GetState(), c.state);
        if (c.state == MissionScript::kExiting) {
            EXPECT_EQ(m_mission.GetResult(), c.code);
        }
    }
}

TEST(MissionMgrTest, AnExitedMissionIsReleasedWithItsResult) {
    MissionFolder folder;
    folder.Write("M.BVM", ".function Main\n    PUSHF 0.05\n    NATIVE0 72\n    PUSHI 2\n    NATIVE0 3\n    END\n");
    MissionMgr manager;
    manager.CreateMission(u"app:/m.bvm");
    ASSERT_NE(manager.GetMission(), nullptr);
    EXPECT_EQ(manager.GetMission()->GetState(), MissionScript::kStarted);
    // Updates 1 and 2 are still inside the wait, and a mission that has not exited must not be
    // released. The third update passes the wait and reaches MissionExit(2).
    for (int32_t step = 0; step < 2; ++step) {
        manager.GetMission()->Update();
        EXPECT_FALSE(manager.ReleaseExitedMission());
    }
    manager.GetMission()->Update();
    EXPECT_TRUE(manager.ReleaseExitedMission());
    // The mission object is gone after the release, so its result has to be read from the manager.
    // Pointers taken from GetMission before this are dangling.
    EXPECT_EQ(manager.GetMission(), nullptr);
    EXPECT_EQ(manager.GetLastResult(), 2);
    EXPECT_EQ(manager.GetExitResult(), 2);
    manager.ExitMission(3);  // without a mission: nothing
    EXPECT_EQ(manager.GetExitResult(), 2);
}

TEST(MissionMgrTest, AMissingFileLeavesTheMissionUnstartedWithResultZero) {
    MissionFolder folder;
    testsupport::TraceCapture trace;
    MissionMgr manager;
    manager.CreateMission(u"app:/absent.bvm");
    // A failed load still leaves a mission object behind, so callers have to look at its state,
    // not at the pointer, to learn whether it started.
    ASSERT_NE(manager.GetMission(), nullptr);
    EXPECT_EQ(manager.GetMission()->GetState(), MissionScript::kNone);
    EXPECT_EQ(manager.GetLastResult(), 0);
    EXPECT_TRUE(trace.Contains("MissionScript::Initialize( file not found : app:/absent.bvm )"));
}

}  // namespace
