#pragma once
// What the game flow and the screens ask of the online layer: the sessions
// (lobby, room, game) and their state, the room search, the synchronisation
// modules of the online-flow script, the mission's retry and exit requests,
// the taken invitation of the store services and the store's sign-in state.
// The online session layer registers its link when it exists; until then
// the base answers as an offline program: no session of any kind, session
// state 0, no request sent, the store invitation's taken invitation, signed
// in to our local store, always the host, chat allowed, no invitation join.
// Main thread only; a registered link outlives its users.
#include <cstdint>
#include <memory>
#include <vector>

// A running module of the online-flow script started for a
// synchronisation point.
class FlowSyncOperation {
public:
    virtual ~FlowSyncOperation() = default;
    virtual bool IsFinished() = 0;
    // The value the module ended with (0 success).
    virtual int32_t ExitValue() = 0;
};

class FlowOnlineLink {
public:
    enum class LobbyState { kNone, kWaiting, kReady, kFailed };
    static constexpr size_t kInvitationSize = 22;

    virtual ~FlowOnlineLink() = default;
    // Ends every session and the network layer.
    virtual void Finalize() {}
    virtual bool IsHost() const { return true; }
    virtual bool HasGameSession() const { return false; }
    virtual bool HasRoomSession() const { return false; }

    // The taken invitation's bytes (empty, or one 22-byte record), read and
    // emptied under the invitation's lock (the base: the store invitation's).
    virtual std::vector<uint8_t> TakenInvitation() const;
    virtual void ClearInvitation();
    virtual bool IsLoggedOn() const { return true; }

    // Starts the online layer and its lobby session.
    virtual void Begin() {}
    virtual LobbyState GetLobbyState() const { return LobbyState::kNone; }
    virtual void StartNameCheck(const char16_t* nickname) { (void)nickname; }
    // Both end flags of the room set count as not connected.
    virtual bool IsRoomConnected() const { return false; }
    virtual void SetLocation(int32_t location) { (void)location; }
    // The saved room search conditions, 2000 ms time-out.
    virtual void StartRoomSearch() {}
    // True once the room query is done.
    virtual bool PollRoomQuery() { return true; }
    virtual bool IsChatEnabled() const { return true; }
    virtual bool IsUgcEnabled() const { return true; }
    // A new module of the named type; null when the type does not exist.
    virtual std::shared_ptr<FlowSyncOperation> StartSync(const char16_t* moduleType) {
        (void)moduleType;
        return {};
    }
    // Clears the game session's sync objects, events, keys and bullets.
    virtual void ResetGameSession() {}
    // One step of ending the game session; true once it is complete.
    virtual bool EndGameSessionStep() { return true; }
    // Leaves the game session, asks the room's game-start operation and
    // leaves the room.
    virtual void LeaveGameAndRoom() {}

    // The session's state: 0 while nothing changed, another code when the
    // session changed state (3 after a time-out, ...). The screens that
    // wait on the session (the mission-failed dialogs) close on any code
    // but 0.
    virtual int32_t GetSessionState() const { return 0; }
    // The mission's retry ({0, 2}) or exit ({0, 1}) request to every peer
    // of the game session; offline nothing is sent.
    virtual void SendMissionRetryRequest() {}
    virtual void SendMissionExitRequest() {}
    // Leaves the running online mission (and the room with leaveRoom).
    virtual void RequestMissionExit(bool leaveRoom) { (void)leaveRoom; }

    // Joining the room of an invitation's lobby. Start: false when nothing
    // could be started (no lobby session, an unknown lobby). Poll, once a
    // frame: kInviteJoined, kInviteRunning, kInviteFailed or kInviteRefused
    // (the room turned the join down). Offline nothing starts and a poll
    // answers failed.
    static constexpr int32_t kInviteJoined = 0;
    static constexpr int32_t kInviteRunning = 1;
    static constexpr int32_t kInviteFailed = 2;
    static constexpr int32_t kInviteRefused = 3;
    virtual bool StartInviteJoin(uint64_t lobbyId) {
        (void)lobbyId;
        return false;
    }
    virtual int32_t PollInviteJoin() { return kInviteFailed; }
    // A lobby session exists to join an invitation's room with.
    virtual bool HasLobbySession() const { return false; }
    // The lobby layer's mark asking for one more try after a refusal, read
    // and cleared; nothing sets it offline.
    virtual bool TakeInviteRetryMark() { return false; }
};

// Null gives the offline base back.
void SetFlowOnlineLink(FlowOnlineLink* link);
FlowOnlineLink& GetFlowOnlineLink();
