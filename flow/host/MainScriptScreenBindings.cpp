// The game-flow script's screens: backgrounds and logos, menus by factory
// name, the fade screen, the modal message dialogs (their answer lands in
// the host's dialog result), messages to and from screens, and the load and
// save screens with their ok flag. Screens come from the UI system through
// the screen service; the script names them by the host's handles. Until the
// UI's load and save screens exist, the host's own stand-in runs their jobs.
#include <string>

#include "base/text/DebugPrint.h"
#include "flow/host/FlowSaveLoadScreen.h"
#include "flow/host/MainScript.h"
#include "flow/host/MainScriptBindings.h"
#include "framework/app/Framework.h"
#include "framework/input/InputSettings.h"
#include "script/host/ScriptContext.h"
#include "script/host/ScriptString.h"
#include "script/mission/MissionNatives.h"

using namespace AngelScript;

namespace {

using xgs::ui::GetScreenService;
using ScreenRef = tpk::ut::SmartPtr<ScriptUiObject>;

constexpr int32_t kTitleLoadMask = 7741;
constexpr int32_t kModeSelectLoadMask = 192;
constexpr int32_t kSaveMask = 451;
// The current slot's options and achievement counters.
constexpr int32_t kContinueSlotMask = 0x102;
constexpr const char16_t* kTextureDialogImage = u"app:/Menu/NowSavingImage.dds";
// UI object ids of the screens the broadcasts address.
constexpr int32_t kDialogId = 2;
constexpr int32_t kBackgroundId = 4;
constexpr int32_t kMenuId = 3;
// Broadcast message types: close at once, and "does a screen of this id exist".
constexpr int32_t kMessageCloseNow = 1;
// Used by WaitAllUiClose, which reads the broadcast's return value as the answer.
constexpr int32_t kMessageQuery = 2;
// Message dialog style bits: two buttons, cursor on the second, cancellable.
constexpr uint32_t kStyleTwoButtons = 0x1;
constexpr uint32_t kStyleSecondButton = 0x2;
constexpr uint32_t kStyleCancel = 0x4;

// Returns a reference into the script's own string object, so it must not be kept beyond the
// native call. The argument at this index has to be a string.
const std::u16string& ScreenArgText(asIScriptGeneric* call, asUINT index) {
    return static_cast<const ScriptString*>(call->GetArgAddress(index))->Text();
}

int32_t ScreenArgInt(asIScriptGeneric* call, asUINT index) { return static_cast<int32_t>(call->GetArgDWord(index)); }

void ReturnInt(asIScriptGeneric* call, int32_t value) { call->SetReturnDWord(static_cast<asDWORD>(value)); }

// True from the second entry of a native on. The dialogs use it to open their screen once and only
// poll afterwards.
bool Repeating() { return ScriptContextExtension::GetRepeatCount(asGetActiveContext()) != 0; }
void Repeat() { ScriptContextExtension::RequestRepeat(asGetActiveContext()); }

// The handle of a new screen; -1 when none was made.
int32_t Enter(const ScreenRef& screen) {
    // A screen without a host gets -1 as well, since the host keeps the handles by which the
    // script finds its screens.
    MainScript* host = MainScript::FromActiveContext();
    return screen && host ? host->RegisterUi(screen) : -1;
}

void CloseHandle(int32_t handle) {
    MainScript* host = MainScript::FromActiveContext();
    ScriptUiObject* screen = host ? host->FindUi(handle) : nullptr;
    // A handle whose screen has already gone, or -1 from a failed creation, is ignored, so closing
    // twice does no harm.
    if (!screen) return;
    // The screen is told about the close before it is asked to carry it out.
    screen->OnCloseRequest();
    screen->RequestClose();
}

int32_t OpenBackground(const std::u16string& scene, bool skippable, bool closeAtEnd) {
    xgs::ui::BackgroundRecord record;
    record.sceneFile = scene;
    record.skippable = skippable;
    record.closeAtEnd = closeAtEnd;
    return Enter(GetScreenService().CreateBackground(u"UiBG_Main", record));
}

// The host remembers one background. Its handle is reset to -1 after the close, so a second call
// does nothing.
void DeleteBg(asIScriptGeneric*) {
    MainScript* host = MainScript::FromActiveContext();
    if (!host || host->backgroundHandle == -1) return;
    CloseHandle(host->backgroundHandle);
    host->backgroundHandle = -1;
}

void CreateBg(asIScriptGeneric* call) {
    // The old background is closed first, because its handle is overwritten below and could no
    // longer be closed through the host.
    DeleteBg(call);
    const int32_t handle = OpenBackground(ScreenArgText(call, 0), false, false);
    // A failed creation stores -1, which DeleteBg takes as no background.
    if (MainScript* host = MainScript::FromActiveContext()) host->backgroundHandle = handle;
}

void PlayLogoAnimation(asIScriptGeneric* call) {
    // Unlike the main background, a logo closes itself at its end. The handle goes back to the
    // script, which can wait on it with WaitUiClose.
    ReturnInt(call, OpenBackground(ScreenArgText(call, 0), call->GetArgByte(1) != 0, true));
}

void PlayLogoMovie(asIScriptGeneric* call) {
    ReturnInt(call, Enter(GetScreenService().CreateLogoMovie(ScreenArgText(call, 0).c_str())));
}

int32_t CreateByName(const std::u16string& factory) { return Enter(GetScreenService().Create(factory.c_str())); }

void CreateUi(asIScriptGeneric* call) { ReturnInt(call, CreateByName(ScreenArgText(call, 0))); }

// The model root gets no handle: the UI system holds it, and it holds the
// screen as its child.
void Create3DModelUi(asIScriptGeneric* call) {
    ScreenRef root = GetScreenService().Create(u"ui_modelroot");
    ScreenRef screen = GetScreenService().Create(ScreenArgText(call, 0).c_str());
    // If the root could not be made, the screen is still registered and returned, just without a
    // parent.
    if (root && screen) root->AddChild(tpk::ut::WeakPtr<ScriptUiObject>(screen));
    ReturnInt(call, Enter(screen));
}

void CreateChatRestrictUI(asIScriptGeneric* call) {
    ReturnInt(call, Enter(GetScreenService().CreateChatRestriction(ScreenArgInt(call, 0))));
}

// Common defaults for the dialogs: one button, no style bits and the dialog's object id, which the
// close and query broadcasts rely on. The result slot stays empty, so a caller that wants an
// answer has to set it.
xgs::ui::MessageDialogRecord DialogRecord(const std::u16string& titleKey, const std::u16string& messageKey) {
    xgs::ui::MessageDialogRecord record;
    record.uiObjectId = kDialogId;
    record.titleKey = titleKey;
    record.messageKey = messageKey;
    record.maxTextWidth = 800;
    record.player = -1;
    record.buttons = 1;
    record.style = 0;
    return record;
}

void CreateErrorDialog(asIScriptGeneric* call) {
    const xgs::ui::MessageDialogRecord record = DialogRecord(u"", ScreenArgText(call, 0));
    // Not modal: it returns the handle at once and sets no result slot, so the script waits on the
    // handle instead of polling for a decision.
    ReturnInt(call, Enter(GetScreenService().CreateErrorDialog(record, ScreenArgInt(call, 1))));
}

// The exit code is one value shared by all screens, not kept per handle, so it should be read
// before another screen can change it.
void GetUiExitCode(asIScriptGeneric* call) { ReturnInt(call, GetMissionGlobals().uiExitCode); }

void CloseUi(asIScriptGeneric* call) { CloseHandle(ScreenArgInt(call, 0)); }

void DeleteAllMenuUi(asIScriptGeneric*) {
    // Addresses screens by object id, so it also reaches those whose handles the script did not
    // keep. The fade screen is not among these ids.
    for (int32_t id : {kDialogId, kBackgroundId, kMenuId}) GetScreenService().SendMessage(kMessageCloseNow, id);
}

void WaitUiClose(asIScriptGeneric* call) {
    MainScript* host = MainScript::FromActiveContext();
    // The wait ends when the handle no longer finds a screen. An unknown handle therefore returns
    // at once.
    if (host && host->FindUi(ScreenArgInt(call, 0))) Repeat();
}

void WaitAllUiClose(asIScriptGeneric*) {
    // Asks for the dialog id alone; open menus and backgrounds do not hold up this wait.
    if (GetScreenService().SendMessage(kMessageQuery, kDialogId)) Repeat();
}

void DeleteFadeUi(asIScriptGeneric*) {
    MainScript* host = MainScript::FromActiveContext();
    if (!host || host->fadeHandle == -1) return;
    CloseHandle(host->fadeHandle);
    host->fadeHandle = -1;
}

void CreateFadeUi(asIScriptGeneric* call) {
    // Same order as for the background: close the old fade while its handle is still known, then
    // store the new one.
    DeleteFadeUi(call);
    const int32_t handle = CreateByName(ScreenArgText(call, 0));
    if (MainScript* host = MainScript::FromActiveContext()) host->fadeHandle = handle;
}

// Null when no fade was made or its screen has gone; both callers treat that as nothing to do.
ScriptUiObject* FadeScreen() {
    MainScript* host = MainScript::FromActiveContext();
    return host && host->fadeHandle != -1 ? host->FindUi(host->fadeHandle) : nullptr;
}

void FadeUiControl(asIScriptGeneric* call) {
    // The fade starts from a frame that counts no time, however long the
    // work before it took.
    if (xgs::Framework* framework = xgs::Framework::GetInstance()) framework->ResetTicks();
    if (ScriptUiObject* fade = FadeScreen()) fade->StartFade(ScreenArgInt(call, 0), call->GetArgFloat(1));
}

void WaitFadeUiComplete(asIScriptGeneric*) {
    ScriptUiObject* fade = FadeScreen();
    // A missing fade screen ends the wait, so the script does not hang on a fade that can no
    // longer finish.
    if (fade && !fade->IsFadeDone()) Repeat();
}

void CreateWaitUi(asIScriptGeneric* call) {
    ReturnInt(call, Enter(GetScreenService().CreateProcessWait(ScreenArgText(call, 0).c_str())));
}

void Chat_Destroy(asIScriptGeneric*) {
    MainScript* host = MainScript::FromActiveContext();
    // The host keeps a weak reference. Locking it holds the screen alive through both calls below,
    // and a chat that has already gone gives null.
    ScreenRef chat = host ? host->chatScreen.Lock() : ScreenRef();
    if (!chat) return;
    chat->OnCloseRequest();
    chat->RequestClose();
}

void Chat_Create(asIScriptGeneric* call) {
    Chat_Destroy(call);
    MainScript* host = MainScript::FromActiveContext();
    ScreenRef chat = GetScreenService().Create(u"ui_chat_watchdog");
    // The script gets no handle for the chat; Chat_Destroy finds it through this reference.
    if (host) host->chatScreen = tpk::ut::WeakPtr<ScriptUiObject>(chat);
}

// Bound to the two notify names, so scripts that call them run on without any effect.
void Nothing(asIScriptGeneric*) {}

// The modal dialogs: opened on the first call with the host's dialog result
// as their slot, then polled until decided. False while waiting.
template <typename Open>
bool RunDialog(Open open) {
    MainScript* host = MainScript::FromActiveContext();
    // Without a host there is no result to wait for, so this counts as decided and the dialog is
    // not opened. Callers that read the result must test the host again.
    if (!host) return true;
    if (!Repeating()) {
        // Replaced for each dialog, so the decision of an earlier one cannot end this wait. It has
        // to exist before the dialog is opened, as the record takes a share of it.
        host->dialogResult = std::make_shared<xgs::ui::DialogResult>();
        open(host->dialogResult);
    }
    if (host->dialogResult->decided) return true;
    Repeat();
    return false;
}

using ResultSlot = std::shared_ptr<xgs::ui::DialogResult>;

void OpenMessage(const std::u16string& titleKey, const std::u16string& messageKey) {
    // Capturing by reference is fine here, because the opener runs inside RunDialog and is not
    // kept.
    RunDialog([&](const ResultSlot& result) {
        xgs::ui::MessageDialogRecord record = DialogRecord(titleKey, messageKey);
        record.result = result;
        GetScreenService().CreateMessageDialog(record);
    });
}

void Dialog_Message(asIScriptGeneric* call) { OpenMessage(ScreenArgText(call, 0), ScreenArgText(call, 1)); }

void Dialog_YesNo(asIScriptGeneric* call) {
    const int32_t flags = ScreenArgInt(call, 2);
    // The opener reads the script's arguments on the first call only; the repeats just look at the
    // decision.
    const bool decided = RunDialog([&](const ResultSlot& result) {
        xgs::ui::MessageDialogRecord record = DialogRecord(ScreenArgText(call, 0), ScreenArgText(call, 1));
        record.buttons = 2;
        // The script's flag bits are mapped to the dialog's own: flags 0 gives style 1, flags 1
        // gives 3, flags 2 gives 5 and flags 3 gives 7.
        record.style = kStyleTwoButtons | ((flags & 0x1) ? kStyleSecondButton : 0u) | ((flags & 0x2) ? kStyleCancel : 0u);
        record.result = result;
        GetScreenService().CreateMessageDialog(record);
    });
    MainScript* host = MainScript::FromActiveContext();
    // Returns 0 while waiting; the real code is set by the call that finds the dialog decided.
    ReturnInt(call, decided && host ? host->dialogResult->code : 0);
}

void Dialog_TextureMessage(asIScriptGeneric* call) {
    RunDialog([&](const ResultSlot& result) {
        xgs::ui::MessageDialogRecord record = DialogRecord(ScreenArgText(call, 0), ScreenArgText(call, 1));
        record.result = result;
        GetScreenService().CreateTextureDialog(record, kTextureDialogImage);
    });
}

void Dialog_ControllerMessage(asIScriptGeneric*) {
    // The input scheme picks the text when the dialog opens. A change of scheme while it is open
    // does not alter the message shown.
    OpenMessage(u"", xgs::controller::UsePadScheme ? u"Sys_UseGamepad" : u"Sys_UseKeyboard");
}

void GetUIMessage(asIScriptGeneric* call) {
    // Both output arguments are set to -1 before anything can return, so the script does not read
    // stale values when no message was taken.
    auto* first = static_cast<int32_t*>(call->GetArgAddress(1));
    auto* second = static_cast<int32_t*>(call->GetArgAddress(2));
    *first = -1;
    *second = -1;
    MainScript* host = MainScript::FromActiveContext();
    ScriptUiObject* screen = host ? host->FindUi(ScreenArgInt(call, 0)) : nullptr;
    if (!screen) {
        call->SetReturnByte(0);
        return;
    }
    int32_t a = -1;
    int32_t b = -1;
    // False tells the script that this screen is gone or hands out no messages, which lets a
    // message loop end. An empty queue repeats the call until something arrives.
    switch (screen->PopMessage(a, b)) {
        case ScriptUiObject::Pop::kNotAPump:
            call->SetReturnByte(0);
            return;
        case ScriptUiObject::Pop::kEmpty:
            Repeat();
            break;
        case ScriptUiObject::Pop::kTaken:
            *first = a;
            *second = b;
            break;
        // A message of another kind has been met: the call returns true but leaves both outputs at
        // -1, so the script has to check them.
        case ScriptUiObject::Pop::kOtherKind:
            break;
    }
    call->SetReturnByte(1);
}

void PostUIMessage(asIScriptGeneric* call) {
    GetScreenService().PostScriptMessage(ScreenArgInt(call, 0), ScreenArgInt(call, 1));
}

// ---- Load and save screens ----

// One load or save screen at a time: false (after asking for a repeat)
// while the previous one is alive.
bool SaveLoadFree(MainScript& host) {
    // The reference is weak, so this becomes free by itself once the previous screen has been
    // destroyed.
    if (!host.saveLoadScreen.Lock()) return true;
    Repeat();
    return false;
}

int32_t KeepSaveLoadScreen(MainScript& host, const ScreenRef& screen) {
    // Held weakly on purpose: WaitSaveLoad and SaveLoadFree take a dead reference as the sign that
    // the job is over, and a strong one would make them wait forever.
    host.saveLoadScreen = tpk::ut::WeakPtr<ScriptUiObject>(screen);
    return Enter(screen);
}

int32_t OpenLoad(MainScript& host, const xgs::ui::LoadScreenRecord& record) {
    ScreenRef screen = GetScreenService().CreateLoadScreen(record);
    if (!screen) {
        auto standIn = tpk::ut::MakeShared<FlowSaveLoadScreen>(false, record.fileMask, record.slot, nullptr,
                                                               record.buffers, record.ok);
        host.HoldStandIn(standIn);
        screen = standIn;
    }
    return KeepSaveLoadScreen(host, screen);
}

void TitleLoadSaveData(asIScriptGeneric* call) {
    MainScript* host = MainScript::FromActiveContext();
    // While an earlier screen is alive a repeat has been requested, so this -1 is a placeholder.
    // Without a host it is the final answer.
    if (!host || !SaveLoadFree(*host)) return ReturnInt(call, -1);
    // Created once and reused by later title loads. CreateSlotSelectUi passes the same buffers to
    // the slot list, so the title load has to run first for the list to have them.
    if (!host->slotBuffers) host->slotBuffers = std::make_shared<xgs::ui::SaveSlotBufferSet>();
    // A new flag per job, shared by the host and the record. A screen left from an earlier job
    // would write to its own old flag, not to this one.
    host->saveLoadOk = std::make_shared<xgs::ui::SaveLoadOkFlag>();
    xgs::ui::LoadScreenRecord record;
    record.mode = 0;
    record.fileMask = kTitleLoadMask;
    record.buffers = host->slotBuffers;
    record.ok = host->saveLoadOk;
    ReturnInt(call, OpenLoad(*host, record));
}

void ModeSelectLoadSaveData(asIScriptGeneric* call) {
    MainScript* host = MainScript::FromActiveContext();
    if (!host || !SaveLoadFree(*host)) return ReturnInt(call, -1);
    host->saveLoadOk = std::make_shared<xgs::ui::SaveLoadOkFlag>();
    xgs::ui::LoadScreenRecord record;
    // Mode 1 passes no slot buffers, unlike the title load with mode 0.
    record.mode = 1;
    record.fileMask = kModeSelectLoadMask;
    record.ok = host->saveLoadOk;
    ReturnInt(call, OpenLoad(*host, record));
}

void Save(asIScriptGeneric* call) {
    MainScript* host = MainScript::FromActiveContext();
    if (!host || !SaveLoadFree(*host)) return ReturnInt(call, -1);
    // Replaced only after the previous screen has gone, so IsCompleteSaveLoad speaks of this save
    // from here on.
    host->saveLoadOk = std::make_shared<xgs::ui::SaveLoadOkFlag>();
    xgs::ui::SaveScreenRecord record;
    record.isFocus = call->GetArgByte(0) != 0 ? 1 : 0;
    record.fileMask = kSaveMask;
    record.ok = host->saveLoadOk;
    record.title = ScreenArgText(call, 1);
    ScreenRef screen = GetScreenService().CreateSaveScreen(record);
    if (!screen) {
        auto standIn = tpk::ut::MakeShared<FlowSaveLoadScreen>(true, record.fileMask, record.slot, record.data,
                                                               nullptr, record.ok);
        host->HoldStandIn(standIn);
        screen = standIn;
    }
    ReturnInt(call, KeepSaveLoadScreen(*host, screen));
}

void WaitSaveLoad(asIScriptGeneric*) {
    MainScript* host = MainScript::FromActiveContext();
    // Call this before IsCompleteSaveLoad: the ok flag is meaningful once the screen has finished
    // its job and gone.
    if (host && host->saveLoadScreen.Lock()) Repeat();
}

void IsCompleteSaveLoad(asIScriptGeneric* call) {
    MainScript* host = MainScript::FromActiveContext();
    // If no load or save was ever started there is no flag, and that counts as complete.
    call->SetReturnByte(!host || !host->saveLoadOk || host->saveLoadOk->ok ? 1 : 0);
}

void CreateLoadingSmallIcon(asIScriptGeneric* call) { ReturnInt(call, Enter(GetScreenService().CreateSaveLoadIcon(0))); }

void CreateSlotSelectUi(asIScriptGeneric* call) {
    MainScript* host = MainScript::FromActiveContext();
    xgs::ui::SlotSelectRecord record;
    // Stays empty when no title load has created the buffers.
    if (host) record.buffers = host->slotBuffers;
    record.modeFlag = ScreenArgInt(call, 0) == 1;
    ScreenRef screen = GetScreenService().CreateSlotSelect(record);
    if (!screen && host) {
        // Until the slot list exists the player goes on in the current slot:
        // its options and achievement counters are loaded as the list loads a
        // chosen saved game (an empty slot keeps the defaults), and the list
        // ends as after a choice.
        auto standIn = tpk::ut::MakeShared<FlowSaveLoadScreen>(false, kContinueSlotMask, -1, nullptr, nullptr, nullptr);
        host->HoldStandIn(standIn);
        // Set here because no list runs to report a choice; GetUiExitCode then returns 0 to the
        // script.
        GetMissionGlobals().uiExitCode = 0;
        screen = standIn;
    }
    // This screen is not stored as the host's load or save screen, so WaitSaveLoad does not see
    // it. The script waits on the returned handle with WaitUiClose.
    ReturnInt(call, Enter(screen));
}

const MainScriptBody kScreenBodies[] = {
    {"CreateBg", &CreateBg},
    {"DeleteBg", &DeleteBg},
    {"PlayLogoAnimation", &PlayLogoAnimation},
    {"PlayLogoMovie", &PlayLogoMovie},
    {"CreateUi", &CreateUi},
    {"Create3DModelUi", &Create3DModelUi},
    {"CreateChatRestrictUI", &CreateChatRestrictUI},
    {"CreateErrorDialog", &CreateErrorDialog},
    {"GetUiExitCode", &GetUiExitCode},
    {"CloseUi", &CloseUi},
    {"DeleteAllMenuUi", &DeleteAllMenuUi},
    {"WaitUiClose", &WaitUiClose},
    {"WaitAllUiClose", &WaitAllUiClose},
    {"CreateFadeUi", &CreateFadeUi},
    {"DeleteFadeUi", &DeleteFadeUi},
    {"FadeUiControl", &FadeUiControl},
    {"WaitFadeUiComplete", &WaitFadeUiComplete},
    {"CreateWaitUi", &CreateWaitUi},
    {"Chat_Create", &Chat_Create},
    {"Chat_Destroy", &Chat_Destroy},
    {"Notify_Create", &Nothing},
    {"Notify_Destroy", &Nothing},
    {"Dialog_Message", &Dialog_Message},
    {"Dialog_YesNo", &Dialog_YesNo},
    {"Dialog_TextureMessage", &Dialog_TextureMessage},
    {"Dialog_ControllerMessage", &Dialog_ControllerMessage},
    {"GetUIMessage", &GetUIMessage},
    {"PostUIMessage", &PostUIMessage},
    {"TitleLoadSaveData", &TitleLoadSaveData},
    {"ModeSelectLoadSaveData", &ModeSelectLoadSaveData},
    {"Save", &Save},
    {"WaitSaveLoad", &WaitSaveLoad},
    {"IsCompleteSaveLoad", &IsCompleteSaveLoad},
    {"CreateLoadingSmallIcon", &CreateLoadingSmallIcon},
    {"CreateSlotSelectUi", &CreateSlotSelectUi},
};

}  // namespace

std::span<const MainScriptBody> GetScreenBindings() { return kScreenBodies; }
