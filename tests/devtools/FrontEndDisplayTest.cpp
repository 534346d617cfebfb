// The front end played at the keyboard, as a person at a machine without a
// pad plays it: the program's window on the virtual display, keys as SDL
// events in the window's event queue. Return on the title's press-start line
// makes player 1 a keyboard-and-mouse player; on the mode select Return
// decides the campaign, Right and Left move the player-number window's
// choice and Return on one player opens the headquarters. On the null GPU
// backend; skipped without a display.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>

#include "KeyboardFlowRig.h"
#include "flow/gamedata/GameDataMgr.h"
#include "flow/host/GameFlowStartup.h"
#include "flow/store/StoreSystemService.h"
#include "framework/input/InputSettings.h"
#include "framework/window/WindowThread.h"
#include "platform/pad/Pad.h"
#include "ui/framework/UiStartup.h"
#include "ui/hq/UiHQ_Main.h"
#include "ui/screens/UiModeSelect.h"
#include "ui/screens/UiSaveLoad.h"
#include "ui/screens/UiTitle.h"

namespace front_end_display_test {

class FrontEndDisplayTest : public programgl::KeyboardFlowDisplayTest {};

TEST_F(FrontEndDisplayTest, ReturnPassesTheTitleAsAKeyboardPlayerAndTheKeysPickTheCampaignForOne) {
    HeadlessEnv env(kOwnUserRoot);
    testsupport::TraceCapture trace;
    xgs::Application::Options options = Options();
    options.headless = false;
    testsupport::ProbedApplication app(options);
    ASSERT_TRUE(StartedToTheTitle(app, trace));
    EXPECT_EQ(xgs::controller::UsePadScheme, 1) << "pad 0 on the first device while the line waits";

    ASSERT_TRUE(Press(app, SDL_SCANCODE_RETURN, kVkReturn, [] { return LiveScreen<UiTitle_Text>() == nullptr; }));
    EXPECT_EQ(xgs::controller::UsePadScheme, 0) << "player 1 plays with the keyboard and mouse";
    EXPECT_EQ(xgs::controller::SwapPads, 0);
    ASSERT_TRUE(FramesUntil(app, [] {
        CloseSlotList();
        return LiveScreen<UiModeSelect_Main>() != nullptr;
    }, 400)) << testing::PrintToString(trace.Lines());
    Frames(app, 12, 1);
    ASSERT_TRUE(Press(app, SDL_SCANCODE_RETURN, kVkReturn, [] { return LiveScreen<UiModeSelect_PlayerNum>() != nullptr; }));
    UiModeSelect_PlayerNum* players = LiveScreen<UiModeSelect_PlayerNum>();
    Frames(app, 12, 1);
    EXPECT_TRUE(Press(app, SDL_SCANCODE_RIGHT, kVkRight, [&] { return players->GetSelected() == 2u; }));
    EXPECT_TRUE(Press(app, SDL_SCANCODE_LEFT, kVkLeft, [&] { return players->GetSelected() == 1u; }));
    ASSERT_TRUE(Press(app, SDL_SCANCODE_RETURN, kVkReturn, [] { return LiveScreen<UiModeSelect_PlayerNum>() == nullptr; }));
    ASSERT_TRUE(FramesUntil(app, [] { return LiveScreen<UiHQ_Main>() != nullptr; }, 300))
        << testing::PrintToString(trace.Lines());
    EXPECT_TRUE(trace.Contains("MainScript: mode select 0"));
    EXPECT_EQ(GameDataMgr::GetInstance()->GetLocalPlayerCount(), 1);
}

}  // namespace front_end_display_test
