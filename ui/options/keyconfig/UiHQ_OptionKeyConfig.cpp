/*
 * Describes the two pad screens as constant tables: rows name the actions, commands name the
 * buttons, and a layout ties both to a key group and its reset bits. The constructors only pass
 * their layout on, so the differences between the screens lie in these tables. Both bind the
 * pressed pad button directly, which decides their cancel rule.
 */
#include "ui/options/keyconfig/UiHQ_OptionKeyConfig.h"

#include "flow/gamedata/GameDataRecords.h"

namespace {

// Shared by both pad screens, so a change here moves the commands of both. Button k is at 524 + 44
// k, which puts the second at 568.
constexpr float kPadLegendY = 509.0f;
constexpr float kPadButtonY = 524.0f;
// With the default top of -300 the frame ends at 300, where the default height of 645 would end at
// 345.
constexpr int32_t kPadFrameHeight = 600;

}  // namespace

const UiHQ_KeyConfigScreen::Row UiHQ_OptionKeyConfig::kRowTable[kRows] = {
    {u"OptionPlayer_TechAttack1", 0},       {u"OptionPlayer_TechAttack2", 1},
    {u"OptionPlayer_TechJump", 2},          {u"OptionPlayer_TechWeaponSelect", 3},
    {u"OptionPlayer_TechReload", 4},        {u"OptionPlayer_TechRideRescue", 5},
    {u"OptionPlayer_TechSpot", 6},          {u"OptionPlayer_TechChatShortcuts", 7},
};

const UiHQ_KeyConfigScreen::Command UiHQ_OptionKeyConfig::kCommandTable[kCommands] = {
    {u"OptionPlayer_Default", CommandKind::kDefault, nullptr},
    {u"OptionPlayer_ConfigReturn", CommandKind::kReturn, nullptr},
};

// The pad button entry and the cancel rule belong together: on a row the cancel button must be
// bindable, so cancel may close the screen only from a command. With kUnlessOpened, pressing it on
// a row could close the screen as well.
const UiHQ_KeyConfigScreen::Layout UiHQ_OptionKeyConfig::kLayout = {
    .rows = kRowTable,
    .rowCount = kRows,
    .group = 0,
    .resetBits = PlayerOptions::kPadGroup,
    .commands = kCommandTable,
    .commandCount = kCommands,
    .legendY = kPadLegendY,
    .buttonY = kPadButtonY,
    .frameHeight = kPadFrameHeight,
    .firstCommandId = -2,
    .entry = KeyEntry::kPadButton,
    .cancel = CancelRule::kOnCommandsUnlessOpened,
    .labelScale = 0.7f,
    .keyScale = 0.7f,
    .legendScale = 0.7f,
    .buttonWidth = 540.0f,
    .description = u"OptionPlayer_KeyConfigDesc",
    .descriptionY = 330.0f,
};

UiHQ_OptionKeyConfig::UiHQ_OptionKeyConfig(InitParamBase& param) : UiHQ_KeyConfigScreen(param, kLayout) {}

const UiHQ_KeyConfigScreen::Row UiHQ_OptionDorozoKeyConfig::kRowTable[kRows] = {
    {u"OptionPlayer_DorozoAttack1_1", 19},   {u"OptionPlayer_DorozoAttack2_1", 20},
    {u"OptionPlayer_DorozoAttack1_2", 21},   {u"OptionPlayer_DorozoAttack2_2", 22},
    {u"OptionPlayer_DorozoJump", 23},        {u"OptionPlayer_DorozoWeaponSelect", 24},
    {u"OptionPlayer_DorozoReload", 25},      {u"OptionPlayer_DorozoRideRescue", 26},
    {u"OptionPlayer_DorozoSpot", 27},        {u"OptionPlayer_DorozoChatShortcuts", 28},
};

const UiHQ_KeyConfigScreen::Command UiHQ_OptionDorozoKeyConfig::kCommandTable[kCommands] = {
    {u"OptionPlayer_DorozoDefault", CommandKind::kDefault, nullptr},
    {u"OptionPlayer_DorozoReturn", CommandKind::kReturn, nullptr},
};

// The values start at -1 here, so Default is -1 and Return -2. A check for -2 therefore means
// Return on this screen but Default on the other one; go through CommandIndex instead of comparing
// fixed values.
const UiHQ_KeyConfigScreen::Layout UiHQ_OptionDorozoKeyConfig::kLayout = {
    .rows = kRowTable,
    .rowCount = kRows,
    .group = 2,
    .resetBits = PlayerOptions::kPadHeavyGroup,
    .commands = kCommandTable,
    .commandCount = kCommands,
    .legendY = kPadLegendY,
    .buttonY = kPadButtonY,
    .frameHeight = kPadFrameHeight,
    .firstCommandId = -1,
    .entry = KeyEntry::kPadButton,
    .cancel = CancelRule::kOnCommandsUnlessOpened,
    .labelScale = 0.68f,
    .keyScale = 0.68f,
    .legendScale = 0.8f,
    .buttonWidth = 500.0f,
    .description = u"OptionPlayer_KeyConfigDesc",
    .descriptionY = 360.0f,
};

UiHQ_OptionDorozoKeyConfig::UiHQ_OptionDorozoKeyConfig(InitParamBase& param) : UiHQ_KeyConfigScreen(param, kLayout) {}
