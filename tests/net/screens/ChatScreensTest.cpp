// The chat screens over the sample chat phrase table (served from an
// archive in a temporary folder), driven by scripted pad input through the
// UI system, with the session, the team and the sending answered by a
// recording stand-in: menu chains and where their picks report, free text
// with the banned-word question, the member list, the chat wheel's ring
// and release rules, and the watchdog's menus, wheel and received chat.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "../../ui/framework/dialogs/DialogRig.h"
#include "ArchiveFolderRig.h"
#include "base/fs/FileBufferCache.h"
#include "base/fs/FileSystem.h"
#include "base/fs/IoPathConverter.h"
#include "framework/input/InputSettings.h"
#include "net/screens/UiChat.h"
#include "net/screens/UiChat_ShortCut.h"
#include "net/screens/UiChat_WatchDog.h"
#include "tests/net/sync/NetworkTestSupport.h"
#include "tools/datakit/cpk/CpkWriter.h"
#include "tools/datakit/tpo/TpoWriter.h"
#include "tests/support/SampleEntriesOnce.h"
#include "tools/sampledata/ChatScreenData.h"
#include "tools/sampledata/ChatScreenTexts.h"
#include "tools/sampledata/PhraseTables.h"
#include "ui/framework/dialogs/UiCommonDialog_Message.h"
#include "ui/framework/dialogs/UiCommon_Softkeyboard.h"
#include "ui/options/player/PlayerOptionScreens.h"

namespace chat_screens_test {

using netscreens::UiChat;
using netscreens::UiChat_Base;
using netscreens::UiChat_ShortCut;
using netscreens::UiChat_Users;
using netscreens::UiChat_WatchDog;

// One recorded call of SendPhrase. The text is copied out of the message, so a test can still read
// it after the screens that sent it are gone.
struct SentPhrase {
    net::PhraseReference phrase;
    bool toEverybody = true;
    std::u16string text;
};

// A room member with a name.
class NamedMember final : public net::Users::User {
public:
    NamedMember(net::Users& owner, const net::Users::UserInit& record) : User(owner, record) {}
    // Has the signature that UserInit::create expects, so Users::AddUser can build this type. The
    // record carries no name; MakeMember fills it in afterwards.
    static net::Users::UserPtr Create(net::Users& owner, const net::Users::UserInit& record) {
        return Make<NamedMember>(owner, record);
    }
    std::u16string GetName() const override { return name; }
    std::u16string GetDisplayName() const override { return name; }
    bool IsBlockedFor(const net::Users::UserPtr&) const override { return false; }
    bool WriteIdentity(tpk::SerialStream&) const override { return false; }
    bool MatchesIdentity(const void*, size_t) const override { return false; }
    // The key and the store id both come from the member's id, so two members differ here as long
    // as their ids do.
    std::string GetKey() const override { return "key:" + std::to_string(GetId()); }
    uint64_t GetStoreId() const override { return GetId(); }
    bool IsFriend(const net::Users::UserPtr&) const override { return false; }
    int32_t GetLocalIndex() const override { return 0; }

    std::u16string name;
};

// Stands in for the session and the sender: the screens read their answers from the public fields,
// which a test may change between frames, and whatever they send is appended to the lists. The
// fixture installs it in SetUp and takes it out again in TearDown.
class RecordingLinks final : public netscreens::ChatScreenLinks {
public:
    int32_t SessionState() override { return state; }
    bool IsOnlineMode() override { return online; }
    bool IsOnlineMissionPlaying() override { return false; }
    int32_t LocalPlayerCount() override { return players; }
    // An empty speaker for every player, just as SoldierOfUser gives an empty pointer for every
    // user, so nobody has a soldier in these tests. That is why the menus opened without a user
    // offer no gestures.
    net::ChatSpeaker FindPlayer(int32_t) override { return {}; }
    std::vector<net::Users::UserPtr> RoomMembers() override { return members; }
    int32_t LocalRoomLocation() override { return location; }
    tpk::ut::WeakPtr<xgs::game::SceneObject> SoldierOfUser(const net::Users::UserPtr&) override { return {}; }
    void PostNoticeLine(const std::u16string& text) override { lines.push_back(text); }
    void SendFreeText(const net::ChatSpeaker&, const std::u16string& text) override { freeTexts.push_back(text); }
    void SendPhrase(const net::ChatSpeaker&, const net::Users::UserPtr& recipient, const net::PhraseReference& phrase,
                    const net::ChatMessage& message) override {
        // A null recipient is how the screens address everybody.
        phrases.push_back({phrase, !recipient, message.Text()});
    }

    // The tests use 0 for neither room nor game, 1 for a room and 2 for a game.
    int32_t state = 1;
    bool online = false;
    int32_t players = 1;
    // 0 is the room screen, where the watchdog leaves received chat to that screen's own window; 1
    // is away from it.
    int32_t location = 0;
    std::vector<net::Users::UserPtr> members;
    std::vector<std::u16string> lines;
    std::vector<std::u16string> freeTexts;
    std::vector<SentPhrase> phrases;
};

// Fixture for the tests below. It puts the sample texts, the archives and the recording links in
// place before a test creates a screen, and offers helpers to open menus, press buttons and find
// the screens that result. Tests drive frames by hand, so a result is visible only once enough
// frames have run.
class ChatScreensTest : public dialogrig::DialogTest {
protected:
    void SetUp() override {
        dialogrig::DialogTest::SetUp();
        datakit::TpoWriter table;
        for (const auto& [key, text] : sampledata::ChatScreenTexts()) table.Add(key, datakit::TpoNode::String(text));
        table.Add(u"%CHAT_KEYBOARD%", datakit::TpoNode::String(u"Type a message"));
        table.Add(u"%CHAT_APPEAL%", datakit::TpoNode::String(u"Gestures"));
        // The table is built into a member, so the bytes handed to the text registration stay in
        // place for the whole test.
        m_texts = table.Write(datakit::Endian::Big);
        ASSERT_TRUE(tpk::res::ResourceManager::GetInstance()->RegisterTextTable(
            tpk::fs::PathKey(u"app:/etc/ChatScreens.txt_tpo"), m_texts.data(), m_texts.size()));
        std::vector<datakit::CpkFileSpec> entries = testsupport::EntriesOnce<sampledata::PhraseTableEntries>();
        for (const datakit::CpkFileSpec& entry : testsupport::EntriesOnce<sampledata::ChatScreenEntries>()) entries.push_back(entry);
        // The phrase tables and the wheel's textures are read from these archives, so they must be
        // open before any chat screen is created. Opening them also moves the working folder,
        // which TearDown undoes through Close.
        ASSERT_TRUE(m_archives.Open(entries));
        netscreens::SetChatScreenLinks(&links);
        m_scheme = xgs::controller::UsePadScheme;
        // 1 is the pad scheme and 0 the keyboard one. The setting is global, so the former value
        // is saved first and written back in TearDown.
        xgs::controller::UsePadScheme = 1;
    }
    // The order matters: the screens go first, while the links and the archives they use still
    // exist, then the pointer to the links is cleared before that member dies. The test of system
    // is needed because TearDown also runs after a SetUp that stopped at a failed assertion.
    void TearDown() override {
        if (system) system->Clear();
        netscreens::SetChatScreenLinks(nullptr);
        xgs::controller::UsePadScheme = m_scheme;
        m_archives.Close();
        dialogrig::DialogTest::TearDown();
    }

    // A root menu read with the menu bits (the pad's up, down, decide and
    // cancel), for player 0.
    UiChat* OpenMenu(int32_t category, int32_t group, bool external, int32_t startInFreeText = 0) {
        UiChat::InitParam param;
        param.inputSet = UiChat_Base::kInputSetMenu;
        param.player = 0;
        param.category = category;
        param.group = group;
        param.startInFreeText = startInFreeText;
        if (external) {
            // Runs inside the menu's own update. The record is copied before the chain is closed,
            // because the reporting screen closes with it.
            param.callback = [this](const ui::Base::CommonCallbackResult& result, void*) {
                const auto* record = result.GetResultAs<UiChat::Result>();
                if (!record) return;
                results.push_back(*record);
                if (closeOnReport && record->reporter) record->reporter->CloseChain();
            };
        }
        system->Create<UiChat>(param);
        Frames(12);
        return Newest<UiChat>();
    }
    // Tests pass a longer wait when the press opens or closes a screen, and keep the short one for
    // cursor moves.
    void Press(uint32_t bits, int after = 2) {
        Frame(bits);
        Frames(after);
    }
    void Down(int times) {
        for (int i = 0; i < times; ++i) Press(xgs::kUiDown);
    }
    // A watchdog for two local players in a room, each player's set its own.
    UiChat_WatchDog* OpenWatchdogForTwo() {
        links.players = 2;
        links.state = 1;
        system->Create<UiChat_WatchDog>();
        Frames(2);
        // PressFor uses the player number as the index of the input set, which is right only with
        // this mapping. Tests that set it put both entries back to -1 at their end.
        input.playerSets[0] = 0;
        input.playerSets[1] = 1;
        return Newest<UiChat_WatchDog>();
    }
    // One frame with those bits pressed on that player's set, then two.
    void PressFor(int32_t player, uint32_t bits) {
        // Writes to one player's set and leaves the merged set alone, so only that player can
        // react. The bits are cleared after one update, otherwise the next frames would see the
        // press again.
        input.sets[player].words[xgs::UiInput::kPressed] = bits;
        system->Update(&input, kFrame);
        input.sets[player].words[xgs::UiInput::kPressed] = 0;
        Frames(2);
    }
    // The newest open object of type T.
    template <typename T>
    T* Newest() const {
        // Later matches replace earlier ones, so the last open object in the system's list wins.
        // Closed and closing screens are passed over, and null is returned when none is left.
        T* found = nullptr;
        for (const xgs::ui::ObjectHandle& object : system->LiveObjects())
            if (auto* typed = dynamic_cast<T*>(object.Get()); typed && !typed->IsClosed() && !typed->closing)
                found = typed;
        return found;
    }

    net::Users::UserPtr MakeMember(const char16_t* name) {
        net::Users::UserInit record;
        // The factory must be set before AddUser, which makes the member through it. The cast then
        // reaches the name field, which the base class does not have.
        record.create = &NamedMember::Create;
        net::Users::UserPtr member = users.AddUser(record);
        if (auto* named = dynamic_cast<NamedMember*>(member.Get())) named->name = name;
        return member;
    }

    // Declared before links, so the member pointers held there are destroyed before the users
    // object that made them.
    net::Users users;
    RecordingLinks links;
    std::vector<UiChat::Result> results;
    // Makes the callback of OpenMenu close the whole chain as soon as a pick arrives, as a
    // receiver in the game may do.
    bool closeOnReport = false;

private:
    archiverig::ArchiveFolder m_archives;
    std::vector<uint8_t> m_texts;
    uint8_t m_scheme = 1;
};

TEST_F(ChatScreensTest, APickInAChainOfThreeReportsToTheRootsCallbackAndTheChainClosesInOneFrame) {
    closeOnReport = true;
    UiChat* root = OpenMenu(UiChat::kGame, 0, true);
    ASSERT_NE(root, nullptr);
    // Free text is offered; gestures need a soldier or a user.
    EXPECT_EQ(root->GetTexts(), (std::vector<std::u16string>{u"Follow me!", u"Hold this position.", u"Cover me!",
                                                             u"Orders", u"Calls", u"More replies", u"Type a message"}));
    // Row 5 is "More replies", which opens a second menu; row 5 of that one is its last, "Even
    // more", and opens the third. Only the newest menu of a chain has the focus.
    Down(5);
    Press(xgs::kUiDecide, 12);
    UiChat* second = Newest<UiChat>();
    ASSERT_NE(second, root);
    EXPECT_FALSE(root->HasFocus());
    EXPECT_TRUE(second->HasFocus());
    EXPECT_EQ(second->GetTexts().back(), u"Even more");
    Down(5);
    Press(xgs::kUiDecide, 12);
    UiChat* third = Newest<UiChat>();
    ASSERT_NE(third, second);
    EXPECT_EQ(CountOpen<UiChat>(), 3);
    EXPECT_EQ(third->GetTexts(), (std::vector<std::u16string>{u"Over here!", u"Watch out!"}));
    Down(1);
    // A single frame, not Press, because the report and the closing of all three menus must both
    // happen within it.
    Frame(xgs::kUiDecide);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].cancelled, 0);
    EXPECT_EQ(results[0].category, UiChat::kGame);
    // The group is that of the third menu, not the root's group 0, and entry 1 is its second line,
    // "Watch out!".
    EXPECT_EQ(results[0].group, 3);
    EXPECT_EQ(results[0].entry, 1);
    // Only the address is compared, since the reporter has been closed by now.
    EXPECT_EQ(results[0].reporter, third);
    // The receiver closed the chain: all three at once.
    EXPECT_EQ(CountOpen<UiChat>(), 0);
}

TEST_F(ChatScreensTest, CancelOnAChildGivesItsParentTheInputWithItsCursorWhereItWas) {
    UiChat* root = OpenMenu(UiChat::kGame, 0, true);
    ASSERT_NE(root, nullptr);
    Down(5);
    Press(xgs::kUiDecide, 12);
    ASSERT_EQ(CountOpen<UiChat>(), 2);
    Press(xgs::kUiCancel, 12);
    EXPECT_EQ(CountOpen<UiChat>(), 1);
    EXPECT_TRUE(root->HasFocus());
    // The parent was left on row 5 when it opened the child. Coming back must not rebuild it with
    // the cursor at the top.
    EXPECT_EQ(root->GetCursorRow(), 5);
    EXPECT_TRUE(results.empty()) << "a child's cancel reports nothing";
    // Cancel at the root reports the cancellation.
    Press(xgs::kUiCancel, 12);
    ASSERT_EQ(results.size(), 1u);
    // A cancellation carries no pick, so its group is -1; a receiver has to look at cancelled
    // before it uses the indices.
    EXPECT_EQ(results[0].cancelled, 1);
    EXPECT_EQ(results[0].group, -1);
    EXPECT_EQ(CountOpen<UiChat>(), 0);
}

TEST_F(ChatScreensTest, TheDefaultHandlerSendsToEverybodyOutsideOnlineModesAndClosesTheWholeChain) {
    // No callback is given here, so the pick goes through the menu's own handler, which opens a
    // member list to ask for the recipient. With online false that list has nothing to ask and
    // answers by itself.
    UiChat* root = OpenMenu(UiChat::kGame, 0, false);
    ASSERT_NE(root, nullptr);
    Down(5);
    Press(xgs::kUiDecide, 12);
    Down(5);
    Press(xgs::kUiDecide, 12);
    ASSERT_EQ(CountOpen<UiChat>(), 3);
    Frame(xgs::kUiDecide);
    // The member list reports everybody at its first update.
    Frames(2);
    ASSERT_EQ(links.phrases.size(), 1u);
    EXPECT_TRUE(links.phrases[0].toEverybody);
    EXPECT_EQ(links.phrases[0].phrase.table, UiChat::kGame);
    // Group 3, entry 0 is the first line of the third menu, where the cursor was not moved.
    EXPECT_EQ(links.phrases[0].phrase.group, 3);
    EXPECT_EQ(links.phrases[0].phrase.entry, 0);
    // The game category sends as kind 0 and the room category as kind 1.
    EXPECT_EQ(links.phrases[0].phrase.lineKind, 0);
    EXPECT_EQ(links.phrases[0].text, u"Over here!");
    EXPECT_EQ(CountOpen<UiChat>(), 0);
    EXPECT_EQ(CountOpen<UiChat_Users>(), 0);
}

TEST_F(ChatScreensTest, TheMemberListOffersEverybodyAndTheOtherMembersAndSendsToTheOneChosen) {
    links.online = true;
    auto own = MakeMember(u"Me");
    auto second = MakeMember(u"Vuduvi");
    auto third = MakeMember(u"Dorozo");
    links.members = {own, second, third};
    UiChat::InitParam param;
    param.inputSet = UiChat_Base::kInputSetMenu;
    param.category = UiChat::kRoom;
    param.group = 0;
    // Names the speaker, who is then left out of the list: of the three members only the other two
    // appear, below the line for everybody.
    param.user = tpk::ut::WeakPtr<net::Users::User>(own);
    system->Create<UiChat>(param);
    Frames(12);
    UiChat* menu = Newest<UiChat>();
    ASSERT_NE(menu, nullptr);
    Press(xgs::kUiDecide, 12);
    UiChat_Users* users = Newest<UiChat_Users>();
    ASSERT_NE(users, nullptr);
    EXPECT_EQ(users->GetTexts(), (std::vector<std::u16string>{u"Everybody", u"Vuduvi", u"Dorozo"}));
    EXPECT_FALSE(menu->HasFocus());
    // Cancel: nothing sent, the menu has the input again.
    Press(xgs::kUiCancel, 12);
    // Leaving the member list drops only the choice of recipient; the phrase menu stays open, so
    // the same phrase can be picked again.
    EXPECT_TRUE(links.phrases.empty());
    EXPECT_TRUE(menu->HasFocus());
    Press(xgs::kUiDecide, 12);
    users = Newest<UiChat_Users>();
    ASSERT_NE(users, nullptr);
    // Row 0 is everybody, so one step down chooses Vuduvi and the links receive a recipient
    // instead of null.
    Down(1);
    Press(xgs::kUiDecide, 12);
    ASSERT_EQ(links.phrases.size(), 1u);
    EXPECT_FALSE(links.phrases[0].toEverybody);
    EXPECT_EQ(links.phrases[0].phrase.lineKind, 1) << "the room category's class";
    EXPECT_EQ(CountOpen<UiChat>(), 0);
}

TEST_F(ChatScreensTest, ABannedWordAsksFirstNoReturnsToTheMenuYesSendsTheMaskedText) {
    UiChat* menu = OpenMenu(UiChat::kRoom, 0, false);
    ASSERT_NE(menu, nullptr);
    const std::vector<std::u16string> rows = menu->GetTexts();
    ASSERT_EQ(rows[4], u"Type a message");
    Down(4);
    Press(xgs::kUiDecide, 12);
    auto* keyboard = Newest<UiCommon_Softkeyboard>();
    ASSERT_NE(keyboard, nullptr);
    EXPECT_FALSE(menu->HasFocus());
    // The keyboard answers (its window is not driven here).
    ui::CloseAndRelease(const_cast<xgs::ui::ObjectWeak&>(menu->GetChild()));
    Frames(4);
    EXPECT_TRUE(menu->HasFocus()) << "a cancelled keyboard gives the menu back";
    // The text is handed in with no keyboard open, so the menu is first put in the state it has
    // while one is: without the focus. The first argument of OnFreeText tells whether the input
    // was cancelled.
    menu->GiveUpFocus();
    menu->OnFreeText(false, u"you loser");
    Frames(12);
    auto* question = Newest<UiCommonDialog_Message>();
    ASSERT_NE(question, nullptr);
    // The whole banned word becomes a single star, whatever its length: "you loser" turns into
    // "you *". The question shows both forms, and neither has been sent yet.
    EXPECT_EQ(question->GetMessage(),
              u"\"you loser\" contains words that cannot be sent. Send it as \"you *\"?");
    question->AnswerNo();
    // Thirty frames leave time for the dialog to close and for the menu to act on the answer.
    Frames(30);
    EXPECT_TRUE(links.freeTexts.empty());
    EXPECT_TRUE(menu->HasFocus());
    EXPECT_EQ(menu->GetTexts(), rows);
    EXPECT_EQ(CountOpen<UiChat>(), 1);

    menu->GiveUpFocus();
    menu->OnFreeText(false, u"you loser");
    Frames(12);
    question = Newest<UiCommonDialog_Message>();
    ASSERT_NE(question, nullptr);
    // Yes sends the masked text shown in the question, not the typed one, and then closes the
    // menu.
    question->AnswerYes();
    Frames(30);
    EXPECT_EQ(links.freeTexts, (std::vector<std::u16string>{u"you *"}));
    EXPECT_EQ(CountOpen<UiChat>(), 0);

    // A clean text goes as typed, without a question.
    menu = OpenMenu(UiChat::kRoom, 0, false);
    ASSERT_NE(menu, nullptr);
    Down(4);
    Press(xgs::kUiDecide, 12);
    ASSERT_NE(Newest<UiCommon_Softkeyboard>(), nullptr);
    // This time the keyboard is still open when its answer arrives, so the menu already lacks the
    // focus and must get rid of the keyboard as well.
    menu->OnFreeText(false, u"good game");
    Frames(4);
    EXPECT_EQ(links.freeTexts.back(), u"good game");
    EXPECT_EQ(CountOpen<UiChat>(), 0);
}

TEST_F(ChatScreensTest, StartingInFreeTextWithoutAFreeTextEntryClosesTheMenuAtOnce) {
    // Group 3 holds just two phrases, so there is no line to start typing from. The returned
    // pointer is ignored because the menu is gone before OpenMenu returns.
    OpenMenu(UiChat::kGame, 3, false, 1);
    EXPECT_EQ(CountOpen<UiChat>(), 0);
    EXPECT_EQ(CountOpen<UiCommon_Softkeyboard>(), 0);
    // With one, the keyboard opens; its cancel closes the menu.
    UiChat* menu = OpenMenu(UiChat::kRoom, 0, false, 1);
    ASSERT_NE(menu, nullptr);
    // The cursor is placed on the free text line, row 4 of the room menu.
    EXPECT_EQ(menu->GetCursorRow(), 4);
    ASSERT_NE(Newest<UiCommon_Softkeyboard>(), nullptr);
    // A cancelled keyboard normally gives the menu back, but a menu that was started in free text
    // closes together with it.
    menu->OnFreeText(true, u"");
    Frames(2);
    EXPECT_EQ(CountOpen<UiChat>(), 0);
}

TEST_F(ChatScreensTest, AGroupWithEveryEntryFilteredOutIsAnEmptyFrame) {
    // Mode 1 hides what cannot be stored; a group of nothing is 19 x 16.
    UiChat::InitParam param;
    param.mode = 0;
    // No entries exist for this group, so the item list stays empty, yet the menu must still be
    // created and get a size.
    param.group = 99;
    param.category = UiChat::kGame;
    system->Create<UiChat>(param);
    Frames(2);
    UiChat* menu = Newest<UiChat>();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->GetItemCount(), 0u);
    EXPECT_EQ(menu->GetRect()->width, 19);
    EXPECT_EQ(menu->GetRect()->height, 16);
    // It takes no cancel.
    Press(UiChat_Base::kChatCancel | xgs::kUiCancel, 12);
    EXPECT_EQ(CountOpen<UiChat>(), 1);
}

// ---- the wheel

struct WheelCase {
    const char* name;
    float x, y;  // in units of the height scale
    // The direction counted clockwise from 0 at the top in steps of 45 degrees, or -1 when nothing
    // is selected.
    int32_t expected;
};

TEST_F(ChatScreensTest, TheWheelsRingSelectsBetweenTheDeadZoneAndTheOuterEdge) {
    // The ring's limits scale with the screen height: at 720 lines the factor is 2/3, so 400 units
    // become about 267 pixels.
    const float s = 720.0f / 1080.0f;
    const WheelCase cases[] = {
        {"dead zone", 0.0f, -90.0f, -1},    {"up", 0.0f, -400.0f, 0},       {"beyond", 0.0f, -800.0f, -1},
        {"right", 400.0f, 0.0f, 2},         {"down", 0.0f, 400.0f, 4},      {"left", -400.0f, 0.0f, 6},
        {"up right", 283.0f, -283.0f, 1},   {"up left", -283.0f, -283.0f, 7}, {"edge 101", 0.0f, -101.0f, 0},
        {"edge 100", 0.0f, -100.0f, -1},    {"edge 749", 749.0f, 0.0f, 2},  {"edge 750", 750.0f, 0.0f, -1},
    };
    for (const WheelCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Negative y is up. For "up right", 283 on both axes is a distance of about 400, inside
        // the ring, and the diagonal gives direction 1. Both limits are exclusive: 101 and 749
        // select, 100 and 750 do not.
        EXPECT_EQ(UiChat_ShortCut::DirectionOf(c.x * s, c.y * s, 0.0f, s), c.expected);
    }
}

TEST_F(ChatScreensTest, AWheelSendsWhatItsReleaseRulesSayForPadAndKeyboardPlayers) {
    const float s = 720.0f / 1080.0f;
    struct Case {
        const char* name;
        bool keyboard;
        float y;
        bool click;
        bool sent;
    };
    const Case cases[] = {
        {"pad, dead zone", false, -90.0f, false, false},  {"pad, up", false, -400.0f, false, true},
        {"pad, beyond", false, -800.0f, false, false},    {"keyboard, release", true, -400.0f, false, false},
        {"keyboard, click", true, -400.0f, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The wheel picks its rules by this setting: a pad sends on release, while a keyboard
        // player has to click, and letting go only closes the wheel. The fixture restores the
        // value later.
        xgs::controller::UsePadScheme = c.keyboard ? 0 : 1;
        links.phrases.clear();
        // Held while it opens; then the steps are the test's.
        for (xgs::UiInput::DeviceSet* set : {&input.mergedSet, &input.sets[0]})
            set->words[xgs::UiInput::kHeld] = UiChat_ShortCut::kShortcutBit;
        UiChat_ShortCut::InitParam param;
        system->Create<UiChat_ShortCut>(param);
        Frames(2);
        UiChat_ShortCut* wheel = Newest<UiChat_ShortCut>();
        ASSERT_NE(wheel, nullptr);
        // The arguments are whether the button is held, the pointer's x and y, and whether there
        // was a click. The first step only moves the pointer, so the selection exists before the
        // click or the release that follows.
        wheel->Step(true, 0.0f, c.y * s, false);
        if (c.click) wheel->Step(true, 0.0f, c.y * s, true);
        else wheel->Step(false, 0.0f, c.y * s, false);
        EXPECT_TRUE(wheel->IsFinished());
        // Fatal, because the lines below read the first recorded phrase.
        ASSERT_EQ(links.phrases.size(), c.sent ? 1u : 0u);
        if (c.sent) {
            // Direction 0 of the default table: game 5, entry 0.
            EXPECT_EQ(links.phrases[0].phrase.group, 5);
            EXPECT_EQ(links.phrases[0].text, u"Follow me!");
            EXPECT_TRUE(links.phrases[0].toEverybody);
            // The chosen sector stays 30 frames (the sending one the first),
            // and sends nothing more.
            for (int i = 0; i < UiChat_ShortCut::kHoldFrames - 2; ++i) wheel->Step(true, 0.0f, c.y * s, true);
            EXPECT_FALSE(wheel->closing);
            // Button and pointer no longer matter here: only the count of frames closes a wheel
            // that has sent.
            wheel->Step(false, 0.0f, 0.0f, false);
            EXPECT_TRUE(wheel->closing);
            EXPECT_EQ(links.phrases.size(), 1u);
        } else {
            EXPECT_TRUE(wheel->closing);
        }
        // Removes this row's wheel, so the next row cannot find it in place of its own.
        system->Clear();
    }
    for (xgs::UiInput::DeviceSet* set : {&input.mergedSet, &input.sets[0]}) set->words[xgs::UiInput::kHeld] = 0;
}

TEST_F(ChatScreensTest, APadWheelFollowsTheRightStickAndSendsTheLastDirectionOnRelease) {
    const int32_t stickX = xgs::UiInput::BindingIndex(u"RightStickX");
    // The lookup gives a negative number for an unknown name, and the value is used as an array
    // index below.
    ASSERT_GE(stickX, 0);
    // The merged set and player 0's own set get the same values, so the test does not depend on
    // which of them the wheel reads.
    for (xgs::UiInput::DeviceSet* set : {&input.mergedSet, &input.sets[0]}) {
        set->words[xgs::UiInput::kHeld] = UiChat_ShortCut::kShortcutBit;
        set->bindings[stickX].value = 0.8f;
    }
    UiChat_ShortCut::InitParam param;
    system->Create<UiChat_ShortCut>(param);
    Frames(3);
    UiChat_ShortCut* wheel = Newest<UiChat_ShortCut>();
    ASSERT_NE(wheel, nullptr);
    EXPECT_EQ(wheel->GetSelected(), 2) << "pushed right";
    // Only the button is let go while the stick stays pushed, so the wheel still has direction 2
    // selected in the frame of the release and sends that phrase.
    for (xgs::UiInput::DeviceSet* set : {&input.mergedSet, &input.sets[0]}) set->words[xgs::UiInput::kHeld] = 0;
    Frames(1);
    ASSERT_EQ(links.phrases.size(), 1u);
    EXPECT_EQ(links.phrases[0].phrase.group, 2);
    EXPECT_EQ(links.phrases[0].text, u"Roger!");
    for (xgs::UiInput::DeviceSet* set : {&input.mergedSet, &input.sets[0]}) set->bindings[stickX].value = 0.0f;
}

TEST_F(ChatScreensTest, ATapClosesTheWheelInItsFirstFrameWithNothingSent) {
    // The button is already let go when the wheel first steps.
    for (xgs::UiInput::DeviceSet* set : {&input.mergedSet, &input.sets[0]}) set->words[xgs::UiInput::kHeld] = 0;
    UiChat_ShortCut::InitParam param;
    system->Create<UiChat_ShortCut>(param);
    Frames(1);
    UiChat_ShortCut* wheel = Newest<UiChat_ShortCut>();
    // Both outcomes are right: the wheel may be closing already, in which case the search skips
    // it, or be finished but still listed.
    EXPECT_TRUE(wheel == nullptr || wheel->IsFinished());
    EXPECT_TRUE(links.phrases.empty());
    system->Clear();
}

TEST_F(ChatScreensTest, TheCustomisationStoresAPickedPhraseAndKeepsTheWatchdogFromOpeningMenus) {
    ChatShortcut saved[UiChat_ShortCut::kDirections];
    // The shortcut records are shared by the whole program. The copy is put back at the end,
    // because other tests rely on the default phrases, such as "Follow me!" in direction 0.
    std::copy(UiChat_ShortCut::Records(), UiChat_ShortCut::Records() + UiChat_ShortCut::kDirections, saved);
    links.state = 1;
    system->Create<UiChat_WatchDog>();
    Frames(2);
    UiChat_WatchDog* watchdog = Newest<UiChat_WatchDog>();
    ASSERT_NE(watchdog, nullptr);
    // Installs the function that OpenChatShortCutCustomize calls, so it has to come before that
    // call. The last line of the test removes it.
    netscreens::UiChat_ShortCutCustomize::RegisterOpener();
    OpenChatShortCutCustomize(0);
    Frames(12);
    auto* customise = Newest<netscreens::UiChat_ShortCutCustomize>();
    ASSERT_NE(customise, nullptr);
    // The counter drops to -1 while a customisation is open and is back at 0 once it has closed.
    // The watchdog opens no menus in between.
    EXPECT_EQ(watchdog->GetCustomizeCounter(), -1);
    EXPECT_EQ(customise->GetItemCount(), 8u);
    EXPECT_EQ(customise->AssignedText(0), u"Follow me!");
    EXPECT_EQ(customise->AssignedText(3), u"Reinforcements, please!");
    // The chat button opens nothing meanwhile.
    Frame(UiChat_Base::kChatUp);
    Frames(2);
    EXPECT_TRUE(watchdog->GetChatScreen(0).Expired());

    // Direction 0: battle phrases, the second one.
    Press(xgs::kUiDecide, 12);
    EXPECT_EQ(customise->GetEditedDirection(), 0);
    auto* select = Newest<netscreens::UiChat_TypeSelect>();
    ASSERT_NE(select, nullptr);
    EXPECT_EQ(select->GetTexts(), (std::vector<std::u16string>{u"Battle phrases", u"Room phrases"}));
    Press(xgs::kUiDecide, 12);
    UiChat* menu = Newest<UiChat>();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->GetRecord().mode, 1);
    EXPECT_EQ(menu->GetTexts().back(), u"Gestures") << "an appeal can be stored";
    Down(1);
    Press(xgs::kUiDecide, 12);
    EXPECT_EQ(CountOpen<UiChat>(), 0);
    EXPECT_EQ(CountOpen<netscreens::UiChat_TypeSelect>(), 0);
    // The stored reference holds the group in element 1 and the entry in element 2. Group 0, entry
    // 1 is "Hold this position.", one step below the first line.
    EXPECT_EQ(UiChat_ShortCut::Records()[0].phrase[1], 0);
    EXPECT_EQ(UiChat_ShortCut::Records()[0].phrase[2], 1);
    EXPECT_EQ(customise->AssignedText(0), u"Hold this position.");
    EXPECT_TRUE(links.phrases.empty()) << "editing sends nothing";
    EXPECT_EQ(customise->GetCursorRow(), 0) << "the closing chain's press is not read again";

    // A stored free text keeps 63 characters.
    UiChat::Result typed;
    typed.category = UiChat::kGame;
    typed.group = 0;
    typed.entry = 6;
    typed.text = std::u16string(70, u'x');
    // The cursor moves to direction 1 before the selection opens, so the text handed in below is
    // stored there. Of its 70 characters the first 63 are kept.
    Press(xgs::kUiDown);
    Press(xgs::kUiDecide, 12);
    typed.reporter = Newest<netscreens::UiChat_TypeSelect>();
    ASSERT_NE(typed.reporter, nullptr);
    customise->OnResult(typed);
    Frames(12);
    EXPECT_EQ(customise->AssignedText(1), std::u16string(63, u'x'));

    Press(xgs::kUiCancel, 12);
    EXPECT_EQ(CountOpen<netscreens::UiChat_ShortCutCustomize>(), 0);
    EXPECT_EQ(watchdog->GetCustomizeCounter(), 0);
    std::copy(std::begin(saved), std::end(saved), UiChat_ShortCut::MutableRecords());
    SetChatShortcutOpener({});
}

// ---- the watchdog

TEST_F(ChatScreensTest, AnOpenWheelTurnsItsPlayersGameInputOffAndGivesItBackHoweverItCloses) {
    // Gives each player a set of their own, so the test can see that player 0's wheel leaves
    // player 1's set enabled.
    input.playerSets[0] = 0;
    input.playerSets[1] = 1;
    input.setEnabled[0] = input.setEnabled[1] = 1;
    enum class Close { kRelease, kBack, kFromOutside };
    for (Close how : {Close::kRelease, Close::kBack, Close::kFromOutside}) {
        SCOPED_TRACE(static_cast<int>(how));
        for (xgs::UiInput::DeviceSet* set : {&input.mergedSet, &input.sets[0]})
            set->words[xgs::UiInput::kHeld] = UiChat_ShortCut::kShortcutBit;
        UiChat_ShortCut::InitParam param;
        // The handle from Create is kept because the third way of closing goes through it, as code
        // outside the wheel would.
        const xgs::ui::ObjectWeak opened = system->Create<UiChat_ShortCut>(param);
        Frames(2);
        UiChat_ShortCut* wheel = Newest<UiChat_ShortCut>();
        ASSERT_NE(wheel, nullptr);
        // A weak pointer to a lock that the wheel owns. It expires when the wheel lets go of the
        // lock, so nobody has to clear a flag, however the wheel ends.
        const tpk::ut::WeakPtr<int32_t> lock = wheel->GetInputLock();
        EXPECT_FALSE(lock.Expired()) << "the soldier's lock lives with the wheel";
        EXPECT_EQ(input.setEnabled[0], 0) << "player 0's game input is off";
        EXPECT_EQ(input.setEnabled[1], 1) << "player 1 plays on";
        if (how == Close::kFromOutside) {
            // CloseAndRelease changes the handle it is given, so it gets a copy of the constant
            // one.
            xgs::ui::ObjectWeak handle = opened;
            ui::CloseAndRelease(handle);
        } else {
            // For the back case the shortcut button stays down, so it is the close button and not
            // a release that ends the wheel. In the release case the pointer rests in the dead
            // zone, so nothing is sent.
            for (xgs::UiInput::DeviceSet* set : {&input.mergedSet, &input.sets[0]})
                set->words[xgs::UiInput::kHeld] = how == Close::kBack ? (UiChat_ShortCut::kShortcutBit | UiChat_ShortCut::kCloseBit) : 0;
        }
        Frames(3);
        EXPECT_EQ(CountOpen<UiChat_ShortCut>(), 0);
        EXPECT_EQ(input.setEnabled[0], 1) << "given back on close";
        EXPECT_TRUE(lock.Expired());
        EXPECT_TRUE(links.phrases.empty());
        system->Clear();
    }
    for (xgs::UiInput::DeviceSet* set : {&input.mergedSet, &input.sets[0]}) set->words[xgs::UiInput::kHeld] = 0;
    input.playerSets[0] = input.playerSets[1] = -1;
}

TEST_F(ChatScreensTest, TheWatchdogOpensAMenuPerPlayerAndNoneWhileACustomisationIsOpen) {
    UiChat_WatchDog* watchdog = OpenWatchdogForTwo();
    ASSERT_NE(watchdog, nullptr);
    EXPECT_TRUE(UiChat_WatchDog::IsPresent());
    // Only player 1 presses, so only the slot of player 1 is filled and that of player 0 stays
    // empty.
    PressFor(1, UiChat_Base::kChatUp);
    auto second = xgs::ui::LockAs<UiChat>(watchdog->GetChatScreen(1));
    ASSERT_TRUE(second);
    EXPECT_TRUE(watchdog->GetChatScreen(0).Expired());
    EXPECT_EQ(second->GetRecord().category, UiChat::kRoom);
    EXPECT_EQ(second->GetRecord().position[0], 10.0f);
    Frame(UiChat_Base::kChatUp);
    Frames(2);
    auto first = xgs::ui::LockAs<UiChat>(watchdog->GetChatScreen(0));
    ASSERT_TRUE(first);
    // The two menus open at different places, player 0's at x -600 and player 1's at x 10, so both
    // can be open together.
    EXPECT_EQ(first->GetRecord().position[0], -600.0f);
    EXPECT_EQ(CountOpen<UiChat>(), 2);

    // A customisation opens: both close, and no menu opens meanwhile.
    uint8_t opened = 0;
    // The payload is one byte: 0 announces that a customisation has opened, 1 that it has closed.
    // The watchdog closes its open menus on the first and accepts the chat buttons again after the
    // second.
    system->SendMessage(UiChat_WatchDog::kUiMessageCustomize, &opened);
    Frames(12);
    EXPECT_EQ(CountOpen<UiChat>(), 0);
    Frame(UiChat_Base::kChatUp);
    Frames(2);
    EXPECT_EQ(CountOpen<UiChat>(), 0);
    uint8_t closed = 1;
    system->SendMessage(UiChat_WatchDog::kUiMessageCustomize, &closed);
    Frame(UiChat_Base::kChatUp);
    Frames(2);
    EXPECT_EQ(CountOpen<UiChat>(), 1);
    input.playerSets[0] = input.playerSets[1] = -1;
}

namespace {

// A screen that reads one input group's keys (or all of them, -1) in a
// listener mode, as the pause menu, a dialog or a side frame does.
class KeyHolder final : public xgs::ui::Object {
public:
    // The defaults, group 0 and exclusive, make a pause menu for the first player; the last part
    // of the test below relies on them.
    struct InitParam : xgs::ui::ObjectInitParamBase {
        int32_t group = 0;
        int32_t mode = xgs::controller::InputListener::kExclusive;
    };
    explicit KeyHolder(InitParamBase& param) : Object(param) {
        const auto& own = static_cast<const InitParam&>(param);
        // Registered in the constructor, so the screen holds its keys from the moment it exists.
        EnableInput(own.group, own.mode);
    }
    void Update(const UpdateParam&) override {}
    void Draw(xgl::gs::Context&) override {}
    void Shut() { Close(); }
};

}  // namespace

// The pause menu's Down is the pause menu's: no chat menu or wheel opens for
// a player while another screen takes that player's keys; a screen that only
// watches (mode always) or one that has closed takes none.
TEST_F(ChatScreensTest, NoChatOpensForAPlayerWhoseKeysAnotherScreenHolds) {
    using Listener = xgs::controller::InputListener;
    struct Case {
        // One screen for each row, with the input group and mode it listens in; opens tells for
        // each player whether a chat menu may still appear. Group -1 covers both players, so an
        // exclusive dialog there blocks both.
        const char* name;
        int32_t group;
        int32_t mode;
        bool closed;
        bool opens[2];
    };
    const Case cases[] = {
        {"player 0's pause menu", 0, Listener::kExclusive, false, {false, true}},
        {"a dialog of every group", -1, Listener::kExclusive, false, {false, false}},
        {"player 1's side frame", 1, Listener::kBlockable, false, {true, false}},
        {"a watcher", -1, Listener::kAlways, false, {true, true}},
        {"a closed pause menu", 0, Listener::kExclusive, true, {true, true}},
    };
    UiChat_WatchDog* watchdog = OpenWatchdogForTwo();
    ASSERT_NE(watchdog, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyHolder::InitParam holding;
        holding.group = c.group;
        holding.mode = c.mode;
        system->Create<KeyHolder>(holding);
        Frames(1);
        KeyHolder* holder = Newest<KeyHolder>();
        ASSERT_NE(holder, nullptr);
        // Closed before the presses: the screen may still be in the system's list, but it must no
        // longer count as holding any keys.
        if (c.closed) holder->Shut();
        for (int32_t player = 0; player < 2; ++player) {
            PressFor(player, UiChat_Base::kChatDown);
            EXPECT_EQ(!watchdog->GetChatScreen(player).Expired(), c.opens[player]) << "player " << player;
        }
        // Closes the menus this row opened and then its screen, unless that was shut above. The
        // next row needs a start without chat menus, which the assertion after the twelve frames
        // makes sure of.
        for (int32_t player = 0; player < 2; ++player)
            if (const xgs::ui::ObjectHandle chat = watchdog->GetChatScreen(player).Lock()) chat->RequestClose();
        if (!c.closed) holder->Shut();
        Frames(12);
        ASSERT_EQ(CountOpen<UiChat>(), 0);
    }
    input.playerSets[0] = input.playerSets[1] = -1;

    // One player: the pause menu of its group holds its keys, the wheel's
    // shortcut included.
    links.players = 1;
    KeyHolder::InitParam pause;
    system->Create<KeyHolder>(pause);
    Frames(1);
    // The menu button is tried first and then the held shortcut, since the watchdog opens a menu
    // for one and a wheel for the other. Both must stay shut.
    Frame(UiChat_Base::kChatDown);
    for (xgs::UiInput::DeviceSet* set : {&input.mergedSet, &input.sets[0]})
        set->words[xgs::UiInput::kHeld] = UiChat_WatchDog::kShortcutBit;
    Frames(2);
    EXPECT_EQ(CountOpen<UiChat>(), 0);
    EXPECT_EQ(CountOpen<UiChat_ShortCut>(), 0);
    for (xgs::UiInput::DeviceSet* set : {&input.mergedSet, &input.sets[0]}) set->words[xgs::UiInput::kHeld] = 0;
    Frames(2);
}

TEST_F(ChatScreensTest, OutsideARoomOrGameNoMenuOpensButTheWheelDoesAndBlocksTheLeftButton) {
    // With state 0 the chat button has no room or game to talk to, while the wheel opens whatever
    // the state.
    links.state = 0;
    system->Create<UiChat_WatchDog>();
    Frames(2);
    UiChat_WatchDog* watchdog = Newest<UiChat_WatchDog>();
    ASSERT_NE(watchdog, nullptr);
    Frame(UiChat_Base::kChatDecide);
    Frames(2);
    EXPECT_EQ(CountOpen<UiChat>(), 0);
    for (xgs::UiInput::DeviceSet* set : {&input.mergedSet, &input.sets[0]})
        set->words[xgs::UiInput::kHeld] = UiChat_WatchDog::kShortcutBit;
    Frames(2);
    EXPECT_EQ(CountOpen<UiChat_ShortCut>(), 1);
    // Index 1 is the left button, which has to stay blocked as long as the wheel is open and must
    // work again once it has closed.
    EXPECT_EQ(xgs::controller::SuppressedKeys[1], 1);
    for (xgs::UiInput::DeviceSet* set : {&input.mergedSet, &input.sets[0]}) set->words[xgs::UiInput::kHeld] = 0;
    Frames(4);
    EXPECT_EQ(CountOpen<UiChat_ShortCut>(), 0);
    EXPECT_EQ(xgs::controller::SuppressedKeys[1], 0) << "released: unblocked";
}

TEST_F(ChatScreensTest, AReceivedChatPostsANoticeLineOnlyAwayFromTheRoomScreenAndOnlyFromAMember) {
    auto member = MakeMember(u"Vuduvi");
    links.members = {member};
    links.state = 1;
    system->Create<UiChat_WatchDog>();
    Frames(2);
    UiChat_WatchDog* watchdog = Newest<UiChat_WatchDog>();
    ASSERT_NE(watchdog, nullptr);
    net::ChatNoticeRecord record;
    record.sender = member;
    record.text = u"Hello, everyone!";
    net::ChatNotices::ChatUiMessage chat;
    // The message only points at the record, so the changes made to the record further down are
    // what the following calls of Receive see.
    chat.record = &record;

    // The session is in a room, state 1, where the location decides: 0 is the room screen itself
    // and gives no line, 1 gives one.
    links.location = 0;
    watchdog->Receive(chat);
    EXPECT_TRUE(links.lines.empty()) << "the room screen's own chat window shows it";
    links.location = 1;
    watchdog->Receive(chat);
    EXPECT_EQ(links.lines, (std::vector<std::u16string>{u"Vuduvi:Hello, everyone!"}));
    EXPECT_TRUE(Traced("音声無しチャット")) << "no voice cue, no action";
    EXPECT_TRUE(Traced("UiChat_WatchDog :: Receive :: Hello, everyone!"));

    // Not a member of the room: nothing.
    record.sender = MakeMember(u"Stranger");
    watchdog->Receive(chat);
    EXPECT_EQ(links.lines.size(), 1u);
    // In a game every member's line shows.
    record.sender = member;
    // In a game the location no longer counts: 0 held the line back in the room but lets it
    // through here.
    links.state = 2;
    links.location = 0;
    watchdog->Receive(chat);
    EXPECT_EQ(links.lines.size(), 2u);
    // A phrase with a gesture whose speaker has no soldier here (not made
    // yet) still shows its line.
    record.text = u"Roger!";
    // The links never give a soldier, so the gesture has nobody to play on. The text must not
    // depend on that.
    record.message.action = std::make_shared<const std::u16string>(u"appeal_ok");
    watchdog->Receive(chat);
    EXPECT_EQ(links.lines.size(), 3u);
    EXPECT_EQ(links.lines.back(), u"Vuduvi:Roger!");
}

TEST_F(ChatScreensTest, TheSampleDataHoldsEveryTextureTheChatScreensAskFor) {
    for (const char16_t* path : {UiChat_Base::kTriangleTexture, UiChat_ShortCut::kSectorTexture,
                                 UiChat_ShortCut::kFocusTexture, UiChat_ShortCut::kCursorTexture}) {
        tpk::fs::FileBufferHandle file;
        ASSERT_TRUE(file.Open(path)) << std::string(path, path + std::char_traits<char16_t>::length(path));
        // A DDS file starts with a four-byte tag and a 124-byte header, 128 bytes in all, so a
        // larger file also has pixel data.
        ASSERT_GT(file.Size(), 128u);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.Data()), 4), "DDS ");
    }
}

TEST_F(ChatScreensTest, TheVoiceIconBlinksInItsPattern) {
    // The icon is a function of time alone, so no screen has to be opened. It is shown up to
    // somewhere between 0.2 and 0.26, hidden until about 0.43, shown again until about 0.75 and
    // then hidden until 1.25, where it is back on. The pairs sit close to each change, so a
    // shifted limit fails.
    const struct {
        float time;
        bool shown;
    } cases[] = {{0.0f, true}, {0.2f, true}, {0.26f, false}, {0.42f, false}, {0.43f, true},
                 {0.75f, true}, {0.76f, false}, {1.24f, false}, {1.25f, true}};
    for (const auto& c : cases) EXPECT_EQ(netscreens::UiVoiceChat_Notify::IconShown(c.time), c.shown) << c.time;
}

}  // namespace chat_screens_test
