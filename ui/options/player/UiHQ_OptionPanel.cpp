/*
 * Runs an options panel from a table of rows: value rows on top, command buttons below. Build lays
 * out the window and gives the cursor one item per visible row. Each Update then turns input into
 * cursor moves, field steps or commands, and re-reads the fields to see whether the cached texts
 * in m_rows are stale. Draw uses only that cache and the current row, so a changed field shows
 * once Update has refreshed it. The free functions at the top do the window placing, slot loading
 * and panel drawing in a form that needs no panel object.
 */
#include "ui/options/player/UiHQ_OptionPanel.h"

#include <bit>
#include <cmath>

#include "animation_physics/animation/AnimationModel.h"
#include "base/resource/ResourceManager.h"
#include "base/text/DebugPrint.h"
#include "flow/gamedata/GameDataMgr.h"
#include "framework/input/ControllerManager.h"
#include "framework/input/InputSettings.h"
#include "graphics/deferred/DrawUtility.h"
#include "graphics/font/Font.h"
#include "platform/gpu/GpuTypes.h"
#include "ui/framework/SystemCore.h"
#include "ui/framework/dialogs/CommonDialog.h"
#include "ui/framework/dialogs/UiCommonDialog_Message.h"
#include "ui/hq/HqCommon.h"
#include "ui/options/player/PlayerOptionScreens.h"

namespace {

constexpr float kOptionPanelDepth = -800.0f;
constexpr float kOptionPanelSlide = 400.0f;
// Buttons are 32 high, so a step of 44 leaves a gap of 12 between them.
constexpr int32_t kOptionCommandStep = 44;
// A row's item from x 10 to 590; rows start 10 below the top.
constexpr float kOptionLabelLeft = 10.0f;
constexpr float kOptionValueLeft = OptionRowModels::kValueLeft;
constexpr float kOptionValueRight = 590.0f;
constexpr float kOptionRowInset = 10.0f;
constexpr float kOptionValueCentreX = 450.0f;
constexpr float kOptionTextEdge = 3.0f;
constexpr float kOptionLetterSpacing = 3.0f;
constexpr float kOptionTitleScale = 0.7f;
constexpr float kOptionCommandScale = 0.8f;
constexpr int32_t kOptionButtonX = 50;
constexpr int32_t kOptionButtonWidth = 500;
constexpr int32_t kOptionButtonHeight = 32;
constexpr const char16_t* kOptionSelectMaterial = u"SelectBase";
constexpr const char16_t* kOptionControlColour = u"prog_control_color";

constexpr const char16_t* const kOptionCorners[] = {u"LT", u"RT", u"LB", u"RB"};
constexpr const char16_t* const kOptionButtonAnchors[] = {u"left", u"right"};
constexpr const char16_t* const kOptionArrowNode[] = {u"Arrow01"};

}  // namespace

void LoadOptionSlots(UiCursor_File& file, const char16_t* path, const char16_t* const* anchors, int32_t count,
                     std::initializer_list<UiCursor_ModelSlot*> slots) {
    if (!file.Open(path, "UiHQ_OptionPanel")) return;
    for (UiCursor_ModelSlot* slot : slots) slot->Load(file.Document(), anchors, count);
}

void SetOptionControlColour(UiCursor_ModelSlot& slot, float alpha) {
    AnimationModel* model = slot.Model();
    if (!model) return;
    const float colour[4] = {1.0f, 1.0f, 1.0f, alpha};
    uint32_t words[4];
    // The parameter is handed over as 32-bit words, so each float keeps its bit pattern and is not
    // converted to an integer: 1.0 goes in as 0x3F800000.
    for (int i = 0; i < 4; ++i) words[i] = std::bit_cast<uint32_t>(colour[i]);
    model->SetMaterialParameter(kOptionSelectMaterial, kOptionControlColour, words);
}

void PlaceOptionWindow(ui::FrameBase& frame, UiTransition_Transform& transition, int32_t player, float offsetX,
                       float slideY, int32_t x, int32_t y, int32_t width, int32_t height) {
    frame.SetKind(ui::Base::kKindScreen, ui::Base::kSpaceMenuScaledText);
    frame.SetLayer(3);
    frame.SetRect(x, y, width, height);
    tpk::mt::Matrix placement = tpk::mt::kIdentityMatrix;
    placement.m[3][0] = offsetX;
    placement.m[3][2] = kOptionPanelDepth;
    frame.SetTransform(placement);
    frame.EnableInput(player);
    const GameDataMgr* data = GameDataMgr::GetInstance();
    const bool twoPlayers = data && data->GetLocalPlayerCount() >= 2;
    const float side = player == 0 ? -kOptionPanelSlide : kOptionPanelSlide;
    // The window slides along one axis only. With two players it is sideways, -400 for player 0
    // and +400 for the other, towards the player's own side; with one player it is vertical by
    // slideY. The same offset serves all three poses.
    const float offset[4] = {twoPlayers ? side : 0.0f, twoPlayers ? 0.0f : slideY, 0.0f, 1.0f};
    transition.SetOffsets(offset, offset, offset);
    frame.SetTransition(&transition);
}

void DrawOptionTitleLine(xgl::gs::Context& context, float width, float top) {
    static constexpr float kGreen[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    const float line[2][3] = {{0.0f, top + 5.0f, 0.0f}, {width, top + 5.0f, 0.0f}};
    xgl::ren::DrawUtility::DrawPositionVertices(context, tpk::mt::kIdentityMatrix, kGreen,
                                                static_cast<int32_t>(pal::gpu::PrimitiveTopology::LineList), line, 2);
}

// Row 2 with top 0 and height 34 spans y 10 + 2 x 34 = 78 to 112. A null shown array means that no
// row is hidden; otherwise it needs at least rows entries.
void DrawOptionRowPanels(xgl::gs::Context& context, UiCursor_ModelSlot& labels, UiCursor_ModelSlot& values,
                         UiCursor_ModelSlot& currentValue, float top, float rowHeight, int32_t rows, int32_t current,
                         const uint8_t* shown) {
    constexpr float kScale = UiHQ_OptionPanel::kPanelScale;
    for (int32_t row = 0; row < rows; ++row) {
        if (shown && !shown[row]) continue;
        const float y0 = top + kOptionRowInset + static_cast<float>(row) * rowHeight;
        const float y1 = y0 + rowHeight;
        const float label[4][2] = {{kOptionLabelLeft, y0}, {kOptionValueLeft, y0}, {kOptionLabelLeft, y1},
                                   {kOptionValueLeft, y1}};
        // One label model serves all the rows, so its alpha has to be set again before each draw,
        // or a row would inherit the light of the one before.
        SetOptionControlColour(labels, row == current ? 1.0f : 0.0f);
        labels.Draw(context, label, 4, kScale);
    }
    for (int32_t row = 0; row < rows; ++row) {
        if (shown && !shown[row]) continue;
        const float y0 = top + kOptionRowInset + static_cast<float>(row) * rowHeight;
        const float y1 = y0 + rowHeight;
        const float value[4][2] = {{kOptionValueLeft, y0}, {kOptionValueRight, y0}, {kOptionValueLeft, y1},
                                   {kOptionValueRight, y1}};
        (row == current ? currentValue : values).Draw(context, value, 4, kScale);
    }
}

// Nothing is laid out here: the derived constructor calls Build, or leaves it out when it hands
// over to another panel. The layout's row table must outlive the panel if the layout keeps it by
// pointer, as the static tables do.
UiHQ_OptionPanel::UiHQ_OptionPanel(InitParamBase& param, const Layout& layout)
    : UiFrame_Model(param, kWindowFile, kWindowBorder), m_param(ReadOptionScreenParam(param)), m_layout(layout) {}

UiHQ_OptionPanel::~UiHQ_OptionPanel() {
    // A panel that handed over was never built and has no bindings to apply.
    if (!m_built) return;
    // Bindings changed on the key-configuration screens take effect now.
    if (xgs::ControllerManager* controllers = xgs::ControllerManager::GetInstance()) controllers->RefreshBindings();
    tpk::DebugPrint("UiHQ_OptionPanel( player %d : bindings refreshed )\n", m_param.player);
}

// Called once from a derived constructor. Initialize has to come before the window is placed and
// the items are made, because both use the offsets and heights it sets.
void UiHQ_OptionPanel::Build() {
    m_built = true;
    BuildRows();
    Initialize(m_param.player);
    // This must follow Initialize, which puts the scale back to 0.8. A layout scale of 0 means no
    // override; the keyboard panel's 0.65 replaces it.
    if (m_layout.textScale > 0.0f) m_textScale = m_layout.textScale;
    SetStartDelay(0);
    PlaceOptionWindow(*this, m_transition, m_param.player, m_offsetX, -kOptionPanelSlide, -300, -300, 600, 645);
    SetCovers(true);

    m_cursor.SetFrame(this);
    m_cursor.SetMode(ui::CursorBase::kModeList);
    m_cursor.SetWrapMode(0);
    m_cursor.ClearItems();
    for (uint8_t& visible : m_visible) visible = 1;
    // The last row is the chat row in both tables, and only player 0 gets it.
    if (m_param.player != 0) m_visible[kRows - 1] = 0;
    for (int32_t row = 0; row < kRows; ++row) {
        // A hidden row gets no cursor item, so the cursor cannot land on it. The rows keep their
        // indices and no gap is closed, which is harmless to the layout as the hidden row is the
        // last.
        if (!m_visible[row]) continue;
        ui::CursorBase::ItemDesc item;
        if (row < m_layout.valueRows) {
            // This must match the y used by DrawRows, DrawTexts and DrawArrows, or the cursor and
            // the picture drift apart. Row 3 under a two-player title: 28 + 10 + 3 x 34 = 140.
            const auto y = static_cast<int32_t>(m_top + kOptionRowInset + static_cast<float>(row) * m_rowHeight);
            item.rect = {static_cast<int32_t>(kOptionLabelLeft), y, static_cast<int32_t>(kOptionValueRight - kOptionLabelLeft),
                         static_cast<int32_t>(m_rowHeight)};
        } else {
            // Commands count from the first one: on the pad panel rows 12 to 15 become k 0 to 3,
            // so the buttons lie 0, 44, 88 and 132 below commandButtonY.
            const int32_t k = row - m_layout.valueRows;
            item.rect = {kOptionButtonX, static_cast<int32_t>(m_layout.commandButtonY) + kOptionCommandStep * k,
                         kOptionButtonWidth, kOptionButtonHeight};
        }
        // The item carries its row number, which Update reads back into m_currentRow after a move.
        item.value = static_cast<uint64_t>(row);
        m_cursor.AddItem(item);
    }
    m_currentRow = 0;

    if (m_param.header) {
        m_header = hq::OpenHeader(ui::DialogText(u"VexMenu_Option"), 344.0f, 64.0f, 24.0f, -230.0f);
        m_footer = hq::OpenFooter(ui::DialogText(OptionControlHelpKey()), 690.0f, 0.7f, 740.0f, 30.0f);
    }

    m_models.Load("UiHQ_OptionPanel");
    m_pressedSide = kNoSide;
}

bool UiHQ_OptionPanel::HasModels() const { return m_models.HasModels(); }

// Empties the cached rows before reading them all again; used for the first fill and after a
// reset.
void UiHQ_OptionPanel::BuildRows() {
    for (int32_t row = 0; row < kRows; ++row) m_rows[row] = WStringPairValue();
    RefreshTexts();
}

// Compares the text generation, the help key and each row's value with those seen last, and stores
// the new ones in the same pass. A change is therefore reported once, and a caller that gets true
// must refresh the texts or they stay stale.
bool UiHQ_OptionPanel::TextSourcesChanged() {
    tpk::res::ResourceManager* resources = tpk::res::ResourceManager::GetInstance();
    const uint64_t generation = resources ? resources->TextGeneration() : 0;
    const char16_t* help = OptionControlHelpKey();
    bool changed = !m_textsRead || generation != m_textGeneration || help != m_helpKey;
    // The loop does not stop at the first difference, since each row's stored value must be
    // brought up to date; otherwise a second changed row would be reported again at the next call.
    for (int32_t row = 0; row < kRows; ++row) {
        const OptionRowSpec& spec = m_layout.rows[row];
        // Percent values are compared by their bits, so an unchanged NaN counts as equal and does
        // not force a refresh at every update. Command rows stay at 0 and never count as changed.
        uint32_t value = 0;
        if (spec.kind == OptionKind::kPercent)
            value = std::bit_cast<uint32_t>(ReadOptionPercent(spec.field, m_param.player));
        else if (spec.kind != OptionKind::kCommand)
            value = static_cast<uint32_t>(ReadOptionChoice(spec.field, m_param.player));
        changed = changed || value != m_rowValues[row];
        m_rowValues[row] = value;
    }
    m_textsRead = true;
    m_textGeneration = generation;
    m_helpKey = help;
    return changed;
}

// Rewrites the label, value text and arrow flags of each row, hidden ones included, and the header
// and footer lines, so that a change of language data or of control scheme reaches them too.
void UiHQ_OptionPanel::RefreshTexts() {
    for (int32_t row = 0; row < kRows; ++row) {
        const OptionRowSpec& spec = m_layout.rows[row];
        WStringPairValue& record = m_rows[row];
        record.first = spec.label ? ui::DialogText(spec.label) : std::u16string();
        record.second = OptionValueText(spec, m_param.player);
        record.value = OptionArrowFlags(spec, m_param.player);
    }
    hq::SetHeaderTitle(m_header, ui::DialogText(u"VexMenu_Option"));
    hq::SetFooterLine(m_footer, ui::DialogText(OptionControlHelpKey()));
}

void UiHQ_OptionPanel::Update(const UpdateParam& param) {
    UpdateTransition(param);
    // Cleared at each update and set again by Step, so an arrow looks pressed only after an update
    // in which a step was read.
    m_pressedSide = kNoSide;
    if (!m_built) return;
    if (hq::ReadsInput(*this, param)) {
        // Moves and steps use the repeating bits, so holding a direction goes on; decide and
        // cancel use the pressed bits, so holding a button does not confirm or close again and
        // again.
        const xgs::UiInput::DeviceSet& set = param.activeInput->GetPadBindings(GetInputGroup());
        const uint32_t repeat = set.words[xgs::UiInput::kRepeat];
        const uint32_t pressed = set.words[xgs::UiInput::kPressed];
        bool moved = false;
        if (repeat & xgs::kUiUp) moved = m_cursor.Move(ui::CursorBase::kDirPrevious, 0) || moved;
        if (repeat & xgs::kUiDown) moved = m_cursor.Move(ui::CursorBase::kDirNext, 0) || moved;
        if (moved && m_cursor.GetCurrent()) m_currentRow = static_cast<int32_t>(m_cursor.GetCurrent()->value);
        // Steps come after the moves, so a direction pair such as down and right in one update
        // changes the row just reached.
        if (repeat & xgs::kUiRight) Step(true);
        if (repeat & xgs::kUiLeft) Step(false);
        const bool ran = (pressed & xgs::kUiDecide) && Decide();
        // A decide that opened a screen or the question keeps the panel: the
        // cancel of the same update would leave what it opened without its
        // panel.
        if ((pressed & xgs::kUiCancel) && !ran) {
            ui::PlayMenuSe(kCancelSe);
            // The header and footer are separate screens and are closed here along with the panel.
            OnCloseRequest();
            RequestClose();
        }
    }
    // This runs even when the panel does not read input, so a shared value changed elsewhere, such
    // as a volume stepped on the other player's panel, shows up here as well. Coming after the
    // input, it also catches this update's own step.
    if (TextSourcesChanged()) RefreshTexts();
    m_cursor.Follow();
    m_models.Update(param.elapsed);
}

// On a command row no field changes; the pressed side is still noted, but DrawArrows draws nothing
// there.
void UiHQ_OptionPanel::Step(bool right) {
    m_pressedSide = right ? kRight : kLeft;
    if (m_currentRow >= 0 && m_currentRow < m_layout.valueRows)
        StepOptionRow(m_layout.rows[m_currentRow], m_param.player, right);
    m_models.RestartArrow();
}

// Returns false on a value row, where decide does nothing. On a command row it returns true even
// if no screen could be opened, and Update then ignores a cancel pressed in the same update.
bool UiHQ_OptionPanel::Decide() {
    if (m_currentRow < m_layout.valueRows || m_currentRow >= kRows) return false;
    ui::PlayMenuSe(ui::kCursorDecideSe);
    switch (m_layout.rows[m_currentRow].command) {
        case OptionCommand::kReset: OpenResetQuestion(); break;
        case OptionCommand::kKeyConfig: OpenByName(kOptionKeyConfigScreen); break;
        case OptionCommand::kDorozoKeyConfig: OpenByName(kOptionDorozoKeyConfigScreen); break;
        case OptionCommand::kKeyConfigForKeyboard: OpenByName(kOptionKeyConfigForKeyboardScreen); break;
        case OptionCommand::kChatShortcut: OpenChatShortCutCustomize(m_param.player); break;
        case OptionCommand::kNone: break;
    }
    return true;
}

void UiHQ_OptionPanel::OpenByName(const char16_t* name) {
    xgs::ui::System* system = xgs::ui::System::GetInstance();
    if (!system) return;
    // The record passes on the player and the header flag, so the opened screen serves the same
    // player and shows menu bars just when this panel does.
    OptionScreenParam record;
    record.player = m_param.player;
    record.header = m_param.header;
    // Unknown until the key-configuration screens are provided: traced by
    // the core, and the panel stays.
    system->CreateObject(name, record);
}

void UiHQ_OptionPanel::OpenResetQuestion() {
    xgs::ui::System* system = xgs::ui::System::GetInstance();
    if (!system) return;
    UiCommonDialog_Message::InitParam question;
    question.kind = kKindScreen;
    question.message = ui::DialogText(u"OptionPlayer_ConfirmDefault");
    question.maxWidth = 1200;
    question.flags =
        UiCommonDialog_Message::kYesNo | UiCommonDialog_Message::kDefaultNo | UiCommonDialog_Message::kCancelable;
    question.inputGroup = m_param.player;
    const GameDataMgr* data = GameDataMgr::GetInstance();
    // With two local players the question moves by the same 400 to the side as the asking player's
    // panel.
    if (data && data->GetLocalPlayerCount() >= 2) question.position[0] = m_param.player == 0 ? -400.0f : 400.0f;
    // The callback holds a weak handle, so the question does not keep the panel alive. An answer
    // that arrives after the panel is gone or closed is dropped.
    const xgs::ui::ObjectWeak self = GetWeakSelf();
    question.callback = [self](const ui::Base::CommonCallbackResult& handed, void*) {
        const auto* result = handed.GetResultAs<UiCommonDialog_Message::Result>();
        auto panel = xgs::ui::LockAs<UiHQ_OptionPanel>(self);
        if (result && panel && !panel->IsClosed()) panel->OnResetAnswer(result->answer);
    };
    m_question = system->Create<UiCommonDialog_Message>(question);
}

// Any answer but yes leaves the options as they are. After a reset the rows are rebuilt at once;
// the other player's panel picks up the shared values through its own TextSourcesChanged.
void UiHQ_OptionPanel::OnResetAnswer(int32_t answer) {
    if (answer != UiCommonDialog_Message::kAnswerYes) return;
    ResetPlayerOptions(m_param.player);
    BuildRows();
}

// Releases the menu bars only; the caller must still call RequestClose for the panel itself. The
// hand-over in UiHQ_Option calls it too, before bars were ever opened.
void UiHQ_OptionPanel::OnCloseRequest() {
    ui::CloseAndRelease(m_footer);
    ui::CloseAndRelease(m_header);
}

void UiHQ_OptionPanel::Draw(xgl::gs::Context& context) {
    // When the frame does not begin, EndFrameDraw must not run either, hence the early return.
    if (!BeginFrameDraw(context)) return;
    if (m_built) {
        DrawRows(context);
        // The title is empty unless there are two local players, so the line appears only with
        // them, in the 28 pixels plus inset that Initialize frees above the rows.
        if (!m_title.empty()) DrawOptionTitleLine(context, static_cast<float>(GetRect()->width), m_top);
        DrawTexts(context);
        DrawArrows(context);
    }
    EndFrameDraw(context);
}

// Label panels are drawn in one pass and value panels in a second, as in DrawOptionRowPanels, with
// the current row lit in both. The buttons use the same y formula as the cursor items in Build.
void UiHQ_OptionPanel::DrawRows(xgl::gs::Context& context) {
    for (int32_t row = 0; row < m_layout.valueRows; ++row) {
        if (!m_visible[row]) continue;
        const float top = m_top + kOptionRowInset + static_cast<float>(row) * m_rowHeight;
        m_models.DrawLabelPanel(context, top, top + m_rowHeight, row == m_currentRow);
    }
    for (int32_t row = 0; row < m_layout.valueRows; ++row) {
        if (!m_visible[row]) continue;
        const float top = m_top + kOptionRowInset + static_cast<float>(row) * m_rowHeight;
        m_models.DrawValuePanel(context, top, top + m_rowHeight, row == m_currentRow);
    }
    for (int32_t row = kRows - 1; row >= m_layout.valueRows; --row) {
        if (!m_visible[row]) continue;
        const float k = static_cast<float>(row - m_layout.valueRows);
        const float y = m_layout.commandButtonY + static_cast<float>(kOptionCommandStep) * k;
        m_models.DrawButton(context, static_cast<float>(kOptionButtonX), y, static_cast<float>(kOptionButtonWidth),
                            row == m_currentRow);
    }
}

void UiHQ_OptionPanel::DrawTexts(xgl::gs::Context& context) {
    xgl::Font* font = ui::BeginCursorLabels(context, this, kOptionTextEdge, kOptionLetterSpacing);
    // Without a font no label batch was begun, so EndCursorLabels is skipped as well.
    if (!font) return;
    ui::CursorLabel how;
    if (!m_title.empty()) {
        how.scaleX = how.scaleY = kOptionTitleScale;
        how.centre = true;
        ui::DrawCursorLabel(*font, context, m_title, how, static_cast<float>(GetRect()->width) / 2.0f, 5.0f);
    }
    for (int32_t row = 0; row < m_layout.valueRows; ++row) {
        if (!m_visible[row]) continue;
        const float y = m_top + kOptionRowInset + static_cast<float>(row) * m_rowHeight + 2.5f;
        // One label style object is reused for title, rows and commands, so scale and centring are
        // set again before each group; names are drawn from the left and values centred.
        how.scaleX = how.scaleY = m_textScale;
        how.centre = false;
        ui::DrawCursorLabel(*font, context, m_rows[row].first, how, 15.0f, y);
        how.centre = true;
        ui::DrawCursorLabel(*font, context, m_rows[row].second, how, kOptionValueCentreX, y);
    }
    how.scaleX = how.scaleY = kOptionCommandScale;
    how.centre = false;
    for (int32_t row = m_layout.valueRows; row < kRows; ++row) {
        if (!m_visible[row]) continue;
        const float k = static_cast<float>(row - m_layout.valueRows);
        ui::DrawCursorLabel(*font, context, m_rows[row].first, how, 75.0f,
                            m_layout.commandLabelY + static_cast<float>(kOptionCommandStep) * k);
    }
    ui::EndCursorLabels(*font, context);
}

void UiHQ_OptionPanel::DrawArrows(xgl::gs::Context& context) {
    // Command rows have no arrows, and the check also keeps the index below within the value rows.
    if (m_currentRow < 0 || m_currentRow >= m_layout.valueRows) return;
    // The arrows sit at half the row's height: row 0 without a title gives 0 + 10 + 0 + 17 = 27.
    // The flags come from the cached row, so at a percent of 1 only the left arrow bit is set.
    const float y = m_top + kOptionRowInset + static_cast<float>(m_currentRow) * m_rowHeight + m_rowHeight / 2.0f;
    m_models.DrawArrows(context, m_rows[m_currentRow].value, y, m_pressedSide);
}
