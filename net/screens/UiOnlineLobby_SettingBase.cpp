/*
 * Runs a column of setting rows and a companion panel that shows their values, and opens the
 * dialogs through which a row's value is changed. A row index ties it together: AddRow gives the
 * same number to the row, its cursor button and its panel field, and later calls find all three by
 * it. Input goes from Update to the cursor, then to the row's handler, which may open a chooser;
 * the chooser's callback finds the screen again through a weak handle, runs the caller's handler
 * and then Refresh. Selection and scroll are decided in the screen and pushed to the panel, which
 * reads no input itself. The panel has to exist before rows are added, because AddRow creates the
 * value fields in it.
 */
#include "net/screens/UiOnlineLobby_SettingBase.h"

#include <algorithm>
#include <bit>

#include "animation_physics/animation/AnimationModel.h"
#include "audio_media/sound/SoundController.h"
#include "base/text/DebugPrint.h"
#include "flow/gamedata/GameDataMgr.h"
#include "framework/input/InputSettings.h"
#include "graphics/font/Font.h"
#include "net/screens/UiOnlineLobby_MaxPlayerDialog.h"
#include "net/screens/UiOnlineLobby_SwitchDialog.h"
#include "net/screens/UiRoomPhrase_Main.h"
#include "ui/framework/SystemCore.h"
#include "ui/framework/TaggedText.h"
#include "ui/framework/UiFrame_HeaderModel.h"
#include "ui/framework/UiResource.h"
#include "ui/framework/dialogs/UiCommonDialog_Message.h"
#include "ui/framework/dialogs/UiCommon_Softkeyboard.h"
#include "ui/hq/HqCommon.h"
#include "ui/hq/UiHQ_MissionDifficulty.h"
#include "ui/hq/UiHQ_MissionSelect.h"

namespace netscreens {

namespace {

// Same order as the corner points built in SelectionBox::Draw; the two lists are matched by
// position, so reorder them together.
constexpr const char16_t* const kSelectionCorners[] = {u"LT", u"RT", u"LB", u"RB"};
constexpr float kSettingSlide = 400.0f;
// How far the highlighted button's outline reaches below its rectangle.
constexpr int32_t kHighlightOutline = 8;
// The bars: the title's centred on 344 + x at -237 with text at 0.8, the
// control help's on 690 + x at 237 with text at 0.7.
constexpr float kTitleX = 344.0f;
constexpr float kTitleScale = 0.8f;
constexpr float kControlX = 690.0f;
constexpr float kControlScale = 0.7f;

// The screen behind a chooser's weak handle, or null once it is gone.
UiOnlineLobby_SettingBase* Owner(const xgs::ui::ObjectWeak& weak, xgs::ui::ObjectHandle& keep) {
    // The caller's keep holds the lock, so the returned pointer is good only as long as keep is in
    // scope. An expired handle and an object of another class both come back as null.
    keep = weak.Lock();
    return dynamic_cast<UiOnlineLobby_SettingBase*>(keep.Get());
}

// Sets the game data's current mission or difficulty for the time a
// selector is made, then puts the old value back.
class ScopedGameValue {
public:
    ScopedGameValue(bool mission, int32_t value) : m_mission(mission) {
        GameDataMgr* data = GameDataMgr::GetInstance();
        if (!data) return;
        // The old value is read before Set overwrites it. Without game data m_set stays false and
        // the destructor writes nothing back.
        m_old = mission ? data->GetMissionIndex() : data->GetDifficulty();
        Set(value);
        m_set = true;
    }
    ~ScopedGameValue() {
        if (m_set) Set(m_old);
    }
    ScopedGameValue(const ScopedGameValue&) = delete;
    ScopedGameValue& operator=(const ScopedGameValue&) = delete;

private:
    void Set(int32_t value) const {
        GameDataMgr* data = GameDataMgr::GetInstance();
        if (m_mission) data->SetMissionIndex(value);
        else data->SetDifficulty(value);
    }
    bool m_mission;
    bool m_set = false;
    int32_t m_old = 0;
};

// What a selector hands its opener: the value, and the selector to close.
void DeliverSelector(const xgs::ui::ObjectWeak& weak, UiOnlineLobby_SettingBase::ValueHandler handler,
                     const ui::Base::CommonCallbackResult& result) {
    // An answer without an hq::Result is dropped whole: no handler, no Refresh, and no selector is
    // closed, since the record is what names it.
    const hq::Result* record = result.GetResultAs<hq::Result>();
    if (!record) return;
    xgs::ui::ObjectHandle keep;
    if (UiOnlineLobby_SettingBase* screen = Owner(weak, keep); screen && handler) {
        // The handler comes first so that Refresh sees whatever it changed. With a null handler
        // the screen is not refreshed either, unlike in the dialog callbacks below.
        handler(*screen, record->value);
        screen->Refresh();
    }
    // The selectors stay until their opener closes them.
    if (ui::Base* selector = record->screen) {
        // Outside the check on the screen, so the selector is closed even when the screen that
        // opened it is already gone.
        selector->OnCloseRequest();
        selector->RequestClose();
    }
}

}  // namespace

// A null key is looked up as an empty one, so callers may pass null for a row or bar without a
// label.
std::u16string SettingText(const char16_t* key) { return hq::Text(key ? key : u""); }

void SelectionBox::Load(const char* owner) {
    // The slot is filled only from a file that opened; otherwise Draw finds no model and returns.
    if (m_file.Open(kFile, owner)) m_slot.Load(m_file.Document(), kSelectionCorners, 4);
}

void SelectionBox::Draw(xgl::gs::Context& context, const float rect[4], const float colour[4]) {
    AnimationModel* model = m_slot.Model();
    if (!model) return;
    uint32_t words[4];
    // The parameter is passed as raw 32-bit words, so the float's bits are copied, not its value
    // converted: 1.0f becomes 0x3F800000, where a cast would give 1.
    for (int i = 0; i < 4; ++i) words[i] = std::bit_cast<uint32_t>(colour[i]);
    model->SetMaterialParameter(u"SelectBase", u"prog_control_color", words);
    const float left = rect[0], top = rect[1], right = rect[0] + rect[2], bottom = rect[1] + rect[3];
    // rect is x, y, width, height, turned here into corner points. A field {6, 104, 688, 48} puts
    // LT at (6, 104), RT at (694, 104), LB at (6, 152) and RB at (694, 152).
    const float corners[4][2] = {{left, top}, {right, top}, {left, bottom}, {right, bottom}};
    m_slot.Draw(context, corners, 4, kCornerScale);
}

UiOnlineLobby_SettingBaseDescription::UiOnlineLobby_SettingBaseDescription(InitParamBase& param)
    : UiFrame_Model(param, kWindowFile, 10.0f) {
    float height = 0.0f, y = 0.0f;
    // Parameters of another type leave height and y at 0 instead of failing.
    if (auto* own = dynamic_cast<InitParam*>(&param)) {
        height = own->height;
        y = own->y;
    }
    // The top (-275), the height and y match those the screen passes to its own PlaceFrame, which
    // is what keeps a field level with its row's button. Change them in both constructors or not
    // at all.
    hq::PlaceFrame(*this, -345, -275, kWidth, static_cast<int32_t>(height), 0.0f, 200.0f, y);
    hq::AttachSlide(*this, m_transition, kSettingSlide, 0.0f, 0);
    m_box.Load("UiOnlineLobby_SettingBaseDescription");
}

// Texts, the current row and the scroll are set by the screen; only the slide advances here.
void UiOnlineLobby_SettingBaseDescription::Update(const UpdateParam& param) { UpdateTransition(param); }

void UiOnlineLobby_SettingBaseDescription::AddField(const SettingRow& row, const std::u16string& text) {
    // Button rows get no field, so a position in m_fields is not a row index; fields are looked up
    // by their row member.
    if (row.kind != kRowValue && row.kind != kRowTwoLines) return;
    Field field;
    field.rect[0] = 6.0f;
    // For a row at y 100, 48 high, in the 700 wide panel the field becomes {6, 104, 688, 48}. The
    // row's own x and width are not used.
    field.rect[1] = static_cast<float>(row.rect[1] + 4);
    field.rect[2] = static_cast<float>(GetRect()->width - 12);
    field.rect[3] = static_cast<float>(row.rect[3]);
    field.text = text;
    field.twoLines = row.kind == kRowTwoLines;
    field.row = row.index;
    // Kept as the unscrolled base that SetScroll works from.
    field.rowY = field.rect[1];
    m_fields.push_back(std::move(field));
}

void UiOnlineLobby_SettingBaseDescription::SetScroll(int32_t scroll) {
    // Computed from rowY each time, not from the present position, so repeated calls do not add
    // up: rowY 104 with scroll 73 gives 31, and scroll 0 gives 104 again.
    for (Field& field : m_fields) field.rect[1] = field.rowY - static_cast<float>(scroll);
}

void UiOnlineLobby_SettingBaseDescription::SetFieldText(int32_t index, const std::u16string& text,
                                                        const std::u16string* second) {
    for (Field& field : m_fields) {
        // Row indices are unique, so the search ends at the first match; an unknown index changes
        // nothing.
        if (field.row != index) continue;
        field.text = text;
        // A null second leaves the old lower text in place; to clear it, pass an empty string.
        if (second && field.twoLines) field.second = *second;
        return;
    }
}

void UiOnlineLobby_SettingBaseDescription::Draw(xgl::gs::Context& context) {
    if (!BeginFrameDraw(context)) return;
    static constexpr float kLit[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    // Differs from kLit only in the fourth component. Unselected fields are still drawn, with this
    // colour.
    static constexpr float kDark[4] = {1.0f, 1.0f, 1.0f, 0.0f};
    for (const Field& field : m_fields) {
        // One box model serves all the fields, so its colour and corners are written anew for each
        // draw; a two-line field takes two draws, the second one field height lower.
        m_box.Draw(context, field.rect, field.row == m_current ? kLit : kDark);
        if (field.twoLines) {
            const float lower[4] = {field.rect[0], field.rect[1] + field.rect[3], field.rect[2], field.rect[3]};
            m_box.Draw(context, lower, field.row == m_current ? kLit : kDark);
        }
    }
    // The texts come after all the boxes, in a single font pass, and so lie over them. Without a
    // current font the boxes are still drawn.
    if (xgl::Font* font = UiResource::CurrentFont()) {
        font->SetScale(kTextScale, kTextScale);
        ui::TextDrawParam text;
        text.context = &context;
        text.font = font;
        text.scale = kTextScale;
        font->BeginDraw(context, GetViewMatrix(), GetProjection());
        const int32_t flags = ui::kTextCenterY | ui::kTextShrinkX;
        for (const Field& field : m_fields) {
            // Inset by 20 on both sides: a field at x 6, 688 wide, leaves its text 648 from x 26.
            // Longer text is handled by the shrink flag.
            const ui::TextRect box{field.rect[0] + 20.0f, field.rect[1], field.rect[2] - 40.0f, field.rect[3]};
            ui::DrawTextAligned(text, box, field.text.c_str(), flags);
            if (field.twoLines) {
                const ui::TextRect lower{box.x, box.y + field.rect[3], box.width, box.height};
                ui::DrawTextAligned(text, lower, field.second.c_str(), flags);
            }
        }
        font->EndDraw(context);
        // The font is the shared current one, so its scale is put back to 1 for whoever draws with
        // it next.
        font->SetScale(1.0f, 1.0f);
    }
    EndFrameDraw(context);
}

UiOnlineLobby_SettingBase::UiOnlineLobby_SettingBase(InitParamBase& param, float y, int32_t height)
    : UiFrame_Model(param, kWindowFile, 10.0f), m_height(height) {
    hq::PlaceFrame(*this, -350, -275, kWidth, height, 0.0f, -200.0f, y);
    // Negative here and positive in the panel, so the two windows come in from opposite sides.
    hq::AttachSlide(*this, m_transition, -kSettingSlide, 0.0f, 0);
    hq::TakeMenuInput(*this, false);
    UiOnlineLobby_SettingBaseDescription::InitParam panel;
    panel.height = static_cast<float>(height);
    panel.y = y;
    // Made in the constructor so that the panel is there when a derived screen adds its rows.
    // Without a core the handle stays empty, and the later locks on it simply skip the panel.
    if (xgs::ui::SystemCore* core = GetOwner())
        m_description = core->Create<UiOnlineLobby_SettingBaseDescription>(panel);
    UiCursor_Model::Param settings = hq::MenuButtonParam(20, 12);
    settings.wrapMode = 0;
    m_cursor.Initialize(this, UiCursor_Model::kDefaultFile, kButtonScale, settings);
    m_phraseTable.Create();
}

UiOnlineLobby_SettingBase::~UiOnlineLobby_SettingBase() = default;

ui::CursorBase::Rect UiOnlineLobby_SettingBase::ButtonRect(const SettingRow& row) {
    // A button is a quarter taller than its row. A two-line row's button
    // stands between its two lines, so that its label (drawn at the
    // button's top) sits beside both: a button two rows tall put the label
    // across its own top border.
    const int32_t height = static_cast<int32_t>(static_cast<float>(row.rect[3]) * 1.25f);
    const int32_t y = row.kind == kRowTwoLines ? row.rect[1] + row.rect[3] - height / 2 : row.rect[1];
    return {row.rect[0], y, kButtonWidth, height};
}

int32_t UiOnlineLobby_SettingBase::AddRow(int32_t kind, int32_t x, int32_t y, int32_t width, int32_t height,
                                          const char16_t* labelKey, SettingRow::Handler handler) {
    SettingRow row;
    row.kind = kind;
    // Taken before the row is appended, so it equals the row's position in m_rows. It is also the
    // button's position in the cursor, as long as buttons are added to m_cursor nowhere else;
    // GetItem, GetButton and SetItemEnabled are called with it.
    row.index = static_cast<int32_t>(m_rows.size());
    row.rect[0] = x;
    row.rect[1] = y;
    row.rect[2] = width;
    row.rect[3] = height;
    row.handler = handler;
    ui::CursorBase::ItemDesc item;
    item.rect = ButtonRect(row);
    item.value = static_cast<uint64_t>(row.index);
    m_cursor.AddButton(item, SettingText(labelKey).c_str(), true, false);
    if (kind == kRowValue || kind == kRowTwoLines) {
        // The dash stands in the field until SetRowValue supplies a text.
        if (auto panel = xgs::ui::LockAs<UiOnlineLobby_SettingBaseDescription>(m_description))
            panel->AddField(row, u"-");
    }
    m_rows.push_back(row);
    return row.index;
}

void UiOnlineLobby_SettingBase::AddRows(std::span<const SettingRowSpec> rows) {
    // The indices AddRow returns are dropped here: on a screen without rows the first entry
    // becomes row 0, the next row 1, so the order of the list fixes the numbers used with
    // SetRowValue and SetRowEnabled.
    for (const SettingRowSpec& row : rows) AddRow(row.kind, row.x, row.y, kWidth - 20, kRowHeight, row.key, row.handler);
}

void UiOnlineLobby_SettingBase::SetPlainControlDescription(float xOffset) {
    SetControlDescription(xgs::controller::UsePadScheme ? u"Sys_Control_Description" : u"Sys_Control_KeyboardDescription",
                          xOffset);
}

void UiOnlineLobby_SettingBase::SetTitle(const char16_t* key, float xOffset) {
    // The old bar is closed first, so a second call replaces the title instead of laying another
    // over it.
    ui::CloseAndRelease(m_title);
    xgs::ui::SystemCore* core = GetOwner();
    if (!core) return;
    UiFrame_MenuHeader::InitParam bar;
    bar.text = SettingText(key);
    bar.barY = hq::kHeaderY;
    bar.centerX = kTitleX + xOffset;
    bar.textScale = kTitleScale;
    bar.textPos[0] = 64.0f;
    bar.textPos[1] = 24.0f;
    m_title = core->Create<UiFrame_MenuHeader>(bar);
}

void UiOnlineLobby_SettingBase::SetControlDescription(const char16_t* key, float xOffset) {
    // Replaces an earlier help bar, as SetTitle does with the title.
    ui::CloseAndRelease(m_control);
    m_control = hq::OpenFooter(SettingText(key), kControlX + xOffset, kControlScale, 740.0f, 30.0f);
}

void UiOnlineLobby_SettingBase::SetRowValue(int32_t row, const std::u16string& text, const std::u16string* second) {
    // Button rows have no field, and an index outside the rows, such as -1, is ignored.
    if (row < 0 || static_cast<size_t>(row) >= m_rows.size() || m_rows[static_cast<size_t>(row)].kind == kRowButton)
        return;
    if (auto panel = xgs::ui::LockAs<UiOnlineLobby_SettingBaseDescription>(m_description))
        panel->SetFieldText(row, text, second);
}

void UiOnlineLobby_SettingBase::SetRowEnabled(int32_t row, bool enabled) {
    if (row < 0 || static_cast<size_t>(row) >= m_rows.size()) return;
    m_cursor.SetItemEnabled(row, enabled);
    // Update checks the button's decidable before it runs a handler, so a row disabled while it is
    // selected does nothing on decide.
    m_cursor.SetDecidable(row, enabled);
}

void UiOnlineLobby_SettingBase::SelectRow(int32_t row) {
    // What follows asks the cursor which row it is on instead of trusting the argument, so the
    // highlighted field and the scroll agree with the cursor even if it did not take the row.
    m_cursor.SetSelection(0, row);
    if (auto panel = xgs::ui::LockAs<UiOnlineLobby_SettingBaseDescription>(m_description))
        panel->SetCurrent(GetCurrentRow());
    ScrollToCurrentRow();
}

void UiOnlineLobby_SettingBase::ScrollToCurrentRow() {
    const int32_t current = GetCurrentRow();
    // Covers both the -1 of an empty cursor and an index beyond the rows.
    if (current < 0 || static_cast<size_t>(current) >= m_rows.size()) return;
    const SettingRow& row = m_rows[static_cast<size_t>(current)];
    // The row's field (two rows for a two-line one) and its button, which
    // reaches below the field, with the highlight's outline under the
    // button: all wholly in the panel (the last row's highlight was cut at
    // the panel's bottom edge).
    const ui::CursorBase::Rect button = ButtonRect(row);
    const int32_t extent = row.kind == kRowTwoLines ? 2 * row.rect[3] : row.rect[3];
    const int32_t top = row.rect[1];
    // For a one-line row at 620 the field ends at 668 but the button and outline at 620 + 60 + 8 =
    // 688, which wins. For a two-line row the fields reach further: y + 96 against y + 86.
    const int32_t bottom = std::max(row.rect[1] + extent, button.y + button.height + kHighlightOutline);
    int32_t scroll = m_scroll;
    // Scrolls by the least amount that shows the row: bottom 688 in a window 615 high gives 73.
    // Moving from there up to a row at y 10 fails the next test (10 - 73 is negative) and sets the
    // scroll to 10.
    if (bottom - scroll > m_height) scroll = bottom - m_height;
    // Tested after the bottom, so the top edge wins for a row taller than the window.
    if (top - scroll < 0) scroll = top;
    scroll = std::max(scroll, 0);
    if (scroll == m_scroll) return;
    m_scroll = scroll;
    // Each button's y is rebuilt from its unscrolled rectangle, so scrolls do not pile up: a
    // one-line row at 620 with scroll 73 stands at 547. Buttons and fields must move by the same
    // amount to stay level.
    for (const SettingRow& each : m_rows)
        if (ui::CursorBase::Item* item = m_cursor.GetItem(each.index)) item->rect.y = ButtonRect(each).y - m_scroll;
    if (auto panel = xgs::ui::LockAs<UiOnlineLobby_SettingBaseDescription>(m_description)) panel->SetScroll(m_scroll);
}

int32_t UiOnlineLobby_SettingBase::GetCurrentRow() const {
    const ui::CursorBase::Item* item = m_cursor.GetCurrent();
    // The value is the row index that AddRow stored in the button.
    return item ? static_cast<int32_t>(item->value) : -1;
}

void UiOnlineLobby_SettingBase::OnCloseRequest() {
    // The panel and bars were created through the core and are held only weakly, so letting go of
    // the handles would not close them.
    ui::CloseAndRelease(m_description);
    ui::CloseAndRelease(m_title);
    ui::CloseAndRelease(m_control);
}

void UiOnlineLobby_SettingBase::Update(const UpdateParam& param) {
    UpdateTransition(param);
    if (hq::ReadsInput(*this, param)) {
        const xgs::UiInput::DeviceSet& set = hq::MenuSet(*this, *param.activeInput);
        // Up and down are ignored while a decision is playing, so the selection stays on the
        // decided row.
        if (!m_cursor.IsDeciding()) {
            const int32_t before = GetCurrentRow();
            const uint32_t repeat = set.words[xgs::UiInput::kRepeat];
            if (repeat & xgs::kUiUp) m_cursor.Move(ui::CursorBase::kDirPrevious, 0);
            if (repeat & xgs::kUiDown) m_cursor.Move(ui::CursorBase::kDirNext, 0);
            // Compared by row, so a move that ends where it began leaves the panel and the scroll
            // alone.
            if (GetCurrentRow() != before) {
                if (auto panel = xgs::ui::LockAs<UiOnlineLobby_SettingBaseDescription>(m_description))
                    panel->SetCurrent(GetCurrentRow());
                ScrollToCurrentRow();
            }
        }
        const uint32_t pressed = set.words[xgs::UiInput::kPressed];
        // The handler runs first, then cancel, when both come in one frame.
        if (pressed & xgs::kUiDecide) {
            const int32_t row = GetCurrentRow();
            if (row >= 0 && static_cast<size_t>(row) < m_rows.size() && m_cursor.GetButton(row).decidable) {
                m_cursor.Decide();
                // A row without a handler still plays its decision and does nothing more.
                if (SettingRow::Handler handler = m_rows[static_cast<size_t>(row)].handler) handler(0, *this);
            }
        }
        // Read separately from decide, not as its alternative; Cancel also runs when there is no
        // sound controller.
        if (pressed & xgs::kUiCancel) {
            if (audio::SoundController* sound = audio::SoundController::GetInstance())
                sound->PlayPresetSe(u"キャンセル");
            Cancel();
        }
    }
    // Outside the input check, so the cursor keeps animating while the screen is not reading
    // input.
    m_cursor.Update(param.elapsed);
}

void UiOnlineLobby_SettingBase::Draw(xgl::gs::Context& context) {
    if (!BeginFrameDraw(context)) return;
    // Only the buttons with their labels; the values are drawn by the panel, a frame of its own.
    m_cursor.Draw(context);
    EndFrameDraw(context);
}

std::u16string UiOnlineLobby_SettingBase::PhraseText(int32_t category, int32_t index) const {
    return m_phraseTable.GetPhraseText(category, index);
}

void UiOnlineLobby_SettingBase::OpenPhraseSelect(const int32_t phrases[4], PhraseHandler handler) {
    xgs::ui::SystemCore* core = GetOwner();
    if (!core) return;
    UiRoomPhrase_Main::InitParam param;
    // The flat array is category, index, category, index: {3, 7, 5, 2} becomes the pairs {3, 7}
    // and {5, 2}. The callback packs its answer in the same order, so a handler can pass it
    // straight back in.
    param.phrases[0] = {phrases[0], phrases[1]};
    param.phrases[1] = {phrases[2], phrases[3]};
    // The callback keeps a weak handle instead of this, because the phrase screen may answer after
    // the setting screen is gone.
    const xgs::ui::ObjectWeak weak = GetWeakSelf();
    // A cancelled screen reports its edits too; only a decided one counts.
    param.callback = [weak, handler](const ui::Base::CommonCallbackResult& result, void*) {
        const auto* record = result.GetResultAs<UiRoomPhrase_Main::Result>();
        xgs::ui::ObjectHandle keep;
        UiOnlineLobby_SettingBase* screen = Owner(weak, keep);
        if (!record || !screen || record->decided != 1) return;
        const int32_t chosen[4] = {record->category1, record->index1, record->category2, record->index2};
        if (handler) handler(*screen, chosen);
        screen->Refresh();
    };
    core->Create<UiRoomPhrase_Main>(param);
}

void UiOnlineLobby_SettingBase::OpenSlotCountDialog(int32_t publicSlots, int32_t privateSlots, SlotHandler handler) {
    xgs::ui::SystemCore* core = GetOwner();
    if (!core) return;
    UiOnlineLobby_MaxPlayerDialog::InitParam param;
    param.publicSlots = publicSlots;
    param.privateSlots = privateSlots;
    param.fixed = 1;
    const xgs::ui::ObjectWeak weak = GetWeakSelf();
    // The counts are taken whatever the status: a cancelled dialog reports
    // the counts it opened with.
    param.callback = [weak, handler](const ui::Base::CommonCallbackResult& result, void*) {
        const auto* record = result.GetResultAs<UiOnlineLobby_MaxPlayerDialog::Result>();
        xgs::ui::ObjectHandle keep;
        UiOnlineLobby_SettingBase* screen = Owner(weak, keep);
        // Without a record or a living screen the answer is dropped. A null handler still leads to
        // a Refresh.
        if (!record || !screen) return;
        if (handler) handler(*screen, record->publicSlots, record->privateSlots);
        screen->Refresh();
    };
    core->Create<UiOnlineLobby_MaxPlayerDialog>(param);
}

void UiOnlineLobby_SettingBase::OpenMissionSelect(int32_t mission, ValueHandler handler) {
    xgs::ui::SystemCore* core = GetOwner();
    if (!core) return;
    UiHQ_MissionSelect::InitParam param;
    param.mode = 1;
    const xgs::ui::ObjectWeak weak = GetWeakSelf();
    // Selectors do not close themselves after answering, so this goes through DeliverSelector,
    // which does it; the dialogs' callbacks have no such step.
    param.callback = [weak, handler](const ui::Base::CommonCallbackResult& result, uint64_t) {
        DeliverSelector(weak, handler, result);
    };
    // Must be a named local: a temporary would put the old value back at its semicolon, before
    // Create runs. With 4 in the game data and mission 12, the selector is made under 12 and the
    // game data holds 4 again on return.
    const ScopedGameValue current(true, mission);
    core->Create<UiHQ_MissionSelect>(param);
}

void UiOnlineLobby_SettingBase::OpenDifficultySelect(int32_t difficulty, ValueHandler handler) {
    xgs::ui::SystemCore* core = GetOwner();
    if (!core) return;
    UiHQ_MissionDifficulty::InitParam param;
    param.player = 0;
    param.passThrough = 2;
    const xgs::ui::ObjectWeak weak = GetWeakSelf();
    param.callback = [weak, handler](const ui::Base::CommonCallbackResult& result, uint64_t) {
        DeliverSelector(weak, handler, result);
    };
    // As for the mission: the difficulty is lent to the game data just for the Create below.
    const ScopedGameValue current(false, difficulty);
    core->Create<UiHQ_MissionDifficulty>(param);
}

void UiOnlineLobby_SettingBase::OpenSwitch(const std::u16string& message, const char16_t* first,
                                           const char16_t* second, int32_t current, int32_t layout,
                                           SwitchHandler handler) {
    xgs::ui::SystemCore* core = GetOwner();
    if (!core) return;
    UiOnlineLobby_SwitchDialog::InitParam param;
    param.group = 2;
    param.message = message;
    param.firstKey = first;
    param.secondKey = second;
    // Settings come in as zero or nonzero but leave as choices: 0 opens on the second button,
    // anything else on the first. The handler has to translate back, since its 2 means off, not 0.
    param.initialChoice = current != 0 ? 1 : 2;
    param.layout = layout;
    const xgs::ui::ObjectWeak weak = GetWeakSelf();
    param.callback = [weak, handler](const ui::Base::CommonCallbackResult& result, void*) {
        const auto* record = result.GetResultAs<UiOnlineLobby_SwitchDialog::Result>();
        xgs::ui::ObjectHandle keep;
        UiOnlineLobby_SettingBase* screen = Owner(weak, keep);
        if (!record || !screen) return;
        // The choice is passed on unfiltered, so a handler also gets the 3 of a cancelled dialog
        // and must leave its setting alone then.
        if (handler) handler(*screen, record->choice);
        screen->Refresh();
    };
    core->Create<UiOnlineLobby_SwitchDialog>(param);
}

namespace {

// What a soft keyboard's answer needs to find its screen again; freed by the
// callback, which the keyboard calls once (a cancellation when it is closed
// from outside).
struct KeyboardLink {
    // Weak, so an open keyboard does not keep the screen alive.
    xgs::ui::ObjectWeak screen;
    UiOnlineLobby_SettingBase::TextHandler handler = nullptr;
};

void OnKeyboard(const ui::Base::CommonCallbackResult& result, void* context) {
    // Ownership is taken before any test, so the early return below frees the link too.
    std::unique_ptr<KeyboardLink> link(static_cast<KeyboardLink*>(context));
    const auto* answer = result.GetResultAs<UiCommon_Softkeyboard::Result>();
    if (!link || !answer || answer->cancelled) return;
    xgs::ui::ObjectHandle keep;
    // No Refresh follows here, unlike after the choosers; a handler that changes a shown value has
    // to update the row itself.
    if (UiOnlineLobby_SettingBase* screen = Owner(link->screen, keep); screen && link->handler)
        link->handler(*screen, answer->text);
}

constexpr uint32_t kMessageWidth = 1200;

}  // namespace

bool UiOnlineLobby_SettingBase::OpenKeyboard(const std::u16string& title, const std::u16string& initial,
                                             int32_t maxLength, TextHandler handler) {
    xgs::ui::SystemCore* core = GetOwner();
    // The weak handle expires when the keyboard is gone, which allows the next one. On this return
    // nothing has been allocated and the handler will not be called.
    if (!core || !m_keyboard.Expired()) return false;
    UiCommon_Softkeyboard::InitParam keyboard;
    keyboard.ownerScreen = GetWeakSelf();
    keyboard.title = title;
    keyboard.initialText = initial;
    keyboard.maxLength = maxLength;
    keyboard.callback = &OnKeyboard;
    // Passed as a raw pointer: from a successful Create on it belongs to OnKeyboard, which deletes
    // it.
    keyboard.context = new KeyboardLink{GetWeakSelf(), handler};
    m_keyboard = core->Create<UiCommon_Softkeyboard>(keyboard);
    // Not made: the callback will never run, so the link is ours to free.
    if (m_keyboard.Expired()) {
        delete static_cast<KeyboardLink*>(keyboard.context);
        return false;
    }
    return true;
}

void UiOnlineLobby_SettingBase::ShowMessage(const std::u16string& text) {
    xgs::ui::SystemCore* core = GetOwner();
    if (!core) return;
    // No callback is set, so the caller does not learn when the message is dismissed.
    UiCommonDialog_Message::InitParam message;
    message.kind = kKindScreen;
    message.message = text;
    message.maxWidth = kMessageWidth;
    core->Create<UiCommonDialog_Message>(message);
}

void UiOnlineLobby_SettingBase::AskToLeave(const char16_t* messageKey, ScreenHandler onYes) {
    xgs::ui::SystemCore* core = GetOwner();
    if (!core) return;
    UiCommonDialog_Message::InitParam question;
    question.kind = kKindScreen;
    question.message = SettingText(messageKey);
    question.maxWidth = kMessageWidth;
    question.flags = UiCommonDialog_Message::kYesNo | UiCommonDialog_Message::kDefaultNo | UiCommonDialog_Message::kCancelable;
    const xgs::ui::ObjectWeak weak = GetWeakSelf();
    question.callback = [weak, onYes](const ui::Base::CommonCallbackResult& result, void*) {
        const auto* answer = result.GetResultAs<UiCommonDialog_Message::Result>();
        xgs::ui::ObjectHandle keep;
        UiOnlineLobby_SettingBase* screen = Owner(weak, keep);
        // Any answer but Yes ends here without a trace. Nor does Yes lead to a Refresh; what
        // happens next is up to onYes.
        if (answer && screen && onYes && answer->answer == UiCommonDialog_Message::kAnswerYes) onYes(*screen);
    };
    core->Create<UiCommonDialog_Message>(question);
}

void UiOnlineLobby_SettingBase::OpenChatSwitch(const char16_t* messageKey, int32_t current, SwitchHandler handler) {
    // Enable is the first button, so the handler gets 1 for it and 2 for disable; a nonzero
    // current starts on enable.
    OpenSwitch(SettingText(messageKey), u"RoomSetting_ChatEnable", u"RoomSetting_ChatDisable", current, 100, handler);
}

void UiOnlineLobby_SettingBase::OpenUgcSwitch(const char16_t* messageKey, int32_t current, SwitchHandler handler) {
    // Same order of choices as the chat switch, but with layout 200 instead of 100.
    OpenSwitch(SettingText(messageKey), u"RoomSetting_UGCEnable", u"RoomSetting_UGCDisable", current, 200, handler);
}

void UiOnlineLobby_SettingBase::OpenWeaponLimitSwitch(int32_t current, SwitchHandler handler) {
    // Unlike the chat and UGC switches, the question's key is fixed here and not chosen by the
    // caller.
    OpenSwitch(SettingText(u"RoomSetting_Weapon_Confirmation"), u"RoomSetting_Weapon_Yes", u"RoomSetting_Weapon_No",
               current, 100, handler);
}

void UiOnlineLobby_SettingBase::OpenArmorLimitSwitch(int32_t current, SwitchHandler handler) {
    // Only the question is the armour's own; both buttons use the weapon switch's label keys, so a
    // change to those texts shows in both dialogs.
    OpenSwitch(SettingText(u"RoomSetting_Armor_Confirmation"), u"RoomSetting_Weapon_Yes", u"RoomSetting_Weapon_No",
               current, 100, handler);
}

}  // namespace netscreens
