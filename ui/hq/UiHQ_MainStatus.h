#pragma once
// One player's status panel in the headquarters, beside the player's
// soldier view: the soldier class, the armour (points x per point + base of
// the class) and each slot's label, weapon name and "Lv<level>". Made by the
// model root (one per local player); it takes no input and never closes
// itself (it listens to no input group, so no menu covers it). Screens steer it with screen messages: 3 {player, entry} shows
// that soldier entry (the soldier select's preview), 6 {command} shows (0,
// 3) or hides it (1 after one more drawn frame, 2 at once), 7 {dim, player}
// dims it (dim non-zero) or makes it normal. Messages for another player
// change nothing; all three answer handled. The equipment it shows is read
// again at every draw, so a weapon chosen elsewhere shows at once.
//
// A missing or unreadable weapon-text file (traced) leaves the panel
// without its texts: it still draws its window and lines.
//
// Main thread but for Draw (render thread), as ui::FrameBase; owned by the
// UI core and closed by the model root. Units: frame pixels, radians.
#include <cstdint>
#include <string>
#include <vector>

#include "flow/gamedata/GameDataTable.h"
#include "ui/framework/TaggedText.h"
#include "ui/framework/UiFrame.h"
#include "ui/framework/UiTransition.h"
#include "ui/hq/HqEquipment.h"

class UiHQ_MainStatus final : public UiFrame_Model {
public:
    static constexpr int32_t kMaxSlots = 4;
    static constexpr float kYaw = -0.5f;
    static constexpr float kDimColour[4] = {0.1f, 0.1f, 0.1f, 0.7f};
    enum Visibility : int32_t { kShown = 0, kHidden = 1, kShowing = 2, kHiding = 3 };

    struct InitParam : InitParamBase {
        int32_t player = 0;
    };

    explicit UiHQ_MainStatus(InitParamBase& param);
    ~UiHQ_MainStatus() override;

    void Update(const UpdateParam& param) override;
    void Draw(xgl::gs::Context& context) override;
    bool OnMessage(uint32_t type, void* message) override;

    // Where a player's panel stands: (500, 165) alone; (500, -150) and (500,
    // 210) for two.
    static void Placement(int32_t playerCount, int32_t player, float& x, float& y);
    // "Lv<n>" of a level; a negative level shows as 0.
    static std::u16string LevelText(int32_t level);

    int32_t GetPlayer() const { return m_player; }
    int32_t GetShownEntry() const { return m_class; }
    int32_t GetSlotCount() const { return m_slotCount; }
    int32_t GetWeapon(int32_t slot) const { return slot >= 0 && slot < kMaxSlots ? m_weapons[slot] : -1; }
    float GetArmour() const { return m_armour; }
    int32_t GetVisibility() const { return m_visibility; }
    bool IsDimmed() const { return m_normal == 0; }
    bool HasWeaponText() const { return m_text.IsOpen(); }
    // The texts as drawn: the title, the class name, the armour value and,
    // per slot, the label, the weapon name and the level.
    std::u16string TitleText() const;
    std::u16string ClassText() const;
    std::u16string ArmourText() const;
    std::u16string SlotLabel(int32_t slot) const;
    std::u16string WeaponName(int32_t slot) const;
    std::u16string WeaponLevelText(int32_t slot) const;

    // Reads the slots, weapons and armour of (player, entry) again.
    void LoadSlots(int32_t entry);

private:
    void DrawTexts(xgl::gs::Context& context);

    UiTransition_Transform m_transition;
    hq::WeaponText m_text;
    std::vector<std::u16string> m_classKeys;
    int32_t m_player = 0;
    int32_t m_class = 0;
    int32_t m_slotCount = 0;
    int32_t m_weapons[kMaxSlots] = {-1, -1, -1, -1};
    std::u16string m_slotLabels[kMaxSlots];
    float m_armour = 0.0f;
    ui::TextRect m_rects[4] = {};
    int32_t m_visibility = kShown;
    uint8_t m_normal = 1;
};
