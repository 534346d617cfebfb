/*
 * Supplies the base-class behaviour of the screen service and the process-wide pointer that
 * selects between it and a registered service. Callers reach either one through GetScreenService,
 * so they need no check for a missing UI. Here each creation call returns a null handle and leaves
 * a trace. Some calls also settle the caller's question before returning, so a caller has to read
 * its answer slot or callback, not the handle. A derived service that leaves a method out inherits
 * this behaviour.
 */
#include "framework/ui/ScreenService.h"

#include "base/text/DebugPrint.h"

namespace xgs::ui {

namespace {

ScreenService g_standIn;
// Not owned: nothing here deletes the registered service. Null selects g_standIn.
ScreenService* g_service = nullptr;

// Until the UI system exists a dialog is decided at once as its first
// button, so that scripts waiting on it go on.
void DecideAtOnce(const std::weak_ptr<DialogResult>& slot, const char* dialog) {
    // Traced before the slot is looked at, so the line appears even when the caller has already
    // let go of its slot.
    tpk::DebugPrint("ScreenService( no UI system : %s decided with code 1 )\n", dialog);
    // The locked handle keeps the slot alive during both writes; an expired or empty one ends the
    // call with nothing written. A live slot goes from {0, 0} to {1, 1}.
    const std::shared_ptr<DialogResult> result = slot.lock();
    if (!result) return;
    result->decided = 1;
    result->code = 1;
}

// Only `what` may be null and is then traced as empty text; `screen` is passed on unchecked, so
// callers substitute an empty string first.
tpk::ut::SmartPtr<ScreenObject> NoScreen(const char16_t* screen, const char16_t* what) {
    tpk::DebugPrint(u"ScreenService( no UI system : no screen %ls for %ls )\n", screen, what ? what : u"");
    return {};
}

}  // namespace

tpk::ut::SmartPtr<ScreenObject> ScreenService::Create(const char16_t* factoryName) {
    tpk::DebugPrint(u"ScreenService( no UI system : no screen %ls )\n", factoryName ? factoryName : u"");
    return {};
}

tpk::ut::SmartPtr<ScreenObject> ScreenService::CreateBackground(const char16_t* factoryName,
                                                                const BackgroundRecord& record) {
    return NoScreen(factoryName ? factoryName : u"", record.sceneFile.c_str());
}

tpk::ut::SmartPtr<ScreenObject> ScreenService::CreateLoading() {
    tpk::DebugPrint("ScreenService( no UI system : no loading screen )\n");
    return {};
}

tpk::ut::SmartPtr<ScreenObject> ScreenService::CreateMessageDialog(const MessageDialogRecord& record) {
    DecideAtOnce(record.result, "message dialog");
    return {};
}

tpk::ut::SmartPtr<ScreenObject> ScreenService::CreateMissionFailed(bool client, std::weak_ptr<DialogResult> result) {
    DecideAtOnce(result, client ? "mission-failed dialog (client)" : "mission-failed dialog");
    return {};
}

tpk::ut::SmartPtr<ScreenObject> ScreenService::CreateExit(std::function<void(bool quit)> answer) {
    tpk::DebugPrint("ScreenService( no UI system : the exit question answered quit )\n");
    // Runs inside this call, so whatever the callback uses must be ready before CreateExit is
    // called. The test matters because calling an empty std::function throws.
    if (answer) answer(true);
    return {};
}

tpk::ut::SmartPtr<ScreenObject> ScreenService::CreateInvitation(std::function<bool()> take,
                                                                std::function<void()> accept) {
    (void)accept;
    // An empty `take` short-circuits to false and is traced as "missed", as is one that returns
    // false.
    const bool taken = take && take();
    tpk::DebugPrint("ScreenService( no UI system : an invitation %s and declined )\n", taken ? "taken" : "missed");
    return {};
}

tpk::ut::SmartPtr<ScreenObject> ScreenService::CreateLogoMovie(const char16_t* movieFile) {
    return NoScreen(u"UiLogoMovie", movieFile);
}
tpk::ut::SmartPtr<ScreenObject> ScreenService::CreateChatRestriction(int32_t) {
    return NoScreen(u"UiCommonDialog_ChatRestriction", u"");
}
tpk::ut::SmartPtr<ScreenObject> ScreenService::CreateErrorDialog(const MessageDialogRecord& record, int32_t) {
    return NoScreen(u"UiCommonDialog_ErrorMessage", record.messageKey.c_str());
}
tpk::ut::SmartPtr<ScreenObject> ScreenService::CreateTextureDialog(const MessageDialogRecord& record,
                                                                   const char16_t* image) {
    // Decided before the null return, so the slot already holds the answer when the caller sees no
    // screen. This path leaves two traces.
    DecideAtOnce(record.result, "texture dialog");
    return NoScreen(u"UiCommonDialog_TextureDialog", image);
}
tpk::ut::SmartPtr<ScreenObject> ScreenService::CreateProcessWait(const char16_t* textKey) {
    return NoScreen(u"UiCommonDialog_ProcessWait", textKey);
}
tpk::ut::SmartPtr<ScreenObject> ScreenService::CreateNetworkSync() {
    return NoScreen(u"UiLoading_NetworkSync", u"");
}
tpk::ut::SmartPtr<ScreenObject> ScreenService::CreateLoadScreen(const LoadScreenRecord&) {
    return NoScreen(u"UiLoad_Main", u"");
}
tpk::ut::SmartPtr<ScreenObject> ScreenService::CreateSaveScreen(const SaveScreenRecord& record) {
    return NoScreen(u"UiSave_Main", record.title.c_str());
}
tpk::ut::SmartPtr<ScreenObject> ScreenService::CreateSlotSelect(const SlotSelectRecord&) {
    return NoScreen(u"UiSlotSelect_Main", u"");
}
tpk::ut::SmartPtr<ScreenObject> ScreenService::CreateSaveLoadIcon(int32_t) {
    return NoScreen(u"UiSaveLoad_Icon", u"");
}

bool ScreenService::SendMessage(int32_t type, int32_t value) {
    (void)type;
    (void)value;
    // No screen exists here that could answer.
    return false;
}

void SetScreenService(ScreenService* service) { g_service = service; }
// Chosen anew at each call; a reference kept across SetScreenService still names the earlier
// service.
ScreenService& GetScreenService() { return g_service ? *g_service : g_standIn; }

}  // namespace xgs::ui
