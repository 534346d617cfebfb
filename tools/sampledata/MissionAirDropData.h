#pragma once
// The sample mission "AirDrop" in "app:/Mission/AirDrop": a formation of
// three transport ships flies the fortress robot in on wires. The standard
// team relations; the Vuduvi at "P1"; the formation made high at "A1" flies
// to "B1" ahead of him, hovers, lets the robot down there as a friend its AI
// drives, climbs and leaves; giant ants wait further ahead at "E1". Clear
// once the ants are dead. "app:/bat/formation.bat" starts it.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/datakit/cpk/CpkWriter.h"

namespace sampledata {

// The formation's class file (the three ships and their wires) and the
// cargo they carry.
inline constexpr const char* kAirDropFormationFile = "app:/object/TransporterFormation.tpo";
inline constexpr const char* kAirDropCargoFile = "app:/object/Fortress.tpo";
// Where the formation is made (well above the ground, beyond the drop
// point) and where it sets the robot down, facing the player, in the open
// ground away from the houses; where the ants wait.
constexpr float kAirDropStart[3] = {-120.0f, 90.0f, 140.0f};
constexpr float kAirDropTarget[3] = {-30.0f, 0.0f, 50.0f};
// The cargo's value, passed as it is by the second form of the native.
constexpr float kAirDropCargoLevel = 1.0f;
constexpr float kAirDropAnts[3] = {-10.0f, 0.0f, 110.0f};
constexpr int32_t kAirDropAntCount = 4;

std::string MissionAirDropSource();
std::vector<datakit::CpkFileSpec> MissionAirDropEntries();

}  // namespace sampledata
