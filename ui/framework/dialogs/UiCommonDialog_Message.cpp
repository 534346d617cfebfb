/*
 * Asks the user a question or shows a notice in a framed window, and holds the button and pad
 * helpers that the error box uses too. Update turns the pad or the timer into a cursor decision,
 * the cursor calls OnButtonDecided, and Answer records the result, informs the opener and asks to
 * close. The texture dialog builds on this: it lets the base constructor lay out the window, then
 * makes it taller, places the buttons again and draws an image in the added space.
 */
#include "ui/framework/dialogs/UiCommonDialog_Message.h"

#include "base/text/DebugPrint.h"
#include "framework/input/UiInput.h"
#include "graphics/deferred/DrawUtility.h"
#include "ui/framework/UiFrame_HeaderModel.h"
#include "ui/framework/UiResource.h"

namespace ui {

// The context is handed back as the second argument of the decided callback, which casts it to its
// dialog, so it must be the same dialog type the callback expects.
UiCursor_Model::Param DialogCursorParam(UiCursor_Model::Callback decided, void* context) {
    UiCursor_Model::Param param;
    param.scrollList = 0;
    param.clip = 0;
    param.slide = 0;
    param.centerLabel = 1;
    param.arrowIcon = 0;
    param.mustClearIcon = 0;
    param.labelOffsetX = 0;
    param.labelOffsetY = 0;
    param.maxLabelWidth = 100;
    param.labelScaleX = 0.9f;
    param.labelScaleY = 0.9f;
    param.letterSpacing = 3.0f;
    param.edgeWidth = 3.0f;
    param.iconOffsetX = -20.0f;
    param.wrapMode = 0;
    param.decided = decided;
    param.refused = nullptr;
    param.context = context;
    return param;
}

void InitializeDialogCursor(UiCursor_Model& cursor, FrameBase& frame, UiCursor_Model::Callback decided,
                            void* context) {
    cursor.Initialize(&frame, UiCommonDialog_Message::kButtonFile, UiCommonDialog_Message::kButtonModelScale,
                      DialogCursorParam(decided, context));
}

void AddDialogButton(UiCursor_Model& cursor, int32_t x, int32_t y, float labelWidth, const std::u16string& label,
                     uint64_t value) {
    UiCursor_Model::ItemDesc item;
    // The value is what the decided callback tells buttons apart by; the position in the list is
    // what SetSelection takes.
    item.rect = {x, y, WholePixels(labelWidth), DialogLayout::kButtonHeight};
    item.value = value;
    cursor.AddButton(item, label.c_str(), true, false);
}

float DialogLabelWidth(const std::u16string& label) {
    float width = 0.0f, height = 0.0f;
    // Uses letter spacing 3, the same as the cursor's own label setting in DialogCursorParam.
    MeasureDialogText(UiResource::CurrentFont(), DialogMeasureParam(DialogLayout::kLetterSpacing), label, &width,
                      &height);
    return width;
}

// Moves the cursor itself but leaves the other keys to the caller. Moving reads the repeat word,
// so a held direction can go on stepping, while the returned word holds fresh presses, so a held
// decide key does not count again. With left and right both set, the cursor moves back and then
// forward.
uint32_t ReadDialogPad(const xgs::UiInput& input, int32_t inputGroup, UiCursor_Model& cursor) {
    const xgs::UiInput::DeviceSet& pad = input.GetPadBindings(inputGroup);
    const uint32_t repeat = pad.words[xgs::UiInput::kRepeat];
    if (repeat & xgs::kUiLeft) cursor.Move(CursorBase::kDirPrevious, 0);
    if (repeat & xgs::kUiRight) cursor.Move(CursorBase::kDirNext, 0);
    return pad.words[xgs::UiInput::kPressed];
}

}  // namespace ui

UiCommonDialog_Message::UiCommonDialog_Message(InitParamBase& param)
    : UiFrame_Model(param, kWindowFile, ui::kDialogCornerScale),
      m_record(ui::DialogRecordOf<InitParam>(param, "UiCommonDialog_Message")) {
    m_record.owner = nullptr;
    m_record.selfHolder = nullptr;
    m_created = ui::DialogClockNow();
    // Resets the opener's slot at once, so a reader does not take an old answer for this dialog's.
    // The slot is written again in Answer and must outlive the dialog.
    if (m_record.result) *m_record.result = Result{};
    m_okLabel = ui::DialogText(u"Sys_Ok");
    m_yesLabel = ui::DialogText(u"Sys_Yes");
    m_noLabel = ui::DialogText(u"Sys_No");
    m_layout = ui::LayOutDialog(UiResource::CurrentFont(), m_record.title, m_record.message, m_record.maxWidth);
    InitializeCursor();
    const int32_t textWidth = ui::WholePixels(m_layout.textWidth);
    m_okWidth = ui::DialogLabelWidth(m_okLabel);
    // A text width of 400 and an OK label 40 wide give a pair centre of 464 / 2 = 232 and an OK
    // position of 200 - 20 = 180. AddButtons uses one or the other, depending on kYesNo.
    AddButtons(ui::WholePixels(m_layout.buttonTop), ui::WholePixels(m_layout.textWidth + 64.0f) / 2,
               textWidth / 2 - ui::WholePixels(m_okWidth) / 2);
    SetKind(m_record.kind, kSpaceMenuScaledText);
    ui::CentreDialogRect(*this, m_layout.windowWidth, m_layout.windowHeight);
    ui::PlaceDialog(*this, m_record.position[0], m_record.position[1]);
    ui::UnfoldDialog(*this, m_transition);
    EnableInput(m_record.inputGroup);
    // Taken again as the last step, so the time spent looking up and measuring texts does not
    // count towards the automatic decision.
    m_created = ui::DialogClockNow();
}

UiCommonDialog_Message::~UiCommonDialog_Message() = default;

// A method of its own because the texture dialog runs it again after changing the window's size.
void UiCommonDialog_Message::InitializeCursor() { ui::InitializeDialogCursor(m_cursor, *this, &OnButtonDecided, this); }

void UiCommonDialog_Message::AddButtons(int32_t y, int32_t pairCentre, int32_t okX) {
    // Yes and OK both carry the value 0, so OK is answered through AnswerYes. kDefaultNo has an
    // effect only together with kYesNo.
    if (m_record.flags & kYesNo) {
        const float yesWidth = ui::DialogLabelWidth(m_yesLabel);
        ui::AddDialogButton(m_cursor, ui::FirstOfPairX(pairCentre, yesWidth), y, yesWidth, m_yesLabel, 0);
        ui::AddDialogButton(m_cursor, ui::SecondOfPairX(pairCentre), y, ui::DialogLabelWidth(m_noLabel), m_noLabel, 1);
        if (m_record.flags & kDefaultNo) m_cursor.SetSelection(0, 1);
        return;
    }
    ui::AddDialogButton(m_cursor, okX, y, m_okWidth, m_okLabel, 0);
}

void UiCommonDialog_Message::Update(const UpdateParam& param) {
    UpdateTransition(param);
    // Zero seconds turns the timer off. The time comes from the dialogs' clock, not from the sum
    // of param.elapsed, and must exceed the limit: with 5, exactly 5.0 s still waits.
    const bool timedOut = m_record.autoDecideSeconds != 0 &&
                          ui::DialogSecondsSince(m_created) > static_cast<double>(m_record.autoDecideSeconds);
    const ui::TransitionBase* transition = GetTransition();
    const bool open = !transition || transition->state == ui::TransitionBase::kOpening;
    // The timer is behind this test too: without active input, or while the window folds back, a
    // time-out waits. m_answered blocks input after an answer, even before the closing has begun.
    if (open && param.activeInput && !m_cursor.IsDeciding() && !m_answered) {
        const uint32_t pressed = ui::ReadDialogPad(*param.activeInput, m_record.inputGroup, m_cursor);
        if ((pressed & xgs::kUiCancel) && (m_record.flags & kCancelable)) {
            ui::PlayMenuSe(kCancelSe);
            Cancel();
        }
        // Cancel may have answered just above, so m_answered is tested again; otherwise cancel and
        // decide pressed together could start a second answer. A time-out decides the button
        // selected at that moment, which is No if the user moved there or kDefaultNo put it there.
        if (!m_answered && ((pressed & xgs::kUiDecide) || timedOut)) m_cursor.Decide();
    }
    m_cursor.Update(param.elapsed);
}

void UiCommonDialog_Message::Draw(xgl::gs::Context& context) {
    if (!BeginFrameDraw(context)) return;
    DrawBody(context);
    EndFrameDraw(context);
}

// Kept apart from Draw so that the texture dialog can add its image before EndFrameDraw.
void UiCommonDialog_Message::DrawBody(xgl::gs::Context& context) {
    m_cursor.Draw(context);
    ui::DrawDialogText(context, *this, m_layout, m_record.title, m_record.message);
}

void UiCommonDialog_Message::OnButtonDecided(ui::CursorBase::Item* item, void* context) {
    auto* dialog = static_cast<UiCommonDialog_Message*>(context);
    if (!dialog || !item) return;
    if (item->value == 0)
        dialog->AnswerYes();
    else
        dialog->AnswerNo();
}

void UiCommonDialog_Message::Answer(int32_t answer) {
    // The first answer wins. The flag is set before the callback runs, so a callback that leads
    // back here changes nothing.
    if (m_answered) return;
    m_answered = true;
    const Result result{true, answer};
    // Written before the callback, which can therefore already read the answer in the opener's
    // slot. The callback gets a result on the stack and must not keep its address.
    if (m_record.result) *m_record.result = result;
    if (m_record.callback) {
        const ui::Base::CommonCallbackResultImpl<const Result> handed(&result);
        m_record.callback(handed, m_record.context);
    }
    // Closing is requested after the callback, so the opener hears the answer before the dialog
    // starts to go.
    OnCloseRequest();
    RequestClose();
}

// ---- UiCommonDialog_TextureDialog ----

UiCommonDialog_TextureDialog::UiCommonDialog_TextureDialog(InitParamBase& param) : UiCommonDialog_Message(param) {
    // The base constructor has finished by now: layout, transition and input are set, and its
    // timer is already running, so loading the image counts towards the automatic decision.
    const InitParam& record = ui::DialogRecordOf<InitParam>(param, "UiCommonDialog_TextureDialog");
    const ui::DialogLayout& layout = GetLayout();
    const float width = layout.windowWidth;
    // The extra height is added to the rectangle alone. The stored layout keeps its values, so
    // title and message are drawn where the plain message dialog has them.
    const float height = static_cast<float>(ui::WholePixels(layout.windowHeight + kExtraHeight));
    ui::CentreDialogRect(*this, width, height);
    InitializeCursor();
    const int32_t windowWidth = ui::WholePixels(width);
    // The buttons are measured from the bottom edge here, not from the layout's buttonTop, which
    // leaves the added height between message and buttons. A window 464 wide gives a pair centre
    // of 528 / 2 = 264; the OK button is worked out from 232, less half its label and kOkShift.
    AddButtons(ui::WholePixels(height) - kButtonsAboveBottom, (windowWidth + 64) / 2,
               windowWidth / 2 - ui::WholePixels(OkWidth()) / 2 - kOkShift);
    // With no path, or when loading fails, the constructor leaves before m_imageReady is set. The
    // dialog then works as usual, and Draw passes over the image.
    if (record.imagePath.empty()) return;
    if (!m_texture.Load(tpk::fs::PathKey(record.imagePath.c_str()))) {
        tpk::DebugPrint(u"UiCommonDialog_TextureDialog( image not loaded : %ls )\n", record.imagePath.c_str());
        return;
    }
    m_imageReady = ui::CreateIconSampler(m_sampler);
}

UiCommonDialog_TextureDialog::~UiCommonDialog_TextureDialog() = default;

void UiCommonDialog_TextureDialog::Draw(xgl::gs::Context& context) {
    // Repeats the base's steps instead of calling its Draw, because the image has to be drawn
    // before the frame's drawing ends.
    if (!BeginFrameDraw(context)) return;
    DrawBody(context);
    if (m_imageReady && m_texture.Handle()) {
        const Rect& rect = *GetRect();
        tpk::mt::Matrix at = tpk::mt::kIdentityMatrix;
        // Moves the quad's centre to the middle of the window's width and kImageAboveBottom up
        // from its bottom edge, so the vertices can be given as plus and minus half sizes.
        at.m[3][0] = static_cast<float>(rect.width) * 0.5f;
        at.m[3][1] = static_cast<float>(rect.height) - kImageAboveBottom;
        const float h = kImageHalfHeight;
        // Each row is x, y, z, u, v. The strip runs top right, top left, bottom right, bottom
        // left; its two triangles share the middle two corners, so another order would leave part
        // of the rectangle unfilled. y grows downwards, so -h goes with v = 0, the top of the
        // image.
        float quad[4][5] = {{kImageHalfWidth, -h, 0.0f, 1.0f, 0.0f},
                            {-kImageHalfWidth, -h, 0.0f, 0.0f, 0.0f},
                            {kImageHalfWidth, h, 0.0f, 1.0f, 1.0f},
                            {-kImageHalfWidth, h, 0.0f, 0.0f, 1.0f}};
        xgl::ren::DrawUtility::SetColorTexture(context, m_sampler, m_texture);
        xgl::ren::DrawUtility::DrawTexturedVertices(context, at, ui::kDialogWhite,
                                                    static_cast<int32_t>(pal::gpu::PrimitiveTopology::TriangleStrip),
                                                    quad, 4);
    }
    EndFrameDraw(context);
}
