#pragma once
// The sample air support. Air strikes: a twin-engined bombing plane (a
// grey fuselage with a glazed nose, straight wings with an engine under
// each, a tail fin and tail planes, a dark bomb bay and red roundels), the
// scripted air strike that sends it over a point with a stick of eight
// bombs, the scripted artillery strike of twelve shells, and the cave wall
// of six stone blocks on a ragdoll of six pieces; a smoke candle that calls
// two planes side by side ("Weapon/Weapon_SmokeCandle03.tpo"); the batches
// "airstrike.bat", "bomber.bat" and "cavewall.bat".
// Transports, under "object/": the transport ship
// "Transporter.tpo" (class "Transporter": a twin-engined olive transport of
// boxes with a glazed cockpit, a tail boom with its fin and tail rotor and
// a big four-bladed main rotor "rotor" on top; a cargo hook "container"
// under its belly), the delivery container "TransporterContainer.tpo"
// (class "Transporter_Container": a ribbed steel box with a double door at
// the back and yellow corner marks, its box in the bundle entry "剛体") that
// delivers the sample tank, the three-ship formation
// "TransporterFormation.tpo" (class "Transporter_Formation": the same ship
// left, right and behind), the ship's controller (layer "main": "fly", the
// tail rotor turning; layer "roter": "roll", the main rotor turning) and
// ragdoll (one body "body"), the transport-call candle
// "Weapon/Weapon_SmokeCandle02.tpo" and the batch "bat/transport.bat".
// Our own shapes; pure functions; any thread.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/datakit/cpk/CpkWriter.h"

namespace sampledata {

inline constexpr const char16_t* kBombingPlaneFile = u"app:/object/BombingPlane.tpo";
inline constexpr const char16_t* kDemoAirStrikeFile = u"app:/object/DemoAirStrike.tpo";
inline constexpr const char16_t* kDemoIndirectFireFile = u"app:/object/DemoIndirectFire.tpo";
inline constexpr const char16_t* kCaveWallFile = u"app:/object/CaveWall.tpo";
// The stick: 8 bombs, 2 steps between releases, the plane at 4 units a
// step and 60 above the point; base damage 2000.
inline constexpr int32_t kStrikeBombs = 8;
inline constexpr int32_t kStrikeInterval = 2;
inline constexpr float kStrikeSpeed = 4.0f;
inline constexpr float kStrikeHeight = 60.0f;
inline constexpr int32_t kCaveWallPieces = 6;
// The smoke candle that calls two bombing planes.
inline constexpr const char16_t* kBomberCandleFile = u"app:/Weapon/Weapon_SmokeCandle03.tpo";

std::vector<uint8_t> BombingPlaneModelArchive();
std::vector<uint8_t> BombingPlaneParameters();
// A strike whose plane comes from `planeFile`.
std::vector<uint8_t> DemoAirStrikeParameters(const char16_t* planeFile = kBombingPlaneFile);
std::vector<uint8_t> DemoIndirectFireParameters();
std::vector<uint8_t> CaveWallParameters();
std::vector<uint8_t> BomberCandleParameters();
std::string AirStrikeBatch();
std::string BomberBatch();
std::string CaveWallBatch();

std::vector<datakit::CpkFileSpec> AirStrikeEntries();

inline constexpr const char16_t* kTransporterFile = u"app:/object/Transporter.tpo";
inline constexpr const char16_t* kTransporterContainerFile = u"app:/object/TransporterContainer.tpo";
inline constexpr const char16_t* kTransporterFormationFile = u"app:/object/TransporterFormation.tpo";
inline constexpr const char16_t* kTransportCandleFile = u"app:/Weapon/Weapon_SmokeCandle02.tpo";
// What the sample container delivers.
inline constexpr const char16_t* kTransportCargoFile = u"app:/object/Tank301.tpo";
// The container's box: centre offset from its origin (the middle of its
// bottom face) and half extents. The ship's hook hangs this far under its
// origin, so the box's top meets the belly.
inline constexpr float kContainerHalf[3] = {3.5f, 2.5f, 5.0f};
inline constexpr float kContainerHookY = -8.0f;
// The formation's ships, over the cargo that hangs at the formation's
// origin: right and left ahead, and behind, high enough for the fortress
// robot's anchors (62 over its feet) to hang under their hooks on wires.
inline constexpr float kFormationOffsets[3][3] = {{22.0f, 85.0f, 16.0f}, {-22.0f, 85.0f, 16.0f}, {0.0f, 88.0f, -26.0f}};

std::vector<uint8_t> TransporterParameters();
std::vector<uint8_t> TransporterContainerParameters();
// A formation of the sample ship at the offsets (none: a formation of no ships).
std::vector<uint8_t> TransporterFormationParameters(const std::vector<std::array<float, 3>>& offsets);
std::string TransportBatch();

std::vector<datakit::CpkFileSpec> AirSupportEntries();

}  // namespace sampledata
