/*
 * Defines the vehicle menu and the layouts of the screens it leads to. The menu has commands but
 * no rows, and each command names the factory screen of one vehicle. A vehicle screen picks its
 * layout from a table by its Vehicle value and passes it to the shared base class.
 */
#include "ui/options/keyconfig/UiHQ_OptionVehicleKeyConfigForKeyboard.h"

#include "ui/options/keyconfig/UiHQ_OptionClassKeyConfigForKeyboard.h"

namespace {

using VehicleRow = UiHQ_KeyConfigScreen::Row;

// Row order is each screen's own (not the actions' nor the key group's).
const VehicleRow kDriveRows[] = {
    {u"OptionPlayer_KeyboardVehicleAttack1", 52},
    {u"OptionPlayer_KeyboardVehicleAttack2", 53},
    {u"OptionPlayer_KeyboardVehicleBrake", 54},
};
const VehicleRow kHeliRows[] = {
    {u"OptionPlayer_KeyboardHeliAttack1", 71},
    {u"OptionPlayer_KeyboardHeliAttack2", 72},
    {u"OptionPlayer_KeyboardHeliFlight", 73},
};
// The second attack of each pair has the lower action number here (56 before 55, 58 before 57), so
// sorting the rows by action would change what the player sees.
const VehicleRow kWalkRoboRows[] = {
    {u"OptionPlayer_KeyboardWalkRoboAttack1_1", 56}, {u"OptionPlayer_KeyboardWalkRoboAttack2_1", 55},
    {u"OptionPlayer_KeyboardWalkRoboAttack1_2", 58}, {u"OptionPlayer_KeyboardWalkRoboAttack2_2", 57},
    {u"OptionPlayer_KeyboardWalkRoboJump", 59},
};
const VehicleRow kCrawlerRows[] = {
    {u"OptionPlayer_KeyboardCrawlerAttack1_1", 63}, {u"OptionPlayer_KeyboardCrawlerAttack2_1", 62},
    {u"OptionPlayer_KeyboardCrawlerAttack1_2", 61}, {u"OptionPlayer_KeyboardCrawlerAvoid", 60},
    {u"OptionPlayer_KeyboardCrawlerJump", 64},
};
const VehicleRow kColossusRows[] = {
    {u"OptionPlayer_KeyboardColossusAttack1_1", 68}, {u"OptionPlayer_KeyboardColossusAttack2_1", 67},
    {u"OptionPlayer_KeyboardColossusAttack1_2", 66}, {u"OptionPlayer_KeyboardColossusAttack2_2", 65},
    {u"OptionPlayer_KeyboardColossusPose", 69},      {u"OptionPlayer_KeyboardColossusSub", 70},
};

// The row count comes from the array type, so adding a row to a table needs no second edit. The
// tables must stay arrays: a plain pointer would not match this parameter.
template <size_t N>
UiHQ_KeyConfigScreen::Layout VehicleLayout(const VehicleRow (&rows)[N], int32_t group, uint32_t resetBit) {
    return ClassKeyLayout(rows, static_cast<int32_t>(N), group, resetBit);
}

// Indexed by Vehicle, so the entries must follow that enum and not the group numbers: Heli is
// entry 1 but has group 10. Each bit is 1 shifted left by the group, as in 1 << 10 = 0x400. An
// entry left out would compile and give a screen with null rows.
const UiHQ_KeyConfigScreen::Layout kVehicleMembers[UiHQ_VehicleKeyConfigForKeyboard::kVehicles] = {
    VehicleLayout(kDriveRows, 6, 0x040),    VehicleLayout(kHeliRows, 10, 0x400),
    VehicleLayout(kWalkRoboRows, 7, 0x080), VehicleLayout(kCrawlerRows, 8, 0x100),
    VehicleLayout(kColossusRows, 9, 0x200),
};

}  // namespace

// The values count up from 0 in this order, so moving an entry changes the value it reports.
const UiHQ_KeyConfigScreen::Command UiHQ_OptionVehicleKeyConfigForKeyboard::kCommandTable[kCommands] = {
    {u"OptionPlayer_KeyConfigDrive", CommandKind::kOpenScreen, kOptionDriveKeyConfigForKeyboardScreen},
    {u"OptionPlayer_KeyConfigHeli", CommandKind::kOpenScreen, kOptionHeliKeyConfigForKeyboardScreen},
    {u"OptionPlayer_KeyConfigWalkRobo", CommandKind::kOpenScreen, kOptionWalkRoboKeyConfigForKeyboardScreen},
    {u"OptionPlayer_KeyConfigCrawler", CommandKind::kOpenScreen, kOptionCrawlerKeyConfigForKeyboardScreen},
    {u"OptionPlayer_KeyConfigColossus", CommandKind::kOpenScreen, kOptionColossusKeyConfigForKeyboardScreen},
    {u"OptionPlayer_ConfigReturn", CommandKind::kReturn, nullptr},
};

// Group -1 and reset bits 0 stand for no key group; that holds as long as the menu has neither
// rows nor a Default command. The last button is at 32 + 5 * 44 = 252 in a frame 284 high, and the
// two-player shift adds 32 to both.
const UiHQ_KeyConfigScreen::Layout UiHQ_OptionVehicleKeyConfigForKeyboard::kLayout = {
    .rows = nullptr,
    .rowCount = 0,
    .group = -1,
    .resetBits = 0,
    .commands = kCommandTable,
    .commandCount = kCommands,
    .legendY = 17.0f,
    .buttonY = 32.0f,
    .frameY = -150,
    .frameHeight = 284,
    .twoPlayerShift = kTwoPlayerShift,
    .firstCommandId = 0,
    .commandIdStep = 1,
    .cancel = CancelRule::kAlways,
    .legendX = 70.0f,
};

UiHQ_OptionVehicleKeyConfigForKeyboard::UiHQ_OptionVehicleKeyConfigForKeyboard(InitParamBase& param)
    : UiHQ_KeyConfigScreen(param, kLayout) {}

const UiHQ_KeyConfigScreen::Layout& UiHQ_VehicleKeyConfigForKeyboard::Member(Vehicle vehicle) {
    // A negative value turns into a very large size_t, so the single comparison below covers both
    // ends of the range; anything outside it gets the Drive layout.
    const auto index = static_cast<size_t>(vehicle);
    return kVehicleMembers[index < std::size(kVehicleMembers) ? index : 0];
}

// The base is constructed before m_vehicle, so the layout must be chosen from the parameter and
// not from the member.
UiHQ_VehicleKeyConfigForKeyboard::UiHQ_VehicleKeyConfigForKeyboard(InitParamBase& param, Vehicle vehicle)
    : UiHQ_KeyConfigScreen(param, Member(vehicle)), m_vehicle(vehicle) {}
