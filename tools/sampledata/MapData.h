#pragma once
// The map's sample data: the map-wide parameter file "Map/MAP_PARAMS.TPO"
// with its "Havok", "Effect" and "Sound" nodes; the sample map
// "Map/Sample.mac" (a MARC container with the placements, the ground piece,
// a flag-waving and the windmill's hierarchy animation, the windmill's and
// a blank material animation, and locator data) and its archive "Map/Sample.rab" (a house of boxes:
// walls and a roof, its far model, a low wall, a glass pane drawn
// translucent, a rock, a windmill with sails on their own node, a concrete
// texture, the ground's colour and normal texture arrays "Ground.cols.dds"
// and "Ground.norm.dds", and the sky's gradient, sun disc and halo
// "sky.dds", "sun.dds" and "halo.dds"); the placed models' shader template
// "Shader/DX11/map_lit.tpo" (instanced); its collision container
// "Map/Sample.mad" (one "collision.hkt": the house's walls and marked roof,
// the low wall, the pane, the rock, the windmill's tower, the fence and a
// ground slab, keyed "house.hkt" and so on); the stone tower of
// TowerData.h; the batches "bat/map.bat", "bat/map_ants.bat",
// "bat/map_cables.bat", "bat/map_windmill.bat" and "bat/tower.bat". Pure
// functions; any thread.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/datakit/cpk/CpkWriter.h"

namespace sampledata {

// Half the width of the sample map's playable box (x and z).
constexpr float kSampleMoveHalfExtent = 150.0f;
// The ground piece: samples along each side, half its width (it is centred
// on the origin), its two material numbers and the hill (centre x and z,
// height, drop per unit of distance).
constexpr uint32_t kGroundSamples = 129;
constexpr float kGroundHalfWidth = 160.0f;
constexpr int32_t kGroundGrass = 1;
constexpr int32_t kGroundRock = 2;
constexpr float kGroundHillCentre[2] = {100.0f, -100.0f};
constexpr float kGroundHillHeight = 15.0f;
constexpr float kGroundHillSlope = 0.25f;
// The ground's blocks: cells along each side of a block (4 x 4 blocks), and
// the two layers' colours (grass below half the hill's height, rock above)
// as the texture arrays hold them, 0-255.
constexpr int32_t kGroundBlockCells = 32;
constexpr uint8_t kGroundGrassColor[3] = {70, 140, 50};
constexpr uint8_t kGroundRockColor[3] = {64, 60, 56};

// The placed objects: eleven placement entries (two houses, two low walls,
// a glass pane, the ground piece, a rock, a windmill, a wooden fence, two
// wooden poles with wires between them; the stone tower follows the trees
// below); the
// houses' kind (a building) and the distance beyond which they draw
// "House_lod.mdb"; the rock's kind; the models' view distance; the
// windmill's hub (height and distance in front of the tower) and the length
// of a sail arm; the fence's kind (it gives way to every blow), durability,
// place (its middle; it runs along x) and half length; the unique keys of
// the first house and of the fence.
constexpr uint32_t kSamplePlacements = 21;
constexpr uint32_t kSamplePlacedModels = 10;
constexpr int32_t kSampleHouseKind = 2;
constexpr float kSampleHouseLodDistance = 80.0f;
constexpr int32_t kSampleRockKind = 3;
constexpr float kSampleViewDistance = 500.0f;
constexpr float kWindmillHubHeight = 12.0f;
constexpr float kWindmillHubOut = 1.8f;
constexpr float kWindmillSail = 5.0f;
// The sky of both weathers: the sun's position offset (added to the light's
// position, the sum gives the direction to the sun: ahead of the Vuduvi's
// start, above the hill), the sky gradient's top and horizon colours and the
// sun disc's size in pixels.
constexpr float kSampleSunOffset[3] = {250.0f, -82.0f, -70.0f};
constexpr uint8_t kSampleSkyTop[3] = {60, 110, 205};
constexpr uint8_t kSampleSkyHorizon[3] = {175, 205, 235};
constexpr float kSampleSunSize = 90.0f;
constexpr int32_t kSampleFenceKind = 2;
constexpr float kSampleFenceDurability = 30.0f;
constexpr float kSampleFenceAt[3] = {-25.0f, 1.0f, -60.0f};
constexpr float kSampleFenceHalfLength = 25.0f;
constexpr uint32_t kSampleHouseKey[4] = {0x10, 0x4D41, 0x5001, 0x1};
constexpr uint32_t kSampleFenceKey[4] = {0x20, 0x4D41, 0x5001, 0x9};
// The two wooden poles south-west of the Vuduvi's start (their feet; they
// break like the fence), their height, the height of the cross-arm that
// carries the wires, and their keys; the cable kind's two wires hang from
// the arms' ends (sideways offsets) with this half width.
constexpr float kSamplePoleAt[2][3] = {{58.0f, 0.0f, -61.0f}, {46.0f, 0.0f, -63.0f}};
constexpr float kSamplePoleHeight = 6.0f;
constexpr float kSamplePoleArmHeight = 5.7f;
constexpr float kSampleWireOffset = 0.9f;
constexpr float kSampleWireWidth = 0.1f;
constexpr uint32_t kSamplePoleKey[2][4] = {{0x40, 0x4D41, 0x5001, 0xA}, {0x40, 0x4D41, 0x5001, 0xB}};
// The second house: its key and place (ahead of map.bat's Vuduvi). The
// houses break when shot (they give way to every blow, kind 2, with this
// durability): ten wall and roof pieces of "HouseCrash.mdb" fall, the low
// walls of "HouseStump.mdb" and the heap of "HouseRubble.mdb" stay.
constexpr uint32_t kSampleSecondHouseKey[4] = {0x10, 0x4D41, 0x5001, 0x6};
constexpr float kSampleSecondHouseAt[3] = {66.0f, 3.0f, -58.0f};
constexpr float kSampleHouseDurability = 40.0f;
constexpr uint32_t kSampleHousePieces = 10;
// The windmill: where it stands (its foot), its key, its kind (it gives
// way to every blow, like the houses) and durability. Shot down, the
// "WindmillCrash.mdb" pieces fall (the tower's upper two parts, the upright
// sail and the two halves of the cross sail), and the tower's foot of
// "WindmillStump.mdb" and the rubble of "WindmillRubble.mdb" stay. Its
// sails turn once in four seconds ("windmill.canm") and brighten twice a
// turn as they catch the light ("windmill.mta", on the material "Sails").
constexpr float kSampleWindmillAt[3] = {70.0f, 0.0f, 55.0f};
constexpr uint32_t kSampleWindmillKey[4] = {0x8, 0x0, 0x0, 0x0};
constexpr int32_t kSampleWindmillKind = 2;
constexpr float kSampleWindmillDurability = 30.0f;
constexpr uint32_t kSampleWindmillPieces = 5;
constexpr float kSampleWindmillStumpHeight = 3.0f;
constexpr float kSampleHouseQuakeScale = 20.0f;
// The first house (kSampleHouseKey) is sturdier: a building of kind 1 that
// only blasts wear down, whose pieces far from the blast are held back and
// fall in a second wave.
constexpr int32_t kSampleSturdyHouseKind = 1;
constexpr float kSampleHouseAt[3] = {45.0f, 3.0f, 40.0f};
// Trees and props on the flat ground around the Vuduvi's start of
// "map.bat", placed after the eleven objects above (the two poles last): five pines ("pine.trb":
// two trunk models, a stump with collision, a fall sound), two bushes
// ("bush.mlb", gone when hit) and a stone ("rock.mlb", ignores hits). The
// pines' trunk height and diameter; their stump is kSampleStumpHeight high.
constexpr uint32_t kSampleFirstTree = 11;
constexpr uint32_t kSamplePineCount = 5;
constexpr float kSamplePines[kSamplePineCount][2] = {{35.0f, -62.0f}, {42.0f, -72.0f}, {30.0f, -45.0f},
                                                     {60.0f, -28.0f}, {72.0f, -36.0f}};
constexpr float kSampleBushes[2][2] = {{45.0f, -64.0f}, {58.0f, -40.0f}};
constexpr float kSampleStoneAt[2] = {40.0f, -55.0f};
constexpr float kSamplePineHeight = 8.0f;
constexpr float kSamplePineDiameter = 0.5f;
// The pines' leaves: all of them up to the near distance, thinning to the
// far one, a billboard beyond up to the maximum (the stump's distance).
constexpr float kSamplePineNearDistance = 60.0f;
constexpr float kSamplePineFarDistance = 180.0f;
constexpr float kSamplePineMaxDistance = 300.0f;
constexpr uint32_t kSamplePineLeaves = 40;
constexpr uint32_t kSampleLeafCells = 4;
constexpr float kSampleStumpHeight = 0.6f;
// A swaying birch ("birch.trb", a skinned trunk of three pieces) among the
// pines, placed after the stone (class record 11); its seed, which is also
// the last word of its key {0x30, 0x4D41, 0x5001, seed}.
constexpr float kSampleBirchAt[2] = {26.0f, -54.0f};
constexpr uint32_t kSampleBirchSeed = 41;
constexpr float kSampleBirchJoint = 3.0f;
constexpr float kSampleBirchDiameter = 0.35f;
// The ground piece's growth map plants pines on the hill's slopes, on a
// ring kSampleGrownPineRing from its centre (one every 45 degrees but on the
// ways up from the west and from the Vuduvi's start), and bushes on a ring
// kSampleGrownBushRing (every 90 degrees from 22.5).
constexpr uint32_t kSampleGrownPines = 6;
constexpr uint32_t kSampleGrownBushes = 4;
constexpr float kSampleGrownPineRing = 38.0f;
constexpr float kSampleGrownBushRing = 30.0f;
// After them the birch (placement 19), then the stone tower (TowerData.h),
// a structure.
constexpr uint32_t kSampleTowerPlacement = 20;
// Grass: a square meadow region ("meadow.grb") at the hill's north-west foot
// (x, z from its first corner to the opposite one; its points lie high
// above the ground, onto which the grass blocks drop the tufts), and the
// tufts the ground's growth map grows on the hill in the ring between
// kSampleGrassRingInner and kSampleGrassRingOuter from its centre.
constexpr float kSampleMeadowFrom[2] = {62.0f, -66.0f};
constexpr float kSampleMeadowTo[2] = {78.0f, -82.0f};
constexpr float kSampleMeadowHeight = 20.0f;
constexpr float kSampleMeadowSpacing = 0.8f;
constexpr float kSampleGrassRingInner = 16.0f;
constexpr float kSampleGrassRingOuter = 26.0f;

// The bytes of "MAP_PARAMS.TPO".
std::vector<uint8_t> MapParamsFile();

// The text of "bat/map.bat": reload the map parameters, load the sample map
// in clear weather, then the Vuduvi under pad 0 at the foot of its hill.
std::string MapBatch();
// The text of "bat/map_ants.bat": the sample map in clear weather, the
// Vuduvi south of the fence facing it and a giant ant north of it, which
// comes for him through the fence.
std::string MapAntsBatch();
// The text of "bat/map_windmill.bat": the sample map with the Vuduvi south
// of the windmill, facing its turning sails.
std::string MapWindmillBatch();
// The text of "bat/map_cables.bat": the sample map with the Vuduvi facing
// the two poles and the wires between them.
std::string MapCablesBatch();

// The bytes of "Sample.mac" and "Sample.rab".
std::vector<uint8_t> SampleMapFile();
std::vector<uint8_t> SampleMapArchive();
std::vector<uint8_t> SampleCollisionFile();

std::vector<datakit::CpkFileSpec> MapEntries();

}  // namespace sampledata
