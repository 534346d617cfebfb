#pragma once
// The two-legged walker's sample data under "object/": "Rarari.tpo" (class
// "Rarari"; a box biped some 36 units tall with two three-node leg chains,
// arms that carry the weapon mounts, a head that opens, and its clips on the
// layers "main" and "head"), the weapons "Rarari301_Cannon.tpo" (a long
// barrel) and "Rarari301_Gatling.tpo" (a cluster of barrels), and the batch
// "bat/rarari.bat" (the sample map, the Vuduvi and two walkers 60 units ahead
// under their AI). Our own shapes; pure functions; any thread.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/datakit/cpk/CpkWriter.h"

namespace sampledata {

constexpr float kRarariDurability = 3000.0f;
constexpr float kRarariCannonRange = 400.0f;
constexpr float kRarariGatlingRange = 250.0f;

std::string RarariBatch();
std::vector<uint8_t> RarariParameters();
std::vector<datakit::CpkFileSpec> RarariEntries();

}  // namespace sampledata
