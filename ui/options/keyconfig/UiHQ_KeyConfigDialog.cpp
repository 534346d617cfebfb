#include "ui/options/keyconfig/UiHQ_KeyConfigDialog.h"

#include "base/text/DebugPrint.h"
#include "flow/gamedata/GameDataMgr.h"
#include "graphics/font/Font.h"
#include "ui/framework/SystemCore.h"
#include "ui/framework/dialogs/CommonDialog.h"
#include "ui/framework/dialogs/UiCommonDialog_Message.h"
#include "ui/hq/HqCommon.h"
#include "ui/options/keyconfig/UiCommon_KeyConfigUtil.h"
#include "ui/options/keyconfig/UiHQ_KeyConfigScreen.h"

namespace {

constexpr float kDialogSlide = 400.0f;
constexpr float kDialogBorder = 10.0f;
constexpr float kDialogPanelScale = 25.0f;
constexpr float kDialogTextScale = 0.8f;
constexpr float kDialogTextEdge = 3.0f;
constexpr float kDialogLetterSpacing = 4.0f;
constexpr float kDialogDescriptionLine = 26.0f;
constexpr float kDialogDescriptionWidth = 300.0f;
constexpr const char16_t* const kDialogCorners[] = {u"LT", u"RT", u"LB", u"RB"};

bool TwoPlayersPlay() {
    const GameDataMgr* data = GameDataMgr::GetInstance();
    return data && data->GetLocalPlayerCount() >= 2;
}

UiHQ_KeyConfigDialog::InitParam ReadDialogParam(const xgs::ui::ObjectInitParamBase& param) {
    UiHQ_KeyConfigDialog::InitParam copy;
    if (const auto* own = dynamic_cast<const UiHQ_KeyConfigDialog::InitParam*>(&param)) {
        copy.player = own->player;
        copy.label = own->label;
        copy.group = own->group;
        copy.action = own->action;
    }
    return copy;
}

}  // namespace

UiHQ_KeyConfigDialog::UiHQ_KeyConfigDialog(InitParamBase& param)
    : UiFrame_Model(param, UiHQ_KeyConfigScreen::kWindowFile, kDialogBorder), m_param(ReadDialogParam(param)) {
    m_keyName = KeyBindingText(m_param.player, m_param.action);
    m_description = ui::DialogText(u"OptionPlayer_KeyConfigDesc");
    Initialize(m_param.player);
    // Input of its player; covering nothing, the screen below stays in view.
    PlaceOptionWindow(*this, m_transition, m_param.player, m_offsetX, kDialogSlide, -300, -100, 600, 150);

    m_cursor.SetFrame(this);
    m_cursor.SetMode(ui::CursorBase::kModeList);
    m_cursor.SetWrapMode(0);
    ui::CursorBase::ItemDesc item;
    item.rect = {0, 0, 300, 32};
    item.value = 0;
    m_cursor.AddItem(item);

    LoadOptionSlots(m_selectBaseFile, UiHQ_KeyConfigScreen::kSelectBaseFile, kDialogCorners, 4, {&m_selectBase});
    LoadOptionSlots(m_panelFile, UiHQ_KeyConfigScreen::kPanelFile, kDialogCorners, 4,
                    {&m_panelNormal, &m_panelSelected});
    m_panelNormal.PlayTrack(UiCursor_ModelSlot::kRoleNormal, 2);
    m_panelSelected.PlayTrack(UiCursor_ModelSlot::kRoleSelected, 2);
}

UiHQ_KeyConfigDialog::~UiHQ_KeyConfigDialog() = default;

bool UiHQ_KeyConfigDialog::HasModels() const { return m_selectBase.HasModel() && m_panelSelected.HasModel(); }

void UiHQ_KeyConfigDialog::Update(const UpdateParam& param) {
    UpdateTransition(param);
    const ui::TransitionBase* transition = GetTransition();
    const bool open = !transition || transition->state == ui::TransitionBase::kOpening;
    if (open && param.activeInput && !IsClosed()) {
        const int32_t code = xgs::ui::UiCommon_KeyConfigUtil::GetPressedKey(*param.activeInput, m_param.player);
        if (code != 0) Capture(code);
    }
    m_keyName = KeyBindingText(m_param.player, m_param.action);
    m_cursor.Follow();
    m_panelNormal.UpdateTracks(param.elapsed);
    m_panelSelected.UpdateTracks(param.elapsed);
}

void UiHQ_KeyConfigDialog::Capture(int32_t code) {
    using xgs::ui::UiCommon_KeyConfigUtil;
    m_captured = code;
    // A reserved pair gets no answer: the dialog keeps waiting.
    if (UiCommon_KeyConfigUtil::IsReservedPair(m_param.action, code)) return;
    const uint32_t width = TwoPlayersPlay() ? 600 : 800;
    if (m_param.group == xgs::ui::kBaseKeyGroup) {
        if (UiCommon_KeyConfigUtil::FindHolderOutsideBase(m_param.player, code) >= 0) {
            const xgs::ui::ObjectWeak self = GetWeakSelf();
            m_question = OpenKeyConfigMessage(
                u"OptionPlayer_KeyAlreadyChosen", m_param.player, width,
                UiCommonDialog_Message::kYesNo | UiCommonDialog_Message::kDefaultNo |
                    UiCommonDialog_Message::kCancelable,
                [self](const ui::Base::CommonCallbackResult& handed, void*) {
                    const auto* result = handed.GetResultAs<UiCommonDialog_Message::Result>();
                    auto dialog = xgs::ui::LockAs<UiHQ_KeyConfigDialog>(self);
                    if (result && dialog && !dialog->IsClosed()) dialog->OnKeyAlreadyChosenResult(result->answer);
                });
            return;
        }
    } else if (m_param.group >= 4 && UiCommon_KeyConfigUtil::IsKeyUsedByGroup3(m_param.player, code, m_param.group)) {
        OpenKeyConfigMessage(u"OptionPlayer_KeyCantChange", m_param.player, width, 0, {});
        return;
    }
    if (UiCommon_KeyConfigUtil::AssignKey(m_param.player, m_param.group, m_param.action, code)) Close();
}

void UiHQ_KeyConfigDialog::OnKeyAlreadyChosenResult(int32_t answer) {
    if (answer != UiCommonDialog_Message::kAnswerYes) return;
    xgs::ui::UiCommon_KeyConfigUtil::AssignKey(m_param.player, m_param.group, m_param.action, m_captured);
    Close();
}

void UiHQ_KeyConfigDialog::Close() {
    tpk::DebugPrint("UiHQ_KeyConfigDialog( player %d : action %d bound to %d )\n", m_param.player, m_param.action,
                    xgs::ui::UiCommon_KeyConfigUtil::GetBinding(m_param.player, m_param.action));
    OnCloseRequest();
    RequestClose();
}

void UiHQ_KeyConfigDialog::Draw(xgl::gs::Context& context) {
    if (!BeginFrameDraw(context)) return;
    const float width = static_cast<float>(GetRect()->width);
    const float top = m_top + 10.0f;
    const float bottom = top + m_rowHeight;
    const float label[4][2] = {{10.0f, top}, {300.0f, top}, {10.0f, bottom}, {300.0f, bottom}};
    SetOptionControlColour(m_selectBase, 1.0f);
    m_selectBase.Draw(context, label, 4, kDialogPanelScale);
    const float key[4][2] = {{300.0f, top}, {590.0f, top}, {300.0f, bottom}, {590.0f, bottom}};
    m_panelSelected.Draw(context, key, 4, kDialogPanelScale);
    if (!m_title.empty()) DrawOptionTitleLine(context, width, m_top);
    if (xgl::Font* font = ui::BeginCursorLabels(context, this, kDialogTextEdge, kDialogLetterSpacing)) {
        ui::CursorLabel how;
        how.scaleX = how.scaleY = kDialogTextScale;
        how.centre = true;
        ui::DrawCursorLabel(*font, context, m_title, how, width / 2.0f, 5.0f);
        ui::DrawCursorLabel(*font, context, m_keyName, how, 450.0f, m_top + 13.0f);
        how.centre = false;
        ui::DrawCursorLabel(*font, context, m_param.label, how, 15.0f, m_top + 13.0f);
        // The command names of the screen below ("Restore defaults",
        // "Return") would stand at y 509 and 553, far below this 150-high
        // window and cut by its clip: the screen itself shows them.
        const float x = width / 2.0f - 125.0f;
        DrawKeyConfigTextLines(*font, context, m_description, how, x, m_top + 60.0f, kDialogDescriptionLine,
                               kDialogDescriptionWidth);
        ui::EndCursorLabels(*font, context);
    }
    EndFrameDraw(context);
}
