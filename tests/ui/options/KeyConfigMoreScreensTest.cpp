// The pad, class, vehicle and vehicle-menu key-configuration screens on the
// dialogs' rig (their models absent), driven by menu words and inputs of
// the first player's set: a pad screen binding whatever button went down on
// a row (cancel and decide too) and closing by cancel only from its
// buttons, the swap shown on both rows in the frame, the Default of each
// screen restoring its own reset group (the pad one also the actions no row
// shows) and the class and vehicle ones leaving an action unassigned whose
// key a base action holds; the vehicle screens' rows reaching their actions
// through their tables; the vehicle menu's frame with two players and its
// cancel; and the panels opening these screens by name.
#include <gtest/gtest.h>

#include <string>

#include "KeyConfigRig.h"
#include "framework/ui/UiScreenFactories.h"
#include "ui/framework/UiFrame_HeaderModel.h"
#include "ui/framework/dialogs/UiCommonDialog_Message.h"
#include "ui/options/keyconfig/UiHQ_KeyConfigDialog.h"
#include "ui/options/keyconfig/UiHQ_OptionClassKeyConfigForKeyboard.h"
#include "ui/options/keyconfig/UiHQ_OptionKeyConfig.h"
#include "ui/options/keyconfig/UiHQ_OptionKeyConfigForKeyboard.h"
#include "ui/options/keyconfig/UiHQ_OptionVehicleKeyConfigForKeyboard.h"
#include "ui/options/player/PlayerOptionScreens.h"
#include "ui/options/player/UiHQ_Option.h"

namespace key_config_more_screens_test {

constexpr const char* kDecideSe = "ui::PlayMenuSe(決定)";
constexpr const char* kCancelSe = "ui::PlayMenuSe(キャンセル)";
// Binding codes: pad buttons, mouse buttons, keys (15 + key index).
constexpr int32_t kPadA = 1, kPadB = 2, kPadX = 3, kPadLT = 5, kPadRT = 6, kPadLB = 7, kPadRB = 8;
constexpr int32_t kMouseL = 11, kMouseM = 12, kMouseR = 13, kWheel = 14;
constexpr int32_t kKeyG = 21, kKeyP = 30, kKeyR = 32, kShiftL = 83, kSpace = 96;
// The question's answers: Yes, No and its cancel.
constexpr int32_t kAnswerYes = UiCommonDialog_Message::kAnswerYes, kAnswerNo = UiCommonDialog_Message::kAnswerNo,
                  kAnswerCancel = 3;

const optionrig::Texts kMoreTexts = {
    {u"OptionPlayer_A", u"A"},
    {u"OptionPlayer_B", u"B"},
    {u"OptionPlayer_X", u"X"},
    {u"OptionPlayer_Y", u"Y"},
    {u"OptionPlayer_LTrigger", u"LT"},
    {u"OptionPlayer_RTrigger", u"RT"},
    {u"OptionPlayer_L", u"LB"},
    {u"OptionPlayer_R", u"RB"},
    {u"OptionPlayer_LStick", u"LS"},
    {u"OptionPlayer_RStick", u"RS"},
    {u"OptionPlayer_MouseL", u"Left click"},
    {u"OptionPlayer_MouseR", u"Right click"},
    {u"OptionPlayer_KeySpace", u"Space"},
    {u"OptionPlayer_NoAssign", u"(none)"},
    {u"OptionPlayer_TechAttack1", u"Attack 1"},
    {u"OptionPlayer_KeyboardWalkRoboAttack2_1", u"Left arm"},
    {u"OptionPlayer_ConfirmDefault", u"Restore the defaults?"},
    {u"OptionPlayer_ForceResetKey", u"Some class keys were unbound."},
};

class KeyConfigMoreScreensTest : public keyconfigrig::KeyConfigTest {
protected:
    void SetUp() override { SetUpKeys(kMoreTexts, u"app:/etc/KeyConfigMoreTest.txt_tpo", 0); }
    // The Default question of the screen, opened by decide on its item with
    // a cancel in the same update (which the screen drops), then answered.
    void AnswerDefault(UiHQ_KeyConfigScreen& screen, int64_t defaultId, int32_t answer) {
        ToItem(screen, defaultId);
        Press(xgs::kUiDecide | xgs::kUiCancel);
        ASSERT_EQ(Live<UiHQ_KeyConfigScreen>(), &screen) << "the cancel of that update is dropped";
        auto question = xgs::ui::LockAs<UiCommonDialog_Message>(screen.GetQuestion());
        ASSERT_TRUE(question);
        EXPECT_EQ(question->GetMessage(), u"Restore the defaults?");
        if (answer == kAnswerYes) question->AnswerYes();
        else if (answer == kAnswerNo) question->AnswerNo();
        question = {};
        if (answer == kAnswerCancel) Press(xgs::kUiCancel);
        Frames(20);
        ASSERT_EQ(Live<UiHQ_KeyConfigScreen>(), &screen) << "the screen stays after the answer";
    }
    // The screens' factories provided and registered (taken back by the
    // tear-down).
    void ProvideScreens() {
        ProvidePlayerOptionScreens();
        xgs::ui::RegisterUiScreenFactories(system->Factories());
    }
    void TearDown() override {
        xgs::ui::ClearUiScreenFactories();
        KeyConfigTest::TearDown();
    }
    // A vehicle's screen for the first player, as the menu opens it.
    UiHQ_VehicleKeyConfigForKeyboard* OpenVehicle(const char16_t* name) {
        OptionScreenParam param;
        m_screen = system->CreateObject(name, param);
        Frames(3);
        return Live<UiHQ_VehicleKeyConfigForKeyboard>();
    }
};

TEST_F(KeyConfigMoreScreensTest, APadRowBindsTheButtonThatWentDownCancelAndDecideIncludedAndShowsSwapsAtOnce) {
    xgs::controller::UsePadScheme = 1;
    UiHQ_OptionKeyConfig* screen = Open<UiHQ_OptionKeyConfig>();
    ASSERT_NE(screen, nullptr);
    const char16_t* const kDefaults[] = {u"RT", u"LB", u"LT", u"RB", u"X", u"B", u"RS", u"LS"};
    ASSERT_EQ(screen->RowCount(), 8);
    for (int32_t row = 0; row < 8; ++row) EXPECT_EQ(screen->GetRow(row).second, kDefaults[row]) << row;
    EXPECT_EQ(screen->GetRow(0).first, u"Attack 1");
    EXPECT_EQ(screen->GetSelectedId(), 0);
    EXPECT_EQ(screen->GetRect()->height, 600);

    // B, the cancel button, on attack 1: bound, the screen stays; the ride
    // or rescue action that held B never takes the trigger: unassigned.
    KeyPress(u"B", 0, xgs::kUiCancel);
    EXPECT_EQ(Live<UiHQ_OptionKeyConfig>(), screen) << "cancel on a row binds, it does not close";
    EXPECT_EQ(Bound(0), kPadB);
    EXPECT_EQ(Bound(5), 0);
    EXPECT_EQ(screen->GetRow(0).second, u"B");
    EXPECT_EQ(screen->GetRow(5).second, u"(none)");
    EXPECT_EQ(Live<UiHQ_KeyConfigDialog>(), nullptr) << "no capture dialog";

    // A swap: RB on attack 2 hands its LB to weapon select, both rows at once.
    Press(xgs::kUiDown, 0);
    ASSERT_EQ(screen->GetSelectedId(), 1);
    KeyPress(u"RB", 0);
    EXPECT_EQ(Bound(1), kPadRB);
    EXPECT_EQ(Bound(3), kPadLB);
    EXPECT_EQ(screen->GetRow(1).second, u"RB");
    EXPECT_EQ(screen->GetRow(3).second, u"LB") << "in the same frame";

    // A, the decide button, on jump: bound, nothing opened.
    Press(xgs::kUiDown, 0);
    KeyPress(u"A", 2, xgs::kUiDecide);
    EXPECT_EQ(Bound(2), kPadA);
    EXPECT_EQ(Live<UiCommonDialog_Message>(), nullptr);
    // A trigger on ride or rescue is refused, silently.
    ToItem(*screen, 5);
    {
        testsupport::TraceCapture trace;
        KeyPress(u"LeftTrigger");
        EXPECT_EQ(Bound(5), 0);
        EXPECT_FALSE(trace.Contains(kDecideSe));
    }

    // Cancel closes from Default (and Return) only.
    ToItem(*screen, -2);
    testsupport::TraceCapture trace;
    Press(xgs::kUiCancel, 20);
    EXPECT_TRUE(trace.Contains(kCancelSe));
    EXPECT_EQ(Live<UiHQ_OptionKeyConfig>(), nullptr);
    EXPECT_EQ(Live<UiFrame_MenuHeader>(), nullptr);
}

TEST_F(KeyConfigMoreScreensTest, PadDefaultsRestoreTheirOwnResetGroupAndReturnCloses) {
    xgs::controller::UsePadScheme = 1;
    UiHQ_OptionKeyConfig* screen = Open<UiHQ_OptionKeyConfig>(false);
    ASSERT_NE(screen, nullptr);
    Bound(0) = kPadB;
    Bound(12) = kPadX;  // a pad action no row shows
    Bound(19) = kPadB;  // the Dorozo's
    for (int32_t answer : {kAnswerNo, kAnswerCancel}) {
        SCOPED_TRACE(answer);
        ASSERT_NO_FATAL_FAILURE(AnswerDefault(*screen, -2, answer));
        EXPECT_EQ(Bound(0), kPadB);
        EXPECT_EQ(Bound(12), kPadX);
    }
    ASSERT_NO_FATAL_FAILURE(AnswerDefault(*screen, -2, kAnswerYes));
    EXPECT_EQ(Bound(0), kPadRT);
    EXPECT_EQ(Bound(12), xgs::controller::GetDefaultKeyCode(12)) << "the unseen actions 8 to 18 too";
    EXPECT_NE(Bound(12), kPadX);
    EXPECT_EQ(Bound(19), kPadB) << "the Dorozo's keys are not this screen's";
    EXPECT_EQ(screen->GetRow(0).second, u"RT");
    testsupport::TraceCapture trace;
    ToItem(*screen, -3);
    Press(xgs::kUiDecide, 20);
    EXPECT_TRUE(trace.Contains(kDecideSe));
    EXPECT_EQ(Live<UiHQ_OptionKeyConfig>(), nullptr);

    // The Dorozo's: rows 19 to 28, Default -1, Return -2.
    UiHQ_OptionDorozoKeyConfig* dorozo = Open<UiHQ_OptionDorozoKeyConfig>(false);
    ASSERT_NE(dorozo, nullptr);
    EXPECT_EQ(dorozo->GetSelectedId(), 19);
    EXPECT_EQ(dorozo->RowCount(), 10);
    Bound(0) = kPadB;
    ASSERT_NO_FATAL_FAILURE(AnswerDefault(*dorozo, -1, kAnswerYes));
    EXPECT_EQ(Bound(19), kPadRT);
    EXPECT_EQ(Bound(0), kPadB) << "only 19 to 28";
    Press(xgs::kUiDown);
    EXPECT_EQ(dorozo->GetSelectedId(), -2);
    Press(xgs::kUiDown);
    EXPECT_EQ(dorozo->GetSelectedId(), -2) << "no wrap";
    Press(xgs::kUiDecide, 20);
    EXPECT_EQ(Live<UiHQ_OptionDorozoKeyConfig>(), nullptr);
}

TEST_F(KeyConfigMoreScreensTest, ClassDefaultsLeaveAnActionABaseActionHoldsUnassignedWithoutANotice) {
    UiHQ_OptionNormalKeyConfigForKeyboard* screen = Open<UiHQ_OptionNormalKeyConfigForKeyboard>(false);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->GetSelectedId(), 40);
    EXPECT_EQ(screen->GetRow(0).second, u"Left click");
    EXPECT_EQ(screen->GetRect()->height, 600);
    Bound(29) = kSpace;  // move forward on Space
    Bound(42) = kKeyG;
    Bound(44) = kKeyG + 1;
    for (int32_t answer : {kAnswerNo, kAnswerCancel}) {
        SCOPED_TRACE(answer);
        ASSERT_NO_FATAL_FAILURE(AnswerDefault(*screen, -2, answer));
        EXPECT_EQ(Bound(42), kKeyG);
        EXPECT_EQ(Bound(44), kKeyG + 1);
    }
    ASSERT_NO_FATAL_FAILURE(AnswerDefault(*screen, -2, kAnswerYes));
    EXPECT_EQ(Bound(40), kMouseL);
    EXPECT_EQ(Bound(41), kMouseR);
    EXPECT_EQ(Bound(42), 0) << "Space is a base key now";
    EXPECT_EQ(Bound(43), kWheel);
    EXPECT_EQ(Bound(44), kKeyR);
    EXPECT_EQ(Bound(29), kSpace) << "the base action keeps it";
    EXPECT_EQ(screen->GetRow(2).second, u"(none)");
    EXPECT_EQ(Live<UiCommonDialog_Message>(), nullptr) << "no notice";

    // A row opens the capture dialog for the class group; decide and cancel
    // together keep the screen, cancel alone closes it from a row.
    ToItem(*screen, 41);
    Press(xgs::kUiDecide | xgs::kUiCancel);
    UiHQ_KeyConfigDialog* dialog = Live<UiHQ_KeyConfigDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->GetAction(), 41);
    EXPECT_EQ(dialog->GetGroup(), 4);
    EXPECT_EQ(Live<UiHQ_OptionNormalKeyConfigForKeyboard>(), screen);
    KeyPress(u"KeyG", 20);
    EXPECT_EQ(Bound(41), kKeyG);
    ASSERT_EQ(Live<UiHQ_KeyConfigDialog>(), nullptr);
    Press(xgs::kUiCancel, 20);
    EXPECT_EQ(Live<UiHQ_OptionNormalKeyConfigForKeyboard>(), nullptr);

    // The Dorozo's keyboard screen: group 5, its own reset group.
    UiHQ_OptionDorozoKeyConfigForKeyboard* dorozo = Open<UiHQ_OptionDorozoKeyConfigForKeyboard>(false);
    ASSERT_NE(dorozo, nullptr);
    EXPECT_EQ(dorozo->RowCount(), 7);
    Bound(45) = kKeyG;
    Bound(41) = kKeyG + 2;
    ASSERT_NO_FATAL_FAILURE(AnswerDefault(*dorozo, -2, kAnswerYes));
    EXPECT_EQ(Bound(45), kMouseL);
    EXPECT_EQ(Bound(47), 0) << "its Space too";
    EXPECT_EQ(Bound(48), kShiftL);
    EXPECT_EQ(Bound(41), kKeyG + 2) << "the Normal screen's keys stay";
}

TEST_F(KeyConfigMoreScreensTest, VehicleRowsReachTheirActionsThroughTheTable) {
    using Vehicle = UiHQ_VehicleKeyConfigForKeyboard::Vehicle;
    struct Case {
        const char* name;
        const char16_t* screen;
        Vehicle vehicle;
        int32_t rows;
        int32_t first;   // the selected action at opening
        int32_t row;     // rows walked down
        int32_t action;  // the dialog's
        int32_t group;
    };
    const Case kCases[] = {
        {"Drive", kOptionDriveKeyConfigForKeyboardScreen, Vehicle::kDrive, 3, 52, 2, 54, 6},
        {"Heli", kOptionHeliKeyConfigForKeyboardScreen, Vehicle::kHeli, 3, 71, 1, 72, 10},
        {"WalkRobo", kOptionWalkRoboKeyConfigForKeyboardScreen, Vehicle::kWalkRobo, 5, 56, 1, 55, 7},
        {"Crawler", kOptionCrawlerKeyConfigForKeyboardScreen, Vehicle::kCrawler, 5, 63, 0, 63, 8},
        {"Colossus", kOptionColossusKeyConfigForKeyboardScreen, Vehicle::kColossus, 6, 68, 3, 65, 9},
    };
    ProvideScreens();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        UiHQ_VehicleKeyConfigForKeyboard* screen = OpenVehicle(c.screen);
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->GetVehicle(), c.vehicle);
        EXPECT_EQ(screen->GetRect()->height, 600);
        EXPECT_EQ(screen->RowCount(), c.rows);
        EXPECT_EQ(screen->GetSelectedId(), c.first);
        for (int32_t i = 0; i < c.row; ++i) Press(xgs::kUiDown, 0);
        Press(xgs::kUiDecide | xgs::kUiCancel);
        UiHQ_KeyConfigDialog* dialog = Live<UiHQ_KeyConfigDialog>();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->GetAction(), c.action);
        EXPECT_EQ(dialog->GetGroup(), c.group);
        if (c.vehicle == Vehicle::kWalkRobo) EXPECT_EQ(dialog->GetLabel(), u"Left arm");
        EXPECT_EQ(Live<UiHQ_VehicleKeyConfigForKeyboard>(), screen);
        system->Clear();
        Frames(2);
    }
}

TEST_F(KeyConfigMoreScreensTest, VehicleDefaultsUnbindOnlyTheActionsWhoseKeyABaseActionHolds) {
    ProvideScreens();
    // Colossus with Space on a base action: only its Attack1_2 (66) loses it.
    Bound(29) = kSpace;
    Bound(69) = kKeyG;
    UiHQ_VehicleKeyConfigForKeyboard* screen = OpenVehicle(kOptionColossusKeyConfigForKeyboardScreen);
    ASSERT_NE(screen, nullptr);
    ASSERT_NO_FATAL_FAILURE(AnswerDefault(*screen, -2, kAnswerCancel));
    EXPECT_EQ(Bound(69), kKeyG) << "cancel changes nothing";
    ASSERT_NO_FATAL_FAILURE(AnswerDefault(*screen, -2, kAnswerYes));
    EXPECT_EQ(Bound(68), kMouseR);
    EXPECT_EQ(Bound(67), kMouseL);
    EXPECT_EQ(Bound(66), 0);
    EXPECT_EQ(Bound(65), kShiftL);
    EXPECT_EQ(Bound(69), kKeyP) << "Pose keeps P";
    EXPECT_EQ(Bound(70), kMouseM);
    EXPECT_EQ(Bound(73), kSpace) << "another vehicle's Space is not compared";
    EXPECT_EQ(screen->GetRow(2).second, u"(none)");
    EXPECT_EQ(Live<UiCommonDialog_Message>(), nullptr) << "no notice";
    system->Clear();
    Frames(2);

    // Drive with the left mouse button on a base action (ride or rescue).
    Bound(29) = 37;
    Bound(33) = kMouseL;
    screen = OpenVehicle(kOptionDriveKeyConfigForKeyboardScreen);
    ASSERT_NE(screen, nullptr);
    Bound(53) = kKeyG;
    ASSERT_NO_FATAL_FAILURE(AnswerDefault(*screen, -2, kAnswerYes));
    EXPECT_EQ(Bound(52), 0);
    EXPECT_EQ(Bound(53), kMouseR);
    EXPECT_EQ(Bound(54), kSpace);
    EXPECT_EQ(Bound(33), kMouseL);

    // The answer acts for the player after the screen has gone.
    Bound(53) = kKeyG;
    ToItem(*screen, -2);
    Press(xgs::kUiDecide);
    auto question = xgs::ui::LockAs<UiCommonDialog_Message>(screen->GetQuestion());
    ASSERT_TRUE(question);
    ui::CloseAndRelease(m_screen);
    Frames(20);
    EXPECT_EQ(Live<UiHQ_VehicleKeyConfigForKeyboard>(), nullptr);
    question->AnswerYes();
    question = {};
    Frames(3);
    EXPECT_EQ(Bound(53), kMouseR);
}

TEST_F(KeyConfigMoreScreensTest, TheVehicleMenuOpensTheScreensAndItsCancelAlwaysClosesIt) {
    ProvideScreens();
    UiHQ_OptionVehicleKeyConfigForKeyboard* menu = Open<UiHQ_OptionVehicleKeyConfigForKeyboard>();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->GetRect()->height, 284);
    EXPECT_EQ(menu->GetRect()->y, -150);
    EXPECT_FLOAT_EQ(menu->CommandButtonY(0), 32.0f);
    EXPECT_FLOAT_EQ(menu->CommandLegendY(5), 237.0f);
    EXPECT_EQ(menu->GetSelectedId(), 0);
    Press(xgs::kUiUp);
    EXPECT_EQ(menu->GetSelectedId(), 0) << "no move above Drive";
    // Decide on WalkRobo: its screen, no sound from the menu, which it covers.
    ToItem(*menu, 2);
    {
        testsupport::TraceCapture trace;
        Press(xgs::kUiDecide, 5);
        EXPECT_FALSE(trace.Contains(kDecideSe));
    }
    UiHQ_VehicleKeyConfigForKeyboard* screen = Live<UiHQ_VehicleKeyConfigForKeyboard>();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->GetVehicle(), UiHQ_VehicleKeyConfigForKeyboard::Vehicle::kWalkRobo);
    EXPECT_TRUE(screen->GetHeader().Lock()) << "the menu's header flag";
    EXPECT_TRUE(menu->IsCovered());
    Press(xgs::kUiCancel, 20);
    EXPECT_EQ(Live<UiHQ_VehicleKeyConfigForKeyboard>(), nullptr);
    EXPECT_FALSE(menu->IsCovered());
    EXPECT_EQ(menu->GetSelectedId(), 2) << "the same selection";

    // Decide and cancel in one update on Crawler: the menu closes, the
    // Crawler screen stays on its own.
    Press(xgs::kUiDown);
    Press(xgs::kUiDecide | xgs::kUiCancel, 20);
    EXPECT_EQ(Live<UiHQ_OptionVehicleKeyConfigForKeyboard>(), nullptr);
    screen = Live<UiHQ_VehicleKeyConfigForKeyboard>();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->GetVehicle(), UiHQ_VehicleKeyConfigForKeyboard::Vehicle::kCrawler);
    Press(xgs::kUiCancel, 20);
    EXPECT_EQ(Live<UiHQ_VehicleKeyConfigForKeyboard>(), nullptr);

    // Return plays the decide sound and closes.
    menu = Open<UiHQ_OptionVehicleKeyConfigForKeyboard>(false);
    ASSERT_NE(menu, nullptr);
    ToItem(*menu, 5);
    Press(xgs::kUiDown);
    EXPECT_EQ(menu->GetSelectedId(), 5) << "no wrap";
    testsupport::TraceCapture trace;
    Press(xgs::kUiDecide, 20);
    EXPECT_TRUE(trace.Contains(kDecideSe));
    EXPECT_EQ(Live<UiHQ_OptionVehicleKeyConfigForKeyboard>(), nullptr);

    // Two local players: 32 higher, every button and legend 32 lower.
    Data().SetLocalPlayerCount(2);
    menu = Open<UiHQ_OptionVehicleKeyConfigForKeyboard>(false);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->GetRect()->height, 316);
    EXPECT_FLOAT_EQ(menu->CommandButtonY(0), 64.0f);
    EXPECT_FLOAT_EQ(menu->CommandLegendY(5), 269.0f);
    Data().SetLocalPlayerCount(1);
}

TEST_F(KeyConfigMoreScreensTest, ThePanelsOpenTheScreensByName) {
    ProvideScreens();
    // The pad panel's rows 13 and 14.
    xgs::controller::UsePadScheme = 1;
    struct PadCase {
        int32_t row;
        bool dorozo;
    };
    for (const PadCase& c : {PadCase{13, false}, PadCase{14, true}}) {
        SCOPED_TRACE(c.row);
        UiHQ_Option::InitParam param;
        param.player = 0;
        xgs::ui::ObjectWeak panel = system->Create<UiHQ_Option>(param);
        Frames(3);
        UiHQ_Option* options = Live<UiHQ_Option>();
        ASSERT_NE(options, nullptr);
        for (int i = 0; i < 20 && options->GetCurrentRow() != c.row; ++i) Press(xgs::kUiDown, 0);
        ASSERT_EQ(options->GetCurrentRow(), c.row);
        Press(xgs::kUiDecide, 5);
        UiHQ_KeyConfigScreen* screen = c.dorozo ? static_cast<UiHQ_KeyConfigScreen*>(Live<UiHQ_OptionDorozoKeyConfig>())
                                                : Live<UiHQ_OptionKeyConfig>();
        ASSERT_NE(screen, nullptr);
        EXPECT_TRUE(options->IsCovered());
        system->Clear();
        Frames(2);
    }
    // The keyboard base screen's items -3, -4 and -5.
    xgs::controller::UsePadScheme = 0;
    UiHQ_OptionKeyConfigForKeyboard* base = Open<UiHQ_OptionKeyConfigForKeyboard>(false);
    ASSERT_NE(base, nullptr);
    ToItem(*base, -3);
    Press(xgs::kUiDecide, 5);
    EXPECT_NE(Live<UiHQ_OptionNormalKeyConfigForKeyboard>(), nullptr);
    Press(xgs::kUiCancel, 20);
    Press(xgs::kUiDown);
    Press(xgs::kUiDecide, 5);
    EXPECT_NE(Live<UiHQ_OptionDorozoKeyConfigForKeyboard>(), nullptr);
    Press(xgs::kUiCancel, 20);
    Press(xgs::kUiDown);
    Press(xgs::kUiDecide, 5);
    EXPECT_NE(Live<UiHQ_OptionVehicleKeyConfigForKeyboard>(), nullptr);
    EXPECT_TRUE(base->IsCovered());
}

}  // namespace key_config_more_screens_test
