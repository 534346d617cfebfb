// The 98 functions the game-flow script is given, in registration order, and
// the bodies built so far. A function whose subsystem is not built yet is
// answered by a stand-in that traces its declaration once per host and
// returns 0, false, an empty string or, for a screen handle, -1.
#include <cstring>

#include "base/text/DebugPrint.h"
#include "flow/host/MainScript.h"
#include "flow/host/MainScriptBindings.h"
#include "script/host/ScriptContext.h"
#include "script/host/ScriptString.h"

using namespace AngelScript;

namespace {

using GenericBody = void (*)(asIScriptGeneric*);

// Each text is parsed as an AngelScript declaration, and the name in it is also the key by which
// RegisterFunctions finds a body, so renaming a function here means renaming it in its binding
// table too. A row's position is its bit in the host's traced set. The array must be filled
// completely: a missing row would be a null declaration, which NameIs cannot search.
const MainScriptFunction kFunctions[MainScript::kFunctionCount] = {
    {"string GetStartupRoutine()", false},
    {"int SystemReset()", false},
    {"void Reset(int flags)", false},
    {"bool IsInvite()", false},
    {"void WaitJob()", false},
    {"void Wait(int t)", false},
    {"void PlayBgm(const string &in)", false},
    {"void StopBgm()", false},
    {"void StopBgmFadeout(int tm)", false},
    {"void StopVoice()", false},
    {"const string GetMainMenuBgm()", false},
    {"int  TitleLoadSaveData()", false},
    {"int\t ModeSelectLoadSaveData()", false},
    {"bool IsCompleteSaveLoad()", false},
    {"int Save( bool is_focus, const string &in)", false},
    {"void WaitSaveLoad()", false},
    {"void ResolveResult()", false},
    {"void ApplyResult()", false},
    {"void ClearResult()", false},
    {"int CreateLoadingSmallIcon()", true},
    {"void AchievementAddCount(const string &in)", false},
    {"void SoldierTypeSortieAddCount()", false},
    {"int PlayLogoAnimation(const string &in, bool is_skip)", false},
    {"int PlayLogoMovie(const string &in, bool is_skip)", false},
    {"void SetDisplayedLogo(bool flag)", false},
    {"bool IsDisplayLogo()", false},
    {"void LoadResource(const string &in, int system_group, int user_group)", false},
    {"void LoadMissionImageResource( int user_group)", false},
    {"int FreeResourceUserGroup(int user_group)", false},
    {"int FreeResourceGroup(int system_group)", false},
    {"int IsCompleteResource()", false},
    {"void WaitCompleteResource()", false},
    {"void CreateBg(const string &in)", false},
    {"void DeleteBg()", false},
    {"int CreateUi(const string &in)", true},
    {"int Create3DModelUi(const string &in)", true},
    {"int CreateSlotSelectUi(int mode)", true},
    {"int CreateChatRestrictUI(int type)", true},
    {"int CreateErrorDialog(const string &in,int error_code)", true},
    {"int GetUiExitCode()", false},
    {"int GetGameMode()", false},
    {"int GetContentID()", false},
    {"void SetMode(int no)", false},
    {"void CloseUi(int handle)", false},
    {"void DeleteAllMenuUi()", false},
    {"void WaitUiClose(int handle)", false},
    {"void WaitAllUiClose()", false},
    {"void CreateFadeUi( const string &in )", false},
    {"void DeleteFadeUi()", false},
    {"void FadeUiControl( int fade_control, float fade_sec )", false},
    {"void WaitFadeUiComplete()", false},
    {"int CreateWaitUi( const string &in )", true},
    {"bool IsDownloadComplete()", false},
    {"void Chat_Create()", false},
    {"void Chat_Destroy()", false},
    {"void Notify_Create()", false},
    {"void Notify_Destroy()", false},
    {"void Dialog_Message(const string &in, const string &in)", false},
    {"int Dialog_YesNo(const string &in, const string &in, int flags)", false},
    {"void Dialog_TextureMessage(const string &in, const string &in)", false},
    {"void Dialog_ControllerMessage()", false},
    {"bool GetUIMessage(int,int &out,int &out)", false},
    {"void PostUIMessage(int,int)", false},
    {"int Before()", false},
    {"int Mission()", false},
    {"int Ending(bool is_skip)", false},
    {"int EndCredit(bool is_skip)", false},
    {"int OnlineEnding(bool is_skip)", false},
    {"void SetUsedWeapon()", false},
    {"void UpdateAchievementCounter( bool is_unlock )", false},
    {"int GetModeTypeContentsCount( int )", false},
    {"int\tGetModeNo(int ,int )", false},
    {"void ResetControllerAssign()", false},
    {"int PlayerCount()", false},
    {"int GetInvitationMode()", false},
    {"void ClearInvitation()", false},
    {"void CheckUnlockArmorWeaponLimit()", false},
    {"int Network_PreCheck(int &out)", false},
    {"int Network_Begin()", false},
    {"int Network_NameCheck()", false},
    {"void Network_End()", false},
    {"bool Network_IsRoomConnected()", false},
    {"void Network_SetLocation(int)", false},
    {"void Network_Search_First()", false},
    {"void Network_Search_Wait()", false},
    {"bool Network_IsCommunications()", false},
    {"int Network_GetChatRestrictType()", false},
    {"bool Network_Wait_MissionSync()", false},
    {"bool Network_Wait_ResultSync()", false},
    {"void Network_Session_Reset()", false},
    {"void Network_Session_End()", false},
    {"bool Network_IsRoomJoined()", false},
    {"int Versus()", false},
    {"void Test_Network_LeaveRoom()", false},
    {"void SearchUpdateAddon()", false},
    {"void WaitSearchUpdateAddon()", false},
    {"void UnlockDownloadContents()", false},
    {"int GetRegionID()", false},
};

// One body serves all the rows without a built function. The auxiliary pointer given at
// registration tells it which row was called, and the return type AngelScript reports decides the
// form of the answer.
void StandIn(asIScriptGeneric* call) {
    const auto* function = static_cast<const MainScriptFunction*>(call->GetAuxiliary());
    // The subtraction is valid because the auxiliary pointer points into kFunctions. For IsInvite,
    // the fourth row, it gives 3.
    const size_t index = static_cast<size_t>(function - kFunctions);
    MainScript* host = MainScript::FromActiveContext();
    // Without a host there is nowhere to remember the row, so the trace is then written on each
    // call.
    if (!host || host->MarkStandInTraced(index)) {
        tpk::DebugPrint("MainScript : %s is not built yet\n", function->declaration);
    }
    asIScriptFunction* self = call->GetFunction();
    // Integer out parameters are zeroed so that the script does not read an unset value. For a
    // declaration like GetUIMessage(int, int &out, int &out), parameter 0 is skipped as input and
    // parameters 1 and 2 are set to 0.
    for (asUINT i = 0; i < self->GetParamCount(); ++i) {
        int typeId = 0;
        asDWORD flags = 0;
        self->GetParam(i, &typeId, &flags);
        if ((flags & asTM_OUTREF) && typeId == asTYPEID_INT32) *static_cast<int32_t*>(call->GetArgAddress(i)) = 0;
    }
    const int returnType = self->GetReturnTypeId();
    if (returnType == asTYPEID_VOID) return;
    if (returnType == asTYPEID_BOOL) {
        call->SetReturnByte(0);
    } else if (returnType == asTYPEID_INT32) {
        // As a signed int, 0xFFFFFFFF is -1, the value RegisterUi never hands out as a live
        // handle. FindUi therefore answers null if the script passes it on.
        call->SetReturnDWord(function->returnsHandle ? 0xFFFFFFFFu : 0u);
    } else {
        // Void, bool and int are dealt with above, and the table's other return type is string, so
        // this branch covers both string rows.
        ScriptString empty;
        call->SetReturnObject(&empty);
    }
}

// Matches when name ends exactly at the first parenthesis and begins at the start of the text or
// after a space or tab. The character before it matters: "Reset" also ends "int SystemReset()",
// but there it follows an 'm', so the match is refused. A space between name and parenthesis would
// prevent a match.
bool NameIs(const char* declaration, const char* name) {
    const char* open = std::strchr(declaration, '(');
    const size_t length = std::strlen(name);
    // A name longer than the text before the parenthesis is refused here; otherwise the pointer
    // below would land before the start of the declaration.
    if (!open || static_cast<size_t>(open - declaration) < length) return false;
    const char* start = open - length;
    return std::strncmp(start, name, length) == 0 && (start == declaration || start[-1] == ' ' || start[-1] == '\t');
}

}  // namespace

// A bare pointer carries no length, so callers take the number of rows from
// MainScript::kFunctionCount.
const MainScriptFunction* GetMainScriptFunctions() { return kFunctions; }

// Runs from the constructor, ahead of any Load, because the compiler must already know these
// functions when it meets calls to them.
void MainScript::RegisterFunctions() {
    for (const MainScriptFunction& function : kFunctions) {
        GenericBody body = &StandIn;
        for (const std::span<const MainScriptBody> group : {GetFlowBindings(), GetMissionBindings(), GetScreenBindings(), GetOnlineBindings()}) {
            for (const MainScriptBody& built : group) {
                // The search goes on after a match, so if two groups listed the same name, the
                // later group would win.
                if (NameIs(function.declaration, built.name)) body = built.function;
            }
        }
        // Every function may come to wait, so every one takes the repeat
        // protocol; a failed registration is traced by the engine.
        m_engine.RegisterRepeatableFunction(function.declaration, asFUNCTION(body), asCALL_GENERIC,
                                            const_cast<MainScriptFunction*>(&function));
    }
}
