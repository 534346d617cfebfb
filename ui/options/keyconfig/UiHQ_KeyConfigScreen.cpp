#include "ui/options/keyconfig/UiHQ_KeyConfigScreen.h"

#include "base/text/DebugPrint.h"
#include "flow/gamedata/GameDataMgr.h"
#include "graphics/font/Font.h"
#include "ui/framework/SystemCore.h"
#include "ui/framework/TaggedText.h"
#include "ui/framework/dialogs/CommonDialog.h"
#include "ui/framework/dialogs/UiCommonDialog_Message.h"
#include "ui/hq/HqCommon.h"
#include "ui/options/keyconfig/UiCommon_KeyConfigUtil.h"
#include "ui/options/keyconfig/UiHQ_KeyConfigDialog.h"
#include "ui/options/player/PlayerOptionScreens.h"

namespace {

constexpr float kKeyScreenSlide = 400.0f;
constexpr float kKeyWindowBorder = 10.0f;
constexpr float kKeyButtonScale = 20.0f;
constexpr float kKeyNameCentreX = 450.0f;
constexpr float kKeyTextEdge = 3.0f;
constexpr float kKeyLetterSpacing = 4.0f;
constexpr float kKeyDescriptionScale = 0.8f;
constexpr float kKeyDescriptionLine = 30.0f;
constexpr int32_t kKeyItemHeight = 32;
constexpr int32_t kKeyItemWidth = 300;

constexpr const char16_t* const kKeyCorners[] = {u"LT", u"RT", u"LB", u"RB"};
constexpr const char16_t* const kKeyButtonAnchors[] = {u"left", u"right"};

bool TwoLocalPlayers() {
    const GameDataMgr* data = GameDataMgr::GetInstance();
    return data && data->GetLocalPlayerCount() >= 2;
}

// The question and notice boxes of the key screens: beside the player's
// screen with two local players.
UiCommonDialog_Message::InitParam KeyConfigMessage(const char16_t* textKey, int32_t player, uint32_t width,
                                                   uint8_t flags) {
    UiCommonDialog_Message::InitParam message;
    message.kind = ui::Base::kKindScreen;
    message.message = ui::DialogText(textKey);
    message.maxWidth = width;
    message.flags = flags;
    message.inputGroup = player;
    if (TwoLocalPlayers()) message.position[0] = player == 0 ? -kKeyScreenSlide : kKeyScreenSlide;
    return message;
}

}  // namespace

void DrawKeyConfigTextLines(xgl::Font& font, xgl::gs::Context& context, const std::u16string& text,
                            const ui::CursorLabel& how, float x, float y, float step, float wrapWidth) {
    std::vector<std::u16string> lines;
    if (wrapWidth > 0.0f) {
        // Broken as the boxes of the screens break their text, at the
        // label's scale and the bracket's letter spacing.
        const float spacing = font.DrawParam().letterSpacing;
        ui::TextDrawParam param;
        param.context = &context;
        param.font = &font;
        param.scale = how.scaleX;
        param.letterSpacing = spacing;
        ui::LayoutTaggedText(
            param, {0.0f, 0.0f, wrapWidth, 0.0f}, text.c_str(), false,
            [](void* user, const ui::TextDrawParam&, const tpk::mt::Matrix&, const float*, const std::u16string& line) {
                static_cast<std::vector<std::u16string>*>(user)->push_back(line);
            },
            &lines);
        font.SetDrawLetterSpacing(spacing);
    } else {
        size_t from = 0;
        while (from <= text.size()) {
            const size_t end = text.find(u'\n', from);
            const size_t stop = end == std::u16string::npos ? text.size() : end;
            lines.push_back(text.substr(from, stop - from));
            from = stop + 1;
        }
    }
    ui::CursorLabel line = how;
    // A word wider than the width alone on its line is squeezed into it.
    if (wrapWidth > 0.0f) line.maxWidth = static_cast<int32_t>(wrapWidth);
    for (const std::u16string& piece : lines) {
        ui::DrawCursorLabel(font, context, piece, line, x, y);
        y += step;
    }
}

std::u16string KeyBindingText(int32_t player, int32_t action) {
    GameDataMgr* data = GameDataMgr::GetInstance();
    if (!data || player < 0 || player > 1) return ui::DialogText(u"OptionPlayer_NoAssign");
    return ui::DialogText(GetKeyTextKey(data->Options().players[player], action));
}

xgs::ui::ObjectWeak OpenKeyConfigMessage(const char16_t* textKey, int32_t player, uint32_t width, uint8_t flags,
                                         ui::DialogCallback callback) {
    xgs::ui::System* system = xgs::ui::System::GetInstance();
    if (!system) return {};
    UiCommonDialog_Message::InitParam message = KeyConfigMessage(textKey, player, width, flags);
    message.callback = std::move(callback);
    return system->Create<UiCommonDialog_Message>(message);
}

UiHQ_KeyConfigScreen::UiHQ_KeyConfigScreen(InitParamBase& param, const Layout& layout)
    : UiFrame_Model(param, kWindowFile, kKeyWindowBorder), m_param(ReadOptionScreenParam(param)), m_layout(layout) {
    m_rows.resize(static_cast<size_t>(m_layout.rowCount));
    for (int32_t row = 0; row < m_layout.rowCount; ++row)
        m_rows[static_cast<size_t>(row)].first = ui::DialogText(m_layout.rows[row].label);
    for (int32_t k = 0; k < m_layout.commandCount; ++k) m_legends.push_back(ui::DialogText(m_layout.commands[k].legend));
    if (m_layout.description) m_description = ui::DialogText(m_layout.description);
    RefreshTexts();
    Initialize(m_param.player);
    if (TwoLocalPlayers()) m_shift = m_layout.twoPlayerShift;
    PlaceOptionWindow(*this, m_transition, m_param.player, m_offsetX, kKeyScreenSlide, -300, m_layout.frameY, 600,
                      m_layout.frameHeight + static_cast<int32_t>(m_shift));
    SetCovers(true);

    m_cursor.SetFrame(this);
    m_cursor.SetMode(ui::CursorBase::kModeList);
    m_cursor.SetWrapMode(0);
    m_cursor.ClearItems();
    for (int32_t row = 0; row < m_layout.rowCount; ++row) {
        ui::CursorBase::ItemDesc item;
        item.rect = {0, kKeyItemHeight * row, kKeyItemWidth, kKeyItemHeight};
        item.value = static_cast<uint64_t>(static_cast<int64_t>(m_layout.rows[row].action));
        m_cursor.AddItem(item);
    }
    for (int32_t k = 0; k < m_layout.commandCount; ++k) {
        ui::CursorBase::ItemDesc item;
        item.rect = {0, kKeyItemHeight * (m_layout.rowCount + k), kKeyItemWidth, kKeyItemHeight};
        item.value = static_cast<uint64_t>(static_cast<int64_t>(m_layout.firstCommandId + m_layout.commandIdStep * k));
        m_cursor.AddItem(item);
    }
    m_selectedId = m_layout.rowCount > 0 ? m_layout.rows[0].action : m_layout.firstCommandId;

    if (m_param.header) {
        m_header = hq::OpenHeader(ui::DialogText(u"VexMenu_Option"), 344.0f, 64.0f, 24.0f, -230.0f);
        m_footer = hq::OpenFooter(ui::DialogText(OptionControlHelpKey()), 700.0f, 0.7f, 740.0f, 30.0f);
    }

    LoadOptionSlots(m_selectBaseFile, kSelectBaseFile, kKeyCorners, 4, {&m_selectBase});
    LoadOptionSlots(m_panelFile, kPanelFile, kKeyCorners, 4, {&m_panelNormal, &m_panelSelected});
    LoadOptionSlots(m_buttonFile, kButtonFile, kKeyButtonAnchors, 2, {&m_buttonNormal, &m_buttonSelected});
    m_panelNormal.PlayTrack(UiCursor_ModelSlot::kRoleNormal, 2);
    m_panelSelected.PlayTrack(UiCursor_ModelSlot::kRoleSelected, 2);
    m_buttonNormal.PlayTrack(UiCursor_ModelSlot::kRoleNormal, 2);
    m_buttonSelected.PlayTrack(UiCursor_ModelSlot::kRoleSelected, 2);
}

UiHQ_KeyConfigScreen::~UiHQ_KeyConfigScreen() = default;

int32_t UiHQ_KeyConfigScreen::CommandIndex(int64_t id) const {
    if (m_layout.commandIdStep == 0) return -1;
    const int64_t offset = id - m_layout.firstCommandId;
    if (offset % m_layout.commandIdStep != 0) return -1;
    const int64_t k = offset / m_layout.commandIdStep;
    return k >= 0 && k < m_layout.commandCount ? static_cast<int32_t>(k) : -1;
}

float UiHQ_KeyConfigScreen::CommandButtonY(int32_t k) const {
    return m_layout.buttonY + m_shift + static_cast<float>(kCommandStep * k);
}

float UiHQ_KeyConfigScreen::CommandLegendY(int32_t k) const {
    return m_layout.legendY + m_shift + static_cast<float>(kCommandStep * k);
}

bool UiHQ_KeyConfigScreen::HasModels() const {
    return m_selectBase.HasModel() && m_panelNormal.HasModel() && m_buttonNormal.HasModel();
}

void UiHQ_KeyConfigScreen::RefreshTexts() {
    for (int32_t row = 0; row < m_layout.rowCount; ++row)
        m_rows[static_cast<size_t>(row)].second = KeyBindingText(m_param.player, m_layout.rows[row].action);
}

void UiHQ_KeyConfigScreen::Update(const UpdateParam& param) {
    UpdateTransition(param);
    if (hq::ReadsInput(*this, param)) {
        const xgs::UiInput::DeviceSet& set = param.activeInput->GetPadBindings(GetInputGroup());
        const uint32_t repeat = set.words[xgs::UiInput::kRepeat];
        const uint32_t pressed = set.words[xgs::UiInput::kPressed];
        bool moved = false;
        if (repeat & xgs::kUiUp) moved = m_cursor.Move(ui::CursorBase::kDirPrevious, 0) || moved;
        if (repeat & xgs::kUiDown) moved = m_cursor.Move(ui::CursorBase::kDirNext, 0) || moved;
        if (moved && m_cursor.GetCurrent()) m_selectedId = static_cast<int64_t>(m_cursor.GetCurrent()->value);
        const bool onCommand = CommandIndex(m_selectedId) >= 0;
        bool opened = false;
        if (m_layout.entry == KeyEntry::kPadButton && !onCommand) {
            // Every pad button binds here, decide and cancel too.
            const int32_t code = xgs::ui::UiCommon_KeyConfigUtil::GetPressedKey(*param.activeInput, m_param.player);
            if (code != 0)
                xgs::ui::UiCommon_KeyConfigUtil::AssignKey(m_param.player, m_layout.group,
                                                           static_cast<int32_t>(m_selectedId), code);
        } else if (pressed & xgs::kUiDecide) {
            opened = Decide();
        }
        // What the decide opened (the capture dialog, the question, a child
        // screen) answers to this screen's player: a cancel of the same
        // update would leave it without its screen. The vehicle menu's
        // screens stand on their own.
        bool cancels = (pressed & xgs::kUiCancel) != 0 && !IsClosed();
        if (m_layout.cancel != CancelRule::kAlways) cancels = cancels && !opened;
        if (m_layout.cancel == CancelRule::kOnCommandsUnlessOpened) cancels = cancels && onCommand;
        if (cancels) {
            ui::PlayMenuSe(kCancelSe);
            Close();
        }
    }
    RefreshTexts();
    m_cursor.Follow();
    for (UiCursor_ModelSlot* slot : {&m_panelNormal, &m_panelSelected, &m_buttonNormal, &m_buttonSelected})
        slot->UpdateTracks(param.elapsed);
}

void UiHQ_KeyConfigScreen::Close() {
    OnCloseRequest();
    RequestClose();
}

bool UiHQ_KeyConfigScreen::Decide() {
    xgs::ui::System* system = xgs::ui::System::GetInstance();
    const int32_t k = CommandIndex(m_selectedId);
    if (k < 0) {
        // A row: found through the layout's action table, never by its place.
        for (int32_t row = 0; row < m_layout.rowCount; ++row) {
            if (m_layout.rows[row].action != m_selectedId || !system) continue;
            UiHQ_KeyConfigDialog::InitParam dialog;
            dialog.player = m_param.player;
            dialog.label = m_rows[static_cast<size_t>(row)].first;
            dialog.group = m_layout.group;
            dialog.action = m_layout.rows[row].action;
            m_keyDialog = system->Create<UiHQ_KeyConfigDialog>(dialog);
            return true;
        }
        return false;
    }
    const Command& command = m_layout.commands[k];
    switch (command.kind) {
        case CommandKind::kReturn:
            ui::PlayMenuSe(ui::kCursorDecideSe);
            Close();
            return true;
        case CommandKind::kDefault:
            OpenDefaultQuestion();
            ui::PlayMenuSe(ui::kCursorDecideSe);
            return true;
        case CommandKind::kOpenScreen:
            if (system) {
                OptionScreenParam record;
                record.player = m_param.player;
                record.header = m_param.header;
                // Traced by the core while no screen of that name is provided.
                system->CreateObject(command.screen, record);
            }
            return true;
    }
    return false;
}

void UiHQ_KeyConfigScreen::OpenDefaultQuestion() {
    // The answer needs the player and the layout's constant tables only, so
    // it acts even when the screen has gone meanwhile.
    const int32_t player = m_param.player;
    const Layout copy = m_layout;
    m_question = OpenKeyConfigMessage(
        u"OptionPlayer_ConfirmDefault", player, 1200,
        UiCommonDialog_Message::kYesNo | UiCommonDialog_Message::kDefaultNo | UiCommonDialog_Message::kCancelable,
        [player, copy](const ui::Base::CommonCallbackResult& handed, void*) {
            const auto* result = handed.GetResultAs<UiCommonDialog_Message::Result>();
            if (result) OnConfirmDefaultResult(result->answer, player, copy);
        });
}

void UiHQ_KeyConfigScreen::OnConfirmDefaultResult(int32_t answer, int32_t player, const Layout& layout) {
    if (answer != UiCommonDialog_Message::kAnswerYes || player < 0 || player > 1) return;
    GameDataMgr* data = GameDataMgr::GetInstance();
    if (!data) return;
    data->Options().players[player].SetDefaults(layout.resetBits);
    if (layout.group > xgs::ui::kBaseKeyGroup) {
        // A restored key that a base action holds leaves the screen's action
        // unassigned (the base keys win), silently.
        for (int32_t row = 0; row < layout.rowCount; ++row) {
            const int32_t action = layout.rows[row].action;
            const int32_t code = xgs::ui::UiCommon_KeyConfigUtil::GetBinding(player, action);
            if (xgs::ui::UiCommon_KeyConfigUtil::IsKeyUsedByGroup3(player, code, layout.group))
                data->Options().players[player].bindings[action] = 0;
        }
        return;
    }
    if (layout.group != xgs::ui::kBaseKeyGroup) return;
    // The restored base keys leave groups 4 to 10.
    bool unbound = false;
    for (int32_t row = 0; row < layout.rowCount; ++row) {
        const int32_t code = xgs::ui::UiCommon_KeyConfigUtil::GetBinding(player, layout.rows[row].action);
        if (xgs::ui::UiCommon_KeyConfigUtil::UnbindOutsideBase(player, code)) unbound = true;
    }
    tpk::DebugPrint("UiHQ_KeyConfigScreen( player %d : defaults restored%s )\n", player,
                    unbound ? ", class and vehicle keys unbound" : "");
    if (unbound) OpenKeyConfigMessage(u"OptionPlayer_ForceResetKey", player, TwoLocalPlayers() ? 600 : 800, 0, {});
}

void UiHQ_KeyConfigScreen::OnCloseRequest() {
    ui::CloseAndRelease(m_footer);
    ui::CloseAndRelease(m_header);
}

void UiHQ_KeyConfigScreen::Draw(xgl::gs::Context& context) {
    if (!BeginFrameDraw(context)) return;
    int32_t current = -1;
    for (int32_t row = 0; row < m_layout.rowCount; ++row)
        if (m_layout.rows[row].action == m_selectedId) current = row;
    if (m_layout.rowCount > 0)
        DrawOptionRowPanels(context, m_selectBase, m_panelNormal, m_panelSelected, m_top, m_rowHeight,
                            m_layout.rowCount, current, nullptr);
    const float width = static_cast<float>(GetRect()->width);
    const int32_t selected = CommandIndex(m_selectedId);
    for (int32_t k = m_layout.commandCount - 1; k >= 0; --k) {
        const float x = width / 2.0f - m_layout.buttonWidth / 2.0f;
        const float y = CommandButtonY(k);
        const float anchors[2][2] = {{x, y}, {x + m_layout.buttonWidth, y}};
        (k == selected ? m_buttonSelected : m_buttonNormal).Draw(context, anchors, 2, kKeyButtonScale);
    }
    if (!m_title.empty()) DrawOptionTitleLine(context, width, m_top);
    DrawTexts(context);
    EndFrameDraw(context);
}

void UiHQ_KeyConfigScreen::DrawTexts(xgl::gs::Context& context) {
    xgl::Font* font = ui::BeginCursorLabels(context, this, kKeyTextEdge, kKeyLetterSpacing);
    if (!font) return;
    ui::CursorLabel how;
    if (!m_title.empty()) {
        how.scaleX = how.scaleY = m_textScale;
        how.centre = true;
        ui::DrawCursorLabel(*font, context, m_title, how, static_cast<float>(GetRect()->width) / 2.0f, 5.0f);
    }
    for (int32_t row = 0; row < m_layout.rowCount; ++row) {
        const float y = m_top + 13.0f + static_cast<float>(row) * m_rowHeight;
        how.scaleX = how.scaleY = m_layout.labelScale;
        how.centre = false;
        ui::DrawCursorLabel(*font, context, m_rows[static_cast<size_t>(row)].first, how, 15.0f, y);
        how.scaleX = how.scaleY = m_layout.keyScale;
        how.centre = true;
        ui::DrawCursorLabel(*font, context, m_rows[static_cast<size_t>(row)].second, how, kKeyNameCentreX, y);
    }
    how.scaleX = how.scaleY = m_layout.legendScale;
    how.centre = false;
    for (int32_t k = 0; k < m_layout.commandCount; ++k)
        ui::DrawCursorLabel(*font, context, m_legends[static_cast<size_t>(k)], how, m_layout.legendX, CommandLegendY(k));
    if (!m_description.empty()) {
        how.scaleX = how.scaleY = kKeyDescriptionScale;
        DrawKeyConfigTextLines(*font, context, m_description, how, m_layout.legendX, m_top + m_layout.descriptionY,
                               kKeyDescriptionLine, 0.0f);
    }
    ui::EndCursorLabels(*font, context);
}
