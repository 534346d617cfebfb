/*
 * Turns found rooms into rows of text, lets the player move through them and reports the chosen
 * one through a callback. SetRooms sizes the list with Rebuild and fills each row through
 * RoomRowTexts, which loads mission names from TPO files by package. Update moves the cursor,
 * copies its row to m_selected and eases the scroll; Draw uses that selection and the whole-pixel
 * scroll. A row without a room stands for the next page, both when drawn and when decided. Input
 * is read only between TakeInput and GiveInputBack, and the focused look follows the same flag.
 */
#include "net/screens/UiOnlineLobby_RoomList.h"

#include <algorithm>
#include <cmath>

#include "base/text/DebugPrint.h"
#include "base/text/Format.h"
#include "flow/gamedata/GameDataMgr.h"
#include "flow/gamedata/GameDataTable.h"
#include "graphics/deferred/DrawUtility.h"
#include "graphics/font/Font.h"
#include "graphics/render/Context.h"
#include "net/screens/RoomPhraseText.h"
#include "net/screens/UiOnlineLobby_SettingBase.h"
#include "ui/framework/SystemCore.h"
#include "ui/framework/TaggedText.h"
#include "ui/framework/UiResource.h"
#include "ui/framework/UiScrollBar_Frame.h"
#include "ui/hq/HqCommon.h"
#include "ui/hq/HqEquipment.h"
#include "ui/screens/UiNotice.h"

namespace ui::util {

// Drops the old file and table first, so a failed load leaves nothing of them behind. A missing
// table key still counts as success, with a null table.
bool TpoInfoBase::Load(const char16_t* path, const char16_t* tableKey) {
    m_file.reset();
    m_table = nullptr;
    auto file = std::make_shared<TpoFile>();
    if (!file->Open(path)) {
        tpk::DebugPrint(u"%ls TPOファイルの読み込み失敗\n", path ? path : u"");
        return false;
    }
    m_table = tableKey ? file->document.FindValue(tableKey) : nullptr;
    // The table pointer belongs to the file's document, so the file is kept along with it. Moving
    // the shared pointer does not move the document.
    m_file = std::move(file);
    return true;
}

bool MissionTextTpo::LoadForMode(const GameDataMgr& data, int32_t mode) {
    const GameDataMgr::ModeItem* item = data.GetModeItem(mode);
    // Element 5 of the mode's entry must be an array, with the path of the mission text file at
    // index 1. If it is not, the method returns before Load and whatever was loaded earlier stays.
    const tpk::TpoValue* files = item && item->entry ? item->entry->GetElement(5) : nullptr;
    if (!files || !files->Is(tpk::TpoValueType::Array)) return false;
    const char16_t* path = TpoText(files, 1);
    return path && Load(path, u"table");
}

const char16_t* MissionTextTpo::Name(int32_t mission, int32_t language) const {
    const tpk::TpoValue* table = Table();
    if (!table || mission < 0 || mission >= table->GetArrayCount() || language < 0 || language > 2) return nullptr;
    // Each language's name sits two columns after the one before: language 0 reads column 0, 1
    // reads column 2 and 2 reads column 4. The mission counts from 0.
    return TpoText(table->GetElement(mission), language * 2);
}

}  // namespace ui::util

namespace netscreens {

namespace {

// Indexed by cell, four to a line. The null at index 9, second column of the third line, leaves
// that cell with its value alone.
constexpr const char16_t* kCellLabels[kRoomCells] = {
    u"Lobby_MissionName", u"Lobby_Difficulty",   u"Lobby_WeaponCap",    u"Lobby_ArmorCap",
    u"Lobby_FixedPhrase1", u"Lobby_FixedPhrase2", u"Lobby_ContentsName", u"Lobby_HostName",
    u"Lobby_RoomName",    nullptr,               u"Lobby_FreeWord",     u"Lobby_Chat"};
// Must keep the order of the corner points Draw passes: left top, right top, left bottom, right
// bottom.
constexpr const char16_t* const kCorners[] = {u"LT", u"RT", u"LB", u"RB"};
constexpr float kWindowCornerScale = 10.0f;
constexpr float kLabelScale = 0.5f;
constexpr float kValueScale = 0.7f;
constexpr float kNextScale = 1.0f;
// Cells in a grid of four columns and three lines; a label takes the top
// 16 pixels of its cell.
constexpr int32_t kColumns = 4;
constexpr float kCellPad = 12.0f;
constexpr float kLabelHeight = 16.0f;

// Both rectangles are x, y, width, height, measured from the top left of the row; Draw adds the
// row's top.
struct CellRect {
    float label[4];
    float value[4];
};
CellRect CellOf(int32_t cell) {
    const float width = (static_cast<float>(UiOnlineLobby_RoomList::kWidth) - 2.0f * kCellPad) / kColumns;
    const float height = (static_cast<float>(UiOnlineLobby_RoomList::kRowHeight) - 2.0f * kCellPad) / 3.0f;
    const float x = kCellPad + width * static_cast<float>(cell % kColumns);
    const float y = kCellPad + height * static_cast<float>(cell / kColumns);
    return {{x + 6.0f, y, width - 12.0f, kLabelHeight}, {x + 6.0f, y + kLabelHeight, width - 12.0f, height - kLabelHeight}};
}

std::u16string OnOff(int32_t value, const char16_t* on, const char16_t* off) {
    // Only exactly 1 reads as on; any other value shows the off text.
    return SettingText(value == 1 ? on : off);
}

}  // namespace

// ---- Rows -----------------------------------------------------------------------

std::u16string RoomRowTexts::MissionCell(int32_t package, int32_t mission, int32_t language) {
    const GameDataMgr* data = GameDataMgr::GetInstance();
    auto found = m_missionTexts.find(package);
    // The table is stored even when loading failed, so a package without a readable file is tried
    // once here and not again for each room that uses it.
    if (found == m_missionTexts.end()) {
        ui::util::MissionTextTpo texts;
        if (data) texts.LoadForMode(*data, package);
        found = m_missionTexts.emplace(package, std::move(texts)).first;
    }
    // Missions count from 0 but are shown from 1, so mission 0 appears as "1." and its name.
    if (const char16_t* name = found->second.Name(mission, language))
        return tpk::FormatWideString(u"%d.%ls", mission + 1, name);
    // A room of a mission this table lacks names the current table's first.
    return FormatMissionTitle(0);
}

RoomRow RoomRowTexts::Fill(const net::LobbyInfo::RoomInfo& room, int32_t language) {
    // The row's room pointer is left empty here; SetRooms sets it afterwards, and until then the
    // row would be drawn as the next-page row.
    RoomRow row;
    auto& cells = row.cells;
    const char16_t* difficulty = GameDataMgr::GetLevelSelectTextKey(room.difficulty);
    cells[kCellDifficulty] = difficulty ? SettingText(difficulty) : std::u16string();
    cells[kCellFreeWord] = room.freeWord;
    cells[kCellHost] = room.hostName;
    const int32_t package = m_contents.Find(room.contentId);
    // A negative index means the room's contents were not found, so the mission table is not
    // consulted and the cell says so instead.
    cells[kCellMission] = package < 0 ? SettingText(u"Online_NotHaveContents") : MissionCell(package, room.mission, language);
    cells[kCellMembers] = tpk::FormatWideString(u"%d/%d", room.memberCount, room.memberLimit);
    cells[kCellRoomName] = room.roomName;
    row.userText = room.userText == 1 ? 1 : 0;
    row.chat = room.chat == 1 ? 1 : 0;
    cells[kCellPhrase1] = RoomPhraseText(room.phrase1);
    cells[kCellPhrase2] = RoomPhraseText(room.phrase2);
    cells[kCellPackage] = language == 0 ? room.packageJapanese : room.packageEnglish;
    cells[kCellChat] = OnOff(room.chat, u"RoomSetting_ChatEnable", u"RoomSetting_ChatDisable");
    cells[kCellArmourLimit] = OnOff(room.armourLimit, u"Online_Armor_Limit_On", u"Online_Armor_Limit_Off");
    cells[kCellWeaponLimit] = OnOff(room.weaponLimit, u"Online_Weapon_Limit_On", u"Online_Weapon_Limit_Off");
    return row;
}

// ---- The list ---------------------------------------------------------------------

UiOnlineLobby_RoomList::UiOnlineLobby_RoomList(InitParamBase& param) : UiFrame_Transparent(param) {
    // A parameter of another type leaves the callback empty; deciding a row then only plays the
    // sound and changes the look.
    if (auto* own = dynamic_cast<InitParam*>(&param)) {
        m_param.callback = own->callback;
        m_param.context = own->context;
    }
    hq::PlaceFrame(*this, -kWidth / 2, -kHeight / 2, kWidth, kHeight, 0.0f, -210.0f, 50.0f);
    hq::AttachSlide(*this, m_transition, -400.0f, 0.0f, 0);
    // The list opens without input and starts reading the pad only after TakeInput.
    DisableInput();
    if (m_file.Open(kWindowFile, "UiOnlineLobby_RoomList")) {
        for (UiCursor_ModelSlot& model : m_models) model.Load(m_file.Document(), kCorners, 4);
    }
    SetLook(0, kLookFocused);
    SetLook(1, kLookIdle);
    m_cursor.SetFrame(this);
    m_cursor.SetMode(ui::CursorBase::kModeList);
    m_cursor.SetWrapMode(0);
    Rebuild(0);
}

UiOnlineLobby_RoomList::~UiOnlineLobby_RoomList() = default;

// The scroll bar is a screen of its own, created through the owner in Rebuild, so it has to be
// closed along with the list.
void UiOnlineLobby_RoomList::OnCloseRequest() { ui::CloseAndRelease(m_scrollBar); }

// Slot 0 draws the focused row and slot 1 the others. The look is an offset from the slot's first
// track, so the looks must follow the order of the tracks in the file.
void UiOnlineLobby_RoomList::SetLook(int32_t model, int32_t look) {
    UiCursor_ModelSlot& slot = m_models[model & 1];
    m_looks[model & 1] = look;
    slot.StopTracks();
    if (slot.HasMaterialAnimation()) slot.PlayTrack(slot.FirstTrack() + look, 2);
}

int32_t UiOnlineLobby_RoomList::GetCursorRow() const {
    const ui::CursorBase::Item* item = m_cursor.GetCurrent();
    // Rebuild stores the row number as the item's value; -1 means the cursor has no current item.
    return item ? static_cast<int32_t>(item->value) : -1;
}

// Makes the rows and the cursor items together, so that item i is always row i. The new rows are
// blank until SetRooms fills them.
void UiOnlineLobby_RoomList::Rebuild(size_t rows) {
    m_rows.clear();
    m_cursor.ClearItems();
    m_cursor.ClearRows();
    m_rows.resize(rows);
    for (size_t i = 0; i < rows; ++i) {
        ui::CursorBase::ItemDesc item;
        // Positions are in the unscrolled content: row i starts at i * kRowHeight, whatever the
        // scroll is.
        item.rect = {0, static_cast<int32_t>(i) * kRowHeight, kWidth, kRowHeight};
        item.value = i;
        m_cursor.AddItem(item);
    }
    // The bar measures the content it is made with: a new length, a new bar.
    ui::CloseAndRelease(m_scrollBar);
    if (xgs::ui::SystemCore* core = GetOwner()) {
        UiScrollBar_Frame::InitParam bar;
        bar.frame = this;
        bar.x = -5.0f;
        bar.y = -static_cast<float>(kHeight) / 2.0f;
        bar.width = 10.0f;
        bar.height = static_cast<float>(kHeight);
        bar.translation[0] = -730.0f;
        bar.translation[1] = 50.0f;
        bar.translation[2] = hq::kDepth;
        bar.contentLength = static_cast<float>(kRowHeight) * static_cast<float>(rows);
        m_scrollBar = core->Create<UiScrollBar_Frame>(bar);
    }
}

void UiOnlineLobby_RoomList::SetRooms(const std::vector<net::LobbyInfo::RoomInfoPtr>& rooms, bool morePages) {
    // 10 rooms with more pages make 11 rows, the last one asking for the next page. An unchanged
    // count skips the rebuild and leaves the cursor alone.
    const size_t count = rooms.size() + (morePages ? 1 : 0);
    if (count != m_rows.size()) {
        // Read before Rebuild clears the items. After a page is appended, a cursor on row 10, the
        // old next-page row, stays on row 10 and so lands on the first new room. Without a current
        // item the -1 is clamped to row 0.
        const int32_t at = GetCursorRow();
        Rebuild(count);
        if (count > 0) m_cursor.SetSelection(0, std::clamp(at, 0, static_cast<int32_t>(count) - 1));
    }
    for (size_t i = 0; i < rooms.size(); ++i) {
        if (rooms[i]) {
            m_rows[i] = m_texts.Fill(*rooms[i], hq::TextLanguage());
            m_rows[i].room = rooms[i];
        } else {
            m_rows[i] = RoomRow{};
        }
    }
    // Blanked explicitly because, with an unchanged count, this row may still hold a room from the
    // earlier list.
    if (morePages) m_rows.back() = RoomRow{};
}

void UiOnlineLobby_RoomList::SelectFirstRow() {
    if (!m_rows.empty()) m_cursor.SetSelection(0, 0);
    // Set to 0 even for an empty list; the range check in DecideSelected covers that case.
    m_selected = 0;
}

void UiOnlineLobby_RoomList::TakeInput() {
    EnableInput(-1);
    m_hasInput = true;
    SetLook(0, kLookFocused);
}

void UiOnlineLobby_RoomList::GiveInputBack() {
    DisableInput();
    m_hasInput = false;
    SetLook(0, kLookIdle);
}

void UiOnlineLobby_RoomList::DecideSelected() {
    ui::PlayMenuSe(u"決定");
    SetLook(0, kLookDecided);
    // The sound and the decided look come before this check, so they also happen when there is no
    // row to report.
    if (m_selected < 0 || static_cast<size_t>(m_selected) >= m_rows.size()) return;
    const RoomRow& row = m_rows[static_cast<size_t>(m_selected)];
    // The row is read out before the callback and not touched after it, since a callback that
    // refills the list would replace the rows.
    Result result{row.chat, row.userText, row.room};
    if (m_param.callback) m_param.callback(result, m_param.context);
}

void UiOnlineLobby_RoomList::Update(const UpdateParam& param) {
    UpdateTransition(param);
    if (m_hasInput && hq::ReadsInput(*this, param)) {
        const xgs::UiInput::DeviceSet& set = hq::MenuSet(*this, *param.activeInput);
        const uint32_t repeat = set.words[xgs::UiInput::kRepeat];
        if (!m_rows.empty()) {
            bool moved = false;
            // Move stands first in the expression so that it runs even if the cursor has already
            // moved in this update.
            if (repeat & xgs::kUiUp) moved = m_cursor.Move(ui::CursorBase::kDirPrevious, 0) || moved;
            if (repeat & xgs::kUiDown) moved = m_cursor.Move(ui::CursorBase::kDirNext, 0) || moved;
            if (moved) m_selected = GetCursorRow();
        }
        if (repeat & xgs::kUiDecide) DecideSelected();
        // Checked after decide, so when both arrive in one update the choice is reported first and
        // the list ends up idle.
        if (set.words[xgs::UiInput::kPressed] & xgs::kUiRight) {
            ui::PlayMenuSe(u"カーソル移動");
            GiveInputBack();
        }
    }
    if (!m_rows.empty()) {
        m_cursor.Follow();
        // The cursor's row wholly in view, half the remaining way a frame.
        const float top = static_cast<float>(std::max(GetCursorRow(), 0) * kRowHeight);
        // A row above the view is brought to its top edge and one below to its bottom edge; a row
        // already in view leaves the target at the present scroll. From 0 towards 100 the scroll
        // goes to 50, then 75.
        float target = m_scroll;
        if (top < m_scroll) target = top;
        else if (top + kRowHeight > m_scroll + kHeight) target = top + kRowHeight - kHeight;
        m_scroll += (target - m_scroll) * kScrollEase;
        // The frame's scroll offset and the row positions in Draw use this same whole number, so
        // they cannot drift apart by a fraction of a pixel.
        m_drawScroll = static_cast<int32_t>(m_scroll);
        SetScrollOffset(0, m_drawScroll);
    }
    for (UiCursor_ModelSlot& model : m_models) model.UpdateTracks(param.elapsed);
}

void UiOnlineLobby_RoomList::Draw(xgl::gs::Context& context) {
    if (!BeginFrameDraw(context)) return;
    // Partly visible rows count as visible. One that ends exactly at the top edge or begins
    // exactly at the bottom edge does not.
    const auto visible = [&](size_t i) {
        const int32_t top = static_cast<int32_t>(i) * kRowHeight - m_drawScroll;
        return top > -kRowHeight && top < kHeight;
    };
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (!visible(i)) continue;
        const float top = static_cast<float>(static_cast<int32_t>(i) * kRowHeight - m_drawScroll);
        const float corners[4][2] = {{0.0f, top},
                                     {static_cast<float>(kWidth), top},
                                     {0.0f, top + kRowHeight},
                                     {static_cast<float>(kWidth), top + kRowHeight}};
        // Without input no row is focused, so the selected row is drawn with the idle slot like
        // the rest.
        const bool focused = m_hasInput && static_cast<int32_t>(i) == m_selected;
        m_models[focused ? 0 : 1].Draw(context, corners, 4, kWindowCornerScale);
    }
    if (xgl::Font* font = UiResource::CurrentFont()) {
        ui::TextDrawParam text;
        text.context = &context;
        text.font = font;
        font->BeginDraw(context, GetViewMatrix(), GetProjection());
        for (size_t i = 0; i < m_rows.size(); ++i) {
            if (!visible(i)) continue;
            const float top = static_cast<float>(static_cast<int32_t>(i) * kRowHeight - m_drawScroll);
            const RoomRow& row = m_rows[i];
            if (!row.room) {
                font->SetScale(kNextScale, kNextScale);
                text.scale = kNextScale;
                ui::DrawTextAligned(text, ui::TextRect{0.0f, top, static_cast<float>(kWidth), kRowHeight},
                                    SettingText(u"Lobby_Search_Next").c_str(), ui::kTextCenterX | ui::kTextCenterY);
                continue;
            }
            for (int32_t cell = 0; cell < kRoomCells; ++cell) {
                const CellRect rect = CellOf(cell);
                if (kCellLabels[cell]) {
                    font->SetScale(kLabelScale, kLabelScale);
                    text.scale = kLabelScale;
                    ui::DrawTextAligned(text, ui::TextRect{rect.label[0], top + rect.label[1], rect.label[2], rect.label[3]},
                                        SettingText(kCellLabels[cell]).c_str(), ui::kTextShrinkX);
                }
                // The scale is set on both the font and the text record before each piece, since
                // labels at 0.5 and values at 0.7 alternate.
                font->SetScale(kValueScale, kValueScale);
                text.scale = kValueScale;
                ui::DrawTextAligned(text, ui::TextRect{rect.value[0], top + rect.value[1], rect.value[2], rect.value[3]},
                                    row.cells[static_cast<size_t>(cell)].c_str(), ui::kTextCenterY | ui::kTextShrinkX);
            }
        }
        font->EndDraw(context);
        // The current font is shared: the slot-count dialog draws with it and sets no scale, so a
        // 0.7 left here could shrink its text.
        font->SetScale(1.0f, 1.0f);
    }
    // The grid: a line under the first two lines of cells and between the
    // columns of every room row.
    static constexpr float kGrid[4] = {0.6f, 0.7f, 0.8f, 0.6f};
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (!visible(i) || !m_rows[i].room) continue;
        const float top = static_cast<float>(static_cast<int32_t>(i) * kRowHeight - m_drawScroll);
        for (int32_t cell = 0; cell < kRoomCells; ++cell) {
            const CellRect rect = CellOf(cell);
            // Taking off the 6-pixel inset gives the cell's true left edge, and adding 12 to the
            // label's width below gives its true right edge, so the lines of neighbouring cells
            // meet.
            const float left = rect.label[0] - 6.0f, bottom = top + rect.value[1] + rect.value[3];
            const float lines[4][3] = {{left, top + rect.label[1], 0.0f}, {left, bottom, 0.0f},
                                       {left, bottom, 0.0f}, {left + rect.label[2] + 12.0f, bottom, 0.0f}};
            // As a line list the four points make two separate lines, the cell's left edge and its
            // bottom edge.
            xgl::ren::DrawUtility::DrawPositionVertices(context, tpk::mt::kIdentityMatrix, kGrid,
                                                        static_cast<int32_t>(pal::gpu::PrimitiveTopology::LineList), lines,
                                                        4);
        }
    }
    EndFrameDraw(context);
}

}  // namespace netscreens
