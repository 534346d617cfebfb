#pragma once
// The sample weapons of the spin- and animation-driven kinds, carried by the
// sample figure: the gatling (a receiver with six barrels on a "barrel"
// node that its controller's "barrel" layer rolls, and the spin sound), the
// pile banker (a housing with its steel stake, firing the pile bunker's
// invisible piles), the swing weapon (a blade, a three-step combo) and the
// thrown weapon (a fused grenade in the hand); the figure's clips they play
// and the "武器" events of those clips; the batch "bat/weapons.bat". Pure
// functions; any thread.
#include <string>
#include <vector>

#include "tools/datakit/animation/AnimationWriter.h"
#include "tools/datakit/cpk/CpkWriter.h"

namespace sampledata {

inline constexpr const char16_t* kGatlingFile = u"app:/Weapon/Weapon_Gatling01.tpo";
inline constexpr const char16_t* kPileBankerFile = u"app:/Weapon/Weapon_PileBanker01.tpo";
inline constexpr const char16_t* kSwingFile = u"app:/Weapon/Weapon_Swing01.tpo";
inline constexpr const char16_t* kThrowFile = u"app:/Weapon/Weapon_Throw01.tpo";
// The gatling's steps to full spin and the spin sound's preset.
inline constexpr int32_t kGatlingSpinUp = 45;
inline constexpr const char16_t* kGatlingSpinSound = u"ガトリング回転";

// Adds the kinds' clips to the figure's controller: on layer "main"
// "pile_set", "pile_recoil", "swing_a", "swing_b", "swing_c"; on layer
// "weapon" "throw_hold" and "throw_throw".
void AddWeaponKindAnimations(datakit::CasSpec& spec);
// The "武器" events of those clips: each swing's "発射" and "キャンセル"
// (set 0), the throw's "発射".
std::vector<datakit::AnimationEventListSpec> WeaponKindEvents();
// The batch "weapons.bat": two players on the open grid, player 0 with the
// gatling and the throw, player 1 with the pile banker and the swing, ants
// ahead.
std::string WeaponsBatch();
std::vector<datakit::CpkFileSpec> WeaponKindEntries();

}  // namespace sampledata
