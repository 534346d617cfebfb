/*
 * Holds the base-key screen's rows, commands and layout, which the constructor passes to the
 * shared base class. The commands also lead on to the class and vehicle screens by factory name.
 */
#include "ui/options/keyconfig/UiHQ_OptionKeyConfigForKeyboard.h"

#include "ui/options/keyconfig/UiCommon_KeyConfigUtil.h"

// The seventh row is action 36 and the eighth 35, so an action cannot be worked out from its row
// index; read it from the table.
const UiHQ_KeyConfigScreen::Row UiHQ_OptionKeyConfigForKeyboard::kRowTable[kRows] = {
    {u"OptionPlayer_KeyboardBaseUp", 29},
    {u"OptionPlayer_KeyboardBaseDown", 30},
    {u"OptionPlayer_KeyboardBaseLeft", 31},
    {u"OptionPlayer_KeyboardBaseRight", 32},
    {u"OptionPlayer_KeyboardBaseRideRescue", 33},
    {u"OptionPlayer_KeyboardBaseSpot", 34},
    {u"OptionPlayer_KeyboardBaseChat", 36},
    {u"OptionPlayer_KeyboardBaseShotcut", 35},
    {u"OptionPlayer_KeyboardBaseWeaponShotcut1", 37},
    {u"OptionPlayer_KeyboardBaseWeaponShotcut2", 38},
    {u"OptionPlayer_KeyboardBaseWeaponShotcut3", 39},
};

const UiHQ_KeyConfigScreen::Command UiHQ_OptionKeyConfigForKeyboard::kCommandTable[kCommands] = {
    {u"OptionPlayer_Default", CommandKind::kDefault, nullptr},
    {u"OptionPlayer_KeyConfigNormal", CommandKind::kOpenScreen, kOptionNormalKeyConfigForKeyboardScreen},
    {u"OptionPlayer_KeyConfigDorozo", CommandKind::kOpenScreen, kOptionDorozoKeyConfigForKeyboardScreen},
    {u"OptionPlayer_KeyConfigVehicle", CommandKind::kOpenScreen, kOptionVehicleKeyConfigForKeyboardScreen},
    {u"OptionPlayer_ConfigReturn", CommandKind::kReturn, nullptr},
};

// Filled by position, so the order must match the first eight members of Layout; the rest keep
// their defaults. Return is command 4: its value is -2 - 4 = -6 and its button is at 436 + 4 * 44
// = 612.
const UiHQ_KeyConfigScreen::Layout UiHQ_OptionKeyConfigForKeyboard::kLayout = {
    kRowTable, kRows, xgs::ui::kBaseKeyGroup, kBaseKeysBit, kCommandTable, kCommands, 421.0f, 436.0f};

UiHQ_OptionKeyConfigForKeyboard::UiHQ_OptionKeyConfigForKeyboard(InitParamBase& param)
    : UiHQ_KeyConfigScreen(param, kLayout) {}
