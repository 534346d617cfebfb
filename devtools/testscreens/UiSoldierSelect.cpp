/*
 * Edits the game data through a text window, keeping a per-player copy of the selected type, its
 * slot labels and its weapons. Update first takes over a pending re-read, then handles input, then
 * lays out the lines that Draw paints. The single m_cursor ties these together: row times kColumns
 * plus column, where column 0 is the type and column n is slot n - 1. Edits are written to the
 * game data first and the copies are then read back from it.
 */
#include "devtools/testscreens/UiSoldierSelect.h"

#include <algorithm>

#include "devtools/testscreens/ScreenPixels.h"
#include "devtools/testscreens/UiWeaponSelect.h"
#include "flow/gamedata/GameDataMgr.h"
#include "framework/input/UiInput.h"
#include "ui/framework/Base.h"
#include "ui/framework/SystemCore.h"

namespace {

constexpr const char16_t* kSoldierSelectTitle = u"兵種・兵装選択";
constexpr const char16_t* kSoldierSelectSlotFooter = u"A:Change Weapon         B:Exit";
constexpr const char16_t* kSoldierSelectTypeFooter = u"L/R:Change Soldier Type B:Exit";
// The footer ends 30 characters before the window's right edge.
constexpr int32_t kSoldierSelectFooterChars = 30;

int32_t SoldierSelectLanguage() {
    const GameDataMgr* data = GameDataMgr::GetInstance();
    return data ? data->GetTextLanguage() : 0;
}

}  // namespace

UiSoldierSelect::UiSoldierSelect(InitParamBase& param) : Object(param) {
    EnableInput(-1);
    SetCovers(true);
    const testscreens::WeaponTextTable::State state = m_texts.Open();
    // This path skips the lists and the layout, so m_lines is still empty when the constructor
    // returns.
    if (state == testscreens::WeaponTextTable::State::kMissing) {
        Close();
        return;
    }
    if (state == testscreens::WeaponTextTable::State::kLoaded) {
        if (const GameDataMgr* data = GameDataMgr::GetInstance()) {
            const GameDataTable& table = data->GetTable();
            // Each row adds exactly one name, even an empty one, so an index into m_typeNames is
            // also a soldier table row.
            for (int32_t row = 0; row < table.GetSoldierCount(); ++row) {
                // A type whose name key the text tables lack shows the key.
                const char16_t* key = TpoText(table.GetSoldier(row), 1);
                std::u16string name = testscreens::LookUpText(key);
                m_typeNames.push_back(name.empty() && key ? key : name);
            }
        }
        for (int32_t p = 0; p < kPlayers; ++p) ReadClass(p);
        // Must follow ReadClass, which clears the equipped weapons and sets the slot count that
        // bounds this re-read.
        RefreshEquipped();
    }
    m_cursor = 0;
    // Gives Draw its lines before the first Update.
    LayOut();
}

UiSoldierSelect::~UiSoldierSelect() = default;

// A slot out of range yields 0, which cannot be told apart from weapon index 0.
int32_t UiSoldierSelect::GetEquipped(int32_t player, int32_t slot) const {
    return slot >= 0 && slot < kMaxSlots ? m_players[Player(player)].equipped[slot] : 0;
}

void UiSoldierSelect::ReadClass(int32_t player) {
    PlayerEntry& entry = m_players[player];
    // Starting from a blank entry drops the labels and weapons of the previous type, which may
    // have had more slots. Callers therefore run RefreshEquipped afterwards.
    entry = PlayerEntry();
    const GameDataMgr* data = GameDataMgr::GetInstance();
    if (!data) return;
    const GameDataTable& table = data->GetTable();
    entry.soldierClass = data->GetSelectedSoldier(player);
    // The clamp keeps the loops inside the fixed arrays of four and the cursor inside the row's
    // five columns.
    entry.slotCount = std::clamp(table.GetSlotCount(entry.soldierClass), 0, kMaxSlots);
    for (int32_t i = 0; i < entry.slotCount; ++i) {
        entry.slotLabels[i] = testscreens::LookUpText(table.ReadEntry(entry.soldierClass, i).slotName);
    }
}

void UiSoldierSelect::RefreshEquipped() {
    GameDataMgr* data = GameDataMgr::GetInstance();
    if (!data) return;
    for (int32_t p = 0; p < kPlayers; ++p) {
        PlayerEntry& entry = m_players[p];
        const int32_t soldier = data->GetSelectedSoldier(p);
        // The loadout array has only kSoldiers rows; for a selection outside it the copied weapons
        // stay as they are.
        if (soldier < 0 || soldier >= ProgressBlock::kSoldiers) continue;
        for (int32_t j = 0; j < entry.slotCount; ++j) {
            // A reference into the equipment record, so replacing a negative index also changes
            // the stored loadout.
            int32_t& stored = data->EquipmentRecord().loadouts[p].weapons[soldier][j];
            if (stored < 0) stored = 0;
            entry.equipped[j] = stored;
        }
    }
}

// Only raises a flag; the game data is read in Update, so several messages before it cost one
// re-read.
bool UiSoldierSelect::OnMessage(uint32_t type, void*) {
    if (type == kRefreshMessage) m_refreshPending = true;
    return true;
}

// With two slots for player 0, moving up from player 1's type takes the cursor from 5 to 4, and
// this brings it back to 2, the last slot.
void UiSoldierSelect::ClampColumn() {
    const int32_t row = GetRow();
    if (GetColumn() > m_players[row].slotCount) m_cursor = row * kColumns + m_players[row].slotCount;
}

void UiSoldierSelect::HandleInput(const xgs::UiInput& input) {
    const uint32_t repeat = input.anyWords[xgs::UiInput::kPressed] | input.anyWords[xgs::UiInput::kRepeat];
    const uint32_t pressed = input.anyWords[xgs::UiInput::kPressed];
    if ((repeat & xgs::kUiUp) && m_cursor > 0) {
        --m_cursor;
        ClampColumn();
    }
    if (repeat & xgs::kUiDown) {
        // With two slots each, down from cursor 2 gives 3, past player 0's slots, and jumps to 5;
        // down from 7 gives 8 and is clamped back to 7.
        m_cursor = std::min(m_cursor + 1, kLastCursor);
        if (GetColumn() > m_players[GetRow()].slotCount) {
            // Past player 0's last slot is player 1's type.
            if (GetRow() == 0) m_cursor = kColumns;
            else ClampColumn();
        }
    }
    GameDataMgr* data = GameDataMgr::GetInstance();
    const int32_t row = GetRow();
    if (GetColumn() == 0 && data && HasLists()) {
        const int32_t before = m_players[row].soldierClass;
        int32_t soldier = before;
        if (repeat & xgs::kUiLeft) soldier = std::max(soldier - 1, 0);
        if (repeat & xgs::kUiRight)
            soldier = std::min(soldier + 1, std::max(static_cast<int32_t>(m_typeNames.size()) - 1, 0));
        // At either end of the table the clamped value equals the old one, so nothing is written.
        // The copies are re-read only when the game data accepts the new type.
        if (soldier != before && data->SelectSoldier(row, soldier)) {
            ReadClass(row);
            RefreshEquipped();
        }
    }
    // Decide on a type line falls through to the cancel test, while decide on a slot takes
    // precedence over cancel.
    if ((pressed & xgs::kUiDecide) && GetColumn() > 0) {
        if (xgs::ui::SystemCore* core = GetOwner()) {
            UiWeaponSelect::InitParam param;
            param.player = row;
            param.slot = GetColumn() - 1;
            // The grid reports back through this weak handle when it closes.
            param.opener = GetWeakSelf();
            m_weaponSelect = core->Create<UiWeaponSelect>(param);
        }
    } else if (pressed & xgs::kUiCancel) {
        Close();
    }
}

void UiSoldierSelect::Update(const UpdateParam& param) {
    // Done before input and layout, so the lines built in this same update already show the new
    // weapons.
    if (m_refreshPending) {
        m_refreshPending = false;
        RefreshEquipped();
    }
    m_hasInput = param.activeInput != nullptr;
    if (param.activeInput) HandleInput(*param.activeInput);
    LayOut();
}

void UiSoldierSelect::LayOut() {
    const ui::ScreenSize size = ui::GetScreenSize();
    m_x = (static_cast<float>(size.width) - kWidth) / 2.0f;
    m_y = (static_cast<float>(size.height) - kHeight) / 2.0f;
    const auto line = [&](int32_t n) { return m_y + static_cast<float>(n * kLineHeight); };
    const int32_t language = SoldierSelectLanguage();
    m_lines.clear();
    m_lines.push_back({m_x, m_y, false, kSoldierSelectTitle});
    for (int32_t r = 0; r < kPlayers; ++r) {
        const PlayerEntry& entry = m_players[r];
        const int32_t first = r * kColumns;
        // A negative type becomes a huge unsigned value, so the one comparison below rejects it as
        // well as a row past the end, and the name stays empty.
        const size_t type = static_cast<size_t>(entry.soldierClass);
        m_lines.push_back({m_x, line(first + 1), m_cursor == first,
                           u"Soldier Type: " + (type < m_typeNames.size() ? m_typeNames[type] : std::u16string())});
        for (int32_t i = 1; i <= entry.slotCount; ++i) {
            m_lines.push_back({m_x, line(first + 1 + i), m_cursor == first + i,
                               entry.slotLabels[i - 1] + u":" +
                                   m_texts.Name(entry.equipped[i - 1], language)});
        }
    }
    m_lines.push_back({m_x + kWidth - static_cast<float>(kCharWidth * kSoldierSelectFooterChars),
                       m_y + kHeight - static_cast<float>(kLineHeight), true,
                       GetColumn() > 0 ? kSoldierSelectSlotFooter : kSoldierSelectTypeFooter});
}

void UiSoldierSelect::Draw(xgl::gs::Context& context) {
    if (IsCovered()) return;
    const float a = m_hasInput ? 0.8f : 0.6f;
    const auto L = static_cast<float>(kLineHeight);
    const float x = m_x, y = m_y, w = kWidth, h = kHeight;
    testscreens::BeginScreenPixels();
    const float titleBar[4] = {0.2f, 0.2f, 0.2f, a};
    const float body[4] = {0.4f, 0.4f, 0.4f, a};
    static constexpr float kCursorBar[4] = {0.0f, 0.5f, 0.5f, 1.0f};
    testscreens::FillScreenRect(context, x, y, x + w, y + L, titleBar);
    testscreens::FillScreenRect(context, x, y + L, x + w, y + h, body);
    // Must use the same cursor-to-line mapping as LayOut, or the bar and the highlighted text
    // would part.
    const auto cursorLine = static_cast<float>(m_cursor + 1);
    testscreens::FillScreenRect(context, x, y + cursorLine * L, x + w, y + (cursorLine + 1.0f) * L, kCursorBar);
    const float outline[4] = {1.0f, 1.0f, 1.0f, a};
    testscreens::OutlineScreenRect(context, x, y, x + w, y + h, outline);
    testscreens::OutlineScreenRect(context, x, y + L, x + w, y + 6.0f * L, outline);
    testscreens::DrawConsoleLines(context, m_lines);
}
