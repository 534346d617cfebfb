/*
 * Reads chat phrases, banned words and voice cue names out of TPO data and turns them into
 * messages ready to show. Files are copied to aligned storage and attached as documents; a
 * PhraseDocument then finds an entry by group, entry and language. The two phrase tables build on
 * it: each MakeMessage reads an entry and passes it through ResolvePlaceholders, which swaps in
 * looked-up texts and player names. ChatPhraseTable also masks banned words in typed text, on
 * lists filled by LoadBytes. Tables that failed to load stay usable and simply give messages
 * without text.
 */
#include "net/sync/ChatPhrases.h"

#include <algorithm>
#include <cstring>

#include "base/fs/FileBufferCache.h"
#include "base/math/Random.h"
#include "base/text/DebugPrint.h"
#include "base/text/StringUtil.h"
#include "flow/gamedata/GameDataMgr.h"
#include "framework/app/GlobalRandom.h"
#include "net/sync/Network.h"
#include "script/mission/MissionMgr.h"

namespace net {

namespace {

// The children of an entry's language record.
enum EntryChild : int32_t {
    // The values are positions in the record's array, so their order has to follow the data. Text,
    // voice, action and further text hold indices into the document's "strings" list, not the
    // strings themselves.
    kChildText = 0,
    kChildLeadOn,
    kChildVoice,
    kChildAction,
    kChildFlag,
    kChildFurther,
    kChildValue1,
    kChildValue2,
    kChildValue3,
};

// Pairs a placeholder with the message kind that ResolvePlaceholders sets when it finds it.
struct SpecialEntry {
    const char16_t* placeholder;
    int32_t kind;
};
constexpr SpecialEntry kSpecialEntries[] = {
    {u"%CHAT_APPEAL%", ChatMessage::kAppeal},   {u"%CHAT_KEYBOARD%", ChatMessage::kKeyboard},
    {u"%CHAT_FRIENDS%", ChatMessage::kFriends}, {u"%CHAT_PROFILES%", ChatMessage::kProfiles},
    {u"%CHAT_PARTY_UI%", ChatMessage::kPartyUi},
};
// The position is the member number handed to the name lookup, so %PLAYER1% asks for member 0.
constexpr const char16_t* kPlayerPlaceholders[] = {u"%PLAYER1%", u"%PLAYER2%", u"%PLAYER3%", u"%PLAYER4%"};

// Copies bytes to aligned storage of its own and attaches them there:
// attaching converts in place, and the file cache's bytes are not ours.
bool AttachPhraseCopy(const uint8_t* bytes, size_t size, std::vector<uint32_t>& storage, tpk::TpoDocument& document) {
    // The document points into the storage, so it must let go before the storage is cleared. For
    // the same reason the storage has to outlive the document and must not be resized while
    // attached.
    document.Detach();
    storage.clear();
    if (!bytes || size < sizeof(tpk::TpoHeader)) {
        tpk::DebugPrint("invalid TPO data : %X\n", static_cast<unsigned>(reinterpret_cast<uintptr_t>(bytes)));
        return false;
    }
    // Rounds up to whole 32-bit words, with the spare bytes zero: 10 bytes take 3 words, 12 bytes
    // in all. Attach is still told the true size.
    storage.assign((size + 3) / 4, 0);
    std::memcpy(storage.data(), bytes, size);
    if (document.Attach(storage.data(), size)) return true;
    storage.clear();
    return false;
}

// The bytes are copied out because the file handle ends with this function. On failure out keeps
// its old content.
bool ReadPhraseFile(const char16_t* path, std::vector<uint8_t>& out) {
    tpk::fs::FileBufferHandle file;
    if (!path || !file.Open(tpk::fs::PathKey(path)) || !file.Data()) return false;
    out.assign(file.Data(), file.Data() + file.Size());
    return true;
}

// A missing list gives no words, and entries that are empty or not strings are skipped, so the
// masking loops get only real words.
std::vector<std::u16string> BannedWordList(const tpk::TpoDocument& document, const char16_t* key) {
    std::vector<std::u16string> words;
    const tpk::TpoValue* list = document.FindValue(key);
    const int32_t count = list ? list->GetArrayCount() : 0;
    for (int32_t i = 0; i < count; ++i) {
        const tpk::TpoValue* word = list->GetElement(i);
        const char16_t* text = word ? word->GetString() : nullptr;
        if (text && *text) words.emplace_back(text);
    }
    return words;
}

}  // namespace

// ---- Phrase documents -------------------------------------------------------------

bool PhraseDocument::Attach(const uint8_t* bytes, size_t size) {
    // The former phrases are gone even when the new bytes are refused.
    return AttachPhraseCopy(bytes, size, m_storage, m_document);
}

// A document with nothing attached or without "messages" counts as having no groups.
int32_t PhraseDocument::GetGroupCount() const {
    const tpk::TpoValue* messages = m_document.FindValue(u"messages");
    return messages ? messages->GetArrayCount() : 0;
}

int32_t PhraseDocument::GetEntryCount(int32_t group) const {
    const tpk::TpoValue* messages = m_document.FindValue(u"messages");
    const tpk::TpoValue* node = messages ? messages->GetElement(group) : nullptr;
    return node ? node->GetArrayCount() : 0;
}

SharedText PhraseDocument::String(const tpk::TpoValue* strings, int32_t index) const {
    // An index outside the string list reads as none.
    const tpk::TpoValue* value = strings && index >= 0 ? strings->GetElement(index) : nullptr;
    const char16_t* text = value ? value->GetString() : nullptr;
    // A missing string gives a null pointer, while an empty string in the list gives a pointer to
    // empty text. ResolvePlaceholders tests the pointer, so the two are not the same.
    return text ? std::make_shared<const std::u16string>(text) : SharedText();
}

// Walks messages, group, entry and then language. A text child of 12 means element 12 of
// "strings"; a missing child reads as -1, which String turns into none. False means the entry does
// not exist, and out is then untouched. An entry without a record for the language still succeeds,
// with no texts and default numbers.
bool PhraseDocument::Read(int32_t group, int32_t entry, int32_t language, ChatMessage& out) const {
    if (group < 0 || entry < 0) return false;
    const tpk::TpoValue* messages = m_document.FindValue(u"messages");
    const tpk::TpoValue* groupNode = messages ? messages->GetElement(group) : nullptr;
    const tpk::TpoValue* entryNode = groupNode ? groupNode->GetElement(entry) : nullptr;
    if (!entryNode) return false;
    const tpk::TpoValue* record = entryNode->GetElement(language);
    const tpk::TpoValue* strings = m_document.FindValue(u"strings");
    const auto child = [&](int32_t i) { return record ? record->GetElement(i) : nullptr; };
    const auto integer = [&](int32_t i, int32_t fallback) {
        const tpk::TpoValue* value = child(i);
        return value ? value->GetInt(fallback) : fallback;
    };
    ChatMessage message;
    message.kind = ChatMessage::kPhrase;
    message.text = String(strings, integer(kChildText, -1));
    message.leadOn = integer(kChildLeadOn, -1);
    message.voiceCues = String(strings, integer(kChildVoice, -1));
    message.action = String(strings, integer(kChildAction, -1));
    // Any non-zero value in the data becomes 1.
    message.flag = integer(kChildFlag, 0) != 0 ? 1 : 0;
    message.furtherText = String(strings, integer(kChildFurther, -1));
    message.value1 = integer(kChildValue1, 0);
    const tpk::TpoValue* second = child(kChildValue2);
    message.value2 = second ? second->GetFloat(0.0f) : 0.0f;
    message.value3 = integer(kChildValue3, 0);
    // Replaces the whole message, including a table number the caller had set, so callers set the
    // table again afterwards.
    out = std::move(message);
    return true;
}

// ---- Placeholders -----------------------------------------------------------------

int32_t ChatTextLanguage() {
    // The result picks one of three language records: a setting of 5 reads as 2, and without game
    // data it is 1.
    const GameDataMgr* data = GameDataMgr::GetInstance();
    return data ? std::clamp(data->GetTextLanguage(), 0, 2) : 1;
}

// Succeeds only when exactly one member has the slot. With none, or with two sharing it, the
// result is false and out is empty, so a wrong name is never picked.
bool GetRoomMemberName(int32_t memberNumber, std::u16string& out) {
    out.clear();
    const Network* network = Network::GetInstance();
    const Network::RoomSession room = network ? network->GetRoomSession() : Network::RoomSession();
    if (!room.IsValid()) return false;
    Users::UserList members;
    room->GetUsers(members);
    Users::UserPtr found;
    int32_t count = 0;
    for (const Users::UserPtr& member : members) {
        if (member && member->GetSlot() == memberNumber) {
            found = member;
            ++count;
        }
    }
    if (count != 1) return false;
    GetUserDisplayName(out, room, found);
    return true;
}

// Changes the text in two steps: a special entry is looked up first, then a player placeholder is
// filled in the result. The shared string is never edited; each step stores a new one, so other
// holders of the phrase keep theirs. A message without text passes through unchanged.
void ResolvePlaceholders(ChatMessage& message, bool hidePlayerTexts, MemberNameLookup names) {
    if (!message.text) return;
    // Special entries on the table's own text.
    std::u16string text = *message.text;
    bool special = false;
    for (const SpecialEntry& entry : kSpecialEntries) {
        // The text must begin with "%" and contain the placeholder. The whole text then serves as
        // the lookup key, not just the placeholder part. The empty test is repeated for each entry
        // because a lookup may have replaced the text in the meantime.
        if (!text.empty() && text[0] == u'%' && text.find(entry.placeholder) != std::u16string::npos) {
            message.kind = entry.kind;
            text = LookUpText(text.c_str());
            special = true;
        }
    }
    if (special) message.text = std::make_shared<const std::u16string>(text);
    // Then the first player placeholder found.
    for (int32_t number = 0; number < 4; ++number) {
        const std::u16string placeholder = kPlayerPlaceholders[number];
        // The lowest-numbered placeholder present is the only one handled. In "%PLAYER3% and
        // %PLAYER2%" every %PLAYER2% gets the name of member 1, and %PLAYER3% stays as it is.
        if (text.find(placeholder) == std::u16string::npos) continue;
        std::u16string name;
        if (hidePlayerTexts || !names || !names(number, name)) {
            // Drops the whole text when the name is hidden or unknown, so a line with a raw
            // placeholder is not shown.
            message.text.reset();
            return;
        }
        message.text = std::make_shared<const std::u16string>(tpk::ReplaceAll(text, placeholder, name));
        return;
    }
}

// ---- The chat phrase table --------------------------------------------------------

bool ChatPhraseTable::Load(const char16_t* path) {
    // A file that cannot be read empties the table, so phrases from an earlier load do not linger.
    std::vector<uint8_t> bytes;
    if (!ReadPhraseFile(path, bytes)) {
        tpk::DebugPrint(u"net::ChatPhraseTable : cannot read %ls\n", path ? path : u"(none)");
        *this = ChatPhraseTable();
        return false;
    }
    return LoadBytes(bytes.data(), bytes.size());
}

// True means the outer document was attached. Categories or banned words may still be missing, and
// then they are empty.
bool ChatPhraseTable::LoadBytes(const uint8_t* bytes, size_t size) {
    *this = ChatPhraseTable();
    std::vector<uint32_t> storage;
    tpk::TpoDocument root;
    if (!AttachPhraseCopy(bytes, size, storage, root)) return false;
    // The order fixes the table numbers that MakeMessage takes: game 0, room 1, appeal 2.
    static constexpr const char16_t* kKeys[kCategories] = {u"game", u"room", u"appeal"};
    for (int32_t i = 0; i < kCategories; ++i) {
        const tpk::TpoValue* value = root.FindValue(kKeys[i]);
        size_t length = 0;
        // The value holds a complete document of its own as raw bytes. Attach copies them, so the
        // category lives on after root and storage end with this function.
        const uint8_t* data = value ? value->GetData(&length) : nullptr;
        // A bad category stays empty; the others are still read.
        if (data) m_categories[i].Attach(data, length);
    }
    const tpk::TpoValue* banned = root.FindValue(u"banned_word");
    size_t length = 0;
    const uint8_t* data = banned ? banned->GetData(&length) : nullptr;
    std::vector<uint32_t> wordStorage;
    tpk::TpoDocument words;
    if (data && AttachPhraseCopy(data, length, wordStorage, words)) {
        const char16_t* separators = words.GetString(u"separator");
        // Without separators SplitKeepSeparators treats the whole text as one piece.
        m_banned.separators = separators ? separators : u"";
        m_banned.banned = BannedWordList(words, u"banned");
        m_banned.bannedAlphabet = BannedWordList(words, u"banned_alphabet");
        m_banned.partialBanned = BannedWordList(words, u"partial_banned");
        m_banned.partialBannedAlphabet = BannedWordList(words, u"partial_banned_alphabet");
    }
    return true;
}

// Failures show in the message, not in a return code. A table outside 0 to 2 gives a default
// message; a null group or an unknown entry gives one with just the table set.
ChatMessage ChatPhraseTable::MakeMessage(int32_t table, const int32_t* group, int32_t entry, bool hidePlayerTexts,
                                         MemberNameLookup names) const {
    ChatMessage message;
    if (table < 0 || table >= kCategories) return message;
    message.table = table;
    if (!group || !m_categories[table].Read(*group, entry, ChatTextLanguage(), message)) return message;
    ResolvePlaceholders(message, hidePlayerTexts, names);
    // Read has overwritten the number set above, so it is set once more.
    message.table = table;
    return message;
}

// Searches an upper-case copy and makes the same edit in both strings, so positions keep matching.
// List words are compared as stored and need capital ASCII letters to match. With "BAD" on the
// list, "a bad day" matches at 2 and becomes "a * day", and the search goes on from 3. One star
// stands for a word of any length.
bool ChatPhraseTable::MaskBannedWords(std::u16string& text) const {
    bool masked = false;
    std::u16string upper = tpk::ToUpperAscii(text);
    for (const std::vector<std::u16string>* list : {&m_banned.banned, &m_banned.bannedAlphabet}) {
        for (const std::u16string& word : *list) {
            // An empty word would match at every position and keep adding stars without end.
            if (word.empty()) continue;
            // On past the "*" just written: a word that itself starts with
            // "*" would otherwise match its own mask for ever.
            for (size_t at = upper.find(word); at != std::u16string::npos; at = upper.find(word, at + 1)) {
                text.replace(at, word.size(), u"*");
                upper.replace(at, word.size(), u"*");
                masked = true;
            }
        }
    }
    return masked;
}

// Cuts the text into tokens, each followed by a piece with the one separator after it; further
// separators form a piece of their own. "a,,b" split at "," gives "a", ",", ",", "b" and a closing
// empty piece. Text made of nothing but separators gives no pieces at all.
std::vector<std::u16string> SplitKeepSeparators(const std::u16string& text, const std::u16string& separators) {
    std::vector<std::u16string> pieces;
    const auto isSeparator = [&](char16_t c) { return separators.find(c) != std::u16string::npos; };
    size_t from = 0;  // after the previous token's following character
    while (true) {
        size_t start = from;
        while (start < text.size() && isSeparator(text[start])) ++start;
        if (start >= text.size()) {
            // Separators after the last token's following one are kept too,
            // so that joining the pieces gives the text back whole.
            if (!pieces.empty() && from < text.size()) pieces.push_back(text.substr(from));
            break;
        }
        if (start > from) pieces.push_back(text.substr(from, start - from));
        size_t end = start;
        while (end < text.size() && !isSeparator(text[end])) ++end;
        pieces.push_back(text.substr(start, end - start));
        if (end < text.size()) {
            pieces.push_back(text.substr(end, 1));
            from = end + 1;
        } else {
            // A token at the very end gets an empty follower, so every token has one.
            pieces.emplace_back();
            from = end;
        }
    }
    return pieces;
}

// Works on each piece alone, so a word is not found across a separator. Separator pieces pass
// through the same test as tokens.
bool ChatPhraseTable::MaskPartialBannedWords(std::u16string& text) const {
    std::vector<std::u16string> pieces = SplitKeepSeparators(text, m_banned.separators);
    bool masked = false;
    for (std::u16string& piece : pieces) {
        if (piece.empty()) continue;
        std::u16string upper = tpk::ToUpperAscii(piece);
        for (const std::vector<std::u16string>* list : {&m_banned.partialBanned, &m_banned.partialBannedAlphabet}) {
            for (const std::u16string& word : *list) {
                // The first character of the piece must equal that of the word: with "BAD" listed,
                // "badly" becomes "*ly" but "abad" stays. After a mask at the front the piece
                // starts with "*", so later words with another first character no longer apply.
                if (word.empty() || upper.empty() || word[0] != upper[0]) continue;
                const size_t at = upper.find(word);
                if (at == std::u16string::npos) continue;
                piece.replace(at, word.size(), u"*");
                upper.replace(at, word.size(), u"*");
                masked = true;
            }
        }
    }
    // The text is rebuilt only after a change; otherwise it stays exactly as it came, even when
    // the split gave no pieces.
    if (masked) {
        text.clear();
        for (const std::u16string& piece : pieces) text += piece;
    }
    return masked;
}

// ---- The room phrase table --------------------------------------------------------

bool RoomPhraseTable::Load() {
    // An unreadable file clears the document, so old phrases do not remain in use.
    std::vector<uint8_t> bytes;
    if (!ReadPhraseFile(kPath, bytes)) {
        tpk::DebugPrint(u"net::RoomPhraseTable : cannot read %ls\n", kPath);
        m_document = PhraseDocument();
        return false;
    }
    return LoadBytes(bytes.data(), bytes.size());
}

// Here the file is itself one phrase document, with no categories around it as in ChatPhraseTable.
bool RoomPhraseTable::LoadBytes(const uint8_t* bytes, size_t size) { return m_document.Attach(bytes, size); }

ChatMessage RoomPhraseTable::MakeMessage(const int32_t* group, int32_t entry) const {
    ChatMessage message;
    if (group && m_document.Read(*group, entry, ChatTextLanguage(), message))
        ResolvePlaceholders(message, false);
    // Set last because Read replaces the whole message, and set on failure too, so the table
    // number is right even without text.
    message.table = ChatMessage::kRoomTable;
    return message;
}

// The table is filled before it is put in place. It is kept even when loading fails, and
// GetPhraseText then answers with the "none" text.
void RoomPhraseTableHandle::Create() {
    auto table = std::make_shared<RoomPhraseTable>();
    table->Load();
    m_table = std::move(table);
}

// Before Create the answer is an empty string. Afterwards a negative category, an unknown entry or
// a phrase that lost its text gives the "none" text.
std::u16string RoomPhraseTableHandle::GetPhraseText(int32_t category, int32_t index) const {
    if (!m_table) return {};
    if (category < 0) return LookUpText(u"Online_Phrase_None");
    const ChatMessage message = m_table->MakeMessage(&category, index);
    return message.HasText() ? *message.text : LookUpText(u"Online_Phrase_None");
}

// ---- Voice cues -------------------------------------------------------------------

std::u16string MakeChatVoiceCueName(int32_t soldierClass, const std::u16string& cueList, uint64_t& randomState,
                                    int32_t missionResult) {
    // The list holds one cue pattern per soldier group, parted by commas. Class 1 takes the second
    // and every other class the first, so fewer than two pieces is refused.
    if (cueList.empty()) return {};
    const tpk::ut::Buffer<std::u16string> pieces = tpk::SplitString(cueList, u',');
    if (pieces.Count() < 2) {
        tpk::DebugPrint(u"兵種選別ができないです [%ls]\n", cueList.c_str());
        return {};
    }
    std::u16string piece = pieces[soldierClass == 1 ? 1 : 0];
    // The fifth character is read below, so short pieces have to be turned away first.
    if (piece.size() < 6) return {};
    uint64_t variants = 0;
    // The fifth character decides how many lettered variants the cue has; an unknown one gives no
    // cue and leaves the random state alone.
    switch (piece[4]) {
    case u'A':
    case u'M': variants = 4; break;
    case u'E': variants = 6; break;
    case u'K':
    case u'R':
    case u'U': variants = 3; break;
    case u'Y': variants = 2; break;
    default:
        tpk::DebugPrint(u"ボイスタイプが不明です [%ls]\n", piece.c_str());
        return {};
    }
    const uint64_t state = tpk::mt::RandomStep(randomState);
    // Scales the upper 32 random bits to 0 up to variants - 1 without a division. With 4 variants
    // and an upper half of 0xC0000000 the product is 0x300000000, the shift leaves 3, and "%s"
    // becomes "D".
    const uint64_t variant = (variants * (state >> 32)) >> 32;
    piece = tpk::ReplaceAll(piece, u"%s", std::u16string(1, static_cast<char16_t>(u'A' + variant)));
    tpk::DebugPrint(u"play voice :: %ls\n", piece.c_str());
    // Results 1 to 4 silence the cue. The test comes after the draw, so the random state advances
    // the same way whether or not a voice is played.
    if (missionResult >= 1 && missionResult <= 4) return {};
    return piece;
}

std::u16string MakeChatVoiceCueName(int32_t soldierClass, const std::u16string& cueList) {
    // Stays 0, which does not silence the cue, when there is no mission manager. A running
    // mission's result goes before the last one's.
    int32_t result = 0;
    if (const MissionMgr* missions = MissionMgr::GetInstance())
        result = missions->GetMission() ? missions->GetMission()->GetResult() : missions->GetLastResult();
    return MakeChatVoiceCueName(soldierClass, cueList, xgs::GlobalRandomSeed(), result);
}

}  // namespace net
