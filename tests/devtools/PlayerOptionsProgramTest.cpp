// The player options as a player uses them in the program on its sample
// data, with the game flow, the UI system, the store services and the
// stored settings plugged in as the program's entry plugs them in.
// With a pad (headless): the headquarters' Options opens the pad panel with
// its menu bars; Right on Music makes the music louder at once, the view
// goes inverted; B closes it and the menu is back; S01 is played and
// cleared and the game flow saves; the program started again and the saved
// slot chosen, the values are back and the panel shows them.
// With keys on a display (skipped without one): Options opens the keyboard
// panel; the arrow keys raise the mouse sensitivity, its live value at
// once, Escape closes it; saved as the game flow saves, the program started
// again starts with that sensitivity. In the soldier batch, `ui_options`
// then "Key configuration" lists the base keys; Move forward given I walks
// the soldier with I (and no longer with W) once the panels close, and the
// saved options bring I back after a restart; "Controls: vehicles" then
// "Drive" lists the three drive keys, and its Default asks before it
// restores them.
// With a pad in the soldier batch: `ui_options`, "Key configuration",
// RB on "Attack 1" shows at once, and once the panels close RB fires.
// On the null GPU backend.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <mutex>
#include <string>

#include "GameFlowProgramRig.h"
#include "ProgramGlRig.h"
#include "WindowEvents.h"
#include "audio_media/sound/SoundController.h"
#include "flow/gamedata/GameDataMgr.h"
#include "flow/host/FlowSaveLink.h"
#include "flow/host/GameFlowStartup.h"
#include "flow/save/SystemSettings.h"
#include "flow/store/StoreSystemService.h"
#include "framework/debug/DebugSystem.h"
#include "framework/input/ControllerManager.h"
#include "framework/input/InputSettings.h"
#include "framework/window/WindowThread.h"
#include "game/soldiers/AssultSoldier.h"
#include "game/soldiers/weapons/WeaponBase.h"
#include "platform/pad/Pad.h"
#include "platform/soundkit/SoundKit.h"
#include "script/mission/MissionMgr.h"
#include "ui/framework/SystemCore.h"
#include "ui/framework/UiStartup.h"
#include "ui/framework/UiFrame_HeaderModel.h"
#include "ui/hq/UiHQ_Main.h"
#include "ui/options/keyconfig/UiHQ_KeyConfigDialog.h"
#include "ui/options/keyconfig/UiHQ_OptionKeyConfig.h"
#include "ui/options/keyconfig/UiHQ_OptionKeyConfigForKeyboard.h"
#include "ui/options/keyconfig/UiHQ_OptionVehicleKeyConfigForKeyboard.h"
#include "ui/options/player/UiHQ_Option.h"
#include "ui/options/player/UiHQ_OptionForKeyboard.h"
#include "ui/screens/UiSlotSelect_Main.h"

namespace player_options_program_test {

using programgl::LiveOf;
using programgl::LiveUi;

class PlayerOptionsProgramTest : public programgl::GameFlowSaveProgramTest {
protected:
    void Tap(testsupport::ProbedApplication& app, uint16_t buttons, int after = 12) { TapPad(app, buttons, after); }
    // From Start down to Options and decide: the panel that opens.
    template <typename Panel>
    Panel* OpenOptions(testsupport::ProbedApplication& app) {
        UiHQ_Main* menu = LiveUi<UiHQ_Main>();
        if (!menu) return nullptr;
        for (int i = 0; i < 6 && menu->GetSelectedAction() != UiHQ_Main::kOption; ++i) Tap(app, pal::pad::kDpadDown);
        EXPECT_EQ(menu->GetSelectedAction(), UiHQ_Main::kOption);
        Tap(app, pal::pad::kA, 30);
        return LiveUi<Panel>();
    }
    static void ToRow(PlayerOptionsProgramTest& test, testsupport::ProbedApplication& app, UiHQ_OptionPanel& panel,
                      int32_t row) {
        for (int i = 0; i < 20 && panel.GetCurrentRow() != row; ++i)
            test.Tap(app, panel.GetCurrentRow() < row ? pal::pad::kDpadDown : pal::pad::kDpadUp, 2);
        EXPECT_EQ(panel.GetCurrentRow(), row);
    }

};

TEST_F(PlayerOptionsProgramTest, APlayerRaisesTheMusicAndInvertsTheViewAndTheSaveKeepsThemOverARestart) {
    HeadlessEnv env(kOwnUserRoot);
    testsupport::TraceCapture trace;
    {
        testsupport::ProbedApplication app(Options());
        ASSERT_TRUE(app.IsStarted());
        ASSERT_TRUE(ToTheHeadquartersMenu(app, false)) << testing::PrintToString(trace.Lines());
        UiHQ_Option* panel = OpenOptions<UiHQ_Option>(app);
        ASSERT_NE(panel, nullptr) << "the pad panel";
        EXPECT_TRUE(panel->HasModels()) << "the sample's panels, arrows and buttons";
        EXPECT_TRUE(panel->HasWindow());
        auto header = xgs::ui::LockAs<UiFrame_MenuHeader>(panel->GetHeader());
        ASSERT_TRUE(header);
        EXPECT_EQ(header->GetTitle(), u"Options");
        header = {};
        EXPECT_TRUE(LiveUi<UiHQ_Main>()->IsCovered()) << "the menu waits behind the panel";
        EXPECT_EQ(panel->GetRow(1).first, u"Music");
        EXPECT_EQ(panel->GetRow(1).second, u"50");

        GameDataMgr* data = GameDataMgr::GetInstance();
        audio::SoundController* sound = audio::SoundController::GetInstance();
        ASSERT_NE(sound, nullptr);
        const float before = pal::soundkit::GetCategoryVolume(sound->musicCategory);
        ToRow(*this, app, *panel, 1);
        for (int i = 0; i < 5; ++i) Tap(app, pal::pad::kDpadRight, 2);
        EXPECT_FLOAT_EQ(data->Volumes().bgm, 0.55f);
        EXPECT_EQ(panel->GetRow(1).second, u"55");
        Frames(app, 2, 1);
        EXPECT_GT(pal::soundkit::GetCategoryVolume(sound->musicCategory), before) << "the music is louder";
        ToRow(*this, app, *panel, 5);
        Tap(app, pal::pad::kDpadRight, 2);
        EXPECT_EQ(data->Options().players[0].viewReverseY, 1);
        EXPECT_EQ(panel->GetRow(5).second, u"Inverted");
        Tap(app, pal::pad::kB, 30);
        EXPECT_EQ(LiveUi<UiHQ_Option>(), nullptr);
        ASSERT_NE(LiveUi<UiHQ_Main>(), nullptr);
        EXPECT_FALSE(LiveUi<UiHQ_Main>()->IsCovered()) << "the menu is back";
        EXPECT_TRUE(trace.Contains("UiHQ_OptionPanel( player 0 : bindings refreshed )"));

        // Back up to Start: S01 is played, cleared (its ants killed, the
        // result screen closed with A) and saved.
        for (int i = 0; i < 6 && LiveUi<UiHQ_Main>()->GetSelectedAction() != UiHQ_Main::kStart; ++i)
            Tap(app, pal::pad::kDpadUp);
        ASSERT_TRUE(ClearS01ToTheSave(app, trace)) << testing::PrintToString(trace.Lines());
    }

    // Started again: the saved slot chosen, the values are back.
    trace.Clear();
    {
        testsupport::ProbedApplication app(Options());
        ASSERT_TRUE(app.IsStarted());
        ASSERT_TRUE(ToTheHeadquartersMenu(app, true)) << testing::PrintToString(trace.Lines());
        GameDataMgr* data = GameDataMgr::GetInstance();
        EXPECT_FLOAT_EQ(data->Volumes().bgm, 0.55f) << "SYSTEM.CFG";
        EXPECT_EQ(data->Options().players[0].viewReverseY, 1) << "COMMON.CFG";
        UiHQ_Option* panel = OpenOptions<UiHQ_Option>(app);
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->GetRow(1).second, u"55");
        EXPECT_EQ(panel->GetRow(5).second, u"Inverted");
        Tap(app, pal::pad::kB, 30);

        // The console row: a player outside 0 and 1 is refused; player 1's
        // panel has no chat row.
        xgs::debug::System* console = xgs::debug::System::GetInstance();
        ASSERT_NE(console, nullptr);
        EXPECT_FALSE(console->ExecuteLine(u"ui_options 2"));
        EXPECT_TRUE(trace.Contains("usage: ui_options | ui_options PLAYER(0-1)"));
        ASSERT_TRUE(console->ExecuteLine(u"ui_options 1"));
        Frames(app, 3, 1);
        panel = LiveUi<UiHQ_Option>();
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->GetPlayer(), 1);
        EXPECT_FALSE(panel->IsRowVisible(15));
        EXPECT_TRUE(panel->GetHeader().Lock());
    }
}

// The same program on a display, played with keys and the mouse.
class PlayerOptionsKeyboardDisplayTest : public PlayerOptionsProgramTest {
protected:
    unsigned Layers() const override { return kPlayerGame | kCapturedSound | kSoundPresets; }
    void InstallLayers() override {
        m_oldPads = pal::pad::SetBackend(&m_pads);
        PlayerOptionsProgramTest::InstallLayers();
    }
    void UninstallLayers() override {
        PlayerOptionsProgramTest::UninstallLayers();
        pal::pad::SetBackend(m_oldPads);
    }
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "display suites run in the virtual-display pass";
        PlayerOptionsProgramTest::SetUp();
    }
    std::unique_ptr<testsupport::ProbedApplication> StartDisplayed() {
        xgs::Application::Options options = Options();
        options.headless = false;
        return std::make_unique<testsupport::ProbedApplication>(options);
    }
    // The window's key state of a virtual key, as the controllers read it.
    static bool WindowKeyDown(uint32_t vk) {
        xgs::platform::WindowState& s = xgs::platform::GetWindowState();
        std::lock_guard<pal::os::CriticalSection> lock(s.keyboardLock);
        return (s.keyboard[vk & 0xFF] & 0x80) != 0;
    }
    // A key pressed until the window has it down, let go until the window
    // has it up (the window's thread takes the events in its own time),
    // then `after` frames.
    void KeyTap(testsupport::ProbedApplication& app, SDL_Scancode code, int after = 6) {
        const uint32_t vk = VirtualKey(code);
        windowevents::Key(code, true);
        EXPECT_TRUE(FramesUntil(app, [&] { return WindowKeyDown(vk); }, 30));
        Frames(app, 1, 1);
        windowevents::Key(code, false);
        EXPECT_TRUE(FramesUntil(app, [&] { return !WindowKeyDown(vk); }, 30));
        Frames(app, after, 1);
    }
    static uint32_t VirtualKey(SDL_Scancode code) {
        switch (code) {
            case SDL_SCANCODE_UP: return 0x26;
            case SDL_SCANCODE_DOWN: return 0x28;
            case SDL_SCANCODE_LEFT: return 0x25;
            case SDL_SCANCODE_RIGHT: return 0x27;
            case SDL_SCANCODE_RETURN: return 0x0D;
            case SDL_SCANCODE_ESCAPE: return 0x1B;
            case SDL_SCANCODE_I: return 'I';
            case SDL_SCANCODE_W: return 'W';
            case SDL_SCANCODE_G: return 'G';
            default: return 0;
        }
    }

    pal::pad::Backend* m_oldPads = nullptr;
};

TEST_F(PlayerOptionsKeyboardDisplayTest, KeysRaiseTheMouseSensitivityAtOnceAndARestartKeepsIt) {
    HeadlessEnv env(kOwnUserRoot);
    testsupport::TraceCapture trace;
    m_pads.Connect(0, false);
    {
        auto app = StartDisplayed();
        ASSERT_TRUE(app->IsStarted());
        EXPECT_EQ(xgs::controller::UsePadScheme, 0) << "no pad: the keyboard scheme";
        SDL_SetWindowInputFocus(windowevents::NativeWindow());
        xgs::platform::WindowThread* window = xgs::platform::WindowThread::GetInstance();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(FramesUntil(*app, [&] { return window->IsForeground(); }, 60));
        // Return on the title makes player 1 a keyboard player; Return decides.
        ASSERT_TRUE(ToTheHeadquartersMenuBy(*app, [&](bool) { KeyTap(*app, SDL_SCANCODE_RETURN, 2); }))
            << testing::PrintToString(trace.Lines());
        UiHQ_Main* menu = LiveUi<UiHQ_Main>();
        ASSERT_NE(menu, nullptr);
        for (int i = 0; i < 6 && menu->GetSelectedAction() != UiHQ_Main::kOption; ++i)
            KeyTap(*app, menu->GetSelectedAction() < UiHQ_Main::kOption ? SDL_SCANCODE_DOWN : SDL_SCANCODE_UP);
        ASSERT_EQ(menu->GetSelectedAction(), UiHQ_Main::kOption);
        KeyTap(*app, SDL_SCANCODE_RETURN, 30);
        EXPECT_EQ(LiveUi<UiHQ_Option>(), nullptr) << "handed over";
        UiHQ_OptionForKeyboard* panel = LiveUi<UiHQ_OptionForKeyboard>();
        ASSERT_NE(panel, nullptr);
        auto footer = xgs::ui::LockAs<UiFrame_MenuFooter>(panel->GetFooter());
        ASSERT_TRUE(footer) << "the headquarters' bars";
        EXPECT_EQ(footer->GetDescription(), u"Enter: OK  Esc: Back");
        footer = {};
        EXPECT_EQ(panel->GetRow(3).first, u"Mouse sensitivity");
        for (int i = 0; i < 20 && panel->GetCurrentRow() != 3; ++i)
            KeyTap(*app, panel->GetCurrentRow() < 3 ? SDL_SCANCODE_DOWN : SDL_SCANCODE_UP);
        ASSERT_EQ(panel->GetCurrentRow(), 3);
        for (int i = 0; i < 40 && std::fabs(xgs::controller::MouseSensitivity - 0.7f) > 0.005f; ++i)
            KeyTap(*app, xgs::controller::MouseSensitivity < 0.7f ? SDL_SCANCODE_RIGHT : SDL_SCANCODE_LEFT);
        EXPECT_FLOAT_EQ(xgs::controller::MouseSensitivity, 0.7f) << "the live value";
        EXPECT_FLOAT_EQ(GameDataMgr::GetInstance()->Settings().mouseSensitivity, 0.7f);
        EXPECT_EQ(panel->GetRow(3).second, u"70");
        KeyTap(*app, SDL_SCANCODE_ESCAPE, 30);
        EXPECT_EQ(LiveUi<UiHQ_OptionForKeyboard>(), nullptr);

        // Saved as the game flow's save screen saves (its file mask).
        std::unique_ptr<FlowSaveRequest> save =
            GetFlowSaveLink().RequestSet(SaveRequestsOfMask(true, 451), -1, nullptr);
        ASSERT_NE(save, nullptr);
        ASSERT_TRUE(FramesUntil(*app, [&] { return save->IsDone(); }, 120));
        EXPECT_EQ(save->Result(), 0);
    }
    // A new process starts from the default; the stored value replaces it.
    xgs::controller::MouseSensitivity = 0.5f;
    {
        auto app = StartDisplayed();
        ASSERT_TRUE(app->IsStarted());
        EXPECT_FLOAT_EQ(xgs::controller::MouseSensitivity, 0.7f) << "SYSTEMWIN32.CFG";
        ASSERT_TRUE(FramesUntil(*app, [] { return GameDataMgr::GetInstance() != nullptr; }, 10));
        EXPECT_FLOAT_EQ(GameDataMgr::GetInstance()->Settings().mouseSensitivity, 0.7f);
    }
    xgs::controller::MouseSensitivity = 0.5f;
}

// The soldier batch with the options a person opens from the console.
class KeyConfigKeyboardDisplayTest : public PlayerOptionsKeyboardDisplayTest {
protected:
    const char* Batch() const override { return "soldier.bat"; }
    // Holds the key until player 0's forward binding has it (or not, for a
    // key that no longer walks), then frames; the soldier's way forward.
    float Walk(testsupport::ProbedApplication& app, SDL_Scancode code, bool walks) {
        xgs::game::System* scene = xgs::game::System::GetInstance();
        const auto soldiers = LiveOf<AssultSoldier>(*scene);
        if (soldiers.size() != 1) return 0.0f;
        AssultSoldier* soldier = soldiers[0];
        xgs::ControllerManager::PlayerInput* input = xgs::ControllerManager::GetInstance()->GetPlayerInput(0);
        const tpk::mt::Vector start = soldier->GetPosition();
        const tpk::mt::Vector forward = soldier->GetWorld().GetRow(2);
        windowevents::Key(code, true);
        EXPECT_TRUE(FramesUntil(app, [&] { return WindowKeyDown(VirtualKey(code)); }, 30));
        if (walks) {
            EXPECT_TRUE(FramesUntil(app, [&] { return input->buttons[9].held != 0; }, 20));
        } else {
            // The window has the key down, and the controllers read the
            // window's keys in the frame: a key still bound shows within a
            // frame, so 20 frames without it are the answer (waiting on in
            // wall time would only add frames that cannot change it).
            bool held = false;
            for (int i = 0; i <= 20 && !held; ++i) {
                held = input->buttons[9].held != 0;
                if (!held) Frames(app, 1, 1);
            }
            EXPECT_FALSE(held) << "the key no longer bound";
        }
        Frames(app, 40, 2);
        windowevents::Key(code, false);
        EXPECT_TRUE(FramesUntil(app, [&] { return !WindowKeyDown(VirtualKey(code)); }, 30));
        // Until the soldier stands again.
        Frames(app, 60, 2);
        const tpk::mt::Vector moved = soldier->GetPosition();
        return (moved.x - start.x) * forward.x + (moved.y - start.y) * forward.y + (moved.z - start.z) * forward.z;
    }
    // In the started soldier batch: waits for the soldier and the window's
    // focus, opens the console's options panel, moves to "Key configuration"
    // and opens it. Any step that fails is reported and leaves the rest null.
    struct KeyConfigOpened {
        UiHQ_OptionForKeyboard* panel = nullptr;
        UiHQ_OptionKeyConfigForKeyboard* keys = nullptr;
    };
    KeyConfigOpened OpenKeyConfig(testsupport::ProbedApplication& app) {
        KeyConfigOpened opened;
        EXPECT_EQ(xgs::controller::UsePadScheme, 0) << "no pad: the keyboard scheme";
        xgs::game::System* scene = xgs::game::System::GetInstance();
        if (scene == nullptr || !FramesUntil(app, [&] { return LiveOf<AssultSoldier>(*scene).size() == 1; }, 100, 2)) {
            ADD_FAILURE() << "the batch's soldier";
            return opened;
        }
        SDL_SetWindowInputFocus(windowevents::NativeWindow());
        xgs::platform::WindowThread* window = xgs::platform::WindowThread::GetInstance();
        if (window == nullptr || !FramesUntil(app, [&] { return window->IsForeground(); }, 60)) {
            ADD_FAILURE() << "the window in front";
            return opened;
        }
        Frames(app, 30, 2);
        xgs::debug::System* console = xgs::debug::System::GetInstance();
        if (console == nullptr || !console->ExecuteLine(u"ui_options")) {
            ADD_FAILURE() << "ui_options";
            return opened;
        }
        Frames(app, 30, 1);
        opened.panel = LiveUi<UiHQ_OptionForKeyboard>();
        if (opened.panel == nullptr) {
            ADD_FAILURE() << "the options panel";
            return opened;
        }
        EXPECT_EQ(opened.panel->GetRow(14).first, u"Key configuration");
        for (int i = 0; i < 20 && opened.panel->GetCurrentRow() != 14; ++i) KeyTap(app, SDL_SCANCODE_DOWN, 2);
        EXPECT_EQ(opened.panel->GetCurrentRow(), 14);
        KeyTap(app, SDL_SCANCODE_RETURN, 30);
        opened.keys = LiveUi<UiHQ_OptionKeyConfigForKeyboard>();
        return opened;
    }
};

TEST_F(KeyConfigKeyboardDisplayTest, MoveForwardGivenIWalksWithIOnceThePanelsCloseAndARestartKeepsIt) {
    HeadlessEnv env(kOwnUserRoot);
    testsupport::TraceCapture trace;
    m_pads.Connect(0, false);
    constexpr int32_t kKeyI = 15 + 8;
    {
        auto app = StartDisplayed();
        ASSERT_TRUE(app->IsStarted());
        const KeyConfigOpened opened = OpenKeyConfig(*app);
        UiHQ_OptionForKeyboard* panel = opened.panel;
        UiHQ_OptionKeyConfigForKeyboard* screen = opened.keys;
        ASSERT_NE(screen, nullptr) << testing::PrintToString(trace.Lines());
        EXPECT_TRUE(screen->HasModels()) << "the sample's row panels and buttons";
        EXPECT_TRUE(panel->IsCovered());
        const char16_t* const kKeys[] = {u"W", u"S", u"A", u"D", u"E", u"Q", u"T", u"Left Ctrl", u"1", u"2", u"3"};
        for (int32_t row = 0; row < 11; ++row) EXPECT_EQ(screen->GetRow(row).second, kKeys[row]) << row;
        EXPECT_EQ(screen->GetRow(0).first, u"Move forward");

        KeyTap(*app, SDL_SCANCODE_RETURN, 30);
        UiHQ_KeyConfigDialog* dialog = LiveUi<UiHQ_KeyConfigDialog>();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->GetAction(), 29);
        EXPECT_EQ(dialog->GetKeyName(), u"W");
        KeyTap(*app, SDL_SCANCODE_I, 30);
        EXPECT_EQ(LiveUi<UiHQ_KeyConfigDialog>(), nullptr);
        EXPECT_EQ(GameDataMgr::GetInstance()->Options().players[0].bindings[29], kKeyI);
        EXPECT_EQ(screen->GetRow(0).second, u"I");
        KeyTap(*app, SDL_SCANCODE_ESCAPE, 30);
        EXPECT_EQ(LiveUi<UiHQ_OptionKeyConfigForKeyboard>(), nullptr);
        ASSERT_EQ(LiveUi<UiHQ_OptionForKeyboard>(), panel);
        KeyTap(*app, SDL_SCANCODE_ESCAPE, 30);
        EXPECT_EQ(LiveUi<UiHQ_OptionForKeyboard>(), nullptr);
        EXPECT_TRUE(trace.Contains("UiHQ_OptionPanel( player 0 : bindings refreshed )"));

        EXPECT_GT(Walk(*app, SDL_SCANCODE_I, true), 0.5f) << "I walks the soldier forward";
        EXPECT_LT(std::fabs(Walk(*app, SDL_SCANCODE_W, false)), 0.05f) << "W walks no more";

        std::unique_ptr<FlowSaveRequest> save = GetFlowSaveLink().RequestSet(SaveRequestsOfMask(true, 0x2), -1, nullptr);
        ASSERT_NE(save, nullptr);
        ASSERT_TRUE(FramesUntil(*app, [&] { return save->IsDone(); }, 120));
        EXPECT_EQ(save->Result(), 0);
    }
    // Started again: the options loaded as the game flow loads them.
    {
        auto app = StartDisplayed();
        ASSERT_TRUE(app->IsStarted());
        xgs::game::System* scene = xgs::game::System::GetInstance();
        ASSERT_NE(scene, nullptr);
        ASSERT_TRUE(FramesUntil(*app, [&] { return LiveOf<AssultSoldier>(*scene).size() == 1; }, 100, 2));
        EXPECT_EQ(GameDataMgr::GetInstance()->Options().players[0].bindings[29], 37) << "the default before the load";
        std::unique_ptr<FlowSaveRequest> load = GetFlowSaveLink().Request(SaveRequestKind::kOptionsLoad, -1, nullptr);
        ASSERT_NE(load, nullptr);
        ASSERT_TRUE(FramesUntil(*app, [&] { return load->IsDone(); }, 120));
        ASSERT_EQ(load->Result(), 0);
        load->Apply(nullptr);
        EXPECT_EQ(GameDataMgr::GetInstance()->Options().players[0].bindings[29], kKeyI) << "COMMON.CFG";
        SDL_SetWindowInputFocus(windowevents::NativeWindow());
        xgs::platform::WindowThread* window = xgs::platform::WindowThread::GetInstance();
        ASSERT_TRUE(FramesUntil(*app, [&] { return window->IsForeground(); }, 60));
        Frames(*app, 30, 2);
        EXPECT_GT(Walk(*app, SDL_SCANCODE_I, true), 0.5f) << "I still walks";
    }
}

TEST_F(KeyConfigKeyboardDisplayTest, TheDriveScreenListsItsThreeKeysAndItsDefaultAsksFirst) {
    HeadlessEnv env(kOwnUserRoot);
    testsupport::TraceCapture trace;
    m_pads.Connect(0, false);
    constexpr int32_t kKeyG = 15 + 6, kMouseL = 11;
    auto app = StartDisplayed();
    ASSERT_TRUE(app->IsStarted());
    UiHQ_OptionKeyConfigForKeyboard* keys = OpenKeyConfig(*app).keys;
    ASSERT_NE(keys, nullptr) << testing::PrintToString(trace.Lines());
    for (int i = 0; i < 20 && keys->GetSelectedId() != -5; ++i) KeyTap(*app, SDL_SCANCODE_DOWN, 2);
    ASSERT_EQ(keys->GetSelectedId(), -5) << "Controls: vehicles";
    KeyTap(*app, SDL_SCANCODE_RETURN, 30);
    UiHQ_OptionVehicleKeyConfigForKeyboard* menu = LiveUi<UiHQ_OptionVehicleKeyConfigForKeyboard>();
    ASSERT_NE(menu, nullptr) << testing::PrintToString(trace.Lines());
    EXPECT_TRUE(menu->HasModels()) << "the sample's buttons";
    EXPECT_TRUE(keys->IsCovered());
    EXPECT_EQ(menu->GetSelectedId(), 0) << "Drive";
    KeyTap(*app, SDL_SCANCODE_RETURN, 30);
    UiHQ_VehicleKeyConfigForKeyboard* drive = LiveUi<UiHQ_VehicleKeyConfigForKeyboard>();
    ASSERT_NE(drive, nullptr);
    EXPECT_EQ(drive->GetVehicle(), UiHQ_VehicleKeyConfigForKeyboard::Vehicle::kDrive);
    ASSERT_EQ(drive->RowCount(), 3);
    const char16_t* const kLabels[] = {u"Main gun", u"Second gun", u"Brake"};
    const char16_t* const kKeys[] = {u"Left click", u"Right click", u"Space"};
    for (int32_t row = 0; row < 3; ++row) {
        EXPECT_EQ(drive->GetRow(row).first, kLabels[row]) << row;
        EXPECT_EQ(drive->GetRow(row).second, kKeys[row]) << row;
    }

    // The main gun on G through the capture dialog.
    KeyTap(*app, SDL_SCANCODE_RETURN, 30);
    ASSERT_NE(LiveUi<UiHQ_KeyConfigDialog>(), nullptr);
    KeyTap(*app, SDL_SCANCODE_G, 30);
    EXPECT_EQ(LiveUi<UiHQ_KeyConfigDialog>(), nullptr);
    int32_t* bindings = GameDataMgr::GetInstance()->Options().players[0].bindings;
    EXPECT_EQ(bindings[52], kKeyG);
    EXPECT_EQ(drive->GetRow(0).second, u"G");

    // Default asks first: Return answers its No, nothing changes.
    for (int i = 0; i < 6 && drive->GetSelectedId() != -2; ++i) KeyTap(*app, SDL_SCANCODE_DOWN, 2);
    ASSERT_EQ(drive->GetSelectedId(), -2);
    KeyTap(*app, SDL_SCANCODE_RETURN, 30);
    ASSERT_TRUE(drive->GetQuestion().Lock()) << "the question";
    EXPECT_EQ(bindings[52], kKeyG) << "nothing restored before the answer";
    KeyTap(*app, SDL_SCANCODE_RETURN, 30);
    EXPECT_FALSE(drive->GetQuestion().Lock());
    EXPECT_EQ(bindings[52], kKeyG) << "No";
    // Yes restores the drive keys.
    KeyTap(*app, SDL_SCANCODE_RETURN, 30);
    ASSERT_TRUE(drive->GetQuestion().Lock());
    KeyTap(*app, SDL_SCANCODE_LEFT, 2);
    KeyTap(*app, SDL_SCANCODE_RETURN, 30);
    EXPECT_EQ(bindings[52], kMouseL);
    EXPECT_EQ(drive->GetRow(0).second, u"Left click");

    // Escape closes the drive screen, the menu, the key screen, the panel.
    for (int i = 0; i < 4; ++i) KeyTap(*app, SDL_SCANCODE_ESCAPE, 30);
    EXPECT_EQ(LiveUi<UiHQ_VehicleKeyConfigForKeyboard>(), nullptr);
    EXPECT_EQ(LiveUi<UiHQ_OptionVehicleKeyConfigForKeyboard>(), nullptr);
    EXPECT_EQ(LiveUi<UiHQ_OptionForKeyboard>(), nullptr);
    EXPECT_TRUE(trace.Contains("UiHQ_OptionPanel( player 0 : bindings refreshed )"));
}

// The soldier batch played with a pad (headless), the options opened from
// the console.
class KeyConfigPadProgramTest : public PlayerOptionsProgramTest {
protected:
    const char* Batch() const override { return "soldier.bat"; }
    void Hold(uint16_t buttons) {
        pal::pad::State state;
        state.packet = ++m_hqPacket;
        state.buttons = buttons;
        m_pads.Set(0, state);
    }
};

TEST_F(KeyConfigPadProgramTest, AttackOneGivenRBShowsAtOnceAndRBFiresOnceThePanelsClose) {
    constexpr int32_t kRB = 8, kRT = 6;
    HeadlessRun run(Options());
    ASSERT_TRUE(run.Started());
    EXPECT_EQ(xgs::controller::UsePadScheme, 1) << "a pad: the pad scheme";
    ASSERT_TRUE(FramesUntil(run.app, [&] { return LiveOf<AssultSoldier>(*run.scene).size() == 1; }, 100, 2));
    AssultSoldier* soldier = LiveOf<AssultSoldier>(*run.scene)[0];
    Frames(run.app, 30, 2);

    xgs::debug::System* console = xgs::debug::System::GetInstance();
    ASSERT_NE(console, nullptr);
    ASSERT_TRUE(console->ExecuteLine(u"ui_options"));
    Frames(run.app, 30, 1);
    UiHQ_Option* panel = LiveUi<UiHQ_Option>();
    ASSERT_NE(panel, nullptr) << "the pad panel";
    EXPECT_EQ(panel->GetRow(13).first, u"Key configuration");
    ToRow(*this, run.app, *panel, 13);
    Tap(run.app, pal::pad::kA, 30);
    UiHQ_OptionKeyConfig* screen = LiveUi<UiHQ_OptionKeyConfig>();
    ASSERT_NE(screen, nullptr) << testing::PrintToString(run.trace.Lines());
    EXPECT_TRUE(screen->HasModels()) << "the sample's row panels and buttons";
    EXPECT_TRUE(panel->IsCovered());
    EXPECT_EQ(screen->GetRow(0).first, u"Attack 1");
    EXPECT_EQ(screen->GetRow(0).second, u"Right trigger");
    ASSERT_EQ(screen->GetSelectedId(), 0);

    Tap(run.app, pal::pad::kRightShoulder, 12);
    int32_t* bindings = GameDataMgr::GetInstance()->Options().players[0].bindings;
    EXPECT_EQ(bindings[0], kRB);
    EXPECT_EQ(bindings[3], kRT) << "weapon select took the trigger";
    EXPECT_EQ(screen->GetRow(0).second, u"Right bumper");
    EXPECT_EQ(screen->GetRow(3).second, u"Right trigger");
    // B on a row would bind it: down to Return and A.
    for (int i = 0; i < 12 && screen->GetSelectedId() != -3; ++i) Tap(run.app, pal::pad::kDpadDown, 2);
    ASSERT_EQ(screen->GetSelectedId(), -3);
    Tap(run.app, pal::pad::kA, 30);
    EXPECT_EQ(LiveUi<UiHQ_OptionKeyConfig>(), nullptr);
    ASSERT_EQ(LiveUi<UiHQ_Option>(), panel);
    Tap(run.app, pal::pad::kB, 30);
    EXPECT_EQ(LiveUi<UiHQ_Option>(), nullptr);
    EXPECT_TRUE(run.trace.Contains("UiHQ_OptionPanel( player 0 : bindings refreshed )"));

    // RB fires now.
    Frames(run.app, 30, 2);
    WeaponBase* weapon = soldier->GetWeaponSets()[0].current;
    ASSERT_NE(weapon, nullptr);
    const int32_t loaded = weapon->ammo;
    xgs::ControllerManager::PlayerInput* input = xgs::ControllerManager::GetInstance()->GetPlayerInput(0);
    Hold(pal::pad::kRightShoulder);
    EXPECT_TRUE(FramesUntil(run.app, [&] { return input->buttons[18].held != 0; }, 20)) << "attack 1 reads RB";
    Frames(run.app, 8, 2);
    Hold(0);
    Frames(run.app, 2, 2);
    EXPECT_LT(weapon->ammo, loaded) << "RB fires";
}

}  // namespace player_options_program_test
