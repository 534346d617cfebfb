// The online-flow script host over a script built from text and a screen
// service of the test's own: timed, question and sync-window screens, the
// facade's state queue read by a watchdog, a missing script file; and the
// sync points' player records, slots and answers without a session.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/ui/ScreenService.h"
#include "net/sync/NetworkScript.h"
#include "net/sync/SyncPoints.h"
#include "tests/net/sync/NetworkTestSupport.h"
#include "tests/support/TestSupport.h"

namespace network_script_test {
namespace {

// A screen that only records that it was asked to close.
class TestScreen final : public xgs::ui::ScreenObject {};

// Makes test screens and keeps them (so their weak handles stay valid).
class TestScreens final : public xgs::ui::ScreenService {
public:
    // The record is copied before the screen is made, so records and dialogs grow together and
    // share an index: records[0] describes dialogs[0]. The list keeps its own strong handle beside
    // the returned one, which lets a test read the closing flag after the script host has dropped
    // the dialog.
    tpk::ut::SmartPtr<xgs::ui::ScreenObject> CreateMessageDialog(const xgs::ui::MessageDialogRecord& record) override {
        records.push_back(record);
        dialogs.emplace_back(new TestScreen);
        return dialogs.back();
    }
    // Each call adds a new window and leaves the earlier ones alone, so closing a previous window
    // is up to the host under test.
    tpk::ut::SmartPtr<xgs::ui::ScreenObject> CreateNetworkSync() override {
        windows.emplace_back(new TestScreen);
        return windows.back();
    }
    // The player's answer to the last dialog.
    void Answer(int32_t code) {
        // The slot is held weakly: if whoever waited for the answer is gone, lock() gives null and
        // the answer is dropped. At least one dialog must have been asked for, because back() on
        // an empty vector is undefined.
        if (auto slot = records.back().result.lock()) *slot = {1, code};
    }
    std::vector<xgs::ui::MessageDialogRecord> records;
    std::vector<tpk::ut::SmartPtr<xgs::ui::ScreenObject>> dialogs;
    std::vector<tpk::ut::SmartPtr<xgs::ui::ScreenObject>> windows;
};

// Time stands still unless a test sets this value. It is a global because SetCounter takes a plain
// function pointer, which cannot carry test state, so SetUp has to set it back to 0 for each test.
uint64_t g_now = 0;
uint64_t Counter() { return g_now; }
// Ticks per second of the fake counter: a 3.0 second timer started at 0 is due at tick 3000.
constexpr uint64_t kTicks = 1000;

class NetworkScriptTest : public networktest::NetworkFixture {
protected:
    void SetUp() override {
        NetworkFixture::SetUp();
        xgs::ui::SetScreenService(&screens);
        g_now = 0;
        net::NetworkScript::SetCounter(&Counter, kTicks);
    }
    // The host goes first, while the counter and the screen service are still installed, because a
    // task that ends closes its window. The globals are cleared next, so no pointer to this
    // fixture's screens stays behind, and the base fixture comes down last.
    void TearDown() override {
        host.reset();
        net::NetworkScript::SetCounter(nullptr, 0);
        xgs::ui::SetScreenService(nullptr);
        NetworkFixture::TearDown();
    }
    bool Build(const std::string& classes) {
        const std::string text = "interface ModuleBase { int Run(); }\n" + classes +
                                 "int main(ModuleBase@ module) { return module.Run(); }\n";
        return host->Build("test", text.c_str(), text.size());
    }

    TestScreens screens;
    // Declared after screens, so it would also be destroyed before them if TearDown had not
    // already reset it.
    std::unique_ptr<net::NetworkScript> host = std::make_unique<net::NetworkScript>();
};

TEST_F(NetworkScriptTest, ATimerMessageClosesInTheFirstFrameAfterItsSeconds) {
    ASSERT_TRUE(Build("class T : ModuleBase { int Run() { Dialog_TimerMessage(\"title\", \"text\", 3.0f); "
                      "return 5; } }\n"));
    const auto task = host->StartSync(u"T");
    ASSERT_TRUE(task);
    host->Update();
    ASSERT_EQ(screens.dialogs.size(), 1u);
    EXPECT_TRUE(screens.records[0].literalTexts);
    EXPECT_EQ(screens.records[0].titleKey, u"title");
    EXPECT_EQ(screens.records[0].messageKey, u"text");
    g_now = 2999;
    host->Update();
    EXPECT_FALSE(task->IsFinished());
    EXPECT_FALSE(screens.dialogs[0]->closing);
    g_now = 3000;
    host->Update();
    EXPECT_TRUE(screens.dialogs[0]->closing) << "nobody pressed a button";
    ASSERT_TRUE(task->IsFinished());
    EXPECT_EQ(task->ExitValue(), 5);
    // The host lets go of a finished task in the update that finishes it; the exit value stays
    // readable through the test's own handle.
    EXPECT_EQ(host->TaskCount(), 0u);
}

TEST_F(NetworkScriptTest, AQuestionsFlagsBecomeItsStyleAndItsAnswerIsReturned) {
    // g_flags is a script global, so it outlives the task that sets it. Each Set class changes it
    // in one task and Q reads it in a later one.
    ASSERT_TRUE(Build("int g_flags = 0;\n"
                      "class Q : ModuleBase { int Run() { return Dialog_YesNo(\"\", \"sure?\", g_flags); } }\n"
                      "class Set0 : ModuleBase { int Run() { g_flags = 0; return 0; } }\n"
                      "class Set1 : ModuleBase { int Run() { g_flags = 1; return 0; } }\n"
                      "class Set2 : ModuleBase { int Run() { g_flags = 2; return 0; } }\n"
                      "class Set3 : ModuleBase { int Run() { g_flags = 3; return 0; } }\n"));
    struct Case {
        const char16_t* setter;
        uint32_t style;
        // The expected style is twice the flags plus 1: flags 0, 1, 2 and 3 give 1, 3, 5 and 7.
        // The answers vary separately, to show that the code comes back unchanged as the exit
        // value.
        int32_t answer;
    } const kCases[] = {{u"Set0", 1, 1}, {u"Set1", 3, 2}, {u"Set2", 5, 3}, {u"Set3", 7, 1}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "style " << c.style);
        // The handle must be kept, since dropping the last one ends the task. The update below
        // runs the setter before Q starts, so Q sees the new flags.
        const auto setter = host->StartTask(c.setter);
        host->Update();
        const auto task = host->StartSync(u"Q");
        host->Update();
        ASSERT_FALSE(screens.records.empty());
        EXPECT_EQ(screens.records.back().style, c.style);
        EXPECT_EQ(screens.records.back().buttons, 2);
        // A further frame without an answer must not finish the question.
        host->Update();
        EXPECT_FALSE(task->IsFinished()) << "waits for the answer";
        screens.Answer(c.answer);
        host->Update();
        ASSERT_TRUE(task->IsFinished());
        EXPECT_EQ(task->ExitValue(), c.answer);
    }
}

TEST_F(NetworkScriptTest, TwoSyncWindowsInARowLeaveOneOpenAndTheTaskEndClosesIt) {
    // Watchdog_PeekNotify has nothing to return here, so it suspends the task with its second
    // window open. Without it the script would return at once and the task's end would close both
    // windows.
    ASSERT_TRUE(Build("class W : ModuleBase { int Run() { SyncWindow_Create(); SyncWindow_Create(); "
                      "Watchdog_PeekNotify(); return 0; } }\n"));
    auto task = host->StartTask(u"W");
    host->Update();
    ASSERT_EQ(screens.windows.size(), 2u);
    EXPECT_TRUE(screens.windows[0]->closing);
    EXPECT_FALSE(screens.windows[1]->closing);
    host->Update();
    EXPECT_EQ(host->TaskCount(), 1u) << "a task waiting for a notification stays";
    // Letting go of the last handle ends the task; its window goes with it.
    task.reset();
    host->Update();
    EXPECT_EQ(host->TaskCount(), 0u);
    EXPECT_TRUE(screens.windows[1]->closing);
}

TEST_F(NetworkScriptTest, AWatchdogTakesTheSessionStatesInTheirOrderAndWaitsForMore) {
    testsupport::TraceCapture trace;
    // The endless loop is harmless because Watchdog_PeekState suspends the task when the queue is
    // empty, handing the frame back to Update.
    ASSERT_TRUE(Build("class D : ModuleBase { int Run() { while (true) print(\"state \" + Watchdog_PeekState()); "
                      "return 0; } }\n"));
    const auto task = host->StartTask(u"D");
    host->Update();
    EXPECT_FALSE(trace.Contains("state ")) << "nothing is pending";
    // The order 2, 1, 6 is neither rising nor falling, so a queue that sorted its states would
    // fail. One update takes all three.
    network->GetStateQueue().Request(2);
    network->GetStateQueue().Request(1);
    network->GetStateQueue().Request(6);
    host->Update();
    std::vector<std::string> states;
    // Other trace lines may be mixed in, so only those that begin with the script's prefix are
    // kept.
    for (const std::string& line : trace.Lines())
        if (line.rfind("state ", 0) == 0) states.push_back(line);
    EXPECT_EQ(states, (std::vector<std::string>{"state 2\n", "state 1\n", "state 6\n"}));
    EXPECT_TRUE(network->GetStateQueue().Pending().empty());
    EXPECT_EQ(host->TaskCount(), 1u);
}

TEST_F(NetworkScriptTest, AMissingScriptLeavesNoTasksAndAWatchReportsDone) {
    testsupport::TraceCapture trace;
    EXPECT_FALSE(host->Load(u"app:/NETWORK/MISSING.AS"));
    EXPECT_TRUE(trace.Contains("File not found[app:/NETWORK/MISSING.AS]"));
    EXPECT_FALSE(host->StartTask(u"Watchdog_Session"));
    EXPECT_FALSE(host->StartSync(u"Sync_MissionStart"));
    EXPECT_EQ(host->TaskCount(), 0u);
    // The facade's own host (no script in this test) answers the watch.
    net::NetworkTaskWatch watch;
    watch.Start(u"Sync_MissionStart");
    // A sync that could not start reads as done with result 0, so a caller that polls the watch
    // does not wait for ever.
    EXPECT_TRUE(watch.IsDone());
    EXPECT_EQ(watch.GetResult(), 0);
}

TEST_F(NetworkScriptTest, AnAbortedTaskIsAFailedTask) {
    ASSERT_TRUE(Build("class F : ModuleBase { int Run() { Watchdog_PeekNotify(); return 0; } }\n"));
    const auto task = host->StartSync(u"F");
    host->Update();
    // The abort finishes the task within the call, with no further update, and the exit value is
    // kFailed instead of the script's own 0.
    host->AbortAll();
    ASSERT_TRUE(task->IsFinished());
    EXPECT_EQ(task->ExitValue(), net::NetworkScript::kFailed);
}

// The room's vote closes the room screen when it asks for the game start;
// the start is applied by a later frame update. A mission-start sync begun
// in between had no game session: it passed here alone, opened nothing (or
// never answered), and the other machine waited for it until the point's
// time-out ended the room. The point now begins once the game is here.
TEST_F(NetworkScriptTest, AUserSyncBegunWhileTheGameStartsWaitsForTheGameThenPostsItsPoint) {
    ASSERT_TRUE(Build("class S : ModuleBase { int Run() { UserSync_Begin(10); UserSync_Update(10); "
                      "UserSync_Finally(10); print(\"agreed\"); return 0; } }\n"));
    // The facade is initialised and finalised in each pass, so the guest pass starts without the
    // host pass's room, game or points.
    for (const bool hosting : {true, false}) {
        SCOPED_TRACE(hosting ? "host" : "guest");
        testsupport::TraceCapture trace;
        Initialize();
        const tpk::ut::SmartPtr<networktest::FakeRoom> room = JoinRoom(hosting);
        net::IGame::InitParam record;
        record.manager = Manager();
        const auto game = net::ISession::Make<networktest::FakeGameSession>(record);
        game->host = hosting;
        game->members.Append(local);
        game->members.Append(remote);
        // A start request that stays pending until Succeed() is called, which gives the test a
        // stretch of frames with a room but no game.
        auto start = net::IRoom::Game::MakeInstance<networktest::FakeGameStart>(
            net::ISessionManager::Session<net::IGame>(tpk::ut::SmartPtr<net::IGame>(game), Manager()));
        ASSERT_TRUE(network->RequestStartGame(
            tpk::ut::SmartPtr<net::AsyncObject<net::IRoom::Game>>(
                new net::AsyncObject<net::IRoom::Game>(tpk::ut::SmartPtr<net::IRoom::Game>(start)))));
        const auto task = host->StartSync(u"S");
        for (int32_t frame = 0; frame < 3; ++frame) host->Update();
        EXPECT_FALSE(task->IsFinished()) << "the sync waits for the game start";
        EXPECT_FALSE(room->GetSyncTable().Find(net::SyncKey(10))) << "no point without the game";
        // Success alone does not deliver the game: the worker pass and the facade's update must
        // follow, in this order, before AcquireGameSession is valid.
        start->Succeed();
        WorkerPass();
        network->Update();
        ASSERT_TRUE(network->AcquireGameSession().IsValid());
        for (int32_t frame = 0; frame < 3; ++frame) host->Update();
        const net::Syncronize::ObjectPtr point = room->GetSyncTable().Find(net::SyncKey(10));
        ASSERT_TRUE(point) << "the point begins with the game";
        EXPECT_EQ(point->IsHost(), hosting);
        EXPECT_FALSE(task->IsFinished()) << "the remote member has not answered";
        EXPECT_FALSE(trace.Contains("agreed"));
        // The task still waits on its point, so it is ended before the sessions go away; the same
        // host also serves the next pass.
        host->AbortAll();
        network->Finalize();
    }
}

// ---- sync points ----

LoadoutSet Fresh() {
    LoadoutSet block;
    block.SetDefaults();
    return block;
}

TEST(SyncPointsTest, APlayerRecordTravelsWithItsClassOnly) {
    LoadoutSet mine = Fresh();
    // Class 2 is selected, so only the entries at index 2 are sent; the 5 stored for class 1 must
    // read back as -1.
    mine.selectedSoldier = 2;
    mine.durability[2] = 40;
    mine.weapons[2][0] = 7;
    mine.weapons[2][3] = 9;
    mine.weapons[1][0] = 5;  // another class's: stays home
    mine.colours[2][0].colours[0][0] = 0.25f;
    mine.colours[2][1].colours[0][2] = 0.75f;
    mine.colours[2][1].selected = 4;
    tpk::SerialStream out;
    // The last argument caps the durability: 40 is sent as 30.
    ASSERT_TRUE(net::WriteMissionSyncPlayer(0, 1, mine, out, 30));
    EXPECT_EQ(mine.colours[2][1].selected, 0) << "the writer resets the selection it sends";
    tpk::SerialStream in(out.Data(), static_cast<size_t>(out.Size()));
    LoadoutSet theirs;
    int32_t first = -1, index = -1;
    ASSERT_TRUE(net::ReadMissionSyncPlayer(in, &first, &index, theirs));
    EXPECT_EQ(index, 1);
    EXPECT_EQ(theirs.selectedSoldier, 2);
    EXPECT_EQ(theirs.durability[2], 30) << "capped";
    EXPECT_EQ(theirs.weapons[2][0], 7);
    EXPECT_EQ(theirs.weapons[2][3], 9);
    EXPECT_EQ(theirs.weapons[1][0], -1);
    EXPECT_FLOAT_EQ(theirs.colours[2][0].colours[0][0], 0.25f);
    EXPECT_FLOAT_EQ(theirs.colours[2][1].colours[0][2], 0.75f);
    EXPECT_FLOAT_EQ(theirs.colours[1][0].colours[0][3], 1.0f) << "other classes read fresh";

    OnlineStateBlock slots{};
    net::StorePlayerSlot(slots, 1, theirs);
    EXPECT_EQ(slots.members[1].weapons[2][0], 7);
    // Slots run from 0 to 3, so 4 and -1 are the nearest indices outside on either side.
    net::StorePlayerSlot(slots, 4, Fresh());
    net::StorePlayerSlot(slots, -1, Fresh());
    EXPECT_EQ(slots.members[1].weapons[2][0], 7) << "indices outside 0 to 3 store nothing";
}

TEST(SyncPointsTest, NoPlayerTravelsAsOneByteAndABadRecordIsRefused) {
    struct Case {
        int32_t index;
        int32_t soldier;
        bool accepted;
    } const kCases[] = {{-1, 0, true}, {3, 3, true}, {4, 0, false}, {0, 4, false}, {0, -1, false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "index " << c.index << " class " << c.soldier);
        LoadoutSet block = Fresh();
        block.selectedSoldier = c.soldier;
        tpk::SerialStream out;
        net::WriteMissionSyncPlayer(0, c.index, block, out, -1);
        tpk::SerialStream in(out.Data(), static_cast<size_t>(out.Size()));
        LoadoutSet read;
        // Index starts at 9, which no accepted case uses, so a reader that never wrote it would be
        // caught.
        int32_t first = 0, index = 9;
        EXPECT_EQ(net::ReadMissionSyncPlayer(in, &first, &index, read), c.accepted);
        if (c.accepted) EXPECT_EQ(index, c.index);
    }
    // -1 is the byte item 0x1F.
    tpk::SerialStream none;
    none.WriteInt8(-1);
    ASSERT_EQ(none.Size(), 1u);
    EXPECT_EQ(none.Data()[0], 0x1F);
}

TEST(SyncPointsTest, WithoutASessionTheSyncsAnswerAtOnce) {
    const net::SyncSessions none;
    // Starts as true, so the false expected below proves that the call wrote it.
    bool wait = true;
    EXPECT_EQ(net::SynchronizeStep(none, 7, true, &wait), -1);
    EXPECT_FALSE(wait);
    // Begin and update hand back the point they were given, 7, while both finishing calls return
    // the next one, 8.
    EXPECT_EQ(net::UserSyncBegin(none, 7), 7);
    EXPECT_EQ(net::UserSyncUpdate(none, 7, &wait), 7);
    EXPECT_FALSE(wait);
    EXPECT_EQ(net::UserSyncFinally(none, 7), 8);
    EXPECT_EQ(net::SyncFinally(none, 7), 8);
    EXPECT_TRUE(none.IsHost());
    EXPECT_FALSE(net::SyncMissionPoint(false, false, 12));
    EXPECT_TRUE(net::SyncMissionPoint(true, false, 12)) << "a held point always waits";
}

TEST(SyncPointsTest, TheSharedRandomValueStepsByTheGamesGenerator) {
    uint64_t state = 1;
    // Step changes the state in place: state times the multiplier plus 2531011, modulo 2^64. From
    // 1 that is simply the multiplier plus the increment; the second step overflows, and the
    // unsigned arithmetic in the expected value wraps the same way.
    net::ResultSync_Res::Step(state);
    EXPECT_EQ(state, 0x5D588B656C078965ull + 2531011ull);
    net::ResultSync_Res::Step(state);
    EXPECT_EQ(state, (0x5D588B656C078965ull + 2531011ull) * 0x5D588B656C078965ull + 2531011ull);
}

}  // namespace
}  // namespace network_script_test
