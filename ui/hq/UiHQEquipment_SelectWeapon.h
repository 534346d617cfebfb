#pragma once
// The weapon select of one weapon slot: a grid with one column per weapon
// category the slot accepts (in the slot's order) and one row per weapon the
// player owns in it (in weapon-table order), each cell the weapon's name,
// its level and, by its flag word, the badge "WeapnNew" of
// "app:/Menu/WeaponNew.tpo" (badge A for a weapon never taken into a
// mission, badge B for one new since), all drawn in "app:/Menu/Window06.tpo";
// above it the category bar, below it the weapon description. The arrows
// move the highlight through the grid, which scrolls to keep it in view.
// After a rest of a second on a weapon the soldier view previews it (message
// 4 {player, slot, weapon}, once per rest); decide equips the weapon in the
// slot of the player's soldier (in the game data) and cancel keeps the slot,
// both sending message 4 with the slot's weapon and closing the grid with
// its bar, description, header and footer. Online, while the weapon limit is
// on, weapons above the mission's level limit are red and a decide on one is
// ignored without a sound.
//
// A weapon-text file that is missing or unreadable closes the grid at once
// (traced), with nothing built; a grid without weapons decides nothing and
// still cancels.
//
// Main thread but for Draw (render thread), as ui::FrameBase. Owned by the
// UI core; its children are held by weak handles and closed with it. Units:
// frame pixels, seconds.
#include <cstdint>
#include <string>
#include <vector>

#include "ui/framework/UiCursorSlot.h"
#include "ui/framework/UiCursor_Panel.h"
#include "ui/framework/UiFrame.h"
#include "ui/framework/UiTransition.h"
#include "ui/framework/UiVoicePlayer.h"
#include "ui/hq/HqEquipment.h"

// One owned weapon of a column.
struct WeaponListItem {
    int32_t weapon = -1;  // the weapon table's row
    std::u16string key;   // value 0 of the row
    int32_t category = -1;
    int32_t level = 0;    // as shown
    float value3 = 0.0f;
    float rawLevel = 0.0f;
    int32_t mark = hq::kMarkUnused;
    uint8_t overLimit = 0;
};
using WeaponListColumn = std::vector<WeaponListItem>;

class UiHQEquipment_SelectWeapon : public UiFrame_Model {
public:
    static constexpr const char16_t* kWindowFile = u"app:/Menu/Window06.tpo";
    static constexpr const char16_t* kBadgeFile = u"app:/Menu/WeaponNew.tpo";
    static constexpr const char16_t* kBadgeNode = u"WeapnNew";
    static constexpr int32_t kCellWidth = 300;
    static constexpr int32_t kCellHeight = 42;
    static constexpr int32_t kLevelColumn = 49;
    static constexpr int32_t kWidth = 1000;
    static constexpr int32_t kHeight = 252;
    static constexpr float kRestSeconds = 1.0f;
    static constexpr float kBadgeScale = 35.0f;

    struct InitParam : InitParamBase {
        int32_t player = 0;
        int32_t slot = 0;
        xgs::ui::ObjectWeak ownerHandle;
    };

    explicit UiHQEquipment_SelectWeapon(InitParamBase& param);
    ~UiHQEquipment_SelectWeapon() override;

    void Update(const UpdateParam& param) override;
    void Draw(xgl::gs::Context& context) override;
    void OnCloseRequest() override;

    const std::vector<WeaponListColumn>& GetColumns() const { return m_columns; }
    int32_t GetLongestColumn() const { return m_longest; }
    int32_t GetOpeningWeapon() const { return m_openingWeapon; }
    // The highlighted cell's item, null without one.
    const WeaponListItem* GetHighlightedItem() const;
    const UiCursor_SlidePanelCursor& GetCursor() const { return m_cursor; }
    float GetScrollX() const { return m_scrollX; }
    float GetScrollY() const { return m_scrollY; }
    bool HasWeaponText() const { return m_text.IsOpen(); }
    bool HasBadges() const { return m_badges[0].HasModel() && m_badges[1].HasModel(); }
    const UiVoicePlayer& GetVoice() const { return m_voice; }
    const xgs::ui::ObjectWeak& GetCategoryBar() const { return m_categoryBar; }
    const xgs::ui::ObjectWeak& GetDescription() const { return m_description; }
    const xgs::ui::ObjectWeak& GetHeader() const { return m_header; }

private:
    void FillColumns(const std::vector<int32_t>& categories);
    void CheckLevelLimit();
    void Describe();
    void Scroll();
    void Finish(int32_t weapon, const char16_t* sound);

    UiCursor_SlidePanelCursor m_cursor;
    UiTransition_Transform m_transition;
    UiVoicePlayer m_voice;
    hq::WeaponText m_text;
    int32_t m_player = 0;
    int32_t m_slot = 0;
    int32_t m_entry = 0;
    int32_t m_weaponCount = 0;
    std::vector<WeaponListColumn> m_columns;
    int32_t m_longest = 0;
    int32_t m_openingWeapon = -1;
    float m_scrollX = 0.0f;
    float m_scrollY = 0.0f;
    uint8_t m_previewSent = 1;
    float m_previewTime = 0.0f;
    float m_running = 0.0f;
    xgs::ui::ObjectWeak m_categoryBar;
    xgs::ui::ObjectWeak m_description;
    xgs::ui::ObjectWeak m_header;
    xgs::ui::ObjectWeak m_footer;
    xgs::ui::ObjectWeak m_owner;
    UiCursor_File m_badgeFile;
    UiCursor_ModelSlot m_badges[2];
};

// The bar above the grid: per category its label and the level column's
// caption "EquipSel_WeaponLv" between white lines, on a blue band, scrolled
// across with the grid.
class UiHQEquipment_SelectWeaponCategory : public UiFrame_Model {
public:
    static constexpr float kBand[4] = {0.0f, 0.5f, 1.0f, 0.7f};
    struct InitParam : InitParamBase {
        int32_t player = 0;
        int32_t slot = 0;
        int32_t rect[4] = {0, 0, 0, 0};  // the grid's frame
        float position[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        float angle = 0.0f;
        int32_t cellWidth = 300;
        int32_t cellHeight = 42;
        int32_t levelColumn = 49;
    };

    explicit UiHQEquipment_SelectWeaponCategory(InitParamBase& param);
    void Update(const UpdateParam& param) override;
    void Draw(xgl::gs::Context& context) override;

    void SetScroll(int32_t x, int32_t y) { SetScrollOffset(x, y); }
    const std::vector<std::u16string>& GetLabels() const { return m_labels; }

private:
    int32_t m_cellWidth = 300;
    int32_t m_cellHeight = 42;
    int32_t m_levelColumn = 49;
    std::vector<std::u16string> m_labels;
    UiTransition_Transform m_transition;
};
