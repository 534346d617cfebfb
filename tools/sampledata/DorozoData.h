#pragma once
// The sample Dorozo: its parameter file "Object/HeavyArmor01.tpo" (class
// "HeavyArmor" on the sample figure, the two-handed input scheme, flames at
// the back locators "booster_l" and "booster_r", two weapon sets: the right
// hand's impact hammer, whose secondary high-jumps, and heavy cannon, whose
// secondary dashes; the left arm's shield, whose secondary bashes), its
// controller "Object/HeavyArmor.cas" (the figure clips under "base", a
// second weapon layer that the body adds too, the fifteen booster clips,
// the hammer's charge and strike, the shield's raising, lowering and bash),
// its bundle (the reload, "ブースター" and "武器" strike events, the
// locators), the hammer and shield (a steel head on a haft, a plate with a
// boss) and the batch "bat/dorozo.bat". Pure functions; any thread.
#include <string>
#include <vector>

#include "tools/datakit/animation/AnimationWriter.h"
#include "tools/datakit/cpk/CpkWriter.h"

namespace sampledata {

inline constexpr const char16_t* kDorozoFile = u"app:/Object/HeavyArmor01.tpo";
inline constexpr const char16_t* kDorozoController = u"app:/Object/HeavyArmor.cas";
inline constexpr const char16_t* kImpactHammerFile = u"app:/Weapon/Weapon_ImpactHammer01.tpo";
inline constexpr const char16_t* kShieldFile = u"app:/Weapon/Weapon_Shield01.tpo";
inline constexpr const char16_t* kHeavyCannonFile = u"app:/Weapon/Weapon_HeavyCannon01.tpo";
// The hammer's charge levels (steps of charge) and the shield's magazine
// and bash share.
inline constexpr int32_t kHammerThresholds[3] = {20, 60, 120};
// The third level's blow: a shock wave living this many times the
// hammer's AmmoAlive.
inline constexpr const char16_t* kHammerWaveClass = u"ShockWaveBullet02Exp";
inline constexpr float kHammerWaveLife = 10.0f;
inline constexpr int32_t kShieldAmmo = 100;
inline constexpr float kShieldBashShare = 0.015f;
// Steps the flames of a dash burn ("time" of its "ブースター" event).
inline constexpr int32_t kDorozoDashFlameSteps = 30;

datakit::CasSpec DorozoControllerSpec();
std::vector<uint8_t> DorozoBundle();
std::vector<uint8_t> DorozoParameters();
std::vector<uint8_t> ImpactHammerParameters();
std::vector<uint8_t> ShieldParameters();
// The batch "dorozo.bat": the open grid and a Dorozo under pad 0.
std::string DorozoBatch();
std::vector<datakit::CpkFileSpec> DorozoEntries();

}  // namespace sampledata
