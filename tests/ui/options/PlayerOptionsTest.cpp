// The player options panels without a device (their models absent): the
// percent step and its text, the value kinds' steps, sounds and arrows, the
// rows each panel shows for each player, the reset behind its question (and
// no answer reaching a panel that has gone), the command rows that open
// screens by name or through the chat opener, the hand-over of the first
// player on keyboard and mouse, the bindings refreshed once when a panel
// goes, and a value changed on one player's panel showing on the other's.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "OptionScreenRig.h"
#include "flow/gamedata/GameDataMgr.h"
#include "framework/input/ControllerManager.h"
#include "framework/input/InputSettings.h"
#include "script/mission/MissionNatives.h"
#include "ui/framework/UiCursor_Model.h"
#include "ui/framework/UiFrame_HeaderModel.h"
#include "ui/framework/dialogs/UiCommonDialog_Message.h"
#include "ui/options/player/PlayerOptionScreens.h"
#include "ui/options/player/UiHQ_Option.h"
#include "ui/options/player/UiHQ_OptionForKeyboard.h"

namespace player_options_test {

using xgs::ui::ObjectWeak;

// The tests judge sound by trace text alone: a cursor-move sound counts as played when a captured
// line holds this fragment.
constexpr const char* kMoveSe = "ui::PlayMenuSe(カーソル移動)";

// How many trace lines hold the fragment.
int CountLines(const testsupport::TraceCapture& trace, const std::string& fragment) {
    int n = 0;
    // A line counts once however often it holds the fragment, so the result is a number of lines,
    // not of occurrences.
    for (const std::string& line : trace.Lines())
        if (line.find(fragment) != std::string::npos) ++n;
    return n;
}

// Repeated adding of 0.01 to a float would drift, so fifty steps from 0.5 could miss 0 or 1 by a
// little. The ends are compared exactly, which holds only if each step lands on a hundredth.
TEST(OptionPercentTest, StepsOfOneHundredthLandExactlyOnTheEndsAndStopThere) {
    testsupport::TraceCapture trace;
    float down = 0.5f, up = 0.5f;
    for (int i = 0; i < 50; ++i) {
        down = StepOptionPercent(down, false);
        up = StepOptionPercent(up, true);
    }
    EXPECT_EQ(down, 0.0f);
    EXPECT_EQ(up, 1.0f);
    EXPECT_EQ(OptionPercentText(down), u"0");
    EXPECT_EQ(OptionPercentText(up), u"100");
    // Fifty steps down and fifty up each change the value, the last ones included, so each plays
    // one sound: 50 + 50 = 100.
    EXPECT_EQ(CountLines(trace, kMoveSe), 100);

    // Without this the hundred sounds above would still be in the capture and the check for
    // silence would fail.
    trace.Clear();
    EXPECT_EQ(StepOptionPercent(1.0f, true), 1.0f);
    EXPECT_EQ(StepOptionPercent(0.0f, false), 0.0f);
    EXPECT_FALSE(trace.Contains(kMoveSe)) << "a step past an end plays nothing";
    EXPECT_EQ(StepOptionPercent(0.5f, true), 0.51f);
    EXPECT_TRUE(trace.Contains(kMoveSe));
    // Values off the hundredths (a stored file) land on the grid, never
    // past an end.
    EXPECT_EQ(StepOptionPercent(0.998f, true), 1.0f);
    // The nearest hundredth to 0.004 is already 0, and the step down from there must not give
    // -0.01.
    EXPECT_EQ(StepOptionPercent(0.004f, false), 0.0f);
    // The result is 0.34 and not 0.343: the value goes to its hundredth, 0.33, and one hundredth
    // is added.
    EXPECT_FLOAT_EQ(StepOptionPercent(0.333f, true), 0.34f);

    struct Case {
        float value;
        const char16_t* text;
    };
    // The edge cases of the text: 0.125 shows 12, not 13, and 0.994 does not reach 100. The float
    // 0.51f lies slightly below 0.51, so cutting its exact product with 100 would give 50, yet 51
    // must show. Values outside 0 to 1 show the nearer end, and NaN, for which every ordered
    // comparison is false, shows 0.
    const Case kTexts[] = {{0.125f, u"12"}, {0.5f, u"50"}, {0.51f, u"51"}, {0.994f, u"99"},
                           {1.0f, u"100"}, {3.0f, u"100"}, {-0.5f, u"0"},  {std::nanf(""), u"0"}};
    for (const Case& c : kTexts) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(OptionPercentText(c.value), c.text);
    }
}

// Entries and items are counted apart. Setting the text of index 5 when only index 0 has a button
// makes an entry that can be read back, but it is not decidable and the item count stays 1.
TEST(OptionCursorTest, RelabellingAnIndexWithoutAButtonAddsAnEntryButNoItem) {
    UiCursor_Model cursor;
    ui::CursorBase::ItemDesc item;
    cursor.AddButton(item, u"First", true, false);
    cursor.SetButtonText(0, u"Renamed");
    cursor.SetButtonText(5, u"Later");
    EXPECT_EQ(cursor.GetButton(0).label, u"Renamed");
    EXPECT_EQ(cursor.GetButton(5).label, u"Later");
    EXPECT_FALSE(cursor.GetButton(5).decidable);
    EXPECT_EQ(cursor.ItemCount(), 1u);
    // An empty text replaces the earlier label; it does not leave "Later" standing.
    cursor.SetButtonText(5, u"");
    EXPECT_EQ(cursor.GetButton(5).label, u"");
}

// Opens panels in a system without a device and drives them by frames of input. Game data,
// controllers and text table are made anew for each test, while the live mouse sensitivity, the
// scheme and the chat opener are global and have to be put back by hand.
class PlayerOptionsTest : public optionrig::OptionScreenTest {
protected:
    // The base rig comes first, because SetUpOptions registers its text table with the resource
    // manager. TearDown undoes the two in reverse order.
    void SetUp() override {
        dialogrig::DialogTest::SetUp();
        SetUpOptions(kOptionTexts, u"app:/etc/OptionsTest.txt_tpo", 1);
        // This live value is a global apart from the game data, so a test that changes it would
        // pass it on to the next one. It is set both here and in TearDown.
        xgs::controller::MouseSensitivity = 0.5f;
        GetMissionGlobals().uiExitCode = -1;
    }
    void TearDown() override {
        // A test may have installed an opener that captures its own locals by reference. They are
        // gone once the test body ends, so the opener is taken out before anything else runs.
        SetChatShortcutOpener({});
        xgs::controller::MouseSensitivity = 0.5f;
        TearDownOptions();
        dialogrig::DialogTest::TearDown();
    }
    // Finds the first live object of type T that has not closed, or null. Closed objects can still
    // be in the live list and are passed over. A player of -1 accepts any panel; with two panels
    // of one type open, the player number is what tells them apart.
    template <typename T>
    T* Live(int32_t player = -1) const {
        for (const xgs::ui::ObjectHandle& object : system->LiveObjects()) {
            auto* typed = dynamic_cast<T*>(object.Get());
            if (!typed || typed->IsClosed()) continue;
            // The player test is compiled for option panels only, so T can also be a class without
            // GetPlayer.
            if constexpr (std::is_base_of_v<UiHQ_OptionPanel, T>) {
                if (player >= 0 && typed->GetPlayer() != player) continue;
            }
            return typed;
        }
        return nullptr;
    }
    // Uses the same test as Live, so an object that has closed but is still listed is not counted.
    template <typename T>
    int Count() const {
        int n = 0;
        for (const xgs::ui::ObjectHandle& object : system->LiveObjects())
            if (auto* typed = dynamic_cast<T*>(object.Get()); typed && !typed->IsClosed()) ++n;
        return n;
    }
    // Creates a panel, runs three frames and looks it up again by type and player. The result is
    // null if the panel closed itself meanwhile, as the pad panel does for a first player on
    // keyboard and mouse, so callers check it before use.
    template <typename T = UiHQ_Option>
    T* Open(int32_t player = 0, bool header = true) {
        typename T::InitParam param;
        param.player = player;
        param.header = header;
        m_panels.push_back(system->Create<T>(param));
        Frames(3);
        return Live<T>(player);
    }
    // A press of one command: one frame with it, then frames without.
    void Press(uint32_t bits, int after = 2) {
        Frame(bits);
        Frames(after);
    }
    // One frame with words of player 0's and player 1's own pads.
    void PlayerFrame(int32_t player, uint32_t pressed) {
        // Player 0 reads device set 0 and player 1 set 1, so a press can reach one panel without
        // the other. Frame's input is not split this way.
        input.playerSets[0] = 0;
        input.playerSets[1] = 1;
        for (int32_t p = 0; p < 2; ++p) {
            xgs::UiInput::DeviceSet& set = input.sets[p];
            // The command goes into both the pressed and the repeat word, so it works for a reader
            // of either; the other player's words are zeroed.
            set.words[xgs::UiInput::kPressed] = p == player ? pressed : 0;
            set.words[xgs::UiInput::kRepeat] = p == player ? pressed : 0;
        }
        system->Update(&input, kFrame);
        // Emptied after the update, so the press does not last into a later frame that uses the
        // same input object.
        for (xgs::UiInput::DeviceSet& set : input.sets) set = xgs::UiInput::DeviceSet();
    }
    // Moves the panel's cursor to the row with up or down presses.
    void ToRow(UiHQ_OptionPanel& panel, int32_t row) {
        // The bound ends the loop when a row can't be reached, for example a hidden one. Twenty
        // presses are enough: from row 0 to row 15 takes fifteen.
        for (int i = 0; i < 20 && panel.GetCurrentRow() != row; ++i)
            Press(panel.GetCurrentRow() < row ? xgs::kUiDown : xgs::kUiUp, 0);
        // A fatal assertion in a helper leaves only the helper, so the test goes on from the wrong
        // row after this failure.
        ASSERT_EQ(panel.GetCurrentRow(), row);
    }

    // The texts the checks compare with. A changed text here has to be changed in the expectations
    // too, such as "Music" for row 1 or "Player 2: " at the start of the second panel's title.
    static inline const std::vector<std::pair<std::u16string, std::u16string>> kOptionTexts = {
        {u"Option_BGM", u"Music"},           {u"Option_ON", u"On"},
        {u"Option_OFF", u"Off"},             {u"Option_UiSizeDefault", u"Large"},
        {u"Option_UiSizeMedium", u"Medium"}, {u"Option_UiSizeSmall", u"Small"},
        {u"VexMenu_Option", u"Options"},     {u"OptionPlayer_ConfirmDefault", u"Restore the defaults?"},
        {u"PlayerPanel_1P", u"Player 1: "},  {u"PlayerPanel_2P", u"Player 2: "},
        {u"Option_TitleBar", u"Options"},    {u"Sys_Control_Description", u"pad help"},
        {u"Sys_Control_KeyboardDescription", u"keyboard help"},
    };
    // What Create returned for each panel. Tests that expect a panel to go clear this first, so
    // that the fixture keeps no reference to it.
    std::vector<ObjectWeak> m_panels;
};

TEST_F(PlayerOptionsTest, PercentRowsStepAndShowTheirNumberAndArrows) {
    UiHQ_Option* panel = Open();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->IsBuilt());
    EXPECT_EQ(panel->GetRow(1).first, u"Music");
    EXPECT_EQ(panel->GetRow(1).second, u"50");
    // Row 0 shows the sound effect volume and row 1 the music. The cursor starts on row 0, so the
    // press of right below acts on this value without a ToRow.
    Data().Volumes().se = 1.0f;
    Frames(1);
    EXPECT_EQ(panel->GetRow(0).value, kArrowLeft) << "at 1 only the left arrow";
    {
        testsupport::TraceCapture trace;
        Press(xgs::kUiRight);
        EXPECT_EQ(Data().Volumes().se, 1.0f);
        EXPECT_FALSE(trace.Contains(kMoveSe));
        EXPECT_EQ(panel->GetRow(0).second, u"100");
    }
    // The value is written straight into the game data, so one frame has to pass before the row's
    // arrows follow it.
    Data().Volumes().se = 0.0f;
    Frames(1);
    EXPECT_EQ(panel->GetRow(0).value, kArrowRight) << "at 0 only the right arrow";
    ToRow(*panel, 1);
    Press(xgs::kUiRight);
    EXPECT_FLOAT_EQ(Data().Volumes().bgm, 0.51f);
    EXPECT_EQ(panel->GetRow(1).second, u"51");
    // Away from both ends a step is possible either way, so both arrows show.
    EXPECT_EQ(panel->GetRow(1).value, kArrowLeft | kArrowRight);
}

// The rows' texts are made again only when what they show changed, and
// then by the next frame: a value set in the game data from elsewhere, a
// text table that came (a language's, an add-on's) or went.
TEST_F(PlayerOptionsTest, TextsFollowTheirValuesTablesAndSchemeByTheNextFrame) {
    UiHQ_Option* panel = Open();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetRow(1).second, u"50");
    Data().Volumes().bgm = 0.25f;
    Frames(1);
    EXPECT_EQ(panel->GetRow(1).second, u"25");
    EXPECT_EQ(panel->GetRow(1).value, kArrowLeft | kArrowRight);

    datakit::TpoWriter writer;
    writer.Add(u"Option_BGM", datakit::TpoNode::String(u"Soundtrack"));
    std::vector<uint8_t> table = writer.Write(datakit::Endian::Big);
    tpk::res::ResourceManager& resources = *tpk::res::ResourceManager::GetInstance();
    const tpk::fs::PathKey name(u"app:/etc/OptionsOverride.txt_tpo");
    // Both tables now hold Option_BGM and the one registered later wins. Taking it out brings the
    // rig's "Music" back, so the row must look its text up again both times.
    ASSERT_TRUE(resources.RegisterTextTable(name, table.data(), table.size()));
    Frames(1);
    EXPECT_EQ(panel->GetRow(1).first, u"Soundtrack");
    ASSERT_TRUE(resources.UnregisterTextTable(name));
    Frames(1);
    EXPECT_EQ(panel->GetRow(1).first, u"Music");
}

TEST_F(PlayerOptionsTest, SwitchesDirectionsAndTheSizeStepByTheirRules) {
    UiHQ_Option* panel = Open();
    ASSERT_NE(panel, nullptr);
    // A reference into the live game data, not a copy: the lambdas below read the field as it
    // stands after each press.
    const PlayerOptions& mine = Data().Options().players[0];
    // One press on one row and what must hold after it. An empty text means that the row's text is
    // not checked.
    struct Step {
        const char* name;
        int32_t row;
        uint32_t side;
        int32_t expect;  // the field afterwards
        bool sound;
        uint64_t arrows;
        const char16_t* text;
    };
    const auto shake = [&] { return int32_t(mine.shake); };
    const auto size = [&] { return mine.uiSize; };
    const auto viewUD = [&] { return mine.viewReverseY; };
    struct Row {
        std::function<int32_t()> field;
        std::vector<Step> steps;
    };
    // The steps of a row run in order, each from the value the one before left. A switch is on at
    // its left and off at its right, and an arrow shows only on a side that would change
    // something. The size counts up to the left: from 0 (Large), left gives 1 (Medium), then 2
    // (Small), and right comes back.
    const Row kRows[] = {
        {shake,
         {{"shake on, left: stays on", 3, xgs::kUiLeft, 1, false, kArrowRight, u"On"},
          {"shake on, right: off", 3, xgs::kUiRight, 0, true, kArrowLeft, u"Off"},
          {"shake off, right: stays", 3, xgs::kUiRight, 0, false, kArrowLeft, u"Off"},
          {"shake off, left: on", 3, xgs::kUiLeft, 1, true, kArrowRight, u"On"}}},
        {viewUD,
         {{"normal, left: stays", 5, xgs::kUiLeft, 0, false, kArrowRight, u""},
          {"normal, right: reverse", 5, xgs::kUiRight, 1, true, kArrowLeft, u""}}},
        {size,
         {{"default, right: nothing", 11, xgs::kUiRight, 0, false, kArrowLeft, u"Large"},
          {"default, left: medium", 11, xgs::kUiLeft, 1, true, kArrowLeft | kArrowRight, u"Medium"},
          {"medium, left: small", 11, xgs::kUiLeft, 2, true, kArrowRight, u"Small"},
          {"small, left: nothing", 11, xgs::kUiLeft, 2, false, kArrowRight, u"Small"},
          {"small, right: medium", 11, xgs::kUiRight, 1, true, kArrowLeft | kArrowRight, u"Medium"}}},
    };
    for (const Row& row : kRows) {
        for (const Step& s : row.steps) {
            SCOPED_TRACE(s.name);
            ToRow(*panel, s.row);
            // The capture starts only after the cursor has reached the row, so that sounds on the
            // way there are not taken for the step's own.
            testsupport::TraceCapture trace;
            Press(s.side);
            EXPECT_EQ(row.field(), s.expect);
            EXPECT_EQ(trace.Contains(kMoveSe), s.sound);
            EXPECT_EQ(panel->GetRow(s.row).value, s.arrows);
            if (*s.text) EXPECT_EQ(panel->GetRow(s.row).second, s.text);
        }
    }
}

TEST_F(PlayerOptionsTest, TheSecondPlayerHasNoChatRowAndItsCursorStopsAtItsLastRow) {
    Data().SetLocalPlayerCount(2);
    UiHQ_Option* first = Open(0);
    UiHQ_Option* second = Open(1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(first->IsRowVisible(15));
    EXPECT_FALSE(second->IsRowVisible(15));
    // The chat row is the last one, row 15. Hiding it leaves the second player items 0 to 14, so
    // no other row's number shifts.
    EXPECT_EQ(first->GetCursor().ItemCount(), 16u);
    EXPECT_EQ(second->GetCursor().ItemCount(), 15u);
    EXPECT_EQ(second->GetInputGroup(), 1);
    EXPECT_EQ(second->GetOffsetX(), 400.0f);
    EXPECT_EQ(first->GetOffsetX(), -400.0f);
    EXPECT_EQ(second->GetTitle(), u"Player 2: Options");
    EXPECT_EQ(second->GetTop(), 28.0f);
    // More presses than there are rows: a cursor that wrapped round would not be on row 14 after
    // twenty, so this shows that it stops. The presses upward do the same for row 0.
    for (int i = 0; i < 20; ++i) PlayerFrame(1, xgs::kUiDown);
    EXPECT_EQ(second->GetCurrentRow(), 14);
    EXPECT_EQ(first->GetCurrentRow(), 0) << "player 1's pad moves player 1's panel alone";
    for (int i = 0; i < 20; ++i) PlayerFrame(1, xgs::kUiUp);
    EXPECT_EQ(second->GetCurrentRow(), 0);
    // Music changed on the second panel shows on the first by the next frame
    // (the older panel updates first).
    PlayerFrame(1, xgs::kUiDown);
    PlayerFrame(1, xgs::kUiRight);
    EXPECT_EQ(second->GetRow(1).second, u"51");
    PlayerFrame(1, 0);
    EXPECT_EQ(first->GetRow(1).second, u"51");
}

TEST_F(PlayerOptionsTest, TheResetAsksFirstAndResetsTheSharedValuesAndOnlyItsOwnPlayer) {
    Data().SetLocalPlayerCount(2);
    UiHQ_Option* first = Open(0);
    UiHQ_Option* second = Open(1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    GameDataMgr& data = Data();
    // Gives each value a setting other than its default, so that a reset and a missing reset can't
    // look alike. The mouse sensitivity is set in both the game data and the live global, since
    // the reset has to restore both.
    const auto scramble = [&] {
        data.Volumes() = {0.1f, 0.2f, 0.3f};
        data.Settings().mouseSensitivity = 0.9f;
        xgs::controller::MouseSensitivity = 0.9f;
        data.Options().demoSkip = 1;
        data.Options().displayIdTags = 1;
        for (PlayerOptions& p : data.Options().players) {
            p.uiSize = 2;
            p.vibration = 0;
            p.rotationSpeed = 0.9f;
            p.rotationSmoothing = 0.7f;
            p.bindings[3] = 42;
        }
    };
    scramble();
    // The cursor starts on row 0, so twelve presses bring it to row 12, the reset row.
    for (int i = 0; i < 12; ++i) PlayerFrame(1, xgs::kUiDown);
    ASSERT_EQ(second->GetCurrentRow(), 12);

    struct Case {
        const char* name;
        int32_t answer;  // 0: cancel
        bool resets;
    };
    // The order matters, because the values are scrambled only once: cancel and No must leave them
    // as they are for the next case, and Yes, which overwrites them, comes last.
    const Case kCases[] = {{"cancel", 0, false}, {"No", 2, false}, {"Yes", 1, true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        PlayerFrame(1, xgs::kUiDecide);
        // An empty frame after the decide, before the question is looked up.
        PlayerFrame(1, 0);
        auto question = xgs::ui::LockAs<UiCommonDialog_Message>(second->GetQuestion());
        ASSERT_TRUE(question);
        EXPECT_EQ(question->GetMessage(), u"Restore the defaults?");
        // The cursor begins on index 1, No, so a second decide pressed too quickly would restore
        // nothing.
        EXPECT_EQ(question->GetCursor().GetIndex(), 1) << "No first";
        if (c.answer == 0) question->Cancel();
        if (c.answer == 2) question->AnswerNo();
        if (c.answer == 1) question->AnswerYes();
        // Drops the test's own hold on the question before the frames in which the answer is
        // handled and the question goes.
        question = {};
        for (int i = 0; i < 10; ++i) PlayerFrame(1, 0);
        EXPECT_EQ(data.Volumes().bgm, c.resets ? 0.5f : 0.1f);
        EXPECT_EQ(data.Volumes().se, c.resets ? 0.5f : 0.2f);
        // The defaults differ: voice returns to 1, music and effects to 0.5.
        EXPECT_EQ(data.Volumes().voice, c.resets ? 1.0f : 0.3f);
        EXPECT_EQ(data.Settings().mouseSensitivity, c.resets ? 0.5f : 0.9f);
        EXPECT_EQ(xgs::controller::MouseSensitivity, c.resets ? 0.5f : 0.9f);
        EXPECT_EQ(data.Options().demoSkip, c.resets ? 0 : 1);
        EXPECT_EQ(data.Options().displayIdTags, c.resets ? 0 : 1);
        const PlayerOptions& mine = data.Options().players[1];
        EXPECT_EQ(mine.uiSize, c.resets ? 0 : 2);
        EXPECT_EQ(mine.vibration, c.resets ? 1 : 0);
        EXPECT_EQ(mine.rotationSpeed, c.resets ? 0.5f : 0.9f);
        EXPECT_EQ(mine.rotationSmoothing, c.resets ? 0.0f : 0.7f);
        EXPECT_EQ(mine.bindings[3], 42) << "the key bindings stay";
        const PlayerOptions& other = data.Options().players[0];
        EXPECT_EQ(other.uiSize, 2) << "the other player's own options stay";
        EXPECT_EQ(other.rotationSpeed, 0.9f);
        EXPECT_EQ(second->GetCurrentRow(), 12) << "the row stays";
    }
    // The volumes are shared, so a reset asked for on the second panel must also change the text
    // on the first.
    EXPECT_EQ(second->GetRow(1).second, u"50");
    EXPECT_EQ(first->GetRow(1).second, u"50");
}

TEST_F(PlayerOptionsTest, DecideAndCancelTogetherOnTheResetRowOpenTheQuestionAndKeepThePanel) {
    UiHQ_Option* panel = Open();
    ASSERT_NE(panel, nullptr);
    ToRow(*panel, 12);
    Data().Volumes().bgm = 0.2f;
    // Both commands arrive in the same frame. If the cancel were handled too, the panel would
    // close under its own question, so the decide has to win.
    Press(xgs::kUiDecide | xgs::kUiCancel, 10);
    ASSERT_EQ(Live<UiHQ_Option>(), panel) << "the cancel was dropped";
    // Ten frames later the panel's transition has still not turned towards closing.
    EXPECT_EQ(panel->GetTransition()->state, ui::TransitionBase::kOpening);
    auto question = xgs::ui::LockAs<UiCommonDialog_Message>(panel->GetQuestion());
    ASSERT_TRUE(question);

    // The panel closed while the question waits: a Yes then reaches nothing.
    ObjectWeak closing = panel->GetWeakSelf();
    ui::CloseAndRelease(closing);
    m_panels.clear();
    // Enough frames for the closing panel to go, while the test's hold keeps the question to be
    // answered afterwards.
    Frames(12);
    EXPECT_EQ(Live<UiHQ_Option>(), nullptr);
    EXPECT_FALSE(question->IsAnswered());
    question->AnswerYes();
    question = {};
    Frames(10);
    // A reset would have put the music back to 0.5, so 0.2 shows that the late Yes did nothing.
    EXPECT_EQ(Data().Volumes().bgm, 0.2f);
}

TEST_F(PlayerOptionsTest, CommandRowsOpenTheirScreensByNameOrThroughTheChatOpener) {
    UiHQ_Option* panel = Open();
    ASSERT_NE(panel, nullptr);
    struct Case {
        int32_t row;
        const char* traced;
    };
    // No screen is registered under these names here, so the request fails and its trace line
    // tells which name the row asked for. Row 15 goes through the opener instead, and with none
    // set it traces that.
    const Case kCases[] = {
        {13, "CreateObject( unknown name : ui_option_keyconfig)"},
        {14, "CreateObject( unknown name : ui_option_dorozo_keyconfig)"},
        {15, "OpenChatShortCutCustomize( player 0 : no chat shortcut screen )"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.row);
        ToRow(*panel, c.row);
        testsupport::TraceCapture trace;
        Press(xgs::kUiDecide);
        EXPECT_TRUE(trace.Contains(c.traced));
        EXPECT_TRUE(trace.Contains("ui::PlayMenuSe(決定)"));
        EXPECT_EQ(Live<UiHQ_Option>(), panel);
    }
    std::vector<ChatShortcutRequest> asked;
    // With an opener set, the request itself can be checked. The returned handle is empty, so no
    // screen opens over the panel.
    SetChatShortcutOpener([&](const ChatShortcutRequest& request) {
        asked.push_back(request);
        return ObjectWeak();
    });
    // The cursor is still on row 15, where the loop's last case left it.
    Press(xgs::kUiDecide);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].player, 0);
    EXPECT_EQ(asked[0].count, 12);
    EXPECT_EQ(asked[0].position[0], -600.0f);

    // A value row: decide does nothing.
    ToRow(*panel, 2);
    testsupport::TraceCapture trace;
    Press(xgs::kUiDecide);
    EXPECT_FALSE(trace.Contains("PlayMenuSe(決定)"));
    EXPECT_FALSE(xgs::ui::LockAs<UiCommonDialog_Message>(panel->GetQuestion()));
}

TEST_F(PlayerOptionsTest, TheKeyboardPanelStepsTheMouseSensitivityAndItsLiveValueInOneFrame) {
    auto* panel = Open<UiHQ_OptionForKeyboard>(0, false);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetTextScale(), 0.65f);
    EXPECT_FALSE(panel->GetHeader().Lock()) << "no menu bars without the flag";
    ToRow(*panel, 3);
    // A single Frame and not Press: the text, the stored value and the live value must all have
    // changed within this one frame, without a later frame to catch up.
    Frame(xgs::kUiRight);
    EXPECT_EQ(panel->GetRow(3).second, u"51");
    EXPECT_FLOAT_EQ(Data().Settings().mouseSensitivity, 0.51f);
    EXPECT_FLOAT_EQ(xgs::controller::MouseSensitivity, 0.51f) << "the live value that frame";
    // Both copies are set to the end, so that neither still holds 0.51 when the step past it is
    // tried.
    Data().Settings().mouseSensitivity = 1.0f;
    xgs::controller::MouseSensitivity = 1.0f;
    {
        testsupport::TraceCapture trace;
        Press(xgs::kUiRight);
        EXPECT_EQ(Data().Settings().mouseSensitivity, 1.0f);
        EXPECT_FALSE(trace.Contains(kMoveSe));
    }
    ToRow(*panel, 6);
    EXPECT_EQ(panel->GetRow(6).second, u"0") << "rotation smoothing";
    // The smoothing starts at 0, so only a step up is possible.
    EXPECT_EQ(panel->GetRow(6).value, kArrowRight);
    // The size row: decide does nothing; Restore defaults asks, No first.
    ToRow(*panel, 12);
    Press(xgs::kUiDecide);
    EXPECT_FALSE(xgs::ui::LockAs<UiCommonDialog_Message>(panel->GetQuestion()));
    // On this panel the reset is row 13, one further down than on the pad panel, where it is row
    // 12.
    ToRow(*panel, 13);
    Press(xgs::kUiDecide);
    auto question = xgs::ui::LockAs<UiCommonDialog_Message>(panel->GetQuestion());
    ASSERT_TRUE(question);
    EXPECT_EQ(question->GetCursor().GetIndex(), 1);
    question->AnswerYes();
    question = {};
    Frames(10);
    // The reset reaches the live value as well as the stored one shown by the row.
    EXPECT_EQ(xgs::controller::MouseSensitivity, 0.5f);
    EXPECT_EQ(panel->GetRow(3).second, u"50");
    // Its key row opens the keyboard key configuration.
    testsupport::TraceCapture trace;
    ToRow(*panel, 14);
    Press(xgs::kUiDecide);
    EXPECT_TRUE(trace.Contains("CreateObject( unknown name : ui_option_keyconfig_keyboard)"));
}

TEST_F(PlayerOptionsTest, TheFirstPlayerOnKeyboardAndMouseGetsTheKeyboardPanelAndBindingsRefreshOnce) {
    struct Case {
        const char* name;
        bool header;
    };
    for (const Case& c : {Case{"from the headquarters", true}, Case{"from a pause menu", false}}) {
        SCOPED_TRACE(c.name);
        // Scheme 0 is keyboard and mouse. Set in each round, it stays until TearDown puts the old
        // scheme back.
        xgs::controller::UsePadScheme = 0;
        testsupport::TraceCapture trace;
        UiHQ_Option::InitParam param;
        param.player = 0;
        param.header = c.header;
        // The pad panel is asked for, but under this scheme the keyboard panel takes its place.
        // The header flag must be handed on, which is why both of its values are tried.
        m_panels.push_back(system->Create<UiHQ_Option>(param));
        Frames(3);
        EXPECT_EQ(Count<UiHQ_Option>(), 0) << "the pad panel closed in its constructor";
        EXPECT_EQ(Count<UiHQ_OptionForKeyboard>(), 1);
        UiHQ_OptionForKeyboard* keyboard = Live<UiHQ_OptionForKeyboard>();
        ASSERT_NE(keyboard, nullptr);
        EXPECT_EQ(keyboard->HasHeaderFlag(), c.header);
        auto footer = xgs::ui::LockAs<UiFrame_MenuFooter>(keyboard->GetFooter());
        // The footer exists exactly when the flag was set, so the pause menu's panel must have
        // none.
        EXPECT_EQ(static_cast<bool>(footer), c.header);
        if (footer) EXPECT_EQ(footer->GetDescription(), u"keyboard help");
        footer = {};
        m_panels.clear();
        Frames(2);
        // The pad panel that gave way must not refresh the bindings as it goes; only the keyboard
        // panel's end may do so, or the count below would be 2.
        EXPECT_EQ(CountLines(trace, "bindings refreshed"), 0);

        // A changed binding reaches the controllers when the panel goes.
        Press(xgs::kUiCancel, 20);
        EXPECT_EQ(Count<UiHQ_OptionForKeyboard>(), 0);
        EXPECT_EQ(Count<UiFrame_MenuHeader>(), 0) << "the bars closed with the panel";
        // Run before the refresh is counted, because Count above only shows that the panel has
        // closed, not that the object has gone.
        system->Flush();
        EXPECT_EQ(CountLines(trace, "bindings refreshed"), 1);
        EXPECT_TRUE(trace.Contains("ui::PlayMenuSe(キャンセル)"));
    }
}

TEST_F(PlayerOptionsTest, APanelWithItsBarsShowsTheirTextsAndCoversItsPlayer) {
    UiHQ_Option* panel = nullptr;
    // Opens through the function that other screens can call, not through the fixture's Open, so
    // its choice of panel is tested too: with the pad scheme it must be the pad panel.
    m_panels.push_back(OpenPlayerOptions(0, true));
    Frames(3);
    panel = Live<UiHQ_Option>();
    ASSERT_NE(panel, nullptr);
    auto header = xgs::ui::LockAs<UiFrame_MenuHeader>(panel->GetHeader());
    ASSERT_TRUE(header);
    EXPECT_EQ(header->GetTitle(), u"Options");
    auto footer = xgs::ui::LockAs<UiFrame_MenuFooter>(panel->GetFooter());
    ASSERT_TRUE(footer);
    EXPECT_EQ(footer->GetDescription(), u"pad help");
    // Tests a single bit of the flags, so other flags may be set beside it.
    EXPECT_TRUE(panel->GetFlags() & xgs::ui::Object::kCovers);
    EXPECT_EQ(panel->GetInputGroup(), 0);
    // With two local players the title names the player, as in "Player 2: Options"; alone it is
    // empty.
    EXPECT_EQ(panel->GetTitle(), u"") << "one player: no title";
    EXPECT_EQ(panel->GetRect()->height, 645);
}

}  // namespace player_options_test
