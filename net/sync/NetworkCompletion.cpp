// The join and game-start completions of the online facade, its game
// holder and the invitation's join.
#include <algorithm>

#include "base/text/DebugPrint.h"
#include "flow/host/FlowOnlineLink.h"
#include "net/session/SessionManagerImpl.h"
#include "net/sync/GameEvents.h"
#include "net/sync/Network.h"
#include "net/sync/NetworkGameServices.h"
#include "platform/store/Store.h"

namespace net {


// ---- Records ---------------------------------------------------------------------

int32_t Network::JoinComplete::Step(StepRecord&) {
    // A step after the record was marked changes nothing, so the failure is logged and the result
    // set just once.
    if (IsComplete()) return 1;
    // A missing or invalid request gives null here and falls through to the failure below; waiting
    // on it would keep the record pending for good.
    IRoom::Join* join = m_request && m_request->IsValid() ? m_request->Get().Get() : nullptr;
    // The unfinished case has to be answered before IsFailed is asked, since the failure test
    // below counts as the final result.
    if (join && !join->IsComplete()) return 0;
    if (!join || join->IsFailed()) {
        tpk::DebugPrint(u"Failed=%ls\n", u"Join::Failed");
        Fail(u"Join::Failed");
    } else {
        Complete();
    }
    return 1;
}

int32_t Network::GameComplete::Step(StepRecord&) {
    if (IsComplete()) return 1;
    IRoom::Game* game = m_request && m_request->IsValid() ? m_request->Get().Get() : nullptr;
    if (game && !game->IsComplete()) return 0;
    if (!game || game->IsFailed()) {
        tpk::DebugPrint(u"Failed=%ls\n", u"Game::Failed");
        Fail(u"Game::Failed");
    } else {
        Complete();
    }
    return 1;
}

// ---- Requests --------------------------------------------------------------------

bool Network::RequestJoinRoom(const tpk::ut::SmartPtr<AsyncObject<IRoom::Join>>& job, const PropertyMap* properties) {
    if (!job) return false;
    // Done before the post, so the values are already taken over while the worker runs the join.
    if (properties) ReadRoomProperties(*properties);
    if (!m_sessionManager) return false;
    auto record = JoinComplete::MakeInstance(job);
    // The record enters m_joins only once the worker has accepted it. A record that nobody steps
    // would never finish, and IsJoiningRoom would stay true.
    if (!m_sessionManager->PostIdle(record, u"join_job")) return false;
    m_joins.push_back(record);
    return true;
}

bool Network::RequestStartGame(const tpk::ut::SmartPtr<AsyncObject<IRoom::Game>>& job) {
    m_states.Reset();
    // Clears what an earlier RequestEndGame left behind; with m_startCancelled still set,
    // OnGameComplete would throw away the new game.
    m_endRequested = 0;
    m_startCancelled = 0;
    if (!job || !m_sessionManager) return false;
    auto record = GameComplete::MakeInstance(job);
    if (!m_sessionManager->PostIdle(record, u"game_start_job")) return false;
    m_gameStarts.push_back(record);
    return true;
}

void Network::RequestEndGame() {
    // A start still running on the worker is not stopped by this. Its record finishes as usual,
    // and OnGameComplete then returns before it takes the game.
    m_startCancelled = 1;
    m_endRequested = 1;
    if (m_room.IsValid()) m_room->ClearSyncPoints();
    if (m_game.IsValid()) m_game->ClearSyncPoints();
}

// ---- Completions (main thread, first in the frame update) -----------------------

void Network::ApplyCompletions() {
    // Applying may post again (a join's room starts its game): what is added
    // meanwhile waits for the next frame.
    std::vector<tpk::ut::SmartPtr<JoinComplete>> joins;
    // The loop walks a local list, so a push_back into m_joins from OnJoinComplete cannot
    // invalidate it. With A running and B finished, m_joins afterwards holds A and whatever
    // applying B has posted.
    joins.swap(m_joins);
    for (tpk::ut::SmartPtr<JoinComplete>& record : joins) {
        if (!record->IsFinished()) {
            m_joins.push_back(record);
            continue;
        }
        // A failed join also ends the room the player was in before, if there was one.
        if (record->IsFailed()) LeaveRoom();
        else OnJoinComplete(record->GetRequest());
        record->ReleaseRequest();
    }
    std::vector<tpk::ut::SmartPtr<GameComplete>> starts;
    starts.swap(m_gameStarts);
    for (tpk::ut::SmartPtr<GameComplete>& record : starts) {
        if (!record->IsFinished()) {
            m_gameStarts.push_back(record);
            continue;
        }
        // A failed start is dropped without further action, so unlike a failed join it leaves the
        // room session in place.
        if (!record->IsFailed()) OnGameComplete(record->GetRequest());
    }
}

void Network::RestartTimers() {
    m_noInputTimer.Restart();
    m_inactivityTimer.Restart();
}

void Network::OnJoinComplete(const tpk::ut::SmartPtr<AsyncObject<IRoom::Join>>& request) {
    RestartTimers();
    m_watch.Reset();
    // Must come before the new session is stored in m_room, or it would leave the room just
    // joined.
    LeaveRoom();
    m_states.Reset();
    const NetworkParts& parts = GetNetworkParts();
    // The registered maker may be absent or return null; the plain ChatRoomBase then fills in, so
    // Observe below can use the pointer unchecked.
    m_chatRoom = parts.makeChatRoom ? parts.makeChatRoom() : tpk::ut::SmartPtr<ChatRoomBase>();
    if (!m_chatRoom) m_chatRoom = tpk::ut::SmartPtr<ChatRoomBase>(new ChatRoomBase);
    IRoom::Join* join = request && request->IsValid() ? request->Get().Get() : nullptr;
    m_room = join ? join->GetRoom() : RoomSession();
    // A valid room can only have come from a non-null join, which is why join is used without a
    // test from here on.
    if (!m_room.IsValid()) return;
    if (join->IsFailed()) {
        m_room.Reset();
        return;
    }
    // The callback is a static function, so the facade's address travels as its user data. Failed
    // joins have returned by now and never register it.
    m_room->SetMemberCallback(&Network::OnRoomMemberChanged, reinterpret_cast<uint64_t>(this));
    m_states.Reset();
    m_sessionTask = GetScriptHost().StartTask(u"Watchdog_Session");
    m_roomProperties = join->GetProperties();
    m_roomEventSession = m_room->GetWeakHandle();
    m_chatRoom->Observe(m_room);
    tpk::DebugPrint("net::Network : room joined\n");
}

void Network::OnGameComplete(const tpk::ut::SmartPtr<AsyncObject<IRoom::Game>>& request) {
    RestartTimers();
    // The previous game is left even if this start was cancelled; the cancel only keeps the new
    // game from being installed.
    LeaveGame();
    if (m_startCancelled) return;
    IRoom::Game* start = request && request->IsValid() ? request->Get().Get() : nullptr;
    if (start && !start->IsComplete()) return;
    m_game = start ? start->GetGame() : GameSession();
    // Without a registered game kind a start finishes with no game session.
    tpk::DebugPrint("net::Network : game start finished (%s)\n", m_game.IsValid() ? "game session" : "no game kind");
    // A holder is made even for an empty game session. Its scene callbacks test the session first
    // and then do nothing.
    m_gameHolder = tpk::ut::SmartPtr<Game_Holder>(new Game_Holder(m_game));
    if (m_game.IsValid()) {
        if (start && !start->IsFailed() && m_chatRoom) m_chatRoom->AddSystemLine(LookUpText(u"Room_BeginGame"));
        m_gameEventSession = m_game->GetWeakHandle();
        Users::UserList members;
        m_game->GetUsers(members);
        for (const Users::UserPtr& member : members) {
            // MarkPlayedWith is called for local members too, but the store is told only about
            // remote ones, and only when the mark returns true.
            if (member && member->MarkPlayedWith() && member->IsRemote()) pal::store::SetPlayedWith(member->GetStoreId());
        }
        RegisterGameEventFactories(*m_game.Get());
        tpk::DebugPrint("net::Network : game started\n");
    } else {
        m_gameEventSession.Reset();
    }
    m_states.ClearPending();
}

// ---- The invitation's join --------------------------------------------------------

bool Network::StartInviteJoin(uint64_t lobbyId) {
    // Forgets the previous invitation first, so that after any early return below PollInviteJoin
    // reports kInviteFailed and not the old join's result.
    m_inviteJoin.Reset();
    // The cast yields null for a null lobby as well as for an ILobby of another type, which
    // SetLobbyFactory allows.
    auto* lobby = dynamic_cast<LobbyImpl*>(m_lobby.Get());
    if (!lobby) return false;
    const RoomPtr room = lobby->FindRoom(lobbyId, 0);
    if (!room) return false;
    const tpk::ut::SmartPtr<AsyncObject<IRoom::Join>> job = room->Join();
    if (!job || !RequestJoinRoom(job, &room->GetProperties())) return false;
    m_inviteJoin = job;
    return true;
}

int32_t Network::PollInviteJoin() {
    if (!m_inviteJoin || !m_inviteJoin->IsValid()) return FlowOnlineLink::kInviteFailed;
    // Looks for the join among the unapplied records instead of asking whether it is complete. The
    // worker may have finished it already, but m_room is set only when ApplyCompletions handles
    // the record.
    const bool waiting = std::any_of(m_joins.begin(), m_joins.end(), [&](const tpk::ut::SmartPtr<JoinComplete>& r) {
        return r->GetRequest().Get() == m_inviteJoin.Get();
    });
    if (waiting) return FlowOnlineLink::kInviteRunning;
    IRoom::Join* join = m_inviteJoin->Get().Get();
    if (!join->IsFailed() && m_room.IsValid()) return FlowOnlineLink::kInviteJoined;
    // Also reached when the join succeeded but no room session is held any more, for instance
    // after a LeaveRoom; that counts as failed unless the join was rejected.
    return join->IsRejected() ? FlowOnlineLink::kInviteRefused : FlowOnlineLink::kInviteFailed;
}

// ---- Game holder ------------------------------------------------------------------

Network::Game_Holder::Game_Holder(GameSession game) : m_game(std::move(game)) {
    // The scene system is given this object's address, so the destructor has to take it back and
    // the holder cannot be copied.
    if (xgs::game::System* scene = xgs::game::System::GetInstance()) scene->AddCallback(this);
}

Network::Game_Holder::~Game_Holder() {
    End();
    if (xgs::game::System* scene = xgs::game::System::GetInstance()) scene->RemoveCallback(this);
}

void Network::Game_Holder::End() {
    // The holder stays registered after this; the empty session is what turns the later callbacks
    // into no-ops.
    m_game.Reset();
    m_ended = 1;
}

void Network::Game_Holder::OnSceneBegin() {
    if (m_game.IsValid() && m_game->HasUniqueKeyHolder()) m_game->AttachKeyListeners();
}

void Network::Game_Holder::OnSceneEnd() {
    if (m_game.IsValid() && m_game->HasUniqueKeyHolder()) m_game->ClearUniqueKeys();
}

void Network::Game_Holder::OnWorldStepBegin(const xgs::game::UpdateContext&) {
    if (m_game.IsValid() && m_game->HasUniqueKeyHolder()) m_game->UpdateUniqueKeys();
}

void Network::Game_Holder::OnObjectsRemoved() {
    if (!m_game.IsValid()) return;
    // Sync-object requests are flushed with or without a unique key holder, and before the keys
    // are updated.
    m_game->FlushSyncObjectRequests();
    if (m_game->HasUniqueKeyHolder()) m_game->UpdateUniqueKeys();
}

}  // namespace net
