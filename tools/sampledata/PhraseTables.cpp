#include "tools/sampledata/PhraseTables.h"

#include <cstdint>
#include <string>

#include "tools/datakit/tpo/TpoWriter.h"
#include "tools/sampledata/ArchiveEntry.h"

namespace sampledata {

namespace {

using datakit::TpoNode;

// Parameter files are stored big-endian, embedded documents included.
constexpr datakit::Endian kOrder = datakit::Endian::Big;

// Japanese, English, traditional Chinese: every entry has one record each.
constexpr int kTextLanguages = 3;

struct Phrase {
    const char16_t* text;
    int32_t leadOn = -1;               // the group that choosing it opens
    const char16_t* action = nullptr;  // gesture motion played with it
};
using Group = std::vector<Phrase>;

// Texts are pooled: a text used twice is stored once.
class StringPool {
public:
    int32_t Index(const char16_t* text) {
        if (!text) return -1;
        for (size_t i = 0; i < m_texts.size(); ++i)
            if (m_texts[i] == text) return static_cast<int32_t>(i);
        m_texts.emplace_back(text);
        return static_cast<int32_t>(m_texts.size() - 1);
    }
    TpoNode Node() const {
        std::vector<TpoNode> nodes;
        for (const std::u16string& text : m_texts) nodes.push_back(TpoNode::String(text));
        return TpoNode::Array(std::move(nodes));
    }

private:
    std::vector<std::u16string> m_texts;
};

std::vector<uint8_t> PhraseDocument(const std::vector<Group>& groups) {
    StringPool strings;
    std::vector<TpoNode> groupNodes;
    for (const Group& group : groups) {
        std::vector<TpoNode> entries;
        for (const Phrase& phrase : group) {
            // Text, lead-on group, voice cue (none), action, flag.
            const TpoNode record = TpoNode::Array({TpoNode::Int(strings.Index(phrase.text)), TpoNode::Int(phrase.leadOn),
                                                   TpoNode::Int(-1), TpoNode::Int(strings.Index(phrase.action)),
                                                   TpoNode::Int(0)});
            entries.push_back(TpoNode::Array(std::vector<TpoNode>(kTextLanguages, record)));
        }
        groupNodes.push_back(TpoNode::Array(std::move(entries)));
    }
    datakit::TpoWriter document;
    document.Add(u"messages", TpoNode::Array(std::move(groupNodes)));
    document.Add(u"strings", strings.Node());
    return document.Write(kOrder);
}

TpoNode Texts(std::initializer_list<const char16_t*> texts) {
    std::vector<TpoNode> nodes;
    for (const char16_t* text : texts) nodes.push_back(TpoNode::String(text));
    return TpoNode::Array(std::move(nodes));
}

// The filter compares the upper-cased text with the words as they stand, so
// the words are written in upper case.
std::vector<uint8_t> BannedWordDocument() {
    datakit::TpoWriter document;
    document.Add(u"separator", TpoNode::String(u" .,!?-_*"));
    document.Add(u"banned", Texts({u"CHEATER", u"LOSER"}));
    document.Add(u"banned_alphabet", Texts({u"NOOB"}));
    document.Add(u"partial_banned", Texts({u"IDIOT"}));
    document.Add(u"partial_banned_alphabet", Texts({u"STUPID"}));
    return document.Write(kOrder);
}

std::vector<uint8_t> ChatMessageFile() {
    // Group 0 is the battle menu's first list; the groups the chat wheel's
    // default directions name (5, 25, 2, 32, 18, 23, 20, 29) hold the
    // phrases those directions send.
    std::vector<Group> game(33, Group{{u"Okay."}});
    game[0] = {{u"Follow me!"}, {u"Hold this position."}, {u"Cover me!"}, {u"Orders", 5},
               {u"Calls", 18},  {u"More replies", 1},      {u"%CHAT_KEYBOARD%"}, {u"%CHAT_APPEAL%"}};
    game[1] = {{u"Roger!"}, {u"No can do."}, {u"Thanks!"}, {u"Sorry!"}, {u"Nice shot!"}, {u"Even more", 3}};
    game[2] = {{u"Roger!"}, {u"Negative."}};
    game[3] = {{u"Over here!"}, {u"Watch out!"}};
    game[5] = {{u"Follow me!"}, {u"Go, go, go!"}};
    game[18] = {{u"Status?"}, {u"Reloading!"}, {u"Moving up!"}, {u"I need help here!"}};
    game[20] = {{u"Nice shot!"}};
    game[23] = {{u"Sorry!"}};
    game[25] = {{u"Hello!"}, {u"Thanks!"}};
    game[29] = {{u"Let's go!"}};
    game[32] = {{u"Enemy ahead!"}, {u"Insects!"}, {u"Walker!"},  {u"Saucer!"},
                {u"Mothership!"},  {u"Nest found!"}, {u"Reinforcements, please!"}};
    const std::vector<Group> room = {
        {{u"Hello, everyone!"},
         {u"Ready when you are."},
         {u"One moment, please."},
         {u"Thanks for the game!"},
         {u"%CHAT_KEYBOARD%"},
         {u"%CHAT_APPEAL%"}},
    };
    const std::vector<Group> appeal = {
        {{u"Wave", -1, u"wave"}, {u"Salute", -1, u"salute"}, {u"Cheer", -1, u"cheer"}},
    };
    datakit::TpoWriter file;
    file.Add(u"game", TpoNode::Data(PhraseDocument(game)));
    file.Add(u"room", TpoNode::Data(PhraseDocument(room)));
    file.Add(u"appeal", TpoNode::Data(PhraseDocument(appeal)));
    file.Add(u"banned_word", TpoNode::Data(BannedWordDocument()));
    return file.Write(kOrder);
}

// Group 0 names the categories: its entry i names group i + 1. The
// "Plans" category has more phrases than its list shows at once, so that
// the list scrolls.
std::vector<uint8_t> RoomPhraseFile() {
    return PhraseDocument({
        {{u"Greetings"}, {u"Plans"}, {u"Players wanted"}},
        {{u"Hello, everyone!"}, {u"Beginners welcome."}, {u"Let's have fun."}},
        {{u"Which operation next?"},
         {u"Let's try a harder one."},
         {u"Changing my equipment."},
         {u"Ready!"},
         {u"Clearing every mission in order."},
         {u"Collecting armour."},
         {u"Hunting for weapons."},
         {u"Hardest difficulty only."},
         {u"Inferno difficulty only."},
         {u"Practice run."},
         {u"Saucer missions."},
         {u"Walker missions."},
         {u"Giant insects only."},
         {u"Speed run."},
         {u"One more time!"},
         {u"Last mission tonight."}},
        {{u"Vuduvi wanted."}, {u"Vuz Erarid wanted."}, {u"Dorozo wanted."}, {u"Daze Vaver wanted."}},
    });
}

}  // namespace

std::vector<datakit::CpkFileSpec> PhraseTableEntries() {
    return {ArchiveEntry("Network", "chat_message.tpo", ChatMessageFile()),
            ArchiveEntry("Network", "ROOM_PHRASE_MESSAGE.TPO", RoomPhraseFile())};
}

}  // namespace sampledata
