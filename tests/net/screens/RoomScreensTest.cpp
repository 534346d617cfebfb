// The room settings screens without a device (their models absent, so a
// press ends at the next update), driven by scripted pad input through the
// UI system: the slot-count dialog's counts, the switch dialog's size and
// answers, the settings base's rows, the create-room screen's values and
// results, and the room request part's messages and restart. The facade runs
// over a fake lobby with its worker stepped by hand, or over a store client
// on loopback for a real create.
#include "tests/net/screens/RoomScreensRig.h"
#include "net/session/StoreLobbies.h"
#include "net/session/StorePeers.h"
#include "tests/net/session/StoreMachine.h"
#include "ui/framework/dialogs/UiCommonDialog_ErrorMessage.h"
#include "ui/framework/dialogs/UiCommonDialog_Message.h"
#include "ui/framework/dialogs/UiCommonDialog_ProcessWait.h"
#include "ui/framework/dialogs/UiCommon_Softkeyboard.h"

namespace room_screens_test {

// Tries the counting rule directly, then through the pad with a cancel, then with a decide on
// empty counts. The two counts share 3 free places, and the total adds one fixed place: public 2
// and private 1 make 4, and 0 with 0 makes 1.
TEST_F(RoomScreensTest, TheSlotCountsShareTheFreePlacesAndCancelReportsTheOpeningCounts) {
    struct Case {
        const char* name;
        int32_t publicSlots, privateSlots;
        int32_t item;
        bool increase;
        bool changed;
        int32_t publicAfter, privateAfter;
    };
    const Case kCases[] = {
        {"public 3, right on private: private 1, public 2", 3, 0, 1, true, true, 2, 1},
        {"left on private 0: nothing", 3, 0, 1, false, false, 3, 0},
        {"right on public at free: stays", 3, 0, 0, true, false, 3, 0},
        {"opened above free: the other drops without a step", 3, 2, 0, true, false, 3, 1},
        {"both 0, left: nothing", 0, 0, 0, false, false, 0, 0},
        {"left on public 2", 2, 1, 0, false, true, 1, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        UiOnlineLobby_MaxPlayerDialog::InitParam param;
        param.publicSlots = c.publicSlots;
        param.privateSlots = c.privateSlots;
        auto dialog = xgs::ui::LockAs<UiOnlineLobby_MaxPlayerDialog>(system->Create<UiOnlineLobby_MaxPlayerDialog>(param));
        ASSERT_TRUE(dialog);
        // The answer tells whether the chosen count took a step, not whether anything moved:
        // opened at 3 and 2, right on public returns false and still brings private from 2 down to
        // 1. The loop runs no frames, so the pad plays no part in these cases.
        EXPECT_EQ(dialog->AdjustCount(c.item, c.increase), c.changed);
        EXPECT_EQ(dialog->GetPublic(), c.publicAfter);
        EXPECT_EQ(dialog->GetPrivate(), c.privateAfter);
        system->Clear();
    }

    // Driven by the pad: down to private, right, left twice (the second
    // without a sound), then cancel reports the counts it opened with.
    UiOnlineLobby_MaxPlayerDialog::Result result;
    int calls = 0;
    UiOnlineLobby_MaxPlayerDialog::InitParam param;
    param.publicSlots = 3;
    param.resultOut = &result;
    param.callback = [&](const ui::Base::CommonCallbackResult&, void*) { ++calls; };
    system->Create<UiOnlineLobby_MaxPlayerDialog>(param);
    Frames(12);
    auto* dialog = Live<UiOnlineLobby_MaxPlayerDialog>();
    ASSERT_NE(dialog, nullptr);
    Press(xgs::kUiDown, 1);
    EXPECT_EQ(dialog->GetItem(), 1);
    Press(xgs::kUiRight, 1);
    EXPECT_EQ(dialog->GetPublic(), 2);
    EXPECT_EQ(dialog->GetPrivate(), 1);
    EXPECT_EQ(dialog->GetTotal(), 4);
    Press(xgs::kUiLeft, 1);
    // Emptied because a sound played by the earlier steps would still be in the trace and would be
    // found by the search below.
    ClearTrace();
    Press(xgs::kUiLeft, 1);
    EXPECT_EQ(dialog->GetPrivate(), 0);
    EXPECT_FALSE(Traced("PlayMenuSe")) << "no sound without a change";
    Press(xgs::kUiCancel, 12);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(result.status, UiOnlineLobby_MaxPlayerDialog::kCancelled);
    EXPECT_EQ(result.publicSlots, 3);
    EXPECT_EQ(result.privateSlots, 0);
    EXPECT_EQ(Live<UiOnlineLobby_MaxPlayerDialog>(), nullptr);

    // Both counts 0: the total is the fixed count; decide reports them.
    param.publicSlots = 0;
    system->Create<UiOnlineLobby_MaxPlayerDialog>(param);
    Frames(12);
    dialog = Live<UiOnlineLobby_MaxPlayerDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->GetTotal(), 1);
    // One frame after the press is enough, as only the result is read: it is written without
    // waiting for the dialog to go. The cancel above waits twelve frames because it also checks
    // that the dialog has closed.
    Press(xgs::kUiDecide, 1);
    EXPECT_EQ(result.status, UiOnlineLobby_MaxPlayerDialog::kDecided);
    EXPECT_EQ(result.publicSlots + result.privateSlots, 0);
}

TEST_F(RoomScreensTest, TheSwitchDialogSizesItselfToItsTextsAndAnswersOnce) {
    struct Case {
        const char* name;
        float w, h, g;
        int32_t width, height;
    };
    // The width is the largest of 300, the message's w and 2g + 8, plus 64; the height is h + 156,
    // held at 844. With w 100 and g 200 that is 408 + 64 = 472. An h of 687 gives 843, and 688
    // meets the limit exactly.
    const Case kCases[] = {
        {"short texts: 300 + 64", 120.0f, 30.0f, 60.0f, 364, 186},
        {"wide buttons: 2g + 8 + 64", 100.0f, 30.0f, 200.0f, 472, 186},
        {"wide message", 500.0f, 30.0f, 60.0f, 564, 186},
        {"687 tall: just below the limit", 100.0f, 687.0f, 60.0f, 364, 843},
        {"688 tall reaches 844", 100.0f, 688.0f, 60.0f, 364, 844},
        {"taller stays at 844", 100.0f, 2000.0f, 60.0f, 364, 844},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const netscreens::SwitchDialogSize size = netscreens::SwitchDialogSizeFor(c.w, c.h, c.g);
        EXPECT_EQ(size.width, c.width);
        EXPECT_EQ(size.height, c.height);
    }

    // Choices count from 1 and the cursor from 0, so an initial choice of 1 puts the cursor at 0
    // and 2 puts it at 1. The value 0 names no choice: the cursor then starts on the second
    // button, and this round is the one answered with cancel.
    for (const int32_t initial : {1, 2, 0}) {
        SCOPED_TRACE(initial);
        UiOnlineLobby_SwitchDialog::InitParam param;
        param.message = u"Allow chat?";
        param.firstKey = u"Sys_Yes";
        param.secondKey = u"Sys_No";
        param.initialChoice = initial;
        UiOnlineLobby_SwitchDialog::Result result;
        int calls = 0;
        param.resultOut = &result;
        param.callback = [&](const ui::Base::CommonCallbackResult&, void*) { ++calls; };
        system->Create<UiOnlineLobby_SwitchDialog>(param);
        Frames(12);
        auto* dialog = Live<UiOnlineLobby_SwitchDialog>();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->GetCursor().GetIndex(), initial == 1 ? 0 : 1);
        EXPECT_EQ(dialog->GetFirstLabel(), u"Yes");
        EXPECT_EQ(dialog->GetRect()->width, 364) << "short texts";
        if (initial == 0) {
            Press(xgs::kUiCancel, 12);
            EXPECT_EQ(result.choice, UiOnlineLobby_SwitchDialog::kCancelled);
        } else {
            Press(xgs::kUiDecide, 12);
            EXPECT_EQ(result.choice, initial);
        }
        // Counted after the twelve frames in which the dialog closes, so a second report made on
        // closing would show here as 2.
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(Live<UiOnlineLobby_SwitchDialog>(), nullptr);
        system->Clear();
    }
}

// A player who never set a name gets a room named after the store's name
// of the player, not "'s room".
TEST_F(RoomScreensTest, WithoutAPlayerNameTheDefaultRoomNameTakesTheStoresName) {
    SignIn();
    // Cleared before Open, because the default name is built while the screen opens. The template
    // is "%PLAYERNAME%'s room"; with the game's name empty, the "Tester" that SignIn gave the
    // store fills it.
    game.playerName.clear();
    CreateRoom* screen = Open();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(std::u16string(screen->Setup().settings.name), u"Tester's room");
    EXPECT_EQ(FieldText(*screen, CreateRoom::kRowName), u"Tester's room");
}

TEST_F(RoomScreensTest, TheRowsShowTheSettingsAndTheDefaultNameIsCutTo20) {
    SignIn();
    game.playerName = u"AVeryLongPlayerName1";  // 20
    game.players = 2;
    game.savedRoom.values[RoomSettingsRecord::kPublicSlots] = 2;
    game.savedRoom.values[RoomSettingsRecord::kPrivateSlots] = 1;
    ClearTrace();
    CreateRoom* screen = Open();
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->GetRows().size(), 11u);
    EXPECT_EQ(screen->GetRows()[10].kind, netscreens::kRowButton);
    EXPECT_EQ(screen->GetRows()[10].rect[1], 620);
    EXPECT_EQ(screen->GetRows()[8].kind, netscreens::kRowTwoLines);
    // The greetings' button (and its label) stands between its two lines
    // (the second line was an unlabelled "(none)"), as tall as the others:
    // a taller one drew its label across its top border.
    const auto& greetings = *screen->GetCursor().GetItem(CreateRoom::kRowPhrases);
    const auto& armour = *screen->GetCursor().GetItem(CreateRoom::kRowArmourLimit);
    const auto& row = screen->GetRows()[CreateRoom::kRowPhrases];
    // The row's rect holds x, y, width and height, and for a two-line row the height is that of
    // one line. So y + height is where the first line ends and the second begins, and the centre
    // of the button must fall there.
    EXPECT_EQ(greetings.rect.y + greetings.rect.height / 2, row.rect[1] + row.rect[3]) << "the two lines' middle";
    EXPECT_EQ(greetings.rect.height, armour.rect.height);
    EXPECT_LT(armour.rect.y + armour.rect.height, screen->GetRows()[CreateRoom::kRowPhrases].rect[1] + 20);
    // "%PLAYERNAME%'s room" with a 20-character name: cut at 20.
    EXPECT_EQ(FieldText(*screen, CreateRoom::kRowName), u"AVeryLongPlayerName1");
    EXPECT_EQ(std::u16string(screen->Setup().settings.name), u"AVeryLongPlayerName1");
    EXPECT_EQ(FieldText(*screen, CreateRoom::kRowSlots), u"5 players") << "private 1 + public 2 + 2 local";
    EXPECT_EQ(FieldText(*screen, CreateRoom::kRowChat), u"Allowed");
    EXPECT_EQ(FieldText(*screen, CreateRoom::kRowDifficulty), u"Normal");
    EXPECT_EQ(FieldText(*screen, CreateRoom::kRowWeaponLimit), u"Limited");
    EXPECT_EQ(FieldText(*screen, CreateRoom::kRowPhrases), u"(none)");
    EXPECT_EQ(FieldText(*screen, CreateRoom::kRowPhrases, true), u"(none)");
    EXPECT_EQ(FieldText(*screen, CreateRoom::kRowFreeWord), u"Anyone welcome");
    EXPECT_EQ(std::u16string(screen->Setup().settings.freeWord), u"Anyone welcome") << "what the lobby will list";
    EXPECT_EQ(screen->GetCurrentRow(), CreateRoom::kRowName);
    EXPECT_TRUE(Traced("PlaySingleVoice->E110_4")) << "one of the two greetings";
    EXPECT_NE(Live<UiOnlineLobby_SettingBaseDescription>(), nullptr);

    // The keyboard's text is cut to the field and terminated.
    screen->TakeKeyboardText(CreateRoom::kRowName, std::u16string(30, u'x'));
    EXPECT_EQ(std::u16string(screen->Setup().settings.name), std::u16string(20, u'x'));
    // The two texts have limits of their own: 30 characters come down to 20 for the name, and 40
    // to 24 for the free word. They are handed over directly, with no keyboard open, and the panel
    // must show the cut form as well as the settings.
    screen->TakeKeyboardText(CreateRoom::kRowFreeWord, std::u16string(40, u'y'));
    EXPECT_EQ(std::u16string(screen->Setup().settings.freeWord), std::u16string(24, u'y'));
    EXPECT_EQ(FieldText(*screen, CreateRoom::kRowFreeWord), std::u16string(24, u'y'));

    // Decide on the name opens the keyboard for 20 characters.
    Press(xgs::kUiDecide, 2);
    UiCommon_Softkeyboard* keyboard = Live<UiCommon_Softkeyboard>();
    ASSERT_NE(keyboard, nullptr);
    auto window = xgs::ui::LockAs<UiCommon_SoftkeyboardGUI>(keyboard->GetWindow());
    ASSERT_TRUE(window);
    EXPECT_EQ(window->GetTitle(), u"Enter the room's name");
    EXPECT_EQ(window->GetWidth(), UiCommon_SoftkeyboardGUI::WidthFor(20));
    // Closing the keyboard from outside leaves it with no entered text to report. The name must
    // still be the twenty x's from the step above, so a cancelled entry neither empties it nor
    // brings the default back.
    xgs::ui::ObjectWeak open = keyboard->GetWeakSelf();
    ui::CloseAndRelease(open);  // a cancellation: nothing changes
    Frames(4);
    EXPECT_EQ(std::u16string(screen->Setup().settings.name), std::u16string(20, u'x'));
}

// The last row ("Create the room", 620 down in a window 615 high) would be
// highlighted below the window: going down to it scrolls the rows up until
// its button shows, with the value fields, and going back to the first row
// scrolls them back.
TEST_F(RoomScreensTest, TheRowsScrollSoThatTheHighlightedRowShowsInTheWindow) {
    SignIn();
    CreateRoom* screen = Open();
    ASSERT_NE(screen, nullptr);
    // Both lambdas look the position up afresh on each call, because scrolling changes the
    // rectangles themselves. fieldTop gives -1 when the panel has no field for the row, which
    // matches none of the expected positions.
    auto buttonTop = [&](int32_t row) { return screen->GetCursor().GetItem(row)->rect.y; };
    auto fieldTop = [&](int32_t row) {
        for (const auto& field : Panel(*screen)->GetFields())
            if (field.row == row) return field.rect[1];
        return -1.0f;
    };
    EXPECT_EQ(screen->GetScroll(), 0);
    GoTo(*screen, CreateRoom::kRowArmourLimit);
    EXPECT_EQ(screen->GetScroll(), 0) << "row 7 fits";
    GoTo(*screen, CreateRoom::kRowFreeWord);
    Press(xgs::kUiDown, 1);
    ASSERT_EQ(screen->GetCurrentRow(), CreateRoom::kRowCreate);
    const auto& item = *screen->GetCursor().GetItem(CreateRoom::kRowCreate);
    EXPECT_GT(screen->GetScroll(), 0);
    // The whole button, a quarter taller than its row, and the highlight's
    // outline under it: the last row's highlight was cut at the bottom.
    EXPECT_LE(item.rect.y + item.rect.height + 8, CreateRoom::kHeight) << "its highlight shows in the window";
    EXPECT_GE(item.rect.y, 0);
    // The name row stands at 0 when nothing is scrolled, so its top is now the negative scroll.
    // The free word's field starts from 564 and has to move by the same amount, or the texts would
    // drift away from their buttons.
    EXPECT_EQ(buttonTop(CreateRoom::kRowName), -screen->GetScroll());
    EXPECT_FLOAT_EQ(fieldTop(CreateRoom::kRowFreeWord), 564.0f - static_cast<float>(screen->GetScroll()))
        << "the fields move with their rows";
    GoTo(*screen, CreateRoom::kRowName);
    EXPECT_EQ(screen->GetScroll(), 0);
    EXPECT_EQ(buttonTop(CreateRoom::kRowCreate), 620);
    EXPECT_FLOAT_EQ(fieldTop(CreateRoom::kRowFreeWord), 564.0f);
}

TEST_F(RoomScreensTest, DisabledRowsAreSkippedBothWaysAndDecideRunsBeforeCancel) {
    SignIn();
    game.limits = true;
    CreateRoom* screen = Open();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(FieldText(*screen, CreateRoom::kRowWeaponLimit), u"Limited");
    EXPECT_EQ(FieldText(*screen, CreateRoom::kRowArmourLimit), u"Limited");
    GoTo(*screen, CreateRoom::kRowDifficulty);
    Press(xgs::kUiDown, 1);
    EXPECT_EQ(screen->GetCurrentRow(), CreateRoom::kRowPhrases) << "6 and 7 skipped going down";
    // The cursor and the description panel each keep a current row, so both are compared after a
    // move; a skip that reached only one of them would mark the wrong field.
    EXPECT_EQ(Panel(*screen)->GetCurrent(), CreateRoom::kRowPhrases);
    Press(xgs::kUiUp, 1);
    EXPECT_EQ(screen->GetCurrentRow(), CreateRoom::kRowDifficulty) << "and going up";
    EXPECT_EQ(Panel(*screen)->GetCurrent(), CreateRoom::kRowDifficulty);

    // Decide and cancel in one frame: the chat switch opens, then the
    // cancel question.
    GoTo(*screen, CreateRoom::kRowChat);
    // Both bits arrive in the same frame. The test reads the order of LiveObjects as the order of
    // opening, so "switch" before "question" means that the decide was handled first and did not
    // swallow the cancel.
    Frame(xgs::kUiDecide | xgs::kUiCancel);
    Frame();
    std::vector<std::string> order;
    for (const xgs::ui::ObjectHandle& object : system->LiveObjects()) {
        if (dynamic_cast<UiOnlineLobby_SwitchDialog*>(object.Get())) order.push_back("switch");
        if (dynamic_cast<UiCommonDialog_Message*>(object.Get())) order.push_back("question");
    }
    EXPECT_EQ(order, (std::vector<std::string>{"switch", "question"}));
}

TEST_F(RoomScreensTest, SwitchingUserTextOffDisablesItsRowsAndHidesTheTexts) {
    SignIn();
    CreateRoom* screen = Open();
    ASSERT_NE(screen, nullptr);
    GoTo(*screen, CreateRoom::kRowUserText);
    Press(xgs::kUiDecide);
    ASSERT_NE(Live<UiOnlineLobby_SwitchDialog>(), nullptr);
    EXPECT_EQ(Live<UiOnlineLobby_SwitchDialog>()->GetCursor().GetIndex(), 0) << "on: first choice";
    Press(xgs::kUiRight, 1);
    Press(xgs::kUiDecide);
    EXPECT_EQ(Live<UiOnlineLobby_SwitchDialog>(), nullptr);
    EXPECT_EQ(screen->GetUserText(), 0);
    EXPECT_EQ(FieldText(*screen, CreateRoom::kRowUserText), u"Hidden");
    EXPECT_EQ(FieldText(*screen, CreateRoom::kRowName), u"A room");
    EXPECT_EQ(FieldText(*screen, CreateRoom::kRowFreeWord), u"(hidden)");
    for (const int32_t row : {CreateRoom::kRowName, CreateRoom::kRowPhrases, CreateRoom::kRowFreeWord}) {
        EXPECT_FALSE(screen->GetCursor().GetItem(row)->enabled) << row;
        EXPECT_FALSE(screen->GetCursor().GetButton(row).decidable) << row;
    }
    Press(xgs::kUiUp, 1);
    EXPECT_EQ(screen->GetCurrentRow(), CreateRoom::kRowSlots);
    Press(xgs::kUiUp, 1);
    // The name row above is disabled, so the cursor has nowhere to go and must stay where it is;
    // it does not wrap round to the last row either.
    EXPECT_EQ(screen->GetCurrentRow(), CreateRoom::kRowSlots) << "the name row cannot be reached";

    // Cancel on the second choice... the slot dialog: cancelled, unchanged.
    Press(xgs::kUiDecide);
    ASSERT_NE(Live<UiOnlineLobby_MaxPlayerDialog>(), nullptr);
    Press(xgs::kUiRight, 1);
    Press(xgs::kUiCancel);
    EXPECT_EQ(screen->Setup().settings.values[RoomSettingsRecord::kPublicSlots], 3);
}

TEST_F(RoomScreensTest, NotSignedInTheMessageEndsTheScreenWithCode2) {
    // SignIn is left out on purpose in this test. The screen still opens, but with a message over
    // it, and ends itself once that is answered; the twenty frames after the decide leave time for
    // the message, the screen and its panel to close.
    CreateRoom* screen = Open();
    ASSERT_NE(screen, nullptr);
    UiCommonDialog_Message* message = Live<UiCommonDialog_Message>();
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->GetMessage(), u"You are not signed in to the store, so online play is not available.");
    Press(xgs::kUiDecide, 20);
    EXPECT_EQ(GetMissionGlobals().uiExitCode, CreateRoom::kNotSignedIn);
    EXPECT_EQ(Live<CreateRoom>(), nullptr);
    EXPECT_EQ(Live<UiOnlineLobby_SettingBaseDescription>(), nullptr) << "the panel closed with it";
    EXPECT_EQ(CountLive<UiCommonDialog_Message>(), 0) << "opened once";
}

TEST_F(RoomScreensTest, ConfirmingCancelEndsWithCode1AndNoKeepsTheScreen) {
    SignIn();
    CreateRoom* screen = Open();
    ASSERT_NE(screen, nullptr);
    Press(xgs::kUiCancel);
    UiCommonDialog_Message* question = Live<UiCommonDialog_Message>();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->GetMessage(), u"Stop creating the room and go back?");
    EXPECT_EQ(question->GetCursor().GetIndex(), 1) << "No first";
    // The question starts on No, so this decide keeps the screen: the exit code stays at the -1
    // written by SetUp, and the pointer is compared to make sure that it is the same screen and
    // not a new one. The second time, left moves to Yes before the decide.
    Press(xgs::kUiDecide);
    EXPECT_EQ(GetMissionGlobals().uiExitCode, -1);
    ASSERT_EQ(Live<CreateRoom>(), screen);
    Press(xgs::kUiCancel);
    Press(xgs::kUiLeft, 1);
    Press(xgs::kUiDecide, 20);
    EXPECT_EQ(GetMissionGlobals().uiExitCode, CreateRoom::kLeft);
    EXPECT_EQ(Live<CreateRoom>(), nullptr);
}

// A screen that carries the request part alone and records its results.
class RequestProbe final : public UiOnline_RoomCreate {
public:
    // Called while Request().Update() finishes a request. The code is recorded first, and anything
    // but kDone goes on to ShowRequestError, which puts its dialog into core, so core has to be
    // set before a request is started.
    void OnRoomRequestDone(const net::RoomRequest::Result& result) override {
        results.push_back(result.code);
        if (result.code != net::RoomRequest::kDone) ShowRequestError(core, result.code, result.error);
    }
    xgs::ui::SystemCore* core = nullptr;
    std::vector<int32_t> results;
};

TEST_F(RoomScreensTest, AFullRoomShowsOnlyItsMessageAndANewRequestStartsAtOnce) {
    StartFacade();
    RequestProbe probe;
    probe.core = system;
    net::PropertyMap p;
    p[net::RoomProperty::kContentId] = net::PropertyValue::Integer(0, 1);
    // Builds a room whose join stays in the test's hands: the FakeJoin is written through the
    // caller's pointer, and the same object is wrapped for Join() to return. A later Refuse on it
    // therefore ends the request that waits for it. The second call points join at the new room's.
    const auto makeRoom = [&](SmartPtr<FakeJoin>* join) {
        auto* room = new JoinableRoom(p);
        *join = net::IRoom::Join::MakeInstance<FakeJoin>(net::ISessionManager::Session<net::IRoom>(), p);
        room->join = SmartPtr<net::AsyncObject<net::IRoom::Join>>(
            new net::AsyncObject<net::IRoom::Join>(SmartPtr<net::IRoom::Join>(*join)));
        return net::LobbyInfo::RoomInfoPtr(new net::LobbyInfo::RoomInfo(net::ILobby::Rooms::RoomPtr(room)));
    };
    SmartPtr<FakeJoin> join;
    const net::LobbyInfo::RoomInfoPtr full = makeRoom(&join);
    ASSERT_TRUE(probe.JoinRoom(system, full, true, true));
    Frames(2);
    auto wait = xgs::ui::LockAs<UiCommonDialog_ProcessWait>(probe.GetWaitDialog());
    ASSERT_TRUE(wait);
    EXPECT_EQ(wait->GetMessage(), u"Joining the room...");
    wait = {};
    // This join has rejected set and ends as kRefused, which shows a plain message; the second one
    // is refused without setting it and ends as kFailed, which shows the error box. The checks on
    // both dialog types keep the two paths apart.
    join->rejected = true;
    join->Refuse(u"Join::Refused");
    // The probe is a plain local and not an object of the UI system, so the test steps its request
    // by hand. The call that finishes the request returns true and has by then delivered the
    // result and dropped the wait dialog.
    EXPECT_TRUE(probe.Request().Update());
    EXPECT_EQ(probe.results, std::vector<int32_t>{net::RoomRequest::kRefused});
    EXPECT_FALSE(probe.IsRequesting()) << "idle again";
    EXPECT_TRUE(probe.GetWaitDialog().IsEmpty());
    Frames(2);
    EXPECT_EQ(CountLive<UiCommonDialog_ErrorMessage>(), 0) << "a full room never shows the error box";
    ASSERT_EQ(CountLive<UiCommonDialog_Message>(), 1);
    EXPECT_EQ(Live<UiCommonDialog_Message>()->GetMessage(), u"The room is full.");
    // StartFacade stopped the worker, so queued work moves only when it is stepped: one pass over
    // the queue, then the facade's own update, before the next join is asked for.
    WorkerPass();
    network->Update();

    // At once a second join starts, with its wait dialog.
    const net::LobbyInfo::RoomInfoPtr next = makeRoom(&join);
    ASSERT_TRUE(probe.JoinRoom(system, next, true, true));
    EXPECT_TRUE(probe.IsRequesting());
    EXPECT_FALSE(probe.GetWaitDialog().Expired());
    join->Refuse(u"Join::Failed");
    probe.Request().Update();
    Frames(2);
    EXPECT_EQ(probe.results.back(), net::RoomRequest::kFailed);
    EXPECT_EQ(CountLive<UiCommonDialog_ErrorMessage>(), 1) << "a failure with an error value";
    WorkerPass();
    network->Update();

    struct Case {
        int32_t code;
        const char16_t* key;
    };
    for (const Case& c : {Case{2, u"OnlineError_RoomError"}, Case{3, u"OnlineError_RoomFull"},
                          Case{4, u"Lobby_NotHaveContents"}, Case{1, u""}, Case{0, u""}})
        EXPECT_EQ(std::u16string(UiOnline_RoomCreate::ErrorTextKey(c.code)), c.key) << c.code;
}

// The create over a real store client on loopback: the verifier has nothing
// to check, so the room request starts in the frame of the decide, and the
// facade's join completes into a room session: result 0.
TEST_F(RoomScreensTest, CreatingOverLoopbackEndsWithCode0AndTheRoomCarriesTheSettings) {
    SignIn();
    // SetUp has already made a facade over the fake lobby. It is destroyed here, and the new one
    // is created only after SetStore has named the real lobbies. The network member is reassigned
    // as well, since TearDown goes on to use it.
    Network::DestroyInstance();
    Network::SetLobbyFactory(nullptr);
    net::ClientStorePeers peers(storetest::MachineConfig(pal::store::kIndividualIdBase | 41, "gamma"));
    net::ClientStoreLobbies lobbies(peers);
    ASSERT_TRUE(peers.GetClient().Open());
    peers.GetClient().SetHosts({});
    Network::SetStore(&lobbies);
    network = Network::CreateInstance();
    net::RegisterNetworkLinks();
    network->Initialize();
    const Network::LobbySession lobby = network->CreateLobbySession();
    ASSERT_TRUE(lobby.IsValid());
    // One step of the whole chain, in the order the data travels: the store client's callbacks,
    // then the facade, then a UI frame. Frames alone would leave the network part standing still,
    // so the waits below pump this step instead.
    const auto frame = [&] {
        lobbies.RunCallbacks();
        network->Update();
        Frame();
    };
    ASSERT_TRUE(storetest::PumpWith({}, frame, [&] { return lobby->IsReady(); }));

    CreateRoom* screen = Open();
    ASSERT_NE(screen, nullptr);
    GoTo(*screen, CreateRoom::kRowCreate);
    // A single frame and not Press, because the checks after it must find the request already
    // running, before any later frame could have started it.
    Frame(xgs::kUiDecide);
    EXPECT_TRUE(screen->IsRequesting()) << "the request starts in the decide's frame";
    EXPECT_TRUE(screen->GetVerifyDialog().Expired() || screen->GetVerifyDialog().IsEmpty());
    auto wait = xgs::ui::LockAs<UiCommonDialog_ProcessWait>(screen->GetWaitDialog());
    ASSERT_TRUE(wait);
    EXPECT_EQ(wait->GetMessage(), u"Joining the room...");
    wait = {};
    // Replies come over a socket in their own time, so the loop runs until the exit code leaves
    // the -1 written by SetUp instead of counting frames.
    ASSERT_TRUE(storetest::PumpWith({}, frame, [&] { return GetMissionGlobals().uiExitCode != -1; }));
    EXPECT_EQ(GetMissionGlobals().uiExitCode, CreateRoom::kCreated);
    EXPECT_TRUE(network->GetRoomSession().IsValid());
    // The settings have reached the game by now: mission 2 is the one set in the fixture. The name
    // is not built from the store's "Tester", since the fake game's own player name was left in
    // place.
    EXPECT_EQ(game.hostMission, 2);
    EXPECT_EQ(game.hostDifficulty, 1);
    EXPECT_EQ(std::u16string(game.room.name), u"Sample's room");
    Frames(20);
    EXPECT_EQ(Live<CreateRoom>(), nullptr);

    // Finalized here and not left to TearDown alone: peers and lobbies are locals that are
    // destroyed when the body ends, before TearDown runs, and the facade must be done with them by
    // then.
    network->Finalize();
    net::UnregisterNetworkLinks();
}

}  // namespace room_screens_test
