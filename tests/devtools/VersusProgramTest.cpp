// The versus setup menu as two players use it in the program on its sample
// data (`versus.bat`: the sample versus mode, two local players, the menu):
// Map, the sample map, Rain: the game data holds map 0 and weather 1 and
// the description shows the rainy picture; Radar, down to player 2, right:
// player 2's radar is off at once and stays off after Escape; Return on
// Start plays the start call and hands code 0 to the game flow.
// On the null GPU backend, headless.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>

#include "GameFlowProgramRig.h"
#include "ProgramGlRig.h"
#include "flow/gamedata/GameDataMgr.h"
#include "framework/input/ControllerManager.h"
#include "framework/input/InputSettings.h"
#include "framework/window/WindowThread.h"
#include "platform/pad/Pad.h"
#include "platform/window/Window.h"
#include "script/mission/MissionNatives.h"
#include "tests/platform/window/WindowEventRig.h"
#include "ui/framework/UiScreen_GrayOut.h"
#include "ui/framework/UiStartup.h"
#include "ui/screens/UiModeSelect.h"
#include "ui/screens/UiSaveLoad.h"
#include "ui/screens/UiTitle.h"
#include "ui/screens/UiVersus_Main.h"
#include "ui/screens/UiVersus_Select.h"

namespace versus_program_test {

using programgl::LiveUi;

constexpr uint32_t kVkReturn = 0x0D;
constexpr uint32_t kVkEscape = 0x1B;

class VersusProgramTest : public programgl::ProgramGlTest {
protected:
    const char* Batch() const override { return "versus.bat"; }
    unsigned Layers() const override { return kSoldiers | kCapturedSound | kPad | kSoundPresets; }
    void InstallLayers() override { xgs::ui::InstallUiSystem(); }
    void UninstallLayers() override { xgs::ui::UninstallUiSystem(); }

    void Key(testsupport::ProbedApplication& app, uint32_t vk, const char16_t* binding, int after = 20) {
        TapKey(app, vk, binding, after);
    }
    // From wherever the highlight is, down or up to the action.
    void To(testsupport::ProbedApplication& app, const UiVersus_Main& menu, uint64_t action) {
        for (int i = 0; i < 8; ++i) {
            const ui::CursorBase::Item* current = menu.GetCursor().GetCurrent();
            if (!current || current->value == action) break;
            TapPad(app, current->value < action ? pal::pad::kDpadDown : pal::pad::kDpadUp, 2);
        }
        ASSERT_NE(menu.GetCursor().GetCurrent(), nullptr);
        EXPECT_EQ(menu.GetCursor().GetCurrent()->value, action);
    }
};

TEST_F(VersusProgramTest, TwoPlayersPickRainSwitchPlayerTwosRadarOffAndStart) {
    HeadlessRun run(Options());
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(FramesUntil(run.app, [] { return LiveUi<UiVersus_Main>() && LiveUi<UiVersus_Description>(); }, 200));
    Frames(run.app, 20, 1);
    GameDataMgr* data = GameDataMgr::GetInstance();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->GetCurrentModeType(), 2) << "the sample versus mode";
    EXPECT_EQ(data->GetLocalPlayerCount(), 2);
    EXPECT_TRUE(run.trace.Contains("PlaySingleVoice->E110_35"));
    UiVersus_Main* menu = LiveUi<UiVersus_Main>();
    ASSERT_NE(menu, nullptr);
    UiVersus_Description* description = LiveUi<UiVersus_Description>();
    ASSERT_NE(description, nullptr);
    EXPECT_EQ(description->GetPictureName(), u"vsmap01_clear.dds");
    EXPECT_TRUE(description->HasPicture());
    EXPECT_EQ(description->GetWeatherName(), u"Clear");

    // Map: the sample map, then Rain.
    To(run.app, *menu, UiVersus_Main::kMap);
    TapPad(run.app, pal::pad::kA, 30);
    UiVersus_MapSelect* maps = LiveUi<UiVersus_MapSelect>();
    ASSERT_NE(maps, nullptr);
    EXPECT_NE(LiveUi<UiScreen_GrayOut>(), nullptr);
    EXPECT_EQ(maps->GetCursor().ItemCount(), 1u);
    EXPECT_EQ(maps->GetCursor().GetLabel(0), u"Sample map");
    TapPad(run.app, pal::pad::kA, 30);
    UiVersus_WeatherSelect* weathers = LiveUi<UiVersus_WeatherSelect>();
    ASSERT_NE(weathers, nullptr);
    EXPECT_EQ(weathers->GetAllowed(), (std::vector<uint8_t>{1, 1, 0})) << "snow is barred on the sample map";
    TapPad(run.app, pal::pad::kDpadDown, 2);
    EXPECT_EQ(maps->GetPreviewName(), u"vsmap01_rain.dds");
    TapPad(run.app, pal::pad::kA, 40);
    EXPECT_EQ(LiveUi<UiVersus_WeatherSelect>(), nullptr);
    EXPECT_EQ(LiveUi<UiVersus_MapSelect>(), nullptr);
    EXPECT_EQ(LiveUi<UiScreen_GrayOut>(), nullptr);
    EXPECT_EQ(data->Progress().versus[0], 0);
    EXPECT_EQ(data->Progress().versus[1], 1);
    EXPECT_EQ(description->GetPictureName(), u"vsmap01_rain.dds");
    EXPECT_TRUE(description->HasPicture());
    EXPECT_FALSE(run.trace.Contains("NotFound:")) << "the sample archive holds both pictures";
    EXPECT_EQ(description->GetWeatherName(), u"Rain");

    // Radar: player 2's row, right switches it off; Escape closes.
    To(run.app, *menu, UiVersus_Main::kRadar);
    TapPad(run.app, pal::pad::kA, 30);
    UiVersus_RaderSetting* radar = LiveUi<UiVersus_RaderSetting>();
    ASSERT_NE(radar, nullptr);
    EXPECT_TRUE(radar->HasModels());
    TapPad(run.app, pal::pad::kDpadDown, 2);
    TapPad(run.app, pal::pad::kDpadRight, 2);
    EXPECT_EQ(data->Progress().versusRadar[1], 0) << "stored at once";
    EXPECT_EQ(data->Progress().versusRadar[0], 1);
    Key(run.app, kVkEscape, u"KeyEscape", 30);
    EXPECT_EQ(LiveUi<UiVersus_RaderSetting>(), nullptr);
    EXPECT_EQ(data->Progress().versusRadar[1], 0);
    EXPECT_NE(description->GetRadarLine(1).find(u"Off"), std::u16string::npos);
    EXPECT_NE(description->GetRadarLine(0).find(u"On"), std::u16string::npos);

    // Start, with the keyboard.
    To(run.app, *menu, UiVersus_Main::kStart);
    GetMissionGlobals().uiExitCode = -1;
    Key(run.app, kVkReturn, u"KeyReturn", 30);
    EXPECT_TRUE(run.trace.Contains("PlaySingleVoice->E110_36"));
    EXPECT_EQ(GetMissionGlobals().uiExitCode, UiVersus_Main::kCodeStart);
    EXPECT_EQ(LiveUi<UiVersus_Main>(), nullptr);
    EXPECT_EQ(LiveUi<UiVersus_Description>(), nullptr);
}

// The same menu reached as players reach it in the game flow, no batch:
// Start on pad 0's title line (pad 0 is player one's), the slot list, the
// offline mode select's Versus under the campaign; decide asks for player
// two, whom only a Start on another pad brings (player one's own Start does
// not); pad 1's Start gives player two pad 1 and the script opens the
// versus menu for two. Start on the menu hands 0 to the script, which opens
// the menu again (the sample has no versus battle).
class VersusFlowProgramTest : public programgl::GameFlowProgramTest {
protected:
    void InstallLayers() override {
        m_pads.Connect(1, true);
        GameFlowProgramTest::InstallLayers();
    }
};

TEST_F(VersusFlowProgramTest, TitleModeSelectVersusPlayerTwosStartOpensTheVersusMenu) {
    HeadlessRun run(Options(), kOwnUserRoot);
    ASSERT_TRUE(run.Started());
    // The press-start line taking input: the loads and the first start's
    // system save (which hold every pad while they run) done.
    ASSERT_TRUE(FramesUntil(run.app, [] {
        return LiveScreen<UiTitle_Text>() && !LiveScreen<UiSave_Main>() && !LiveScreen<UiLoad_Main>();
    }, 300)) << testing::PrintToString(run.trace.Lines());
    Frames(run.app, 4, 1);
    TapPad(run.app, pal::pad::kStart, 2);
    ASSERT_TRUE(FramesUntil(run.app, [] {
        CloseSlotList();
        return LiveScreen<UiModeSelect_Main>() != nullptr;
    }, 400)) << testing::PrintToString(run.trace.Lines());
    EXPECT_EQ(xgs::controller::SwapPads, 0) << "pad 0 passed the title";
    Frames(run.app, 12, 1);
    UiModeSelect_Main* modes = LiveScreen<UiModeSelect_Main>();
    ASSERT_NE(modes, nullptr);
    // The campaign, the versus mode under it, and the online kind's first
    // mode last.
    ASSERT_EQ(modes->Items().size(), 3u);
    EXPECT_EQ(modes->Cursor().GetButton(1).label, u"Versus");

    TapPad(run.app, pal::pad::kDpadDown, 2);
    EXPECT_EQ(modes->GetHighlighted(), 1u);
    TapPad(run.app, pal::pad::kA, 30);
    EXPECT_EQ(LiveScreen<UiModeSelect_PlayerNum>(), nullptr) << "versus is for two alone";
    EXPECT_EQ(modes->GetWait().state, SecondPlayerWait::kWaiting) << "player two is asked for";
    // Player one's Start is not player two's.
    TapPad(run.app, pal::pad::kStart, 30);
    modes = LiveScreen<UiModeSelect_Main>();
    ASSERT_NE(modes, nullptr) << "player one's Start ended the wait";
    EXPECT_EQ(modes->GetWait().state, SecondPlayerWait::kWaiting);
    EXPECT_EQ(LiveUi<UiVersus_Main>(), nullptr);
    EXPECT_FALSE(run.trace.Contains("MainScript: mode select"));

    // Player two's Start on pad 1.
    TapPad(run.app, pal::pad::kStart, 2, 1);
    ASSERT_TRUE(FramesUntil(run.app, [] { return LiveUi<UiVersus_Main>() && LiveUi<UiVersus_Description>(); }, 600))
        << testing::PrintToString(run.trace.Lines());
    EXPECT_EQ(LiveScreen<UiModeSelect_Base>(), nullptr);
    EXPECT_TRUE(run.trace.Contains("MainScript: mode select 1"));
    GameDataMgr* data = GameDataMgr::GetInstance();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->GetCurrentMode(), 1);
    EXPECT_EQ(data->GetCurrentModeType(), 2) << "the sample versus mode";
    EXPECT_EQ(data->GetLocalPlayerCount(), 2);
    const xgs::UiInput& input = xgs::ControllerManager::GetInstance()->GetUiInput();
    EXPECT_EQ(input.playerSets[0], 0);
    EXPECT_EQ(input.playerSets[1], 1) << "player two plays on pad 1";
    Frames(run.app, 20, 1);
    EXPECT_TRUE(run.trace.Contains("PlaySingleVoice->E110_35"));

    // Start: code 0 to the script, and the menu again.
    UiVersus_Main* menu = LiveUi<UiVersus_Main>();
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(menu->GetCursor().GetCurrent(), nullptr);
    EXPECT_EQ(menu->GetCursor().GetCurrent()->value, UiVersus_Main::kStart) << "the menu opens on Start";
    TapPad(run.app, pal::pad::kA, 2);
    ASSERT_TRUE(FramesUntil(run.app, [&] { return run.trace.Contains("MainScript: versus menu 0"); }, 300))
        << testing::PrintToString(run.trace.Lines());
    EXPECT_TRUE(run.trace.Contains("PlaySingleVoice->E110_36"));
    EXPECT_TRUE(FramesUntil(run.app, [] { return LiveUi<UiVersus_Main>() != nullptr; }, 300)) << "the menu opens again";
    EXPECT_FALSE(run.trace.Contains("MainScript: back to the title"));
}

}  // namespace versus_program_test
