/*
 * Supplies the constant data behind two keyboard screens that add no behaviour of their own. Each
 * pairs a row table with a layout built by ClassKeyLayout, and its constructor passes that layout
 * to the shared base class.
 */
#include "ui/options/keyconfig/UiHQ_OptionClassKeyConfigForKeyboard.h"

namespace {

// The order sets the values: with the layout's default first value -2 and step -1, entry 0 gets -2
// and entry 1 gets -3.
const UiHQ_KeyConfigScreen::Command kClassCommands[2] = {
    {u"OptionPlayer_Default", UiHQ_KeyConfigScreen::CommandKind::kDefault, nullptr},
    {u"OptionPlayer_ConfigReturn", UiHQ_KeyConfigScreen::CommandKind::kReturn, nullptr},
};

}  // namespace

UiHQ_KeyConfigScreen::Layout ClassKeyLayout(const UiHQ_KeyConfigScreen::Row* rows, int32_t rowCount, int32_t group,
                                            uint32_t resetBits) {
    // Members not named here keep the struct's defaults, such as the capture dialog and the cancel
    // rule. Commands lie 44 apart, so Return's button is at 524 + 44 = 568.
    return {
        .rows = rows,
        .rowCount = rowCount,
        .group = group,
        .resetBits = resetBits,
        .commands = kClassCommands,
        .commandCount = 2,
        .legendY = 509.0f,
        .buttonY = 524.0f,
        .frameHeight = 600,
        .labelScale = 0.8f,
    };
}

const UiHQ_KeyConfigScreen::Row UiHQ_OptionNormalKeyConfigForKeyboard::kRowTable[kRows] = {
    {u"OptionPlayer_KeyboardTechAttack1", 40},
    {u"OptionPlayer_KeyboardTechAttack2", 41},
    {u"OptionPlayer_KeyboardTechJump", 42},
    {u"OptionPlayer_KeyboardTechWeaponSelect", 43},
    {u"OptionPlayer_KeyboardTechReload", 44},
};

// The reset bit is 1 shifted left by the group, 1 << 4 = 0x010 here and 1 << 5 = 0x020 for the
// Dorozo, so the two arguments change together.
const UiHQ_KeyConfigScreen::Layout UiHQ_OptionNormalKeyConfigForKeyboard::kLayout =
    ClassKeyLayout(kRowTable, kRows, 4, 0x010);

UiHQ_OptionNormalKeyConfigForKeyboard::UiHQ_OptionNormalKeyConfigForKeyboard(InitParamBase& param)
    : UiHQ_KeyConfigScreen(param, kLayout) {}

const UiHQ_KeyConfigScreen::Row UiHQ_OptionDorozoKeyConfigForKeyboard::kRowTable[kRows] = {
    {u"OptionPlayer_DorozoAttack1_1", 45}, {u"OptionPlayer_DorozoAttack2_1", 46},
    {u"OptionPlayer_DorozoAttack1_2", 47}, {u"OptionPlayer_DorozoAttack2_2", 48},
    {u"OptionPlayer_DorozoJump", 49},      {u"OptionPlayer_DorozoWeaponSelect", 50},
    {u"OptionPlayer_DorozoReload", 51},
};

const UiHQ_KeyConfigScreen::Layout UiHQ_OptionDorozoKeyConfigForKeyboard::kLayout =
    ClassKeyLayout(kRowTable, kRows, 5, 0x020);

UiHQ_OptionDorozoKeyConfigForKeyboard::UiHQ_OptionDorozoKeyConfigForKeyboard(InitParamBase& param)
    : UiHQ_KeyConfigScreen(param, kLayout) {}
