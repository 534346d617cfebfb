// The mission-failed dialog and the exit question as a player meets them in
// the program on its sample data, with the game flow, the UI system and the
// store services as the program's entry plugs them in. Headless with a pad:
// the player's death in S01 opens "Try again" / "Leave" over the scene; the
// pad's arrows choose and A decides: Try again ends the mission with 3 and
// S01 is played again, Leave with 2. Closing the window asks "Quit
// Vexara?": No (selected first) keeps playing, Yes and then OK on the
// closing notice end the frame loop; the program started again asks again.
// Lost as a player loses it, the soldier's armour run out by the ants'
// bites through the game's damage: Try again plays S01 again at once with
// a fresh soldier and its ants, and Leave goes back to the headquarters.
// On a display with keys and the mouse (skipped without one): the same
// question answered with Return, the arrows and the left button.
// On the null GPU backend.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "GameFlowProgramRig.h"
#include "SoldierDisplayRig.h"
#include "WindowEvents.h"
#include "flow/store/StoreSystemService.h"
#include "framework/app/Framework.h"
#include "framework/window/WindowThread.h"
#include "game/enemies/insects/GiantAnt.h"
#include "game/soldiers/AssultSoldier.h"
#include "ui/hq/UiHQ_Main.h"
#include "ui/hq/UiHQ_MissionSelect.h"
#include "platform/pad/Pad.h"
#include "ui/framework/SystemCore.h"
#include "ui/framework/UiStartup.h"
#include "ui/framework/UiTransition.h"
#include "ui/framework/dialogs/UiCommonDialog_Message.h"
#include "ui/framework/dialogs/UiCommonDialog_MissionFailed.h"
#include "ui/framework/dialogs/UiExit.h"
#include "ui/screens/UiSlotSelect_Main.h"

namespace mission_failed_program_test {

using programgl::LiveOf;
using programgl::LiveUi;

void AskToClose() {
    xgs::platform::WindowState& window = xgs::platform::GetWindowState();
    std::lock_guard<pal::os::CriticalSection> guard(window.windowLock);
    window.closeRequest = true;
}

class MissionFailedProgramTest : public programgl::GameFlowProgramTest {
protected:
    // Skips S01's sequence with Start and waits for the player.
    AssultSoldier* ToThePlayer(testsupport::ProbedApplication& app) {
        return PastTheSequence(app) ? ThePlayer(app) : nullptr;
    }
    // Kills the player and waits for the dialog over the scene.
    UiCommonDialog_MissionFailed* Lose(testsupport::ProbedApplication& app) {
        AssultSoldier* soldier = ToThePlayer(app);
        EXPECT_NE(soldier, nullptr);
        if (!soldier) return nullptr;
        soldier->Kill();
        FramesUntil(app, [] { return LiveUi<UiCommonDialog_MissionFailed>() != nullptr; }, 300, 3);
        // Unfolded.
        Frames(app, 8, 1);
        return LiveUi<UiCommonDialog_MissionFailed>();
    }
    // S01's ants once they are in, and the player.
    bool ToTheAnts(testsupport::ProbedApplication& app, AssultSoldier** soldier, std::vector<GiantAnt*>* ants) {
        *soldier = ToThePlayer(app);
        xgs::game::System* scene = xgs::game::System::GetInstance();
        if (!*soldier || !FramesUntil(app, [&] { return LiveOf<GiantAnt>(*scene).size() == 3; }, 300, 3)) return false;
        *ants = LiveOf<GiantAnt>(*scene);
        return true;
    }
    // An ant's bites (its team's damage through the soldier's damage message,
    // a frame apart) until his armour has run out; their count.
    int BiteToDeath(testsupport::ProbedApplication& app, AssultSoldier& soldier, GiantAnt& ant) {
        int bites = 0;
        while (soldier.durability > 0.0f && bites < 100) {
            DamageInfo bite;
            bite.Reset();
            bite.kind = 1;
            bite.attacker = tpk::ut::WeakPtr<xgs::game::SceneObject>(ant.LockSelf());
            bite.attackerTeam = ant.GetTeam();
            bite.amount = 40.0f;
            bite.position = soldier.GetPosition();
            bite.direction = {0.0f, 0.0f, -1.0f, 0.0f};
            soldier.DeliverMessage(DamageInfo::kMessage, &bite);
            ++bites;
            Frames(app, 1, 1);
        }
        return bites;
    }
};

TEST_F(MissionFailedProgramTest, LosingAsksTryAgainOrLeaveAndTheWindowsCloseAsksToQuit) {
    HeadlessEnv env(kOwnUserRoot);
    testsupport::TraceCapture trace;
    {
        testsupport::ProbedApplication app(Options());
        ASSERT_TRUE(app.IsStarted());

        UiCommonDialog_MissionFailed* dialog = Lose(app);
        ASSERT_NE(dialog, nullptr) << testing::PrintToString(trace.Lines());
        EXPECT_TRUE(trace.Contains("MissionScript::Event(MissionGameOverEvent)"));
        EXPECT_TRUE(dialog->HasWindow()) << "the sample's window";
        const UiCursor_Model& cursor = dialog->GetCursor();
        ASSERT_EQ(cursor.ItemCount(), 2u);
        EXPECT_EQ(cursor.GetButton(0).label, u"Try again");
        EXPECT_EQ(cursor.GetButton(1).label, u"Leave");
        EXPECT_EQ(cursor.GetIndex(), 0);
        Frames(app, 20, 1);
        EXPECT_FALSE(trace.Contains("MainScript: mission result")) << "the mission waits for the player";
        Tap(app, pal::pad::kDpadRight);
        EXPECT_EQ(cursor.GetIndex(), 1);
        Tap(app, pal::pad::kDpadLeft);
        EXPECT_EQ(cursor.GetIndex(), 0);
        Tap(app, pal::pad::kA);
        EXPECT_TRUE(FramesUntil(app, [&] { return trace.Contains("MainScript: mission result"); }, 60));
        EXPECT_TRUE(trace.Contains("MainScript: mission result 3")) << "Try again";
        Frames(app, 10, 1);
        EXPECT_EQ(LiveUi<UiCommonDialog_MissionFailed>(), nullptr) << "folded away";

        // S01 again; this time Leave.
        trace.Clear();
        dialog = Lose(app);
        ASSERT_NE(dialog, nullptr) << "S01 played again";
        Tap(app, pal::pad::kDpadRight);
        Tap(app, pal::pad::kA);
        EXPECT_TRUE(FramesUntil(app, [&] { return trace.Contains("MainScript: mission result"); }, 60));
        EXPECT_TRUE(trace.Contains("MainScript: mission result 2")) << "Leave";

        // The window's close asks; No is selected first and keeps playing.
        AskToClose();
        Frames(app, 2, 1);
        EXPECT_FALSE(trace.Contains("the exit question answered quit")) << "asked, not answered by the stand-in";
        ASSERT_TRUE(FramesUntil(app, [] { return LiveUi<UiCommonDialog_Message>() != nullptr; }, 10));
        UiCommonDialog_Message* question = LiveUi<UiCommonDialog_Message>();
        EXPECT_EQ(question->GetMessage(), u"Quit Vexara?");
        EXPECT_EQ(question->GetCursor().GetIndex(), 1);
        Frames(app, 8, 1);
        Tap(app, pal::pad::kA);
        Frames(app, 40, 1);
        EXPECT_EQ(LiveUi<UiExit>(), nullptr);
        EXPECT_FALSE(xgs::IsQuitRequested()) << "No keeps playing";
        EXPECT_FALSE(steam_SystemService::GetInstance()->IsExitScreenShown());

        // Asked again: Yes, then OK on the notice, ends the frame loop.
        AskToClose();
        ASSERT_TRUE(FramesUntil(app, [] { return LiveUi<UiCommonDialog_Message>() != nullptr; }, 10));
        Frames(app, 8, 1);
        Tap(app, pal::pad::kDpadLeft);
        Tap(app, pal::pad::kA);
        ASSERT_TRUE(FramesUntil(app, [] {
            const UiCommonDialog_Message* notice = LiveUi<UiCommonDialog_Message>();
            return notice && notice->GetMessage() == u"Vexara will now close.";
        }, 60));
        EXPECT_FALSE(xgs::IsQuitRequested());
        Frames(app, 8, 1);
        Tap(app, pal::pad::kA);
        EXPECT_TRUE(FramesUntil(app, [] { return xgs::IsQuitRequested(); }, 60));
        EXPECT_TRUE(trace.Contains("steam_SystemService : quit"));
    }

    // Started again, the program asks again when its window closes.
    trace.Clear();
    testsupport::ProbedApplication again(Options());
    ASSERT_TRUE(again.IsStarted());
    EXPECT_FALSE(xgs::IsQuitRequested());
    Frames(again, 3, 1);
    AskToClose();
    EXPECT_TRUE(FramesUntil(again, [] { return LiveUi<UiExit>() != nullptr; }, 10));
    EXPECT_FALSE(xgs::IsQuitRequested());
}

TEST_F(MissionFailedProgramTest, ArmourRunOutByBitesFailsS01AndTryAgainAndLeaveDoWhatTheySay) {
    HeadlessRun run(Options(), kOwnUserRoot);
    ASSERT_TRUE(run.Started());
    AssultSoldier* soldier = nullptr;
    std::vector<GiantAnt*> ants;
    ASSERT_TRUE(ToTheAnts(run.app, &soldier, &ants)) << testing::PrintToString(run.trace.Lines());
    const float full = soldier->durability;
    ASSERT_GT(full, 0.0f);
    const int bites = BiteToDeath(run.app, *soldier, *ants[0]);
    EXPECT_GT(bites, 1) << "each bite takes some of his armour";
    EXPECT_LE(soldier->durability, 0.0f);
    ASSERT_TRUE(FramesUntil(run.app, [] { return LiveUi<UiCommonDialog_MissionFailed>() != nullptr; }, 300, 3));
    Frames(run.app, 8, 1);
    UiCommonDialog_MissionFailed* dialog = LiveUi<UiCommonDialog_MissionFailed>();
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(dialog->GetCursor().ItemCount(), 2u);
    EXPECT_EQ(dialog->GetCursor().GetButton(0).label, u"Try again");
    EXPECT_EQ(dialog->GetCursor().GetButton(1).label, u"Leave");

    // Try again: S01 again at once, without the headquarters, with a fresh
    // soldier at full armour and three ants.
    const tpk::ut::WeakPtr<xgs::game::SceneObject> lost(soldier->LockSelf());
    Tap(run.app, pal::pad::kA);
    ASSERT_TRUE(FramesUntil(run.app, [&] { return run.trace.Contains("MainScript: mission result 3"); }, 60));
    bool headquarters = false;
    ASSERT_TRUE(FramesUntil(run.app, [&] {
        headquarters = headquarters || LiveUi<UiHQ_Main>() != nullptr;
        const MissionMgr* missions = MissionMgr::GetInstance();
        const MissionScript* mission = missions ? missions->GetMission() : nullptr;
        return mission && mission->IsSkippable() && mission->GetState() == MissionScript::kRunning;
    }, 300, 3)) << "S01's sequence again";
    EXPECT_FALSE(headquarters) << "played again at once";
    ASSERT_TRUE(ToTheAnts(run.app, &soldier, &ants));
    EXPECT_FALSE(lost.Lock()) << "the fallen soldier is gone";
    EXPECT_FLOAT_EQ(soldier->durability, full);
    EXPECT_EQ(GameDataMgr::GetInstance()->GetMissionIndex(), 0);

    // Lost again; Leave: the headquarters, S01 listed, no mission running.
    BiteToDeath(run.app, *soldier, *ants[0]);
    ASSERT_TRUE(FramesUntil(run.app, [] { return LiveUi<UiCommonDialog_MissionFailed>() != nullptr; }, 300, 3));
    Frames(run.app, 8, 1);
    Tap(run.app, pal::pad::kDpadRight);
    Tap(run.app, pal::pad::kA);
    ASSERT_TRUE(FramesUntil(run.app, [&] { return run.trace.Contains("MainScript: mission result 2"); }, 60));
    ASSERT_TRUE(FramesUntil(run.app, [] { return LiveUi<UiHQ_Main>() != nullptr; }, 600, 1)) << "the headquarters";
    EXPECT_EQ(MissionMgr::GetInstance()->GetMission(), nullptr);
    EXPECT_FALSE(run.trace.Contains("MainScript: mission result 1"));
    Frames(run.app, 20, 1);
    TapPad(run.app, pal::pad::kA, 30);
    const UiHQ_MissionSelect* list = LiveUi<UiHQ_MissionSelect>();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetStates(), std::vector<int32_t>{hq::kPlayable}) << "S01 still to be won";
}

// The soldier batch in a window on the display, no pad connected: the
// player at the keyboard closes the window with the window's own close.
class ExitQuestionDisplayTest : public programgl::SoldierDisplayTest {
protected:
    void InstallServices() override { InstallStoreServices(0, nullptr); }
    void UninstallServices() override { UninstallStoreServices(); }
    // Waits until the message dialog with that text takes keys: unfolded, its
    // listener active, no press playing. Null when it never does.
    UiCommonDialog_Message* ReadyDialog(testsupport::ProbedApplication& app, const std::u16string& message) {
        UiCommonDialog_Message* ready = nullptr;
        FramesUntil(app, [&] {
            UiCommonDialog_Message* dialog = LiveUi<UiCommonDialog_Message>();
            if (!dialog || dialog->GetMessage() != message || !dialog->GetListener().active ||
                dialog->GetCursor().IsDeciding())
                return false;
            const auto* unfold = dynamic_cast<const UiTransition_Scale*>(dialog->GetTransition());
            if (unfold && (unfold->state != ui::TransitionBase::kOpening || unfold->progress < 1.0f)) return false;
            ready = dialog;
            return true;
        }, 60);
        return ready;
    }
};

TEST_F(ExitQuestionDisplayTest, TheKeysAnswerNoAndTheArrowsAndTheMouseAnswerYesAndOk) {
    HeadlessEnv env;
    testsupport::TraceCapture trace;
    const std::unique_ptr<testsupport::ProbedApplication> started = StartFocused();
    ASSERT_NE(started, nullptr);
    testsupport::ProbedApplication& app = *started;
    Frames(app, 10, 1);

    // Return on "No", which is selected first: the program goes on.
    windowevents::CloseWindow();
    UiCommonDialog_Message* question = ReadyDialog(app, u"Quit Vexara?");
    ASSERT_NE(question, nullptr) << "the question, unfolded and taking keys";
    EXPECT_EQ(question->GetCursor().GetIndex(), 1);
    Press(app, SDL_SCANCODE_RETURN);
    ASSERT_TRUE(FramesUntil(app, [] { return LiveUi<UiExit>() == nullptr; }, 60));
    Frames(app, 10, 1);
    EXPECT_FALSE(xgs::IsQuitRequested());

    // The left arrow to "Yes", the mouse's left button on it, then Return on
    // the closing notice: the frame loop ends.
    windowevents::CloseWindow();
    question = ReadyDialog(app, u"Quit Vexara?");
    ASSERT_NE(question, nullptr) << "asked again";
    Press(app, SDL_SCANCODE_LEFT);
    // The window's thread takes the key in its own time; the click waits for
    // the move, as a player's eye would.
    ASSERT_TRUE(FramesUntil(app, [&] { return question->GetCursor().GetIndex() == 0; }, 60));
    Click(app);
    ASSERT_NE(ReadyDialog(app, u"Vexara will now close."), nullptr) << "Yes shows the closing notice";
    EXPECT_FALSE(xgs::IsQuitRequested());
    Press(app, SDL_SCANCODE_RETURN);
    EXPECT_TRUE(FramesUntil(app, [] { return xgs::IsQuitRequested(); }, 60));
}

}  // namespace mission_failed_program_test
