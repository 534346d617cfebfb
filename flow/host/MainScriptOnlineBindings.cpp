// The game-flow script's online flow: the taken invitation, the sign-in
// check, the lobby, the room search and queries, the synchronisation points
// of the room's players and the end of a game session, all through the
// flow's online link (offline answers until the online layer registers).
#include <string>

#include "base/text/DebugPrint.h"
#include "flow/gamedata/GameDataMgr.h"
#include "flow/host/FlowOnlineLink.h"
#include "flow/host/MainScript.h"
#include "flow/host/MainScriptBindings.h"
#include "script/host/ScriptContext.h"

using namespace AngelScript;

namespace {

// Position of the low byte of the mode's content id; the high byte follows it.
constexpr size_t kInvitedModeOffset = 10;
// The mode list's game mode of the online campaign an invitation names.
constexpr int32_t kInvitedGameMode = 1;
constexpr int32_t kNetworkOk = 0;
// Also returned as a placeholder while a call is still waiting, so it means failure only once no
// repeat is requested.
constexpr int32_t kNetworkFailed = 2;

// Either kind of session counts as online, so a room without a running game still takes part in
// synchronisation and session end.
bool IsOnlineSession(const FlowOnlineLink& link) { return link.HasGameSession() || link.HasRoomSession(); }

void RepeatOnline() { ScriptContextExtension::RequestRepeat(asGetActiveContext()); }
// True on the first entry of a native and false when it is entered again after a repeat request;
// it guards the steps that start an online job.
bool FirstOnlineCall() { return ScriptContextExtension::GetRepeatCount(asGetActiveContext()) == 0; }

void IsInvite(asIScriptGeneric* call) { call->SetReturnByte(GetFlowOnlineLink().TakenInvitation().empty() ? 0 : 1); }

void GetInvitationMode(asIScriptGeneric* call) {
    const std::vector<uint8_t> invitation = GetFlowOnlineLink().TakenInvitation();
    const GameDataMgr* data = GameDataMgr::GetInstance();
    int32_t mode = -1;
    // The exact size is checked before the bytes are read, so an empty or odd-sized invitation
    // leaves the mode at -1.
    if (data && invitation.size() == FlowOnlineLink::kInvitationSize) {
        // The id is stored low byte first: bytes 0x34 and 0x12 give 0x1234, which is 4660.
        const int32_t contentId = invitation[kInvitedModeOffset] | (invitation[kInvitedModeOffset + 1] << 8);
        mode = data->FindModeIndex(kInvitedGameMode, contentId);
    }
    call->SetReturnDWord(static_cast<asDWORD>(mode));
}

void ClearInvitation(asIScriptGeneric*) { GetFlowOnlineLink().ClearInvitation(); }

void Network_PreCheck(asIScriptGeneric* call) {
    *static_cast<int32_t*>(call->GetArgAddress(0)) = 0;
    // Answers from the current sign-in state without waiting or starting a sign-in.
    call->SetReturnDWord(GetFlowOnlineLink().IsLoggedOn() ? kNetworkOk : kNetworkFailed);
}

void Network_Begin(asIScriptGeneric* call) {
    FlowOnlineLink& link = GetFlowOnlineLink();
    // Started once; the repeats only look at the lobby state. Calling it on each repeat would
    // start the lobby again while it is still being waited for.
    if (FirstOnlineCall()) link.Begin();
    switch (link.GetLobbyState()) {
        case FlowOnlineLink::LobbyState::kReady:
            call->SetReturnDWord(kNetworkOk);
            return;
        case FlowOnlineLink::LobbyState::kWaiting:
            RepeatOnline();
            // The script does not act on this value yet, because the call is repeated until the
            // lobby is ready or has failed.
            call->SetReturnDWord(kNetworkFailed);
            return;
        case FlowOnlineLink::LobbyState::kNone:
        case FlowOnlineLink::LobbyState::kFailed:
            // No repeat here: a lobby that was not started or has failed ends the wait with the
            // failure code.
            call->SetReturnDWord(kNetworkFailed);
            return;
    }
}

// Needs a lobby that has been started. It reports success as soon as the check is under way and
// does not wait for its outcome; without game data no check starts and the answer is still
// success.
void Network_NameCheck(asIScriptGeneric* call) {
    FlowOnlineLink& link = GetFlowOnlineLink();
    if (link.GetLobbyState() == FlowOnlineLink::LobbyState::kNone) {
        call->SetReturnDWord(kNetworkFailed);
        return;
    }
    GameDataMgr* data = GameDataMgr::GetInstance();
    if (data) {
        const OptionsBlock& options = data->Options();
        // The stored name is not trusted to end within its array.
        size_t length = 0;
        while (length + 1 < std::size(options.nickname) && options.nickname[length] != 0) ++length;
        // Built from the measured length, which gives the copy its own terminator for the call
        // below.
        const std::u16string nickname(options.nickname, length);
        link.StartNameCheck(nickname.c_str());
    }
    call->SetReturnDWord(kNetworkOk);
}

void Network_End(asIScriptGeneric*) { GetFlowOnlineLink().Finalize(); }

void Network_IsRoomConnected(asIScriptGeneric* call) {
    call->SetReturnByte(GetFlowOnlineLink().IsRoomConnected() ? 1 : 0);
}

void Network_SetLocation(asIScriptGeneric* call) {
    GetFlowOnlineLink().SetLocation(static_cast<int32_t>(call->GetArgDWord(0)));
}

// Only starts the search. The script then calls Network_Search_Wait, which repeats until the query
// reports that it is done.
void Network_Search_First(asIScriptGeneric*) { GetFlowOnlineLink().StartRoomSearch(); }

void Network_Search_Wait(asIScriptGeneric*) {
    if (!GetFlowOnlineLink().PollRoomQuery()) RepeatOnline();
}

void Network_IsCommunications(asIScriptGeneric* call) {
    const FlowOnlineLink& link = GetFlowOnlineLink();
    // Both chat and user-made content must be allowed; losing either one turns the answer to
    // false.
    call->SetReturnByte(link.IsChatEnabled() && link.IsUgcEnabled() ? 1 : 0);
}

void Network_GetChatRestrictType(asIScriptGeneric* call) { call->SetReturnDWord(0); }

// A synchronisation point of the room's players: true at once offline;
// online the named module of the online-flow script runs and its end value
// decides. A module that could not be started is a failed point, not the
// previous point's answer.
void SyncPoint(asIScriptGeneric* call, const char16_t* moduleType) {
    FlowOnlineLink& link = GetFlowOnlineLink();
    MainScript* host = MainScript::FromActiveContext();
    // Without a session there is nobody to wait for, so the point is passed at once and the stored
    // request is left untouched.
    if (!host || !IsOnlineSession(link)) {
        call->SetReturnByte(1);
        return;
    }
    MainScript::SyncRequest& sync = host->syncRequest;
    if (FirstOnlineCall()) {
        // State 1 means settled and 0 means still running. It starts as settled, so a module that
        // cannot be started falls through to the answer below instead of repeating forever.
        sync.state = 1;
        sync.operation = link.StartSync(moduleType);
        if (sync.operation) {
            sync.state = 0;
        } else {
            tpk::DebugPrint(u"MainScript : no sync module %ls\n", moduleType);
            sync.result = 1;
        }
    }
    // Also tested on the first call, so a module that finishes at once needs no repeat.
    if (sync.operation && sync.operation->IsFinished()) {
        // A non-zero exit value is a failure. An exit value of 5 stores result 1 and the script
        // gets false; an exit value of 0 stores 0 and it gets true.
        sync.result = sync.operation->ExitValue() != 0 ? 1 : 0;
        sync.state = 1;
        // Released once its exit value has been taken, so the outcome lives on in the host's
        // result alone.
        sync.operation.reset();
    }
    if (sync.state == 0) {
        RepeatOnline();
        call->SetReturnByte(0);
        return;
    }
    // The stored result uses 0 for success, while the script expects true, hence the inversion.
    call->SetReturnByte(sync.result == 0 ? 1 : 0);
}

void Network_Wait_MissionSync(asIScriptGeneric* call) { SyncPoint(call, u"Sync_MissionStart"); }

void Network_Wait_ResultSync(asIScriptGeneric* call) { SyncPoint(call, u"Sync_MissionResult"); }

void Network_Session_Reset(asIScriptGeneric*) {
    FlowOnlineLink& link = GetFlowOnlineLink();
    // A room session alone is not enough here, unlike at the synchronisation points: there must be
    // a game session to reset.
    if (link.HasGameSession()) link.ResetGameSession();
}

void Network_Session_End(asIScriptGeneric*) {
    FlowOnlineLink& link = GetFlowOnlineLink();
    if (!IsOnlineSession(link)) return;
    // Ending takes several steps. Each repeat runs one more until the link reports the end, and
    // the session test above also stops the repeats once no session is left.
    if (!link.EndGameSessionStep()) RepeatOnline();
}

void Network_IsRoomJoined(asIScriptGeneric* call) { call->SetReturnByte(GetFlowOnlineLink().HasRoomSession() ? 1 : 0); }

void Test_Network_LeaveRoom(asIScriptGeneric*) { GetFlowOnlineLink().LeaveGameAndRoom(); }

const MainScriptBody kOnlineBodies[] = {
    {"IsInvite", &IsInvite},
    {"GetInvitationMode", &GetInvitationMode},
    {"ClearInvitation", &ClearInvitation},
    {"Network_PreCheck", &Network_PreCheck},
    {"Network_Begin", &Network_Begin},
    {"Network_NameCheck", &Network_NameCheck},
    {"Network_End", &Network_End},
    {"Network_IsRoomConnected", &Network_IsRoomConnected},
    {"Network_SetLocation", &Network_SetLocation},
    {"Network_Search_First", &Network_Search_First},
    {"Network_Search_Wait", &Network_Search_Wait},
    {"Network_IsCommunications", &Network_IsCommunications},
    {"Network_GetChatRestrictType", &Network_GetChatRestrictType},
    {"Network_Wait_MissionSync", &Network_Wait_MissionSync},
    {"Network_Wait_ResultSync", &Network_Wait_ResultSync},
    {"Network_Session_Reset", &Network_Session_Reset},
    {"Network_Session_End", &Network_Session_End},
    {"Network_IsRoomJoined", &Network_IsRoomJoined},
    {"Test_Network_LeaveRoom", &Test_Network_LeaveRoom},
};

}  // namespace

std::span<const MainScriptBody> GetOnlineBindings() { return kOnlineBodies; }
