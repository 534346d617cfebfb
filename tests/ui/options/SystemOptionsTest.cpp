// The system options without a device (their models absent): the graphics
// switches with the anti-alias cool-down and the default sampler, the
// display settings with the screen-mode confirmation over a stand-in
// device list and window, and the language settings with the language
// change (voice bank, the message to every screen, one change at a time).
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "../framework/dialogs/DialogRig.h"
#include "flow/gamedata/GameDataMgr.h"
#include "framework/app/DisplaySettings.h"
#include "framework/input/InputSettings.h"
#include "graphics/model/ModelLibrary.h"
#include "ui/options/player/OptionRows.h"
#include "ui/options/system/SystemOptionScreens.h"
#include "ui/options/system/UiHQ_OptionExtra.h"
#include "ui/options/system/UiHQ_OptionLanguage.h"
#include "ui/options/system/UiHQ_OptionWindowMode.h"

namespace system_options_test {

// Sounds are checked through the trace text they leave, so a test opens a TraceCapture just before
// the press it cares about.
constexpr const char* kMoveSe = "ui::PlayMenuSe(カーソル移動)";
constexpr const char* kDecideSe = "ui::PlayMenuSe(決定)";

// The device's list and the window thread, as the screens see them.
class FakeScreen final : public xgs::DisplayModeHost {
public:
    bool FullScreen() override { return fullScreen; }
    bool LetterBox() override { return letterBox; }
    void EnumerateModes() override { ++enumerations; }
    std::vector<xgs::DisplayModeEntry> Modes() override { return modes; }
    // Works from the current width and height instead of a stored index, so a request moves it by
    // itself. 1280x720 gives 1, and a size outside the list, such as 1000x700, gives -1.
    int32_t ModeIndex() override {
        for (size_t i = 0; i < modes.size(); ++i)
            if (modes[i].width == width && modes[i].height == height) return static_cast<int32_t>(i);
        return -1;
    }
    uint32_t Width() override { return width; }
    uint32_t Height() override { return height; }
    // Takes effect within the call, so a test can read the new size straight after the press that
    // applied it. The count shows that a refused apply never got this far.
    void RequestWindowChange(uint32_t w, uint32_t h, bool full, bool letter) override {
        width = w;
        height = h;
        fullScreen = full;
        letterBox = letter;
        ++requests;
    }
    // The order matters to the tests: on the resolution row a left step goes towards index 0
    // (1920x1080) and a right step towards index 2 (800x600).
    std::vector<xgs::DisplayModeEntry> modes = {{1920, 1080}, {1280, 720}, {800, 600}};
    bool fullScreen = false;
    bool letterBox = true;
    // Together with the height this is entry 1, the middle of the list, so a step is possible to
    // either side at the start.
    uint32_t width = 1280;
    uint32_t height = 720;
    int enumerations = 0;
    int requests = 0;
};

// Stands among the live objects and keeps the value of each message of type 6, in order of
// arrival. The language tests read from it what was announced and when.
class MessageLog : public xgs::ui::Object {
public:
    explicit MessageLog(InitParamBase& param) : Object(param) {}
    void Update(const UpdateParam&) override {}
    void Draw(xgl::gs::Context&) override {}
    // The payload is read as an int32_t for type 6 alone. Other types are answered with true and
    // their pointer is left untouched.
    bool OnMessage(uint32_t type, void* message) override {
        if (type == 6) values.push_back(*static_cast<const int32_t*>(message));
        return true;
    }
    std::vector<int32_t> values;
};

class SystemOptionsTest : public dialogrig::DialogTest {
protected:
    // The base set-up has to come first, as the text table goes into the resource manager and the
    // screens later need the system.
    void SetUp() override {
        dialogrig::DialogTest::SetUp();
        ASSERT_NE(GameDataMgr::CreateInstance(), nullptr);
        datakit::TpoWriter table;
        for (const auto& [key, text] : kSystemTexts) table.Add(key, datakit::TpoNode::String(text));
        // The bytes are kept in a member, so the pointer registered below stays valid until the
        // fixture itself goes.
        m_table = table.Write(datakit::Endian::Big);
        ASSERT_TRUE(tpk::res::ResourceManager::GetInstance()->RegisterTextTable(
            tpk::fs::PathKey(u"app:/etc/SystemOptionsTest.txt_tpo"), m_table.data(), m_table.size()));
        xgs::SetDisplayModeHost(&screen);
        // These settings live outside the fixture, so each test starts from the same values
        // whatever ran before: anti-aliasing and shadows off, texture level 4.
        xgs::SetAntiAliasSetting(false);
        xgs::SetShadowSetting(false);
        xgs::SetTextureLevelSetting(4);
    }
    void TearDown() override {
        // The screens go first, while the display host and the game data they work with still
        // exist. The check covers a base set-up that failed before making the system.
        if (system) system->Clear();
        // The host is a member of this fixture, so the global pointer must be dropped before the
        // fixture is destroyed.
        xgs::SetDisplayModeHost(nullptr);
        xgs::SetAntiAliasSetting(false);
        xgs::SetShadowSetting(true);
        xgs::SetTextureLevelSetting(4);
        tpm::res::DefaultMaterialSetting::DestroyInstance();
        GameDataMgr::DestroyInstance();
        dialogrig::DialogTest::TearDown();
    }
    // Returns the first live object of type T that is not closed. An empty handle casts to null
    // and is skipped, and a screen that is still listed but already closed counts as gone.
    template <typename T>
    T* Live() const {
        for (const xgs::ui::ObjectHandle& object : system->LiveObjects())
            if (auto* typed = dynamic_cast<T*>(object.Get()); typed && !typed->IsClosed()) return typed;
        return nullptr;
    }
    // Calls the opener and gives the new screen three updates to join the live objects before
    // looking for it. The result is null if no T came up, so callers assert on it.
    template <typename T>
    T* Open(xgs::ui::ObjectWeak (*opener)()) {
        m_keep.push_back(opener());
        Frames(3);
        return Live<T>();
    }
    // Moves one row per frame towards the target, with at most ten presses so that a stuck cursor
    // fails instead of looping. The assertion leaves only this helper; the calling test runs on
    // after a failure.
    void ToRow(UiHQ_SystemOptionList& list, int32_t row) {
        for (int i = 0; i < 10 && list.GetCurrentRow() != row; ++i)
            Frame(list.GetCurrentRow() < row ? xgs::kUiDown : xgs::kUiUp);
        ASSERT_EQ(list.GetCurrentRow(), row);
    }
    static GameDataMgr& Data() { return *GameDataMgr::GetInstance(); }

    // The level text ends in a space because the number is put behind it, one higher than the
    // setting: level 4 reads "Level 5". The question's text carries a second percent sign, in
    // "(100%)", which has to come through the countdown replacement unchanged.
    static inline const std::vector<std::pair<std::u16string, std::u16string>> kSystemTexts = {
        {u"Option_ON", u"On"},
        {u"Option_OFF", u"Off"},
        {u"OptionSystem_AntiAlias", u"Anti-aliasing"},
        {u"OptionSystem_Shadow", u"Shadows"},
        {u"OptionSystem_TextureLevel", u"Level "},
        {u"OptionSystem_Resolution", u"Resolution"},
        {u"OptionSystem_LanguageJapan", u"Japanese"},
        {u"OptionSystem_LanguageEnglish", u"English"},
        {u"OptionSystem_LanguageChainese", u"Chinese"},
        {u"Sys_ConfirmChangeScreenModeText", u"Keep this mode? %d seconds (100%)"},
        {u"Sys_Changing_Language", u"Changing the language"},
    };
    FakeScreen screen;
    std::vector<xgs::ui::ObjectWeak> m_keep;

private:
    std::vector<uint8_t> m_table;
};

TEST_F(SystemOptionsTest, AntiAliasStepsStartACoolDownThatHoldsEveryRowsSteps) {
    xgs::SetAntiAliasSetting(true);
    auto* menu = Open<UiHQ_OptionExtra>(&OpenSystemOptions);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->GetRow(0).first, u"Anti-aliasing");
    EXPECT_EQ(menu->GetRow(0).second, u"On");
    // The arrows show which steps are still possible: On is the right end of the row, so only the
    // left arrow remains.
    EXPECT_EQ(menu->GetRow(0).value, kArrowLeft);
    {
        testsupport::TraceCapture trace;
        // A step to the right from On changes nothing and makes no sound, yet it still starts the
        // cool-down checked below.
        Frame(xgs::kUiRight);
        EXPECT_FALSE(trace.Contains(kMoveSe)) << "already on";
    }
    EXPECT_EQ(menu->GetCoolDown(), UiHQ_OptionExtra::kCoolDown) << "started though nothing changed";
    Frame(xgs::kUiDown);  // moves, and counts down
    EXPECT_EQ(menu->GetCurrentRow(), 1);
    // The Down frame and these nine make ten updates. Holding right through all of them must leave
    // the shadow row unchanged, and the next press is the first that counts.
    for (int i = 0; i < 9; ++i) Frame(xgs::kUiRight);
    EXPECT_FALSE(xgs::ShadowSetting()) << "the shadow row waits out the cool-down";
    EXPECT_EQ(menu->GetCoolDown(), 0);
    {
        testsupport::TraceCapture trace;
        Frame(xgs::kUiRight);
        EXPECT_TRUE(trace.Contains(kMoveSe));
    }
    EXPECT_TRUE(xgs::ShadowSetting());
    EXPECT_EQ(menu->GetRow(1).second, u"On");
    EXPECT_EQ(menu->GetCoolDown(), 0) << "only the anti-alias row starts it";
    // Moving up and stepping in the very next frame works because the shadow step left the counter
    // at 0.
    Frame(xgs::kUiUp);
    Frame(xgs::kUiLeft);
    EXPECT_FALSE(xgs::AntiAliasSetting());
    EXPECT_EQ(menu->GetRow(0).value, kArrowRight);
}

TEST_F(SystemOptionsTest, LeftAndRightTogetherStepRightOnlyOnTheMenu) {
    auto* menu = Open<UiHQ_OptionExtra>(&OpenSystemOptions);
    ASSERT_NE(menu, nullptr);
    ToRow(*menu, 1);
    // Shadows start off. Had both sides been applied, right would turn them on and left off again,
    // so a setting of true shows that right alone was taken.
    Frame(xgs::kUiLeft | xgs::kUiRight);
    EXPECT_TRUE(xgs::ShadowSetting());
    EXPECT_EQ(menu->GetPressedSide(), UiHQ_SystemOptionList::kRight);
}

TEST_F(SystemOptionsTest, TextureLevelStepsRewriteTheDefaultSamplerOnEveryPress) {
    struct Case {
        const char* name;
        // The level set directly before the press, then the side pressed, then what has to be
        // found afterwards.
        int32_t from;
        uint32_t side;
        int32_t level;
        // Follows from the level after the press: level 0 gives 1, level 3 gives 8 and level 4
        // gives 16.
        uint32_t anisotropy;
        // True only where the level really moves. A press against either end is silent but still
        // rewrites the sampler.
        bool sound;
        const char16_t* text;
        uint64_t arrows;
    };
    const Case kCases[] = {
        {"0, left: kept", 0, xgs::kUiLeft, 0, 1, false, u"Level 1", kArrowRight},
        {"3, right: 4", 3, xgs::kUiRight, 4, 16, true, u"Level 5", kArrowLeft},
        {"2, right: 3", 2, xgs::kUiRight, 3, 8, true, u"Level 4", kArrowLeft | kArrowRight},
        {"4, right: kept", 4, xgs::kUiRight, 4, 16, false, u"Level 5", kArrowLeft},
    };
    auto* menu = Open<UiHQ_OptionExtra>(&OpenSystemOptions);
    ASSERT_NE(menu, nullptr);
    ToRow(*menu, UiHQ_OptionExtra::kTextureLevel);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Set behind the open menu's back, so the step has to start from the current setting and
        // not from a value the menu remembered on opening.
        xgs::SetTextureLevelSetting(c.from);
        // With the instance gone, the sampler found after the press can only have been made by
        // that press, also in the cases where the level is kept.
        tpm::res::DefaultMaterialSetting::DestroyInstance();
        const int32_t starts = menu->GetArrowStarts();
        testsupport::TraceCapture trace;
        Frame(c.side);
        EXPECT_EQ(xgs::TextureLevelSetting(), c.level);
        EXPECT_EQ(xgs::MaxAnisotropySetting(), c.anisotropy);
        EXPECT_EQ(trace.Contains(kMoveSe), c.sound);
        // The arrow animation starts on a refused step too, so the count rises by one in all four
        // cases.
        EXPECT_EQ(menu->GetArrowStarts(), starts + 1);
        const auto* sampler = tpm::res::DefaultMaterialSetting::GetInstance();
        ASSERT_NE(sampler, nullptr) << "made when missing";
        EXPECT_EQ(sampler->filter, 85u);
        EXPECT_EQ(sampler->maxAnisotropy, c.anisotropy);
        EXPECT_EQ(sampler->addressU, 1u);
        EXPECT_EQ(sampler->mipBias, 0.0f);
        EXPECT_EQ(menu->GetRow(2).second, c.text);
        EXPECT_EQ(menu->GetRow(2).value, c.arrows);
    }
}

TEST_F(SystemOptionsTest, TheButtonRowsOpenTheDisplayAndLanguageSettings) {
    auto* menu = Open<UiHQ_OptionExtra>(&OpenSystemOptions);
    ASSERT_NE(menu, nullptr);
    {
        testsupport::TraceCapture trace;
        // The cursor is still on the anti-alias row here, which has a value to step and nothing to
        // open.
        Frame(xgs::kUiDecide);
        EXPECT_FALSE(trace.Contains(kDecideSe)) << "a value row decides nothing";
    }
    ToRow(*menu, UiHQ_OptionExtra::kDisplay);
    Frame(xgs::kUiDecide);
    Frames(3);
    auto* display = Live<UiHQ_OptionWindowMode>();
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(screen.enumerations, 1) << "the list is rebuilt on opening";
    Frame(xgs::kUiCancel);
    // Closing takes several updates; after these the display settings are gone and the menu
    // accepts input again.
    Frames(30);
    EXPECT_EQ(Live<UiHQ_OptionWindowMode>(), nullptr);
    // Compared by pointer: it is the same menu object that was opened at the start, not a new one.
    ASSERT_EQ(Live<UiHQ_OptionExtra>(), menu) << "the menu comes back";
    ToRow(*menu, UiHQ_OptionExtra::kLanguage);
    Frame(xgs::kUiDecide);
    Frames(3);
    EXPECT_NE(Live<UiHQ_OptionLanguage>(), nullptr);
}

// Adds the way through the confirmation: choose values, apply, then answer the question or let its
// time run out.
class DisplaySettingsTest : public SystemOptionsTest {
protected:
    // The value of the question's current button (0 Yes, 1 No).
    static int64_t Selected(const UiHQ_ChangingWindowMode& question) {
        const ui::CursorBase::Item* item = question.GetCursor().GetCurrent();
        // Without a current button the result is -1, which matches neither Yes nor No, so a
        // comparison fails instead of dereferencing null.
        return item ? static_cast<int64_t>(item->value) : -1;
    }
    UiHQ_OptionWindowMode* OpenDisplay() { return Open<UiHQ_OptionWindowMode>(&OpenDisplaySettings); }
    // Walks to the apply row and decides. A null result means that no question was opened, which
    // is how the tests recognise a refused apply.
    UiHQ_ChangingWindowMode* Apply(UiHQ_OptionWindowMode& display) {
        ToRow(display, UiHQ_OptionWindowMode::kApply);
        Frame(xgs::kUiDecide);
        // Made in that update; it joins the live screens at the next.
        return xgs::ui::LockAs<UiHQ_ChangingWindowMode>(display.GetConfirmation()).object;
    }
    // Runs idle frames until the countdown is at or below the given seconds. The limit of 2000
    // frames ends the loop even if the countdown stands still.
    void RunOutTo(UiHQ_ChangingWindowMode& question, float left) {
        for (int i = 0; i < 2000 && question.GetCountdown() > left; ++i) Frame();
    }
};

TEST_F(DisplaySettingsTest, ApplyingTheRunningModeDecidesButOpensNothing) {
    auto* display = OpenDisplay();
    ASSERT_NE(display, nullptr);
    // Entry 1 of 3, so both arrows are lit.
    EXPECT_EQ(display->GetRow(2).second, u"1280x720");
    EXPECT_EQ(display->GetRow(2).value, kArrowLeft | kArrowRight);
    testsupport::TraceCapture trace;
    EXPECT_EQ(Apply(*display), nullptr);
    EXPECT_TRUE(trace.Contains(kDecideSe));
    // The sound alone does not mean a change: the press is acknowledged, but the window was never
    // asked for anything.
    EXPECT_EQ(screen.requests, 0);
}

TEST_F(DisplaySettingsTest, TheResolutionStopsAtTheListsEndsWithoutSound) {
    auto* display = OpenDisplay();
    ASSERT_NE(display, nullptr);
    ToRow(*display, UiHQ_OptionWindowMode::kResolution);
    // From entry 1 to entry 0, the left end, where only the right arrow is left.
    Frame(xgs::kUiLeft);
    EXPECT_EQ(display->GetModeIndexChoice(), 0);
    EXPECT_EQ(display->GetRow(2).value, kArrowRight);
    testsupport::TraceCapture trace;
    Frame(xgs::kUiLeft);
    EXPECT_EQ(display->GetModeIndexChoice(), 0);
    EXPECT_FALSE(trace.Contains(kMoveSe));
    // The order shows in the result: right goes from 0 to 1 and left back to 0. Taken the other
    // way round, left would be refused at 0 and right would end at 1.
    Frame(xgs::kUiRight | xgs::kUiLeft);
    EXPECT_EQ(display->GetModeIndexChoice(), 0) << "right, then left, in one update";
    EXPECT_EQ(screen.requests, 0) << "nothing applies before apply";
}

TEST_F(DisplaySettingsTest, ANewResolutionTakesInputAtOnceAndYesKeepsIt) {
    auto* display = OpenDisplay();
    ASSERT_NE(display, nullptr);
    ToRow(*display, UiHQ_OptionWindowMode::kResolution);
    // From entry 1 to entry 2, which is 800x600.
    Frame(xgs::kUiRight);
    auto* question = Apply(*display);
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(screen.width, 800u) << "applied at once";
    EXPECT_EQ(question->GetMessageText(), u"Keep this mode? 15 seconds (100%)");
    EXPECT_EQ(Selected(*question), 1) << "No first";
    // Only the resolution changed, so the question listens from its first update, unlike after a
    // full-screen switch.
    Frame(xgs::kUiLeft);
    EXPECT_EQ(Selected(*question), 0) << "input from the first update";
    Frame(xgs::kUiDecide);
    Frames(3);
    EXPECT_EQ(Live<UiHQ_ChangingWindowMode>(), nullptr);
    EXPECT_EQ(screen.width, 800u);
    // Still the one request made by apply: Yes closes the question without asking the window
    // again.
    EXPECT_EQ(screen.requests, 1);
    EXPECT_EQ(display->GetModeIndexChoice(), 2);
    EXPECT_EQ(display->GetRow(2).second, u"800x600");
}

TEST_F(DisplaySettingsTest, AFullScreenSwitchIgnoresTheFirstSecond) {
    auto* display = OpenDisplay();
    ASSERT_NE(display, nullptr);
    // The first row is the full-screen switch, and a step to the right turns it on.
    Frame(xgs::kUiRight);
    ASSERT_TRUE(display->GetFullScreenChoice());
    auto* question = Apply(*display);
    ASSERT_NE(question, nullptr);
    EXPECT_TRUE(screen.fullScreen);
    while (question->GetCountdown() > 14.05f) Frame(xgs::kUiLeft | xgs::kUiCancel);
    // The loop above pressed left and cancel in each frame and stopped just short of 14 seconds
    // left, so all of those presses fell into the second that is ignored.
    EXPECT_EQ(Live<UiHQ_ChangingWindowMode>(), question) << "cancel ignored in the first second";
    // The left presses were dropped as well: the cursor still stands on No.
    EXPECT_EQ(Selected(*question), 1);
    // With 13.9 of 15 seconds left, more than a second has passed and the same cancel now counts.
    RunOutTo(*question, 13.9f);
    Frame(xgs::kUiCancel);
    Frames(2);
    EXPECT_EQ(Live<UiHQ_ChangingWindowMode>(), nullptr);
    EXPECT_FALSE(screen.fullScreen) << "cancel reverts";
    EXPECT_FALSE(display->GetFullScreenChoice());
}

TEST_F(DisplaySettingsTest, FifteenIdleSecondsRevertAndWriteThePreviousValuesBack) {
    auto* display = OpenDisplay();
    ASSERT_NE(display, nullptr);
    Frame(xgs::kUiDown);
    Frame(xgs::kUiLeft);  // letterbox off
    Frame(xgs::kUiDown);
    Frame(xgs::kUiLeft);  // 1920x1080
    auto* question = Apply(*display);
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(screen.width, 1920u);
    EXPECT_FALSE(screen.letterBox);
    // The shown number is rounded up, so 0.9 seconds left still reads as 1.
    RunOutTo(*question, 0.9f);
    EXPECT_EQ(question->GetMessageText(), u"Keep this mode? 1 seconds (100%)");
    RunOutTo(*question, 0.0f);
    Frames(2);
    EXPECT_EQ(Live<UiHQ_ChangingWindowMode>(), nullptr);
    // The time-out restores the whole previous mode, size and letterbox together, and the settings
    // screen's own choices go back with it.
    EXPECT_EQ(screen.width, 1280u);
    EXPECT_EQ(screen.height, 720u);
    EXPECT_TRUE(screen.letterBox);
    EXPECT_TRUE(display->GetLetterBoxChoice());
    EXPECT_EQ(display->GetModeIndexChoice(), 1);
    EXPECT_EQ(display->GetRow(2).second, u"1280x720");
}

TEST_F(DisplaySettingsTest, AYesInTheUpdateTimeRunsOutDoesNotKeepTheMode) {
    auto* display = OpenDisplay();
    ASSERT_NE(display, nullptr);
    ToRow(*display, UiHQ_OptionWindowMode::kResolution);
    Frame(xgs::kUiRight);
    auto* question = Apply(*display);
    ASSERT_NE(question, nullptr);
    Frame(xgs::kUiLeft);
    // The test needs Yes to be selected here; on No the mode would be reverted in any case.
    ASSERT_EQ(Selected(*question), 0);
    // At most half a frame of time is left when this returns, so the time runs out no later than
    // the update that carries the decide.
    RunOutTo(*question, 0.5f * kFrame);
    Frame(xgs::kUiDecide);
    EXPECT_FALSE(question->IsConfirmed());
    Frames(3);
    EXPECT_EQ(screen.width, 1280u) << "the time-out reverted first";
}

TEST_F(DisplaySettingsTest, ARunningSizeOutsideTheListShowsUnknownAndAppliesNothing) {
    // Set before the screen opens, so the mode index is -1 from the start.
    screen.width = 1000;
    screen.height = 700;
    auto* display = OpenDisplay();
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->GetRow(2).second, u"Unknown");
    Frame(xgs::kUiRight);  // full screen
    testsupport::TraceCapture trace;
    // Full screen was changed, but with a mode index of -1 there is no size to send, so the apply
    // ends in a trace line and no request.
    EXPECT_EQ(Apply(*display), nullptr);
    EXPECT_TRUE(trace.Contains("not in the list"));
    EXPECT_EQ(screen.requests, 0);
    // A listed size applied from there goes back to the unlisted one.
    ToRow(*display, UiHQ_OptionWindowMode::kResolution);
    // One step right from -1 lands on entry 0, which is 1920x1080.
    Frame(xgs::kUiRight);
    auto* question = Apply(*display);
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(screen.width, 1920u);
    // Full screen was chosen above, and after a full-screen switch the question ignores the first
    // second, so the answer waits until that is over.
    RunOutTo(*question, 13.9f);
    Frame(xgs::kUiDecide);  // No
    Frames(3);
    // The previous size is restored as width and height. An index could not do it, since 1000x700
    // has no place in the list.
    EXPECT_EQ(screen.width, 1000u);
    EXPECT_EQ(screen.height, 700u);
    EXPECT_EQ(display->GetRow(2).second, u"Unknown");
}

TEST_F(DisplaySettingsTest, TheQuestionOutlivingItsOpenerWritesNothingBack) {
    auto* display = OpenDisplay();
    ASSERT_NE(display, nullptr);
    ToRow(*display, UiHQ_OptionWindowMode::kResolution);
    Frame(xgs::kUiRight);
    ToRow(*display, UiHQ_OptionWindowMode::kApply);
    // Both bits arrive in one update: the decide opens the question and the cancel closes the
    // settings screen beneath it.
    Frame(xgs::kUiDecide | xgs::kUiCancel);
    Frames(30);
    EXPECT_EQ(Live<UiHQ_OptionWindowMode>(), nullptr) << "the cancel closed the settings";
    auto* question = Live<UiHQ_ChangingWindowMode>();
    ASSERT_NE(question, nullptr) << "and not the question opened in that update";
    RunOutTo(*question, 0.0f);
    Frames(2);
    // The window is still reverted when the time runs out, although the screen that opened the
    // question no longer exists.
    EXPECT_EQ(screen.width, 1280u);
}

TEST(CountdownMessageTest, OnlyTheFirstSecondsMarkIsReplaced) {
    struct Case {
        const char16_t* message;
        float countdown;
        const char16_t* text;
    };
    // Seconds are rounded up: 14.01 reads 15 and 0.5 reads 1, while 0 and -0.2 read 0. Of "%s %d
    // %d" only the first %d is filled in, and a text without the mark is returned as it is.
    const Case kCases[] = {{u"%d s", 15.0f, u"15 s"},     {u"%d s", 14.01f, u"15 s"}, {u"%d s", 0.5f, u"1 s"},
                           {u"%d s", 0.0f, u"0 s"},       {u"%d s", -0.2f, u"0 s"},   {u"%s %d %d", 3.0f, u"%s 3 %d"},
                           {u"no mark", 5.0f, u"no mark"}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.countdown);
        EXPECT_EQ(CountdownMessage(c.message, c.countdown), c.text);
    }
}

class LanguageSettingsTest : public SystemOptionsTest {
protected:
    UiHQ_OptionLanguage* OpenLanguage() { return Open<UiHQ_OptionLanguage>(&OpenLanguageSettings); }
    // Needs to be called before the change under test, as the log only sees messages sent while it
    // is live. The single frame lets it join the live objects.
    MessageLog* Logger() {
        xgs::ui::ObjectInitParamBase param;
        m_keep.push_back(system->Create<MessageLog>(param));
        Frames(1);
        return Live<MessageLog>();
    }
};

TEST_F(LanguageSettingsTest, ARunningChineseShowsItsNameUntilAStepGivesEnglish) {
    // Text language 2 lies beyond the two that can be chosen, 0 and 1. A step to either side has
    // to land on 1, so both directions are tried.
    for (const uint32_t side : {xgs::kUiRight, xgs::kUiLeft}) {
        SCOPED_TRACE(side);
        Data().SetTextLanguage(2);
        auto* screen = OpenLanguage();
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->GetRow(0).second, u"Chinese");
        EXPECT_EQ(screen->GetRow(0).value, kArrowLeft);
        Frame(side);
        EXPECT_EQ(screen->GetTextChoice(), 1);
        EXPECT_EQ(screen->GetRow(0).second, u"English");
        Frame(xgs::kUiCancel);
        // The first screen must be fully closed before the second round, otherwise the search for
        // a live one could find it again.
        Frames(30);
    }
}

TEST_F(LanguageSettingsTest, AVoiceChangeSwitchesAtOnceAndTheNoticeStaysOneAndAHalfSeconds) {
    Data().SetTextLanguage(0);
    Data().SetVoiceLanguage(0);
    MessageLog* log = Logger();
    ASSERT_NE(log, nullptr);
    auto* screen = OpenLanguage();
    ASSERT_NE(screen, nullptr);
    Frame(xgs::kUiDown);
    Frame(xgs::kUiRight);
    EXPECT_EQ(Data().GetVoiceLanguage(), 0) << "pending until applied";
    Frame(xgs::kUiDown);
    Frame(xgs::kUiDecide);
    // Read directly after the deciding frame: the voice is switched in that update, not when the
    // notice closes.
    EXPECT_EQ(Data().GetVoiceLanguage(), 1);
    auto* notice = xgs::ui::LockAs<UiHQ_ChangingLanguage>(screen->GetChange()).object;
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->GetMessageText(), u"Changing the language");
    // The announcement carries 1 when the change begins and 0 when it is over.
    EXPECT_EQ(log->values, (std::vector<int32_t>{1}));
    while (notice->GetElapsed() + kFrame <= UiHQ_ChangingLanguage::kMinimumSeconds) Frame();
    // The loop above stops where one more frame would pass the minimum time, so this is the last
    // moment at which the notice must still be up.
    EXPECT_EQ(Live<UiHQ_ChangingLanguage>(), notice) << "still up at 1.5 s";
    Frames(3);
    EXPECT_EQ(Live<UiHQ_ChangingLanguage>(), nullptr);
    // The log is compared after the flush, so that the closing 0 has been delivered.
    system->Flush();
    EXPECT_EQ(log->values, (std::vector<int32_t>{1, 0}));
}

TEST_F(LanguageSettingsTest, ApplyingTheRunningLanguagesOpensNothing) {
    Data().SetTextLanguage(1);
    Data().SetVoiceLanguage(1);
    auto* screen = OpenLanguage();
    ASSERT_NE(screen, nullptr);
    // Text and voice are left as they are, so what apply would set equals what is already running.
    ToRow(*screen, UiHQ_OptionLanguage::kApply);
    testsupport::TraceCapture trace;
    Frame(xgs::kUiDecide);
    EXPECT_TRUE(trace.Contains(kDecideSe));
    EXPECT_EQ(Live<UiHQ_ChangingLanguage>(), nullptr);
}

TEST_F(LanguageSettingsTest, AChineseVoiceIsNeverAppliedAndAPendingTextChangeStartsNoOther) {
    tpk::res::ResourceManager* resources = tpk::res::ResourceManager::GetInstance();
    Data().SetTextLanguage(0);
    Data().SetVoiceLanguage(0);
    resources->RequestTextTable(0);
    // Finishes the first table request, so that the change begun next is the only one under way.
    resources->Flush();
    // This change to language 1 is left pending while the notice below asks for language 2.
    ASSERT_TRUE(resources->BeginLanguageChange(1));
    const int32_t group = resources->GetTextSystemGroup();
    // The notice is created directly with values the settings screen does not offer, so its own
    // checks are what is tested.
    UiHQ_ChangingLanguage::InitParam record;
    record.text = 2;
    record.voice = 2;
    m_keep.push_back(system->Create<UiHQ_ChangingLanguage>(record));
    Frame();
    ASSERT_NE(Live<UiHQ_ChangingLanguage>(), nullptr);
    EXPECT_EQ(Data().GetVoiceLanguage(), 0);
    // An unchanged group shows that no second text change was started on top of the pending one.
    EXPECT_EQ(resources->GetTextSystemGroup(), group) << "the pending change goes on alone";
    // The loader reads (and here fails to find) the table on its thread;
    // the notice waits for it, however long that takes.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (Live<UiHQ_ChangingLanguage>() && std::chrono::steady_clock::now() < deadline) {
        // Each round gives the notice an update and then yields, so the loader thread gets time to
        // finish. The deadline is in real time because that thread does not follow the test's
        // frames.
        Frame();
        std::this_thread::yield();
    }
    // Tells the two ways out of the loop apart: if the deadline ended it, the notice is still live
    // and this fails.
    EXPECT_EQ(Live<UiHQ_ChangingLanguage>(), nullptr) << "closes once the pending change is over";
    EXPECT_FALSE(resources->IsLanguageChanging());
}

}  // namespace system_options_test
