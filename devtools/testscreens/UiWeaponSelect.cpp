/*
 * Lists the weapons a slot accepts as columns of categories and writes the chosen one to the game
 * data. The constructor builds the groups once and puts the selection on the equipped weapon;
 * after that Update moves the selection, scrolls and rebuilds the lines that Draw paints. m_group
 * and m_item are absolute indices, while m_firstGroup and m_firstItem say which of them land in
 * the top-left cell. Decide and cancel both notify the opener before closing.
 */
#include "devtools/testscreens/UiWeaponSelect.h"

#include <algorithm>

#include "devtools/testscreens/ScreenPixels.h"
#include "flow/gamedata/GameDataMgr.h"
#include "framework/input/UiInput.h"
#include "ui/framework/Base.h"

namespace {

constexpr const char16_t* kWeaponSelectTitle = u"武器選択";
constexpr const char16_t* kWeaponSelectFooter = u"A:Change Weapon         B:Exit";
constexpr int32_t kWeaponSelectFooterChars = 30;
// The grid opens with the selection this far below the first shown row.
constexpr int32_t kWeaponSelectLeadRows = 7;

}  // namespace

UiWeaponSelect::UiWeaponSelect(InitParamBase& param) : Object(param) {
    EnableInput(-1);
    SetCovers(true);
    // Parameters of another type leave the player, slot and opener at their initial values.
    if (const auto* own = dynamic_cast<const InitParam*>(&param)) {
        m_player = own->player == 1 ? 1 : 0;
        m_slot = own->slot;
        m_opener = own->opener;
    }
    GameDataMgr* data = GameDataMgr::GetInstance();
    const int32_t soldier = data ? data->GetSelectedSoldier(m_player) : 0;
    // The slot is checked before it indexes the loadout; when the test fails, m_startWeapon keeps
    // its initial value.
    if (data && m_slot >= 0 && m_slot < LoadoutSet::kSlots && soldier < ProgressBlock::kSoldiers)
        m_startWeapon = data->EquipmentRecord().loadouts[m_player].weapons[soldier][m_slot];
    const testscreens::WeaponTextTable::State state = m_texts.Open();
    if (state == testscreens::WeaponTextTable::State::kMissing) {
        Close();
        return;
    }
    if (state == testscreens::WeaponTextTable::State::kLoaded && data) {
        const GameDataTable& table = data->GetTable();
        const std::vector<int32_t> categories = table.ReadEntry(soldier, m_slot).categories;
        // A category without weapons still gets an empty group, which keeps m_groups and
        // m_groupNames in step by index.
        for (size_t g = 0; g < categories.size(); ++g) {
            std::vector<Item> items;
            for (int32_t w = 0; w < table.GetWeaponCount(); ++w) {
                const tpk::TpoValue* row = table.GetWeapon(w);
                if (TpoInteger(row, 2, -1) != categories[g]) continue;
                if (w == m_startWeapon) {
                    m_group = static_cast<int32_t>(g);
                    // Taken before the push, the list's size is the index this weapon is about to
                    // get.
                    m_item = static_cast<int32_t>(items.size());
                }
                const char16_t* identifier = TpoText(row, 0);
                items.push_back({w, identifier ? identifier : u"", categories[g]});
            }
            m_groups.push_back(std::move(items));
            const tpk::TpoValue* entry =
                table.weaponCategories ? table.weaponCategories->GetElement(categories[g]) : nullptr;
            m_groupNames.push_back(testscreens::LookUpText(TpoText(entry, 0)));
        }
    }
    // Opens with one group of context on the left and some rows above: group 3 and item 10 give
    // first group 2 and first item 3, while item 5 gives first item 0.
    m_firstGroup = std::max(m_group - 1, 0);
    m_firstItem = std::max(m_item - kWeaponSelectLeadRows, 0);
    LayOut();
}

UiWeaponSelect::~UiWeaponSelect() = default;

// Returning 0 for a group that does not exist lets the callers treat having no groups like having
// an empty one.
int32_t UiWeaponSelect::GroupSize(int32_t group) const {
    return group >= 0 && group < static_cast<int32_t>(m_groups.size()) ? static_cast<int32_t>(m_groups[group].size())
                                                                       : 0;
}

// Gives -1 in an empty group, where item 0 is already past the end.
int32_t UiWeaponSelect::GetSelectedWeapon() const {
    return m_item < GroupSize(m_group) ? m_groups[m_group][m_item].weapon : -1;
}

// Going from item 5 to a group of three selects item 2; an empty group selects item 0.
void UiWeaponSelect::ClampItem() {
    const int32_t n = GroupSize(m_group);
    if (m_item >= n) m_item = std::max(n - 1, 0);
}

// Shifts the view by the least that shows the selection: with first item 4, selecting item 3 makes
// the first item 3. A selection already in view moves nothing.
void UiWeaponSelect::Scroll() {
    if (m_group < m_firstGroup) m_firstGroup = m_group;
    if (m_group >= m_firstGroup + kVisibleGroups) m_firstGroup = m_group - (kVisibleGroups - 1);
    if (m_item < m_firstItem) m_firstItem = m_item;
    if (m_item >= m_firstItem + kVisibleItems) m_firstItem = m_item - (kVisibleItems - 1);
}

void UiWeaponSelect::TellOpener() {
    // The handle is weak, so an opener that no longer exists is simply not told.
    if (const xgs::ui::ObjectHandle opener = m_opener.Lock()) opener->OnMessage(kOpenerMessage, nullptr);
}

void UiWeaponSelect::HandleInput(const xgs::UiInput& input) {
    const uint32_t repeat = input.anyWords[xgs::UiInput::kPressed] | input.anyWords[xgs::UiInput::kRepeat];
    const uint32_t pressed = input.anyWords[xgs::UiInput::kPressed];
    if ((repeat & xgs::kUiLeft) && m_group > 0) {
        --m_group;
        ClampItem();
    }
    if ((repeat & xgs::kUiRight) && m_group < static_cast<int32_t>(m_groups.size()) - 1) {
        ++m_group;
        ClampItem();
    }
    if ((repeat & xgs::kUiUp) && m_item > 0) --m_item;
    if (repeat & xgs::kUiDown) {
        ++m_item;
        ClampItem();
    }
    // Runs after the moves and clamps, so the view follows the final selection, and before decide
    // and cancel, which may leave the method.
    Scroll();
    if (pressed & xgs::kUiDecide) {
        const int32_t weapon = GetSelectedWeapon();
        // Decide in an empty group does nothing and leaves the grid open.
        if (weapon < 0) return;
        // The weapon is stored before the opener is told, so its re-read finds the new value.
        if (GameDataMgr* data = GameDataMgr::GetInstance()) data->EquipWeapon(m_player, m_slot, weapon);
        TellOpener();
        Close();
    } else if (pressed & xgs::kUiCancel) {
        // The opener is told on cancel too and then re-reads an unchanged loadout.
        TellOpener();
        Close();
    }
}

void UiWeaponSelect::Update(const UpdateParam& param) {
    m_hasInput = param.activeInput != nullptr;
    // The constructor may already have closed the grid, and a closed one must not equip or notify
    // again.
    if (param.activeInput && !IsClosed()) HandleInput(*param.activeInput);
    LayOut();
}

void UiWeaponSelect::LayOut() {
    const ui::ScreenSize size = ui::GetScreenSize();
    m_x = (static_cast<float>(size.width) - kWidth) / 2.0f;
    m_y = (static_cast<float>(size.height) - kHeight) / 2.0f;
    const auto L = static_cast<float>(kLineHeight);
    const GameDataMgr* data = GameDataMgr::GetInstance();
    const int32_t language = data ? data->GetTextLanguage() : 0;
    m_lines.clear();
    m_lines.push_back({m_x, m_y, false, kWeaponSelectTitle});
    const int32_t groups = static_cast<int32_t>(m_groups.size());
    for (int32_t g = m_firstGroup; g < std::min(m_firstGroup + kVisibleGroups, groups); ++g) {
        const float column = m_x + static_cast<float>(g - m_firstGroup) * kColumnWidth;
        m_lines.push_back({column, m_y + L, false, m_groupNames[g]});
        // All columns share m_firstItem, so a group shorter than the scrolled position shows only
        // its name.
        for (int32_t k = m_firstItem; k < std::min(m_firstItem + kVisibleItems, GroupSize(g)); ++k) {
            m_lines.push_back({column, m_y + static_cast<float>(k - m_firstItem + 2) * L, g == m_group && k == m_item,
                               m_texts.Name(m_groups[g][k].weapon, language)});
        }
    }
    const int32_t weapon = GetSelectedWeapon();
    m_description = weapon >= 0 ? testscreens::StripTagSpans(m_texts.Description(weapon, language)) : u"";
    // The line just below the last item row, empty when no weapon is selected.
    m_lines.push_back({m_x, m_y + static_cast<float>(kVisibleItems + 2) * L, false, m_description});
    m_lines.push_back({m_x + kWidth - static_cast<float>(kCharWidth * kWeaponSelectFooterChars), m_y + kHeight - L,
                       true, kWeaponSelectFooter});
}

void UiWeaponSelect::Draw(xgl::gs::Context& context) {
    if (IsCovered()) return;
    const float a = m_hasInput ? 0.8f : 0.6f;
    const auto L = static_cast<float>(kLineHeight);
    const float x = m_x, y = m_y, w = kWidth, h = kHeight, cw = kColumnWidth;
    constexpr auto R = static_cast<float>(kVisibleItems);
    testscreens::BeginScreenPixels();
    const float dark[4] = {0.2f, 0.2f, 0.2f, a};
    const float mid[4] = {0.3f, 0.3f, 0.3f, a};
    const float light[4] = {0.35f, 0.35f, 0.35f, a};
    static constexpr float kSelected[4] = {0.0f, 0.5f, 0.5f, 1.0f};
    testscreens::FillScreenRect(context, x, y, x + w, y + L, dark);
    testscreens::FillScreenRect(context, x, y + L, x + w, y + 2.0f * L, mid);
    // Paints the full grid, including cells that have no weapon, so short groups leave no holes in
    // the window.
    for (int32_t i = 0; i < kVisibleGroups; ++i) {
        for (int32_t j = 0; j < kVisibleItems; ++j) {
            const bool selected = m_firstGroup + i == m_group && m_firstItem + j == m_item;
            // The shading uses absolute indices, so it travels with the weapons on scrolling:
            // group 1, item 2 sums to 3 and is light wherever it is shown.
            const bool odd = ((m_firstGroup + i + m_firstItem + j) & 1) != 0;
            const float left = x + static_cast<float>(i) * cw;
            const float top = y + static_cast<float>(j + 2) * L;
            testscreens::FillScreenRect(context, left, top, left + cw, top + L,
                                        selected ? kSelected : odd ? light : mid);
        }
    }
    // The strip below the item rows, behind the description and the footer.
    testscreens::FillScreenRect(context, x, y + (R + 2.0f) * L, x + w, y + h, dark);
    const float outline[4] = {1.0f, 1.0f, 1.0f, a};
    testscreens::OutlineScreenRect(context, x, y, x + w, y + h, outline);
    testscreens::OutlineScreenRect(context, x, y + L, x + w, y + 2.0f * L, outline);
    for (int32_t i = 0; i < kVisibleGroups; ++i) {
        const float left = x + static_cast<float>(i) * cw;
        // Each frame spans a column's name line and its item rows, stopping where the description
        // strip begins.
        testscreens::OutlineScreenRect(context, left, y + L, left + cw, y + (R + 2.0f) * L, outline);
    }
    testscreens::DrawConsoleLines(context, m_lines);
}
