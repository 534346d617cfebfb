// The front end as players walk it with pads, on the sample data with the
// game flow, the UI system and the store services plugged in as the
// program's entry plugs them: the title model and its press-start line come
// up after the logo (the test's data set has no movie, so the logo screen
// closes at once); A on pad 1 makes pad 1 player 1's, whose pad then drives
// the mode select: the sample campaign with its picture and description,
// the player-number window whose lit panel follows left and right, and one
// player starts the campaign's headquarters. B asks to quit and the title
// stays; cancel on the mode select returns to the title. Headless on the
// null GPU backend.
#include <gtest/gtest.h>

#include <string>

#include "ProgramGlRig.h"
#include "flow/gamedata/GameDataMgr.h"
#include "flow/host/GameFlowStartup.h"
#include "flow/store/StoreSystemService.h"
#include "framework/input/InputSettings.h"
#include "platform/pad/Pad.h"
#include "ui/framework/SystemCore.h"
#include "ui/framework/UiStartup.h"
#include "ui/framework/dialogs/UiCommonDialog_Message.h"
#include "ui/framework/dialogs/UiExit.h"
#include "ui/hq/UiHQ_Main.h"
#include "ui/screens/UiModeSelect.h"
#include "ui/screens/UiSaveLoad.h"
#include "ui/screens/UiTitle.h"

namespace front_end_program_test {

class FrontEndProgramTest : public programgl::ProgramGlTest {
protected:
    const char* Batch() const override { return nullptr; }
    unsigned Layers() const override { return kPlayerGame | kCapturedSound | kPad | kSoundPresets; }
    void InstallLayers() override {
        m_pads.Connect(1, true);
        InstallGameFlow();
        InstallStoreServices(0, nullptr);
        xgs::ui::InstallUiSystem();
    }
    void UninstallLayers() override {
        xgs::ui::UninstallUiSystem();
        UninstallStoreServices();
        UninstallGameFlow();
    }
    // One frame with the pad's buttons down, then `after` frames with none.
    void Tap(testsupport::ProbedApplication& app, int32_t pad, uint16_t buttons, int after = 12) {
        pal::pad::State state;
        state.packet = ++m_packet;
        state.buttons = buttons;
        m_pads.Set(pad, state);
        Frames(app, 1, 1);
        m_pads.Set(pad, pal::pad::State{++m_packet});
        Frames(app, after, 1);
    }
    // The press-start line up and taking input: the loads and the first
    // start's system save (which hold every pad while they run) done.
    bool UntilTitle(testsupport::ProbedApplication& app) {
        return FramesUntil(app, [] {
            return LiveScreen<UiTitle_Text>() != nullptr && !LiveScreen<UiSave_Main>() && !LiveScreen<UiLoad_Main>();
        }, 300);
    }
    uint32_t m_packet = 0;
};

TEST_F(FrontEndProgramTest, Pad1PassesTheTitleAndDrivesTheModeSelectToTheCampaignForOne) {
    HeadlessRun run(Options(), kOwnUserRoot);
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(UntilTitle(run.app)) << testing::PrintToString(run.trace.Lines());
    EXPECT_TRUE(run.trace.Contains("MFMoviePlayer::Open: cannot read app:/Menu/K9LOGO.mp4")) << "the logo came first";
    UiTitle_Main* title = LiveScreen<UiTitle_Main>();
    ASSERT_NE(title, nullptr);
    EXPECT_TRUE(title->HasModel()) << "the sample's title model";
    EXPECT_EQ(xgs::controller::UsePadScheme, 1);
    Frames(run.app, 4, 1);

    // A on pad 1: pad 1 becomes player 1's.
    Tap(run.app, 1, pal::pad::kA, 2);
    EXPECT_EQ(LiveScreen<UiTitle_Text>(), nullptr);
    EXPECT_EQ(xgs::controller::SwapPads, 1);
    ASSERT_TRUE(FramesUntil(run.app, [] {
        CloseSlotList();
        return LiveScreen<UiModeSelect_Main>() != nullptr;
    }, 400)) << testing::PrintToString(run.trace.Lines());
    EXPECT_EQ(LiveScreen<UiTitle_Main>(), nullptr) << "the title closed before the slot list";
    Frames(run.app, 12, 1);
    UiModeSelect_Base* modes = LiveScreen<UiModeSelect_Main>();
    // The base package's modes of the main game: the campaign, the local
    // versus mode and the online play (content 0 is listed offline too).
    ASSERT_EQ(modes->Items().size(), 3u) << "the sample's campaign, versus and online modes";
    EXPECT_EQ(modes->Cursor().GetButton(0).label, u"Campaign");
    auto window = xgs::ui::LockAs<UiModeSelect_Description>(modes->Description());
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->HasWindow());
    EXPECT_TRUE(window->HasPicture()) << "Campaign_en.dds of the picture archive";
    EXPECT_NE(window->GetText().find(u"giant ants"), std::u16string::npos);
    window = {};
    // The online play is listed by its own name, description and picture.
    EXPECT_EQ(modes->Cursor().GetButton(2).label, u"Online");
    Tap(run.app, 1, pal::pad::kDpadDown);
    Tap(run.app, 1, pal::pad::kDpadDown);
    window = xgs::ui::LockAs<UiModeSelect_Description>(modes->Description());
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->HasPicture()) << "Online_en.dds of the picture archive";
    EXPECT_NE(window->GetText().find(u"online room"), std::u16string::npos);
    window = {};
    Tap(run.app, 1, pal::pad::kDpadUp);
    Tap(run.app, 1, pal::pad::kDpadUp);

    // Pad 0 is player 2's now: its A does nothing here.
    Tap(run.app, 0, pal::pad::kA);
    EXPECT_EQ(LiveScreen<UiModeSelect_PlayerNum>(), nullptr);
    Tap(run.app, 1, pal::pad::kA, 20);
    UiModeSelect_PlayerNum* players = LiveScreen<UiModeSelect_PlayerNum>();
    ASSERT_NE(players, nullptr) << "the campaign is for one or two";
    EXPECT_TRUE(players->HasPanels());
    EXPECT_TRUE(players->HasPictures());
    EXPECT_EQ(players->PlayingTrack(0), UiModeSelect_PlayerNum::kHighlightTrack) << "one player lit";
    EXPECT_EQ(players->PlayingTrack(1), 0);
    Tap(run.app, 1, pal::pad::kDpadRight);
    EXPECT_EQ(players->GetSelected(), 2u);
    EXPECT_EQ(players->PlayingTrack(0), 0);
    EXPECT_EQ(players->PlayingTrack(1), UiModeSelect_PlayerNum::kHighlightTrack);
    Tap(run.app, 1, pal::pad::kDpadLeft);
    EXPECT_EQ(players->GetSelected(), 1u);
    Tap(run.app, 1, pal::pad::kA, 2);
    ASSERT_TRUE(FramesUntil(run.app, [] { return LiveScreen<UiHQ_Main>() != nullptr; }, 300))
        << testing::PrintToString(run.trace.Lines());
    EXPECT_TRUE(run.trace.Contains("MainScript: mode select 0"));
    EXPECT_EQ(GameDataMgr::GetInstance()->GetCurrentMode(), 0);
    EXPECT_EQ(GameDataMgr::GetInstance()->GetLocalPlayerCount(), 1);
    EXPECT_EQ(LiveScreen<UiModeSelect_Base>(), nullptr);
}

TEST_F(FrontEndProgramTest, BAsksToQuitAndCancelOnTheModeSelectReturnsToTheTitle) {
    HeadlessRun run(Options(), kOwnUserRoot);
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(UntilTitle(run.app)) << testing::PrintToString(run.trace.Lines());
    Frames(run.app, 4, 1);
    Tap(run.app, 0, pal::pad::kB, 20);
    ASSERT_NE(LiveScreen<UiExit>(), nullptr) << "Quit Vexara?";
    EXPECT_NE(LiveScreen<UiTitle_Text>(), nullptr);
    // No is selected first: A answers it and the title stays.
    Tap(run.app, 0, pal::pad::kA, 60);
    EXPECT_EQ(LiveScreen<UiExit>(), nullptr);
    EXPECT_FALSE(steam_SystemService::GetInstance()->IsQuitConfirmed());
    ASSERT_NE(LiveScreen<UiTitle_Text>(), nullptr);

    Tap(run.app, 0, pal::pad::kStart, 2);
    ASSERT_TRUE(FramesUntil(run.app, [] {
        CloseSlotList();
        return LiveScreen<UiModeSelect_Main>() != nullptr;
    }, 400));
    Frames(run.app, 12, 1);
    Tap(run.app, 0, pal::pad::kB, 2);
    ASSERT_TRUE(UntilTitle(run.app)) << "cancel: the title again";
    EXPECT_TRUE(run.trace.Contains("MainScript: mode select -1"));
    EXPECT_EQ(MissionMgr::GetInstance()->GetMission(), nullptr);
}

}  // namespace front_end_program_test
