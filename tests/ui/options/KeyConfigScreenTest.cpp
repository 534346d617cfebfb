// The keyboard key configuration and its key capture dialog without a
// device (their models absent), driven by menu words and key presses of the
// first player's set: the base keys' names, the way down the rows and
// buttons, decide on a row opening the dialog (and a cancel of the same
// update kept from closing the screen), the dialog's answers (a reserved
// pair ignored, a key of a class group asked about, a base key refused in a
// class group, a plain key assigned and the dialog closed), the Default
// behind its question with the class keys it unbinds and its notice, and
// the keyboard options panel's key row opening the screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KeyConfigRig.h"
#include "framework/ui/UiScreenFactories.h"
#include "ui/framework/UiFrame_HeaderModel.h"
#include "ui/framework/dialogs/UiCommonDialog_Message.h"
#include "ui/options/keyconfig/UiHQ_KeyConfigDialog.h"
#include "ui/options/keyconfig/UiHQ_OptionKeyConfigForKeyboard.h"
#include "ui/options/player/PlayerOptionScreens.h"
#include "ui/options/player/UiHQ_OptionForKeyboard.h"

namespace key_config_screen_test {

using xgs::ui::ObjectWeak;

constexpr const char* kDecideSe = "ui::PlayMenuSe(決定)";
constexpr const char* kMoveSe = "ui::PlayMenuSe(カーソル移動)";
constexpr int32_t kKeyE = 19, kKeyG = 21, kKeyI = 23, kSpace = 96, kMouseL = 11;

class KeyConfigScreenTest : public keyconfigrig::KeyConfigTest {
protected:
    void SetUp() override { SetUpKeys(kKeyTexts, u"app:/etc/KeyConfigTest.txt_tpo", 0); }
    UiHQ_OptionKeyConfigForKeyboard* Open(bool header = true) {
        return KeyConfigTest::Open<UiHQ_OptionKeyConfigForKeyboard>(header);
    }
    // The dialog for a row's action, opened by decide on the row.
    UiHQ_KeyConfigDialog* OpenDialog(UiHQ_KeyConfigScreen& screen, int64_t id) {
        ToItem(screen, id);
        Press(xgs::kUiDecide);
        return Live<UiHQ_KeyConfigDialog>();
    }

    static inline const std::vector<std::pair<std::u16string, std::u16string>> kKeyTexts = {
        {u"OptionPlayer_KeyW", u"W"},
        {u"OptionPlayer_KeyS", u"S"},
        {u"OptionPlayer_KeyA", u"A"},
        {u"OptionPlayer_KeyD", u"D"},
        {u"OptionPlayer_KeyE", u"E"},
        {u"OptionPlayer_KeyQ", u"Q"},
        {u"OptionPlayer_KeyT", u"T"},
        {u"OptionPlayer_KeyI", u"I"},
        {u"OptionPlayer_KeyControlL", u"Left Ctrl"},
        {u"OptionPlayer_Key1", u"1"},
        {u"OptionPlayer_Key2", u"2"},
        {u"OptionPlayer_Key3", u"3"},
        {u"OptionPlayer_NoAssign", u"(none)"},
        {u"OptionPlayer_KeyboardBaseUp", u"Move forward"},
        {u"OptionPlayer_KeyboardBaseChat", u"Chat"},
        {u"OptionPlayer_KeyAlreadyChosen", u"That key is in use. Take it?"},
        {u"OptionPlayer_KeyCantChange", u"That key belongs to the base keys."},
        {u"OptionPlayer_ConfirmDefault", u"Restore the defaults?"},
        {u"OptionPlayer_ForceResetKey", u"Some class keys were unbound."},
        {u"VexMenu_Option", u"Options"},
        {u"Sys_Control_KeyboardDescription", u"keyboard help"},
    };
};

TEST_F(KeyConfigScreenTest, RowsNameTheBaseKeysAndTheCursorWalksRowsThenButtonsWithoutWrapping) {
    UiHQ_OptionKeyConfigForKeyboard* screen = Open();
    ASSERT_NE(screen, nullptr);
    const char16_t* const kKeys[] = {u"W", u"S", u"A", u"D", u"E", u"Q", u"T", u"Left Ctrl", u"1", u"2", u"3"};
    ASSERT_EQ(screen->RowCount(), 11);
    for (int32_t row = 0; row < 11; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(screen->GetRow(row).second, kKeys[row]);
    }
    EXPECT_EQ(screen->GetRow(0).first, u"Move forward");
    EXPECT_EQ(screen->GetRow(6).first, u"Chat");
    EXPECT_TRUE(screen->GetHeader().Lock()) << "its menu bars";
    EXPECT_EQ(screen->GetSelectedId(), 29);
    {
        testsupport::TraceCapture trace;
        Press(xgs::kUiUp);
        EXPECT_EQ(screen->GetSelectedId(), 29);
        EXPECT_FALSE(trace.Contains(kMoveSe)) << "no move above the first row";
    }
    const int64_t kOrder[] = {30, 31, 32, 33, 34, 36, 35, 37, 38, 39, -2, -3, -4, -5, -6};
    for (int64_t id : kOrder) {
        testsupport::TraceCapture trace;
        Press(xgs::kUiDown, 0);
        EXPECT_EQ(screen->GetSelectedId(), id);
        EXPECT_TRUE(trace.Contains(kMoveSe));
    }
    testsupport::TraceCapture trace;
    Press(xgs::kUiDown);
    EXPECT_EQ(screen->GetSelectedId(), -6);
    EXPECT_FALSE(trace.Contains(kMoveSe));
    // A child screen not registered with this rig's core: traced, the screen stays.
    for (int i = 0; i < 2; ++i) Press(xgs::kUiUp, 0);
    ASSERT_EQ(screen->GetSelectedId(), -4);
    trace.Clear();
    Press(xgs::kUiDecide | xgs::kUiCancel);
    EXPECT_TRUE(trace.Contains("CreateObject( unknown name : ui_option_dorozo_keyconfig_keyboard)"));
    EXPECT_EQ(Live<UiHQ_OptionKeyConfigForKeyboard>(), screen);
    // Cancel on a button closes the screen and its bars.
    Press(xgs::kUiCancel, 20);
    EXPECT_EQ(Live<UiHQ_OptionKeyConfigForKeyboard>(), nullptr);
    EXPECT_EQ(Live<UiFrame_MenuHeader>(), nullptr);
}

TEST_F(KeyConfigScreenTest, DecideOnARowOpensTheDialogAndAPlainKeyIsAssignedAndShownAtOnce) {
    UiHQ_OptionKeyConfigForKeyboard* screen = Open(false);
    ASSERT_NE(screen, nullptr);
    ToItem(*screen, 36);
    // Decide and cancel in one update: the dialog opens, the screen stays.
    Press(xgs::kUiDecide | xgs::kUiCancel);
    UiHQ_KeyConfigDialog* dialog = Live<UiHQ_KeyConfigDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(Live<UiHQ_OptionKeyConfigForKeyboard>(), screen);
    EXPECT_EQ(dialog->GetAction(), 36);
    EXPECT_EQ(dialog->GetGroup(), 3);
    EXPECT_EQ(dialog->GetLabel(), u"Chat");
    EXPECT_EQ(dialog->GetKeyName(), u"T");
    // Menu words do nothing here: no cancel, the screen below reads nothing.
    Press(xgs::kUiCancel | xgs::kUiDown);
    EXPECT_EQ(Live<UiHQ_KeyConfigDialog>(), dialog);
    EXPECT_EQ(screen->GetSelectedId(), 36);
    // Keys never captured leave it waiting.
    for (const char16_t* name : {u"KeyEscape", u"KeyF1", u"KeyTab", u"KeyReturn", u"KeyUp"}) KeyPress(name);
    EXPECT_EQ(Live<UiHQ_KeyConfigDialog>(), dialog);
    EXPECT_EQ(Bound(36), 34);
    testsupport::TraceCapture trace;
    KeyPress(u"KeyI", 0);
    EXPECT_TRUE(trace.Contains(kDecideSe));
    EXPECT_EQ(Bound(36), kKeyI);
    EXPECT_EQ(dialog->GetKeyName(), u"I") << "the new key shows while it closes";
    Frame();
    EXPECT_EQ(screen->GetRow(6).second, u"I") << "and on the screen from its next update";
    Frames(20);
    EXPECT_EQ(Live<UiHQ_KeyConfigDialog>(), nullptr);
    EXPECT_EQ(Live<UiHQ_OptionKeyConfigForKeyboard>(), screen) << "the screen takes the input again";
    Press(xgs::kUiDown);
    EXPECT_EQ(screen->GetSelectedId(), 35);
}

TEST_F(KeyConfigScreenTest, TheDialogIgnoresReservedPairsAsksForClassKeysAndRefusesBaseKeysInClassGroups) {
    UiHQ_OptionKeyConfigForKeyboard* screen = Open(false);
    ASSERT_NE(screen, nullptr);
    // Move forward and the left mouse button: nothing at all.
    UiHQ_KeyConfigDialog* dialog = OpenDialog(*screen, 29);
    ASSERT_NE(dialog, nullptr);
    {
        testsupport::TraceCapture trace;
        KeyPress(u"MouseL");
        EXPECT_EQ(Live<UiHQ_KeyConfigDialog>(), dialog);
        EXPECT_EQ(Bound(29), 37);
        EXPECT_FALSE(trace.Contains(kDecideSe));
        EXPECT_EQ(Live<UiCommonDialog_Message>(), nullptr);
    }
    KeyPress(u"KeyG", 20);
    EXPECT_EQ(Bound(29), kKeyG);
    ASSERT_EQ(Live<UiHQ_KeyConfigDialog>(), nullptr);

    // Spot and a key that Normal action 42 holds: the question; No waits,
    // Yes takes the key from 42 and closes.
    Bound(42) = kKeyI;
    dialog = OpenDialog(*screen, 34);
    ASSERT_NE(dialog, nullptr);
    KeyPress(u"KeyI");
    auto question = xgs::ui::LockAs<UiCommonDialog_Message>(dialog->GetQuestion());
    ASSERT_TRUE(question);
    EXPECT_EQ(question->GetCursor().GetIndex(), 1) << "No first";
    EXPECT_EQ(Bound(34), 31);
    question->AnswerNo();
    question = {};
    Frames(20);
    EXPECT_EQ(Live<UiHQ_KeyConfigDialog>(), dialog) << "No: still waiting";
    EXPECT_EQ(Bound(42), kKeyI);
    KeyPress(u"KeyI");
    question = xgs::ui::LockAs<UiCommonDialog_Message>(dialog->GetQuestion());
    ASSERT_TRUE(question);
    question->AnswerYes();
    question = {};
    Frames(20);
    EXPECT_EQ(Bound(42), 0);
    EXPECT_EQ(Bound(34), kKeyI);
    EXPECT_EQ(Live<UiHQ_KeyConfigDialog>(), nullptr);

    // A Dorozo class action (group 5) and a base key: the notice, nothing
    // assigned; after OK it waits for another key.
    UiHQ_KeyConfigDialog::InitParam param;
    param.player = 0;
    param.label = u"Jump";
    param.group = 5;
    param.action = 46;
    ObjectWeak classDialog = system->Create<UiHQ_KeyConfigDialog>(param);
    Frames(3);
    const int32_t before = Bound(46);
    KeyPress(u"KeyS");
    UiCommonDialog_Message* notice = Live<UiCommonDialog_Message>();
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->GetMessage(), u"That key belongs to the base keys.");
    EXPECT_EQ(Bound(46), before);
    notice->AnswerYes();
    Frames(20);
    EXPECT_NE(Live<UiHQ_KeyConfigDialog>(), nullptr);
    KeyPress(u"KeyW", 20);
    EXPECT_EQ(Bound(46), 37) << "W left the base keys when forward took G";
    EXPECT_EQ(Live<UiHQ_KeyConfigDialog>(), nullptr);
}

TEST_F(KeyConfigScreenTest, EveryClassGroupsHolderOfAKeyIsAskedAboutFromTheFirstActionToTheLast) {
    UiHQ_OptionKeyConfigForKeyboard* screen = Open(false);
    ASSERT_NE(screen, nullptr);
    // The first action of the first class group, one in the middle and the
    // last of the last group.
    for (int32_t holder : {40, 52, 73}) {
        SCOPED_TRACE(holder);
        Bound(holder) = kKeyI;
        UiHQ_KeyConfigDialog* dialog = OpenDialog(*screen, 34);
        ASSERT_NE(dialog, nullptr);
        KeyPress(u"KeyI");
        auto question = xgs::ui::LockAs<UiCommonDialog_Message>(dialog->GetQuestion());
        ASSERT_TRUE(question) << "the key is in use";
        question->AnswerYes();
        question = {};
        Frames(20);
        EXPECT_EQ(Bound(holder), 0) << "taken from its holder";
        EXPECT_EQ(Bound(34), kKeyI);
        Bound(34) = 0;
    }
}

TEST_F(KeyConfigScreenTest, DefaultRestoresTheBaseKeysAndUnbindsThemInTheClassGroupsWithANotice) {
    UiHQ_OptionKeyConfigForKeyboard* screen = Open(false);
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(Bound(73), kSpace) << "the helicopters' default";
    // Ride-or-rescue from E to G, then E on a Normal action.
    Bound(33) = kKeyG;
    Bound(40) = kKeyE;
    struct Case {
        const char* name;
        int32_t answer;  // 0: Escape-like cancel
    };
    for (const Case& c : {Case{"No", 2}, Case{"cancel", 3}}) {
        SCOPED_TRACE(c.name);
        ToItem(*screen, -2);
        Press(xgs::kUiDecide | xgs::kUiCancel);
        EXPECT_EQ(Live<UiHQ_OptionKeyConfigForKeyboard>(), screen) << "the cancel of that update is dropped";
        auto question = xgs::ui::LockAs<UiCommonDialog_Message>(screen->GetQuestion());
        ASSERT_TRUE(question);
        if (c.answer == 2) question->AnswerNo();
        else Press(xgs::kUiCancel);
        question = {};
        Frames(20);
        EXPECT_EQ(Bound(33), kKeyG);
        EXPECT_EQ(Bound(40), kKeyE);
    }
    Press(xgs::kUiDecide);
    auto question = xgs::ui::LockAs<UiCommonDialog_Message>(screen->GetQuestion());
    ASSERT_TRUE(question);
    question->AnswerYes();
    question = {};
    Frames(3);
    EXPECT_EQ(Bound(33), kKeyE);
    EXPECT_EQ(Bound(40), 0) << "the Normal action gave E back";
    EXPECT_EQ(Bound(73), kSpace) << "Space is no base key";
    EXPECT_EQ(screen->GetRow(4).second, u"E");
    UiCommonDialog_Message* notice = Live<UiCommonDialog_Message>();
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->GetMessage(), u"Some class keys were unbound.");
    notice->AnswerYes();
    Frames(20);

    // No collision: no notice.
    Press(xgs::kUiDecide);
    question = xgs::ui::LockAs<UiCommonDialog_Message>(screen->GetQuestion());
    ASSERT_TRUE(question);
    question->AnswerYes();
    question = {};
    Frames(3);
    EXPECT_EQ(Live<UiCommonDialog_Message>(), nullptr);

    // The answer acts for the player even when the screen has gone.
    Bound(29) = kKeyI;
    Press(xgs::kUiDecide);
    question = xgs::ui::LockAs<UiCommonDialog_Message>(screen->GetQuestion());
    ASSERT_TRUE(question);
    ui::CloseAndRelease(m_screen);
    Frames(20);
    EXPECT_EQ(Live<UiHQ_OptionKeyConfigForKeyboard>(), nullptr);
    question->AnswerYes();
    question = {};
    Frames(3);
    EXPECT_EQ(Bound(29), 37);
}

TEST_F(KeyConfigScreenTest, TheKeyboardPanelsKeyRowOpensTheScreenCoveringThePanel) {
    ProvidePlayerOptionScreens();
    xgs::ui::RegisterUiScreenFactories(system->Factories());
    UiHQ_OptionForKeyboard::InitParam param;
    param.player = 0;
    param.header = false;
    ObjectWeak panel = system->Create<UiHQ_OptionForKeyboard>(param);
    Frames(3);
    UiHQ_OptionForKeyboard* options = Live<UiHQ_OptionForKeyboard>();
    ASSERT_NE(options, nullptr);
    for (int i = 0; i < 20 && options->GetCurrentRow() != 14; ++i) Press(xgs::kUiDown, 0);
    ASSERT_EQ(options->GetCurrentRow(), 14);
    Press(xgs::kUiDecide, 5);
    UiHQ_OptionKeyConfigForKeyboard* screen = Live<UiHQ_OptionKeyConfigForKeyboard>();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(options->IsCovered());
    EXPECT_FALSE(screen->GetHeader().Lock()) << "the panel's header flag";
    Press(xgs::kUiCancel, 20);
    EXPECT_EQ(Live<UiHQ_OptionKeyConfigForKeyboard>(), nullptr);
    EXPECT_FALSE(options->IsCovered());
    xgs::ui::ClearUiScreenFactories();
}

}  // namespace key_config_screen_test
