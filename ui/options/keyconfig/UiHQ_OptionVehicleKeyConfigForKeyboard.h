#pragma once
// The keyboard player's vehicle keys:
// - UiHQ_OptionVehicleKeyConfigForKeyboard ("ui_option_vehicle_keyconfig_
//   keyboard", from the base-key screen): a menu of six buttons, Drive,
//   Heli, WalkRobo, Crawler, Colossus (values 0 to 4: decide opens that
//   vehicle's screen, no sound) and Return (5: "決定", closes); window
//   (-300, -150, 600, 284), 32 higher and every button 32 lower with two
//   local players; cancel closes it from any item, also in the update that
//   opened a vehicle screen, which then stays on its own.
// - UiHQ_VehicleKeyConfigForKeyboard: one screen class over a constant
//   member row per vehicle (its actions in row order, key group, reset bit
//   and row labels): Drive 52, 53, 54 (group 6); Heli 71, 72, 73 (10);
//   WalkRobo 56, 55, 58, 57, 59 (7); Crawler 63, 62, 61, 60, 64 (8);
//   Colossus 68, 67, 66, 65, 69, 70 (9). A row opens the key capture dialog
//   for its action; Default (-2) restores the group, then leaves
//   unassigned, silently, each action whose key a base action holds;
//   Return (-3).
// Made from an OptionScreenParam {player, header flag}. Main thread; drawn
// on the render thread.
#include "ui/options/keyconfig/UiHQ_KeyConfigScreen.h"

inline constexpr const char16_t* kOptionDriveKeyConfigForKeyboardScreen = u"ui_option_drive_keyconfig_keyboard";
inline constexpr const char16_t* kOptionHeliKeyConfigForKeyboardScreen = u"ui_option_heli_keyconfig_keyboard";
inline constexpr const char16_t* kOptionWalkRoboKeyConfigForKeyboardScreen = u"ui_option_walkrobo_keyconfig_keyboard";
inline constexpr const char16_t* kOptionCrawlerKeyConfigForKeyboardScreen = u"ui_option_crawler_keyconfig_keyboard";
inline constexpr const char16_t* kOptionColossusKeyConfigForKeyboardScreen = u"ui_option_colossus_keyconfig_keyboard";

class UiHQ_OptionVehicleKeyConfigForKeyboard : public UiHQ_KeyConfigScreen {
public:
    static constexpr int32_t kCommands = 6;
    static constexpr float kTwoPlayerShift = 32.0f;
    static const Command kCommandTable[kCommands];
    static const Layout kLayout;

    explicit UiHQ_OptionVehicleKeyConfigForKeyboard(InitParamBase& param);
};

class UiHQ_VehicleKeyConfigForKeyboard : public UiHQ_KeyConfigScreen {
public:
    enum class Vehicle : int32_t { kDrive, kHeli, kWalkRobo, kCrawler, kColossus };
    static constexpr int32_t kVehicles = 5;
    // The member row of each vehicle, in Vehicle order.
    static const Layout& Member(Vehicle vehicle);

    UiHQ_VehicleKeyConfigForKeyboard(InitParamBase& param, Vehicle vehicle);

    Vehicle GetVehicle() const { return m_vehicle; }

private:
    Vehicle m_vehicle;
};
