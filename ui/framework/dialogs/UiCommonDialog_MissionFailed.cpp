/*
 * Runs the two dialogs of a lost mission: one lets the player choose between retry and exit, the
 * other keeps a guest waiting under a notice and can ask whether to leave. In the first, Update
 * turns a decide press into an answer, Report passes it to the opener and, from a session's host,
 * to the peers, and the window then closes. The second never calls Report; a confirmed question
 * goes straight to the online link. Both look at the session state in each Update and close
 * without a report once it is not 0. Closing is OnCloseRequest followed by RequestClose
 * throughout.
 */
#include "ui/framework/dialogs/UiCommonDialog_MissionFailed.h"

#include <cmath>

#include "flow/host/FlowOnlineLink.h"
#include "framework/input/UiInput.h"
#include "ui/framework/SystemCore.h"
#include "ui/framework/UiResource.h"
#include "ui/framework/dialogs/CommonDialog.h"
#include "ui/framework/dialogs/UiCommonDialog_Message.h"
#include "ui/framework/dialogs/UiCommonDialog_ProcessWait.h"

namespace {

bool SessionChanged() { return GetFlowOnlineLink().GetSessionState() != 0; }

// A frame without a transition passes at once. One with a transition passes only in kOpening, so a
// window in another state takes no press.
bool TakesInput(const ui::FrameBase& frame) {
    const ui::TransitionBase* transition = frame.GetTransition();
    return !transition || transition->state == ui::TransitionBase::kOpening;
}

// May still return null when there is neither an owner nor a system instance, so the caller tests
// it.
xgs::ui::SystemCore* CoreOf(const xgs::ui::ObjectInitParamBase& param) {
    return param.owner ? param.owner : xgs::ui::System::GetInstance();
}

}  // namespace

void UiCommonDialog_MissionFailed_Base::Report(const MissionFailedResult& result) {
    // Written before the callback runs, so a callback that looks at the shared record already
    // finds the answer there.
    if (m_resultParam.result) *m_resultParam.result = result;
    if (m_resultParam.callback) m_resultParam.callback(&result, m_resultParam.context);
    FlowOnlineLink& link = GetFlowOnlineLink();
    // Asked after the callback, so a session the callback has just ended gets no request.
    if (!(link.HasGameSession() || link.HasRoomSession()) || !link.IsHost()) return;
    if (result.answer == kAnswerRetry) link.SendMissionRetryRequest();
    if (result.answer == kAnswerExit) link.SendMissionExitRequest();
}

// ---- UiCommonDialog_MissionFailed ----

UiCommonDialog_MissionFailed::UiCommonDialog_MissionFailed(InitParamBase& param)
    : UiFrame_Model(param, kWindowFile, ui::kDialogCornerScale),
      UiCommonDialog_MissionFailed_Base(ui::DialogRecordOf<InitParam>(param, "UiCommonDialog_MissionFailed")) {
    SetKind(kKindScreen, kSpaceMenuScaledText);
    SetRect(kRect[0], kRect[1], kRect[2], kRect[3]);
    ui::PlaceDialog(*this, 0.0f, kPlaceY);
    ui::UnfoldDialog(*this, m_transition);
    EnableInput(-1);
    m_retryLabel = ui::DialogText(u"Pause_Retry");
    m_exitLabel = ui::DialogText(u"Pause_Exit");
    // The labels as the font draws them (no letter spacing), so the cursor
    // can centre them on the buttons' middle.
    float retryWidth = 0.0f, retryHeight = 0.0f, exitWidth = 0.0f, exitHeight = 0.0f;
    const xgl::Font::TextParam measure = ui::DialogMeasureParam(0.0f);
    ui::MeasureDialogText(UiResource::CurrentFont(), measure, m_retryLabel, &retryWidth, &retryHeight);
    ui::MeasureDialogText(UiResource::CurrentFont(), measure, m_exitLabel, &exitWidth, &exitHeight);

    // The dialogs' button settings with wider labels lowered to the
    // buttons' middle; nothing is called back (the answer is taken at the
    // press).
    UiCursor_Model::Param cursor = ui::DialogCursorParam(nullptr, nullptr);
    // One offset, taken from the Retry label's height, serves both 64 pixel high buttons: 32 is
    // their middle, so a label 30 high starts at 32 - 15 = 17, and one 33 high at 15.5, cut to 15.
    cursor.labelOffsetY = static_cast<int32_t>(std::trunc(32.0f - retryHeight * 0.5f));
    cursor.maxLabelWidth = kMaxLabelWidth;
    m_cursor.Initialize(this, kButtonFile, kButtonModelScale, cursor);
    UiCursor_Model::ItemDesc retry;
    // The two rectangles mirror each other in the 600 x 180 window: Retry spans 50 to 250 and Exit
    // 350 to 550, with 58 free above and below. Moving one means moving the other.
    retry.rect = {kRetryButton[0], kRetryButton[1], kRetryButton[2], kRetryButton[3]};
    retry.value = kRetryValue;
    m_cursor.AddButton(retry, m_retryLabel.c_str(), true, false);
    UiCursor_Model::ItemDesc exit;
    exit.rect = {kExitButton[0], kExitButton[1], kExitButton[2], kExitButton[3]};
    exit.value = kExitValue;
    m_cursor.AddButton(exit, m_exitLabel.c_str(), true, false);
    m_cursor.SetSelection(0, 0);
}

UiCommonDialog_MissionFailed::~UiCommonDialog_MissionFailed() = default;

void UiCommonDialog_MissionFailed::Update(const UpdateParam& param) {
    // This path does not call Report, so it writes no record and sends no request.
    if (SessionChanged()) {
        OnCloseRequest();
        RequestClose();
    }
    // Advanced before the input test, because TakesInput reads the transition's state.
    UpdateTransition(param);
    if (TakesInput(*this) && param.activeInput && !m_answered && !m_cursor.IsDeciding()) {
        // The pad read moves the selection before the pressed word is looked at, so Left or Right
        // arriving together with decide already counts for the answer.
        const uint32_t pressed = ui::ReadDialogPad(*param.activeInput, -1, m_cursor);
        if (pressed & xgs::kUiDecide) {
            m_cursor.Decide();
            const ui::CursorBase::Item* current = m_cursor.GetCurrent();
            // The answer comes from the selected item at once, without waiting for the press
            // animation. Value 1 gives kAnswerExit (2); value 0, or no current item, gives
            // kAnswerRetry (1).
            const int32_t answer = current && current->value == kExitValue ? kAnswerExit : kAnswerRetry;
            // Set before Report, so a callback that asks IsAnswered gets true, and later updates
            // cannot answer again.
            m_answered = true;
            Report(MissionFailedResult{1, answer});
            OnCloseRequest();
            RequestClose();
        }
    }
    // Runs whether or not input was taken, so the press started by Decide goes on after the
    // answer.
    m_cursor.Update(param.elapsed);
}

void UiCommonDialog_MissionFailed::Draw(xgl::gs::Context& context) {
    // When the bracket does not open, nothing is drawn and EndFrameDraw must not be called.
    if (!BeginFrameDraw(context)) return;
    m_cursor.Draw(context);
    EndFrameDraw(context);
}

// ---- UiCommonDialog_MissionFailed_Client ----

UiCommonDialog_MissionFailed_Client::UiCommonDialog_MissionFailed_Client(InitParamBase& param)
    : UiFrame_Transparent(param),
      UiCommonDialog_MissionFailed_Base(ui::DialogRecordOf<InitParam>(param, "UiCommonDialog_MissionFailed_Client")) {
    SetKind(kKindScreen, kSpaceMenuScaledText);
    const ui::ScreenSize screen = ui::GetScreenSize();
    SetRect(0, 0, screen.width, screen.height);
    UiCommonDialog_ProcessWait::InitParam notice;
    notice.message = ui::DialogText(u"GameOver_HostWait");
    notice.position[1] = kNoticeY;
    // The notice disables its own input, which leaves the menu press to this dialog.
    notice.takesInput = 0;
    if (xgs::ui::SystemCore* core = CoreOf(param)) m_notice = core->Create<UiCommonDialog_ProcessWait>(notice);
    EnableInput(-1);
}

UiCommonDialog_MissionFailed_Client::~UiCommonDialog_MissionFailed_Client() = default;

void UiCommonDialog_MissionFailed_Client::Update(const UpdateParam& param) {
    if (TakesInput(*this) && param.activeInput &&
        (param.activeInput->GetPadBindings(-1).words[xgs::UiInput::kPressed] & xgs::kUiMenu)) {
        xgs::ui::System* system = xgs::ui::System::GetInstance();
        if (system) {
            UiCommonDialog_Message::InitParam question;
            question.kind = kKindScreen;
            question.message = ui::DialogText(u"Pause_ConfirmExitLobby");
            question.maxWidth = kQuestionWidth;
            // No is selected at opening, so a decide press straight away keeps the guest waiting.
            question.flags = UiCommonDialog_Message::kYesNo | UiCommonDialog_Message::kDefaultNo;
            question.inputGroup = -1;
            // Captures the weak handle and not this: the question is an object of its own and may
            // answer after this dialog has gone. A result of another type counts as answer 0,
            // which OnExitConfirmed ignores.
            question.callback = [self = GetWeakSelf()](const ui::Base::CommonCallbackResult& handed, void*) {
                const auto* result = handed.GetResultAs<UiCommonDialog_Message::Result>();
                OnExitConfirmed(self, result ? result->answer : 0);
            };
            m_question = system->Create<UiCommonDialog_Message>(question);
        }
    }
    if (SessionChanged()) {
        OnCloseRequest();
        RequestClose();
    }
}

void UiCommonDialog_MissionFailed_Client::OnExitConfirmed(const xgs::ui::ObjectWeak& self, int32_t answer) {
    // Only Yes (1) goes on; No (2), Cancel (3) and 0 leave the dialog and its notice as they are.
    if (answer != UiCommonDialog_Message::kAnswerYes) return;
    auto dialog = xgs::ui::LockAs<UiCommonDialog_MissionFailed_Client>(self);
    // Locking keeps the dialog alive for the calls below. One that is gone or already closed sends
    // no exit request.
    if (!dialog.object || dialog.object->IsClosed()) return;
    GetFlowOnlineLink().RequestMissionExit(true);
    dialog.object->OnCloseRequest();
    dialog.object->RequestClose();
}

// The notice and the question are separate objects and would stay on screen without this. A
// question closed this way gives no answer, so no exit request follows from it.
void UiCommonDialog_MissionFailed_Client::OnCloseRequest() {
    ui::CloseAndRelease(m_notice);
    ui::CloseAndRelease(m_question);
}
