#pragma once
// The developer's weapon grid ("weaponselect"), opened by the soldier
// editor (UiSoldierSelect) for one player and weapon slot: a flat window of
// 1088 x 612 pixels in the middle of the screen with one column (group) per
// weapon category the slot takes, in the slot's order, each listing the
// weapons of the weapon table of that category in table order; three
// columns and fifteen rows show at a time and scroll with the selection. It
// starts on the slot's equipped weapon (its last match when the slot takes
// the category twice). Left and right change the group (the row is kept
// when the new group is long enough, else its last), up and down the
// weapon; the selected weapon's description shows below the grid with its
// "<...>" tags taken out. Decide equips the selected weapon in the game
// data (for the player's soldier entry and the slot) and closes the grid;
// cancel closes it unchanged; both tell the opener with the message
// 0x5010101. Decide in an empty group does nothing.
//
// Without the weapon text file the game data names the grid closes in its
// construction; with one it cannot read it stays open with no groups. Made
// through its factory name (player 0, slot 0, no opener) or by the soldier
// editor with its record. A plain UI object of the system core taking the
// input of every player and covering the objects below it (the opener
// among them); it holds its opener by weak handle and tells it only while
// it lives. Threads and units as UiSoldierSelect.
#include <cstdint>
#include <string>
#include <vector>

#include "devtools/testscreens/ScreenPixels.h"
#include "devtools/testscreens/WeaponTextTable.h"
#include "ui/framework/Object.h"

class UiWeaponSelect final : public xgs::ui::Object {
public:
    static constexpr uint32_t kOpenerMessage = 0x5010101;
    static constexpr float kWidth = 1088.0f;
    static constexpr float kHeight = 612.0f;
    static constexpr int32_t kCharWidth = 12;
    static constexpr int32_t kLineHeight = 20;
    static constexpr int32_t kVisibleGroups = 3;
    static constexpr int32_t kVisibleItems = 15;
    static constexpr float kColumnWidth = kWidth / static_cast<float>(kVisibleGroups);

    struct InitParam : InitParamBase {
        int32_t player = 0;
        int32_t slot = 0;
        xgs::ui::ObjectWeak opener;
    };

    // One weapon of a group: its index in the weapon table, with its
    // identifier and category as the table gives them.
    struct Item {
        int32_t weapon = 0;
        std::u16string identifier;
        int32_t category = 0;
    };

    // A text laid out by the last Update: the title, the group names and
    // rows (the selected one in magenta), the description and, last, the
    // footer.
    using Line = testscreens::ScreenLine;

    explicit UiWeaponSelect(InitParamBase& param);
    ~UiWeaponSelect() override;

    void Update(const UpdateParam& param) override;
    void Draw(xgl::gs::Context& context) override;

    bool HasLists() const { return m_texts.IsLoaded(); }
    int32_t GetPlayer() const { return m_player; }
    int32_t GetSlot() const { return m_slot; }
    // The equipped weapon index when the grid opened.
    int32_t GetStartWeapon() const { return m_startWeapon; }
    int32_t GetGroup() const { return m_group; }
    int32_t GetItem() const { return m_item; }
    int32_t GetFirstGroup() const { return m_firstGroup; }
    int32_t GetFirstItem() const { return m_firstItem; }
    const std::vector<std::vector<Item>>& GetGroups() const { return m_groups; }
    const std::vector<std::u16string>& GetGroupNames() const { return m_groupNames; }
    // The selected weapon's index; -1 in an empty group.
    int32_t GetSelectedWeapon() const;
    float GetX() const { return m_x; }
    float GetY() const { return m_y; }
    const std::vector<Line>& GetLines() const { return m_lines; }
    const std::u16string& GetDescription() const { return m_description; }

private:
    int32_t GroupSize(int32_t group) const;
    void ClampItem();
    void Scroll();
    void HandleInput(const xgs::UiInput& input);
    void TellOpener();
    void LayOut();

    testscreens::WeaponTextTable m_texts;
    int32_t m_player = 0;
    int32_t m_slot = 0;
    xgs::ui::ObjectWeak m_opener;
    int32_t m_startWeapon = -1;
    std::vector<std::vector<Item>> m_groups;
    std::vector<std::u16string> m_groupNames;
    int32_t m_group = 0;
    int32_t m_item = 0;
    int32_t m_firstGroup = 0;
    int32_t m_firstItem = 0;
    bool m_hasInput = false;
    float m_x = 0.0f;
    float m_y = 0.0f;
    std::vector<Line> m_lines;
    std::u16string m_description;
};
