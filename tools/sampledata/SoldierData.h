#pragma once
// The sample soldiers: the Vuduvi and Vuz Erarid parameter files, their
// shared soldier model (a box figure with the move, ragdoll, neck "kubi",
// grip and lamp nodes), its controller file (layer "main" with the "assault"
// clips and "dodge", layer "weapon" with the rifle's clips, the animation
// variables), its bundle with the "武器" events, its ragdoll file, the
// `Weapon_BasicShoot` rifle (parameter file and model with muzzle and grip
// locators) and the game-data rows that name them. Single-threaded; used by
// the sample-data builder and by tests.
#include <cstdint>
#include <vector>

#include "tools/datakit/cpk/CpkWriter.h"

namespace sampledata {

inline constexpr const char16_t* kVuduviFile = u"app:/Object/AssultSoldier01.tpo";
inline constexpr const char16_t* kVuzEraridFile = u"app:/Object/Engineer01.tpo";
inline constexpr const char16_t* kRifleFile = u"app:/Weapon/Weapon_BasicShoot01.tpo";
inline constexpr const char16_t* kSoldierTableFile = u"app:/GameData/PlayerSoldierTable.tpo";
// The rifle's magazine and its reload, in rounds and steps.
inline constexpr int32_t kRifleAmmoCount = 30;
inline constexpr int32_t kRifleReloadTime = 90;
inline constexpr int32_t kRifleFireInterval = 6;

std::vector<datakit::CpkFileSpec> SoldierEntries();

}  // namespace sampledata
