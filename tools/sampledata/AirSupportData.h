#pragma once
// The sample air support. Air strikes: a twin-engined bombing plane (a
// grey fuselage with a glazed nose, straight wings with an engine under
// each, a tail fin and tail planes, a dark bomb bay and red roundels), the
// scripted air strike that sends it over a point with a stick of eight
// bombs, the scripted artillery strike of twelve shells, and the cave wall
// of six stone blocks on a ragdoll of six pieces; a smoke candle that calls
// two planes side by side; the batches "airstrike.bat", "bomber.bat" and
// "cavewall.bat". Pure functions; any thread.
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
inline constexpr const char16_t* kBomberCandleFile = u"app:/Weapon/Weapon_SmokeCandle02.tpo";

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

}  // namespace sampledata
