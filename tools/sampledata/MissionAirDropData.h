#pragma once
// The sample mission "AirDrop" in "app:/Mission/AirDrop": transport ships
// bring vehicles in. The standard team relations; the Vuduvi at "P1"; a
// formation of three ships made high at "A1" flies the fortress robot on
// wires to "B1" ahead of him, hovers, lets it down as a friend its AI
// drives, climbs and leaves; a single rotor ship made at "A2" carries a
// container to "B2", drops it there and leaves, and the container opens on
// a tank to board. Giant ants wait further ahead at "E1". Clear once the
// ants are dead. "app:/bat/formation.bat" starts it.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/datakit/cpk/CpkWriter.h"

namespace sampledata {

// The formation's class file (the three ships and their wires) and the
// cargo they carry, passed as it is with its value by the second form of
// the native (the one that makes the cargo a friend).
inline constexpr const char* kAirDropFormationFile = "app:/object/TransporterFormation.tpo";
inline constexpr const char* kAirDropCargoFile = "app:/object/Fortress.tpo";
constexpr float kAirDropCargoLevel = 1.0f;
// The single ship, its container and the vehicle in it, by the first form:
// the value scaled by the difficulty and taken a tenth of.
inline constexpr const char* kAirDropShipFile = "app:/object/Transporter.tpo";
inline constexpr const char* kAirDropContainerFile = "app:/object/TransporterContainer.tpo";
inline constexpr const char* kAirDropShipCargoFile = "app:/object/Tank301.tpo";
constexpr float kAirDropShipValue = 10.0f;
// Where the ships are made (well above the ground, beyond their drop
// points) and where they set their loads down, facing the player, in the
// open ground away from the houses; where the ants wait.
constexpr float kAirDropStart[3] = {-120.0f, 90.0f, 140.0f};
constexpr float kAirDropTarget[3] = {-30.0f, 0.0f, 50.0f};
constexpr float kAirDropShipStart[3] = {110.0f, 80.0f, 150.0f};
constexpr float kAirDropShipTarget[3] = {20.0f, 0.0f, 95.0f};
constexpr float kAirDropAnts[3] = {-15.0f, 0.0f, 135.0f};
constexpr int32_t kAirDropAntCount = 4;

std::string MissionAirDropSource();
std::vector<datakit::CpkFileSpec> MissionAirDropEntries();

}  // namespace sampledata
