/*
 * Builds a modal question with two buttons, feeds pad input to its cursor and reports the outcome
 * to the opener. The constructor looks up the labels, measures the texts and derives the frame
 * size, button places and message position that Draw later uses. A decided button comes back
 * through the cursor's callback, while a cancel goes straight from Update. Both paths end in
 * Report, whose m_reported flag lets the first outcome through and drops later ones.
 */
#include "net/screens/UiOnlineLobby_SwitchDialog.h"

#include <algorithm>

#include "graphics/font/Font.h"
#include "net/screens/ChooserReport.h"
#include "net/screens/UiOnlineLobby_SettingBase.h"
#include "ui/framework/TaggedText.h"
#include "ui/framework/UiCursorSlot.h"
#include "ui/framework/UiResource.h"
#include "ui/framework/dialogs/UiCommonDialog_Message.h"

namespace netscreens {

namespace {

constexpr float kSwitchMinWidth = 300.0f;
constexpr float kSideMargin = 64.0f;
constexpr float kButtonGapTotal = 8.0f;
constexpr float kButtonsBelowMessage = 80.0f;
constexpr float kBodyBelowMessage = 112.0f;
constexpr float kSwitchMaxBody = 800.0f;
constexpr float kSwitchFrameMargin = 44.0f;

}  // namespace

// The widest of three needs sets the width. A 200 x 50 message with 125 wide buttons gives
// max(200, 300, 258) + 64 = 364 by min(162, 800) + 44 = 206.
SwitchDialogSize SwitchDialogSizeFor(float messageWidth, float messageHeight, float buttonWidth) {
    SwitchDialogSize size;
    const float width = std::max({messageWidth, kSwitchMinWidth, 2.0f * buttonWidth + kButtonGapTotal}) + kSideMargin;
    const float height = std::min(messageHeight + kBodyBelowMessage, kSwitchMaxBody) + kSwitchFrameMargin;
    size.width = ui::WholePixels(width);
    size.height = ui::WholePixels(height);
    return size;
}

UiOnlineLobby_SwitchDialog::UiOnlineLobby_SwitchDialog(InitParamBase& param)
    : UiFrame_Model(param, kWindowFile, ui::kDialogCornerScale) {
    m_param = ui::DialogRecordOf<InitParam>(param, "UiOnlineLobby_SwitchDialog");
    // m_param outlives this constructor, so its copies of the opener's pointers are cleared rather
    // than kept.
    m_param.owner = nullptr;
    m_param.selfHolder = nullptr;
    // Group 2 is an ordinary screen's dialog: kind 2, layer 3.
    SetKind(m_param.group == 2 ? kKindScreen : m_param.group, kSpaceMenuScaledText);
    m_first = SettingText(m_param.firstKey.c_str());
    m_second = SettingText(m_param.secondKey.c_str());
    ui::InitializeDialogCursor(m_cursor, *this, &OnButtonDecided, this);

    float w = 0.0f, h = 0.0f;
    xgl::Font* font = UiResource::CurrentFont();
    const xgl::Font::TextParam measure = ui::DialogMeasureParam(0.0f);
    ui::MeasureDialogText(font, measure, m_param.message, &w, &h);
    float firstWidth = 0.0f, secondWidth = 0.0f, unused = 0.0f;
    ui::MeasureDialogText(font, measure, m_first, &firstWidth, &unused);
    ui::MeasureDialogText(font, measure, m_second, &secondWidth, &unused);
    // Both buttons take the wider label's width, so they match whatever the texts are.
    const float g = std::max(firstWidth, secondWidth);
    const SwitchDialogSize size = SwitchDialogSizeFor(w, h, g);
    const float half = static_cast<float>(size.width) / 2.0f;
    const int32_t y = ui::WholePixels(h + kButtonsBelowMessage);
    // Labels under 125 still push the left button out as if they were 125 wide. With g = 200 the
    // frame is 472 wide, the buttons start at 20 and 252, and 20 remains on the right too.
    ui::AddDialogButton(m_cursor, ui::WholePixels(half - std::max(g, 125.0f) - 16.0f), y, g, m_first, 0);
    ui::AddDialogButton(m_cursor, ui::WholePixels(half + 16.0f), y, g, m_second, 1);
    // An initial choice other than kFirst, even kCancelled, starts on the second button.
    if (m_param.initialChoice != kFirst) m_cursor.SetSelection(0, 1);
    ui::CentreDialogRect(*this, static_cast<float>(size.width), static_cast<float>(size.height));
    ui::PlaceDialog(*this, 0.0f, 0.0f);
    // Centres the measured text block. Draw subtracts this margin twice from the frame width to
    // get the text width back.
    m_messageX = half - w / 2.0f;
    ui::UnfoldDialog(*this, m_transition);
    EnableInput(-1);
}

UiOnlineLobby_SwitchDialog::~UiOnlineLobby_SwitchDialog() = default;

void UiOnlineLobby_SwitchDialog::OnButtonDecided(ui::CursorBase::Item* item, void* context) {
    auto* dialog = static_cast<UiOnlineLobby_SwitchDialog*>(context);
    if (!dialog || !item) return;
    if (item->value == 0) dialog->ChooseFirst();
    else dialog->ChooseSecond();
}

void UiOnlineLobby_SwitchDialog::Report(int32_t choice) {
    if (m_reported) return;
    // Set before the opener is told, so a callback that calls back into a choice or Cancel doesn't
    // report twice.
    m_reported = true;
    const Result result{1, choice};
    ReportToOpener(*this, result, m_param.resultOut, m_param.callback, m_param.context);
}

void UiOnlineLobby_SwitchDialog::Update(const UpdateParam& param) {
    UpdateTransition(param);
    const ui::TransitionBase* transition = GetTransition();
    const bool open = !transition || transition->state == ui::TransitionBase::kOpening;
    // Input is ignored once a choice is being pressed or has been reported, and while a transition
    // is in another state than opening. Decide wins when both buttons arrive together.
    if (open && param.activeInput && !m_cursor.IsDeciding() && !m_reported) {
        const uint32_t pressed = ui::ReadDialogPad(*param.activeInput, GetInputGroup(), m_cursor);
        if (pressed & xgs::kUiDecide) {
            m_cursor.Decide();
        } else if (pressed & xgs::kUiCancel) {
            ui::PlayMenuSe(u"キャンセル");
            Cancel();
        }
    }
    // Runs even without input, so a press that has begun can finish and reach OnButtonDecided.
    m_cursor.Update(param.elapsed);
}

void UiOnlineLobby_SwitchDialog::Draw(xgl::gs::Context& context) {
    if (!BeginFrameDraw(context)) return;
    m_cursor.Draw(context);
    xgl::Font* font = UiResource::CurrentFont();
    if (font && !m_param.message.empty()) {
        ui::TextDrawParam text;
        text.context = &context;
        text.font = font;
        font->BeginDraw(context, GetViewMatrix(), GetProjection());
        const float width = static_cast<float>(GetRect()->width) - 2.0f * m_messageX;
        ui::DrawTextAligned(text, ui::TextRect{m_messageX, m_messageY, width, kSwitchMaxBody}, m_param.message.c_str(), 0);
        font->EndDraw(context);
    }
    EndFrameDraw(context);
}

}  // namespace netscreens
