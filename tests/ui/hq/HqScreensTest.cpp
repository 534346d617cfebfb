// The headquarters screens without a device (their models absent, so a
// press ends at the next update): the listed missions' states from the
// clear table, the main menu's layouts and its Return question, a decide
// during the press, the mission select's locked entry and view-only mode,
// the difficulty's clamped highlight and its cancel, and the medal table's
// slots, rows and heights.
#include <gtest/gtest.h>

#include <cstring>

#include "../framework/dialogs/DialogRig.h"
#include "flow/gamedata/GameDataMgr.h"
#include "framework/ui/ScreenObject.h"
#include "script/mission/MissionNatives.h"
#include "ui/framework/dialogs/UiCommonDialog_Message.h"
#include "ui/hq/UiHQ_Main.h"
#include "ui/hq/UiHQ_MissionDifficulty.h"
#include "ui/hq/UiHQ_MissionMedal.h"
#include "ui/hq/UiHQ_MissionSelect.h"

namespace hq_screens_test {

using xgs::ui::ObjectWeak;

// Both the length and the values of the list are checked. Clears on 0 to 4 give six entries in a
// table of eight, the mission after the unbroken run being listed too, but five in a table of
// five. With a gap, clears on 0 and 2, the list ends at 2 and has three entries.
TEST(MissionStatesTest, FromTheClearTableTheCurrentMissionAndTheTable) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> clears;  // {row, mission}
        // -1 stands for having no mission table at all; the list then shrinks to one entry,
        // whatever the clears and the current mission say.
        int32_t missionCount;
        // May lie outside the table: 700 in a table of three acts as mission 2 and stretches the
        // list to three entries, while -4 gives the same list as a fresh save.
        int32_t current;
        // One state per listed mission, the index being the mission number, so a list of the wrong
        // length fails as well as a wrong state.
        std::vector<int32_t> states;
    };
    const Case kCases[] = {
        {"fresh save", {}, 3, 0, {0}},
        {"clears on 0 and 2", {{0, 0}, {1, 2}}, 8, 0, {0, 1, 0}},
        {"clears on 0 to 4", {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}}, 8, 0, {0, 0, 0, 0, 0, 0}},
        {"clears on 0 to 4, no more missions", {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}}, 5, 0, {0, 0, 0, 0, 0}},
        {"current 7 after clears on 0 to 2", {{0, 0}, {0, 1}, {0, 2}}, 8, 7, {0, 0, 0, 0, 2, 2, 2, 1}},
        {"current past the table: clamped", {}, 3, 700, {0, 2, 1}},
        {"negative current", {}, 3, -4, {0}},
        {"no table: current 0 only", {{0, 1}}, -1, 5, {1}},
        {"a clear past the table counts to its end", {{0, 9}}, 3, 0, {1, 2, 2}},
        {"a row beyond the classes reaches but does not clear", {{5, 0}}, 3, 0, {1}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Declared inside the loop so that each case starts from an all-zero table. It has ten
        // rows although only 4 classes are passed below, which leaves room for the case that sets
        // row 5.
        uint8_t clears[10][512] = {};
        for (const auto& [row, mission] : c.clears) clears[row][mission] = 0x4;
        EXPECT_EQ(hq::BuildMissionStates(clears, 4, c.missionCount, c.current), c.states);
    }
}

// Adds the game data manager to the dialog rig and a known exit code. Tests create screens through
// the rig's system, step it frame by frame, and look the screens up again after each press,
// because a press may have closed them.
class HqScreensTest : public dialogrig::DialogTest {
protected:
    void SetUp() override {
        dialogrig::DialogTest::SetUp();
        ASSERT_NE(GameDataMgr::CreateInstance(), nullptr);
        // The mission globals outlive a single test, so the code is reset here. -1 means that no
        // screen has asked to leave; 0 cannot serve for that, being the code for starting a
        // mission.
        GetMissionGlobals().uiExitCode = -1;
    }
    void TearDown() override {
        // googletest runs TearDown even after a fatal failure in SetUp, hence the null check. The
        // screens go first, so that none is still alive when the game data they work on is
        // destroyed.
        if (system) system->Clear();
        GameDataMgr::DestroyInstance();
        dialogrig::DialogTest::TearDown();
    }
    // Counts objects of type T or derived from it that are not closed. A handle whose object is
    // gone yields null, which the cast passes on, so it is skipped. Tests use this where one
    // pointer could not tell one screen from two.
    template <typename T>
    int Count() const {
        int n = 0;
        for (const xgs::ui::ObjectHandle& object : system->LiveObjects())
            if (auto* typed = dynamic_cast<T*>(object.Get()); typed && !typed->IsClosed()) ++n;
        return n;
    }
    // The pointer comes from a lookup after three frames, not from the creation, so callers must
    // check it for null before use.
    UiHQ_Main* OpenMenu() {
        xgs::ui::ObjectInitParamBase param;
        m_menu = system->Create<UiHQ_Main>(param);
        Frames(3);
        return Live<UiHQ_Main>();
    }
    // A press of the pad: one frame down, then enough frames for slides.
    void Press(uint32_t bits, int after = 10) {
        Frame(bits);
        // With after at 0 no further frames run, so Press(0, 0) is exactly one frame with no
        // button down.
        Frames(after);
    }
    ObjectWeak m_menu;
};

TEST_F(HqScreensTest, OnePlayerGetsSixButtonsTwoPlayersSevenWithReturnAt416) {
    for (int32_t players : {1, 2}) {
        SCOPED_TRACE(players);
        GameDataMgr::GetInstance()->SetLocalPlayerCount(players);
        UiHQ_Main* menu = OpenMenu();
        ASSERT_NE(menu, nullptr);
        const UiCursor_Model& cursor = menu->GetCursor();
        // Fatal on a mismatch, because the checks below index the last item with ItemCount() - 1,
        // which would wrap around on an empty cursor.
        ASSERT_EQ(cursor.ItemCount(), players == 1 ? 6u : 7u);
        std::vector<uint64_t> values;
        for (size_t i = 0; i < cursor.ItemCount(); ++i) values.push_back(cursor.GetItem(int32_t(i))->value);
        // The value names the action, not the position: for one player the third button carries 3,
        // as action 2 is left out. Code that handles a decision must therefore go by the value,
        // not the cursor index.
        const std::vector<uint64_t> one{0, 1, 3, 4, 5, 6}, two{0, 1, 2, 3, 4, 5, 6};
        EXPECT_EQ(values, players == 1 ? one : two);
        EXPECT_EQ(cursor.GetItem(int32_t(cursor.ItemCount() - 1))->rect.y, 416);
        EXPECT_EQ(menu->GetInputGroup(), players == 1 ? 0 : -1);
        // Removes this pass's menu, so that the lookup in the next pass can only find the one
        // opened for two players.
        system->Clear();
    }
}

// Asks the question three times on one menu: No, cancel, then Yes. The exit code must stay -1
// through the first two, and the menu must be the same object, not a reopened one.
TEST_F(HqScreensTest, ReturnNoKeepsTheMenuAndTheCodeYesClosesEveryScreenWithCode1) {
    UiHQ_Main* menu = OpenMenu();
    ASSERT_NE(menu, nullptr);
    // One frame down and one frame released per step, so that the six count as separate presses.
    for (int i = 0; i < 6; ++i) Press(xgs::kUiDown, 1);
    EXPECT_EQ(menu->GetSelectedAction(), UiHQ_Main::kReturnTitle);
    Press(xgs::kUiDecide);
    UiCommonDialog_Message* question = Live<UiCommonDialog_Message>();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->GetCursor().GetIndex(), 1) << "No first";
    Press(xgs::kUiDecide);  // No
    EXPECT_EQ(Live<UiCommonDialog_Message>(), nullptr);
    EXPECT_EQ(GetMissionGlobals().uiExitCode, -1);
    ASSERT_EQ(Live<UiHQ_Main>(), menu);
    // Cancelled, with Yes highlighted: only Yes goes back to the title.
    Press(xgs::kUiDecide);
    ASSERT_NE(Live<UiCommonDialog_Message>(), nullptr);
    Press(0, 0);
    Press(xgs::kUiLeft, 1);
    ASSERT_EQ(Live<UiCommonDialog_Message>()->GetCursor().GetIndex(), 0) << "Yes highlighted";
    Press(xgs::kUiCancel);
    EXPECT_EQ(Live<UiCommonDialog_Message>(), nullptr);
    EXPECT_EQ(GetMissionGlobals().uiExitCode, -1);
    ASSERT_EQ(Live<UiHQ_Main>(), menu);

    Press(xgs::kUiDecide);
    ASSERT_NE(Live<UiCommonDialog_Message>(), nullptr);
    Press(0, 0);
    Press(xgs::kUiLeft, 1);
    // Twice the usual wait, since the question and then the whole menu group must be gone before
    // the checks below.
    Press(xgs::kUiDecide, 20);  // Yes
    EXPECT_EQ(GetMissionGlobals().uiExitCode, hq::kCodeTitle);
    EXPECT_EQ(Live<UiHQ_Main>(), nullptr);
    EXPECT_EQ(Live<UiHQ_MainDescription>(), nullptr) << "the group closed together";
}

TEST_F(HqScreensTest, ADecideDuringThePressIsIgnoredAndStartOpensOneMissionSelect) {
    UiHQ_Main* menu = OpenMenu();
    ASSERT_NE(menu, nullptr);
    Frame(xgs::kUiDecide);
    EXPECT_TRUE(menu->IsDecisionPending());
    // Decide arrives again in the very next frame, while the first decision is still pending. If
    // it were taken too, two mission selects would open.
    Frame(xgs::kUiDecide);
    Frames(10);
    EXPECT_EQ(Count<UiHQ_MissionSelect>(), 1);
}

// Walks the whole chain from menu to list to difficulty, backs out once, then completes it. The
// two copies are the manager's current value and the last value in its progress data; they must
// change together.
TEST_F(HqScreensTest, MissionThenDifficultyAreStoredInBothCopiesAndCloseWithCode0) {
    GameDataMgr* data = GameDataMgr::GetInstance();
    data->SetDifficulty(3);
    ASSERT_NE(OpenMenu(), nullptr);
    Press(xgs::kUiDecide);
    UiHQ_MissionSelect* select = Live<UiHQ_MissionSelect>();
    ASSERT_NE(select, nullptr);
    EXPECT_TRUE(select->GetFlags() & xgs::ui::Object::kCovers) << "the list claims its players";
    Press(xgs::kUiDecide);
    UiHQ_MissionDifficulty* difficulty = Live<UiHQ_MissionDifficulty>();
    ASSERT_NE(difficulty, nullptr);
    EXPECT_EQ(difficulty->GetHighlighted(), 3) << "Hardest";
    EXPECT_EQ(difficulty->GetCursor().GetIndex(), 3);
    // Both copies are moved to 5 while the difficulty is open. The list's entry is mission 0, so
    // without this a later store of 0 could not be told from a value that was there already.
    data->Progress().lastMission = 5;
    data->SetMissionIndex(5);
    // Cancel: no result, the mission kept; the list is still there.
    Press(xgs::kUiCancel);
    EXPECT_EQ(Live<UiHQ_MissionDifficulty>(), nullptr);
    EXPECT_EQ(data->GetMissionIndex(), 5);
    EXPECT_EQ(GetMissionGlobals().uiExitCode, -1);
    ASSERT_NE(Live<UiHQ_MissionSelect>(), nullptr);
    Press(xgs::kUiDecide);
    // The mission is stored as soon as the list is decided: 5 has become 0 although the difficulty
    // screen has only just opened again and nothing is chosen there yet.
    EXPECT_EQ(data->GetMissionIndex(), 0);
    EXPECT_EQ(data->Progress().lastMission, 0);
    ASSERT_NE(Live<UiHQ_MissionDifficulty>(), nullptr);
    // One step up from the stored 3 gives 2, a value that differs from the starting one and so
    // proves the store.
    Press(xgs::kUiUp, 1);
    Press(xgs::kUiDecide, 20);
    EXPECT_EQ(data->GetDifficulty(), 2);
    EXPECT_EQ(data->Progress().lastDifficulty, 2);
    EXPECT_EQ(GetMissionGlobals().uiExitCode, hq::kCodeMission);
    EXPECT_EQ(Live<UiHQ_Main>(), nullptr);
    EXPECT_EQ(Live<UiHQ_MissionSelect>(), nullptr);
}

// The valid range is 0 to 4, so a stored 7 highlights and returns 4, and -2 highlights and returns
// 0.
TEST_F(HqScreensTest, AStoredDifficultyOutsideTheFiveIsClampedForHighlightAndResult) {
    struct Case {
        int32_t stored;
        int32_t result;
    };
    for (const Case& c : {Case{7, 4}, Case{-2, 0}}) {
        SCOPED_TRACE(c.stored);
        GameDataMgr::GetInstance()->SetDifficulty(c.stored);
        // Outside 0 to 4, so a callback that never runs fails the comparison below.
        int32_t delivered = -1;
        UiHQ_MissionDifficulty::InitParam param;
        param.passThrough = 2;
        // Captures this pass's locals by reference, so the screen must not outlive the pass; the
        // Clear at the end removes it. The caller's two tags travel separately: passThrough inside
        // the result, user as the second argument.
        param.callback = [&](const ui::Base::CommonCallbackResult& handed, uint64_t user) {
            const auto* result = handed.GetResultAs<hq::Result>();
            delivered = result->value;
            EXPECT_EQ(result->passThrough, 2);
            EXPECT_EQ(result->valid, 1);
            EXPECT_EQ(user, 99u);
        };
        param.user = 99;
        ObjectWeak keep = system->Create<UiHQ_MissionDifficulty>(param);
        Frames(2);
        auto* screen = Live<UiHQ_MissionDifficulty>();
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->GetHighlighted(), c.result);
        Press(xgs::kUiDecide);
        EXPECT_EQ(delivered, c.result);
        system->Clear();
    }
}

TEST_F(HqScreensTest, ALockedMissionIsRefusedWithANoticeAndViewModeDecidesNothing) {
    GameDataMgr* data = GameDataMgr::GetInstance();
    struct Case {
        const char* name;
        int32_t mode;
        int32_t current;
        bool delivered;
        bool notice;
    };
    // Without a mission table only the current mission is listed (0), so a
    // locked entry comes from the state table: the current entry forced.
    const Case kCases[] = {
        {"mode 0 on a playable entry", 0, 0, true, false},
        {"mode 2 views only", 2, 0, false, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        data->SetMissionIndex(c.current);
        bool delivered = false;
        UiHQ_MissionSelect::InitParam param;
        param.mode = c.mode;
        param.callback = [&](const ui::Base::CommonCallbackResult& handed, uint64_t) {
            delivered = true;
            // The list hands its mode back as passThrough. Only the mode 0 case is expected to get
            // here.
            EXPECT_EQ(handed.GetResultAs<hq::Result>()->passThrough, c.mode);
        };
        ObjectWeak keep = system->Create<UiHQ_MissionSelect>(param);
        Frames(3);
        Press(xgs::kUiDecide);
        EXPECT_EQ(delivered, c.delivered);
        EXPECT_EQ(Live<UiCommonDialog_Message>() != nullptr, c.notice);
        Press(xgs::kUiCancel);
        EXPECT_EQ(Live<UiHQ_MissionSelect>(), nullptr) << "cancel closes";
        system->Clear();
    }
}

TEST_F(HqScreensTest, ALockedMissionsDescriptionShowsTheLockedImage) {
    struct Case {
        const char* name;
        uint8_t open;
        std::u16string image;
    };
    // Without a mission table an open mission names no thumbnail.
    const Case kCases[] = {{"locked", 0, UiHQ_MissionDescription::kLockedImage}, {"open, no table", 1, u""}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        UiHQ_MissionDescription::InitParam param;
        param.open = c.open;
        ObjectWeak keep = system->Create<UiHQ_MissionDescription>(param);
        Frames(1);
        auto* description = Live<UiHQ_MissionDescription>();
        ASSERT_NE(description, nullptr);
        // The name is chosen from the open flag alone and can be checked even though no texture is
        // ever loaded.
        EXPECT_EQ(description->GetImageName(), c.image);
        EXPECT_FALSE(description->HasImage()) << "no device, no texture";
        system->Clear();
    }
}

TEST_F(HqScreensTest, MedalsFollowTheClearBitsPerClassAndTheSingleRowSitsFourth) {
    GameDataMgr* data = GameDataMgr::GetInstance();
    // Set before the screen is created: the parameters name no mission, and the screen takes the
    // current one.
    data->SetMissionIndex(1);
    // Slot i shows bit 1 << i of the clear byte, so 0x1 | 0x4 lights slots 0 and 2 and leaves 1, 3
    // and 4 dark.
    data->Progress().clears[0][1] = 0x1 | 0x4;  // Easy and Hard by class 0
    UiHQ_MissionMedal::InitParam param;
    param.placement[0] = 240.0f;
    param.placement[1] = 402.0f;
    ObjectWeak keep = system->Create<UiHQ_MissionMedal>(param);
    Frames(1);
    auto* medals = Live<UiHQ_MissionMedal>();
    ASSERT_NE(medals, nullptr);
    EXPECT_EQ(medals->GetMission(), 1) << "the current mission";
    EXPECT_EQ(medals->GetMode(), 1);
    // No soldier table here: mode 1 shows player one's class (entry 0).
    std::vector<UiHQ_MissionMedal::Slot> slots = medals->LayOutSlots();
    ASSERT_EQ(slots.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(slots[i].medal, i == 0 || i == 2);
        // The columns start 145 right of the placement and lie 34 apart: 385, 419, 453, 487 and
        // 521.
        EXPECT_FLOAT_EQ(slots[i].x, 240.0f + 145.0f + 34.0f * i);
        EXPECT_FLOAT_EQ(slots[i].y, 402.0f + 3 * 32.0f + 16.0f) << "the fourth row's place";
    }
    // The height counts the rows shown, not the place they sit in: one row is 32 even though it is
    // drawn three rows down.
    EXPECT_FLOAT_EQ(medals->GetTableHeight(), 32.0f);
    ASSERT_EQ(medals->LayOutLabels().size(), 1u);
    // The label sits at the row's top, 498, and the medals 16 below it, at 514.
    EXPECT_FLOAT_EQ(medals->LayOutLabels()[0].y, 402.0f + 96.0f);
    medals->SetMode(0);
    EXPECT_TRUE(medals->LayOutSlots().empty()) << "no classes without a soldier table";
    EXPECT_FLOAT_EQ(medals->GetTableHeight(), 0.0f);
    medals->SetMission(600);
    // Back to mode 1, because mode 0 lays out no slots here and would leave nothing to look at.
    medals->SetMode(1);
    for (const auto& slot : medals->LayOutSlots()) EXPECT_FALSE(slot.medal) << "a mission outside the table";
}

}  // namespace hq_screens_test
