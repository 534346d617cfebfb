/*
 * Supplies the keyboard player's row table, layout and smaller text to UiHQ_OptionPanel, which
 * does the rest once the constructor calls Build.
 */
#include "ui/options/player/UiHQ_OptionForKeyboard.h"

namespace {

// Thirteen value rows end at y 10 + 13 x 34 = 452, or 480 with a two-player title, so the commands
// begin lower than on the pad panel.
const UiHQ_OptionPanel::Layout kKeyboardOptionLayout = {UiHQ_OptionForKeyboard::kRowSpecs,
                                                        UiHQ_OptionForKeyboard::kValueRows, 510.0f, 524.0f,
                                                        UiHQ_OptionForKeyboard::kKeyboardTextScale};

}  // namespace

// The first kValueRows entries must be the value rows, and chat must stay last, since Build hides
// that position by index.
const OptionRowSpec UiHQ_OptionForKeyboard::kRowSpecs[kRows] = {
    option_rows::kSe,
    option_rows::kBgm,
    option_rows::kVoice,
    {u"OptionPlayer_MouseSensitivity", OptionKind::kPercent, OptionField::kMouseSensitivity, OptionCommand::kNone, {}},
    option_rows::kShake,
    option_rows::kRotateSpeed,
    {u"OptionPlayer_RotateSmooth", OptionKind::kPercent, OptionField::kRotateSmooth, OptionCommand::kNone, {}},
    option_rows::kViewUD,
    option_rows::kViewLR,
    option_rows::kCameraEffect,
    option_rows::kDemoSkip,
    option_rows::kIdTag,
    option_rows::kUiSize,
    option_rows::kDefault,
    {u"OptionPlayer_KeyConfig", OptionKind::kCommand, OptionField::kNone, OptionCommand::kKeyConfigForKeyboard, {}},
    option_rows::kChat,
};

UiHQ_OptionForKeyboard::UiHQ_OptionForKeyboard(InitParamBase& param) : UiHQ_OptionPanel(param, kKeyboardOptionLayout) {
    Build();
}
