// The loading screen and the pause menu as a player meets them in the
// program on its sample data, with the game flow, the UI system and the
// store services as the program's entry plugs them in:
// - headless with a pad: while S01 loads, the loading screen shows a tip
//   (its picture, its window's title and text); the pad's Start pauses the
//   scene (the ants stand still) behind the offline pause menu, Start again
//   goes on; Options opens the player's options panel over the pause; then
//   Start, Down to "Try again", A, Left to Yes, A: "MainScript: mission
//   result 3" and S01 begins again;
// - the console's `loading_tips 2` (loading_tips.bat) shows tip 2, drawn on
//   the offscreen OpenGL backend and read back: the picture over the screen;
// - on a display with the keyboard (skipped without one): Escape in the
//   soldier batch pauses, Escape again goes on.
// The others on the null GPU backend.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "GameFlowProgramRig.h"
#include "SoldierDisplayRig.h"
#include "game/enemies/insects/GiantAnt.h"
#include "game/soldiers/AssultSoldier.h"
#include "ui/framework/dialogs/UiCommonDialog_Message.h"
#include "ui/options/player/UiHQ_Option.h"
#include "ui/screens/UiLoading.h"
#include "ui/screens/UiPause.h"

namespace pause_loading_program_test {

using programgl::LiveOf;
using programgl::LiveUi;

bool Paused() {
    const xgs::game::System* scene = xgs::game::System::GetInstance();
    return scene && scene->IsPaused();
}

using PauseProgramTest = programgl::GameFlowProgramTest;

TEST_F(PauseProgramTest, S01LoadsBehindATipThePadsStartPausesAndTryAgainRestartsIt) {
    HeadlessRun run(Options(), kOwnUserRoot);
    ASSERT_TRUE(run.Started());

    // The loading screen while S01 loads: one of the sample's three tips,
    // its picture and texts of the same number.
    ASSERT_TRUE(PastTheSequence(run.app)) << testing::PrintToString(run.trace.Lines());
    ASSERT_TRUE(FramesUntil(run.app, [] { return LiveUi<UiLoading_Main>() != nullptr; }, 400));
    UiLoading_Main* loading = LiveUi<UiLoading_Main>();
    ASSERT_NE(loading, nullptr);
    EXPECT_EQ(loading->GetTipCount(), 3);
    const int32_t tip = loading->GetTip();
    EXPECT_GE(tip, 1);
    EXPECT_LE(tip, 3);
    {
        auto picture = xgs::ui::LockAs<UiLoading_TipsImage>(loading->GetPart(UiLoading_Main::kTipPicture));
        auto window = xgs::ui::LockAs<UiLoading_Tips>(loading->GetPart(UiLoading_Main::kTipWindow));
        auto background = xgs::ui::LockAs<UiLoading_Model>(loading->GetPart(UiLoading_Main::kBackground));
        ASSERT_TRUE(picture && window && background);
        EXPECT_TRUE(picture->HasPicture()) << "the sample's picture";
        EXPECT_EQ(picture->GetPath(), u"app:/Menu/LoadingImage0" + std::u16string(1, char16_t(u'0' + tip)) + u".dds");
        EXPECT_EQ(window->GetTip(), tip);
        EXPECT_FALSE(window->GetTitle().empty());
        EXPECT_FALSE(window->GetDescription().empty());
        EXPECT_TRUE(window->HasWindow());
        EXPECT_TRUE(background->HasModel());
        EXPECT_GE(background->GetMainLayer(), 0);
    }

    AssultSoldier* soldier = ThePlayer(run.app);
    ASSERT_NE(soldier, nullptr);
    // The loading screen goes once S01 has started and its picture is in.
    EXPECT_TRUE(FramesUntil(run.app, [] { return LiveUi<UiLoading_Main>() == nullptr; }, 600, 2));
    Frames(run.app, 60, 2);
    xgs::game::System* scene = xgs::game::System::GetInstance();
    const std::vector<GiantAnt*> ants = LiveOf<GiantAnt>(*scene);
    ASSERT_FALSE(ants.empty());

    // Start pauses: the menu, the scene's pause, the ants standing still.
    EXPECT_FALSE(Paused());
    Tap(run.app, pal::pad::kStart);
    UiPause_Base* menu = LiveUi<UiPause_Base>();
    ASSERT_NE(menu, nullptr);
    EXPECT_NE(dynamic_cast<UiPause_Offline*>(menu), nullptr);
    EXPECT_TRUE(Paused());
    EXPECT_EQ(menu->GetCursor().GetButton(1).label, u"Try again");
    const tpk::mt::Vector before = ants[0]->GetPosition();
    const int32_t steps = scene->GetStepCounter();
    Frames(run.app, 30, 2);
    EXPECT_GT(scene->GetStepCounter(), steps);
    const tpk::mt::Vector after = ants[0]->GetPosition();
    EXPECT_EQ(before.x, after.x);
    EXPECT_EQ(before.z, after.z);
    EXPECT_TRUE(Paused());
    EXPECT_NE(LiveUi<UiPause_Base>(), nullptr) << "the opening press does not close it";

    // Start again goes on.
    Tap(run.app, pal::pad::kStart);
    EXPECT_TRUE(FramesUntil(run.app, [] { return !Paused(); }, 30));
    EXPECT_EQ(LiveUi<UiPause_Base>(), nullptr);
    Frames(run.app, 10, 1);
    EXPECT_EQ(LiveUi<UiPause_Base>(), nullptr) << "the press that closed it opened no other";

    // Options: the player's options panel over the pause; its own cancel
    // closes it and the menu stays until Start.
    Tap(run.app, pal::pad::kStart);
    ASSERT_NE(LiveUi<UiPause_Base>(), nullptr);
    Frames(run.app, 8, 1);
    for (int i = 0; i < 3; ++i) Tap(run.app, pal::pad::kDpadDown);
    Tap(run.app, pal::pad::kA);
    ASSERT_TRUE(FramesUntil(run.app, [] { return LiveUi<UiHQ_Option>() != nullptr; }, 30));
    EXPECT_TRUE(Paused());
    Frames(run.app, 8, 1);
    Tap(run.app, pal::pad::kB);
    EXPECT_TRUE(FramesUntil(run.app, [] { return LiveUi<UiHQ_Option>() == nullptr; }, 30));
    Frames(run.app, 8, 1);
    EXPECT_NE(LiveUi<UiPause_Base>(), nullptr);
    EXPECT_TRUE(Paused());
    Tap(run.app, pal::pad::kStart);
    EXPECT_TRUE(FramesUntil(run.app, [] { return !Paused(); }, 30));
    Frames(run.app, 10, 1);

    // Start, down to Try again, A; the question (No first), left, A.
    run.trace.Clear();
    Tap(run.app, pal::pad::kStart);
    ASSERT_NE(LiveUi<UiPause_Base>(), nullptr);
    Frames(run.app, 8, 1);
    Tap(run.app, pal::pad::kDpadDown);
    Tap(run.app, pal::pad::kA);
    ASSERT_TRUE(FramesUntil(run.app, [] { return LiveUi<UiCommonDialog_Message>() != nullptr; }, 30));
    UiCommonDialog_Message* question = LiveUi<UiCommonDialog_Message>();
    EXPECT_EQ(question->GetMessage(), u"Start this operation over?");
    EXPECT_EQ(question->GetCursor().GetIndex(), 1);
    Frames(run.app, 8, 1);
    Tap(run.app, pal::pad::kDpadLeft);
    Tap(run.app, pal::pad::kA);
    EXPECT_TRUE(FramesUntil(run.app, [&] { return run.trace.Contains("MainScript: mission result"); }, 120));
    EXPECT_TRUE(run.trace.Contains("MainScript: mission result 3")) << testing::PrintToString(run.trace.Lines());
    EXPECT_TRUE(FramesUntil(run.app, [] { return !Paused() && LiveUi<UiPause_Base>() == nullptr; }, 60));
    // S01 again, behind its loading screen.
    EXPECT_TRUE(FramesUntil(run.app, [] { return LiveUi<UiLoading_Main>() != nullptr; }, 600));
}

class LoadingTipsProgramTest : public programgl::ProgramGlTest {
protected:
    const char* Batch() const override { return "loading_tips.bat"; }
    void InstallLayers() override { xgs::ui::InstallUiSystem(); }
    void UninstallLayers() override { xgs::ui::UninstallUiSystem(); }
};

// The mean colour of a box of the read-back frame (shares of its size).
struct Mean {
    double r = 0, g = 0, b = 0;
};
Mean MeanColour(const testsupport::ProbedApplication& app, double x0, double y0, double x1, double y1) {
    Mean mean;
    size_t n = 0;
    for (auto y = static_cast<uint32_t>(y0 * app.height); y < static_cast<uint32_t>(y1 * app.height); ++y) {
        for (auto x = static_cast<uint32_t>(x0 * app.width); x < static_cast<uint32_t>(x1 * app.width); ++x) {
            const uint8_t* p = &app.back[(static_cast<size_t>(y) * app.width + x) * 4];
            mean.r += p[0];
            mean.g += p[1];
            mean.b += p[2];
            ++n;
        }
    }
    if (n) mean = {mean.r / n, mean.g / n, mean.b / n};
    return mean;
}

TEST_F(LoadingTipsProgramTest, TheConsolesLoadingTipsShowsTipTwoOverTheScreen) {
    xgs::game::System* scene = StartProgram("gl-offscreen");
    ASSERT_NE(scene, nullptr);
    testsupport::ProbedApplication& app = *m_app;
    // Only the frames before the read are drawn: the picture's fade and the
    // window's slide run by steps, drawn or not.
    app.draw = false;
    ASSERT_TRUE(FramesUntil(app, [] { return LiveUi<UiLoading_Main>() != nullptr; }, 60));
    UiLoading_Main* loading = LiveUi<UiLoading_Main>();
    ASSERT_NE(loading, nullptr);
    EXPECT_EQ(loading->GetTip(), 2);
    auto picture = xgs::ui::LockAs<UiLoading_TipsImage>(loading->GetPart(UiLoading_Main::kTipPicture));
    auto window = xgs::ui::LockAs<UiLoading_Tips>(loading->GetPart(UiLoading_Main::kTipWindow));
    ASSERT_TRUE(picture && window);
    EXPECT_EQ(picture->GetPath(), u"app:/Menu/LoadingImage02.dds");
    EXPECT_TRUE(picture->HasPicture());
    EXPECT_FLOAT_EQ(picture->GetFadeSeconds(), 4.0f);
    EXPECT_EQ(window->GetTitle(), u"Pausing an operation");
    EXPECT_TRUE(window->HasWindow());
    // Four seconds later the picture is in: nothing tells the screen that
    // loading has ended, so it stays.
    FramesBeforeRead(app, 84, 3);
    EXPECT_EQ(LiveUi<UiLoading_Main>(), loading);
    EXPECT_FLOAT_EQ(picture->GetProgress(), 1.0f);
    app.probe = true;
    Frames(app, 1, 1);
    programgl::WritePicture("VEXARA_LOADING_PPM", app);
    ASSERT_EQ(app.back.size(), static_cast<size_t>(app.width) * app.height * 4);
    // The right half: the picture's night-blue backdrop around the white
    // pause sign; the window's amber frame and text at the left.
    const Mean backdrop = MeanColour(app, 0.85, 0.25, 0.98, 0.45);
    EXPECT_GT(backdrop.b, backdrop.r + 15.0) << "blue";
    const Mean sign = MeanColour(app, 0.70, 0.50, 0.73, 0.60);
    EXPECT_GT(sign.r, 200.0) << "the sign's left bar is white";
    EXPECT_GT(sign.b, 200.0);
}

// The soldier batch in a window on the display, no pad connected: Escape
// pauses and Escape again goes on.
using PauseKeyboardDisplayTest = programgl::SoldierDisplayTest;

TEST_F(PauseKeyboardDisplayTest, EscapePausesAndEscapeAgainGoesOn) {
    HeadlessEnv env;
    const std::unique_ptr<testsupport::ProbedApplication> started = StartFocused();
    ASSERT_NE(started, nullptr);
    testsupport::ProbedApplication& app = *started;
    xgs::game::System* scene = xgs::game::System::GetInstance();
    ASSERT_TRUE(FramesUntil(app, [&] { return LiveOf<AssultSoldier>(*scene).size() == 1; }, 120, 3));
    Frames(app, 10, 1);
    EXPECT_FALSE(Paused());

    Press(app, SDL_SCANCODE_ESCAPE);
    ASSERT_TRUE(FramesUntil(app, [] { return LiveUi<UiPause_Base>() != nullptr; }, 60));
    EXPECT_TRUE(Paused());
    Frames(app, 20, 1);
    EXPECT_TRUE(Paused()) << "the press that opened the menu leaves it open";
    EXPECT_TRUE(LiveUi<UiPause_Base>()->IsArmed());

    Press(app, SDL_SCANCODE_ESCAPE);
    EXPECT_TRUE(FramesUntil(app, [] { return !Paused(); }, 60));
    Frames(app, 20, 1);
    EXPECT_EQ(LiveUi<UiPause_Base>(), nullptr);
    EXPECT_FALSE(Paused()) << "the press that closed it opened no other";
}

}  // namespace pause_loading_program_test
