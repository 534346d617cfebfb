/*
 * Runs the online-flow script in an AngelScript engine and supplies the functions it calls, listed
 * in kBindings. Load or Build replaces the module, Start launches a class as a context with a Task
 * record beside it, and Update resumes the contexts and removes those that ended. The bound
 * functions find their Task and host through named pointers on the active context, and wait by
 * asking to be called again rather than by blocking. Starters hold a TaskRun, which reads the
 * result word that Finish leaves on the context handle.
 */
#include "net/sync/NetworkScript.h"

#include <algorithm>
#include <vector>

#include "base/resource/ResourceManager.h"
#include "base/text/DebugPrint.h"
#include "base/text/Utf.h"
#include "flow/gamedata/GameDataMgr.h"
#include "flow/host/FlowOnlineLink.h"
#include "flow/store/StoreSystemService.h"
#include "net/session/Room.h"
#include "net/sync/Network.h"
#include "net/sync/NetworkGameServices.h"
#include "net/sync/RoomMemberData.h"
#include "net/sync/RoomRecords.h"
#include "net/sync/RoomText.h"
#include "net/sync/SyncPoints.h"
#include "platform/os/Os.h"
#include "script/host/ScriptContext.h"
#include "script/host/ScriptString.h"

using namespace AngelScript;

namespace net {

namespace {

// The names under which a context carries its Task and its NetworkScript. Start writes them, and
// ActiveTask and CurrentHost read them back inside a bound function.
constexpr const char* kTaskData = "CTX";
constexpr const char* kHostData = "Script";
constexpr size_t kPlayerNameLength = 16;

NetworkScript::Counter g_counter = nullptr;
uint64_t g_ticksPerSecond = 0;
StateCallHook g_stateCallHook = nullptr;

// A running task as its starters hold it: the context, kept alive for its
// result; the last handle let go of a running task aborts it.
class TaskRun final : public NetworkScriptTask, public FlowSyncOperation {
public:
    explicit TaskRun(ScriptContextRef context) : m_context(std::move(context)) {}
    ~TaskRun() override {
        // A context that already ended is left alone. After an abort the next Update finds the
        // context no longer live, finishes its Task as failed and drops it.
        if (m_context && IsRunning()) m_context->GetContext()->Abort();
    }
    // The host stores the result word in the frame the context ends.
    bool IsRunning() const {
        asIScriptContext* context = m_context ? m_context->GetContext() : nullptr;
        if (!context) return false;
        // The same three states that Update keeps a task for; a suspended context is one waiting
        // for the next resume. Finished, aborted and failed with an exception all count as ended.
        const int state = context->GetState();
        return state == asEXECUTION_PREPARED || state == asEXECUTION_SUSPENDED || state == asEXECUTION_ACTIVE;
    }
    bool IsFinished() override { return !IsRunning(); }
    // Start sets the flag to kRunning and Finish replaces it, so the value is a result once the
    // task has ended. The handle held here keeps it readable after the Task record is gone.
    int32_t ExitValue() override { return m_context ? m_context->flag : NetworkScript::kFailed; }

private:
    ScriptContextRef m_context;
};

// Asks the engine to call the current bound function again when the context resumes, with the same
// arguments. The whole body then runs again, so steps that must happen once stand under FirstCall.
void Repeat() { ScriptContextExtension::RequestRepeat(asGetActiveContext()); }
bool FirstCall() { return ScriptContextExtension::GetRepeatCount(asGetActiveContext()) == 0; }

// The reference points into the script's own argument and is good for the length of the call.
const std::u16string& ArgText(asIScriptGeneric* call, asUINT index) {
    return static_cast<const ScriptString*>(call->GetArgAddress(index))->Text();
}

// The engine copies an object that a function returns by value, so the local string may end with
// this call.
void ReturnText(asIScriptGeneric* call, const std::u16string& text) {
    ScriptString value(text);
    call->SetReturnObject(&value);
}

int32_t ArgInt(asIScriptGeneric* call, asUINT index) { return static_cast<int32_t>(call->GetArgDWord(index)); }

void ReturnInt(asIScriptGeneric* call, int32_t value) { call->SetReturnDWord(static_cast<asDWORD>(value)); }

NetworkScript::Task* CurrentTask() { return NetworkScript::ActiveTask(); }

NetworkScript* CurrentHost() {
    return static_cast<NetworkScript*>(ScriptContextExtension::GetNamedPointer(asGetActiveContext(), kHostData));
}

// ---- dialogs ----

enum class DialogKind { kDebug, kMessage, kTimer, kYesNo };

// Opens the dialog on the first call; true once it answered or went away.
bool DialogDone(NetworkScript::Task& task) {
    // The answer is looked at before the dialog, because an answered dialog may already be gone. A
    // dialog that closed without an answer ends the wait too.
    if (task.result->decided) return true;
    const tpk::ut::SmartPtr<xgs::ui::ScreenObject> dialog = task.dialog.Lock();
    return !dialog || dialog->closing;
}

// Clears the last answer before the new dialog exists: the task uses one result record for its
// dialogs, and an old decided flag would end the next wait at once. The dialog record shares that
// result, which is how the answer gets back to StepDialog.
void OpenDialog(NetworkScript::Task& task, const std::u16string& title, const std::u16string& text, int32_t buttons,
                uint32_t style) {
    *task.result = {};
    xgs::ui::MessageDialogRecord record;
    record.titleKey = title;
    record.messageKey = text;
    record.literalTexts = true;
    record.buttons = buttons;
    record.style = style;
    record.result = task.result;
    task.dialog = xgs::ui::GetScreenService().CreateMessageDialog(record);
}

// The common steps of the four dialog functions; true when the caller
// returns its answer now (not waiting).
bool StepDialog(asIScriptGeneric* call, DialogKind kind) {
    NetworkScript::Task* task = CurrentTask();
    // Without a task there is nowhere to keep a dialog, so the function returns at once and asks
    // for no repeat.
    if (!task) return true;
    if (FirstCall()) {
        // Debug passes just a text, as argument 0. The other three pass a title as argument 0 and
        // the text as argument 1.
        const bool titled = kind != DialogKind::kDebug;
        const std::u16string title = titled ? ArgText(call, 0) : std::u16string();
        const std::u16string& text = ArgText(call, titled ? 1 : 0);
        uint32_t style = xgs::ui::DialogStyle::kFirstButton;
        int32_t buttons = 1;
        if (kind == DialogKind::kYesNo) {
            // Bit 0 always, bit 1 = flags bit 0, bit 2 = flags bit 1.
            const uint32_t flags = static_cast<uint32_t>(ArgInt(call, 2));
            // Flags 0 to 3 give the styles 1, 3, 5 and 7; for 2 that is 1 | 0 | 4. Higher bits of
            // the script's flags are dropped.
            style = 1u | ((flags & 1u) << 1) | ((flags & 2u) << 1);
            buttons = 2;
        }
        // Start stamped this field when the task began; it is stamped again here so the time limit
        // counts from the opening of the dialog.
        if (kind == DialogKind::kTimer) task->start = NetworkScript::Now();
        OpenDialog(*task, title, text, buttons, style);
    }
    // Tested before the clock, so an answer given in the same frame as the time limit still wins.
    if (task->result->decided) return true;
    if (kind == DialogKind::kTimer) {
        const float seconds = call->GetArgFloat(2);
        // Divided as doubles to keep parts of a second: at 10,000,000 ticks per second, 25,000,000
        // ticks are 2.5 seconds and meet a limit of 2.5. A limit of 0 closes the dialog on the
        // call that opened it.
        const double elapsed =
            static_cast<double>(NetworkScript::Now() - task->start) / static_cast<double>(NetworkScript::TicksPerSecond());
        if (elapsed >= static_cast<double>(seconds)) {
            if (const auto dialog = task->dialog.Lock()) {
                dialog->OnCloseRequest();
                dialog->RequestClose();
            }
            return true;
        }
    }
    if (DialogDone(*task)) return true;
    Repeat();
    return false;
}

void ScriptGetText(asIScriptGeneric* call) {
    tpk::res::ResourceManager* resources = tpk::res::ResourceManager::GetInstance();
    // A missing resource manager and a key without text both give the script an empty string.
    const char16_t* text = resources ? resources->GetText(ArgText(call, 0).c_str()) : nullptr;
    ReturnText(call, text ? text : u"");
}

void ScriptDebug(asIScriptGeneric* call) { StepDialog(call, DialogKind::kDebug); }
void ScriptDialogMessage(asIScriptGeneric* call) { StepDialog(call, DialogKind::kMessage); }
void ScriptDialogTimerMessage(asIScriptGeneric* call) { StepDialog(call, DialogKind::kTimer); }
// The 0 returned while the dialog is open belongs to a call that will be repeated; the script goes
// on with the code from the call that saw the dialog end.
void ScriptDialogYesNo(asIScriptGeneric* call) {
    const bool answered = StepDialog(call, DialogKind::kYesNo);
    NetworkScript::Task* task = CurrentTask();
    ReturnInt(call, answered && task ? task->result->code : 0);
}

// The handle is emptied as well, so a second call does nothing. Finish uses this too, which keeps
// a window from outliving its task.
void CloseSyncWindow(NetworkScript::Task& task) {
    if (const auto window = task.syncWindow.Lock()) window->RequestClose();
    task.syncWindow = {};
}

// Any earlier window is closed first, because the task has room for one handle and would lose
// track of the old window.
void ScriptSyncWindowCreate(asIScriptGeneric*) {
    NetworkScript::Task* task = CurrentTask();
    if (!task) return;
    CloseSyncWindow(*task);
    task->syncWindow = xgs::ui::GetScreenService().CreateNetworkSync();
}

void ScriptSyncWindowDelete(asIScriptGeneric*) {
    if (NetworkScript::Task* task = CurrentTask()) CloseSyncWindow(*task);
}

// ---- the facade's state ----

void ScriptWatchdogPeekState(asIScriptGeneric* call) {
    // Each call answers with at most one queued state. With an empty queue or no facade the call
    // is repeated, so the task sleeps here until a state arrives.
    int32_t state = 0;
    Network* network = Network::GetInstance();
    if (network && network->GetStateQueue().Pop(&state)) {
        ReturnInt(call, state);
        return;
    }
    Repeat();
    ReturnInt(call, 0);
}

void ScriptWatchdogPeekNotify(asIScriptGeneric* call) {
    // Nothing notifies: the task waits here until it is aborted.
    Repeat();
    ReturnText(call, u"");
}

void ScriptGetCurrentLocation(asIScriptGeneric* call) {
    Network* network = Network::GetInstance();
    ReturnInt(call, network ? network->GetStateQueue().GetLocation() : 0);
}

void ScriptIsConnected(asIScriptGeneric* call) {
    const SyncSessions s = CurrentSyncSessions();
    // A script bool is one byte, hence SetReturnByte. A room whose connection was lost still
    // exists but counts as not connected.
    call->SetReturnByte(s.room && !s.room->IsConnectionLost() ? 1 : 0);
}

void ScriptIsHost(asIScriptGeneric* call) {
    // Without a facade the script counts as host, the same answer that the flow link gives in
    // single play.
    call->SetReturnByte(Network::GetInstance() ? (CurrentSyncSessions().IsHost() ? 1 : 0) : 1);
}

// ---- sync points ----

GameDataMgr* Data() { return GameDataMgr::GetInstance(); }

void ScriptSynchronize(asIScriptGeneric* call) {
    bool wait = false;
    // FirstCall tells the step whether this is the start of the point or a repeat of the same
    // wait, which it cannot see from the id.
    const int32_t answer = SynchronizeStep(CurrentSyncSessions(), ArgInt(call, 0), FirstCall(), &wait);
    if (wait) Repeat();
    ReturnInt(call, answer);
}

void ScriptSessionLookUp(asIScriptGeneric*) { (void)CurrentTask(); }
void ScriptSessionDestroy(asIScriptGeneric*) {}
void ScriptSessionIsActive(asIScriptGeneric* call) { call->SetReturnByte(0); }

// The Begin of a point of the game's players, once no game start is in
// flight; until then it is called again each frame and posts nothing.
template <class Begin>
void BeginGamePoint(asIScriptGeneric* call, Begin begin) {
    const SyncSessions s = CurrentSyncSessions();
    const int32_t id = ArgInt(call, 0);
    // Begin runs on the first call that finds no game start in flight. That may be a later repeat,
    // so a FirstCall test here would miss it. No repeat is asked for after it, so it runs once for
    // each call in the script.
    if (s.AwaitsGame()) {
        Repeat();
        ReturnInt(call, id);
        return;
    }
    ReturnInt(call, begin(s, id));
}

void ScriptUserSyncBegin(asIScriptGeneric* call) {
    BeginGamePoint(call, [](const SyncSessions& s, int32_t id) { return UserSyncBegin(s, id); });
}
void ScriptUserSyncUpdate(asIScriptGeneric* call) {
    bool wait = false;
    // The step itself decides whether to wait. While it does, its answer is given again on each
    // repeat, and the script goes on with the one from the call that left wait false.
    ReturnInt(call, UserSyncUpdate(CurrentSyncSessions(), ArgInt(call, 0), &wait));
    if (wait) Repeat();
}
void ScriptUserSyncFinally(asIScriptGeneric* call) {
    ReturnInt(call, UserSyncFinally(CurrentSyncSessions(), ArgInt(call, 0)));
}

void ScriptMissionSyncBegin(asIScriptGeneric* call) {
    // Without game data there is nothing to exchange and the id comes back unchanged, as it does
    // from the wait in BeginGamePoint.
    BeginGamePoint(call, [](const SyncSessions& s, int32_t id) { return Data() ? MissionSyncBegin(s, id, *Data()) : id; });
}
void ScriptMissionSyncUpdate(asIScriptGeneric* call) {
    const int32_t id = ArgInt(call, 0);
    bool wait = false;
    // Without game data wait stays false, so the update ends on its first call with the id as its
    // answer.
    ReturnInt(call, Data() ? MissionSyncUpdate(CurrentSyncSessions(), id, *Data(), &wait) : id);
    if (wait) Repeat();
}
// Finally of the mission and of the result sync.
void ScriptSyncFinally(asIScriptGeneric* call) { ReturnInt(call, SyncFinally(CurrentSyncSessions(), ArgInt(call, 0))); }

void ScriptResultSyncBegin(asIScriptGeneric* call) {
    BeginGamePoint(call, [](const SyncSessions& s, int32_t id) { return Data() ? ResultSyncBegin(s, id, *Data()) : id; });
}
void ScriptResultSyncUpdate(asIScriptGeneric* call) {
    const int32_t id = ArgInt(call, 0);
    bool wait = false;
    ReturnInt(call, Data() ? ResultSyncUpdate(CurrentSyncSessions(), id, *Data(), &wait) : id);
    if (wait) Repeat();
}

// ---- requests ----

void ScriptMissionCreateGame(asIScriptGeneric*) {
    Network* network = Network::GetInstance();
    if (!network) return;
    // The running game is asked to end before the room is looked at, so without a room this call
    // still ends the game and starts none.
    network->RequestEndGame();
    const Network::RoomSession room = network->GetRoomSession();
    if (!room.IsValid()) return;
    Users::UserList users;
    room->GetUsers(users);
    network->RequestStartGame(room->StartGame(users));
}

void ScriptMissionDestroyGame(asIScriptGeneric*) {
    if (Network* network = Network::GetInstance()) network->RequestEndGame();
}

void ScriptRequestUpdateRoomInfo(asIScriptGeneric*) {
    GameDataMgr* data = Data();
    if (!data) return;
    // The setup is gathered from the game data at the moment of the call, so mission, difficulty
    // and room settings must be in place before the script asks for the update.
    RoomSetup setup;
    setup.mission = data->GetMissionIndex();
    setup.difficulty = data->GetDifficulty();
    setup.settings = data->OnlineState().room;
    UpdateRoomSettings(setup);
}

void ScriptRequestTitleReset(asIScriptGeneric*) {
    if (steam_SystemService* service = steam_SystemService::GetInstance()) service->RequestReboot();
}

// Bound under two names, Request_MissionExit and Request_ExitNetwork. The false means that the
// room is not left.
void ScriptRequestMissionExit(asIScriptGeneric*) {
    if (Network* network = Network::GetInstance()) network->RequestMissionExit(false);
}

void ScriptRequestMissionRestart(asIScriptGeneric*) { Network::Get().RequestMissionRestart(); }

// ---- debug functions ----

void ScriptDebugProfileCheck(asIScriptGeneric* call) { call->SetReturnByte(1); }

void ScriptDebugInitialize(asIScriptGeneric* call) {
    Network& network = Network::Get();
    // The facade is set up and the lobby asked for once; the repeats just poll. Without a lobby
    // session the answer is false at once, so the wait covers a lobby that exists but is not
    // ready.
    if (FirstCall()) {
        network.Initialize();
        network.CreateLobbySession();
    }
    const Network::LobbySession lobby = network.GetLobbySession();
    if (!lobby.IsValid()) {
        call->SetReturnByte(0);
        return;
    }
    if (!lobby->IsReady()) Repeat();
    call->SetReturnByte(lobby->IsReady() ? 1 : 0);
}

void ScriptDebugSetHost(asIScriptGeneric* call) {
#ifdef VEXARA_DEVELOPER
    if (GameDataMgr* data = Data()) data->SetHostFlag(call->GetArgByte(0) != 0);
#else
    // Overriding who has authority is for developers' builds only.
    (void)call;
    tpk::DebugPrint("Debug_SetHost : developer builds only\n");
#endif
}

void ScriptDebugGetHost(asIScriptGeneric* call) {
    const GameDataMgr* data = Data();
    call->SetReturnByte(data && data->GetHostFlag() ? 1 : 0);
}

void ScriptDebugSetRoomName(asIScriptGeneric* call) {
    // The name "A" is kept as "SND:A", and Debug_GetRoomName gives it back with the prefix.
    if (NetworkScript* host = CurrentHost()) host->debugRoomName = u"SND:" + ArgText(call, 0);
}

void ScriptDebugGetRoomName(asIScriptGeneric* call) {
    NetworkScript* host = CurrentHost();
    ReturnText(call, host ? host->debugRoomName : std::u16string());
}

// The room request and search of the debug functions (one at a time).
RoomRequest& DebugRequest() {
    static RoomRequest request;
    return request;
}
// The found list stays here after the search, because the index passed to Debug_JoinRoom counts
// into it. A new search makes old indexes meaningless.
RoomSearch& DebugSearch() {
    static RoomSearch search;
    return search;
}

// Waits for the debug request; true (and the request reset) once it is done
// with result 0.
bool FinishDebugRequest(asIScriptGeneric* call) {
    RoomRequest& request = DebugRequest();
    // Update returns false while the request is still running. The false given to the script
    // meanwhile belongs to a call that will be repeated.
    if (!request.Update()) {
        Repeat();
        call->SetReturnByte(0);
        return false;
    }
    // The code is read before Reset, which readies the shared request for the next create or join.
    const bool done = request.GetResultCode() == RoomRequest::kDone;
    request.Reset();
    call->SetReturnByte(done ? 1 : 0);
    return done;
}

void ScriptDebugCreateRoom(asIScriptGeneric* call) {
    if (FirstCall()) {
        Network& network = Network::Get();
        network.SetChatFlag(true);
        NetworkGameServices& game = Network::GetGameServices();
        RoomSettingsRecord* saved = game.GetSavedRoomSettings();
        if (!saved) {
            call->SetReturnByte(0);
            return;
        }
        const std::u16string& name = ArgText(call, 0);
        if (GameDataMgr* data = Data()) CopyText(data->Options().nickname, name, kPlayerNameLength);
        // Written into the saved settings themselves and not into a copy, so the name stays there
        // after this room. This must come before the setup copies the record below.
        CopyText(saved->name, name, RoomSettingsRecord::kNameLength);
        RoomSetup setup;
        // The first mission, at the difficulty one step above Easy.
        setup.mission = 0;
        setup.difficulty = 1;
        setup.settings = *saved;
        // A request that cannot be started returns false here without a repeat; otherwise the code
        // below begins to wait for it in this same call.
        if (!DebugRequest().Create(setup, true, true)) {
            call->SetReturnByte(0);
            return;
        }
    }
    FinishDebugRequest(call);
}

void ScriptDebugSearchRoomName(asIScriptGeneric* call) {
    Network& network = Network::Get();
    if (FirstCall()) {
        LobbyInfo::SearchInfo conditions;
        // The saved conditions are loaded first, so that the room name from the script replaces
        // the saved one and the rest stays as saved.
        if (const RoomSearchRecord* saved = Network::GetGameServices().GetSavedSearch()) conditions.LoadSaved(*saved);
        conditions.roomName = ArgText(call, 0);
        DebugSearch().Start(conditions);
    }
    // DebugSearch is updated once the facade's own query no longer holds it up. Its Update returns
    // true while it is still searching, the opposite sense to RoomRequest::Update. The script gets
    // the number of rooms at the end, 0 when none was found.
    if (!network.PollRoomQuery() || DebugSearch().Update()) {
        Repeat();
        ReturnInt(call, -1);
        return;
    }
    ReturnInt(call, static_cast<int32_t>(DebugSearch().GetFound().size()));
}

void ScriptDebugJoinRoom(asIScriptGeneric* call) {
    if (FirstCall()) {
        const int32_t index = ArgInt(call, 0);
        const auto& found = DebugSearch().GetFound();
        // With three rooms found, 0 to 2 are valid. Another index answers false before any request
        // is made, so there is nothing to wait for.
        if (index < 0 || static_cast<size_t>(index) >= found.size()) {
            call->SetReturnByte(0);
            return;
        }
        Network& network = Network::Get();
        network.SetChatFlag(true);
        DebugRequest().Join(found[static_cast<size_t>(index)], true, true, -1);
        network.EndRoomQuery();
    }
    FinishDebugRequest(call);
}

void ScriptDebugStateCall(asIScriptGeneric* call) {
    if (g_stateCallHook) g_stateCallHook(ArgInt(call, 0));
}

// A script declaration and the function behind it. The two must change together: the function
// reads its arguments by position and must set the declared return type, SetReturnByte for bool,
// SetReturnDWord for int and SetReturnObject for string.
struct Binding {
    const char* declaration;
    void (*function)(asIScriptGeneric*);
};

// In the order the script engine registers them.
constexpr Binding kBindings[] = {
    {"string GetText(const string &in)", &ScriptGetText},
    {"void Debug(const string &in)", &ScriptDebug},
    {"void Dialog_Message(const string &in, const string &in)", &ScriptDialogMessage},
    {"void Dialog_TimerMessage(const string &in, const string &in,float)", &ScriptDialogTimerMessage},
    {"int Dialog_YesNo(const string &in, const string &in, int flags)", &ScriptDialogYesNo},
    {"void SyncWindow_Create()", &ScriptSyncWindowCreate},
    {"void SyncWindow_Delete()", &ScriptSyncWindowDelete},
    {"int Watchdog_PeekState()", &ScriptWatchdogPeekState},
    {"string Watchdog_PeekNotify()", &ScriptWatchdogPeekNotify},
    {"int GetCurrentLocation()", &ScriptGetCurrentLocation},
    {"bool IsConnected()", &ScriptIsConnected},
    {"bool IsHost()", &ScriptIsHost},
    {"int Synchronize(int)", &ScriptSynchronize},
    {"void Session_Create()", &ScriptSessionLookUp},
    {"void Session_Destroy()", &ScriptSessionDestroy},
    {"bool Session_IsActive()", &ScriptSessionIsActive},
    {"void Session_Update()", &ScriptSessionLookUp},
    {"int UserSync_Begin(int)", &ScriptUserSyncBegin},
    {"int UserSync_Update(int)", &ScriptUserSyncUpdate},
    {"int UserSync_Finally(int)", &ScriptUserSyncFinally},
    {"int MissionSync_Begin(int)", &ScriptMissionSyncBegin},
    {"int MissionSync_Update(int)", &ScriptMissionSyncUpdate},
    {"int MissionSync_Finally(int)", &ScriptSyncFinally},
    {"int ResultSync_Begin(int)", &ScriptResultSyncBegin},
    {"int ResultSync_Update(int)", &ScriptResultSyncUpdate},
    {"int ResultSync_Finally(int)", &ScriptSyncFinally},
    {"void Mission_CreateGame()", &ScriptMissionCreateGame},
    {"void Mission_DestroyGame()", &ScriptMissionDestroyGame},
    {"void Request_UpdateRoomInfo()", &ScriptRequestUpdateRoomInfo},
    {"void Request_TitleReset()", &ScriptRequestTitleReset},
    {"void Request_MissionExit()", &ScriptRequestMissionExit},
    {"void Request_MissionRestart()", &ScriptRequestMissionRestart},
    {"void Request_ExitNetwork()", &ScriptRequestMissionExit},
    {"bool Debug_ProfileCheck()", &ScriptDebugProfileCheck},
    {"bool Debug_Initialize()", &ScriptDebugInitialize},
    {"void Debug_SetHost(bool is_host)", &ScriptDebugSetHost},
    {"bool Debug_GetHost()", &ScriptDebugGetHost},
    {"void Debug_SetRoomName(const string &in)", &ScriptDebugSetRoomName},
    {"string Debug_GetRoomName()", &ScriptDebugGetRoomName},
    {"bool Debug_CreateRoom(const string &in)", &ScriptDebugCreateRoom},
    {"int Debug_SearchRoomName(const string &in)", &ScriptDebugSearchRoomName},
    {"bool Debug_JoinRoom(int)", &ScriptDebugJoinRoom},
    {"void Debug_StateCall(int state)", &ScriptDebugStateCall},
};
// Stops the build when an entry is added or lost without this number being changed too.
static_assert(std::size(kBindings) == 43);

}  // namespace

// The engine must exist before functions are registered, and the functions before a module is
// built, because the compiler resolves the script's calls against them.
NetworkScript::NetworkScript() {
    m_engine.Initialize();
    RegisterFunctions();
}

NetworkScript::~NetworkScript() { Shutdown(); }

// All bindings use the generic calling convention, so arguments and results pass through
// asIScriptGeneric. Registering them as repeatable is what lets Repeat work inside them.
void NetworkScript::RegisterFunctions() {
    for (const Binding& binding : kBindings)
        m_engine.RegisterRepeatableFunction(binding.declaration, asFUNCTION(binding.function), asCALL_GENERIC);
}

// The old script goes before the new file is read, so a failed read does not bring it back. The
// path also serves as the section name of the build.
bool NetworkScript::Load(const char16_t* path) {
    AbortAll();
    if (m_module) m_module->Discard();
    std::vector<char> text;
    if (!ReadScriptFile(path, &text)) return false;
    return Build(tpk::text::Utf16ToUtf8(path).c_str(), text.data(), text.size());
}

// Can be called directly with a text in memory, so it ends the tasks itself; their contexts run
// code of the module that is discarded next.
bool NetworkScript::Build(const char* section, const char* text, size_t length) {
    AbortAll();
    if (m_module) m_module->Discard();
    m_module = std::make_unique<ScriptModule>(m_engine);
    return m_module->Build(section, text, length);
}

// Takes things down from the inside out: the contexts are aborted and their handles released, then
// the module goes, and last the engine that they all belong to.
void NetworkScript::Shutdown() {
    AbortAll();
    if (m_module) m_module->Discard();
    m_tasks.clear();
    m_running.clear();
    m_module.reset();
    m_engine.Shutdown();
}

ScriptContextRef NetworkScript::PrepareFunction(const char* declaration) {
    asIScriptContext* context = m_module ? m_module->PrepareFunction(declaration) : nullptr;
    if (!context) return {};
    // No Task is made for this context, so it gets the host pointer alone and Finish does not
    // write its flag.
    ScriptContextExtension::SetNamedPointer(context, kHostData, this);
    ScriptContextRef handle(new ScriptContextHandle(context));
    // The new handle holds the context from here on, so the reference that came with
    // PrepareFunction is given back.
    context->Release();
    return handle;
}

// Launches the class's main function and records it twice: RunModuleMain gets m_running, and
// m_tasks takes the Task with its dialog, window and start time. Both entries share the context
// handle and must be removed together.
ScriptContextRef NetworkScript::Start(const char* className) {
    if (!m_module) {
        tpk::DebugPrint("data type not found.[%s]\n", className);
        return {};
    }
    ScriptContextRef context = m_module->RunModuleMain(m_running, className);
    if (!context) return {};
    Task& task = m_tasks.emplace_back();
    task.className = className;
    task.context = context;
    task.host = this;
    task.start = Now();
    // Stays until Finish stores the script's return value or kFailed.
    context->flag = kRunning;
    ScriptContextExtension::SetNamedPointer(context->GetContext(), kTaskData, &task);
    ScriptContextExtension::SetNamedPointer(context->GetContext(), kHostData, this);
    return context;
}

// A null name is looked up as an empty one. The caller must keep the returned handle, because
// letting go of the last one aborts a task that still runs; StartSync works the same way.
NetworkScriptTaskPtr NetworkScript::StartTask(const char16_t* className) {
    const std::string name = tpk::text::Utf16ToUtf8(className ? className : u"");
    ScriptContextRef context = Start(name.c_str());
    if (!context) return {};
    return std::make_shared<TaskRun>(std::move(context));
}

std::shared_ptr<FlowSyncOperation> NetworkScript::StartSync(const char16_t* moduleType) {
    const std::string name = tpk::text::Utf16ToUtf8(moduleType ? moduleType : u"");
    ScriptContextRef context = Start(name.c_str());
    if (!context) return {};
    return std::make_shared<TaskRun>(std::move(context));
}

// The contexts are aborted before Finish looks at them, so a task cut short ends as kFailed, and a
// TaskRun still held outside can read that. The lists are emptied after that.
void NetworkScript::AbortAll() {
    m_engine.GetContextManager().AbortAll();
    for (Task& task : m_tasks) Finish(task);
    m_tasks.clear();
    m_running.clear();
}

// A context has a return value to take just when it finished normally; an abort or an exception
// gives kFailed. The task's dialog and sync window are closed here as well, so none stays on
// screen with nobody waiting for it.
void NetworkScript::Finish(Task& task) {
    if (!task.context) return;
    asIScriptContext* context = task.context->GetContext();
    const int state = context ? context->GetState() : asEXECUTION_ABORTED;
    task.context->flag =
        state == asEXECUTION_FINISHED ? static_cast<int32_t>(context->GetReturnDWord()) : kFailed;
    if (const auto dialog = task.dialog.Lock()) dialog->RequestClose();
    CloseSyncWindow(task);
}

void NetworkScript::Update() {
    // A bound function can lead back here while the scripts are being resumed. The nested call
    // returns at once, so it cannot erase tasks under the loop of the outer one.
    if (m_busy) return;
    m_busy = true;
    // The pointers are set again before each resume, so every context finds its Task where m_tasks
    // holds it now.
    for (Task& task : m_tasks)
        ScriptContextExtension::SetNamedPointer(task.context->GetContext(), kTaskData, &task);
    m_engine.GetContextManager().ResumeAll();
    for (auto it = m_tasks.begin(); it != m_tasks.end();) {
        asIScriptContext* context = it->context->GetContext();
        const int state = context->GetState();
        if (state == asEXECUTION_SUSPENDED || state == asEXECUTION_ACTIVE || state == asEXECUTION_PREPARED) {
            ++it;
            continue;
        }
        Finish(*it);
        // The handle's address is taken while the Task still holds it. The matching record in
        // m_running goes first, since erasing the Task may release the handle that the comparison
        // is made with.
        const ScriptContextHandle* handle = it->context.Get();
        m_running.remove_if([handle](const RunningModuleRecord& r) { return r.context.Get() == handle; });
        it = m_tasks.erase(it);
    }
    m_busy = false;
}

// Works inside a bound function, where the script's context is the active one.
NetworkScript::Task* NetworkScript::ActiveTask() {
    return static_cast<Task*>(ScriptContextExtension::GetNamedPointer(asGetActiveContext(), kTaskData));
}

void NetworkScript::SetCounter(Counter counter, uint64_t ticksPerSecond) {
    g_counter = counter;
    g_ticksPerSecond = ticksPerSecond;
}

uint64_t NetworkScript::Now() { return g_counter ? g_counter() : pal::os::QueryPerformanceCounter(); }

// The rate belongs to the installed counter, so it is ignored without one. The last fallback of 1
// keeps the division in StepDialog from dividing by zero.
uint64_t NetworkScript::TicksPerSecond() {
    if (g_counter && g_ticksPerSecond) return g_ticksPerSecond;
    const uint64_t frequency = pal::os::QueryPerformanceFrequency();
    return frequency ? frequency : 1;
}

std::unique_ptr<NetworkScriptHost> MakeNetworkScriptHost() { return std::make_unique<NetworkScript>(); }

void SetStateCallHook(StateCallHook hook) { g_stateCallHook = hook; }

// ---- NetworkTaskWatch ----

NetworkTaskWatch::~NetworkTaskWatch() { m_task.reset(); }

// The watch is set to done with result 0 first, so a start that fails reads as finished, and the
// callback is not called for it. Resetting the old handle lets go of a task still running before
// the new one starts.
void NetworkTaskWatch::Start(const char16_t* className) {
    m_done = 1;
    m_result = 0;
    m_task.reset();
    Network* network = Network::GetInstance();
    if (!network) return;
    m_task = network->GetScriptHost().StartTask(className);
    if (m_task) m_done = 0;
}

// Must be called again and again, since nothing reports the end of a task by itself. The exit
// value is reduced to 0 or 1: 5 becomes 1. A task that is not a TaskRun is not followed.
void NetworkTaskWatch::Poll() {
    auto* run = dynamic_cast<TaskRun*>(m_task.get());
    if (!run || run->IsRunning()) return;
    const int32_t value = run->ExitValue();
    Complete(value != 0 ? 1 : 0);
}

// The fields are stored and the task released before the callback, so the callback may call Start
// on this watch again without its new state being overwritten.
void NetworkTaskWatch::Complete(int32_t result) {
    m_result = result;
    m_done = 1;
    m_task.reset();
    if (m_callback) m_callback(result, m_user);
}

}  // namespace net
