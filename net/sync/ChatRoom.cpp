/*
 * Moves chat lines between the local players, the room session and the notice queue. Sending
 * writes a payload, gives it to the room's chat and enters the line locally as well; receiving
 * parses a payload and looks its phrase up in the local table. Both ways end in AddUserMessage,
 * which applies the chat switches, resolves sender and recipient to members of the room, logs the
 * line and posts a notice. A line whose sender is not in the room goes no further than that.
 */
#include "net/sync/ChatRoom.h"

#include <limits>

#include "base/data/SerialStream.h"
#include "base/text/DebugPrint.h"
#include "net/sync/ChatNotices.h"
#include "net/sync/Network.h"
#include "net/sync/NetworkGameServices.h"

namespace net {

namespace {

// A number read from a peer; anything outside 32 bits reads as -1 (no such
// table, group or entry).
int32_t PeerNumber(int64_t value) {
    // Without the range test a plain cast would cut 4294967296 down to 0, which names a valid
    // table.
    return value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()
               ? -1
               : static_cast<int32_t>(value);
}

// Online with a room or a game: where the room's chat and text switches apply.
bool ChatInOnlineSession() {
    const Network* network = Network::GetInstance();
    return network && Network::GetGameServices().IsOnlineMode() && network->HasAnySession();
}

}  // namespace

// ---- The log ----------------------------------------------------------------------

void ChatLogger::Append(ChatLogEntryPtr entry) {
    tpk::th::ScopedLeave guard(m_lock);
    m_log.push_back(std::move(entry));
    // The size is tested after the push, so with a limit of 100 the hundredth entry drives out the
    // first and 99 remain. A negative limit turns trimming off.
    if (m_limit >= 0 && static_cast<int64_t>(m_log.size()) >= m_limit) m_log.pop_front();
}

// A system line has no sender or recipient and goes straight to the log: it passes no chat switch
// and posts no notice.
void ChatLogger::AddSystemLine(const std::u16string& text) {
    auto entry = std::make_shared<ChatLogEntry>();
    entry->text = text;
    entry->kind = ChatLogEntry::kSystemLine;
    Append(std::move(entry));
}

std::vector<ChatLogEntryPtr> ChatLogger::GetLog() const {
    tpk::th::ScopedLeave guard(m_lock);
    // Only the pointers are copied under the lock. The entries are const, so the caller can read
    // them after the lock is released, even when the log has dropped them since.
    return std::vector<ChatLogEntryPtr>(m_log.begin(), m_log.end());
}

size_t ChatLogger::GetLogSize() const {
    tpk::th::ScopedLeave guard(m_lock);
    return m_log.size();
}

// ---- The chat room ----------------------------------------------------------------

Chat_Room::Chat_Room(ChatPhraseTable table, ChatNotices* notices) : m_table(std::move(table)), m_notices(notices) {}

tpk::ut::SmartPtr<Chat_Room> Chat_Room::Make(ChatPhraseTable table, ChatNotices* notices) {
    tpk::ut::SmartPtr<Chat_Room> room(new Chat_Room(std::move(table), notices));
    // Observe hands this weak pointer to the room. It can only be set here, once a smart pointer
    // owns the object, so a chat room has to be made through Make.
    room->m_self = tpk::ut::WeakPtr<Chat_Room>(room);
    return room;
}

tpk::ut::SmartPtr<Chat_Room> Chat_Room::Make(ChatNotices* notices) {
    ChatPhraseTable table;
    table.Load();
    return Make(std::move(table), notices);
}

// The registered service is asked for at each call and not kept, so the result can be null at one
// time and valid at another; callers test it.
ChatNotices* Chat_Room::Notices() const { return m_notices ? m_notices : GetChatNotices(); }

ISessionManager::Session<IRoom> Chat_Room::GetRoom() const {
    if (m_room.IsValid()) return m_room;
    const Network* network = Network::GetInstance();
    return network ? network->GetRoomSession() : ISessionManager::Session<IRoom>();
}

void Chat_Room::Observe(const ISessionManager::Session<IRoom>& room) {
    // Kept before the registration is tried, so GetRoom serves this room even when it has no chat
    // to observe. An invalid session stored here makes GetRoom fall back to the facade's room.
    m_room = room;
    if (room.IsValid() && !room->AddChatObserver(tpk::ut::WeakPtr<IRoom::ChatObserver>(m_self)))
        tpk::DebugPrint("net::Chat_Room : the room has no chat\n");
}

void Chat_Room::OnMessage(const UserAddress& sender, int32_t kind, const uint8_t* body, uint32_t length) {
    OnReceive(sender, kind, body, length);
}

bool Chat_Room::WriteFreeText(tpk::SerialStream& stream, const std::u16string& text) {
    return stream.WriteString(text);
}

bool Chat_Room::WritePhrase(tpk::SerialStream& stream, const Users::UserPtr& recipient, const PhraseReference& phrase,
                            uint16_t extra) {
    // Everybody is written as an empty block, not left out, because OnReceive expects a block
    // before the numbers. Below, each write stands before the && so that it runs even after an
    // earlier one failed.
    bool written = recipient ? recipient->WriteIdentity(stream) : stream.WriteBytes(nullptr, 0);
    written = stream.WriteInt(phrase.table) && written;
    written = stream.WriteInt(phrase.group) && written;
    written = stream.WriteInt(phrase.entry) && written;
    written = stream.WriteInt(phrase.lineKind) && written;
    return stream.WriteInt(extra) && written;
}

// The text goes out unmasked and only the local copy is filtered; a receiver masks it with its own
// word lists in OnReceive. The payload carries no recipient, so that shows in the local line
// alone. True needs both the send and the local line to succeed.
bool Chat_Room::SendText(const UserAddress& sender, const UserAddress& recipient, const std::u16string& text) {
    tpk::SerialStream payload;
    WriteFreeText(payload, text);
    const ISessionManager::Session<IRoom> room = GetRoom();
    if (!room.IsValid()) return false;
    const Users::UserPtr member = room->FindUser(sender);
    const bool sent = member && room->SendChat(member, IRoom::Chat::kFreeText, payload.Data(),
                                               static_cast<uint32_t>(payload.Size())) != 0;
    std::u16string shown = text;
    m_table.MaskAll(shown);
    const bool added = AddUserMessage(sender, recipient, shown, ChatMessage(), ChatLogEntry::kFreeText, 0);
    return sent && added;
}

bool Chat_Room::SendPhrase(const UserAddress& sender, const UserAddress& recipient, const PhraseReference& phrase,
                           uint16_t extra) {
    const ISessionManager::Session<IRoom> room = GetRoom();
    if (!room.IsValid()) return false;
    // An address that matches no member gives a null pointer, which is handled as everybody in the
    // payload and in the local line alike.
    const Users::UserPtr to = recipient.IsNone() ? Users::UserPtr() : room->FindUser(recipient);
    tpk::SerialStream payload;
    WritePhrase(payload, to, phrase, extra);
    const Users::UserPtr member = room->FindUser(sender);
    const bool sent = member && room->SendChat(member, IRoom::Chat::kPhrase, payload.Data(),
                                               static_cast<uint32_t>(payload.Size())) != 0;
    // Only the reference was sent, so the text is made here for the local line. A phrase without
    // text adds no line, and the result is then false although the payload may have gone out.
    const ChatMessage message = m_table.MakeMessage(phrase.table, &phrase.group, phrase.entry, false);
    const bool added = message.HasText() && AddUserMessage(sender, to ? recipient : kNoUserAddress, *message.text,
                                                           message, phrase.lineKind, extra);
    return sent && added;
}

void Chat_Room::OnReceive(const UserAddress& sender, int32_t chatKind, const uint8_t* payload, uint32_t length) {
    tpk::SerialStream stream(payload, length);
    if (chatKind == IRoom::Chat::kFreeText) {
        std::u16string text;
        if (!stream.ReadString(text) || stream.IsFailed()) {
            tpk::DebugPrint("net::Chat_Room : a free text that cannot be read is dropped\n");
            return;
        }
        m_table.MaskAll(text);
        if (IsChatDisabled()) return;
        AddUserMessage(sender, kNoUserAddress, text, ChatMessage(), ChatLogEntry::kFreeText, 0);
        return;
    }
    // A chat kind that is neither of the two is not parsed; it is entered as an empty free text,
    // subject to the switches in AddUserMessage.
    if (chatKind != IRoom::Chat::kPhrase) {
        AddUserMessage(sender, kNoUserAddress, std::u16string(), ChatMessage(), ChatLogEntry::kFreeText, 0);
        return;
    }
    // The reads from here on must keep the order in which WritePhrase writes. A key that is empty
    // or fits no member leaves the line addressed to everybody.
    tpk::SerialStream key;
    stream.ReadBytes(key);
    UserAddress recipient = kNoUserAddress;
    const ISessionManager::Session<IRoom> room = GetRoom();
    if (room.IsValid() && key.Size() > 0) {
        Users::UserList members;
        room->GetUsers(members);
        for (const Users::UserPtr& member : members) {
            if (member && member->MatchesIdentity(key.Data(), static_cast<size_t>(key.Size()))) {
                recipient = member->GetAddress();
                break;
            }
        }
    }
    const int32_t table = PeerNumber(stream.ReadInt());
    const int32_t group = PeerNumber(stream.ReadInt());
    const int32_t entry = PeerNumber(stream.ReadInt());
    const int32_t lineKind = PeerNumber(stream.ReadInt());
    // Only the low 16 bits count, as in the sender's type: 65537 is read as 1.
    const int32_t extra = static_cast<int32_t>(static_cast<uint16_t>(stream.ReadInt()));
    if (stream.IsFailed()) {
        tpk::DebugPrint("net::Chat_Room : a phrase that cannot be read is dropped\n");
        return;
    }
    if (ChatInOnlineSession() && IsChatDisabled() && table == ChatMessage::kRoomTable) return;
    if (IsUgcDisabled() && table == 2) return;
    // The text comes from the local table, so sender and receiver can each see the phrase in their
    // own text language.
    const ChatMessage message = m_table.MakeMessage(table, &group, entry, false);
    // A peer's phrase that no table of ours holds has nothing to show.
    if (message.table < 0 || !message.HasText()) {
        tpk::DebugPrint("net::Chat_Room : a phrase outside the tables is dropped\n");
        return;
    }
    AddUserMessage(sender, recipient, message.Text(), message, lineKind, extra);
}

bool Chat_Room::AddUserMessage(const UserAddress& sender, const UserAddress& recipient, const std::u16string& text,
                               const ChatMessage& message, int32_t lineKind, int32_t extra) {
    const bool hasAction = message.action != nullptr;
    // With chat off online, a line passes if it has an action or is a plain phrase with text. Free
    // text arrives with an empty ChatMessage and is stopped here, as is a special entry without an
    // action.
    if (ChatInOnlineSession() && IsChatDisabled() && !hasAction &&
        (message.kind != ChatMessage::kPhrase || !message.HasText()))
        return false;
    if (IsUgcDisabled() && hasAction) return false;
    const ISessionManager::Session<IRoom> room = GetRoom();
    const Users::UserPtr from = room.IsValid() ? room->FindUser(sender) : Users::UserPtr();
    // A sender is only found through a valid room, so after this test the room can be used without
    // another check.
    if (!from) return false;
    const Users::UserPtr to = recipient.IsNone() ? Users::UserPtr() : room->FindUser(recipient);
    auto entry = std::make_shared<ChatLogEntry>();
    // Weak pointers keep the log from holding on to members who have left. The names are stored as
    // text below, so an old line can still tell who spoke.
    entry->sender = tpk::ut::WeakPtr<Users::User>(from);
    entry->recipient = tpk::ut::WeakPtr<Users::User>(to);
    entry->text = text;
    GetUserDisplayName(entry->senderName, room, from);
    if (to) GetUserDisplayName(entry->recipientName, room, to);
    entry->kind = lineKind;
    std::u16string notice = text;
    if (to) {
        // Only the notice gets the recipient, as the text, a full-width '>' and the name. The
        // logged text stays plain, since the entry has the name in a field of its own.
        notice += u'\uFF1E';
        notice += entry->recipientName;
        tpk::DebugPrint(u"%ls :: message = %ls >> %ls\n", entry->senderName.c_str(), text.c_str(),
                        entry->recipientName.c_str());
    } else {
        tpk::DebugPrint(u"%ls :: message = %ls\n", entry->senderName.c_str(), text.c_str());
    }
    // The entry is moved away here, so whatever needs its names has to come before. The notice is
    // posted after Append has released the log's lock.
    Append(std::move(entry));
    if (ChatNotices* notices = Notices()) notices->Post(from, notice, message, lineKind, extra);
    return true;
}

}  // namespace net
