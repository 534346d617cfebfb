/*
 * Shows an error in a framed window with an OK button and, for a nonzero detail code, a button
 * that creates a detail dialog. The pad moves the cursor or starts a decision in Update, and the
 * cursor answers through OnButtonDecided, which closes the box or calls ShowDetail. The detail
 * dialog displays nothing and reports and closes from its constructor. Its report flag keeps later
 * close requests from calling back twice.
 */
#include "ui/framework/dialogs/UiCommonDialog_ErrorMessage.h"

#include "framework/input/UiInput.h"
#include "ui/framework/SystemCore.h"
#include "ui/framework/UiResource.h"
#include "ui/framework/dialogs/UiCommonDialog_Message.h"

// ---- UiCommonDialog_ErrorMessage ----

UiCommonDialog_ErrorMessage::UiCommonDialog_ErrorMessage(InitParamBase& param)
    : UiFrame_Model(param, kWindowFile, ui::kDialogCornerScale),
      m_record(ui::DialogRecordOf<InitParam>(param, "UiCommonDialog_ErrorMessage")) {
    // The record is a copy kept for the dialog's whole life. The owner and holder pointers in it
    // are cleared, and ShowDetail asks GetOwner for the core instead.
    m_record.owner = nullptr;
    m_record.selfHolder = nullptr;
    m_okLabel = ui::DialogText(u"Sys_Ok");
    m_detailLabel = ui::DialogText(u"Sys_Detail");
    m_layout = ui::LayOutDialog(UiResource::CurrentFont(), m_record.title, m_record.message, m_record.maxWidth);
    // The cursor is set up before the buttons are added to it. The dialog itself travels as the
    // context and comes back in OnButtonDecided.
    ui::InitializeDialogCursor(m_cursor, *this, &OnButtonDecided, this);
    const int32_t y = ui::WholePixels(m_layout.buttonTop);
    const float okWidth = ui::DialogLabelWidth(m_okLabel);
    if (m_record.detailCode != 0) {
        // 64 is the two side margins, so this is the middle of the window: a text width of 400
        // gives 464 / 2 = 232.
        const int32_t centre = ui::WholePixels(m_layout.textWidth + 64.0f) / 2;
        ui::AddDialogButton(m_cursor, ui::FirstOfPairX(centre, okWidth), y, okWidth, m_okLabel, 0);
        ui::AddDialogButton(m_cursor, ui::SecondOfPairX(centre), y, ui::DialogLabelWidth(m_detailLabel), m_detailLabel,
                            1);
        // Needs the buttons in place: index 1 is the details button, added second.
        m_cursor.SetSelection(0, 1);
    } else {
        const int32_t x = ui::WholePixels(m_layout.textWidth) / 2 - ui::WholePixels(okWidth) / 2;
        ui::AddDialogButton(m_cursor, x, y, okWidth, m_okLabel, 0);
    }
    SetKind(m_record.kind, kSpaceMenuScaledText);
    ui::CentreDialogRect(*this, m_layout.windowWidth, m_layout.windowHeight);
    ui::PlaceDialog(*this, 0.0f, 0.0f);
    ui::UnfoldDialog(*this, m_transition);
    EnableInput(m_record.inputGroup);
}

UiCommonDialog_ErrorMessage::~UiCommonDialog_ErrorMessage() = default;

void UiCommonDialog_ErrorMessage::ShowDetail() {
    xgs::ui::SystemCore* core = GetOwner();
    if (!core) return;
    // No callback is set, so the detail dialog's report goes nowhere. Its constructor has already
    // asked to close by the time Create returns, and the error box keeps its own state.
    UiCommonDialog_ErrorDialog::InitParam param;
    param.kind = m_record.kind;
    param.inputGroup = m_record.inputGroup;
    param.errorCode = m_record.detailCode;
    core->Create<UiCommonDialog_ErrorDialog>(param);
    ++m_detailsShown;
}

void UiCommonDialog_ErrorMessage::Update(const UpdateParam& param) {
    UpdateTransition(param);
    const ui::TransitionBase* transition = GetTransition();
    // Only a transition in another state than kOpening, such as the fold back, bars the pad.
    // IsDeciding then keeps a second press from starting another decision while one is under way.
    const bool open = !transition || transition->state == ui::TransitionBase::kOpening;
    if (open && param.activeInput && !m_cursor.IsDeciding()) {
        const uint32_t pressed = ui::ReadDialogPad(*param.activeInput, m_record.inputGroup, m_cursor);
        if (pressed & xgs::kUiDecide) m_cursor.Decide();
    }
    // Outside the input test, so the cursor keeps running when the pad is barred or the update has
    // no active input.
    m_cursor.Update(param.elapsed);
}

void UiCommonDialog_ErrorMessage::Draw(xgl::gs::Context& context) {
    if (!BeginFrameDraw(context)) return;
    m_cursor.Draw(context);
    ui::DrawDialogText(context, *this, m_layout, m_record.title, m_record.message);
    EndFrameDraw(context);
}

void UiCommonDialog_ErrorMessage::OnButtonDecided(ui::CursorBase::Item* item, void* context) {
    auto* dialog = static_cast<UiCommonDialog_ErrorMessage*>(context);
    if (!dialog || !item) return;
    // The values are those given to AddDialogButton: 0 for OK, 1 for details.
    if (item->value == 0) {
        dialog->OnCloseRequest();
        dialog->RequestClose();
        return;
    }
    dialog->ShowDetail();
}

// ---- UiCommonDialog_ErrorDialog ----

UiCommonDialog_ErrorDialog::UiCommonDialog_ErrorDialog(InitParamBase& param) : UiFrame_Transparent(param) {
    const InitParam& record = ui::DialogRecordOf<InitParam>(param, "UiCommonDialog_ErrorDialog");
    // Copied field by field, because the record belongs to the creator or is the shared fresh one
    // and is not kept.
    m_kind = record.kind;
    m_inputGroup = record.inputGroup;
    m_callback = record.callback;
    m_context = record.context;
    m_errorCode = record.errorCode;
    SetKind(m_kind, kSpaceMenuScaledText);
    // No system dialog shows the details here: report now, closed before
    // the core ever merges it.
    CloseRequest();
}

UiCommonDialog_ErrorDialog::~UiCommonDialog_ErrorDialog() = default;

void UiCommonDialog_ErrorDialog::CloseRequest() {
    if (!m_reported) {
        // Set before the call, so a callback that asks this dialog to close again does not get a
        // second report.
        m_reported = true;
        if (m_callback) {
            // The result lives on the stack, so the callback must not keep its address.
            const Result empty;
            const ui::Base::CommonCallbackResultImpl<const Result> handed(&empty);
            m_callback(handed, m_context);
        }
    }
    OnCloseRequest();
    RequestClose();
}

// Repeats the close request; m_reported keeps the callback from running again.
void UiCommonDialog_ErrorDialog::Update(const UpdateParam&) { CloseRequest(); }

void UiCommonDialog_ErrorDialog::Draw(xgl::gs::Context&) {}
