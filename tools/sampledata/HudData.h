#pragma once
// The sample data of the soldier HUD: the armour gauge's and the reload
// gauge's parameter files ("Hud/PourGauge.tpo", "Hud/ReloadGuage.tpo"), the
// weapon panels' ("Hud/EnergyGuage_R_B.tpo", "_L_B", "_R_P"), the vehicle
// gauge's ("Hud/VehicleGuage_L_B.tpo"), the weapons' icons,
// their flat models in "Hud/Hud.rab" with the materials the
// widgets write, and the gauges' shader ("Shader/DX11/ui_gauge.tpo").
// Our own shapes (panels, bars and marks of coloured quads); pure
// functions; any thread.
#include <vector>

#include "tools/datakit/cpk/CpkWriter.h"

namespace sampledata {

std::vector<datakit::CpkFileSpec> HudEntries();

// The weapon icons ("WeaponIcon") the sample weapons name.
inline constexpr const char16_t* kRifleIcon = u"app:/Hud/WeaponIcon_Rifle.dds";
inline constexpr const char16_t* kHammerIcon = u"app:/Hud/WeaponIcon_Hammer.dds";
inline constexpr const char16_t* kLaserIcon = u"app:/Hud/WeaponIcon_Laser.dds";
inline constexpr const char16_t* kCannonIcon = u"app:/Hud/WeaponIcon_Cannon.dds";
inline constexpr const char16_t* kLauncherIcon = u"app:/Hud/WeaponIcon_Launcher.dds";
inline constexpr const char16_t* kSpecialIcon = u"app:/Hud/WeaponIcon_Special.dds";
inline constexpr const char16_t* kShieldIcon = u"app:/Hud/WeaponIcon_Shield.dds";

}  // namespace sampledata
