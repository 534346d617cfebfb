#pragma once
// The store's room: one store lobby is one room (RoomImpl), with the
// operations that bring it into its lobby (Join: create or enter), take it
// out (Leave), start its game (GameImpl) and take the kick message (Host).
//
// The room keeps its member list in step with the lobby's membership (the
// store's member notices, applied once a frame), reads each member's name
// and invitation mark from the lobby's member data ("usr<id>",
// "invite<id>"), binds the host role to the lobby owner, and, while it is the
// host, publishes its free places ("open_public", lobby type) and properties
// ("vi <key>", "vs <key>") as lobby data. It opens and closes the peer links
// of members through its P2P module.
//
// Who may speak: a member is whoever the store lists in the lobby; a packet's
// sender is the member whose link the store named (StoreP2PModule). A kick is
// obeyed only from the room's host member; a member this room kicked is
// dropped from the room (its link closed, so its packets go unread) once the
// kick had time to arrive, and is not taken in again while the room lasts.
// A member that entered without its name waits on its own (the changes after
// it go on) and, after kNameWaitMs, is kicked from the lobby by the host.
// While a game this room started runs, the host's lobby takes no joins.
//
// Threads: UpdateRoom and the store's results on the main thread; Join's
// Step, OnEntered and the kick's receipt on the session worker. Locks:
// "room" (lobby id, member changes, kicks) is never held while the member
// list's "users" is taken; "room_settings_mutex" before "steam_lobby_id".
// Ownership: the session manager's Session<IRoom> handles; the join holds
// its room; the room holds its module and channel. Times are milliseconds
// of the online clock.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/threads/SpinLock.h"
#include "net/session/Room.h"
#include "net/session/StoreLobbies.h"
#include "net/session/StoreP2PModule.h"
#include "net/session/TimeoutTimer.h"

namespace net {

// The lobby the player's current room uses: written by the room once it is
// in a lobby, read by the lobby session. Lock "steam_lobby_id".
class LobbyIdHolder {
public:
    void Set(uint64_t lobbyId);
    void Clear();
    // False while no id is set.
    bool Get(uint64_t* lobbyId);
    tpk::th::NamedLock& Lock() { return m_lock; }

private:
    tpk::th::NamedLock m_lock{"steam_lobby_id"};
    uint64_t m_lobbyId = 0;
    bool m_set = false;
};

// 1 while a published property change waits for the store's data notice of
// the lobby; process-wide, any thread.
int32_t PropertyPublishPending();
void SetPropertyPublishPending(int32_t value);

class RoomImpl final : public IRoom, public StoreLobbies::Listener {
public:
    static constexpr int32_t kOwnerWatchMs = 5000;
    static constexpr int32_t kRepublishMs = 15000;
    static constexpr int32_t kResultWaitMs = 10000;
    // Time a kicked member is given to read the kick before the room drops it.
    static constexpr int32_t kKickGraceMs = 3000;
    // Time a member that entered the lobby has to show its name ("usr<id>",
    // which its store sends again until the owner has it); then the host
    // kicks it from the lobby. Joins after it never wait for it.
    static constexpr int32_t kNameWaitMs = 10000;
    static constexpr uint32_t kKickCode = 0x2300;
    static constexpr int32_t kKickKind = 3;

    struct InitParam : ISession::InitParam {
        tpk::ut::SmartPtr<LobbyIdHolder> lobbyIdHolder;
        const PropertyMap* properties = nullptr;
        StoreLobbies* store = nullptr;
    };

    class Join;
    class Leave;
    class GameImpl;
    class Host;

    // Makes the room and starts listening to the store's lobby results (main
    // thread).
    static tpk::ut::SmartPtr<RoomImpl> Create(InitParam& record);
    explicit RoomImpl(const InitParam& record);
    ~RoomImpl() override;

    bool Start() override;
    void Stop() override;
    tpk::ut::SmartPtr<Transmit> CreateTransmit(const Users::UserList& members) override;
    tpk::ut::SmartPtr<Transmit> CreateTransmitToUser(const Users::UserPtr& member) override;
    tpk::ut::SmartPtr<Transmit> CreateTransmitToAll() override;
    void KickUser(const Users::UserPtr& member) override;
    tpk::ut::SmartPtr<IRoom::Leave> DisconnectRoom() override;
    int32_t GetPublicSlots() override { return m_publicSlots.load(); }
    int32_t GetPrivateSlots() override { return m_privateSlots.load(); }
    void UpdateRoom() override;
    bool HasHostChanged() override { return m_hostChanged.load() != 0; }
    tpk::ut::SmartPtr<AsyncObject<IRoom::Game>> StartGame(const Users::UserList& members) override;
    void PublishProperties() override;
    // Only the lobby owner's member may announce itself host: the store
    // binds the host role to the owner.
    bool AcceptsHostClaim(const Users::UserPtr& member) override;

    void OnLobbyResult(int32_t kind, const void* data, uint32_t size) override;

    uint64_t GetLobbyId();
    bool IsLeaveRequested() const { return m_leaveRequested.load() != 0; }
    StoreLobbies& GetStore() const { return *m_store; }
    const tpk::ut::SmartPtr<StoreP2PModule>& GetModule() const { return m_module; }
    // Members this room kicked (their store ids), in order.
    std::vector<uint64_t> GetKicked();

    // The free places as UpdateSlots counts them: public places left (may be
    // negative) from the members' host and invitation marks.
    static int32_t CountPublicPlaces(int32_t publicSlots, int32_t privateSlots, const Users::UserList& members);
    // The member data keys of a store id.
    static std::string UserKey(uint64_t platformId);
    static std::string InviteKey(uint64_t platformId);
    // Tests: the name wait of every room (0 restores kNameWaitMs).
    static void SetNameWaitMs(int32_t ms);
    // Entered members still waiting for their name (main thread).
    size_t WaitingForNames();

private:
    friend class Join;
    friend class Host;

    struct MemberChange {
        uint8_t entered;
        uint64_t platformId;
        // Online clock stamp of the first try to take it in; 0 before.
        uint64_t waitingSince = 0;
    };
    struct Kick {
        uint64_t platformId;
        TimeoutTimer grace;
        bool dropped;
    };

    void OnLobbyChatUpdate(const pal::store::LobbyChatUpdate& update);
    void OnLobbyDataUpdate(const pal::store::LobbyDataUpdate& update);
    void ProcessMemberChanges();
    // True while an entered member without a name may still wait for it.
    bool WaitForName(size_t index, uint64_t platformId);
    bool OnMemberEnter(uint64_t platformId);
    // The lobby takes joins only while no game of this room runs (host).
    void UpdateJoinable();
    void OnMemberLeft(uint64_t platformId);
    void OwnerChanged();
    void UpdateSlots(bool forced);
    void PublishChangedProperties();
    bool WritePropertyData(const std::vector<LobbyDataPair>& pairs, uint64_t lobbyId);
    void UpdateKicks();
    bool IsKicked(uint64_t platformId);

    // Entered: called by the join on the worker.
    void OnEntered(Join& join, uint64_t lobbyId);
    // Stops the module and detaches the kick receiver and the channel.
    void StopTransport();
    void LeaveRoom();
    void StartLeaveLobby();
    void AttachHost(const tpk::ut::SmartPtr<SessionController>& controller);
    void DetachHost();
    void ObeyKick();
    void SetModule(tpk::ut::SmartPtr<StoreP2PModule> module);

    StoreLobbies* m_store;
    std::unique_ptr<StoreLobbies::Listening> m_listening;
    tpk::ut::SmartPtr<StoreP2PModule> m_module;
    tpk::ut::SmartPtr<StoreP2PModule::ReceiverBase> m_receiver;
    tpk::th::NamedLock m_lock{"room"};
    uint64_t m_lobbyId = 0;
    tpk::ut::SmartPtr<LobbyIdHolder> m_lobbyIdHolder;
    std::atomic<int32_t> m_publicSlots{-1};
    std::atomic<int32_t> m_privateSlots{-1};
    std::atomic<uint8_t> m_ownerChangePending{0};
    std::atomic<uint8_t> m_hostChanged{0};
    std::atomic<uint8_t> m_ownerSeen{0};
    bool m_fullPublished = true;
    TimeoutTimer m_ownerTimer{kOwnerWatchMs};
    TimeoutTimer m_republishTimer{kRepublishMs};
    std::atomic<uint8_t> m_leaveRequested{0};
    tpk::ut::SmartPtr<Host> m_hostHandler;
    tpk::ut::SmartPtr<SessionController::EventBase> m_hostEvent;
    std::vector<MemberChange> m_memberChanges;
    std::vector<Kick> m_kicks;
    // The game this room started, while it runs; what the lobby was last
    // told (-1: nothing yet, as after an owner change).
    tpk::ut::WeakPtr<ISession> m_game;
    int32_t m_joinablePublished = -1;
};

class RoomImpl::Join final : public IRoom::Join, public StoreLobbies::Listener {
public:
    static constexpr int32_t kModeNone = 0;
    static constexpr int32_t kModeCreate = 1;
    static constexpr int32_t kModeEnter = 2;

    struct InitParam {
        ISessionManager* manager = nullptr;
        PropertyMap properties;
        bool invited = false;
        tpk::ut::SmartPtr<LobbyIdHolder> lobbyIdHolder;
        StoreLobbies* store = nullptr;
    };

    // Makes the join and its room (main thread: the room and the P2P
    // module start listening to the store there).
    static tpk::ut::SmartPtr<Join> Create(const InitParam& record);
    explicit Join(const InitParam& record);
    ~Join() override;

    ISessionManager::Session<IRoom> GetRoom() override { return m_room; }
    bool IsRejected() override { return m_rejected.load() != 0; }
    int32_t Step(StepRecord& record) override;
    bool Abort() override;
    void OnLobbyResult(int32_t kind, const void* data, uint32_t size) override;

    // Set-up of a creating join: places (the creator's local players
    // counted in the public ones) and local players.
    void SetCreate(int32_t publicSlots, int32_t privateSlots, const int32_t* players, int32_t count);
    // Set-up of an entering join: the lobby's "public_slot" and
    // "private_slot" read as whole numbers (0 when missing or malformed).
    bool ReadLobbySlots(const int32_t* players, int32_t count, uint64_t lobbyId);

    int32_t GetPublicSlots() const { return m_publicSlots; }
    int32_t GetPrivateSlots() const { return m_privateSlots; }
    int32_t GetMode() const { return m_mode; }
    uint64_t GetLobbyId() const { return m_lobbyId.load(); }

private:
    friend class RoomImpl;
    void FailWith(const char16_t* text);
    void CreateLobby();
    void EnterLobby();
    void Refuse();
    // Waits for the store's answer: true when it came within 10,000 ms.
    bool WaitForResult();
    void WaitComplete();
    void StopModule();
    RoomImpl* Room() const;

    ISessionManager* m_manager;
    StoreLobbies* m_store;
    tpk::ut::SmartPtr<LobbyIdHolder> m_lobbyIdHolder;
    int32_t m_publicSlots = 0;
    int32_t m_privateSlots = 0;
    std::atomic<uint64_t> m_lobbyId{0};
    int32_t m_localPlayers[2] = {-1, -1};
    int32_t m_localPlayerCount = 0;
    std::atomic<int32_t> m_rejected{0};
    ISessionManager::Session<IRoom> m_room;
    tpk::th::NamedLock m_callLock{"room_join"};
    uint64_t m_createCall = 0;
    uint64_t m_enterCall = 0;
    std::atomic<bool> m_resultEvent{false};
    int32_t m_mode = kModeNone;
    tpk::ut::SmartPtr<StoreP2PModule> m_module;
    std::unique_ptr<StoreLobbies::Listening> m_listening;
};

class RoomImpl::Leave final : public IRoom::Leave {
public:
    Leave(tpk::ut::SmartPtr<SessionController> controller, uint64_t lobbyId, StoreLobbies& store);
    int32_t Step(StepRecord&) override { return 1; }
    uint64_t GetLobbyId() const { return m_lobbyId; }

private:
    uint64_t m_lobbyId;
};

class RoomImpl::GameImpl final : public IRoom::Game {
public:
    GameImpl(tpk::ut::SmartPtr<SessionController> controller, tpk::ut::SmartPtr<StoreP2PModule> module,
             IGame::InitParam& record);
    bool IsComplete() const override { return !m_migration || m_migration->IsComplete(); }
    bool IsFailed() const override { return !m_migration || m_migration->IsFailed(); }
    ISessionManager::Session<IGame> GetGame() override { return m_game; }
    int32_t Step(StepRecord&) override { return IsComplete() ? 1 : 0; }

private:
    tpk::ut::SmartPtr<StoreP2PModule> m_module;
    tpk::ut::SmartPtr<AsyncObject<StoreP2PModule::AsyncMigrateGame>> m_migration;
    ISessionManager::Session<IGame> m_game;
};

// Takes the kick message (code 0x2300) on the worker.
class RoomImpl::Host {
public:
    explicit Host(tpk::ut::WeakPtr<ISession> room) : m_room(std::move(room)) {}
    void Receive(const UserAddress& context, int32_t& result, uint32_t header, const uint8_t* payload,
                 uint32_t length);

private:
    tpk::ut::WeakPtr<ISession> m_room;
};

}  // namespace net
