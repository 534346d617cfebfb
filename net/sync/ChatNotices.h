#pragma once
// The chat notice queue and the system notices. Chat lines reach the
// players through the queue: the room chat posts every line it logs, and
// offline play posts what the local players say straight into it; the
// facade's frame update delivers the queue once a frame, as UI message 9
// (the chat watchdog's) and to each chat listener in registration order,
// and hands every line to the HUD's chat feed so the speaker's balloon
// shows. System notices ("OnlineSys_PlayerDown" ...) are a text key's text
// with its placeholders replaced, shown as a notice line (UI message 8, and
// the trace line "message = ...").
//
// Threads: posting may come from any thread (the entry list has its lock);
// delivery, the listeners and sending run on the main thread. The queue is
// the process's registered notice service (NetworkParts::notices) and
// outlives the facade.
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "base/handles/SmartPtr.h"
#include "base/threads/SpinLock.h"
#include "net/session/Users.h"
#include "net/sync/ChatPhrases.h"
#include "net/sync/ChatRoom.h"
#include "net/sync/NetworkParts.h"

class GameObjectBase;
namespace xgs::game {
class SceneObject;
}

namespace net {

// What UI message 9 carries and the listeners are handed.
struct ChatNoticeRecord {
    Users::UserPtr sender;
    tpk::ut::WeakPtr<xgs::game::SceneObject> unused;
    std::u16string text;
    ChatMessage message;
    int32_t lineKind = 0;
    int32_t extra = 0;
};

struct ChatSpeaker {
    tpk::ut::WeakPtr<Users::User> user;
    tpk::ut::WeakPtr<xgs::game::SceneObject> soldier;
};

// What the chat watchdog and its kin read of the notice queue and the soldiers
// of room members; the null answers until the screens and the soldiers'
// online records exist.
class ChatNoticeLinks {
public:
    virtual ~ChatNoticeLinks() = default;
    // UI message `message` with the payload to the user-interface system.
    virtual void SendUiMessage(int32_t message, const void* payload) {
        (void)message;
        (void)payload;
    }
    // The soldier of a room member; empty when none is known.
    virtual tpk::ut::WeakPtr<xgs::game::SceneObject> FindSoldierOfUser(const Users::UserPtr& user) {
        (void)user;
        return {};
    }
    // The name of a soldier's player: its online user when it has one,
    // else for controller 0 the game data's player name and for any other
    // controller "Online_PlayerTag_2P"; false when it is neither.
    virtual bool NamePlayerObject(const tpk::ut::WeakPtr<xgs::game::SceneObject>& object, std::u16string& out);
    // The current mission's name, the current difficulty's key text and a
    // soldier type's name (the game data's).
    virtual std::u16string MissionName();
    virtual std::u16string DifficultyText();
    virtual std::u16string SoldierTypeName(int32_t soldierType);
};

class ChatNotices final : public NoticeService {
public:
    // UI message 8's payload is the line as a null-terminated UTF-16 string
    // (const char16_t*), what the notice overlay reads; never the string
    // object, whose bytes would be drawn as glyphs.
    static constexpr int32_t kUiMessageNotice = 8;
    static constexpr int32_t kUiMessageChat = 9;

    // UI message 9's payload.
    struct ChatUiMessage {
        tpk::ut::WeakPtr<xgs::game::SceneObject> speaker;
        const ChatNoticeRecord* record = nullptr;
    };
    using Listener = void (*)(const ChatSpeaker* speaker, const std::u16string& text, const ChatMessage& message,
                              int32_t lineKind, void* context);

    ChatNotices();
    ~ChatNotices() override;

    // NoticeService.
    bool Format(std::u16string& out, const char16_t* key, const NoticeArgs& args) override;
    void PostLine(const std::u16string& text) override;
    void Dispatch() override;
    void ClearListeners() override { m_listeners.clear(); }

    // A line of the room chat (any thread).
    void Post(const Users::UserPtr& sender, const std::u16string& text, const ChatMessage& message, int32_t lineKind,
              int32_t extra);
    // What the local player sends: through the room chat online, straight
    // into the queue offline.
    void SendFreeText(const ChatSpeaker& sender, const std::u16string& text);
    void SendPhrase(const ChatSpeaker& sender, const Users::UserPtr& recipient, const PhraseReference& phrase,
                    const ChatMessage& message);

    void AddListener(Listener callback, void* context);
    // Every pair with that callback goes.
    void RemoveListener(Listener callback);
    size_t GetPendingCount() const;

    // The links (null: the null answers); the object outlives the queue.
    void SetLinks(ChatNoticeLinks* links) { m_links = links ? links : &m_noLinks; }
    ChatNoticeLinks& Links() const { return *m_links; }

private:
    struct Entry {
        tpk::ut::WeakPtr<Users::User> sender;
        tpk::ut::WeakPtr<xgs::game::SceneObject> speaker;
        std::u16string text;
        ChatMessage message;
        int32_t lineKind = 0;
        int32_t extra = 0;
    };
    void Deliver(const Entry& entry);
    bool NamePlayer(const NoticeArgs& args, int32_t index, std::u16string& out) const;

    mutable tpk::th::NamedLock m_lock{"chat_notice"};
    std::list<Entry> m_entries;
    std::list<std::pair<Listener, void*>> m_listeners;
    ChatNoticeLinks m_noLinks;
    ChatNoticeLinks* m_links = &m_noLinks;
};

// The registered notice service when it is the chat notice queue.
ChatNotices* GetChatNotices();

// Sets player i of the arguments from a soldier: its object, and its room
// member when the soldier has one.
void SetNoticePlayer(NoticeArgs& args, int32_t index, GameObjectBase* object);

// The game objects' system notices (GameNetworkLink's PostChatNotice and
// PostChatNoticeWithText call these).
void PostChatNotice(const char16_t* textKey, GameObjectBase* first, GameObjectBase* second);
void PostChatNoticeWithText(const char16_t* textKey, GameObjectBase* player, const char16_t* text);

// Makes the chat room and the process's notice queue the facade's parts
// (the Application's row "net::Network", before the facade is made), and
// takes them back.
void RegisterChatParts();
void UnregisterChatParts();

}  // namespace net
