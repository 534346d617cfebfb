#pragma once
// The equipment menu of one player: the soldier class, the class's weapon
// slots (by the class's labels: two, a vehicle slot for class 2, left and
// right hands for class 3; a slot whose label key is empty gets no button),
// colour and armour; beside it one panel per line of what is equipped now
// (the class, then each slot's weapon with "Lv<level>"), and below them the
// highlighted item's help. Decide opens the item's screen the frame after
// the press has ended: the weapon select for a slot, the soldier select,
// colour and armour screens through SetEquipmentScreenOpeners. The menu
// reads the game data every update, so a weapon or class chosen on those
// screens shows at once (a new class rebuilds the buttons). Cancel closes
// it with its panels, un-dims every player's status panel and, opened from
// the online room (return flag 0), hides the soldier views again.
//
// A weapon-text file that is missing or unreadable closes the menu at its
// first update (traced), with nothing built.
//
// Main thread but for Draw (render thread), as ui::FrameBase. Owned by the
// UI core; its panels, description, header and footer are held by weak
// handles and closed with it. Units: frame pixels.
#include <cstdint>
#include <functional>
#include <string>

#include "flow/gamedata/GameDataTable.h"
#include "ui/framework/UiCursor_Model.h"
#include "ui/framework/UiFrame.h"
#include "ui/framework/UiTransition.h"
#include "ui/hq/HqCommon.h"
#include "ui/hq/HqEquipment.h"

class UiHQEquipment_Main : public UiFrame_Transparent {
public:
    static constexpr int32_t kItems = 7;
    static constexpr int32_t kPanels = 5;
    static constexpr int32_t kMaxSlots = 4;
    enum Item : int32_t { kItemSoldier = 0, kItemSlot1 = 1, kItemColour = 5, kItemArmour = 6 };

    struct InitParam : InitParamBase {
        int32_t player = 0;
        // 1 from the headquarters or the versus menu, 0 from the online room.
        int32_t returnFlag = 1;
        xgs::ui::ObjectWeak ownerHandle;
    };

    explicit UiHQEquipment_Main(InitParamBase& param);
    ~UiHQEquipment_Main() override;

    void Update(const UpdateParam& param) override;
    void Draw(xgl::gs::Context& context) override;
    void OnCloseRequest() override;

    // The label key of an item for a soldier class (empty: no button).
    static const char16_t* LabelKey(int32_t soldierClass, int32_t item);
    // Whether a class leaves the weapon of an equipment slot (0 to 3) as the
    // table gives it: the third slot is chosen by classes 2 and 3, the
    // fourth by class 3 alone.
    static bool IsFixedSlot(int32_t soldierClass, int32_t slot);

    const UiCursor_Model& GetCursor() const { return m_cursor; }
    int32_t GetHighlighted() const { return m_highlighted; }
    int32_t GetSlotCount() const { return m_slotCount; }
    int32_t GetPlayer() const { return m_player; }
    bool HasWeaponText() const { return m_text.IsOpen(); }
    const xgs::ui::ObjectWeak& GetPanel(int32_t index) const { return m_children[index]; }
    const xgs::ui::ObjectWeak& GetDescription() const { return m_children[kDescription]; }
    const xgs::ui::ObjectWeak& GetHeader() const { return m_children[kHeader]; }
    const xgs::ui::ObjectWeak& GetFooter() const { return m_children[kFooter]; }

private:
    enum Child : int32_t { kDescription = 5, kHeader = 6, kFooter = 7, kChildren = 8 };

    // The player's soldier entry, its class and slot count from the game
    // data; true when the entry differs from the one the buttons were
    // built for.
    bool LoadSlots();
    void BuildLabels();
    void BuildCursor();
    void FillPanels();
    void Describe();
    void OpenItem(int32_t item);

    UiCursor_Model m_cursor;
    UiTransition_Transform m_transition;
    std::u16string m_labels[kItems];
    xgs::ui::ObjectWeak m_children[kChildren];
    xgs::ui::ObjectWeak m_owner;
    hq::WeaponText m_text;
    int32_t m_player = 0;
    int32_t m_returnFlag = 1;
    int32_t m_highlighted = 0;
    uint8_t m_pending = 0;
    uint8_t m_rebuilding = 0;
    uint8_t m_failed = 0;
    int32_t m_builtEntry = -1;
    int32_t m_entry = 0;
    int32_t m_class = 0;
    int32_t m_slotCount = 0;
};

// The help below the menu: the highlighted item's text.
class UiHQEquipment_MainDescription : public UiFrame_Model {
public:
    explicit UiHQEquipment_MainDescription(InitParamBase& param);
    void Update(const UpdateParam& param) override;
    void Draw(xgl::gs::Context& context) override;

    void SetText(const std::u16string& text) { m_text = text; }
    const std::u16string& GetText() const { return m_text; }

private:
    std::u16string m_text;
    UiTransition_Transform m_transition;
};

// One line of what is equipped: a text and, from level 0 up, "Lv<level>" at
// its right end; lit (its text area cyan) while its menu item is highlighted.
class UiHQEquipment_NowEquipment : public UiFrame_Model {
public:
    static constexpr float kHighlight[4] = {0.0f, 0.7f, 0.7f, 1.0f};
    struct InitParam : InitParamBase {
        float position[4] = {0.0f, 0.0f, -800.0f, 1.0f};
    };

    explicit UiHQEquipment_NowEquipment(InitParamBase& param);
    void Update(const UpdateParam& param) override;
    void Draw(xgl::gs::Context& context) override;

    void SetText(const std::u16string& text) { m_text = text; }
    void SetLevel(int32_t level) { m_level = level; }
    void SetVisible(bool visible) { m_visible = visible ? 1 : 0; }
    // The window's text area in the highlight colour, or back in its own.
    void SetHighlight(bool on);

    const std::u16string& GetText() const { return m_text; }
    int32_t GetLevel() const { return m_level; }
    bool IsVisible() const { return m_visible != 0; }
    bool IsHighlighted() const { return m_highlighted != 0; }
    // The text as drawn at the right end: "Lv<level>", empty below 0.
    std::u16string LevelText() const;

private:
    std::u16string m_text;
    int32_t m_level = -1;
    uint8_t m_visible = 1;
    uint8_t m_highlighted = 0;
    float m_defaultColour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    UiTransition_Transform m_transition;
};

namespace hq {
// The screens of the soldier, colour and armour items, made by the menus
// that provide them; each answers the screen it made (empty when none).
struct EquipmentScreenOpeners {
    std::function<xgs::ui::ObjectWeak(int32_t player, const xgs::ui::ObjectWeak& owner)> soldier;
    std::function<xgs::ui::ObjectWeak(int32_t player)> colour;
    std::function<xgs::ui::ObjectWeak(int32_t player)> armour;
};
// Main thread; an empty record takes them back.
void SetEquipmentScreenOpeners(EquipmentScreenOpeners openers);
// The openers set now: a menu that provides one screen keeps the others.
const EquipmentScreenOpeners& GetEquipmentScreenOpeners();
}  // namespace hq
