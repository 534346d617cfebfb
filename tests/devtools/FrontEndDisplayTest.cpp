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

#include "ProgramGlRig.h"
#include "WindowEvents.h"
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

class FrontEndDisplayTest : public programgl::ProgramGlTest {
protected:
    const char* Batch() const override { return nullptr; }
    unsigned Layers() const override { return kPlayerGame | kCapturedSound; }
    void InstallLayers() override {
        // Whatever pads this machine has, none stand for them.
        m_oldPads = pal::pad::SetBackend(&m_pads);
        InstallGameFlow();
        InstallStoreServices(0, nullptr);
        xgs::ui::InstallUiSystem();
    }
    void UninstallLayers() override {
        xgs::ui::UninstallUiSystem();
        UninstallStoreServices();
        UninstallGameFlow();
        pal::pad::SetBackend(m_oldPads);
    }
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "display suites run in the virtual-display pass";
        ProgramGlTest::SetUp();
    }
    // A key held until what it does has happened (the window's thread takes
    // the events in its own time), then let go until the window has it up;
    // whether it happened.
    template <class Done>
    bool Press(testsupport::ProbedApplication& app, SDL_Scancode code, uint32_t virtualKey, Done done) {
        windowevents::Key(code, true);
        const bool happened = FramesUntil(app, done, 60);
        windowevents::Key(code, false);
        FramesUntil(app, [&] { return !WindowKeyDown(virtualKey); }, 60);
        Frames(app, 4, 1);
        return happened;
    }
    static bool WindowKeyDown(uint32_t virtualKey) {
        xgs::platform::WindowState& s = xgs::platform::GetWindowState();
        std::lock_guard<pal::os::CriticalSection> lock(s.keyboardLock);
        return (s.keyboard[virtualKey & 0xFF] & 0x80) != 0;
    }
    static constexpr uint32_t kVkReturn = 0x0D, kVkLeft = 0x25, kVkRight = 0x27;

    pal::pad::Backend* m_oldPads = nullptr;
};

TEST_F(FrontEndDisplayTest, ReturnPassesTheTitleAsAKeyboardPlayerAndTheKeysPickTheCampaignForOne) {
    testsupport::ScopedEnv backend("VEXARA_GPU", "null");
    testsupport::TempDir saves;
    testsupport::ScopedEnv saveRoot("VEXARA_USER_ROOT", saves.Path().c_str());
    testsupport::TraceCapture trace;
    xgs::Application::Options options = Options();
    options.headless = false;
    testsupport::ProbedApplication app(options);
    ASSERT_TRUE(app.IsStarted());
    ASSERT_FALSE(app.IsHeadless());
    SDL_SetWindowInputFocus(windowevents::NativeWindow());
    xgs::platform::WindowThread* window = xgs::platform::WindowThread::GetInstance();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(FramesUntil(app, [&] {
        // The first start's system save holds every device while it runs.
        return window->IsForeground() && window->IsMouseCaptureArmed() && LiveScreen<UiTitle_Text>() != nullptr &&
               !LiveScreen<UiSave_Main>() && !LiveScreen<UiLoad_Main>();
    }, 300)) << testing::PrintToString(trace.Lines());
    Frames(app, 4, 1);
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
