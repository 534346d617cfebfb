#pragma once
// The room session every kind of room shares (IRoom), what a room needs of
// the layers above it (RoomServices), and the game session's interface
// (IGame) as far as a room starts one.
//
// IRoom keeps the member list, the room's properties (lock
// "room_settings_mutex"), the datagram channel while the room is in its
// lobby, the host-loss marks and the local player's name. Its base bodies
// answer from the member list: the host is the one member with the host
// flag; IsHost when a local member has it. AttachController puts the channel
// on the member list's notices and posts its tick ("SessionController",
// level 2), then binds the member parameter exchange to the channel and the
// member list (RoomExchange.h, job "UserParamsExchanger", level 0), the chat
// (RoomChat.h, job "Chat", level 0) and the event channel when a maker is
// registered; DetachController withdraws them and closes the channel. The
// room owns its voice chat (VoiceChat.h) from its construction to its end.
// The room's own frame step (UpdateRoom) runs its deferred handlers, hands
// received chat to the chat observers and watches the host: a host gone for
// 5000 ms, or a link to it that failed (a reliable message unacknowledged
// past 20 s), makes the room leave as lost.
//
// The online facade watches a room's members through its member callback
// (kind 0 a member joined, 1 one left), which the parameter exchange calls
// on the worker; SetMemberCallback and ClearMemberCallback wait for a call
// under way, so a callback cleared is never called again. SetProperties
// hands property changes to the worker ("RoomSetting_Update"), which applies
// them under "room_settings_mutex", unpublished. BeginRequest marks the
// connection lost and starts leaving; a room is lost (IsConnectionLost)
// once both marks are set.
//
// Threads: UpdateRoom and the store's callbacks on the main thread; joins,
// leaves and the channel on the session worker. Ownership: the session
// manager's Session<IRoom> handles; sub-objects hold weak handles.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "base/handles/SmartPtr.h"
#include "base/threads/SpinLock.h"
#include "net/session/GameSessionLinks.h"
#include "net/session/InstanceObject.h"
#include "net/session/ISessionManager.h"
#include "net/session/Properties.h"
#include "net/session/Session.h"
#include "net/session/TimeoutTimer.h"

namespace net {

// What a room asks of the game above it; each entry may be null, and a null
// entry answers the default in brackets. Registered once at start-up (main
// thread) by the layer that owns the game data and the online facade.
struct RoomServices {
    // The local player's in-game name, at most 16 characters [empty].
    std::u16string (*localPlayerName)() = nullptr;
    // The game data's current game-mode number [0].
    int32_t (*gameMode)() = nullptr;
    // The online facade's room-chat and user-text flags [1, 1].
    bool (*chatEnabled)() = nullptr;
    bool (*userTextEnabled)() = nullptr;
    // The facade's answer whether chat is allowed at all (false only online
    // in a room whose chat is off) [true], and whether the player's free
    // text is restricted [false].
    bool (*isChatEnabled)() = nullptr;
    bool (*isFreeTextRestricted)() = nullptr;
    // The facade's session-state request (a change of lobby owner asks 4)
    // [nothing].
    void (*requestSessionState)(int32_t state) = nullptr;
    // The facade's choice of the next room owner over its current room: is
    // it a local member [the room's own host test], and which member it is
    // [none].
    bool (*isLocalUserNextRoomOwner)() = nullptr;
    tpk::ut::SmartPtr<Users::User> (*chooseNextRoomOwner)() = nullptr;
};
void SetRoomServices(const RoomServices& services);
const RoomServices& GetRoomServices();

class IGame;
class IRoom;
class VoiceChat;

// The room's event channel (room events on code 0x2400): made by the game
// events layer when it registers its maker, which binds it to the channel
// (its receiver, its idle job "EventControllerr" at level 1 and the factories
// of the Debug, System and SynchronizeGate events). Without a maker a room
// has none. Main thread.
class RoomEventChannel {
public:
    virtual ~RoomEventChannel() = default;
    // Withdraws its receiver from the channel; its job ends at its next run.
    virtual void Detach() = 0;
    // The channel's event controller [none].
    virtual tpk::ut::SmartPtr<EventControllerBase> GetEvents() { return {}; }
};
using RoomEventChannelMaker = tpk::ut::SmartPtr<RoomEventChannel> (*)(
    IRoom& room, const tpk::ut::SmartPtr<SessionController>& controller);
class Syncronize;

class IRoom : public ICommunicate {
public:
    static constexpr int32_t kChannel = 2;
    static constexpr int32_t kHostWatchMs = 5000;

    class UsersParameterExchange;
    class Chat;
    class ChatObserver;

    // Entering a room: created by the lobby session, stepped by its idle job.
    class Join : public InstanceObject<Join> {
    public:
        virtual ISessionManager::Session<IRoom> GetRoom() = 0;
        virtual bool IsRejected() = 0;
        virtual int32_t Step(StepRecord& record) = 0;
        virtual bool Abort() = 0;

        const PropertyMap& GetProperties() const { return m_properties; }
        bool IsInvited() const { return m_invited; }

    protected:
        Join(PropertyMap properties, bool invited) : m_properties(std::move(properties)), m_invited(invited) {}
        PropertyMap m_properties;
        bool m_invited;
    };
    // Leaving a room's lobby; holds the channel until the worker ran it once.
    class Leave : public InstanceObject<Leave> {
    public:
        virtual int32_t Step(StepRecord& record) = 0;

    protected:
        explicit Leave(tpk::ut::SmartPtr<SessionController> controller) : m_controller(std::move(controller)) {}
        tpk::ut::SmartPtr<SessionController> m_controller;
    };
    // Starting the room's game.
    class Game : public InstanceObject<Game> {
    public:
        virtual ISessionManager::Session<IGame> GetGame() = 0;
        virtual int32_t Step(StepRecord& record) = 0;

    protected:
        explicit Game(tpk::ut::SmartPtr<SessionController> controller) : m_controller(std::move(controller)) {}
        tpk::ut::SmartPtr<SessionController> m_controller;
    };

    ~IRoom() override;

    bool IsHost() override;
    void GetUsers(Users::UserList& out) override;
    void GetLocalUsers(Users::UserList& out) override;
    Users::UserPtr GetHost() override;
    Users::UserPtr FindUser(const UserAddress& address) override;

    virtual void KickUser(const Users::UserPtr& member) = 0;
    virtual tpk::ut::SmartPtr<Leave> DisconnectRoom() = 0;
    virtual int32_t GetPublicSlots() = 0;
    virtual int32_t GetPrivateSlots() = 0;
    // Whether the online facade's host election picks a local member;
    // without the facade's answer (RoomServices) the room's own host answers.
    virtual bool IsElectedHost();
    // The frame step (main thread): the deferred handlers, the chat's
    // delivery to its observers, then the host watch: once a host has been
    // seen, no host seen connected for kHostWatchMs starts leaving
    // (BeginRequest), only once while the host-loss-once mark is set; a
    // failed link to a host sets the handled mark.
    virtual void UpdateRoom();
    virtual bool HasHostChanged() = 0;
    virtual tpk::ut::SmartPtr<AsyncObject<Game>> StartGame(const Users::UserList& members) = 0;
    virtual void PublishProperties() = 0;
    // Whether a member's "ho" may make it the room's host [any member].
    virtual bool AcceptsHostClaim(const Users::UserPtr& member) { return static_cast<bool>(member); }

    // Replaces properties (under "room_settings_mutex"), unpublished.
    void SetProperty(uint32_t key, const PropertyValue& value);
    PropertyMap CopyProperties();
    // The property update: the map's entries replace the room's on the
    // worker's next pass (job "RoomSetting_Update"), each unpublished. The
    // operation completes once applied (or when the room has gone); without
    // a session manager it is applied at once.
    class UpdateProperties;
    tpk::ut::SmartPtr<AsyncObject<UpdateProperties>> SetProperties(const PropertyMap& properties);
    void ApplyProperties(const PropertyMap& properties);

    // The member notice hook of the online facade: kind 0 a member
    // connected (unless it joined silently), 1 one disconnected.
    using MemberCallback = void (*)(int32_t kind, const Users::UserPtr& member, uint64_t userData);
    void SetMemberCallback(MemberCallback callback, uint64_t userData);
    void ClearMemberCallback() { SetMemberCallback(nullptr, 0); }
    // Called by the parameter exchange (worker).
    void NotifyMemberChanged(int32_t kind, const Users::UserPtr& member);

    // Starts leaving the room's lobby (its request-started mark set).
    void StartLeave();
    // Marks the connection lost, then StartLeave.
    void BeginRequest();
    // Both the lost mark and the leave request are set.
    bool IsConnectionLost() const { return m_hostLossHandled.load() != 0 && m_requestStarted.load() != 0; }

    const tpk::ut::SmartPtr<Users>& GetUserList() const { return m_users; }
    tpk::ut::SmartPtr<SessionController> GetController();
    // The parameter exchange while a channel is attached (else empty).
    tpk::ut::SmartPtr<UsersParameterExchange> GetExchange();
    // The chat while a channel is attached (else empty).
    tpk::ut::SmartPtr<Chat> GetChat();
    // The room's voice chat (made with the room).
    std::shared_ptr<VoiceChat> GetVoiceChat() const { return m_voiceChat; }
    // A chat observer of the attached chat; false without one.
    bool AddChatObserver(const tpk::ut::WeakPtr<ChatObserver>& observer);
    // The maker of the rooms' event channels [none: rooms have none].
    static void SetEventChannelMaker(RoomEventChannelMaker maker);
    // The room's event channel while a channel is attached (else empty).
    tpk::ut::SmartPtr<RoomEventChannel> GetEventChannel();

    // Kicks a remote member through KickUser; a guest is kicked through its
    // owner (nothing when its owner is not found); local members are not
    // kicked.
    void Kick(const Users::UserPtr& member);
    // 0 no member or voice chat, or a local member without a microphone;
    // 4 chat switched off; 1 muted; 2 not muted. Never 3.
    int32_t GetChatStateOfUser(const Users::UserPtr& member);
    // Every local member accepts the member (Users::IsAcceptedByLocalUsers).
    uint8_t IsChatPartner(const Users::UserPtr& member);
    // Through the attached chat (Chat::Send); 0 without one.
    uint8_t SendChat(const Users::UserPtr& member, int32_t kind, const uint8_t* body, uint32_t length);
    bool IsHostLossHandled() const { return m_hostLossHandled.load() != 0; }
    // The room's synchronisation points (Syncronize.h), made on first use (main thread).
    Syncronize& GetSyncTable();
    void ClearSyncPoints() override;
    // Before a game starts: every point but those the host opened that this
    // machine has not reached yet (Syncronize::ClearBeforeGame).
    void ClearSyncPointsBeforeGame();
    // The local player's name as the room published it.
    std::u16string GetLocalName();

protected:
    explicit IRoom(const InitParam& record);

    // The channel follows the member list and ticks on the worker.
    void AttachController(const tpk::ut::SmartPtr<SessionController>& controller);
    void DetachController();
    void SetLocalName(const std::u16string& name);

    tpk::ut::SmartPtr<Users> m_users;
    tpk::th::NamedLock m_settingsLock{"room_settings_mutex"};
    PropertyMap m_properties;
    std::atomic<uint8_t> m_hostLossHandled{0};
    std::atomic<uint8_t> m_hostLossOnce{1};
    // Set once the room started leaving for a lost connection.
    std::atomic<uint8_t> m_requestStarted{0};

private:
    tpk::th::NamedLock m_controllerLock{"room_controller"};
    tpk::ut::SmartPtr<SessionController> m_controller;
    tpk::ut::SmartPtr<Users::EventBase> m_controllerObserver;
    tpk::ut::SmartPtr<UsersParameterExchange> m_exchange;
    tpk::ut::SmartPtr<SessionController::EventBase> m_exchangeReceiver;
    tpk::ut::SmartPtr<Users::EventBase> m_exchangeObserver;
    tpk::ut::SmartPtr<Chat> m_chat;
    tpk::ut::SmartPtr<SessionController::EventBase> m_chatReceiver;
    tpk::ut::SmartPtr<RoomEventChannel> m_eventChannel;
    std::shared_ptr<VoiceChat> m_voiceChat;
    uint8_t m_live = 0;
    TimeoutTimer m_hostTimer{kHostWatchMs};
    tpk::th::NamedLock m_nameLock{"room_name"};
    char16_t m_localName[17] = {};
    tpk::th::NamedLock m_callbackLock{"room_member_callback"};
    MemberCallback m_memberCallback = nullptr;
    uint64_t m_memberCallbackData = 0;
    tpk::ut::SmartPtr<Syncronize> m_syncTable;
};

class IRoom::UpdateProperties final : public InstanceObject<IRoom::UpdateProperties> {
public:
    UpdateProperties(PropertyMap properties, tpk::ut::WeakPtr<ISession> room)
        : m_properties(std::move(properties)), m_room(std::move(room)) {}
    int32_t Step(StepRecord& record);

private:
    friend class IRoom;
    PropertyMap m_properties;
    tpk::ut::WeakPtr<ISession> m_room;
};

// The game session as a room starts it. A game kind registers its factory
// (null: no game session is made, and a started game has none).
class IGame : public ICommunicate {
public:
    struct InitParam : ISession::InitParam {
        tpk::ut::WeakPtr<ISession> room;
        tpk::ut::SmartPtr<SessionController> controller;
        tpk::ut::SmartPtr<Users> users;
        Users::UserList members;
    };
    using Factory = tpk::ut::SmartPtr<IGame> (*)(InitParam& record);
    class UniqueKeyExchange;
    class SceneObjectReceiver;
    static void SetFactory(Factory factory);
    static Factory GetFactory();

    // What the online facade and its game holder ask of a running game; a
    // game kind without sync objects, unique keys or bullets answers with
    // these defaults (nothing to do).
    // Clears the game's sync objects, events, unique keys and bullets.
    virtual void Reset() {}
    // Posts the pending sync objects (after the scene's removal pass).
    virtual void FlushSyncObjectRequests() {}
    // The unique-key holder: whether the game has one; attaching its world
    // listeners to the scene's physics world (once), clearing its tables
    // (listeners detached) and its per-step update.
    virtual bool HasUniqueKeyHolder() { return false; }
    virtual void AttachKeyListeners() {}
    virtual void ClearUniqueKeys() {}
    virtual void UpdateUniqueKeys() {}

protected:
    explicit IGame(const InitParam& record) : ICommunicate(record) {}
};

}  // namespace net
