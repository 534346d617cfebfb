#pragma once
// The sample add-on "Night Raid Pack", store id 1001: a loose folder
// "dlc/<digest of 1001>" with its enciphered "Config.tpo" (mapping
// "dlc1001:", the add-on weapon "Weapon_BasicShoot03" unlocked, text tables
// per language, and a package adding the "Night Raid" campaign mode for one
// player, whose picture "NightRaid.dds" lies in the folder).
// The program mounts it when the store lists it (VEXARA_STORE_DLC=1001:...).
#include <string>
#include <vector>

#include "tools/sampledata/SampleData.h"

namespace sampledata {

inline constexpr int32_t kSampleAddonId = 1001;
inline constexpr const char16_t* kSampleAddonWeapon = u"Weapon_BasicShoot03";
// The mode's picture, named by its virtual path under the mapping.
inline constexpr const char16_t* kSampleAddonModePicture = u"dlc1001:/NightRaid.dds";

// "dlc/<digest>".
std::string SampleAddonFolder();
std::vector<SampleFile> SampleAddonFiles();

}  // namespace sampledata
