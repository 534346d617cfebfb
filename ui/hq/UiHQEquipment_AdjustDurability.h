#pragma once
// The equipment menu's armour window for one player: the durability range
// the collected armour of the player's soldier allows (durability of n
// points = base + n x per-armour, both from the soldier's init entry [3]),
// and two buttons: "no limit" plays with all collected armour (limit flag 0,
// setting = the whole armour), "edit" sets the limit flag and lets left and
// right choose the setting, a lower durability being a handicap. A fresh
// press steps by 0.8 / per-armour points; held, the step grows after a
// second along a cubic to 4 % of the armour after eleven; a step always
// reaches the next shown durability and stays within [0, armour]. Cancel in
// the editor restores the value and returns to the buttons (the flag stays
// set); decide stores the setting and closes.
//
// A soldier whose per-armour value is 0 or less has nothing to edit: the
// edit button is refused and the editor takes no step.
//
// Main thread but for Draw (render thread), as ui::FrameBase. Owned by the
// UI core; it writes its result straight into the game data (the player's
// loadout durability and the limit flag of the soldier entry). Units:
// armour points, durability points, seconds.
#include <cstdint>

#include "ui/framework/UiCursorSlot.h"
#include "ui/framework/UiCursor_Model.h"
#include "ui/framework/UiFrame.h"
#include "ui/framework/UiTransition.h"

namespace hq {
// trunc(n x per-armour + base): the durability as shown.
int32_t ShownDurability(float points, float base, float perArmour);
// The points from trunc(setting) to the next shown durability in the
// direction (+1 or -1), looked for only within [0, total]: 1 when the next
// point already changes it, the smallest such k otherwise, the distance to
// the bound when none does (0 at the bound; always 0 when per-armour is 0
// or less).
int32_t PointsToNextDurability(float setting, int32_t direction, float base, float perArmour, float total);
// The step of a held arrow after `repeatSeconds` of repeating: the minimum
// below a second, then minimum + (maximum - minimum) x (t / 10)^3 with t the
// seconds past the first, held to 10.
float ArmourRepeatStep(float repeatSeconds, float minimum, float maximum);
// One step of the setting: by the larger of the step and the points to the
// next shown durability, held to [0, total].
float StepArmourSetting(float setting, int32_t direction, float step, float base, float perArmour, float total);
}  // namespace hq

class UiHQEquipment_AdjustDurability : public UiFrame_Model {
public:
    static constexpr const char16_t* kArrowFile = u"app:/Menu/Arrow01.tpo";
    enum Mode : int32_t { kChoosing = 0, kEditing = 1 };
    enum Button : int32_t { kNoLimit = 0, kEdit = 1 };
    // Bits of the arrow flags.
    static constexpr int32_t kArrowDecreased = 1;
    static constexpr int32_t kArrowIncreased = 2;

    struct InitParam : InitParamBase {
        int32_t player = 0;
    };

    explicit UiHQEquipment_AdjustDurability(InitParamBase& param);
    ~UiHQEquipment_AdjustDurability() override;

    void Update(const UpdateParam& param) override;
    void Draw(xgl::gs::Context& context) override;

    int32_t GetMode() const { return m_mode; }
    float GetTotalArmour() const { return m_total; }
    float GetEditedSetting() const { return m_edited; }
    float GetStep() const { return m_step; }
    float GetMinimumStep() const { return m_minStep; }
    float GetMaximumStep() const { return m_maxStep; }
    int32_t GetArrowFlags() const { return m_arrows; }
    bool CanEdit() const { return m_perArmour > 0.0f; }
    // Whether the decreasing / increasing arrow is drawn now (editing only).
    bool ShowsLowerArrow() const;
    bool ShowsHigherArrow() const;
    const UiCursor_Model& GetCursor() const { return m_cursor; }
    bool HasArrows() const { return m_arrowModels[0].HasModel(); }

private:
    void UpdateChoosing(const UpdateParam& param, uint32_t pressed, uint32_t repeat);
    void UpdateEditing(const UpdateParam& param, uint32_t pressed, uint32_t repeat);
    void StoreSetting(int32_t setting);
    void SetLimitFlag(uint8_t flag);
    void Finish();
    float EditedDurability() const;

    UiCursor_Model m_cursor;
    UiTransition_Transform m_transition;
    UiCursor_File m_arrowFile;
    UiCursor_ModelSlot m_arrowModels[2];
    int32_t m_mode = kChoosing;
    int32_t m_player = 0;
    int32_t m_entry = 0;
    float m_base = 0.0f;
    float m_perArmour = 0.0f;
    float m_maxDurability = 0.0f;
    float m_currentDurability = 0.0f;
    int32_t m_arrows = 0;
    float m_total = 0.0f;
    float m_initial = 0.0f;
    float m_edited = 0.0f;
    float m_repeatTime = 0.0f;
    float m_step = 0.0f;
    float m_minStep = 0.0f;
    float m_maxStep = 0.0f;
    bool m_closing = false;
};

namespace hq {
// Opens the armour window of the player (empty without a UI system).
xgs::ui::ObjectWeak OpenAdjustDurability(int32_t player);
}  // namespace hq
