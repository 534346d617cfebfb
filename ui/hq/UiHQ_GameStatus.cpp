/*
 * Builds a scrolling list from a fixed table in which each row names an achievement variable, its
 * scale and its print format. Free functions turn a row into a value, decide whether it is listed
 * and format its text; Draw and GetValueText share them, and the constructor counts with the same
 * listing rule. Update moves a target offset and eases the real one towards it, and Draw places
 * stripes, rows and scroll thumb from the result. What the constructor announces and opens around
 * the list, OnCloseRequest takes back.
 */
#include "ui/hq/UiHQ_GameStatus.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "base/data/Tpo.h"
#include "base/fs/FileBufferCache.h"
#include "base/text/Format.h"
#include "flow/gamedata/GameDataMgr.h"
#include "framework/input/UiInput.h"
#include "graphics/deferred/DrawUtility.h"
#include "graphics/font/Font.h"
#include "platform/gpu/Gpu.h"
#include "ui/framework/SystemCore.h"
#include "ui/framework/TaggedText.h"
#include "ui/framework/UiCursorSlot.h"
#include "ui/framework/UiResource.h"
#include "ui/hq/HqCommon.h"
#include "ui/hq/HqEquipment.h"
#include "ui/hq/HqText.h"
#include "ui/hq/UiHQEquipment_AdjustDurability.h"
#include "ui/hq/UiHQEquipment_ChangeColor.h"
#include "ui/hq/UiHQEquipment_Main.h"
#include "ui/hq/UiHQ_Main.h"

namespace {

using hq::StatusRow;
constexpr uint8_t kN = hq::kStatusNumber, kT = hq::kStatusPlayTime, kC = hq::kStatusCount, kP = hq::kStatusPercent,
                  kM = hq::kStatusMetres;

// Table order is display order. A name serves as key into the variable map, as tail of the label
// key and, where it contains "KillCount", as the mark of a row hidden at 0. The array must be
// filled up to kStatusRowCount: a surplus row does not compile, while a shortfall leaves entries
// with a null name that the loops below would read. The multiplier 100 turns a stored fraction
// into a percentage, 0.5 into 50.
constexpr StatusRow kStatusTable[hq::kStatusRowCount] = {
    {u"FrameCount", kT, 1.0f},
    {u"PlayCount", kC, 1.0f},
    {u"OfflinePlayCount", kC, 1.0f},
    {u"OnlinePlayCount", kC, 1.0f},
    {u"EasyClearRatio", kP, 100.0f},
    {u"NormalClearRatio", kP, 100.0f},
    {u"HardClearRatio", kP, 100.0f},
    {u"HardestClearRatio", kP, 100.0f},
    {u"InfernoClearRatio", kP, 100.0f},
    {u"VuduviEasyClearRatio", kP, 100.0f},
    {u"VuduviNormalClearRatio", kP, 100.0f},
    {u"VuduviHardClearRatio", kP, 100.0f},
    {u"VuduviHardestClearRatio", kP, 100.0f},
    {u"VuduviInfernoClearRatio", kP, 100.0f},
    {u"DazeVaverEasyClearRatio", kP, 100.0f},
    {u"DazeVaverNormalClearRatio", kP, 100.0f},
    {u"DazeVaverHardClearRatio", kP, 100.0f},
    {u"DazeVaverHardestClearRatio", kP, 100.0f},
    {u"DazeVaverInfernoClearRatio", kP, 100.0f},
    {u"VuzEraridEasyClearRatio", kP, 100.0f},
    {u"VuzEraridNormalClearRatio", kP, 100.0f},
    {u"VuzEraridHardClearRatio", kP, 100.0f},
    {u"VuzEraridHardestClearRatio", kP, 100.0f},
    {u"VuzEraridInfernoClearRatio", kP, 100.0f},
    {u"DorozoEasyClearRatio", kP, 100.0f},
    {u"DorozoNormalClearRatio", kP, 100.0f},
    {u"DorozoHardClearRatio", kP, 100.0f},
    {u"DorozoHardestClearRatio", kP, 100.0f},
    {u"DorozoInfernoClearRatio", kP, 100.0f},
    {u"AllClearRatio", kP, 100.0f},
    {u"WeaponCount", kN, 1.0f},
    {u"WeaponGetRatio", kP, 100.0f},
    {u"VuduviArmor", kN, 1.0f},
    {u"DazeVaverArmor", kN, 1.0f},
    {u"VuzEraridArmor", kN, 1.0f},
    {u"DorozoArmor", kN, 1.0f},
    {u"ArmorCount", kN, 1.0f},
    {u"RescueCount", kN, 1.0f},
    {u"HealDamage", kN, 1.0f},
    {u"VuduviPlayCount", kN, 1.0f},
    {u"DazeVaverPlayCount", kN, 1.0f},
    {u"VuzEraridPlayCount", kN, 1.0f},
    {u"DorozoPlayCount", kN, 1.0f},
    {u"max_elevation", kM, 1.0f},
    {u"GiantAntKillCount", kN, 1.0f},
    {u"GiantAntQueenKillCount", kN, 1.0f},
    {u"GiantSpiderKillCount", kN, 1.0f},
    {u"BigGiantSpiderKillCount", kN, 1.0f},
    {u"NephilaKillCount", kN, 1.0f},
    {u"DragonKillCount", kN, 1.0f},
    {u"BigDragonKillCount", kN, 1.0f},
    {u"GiantBeeKillCount", kN, 1.0f},
    {u"GiantBeeQueenKillCount", kN, 1.0f},
    {u"4LegTankKillCount", kN, 1.0f},
    {u"AlienTrailerKillCount", kN, 1.0f},
    {u"RarariKillCount", kN, 1.0f},
    {u"VuvedoKillCount", kN, 1.0f},
    {u"NestKillCount", kN, 1.0f},
    {u"HornetNestKillCount", kN, 1.0f},
    {u"Carrier1KillCount", kN, 1.0f},
    {u"Carrier2KillCount", kN, 1.0f},
    {u"MotherShip301KillCount", kN, 1.0f},
    {u"MotherShip401KillCount", kN, 1.0f},
    {u"UfoRoboKillCount", kN, 1.0f},
    {u"UfoSmall301KillCount", kN, 1.0f},
    {u"UfoSmall301AceKillCount", kN, 1.0f},
    {u"UfoSmall401KillCount", kN, 1.0f},
    {u"Monster501KillCount", kN, 1.0f},
};

// 999:59:59 starts at 999 x 216000 + 59 x 3600 + 59 x 60 = 215999940 frames, so the last computed
// value and the first capped one give the same text.
constexpr int32_t kPlayTimeCap = 215999941;
constexpr float kStripeLight[4] = {0.7f, 0.7f, 0.7f, 0.5f};
constexpr float kStripeDark[4] = {0.2f, 0.2f, 0.2f, 0.5f};
constexpr float kGameStatusGreen[4] = {0.0f, 1.0f, 0.0f, 1.0f};

int32_t TruncToInt(double product) {
    // The bounds lie one beyond the int32 ends because truncation moves towards zero: 2147483647.9
    // still fits as 2147483647. NaN fails both comparisons and so also gives 0; casting such a
    // value would be undefined behaviour.
    if (!(product > -2147483649.0 && product < 2147483648.0)) return 0;
    return static_cast<int32_t>(std::trunc(product));
}

// The identity matrix adds no transform, so callers pass points with the scroll already
// subtracted.
void StatusShapes(xgl::gs::Context& context, const float (&colour)[4], pal::gpu::PrimitiveTopology topology,
                  const float (*points)[3], uint32_t count) {
    xgl::ren::DrawUtility::DrawPositionVertices(context, tpk::mt::kIdentityMatrix, colour,
                                                static_cast<int32_t>(topology), points, count);
}

}  // namespace

namespace hq {

const StatusRow* StatusRows() { return kStatusTable; }

int32_t StatusRowValue(const AchievementTable::VariableMap& variables, const StatusRow& row) {
    const auto found = variables.find(row.name);
    if (found == variables.end()) return 0;
    const AchievementVariableEntry& variable = found->second;
    // The product is taken in float and widened afterwards, which matters for the truncation:
    // 0.29f x 100 rounds to 29.0f and shows 29, while a double product of about 28.9999992 would
    // show 28.
    if (variable.kind == 1) return TruncToInt(static_cast<double>(variable.floatValue * row.multiplier));
    // Here the integer is widened first, so large frame counts stay exact; a float would already
    // turn 16777217 into 16777216.
    if (variable.kind == 0) return TruncToInt(static_cast<double>(variable.intValue) * row.multiplier);
    return 0;
}

// Negative values are listed as well. A zero is dropped only for names containing "KillCount":
// PlayCount stays at 0, NestKillCount does not.
bool StatusRowListed(const StatusRow& row, int32_t value) {
    return value != 0 || std::u16string_view(row.name).find(u"KillCount") == std::u16string_view::npos;
}

// Applies the same test as Draw, so the count agrees with the lines drawn for the same map. An
// empty map drops the 24 kill rows and leaves 44 of 68.
int32_t CountListedStatusRows(const AchievementTable::VariableMap& variables) {
    int32_t listed = 0;
    for (const StatusRow& row : kStatusTable)
        if (StatusRowListed(row, StatusRowValue(variables, row))) ++listed;
    return listed;
}

std::u16string StatusValueText(uint8_t kind, int32_t value, const StatusUnits& units) {
    switch (kind) {
    case kStatusPlayTime: {
        int32_t hours = 999, minutes = 59, seconds = 59;
        // For example, 1000000 frames give 1000000 / 216000 = 4 hours, 277 % 60 = 37 minutes and
        // 16666 % 60 = 46 seconds; the leftover frames are dropped.
        if (value < kPlayTimeCap) {
            const int32_t frames = std::max(value, 0);
            hours = frames / 216000;
            minutes = frames / 3600 % 60;
            seconds = frames / 60 % 60;
        }
        return tpk::FormatWideString(u"%d%ls%02d%ls%02d%ls", hours, units.hours.c_str(), minutes,
                                     units.minutes.c_str(), seconds, units.seconds.c_str());
    }
    case kStatusCount:
        return tpk::FormatWideString(u"%d%ls", value, units.count.c_str());
    case kStatusPercent:
        return tpk::FormatWideString(u"%d%%", value);
    case kStatusMetres:
        return tpk::FormatWideString(u"%dm", value);
    default:
        return tpk::FormatWideString(u"%d", value);
    }
}

xgs::ui::ObjectWeak OpenGameStatus() {
    xgs::ui::System* system = xgs::ui::System::GetInstance();
    if (!system) return {};
    return system->Create<UiHQ_GameStatus>();
}

void ProvideStatusColourArmourScreens() {
    // The setter replaces the whole record, so the current one is copied, one member changed and
    // the copy handed back. Starting from an empty record would clear the option and system option
    // openers.
    ScreenOpeners hqOpeners = GetHqScreenOpeners();
    hqOpeners.status = [] { return OpenGameStatus(); };
    SetHqScreenOpeners(std::move(hqOpeners));
    EquipmentScreenOpeners equipment = GetEquipmentScreenOpeners();
    equipment.colour = [](int32_t player) { return OpenChangeColor(player); };
    equipment.armour = [](int32_t player) { return OpenAdjustDurability(player); };
    SetEquipmentScreenOpeners(std::move(equipment));
}

}  // namespace hq

namespace {
// The result is a reference, so the fallback map is static and outlives the call. Without game
// data every row then reads 0.
const AchievementTable::VariableMap& StatusVariables() {
    static const AchievementTable::VariableMap kNone;
    GameDataMgr* data = GameDataMgr::GetInstance();
    return data ? data->Achievements().Variables() : kNone;
}
hq::StatusUnits StatusUnitsNow() {
    return {hq::Text(u"BattleHistory_HH"), hq::Text(u"BattleHistory_MM"), hq::Text(u"BattleHistory_SS"),
            hq::Text(u"StatusInfo_Count")};
}
}  // namespace

UiHQ_GameStatus::UiHQ_GameStatus(InitParamBase& param) : UiFrame_Model(param, hq::kWindowFile, hq::kWindowBorder) {
    hq::PlaceFrame(*this, -500, -275, 1000, 550, 0.0f, 0.0f, 0.0f);
    hq::AttachSlide(*this, m_transition, 0.0f, 400.0f, 0);
    // The stripes are half transparent: the list covers the menus below it and
    // the soldiers step aside while it is open, so only its own rows read.
    hq::TakeMenuInput(*this, true);
    // The 1 sent here is answered by the 0 in OnCloseRequest; the two must stay paired.
    hq::Broadcast(hq::kMessageViewVisibility, {1});
    m_header = hq::OpenHeader(hq::Text(u"VexMenu_Status"), 284.0f);
    m_footer = hq::OpenFooter(hq::Text(hq::ControlHelpKey(u"Description")), 690.0f, 0.7f, 740.0f, 30.0f);

    // The list scrolls only over what the achievement file defines.
    tpk::fs::FileBufferHandle file;
    tpk::TpoDocument document;
    // Only whether the file opens, holds data and attaches matters here. The figures come from the
    // game data, and both locals end with the constructor. The conditions run left to right, so
    // Attach gets a non-null pointer.
    m_hasFile = file.Open(tpk::fs::PathKey(AchievementTable::kPath)) && file.Data() &&
                document.Attach(file.Data(), static_cast<size_t>(file.Size()));
    if (m_hasFile) {
        // 44 listed rows make 44 x 32 = 1408 pixels of content. Without the file both members stay
        // 0, which pins the scroll to the top.
        m_listed = hq::CountListedStatusRows(StatusVariables());
        m_limit = static_cast<float>(m_listed) * hq::kStatusRowHeight;
    }
}

UiHQ_GameStatus::~UiHQ_GameStatus() = default;

void UiHQ_GameStatus::Update(const UpdateParam& param) {
    UpdateTransition(param);
    if (IsClosed()) return;
    if (hq::ReadsInput(*this, param)) {
        const xgs::UiInput::DeviceSet& set = hq::MenuSet(*this, *param.activeInput);
        const uint32_t repeat = set.words[xgs::UiInput::kRepeat];
        const uint32_t pressed = set.words[xgs::UiInput::kPressed];
        if (repeat & xgs::kUiUp) m_target -= hq::kStatusRowHeight;
        if (repeat & xgs::kUiDown) m_target += hq::kStatusRowHeight;
        // The list has nothing to choose, so decide ends it just as cancel does. The return skips
        // the scroll step of this update.
        if (pressed & (xgs::kUiDecide | xgs::kUiCancel)) {
            ui::PlayMenuSe(u"キャンセル");
            OnCloseRequest();
            RequestClose();
            return;
        }
    }
    // Clamping follows the key steps, so presses past an end do not pile up. The max with 0 comes
    // last because a list shorter than the frame makes the upper bound negative. With 44 rows in a
    // frame 550 high the bound is 1408 - 550 = 858, so the last step down from 832 covers 26
    // pixels.
    m_target = std::max(std::min(m_target, m_limit - static_cast<float>(GetRect()->height)), 0.0f);
    // The step is per update, not per elapsed time: towards a target of 32 the scroll runs 16, 24,
    // 28, 30, 31. m_scroll keeps its fraction and only the frame's offset is truncated; easing
    // from the truncated value would stick at 31.
    m_scroll += (m_target - m_scroll) * 0.5f;
    SetScrollOffset(0, static_cast<int32_t>(std::trunc(m_scroll)));
}

void UiHQ_GameStatus::Draw(xgl::gs::Context& context) {
    if (!BeginFrameDraw(context)) return;
    const auto width = static_cast<float>(GetRect()->width), height = static_cast<float>(GetRect()->height);
    const auto scroll = static_cast<float>(GetScrollOffset()[1]);
    // Rows cut by the top edge still count: at scroll 40, row 0 lies at -40 and is skipped, row 1
    // at -8 is drawn.
    const auto shown = [&](float y) { return y >= -hq::kStatusRowHeight && y <= height + 1.0f; };
    // Stripes use the same y formula as the rows, and their shade follows the index, not the
    // screen position, so a line keeps its shade while it scrolls.
    for (int32_t k = 0; k < kStripes; ++k) {
        const float y = hq::kStatusRowHeight * static_cast<float>(k) - scroll;
        if (!shown(y)) continue;
        // Top pair, then bottom pair: a strip fills the rectangle with vertices 0-1-2 and 1-2-3.
        // Corners given in circular order would leave part of it open.
        const float quad[4][3] = {{0.0f, y, 0.0f}, {width, y, 0.0f}, {0.0f, y + 32.0f, 0.0f}, {width, y + 32.0f, 0.0f}};
        StatusShapes(context, k % 2 == 0 ? kStripeLight : kStripeDark, pal::gpu::PrimitiveTopology::TriangleStrip, quad,
                     4);
    }
    // The track stands in the margin the values leave at the right edge,
    // clear of the labels that start at the left.
    UiScrollIndicator::LayoutParam layout;
    layout.align = 1;
    layout.xOffset = -15.0f;
    layout.contentLength = m_limit > 0.0f ? m_limit : height;
    m_indicator.Layout(this, layout);
    // The thumb follows m_scroll, not m_target, so it eases along with the rows.
    m_indicator.SetThumbPos(static_cast<int32_t>(m_scroll * m_indicator.GetRatio() * m_indicator.GetTrackScale()));
    m_indicator.Draw(context);

    float widest = 0.0f;
    if (hq::MenuTextScope text(context, *this, 3.0f, 4.0f, 0.75f); text.Active()) {
        const hq::StatusUnits units = StatusUnitsNow();
        const AchievementTable::VariableMap& variables = StatusVariables();
        int32_t line = 0;
        for (const StatusRow& row : kStatusTable) {
            const std::u16string label = hq::Text(std::u16string(u"StatusInfo_") + row.name);
            float w = 0.0f, h = 0.0f;
            // Each label is measured before its row can be skipped, so the divider stays put when
            // a kill row appears or rows leave the view.
            text.text.font->MeasureText(label.c_str(), &w, &h, text.text.font->MeasureParam(), false);
            widest = std::max(widest, w);
            const int32_t value = hq::StatusRowValue(variables, row);
            if (!hq::StatusRowListed(row, value)) continue;
            // The counter advances after the listing test but before the visibility test: an
            // unlisted row takes no line, while one outside the frame keeps its place.
            const float y = hq::kStatusRowHeight * static_cast<float>(line++) - scroll;
            if (!shown(y)) continue;
            const float top = std::trunc(y + 2.5f);
            text.Draw(label.c_str(), 10.0f, top, width, hq::kStatusRowHeight);
            const std::u16string shownValue = hq::StatusValueText(row.kind, value, units);
            text.Draw(shownValue.c_str(), 0.0f, top, width - 42.0f, hq::kStatusRowHeight, ui::kTextRight);
        }
    }
    // The divider comes after the rows because its x is the widest label found there; it stays at
    // 0 if the text scope was not active.
    const float divider[2][3] = {{widest, 0.0f, 0.0f}, {widest, height, 0.0f}};
    StatusShapes(context, kGameStatusGreen, pal::gpu::PrimitiveTopology::LineList, divider, 2);
    EndFrameDraw(context);
}

// The name must match a table name exactly. "NestKillCount" at 0 answers an empty text,
// "PlayCount" at 0 answers "0" with its unit.
std::u16string UiHQ_GameStatus::GetValueText(std::u16string_view name) const {
    const AchievementTable::VariableMap& variables = StatusVariables();
    for (const StatusRow& row : kStatusTable) {
        if (name != row.name) continue;
        const int32_t value = hq::StatusRowValue(variables, row);
        return hq::StatusRowListed(row, value) ? hq::StatusValueText(row.kind, value, StatusUnitsNow())
                                               : std::u16string();
    }
    return {};
}

void UiHQ_GameStatus::OnCloseRequest() {
    hq::Broadcast(hq::kMessageViewVisibility, {0});
    ui::CloseAndRelease(m_footer);
    ui::CloseAndRelease(m_header);
}
