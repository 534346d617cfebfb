/*
 * Steps from question to notice to report, driven by two inputs: OnAnswer records the player's
 * choice and picks the next step, and Update acts on it once the dialog has gone and the countdown
 * has run out.
 */
#include "ui/framework/dialogs/UiExit.h"

#include "ui/framework/SystemCore.h"
#include "ui/framework/dialogs/CommonDialog.h"
#include "ui/framework/dialogs/UiCommonDialog_Message.h"

UiExit::UiExit(InitParamBase& param) : UiFrame_Transparent(param) {
    m_report = ui::DialogRecordOf<InitParam>(param, "UiExit").answer;
    SetKind(kKindOverlay, kSpaceScreen);
    OpenDialog();
}

UiExit::~UiExit() { m_dialog.Reset(); }

void UiExit::OpenDialog() {
    xgs::ui::System* system = xgs::ui::System::GetInstance();
    if (!system) return;
    UiCommonDialog_Message::InitParam dialog;
    dialog.kind = kKindOverlay;
    dialog.maxWidth = kMaxWidth;
    dialog.inputGroup = -1;
    if (m_step == kAsking) {
        dialog.message = ui::DialogText(u"Sys_Exit_Confirmation");
        dialog.flags = UiCommonDialog_Message::kYesNo | UiCommonDialog_Message::kDefaultNo;
    } else {
        dialog.message = ui::DialogText(u"Sys_Exit_Game");
    }
    dialog.callback = [self = GetWeakSelf()](const ui::Base::CommonCallbackResult& handed, void*) {
        auto exit = xgs::ui::LockAs<UiExit>(self);
        const auto* result = handed.GetResultAs<UiCommonDialog_Message::Result>();
        if (exit.object && result) exit.object->OnAnswer(result->answer);
    };
    m_dialog = system->Create<UiCommonDialog_Message>(dialog);
}

// Yes to the question leads to the notice; anything else goes straight to the report with false.
// At the notice, Yes keeps the answer true.
void UiExit::OnAnswer(int32_t answer) {
    m_answer = answer == UiCommonDialog_Message::kAnswerYes;
    if (!m_answer)
        m_step = kFinishing;
    else if (m_step == kAsking)
        m_step = kConfirmed;
    else
        m_step = kFinishing;
    m_countdown = kGapUpdates;
    ui::CloseAndRelease(m_dialog);
}

void UiExit::Update(const UpdateParam&) {
    if (m_step == kAsking) return;
    // Both conditions must hold. The countdown starts at the answer and is lowered after the test,
    // so 15 lets the sixteenth Update through at the earliest.
    const bool dialogGone = !m_dialog.Lock();
    if (m_step == kConfirmed && dialogGone && m_countdown <= 0) {
        // Set before OpenDialog, which chooses the text and buttons by the step.
        m_step = kFinishing;
        OpenDialog();
    } else if (m_step == kFinishing && dialogGone && m_countdown <= 0 && !m_reported) {
        m_reported = true;
        if (m_report) m_report(m_answer);
        OnCloseRequest();
        RequestClose();
    }
    --m_countdown;
}

void UiExit::OnCloseRequest() { ui::CloseAndRelease(m_dialog); }
