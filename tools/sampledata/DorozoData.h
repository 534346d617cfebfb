#pragma once
// The sample Dorozo: its parameter file "Object/HeavyArmor01.tpo" (class
// "HeavyArmor" on the sample figure, the two-handed input scheme, flames at
// the back locators "booster_l" and "booster_r", two weapon sets: the heavy
// cannon whose secondary button high-jumps in the right hand, the one whose
// secondary dashes in the left), its controller "Object/HeavyArmor.cas"
// (the figure clips under "base", a second weapon layer and the fifteen
// booster clips), its bundle (the reload and "ブースター" events, the
// locators) and the batch "bat/dorozo.bat". Pure functions; any thread.
#include <string>
#include <vector>

#include "tools/datakit/animation/AnimationWriter.h"
#include "tools/datakit/cpk/CpkWriter.h"

namespace sampledata {

inline constexpr const char16_t* kDorozoFile = u"app:/Object/HeavyArmor01.tpo";
inline constexpr const char16_t* kDorozoController = u"app:/Object/HeavyArmor.cas";
inline constexpr const char16_t* kHeavyCannonJumpFile = u"app:/Weapon/Weapon_HeavyCannon01.tpo";
inline constexpr const char16_t* kHeavyCannonDashFile = u"app:/Weapon/Weapon_HeavyCannon02.tpo";
// Steps the flames of a dash burn ("time" of its "ブースター" event).
inline constexpr int32_t kDorozoDashFlameSteps = 30;

datakit::CasSpec DorozoControllerSpec();
std::vector<uint8_t> DorozoBundle();
std::vector<uint8_t> DorozoParameters();
// The batch "dorozo.bat": the open grid and a Dorozo under pad 0.
std::string DorozoBatch();
std::vector<datakit::CpkFileSpec> DorozoEntries();

}  // namespace sampledata
