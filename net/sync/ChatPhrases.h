#pragma once
// The chat's phrase tables and what they produce. The chat phrase table
// ("app:/Network/chat_message.tpo") holds three categories of fixed phrases
// ("game" 0, "room" 1, "appeal" 2), each an embedded phrase document, and
// the banned-word lists ("banned_word"); the room phrase table
// ("app:/Network/ROOM_PHRASE_MESSAGE.TPO") is one phrase document whose
// records carry table 3. A phrase document has "messages" (groups of
// entries, each entry one record per text language) and "strings".
//
// A record's texts are shared strings: copies of a ChatMessage stay valid
// after the table that made them is gone (the notice queue keeps them for a
// frame). Placeholders: "%PLAYER1%".."%PLAYER4%" name the room member of
// that member number (only the first one found in a text is handled), and
// a table text that starts with '%' and holds one of the special entries
// ("%CHAT_APPEAL%" ...) becomes that text key's text with its kind. Special
// entries are looked for in the table's own text, before any name goes in,
// and names are inserted in one pass, so a member whose name looks like a
// placeholder is shown as it is.
//
// The banned-word filter compares the ASCII upper-cased text with the words
// as they stand (upper case); every occurrence becomes a single "*".
//
// Tables are read on the main thread and are read-only after Load; the
// static helpers may run on any thread.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/data/Tpo.h"

namespace net {

using SharedText = std::shared_ptr<const std::u16string>;

struct ChatMessage {
    // Kinds: a phrase, or a special entry of the chat screens.
    static constexpr int32_t kPhrase = 0;
    static constexpr int32_t kAppeal = 1;
    static constexpr int32_t kKeyboard = 2;
    static constexpr int32_t kFriends = 3;
    static constexpr int32_t kProfiles = 4;
    static constexpr int32_t kPartyUi = 5;
    static constexpr int32_t kRoomTable = 3;

    int32_t kind = kPhrase;
    int32_t flag = 0;
    int32_t leadOn = -1;
    // Null: the entry is not shown.
    SharedText text;
    SharedText voiceCues;
    SharedText action;
    SharedText furtherText;
    int32_t value1 = 0;
    float value2 = 0.0f;
    int32_t value3 = 0;
    // 0-2 a category of the chat phrase table, 3 the room phrase table; -1
    // for a record no table made.
    int32_t table = -1;

    bool HasText() const { return text != nullptr; }
    std::u16string Text() const { return text ? *text : std::u16string(); }
    // Back to the empty record (the shared texts are released).
    void Destroy() { *this = ChatMessage(); }
};

// One phrase document: its own aligned copy of the bytes, attached.
class PhraseDocument {
public:
    // False (with the document's "invalid TPO data" trace line) for bytes
    // that are no parameter file; the document is then empty.
    bool Attach(const uint8_t* bytes, size_t size);
    bool IsAttached() const { return m_document.IsAttached(); }
    // Fills the record from group/entry in the given language; false (the
    // record untouched) when the group or entry is negative or absent.
    bool Read(int32_t group, int32_t entry, int32_t language, ChatMessage& out) const;
    int32_t GetGroupCount() const;
    int32_t GetEntryCount(int32_t group) const;
    const tpk::TpoDocument& Document() const { return m_document; }

private:
    SharedText String(const tpk::TpoValue* strings, int32_t index) const;

    std::vector<uint32_t> m_storage;
    tpk::TpoDocument m_document;
};

// The text language phrases are read in: the game data's (0 Japanese,
// 1 English, 2 Chinese), English without game data.
int32_t ChatTextLanguage();

// The name of the room member with that member number (its slot) in the
// facade's room, as shown; false without a room or unless exactly one
// member has it.
bool GetRoomMemberName(int32_t memberNumber, std::u16string& out);

// Resolves the placeholders of a freshly read record (kind 0): special
// entries first, then the first player placeholder (hidden: not shown).
// The name lookup is a parameter so that tests can name members.
using MemberNameLookup = bool (*)(int32_t memberNumber, std::u16string& out);
void ResolvePlaceholders(ChatMessage& message, bool hidePlayerTexts, MemberNameLookup names = &GetRoomMemberName);

// Splits at separator characters, keeping them (see MaskPartialBannedWords).
std::vector<std::u16string> SplitKeepSeparators(const std::u16string& text, const std::u16string& separators);

class ChatPhraseTable {
public:
    static constexpr const char16_t* kPath = u"app:/Network/chat_message.tpo";
    static constexpr int32_t kCategories = 3;

    // Reads the file; false when it cannot be read or is no parameter file.
    bool Load(const char16_t* path = kPath);
    // The same from bytes in memory (the file's whole content).
    bool LoadBytes(const uint8_t* bytes, size_t size);

    // The record of (table 0-2, group, entry); an empty record for any
    // other table, a null or negative group, a missing group or entry.
    ChatMessage MakeMessage(int32_t table, const int32_t* group, int32_t entry, bool hidePlayerTexts,
                            MemberNameLookup names = &GetRoomMemberName) const;
    const PhraseDocument& Category(int32_t table) const { return m_categories[table]; }

    // The two passes of the banned-word filter; true when something was masked.
    bool MaskBannedWords(std::u16string& text) const;
    bool MaskPartialBannedWords(std::u16string& text) const;
    // Both passes, in order.
    void MaskAll(std::u16string& text) const {
        MaskBannedWords(text);
        MaskPartialBannedWords(text);
    }

    struct BannedWords {
        std::u16string separators;
        std::vector<std::u16string> banned;
        std::vector<std::u16string> bannedAlphabet;
        std::vector<std::u16string> partialBanned;
        std::vector<std::u16string> partialBannedAlphabet;
    };
    const BannedWords& GetBannedWords() const { return m_banned; }
    // Tests set lists of their own.
    void SetBannedWords(BannedWords words) { m_banned = std::move(words); }

private:
    PhraseDocument m_categories[kCategories];
    BannedWords m_banned;
};

class RoomPhraseTable {
public:
    static constexpr const char16_t* kPath = u"app:/Network/ROOM_PHRASE_MESSAGE.TPO";

    bool Load();
    bool LoadBytes(const uint8_t* bytes, size_t size);
    // The record of (group, entry) with table 3.
    ChatMessage MakeMessage(const int32_t* group, int32_t entry) const;
    const PhraseDocument& Document() const { return m_document; }

private:
    PhraseDocument m_document;
};

// One shared room phrase table for the screens that show room phrases.
class RoomPhraseTableHandle {
public:
    // A new table loaded from its file, replacing the one held; held even
    // when the file could not be read (it then answers no phrase).
    void Create();
    void Reset() { m_table.reset(); }
    bool IsValid() const { return m_table != nullptr; }
    // Empty without a table; "Online_Phrase_None"'s text for category -1
    // or a phrase the table lacks; else the phrase's text.
    std::u16string GetPhraseText(int32_t category, int32_t index) const;
    const std::shared_ptr<const RoomPhraseTable>& Get() const { return m_table; }

private:
    std::shared_ptr<const RoomPhraseTable> m_table;
};

// The voice cue of a phrase for the speaking soldier's class: piece 1 of
// the comma list for class 1, piece 0 otherwise, its "%s" replaced by a
// variant letter drawn from the global random state. Empty for an empty or
// unusable list, and while a mission result (1-4) stands.
std::u16string MakeChatVoiceCueName(int32_t soldierClass, const std::u16string& cueList);
// The same with the random state and the mission result given.
std::u16string MakeChatVoiceCueName(int32_t soldierClass, const std::u16string& cueList, uint64_t& randomState,
                                    int32_t missionResult);

}  // namespace net
