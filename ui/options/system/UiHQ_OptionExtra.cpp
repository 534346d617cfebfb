/*
 * Turns steps and decides on the system options rows into changes of the process-wide display
 * settings. The two on/off choices are copied from the settings at construction and kept here,
 * while the texture level has no copy and is read from the settings at each use. A step writes the
 * setting first and then rebuilds the texts, so the row shows the new value. The anti-alias row
 * also arms a countdown that HoldSteps runs down.
 */
#include "ui/options/system/UiHQ_OptionExtra.h"

#include "base/text/Format.h"
#include "framework/app/DisplaySettings.h"
#include "ui/framework/UiCursorSlot.h"
#include "ui/framework/dialogs/CommonDialog.h"
#include "ui/options/player/OptionRows.h"
#include "ui/options/system/SystemOptionScreens.h"

namespace {

const UiHQ_SystemOptionList::Layout kExtraLayout = {
    UiHQ_OptionExtra::kRows, 3, {-300, -200, 600, 242}, 0.75f, u"VexMenu_SystemOption", 344.0f, true, 158.0f, 144.0f,
    false};

}  // namespace

std::u16string TextureLevelText(int32_t level) {
    // Levels count from 0 but are shown from 1, so level 0 ends in 1 and level 4 in 5.
    return tpk::FormatWideString(u"%ls%d", ui::DialogText(u"OptionSystem_TextureLevel").c_str(), level + 1);
}

UiHQ_OptionExtra::UiHQ_OptionExtra(InitParamBase& param) : UiHQ_SystemOptionList(param, kExtraLayout) {
    m_antiAlias = xgs::AntiAliasSetting() ? 1 : 0;
    m_shadow = xgs::ShadowSetting() ? 1 : 0;
    m_coolDown = 0;
    Build();
}

// Each call while the countdown runs uses up one unit and answers true. Set to 10, it holds for
// ten calls and lets the eleventh through.
bool UiHQ_OptionExtra::HoldSteps() {
    if (m_coolDown <= 0) return false;
    --m_coolDown;
    return true;
}

// On the two on/off rows right means on and left means off, not a toggle: pressing right on a row
// that is already on leaves it on and plays no sound.
void UiHQ_OptionExtra::StepRow(int32_t row, bool right) {
    switch (row) {
        case kAntiAlias: {
            const uint8_t wanted = right ? 1 : 0;
            if (wanted != m_antiAlias) ui::PlayMenuSe(ui::kCursorMoveSe);
            m_antiAlias = wanted;
            xgs::SetAntiAliasSetting(wanted != 0);
            // The device re-creates its swap chain on the next frame; steps
            // wait until that has settled, changed or not.
            m_coolDown = kCoolDown;
            break;
        }
        case kShadow: {
            const uint8_t wanted = right ? 1 : 0;
            if (wanted != m_shadow) ui::PlayMenuSe(ui::kCursorMoveSe);
            m_shadow = wanted;
            xgs::SetShadowSetting(wanted != 0);
            break;
        }
        case kTextureLevel: {
            const int32_t level = xgs::TextureLevelSetting();
            int32_t next = right ? level + 1 : level - 1;
            if (next < 0) next = 0;
            // At level 4 a step right gives 5 and is cut back to 4, which equals the old level, so
            // the sound stays silent.
            if (next > xgs::kMaxTextureLevel) next = xgs::kMaxTextureLevel;
            if (next != level) ui::PlayMenuSe(ui::kCursorMoveSe);
            xgs::SetTextureLevelSetting(next);
            // Written on every press, changed or not.
            xgs::WriteDefaultSampler(xgs::MaxAnisotropySetting());
            break;
        }
        default: break;
    }
    RefreshTexts(false);
}

void UiHQ_OptionExtra::DecideRow(int32_t row) {
    // Value rows leave before the sound, so deciding on them does nothing at all.
    if (row != kDisplay && row != kLanguage) return;
    ui::PlayMenuSe(kDecideSe);
    if (row == kDisplay)
        OpenDisplaySettings();
    else
        OpenLanguageSettings();
}

// The flag is ignored: labels and values are both rebuilt on every call.
void UiHQ_OptionExtra::RefreshTexts(bool) {
    static constexpr const char16_t* kLabels[kRows] = {u"OptionSystem_AntiAlias", u"OptionSystem_Shadow",
                                                       u"OptionSystem_TextureLevel", u"OptionSystem_DisplaySetting",
                                                       u"OptionSystem_LanguageSetting"};
    for (int32_t row = 0; row < kRows; ++row) RowAt(row).first = ui::DialogText(kLabels[row]);
    RowAt(kAntiAlias).second = OnOffText(m_antiAlias != 0);
    RowAt(kAntiAlias).value = OnOffArrows(m_antiAlias != 0);
    RowAt(kShadow).second = OnOffText(m_shadow != 0);
    RowAt(kShadow).value = OnOffArrows(m_shadow != 0);
    const int32_t level = xgs::TextureLevelSetting();
    RowAt(kTextureLevel).second = TextureLevelText(level);
    // An arrow shows only where a step would change the level: 0 has right only, 4 left only, 2
    // both.
    RowAt(kTextureLevel).value = (level > 0 ? kArrowLeft : 0) | (level < xgs::kMaxTextureLevel ? kArrowRight : 0);
    RefreshBars();
}
