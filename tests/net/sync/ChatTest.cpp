// The room chat: phrase tables built here with the data kit (placeholders,
// special entries, every child of an entry, bad documents), the banned-word
// filter, voice cue names, the chat room over the facade's room (sending,
// receiving through the wire payloads, the log's limit, what is dropped) and
// the notice queue (delivery order, system notices with their placeholders).
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "base/data/SerialStream.h"
#include "base/resource/ResourceManager.h"
#include "framework/input/ControllerSystem.h"
#include "game/objects/GameObjectBase.h"
#include "net/sync/ChatNotices.h"
#include "net/sync/ChatPhrases.h"
#include "net/sync/ChatRoom.h"
#include "net/sync/GameLink.h"
#include "net/sync/NetworkParts.h"
#include "tests/net/sync/NetworkTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tools/datakit/tpo/TpoWriter.h"
#include "ui/framework/SystemCore.h"
#include "ui/hud/HudChatFeed.h"
#include "ui/screens/UiNotice.h"

namespace {

using datakit::TpoNode;
using net::ChatMessage;
using net::ChatPhraseTable;

// An entry record: text, lead-on, voice, action, flag, further, values.
TpoNode Record(std::vector<TpoNode> children) {
    // The same record for each of the three text languages.
    return TpoNode::Array(std::vector<TpoNode>(3, TpoNode::Array(std::move(children))));
}

// Records refer to their texts by index into "strings", so the order of that list is part of the
// data. The bytes are written big-endian, like the rest of the test files here.
std::vector<uint8_t> Document(std::vector<TpoNode> groups, std::vector<std::u16string> strings) {
    std::vector<TpoNode> nodes;
    for (std::u16string& text : strings) nodes.push_back(TpoNode::String(std::move(text)));
    datakit::TpoWriter document;
    document.Add(u"messages", TpoNode::Array(std::move(groups)));
    document.Add(u"strings", TpoNode::Array(std::move(nodes)));
    return document.Write(datakit::Endian::Big);
}

// Room phrases (category 1): the strings are indexed in order.
const std::vector<std::u16string> kRoomStrings = {
    u"Hello %PLAYER2%!",                 // 0
    u"%PLAYER1% and %PLAYER2%",          // 1
    u"%CHAT_KEYBOARD%",                  // 2
    u"XXXXA_%s,YYYYE_%s",                // 3
    u"wave",                             // 4
    u"more",                             // 5
    u"Thanks, %PLAYER1%",                // 6
    u"Plain words",                      // 7
};

// Builds the outer file, in which each category is a complete document stored as a block of bytes.
// Game, room and appeal are later addressed as tables 0, 1 and 2, and the banned words travel
// beside them in the same way.
std::vector<uint8_t> ChatFile(bool badGame = false) {
    const auto I = [](int32_t v) { return TpoNode::Int(v); };
    // One group with entries 0 to 5. Entry 3 fills every child: text 7, lead-on 1, voice 3, action
    // 4, flag 5, further text 5, then three values. Entry 5 has only a text that counts; its
    // action index 99 lies far past the eight strings.
    std::vector<TpoNode> room = {TpoNode::Array({
        Record({I(0)}),
        Record({I(1)}),
        Record({I(2)}),
        Record({I(7), I(1), I(3), I(4), I(5), I(5), I(11), TpoNode::Float(2.5f), I(33)}),
        Record({I(6)}),
        Record({I(7), I(-1), I(-1), I(99)}),
    })};
    datakit::TpoWriter file;
    std::vector<uint8_t> game = Document({TpoNode::Array({Record({TpoNode::Int(0)})})}, {u"Follow me!"});
    // The size stays the same and only the content is spoilt, so the outer file remains readable
    // and the damage is confined to the one embedded document.
    if (badGame) game.assign(game.size(), 0x55);
    file.Add(u"game", TpoNode::Data(game));
    file.Add(u"room", TpoNode::Data(Document(std::move(room), kRoomStrings)));
    file.Add(u"appeal", TpoNode::Data(Document({TpoNode::Array({Record({I(0), I(-1), I(-1), I(0)})})}, {u"wave"})));
    datakit::TpoWriter banned;
    banned.Add(u"separator", TpoNode::String(u" ,!"));
    banned.Add(u"banned", TpoNode::Array({TpoNode::String(u"CHEATER")}));
    banned.Add(u"partial_banned", TpoNode::Array({TpoNode::String(u"IDIOT")}));
    file.Add(u"banned_word", TpoNode::Data(banned.Write(datakit::Endian::Big)));
    return file.Write(datakit::Endian::Big);
}

ChatPhraseTable LoadedTable(bool badGame = false) {
    ChatPhraseTable table;
    // These bytes end with the function, while the returned table goes on being used by the
    // caller.
    const std::vector<uint8_t> bytes = ChatFile(badGame);
    EXPECT_TRUE(table.LoadBytes(bytes.data(), bytes.size()));
    return table;
}

// Members 0 "Al", 1 "Bob"; 2 is named like a special entry, 3 like a
// player placeholder.
bool Names(int32_t number, std::u16string& out) {
    // Numbers count from 0, placeholders from 1, so %PLAYER1% asks for number 0 and gets "Al".
    // Outside 0 to 3 the lookup fails, which is different from giving an empty name.
    static const char16_t* const kNames[] = {u"Al", u"Bob", u"%CHAT_FRIENDS%", u"%PLAYER1%"};
    if (number < 0 || number > 3) return false;
    out = kNames[number];
    return true;
}
// The first member's name is itself a placeholder, which shows whether a text is scanned again
// after a name has been put in.
bool NamesWithTrickyFirst(int32_t number, std::u16string& out) {
    out = number == 0 ? u"%PLAYER2%" : u"%CHAT_FRIENDS%";
    return true;
}
bool NoNames(int32_t, std::u16string&) { return false; }

// The marker tells a message without a text from one whose text is empty; it must not match any
// phrase used here.
std::u16string TextOf(const ChatMessage& message) { return message.HasText() ? *message.text : u"<hidden>"; }

// A text table registered with a resource manager of the test's own.
class TextTable {
public:
    using Texts = std::vector<std::pair<std::u16string, std::u16string>>;
    // The manager is a single instance created here and destroyed with this object, so two of
    // these must not overlap. Lookups by key find their texts only while it exists, which is why
    // tests construct it before they ask for a message.
    explicit TextTable(std::initializer_list<Texts::value_type> texts) {
        resources = tpk::res::ResourceManager::CreateInstance();
        datakit::TpoWriter table;
        for (const auto& [key, text] : texts) table.Add(key, TpoNode::String(text));
        m_bytes = table.Write(datakit::Endian::Big);
        EXPECT_TRUE(resources->RegisterTextTable(tpk::fs::PathKey(u"app:/etc/ChatTest.txt_tpo"), m_bytes.data(),
                                                 m_bytes.size()));
    }
    ~TextTable() { tpk::res::ResourceManager::DestroyInstance(); }
    // A copy would destroy the shared manager a second time when it went out of scope.
    TextTable(const TextTable&) = delete;
    TextTable& operator=(const TextTable&) = delete;
    tpk::res::ResourceManager* resources = nullptr;

private:
    // Kept as a member so that the bytes registered with the manager last as long as the manager
    // does.
    std::vector<uint8_t> m_bytes;
};

// ---- Phrase tables --------------------------------------------------------------------

TEST(ChatPhraseTableTest, PlayerPlaceholdersNameOneMemberAndHideWhenAsked) {
    const ChatPhraseTable table = LoadedTable();
    const int32_t group = 0;
    struct Case {
        int32_t entry;
        bool hide;
        net::MemberNameLookup names;
        std::u16string text;
    };
    // Entry 0 names number 1, "Bob". The text disappears both when hiding is asked for and when
    // the name cannot be found. Entry 5 has no placeholder, so nothing is looked up for its
    // expected text.
    const Case cases[] = {
        {0, false, &Names, u"Hello Bob!"},
        {0, true, &Names, u"<hidden>"},
        {0, false, &NoNames, u"<hidden>"},
        // Only the first placeholder found is replaced.
        {1, false, &Names, u"Al and %PLAYER2%"},
        // A name that looks like a placeholder stays plain text.
        {1, false, &NamesWithTrickyFirst, u"%PLAYER2% and %PLAYER2%"},
        {4, false, &NamesWithTrickyFirst, u"Thanks, %PLAYER2%"},
        {5, false, &Names, u"Plain words"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        const ChatMessage message = table.MakeMessage(1, &group, c.entry, c.hide, c.names);
        EXPECT_EQ(TextOf(message), c.text);
        EXPECT_EQ(message.kind, ChatMessage::kPhrase);
        EXPECT_EQ(message.table, 1);
    }
}

TEST(ChatPhraseTableTest, SpecialEntriesTakeTheirKeysTextAndKind) {
    TextTable texts({{u"%CHAT_KEYBOARD%", u"Type a message"}});
    const ChatPhraseTable table = LoadedTable();
    const int32_t group = 0;
    // Entry 2 consists of the key alone. The key decides the kind, and the text registered under
    // it replaces what the phrase says.
    const ChatMessage keyboard = table.MakeMessage(1, &group, 2, false, &Names);
    EXPECT_EQ(keyboard.kind, ChatMessage::kKeyboard);
    EXPECT_EQ(TextOf(keyboard), u"Type a message");
    // A member named "%CHAT_FRIENDS%" is no special entry, even at the
    // start of the text.
    const ChatMessage named = table.MakeMessage(1, &group, 1, false, [](int32_t, std::u16string& out) {
        out = u"%CHAT_FRIENDS%";
        return true;
    });
    EXPECT_EQ(named.kind, ChatMessage::kPhrase);
    EXPECT_EQ(TextOf(named), u"%CHAT_FRIENDS% and %PLAYER2%");
}

TEST(ChatPhraseTableTest, EveryChildOfAnEntryIsReadAndAbsentOnesDefault) {
    const ChatPhraseTable table = LoadedTable();
    const int32_t group = 0;
    const ChatMessage full = table.MakeMessage(1, &group, 3, false, &Names);
    EXPECT_EQ(TextOf(full), u"Plain words");
    EXPECT_EQ(full.leadOn, 1);
    ASSERT_TRUE(full.voiceCues);
    EXPECT_EQ(*full.voiceCues, u"XXXXA_%s,YYYYE_%s");
    ASSERT_TRUE(full.action);
    EXPECT_EQ(*full.action, u"wave");
    // The stored child is 5 and the field reads 1: any value other than zero sets the flag.
    EXPECT_EQ(full.flag, 1);
    ASSERT_TRUE(full.furtherText);
    EXPECT_EQ(*full.furtherText, u"more");
    EXPECT_EQ(full.value1, 11);
    EXPECT_FLOAT_EQ(full.value2, 2.5f);
    EXPECT_EQ(full.value3, 33);

    // Text only; an action index past the strings reads as none.
    const ChatMessage bare = table.MakeMessage(1, &group, 5, false, &Names);
    // Lead-on defaults to -1 and not to 0, since 0 is a possible index; the flag and the values
    // default to 0.
    EXPECT_EQ(bare.leadOn, -1);
    EXPECT_FALSE(bare.voiceCues);
    EXPECT_FALSE(bare.action);
    EXPECT_EQ(bare.flag, 0);
    EXPECT_FALSE(bare.furtherText);
    EXPECT_EQ(bare.value1, 0);
    EXPECT_EQ(bare.value3, 0);
}

TEST(ChatPhraseTableTest, TablesGroupsAndEntriesOutsideTheTableGiveTheEmptyRecord) {
    const ChatPhraseTable table = LoadedTable();
    struct Case {
        int32_t table;
        int32_t group;
        int32_t entry;
        int32_t tableField;
    };
    // The last column is the table the empty record reports: -1 if the table number itself is out
    // of range, otherwise the number asked for. Group 1 and entry 6 are the first ones past the
    // end, and -1 lies just before the start.
    const Case cases[] = {{-1, 0, 0, -1}, {3, 0, 0, -1}, {1, -1, 0, 1}, {1, 1, 0, 1}, {1, 0, 6, 1}, {1, 0, -1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.table << " " << c.group << " " << c.entry);
        const ChatMessage message = table.MakeMessage(c.table, &c.group, c.entry, false, &Names);
        EXPECT_FALSE(message.HasText());
        EXPECT_EQ(message.kind, 0);
        EXPECT_EQ(message.leadOn, -1);
        EXPECT_FALSE(message.action);
        EXPECT_EQ(message.table, c.tableField);
    }
    // A null group pointer is answered like a group out of range.
    EXPECT_FALSE(table.MakeMessage(1, nullptr, 0, false, &Names).HasText());
}

TEST(ChatPhraseTableTest, ABadEmbeddedDocumentLeavesOnlyItsCategoryEmpty) {
    // The capture has to begin before the table is loaded, as the line is written during loading.
    testsupport::TraceCapture trace;
    const ChatPhraseTable table = LoadedTable(true);
    EXPECT_TRUE(trace.Contains("invalid TPO data : "));
    const int32_t group = 0;
    EXPECT_FALSE(table.MakeMessage(0, &group, 0, false, &Names).HasText());
    // The appeal phrases and the banned words come after the spoilt document in the file, so
    // reading them shows that loading went on past it.
    EXPECT_EQ(TextOf(table.MakeMessage(2, &group, 0, false, &Names)), u"wave");
    EXPECT_EQ(table.GetBannedWords().banned, std::vector<std::u16string>{u"CHEATER"});

    // After a failed load the table can still be asked and answers with empty records.
    ChatPhraseTable none;
    const uint8_t junk[8] = {1, 2, 3};
    EXPECT_FALSE(none.LoadBytes(junk, sizeof junk));
    EXPECT_FALSE(none.MakeMessage(1, &group, 0, false, &Names).HasText());
}

TEST(ChatPhraseTableTest, RoomPhrasesCarryTableThreeAndTheHandleNamesMissingOnes) {
    net::RoomPhraseTable room;
    // A room table is loaded from a bare document, without the outer file that holds the three
    // chat categories.
    const std::vector<uint8_t> bytes =
        Document({TpoNode::Array({Record({TpoNode::Int(0)})})}, {u"Which operation next?"});
    ASSERT_TRUE(room.LoadBytes(bytes.data(), bytes.size()));
    const int32_t group = 0;
    const ChatMessage message = room.MakeMessage(&group, 0);
    EXPECT_EQ(TextOf(message), u"Which operation next?");
    EXPECT_EQ(message.table, ChatMessage::kRoomTable);
    // Entry 1 does not exist, but the record still names the room table, so a caller can tell
    // where the request was meant to go.
    EXPECT_EQ(room.MakeMessage(&group, 1).table, ChatMessage::kRoomTable);

    TextTable texts({{u"Online_Phrase_None", u"(none)"}});
    net::RoomPhraseTableHandle handle;
    // Before Create there is no table at all and the answer is empty. Afterwards there is a table
    // without phrases, and the registered text for "no phrase" is given instead.
    EXPECT_EQ(handle.GetPhraseText(0, 0), u"");
    handle.Create();  // no file here: a table that answers no phrase
    ASSERT_TRUE(handle.IsValid());
    EXPECT_EQ(handle.GetPhraseText(-1, 0), u"(none)");
    EXPECT_EQ(handle.GetPhraseText(0, 0), u"(none)");
}

// ---- Banned words ---------------------------------------------------------------------

TEST(ChatBannedWordsTest, WholeWordsAreMaskedWhereverTheyStand) {
    ChatPhraseTable table;
    ChatPhraseTable::BannedWords words;
    // The plain word and the two in the alphabet list are masked by the same call. Case is ignored
    // and each occurrence becomes one asterisk however long the word is, so "ABaBab" ends as
    // three.
    words.banned = {u"AB"};
    words.bannedAlphabet = {u"CD", u"*"};
    table.SetBannedWords(words);
    struct Case {
        std::u16string in;
        std::u16string out;
        bool masked;
    };
    // "xaby" is masked inside a longer word, whereas "a b" is left alone because the space breaks
    // the match. When the word is the mask itself, replacing it gives the same text again; the
    // search has to move past each hit or it would never finish.
    const Case cases[] = {
        {u"xaby", u"x*y", true}, {u"ABaBab", u"***", true}, {u"a b", u"a b", false},
        {u"cdAB", u"**", true},  {u"", u"", false},
        // A word that is the mask itself ends (and changes nothing).
        {u"*x*x", u"*x*x", true},
    };
    for (const Case& c : cases) {
        std::u16string text = c.in;
        EXPECT_EQ(table.MaskBannedWords(text), c.masked);
        EXPECT_EQ(text, c.out);
    }
}

TEST(ChatBannedWordsTest, SplittingKeepsEverySeparatorSoThePiecesJoinBack) {
    using Pieces = std::vector<std::u16string>;
    struct Case {
        std::u16string text;
        Pieces pieces;
    };
    // Separators at the very start stay together as one piece, while later ones come singly. A
    // text that ends in a word gets an empty last piece, one that ends in a separator does not.
    // Text made only of separators yields no pieces at all.
    const Case cases[] = {
        {u"a,b", {u"a", u",", u"b", u""}},
        {u",,a", {u",,", u"a", u""}},
        {u"ab,,cd", {u"ab", u",", u",", u"cd", u""}},
        {u"a,,", {u"a", u",", u","}},
        {u",,", {}},
        {u"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        const Pieces pieces = net::SplitKeepSeparators(c.text, u",");
        EXPECT_EQ(pieces, c.pieces);
        std::u16string joined;
        for (const std::u16string& piece : pieces) joined += piece;
        // An empty result cannot be joined back to ",,", so callers have to keep the original text
        // in that case.
        if (!pieces.empty()) {
            EXPECT_EQ(joined, c.text);
        }
    }
}

TEST(ChatBannedWordsTest, PartialWordsAreOnlyComparedWithTokensOfTheirFirstLetter) {
    ChatPhraseTable table;
    ChatPhraseTable::BannedWords words;
    words.separators = u" ,";
    words.partialBanned = {u"IDIOT"};
    words.partialBannedAlphabet = {u"SHOO"};
    table.SetBannedWords(words);
    struct Case {
        std::u16string in;
        std::u16string out;
    };
    // In "shoot" the four letters of SHOO are masked and the t stays. In "idiotidiot," only the
    // first occurrence goes, leaving "*idiot,". "xidiot" is not even compared, because its token
    // starts with another letter.
    const Case cases[] = {
        {u"you idiot, go", u"you *, go"},
        {u"Idiots", u"*s"},
        {u"xidiot", u"xidiot"},  // the token starts with x
        {u"shoot shoo", u"*t *"},
        {u"idiot idiotidiot,", u"* *idiot,"},  // first occurrence per token only
    };
    for (const Case& c : cases) {
        std::u16string text = c.in;
        table.MaskPartialBannedWords(text);
        EXPECT_EQ(text, c.out);
    }
}

// ---- Voice cues -----------------------------------------------------------------------

TEST(ChatVoiceCueTest, TheSoldierClassPicksThePieceAndItsTypeTheVariants) {
    struct Case {
        int32_t soldierClass;
        std::u16string prefix;
        char16_t last;
    };
    // The pair is split at the comma: class 1 takes the second piece, classes 0 and 3 the first.
    // The letter before the underscore sets the range of variants, A to F for E and A to D for A.
    for (const Case& c : {Case{1, u"YYYYE_", u'F'}, Case{0, u"XXXXA_", u'D'}, Case{3, u"XXXXA_", u'D'}}) {
        std::set<char16_t> seen;
        // A fixed start makes the draws repeatable. The state is passed by reference and moves on
        // with each call, so 400 draws are plenty to meet at most six variants.
        uint64_t state = 1977;
        for (int i = 0; i < 400; ++i) {
            const std::u16string name = net::MakeChatVoiceCueName(c.soldierClass, u"XXXXA_%s,YYYYE_%s", state, 0);
            ASSERT_EQ(name.size(), 7u);
            EXPECT_EQ(name.substr(0, 6), c.prefix);
            seen.insert(name[6]);
        }
        // The set is ordered, so its ends are the lowest and highest letters drawn. Together with
        // the size, 6 for A to F or 4 for A to D, this shows that no variant is left out.
        EXPECT_EQ(*seen.begin(), u'A');
        EXPECT_EQ(*seen.rbegin(), c.last);
        EXPECT_EQ(seen.size(), static_cast<size_t>(c.last - u'A' + 1));
    }
    uint64_t state = 1;
    testsupport::TraceCapture trace;
    // Each of these gives no name: an empty text, no second piece for class 1, a second piece too
    // short to hold a type letter, and a letter Q that has no variants.
    EXPECT_EQ(net::MakeChatVoiceCueName(1, u"", state, 0), u"");
    EXPECT_EQ(net::MakeChatVoiceCueName(1, u"XXXXA_%s", state, 0), u"");
    EXPECT_EQ(net::MakeChatVoiceCueName(1, u"XXXXA_%s,YYYY", state, 0), u"");
    EXPECT_EQ(net::MakeChatVoiceCueName(1, u"XXXXA_%s,YYYYQ_%s", state, 0), u"");
    // For type Y the last argument decides: 2 gives no name, while 5 gives one in the call below.
    EXPECT_EQ(net::MakeChatVoiceCueName(1, u"XXXXA_%s,YYYYY_%s", state, 2), u"");
    EXPECT_EQ(net::MakeChatVoiceCueName(1, u"XXXXA_%s,YYYYY_%s", state, 5).substr(0, 6), u"YYYYY_");
}

// ---- The chat room --------------------------------------------------------------------

// Captures what the queue hands the user-interface system.
class CapturedLinks final : public net::ChatNoticeLinks {
public:
    void SendUiMessage(int32_t message, const void* payload) override {
        if (message == net::ChatNotices::kUiMessageChat) {
            const auto* ui = static_cast<const net::ChatNotices::ChatUiMessage*>(payload);
            chatLines.push_back(ui->record->text);
        } else if (message == net::ChatNotices::kUiMessageNotice) {
            noticeLines.push_back(static_cast<const char16_t*>(payload));
        }
    }
    // Refuses to name any player object, so in tests with these links a name can only come from an
    // online member.
    bool NamePlayerObject(const tpk::ut::WeakPtr<xgs::game::SceneObject>&, std::u16string&) override { return false; }
    std::vector<std::u16string> chatLines;
    std::vector<std::u16string> noticeLines;
};

class ChatRoomTest : public networktest::NetworkFixture {
protected:
    // The base fixture comes first, since the network and its members are used from here on. The
    // links are set before any line can be queued, and the room is joined before the chat is given
    // the network's session.
    void SetUp() override {
        NetworkFixture::SetUp();
        chatNotices.SetLinks(&links);
        Initialize();
        room = JoinRoom(true);
        chat = net::Chat_Room::Make(LoadedTable(), &chatNotices);
        chat->SetRoom(network->GetRoomSession());
        net::GetUserDisplayName(localName, network->GetRoomSession(), local);
        net::GetUserDisplayName(remoteName, network->GetRoomSession(), remote);
    }

    std::u16string LastText() const {
        const auto log = chat->GetLog();
        return log.empty() ? u"<none>" : log.back()->text;
    }

    // Members are destroyed in reverse order. The chat holds a pointer to the notices, and the
    // notices one to the links, so both pointers stay valid until their holder is gone.
    CapturedLinks links;
    net::ChatNotices chatNotices;
    networktest::SmartPtr<networktest::FakeRoom> room;
    networktest::SmartPtr<net::Chat_Room> chat;
    std::u16string localName;
    std::u16string remoteName;
};

TEST_F(ChatRoomTest, TheHundredthLineDropsTheOldestSoNinetyNineRemain) {
    // The lines read "0" to "9" over and over, so the oldest is "0" and the one after it "1". Once
    // the hundredth has come in, "1" at the front shows that exactly one line was dropped.
    for (int i = 0; i < 99; ++i) chat->AddSystemLine(std::u16string(1, static_cast<char16_t>(u'0' + i % 10)));
    EXPECT_EQ(chat->GetLogSize(), 99u);
    chat->AddSystemLine(u"last");
    const auto log = chat->GetLog();
    ASSERT_EQ(log.size(), 99u);
    EXPECT_EQ(log.front()->text, u"1");
    EXPECT_EQ(log.back()->text, u"last");
    EXPECT_EQ(log.back()->kind, net::ChatLogEntry::kSystemLine);
}

TEST_F(ChatRoomTest, SentFreeTextIsLoggedMaskedUnderTheSendersNameAndQueued) {
    chat->SendText(local->GetAddress(), net::kNoUserAddress, u"you Cheater!");
    const auto log = chat->GetLog();
    ASSERT_EQ(log.size(), 1u);
    // The space and the exclamation mark are separators and survive; only the word between them
    // becomes an asterisk.
    EXPECT_EQ(log[0]->text, u"you *!");
    EXPECT_EQ(log[0]->senderName, localName);
    EXPECT_EQ(log[0]->kind, net::ChatLogEntry::kFreeText);
    // The line is logged at once but merely queued for display; it goes out with the next
    // Dispatch.
    EXPECT_EQ(chatNotices.GetPendingCount(), 1u);
    // Without a member of that address nothing is logged.
    chat->SendText(net::UserAddress{77, 3}, net::kNoUserAddress, u"ghost");
    EXPECT_EQ(chat->GetLogSize(), 1u);
}

TEST_F(ChatRoomTest, ReceivedPayloadsAreReadAsTheyWereWritten) {
    tpk::SerialStream text;
    // The payload is written with the room's own writer, so both directions of the format are
    // covered. Both word lists act on the text: "idiot" is a partial word and "cheater" a whole
    // one.
    ASSERT_TRUE(net::Chat_Room::WriteFreeText(text, u"idiot, cheater"));
    chat->OnReceive(remote->GetAddress(), net::IRoom::Chat::kFreeText, text.Data(), static_cast<uint32_t>(text.Size()));
    EXPECT_EQ(LastText(), u"*, *");
    EXPECT_EQ(chat->GetLog().back()->senderName, remoteName);

    // A phrase to everybody starts with the empty block 0xA0 0x00.
    tpk::SerialStream phrase;
    // The reference reads table 1, group 0, entry 3, and its fourth number, 6, comes back below as
    // the kind of the log entry. The empty member pointer stands for everybody.
    ASSERT_TRUE(net::Chat_Room::WritePhrase(phrase, net::Users::UserPtr(), {1, 0, 3, 6}, 0xBEEF));
    ASSERT_GE(phrase.Size(), 2u);
    EXPECT_EQ(phrase.Data()[0], 0xA0);
    EXPECT_EQ(phrase.Data()[1], 0x00);
    chat->OnReceive(remote->GetAddress(), net::IRoom::Chat::kPhrase, phrase.Data(), static_cast<uint32_t>(phrase.Size()));
    EXPECT_EQ(LastText(), u"Plain words");
    EXPECT_EQ(chat->GetLog().back()->kind, 6);
    EXPECT_TRUE(chat->GetLog().back()->recipient.IsEmpty());

    // To one member: its 9-byte key; the notice names it after U+FF1E.
    tpk::SerialStream toLocal;
    ASSERT_TRUE(net::Chat_Room::WritePhrase(toLocal, local, {1, 0, 3, 0}, 7));
    EXPECT_EQ(toLocal.Data()[0], 0xA0);
    EXPECT_EQ(toLocal.Data()[1], 9);
    // The two earlier lines are still queued; sending and clearing them leaves only the addressed
    // phrase for the count that follows.
    chatNotices.Dispatch();
    links.chatLines.clear();
    chat->OnReceive(remote->GetAddress(), net::IRoom::Chat::kPhrase, toLocal.Data(), static_cast<uint32_t>(toLocal.Size()));
    EXPECT_EQ(chat->GetLog().back()->recipientName, localName);
    chatNotices.Dispatch();
    ASSERT_EQ(links.chatLines.size(), 1u);
    EXPECT_EQ(links.chatLines[0], u"Plain words\uFF1E" + localName);
}

TEST_F(ChatRoomTest, PhrasesOutsideTheTablesAndBrokenPayloadsLogNothing) {
    const size_t before = chat->GetLogSize();
    // Each reference is well formed on the wire but points outside the tables: below the first
    // table, past the last, or to a group or entry that does not exist. The receiver has to drop
    // them and queue no notice.
    const net::PhraseReference outside[] = {{-1, 0, 0, 0}, {3, 0, 0, 0}, {1, 99, 0, 0}, {1, 0, 99, 0}, {1, -1, 0, 0}};
    for (const net::PhraseReference& reference : outside) {
        tpk::SerialStream phrase;
        net::Chat_Room::WritePhrase(phrase, net::Users::UserPtr(), reference, 0);
        chat->OnReceive(remote->GetAddress(), net::IRoom::Chat::kPhrase, phrase.Data(),
                        static_cast<uint32_t>(phrase.Size()));
        EXPECT_EQ(chat->GetLogSize(), before) << reference.table << " " << reference.group << " " << reference.entry;
    }
    EXPECT_EQ(chatNotices.GetPendingCount(), 0u);
    tpk::SerialStream phrase;
    // The reference is valid this time, so only the cut, and in the last call the unknown sender,
    // can be the reason that nothing is logged.
    net::Chat_Room::WritePhrase(phrase, net::Users::UserPtr(), {1, 0, 0, 0}, 0);
    // Cut short: the extra value is missing.
    chat->OnReceive(remote->GetAddress(), net::IRoom::Chat::kPhrase, phrase.Data(),
                    static_cast<uint32_t>(phrase.Size() - 1));
    // Two bytes that do not form a text payload; the receiver must notice this before it logs
    // anything.
    const uint8_t notText[] = {0xA5, 'a'};
    chat->OnReceive(remote->GetAddress(), net::IRoom::Chat::kFreeText, notText, sizeof notText);
    chat->OnReceive(net::UserAddress{99, 2}, net::IRoom::Chat::kPhrase, phrase.Data(),
                    static_cast<uint32_t>(phrase.Size()));
    EXPECT_EQ(chat->GetLogSize(), before);
}

TEST_F(ChatRoomTest, AnOnlineRoomWithChatOffDropsFreeTextButKeepsPhrases) {
    // The chat flag is tested together with an online game, so both have to be set for typed text
    // to be dropped.
    game.online = true;
    network->SetChatFlag(false);
    tpk::SerialStream text;
    net::Chat_Room::WriteFreeText(text, u"hello");
    chat->OnReceive(remote->GetAddress(), net::IRoom::Chat::kFreeText, text.Data(), static_cast<uint32_t>(text.Size()));
    EXPECT_EQ(chat->GetLogSize(), 0u);
    tpk::SerialStream phrase;
    net::Chat_Room::WritePhrase(phrase, net::Users::UserPtr(), {1, 0, 5, 0}, 0);
    chat->OnReceive(remote->GetAddress(), net::IRoom::Chat::kPhrase, phrase.Data(), static_cast<uint32_t>(phrase.Size()));
    EXPECT_EQ(LastText(), u"Plain words");
    // User texts hidden: appeal phrases (table 2) go.
    network->SetUserTextFlag(false);
    tpk::SerialStream appeal;
    net::Chat_Room::WritePhrase(appeal, net::Users::UserPtr(), {2, 0, 0, 0}, 0);
    chat->OnReceive(remote->GetAddress(), net::IRoom::Chat::kPhrase, appeal.Data(), static_cast<uint32_t>(appeal.Size()));
    EXPECT_EQ(chat->GetLogSize(), 1u);
}

// ---- Notices --------------------------------------------------------------------------

void FirstListener(const net::ChatSpeaker*, const std::u16string& text, const ChatMessage&, int32_t, void* context) {
    static_cast<std::vector<std::u16string>*>(context)->push_back(u"1:" + text);
}
void SecondListener(const net::ChatSpeaker*, const std::u16string& text, const ChatMessage&, int32_t, void* context) {
    static_cast<std::vector<std::u16string>*>(context)->push_back(u"2:" + text);
}

TEST_F(ChatRoomTest, DispatchHandsEachLineToTheInterfaceThenTheListenersInOrder) {
    std::vector<std::u16string> heard;
    // The second function is registered first on purpose: the expected order then follows the
    // registration and nothing else.
    chatNotices.AddListener(&SecondListener, &heard);
    chatNotices.AddListener(&FirstListener, &heard);
    chat->SendText(local->GetAddress(), net::kNoUserAddress, u"one");
    chat->SendText(local->GetAddress(), net::kNoUserAddress, u"two");
    EXPECT_TRUE(links.chatLines.empty());
    chatNotices.Dispatch();
    EXPECT_EQ(links.chatLines, (std::vector<std::u16string>{u"one", u"two"}));
    // One line goes to all listeners before the next one starts, so the result is 2, 1 for "one"
    // and then 2, 1 for "two".
    EXPECT_EQ(heard, (std::vector<std::u16string>{u"2:one", u"1:one", u"2:two", u"1:two"}));
    EXPECT_EQ(chatNotices.GetPendingCount(), 0u);

    // A line whose sender is gone and that has no speaker reaches nobody.
    chatNotices.RemoveListener(&SecondListener);
    // This line has neither a sender nor a speaker. It stands in front of a good one in the queue,
    // which shows that skipping it does not hold up the rest.
    chatNotices.Post(net::Users::UserPtr(), u"lost", ChatMessage(), 2, 0);
    chat->SendText(local->GetAddress(), net::kNoUserAddress, u"three");
    heard.clear();
    chatNotices.Dispatch();
    EXPECT_EQ(heard, std::vector<std::u16string>{u"1:three"});
}

TEST_F(ChatRoomTest, OfflineTheLocalPlayersLinesGoStraightIntoTheQueue) {
    game.online = false;
    // Offline the room is left out: the lines are queued without passing through the chat, so its
    // log stays empty although both of them are shown.
    chatNotices.SendFreeText({tpk::ut::WeakPtr<net::Users::User>(local), {}}, u"offline words");
    const int32_t group = 0;
    // Entry 5 has no placeholder, so its text does not depend on a name lookup.
    const ChatMessage message = chat->GetPhraseTable().MakeMessage(1, &group, 5, false);
    chatNotices.SendPhrase({tpk::ut::WeakPtr<net::Users::User>(local), {}}, net::Users::UserPtr(), {1, 0, 5, 4}, message);
    EXPECT_EQ(chat->GetLogSize(), 0u);
    chatNotices.Dispatch();
    EXPECT_EQ(links.chatLines, (std::vector<std::u16string>{u"offline words", u"Plain words"}));
}

TEST_F(ChatRoomTest, SystemNoticesReplaceTheirPlaceholdersAndNeedNamedPlayers) {
    TextTable texts({{u"OnlineSys_JoinRoom", u"%PLAYERNAME1% joined."},
                     {u"OnlineSys_PlayerOK", u"%PLAYERNAME1% ready (%VALUE1%/%VALUE2%)"}});
    net::NoticeArgs join;
    // Members count from 0 and placeholders from 1, so this one fills %PLAYERNAME1%.
    join.SetMember(0, remote);
    std::u16string out;
    ASSERT_TRUE(chatNotices.Format(out, u"OnlineSys_JoinRoom", join));
    EXPECT_EQ(out, remoteName + u" joined.");

    net::NoticeArgs ready = join;
    // The flags say which fields are filled in, so they are set along with the values; the
    // negative number checks that the sign is kept.
    ready.flags |= net::NoticeArgs::kValue1 | net::NoticeArgs::kValue2;
    ready.value1 = 1;
    ready.value2 = -2;
    ASSERT_TRUE(chatNotices.Format(out, u"OnlineSys_PlayerOK", ready));
    EXPECT_EQ(out, remoteName + u" ready (1/-2)");

    // A key without a text shows the key, its placeholders replaced.
    net::NoticeArgs weapon = join;
    weapon.flags |= net::NoticeArgs::kWeaponName;
    weapon.weaponName = u"Laser";
    // No text is registered under this key, so the key itself is used as the text. It still goes
    // through the replacement, which yields "Missing_Laser_" and the name.
    ASSERT_TRUE(chatNotices.Format(out, u"Missing_%WEAPON_NAME%_%PLAYERNAME1%", weapon));
    EXPECT_EQ(out, u"Missing_Laser_" + remoteName);

    // A player that cannot be named: no notice.
    net::NoticeArgs unnamed;
    // The flag promises a player, but neither a member nor an object is given. Formatting has to
    // fail here, not leave the placeholder in the notice.
    unnamed.flags = net::NoticeArgs::kPlayer1;
    EXPECT_FALSE(chatNotices.Format(out, u"OnlineSys_JoinRoom", unnamed));

    testsupport::TraceCapture trace;
    // A system line goes to the links within the call, without the queue: it is there although no
    // Dispatch has run.
    chatNotices.PostLine(u"Someone joined.");
    EXPECT_TRUE(trace.Contains("message = Someone joined."));
    EXPECT_EQ(links.noticeLines, std::vector<std::u16string>{u"Someone joined."});
}

// A player object bound to a controller, with no online member.
class PadPlayer final : public GameObjectBase {
public:
    explicit PadPlayer(GameObjectBase::InitParam& param) : GameObjectBase(param) {}
};

TEST_F(ChatRoomTest, APlayerWithoutAMemberIsNamedByItsController) {
    TextTable texts({{u"OnlineSys_PlayerDown", u"%PLAYERNAME1% is down, %PLAYERNAME2% too"}});
    game.playerName = u"Captain";
    xgs::game::SceneObjectHandle first;
    xgs::game::SceneObjectHandle second;
    for (xgs::game::SceneObjectHandle* holder : {&first, &second}) {
        GameObjectBase::InitParam param;
        // Construction ties the new object to this holder, so the result of new is not kept and
        // the object is reached through the handle afterwards.
        param.selfHolder = holder;
        new PadPlayer(param);
    }
    static_cast<GameObjectBase*>(first.Get())->playerIndex = 0;
    static_cast<GameObjectBase*>(second.Get())->playerIndex = 1;
    // Created without SetLinks, because the captured links of the fixture never name a player
    // object and every notice here would fail.
    net::ChatNotices program;  // the program's links
    net::NoticeArgs args;
    args.flags = net::NoticeArgs::kPlayer1 | net::NoticeArgs::kPlayer2;
    args.playerObjects[0] = tpk::ut::WeakPtr<xgs::game::SceneObject>(first);
    args.playerObjects[1] = tpk::ut::WeakPtr<xgs::game::SceneObject>(second);
    std::u16string out;
    ASSERT_TRUE(program.Format(out, u"OnlineSys_PlayerDown", args));
    // Index 0 takes the game's player name. Index 1 takes a tag numbered from 1, hence 2P, and
    // since no text is registered for that key the key itself is shown.
    EXPECT_EQ(out, u"Captain is down, Online_PlayerTag_2P too");
    // Unbound: no name, no notice.
    static_cast<GameObjectBase*>(second.Get())->playerIndex = -1;
    EXPECT_FALSE(program.Format(out, u"OnlineSys_PlayerDown", args));
}

// Keeps the notice lines.
class NoticeLines final : public net::ChatNoticeLinks {
public:
    void SendUiMessage(int32_t message, const void* payload) override {
        if (message == net::ChatNotices::kUiMessageNotice) lines.push_back(static_cast<const char16_t*>(payload));
    }
    bool NamePlayerObject(const tpk::ut::WeakPtr<xgs::game::SceneObject>&, std::u16string&) override { return false; }
    std::vector<std::u16string> lines;
};

// The game objects post their notices through the game link the online
// layer installs; they reach the facade's notice lines, the text filled in.
TEST(ChatGameLinkTest, TheGameLinksNoticesReachTheFacadesNoticeLines) {
    TextTable texts({{u"OnlineSys_PlayerDown", u"A soldier is down"}, {u"OnlineSys_WeaponGot", u"Found: %WEAPON_NAME%"}});
    xgs::game::SceneObjectHandle holder;
    GameObjectBase::InitParam param;
    param.selfHolder = &holder;
    new PadPlayer(param);
    auto* player = static_cast<GameObjectBase*>(holder.Get());
    NoticeLines named;
    net::ChatNotices notices;
    notices.SetLinks(&named);
    // The parts are shared by the whole program and are about to point at a local object, so the
    // old ones are kept and put back before it goes out of scope.
    const net::NetworkParts saved = net::GetNetworkParts();
    net::NetworkParts parts = saved;
    parts.notices = &notices;
    net::SetNetworkParts(parts);
    // From here on GetGameNetwork answers with the online layer's link, which finds the notices
    // through the parts set just above.
    net::InstallGameEvents();
    GetGameNetwork().PostChatNotice(u"OnlineSys_PlayerDown", player, nullptr);
    GetGameNetwork().PostChatNoticeWithText(u"OnlineSys_WeaponGot", player, u"Laser");
    // After this the same kind of call must add no third line to the two expected at the end.
    net::UninstallGameEvents();
    // The base link posts nothing.
    GetGameNetwork().PostChatNotice(u"OnlineSys_PlayerDown", player, nullptr);
    net::SetNetworkParts(saved);
    EXPECT_EQ(named.lines, (std::vector<std::u16string>{u"A soldier is down", u"Found: Laser"}));
}

// The program's own links hand a system notice to the notice overlay the
// HUD draws: the overlay's line is the text itself (a join, a leave with a
// name outside Latin-1, a host change), never the bytes of the string
// object read as characters.
TEST(ChatProgramLinkTest, SystemNoticesReachTheNoticeOverlayAsTheirText) {
    // The controller system is created before the user-interface system and destroyed after it.
    ASSERT_NE(xgs::controller::System::CreateInstance(), nullptr);
    xgs::ui::System* system = xgs::ui::System::CreateInstance();
    ASSERT_NE(system, nullptr);
    // The overlay has to exist before the first line is posted, or there would be nothing to
    // receive it.
    const xgs::ui::ObjectWeak weak = system->Create<UiNotice>();
    const UiNotice* notice = xgs::ui::LockAs<UiNotice>(weak).object;
    ASSERT_NE(notice, nullptr);
    // The second line begins with characters above 0xFF, so a conversion through single bytes
    // could not go unnoticed.
    const std::vector<std::u16string> posted = {u"root joined the room.", u"\u30eb\u30fc\u30c8 left the room.",
                                                u"Captain is the new host."};
    net::ChatNotices program;  // the program's links
    for (const std::u16string& line : posted) program.PostLine(line);
    // The texts are copied out first, because the overlay belongs to the system that is cleared
    // next and its lines go with it.
    std::vector<std::u16string> shown;
    for (const UiNotice::NoticeLine& line : notice->GetLines()) shown.push_back(line.text);
    system->Clear();
    xgs::ui::System::DestroyInstance();
    xgs::controller::System::DestroyInstance();
    EXPECT_EQ(shown, posted);
}

// The suffix makes the user-text mark visible in the compared strings, so one comparison covers
// both the text and the mark.
class FeedListener final : public HudChatListener {
public:
    void AddMessage(const HudChatMessage& message) override {
        lines.push_back(message.text + (message.userText ? u" (typed)" : u""));
    }
    std::vector<std::u16string> lines;
};

TEST_F(ChatRoomTest, EveryDeliveredLineAlsoReachesTheHudsChatFeed) {
    FeedListener feed;
    // The feed is reached through static calls and holds a pointer to a local object, so the
    // listener is taken out again before the test ends.
    HudChatFeed::AddListener(&feed);
    chat->SendText(local->GetAddress(), net::kNoUserAddress, u"typed");
    // A phrase travels the same way as typed text but must arrive without the mark, as its words
    // come from the table and not from a player.
    chat->SendPhrase(local->GetAddress(), net::kNoUserAddress, {1, 0, 5, 0}, 3);
    chatNotices.Dispatch();
    HudChatFeed::RemoveListener(&feed);
    EXPECT_EQ(feed.lines, (std::vector<std::u16string>{u"typed (typed)", u"Plain words"}));
}

}  // namespace
