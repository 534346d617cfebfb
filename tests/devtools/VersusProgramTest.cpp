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

#include "ProgramGlRig.h"
#include "flow/gamedata/GameDataMgr.h"
#include "framework/input/ControllerManager.h"
#include "framework/window/WindowThread.h"
#include "platform/pad/Pad.h"
#include "platform/window/Window.h"
#include "script/mission/MissionNatives.h"
#include "tests/platform/window/WindowEventRig.h"
#include "ui/framework/UiScreen_GrayOut.h"
#include "ui/framework/UiStartup.h"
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

    // A key tapped as a person taps it: held for the one frame the menu
    // input reads it, then let go.
    void Key(testsupport::ProbedApplication& app, uint32_t vk, const char16_t* binding, int after = 20) {
        windowrig::InjectWindowEvent(pal::window::EventType::kKeyDown, vk);
        windowrig::InjectWindowEvent(pal::window::EventType::kKeyUp, vk);
        const xgs::UiInput& input = xgs::ControllerManager::GetInstance()->GetUiInput();
        ASSERT_TRUE(FramesUntil(app, [&] {
            const xgs::controller::InputBinding* key = xgs::UiInput::FindBinding(input.mergedSet, binding);
            return key && key->held;
        }, 60));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        xgs::platform::WindowState& window = xgs::platform::GetWindowState();
        for (bool up = false; !up && std::chrono::steady_clock::now() < deadline;) {
            {
                std::lock_guard<pal::os::CriticalSection> guard(window.keyboardLock);
                up = window.keyboardFresh && (window.keyboard[vk] & 0x80) == 0;
            }
            if (!up) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        Frames(app, after, 1);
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
    testsupport::ScopedEnv backend("VEXARA_GPU", "null");
    testsupport::TraceCapture trace;
    testsupport::ProbedApplication app(Options());
    ASSERT_TRUE(app.IsStarted());
    ASSERT_TRUE(FramesUntil(app, [] { return LiveUi<UiVersus_Main>() && LiveUi<UiVersus_Description>(); }, 200));
    Frames(app, 20, 1);
    GameDataMgr* data = GameDataMgr::GetInstance();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->GetCurrentModeType(), 2) << "the sample versus mode";
    EXPECT_EQ(data->GetLocalPlayerCount(), 2);
    EXPECT_TRUE(trace.Contains("PlaySingleVoice->E110_35"));
    UiVersus_Main* menu = LiveUi<UiVersus_Main>();
    ASSERT_NE(menu, nullptr);
    UiVersus_Description* description = LiveUi<UiVersus_Description>();
    ASSERT_NE(description, nullptr);
    EXPECT_EQ(description->GetPictureName(), u"vsmap01_clear.dds");
    EXPECT_TRUE(description->HasPicture());
    EXPECT_EQ(description->GetWeatherName(), u"Clear");

    // Map: the sample map, then Rain.
    To(app, *menu, UiVersus_Main::kMap);
    TapPad(app, pal::pad::kA, 30);
    UiVersus_MapSelect* maps = LiveUi<UiVersus_MapSelect>();
    ASSERT_NE(maps, nullptr);
    EXPECT_NE(LiveUi<UiScreen_GrayOut>(), nullptr);
    EXPECT_EQ(maps->GetCursor().ItemCount(), 1u);
    EXPECT_EQ(maps->GetCursor().GetLabel(0), u"Sample map");
    TapPad(app, pal::pad::kA, 30);
    UiVersus_WeatherSelect* weathers = LiveUi<UiVersus_WeatherSelect>();
    ASSERT_NE(weathers, nullptr);
    EXPECT_EQ(weathers->GetAllowed(), (std::vector<uint8_t>{1, 1, 0})) << "snow is barred on the sample map";
    TapPad(app, pal::pad::kDpadDown, 2);
    EXPECT_EQ(maps->GetPreviewName(), u"vsmap01_rain.dds");
    TapPad(app, pal::pad::kA, 40);
    EXPECT_EQ(LiveUi<UiVersus_WeatherSelect>(), nullptr);
    EXPECT_EQ(LiveUi<UiVersus_MapSelect>(), nullptr);
    EXPECT_EQ(LiveUi<UiScreen_GrayOut>(), nullptr);
    EXPECT_EQ(data->Progress().versus[0], 0);
    EXPECT_EQ(data->Progress().versus[1], 1);
    EXPECT_EQ(description->GetPictureName(), u"vsmap01_rain.dds");
    EXPECT_TRUE(description->HasPicture());
    EXPECT_FALSE(trace.Contains("NotFound:")) << "the sample archive holds both pictures";
    EXPECT_EQ(description->GetWeatherName(), u"Rain");

    // Radar: player 2's row, right switches it off; Escape closes.
    To(app, *menu, UiVersus_Main::kRadar);
    TapPad(app, pal::pad::kA, 30);
    UiVersus_RaderSetting* radar = LiveUi<UiVersus_RaderSetting>();
    ASSERT_NE(radar, nullptr);
    EXPECT_TRUE(radar->HasModels());
    TapPad(app, pal::pad::kDpadDown, 2);
    TapPad(app, pal::pad::kDpadRight, 2);
    EXPECT_EQ(data->Progress().versusRadar[1], 0) << "stored at once";
    EXPECT_EQ(data->Progress().versusRadar[0], 1);
    Key(app, kVkEscape, u"KeyEscape", 30);
    EXPECT_EQ(LiveUi<UiVersus_RaderSetting>(), nullptr);
    EXPECT_EQ(data->Progress().versusRadar[1], 0);
    EXPECT_NE(description->GetRadarLine(1).find(u"Off"), std::u16string::npos);
    EXPECT_NE(description->GetRadarLine(0).find(u"On"), std::u16string::npos);

    // Start, with the keyboard.
    To(app, *menu, UiVersus_Main::kStart);
    GetMissionGlobals().uiExitCode = -1;
    Key(app, kVkReturn, u"KeyReturn", 30);
    EXPECT_TRUE(trace.Contains("PlaySingleVoice->E110_36"));
    EXPECT_EQ(GetMissionGlobals().uiExitCode, UiVersus_Main::kCodeStart);
    EXPECT_EQ(LiveUi<UiVersus_Main>(), nullptr);
    EXPECT_EQ(LiveUi<UiVersus_Description>(), nullptr);
}

}  // namespace versus_program_test
