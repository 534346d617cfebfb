/*
 * Works out the layout figures the option screens share and holds the arithmetic of percent
 * values. Initialize fills the layout members from the local player count and must run before a
 * screen reads them or overrides one. StepOptionPercent and OptionPercentText round in the same
 * way, so the text agrees with the stepped value.
 */
#include "ui/options/player/UiHQ_OptionBase.h"

#include <cmath>

#include "base/text/Format.h"
#include "flow/gamedata/GameDataMgr.h"
#include "ui/framework/UiCursorSlot.h"
#include "ui/framework/dialogs/CommonDialog.h"

OptionScreenParam ReadOptionScreenParam(const xgs::ui::ObjectInitParamBase& param) {
    if (const auto* own = dynamic_cast<const OptionScreenParam*>(&param)) {
        OptionScreenParam copy;
        copy.player = own->player;
        copy.header = own->header;
        return copy;
    }
    return OptionScreenParam();
}

void UiHQ_OptionBase::Initialize(int32_t player) {
    m_textScale = kTextScale;
    m_top = 0.0f;
    m_title.clear();
    m_offsetX = 0.0f;
    const GameDataMgr* data = GameDataMgr::GetInstance();
    if (data && data->GetLocalPlayerCount() >= 2) {
        m_top = kTwoPlayerTop;
        m_offsetX = player == 0 ? -kTwoPlayerOffset : kTwoPlayerOffset;
        const std::u16string panel = ui::DialogText(player == 0 ? u"PlayerPanel_1P" : u"PlayerPanel_2P");
        const std::u16string bar = ui::DialogText(u"Option_TitleBar");
        m_title = tpk::FormatWideString(u"%ls%ls", panel.c_str(), bar.c_str());
    }
    m_rowHeight = kRowHeight;
}

float StepOptionPercent(float value, bool up) {
    const float from = std::isnan(value) ? 0.0f : value;
    const float moved = up ? from + 0.01f : from - 0.01f;
    // Rounding to whole percents stops float error from building up and pulls stray values onto
    // the grid: 0.503 up gives 51.3 - 0.5 = 50.8, raised to 51, so 0.51.
    float stepped = std::ceil(moved * 100.0f - 0.5f) * 0.01f;
    if (stepped > 0.999f) stepped = 1.0f;
    if (stepped < 0.001f) stepped = 0.0f;
    // NaN differs from every number, so a step from NaN counts as a change even when the result is
    // 0.
    if (stepped != value) ui::PlayMenuSe(ui::kCursorMoveSe);
    return stepped;
}

std::u16string OptionPercentText(float value) {
    float whole = std::ceil(value * 100.0f - 0.5f);
    // The negated test also catches NaN, which must not reach the unsigned cast below.
    if (!(whole >= 0.0f)) whole = 0.0f;
    if (whole > 100.0f) whole = 100.0f;
    return tpk::FormatWideString(u"%u", static_cast<unsigned>(whole));
}
