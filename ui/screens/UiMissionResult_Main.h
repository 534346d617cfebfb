#pragma once
// The mission result screen ("ui_missionresult"): after a mission, one row
// per weapon the players won (its name from the weapon text file, its level
// max(0, trunc(level x 25)) and, for a weapon the player neither owned nor
// took into a mission, the "WeapnNew" marker of "app:/Menu/WeaponNew.tpo")
// and one row with the number of armour items, in a window
// ("app:/Menu/Window03.tpo", 860 x 550 at z -800) under a title and a line.
// Up and down (auto-repeat) move the scroll target by 32, clamped to
// [0, rows' height - 470]; the list eases half the way each frame. Decide
// closes every ordinary screen with result 0 ("決定"); there is no cancel.
// A weapon text file that is missing, unreadable or no parameter document
// closes the screen with result 1 at once, and nothing of it is read.
//
// The rows come from DropItemManager::GetAcquiredItems (weapons first, then
// armour; kind 1 a weapon by its table row, any other kind one armour item)
// and the game data's weapon flags (bit 0 owned, bit 1 taken into a mission).
//
// Threads: made and updated on the main thread, drawn on the render thread.
// Owned by the UI system core; it closes its footer with itself. Units:
// frame pixels (y down from the window's top-left corner), seconds.
#include <cstdint>
#include <string>
#include <vector>

#include "ui/framework/UiCursorSlot.h"
#include "ui/framework/UiFrame.h"
#include "ui/framework/UiScrollIndicator.h"
#include "ui/framework/UiTransition.h"

class UiMissionResult_Main final : public UiFrame_Model {
public:
    static constexpr const char16_t* kWindowFile = u"app:/Menu/Window03.tpo";
    static constexpr const char16_t* kMarkerFile = u"app:/Menu/WeaponNew.tpo";
    static constexpr const char16_t* kMarkerNode = u"WeapnNew";
    static constexpr int32_t kWidth = 860;
    static constexpr int32_t kHeight = 550;
    static constexpr int32_t kRowHeight = 32;
    static constexpr int32_t kListTop = 64;
    static constexpr float kRowTextOffset = 16.0f;

    // ResultRowState: a row per acquired item.
    enum RowState : int32_t { kArmour = 0, kKnownWeapon = 1, kNewWeapon = 3 };
    struct Row {
        int32_t kind = 0;
        int32_t weapon = -1;  // the weapon table's row
        int32_t state = kArmour;
        int32_t level = 0;    // as shown
        std::u16string name;  // in the current language
    };

    explicit UiMissionResult_Main(InitParamBase& param);
    ~UiMissionResult_Main() override;

    void Update(const UpdateParam& param) override;
    void Draw(xgl::gs::Context& context) override;
    void OnCloseRequest() override;

    // The level shown for a table value: max(0, trunc(value x 0.25 x 100)).
    static int32_t ShownLevel(float value);

    const std::vector<Row>& Rows() const { return m_rows; }
    int32_t WeaponCount() const { return m_weapons; }
    int32_t ArmourCount() const { return m_armour; }
    float ScrollTarget() const { return m_target; }
    float ShownScroll() const { return m_shown; }
    float ContentHeight() const { return m_contentHeight; }
    // Top of the i-th row's band and of the armour row at the current scroll.
    int32_t RowTop(int32_t index) const;
    int32_t ArmourRowTop() const;
    // The weapon text was read; false when the screen closed with result 1.
    bool HasWeaponText() const { return m_textReady; }
    const UiScrollIndicator& ScrollIndicator() const { return m_indicator; }
    bool HasMarker() const { return m_marker.HasModel(); }

private:
    bool ReadWeaponText();
    void ClampScroll();
    bool RowDrawn(int32_t top) const { return top >= kRowHeight && top <= kHeight + 1; }

    UiTransition_Transform m_transition;
    UiScrollIndicator m_indicator;
    tpk::fs::FileBufferHandle m_textFile;
    tpk::TpoDocument m_textDocument;
    bool m_textReady = false;
    float m_shown = 0.0f;
    float m_target = 0.0f;
    float m_contentHeight = 0.0f;
    int32_t m_armour = 0;
    int32_t m_weapons = 0;
    std::vector<Row> m_rows;
    UiCursor_File m_markerFile;
    UiCursor_ModelSlot m_marker;
    xgs::ui::ObjectWeak m_footer;
    int32_t m_language = 1;
};

namespace ui {
// Hands the "ui_missionresult" factory to the screen table.
bool ProvideMissionResultFactory();
}  // namespace ui
