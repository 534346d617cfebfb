// The save slots as a player meets them in the program on its sample data,
// with the game flow, the UI system, the store services and the stored
// settings plugged in as the program's entry plugs them in; headless with a
// pad on the null GPU backend, the save files in a temporary folder.
// - A new game: after the title the slot list shows four empty slots; A on
//   slot 0 opens the nickname keyboard (confirmed as Return would), A on
//   Yes writes slot 0 while the saving icon shows, and the game goes on to
//   the headquarters. Started again, the list shows slot 0 under its
//   nickname with its play time and save time, and the side panel's tabs
//   follow the highlighted slot.
// - The system save: a first start writes one; with the "SYSTEM" folder
//   emptied the way the storage deletes a folder, the next start writes a
//   fresh one without a word; with the folder gone while the save tree
//   stays, the start names the missing folder.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>

#include "GameFlowProgramRig.h"
#include "ProgramGlRig.h"
#include "flow/gamedata/GameDataMgr.h"
#include "flow/host/GameFlowStartup.h"
#include "flow/save/SaveDataStorage.h"
#include "flow/save/SystemSettings.h"
#include "flow/store/StoreSystemService.h"
#include "platform/pad/Pad.h"
#include "ui/framework/SystemCore.h"
#include "ui/framework/UiStartup.h"
#include "ui/framework/dialogs/UiCommonDialog_Message.h"
#include "ui/framework/dialogs/UiCommon_Softkeyboard.h"
#include "ui/hq/UiHQ_Main.h"
#include "ui/screens/UiSaveLoad.h"
#include "ui/screens/UiSlotSelect_Main.h"

namespace save_slots_program_test {

using programgl::LiveUi;

class SaveSlotsProgramTest : public programgl::GameFlowSaveProgramTest {
protected:
    static std::filesystem::path SaveFile(const char* folder, const char* file) {
        return std::filesystem::path(GetUserSaveFolder()) / folder / file;
    }
    static uintmax_t SizeOf(const std::filesystem::path& path) {
        std::error_code error;
        const uintmax_t size = std::filesystem::file_size(path, error);
        return error ? 0 : size;
    }
    // Start held on the title's press-start line every fourth frame and
    // released between, set without running frames of its own, so the
    // caller's per-frame look misses none (a save screen lives only a few).
    // Off the title the pad is let go.
    void PressStartOnTitle() {
        const bool onTitle = LiveScreen<UiTitle_Text>() && !LiveUi<UiCommonDialog_Message>();
        if (!onTitle && !m_startHeld) return;
        m_startHeld = onTitle && m_titleFrames++ % 4 == 0;
        pal::pad::State state;
        state.packet = ++m_hqPacket;
        state.buttons = m_startHeld ? pal::pad::kStart : 0;
        m_pads.Set(0, state);
    }
    int m_titleFrames = 0;
    bool m_startHeld = false;
    // Frames until the slot list is open and at rest, Start pressed on the
    // title before it.
    bool ToTheSlotList(testsupport::ProbedApplication& app) {
        const bool open = FramesUntil(app, [&] {
            PressStartOnTitle();
            return LiveSlotList() != nullptr;
        }, 600);
        Frames(app, 12, 1);
        return open;
    }
};

TEST_F(SaveSlotsProgramTest, ANewGameInSlot0IsWrittenUnderTheSavingIconAndListedWithItsNicknameAndPlayTime) {
    HeadlessEnv env(kOwnUserRoot);
    testsupport::TraceCapture trace;
    {
        testsupport::ProbedApplication app(Options());
        ASSERT_TRUE(app.IsStarted());
        ASSERT_TRUE(ToTheSlotList(app)) << testing::PrintToString(trace.Lines());
        UiSlotSelect_Main* list = LiveSlotList();
        for (int32_t slot = 0; slot < UiSlotSelect_Main::kSlots; ++slot) {
            SCOPED_TRACE(slot);
            EXPECT_EQ(list->Row(slot).state, UiSlotSelect_Main::kEmpty);
            EXPECT_EQ(list->Row(slot).label, u"Slot " + std::u16string(1, static_cast<char16_t>(u'1' + slot)) +
                                                 u" (new game)");
        }
        TapPad(app, pal::pad::kA, 30);
        UiCommon_SoftkeyboardGUI* keyboard = LiveUi<UiCommon_SoftkeyboardGUI>();
        ASSERT_NE(keyboard, nullptr) << "A on an empty slot asks for a nickname";
        EXPECT_EQ(keyboard->GetTitle(), u"Enter a nickname");
        EXPECT_EQ(keyboard->GetField().GetDisplay().text, u"Soldier");
        keyboard->GetCursor().Decide();  // as Return would
        Frames(app, 30, 1);
        UiCommonDialog_Message* question = LiveUi<UiCommonDialog_Message>();
        ASSERT_NE(question, nullptr);
        EXPECT_EQ(question->GetMessage(), u"Play under this nickname? Soldier");
        for (int i = 0; i < 3 && question->GetCursor().GetIndex() != 0; ++i) TapPad(app, pal::pad::kDpadLeft);
        ASSERT_EQ(question->GetCursor().GetIndex(), 0) << "Yes";
        // An hour, two minutes and three seconds played so far.
        GameDataMgr* data = GameDataMgr::GetInstance();
        AchievementVariableEntry* frames = data->Achievements().FindVariable(u"FrameCount");
        ASSERT_NE(frames, nullptr);
        frames->intValue = 216000 + 2 * 3600 + 3 * 60;
        TapPad(app, pal::pad::kA, 0);
        // While slot 0 is written the saving icon shows.
        bool iconShown = false;
        const bool headquarters = FramesUntil(app, [&] {
            for (const xgs::ui::ObjectHandle& object : xgs::ui::System::GetInstance()->LiveObjects()) {
                const auto* icon = dynamic_cast<const UiSaveLoad_Icon*>(object.Get());
                if (icon && !icon->IsClosed() && icon->GetKind() == 1 && icon->IsShown() && icon->HasModel() &&
                    LiveUi<UiSave_Main>() && data->GetSaveSlot() == 0)
                    iconShown = true;
            }
            // The mode select after the slot: the campaign for one player.
            if (LiveScreen<UiModeSelect_Main>() || LiveScreen<UiModeSelect_PlayerNum>()) TapPad(app, pal::pad::kA, 2);
            return LiveUi<UiHQ_Main>() != nullptr;
        }, 600);
        ASSERT_TRUE(headquarters) << testing::PrintToString(trace.Lines());
        EXPECT_TRUE(iconShown) << "the sample's saving icon over the save of slot 0";
        EXPECT_GT(SizeOf(SaveFile("saveslot00", "COMMON.CFG")), 4u);
        EXPECT_GT(SizeOf(SaveFile("saveslot00", "TROPHY.DAT")), 4u);
        EXPECT_EQ(SizeOf(SaveFile("saveslot01", "COMMON.CFG")), 0u);
    }

    // Started again: slot 0 under its nickname, with its play time.
    trace.Clear();
    {
        testsupport::ProbedApplication app(Options());
        ASSERT_TRUE(app.IsStarted());
        ASSERT_TRUE(ToTheSlotList(app)) << testing::PrintToString(trace.Lines());
        UiSlotSelect_Main* list = LiveSlotList();
        EXPECT_EQ(list->Row(0).state, UiSlotSelect_Main::kSaved);
        EXPECT_EQ(list->Row(0).label, u"Soldier");
        EXPECT_EQ(list->Cursor().GetButton(0).label, u"Soldier");
        const std::u16string& about = list->Row(0).description;
        // The save took a few frames more than the hour, two minutes and three seconds.
        EXPECT_NE(about.find(u"Play time: 1h02m0"), std::u16string::npos) << std::string(about.begin(), about.end());
        EXPECT_NE(about.find(u"\nSaved: 20"), std::u16string::npos);
        auto panel = xgs::ui::LockAs<UiSlotSelect_Description>(list->Description());
        ASSERT_TRUE(panel);
        EXPECT_EQ(panel->GetDescription(), about) << "the side panel shows the highlighted slot";
        for (int32_t tab = 0; tab < 4; ++tab) EXPECT_GE(panel->GetTabNode(tab), 0) << "the sample panel's tab " << tab;
        EXPECT_EQ(panel->TabPlace(0), (std::array<float, 2>{-415.0f, 25.0f}));
        EXPECT_EQ(list->Row(1).state, UiSlotSelect_Main::kEmpty);
        // Down: the panel and its tabs follow to slot 2.
        TapPad(app, pal::pad::kDpadDown, 12);
        EXPECT_EQ(panel->GetDescription(), list->Row(1).description);
        EXPECT_EQ(panel->TabPlace(0), (std::array<float, 2>{-415.0f, 85.0f}));
        EXPECT_EQ(panel->TabPlace(3), (std::array<float, 2>{0.0f, 130.0f}));
    }
}

TEST_F(SaveSlotsProgramTest, AnEmptiedSystemFolderGetsAFreshSystemSaveAndAMissingOneIsNamed) {
    HeadlessEnv env(kOwnUserRoot);
    testsupport::TraceCapture trace;
    {
        testsupport::ProbedApplication app(Options());
        ASSERT_TRUE(app.IsStarted());
        ASSERT_TRUE(ToTheSlotList(app)) << testing::PrintToString(trace.Lines());
        EXPECT_EQ(LiveUi<UiCommonDialog_Message>(), nullptr) << "a first start is no failure";
    }
    const std::filesystem::path system = SaveFile("SYSTEM", "SYSTEM.CFG");
    ASSERT_GT(SizeOf(system), 4u) << "the first start wrote the system save";

    // Deleted as the storage deletes a folder: every file 4 zero bytes.
    ASSERT_EQ(EmptySaveDirectory("SYSTEM"), 0);
    ASSERT_EQ(SizeOf(system), 4u);
    {
        testsupport::ProbedApplication app(Options());
        ASSERT_TRUE(app.IsStarted());
        bool saved = false;
        ASSERT_TRUE(FramesUntil(app, [&] {
            saved = saved || LiveUi<UiSave_Main>() != nullptr;
            PressStartOnTitle();
            return LiveSlotList() != nullptr;
        }, 600)) << testing::PrintToString(trace.Lines());
        Frames(app, 12, 1);
        EXPECT_TRUE(saved) << "a save screen ran before the list";
        EXPECT_EQ(LiveUi<UiCommonDialog_Message>(), nullptr) << "without a word";
        EXPECT_GT(SizeOf(system), 4u) << "a fresh system save";
    }

    // The folder gone while the save tree stays: the start names it.
    std::filesystem::remove_all(system.parent_path());
    {
        testsupport::ProbedApplication app(Options());
        ASSERT_TRUE(app.IsStarted());
        ASSERT_TRUE(FramesUntil(app, [] { return LiveUi<UiCommonDialog_Message>() != nullptr; }, 600))
            << testing::PrintToString(trace.Lines());
        Frames(app, 20, 1);
        UiCommonDialog_Message* message = LiveUi<UiCommonDialog_Message>();
        ASSERT_NE(message, nullptr);
        const std::string folder = GetUserSaveFolder();
        EXPECT_EQ(message->GetMessage(),
                  u"The save folder was not found:\n" + std::u16string(folder.begin(), folder.end()));
        TapPad(app, pal::pad::kA, 30);
        EXPECT_TRUE(FramesUntil(app, [&] {
            PressStartOnTitle();
            return LiveSlotList() != nullptr;
        }, 300)) << "OK goes on to the list";
    }
}

}  // namespace save_slots_program_test
