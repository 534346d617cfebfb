#pragma once
// The two-legged walker's sample data under "object/": "Rarari.tpo" (class
// "Rarari"; a box biped some 36 units tall with two three-node leg chains,
// arms that carry the weapon mounts, a head that opens, and its clips on the
// layers "main" and "head"), the weapons "Rarari301_Cannon.tpo" (a long
// barrel) and "Rarari301_Gatling.tpo" (a cluster of barrels); the
// second-generation walker "Rarari401.tpo" (the same biped in a darker hull
// with a red visor) carrying "Rarari401_Launcher.tpo" (a box of rocket
// tubes) and "Rarari401_Shield.tpo" (a broad plate whose body refuses hits);
// the other kinds' files "Rarari301_Launcher.tpo", "Rarari401_Cannon.tpo"
// and "Rarari401_Gatling.tpo"; and the batch "bat/rarari.bat" (the sample
// map, the Vuduvi and one walker of each generation 60 units ahead under
// their AI). Our own shapes; pure functions; any thread.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/datakit/cpk/CpkWriter.h"

namespace sampledata {

constexpr float kRarariDurability = 3000.0f;
constexpr float kRarariCannonRange = 400.0f;
constexpr float kRarariGatlingRange = 250.0f;
constexpr float kRarariLauncherRange = 350.0f;
constexpr float kRarariShieldRange = 0.0f;  // never chosen to fire

std::string RarariBatch();
std::vector<uint8_t> RarariParameters();
std::vector<uint8_t> Rarari401Parameters();
std::vector<datakit::CpkFileSpec> RarariEntries();

}  // namespace sampledata
