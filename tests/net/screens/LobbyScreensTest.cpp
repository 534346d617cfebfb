// The lobby, its room list and search screens and the room setting screen
// without a device, driven by scripted pad input through the UI system over
// the facade's fake lobby: what a room row shows, the rows of a full page,
// the mission range of the filter, the search's one-at-a-time rule and its
// next page, the lobby's results, and the settings the room setting screen
// writes. The online clock is the test's: a search ends exactly when the
// test has moved it 2000 ms on.
#include <memory>

#include "net/screens/RoomPhraseText.h"
#include "net/screens/UiOnlineLobby_Main.h"
#include "net/screens/UiOnlineLobby_RoomList.h"
#include "net/screens/UiOnlineLobby_Search.h"
#include "net/screens/UiOnlineRoom_RoomSetting.h"
#include "net/session/Clock.h"
#include "net/sync/RoomText.h"
#include "tests/net/screens/RoomScreensRig.h"
#include "ui/framework/dialogs/UiCommonDialog_Message.h"
#include "ui/framework/dialogs/UiCommonDialog_ProcessWait.h"
#include "ui/framework/dialogs/UiCommon_Softkeyboard.h"

namespace lobby_screens_test {

using netscreens::RoomRow;
using netscreens::RoomRowTexts;
using netscreens::UiOnlineLobby_Main;
using netscreens::UiOnlineLobby_RoomList;
using netscreens::UiOnlineLobby_SearchRoom;
using netscreens::UiOnlineLobby_SearchRoom_Base;
using netscreens::UiOnlineLobby_SearchRoomDialog;
using netscreens::UiOnlineRoom_RoomSetting;
using room_screens_test::FakeLobby;

// Phrase p of category c reads "phrase c.p".
class NumberedPhrases final : public netscreens::RoomPhraseSource {
public:
    std::u16string Text(int32_t category, int32_t index) const override {
        const std::string text = "phrase " + std::to_string(category) + "." + std::to_string(index);
        return std::u16string(text.begin(), text.end());
    }
};

class LobbyScreensTest : public room_screens_test::RoomScreensTest {
protected:
    void SetUp() override {
        room_screens_test::RoomScreensTest::SetUp();
        game.online = true;
    }
    void TearDown() override {
        netscreens::SetRoomPhraseSource(nullptr);
        room_screens_test::RoomScreensTest::TearDown();
    }

    UiOnlineLobby_Main* OpenLobby() {
        xgs::ui::ObjectInitParamBase param;
        // The factory is handed in by the online layer's install; without it
        // the lobby is made by its class.
        if (system->CreateObject(UiOnlineLobby_Main::kFactoryName, param).IsEmpty()) system->Create<UiOnlineLobby_Main>();
        Frames(2);
        return Live<UiOnlineLobby_Main>();
    }
    // The facade with its lobby, whose searches find `rooms` rooms.
    void StartLobby(int32_t rooms) {
        StartFacade();
        ASSERT_NE(FakeLobby::s_last, nullptr);
        FakeLobby::s_last->page = rooms;
    }
    // The running search answers (with the rooms of the page size it
    // started with), the clock moves on to its 2000 ms, the frames take the
    // answer; later searches find `next` rooms.
    void AnswerSearch(int32_t next = 0) {
        ASSERT_NE(FakeLobby::s_last, nullptr);
        ASSERT_TRUE(FakeLobby::s_last->last);
        FakeLobby::s_last->last->Answer();
        FakeLobby::s_last->page = next;
        clock.AdvanceMs(net::RoomSearch::kTimeoutMs);
        Frames(3);
    }
    UiOnlineLobby_RoomList* List(UiOnlineLobby_Main& lobby) const {
        return xgs::ui::LockAs<UiOnlineLobby_RoomList>(lobby.GetRoomList()).object;
    }
    // A found room's record.
    static net::LobbyInfo::RoomInfo Room() {
        net::LobbyInfo::RoomInfo room;
        room.Reset();
        room.contentId = 77;
        room.mission = 3;
        room.difficulty = 1;
        room.roomName = u"Ant hill";
        room.packageJapanese = u"\u57fa\u672c";
        room.packageEnglish = u"Base";
        room.hostName = u"Host";
        room.memberCount = 3;
        room.memberLimit = 4;
        room.chat = 1;
        room.userText = 1;
        room.weaponLimit = 1;
        room.armourLimit = 0;
        room.freeWord = u"Welcome";
        return room;
    }
    static std::vector<net::LobbyInfo::RoomInfoPtr> Rooms(size_t count) {
        std::vector<net::LobbyInfo::RoomInfoPtr> rooms;
        for (size_t i = 0; i < count; ++i) rooms.emplace_back(new net::LobbyInfo::RoomInfo(Room()));
        return rooms;
    }

    net::ManualClock clock;
    net::ScopedClock scopedClock{clock};
};

TEST_F(LobbyScreensTest, ARoomRowShowsOnlyCheckedValues) {
    NumberedPhrases phrases;
    netscreens::SetRoomPhraseSource(&phrases);
    struct Case {
        const char* name;
        void (*change)(net::LobbyInfo::RoomInfo&);
        int32_t language;
        int32_t cell;
        std::u16string expected;
    };
    const Case kCases[] = {
        {"difficulty 1", [](net::LobbyInfo::RoomInfo&) {}, 1, netscreens::kCellDifficulty, u"Normal"},
        {"difficulty 5 shows nothing", [](net::LobbyInfo::RoomInfo& r) { r.difficulty = 5; }, 1,
         netscreens::kCellDifficulty, u""},
        {"difficulty -1 shows nothing", [](net::LobbyInfo::RoomInfo& r) { r.difficulty = -1; }, 1,
         netscreens::kCellDifficulty, u""},
        {"no phrase", [](net::LobbyInfo::RoomInfo& r) { r.phrase1 = -1; }, 1, netscreens::kCellPhrase1, u"(none)"},
        {"category 2, phrase 3", [](net::LobbyInfo::RoomInfo& r) { r.phrase2 = 0x00020003; }, 1,
         netscreens::kCellPhrase2, u"phrase 2.3"},
        {"both halves unsigned", [](net::LobbyInfo::RoomInfo& r) { r.phrase1 = static_cast<int32_t>(0xFFFE0001u); }, 1,
         netscreens::kCellPhrase1, u"phrase 65534.1"},
        {"3 of 4 members", [](net::LobbyInfo::RoomInfo&) {}, 1, netscreens::kCellMembers, u"3/4"},
        {"language 0: the Japanese package name", [](net::LobbyInfo::RoomInfo&) {}, 0, netscreens::kCellPackage,
         u"\u57fa\u672c"},
        {"language 2: the English one", [](net::LobbyInfo::RoomInfo&) {}, 2, netscreens::kCellPackage, u"Base"},
        {"contents this game lacks", [](net::LobbyInfo::RoomInfo&) {}, 1, netscreens::kCellMission,
         u"Contents you do not have"},
        {"weapons limited", [](net::LobbyInfo::RoomInfo&) {}, 1, netscreens::kCellWeaponLimit, u"Limited"},
        {"armour free", [](net::LobbyInfo::RoomInfo&) {}, 1, netscreens::kCellArmourLimit, u"Free"},
        {"chat allowed", [](net::LobbyInfo::RoomInfo&) {}, 1, netscreens::kCellChat, u"Allowed"},
        {"chat 0", [](net::LobbyInfo::RoomInfo& r) { r.chat = 0; }, 1, netscreens::kCellChat, u"Not allowed"},
        {"room name", [](net::LobbyInfo::RoomInfo&) {}, 1, netscreens::kCellRoomName, u"Ant hill"},
        {"host", [](net::LobbyInfo::RoomInfo&) {}, 1, netscreens::kCellHost, u"Host"},
        {"free word", [](net::LobbyInfo::RoomInfo&) {}, 1, netscreens::kCellFreeWord, u"Welcome"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        net::LobbyInfo::RoomInfo room = Room();
        c.change(room);
        RoomRowTexts texts;
        const RoomRow row = texts.Fill(room, c.language);
        EXPECT_EQ(row.cells[static_cast<size_t>(c.cell)], c.expected);
    }
    // Without a phrase source every phrase is the none text.
    netscreens::SetRoomPhraseSource(nullptr);
    net::LobbyInfo::RoomInfo room = Room();
    room.phrase1 = 0x00020003;
    RoomRowTexts texts;
    EXPECT_EQ(texts.Fill(room, 1).cells[netscreens::kCellPhrase1], u"(none)");
}

TEST_F(LobbyScreensTest, AFullPageEndsInTheNextPageRowAndTheListMovesByThePad) {
    std::vector<UiOnlineLobby_RoomList::Result> chosen;
    UiOnlineLobby_RoomList::InitParam param;
    param.callback = [](const UiOnlineLobby_RoomList::Result& result, void* context) {
        static_cast<std::vector<UiOnlineLobby_RoomList::Result>*>(context)->push_back(result);
    };
    param.context = &chosen;
    system->Create<UiOnlineLobby_RoomList>(param);
    Frames(2);
    UiOnlineLobby_RoomList* list = Live<UiOnlineLobby_RoomList>();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->GetRows().empty());

    const std::vector<net::LobbyInfo::RoomInfoPtr> twenty = Rooms(20);
    list->SetRooms(twenty, true);
    ASSERT_EQ(list->GetRows().size(), 21u);
    EXPECT_FALSE(list->GetRows()[20].room) << "the next-page row";
    EXPECT_TRUE(list->GetRows()[19].room);
    const std::vector<net::LobbyInfo::RoomInfoPtr> nineteen = Rooms(19);
    list->SetRooms(nineteen, false);
    ASSERT_EQ(list->GetRows().size(), 19u);
    EXPECT_TRUE(list->GetRows()[18].room);

    // Without the input the pad does nothing; with it Down walks the rows,
    // stopping at the last, and the list scrolls half the way a frame.
    list->SetRooms(twenty, true);
    list->SelectFirstRow();
    Press(xgs::kUiDown, 1);
    EXPECT_EQ(list->GetSelectedRow(), 0);
    list->TakeInput();
    for (int i = 0; i < 25; ++i) Press(xgs::kUiDown, 0);
    EXPECT_EQ(list->GetSelectedRow(), 20);
    Frames(30);
    EXPECT_EQ(list->GetScrollOffset(), 21 * UiOnlineLobby_RoomList::kRowHeight - UiOnlineLobby_RoomList::kHeight - 1)
        << "the last row wholly in view (the eased offset stops a pixel short)";
    Press(xgs::kUiDecide, 1);
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_FALSE(chosen[0].room) << "the next-page row hands an empty room";
    Press(xgs::kUiUp, 1);
    Press(xgs::kUiDecide, 1);
    ASSERT_EQ(chosen.size(), 2u);
    EXPECT_EQ(chosen[1].room.Get(), twenty[19].Get());
    EXPECT_EQ(chosen[1].chat, 1);
    EXPECT_EQ(chosen[1].userText, 1);

    // A shrink below the selected row: the cursor is clamped, the selected
    // row stays, so deciding does nothing until the player moves.
    list->SetRooms(Rooms(5), false);
    EXPECT_EQ(list->GetCursorRow(), 4);
    Press(xgs::kUiDecide, 1);
    EXPECT_EQ(chosen.size(), 2u);
    // Right hands the input back; B does nothing.
    Press(xgs::kUiCancel, 1);
    EXPECT_TRUE(list->HasInput());
    Press(xgs::kUiRight, 1);
    EXPECT_FALSE(list->HasInput());
    EXPECT_EQ(list->GetLook(0), UiOnlineLobby_RoomList::kLookIdle);
}

TEST_F(LobbyScreensTest, TheMissionRangeIsFiveEachSideKeptInsideTheMissions) {
    struct Case {
        int32_t mission, count;
        std::u16string expected;
    };
    const Case kCases[] = {
        {0, 50, u"Missions 1 to 6"}, {49, 50, u"Missions 45 to 50"}, {20, 50, u"Missions 16 to 26"},
        {2, 4, u"Missions 1 to 4"},  {-1, 50, u"Any"},
    };
    for (const Case& c : kCases) EXPECT_EQ(netscreens::FormatMissionRange(c.mission, c.count), c.expected) << c.mission;
}

TEST_F(LobbyScreensTest, TheLobbySearchesOnceAtATimeAndPagesOnWithTheCursorKept) {
    SignIn();
    StartLobby(0);
    UiOnlineLobby_Main* lobby = OpenLobby();
    ASSERT_NE(lobby, nullptr);
    EXPECT_EQ(lobby->GetSearchCount(), 1u) << "a search when it opens";
    auto wait = xgs::ui::LockAs<UiCommonDialog_ProcessWait>(lobby->GetWaitDialog());
    ASSERT_TRUE(wait);
    EXPECT_EQ(wait->GetMessage(), u"Looking for rooms...");
    wait = {};
    // Answered at once, the search still runs its 2000 ms.
    FakeLobby::s_last->last->Answer();
    clock.AdvanceMs(net::RoomSearch::kTimeoutMs - 1);
    Frames(3);
    EXPECT_TRUE(lobby->IsSearching());
    EXPECT_FALSE(lobby->GetWaitDialog().Expired());
    clock.AdvanceMs(1);
    Frames(3);
    EXPECT_FALSE(lobby->IsSearching());
    EXPECT_TRUE(lobby->GetWaitDialog().Expired());

    // No room: Left leaves the input with the menu.
    UiOnlineLobby_RoomList* list = List(*lobby);
    ASSERT_NE(list, nullptr);
    Press(xgs::kUiLeft, 2);
    EXPECT_FALSE(list->HasInput());

    // Two refreshes in a row make one search.
    FakeLobby::s_last->page = 20;
    lobby->RunButton(UiOnlineLobby_Main::kRefresh);
    lobby->RunButton(UiOnlineLobby_Main::kRefresh);
    EXPECT_EQ(lobby->GetSearchCount(), 2u);
    EXPECT_EQ(FakeLobby::s_last->offsets.size(), 2u);
    AnswerSearch(5);
    ASSERT_EQ(lobby->GetRoomsShown().size(), 20u);
    EXPECT_TRUE(lobby->HasMorePages());
    ASSERT_EQ(list->GetRows().size(), 21u);
    EXPECT_EQ(list->GetCursorRow(), 0);

    // Left hands the list the input; down to the next-page row and decide:
    // the next page from offset 20 is appended, the cursor stays on row 20.
    Press(xgs::kUiLeft, 2);
    ASSERT_TRUE(list->HasInput());
    for (int i = 0; i < 20; ++i) Press(xgs::kUiDown, 0);
    ASSERT_EQ(list->GetSelectedRow(), 20);
    Press(xgs::kUiDecide, 1);
    ASSERT_EQ(FakeLobby::s_last->offsets.size(), 3u);
    EXPECT_EQ(FakeLobby::s_last->offsets.back(), 20);
    EXPECT_FALSE(lobby->GetWaitDialog().Expired());
    EXPECT_EQ(lobby->GetRoomsShown().size(), 20u) << "the shown rooms stay until the page is in";
    AnswerSearch(3);
    EXPECT_EQ(lobby->GetRoomsShown().size(), 25u);
    EXPECT_FALSE(lobby->HasMorePages());
    EXPECT_EQ(list->GetRows().size(), 25u);
    EXPECT_EQ(list->GetCursorRow(), 20);
    EXPECT_EQ(lobby->GetSearchCount(), 2u) << "a next page is no new search";

    // A refresh starts over with an empty list and puts the cursor on row 0.
    Press(xgs::kUiRight, 2);
    lobby->RunButton(UiOnlineLobby_Main::kRefresh);
    AnswerSearch();
    EXPECT_EQ(lobby->GetRoomsShown().size(), 3u);
    EXPECT_EQ(list->GetCursorRow(), 0);
}

TEST_F(LobbyScreensTest, TheLobbyEndsWithItsResultCodes) {
    SignIn();
    StartLobby(0);
    UiOnlineLobby_Main* lobby = OpenLobby();
    ASSERT_NE(lobby, nullptr);
    AnswerSearch();
    // Leaving asks first, No first; No keeps the lobby, Yes gives 1.
    for (int i = 0; i < 8; ++i) Press(xgs::kUiDown, 0);
    ASSERT_EQ(lobby->GetCurrentButton(), UiOnlineLobby_Main::kExit);
    Press(xgs::kUiDecide, 2);
    auto* question = Live<UiCommonDialog_Message>();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->GetMessage(), u"Leave the online lobby?");
    EXPECT_EQ(question->GetCursor().GetIndex(), 1) << "No first";
    Press(xgs::kUiDecide, 12);
    EXPECT_EQ(GetMissionGlobals().uiExitCode, -1);
    ASSERT_EQ(Live<UiOnlineLobby_Main>(), lobby);
    Press(xgs::kUiDecide, 2);
    Press(xgs::kUiLeft, 1);
    Press(xgs::kUiDecide, 20);
    EXPECT_EQ(GetMissionGlobals().uiExitCode, UiOnlineLobby_Main::kResultLeft);
    EXPECT_EQ(Live<UiOnlineLobby_Main>(), nullptr);
    EXPECT_EQ(Live<UiOnlineLobby_RoomList>(), nullptr) << "the list closes with the group";

    // A joined room of the third package: 0x203.
    GetMissionGlobals().uiExitCode = -1;
    lobby = OpenLobby();
    ASSERT_NE(lobby, nullptr);
    net::RoomRequest::Result joined;
    joined.packIndex = 2;
    joined.code = net::RoomRequest::kDone;
    lobby->OnRoomRequestDone(joined);
    EXPECT_EQ(GetMissionGlobals().uiExitCode, 0x203);

    // Create a room: 0 at once.
    Frames(20);
    GetMissionGlobals().uiExitCode = -1;
    lobby = OpenLobby();
    ASSERT_NE(lobby, nullptr);
    AnswerSearch();
    Press(xgs::kUiDecide, 2);
    EXPECT_EQ(GetMissionGlobals().uiExitCode, UiOnlineLobby_Main::kResultCreate);
}

TEST_F(LobbyScreensTest, NotSignedInTheLobbyEndsWithCode2) {
    StartLobby(0);
    UiOnlineLobby_Main* lobby = OpenLobby();
    ASSERT_NE(lobby, nullptr);
    AnswerSearch();
    Frames(2);
    auto* message = Live<UiCommonDialog_Message>();
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->GetMessage(), u"You are not signed in to the store, so online play is not available.");
    Press(xgs::kUiDecide, 20);
    EXPECT_EQ(GetMissionGlobals().uiExitCode, UiOnlineLobby_Main::kResultFailed);
}

TEST_F(LobbyScreensTest, TheSearchDialogChoosesHowAndAKeywordClearsTheFilters) {
    SignIn();
    StartLobby(0);
    game.savedSearch.filters[netscreens::kFilterDifficulty] = 3;
    UiOnlineLobby_Main* lobby = OpenLobby();
    ASSERT_NE(lobby, nullptr);
    AnswerSearch();
    lobby->RunButton(UiOnlineLobby_Main::kFilter);
    Frames(2);
    auto* dialog = Live<UiOnlineLobby_SearchRoomDialog>();
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(dialog->GetCursor().ItemCount(), 3u);
    EXPECT_EQ(dialog->GetCursor().GetItem(0)->rect.y, 96);
    EXPECT_EQ(dialog->GetCursor().GetItem(2)->rect.y, 224);
    // B: nothing further, the dialog closes.
    Press(xgs::kUiCancel, 12);
    EXPECT_EQ(Live<UiOnlineLobby_SearchRoomDialog>(), nullptr);
    EXPECT_EQ(lobby->GetSearchCount(), 1u);

    // By name: the keyboard; its 24 characters are saved cut to 20 and
    // every filter goes back to any.
    lobby->RunButton(UiOnlineLobby_Main::kFilter);
    Frames(2);
    Press(xgs::kUiDecide, 4);
    EXPECT_EQ(Live<UiOnlineLobby_SearchRoomDialog>(), nullptr);
    auto* keyboard = Live<UiCommon_Softkeyboard>();
    ASSERT_NE(keyboard, nullptr);
    // Closed from outside: a cancellation, no search.
    keyboard->OnCloseRequest();
    keyboard->RequestClose();
    Frames(12);
    EXPECT_EQ(lobby->GetSearchCount(), 1u);
    system->Clear();
    lobby = OpenLobby();
    ASSERT_NE(lobby, nullptr);
    AnswerSearch();
    lobby->SearchByKeyword(u"abcdefghijklmnopqrstuvwx");
    EXPECT_EQ(net::TextOf(game.savedSearch.text, 20), u"abcdefghijklmnopqrst");
    EXPECT_EQ(game.savedSearch.text[20], 0);
    EXPECT_EQ(game.savedSearch.filters[netscreens::kFilterDifficulty], -1);
    EXPECT_EQ(game.savedSearch.last, 0);
    EXPECT_TRUE(lobby->IsSearching());

    // Without the players' texts the dialog has two buttons at 96 and 160.
    AnswerSearch();
    network->SetUserTextFlag(false);
    lobby->RunButton(UiOnlineLobby_Main::kFilter);
    Frames(2);
    dialog = Live<UiOnlineLobby_SearchRoomDialog>();
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(dialog->GetCursor().ItemCount(), 2u);
    EXPECT_EQ(dialog->GetCursor().GetItem(0)->rect.y, 96);
    EXPECT_EQ(dialog->GetCursor().GetItem(0)->value, 1u);
    EXPECT_EQ(dialog->GetCursor().GetItem(1)->rect.y, 160);
}

TEST_F(LobbyScreensTest, TheFilterScreenEditsACopyAndOnlyApplyWritesIt) {
    SignIn();
    StartLobby(0);
    UiOnlineLobby_Main* lobby = OpenLobby();
    ASSERT_NE(lobby, nullptr);
    AnswerSearch();
    lobby->RunButton(UiOnlineLobby_Main::kFilter);
    Frames(2);
    Press(xgs::kUiDown, 0);
    Press(xgs::kUiDecide, 12);
    auto* filter = Live<UiOnlineLobby_SearchRoom>();
    ASSERT_NE(filter, nullptr) << "one online package: the kind without contents";
    EXPECT_EQ(filter->RowOf(UiOnlineLobby_SearchRoom_Base::kContents), -1);
    EXPECT_EQ(filter->RowOf(UiOnlineLobby_SearchRoom_Base::kApply), 6);
    EXPECT_EQ(filter->GetRows()[6].rect[1], 350);
    EXPECT_EQ(FieldText(*filter, filter->RowOf(UiOnlineLobby_SearchRoom_Base::kWeaponLimit)), u"Any");

    // The weapon limit of any opens its switch on the first choice, which
    // limits it.
    GoTo(*filter, filter->RowOf(UiOnlineLobby_SearchRoom_Base::kWeaponLimit));
    Press(xgs::kUiDecide, 12);
    auto* choice = Live<room_screens_test::UiOnlineLobby_SwitchDialog>();
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(choice->GetCursor().GetIndex(), 0) << "first choice";
    Press(xgs::kUiDecide, 12);
    EXPECT_EQ(filter->Conditions().filters[netscreens::kFilterWeaponLimit], 1);
    EXPECT_EQ(FieldText(*filter, filter->RowOf(UiOnlineLobby_SearchRoom_Base::kWeaponLimit)), u"Limited");
    EXPECT_EQ(game.savedSearch.filters[netscreens::kFilterWeaponLimit], -1) << "the saved conditions wait for apply";

    // Cancel asks; No keeps the copy.
    Press(xgs::kUiCancel, 12);
    ASSERT_NE(Live<UiCommonDialog_Message>(), nullptr);
    Press(xgs::kUiDecide, 12);
    ASSERT_EQ(Live<UiOnlineLobby_SearchRoom>(), filter);
    EXPECT_EQ(filter->Conditions().filters[netscreens::kFilterWeaponLimit], 1);

    // Apply writes it and starts a search.
    GoTo(*filter, filter->RowOf(UiOnlineLobby_SearchRoom_Base::kApply));
    Press(xgs::kUiDecide, 12);
    EXPECT_EQ(game.savedSearch.filters[netscreens::kFilterWeaponLimit], 1);
    EXPECT_EQ(Live<UiOnlineLobby_SearchRoom>(), nullptr);
    EXPECT_EQ(lobby->GetSearchCount(), 2u);
}

TEST_F(LobbyScreensTest, TheRoomSettingKeepsA24CharacterFreeWordAndApplyAlwaysWrites) {
    SignIn();
    game.difficulty = 2;
    game.room.values[RoomSettingsRecord::kWeaponLimit] = 0;
    system->Create<UiOnlineRoom_RoomSetting>();
    Frames(12);
    auto* screen = Live<UiOnlineRoom_RoomSetting>();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->GetRows().size(), 6u);
    EXPECT_EQ(screen->Setup().difficulty, 2);
    EXPECT_EQ(FieldText(*screen, UiOnlineRoom_RoomSetting::kRowWeaponLimit), u"Free");

    // 24 characters kept, 25 cut; the word always ends at position 25.
    screen->OnFreeWordEntered(u"abcdefghijklmnopqrstuvwx");
    Frames(2);
    EXPECT_EQ(net::TextOf(screen->Setup().settings.freeWord, RoomSettingsRecord::kFreeWordLength),
              u"abcdefghijklmnopqrstuvwx");
    screen->OnFreeWordEntered(u"abcdefghijklmnopqrstuvwxyz");
    Frames(2);
    EXPECT_EQ(net::TextOf(screen->Setup().settings.freeWord, RoomSettingsRecord::kFreeWordLength),
              u"abcdefghijklmnopqrstuvwx");
    EXPECT_EQ(screen->Setup().settings.freeWord[RoomSettingsRecord::kFreeWordLength], 0);
    EXPECT_EQ(FieldText(*screen, UiOnlineRoom_RoomSetting::kRowFreeWord), u"abcdefghijklmnopqrstuvwx");

    // A confirmed cancel writes nothing.
    Press(xgs::kUiCancel, 12);
    Press(xgs::kUiLeft, 1);
    Press(xgs::kUiDecide, 12);
    EXPECT_EQ(Live<UiOnlineRoom_RoomSetting>(), nullptr);
    EXPECT_EQ(net::TextOf(game.room.freeWord, RoomSettingsRecord::kFreeWordLength), u"");

    // Apply without a change still writes the settings.
    game.room.freeWord[0] = u'Z';
    game.hostDifficulty = -1;
    system->Create<UiOnlineRoom_RoomSetting>();
    Frames(12);
    screen = Live<UiOnlineRoom_RoomSetting>();
    ASSERT_NE(screen, nullptr);
    GoTo(*screen, UiOnlineRoom_RoomSetting::kRowApply);
    Press(xgs::kUiDecide, 12);
    EXPECT_EQ(Live<UiOnlineRoom_RoomSetting>(), nullptr);
    EXPECT_EQ(game.hostDifficulty, 2) << "the difficulty and its second copy";
    EXPECT_EQ(game.room.freeWord[0], u'Z');
    EXPECT_TRUE(Traced("settings applied"));
}

}  // namespace lobby_screens_test
