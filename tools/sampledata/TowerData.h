#pragma once
// The sample map's stone tower ("Tower.mosb"), a structure of parts around a
// core: four corner pillars, a central stair column and the east and west
// walls stand with the core (kind 0); the north and south walls (kind 2,
// flags 1) break out on their own, each with a crash sound key of the map's
// "Sound" parameters; a roof (kind 3) in the second part list; a footing
// (an effect piece, kind 1) that stays with a heap of rubble when the tower
// comes down. Every part falls as chunks: its debris model's nodes paired
// with the bodies of its debris collision. Also the batch "bat/tower.bat".
// Pure functions; any thread. World units; the tower's own space has y up
// and its origin on the ground at the tower's middle.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/datakit/map/MapbWriter.h"
#include "tools/datakit/mdb/MdbWriter.h"
#include "tools/datakit/physics/MapCollisionWriter.h"

namespace sampledata {

// Where the tower stands (south of the missions' lanes, west of the
// pines), its key, durability and class kind (a building: every hit wears
// it down).
constexpr float kSampleTowerAt[3] = {10.0f, 0.0f, -80.0f};
constexpr uint32_t kSampleTowerKey[4] = {0x50, 0x4D41, 0x5001, 0x1};
constexpr float kSampleTowerDurability = 40.0f;
constexpr int32_t kSampleTowerKind = 2;
// The walls' and pillars' half size and height of their middle; the
// distance of the walls and pillars from the middle; the footing's height.
constexpr float kSampleTowerWallHalf[3] = {2.0f, 4.0f, 0.25f};
constexpr float kSampleTowerPillarHalf = 0.6f;
constexpr float kSampleTowerMiddle = 4.6f;
constexpr float kSampleTowerSide = 2.6f;
constexpr float kSampleTowerFooting = 0.6f;
// The parts in list order: the core's seven kind-0 parts, the north and
// south walls, then the second list's roof and footing. The preload's parts
// array: the core, the north wall, the south wall, the roof.
constexpr uint32_t kSampleTowerCoreParts = 7;
constexpr uint32_t kSampleTowerPieces = 11;
constexpr uint32_t kSampleTowerBreakableParts = 3;
// Chunks each part falls as.
constexpr uint32_t kSampleTowerWallChunks = 4;
constexpr uint32_t kSampleTowerPillarChunks = 3;
constexpr uint32_t kSampleTowerRoofChunks = 5;
// The crash sound of the tower and the "Sound" key of the walls' sounds,
// two alternatives.
constexpr const char16_t* kSampleTowerCrashSound = u"tower_collapse";
constexpr const char16_t* kSampleTowerWallSoundKey = u"tower_wall_se";
constexpr const char16_t* kSampleTowerWallSounds[2] = {u"tower_wall_break", u"tower_wall_crack"};

datakit::MapbClassSpec TowerClass();
// The tower's object record for placement entry `record`.
datakit::MapoObjectSpec TowerObject(uint32_t record);
// The tower's models (parts, debris, rubble) for the map's archive.
void AddTowerModels(std::vector<datakit::ModelArchiveEntry>& entries);
// The parts' collision and the debris bodies for the map's collision file.
void AddTowerCollision(std::vector<datakit::MapCollisionModelSpec>& models);
// The text of "bat/tower.bat".
std::string TowerBatch();

}  // namespace sampledata
