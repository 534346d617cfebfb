/*
 * Owns this machine's lobby, room and game sessions and the manager they run on, and opens,
 * searches and closes them. Initialize builds the manager, CreateLobbySession opens a lobby on it,
 * and searches go through that lobby: start one, poll until it is done, then ask for the next
 * batch. Teardown goes from game to room to lobby to manager, because the sessions point at the
 * manager without owning it. Game services, store and lobby factory can be swapped through
 * file-level pointers. The free functions at the end answer questions about chat, readiness and
 * names from the same state.
 */
#include "net/sync/Network.h"

#include <algorithm>

#include "base/resource/ResourceManager.h"
#include "base/text/DebugPrint.h"
#include "base/text/TextConvert.h"
#include "framework/app/SigninManager.h"
#include "net/session/Parameters.h"
#include "net/session/SessionController.h"
#include "net/session/SessionManagerImpl.h"
#include "net/session/StoreLobbies.h"
#include "net/sync/MissionMembers.h"
#include "net/sync/NetworkGameServices.h"

namespace net {

namespace {

NetworkGameServices g_programGame;
// These pointers are borrowed, never deleted here, so what they point at must outlive its use.
// Null brings back the default.
NetworkGameServices* g_game = nullptr;
StoreLobbies* g_store = nullptr;
Network::LobbyFactory g_lobbyFactory = nullptr;

tpk::ut::SmartPtr<ILobby> MakeStoreLobby(ISessionManager* manager) {
    LobbyImpl::InitParam record;
    record.manager = manager;
    record.store = &Network::GetStore();
    return ISession::Make<LobbyImpl>(record);
}

// The local players a query is made for: 0 .. n - 1.
int32_t QueryPlayers(int32_t (&players)[2]) {
    // The count is held to 1 or 2 to fit the array: a service reporting 0 players still searches
    // for player 0, and one reporting 4 searches for two.
    const int32_t count = std::clamp(Network::GetGameServices().GetLocalPlayerCount(), 1, 2);
    players[0] = 0;
    players[1] = 1;
    return count;
}

}  // namespace

void Network::SetGameServices(NetworkGameServices* services) { g_game = services; }
NetworkGameServices& Network::GetGameServices() { return g_game ? *g_game : g_programGame; }
void Network::SetStore(StoreLobbies* store) { g_store = store; }
StoreLobbies& Network::GetStore() { return g_store ? *g_store : ProcessStoreLobbies::Get(); }
void Network::SetLobbyFactory(LobbyFactory factory) { g_lobbyFactory = factory; }

Network& Network::Get() {
    // This creates the instance on first use. Code that must not bring it into being asks
    // GetInstance and tests for null, as IsChatEnabled does.
    if (Network* network = GetInstance()) return *network;
    return *CreateInstance();
}

// No session manager is made here. Until Initialize has run, CreateLobbySession returns an empty
// session.
Network::Network() {
    SetSessionResendCount(0);
    m_states.ClearPending();
    m_states.Reset();
    m_watch.Reset();
    RestartTimers();
    LoadFlowScript();
}

Network::~Network() {
    Finalize();
    if (m_scriptHost) m_scriptHost->AbortAll();
}

void Network::LoadFlowScript() {
    // Running tasks belong to the old host, so they are aborted before it is replaced.
    if (m_scriptHost) m_scriptHost->AbortAll();
    const NetworkParts& parts = GetNetworkParts();
    m_scriptHost = parts.makeScriptHost ? parts.makeScriptHost() : nullptr;
    // A missing factory and one that returns null end the same way, with the plain host, so
    // m_scriptHost is set from here on.
    if (!m_scriptHost) m_scriptHost = std::make_unique<NetworkScriptHost>();
    m_scriptHost->Load(kFlowScriptPath);
}

NetworkScriptHost& Network::GetScriptHost() {
    if (!m_scriptHost) LoadFlowScript();
    return *m_scriptHost;
}

void Network::Initialize() {
    m_states.ClearPending();
    m_states.Reset();
    m_missionExit = kExitNone;
    m_chatEnabled.store(1);
    m_userTextEnabled.store(1);
    if (m_sessionManager) {
        // The sessions hold the manager by a plain pointer: none may outlive it.
        LeaveGame();
        CloseLobbySession();
        DropRoomQuery();
        m_joins.clear();
        m_gameStarts.clear();
        m_inviteJoin.Reset();
        m_sessionManager->Stop();
        m_sessionManager.reset();
    }
    m_sessionManager = std::make_unique<SessionManagerImpl>();
    // A failed start is only traced; the manager stays in place.
    if (!m_sessionManager->Start()) tpk::DebugPrint("net::Network::Initialize : the session worker did not start\n");
    if (m_foundRooms.capacity() < kFoundRoomCapacity) m_foundRooms.reserve(kFoundRoomCapacity);
}

void Network::Finalize() {
    m_missionExit = kExitNone;
    if (m_scriptHost) m_scriptHost->AbortAll();
    // The room goes first, so EndSession below deals with a game at most and writes no MIGRATE
    // marks. The destructor calls Finalize too, so it has to cope with an object that is already
    // emptied.
    RequestLeaveRoom();
    EndSession();
    m_foundRooms.clear();
    m_gameEventSession.Reset();
    m_roomEventSession.Reset();
    LeaveGame();
    CloseLobbySession();
    DropRoomQuery();
    m_strategy.reset();
    m_joins.clear();
    m_gameStarts.clear();
    m_inviteJoin.Reset();
    m_lobbyAsked = false;
    if (m_sessionManager) {
        // The manager stops only now that game, room, lobby, search and pending joins have been
        // let go.
        m_sessionManager->Stop();
        m_sessionManager.reset();
    }
    GetNoticeService().ClearListeners();
    m_states.ClearPending();
    m_states.Reset();
}

Network::LobbySession Network::CreateLobbySession() {
    // One lobby at a time: the earlier one is closed first, and the room is left with it.
    CloseLobbySession();
    m_lobbyAsked = true;
    if (xgs::user::SigninManager* signin = xgs::user::SigninManager::GetInstance()) {
        // The listener is added before the manager is checked, so sign-outs are watched even when
        // no lobby can be opened. CloseLobbySession removes it by the flag set here.
        signin->AddListener(&Network::OnSignin, this);
        m_signinObserved = true;
    }
    if (!m_sessionManager) {
        tpk::DebugPrint("net::Network::CreateLobbySession : not initialised\n");
        return {};
    }
    ISessionManager* manager = m_sessionManager.get();
    const tpk::ut::SmartPtr<ILobby> lobby = g_lobbyFactory ? g_lobbyFactory(manager) : MakeStoreLobby(manager);
    if (lobby && lobby->Start()) {
        m_lobby = LobbySession(lobby, manager);
        tpk::DebugPrint("net::Network : lobby ready\n");
    } else {
        tpk::DebugPrint("net::Network::CreateLobbySession : the lobby did not open\n");
    }
    // The watchdog task starts whether or not the lobby opened. After a failure m_lobby is still
    // empty from the close above, and that is what the caller gets.
    m_criticalTask = GetScriptHost().StartTask(u"Watchdog_Critical");
    return m_lobby;
}

void Network::CloseLobbySession() {
    m_criticalTask.reset();
    LeaveRoom();
    m_lobby.Reset();
    if (m_signinObserved) {
        if (xgs::user::SigninManager* signin = xgs::user::SigninManager::GetInstance())
            signin->RemoveListener(&Network::OnSignin);
        m_signinObserved = false;
    }
}

void Network::OnSignin(xgs::user::SigninUser* user, void* context) {
    auto* network = static_cast<Network*>(context);
    xgs::user::SigninManager* signin = xgs::user::SigninManager::GetInstance();
    if (!network || !user || !signin) return;
    // Only the sign-out of user 0 matters. It is filed as a state request and no session is closed
    // inside the callback.
    if (user->id == signin->GetUser(0).id && !user->signedIn) network->m_states.Request(SessionStateQueue::kSignedOut);
}

void Network::LeaveRoom() {
    m_leaveRoomAfterMission = false;
    m_sessionTask.reset();
    // The script host gets one update after the task is dropped and before m_room is reset, so
    // whatever runs in it still finds the room.
    if (m_scriptHost) m_scriptHost->Update();
    // Reset gives up only this handle. With the callback cleared first, a room session held
    // elsewhere no longer reports here.
    if (m_room.IsValid()) m_room->ClearMemberCallback();
    m_watch.Reset();
    m_states.Reset();
    m_chatRoom.Reset();
    m_room.Reset();
}

void Network::LeaveGame() {
    // The entries hold the members' records strongly, so they are cleared with the game and do not
    // carry over into the next one.
    GetMissionMemberRecords().Clear();
    if (m_gameHolder) m_gameHolder->End();
    // The keys can only be cleared through a valid session, so this comes before the reset.
    if (m_game.IsValid() && m_game->HasUniqueKeyHolder()) m_game->ClearUniqueKeys();
    m_game.Reset();
}

bool Network::RequestLeaveRoom() {
    if (m_room.IsValid()) {
        m_room->DisconnectRoom();
        LeaveRoom();
    }
    return false;
}

uint8_t Network::EndSession() {
    if (!m_room.IsValid() && !m_game.IsValid()) return 0;
    // The result is 0 when all went well or there was nothing to end, and 1 when a local member
    // has no parameter set. The loop still marks the remaining members, and the game is still
    // reset, but the end request and the delayed room leave are skipped.
    uint8_t result = 0;
    if (m_room.IsValid()) {
        Users::UserList local;
        m_room->GetLocalUsers(local);
        for (const Users::UserPtr& member : local) {
            const tpk::ut::SmartPtr<Parameters> set = member ? member->GetParameters() : tpk::ut::SmartPtr<Parameters>();
            if (!set) {
                result = 1;
                continue;
            }
            tpk::th::ScopedLeave guard(set->Mutex());
            set->SetInt("MIGRATE", 1);
        }
    }
    if (m_game.IsValid()) m_game->Reset();
    if (result == 0) RequestEndGame();
    // The one who left for the lobby is out of the room once its game ends
    // (its leave is under way since the exit): the others keep theirs.
    if (result == 0 && m_leaveRoomAfterMission) LeaveRoom();
    return result;
}

void Network::RequestMissionExit(bool leaveRoom) {
    if (GetGameServices().IsMissionRunning() && m_game.IsValid()) {
        // A mission whose room connection is already lost is torn down here at once. Otherwise the
        // exit is only noted in m_missionExit.
        if (m_room.IsValid() && m_room->IsConnectionLost()) {
            EndSession();
            LeaveGame();
        }
    }
    // The room is tested again because EndSession may just have left it. StartLeave begins the
    // leave now, and the flag makes EndSession drop the room once the game ends.
    if (leaveRoom && m_room.IsValid()) {
        m_room->StartLeave();
        m_leaveRoomAfterMission = true;
    }
    m_missionExit = kExitLeave;
}

bool Network::IsHost() const {
    // The game's answer outranks the room's. With neither, the machine counts as host, so offline
    // play takes the host's path; IsGuest mirrors this case by case.
    if (m_game.IsValid()) return m_game->IsHost();
    if (m_room.IsValid()) return m_room->IsHost();
    return true;
}

bool Network::IsGuest() const {
    if (m_game.IsValid()) return !m_game->IsHost();
    if (m_room.IsValid()) return !m_room->IsHost();
    return false;
}

bool Network::IsOnlineMissionPlaying() const { return m_game.IsValid() && GetGameServices().IsMissionRunning(); }

// ---- Room query ----------------------------------------------------------------

bool Network::StartRoomQuery(ILobby::IQueryAlgorism* strategy, const PropertyMap& filters, int32_t filterMask) {
    EndRoomQuery();
    // The strategy is stored before the lobby is checked, so filters and time stamp are there for
    // QueryNextRooms even if this search could not start.
    m_strategy = std::make_unique<QueryStrategy>();
    m_strategy->filterMask = filterMask;
    m_strategy->properties = filters;
    m_strategy->timeStamp = CurrentDateStampTime();
    if (!m_lobby.IsValid()) return false;
    int32_t players[2];
    const int32_t count = QueryPlayers(players);
    // The first search uses the caller's strategy; the following ones use the stored m_strategy.
    m_query = m_lobby->SearchRooms(strategy, players, count, filters, 0);
    return static_cast<bool>(m_query);
}

bool Network::QueryNextRooms() {
    EndRoomQuery();
    if (!m_strategy) return false;
    tpk::DebugPrint(u"Lobby_QueryNext :: %ls\n", FormatDateStamp(m_strategy->timeStamp).c_str());
    PropertyValue time;
    time.scope = 2;
    time.type = PropertyValue::kInteger64;
    // Later batches carry the time stamp of the first search, so they all refer to the same
    // moment.
    time.number = m_strategy->timeStamp;
    m_strategy->properties[kTimeKey] = time;
    if (!m_lobby.IsValid()) return false;
    int32_t players[2];
    const int32_t count = QueryPlayers(players);
    // The rooms already delivered are passed along: after batches of 20 and 15 the value has grown
    // by 35.
    m_query = m_lobby->SearchRooms(m_strategy.get(), players, count, m_strategy->properties, m_strategy->delivered);
    return static_cast<bool>(m_query);
}

void Network::EndRoomQuery() {
    if (!m_foundRooms.empty()) {
        // Rooms count only while their search is still held. The search is dropped below, so a
        // second call does not add the same rooms again.
        if (m_query && m_strategy) m_strategy->delivered += static_cast<int32_t>(m_foundRooms.size());
        tpk::DebugPrint(u"selection next query :: %ls\n",
                        FormatDateStamp(m_strategy ? m_strategy->timeStamp : 0).c_str());
    }
    DropRoomQuery();
}

void Network::DropRoomQuery() {
    // A search answered but not yet polled holds its found rooms, and each
    // found room holds the search: let go of them, or both outlive the
    // facade (a program ended while its search had its answer).
    if (m_query && m_query->IsValid()) {
        m_query->Get()->Cancel();
        m_query->Get()->Clear();
    }
    m_query.Reset();
}

bool Network::PollRoomQuery() {
    // True means there is nothing left to wait for: no search, a failed one, or rooms taken over.
    // A failed search leaves m_foundRooms as it was.
    if (!m_query) return true;
    if (!m_query->IsComplete()) return false;
    if (!m_query->IsFailed()) {
        std::vector<RoomPtr> rooms;
        m_query->Get()->GetRooms(rooms);
        m_foundRooms.assign(rooms.begin(), rooms.end());
        // A found room holds its search: the search lets go of its rooms.
        m_query->Get()->Clear();
    }
    return true;
}

void Network::StartNameCheck(const std::u16string& name) {
    // This platform has no text check: there is never a job to start.
    (void)name;
}

// ---- Questions and names ---------------------------------------------------------

bool IsChatEnabled() {
    const Network* network = Network::GetInstance();
    if (!network || !Network::GetGameServices().IsOnlineMode()) return true;
    const bool session =
        network->GetLobbySession().IsValid() || network->GetRoomSession().IsValid() || network->AcquireGameSession().IsValid();
    // The flag counts only in online mode with a lobby, room or game session; in other cases chat
    // is on. IsUgcEnabled follows the same pattern with its own flag.
    return !session || network->GetChatFlag();
}

bool IsUgcEnabled() {
    const Network* network = Network::GetInstance();
    if (!network || !Network::GetGameServices().IsOnlineMode()) return true;
    return !network->HasAnySession() || network->GetUserTextFlag();
}

bool IsMemberReady(const Users::UserPtr& member) {
    const tpk::ut::SmartPtr<Parameters> set = member ? member->GetParameters() : tpk::ut::SmartPtr<Parameters>();
    if (!set) return false;
    tpk::th::ScopedLeave guard(set->Mutex());
    const Parameters::KeywordPtr ready = set->Find("cm");
    // Any text counts, narrow or wide: "c1" and "cs" both mean ready, and the empty value written
    // by a cancelled vote does not.
    return ready && (!ready->GetText().empty() || !ready->GetWideText().empty());
}

// The name the others know this player by: the nickname of the game data,
// and the store's persona only for a player who has none (the persona is the
// system account's name, which nobody in the room would recognise).
std::u16string GetLocalUserName() {
    std::u16string name = Network::GetGameServices().GetPlayerName();
    if (!name.empty()) return name;
    StoreLobbies& store = Network::GetStore();
    return tpk::ut::ch::ShiftJisToUtf16(store.GetPersonaNameOf(store.GetUserId()));
}

int32_t GetUserDisplayName(std::u16string& out, const ISessionManager::Session<IRoom>& room,
                           const Users::UserPtr& user) {
    (void)room;
    // The output is cleared first, so a null user leaves an empty name along with the result 0.
    out.clear();
    if (!user) return 0;
    // The result tells which name was used: 1 for the user's own name, 2 for the display name that
    // replaces it when user-written text is disabled.
    if (!IsUgcDisabled()) {
        out = user->GetName();
        return 1;
    }
    out = user->GetDisplayName();
    return 2;
}

std::u16string LookUpText(const char16_t* key) {
    tpk::res::ResourceManager* resources = tpk::res::ResourceManager::GetInstance();
    if (!resources || !key) return {};
    const char16_t* text = resources->GetText(key);
    // An absent or empty text falls back to the key itself, so the gap shows on screen. Only a
    // null key or a missing resource manager gives an empty string.
    return text && *text ? std::u16string(text) : std::u16string(key);
}

std::u16string GetLocalPlayerTag(bool secondPlayer) {
    // The first player's tag is the game's name as it stands, without the persona that
    // GetLocalUserName falls back on.
    return secondPlayer ? LookUpText(u"Online_PlayerTag_2P") : Network::GetGameServices().GetPlayerName();
}

}  // namespace net
