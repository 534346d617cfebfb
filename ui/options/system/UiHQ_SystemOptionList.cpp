/*
 * Runs a list screen whose shape comes from a Layout and whose contents come from the derived
 * class. The derived constructor sets its own values and then calls Build, which makes the cursor
 * items, the menu bars and the empty rows before the first RefreshTexts. Each Update turns input
 * into a row move, a StepRow or a DecideRow, and then lets RefreshTexts refill m_rows. Draw only
 * reads that result, along with the current row and the side pressed in the last update.
 */
#include "ui/options/system/UiHQ_SystemOptionList.h"

#include "framework/input/UiInput.h"
#include "graphics/font/Font.h"
#include "ui/framework/dialogs/CommonDialog.h"
#include "ui/hq/HqCommon.h"
#include "ui/options/player/OptionRows.h"
#include "ui/options/player/PlayerOptionScreens.h"

namespace {

constexpr float kListBorder = 10.0f;
constexpr float kListRowInset = 10.0f;
constexpr float kListValueCentreX = 450.0f;
constexpr float kListButtonStep = 44.0f;
constexpr float kListButtonScaleText = 0.8f;
constexpr float kListSingleButtonWidth = 320.0f;
// Height of the cursor's item boxes only; the drawn rows are spaced by m_rowHeight.
constexpr float kListItemHeight = 32.0f;

}  // namespace

std::u16string OnOffText(bool on) { return ui::DialogText(on ? u"Option_ON" : u"Option_OFF"); }
uint64_t OnOffArrows(bool on) { return on ? kArrowLeft : kArrowRight; }

// Only stores the layout. Build cannot run here, because RefreshTexts is still pure virtual until
// the derived constructor is reached.
UiHQ_SystemOptionList::UiHQ_SystemOptionList(InitParamBase& param, const Layout& layout)
    : UiFrame_Model(param, kWindowFile, kListBorder), m_layout(layout) {}

UiHQ_SystemOptionList::~UiHQ_SystemOptionList() = default;

void UiHQ_SystemOptionList::Build() {
    m_title.clear();
    m_top = 0.0f;
    m_rowHeight = kRowHeight;
    m_textScale = m_layout.textScale;
    hq::PlaceFrame(*this, m_layout.rect[0], m_layout.rect[1], m_layout.rect[2], m_layout.rect[3], 0.0f, 0.0f, 0.0f);
    // Any player's input; what lies below rests while the screen is up.
    EnableInput(-1);
    SetCovers(true);
    hq::AttachSlide(*this, m_transition, 0.0f, -400.0f, 0);

    m_cursor.SetFrame(this);
    m_cursor.SetMode(ui::CursorBase::kModeList);
    m_cursor.SetWrapMode(0);
    m_cursor.ClearItems();
    // Button rows get items as well, so the cursor walks through values and buttons as one list.
    for (int32_t row = 0; row < m_layout.rows; ++row) {
        ui::CursorBase::ItemDesc item;
        item.rect = {0, static_cast<int32_t>(kListItemHeight) * row, 300, static_cast<int32_t>(kListItemHeight)};
        // The value carries the row index, which Update reads back into m_currentRow after a move.
        item.value = static_cast<uint64_t>(row);
        m_cursor.AddItem(item);
    }
    m_currentRow = 0;

    m_header = hq::OpenHeader(ui::DialogText(m_layout.headerKey), m_layout.headerBar, 64.0f, 24.0f, -230.0f);
    m_footer = hq::OpenFooter(ui::DialogText(OptionControlHelpKey()), 690.0f, 0.7f, 740.0f, 30.0f);

    m_models.Load("UiHQ_SystemOptionList");

    m_pressedSide = kNoSide;
    // Must precede RefreshTexts, since RowAt indexes m_rows without a bounds check.
    m_rows.assign(static_cast<size_t>(m_layout.rows), WStringPairValue());
    RefreshTexts(true);
}

// Looks the texts up again under the keys Build used and gives them to the bars already open,
// without reopening them.
void UiHQ_SystemOptionList::RefreshBars() {
    hq::SetHeaderTitle(m_header, ui::DialogText(m_layout.headerKey));
    hq::SetFooterLine(m_footer, ui::DialogText(OptionControlHelpKey()));
}

void UiHQ_SystemOptionList::Update(const UpdateParam& param) {
    UpdateTransition(param);
    // Cleared in every update, also when input is not read, so a side counts as pressed only for
    // the update that stepped.
    m_pressedSide = kNoSide;
    if (hq::ReadsInput(*this, param)) {
        const xgs::UiInput::DeviceSet& set = param.activeInput->GetPadBindings(GetInputGroup());
        // Moves and steps follow the repeat word, so a held direction goes on; decide and cancel
        // follow the pressed word and fire once per press.
        const uint32_t repeat = set.words[xgs::UiInput::kRepeat];
        const uint32_t pressed = set.words[xgs::UiInput::kPressed];
        bool moved = false;
        // Move stands left of `|| moved` so that it always runs. The other way round, an up that
        // moved would make the next line skip its down.
        if (repeat & xgs::kUiUp) moved = m_cursor.Move(ui::CursorBase::kDirPrevious, 0) || moved;
        if (repeat & xgs::kUiDown) moved = m_cursor.Move(ui::CursorBase::kDirNext, 0) || moved;
        // Taken over before the steps below, so a step or decide in the same update acts on the
        // new row.
        if (moved && m_cursor.GetCurrent()) m_currentRow = static_cast<int32_t>(m_cursor.GetCurrent()->value);
        if (!HoldSteps()) {
            if (m_layout.rightThenLeft) {
                // From the middle of a list the two cancel out: index 2 goes to 3 and back to 2.
                // At the last of five sizes right stays at 4 and left then gives 3. The side left
                // standing is kLeft.
                if (repeat & xgs::kUiRight) Step(true);
                if (repeat & xgs::kUiLeft) Step(false);
            } else if (repeat & xgs::kUiRight) {
                Step(true);
            } else if (repeat & xgs::kUiLeft) {
                Step(false);
            }
        }
        // Called for value rows too, so an override has to pick out its buttons. It comes after
        // the steps and sees their new values.
        if (pressed & xgs::kUiDecide) DecideRow(m_currentRow);
        if (pressed & xgs::kUiCancel) {
            ui::PlayMenuSe(kCancelSe);
            // The bars are released here first; RequestClose then asks for the end of the screen
            // itself.
            OnCloseRequest();
            RequestClose();
        }
    }
    // Runs without input as well, so values changed from elsewhere reach the rows.
    RefreshTexts(RefreshesAllTexts());
    m_cursor.Follow();
    m_models.Update(param.elapsed);
}

// The side is lit and the arrow restarted even if StepRow changes nothing, as at the end of a
// list. Button rows are passed on too, and the override must ignore them.
void UiHQ_SystemOptionList::Step(bool right) {
    m_pressedSide = right ? kRight : kLeft;
    StepRow(m_currentRow, right);
    m_models.RestartArrow();
    ++m_arrowStarts;
}

void UiHQ_SystemOptionList::OnCloseRequest() {
    ui::CloseAndRelease(m_footer);
    ui::CloseAndRelease(m_header);
}

// k counts buttons, not rows. Wide buttons stack 44 apart, so k = 1 lies at buttonY + 44; the
// single button ignores k and is centred, at x 140 in a window 600 wide.
void UiHQ_SystemOptionList::ButtonRect(int32_t k, float* x, float* y, float* width) const {
    if (m_layout.wideButtons) {
        *x = 50.0f;
        *y = m_layout.buttonY + kListButtonStep * static_cast<float>(k);
        *width = 500.0f;
        return;
    }
    *x = static_cast<float>(m_layout.rect[2]) / 2.0f - kListSingleButtonWidth / 2.0f;
    *y = m_layout.buttonY;
    *width = kListSingleButtonWidth;
}

void UiHQ_SystemOptionList::Draw(xgl::gs::Context& context) {
    if (!BeginFrameDraw(context)) return;
    DrawRows(context);
    DrawTexts(context);
    DrawArrows(context);
    EndFrameDraw(context);
}

void UiHQ_SystemOptionList::DrawRows(xgl::gs::Context& context) {
    for (int32_t row = 0; row < m_layout.valueRows; ++row) {
        const float top = m_top + kListRowInset + static_cast<float>(row) * m_rowHeight;
        m_models.DrawLabelPanel(context, top, top + m_rowHeight, row == m_currentRow);
        m_models.DrawValuePanel(context, top, top + m_rowHeight, row == m_currentRow);
    }
    for (int32_t row = m_layout.rows - 1; row >= m_layout.valueRows; --row) {
        float x = 0.0f, y = 0.0f, width = 0.0f;
        // With three value rows, row 3 becomes button 0.
        ButtonRect(row - m_layout.valueRows, &x, &y, &width);
        m_models.DrawButton(context, x, y, width, row == m_currentRow);
    }
}

void UiHQ_SystemOptionList::DrawTexts(xgl::gs::Context& context) {
    xgl::Font* font = ui::BeginCursorLabels(context, this, 3.0f, 3.0f);
    if (!font) return;
    ui::CursorLabel how;
    for (int32_t row = 0; row < m_layout.valueRows; ++row) {
        const float y = m_top + kListRowInset + static_cast<float>(row) * m_rowHeight + 2.5f;
        how.scaleX = how.scaleY = m_textScale;
        how.centre = false;
        ui::DrawCursorLabel(*font, context, m_rows[row].first, how, 15.0f, y);
        how.centre = true;
        ui::DrawCursorLabel(*font, context, m_rows[row].second, how, kListValueCentreX, y);
    }
    // Button labels have a fixed scale; the layout's textScale reaches only the value rows.
    how.scaleX = how.scaleY = kListButtonScaleText;
    // Of a button row only `first` is drawn, so RefreshTexts need not fill its other fields.
    for (int32_t row = m_layout.valueRows; row < m_layout.rows; ++row) {
        const int32_t k = row - m_layout.valueRows;
        if (m_layout.wideButtons) {
            how.centre = false;
            ui::DrawCursorLabel(*font, context, m_rows[row].first, how, 75.0f,
                                m_layout.labelY + kListButtonStep * static_cast<float>(k));
        } else {
            how.centre = true;
            ui::DrawCursorLabel(*font, context, m_rows[row].first, how, static_cast<float>(m_layout.rect[2]) / 2.0f,
                                m_layout.labelY);
        }
    }
    ui::EndCursorLabels(*font, context);
}

void UiHQ_SystemOptionList::DrawArrows(xgl::gs::Context& context) {
    // Button rows have no arrows, and the check also keeps the index into m_rows within the value
    // rows.
    if (m_currentRow < 0 || m_currentRow >= m_layout.valueRows) return;
    const float y = m_top + kListRowInset + static_cast<float>(m_currentRow) * m_rowHeight + m_rowHeight / 2.0f;
    m_models.DrawArrows(context, m_rows[m_currentRow].value, y, m_pressedSide);
}
