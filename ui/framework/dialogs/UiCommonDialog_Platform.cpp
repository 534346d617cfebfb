/*
 * Stands in for system dialogs by telling the opener that they are over. A constructor takes the
 * callback from its record and may ask the store for a page; the first Update then goes through
 * CloseRequest, which calls back and closes. The chat restriction dialog has no callback and just
 * closes.
 */
#include "ui/framework/dialogs/UiCommonDialog_Platform.h"

#include "base/text/DebugPrint.h"
#include "platform/store/Store.h"

void UiCommonDialog_PlatformBase::Update(const UpdateParam&) { CloseRequest(); }

void UiCommonDialog_PlatformBase::CloseRequest() {
    if (m_reported) return;
    // Set before the callback, so a callback that leads back here returns at once and the report
    // stays single.
    m_reported = true;
    if (m_callback) {
        // The result lives on the stack, so the callback must not keep a pointer to it.
        const CloseRequestResult result;
        const ui::Base::CommonCallbackResultImpl<const CloseRequestResult> handed(&result);
        m_callback(handed, m_context);
    }
    OnCloseRequest();
    RequestClose();
}

UiCommonDialog_ChatRestriction::UiCommonDialog_ChatRestriction(InitParamBase& param) : UiFrame_Transparent(param) {
    m_value = ui::DialogRecordOf<InitParam>(param, "UiCommonDialog_ChatRestriction").value;
    SetKind(kKindScreen, kSpaceMenuScaledText);
    OnCloseRequest();
    RequestClose();
}

void UiCommonDialog_ChatRestriction::Update(const UpdateParam&) {
    OnCloseRequest();
    RequestClose();
}

UiCommonDialog_ReceiveInvite::UiCommonDialog_ReceiveInvite(InitParamBase& param) : UiCommonDialog_PlatformBase(param) {
    const InitParam& record = ui::DialogRecordOf<InitParam>(param, "UiCommonDialog_ReceiveInvite");
    SetCallback(record.callback, record.context);
    SetKind(record.kind, kSpaceMenuScaledText);
    if (!pal::store::ActivateGameOverlay("Friends"))
        tpk::DebugPrint("UiCommonDialog_ReceiveInvite( no overlay opened : reports at its first update )\n");
}

UiCommonDialog_SaveDialog::UiCommonDialog_SaveDialog(InitParamBase& param)
    : UiCommonDialog_PlatformBase(param), m_record(ui::DialogRecordOf<InitParam>(param, "UiCommonDialog_SaveDialog")) {
    // m_record is a copy that outlives the creation, so the creation's pointers are cleared in it.
    m_record.owner = nullptr;
    m_record.selfHolder = nullptr;
    SetCallback(m_record.callback, m_record.context);
    SetKind(kKindScreen, kSpaceMenuScaledText);
    m_record.platformFlag = 0;
}

UiCommonDialog_UserProfile::UiCommonDialog_UserProfile(InitParamBase& param) : UiCommonDialog_PlatformBase(param) {
    const InitParam& record = ui::DialogRecordOf<InitParam>(param, "UiCommonDialog_UserProfile");
    SetCallback(record.callback, record.context);
    SetKind(record.kind, kSpaceMenuScaledText);
    // The callback must be set by now, since user id 0 reports from inside this constructor.
    if (!ShowProfile(record.userId)) CloseRequest();
}

// The return value tells only whether there was a user: an overlay that fails to open still gives
// true, and the report waits for the first Update.
bool UiCommonDialog_UserProfile::ShowProfile(uint64_t userId) {
    if (userId == 0) {
        tpk::DebugPrint("UiCommonDialog_UserProfile( no user : reported at once )\n");
        return false;
    }
    if (!pal::store::ActivateGameOverlayToUser("profile", userId))
        tpk::DebugPrint("UiCommonDialog_UserProfile( no overlay opened : reports at its first update )\n");
    return true;
}
