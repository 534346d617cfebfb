/*
 * Supplies the pad player's row table and layout to UiHQ_OptionPanel, and decides in the
 * constructor whether this panel is built at all. Either Build runs, or the keyboard panel is
 * created and this one closes itself. The base does the remaining work from the table.
 */
#include "ui/options/player/UiHQ_Option.h"

#include "framework/input/InputSettings.h"
#include "ui/framework/SystemCore.h"
#include "ui/options/player/UiHQ_OptionForKeyboard.h"

namespace {

// The twelve value rows end at y 10 + 12 x 34 = 418, or 446 below a two-player title, so the
// commands at 466 clear them. The last 0 keeps the text scale that Initialize sets.
const UiHQ_OptionPanel::Layout kPadOptionLayout = {UiHQ_Option::kRowSpecs, UiHQ_Option::kValueRows, 466.0f, 480.0f,
                                                   0.0f};

}  // namespace

// Order matters: the first kValueRows entries must be the value rows, the commands follow, and
// chat stays last because Build hides the last row for players other than 0.
const OptionRowSpec UiHQ_Option::kRowSpecs[kRows] = {
    option_rows::kSe,
    option_rows::kBgm,
    option_rows::kVoice,
    option_rows::kShake,
    option_rows::kRotateSpeed,
    option_rows::kViewUD,
    option_rows::kViewLR,
    {u"OptionPlayer_Vibration", OptionKind::kSwitch, OptionField::kVibration, OptionCommand::kNone,
     {u"OptionPlayer_VibrationON", u"OptionPlayer_VibrationOFF"}},
    option_rows::kCameraEffect,
    option_rows::kDemoSkip,
    option_rows::kIdTag,
    option_rows::kUiSize,
    option_rows::kDefault,
    {u"OptionPlayer_KeyConfig", OptionKind::kCommand, OptionField::kNone, OptionCommand::kKeyConfig, {}},
    {u"OptionPlayer_KeyConfigDorozo", OptionKind::kCommand, OptionField::kNone, OptionCommand::kDorozoKeyConfig, {}},
    option_rows::kChat,
};

UiHQ_Option::UiHQ_Option(InitParamBase& param) : UiHQ_OptionPanel(param, kPadOptionLayout) {
    // The first player on keyboard and mouse gets the keyboard panel.
    if (Param().player == 0 && xgs::controller::UsePadScheme == 0) {
        if (xgs::ui::System* system = xgs::ui::System::GetInstance()) {
            UiHQ_OptionForKeyboard::InitParam keyboard;
            keyboard.player = 0;
            keyboard.header = Param().header;
            m_handedOver = system->Create<UiHQ_OptionForKeyboard>(keyboard);
        }
        // Build has not run here, so m_built stays unset and the base skips its drawing, input and
        // binding refresh.
        OnCloseRequest();
        RequestClose();
        return;
    }
    Build();
}
