#pragma once
// The online facade: the game's one door into online play. It owns the
// session manager with its worker, the handles of the three sessions a
// player can be in (the lobby, the joined room, the running game), the
// online-flow script host, the room chat, the queue of session-state
// requests, the running room query and what its frame update watches of the
// room. Everything outside the online code asks it the questions that differ
// between single play and online play: is this peer the host, a guest, may
// chat and user-written text be shown.
//
// Life: made at the Application's row "net::Network" (after the file system)
// and deleted there at shutdown; Initialize (the game flow's
// "Network_Begin", the console's lobby_init) starts the session manager and
// its worker, CreateLobbySession opens the lobby; a join completes into the
// room session, a game start into the game session with its game holder;
// Finalize closes everything (twice is harmless). Offline no session exists:
// IsHost is true, IsGuest false, chat and user text enabled.
//
// Completions: a join or game start runs on the session worker; its record
// ("join_job", "game_start_job") only watches the operation there and marks
// itself finished (and failed), and the frame update applies finished
// records first, on the main thread, so no main-thread state is touched by
// the worker.
//
// Threads: main thread, except the room's member callback, which runs on the
// session worker and only appends to the room watch's notices under its
// lock. Session handles are reference counted, so copies handed out stay
// valid while the facade replaces its own. Times in milliseconds of the
// online clock (Clock.h).
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/handles/Singleton.h"
#include "base/handles/SmartPtr.h"
#include "framework/scene/System.h"
#include "net/session/LobbyImpl.h"
#include "net/session/Room.h"
#include "net/session/TimeoutTimer.h"
#include "net/sync/NetworkParts.h"
#include "net/sync/RoomWatch.h"
#include "net/sync/SessionStateQueue.h"

namespace xgs::user {
struct SigninUser;
}

namespace net {

class NetworkGameServices;
class SessionManagerImpl;
class StoreLobbies;

class Network : public tpk::ut::Singleton<Network> {
public:
    static constexpr int32_t kNoInputLimitMs = 1200000;
    static constexpr int32_t kInactivityLimitMs = 1260000;
    static constexpr size_t kFoundRoomCapacity = 512;
    static constexpr size_t kRoomNameLength = 20;
    static constexpr size_t kFreeWordLength = 24;
    static constexpr const char16_t* kFlowScriptPath = u"app:/NETWORK/NETWORK.AS";
    // Mission-exit requests.
    static constexpr int32_t kExitNone = 0;
    static constexpr int32_t kExitRestart = 1;
    static constexpr int32_t kExitLeave = 2;
    // The room properties the facade publishes (room search ids).
    static constexpr uint32_t kHostNameKey = 0x20000045;
    static constexpr uint32_t kPackageJapaneseKey = 0x20000046;
    static constexpr uint32_t kPackageEnglishKey = 0x20000047;
    static constexpr uint32_t kRoomNameKey = 0x20000048;
    static constexpr uint32_t kFreeWordKey = 0x20000049;
    static constexpr uint32_t kPhrase1Key = 0x2000004A;
    static constexpr uint32_t kPhrase2Key = 0x2000004B;
    static constexpr uint32_t kMemberCountKey = 0x10000074;
    static constexpr uint32_t kMissionKey = 0x1000006B;
    static constexpr uint32_t kDifficultyKey = 0x1000006D;
    static constexpr uint32_t kWeaponLimitKey = 0x1000006C;
    static constexpr uint32_t kArmourLimitKey = 0x10000073;
    static constexpr uint32_t kTimeKey = 0x7000006A;

    using LobbySession = ISessionManager::Session<ILobby>;
    using RoomSession = ISessionManager::Session<IRoom>;
    using GameSession = ISessionManager::Session<IGame>;
    using RoomPtr = ILobby::Rooms::RoomPtr;

    class JoinComplete;
    class GameComplete;
    class Game_Holder;

    // The facade's own strategy for next-page queries: the filter set of
    // the query, the time stamp of its first page and the rooms already
    // delivered by earlier pages.
    class QueryStrategy final : public ILobby::IQueryAlgorism {
    public:
        int32_t filterMask = -1;
        PropertyMap properties;
        uint64_t timeStamp = 0;  // 100 ns since 1601-01-01
        int32_t delivered = 0;
    };

    Network();
    ~Network() override;

    // The instance; made when there is none (code that runs outside the
    // row's lifetime asks through it).
    static Network& Get();

    // Lifetime.
    void Initialize();
    void Finalize();
    LobbySession CreateLobbySession();
    void CloseLobbySession();
    // A lobby was asked for since the last Finalize (whether it opened or not).
    bool IsLobbyAsked() const { return m_lobbyAsked; }
    // A new online-flow script host with "app:/NETWORK/NETWORK.AS" built into it.
    void LoadFlowScript();

    // Sessions and state.
    LobbySession GetLobbySession() const { return m_lobby; }
    RoomSession GetRoomSession() const { return m_room; }
    GameSession AcquireGameSession() const { return m_game; }
    // The sessions game events go to (the game's from its start, the room's from its join).
    const tpk::ut::WeakPtr<ISession>& GetGameEventSession() const { return m_gameEventSession; }
    const tpk::ut::WeakPtr<ISession>& GetRoomEventSession() const { return m_roomEventSession; }
    void LeaveRoom();
    void LeaveGame();
    // Asks the room to leave, then LeaveRoom; false.
    bool RequestLeaveRoom();
    // 1 while a local member of the room cannot be marked migrating (the
    // script calls again next frame), else 0.
    uint8_t EndSession();
    void RequestMissionExit(bool leaveRoom);
    void RequestMissionRestart() { m_missionExit = kExitRestart; }
    int32_t GetMissionExitRequest() const { return m_missionExit; }
    bool IsHost() const;
    bool IsGuest() const;
    bool HasAnySession() const { return m_room.IsValid() || m_game.IsValid(); }
    // An online mission is being played: a mission runs and a game exists.
    bool IsOnlineMissionPlaying() const;
    SessionStateQueue& GetStateQueue() { return m_states; }
    // The room's chat and user-written-text switches (room create and join;
    // a creating join reads them on the worker).
    bool GetChatFlag() const { return m_chatEnabled.load() != 0; }
    bool GetUserTextFlag() const { return m_userTextEnabled.load() != 0; }
    void SetChatFlag(bool on) { m_chatEnabled.store(on ? 1 : 0); }
    void SetUserTextFlag(bool on) { m_userTextEnabled.store(on ? 1 : 0); }
    const tpk::ut::SmartPtr<ChatRoomBase>& GetChatRoom() const { return m_chatRoom; }
    const PropertyMap& GetRoomProperties() const { return m_roomProperties; }
    SessionManagerImpl* GetSessionManager() const { return m_sessionManager.get(); }
    NetworkScriptHost& GetScriptHost();
    // The synchronisation state value the mission's gates leave here.
    void SetSyncState(int32_t value) { m_syncState = value; }
    int32_t GetSyncState() const { return m_syncState; }

    // Room query (lobby session needed).
    bool StartRoomQuery(ILobby::IQueryAlgorism* strategy, const PropertyMap& filters, int32_t filterMask = -1);
    bool QueryNextRooms();
    void EndRoomQuery();
    // True when no query runs or it has finished (its rooms then replace
    // the found rooms, unless it failed).
    bool PollRoomQuery();
    const std::vector<RoomPtr>& GetFoundRooms() const { return m_foundRooms; }
    // No query was made, or the last one failed.
    bool IsRoomQueryFailed() const { return !m_query || m_query->IsFailed(); }
    const QueryStrategy* GetQueryStrategy() const { return m_strategy.get(); }

    // The store's text check of the player's name; this platform makes
    // none, so no check job ever exists (the game flow takes the name as
    // accepted).
    void StartNameCheck(const std::u16string& name);

    // Completions.
    bool RequestJoinRoom(const tpk::ut::SmartPtr<AsyncObject<IRoom::Join>>& job, const PropertyMap* properties);
    bool RequestStartGame(const tpk::ut::SmartPtr<AsyncObject<IRoom::Game>>& job);
    void RequestEndGame();
    // A game start was asked for and its completion not applied yet (the
    // frame update applies it once the start has finished).
    bool IsGameStarting() const { return !m_gameStarts.empty(); }
    // A room join asked for and not installed yet (its room session comes
    // with the frame update after the job finished).
    bool IsJoiningRoom() const { return !m_joins.empty(); }
    const tpk::ut::SmartPtr<Game_Holder>& GetGameHolder() const { return m_gameHolder; }
    // The join of an invitation's lobby (looked up at once, blocking up to
    // a second): FlowOnlineLink's kInviteJoined, kInviteRunning,
    // kInviteFailed or kInviteRefused.
    bool StartInviteJoin(uint64_t lobbyId);
    int32_t PollInviteJoin();

    // The frame update (main thread, once a frame).
    void Update();
    // Host side of the room properties: what the room owner publishes.
    void PublishRoomProperties();

    // What the facade reads of the game (the program's managers by default)
    // and the store whose lobbies it uses (the process's by default). Set
    // before Initialize; a test's objects outlive the facade.
    static void SetGameServices(NetworkGameServices* services);
    static NetworkGameServices& GetGameServices();
    static void SetStore(StoreLobbies* store);
    static StoreLobbies& GetStore();
    // The lobby the facade opens (tests give their own) [a store lobby].
    using LobbyFactory = tpk::ut::SmartPtr<ILobby> (*)(ISessionManager* manager);
    static void SetLobbyFactory(LobbyFactory factory);

    // The room's member callback (session worker).
    static void OnRoomMemberChanged(int32_t kind, const Users::UserPtr& member, uint64_t userData);

private:
    struct PendingJoin;
    // Cancels the running query and lets go of it and of the rooms it holds.
    void DropRoomQuery();
    void ApplyCompletions();
    void OnJoinComplete(const tpk::ut::SmartPtr<AsyncObject<IRoom::Join>>& request);
    void OnGameComplete(const tpk::ut::SmartPtr<AsyncObject<IRoom::Game>>& request);
    void EndMissionFor(int32_t request);
    void RestartTimers();
    void ReadRoomProperties(const PropertyMap& properties);
    void UpdateInactivity();
    void UpdateRoomValues();
    void UpdateMembers();
    void Announce();
    void PublishMemberCount();
    void PostNotice(const char16_t* key, NoticeArgs args);
    static void OnSignin(xgs::user::SigninUser* user, void* context);

    std::unique_ptr<NetworkScriptHost> m_scriptHost;
    NetworkScriptTaskPtr m_criticalTask;
    NetworkScriptTaskPtr m_sessionTask;
    int32_t m_missionExit = kExitNone;
    // The player left the running mission for the lobby: its room was asked
    // to leave, and the session goes with the game's end (EndSession), so
    // that the flow sees no room where the store has already dropped it.
    bool m_leaveRoomAfterMission = false;
    std::unique_ptr<SessionManagerImpl> m_sessionManager;
    LobbySession m_lobby;
    RoomSession m_room;
    GameSession m_game;
    tpk::ut::SmartPtr<Game_Holder> m_gameHolder;
    PropertyMap m_roomProperties;
    tpk::ut::SmartPtr<ChatRoomBase> m_chatRoom;
    uint8_t m_startCancelled = 0;
    tpk::ut::WeakPtr<ISession> m_gameEventSession;
    tpk::ut::WeakPtr<ISession> m_roomEventSession;
    uint8_t m_endRequested = 0;
    std::atomic<uint8_t> m_chatEnabled{1};
    std::atomic<uint8_t> m_userTextEnabled{1};
    tpk::ut::SmartPtr<AsyncObject<ILobby::Rooms>> m_query;
    std::vector<RoomPtr> m_foundRooms;
    std::unique_ptr<QueryStrategy> m_strategy;
    SessionStateQueue m_states;
    RoomWatch m_watch;
    TimeoutTimer m_noInputTimer{kNoInputLimitMs};
    TimeoutTimer m_inactivityTimer{kInactivityLimitMs};
    // Completion records not yet applied, in posting order.
    std::vector<tpk::ut::SmartPtr<JoinComplete>> m_joins;
    std::vector<tpk::ut::SmartPtr<GameComplete>> m_gameStarts;
    tpk::ut::SmartPtr<AsyncObject<IRoom::Join>> m_inviteJoin;
    bool m_signinObserved = false;
    bool m_lobbyAsked = false;
    int32_t m_syncState = 0;
};

// The record of a join or game start the worker steps until its operation
// has finished; the facade applies it.
class Network::JoinComplete final : public InstanceObject<Network::JoinComplete> {
public:
    explicit JoinComplete(tpk::ut::SmartPtr<AsyncObject<IRoom::Join>> request) : m_request(std::move(request)) {}
    // Worker: 0 while the operation runs; then finished (failed with
    // "Join::Failed" when there is none or it failed) and 1.
    int32_t Step(StepRecord& record);
    bool IsFinished() const { return IsComplete(); }
    const tpk::ut::SmartPtr<AsyncObject<IRoom::Join>>& GetRequest() const { return m_request; }
    void ReleaseRequest() { m_request.Reset(); }

private:
    tpk::ut::SmartPtr<AsyncObject<IRoom::Join>> m_request;
};

class Network::GameComplete final : public InstanceObject<Network::GameComplete> {
public:
    explicit GameComplete(tpk::ut::SmartPtr<AsyncObject<IRoom::Game>> request) : m_request(std::move(request)) {}
    int32_t Step(StepRecord& record);
    bool IsFinished() const { return IsComplete(); }
    const tpk::ut::SmartPtr<AsyncObject<IRoom::Game>>& GetRequest() const { return m_request; }

private:
    tpk::ut::SmartPtr<AsyncObject<IRoom::Game>> m_request;
};

// Keeps the running game alive while the scene lives and hooks its unique
// keys and sync-object posting into the scene's passes (scene callbacks,
// main thread). Registered with the scene system while it lives.
class Network::Game_Holder final : public xgs::game::System::Callback {
public:
    explicit Game_Holder(GameSession game);
    ~Game_Holder() override;
    Game_Holder(const Game_Holder&) = delete;
    Game_Holder& operator=(const Game_Holder&) = delete;

    // Drops the game and marks the holder ended.
    void End();
    bool IsEnded() const { return m_ended != 0; }
    const GameSession& GetGame() const { return m_game; }

    void OnSceneBegin() override;
    void OnSceneEnd() override;
    void OnWorldStepBegin(const xgs::game::UpdateContext& context) override;
    void OnObjectsRemoved() override;

private:
    GameSession m_game;
    uint8_t m_ended = 0;
};

// The facade's questions for everybody else.
// False only in an online mode with a lobby, room or game session whose
// room chat is off.
bool IsChatEnabled();
// False only in an online mode with a room or game session whose room hides
// user-written text.
bool IsUgcEnabled();
inline bool IsChatDisabled() { return !IsChatEnabled(); }
// Whether the player's profile restricts free text in chat: no profile on
// this platform carries such a restriction, so never.
inline bool IsFreeTextRestricted() { return false; }
inline bool IsUgcDisabled() { return !IsUgcEnabled(); }
// A member is ready for the mission start: its "cm" is not empty.
bool IsMemberReady(const Users::UserPtr& member);

// Names.
std::u16string GetLocalUserName();
// 0 no user (out empty); 1 its own name (user text shown); 2 its neutral
// name (user text hidden).
int32_t GetUserDisplayName(std::u16string& out, const ISessionManager::Session<IRoom>& room,
                           const Users::UserPtr& user);
// The key's text; the key itself when the table lacks it; empty without a
// resource manager.
std::u16string LookUpText(const char16_t* key);
std::u16string GetLocalPlayerTag(bool secondPlayer);

}  // namespace net
