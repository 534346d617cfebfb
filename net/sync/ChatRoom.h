#pragma once
// The chat of the current room: what the local players send (free text and
// fixed phrases) goes out through the room session's chat; what the room
// delivers comes back in as OnMessage. Every line, sent or received, is
// filtered for banned words (free text), logged (the last 99 lines) and
// posted to the chat notice queue, which the frame update delivers.
//
// Payloads (compact serial stream): a free text (chat kind 1) is one block
// of the text in code page 932; a phrase (chat kind 0) is the recipient's
// 9-byte key block (an empty block for everybody), then table, group,
// entry and line kind as integers and the 16-bit extra value. A line's
// sender is the member the session layer names (a guest is its own member),
// never one that a payload could name.
//
// Made by the facade when a join completes (NetworkParts::makeChatRoom) and
// registered there as the room chat's observer; the facade keeps it until it
// leaves the room. Main thread, except the log, which its lock guards.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "base/handles/SmartPtr.h"
#include "base/threads/SpinLock.h"
#include "net/session/Room.h"
#include "net/session/RoomChat.h"
#include "net/sync/ChatPhrases.h"
#include "net/sync/NetworkParts.h"

namespace tpk {
class SerialStream;
}

namespace net {

class ChatNotices;

struct ChatLogEntry {
    static constexpr int32_t kSystemLine = 1;
    static constexpr int32_t kFreeText = 2;

    tpk::ut::WeakPtr<Users::User> sender;
    tpk::ut::WeakPtr<Users::User> recipient;
    std::u16string text;
    std::u16string senderName;
    std::u16string recipientName;
    int32_t kind = 0;
};
using ChatLogEntryPtr = std::shared_ptr<const ChatLogEntry>;

// What the chat screens send: a phrase of the chat phrase table.
struct PhraseReference {
    int32_t table = 0;
    int32_t group = 0;
    int32_t entry = 0;
    int32_t lineKind = 0;
};

class ChatLogger {
public:
    static constexpr int32_t kLogLimit = 100;

    virtual ~ChatLogger() = default;
    void AddSystemLine(const std::u16string& text);
    // A copy of the log, oldest first.
    std::vector<ChatLogEntryPtr> GetLog() const;
    size_t GetLogSize() const;

protected:
    // Appends under the lock; at the limit or over it the oldest goes.
    void Append(ChatLogEntryPtr entry);

private:
    mutable tpk::th::NamedLock m_lock{"chat_log"};
    std::deque<ChatLogEntryPtr> m_log;
    int32_t m_limit = kLogLimit;
};

class Chat_Room final : public ChatRoomBase, public ChatLogger, public IRoom::ChatObserver {
public:
    // A chat room whose table is loaded from its file, posting to the
    // notice queue given (null: the registered service's, when it is one).
    static tpk::ut::SmartPtr<Chat_Room> Make(ChatNotices* notices = nullptr);
    // The same with a table of the caller's (tests).
    static tpk::ut::SmartPtr<Chat_Room> Make(ChatPhraseTable table, ChatNotices* notices);

    // ChatRoomBase.
    void AddSystemLine(const std::u16string& text) override { ChatLogger::AddSystemLine(text); }
    void Observe(const ISessionManager::Session<IRoom>& room) override;
    // IRoom::ChatObserver: the room's delivery.
    void OnMessage(const UserAddress& sender, int32_t kind, const uint8_t* body, uint32_t length) override;

    // Senders and recipients are member addresses; none = everybody.
    bool SendText(const UserAddress& sender, const UserAddress& recipient, const std::u16string& text);
    bool SendPhrase(const UserAddress& sender, const UserAddress& recipient, const PhraseReference& phrase,
                    uint16_t extra);
    void OnReceive(const UserAddress& sender, int32_t chatKind, const uint8_t* payload, uint32_t length);
    bool AddUserMessage(const UserAddress& sender, const UserAddress& recipient, const std::u16string& text,
                        const ChatMessage& message, int32_t lineKind, int32_t extra);

    const ChatPhraseTable& GetPhraseTable() const { return m_table; }
    // The room it serves: the observed one, else the facade's.
    ISessionManager::Session<IRoom> GetRoom() const;
    // Tests hand the room in directly.
    void SetRoom(const ISessionManager::Session<IRoom>& room) { m_room = room; }

    // The payloads.
    static bool WriteFreeText(tpk::SerialStream& stream, const std::u16string& text);
    // recipient: the member whose key goes first, none for everybody.
    static bool WritePhrase(tpk::SerialStream& stream, const Users::UserPtr& recipient, const PhraseReference& phrase,
                            uint16_t extra);

private:
    Chat_Room(ChatPhraseTable table, ChatNotices* notices);
    ChatNotices* Notices() const;

    ChatPhraseTable m_table;
    ChatNotices* m_notices = nullptr;
    ISessionManager::Session<IRoom> m_room;
    tpk::ut::WeakPtr<Chat_Room> m_self;
};

}  // namespace net
