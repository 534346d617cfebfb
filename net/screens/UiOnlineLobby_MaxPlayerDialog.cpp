/*
 * Edits two counts that share one limit and hands them to the opener at most once. The constructor
 * keeps a copy of the opening record, Update turns pad input into cursor moves, AdjustCount steps
 * and at last Decide or Cancel, and both answers go out through Report. The opening counts stay
 * unchanged in m_param while m_public and m_private are stepped, which is what lets Cancel give
 * them back. Draw only reads the counts and the total that Update refreshes after the input.
 */
#include "net/screens/UiOnlineLobby_MaxPlayerDialog.h"

#include <algorithm>
#include <string>

#include "graphics/font/Font.h"
#include "net/screens/ChooserReport.h"
#include "net/screens/UiOnlineLobby_SettingBase.h"
#include "ui/framework/TaggedText.h"
#include "ui/framework/UiCursorSlot.h"
#include "ui/framework/UiResource.h"

namespace netscreens {

namespace {

constexpr float kFocusScale = 10.0f;
// x, y, width and height of the public row, then the private one. The order must match the item
// numbers AdjustCount takes: 0 public, 1 private.
constexpr int32_t kItemRects[2][4] = {{16, 112, 768, 64}, {16, 176, 768, 64}};

std::u16string CountText(int32_t count) {
    // Widening the digits one by one is enough because std::to_string of an integer gives only
    // ASCII characters.
    const std::string digits = std::to_string(count);
    return std::u16string(digits.begin(), digits.end()) + u" " + SettingText(u"RoomSetting_CountUnits");
}

}  // namespace

UiOnlineLobby_MaxPlayerDialog::UiOnlineLobby_MaxPlayerDialog(InitParamBase& param)
    : UiFrame_Model(param, kWindowFile, ui::kDialogCornerScale) {
    m_param = ui::DialogRecordOf<InitParam>(param, "UiOnlineLobby_MaxPlayerDialog");
    m_param.owner = nullptr;
    m_param.selfHolder = nullptr;
    // Held to 0..4 so that the free places, 4 - fixed, are never negative; std::clamp in
    // AdjustCount needs its upper bound to be at least 0.
    m_fixed = std::clamp(m_param.fixed, 0, kPlaces);
    m_public = m_param.publicSlots;
    m_private = m_param.privateSlots;
    m_total = m_public + m_private + m_fixed;
    SetKind(kKindScreen, kSpaceMenuScaledText);
    SetRect(-400, -130, 800, 260);
    ui::PlaceDialog(*this, 0.0f, 0.0f);
    const float in[4] = {0.0f, 200.0f, 0.0f, 1.0f};
    m_transition.SetOffsets(in, in, in);
    SetTransition(&m_transition);
    EnableInput(-1);
    UiCursor_SlidePanelCursor::Param cursor;
    cursor.wrapMode = 0;
    m_cursor.Initialize(this, ui::CursorBase::kModeList, kFocusFile, kFocusScale, cursor);
    for (int32_t i = 0; i < 2; ++i) {
        ui::CursorBase::ItemDesc item;
        item.rect = {kItemRects[i][0], kItemRects[i][1], kItemRects[i][2], kItemRects[i][3]};
        item.value = static_cast<uint64_t>(i);
        m_cursor.AddItem(item);
    }
}

UiOnlineLobby_MaxPlayerDialog::~UiOnlineLobby_MaxPlayerDialog() = default;

// With 1 fixed place, 3 are free: raising public from 2 while private is 1 gives 3 + 1 = 4, one
// too many, so private drops to 0. A step adds at most one, so taking one place back restores a
// sum that was within the limit.
bool UiOnlineLobby_MaxPlayerDialog::AdjustCount(int32_t item, bool increase) {
    const int32_t free = kPlaces - m_fixed;
    int32_t& stepped = item == 0 ? m_public : m_private;
    int32_t& other = item == 0 ? m_private : m_public;
    const int32_t before = stepped;
    stepped = std::clamp(stepped + (increase ? 1 : -1), 0, free);
    if (other > 0 && stepped + other > free) --other;
    return stepped != before;
}

void UiOnlineLobby_MaxPlayerDialog::Decide() { Report(Result{m_public, m_private, 1, kDecided}); }

void UiOnlineLobby_MaxPlayerDialog::Cancel() {
    Report(Result{m_param.publicSlots, m_param.privateSlots, 1, kCancelled});
}

void UiOnlineLobby_MaxPlayerDialog::Report(const Result& result) {
    // The flag is set before the opener is told, so a second answer arriving from inside the
    // callback is dropped.
    if (m_reported) return;
    m_reported = true;
    ReportToOpener(*this, result, m_param.resultOut, m_param.callback, m_param.context);
}

void UiOnlineLobby_MaxPlayerDialog::Update(const UpdateParam& param) {
    UpdateTransition(param);
    const ui::TransitionBase* transition = GetTransition();
    const bool open = !transition || transition->state == ui::TransitionBase::kOpening;
    if (open && param.activeInput && !m_reported) {
        const xgs::UiInput::DeviceSet& set = param.activeInput->GetPadBindings(GetInputGroup());
        const uint32_t repeat = set.words[xgs::UiInput::kRepeat];
        const uint32_t pressed = set.words[xgs::UiInput::kPressed];
        if (repeat & xgs::kUiUp) m_cursor.Move(ui::CursorBase::kDirPrevious, 0);
        if (repeat & xgs::kUiDown) m_cursor.Move(ui::CursorBase::kDirNext, 0);
        // Read after the moves, so a left or right in the same update steps the row just reached.
        // The answers come last and therefore include that step; decide wins when both are
        // pressed.
        const int32_t item = m_cursor.GetIndex();
        if ((repeat & xgs::kUiLeft) && AdjustCount(item, false)) ui::PlayMenuSe(u"カーソル移動");
        if ((repeat & xgs::kUiRight) && AdjustCount(item, true)) ui::PlayMenuSe(u"カーソル移動");
        if (pressed & xgs::kUiDecide) {
            ui::PlayMenuSe(u"決定");
            Decide();
        } else if (pressed & xgs::kUiCancel) {
            ui::PlayMenuSe(u"キャンセル");
            Cancel();
        }
    }
    m_total = m_public + m_private + m_fixed;
    m_cursor.UpdateAnimations(param.elapsed);
}

void UiOnlineLobby_MaxPlayerDialog::Draw(xgl::gs::Context& context) {
    // A refused frame returns at once, without the closing EndFrameDraw. A missing font only
    // leaves out the text.
    if (!BeginFrameDraw(context)) return;
    m_cursor.Draw(context);
    if (xgl::Font* font = UiResource::CurrentFont()) {
        ui::TextDrawParam text;
        text.context = &context;
        text.font = font;
        font->BeginDraw(context, GetViewMatrix(), GetProjection());
        const float width = static_cast<float>(GetRect()->width);
        const auto centred = [&](const std::u16string& line, float x, float y, float w) {
            ui::DrawTextAligned(text, ui::TextRect{x, y, w, 64.0f}, line.c_str(), ui::kTextCenterX);
        };
        centred(SettingText(u"RoomSetting_PublicCount_Title"), 0.0f, 0.0f, width);
        centred(CountText(m_total), 0.0f, 64.0f, width);
        ui::DrawTextAligned(text, ui::TextRect{32.0f, 128.0f, width / 2.0f, 64.0f},
                            SettingText(u"RoomSetting_PublicCount").c_str(), 0);
        ui::DrawTextAligned(text, ui::TextRect{32.0f, 192.0f, width / 2.0f, 64.0f},
                            SettingText(u"RoomSetting_PrivateCount").c_str(), 0);
        // The counts centred on 3/4 of the width + 32.
        const float centre = width * 0.75f + 32.0f;
        // At a width of 800 the centre is 632, so the box runs from 532 to 732, clear of the
        // labels, which end at 432.
        centred(CountText(m_public), centre - 100.0f, 128.0f, 200.0f);
        centred(CountText(m_private), centre - 100.0f, 192.0f, 200.0f);
        font->EndDraw(context);
    }
    EndFrameDraw(context);
}

}  // namespace netscreens
