// The system options as a player uses them in the program on its sample
// data ("system_options.bat"), headless on the null GPU backend with a pad,
// the game data, the UI system and the stored settings plugged in as the
// program's entry plugs them in: the pad switches the shadows off (no
// shadow pass from then on) and lowers the texture filtering; the display
// settings apply a smaller resolution, the window takes it, the question
// counts down and, unanswered, the window goes back; the language settings
// switch the text language, the notice shows and then the menu's labels are
// in the other language. The settings saved, the program started again
// runs with them.
#include <gtest/gtest.h>

#include "ProgramGlRig.h"
#include "base/resource/ResourceManager.h"
#include "flow/gamedata/GameDataMgr.h"
#include "flow/save/SaveDataJobs.h"
#include "flow/save/SystemSettings.h"
#include "framework/app/DisplaySettings.h"
#include "framework/window/WindowThread.h"
#include "graphics/deferred/DeferredRenderSystem.h"
#include "graphics/model/ModelLibrary.h"
#include "platform/pad/Pad.h"
#include "ui/framework/SystemCore.h"
#include "ui/framework/UiStartup.h"
#include "ui/options/system/UiHQ_OptionExtra.h"
#include "ui/options/system/UiHQ_OptionLanguage.h"
#include "ui/options/system/UiHQ_OptionWindowMode.h"

namespace system_options_program_test {

using programgl::LiveUi;

class SystemOptionsProgramTest : public programgl::ProgramGlTest {
protected:
    const char* Batch() const override { return "system_options.bat"; }
    unsigned Layers() const override { return kSoldiers | kPad; }
    void InstallLayers() override {
        InstallSaveData();
        xgs::ui::InstallUiSystem();
    }
    void UninstallLayers() override {
        xgs::ui::UninstallUiSystem();
        UninstallSaveData();
    }
    void Tap(uint16_t buttons, int after = 4) { TapPad(*m_app, buttons, after); }
    void ToRow(UiHQ_SystemOptionList& list, int32_t row) {
        for (int i = 0; i < 10 && list.GetCurrentRow() != row; ++i)
            Tap(list.GetCurrentRow() < row ? pal::pad::kDpadDown : pal::pad::kDpadUp);
        ASSERT_EQ(list.GetCurrentRow(), row);
    }
    static uint32_t WindowWidth() {
        xgs::platform::WindowState& s = xgs::platform::GetWindowState();
        std::lock_guard<pal::os::CriticalSection> lock(s.windowLock);
        return s.width;
    }
};

TEST_F(SystemOptionsProgramTest, ShadowsFilteringAResolutionThatRevertsAndALanguageSwitchAndTheSaveKeepsThem) {
    testsupport::TempDir saves;
    testsupport::ScopedEnv saveRoot("VEXARA_USER_ROOT", saves.Path().c_str());
    testsupport::TraceCapture trace;
    int32_t otherLanguage = 0;
    {
        ASSERT_NE(StartProgram("null"), nullptr);
        ASSERT_TRUE(FramesUntil(*m_app, [] { return LiveUi<UiHQ_OptionExtra>() != nullptr; }, 60))
            << testing::PrintToString(trace.Lines());
        UiHQ_OptionExtra* menu = LiveUi<UiHQ_OptionExtra>();
        Frames(*m_app, 12, 1);  // the slide in
        ASSERT_TRUE(xgs::ShadowSetting()) << "on from the start";
        EXPECT_EQ(menu->GetRow(1).first, u"Shadows");

        ToRow(*menu, UiHQ_OptionExtra::kShadow);
        Tap(pal::pad::kDpadLeft);
        EXPECT_FALSE(xgs::ShadowSetting());
        EXPECT_EQ(xgl::ren::DeferredRenderSystem::ShadowOption(), 0) << "no shadow pass";
        ToRow(*menu, UiHQ_OptionExtra::kTextureLevel);
        Tap(pal::pad::kDpadLeft);
        EXPECT_EQ(xgs::TextureLevelSetting(), 3);
        ASSERT_NE(tpm::res::DefaultMaterialSetting::GetInstance(), nullptr);
        EXPECT_EQ(tpm::res::DefaultMaterialSetting::GetInstance()->maxAnisotropy, 8u);

        // A smaller resolution, applied and left unanswered.
        ToRow(*menu, UiHQ_OptionExtra::kDisplay);
        Tap(pal::pad::kA, 12);
        UiHQ_OptionWindowMode* display = LiveUi<UiHQ_OptionWindowMode>();
        ASSERT_NE(display, nullptr);
        ASSERT_GE(display->GetModes().size(), 2u) << "the device lists its sizes";
        const uint32_t before = WindowWidth();
        ToRow(*display, UiHQ_OptionWindowMode::kResolution);
        const int32_t start = display->GetModeIndexChoice();
        Tap(start + 1 < static_cast<int32_t>(display->GetModes().size()) ? pal::pad::kDpadRight : pal::pad::kDpadLeft);
        const int32_t chosen = display->GetModeIndexChoice();
        ASSERT_NE(chosen, start);
        ToRow(*display, UiHQ_OptionWindowMode::kApply);
        Tap(pal::pad::kA, 2);
        UiHQ_ChangingWindowMode* question = LiveUi<UiHQ_ChangingWindowMode>();
        ASSERT_NE(question, nullptr);
        EXPECT_EQ(WindowWidth(), display->GetModes()[static_cast<size_t>(chosen)].width) << "applied at once";
        EXPECT_NE(question->GetMessageText().find(u"15"), std::u16string::npos);
        ASSERT_TRUE(FramesUntil(*m_app, [] { return LiveUi<UiHQ_ChangingWindowMode>() == nullptr; }, 1200));
        EXPECT_EQ(WindowWidth(), before) << "back when nobody answered";
        EXPECT_EQ(display->GetModeIndexChoice(), start);
        Frames(*m_app, 12, 1);  // the settings slide back in
        Tap(pal::pad::kB, 12);
        ASSERT_EQ(LiveUi<UiHQ_OptionWindowMode>(), nullptr);

        // The other text language.
        const int32_t running = GameDataMgr::GetInstance()->GetTextLanguage();
        otherLanguage = running == 0 ? 1 : 0;
        ToRow(*menu, UiHQ_OptionExtra::kLanguage);
        Tap(pal::pad::kA, 12);
        UiHQ_OptionLanguage* language = LiveUi<UiHQ_OptionLanguage>();
        ASSERT_NE(language, nullptr);
        Tap(otherLanguage == 0 ? pal::pad::kDpadLeft : pal::pad::kDpadRight);
        ASSERT_EQ(language->GetTextChoice(), otherLanguage);
        ToRow(*language, UiHQ_OptionLanguage::kApply);
        Tap(pal::pad::kA, 2);
        ASSERT_NE(LiveUi<UiHQ_ChangingLanguage>(), nullptr) << "the notice";
        ASSERT_TRUE(FramesUntil(*m_app, [] { return LiveUi<UiHQ_ChangingLanguage>() == nullptr; }, 600));
        EXPECT_EQ(GameDataMgr::GetInstance()->GetTextLanguage(), otherLanguage);
        Frames(*m_app, 12, 1);
        Tap(pal::pad::kB, 12);
        Frames(*m_app, 2, 1);
        EXPECT_EQ(menu->GetRow(1).first, otherLanguage == 0 ? u"影" : u"Shadows") << "the labels follow at once";

        SaveSaveHandle job = RequestSystemSettingsSave(nullptr);
        ASSERT_TRUE(job);
        job->doneEvent.Wait();
        ASSERT_EQ(job->result, kSaveOk);
        m_app.reset();
    }
    // Started again: the stored values are the running ones.
    xgs::SetShadowSetting(true);
    xgs::SetTextureLevelSetting(4);
    ASSERT_NE(StartProgram("null"), nullptr);
    Frames(*m_app, 3, 1);
    EXPECT_FALSE(xgs::ShadowSetting());
    EXPECT_EQ(xgs::TextureLevelSetting(), 3);
    EXPECT_EQ(GameDataMgr::GetInstance()->GetTextLanguage(), otherLanguage);
}

}  // namespace system_options_program_test
