/*
 * Small adapters connect three lower layers to the current Network facade: the flow link, the
 * mission link and a table of room service functions. RegisterNetworkLinks hands out the two
 * static objects and the table, and UnregisterNetworkLinks takes them back by setting null and
 * empty ones. The adapters keep no state of their own. They look the facade up again at each call,
 * so a facade that comes or goes between two calls changes the answer without a new registration.
 */
#include "net/sync/NetworkLinks.h"

#include "flow/host/FlowOnlineLink.h"
#include "net/session/StoreLobbies.h"
#include "net/sync/GameEvents.h"
#include "net/sync/MissionMembers.h"
#include "net/sync/Network.h"
#include "net/sync/NetworkGameServices.h"
#include "net/sync/NextRoomOwner.h"
#include "net/sync/ObjectRegistration.h"
#include "net/sync/SyncPoints.h"
#include "script/mission/MissionNetLink.h"

namespace net {

namespace {

Network* Facade() { return Network::GetInstance(); }

class FacadeFlowLink final : public FlowOnlineLink {
public:
    void Finalize() override {
        if (Network* n = Facade()) n->Finalize();
    }
    // Without a facade the local machine counts as the host, so single play keeps its authority.
    // The session queries below answer false in the same case.
    bool IsHost() const override { return !Facade() || Facade()->IsHost(); }
    bool HasGameSession() const override { return Facade() && Facade()->AcquireGameSession().IsValid(); }
    bool HasRoomSession() const override { return Facade() && Facade()->GetRoomSession().IsValid(); }
    bool IsLoggedOn() const override { return Network::GetStore().IsLoggedOn(); }
    void Begin() override {
        Network& n = Network::Get();
        n.Initialize();
        n.CreateLobbySession();
    }
    // The order of the tests decides the answer. A valid lobby session is ready or still waiting;
    // without one, a lobby that was asked for counts as failed, and one nobody asked for as none.
    LobbyState GetLobbyState() const override {
        const Network* n = Facade();
        if (!n) return LobbyState::kNone;
        const Network::LobbySession lobby = n->GetLobbySession();
        if (lobby.IsValid()) return lobby->IsReady() ? LobbyState::kReady : LobbyState::kWaiting;
        return n->IsLobbyAsked() ? LobbyState::kFailed : LobbyState::kNone;
    }
    void StartNameCheck(const char16_t* nickname) override {
        if (Network* n = Facade()) n->StartNameCheck(nickname ? nickname : u"");
    }
    // One local handle serves both the validity test and the use, so both speak of the same
    // session. A session whose connection was lost is still valid here but counts as not
    // connected.
    bool IsRoomConnected() const override {
        const Network::RoomSession room = Facade() ? Facade()->GetRoomSession() : Network::RoomSession();
        return room.IsValid() && !room->IsConnectionLost();
    }
    void SetLocation(int32_t location) override { Network::Get().GetStateQueue().SetLocation(location); }
    // True lets the caller go on, so a caller that polls until then does not wait for a facade
    // that is not there.
    bool PollRoomQuery() override { return !Facade() || Facade()->PollRoomQuery(); }
    bool IsChatEnabled() const override { return net::IsChatEnabled(); }
    bool IsUgcEnabled() const override { return net::IsUgcEnabled(); }
    // Null without a facade, and empty when the host has no such module. With the NetworkScript
    // host the caller must keep the handle, because dropping it while the module runs aborts the
    // module.
    std::shared_ptr<FlowSyncOperation> StartSync(const char16_t* moduleType) override {
        return Facade() ? Facade()->GetScriptHost().StartSync(moduleType) : nullptr;
    }
    void ResetGameSession() override {
        const Network::GameSession game = Facade() ? Facade()->AcquireGameSession() : Network::GameSession();
        if (game.IsValid()) game->Reset();
    }
    // EndSession is a step to be repeated until it returns 0; without a facade there is nothing to
    // end and the step is done at once.
    bool EndGameSessionStep() override { return !Facade() || Facade()->EndSession() == 0; }
    void LeaveGameAndRoom() override {
        if (Network* n = Facade()) {
            n->LeaveGame();
            n->RequestLeaveRoom();
        }
    }
    int32_t GetSessionState() const override { return Facade() ? Facade()->GetStateQueue().GetLastState() : 0; }
    void SendMissionRetryRequest() override { net::SendMissionRetryRequest(); }
    void SendMissionExitRequest() override { net::SendMissionExitRequest(); }
    void RequestMissionExit(bool leaveRoom) override { Network::Get().RequestMissionExit(leaveRoom); }
    bool StartInviteJoin(uint64_t lobbyId) override { return Facade() && Facade()->StartInviteJoin(lobbyId); }
    // Without a facade the poll reports a failed invitation, which ends the caller's wait.
    int32_t PollInviteJoin() override { return Facade() ? Facade()->PollInviteJoin() : kInviteFailed; }
    bool HasLobbySession() const override { return Facade() && Facade()->GetLobbySession().IsValid(); }
};

class FacadeMissionLink final : public MissionNetLink {
public:
    bool HasSession() const override { return Facade() && Facade()->HasAnySession(); }
    // The exact opposite of FacadeFlowLink::IsRoomConnected: true for a lost connection and also
    // when there is no room at all.
    bool IsRoomHeld() const override {
        const Network::RoomSession room = Facade() ? Facade()->GetRoomSession() : Network::RoomSession();
        return !room.IsValid() || room->IsConnectionLost();
    }
    bool IsGuest() const override { return Facade() && Facade()->IsGuest(); }
    // User ids are narrowed to int32_t to match the peer number. Without a room or a host no peer
    // matches, so the answer is false for every number.
    bool IsCurrentHost(int32_t peer) const override {
        const Network::RoomSession room = Facade() ? Facade()->GetRoomSession() : Network::RoomSession();
        const Users::UserPtr host = room.IsValid() ? room->GetHost() : Users::UserPtr();
        return host && static_cast<int32_t>(host->GetId()) == peer;
    }
    // The payload lives in this call's local stream, so the pointer given to SendEvent is good
    // just until this method returns.
    void SendFactorState(int32_t key, int32_t state) override {
        tpk::SerialStream payload;
        WriteMissionEventPayload(key, state, payload);
        SendEvent(kEventMission, payload.Data(), payload.Size(), false);
    }
    bool IsOnlineMode() const override { return Network::GetGameServices().IsOnlineMode(); }
    // Without a running game the second call is skipped and pads, localCount and count keep what
    // the caller put there.
    bool CollectMembers(int32_t pads[4], int32_t* localCount, int32_t* count) const override {
        Users::UserList users;
        return GameUsers(users) && CollectMissionMembers(users, pads, localCount, count);
    }
    // The slot is set to -1 first, so both ways of failing leave it there. Member 2 gives slot 2
    // once its object exists.
    xgs::game::SceneObject* CreateMemberPlayer(int32_t member, const tpk::mt::Matrix& world, int32_t* slot) override {
        *slot = -1;
        Users::UserList users;
        if (!GameUsers(users)) return nullptr;
        xgs::game::SceneObject* object = CreateMissionMember(users, member, world);
        if (object) *slot = member;
        return object;
    }
    void RegisterObject(const tpk::ut::WeakPtr<xgs::game::SceneObject>& object, bool remote, uint32_t offset,
                        int32_t index, float value) override {
        RegisterMissionObject(GetFacadeGame(), object, remote, offset, index, value);
    }
    // The lock keeps the object alive during the call. An object that is gone, or that is not a
    // network object, is passed over.
    void SetSyncPeriod(const tpk::ut::WeakPtr<xgs::game::SceneObject>& object, int32_t period) override {
        const tpk::ut::SmartPtr<xgs::game::SceneObject> live = object.Lock();
        if (NetworkObject* network = live ? AsNetworkObject(live.Get()) : nullptr) net::SetSyncPeriod(*network, period);
    }
    void BeginRoomRequest() override {
        const Network::RoomSession room = Facade() ? Facade()->GetRoomSession() : Network::RoomSession();
        if (room.IsValid()) room->BeginRequest();
    }
    void SetSyncState(int32_t value) override {
        if (Network* n = Facade()) n->SetSyncState(value);
    }
    // The mission's barrier: the calling instruction's position is the id.
    bool PassGate(int64_t key, int32_t retry) override {
        // The answer is turned round: the gate is passed when the sync point reports false. The
        // key is cut to its low 32 bits, so keys 5 and 0x100000005 would name the same barrier.
        return !SyncMissionPoint(false, retry != 0, static_cast<int32_t>(key));
    }

private:
    // The running game's members; false without a game.
    static bool GameUsers(Users::UserList& out) {
        const Network::GameSession game = Facade() ? Facade()->AcquireGameSession() : Network::GameSession();
        if (!game.IsValid()) return false;
        game->GetUsers(out);
        return true;
    }
};

// Static objects, because the layers keep plain pointers to them from registration until the
// pointers are set to null.
FacadeFlowLink g_flowLink;
FacadeMissionLink g_missionLink;

std::u16string LocalPlayerName() { return Network::GetGameServices().GetPlayerName(); }
int32_t GameMode() { return Network::GetGameServices().GetContentId(); }
// Both flags read as on without a facade, so chat and user text are not held back in single play.
bool ChatFlag() { return !Facade() || Facade()->GetChatFlag(); }
bool UserTextFlag() { return !Facade() || Facade()->GetUserTextFlag(); }
void RequestState(int32_t state) {
    if (Network* n = Facade()) n->GetStateQueue().Request(state);
}

}  // namespace

// The room services are plain functions that find the facade or the game services when called, so
// the table holds no pointer to either.
void RegisterNetworkLinks() {
    SetFlowOnlineLink(&g_flowLink);
    SetMissionNetLink(&g_missionLink);
    RoomServices services;
    services.localPlayerName = &LocalPlayerName;
    services.gameMode = &GameMode;
    services.chatEnabled = &ChatFlag;
    services.userTextEnabled = &UserTextFlag;
    services.isChatEnabled = &IsChatEnabled;
    services.isFreeTextRestricted = &IsFreeTextRestricted;
    services.requestSessionState = &RequestState;
    services.isLocalUserNextRoomOwner = &IsLocalUserNextRoomOwner;
    services.chooseNextRoomOwner = &ChooseNextRoomOwner;
    SetRoomServices(services);
}

// Undoes the registration in reverse order.
void UnregisterNetworkLinks() {
    SetRoomServices(RoomServices{});
    SetMissionNetLink(nullptr);
    SetFlowOnlineLink(nullptr);
}

}  // namespace net
