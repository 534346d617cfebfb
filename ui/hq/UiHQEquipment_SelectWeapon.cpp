/*
 * Lets one player pick a weapon for one equipment slot from a scrolling grid, with a column per
 * weapon category the slot accepts. The constructor fills m_columns from the game data and gives
 * the cursor one item per weapon, whose value packs the column and row, so the highlighted cell
 * leads back to its weapon. Update checks the level limit, reads input, sends delayed previews and
 * then scrolls; the heading bar, a separate frame, is handed the same scroll so its labels stay
 * over their columns. Decide and cancel both end in Finish, which broadcasts the weapon to be
 * shown and closes the grid with its child frames.
 */
#include "ui/hq/UiHQEquipment_SelectWeapon.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/text/DebugPrint.h"
#include "base/text/Format.h"
#include "flow/gamedata/GameDataMgr.h"
#include "framework/input/UiInput.h"
#include "graphics/deferred/DrawUtility.h"
#include "graphics/font/Font.h"
#include "platform/gpu/Gpu.h"
#include "ui/framework/SystemCore.h"
#include "ui/framework/TaggedText.h"
#include "ui/framework/UiResource.h"
#include "ui/hq/HqCommon.h"
#include "ui/hq/UiHQEquipment_WeaponDescription.h"

namespace {

constexpr float kGridLineGreen[4] = {0.0f, 1.0f, 0.0f, 1.0f};
constexpr float kGridWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr float kGridRed[4] = {1.0f, 0.0f, 0.0f, 1.0f};
constexpr float kGridOutline[4] = {0.0f, 0.0f, 0.0f, 1.0f};
constexpr float kGridPanelScale = 25.0f;
// Badge A (never taken into a mission) plays the file's first track, badge B
// (new since) the second.
constexpr int32_t kGridBadgeA = 0;
constexpr int32_t kGridBadgeB = 1;

// Draws untextured lines or triangles with an identity matrix, so the points are in the frame's
// own units and the callers must subtract the scroll offset themselves.
void GridLines(xgl::gs::Context& context, const float (&colour)[4], int32_t topology, const float (*points)[3],
           uint32_t count) {
    xgl::ren::DrawUtility::DrawPositionVertices(context, tpk::mt::kIdentityMatrix, colour, topology, points, count);
}

// The online weapon limit: the limits-in-force switch of the player's
// progress stands for the room's weapon-level switch.
bool GridWeaponLimitOn(GameDataMgr& data) { return data.Progress().limitsInForce != 0; }

// The item's position in the grid packed into the cursor item's value.
uint64_t GridCellValue(int32_t column, int32_t row) {
    // The column goes in the upper 32 bits and the row in the lower 32: column 2, row 5 gives
    // 0x0000000200000005. Both pass through uint32_t first, since sign extension of a negative row
    // would otherwise overwrite the column.
    return (static_cast<uint64_t>(static_cast<uint32_t>(column)) << 32) | static_cast<uint32_t>(row);
}
int32_t GridCellColumn(uint64_t value) { return static_cast<int32_t>(value >> 32); }
int32_t GridCellRow(uint64_t value) { return static_cast<int32_t>(value & 0xFFFFFFFFu); }

}  // namespace

UiHQEquipment_SelectWeapon::UiHQEquipment_SelectWeapon(InitParamBase& param)
    : UiFrame_Model(param, kWindowFile, hq::kWindowBorder) {
    if (auto* own = dynamic_cast<InitParam*>(&param)) {
        m_player = own->player;
        m_slot = own->slot;
        m_owner = own->ownerHandle;
    }
    hq::PlaceFrame(*this, -kWidth / 2, -kHeight / 2, kWidth, kHeight, 0.0f, -200.0f, -134.0f);
    hq::AttachSlide(*this, m_transition, 0.0f, -400.0f, 0);
    EnableInput(m_player);
    SetCovers(true);
    // Tested before anything else is built, so a failure leaves no cursor items and no child
    // frames behind. Update returns early for a closed frame.
    if (!m_text.Open()) {
        // Nothing to name the weapons with: the grid goes at once.
        Close();
        return;
    }

    GameDataMgr* data = GameDataMgr::GetInstance();
    const GameDataTable* table = data ? &data->GetTable() : nullptr;
    // Has to be set before FillColumns, which loops up to this count.
    m_weaponCount = table ? table->GetWeaponCount() : 0;
    m_entry = data ? data->GetSelectedSoldier(m_player) : 0;
    const GameDataTable::SlotEntry slot = table ? table->ReadEntry(m_entry, m_slot) : GameDataTable::SlotEntry();
    FillColumns(slot.categories);

    // The badges are decoration: if their file can't be opened, the grid is still built. Both
    // slots load the same node and differ in the track they play, so each mark needs its own slot.
    if (m_badgeFile.Open(kBadgeFile, "UiHQEquipment_SelectWeapon")) {
        const char16_t* anchors[] = {kBadgeNode};
        if (m_badges[0].Load(m_badgeFile.Document(), anchors, 1)) m_badges[0].PlayTrack(kGridBadgeA, 2);
        if (m_badges[1].Load(m_badgeFile.Document(), anchors, 1)) m_badges[1].PlayTrack(kGridBadgeB, 2);
    }

    UiCursor_SlidePanelCursor::Param cursor;
    cursor.wrapMode = 0;
    m_cursor.Initialize(this, ui::CursorBase::kModeGrid, UiCursor_PanelCursor::kFile, kGridPanelScale, cursor);
    // Kept for the grid's whole life: it places the cursor at opening, and cancel broadcasts it
    // again. It is -1 without game data.
    m_openingWeapon = data ? data->ReadLoadoutWeapon(m_player, m_entry, m_slot) : -1;
    int32_t selectColumn = -1, selectRow = 0;
    for (int32_t j = 0; j < static_cast<int32_t>(m_columns.size()); ++j) {
        // A screen column is handed to the cursor as one of its rows, so the cursor's axes are
        // turned against the screen's. An empty category still adds its empty row, which keeps the
        // cursor's row number equal to the index in m_columns.
        std::vector<int32_t> indices;
        for (int32_t k = 0; k < static_cast<int32_t>(m_columns[static_cast<size_t>(j)].size()); ++k) {
            ui::CursorBase::ItemDesc item;
            // Cells are placed in grid coordinates without scroll; Scroll compares them with the
            // offset later.
            item.rect = {kCellWidth * j, kCellHeight * k, kCellWidth, kCellHeight};
            item.value = GridCellValue(j, k);
            indices.push_back(m_cursor.AddItem(item));
            // The first match wins. If the slot lists a category twice, the weapon appears in two
            // columns and the cursor starts in the left one.
            if (selectColumn < 0 && m_columns[static_cast<size_t>(j)][static_cast<size_t>(k)].weapon == m_openingWeapon) {
                selectColumn = j;
                selectRow = k;
            }
        }
        m_cursor.AddRow(std::move(indices));
    }
    // Without the slot's weapon among the cells: the first cell there is.
    if (selectColumn < 0) {
        // Skips empty columns, as they have no cell to select. If all are empty, selectColumn
        // stays -1 and no selection is made.
        for (int32_t j = 0; j < static_cast<int32_t>(m_columns.size()) && selectColumn < 0; ++j)
            if (!m_columns[static_cast<size_t>(j)].empty()) selectColumn = j;
        selectRow = 0;
    }
    if (selectColumn >= 0) m_cursor.SetSelection(selectColumn, selectRow);

    m_header = hq::OpenHeader(hq::Text(slot.slotName ? slot.slotName : u""), 284.0f, 64.0f, 24.0f, -230.0f);
    m_footer = hq::OpenFooter(hq::Text(hq::EquipmentFooterKey(m_player)), 690.0f, 0.7f, 740.0f, 30.0f);
    if (xgs::ui::System* system = xgs::ui::System::GetInstance()) {
        UiHQEquipment_SelectWeaponCategory::InitParam bar;
        bar.player = m_player;
        bar.slot = m_slot;
        // The bar gets the grid's own rectangle, position and cell width, from which it works out
        // its place above the grid and the spacing of its labels.
        const int32_t rect[4] = {-kWidth / 2, -kHeight / 2, kWidth, kHeight};
        const float position[4] = {-200.0f, -134.0f, hq::kDepth, 1.0f};
        std::memcpy(bar.rect, rect, sizeof(rect));
        std::memcpy(bar.position, position, sizeof(position));
        bar.angle = 0.0f;
        bar.cellWidth = kCellWidth;
        bar.cellHeight = kCellHeight;
        bar.levelColumn = kLevelColumn;
        m_categoryBar = system->Create<UiHQEquipment_SelectWeaponCategory>(bar);
        UiHQEquipment_WeaponDescription::InitParam description;
        description.player = m_player;
        m_description = system->Create<UiHQEquipment_WeaponDescription>(description);
    }

    m_previewSent = 1;
    m_running = 0.0f;
    // Shows the slot's current weapon at once, without the rest delay; m_previewSent is already
    // set, so it isn't sent again until the cursor moves.
    hq::Broadcast(hq::kMessageWeaponPreview, {m_player, m_slot, m_openingWeapon});
    m_scrollX = m_scrollY = 0.0f;
    // Comes after the selection and after the description window is created, since it reads the
    // one and writes to the other.
    Describe();
    const char16_t* classKey = table ? TpoText(table->GetSoldier(m_entry), 1) : nullptr;
    m_voice.PlaySettingName(tpk::FormatWideString(u"WeaponSelect_%ls", classKey ? classKey : u"").c_str());
}

UiHQEquipment_SelectWeapon::~UiHQEquipment_SelectWeapon() {
    // The badges are released before the file whose document they were loaded from.
    for (UiCursor_ModelSlot& badge : m_badges) badge.Release();
    m_badgeFile.Release();
}

void UiHQEquipment_SelectWeapon::FillColumns(const std::vector<int32_t>& categories) {
    const GameDataMgr* data = GameDataMgr::GetInstance();
    const GameDataTable* table = data ? &data->GetTable() : nullptr;
    // One column per category in the slot's order, even when no weapon falls into it. The bar
    // builds its labels from the same list, so column j and label j belong together.
    m_columns.assign(categories.size(), WeaponListColumn());
    m_longest = 0;
    for (size_t j = 0; j < categories.size(); ++j) {
        WeaponListColumn& column = m_columns[j];
        // Weapons keep the order of the table within a column. Without a table the loop doesn't
        // run and the columns stay empty.
        for (int32_t w = 0; table && w < m_weaponCount; ++w) {
            const tpk::TpoValue* row = table->GetWeapon(w);
            if (TpoInteger(row, 2, -1) != categories[j]) continue;
            const int32_t flags = hq::WeaponFlags(w);
            // A weapon whose lowest flag bit is clear is left out of the grid. The same flags give
            // its badge mark below.
            if ((flags & 0x1) == 0) continue;
            WeaponListItem item;
            item.weapon = w;
            const char16_t* key = TpoText(row, 0);
            item.key = key ? key : u"";
            item.category = categories[j];
            item.rawLevel = TpoNumber(row, 4);
            // This level is the one drawn, described and compared with the limit; rawLevel merely
            // keeps the number from the table.
            item.level = hq::WeaponLevel(w);
            item.value3 = TpoNumber(row, 3);
            item.mark = hq::WeaponMark(flags);
            column.push_back(std::move(item));
        }
        // The longest column sets how many cells Draw outlines in every column, so shorter ones
        // are filled up with empty boxes.
        m_longest = std::max(m_longest, static_cast<int32_t>(column.size()));
    }
}

// Unpacks the cursor item's value and checks both parts against the columns; null when there is no
// current item or no such cell. The pointer refers into m_columns and is good until the columns
// are filled again.
const WeaponListItem* UiHQEquipment_SelectWeapon::GetHighlightedItem() const {
    const ui::CursorBase::Item* current = m_cursor.GetCurrent();
    if (!current) return nullptr;
    const int32_t j = GridCellColumn(current->value), k = GridCellRow(current->value);
    if (j < 0 || j >= static_cast<int32_t>(m_columns.size())) return nullptr;
    const WeaponListColumn& column = m_columns[static_cast<size_t>(j)];
    return k >= 0 && k < static_cast<int32_t>(column.size()) ? &column[static_cast<size_t>(k)] : nullptr;
}

void UiHQEquipment_SelectWeapon::CheckLevelLimit() {
    GameDataMgr* data = GameDataMgr::GetInstance();
    // Offline the marks are left as they are. Online they are worked out anew in each update, so a
    // change of the limit while the grid is open shows at once.
    if (!data || !data->IsOnlineMode()) return;
    const bool on = GridWeaponLimitOn(*data);
    const int32_t limit = data->GetDifficultyCurvePercent();
    for (WeaponListColumn& column : m_columns)
        for (WeaponListItem& item : column) item.overLimit = hq::OverLevelLimit(item.level, on, limit) ? 1 : 0;
}

void UiHQEquipment_SelectWeapon::Describe() {
    auto description = xgs::ui::LockAs<UiHQEquipment_WeaponDescription>(m_description);
    // The window is held by a weak handle and may already be gone; then there is nothing to
    // update.
    if (!description) return;
    const WeaponListItem* item = GetHighlightedItem();
    const int32_t language = hq::TextLanguage();
    if (!item) {
        // Clears the window when no cell is highlighted, so it doesn't keep the text of an earlier
        // weapon.
        description->Show(u"", u"", 0);
        return;
    }
    description->Show(m_text.Name(item->weapon, language), m_text.Description(item->weapon, language), item->level);
}

void UiHQEquipment_SelectWeapon::Finish(int32_t weapon, const char16_t* sound) {
    // The caller passes the weapon that is to remain visible: the chosen one on decide, the
    // opening one on cancel, which takes back any preview. Equipping is left to Update, so cancel
    // writes nothing to the game data.
    hq::Broadcast(hq::kMessageWeaponPreview, {m_player, m_slot, weapon});
    m_voice.Stop();
    ui::PlayMenuSe(sound);
    m_previewSent = 1;
    OnCloseRequest();
    RequestClose();
}

void UiHQEquipment_SelectWeapon::Update(const UpdateParam& param) {
    UpdateTransition(param);
    if (IsClosed()) return;
    m_voice.Update(param.elapsed);
    // Runs before the input is read, so a decide is judged by the limit of this same update.
    CheckLevelLimit();
    if (hq::ReadsInput(*this, param)) {
        const xgs::UiInput::DeviceSet& set = param.activeInput->GetPadBindings(m_player);
        const uint32_t repeat = set.words[xgs::UiInput::kRepeat];
        const uint32_t pressed = set.words[xgs::UiInput::kPressed];
        int32_t dirs = 0;
        if (repeat & xgs::kUiUp) dirs |= ui::CursorBase::kDirPrevious;
        if (repeat & xgs::kUiDown) dirs |= ui::CursorBase::kDirNext;
        // Each of the cursor's rows is a screen column, so up and down step along a row while left
        // and right change to another one.
        if (repeat & xgs::kUiLeft) dirs |= ui::CursorBase::kDirPreviousRow;
        if (repeat & xgs::kUiRight) dirs |= ui::CursorBase::kDirNextRow;
        if (m_cursor.Move(dirs, 0)) {
            // The description follows the cursor at once, but the preview waits until the cursor
            // has rested for kRestSeconds; a further move starts the wait again.
            Describe();
            m_previewSent = 0;
            m_previewTime = m_running + kRestSeconds;
        }
        const WeaponListItem* item = GetHighlightedItem();
        // A weapon over the level limit can be highlighted and previewed but not equipped: the
        // press does nothing and the grid stays open. Unlike in the soldier list, decide and
        // cancel are read from this player's own bindings.
        if ((pressed & xgs::kUiDecide) && item && !item->overLimit) {
            if (GameDataMgr* data = GameDataMgr::GetInstance()) data->EquipWeapon(m_player, m_slot, item->weapon);
            Finish(item->weapon, u"決定");
            return;
        }
        if (pressed & xgs::kUiCancel) {
            Finish(m_openingWeapon, u"キャンセル");
            return;
        }
    }
    if (m_running > m_previewTime && !m_previewSent) {
        if (const WeaponListItem* item = GetHighlightedItem())
            hq::Broadcast(hq::kMessageWeaponPreview, {m_player, m_slot, item->weapon});
        // Also set when no cell is highlighted, so the test isn't repeated until the next move.
        m_previewSent = 1;
    }
    m_running += param.elapsed;
    m_cursor.UpdateAnimations(param.elapsed);
    // Comes after the input, so the view begins to follow a move in the same update.
    Scroll();
    for (UiCursor_ModelSlot& badge : m_badges) badge.UpdateTracks(param.elapsed);
}

void UiHQEquipment_SelectWeapon::Scroll() {
    if (const ui::CursorBase::Item* current = m_cursor.GetCurrent()) {
        const ui::CursorBase::Rect& cell = current->rect;
        const hq::ScrollTarget target = hq::GridScrollTarget(
            static_cast<float>(cell.x), static_cast<float>(cell.y), static_cast<float>(cell.width),
            static_cast<float>(cell.height), m_scrollX, m_scrollY, static_cast<float>(GetRect()->width),
            static_cast<float>(GetRect()->height), static_cast<int32_t>(m_columns.size()),
            static_cast<float>(kCellWidth));
        // Goes half the remaining way in each update, whatever the elapsed time: towards a target
        // of 300 from 0 it passes 150, 225 and 262.5. The movement is quick at first and then
        // settles.
        m_scrollX += (target.x - m_scrollX) * 0.5f;
        m_scrollY += (target.y - m_scrollY) * 0.5f;
    }
    // The frames take whole pixels, but the members keep the fraction, so the next step continues
    // from the exact position instead of a cut-off one.
    const auto x = static_cast<int32_t>(std::trunc(m_scrollX)), y = static_cast<int32_t>(std::trunc(m_scrollY));
    SetScrollOffset(x, y);
    if (auto bar = xgs::ui::LockAs<UiHQEquipment_SelectWeaponCategory>(m_categoryBar)) bar->SetScroll(x, y);
}

void UiHQEquipment_SelectWeapon::Draw(xgl::gs::Context& context) {
    if (!BeginFrameDraw(context)) return;
    const int32_t* scroll = GetScrollOffset();
    const auto width = static_cast<float>(GetRect()->width), height = static_cast<float>(GetRect()->height);
    const auto columnX = [&](int32_t j) { return static_cast<float>(kCellWidth * j - scroll[0]); };
    const auto rowY = [&](int32_t k) { return static_cast<float>(kCellHeight * k - scroll[1]); };
    // A column partly beyond the left edge still counts as shown: with x at minus half a cell its
    // right half is visible. Rows are tested the same way at the top.
    const auto columnShown = [&](float x) { return x >= -static_cast<float>(kCellWidth) && x <= width; };
    const auto rowShown = [&](float y) { return y >= -static_cast<float>(kCellHeight) && y <= height; };
    const auto cw = static_cast<float>(kCellWidth), ch = static_cast<float>(kCellHeight);
    const auto columns = static_cast<int32_t>(m_columns.size());

    for (int32_t j = 0; j < columns; ++j) {
        const float x = columnX(j);
        if (!columnShown(x)) continue;
        // Runs to the longest column and not to this column's size, so the empty cells get their
        // outline too.
        for (int32_t k = 0; k < m_longest; ++k) {
            const float y = rowY(k);
            if (!rowShown(y)) continue;
            // The first corner is repeated as the fifth point to close the line strip.
            const float outline[5][3] = {{x, y, 0.0f}, {x + cw, y, 0.0f}, {x + cw, y + ch, 0.0f}, {x, y + ch, 0.0f},
                                         {x, y, 0.0f}};
            GridLines(context, kGridLineGreen, static_cast<int32_t>(pal::gpu::PrimitiveTopology::LineStrip), outline, 5);
        }
        const float divider[2][3] = {{x + 251.0f, 0.0f, 0.0f}, {x + 251.0f, static_cast<float>(m_longest) * ch, 0.0f}};
        GridLines(context, kGridWhite, static_cast<int32_t>(pal::gpu::PrimitiveTopology::LineList), divider, 2);
    }
    // Drawn between the grid lines and the text, so the names stay readable on top of the cursor
    // panel.
    m_cursor.Draw(context);

    // Badge positions are collected during the text pass and drawn after the font has finished, so
    // the models don't break into its begin and end, and they lie over the text.
    std::vector<std::pair<int32_t, std::pair<float, float>>> badges;
    if (xgl::Font* font = UiResource::CurrentFont()) {
        font->SetBorder(xgl::Font::kMaterialBordered, kGridOutline, 3.0f);
        font->SetScale(0.5f, 0.5f);
        ui::TextDrawParam text;
        text.context = &context;
        text.font = font;
        text.scale = 0.5f;
        font->BeginDraw(context, GetViewMatrix(), GetProjection());
        const int32_t language = hq::TextLanguage();
        for (int32_t j = 0; j < columns; ++j) {
            const float x = columnX(j);
            if (!columnShown(x)) continue;
            const WeaponListColumn& column = m_columns[static_cast<size_t>(j)];
            for (int32_t k = 0; k < static_cast<int32_t>(column.size()); ++k) {
                const float y = rowY(k);
                if (!rowShown(y)) continue;
                const WeaponListItem& item = column[static_cast<size_t>(k)];
                // Red shows that the weapon is over the level limit and decide will refuse it.
                std::memcpy(text.color, item.overLimit ? kGridRed : kGridWhite, sizeof(text.color));
                text.letterSpacing = 6.0f;
                const std::u16string name = m_text.Name(item.weapon, language);
                ui::DrawTextAligned(text, {x + 24.0f, y, 225.0f, ch}, name.c_str(),
                                    ui::kTextCenterY | ui::kTextShrinkX | ui::kTextShrinkY);
                text.letterSpacing = 3.0f;
                const std::u16string level = tpk::FormatWideString(u"%d", item.level);
                ui::DrawTextAligned(text, {x + 246.0f, y, 47.0f, ch}, level.c_str(),
                                    ui::kTextCenterY | ui::kTextShrinkX | ui::kTextShrinkY | ui::kTextRight);
                if (item.mark != hq::kMarkNone) badges.push_back({item.mark, {x + 24.0f, y + 10.0f}});
            }
        }
        font->EndDraw(context);
        // The font is shared, so the outline is taken off again before other frames draw with it.
        font->SetBorder(xgl::Font::kMaterialPlain, kGridOutline, 0.0f);
    }
    for (const auto& [mark, at] : badges) {
        const float point[1][2] = {{at.first, at.second}};
        // The mark for a new weapon picks the second badge; any other mark that got this far picks
        // the first.
        m_badges[mark == hq::kMarkNew ? 1 : 0].Draw(context, point, 1, kBadgeScale);
    }
    EndFrameDraw(context);
}

void UiHQEquipment_SelectWeapon::OnCloseRequest() {
    // Finish calls this before it requests the grid's own close, so the heading bar, description,
    // footer and header leave along with it.
    ui::CloseAndRelease(m_categoryBar);
    ui::CloseAndRelease(m_description);
    ui::CloseAndRelease(m_footer);
    ui::CloseAndRelease(m_header);
}

// ---- UiHQEquipment_SelectWeaponCategory ----

UiHQEquipment_SelectWeaponCategory::UiHQEquipment_SelectWeaponCategory(InitParamBase& param)
    : UiFrame_Model(param, UiHQEquipment_SelectWeapon::kWindowFile, hq::kWindowBorder) {
    // Stands in when the parameter is of another type. It must live until the end of the
    // constructor, because own may point to it.
    InitParam defaults;
    const InitParam* own = dynamic_cast<InitParam*>(&param);
    if (!own) own = &defaults;
    m_cellWidth = own->cellWidth;
    m_cellHeight = own->cellHeight;
    m_levelColumn = own->levelColumn;
    // 20 units above the grid's top edge.
    const float y = own->position[1] - static_cast<float>(own->rect[3] / 2) - 20.0f;
    hq::PlaceFrame(*this, own->rect[0], -16, own->rect[2], 32, own->angle, own->position[0], y);
    hq::AttachSlide(*this, m_transition, 0.0f, -400.0f, 0);

    const GameDataMgr* data = GameDataMgr::GetInstance();
    // Without game data the bar has no labels and draws just its band.
    if (!data) return;
    const GameDataTable& table = data->GetTable();
    const int32_t entry = data->GetSelectedSoldier(own->player);
    for (int32_t category : table.ReadEntry(entry, own->slot).categories) {
        const tpk::TpoValue* row = table.weaponCategories ? table.weaponCategories->GetElement(category) : nullptr;
        const char16_t* key = category >= 0 ? TpoText(row, 0) : nullptr;
        // A negative category or one without a key still gets an empty label; leaving it out would
        // shift the later labels onto the wrong columns.
        m_labels.push_back(key ? hq::Text(key) : std::u16string());
    }
}

void UiHQEquipment_SelectWeaponCategory::Update(const UpdateParam& param) { UpdateTransition(param); }

void UiHQEquipment_SelectWeaponCategory::Draw(xgl::gs::Context& context) {
    if (!BeginFrameDraw(context)) return;
    const auto width = static_cast<float>(GetRect()->width), height = static_cast<float>(GetRect()->height);
    const float band[4][3] = {{0.0f, 0.0f, 0.0f}, {width, 0.0f, 0.0f}, {0.0f, height, 0.0f}, {width, height, 0.0f}};
    GridLines(context, kBand, static_cast<int32_t>(pal::gpu::PrimitiveTopology::TriangleStrip), band, 4);
    const auto cw = static_cast<float>(m_cellWidth), level = static_cast<float>(m_levelColumn);
    for (size_t i = 0; i < m_labels.size(); ++i) {
        // Only the horizontal scroll is applied, so the labels move sideways with the columns but
        // stay in place when the grid scrolls down.
        const float x = cw * static_cast<float>(i) - static_cast<float>(GetScrollOffset()[0]);
        if (x < -cw || x > width) continue;
        // Two separate lines per column: its left edge, and the start of the level part,
        // m_levelColumn in from the right edge.
        const float lines[4][3] = {{x, 0.0f, 0.0f}, {x, height, 0.0f}, {x + cw - level, 0.0f, 0.0f},
                                   {x + cw - level, height, 0.0f}};
        GridLines(context, kGridWhite, static_cast<int32_t>(pal::gpu::PrimitiveTopology::LineList), lines, 4);
    }
    if (xgl::Font* font = UiResource::CurrentFont()) {
        font->SetBorder(xgl::Font::kMaterialBordered, kGridOutline, 4.0f);
        font->SetScale(0.6f, 0.6f);
        ui::TextDrawParam text;
        text.context = &context;
        text.font = font;
        text.scale = 0.6f;
        font->BeginDraw(context, GetViewMatrix(), GetProjection());
        const std::u16string caption = hq::Text(u"EquipSel_WeaponLv");
        // A second pass over the same columns with the same visibility test, since the lines are
        // drawn before the font begins.
        for (size_t i = 0; i < m_labels.size(); ++i) {
            const float x = cw * static_cast<float>(i) - static_cast<float>(GetScrollOffset()[0]);
            if (x < -cw || x > width) continue;
            text.letterSpacing = 5.0f;
            ui::DrawTextAligned(text, {x + 5.0f, 0.0f, width - level - 695.0f, height}, m_labels[i].c_str(),
                                ui::kTextCenterY | ui::kTextShrinkX | ui::kTextShrinkY);
            text.letterSpacing = 3.0f;
            ui::DrawTextAligned(text, {x + cw - level, 0.0f, level, height}, caption.c_str(),
                                ui::kTextCenterX | ui::kTextCenterY | ui::kTextShrinkX | ui::kTextShrinkY);
        }
        font->EndDraw(context);
        font->SetBorder(xgl::Font::kMaterialPlain, kGridOutline, 0.0f);
    }
    EndFrameDraw(context);
}
