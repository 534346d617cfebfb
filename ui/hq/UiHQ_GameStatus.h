#pragma once
// The headquarters' statistics list ("Status"): 68 fixed rows read from the
// game data's achievement variables (play time, play counts, clear ratios
// per difficulty and soldier class, weapons and armour collected, kills per
// enemy kind, the highest elevation), one per line with its label
// "StatusInfo_<name>" and its value formatted by the row's kind. A kill count
// still at 0 is not listed. Up and down scroll the list by a row (32 pixels),
// eased by half the remaining way each update; decide or cancel closes it.
// The figures are read again at every draw, so they are always current.
//
// Without "APP:/ETC/Achievement.tpo" the screen opens and lists the rows but
// has no scroll range; a variable missing from the map counts as 0.
//
// Main thread but for Draw (render thread), as ui::FrameBase. Owned by the
// UI core; its header and footer are held by weak handles and closed with
// it. Units: frame pixels; "FrameCount" counts frames of 1/60 s.
#include <cstdint>
#include <string>
#include <string_view>

#include "flow/gamedata/AchievementTable.h"
#include "ui/framework/UiFrame.h"
#include "ui/framework/UiScrollIndicator.h"
#include "ui/framework/UiTransition.h"

namespace hq {

// Value kinds: a number, a play time from a frame count, a count with its
// unit text, a percentage, metres.
enum StatusKind : uint8_t { kStatusNumber = 0, kStatusPlayTime, kStatusCount, kStatusPercent, kStatusMetres };
struct StatusRow {
    const char16_t* name;
    uint8_t kind;
    float multiplier;
};
constexpr int32_t kStatusRowCount = 68;
constexpr float kStatusRowHeight = 32.0f;
// The rows in the order they are listed.
const StatusRow* StatusRows();

// trunc(variable x multiplier) of an integer or float variable of the map;
// 0 for a variable that is missing, of another kind, or whose product lies
// outside the int32 range (NaN included).
int32_t StatusRowValue(const AchievementTable::VariableMap& variables, const StatusRow& row);
// Listed unless it is a kill count still at 0.
bool StatusRowListed(const StatusRow& row, int32_t value);
// The rows listed for the map's values now.
int32_t CountListedStatusRows(const AchievementTable::VariableMap& variables);

// The unit texts a value is formatted with.
struct StatusUnits {
    std::u16string hours, minutes, seconds, count;
};
// The value's text by kind: "%d", hours/minutes/seconds of a frame count
// (999, 59, 59 from 215999941 frames on; a negative count as 0),
// "%d<count unit>", "%d%", "%dm".
std::u16string StatusValueText(uint8_t kind, int32_t value, const StatusUnits& units);

}  // namespace hq

class UiHQ_GameStatus : public UiFrame_Model {
public:
    static constexpr int32_t kStripes = 68;

    explicit UiHQ_GameStatus(InitParamBase& param);
    ~UiHQ_GameStatus() override;

    void Update(const UpdateParam& param) override;
    void Draw(xgl::gs::Context& context) override;
    void OnCloseRequest() override;

    float GetScrollLimit() const { return m_limit; }
    float GetScrollTarget() const { return m_target; }
    float GetScroll() const { return m_scroll; }
    bool HasAchievementFile() const { return m_hasFile; }
    int32_t GetListedRows() const { return m_listed; }
    // The value the row of that variable shows now, as drawn; empty for a
    // row not listed or a name not in the table.
    std::u16string GetValueText(std::u16string_view name) const;
    const xgs::ui::ObjectWeak& GetHeader() const { return m_header; }
    const xgs::ui::ObjectWeak& GetFooter() const { return m_footer; }

private:
    UiTransition_Transform m_transition;
    UiScrollIndicator m_indicator;
    xgs::ui::ObjectWeak m_header;
    xgs::ui::ObjectWeak m_footer;
    bool m_hasFile = false;
    int32_t m_listed = 0;
    float m_target = 0.0f;
    float m_scroll = 0.0f;
    float m_limit = 0.0f;
};

namespace hq {
// Opens the status screen (empty without a UI system).
xgs::ui::ObjectWeak OpenGameStatus();
// The headquarters' "Status" and the equipment menu's colour and armour
// items get their screens (UiStartup's install); the other openers stay.
void ProvideStatusColourArmourScreens();
}  // namespace hq
