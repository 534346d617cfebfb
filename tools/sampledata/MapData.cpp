#include "tools/sampledata/MapData.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "tools/datakit/animation/AnimationWriter.h"
#include "tools/datakit/dds/DdsWriter.h"
#include "tools/datakit/mab/MabWriter.h"
#include "tools/datakit/map/CrashPieceWriter.h"
#include "tools/datakit/map/MapbWriter.h"
#include "tools/datakit/map/MarcWriter.h"
#include "tools/datakit/map/RuleDocWriter.h"
#include "tools/datakit/map/ShfbWriter.h"
#include "tools/datakit/mdb/MdbWriter.h"
#include "tools/datakit/physics/MapCollisionWriter.h"
#include "tools/datakit/rmpa/RmpaWriter.h"
#include "tools/datakit/tpo/TpoWriter.h"
#include "tools/sampledata/ArchiveEntry.h"
#include "tools/sampledata/TowerData.h"

namespace sampledata {

namespace {

using datakit::TpoNode;

// A node of the parameter file: a parameter blob of its own.
TpoNode MapParamsNode(std::initializer_list<std::pair<const char16_t*, TpoNode>> values) {
    datakit::TpoWriter writer;
    for (const auto& [key, value] : values) writer.Add(key, value);
    return TpoNode::Data(writer.Write(datakit::Endian::Little));
}

// One element of the houses' debris effect: a document of particle
// settings around the "土砂_01.dds" squares of the effect archive.
TpoNode HouseDust(float minScale, float maxScale, float limitSpeed) {
    auto numbers = [](std::initializer_list<float> values) {
        std::vector<TpoNode> nodes;
        for (float v : values) nodes.push_back(TpoNode::Float(v));
        return TpoNode::Array(nodes);
    };
    datakit::TpoWriter writer;
    writer.Add(u"air_resistance", TpoNode::Float(0.97f));
    // By class kind: the houses are kind 2.
    writer.Add(u"type_setting", TpoNode::Array({numbers({1.0f}), numbers({1.0f}), numbers({1.0f})}));
    writer.Add(u"min_scale", TpoNode::Float(minScale));
    writer.Add(u"max_scale", TpoNode::Float(maxScale));
    writer.Add(u"size_inc", TpoNode::Float(0.01f));
    writer.Add(u"texture_name", TpoNode::String(u"土砂_01.dds"));
    writer.Add(u"base_color", numbers({0.55f, 0.45f, 0.35f, 0.9f}));
    writer.Add(u"second_color", numbers({0.65f, 0.55f, 0.45f, 0.8f}));
    writer.Add(u"fade_out_color", numbers({0.6f, 0.55f, 0.5f, 0.0f}));
    writer.Add(u"limit_speed", TpoNode::Float(limitSpeed));
    return TpoNode::Data(writer.Write(datakit::Endian::Little));
}

}  // namespace

std::vector<uint8_t> MapParamsFile() {
    datakit::TpoWriter writer;
    // "map_house": the houses' collapse: the velocities of a rifle's hit
    // divided by 5 (the pieces tumble off rather than fly), no second wave,
    // no merging, debris friction 0.6, inertia base 0.5.
    writer.Add(u"Havok", MapParamsNode({{u"map_object_friction", TpoNode::Float(0.8f)},
                                        {u"map_object_restitution", TpoNode::Float(0.1f)},
                                        {u"map_house", TpoNode::Array({TpoNode::Float(5.0f), TpoNode::Float(0.0f),
                                                                       TpoNode::Float(0.0f), TpoNode::Int(0),
                                                                       TpoNode::Int(0), TpoNode::Float(0.6f),
                                                                       TpoNode::Float(0.5f)})},
                                        // "map_house_held": the sturdy house's; second-wave
                                        // factor 3 holds back the pieces 9 and more units from
                                        // the blast.
                                        {u"map_house_held",
                                         TpoNode::Array({TpoNode::Float(5.0f), TpoNode::Float(3.0f), TpoNode::Float(0.0f),
                                                         TpoNode::Int(0), TpoNode::Int(0), TpoNode::Float(0.6f),
                                                         TpoNode::Float(0.5f)})}}));
    // "house_dust": a house's debris effect, [burst, impact]: brown earth
    // squares from every piece as it breaks loose, and dust where a piece
    // strikes faster than 2 units a second.
    writer.Add(u"Effect", MapParamsNode({{u"map_debris_life", TpoNode::Float(4.0f)},
                                         {u"house_dust", TpoNode::Array({HouseDust(0.3f, 0.6f, 0.0f),
                                                                         HouseDust(0.25f, 0.5f, 2.0f)})}}));
    // The tower's walls sound one of two breaks.
    writer.Add(u"Sound", MapParamsNode({{u"map_collapse_se", TpoNode::String(u"map_collapse")},
                                        {kSampleTowerWallSoundKey,
                                         TpoNode::Array({TpoNode::String(kSampleTowerWallSounds[0]),
                                                         TpoNode::String(kSampleTowerWallSounds[1])})}}));
    return writer.Write(datakit::Endian::Little);
}

// A weather variant of the sample's lighting and fog.
std::vector<uint8_t> EnvironmentTable(const char16_t* name, float light, float fogBegin, float fogEnd, float fog) {
    datakit::TpoWriter writer;
    writer.Add(u"Name", TpoNode::String(name));
    writer.Add(u"LightX", TpoNode::Float(-100.0f));
    writer.Add(u"LightY", TpoNode::Float(150.0f));
    writer.Add(u"LightZ", TpoNode::Float(-80.0f));
    for (const char16_t* key : {u"LightColorR", u"LightColorG", u"LightColorB"}) writer.Add(key, TpoNode::Float(light));
    writer.Add(u"FogBegin", TpoNode::Float(fogBegin));
    writer.Add(u"FogEnd", TpoNode::Float(fogEnd));
    for (const char16_t* key : {u"FogColorR", u"FogColorG", u"FogColorB"}) writer.Add(key, TpoNode::Float(fog));
    writer.Add(u"FarClipZ", TpoNode::Float(1500.0f));
    // The sky pass: a gradient, the sun disc and its halo ahead of the
    // Vuduvi's start.
    writer.Add(u"SkyTexture", TpoNode::String(u"sky.dds"));
    writer.Add(u"SunTexture", TpoNode::String(u"sun.dds"));
    writer.Add(u"HaloTexture", TpoNode::String(u"halo.dds"));
    const char16_t* const sunKeys[3] = {u"SunPositionX", u"SunPositionY", u"SunPositionZ"};
    for (int k = 0; k < 3; ++k) writer.Add(sunKeys[k], TpoNode::Float(kSampleSunOffset[k]));
    writer.Add(u"SunTextureSize", TpoNode::Float(kSampleSunSize));
    writer.Add(u"HaloTextureSize", TpoNode::Float(kSampleSunSize * 3.0f));
    for (const char16_t* key : {u"SunTextureColorR", u"SunTextureColorG", u"SunTextureColorB", u"SunTextureColorA"})
        writer.Add(key, TpoNode::Float(1.0f));
    for (const char16_t* key : {u"HaloTextureColorR", u"HaloTextureColorG", u"HaloTextureColorB"})
        writer.Add(key, TpoNode::Float(light));
    writer.Add(u"HaloTextureColorA", TpoNode::Float(0.25f));
    for (const char16_t* key : {u"SkyTextureColorR", u"SkyTextureColorG", u"SkyTextureColorB"})
        writer.Add(key, TpoNode::Float(0.4f + 0.6f * light));
    // Rain hides the sun.
    writer.Add(u"SunMaskAlpha", TpoNode::Float(light > 0.6f ? 1.0f : 0.0f));
    return writer.Write(datakit::Endian::Little);
}

// The sky's vertical gradient: the top colour above, the horizon colour
// from the middle down.
std::vector<uint8_t> SkyTexture() {
    datakit::DdsSpec dds;
    dds.width = 4;
    dds.height = 32;
    for (uint32_t y = 0; y < dds.height; ++y) {
        const float t = std::min(1.0f, static_cast<float>(y) / (0.5f * static_cast<float>(dds.height)));
        for (uint32_t x = 0; x < dds.width; ++x) {
            for (int c = 0; c < 3; ++c)
                dds.pixels.push_back(static_cast<uint8_t>(kSampleSkyTop[c] + t * (kSampleSkyHorizon[c] - kSampleSkyTop[c])));
            dds.pixels.push_back(255);
        }
    }
    return datakit::WriteDds(dds);
}

// A round white disc whose alpha falls from 1 at the centre: `hard` keeps
// it near 1 up to the rim (the sun), else it fades all the way (the halo).
std::vector<uint8_t> DiscTexture(bool hard) {
    datakit::DdsSpec dds;
    dds.width = dds.height = 32;
    for (uint32_t y = 0; y < dds.height; ++y)
        for (uint32_t x = 0; x < dds.width; ++x) {
            const float dx = (static_cast<float>(x) + 0.5f) / 16.0f - 1.0f;
            const float dy = (static_cast<float>(y) + 0.5f) / 16.0f - 1.0f;
            const float r = std::sqrt(dx * dx + dy * dy);
            float a = hard ? (r < 0.8f ? 1.0f : std::max(0.0f, (1.0f - r) * 5.0f)) : std::max(0.0f, 1.0f - r);
            if (!hard) a *= a;
            for (int c = 0; c < 3; ++c) dds.pixels.push_back(255);
            dds.pixels.push_back(static_cast<uint8_t>(a * 255.0f));
        }
    return datakit::WriteDds(dds);
}

// A placed model's class: collision on, its view distance, its document.
datakit::MapbClassSpec ModelClass(const char16_t* name, int32_t kind, const datakit::TpoWriter& params) {
    datakit::MapbClassSpec record;
    record.name = name;
    record.kind = kind;
    record.collision = 1;
    record.radius = kSampleViewDistance;
    record.params = params.Write(datakit::Endian::Little);
    return record;
}

// The sample's placements: two houses (a building kind whose far model is
// "House_lod.mdb"), a low wall, a glass pane, a rock, a windmill with its
// default action, and the ground piece.
std::vector<uint8_t> SamplePlacement() {
    datakit::TpoWriter model;
    model.Add(u"CULL_DISTANCE", TpoNode::Float(500.0f));
    datakit::MapbSpec spec;
    datakit::TpoWriter houseParams;
    houseParams.Add(u"CULL_DISTANCE", TpoNode::Float(500.0f));
    houseParams.Add(u"Type", TpoNode::String(u"house"));
    houseParams.Add(u"CrashSoundType", TpoNode::String(u"house_collapse"));
    houseParams.Add(u"CrashEffectType", TpoNode::String(u"house_dust"));
    // Its pieces are small against the house: their strikes shake the ground
    // the more.
    houseParams.Add(u"QuakeScale", TpoNode::Float(kSampleHouseQuakeScale));
    datakit::MapbClassSpec house = ModelClass(u"House.mdx", kSampleHouseKind, houseParams);
    house.durability = kSampleHouseDurability;
    house.lods = {{u"House_lod.mdb", kSampleHouseLodDistance * kSampleHouseLodDistance}};
    spec.classes.push_back(house);
    spec.classes.push_back(ModelClass(u"LowWall.mdx", 0, model));
    spec.classes.push_back(ModelClass(u"GlassPane.mdx", 0, model));
    datakit::MapbClassSpec ground;
    ground.name = u"Ground.shfb";
    spec.classes.push_back(ground);
    spec.classes.push_back(ModelClass(u"Rock.mdx", kSampleRockKind, model));
    datakit::TpoWriter windmill;
    windmill.Add(u"HAS_ANIMATION", TpoNode::Int(1));
    windmill.Add(u"DefaultAction", TpoNode::Int(0));
    windmill.Add(u"Action_00_Filename_00", TpoNode::String(u"windmill.canm"));
    windmill.Add(u"Action_00_Filename_01", TpoNode::String(u"windmill.mta"));
    windmill.Add(u"CasterShadow_Enable", TpoNode::Int(1));
    // It comes down like the houses, with their rumble and dust (a
    // collapse sounds only with its debris effect).
    windmill.Add(u"Type", TpoNode::String(u"house"));
    windmill.Add(u"CrashSoundType", TpoNode::String(u"house_collapse"));
    windmill.Add(u"CrashEffectType", TpoNode::String(u"house_dust"));
    datakit::MapbClassSpec mill = ModelClass(u"Windmill.mdx", kSampleWindmillKind, windmill);
    mill.durability = kSampleWindmillDurability;
    spec.classes.push_back(mill);
    datakit::MapbClassSpec fence = ModelClass(u"Fence.mdx", kSampleFenceKind, model);
    fence.durability = kSampleFenceDurability;
    spec.classes.push_back(fence);
    datakit::MapbClassSpec pole = ModelClass(u"Pole.mdx", kSampleFenceKind, model);
    pole.durability = kSampleFenceDurability;
    spec.classes.push_back(pole);
    auto place = [&](int32_t record, float x, float y, float z, float yaw, const uint32_t (&key)[4]) {
        datakit::MapbEntrySpec entry;
        entry.classIndex = record;
        entry.position[0] = x;
        entry.position[1] = y;
        entry.position[2] = z;
        entry.angles[1] = yaw;
        std::copy(key, key + 4, entry.key);
        spec.entries.push_back(entry);
    };
    // East of the missions' lanes (their players start at the origin and
    // their enemies come from the north). The boxes are centred on their
    // models' origins: each stands half its height up.
    place(0, kSampleHouseAt[0], kSampleHouseAt[1], kSampleHouseAt[2], 0.0f, kSampleHouseKey);
    place(1, 45.0f, 0.6f, 30.0f, 0.0f, {2});
    place(1, 57.0f, 0.6f, 40.0f, 90.0f, {3});
    place(2, 39.0f, 1.0f, 34.0f, 0.0f, {4});
    // The ground piece's first sample lies at its corner.
    place(3, -kGroundHalfWidth, 0.0f, -kGroundHalfWidth, 0.0f, {5});
    // A second house ahead of the Vuduvi's start, beside its way up the
    // hill.
    place(0, kSampleSecondHouseAt[0], kSampleSecondHouseAt[1], kSampleSecondHouseAt[2], 45.0f, kSampleSecondHouseKey);
    place(4, 34.0f, 1.0f, 48.0f, 20.0f, {7});
    place(5, kSampleWindmillAt[0], kSampleWindmillAt[1], kSampleWindmillAt[2], 0.0f, kSampleWindmillKey);
    // South-west of the missions' lanes, across the way the ant of
    // "map_ants.bat" comes.
    place(6, kSampleFenceAt[0], kSampleFenceAt[1], kSampleFenceAt[2], 0.0f, kSampleFenceKey);
    // The poles, each standing half its height up, and one cable from the
    // first pole's arm to the second's.
    for (int i = 0; i < 2; ++i)
        place(7, kSamplePoleAt[i][0], kSamplePoleAt[i][1] + 0.5f * kSamplePoleHeight, kSamplePoleAt[i][2], 0.0f,
              kSamplePoleKey[i]);
    spec.cable = true;
    for (const auto& at : kSamplePoleAt)
        spec.cablePoints.push_back({{at[0], at[1] + kSamplePoleArmHeight, at[2]}, 0});
    spec.cablePairs = {{0, 1}};
    spec.cableKindNames = {u"wire.erb"};
    // The meadow: two triangles of one square, no edge flagged.
    spec.grass = true;
    spec.grassPoints = {{kSampleMeadowFrom[0], kSampleMeadowHeight, kSampleMeadowFrom[1]},
                        {kSampleMeadowTo[0], kSampleMeadowHeight, kSampleMeadowFrom[1]},
                        {kSampleMeadowTo[0], kSampleMeadowHeight, kSampleMeadowTo[1]},
                        {kSampleMeadowFrom[0], kSampleMeadowHeight, kSampleMeadowTo[1]}};
    spec.grassKinds = {{u"meadow", {{0, 1, 2, 0}, {0, 2, 3, 0}}}};
    // Trees and props: their rule documents lie in the map file; each entry's
    // seed picks its trunk, yaw and jitter.
    for (const char16_t* rules : {u"pine.trb", u"bush.mlb", u"rock.mlb", u"birch.trb"}) {
        datakit::MapbClassSpec record;
        record.name = rules;
        record.radius = kSampleViewDistance;
        spec.classes.push_back(record);
    }
    // The sturdy house (a building of kind 1 that only blasts wear down):
    // the first house's class since the classes above came, its pieces held
    // back for a second wave.
    datakit::TpoWriter heldParams;
    heldParams.Add(u"CULL_DISTANCE", TpoNode::Float(500.0f));
    heldParams.Add(u"Type", TpoNode::String(u"house_held"));
    heldParams.Add(u"CrashSoundType", TpoNode::String(u"house_collapse"));
    heldParams.Add(u"CrashEffectType", TpoNode::String(u"house_dust"));
    heldParams.Add(u"QuakeScale", TpoNode::Float(kSampleHouseQuakeScale));
    heldParams.Add(u"CrashHolderType", TpoNode::Int(1));
    datakit::MapbClassSpec held = ModelClass(u"House.mdx", kSampleSturdyHouseKind, heldParams);
    held.durability = kSampleHouseDurability;
    held.lods = house.lods;
    spec.classes.push_back(held);
    for (datakit::MapbEntrySpec& entry : spec.entries)
        if (std::equal(entry.key, entry.key + 4, kSampleHouseKey))
            entry.classIndex = static_cast<int32_t>(spec.classes.size() - 1);
    auto grow = [&](int32_t record, const float (&at)[2], uint32_t seed) {
        place(record, at[0], 0.0f, at[1], 0.0f, {0x30, 0x4D41, 0x5001, seed});
        spec.entries.back().seed = seed;
    };
    for (uint32_t i = 0; i < kSamplePineCount; ++i) grow(8, kSamplePines[i], 11 + i);
    grow(9, kSampleBushes[0], 21);
    grow(9, kSampleBushes[1], 22);
    grow(10, kSampleStoneAt, 31);
    grow(11, kSampleBirchAt, kSampleBirchSeed);
    // The stone tower, a structure of parts around a core.
    spec.classes.push_back(TowerClass());
    place(static_cast<int32_t>(spec.classes.size() - 1), kSampleTowerAt[0], kSampleTowerAt[1], kSampleTowerAt[2], 0.0f,
          kSampleTowerKey);
    spec.environments = {EnvironmentTable(u"clear", 0.9f, 100.0f, 900.0f, 0.7f),
                         EnvironmentTable(u"rain", 0.5f, 20.0f, 180.0f, 0.4f)};
    datakit::TpoWriter shared;
    // 0: the scene draws shadow maps.
    shared.Add(u"SceneType", TpoNode::Int(0));
    spec.sharedEnvironment = shared.Write(datakit::Endian::Little);
    return datakit::WriteMapb(spec);
}

// The grown tufts' colours: 16 drawn between a dark and a light green.
std::vector<uint8_t> GrownTuftColours() {
    datakit::TpoWriter writer;
    writer.Add(u"color_min", TpoNode::Array({TpoNode::Int(55), TpoNode::Int(115), TpoNode::Int(35)}));
    writer.Add(u"color_max", TpoNode::Array({TpoNode::Int(105), TpoNode::Int(170), TpoNode::Int(60)}));
    writer.Add(u"uv", TpoNode::Array({TpoNode::Float(0.0f), TpoNode::Float(0.0f), TpoNode::Float(1.0f),
                                      TpoNode::Float(1.0f)}));
    return writer.Write(datakit::Endian::Little);
}

// The grass rule keys and the texture layer each draws from.
std::vector<uint8_t> GrassMergeDocument() {
    datakit::TpoWriter writer;
    writer.Add(u"meadow", TpoNode::Int(0));
    writer.Add(u"tuft", TpoNode::Int(0));
    return writer.Write(datakit::Endian::Little);
}

// The meadow's grass kind: tufts 1.2 to 2 high and 0.8 to 1.2 wide, mostly
// fresh green with some yellowed ones, one every kSampleMeadowSpacing.
std::vector<uint8_t> MeadowKind() {
    datakit::GrassKindSpec kind;
    kind.rules = {{u"meadow", {0.0f, 0.0f, 1.0f, 1.0f}, 1.0f}};
    kind.settings = {1.2f, 0.8f, 0.8f, 0.4f};
    kind.colours = {{3.0f, {{70, 140, 45}, {90, 160, 55}}}, {1.0f, {{150, 150, 70}}}};
    kind.spacing = kSampleMeadowSpacing;
    return datakit::GrassKindRules(kind).Write();
}

// The grass texture: pale blades on a clear ground, each narrowing from the
// bottom row to a point at the top (row 0).
std::vector<uint8_t> GrassTexture() {
    datakit::DdsSpec dds;
    dds.width = dds.height = 16;
    constexpr float kBlades[4] = {2.5f, 6.5f, 10.0f, 13.5f};
    for (uint32_t y = 0; y < dds.height; ++y)
        for (uint32_t x = 0; x < dds.width; ++x) {
            const float half = 0.2f + 1.3f * static_cast<float>(y) / static_cast<float>(dds.height - 1);
            bool blade = false;
            for (float centre : kBlades) blade = blade || std::fabs(static_cast<float>(x) + 0.5f - centre) <= half;
            for (uint8_t c : {uint8_t{225}, uint8_t{240}, uint8_t{215}}) dds.pixels.push_back(c);
            dds.pixels.push_back(blade ? 255 : 0);
        }
    return datakit::WriteDds(dds);
}

// The ground's texture names: the two colour textures and the flat normal.
constexpr const char16_t* kGroundGrassName = u"ground_grass";
constexpr const char16_t* kGroundRockName = u"ground_rock";
constexpr const char16_t* kGroundNormalName = u"ground_flat_n";
constexpr uint32_t kGroundTextureSide = 64;

// The ground: one piece of 129 x 129 samples, flat where the missions play
// and the houses stand, with a grassy hill in the south-east whose slope a
// soldier can walk up; its top is rock. 4 x 4 blocks of 32 x 32 cells, each
// with both layers; a block's words give the shader its first sample column
// and row and its cells across and down.
std::vector<uint8_t> GroundPiece() {
    datakit::ShfbSpec piece;
    piece.width = piece.depth = kGroundSamples;
    piece.cellX = piece.cellZ = 2.0f * kGroundHalfWidth / static_cast<float>(kGroundSamples - 1);
    piece.materials = {datakit::ShfbMaterialDocument(kGroundGrass), datakit::ShfbMaterialDocument(kGroundRock)};
    piece.names = {kGroundGrassName, kGroundRockName, kGroundNormalName};
    // Each texture repeats every 8 units of ground.
    datakit::ShfbTextureSpec grass;
    grass.nameIndex = 0;
    grass.scale[0] = grass.scale[1] = grass.scale[2] = 0.125f;
    datakit::ShfbTextureSpec rock = grass;
    rock.nameIndex = 1;
    datakit::ShfbTextureSpec flat = grass;
    flat.nameIndex = 2;
    piece.layers = {{{grass}, {flat}}, {{rock}, {flat}}};
    for (uint32_t z = 0; z < piece.depth; ++z) {
        for (uint32_t x = 0; x < piece.width; ++x) {
            const float wx = -kGroundHalfWidth + static_cast<float>(x) * piece.cellX - kGroundHillCentre[0];
            const float wz = -kGroundHalfWidth + static_cast<float>(z) * piece.cellZ - kGroundHillCentre[1];
            const float height = std::max(0.0f, kGroundHillHeight - kGroundHillSlope * std::sqrt(wx * wx + wz * wz));
            piece.heights.push_back(height);
            piece.materialIndices.push_back(height > 0.5f * kGroundHillHeight ? 1 : 0);
        }
    }
    // What grows on the hill: pines and bushes, one growth cell per
    // height-field cell, variant 0 (no jitter).
    datakit::ShfbGrowSpec grow;
    grow.entries = {datakit::ShfbTreeEntry(0.0f), datakit::ShfbTreeEntry(0.0f),
                    datakit::ShfbGrassEntry({0.9f, 1.4f, 0.9f}, {0.0f, 0.0f, 0.0f})};
    grow.names = {u"pine.trb", u"bush.mlb", u"tuft.grass"};
    grow.documents = {{}, {}, GrownTuftColours()};
    grow.jitter = true;
    const uint32_t cells = kGroundSamples - 1;
    grow.grid.assign(size_t{cells} * cells * 2, 0);
    for (size_t c = 0; c < grow.grid.size(); c += 2) grow.grid[c] = 255;
    auto plant = [&](uint8_t entry, float ring, float degrees) {
        const float a = degrees * 0.017453292f;
        const float x = kGroundHillCentre[0] + ring * std::cos(a) + kGroundHalfWidth;
        const float z = kGroundHillCentre[1] + ring * std::sin(a) + kGroundHalfWidth;
        const auto j = static_cast<uint32_t>(x / piece.cellX), i = static_cast<uint32_t>(z / piece.cellZ);
        grow.grid[2 * (size_t{i} * cells + j)] = entry;
    };
    // 135 degrees points from the centre to the Vuduvi's start, 180 to the
    // way up the missions' soldiers take.
    for (int k = 0; k < 8; ++k)
        if (k != 3 && k != 4) plant(0, kSampleGrownPineRing, 45.0f * static_cast<float>(k));
    for (int k = 0; k < 4; ++k) plant(1, kSampleGrownBushRing, 22.5f + 90.0f * static_cast<float>(k));
    // Tufts on every cell of the grass ring, each with a variant of its own
    // (jitter within the cell).
    for (uint32_t i = 0; i < cells; ++i)
        for (uint32_t j = 0; j < cells; ++j) {
            const float x = (static_cast<float>(j) + 0.5f) * piece.cellX - kGroundHalfWidth - kGroundHillCentre[0];
            const float z = (static_cast<float>(i) + 0.5f) * piece.cellZ - kGroundHalfWidth - kGroundHillCentre[1];
            const float ring = std::sqrt(x * x + z * z);
            uint8_t* cell = &grow.grid[2 * (size_t{i} * cells + j)];
            if (ring < kSampleGrassRingInner || ring > kSampleGrassRingOuter || cell[0] != 255) continue;
            cell[0] = 2;
            cell[1] = static_cast<uint8_t>((i * 7 + j * 13) & 0xFF);
        }
    piece.grow = grow;
    datakit::ShfbTileBlocks(piece, kGroundBlockCells, kGroundBlockCells, {0, 1});
    for (int32_t bz = 0; bz < piece.blockCountZ; ++bz)
        for (int32_t bx = 0; bx < piece.blockCountX; ++bx)
            piece.blocks[size_t(bz * piece.blockCountX + bx)].words = {
                uint32_t(bx * kGroundBlockCells), uint32_t(bz * kGroundBlockCells), uint32_t(kGroundBlockCells),
                uint32_t(kGroundBlockCells)};
    return datakit::WriteShfb(piece);
}

// A texture array of 64 x 64 RGBA slices, one per colour, each speckled a
// little darker so that the near ground shows a fine grain, with its mip
// chain (the grain would alias into noise on the far ground).
std::vector<uint8_t> GroundTextureArray(const std::vector<std::array<uint8_t, 3>>& colors) {
    datakit::DdsSpec dds;
    dds.width = dds.height = kGroundTextureSide;
    dds.dx10 = true;
    dds.arraySize = static_cast<uint32_t>(colors.size());
    for (const auto& color : colors)
        for (uint32_t i = 0; i < kGroundTextureSide * kGroundTextureSide; ++i) {
            // One texel of each 2 x 2 block, picked by a hash of the block:
            // a grain without lines (a rule linear in x and y lines the
            // specks up into stripes across the ground), whose next level is
            // already even (the far ground shows no blotches).
            const uint32_t x = i % kGroundTextureSide, y = i / kGroundTextureSide;
            uint32_t h = (x / 2) * 2654435761u ^ (y / 2) * 40503u;
            h ^= h >> 13;
            h *= 0x5bd1e995u;
            h ^= h >> 15;
            const bool speck = ((x & 1u) | (y & 1u) << 1) == (h & 3u);
            for (uint8_t c : color) dds.pixels.push_back(static_cast<uint8_t>(speck ? c * 9 / 10 : c));
            dds.pixels.push_back(255);
        }
    datakit::AddMipChain(dds);
    return datakit::WriteDds(dds);
}

// The map's mission data: the playable box, a "move_limit" rectangle 300
// units across around the origin, and the route "patrol", a loop of four
// points 20 units apart north-east of the origin (the console's
// set_object_path walks an object along it).
std::vector<uint8_t> SampleMissionMap() {
    datakit::RmpaAreaShapeSpec box;
    box.centre = {0.0f, 0.0f, 0.0f, 1.0f};
    box.halfExtents = {kSampleMoveHalfExtent, 200.0f, kSampleMoveHalfExtent, 0.0f};
    datakit::RmpaAreaSpec rectangle;
    rectangle.name = u"limit";
    rectangle.shapeType = u"Rectangle";
    rectangle.shapes.push_back(box);
    datakit::RmpaAreaSetSpec limit;
    limit.name = u"move_limit";
    limit.areas.push_back(rectangle);
    datakit::RmpaGroupSpec<datakit::RmpaAreaSetSpec> group;
    group.name = u"Map";
    group.items.push_back(limit);
    datakit::RmpaRouteSpec patrol;
    patrol.name = u"patrol";
    const float corners[4][2] = {{20.0f, -20.0f}, {40.0f, -20.0f}, {40.0f, 0.0f}, {20.0f, 0.0f}};
    for (int32_t i = 0; i < 4; ++i) {
        datakit::RmpaRoutePointSpec point;
        point.name = u"patrol_" + std::u16string(1, static_cast<char16_t>(u'0' + i));
        point.position = {corners[i][0], 0.0f, corners[i][1], 1.0f};
        point.links = {(i + 1) % 4, (i + 3) % 4};
        patrol.points.push_back(point);
    }
    datakit::RmpaGroupSpec<datakit::RmpaRouteSpec> routes;
    routes.name = u"Map";
    routes.items.push_back(patrol);
    datakit::RmpaSpec spec;
    spec.routeGroups.push_back(routes);
    spec.areaGroups.push_back(group);
    return datakit::WriteRmpa(spec, datakit::Endian::Little);
}

// A looping one-clip animation of one node: the node stands at `at` and
// turns through the rotation keys, `interval` frames apart.
std::vector<uint8_t> LoopingNodeAnimation(const char16_t* clip, const char16_t* node, const std::array<float, 3>& at,
                                          const std::vector<std::array<float, 3>>& keys, float interval) {
    datakit::CanmSpec spec;
    spec.tracks = {datakit::ConstantTrack(at[0], at[1], at[2]), datakit::KeyedTrack(keys)};
    datakit::CanmClipSpec loop;
    loop.name = clip;
    loop.flags = 1;
    loop.keyInterval = interval;
    loop.keyCount = static_cast<uint32_t>(keys.size());
    loop.length = interval * static_cast<float>(keys.size() - 1);
    loop.nodes = {datakit::CanmNode(node, 0, 1)};
    spec.clips = {loop};
    return datakit::WriteCanm(spec);
}

// The cable kind: the texture "wire", the wire's half width, two wires
// from the ends of the poles' cross-arms, the standard probe.
std::vector<uint8_t> WireKind() {
    datakit::TpoWriter writer;
    writer.Add(u"strings", TpoNode::Array({TpoNode::String(u"wire")}));
    writer.Add(u"rules", TpoNode::Array({TpoNode::Int(0), TpoNode::Float(kSampleWireWidth),
                                         TpoNode::Array({TpoNode::Array({TpoNode::Float(-kSampleWireOffset)}),
                                                         TpoNode::Array({TpoNode::Float(kSampleWireOffset)})}),
                                         TpoNode::Int(0)}));
    return writer.Write(datakit::Endian::Little);
}

// The pines' needle tufts: a 2 x 2 atlas of 16-texel cells, each a dark
// green tuft of a different shape cut out of a clear background.
std::vector<uint8_t> PineLeafTexture() {
    datakit::DdsSpec dds;
    dds.width = dds.height = 32;
    for (uint32_t y = 0; y < dds.height; ++y) {
        for (uint32_t x = 0; x < dds.width; ++x) {
            const uint32_t cell = (y / 16) * 2 + x / 16;
            const float u = (static_cast<float>(x % 16) + 0.5f) / 8.0f - 1.0f;
            const float v = (static_cast<float>(y % 16) + 0.5f) / 8.0f - 1.0f;
            // Round, wide, tall and star-shaped tufts.
            const float rx = cell == 1 ? 1.0f : cell == 2 ? 0.55f : 0.8f;
            const float ry = cell == 1 ? 0.55f : cell == 2 ? 1.0f : 0.8f;
            float d = (u * u) / (rx * rx) + (v * v) / (ry * ry);
            if (cell == 3) d = std::min(std::fabs(u) * 3.0f + std::fabs(v) * 0.9f, std::fabs(v) * 3.0f + std::fabs(u) * 0.9f);
            const bool inside = d < 1.0f;
            const uint8_t shade = static_cast<uint8_t>(((x * 5 + y * 3) % 7) * 6);
            dds.pixels.insert(dds.pixels.end(), {static_cast<uint8_t>(60 + shade), static_cast<uint8_t>(150 + shade),
                                                 static_cast<uint8_t>(50 + shade / 2),
                                                 static_cast<uint8_t>(inside ? 255 : 0)});
        }
    }
    return datakit::WriteDds(dds);
}

// A far pine: a green cone on a brown stem, as one picture on clear.
std::vector<uint8_t> PineBillboardTexture() {
    datakit::DdsSpec dds;
    dds.width = 32;
    dds.height = 64;
    for (uint32_t y = 0; y < dds.height; ++y) {
        for (uint32_t x = 0; x < dds.width; ++x) {
            const float u = std::fabs((static_cast<float>(x) + 0.5f) / 16.0f - 1.0f);
            const float up = 1.0f - (static_cast<float>(y) + 0.5f) / 64.0f;  // 0 at the foot
            const bool stem = up < 0.2f && u < 0.08f;
            const bool crown = up >= 0.15f && u < (1.0f - up) * 1.15f;
            const uint8_t a = (stem || crown) ? 255 : 0;
            if (stem && !crown) dds.pixels.insert(dds.pixels.end(), {107, 71, 41, a});
            else dds.pixels.insert(dds.pixels.end(), {31, 97, 41, a});
        }
    }
    return datakit::WriteDds(dds);
}

// A dark wire texture.
std::vector<uint8_t> WireTexture() {
    datakit::DdsSpec dds;
    dds.width = dds.height = 4;
    for (uint32_t i = 0; i < dds.width * dds.height; ++i)
        for (uint8_t c : {uint8_t{30}, uint8_t{28}, uint8_t{26}, uint8_t{255}}) dds.pixels.push_back(c);
    return datakit::WriteDds(dds);
}

// A wooden pole: a post centred on the origin and a cross-arm across z at
// the arm's height.
datakit::MdbSpec PoleModel() {
    const float wood[4] = {0.42f, 0.3f, 0.18f, 1.0f};
    const float half = 0.5f * kSamplePoleHeight;
    datakit::MdbSpec spec = datakit::BoxModelSpec(0.15f, half, 0.15f, wood);
    const float arm[3] = {0.08f, 0.08f, kSampleWireOffset + 0.2f};
    const float at[3] = {0.0f, kSamplePoleArmHeight - half, 0.0f};
    spec.meshes.push_back(datakit::BoxMeshSpec(0, arm, at, 0));
    return spec;
}

// A placed object's collapse: one effect piece, the part that stays
// standing ("<name>stump", drawn and solid), whose falling debris are the
// nodes of "<name>crash.mdb" with the bodies of "<name>crash.hkt"; the
// rubble ("<name>rubble") is the remainder's main model. The houses stand
// on their low walls with a heap inside them, the windmill on its tower's
// foot.
datakit::MapoObjectSpec StumpAndRubbleCollapse(uint32_t record, const std::u16string& name) {
    datakit::MapoObjectSpec object;
    object.record = record;
    object.radius = kSampleViewDistance;
    object.model = name + u"rubble.mdb";
    object.collision = name + u"rubble.hkt";
    datakit::MapoPieceSpec stump;
    stump.kind = 1;
    stump.collision = name + u"stump.hkt";
    stump.model = name + u"stump.mdb";
    stump.debrisModel = name + u"crash.mdb";
    stump.debrisCollision = name + u"crash.hkt";
    stump.distance = kSampleViewDistance * kSampleViewDistance;
    object.pieces.push_back(stump);
    return object;
}

// The pines: two trunk models (a slim and a broad crown), the stump that
// stays when one falls, the fall sound, a green tint or none. Their needle
// tufts come from a four-cell atlas, generated on the GPU around the crown:
// all of them near, fewer and larger farther off, and a billboard beyond
// the far distance. The leaf block: tuft sizes 1.6 to 2.0, shape point 1,
// kSamplePineLeaves tufts, spread 6 to 7 across and 8 up, centred 4.5 up,
// so that they stand out of the crown's tiers.
std::vector<uint8_t> PineRules() {
    datakit::TreeRuleSpec pine;
    pine.trunks = {{1.0f, {u"pine_a"}}, {1.0f, {u"pine_b"}}};
    pine.height = kSamplePineHeight;
    pine.diameter = kSamplePineDiameter;
    pine.stumps = {{1.0f, {u"pine_stump"}}};
    pine.stumpDistance = kSamplePineMaxDistance;
    pine.nearDistance = kSamplePineNearDistance;
    pine.farDistance = kSamplePineFarDistance;
    pine.fallSound = u"tree_fall";
    pine.leaves = {{1.0f, {u"pine_leaves"}}};
    pine.leafA = {static_cast<float>(kSampleLeafCells), 0.0f};
    pine.billboards = {{u"pine_far", 0}};
    pine.swayFirst = {1.6f, 0.4f};
    pine.swayWord1 = 1;
    pine.swayWord2 = static_cast<int32_t>(kSamplePineLeaves);
    pine.swayS2 = {8.0f, 0.0f};
    pine.swayS3 = {4.5f, 0.0f};
    pine.crown = {6.0f, 1.0f};
    pine.tints = {{2.0f, {255.0f, 255.0f, 255.0f}}, {1.0f, {200.0f, 235.0f, 200.0f}}};
    return datakit::TreeRules(pine).Write();
}

// The birch: a trunk of three pieces on a chain of nodes whose upper two
// ("Sway1", "Sway2") lean with the wind, 60 and 100 hundredths of the sway,
// each turned a little at random about x (up to 8 and 12 degrees).
std::vector<uint8_t> BirchRules() {
    datakit::TreeRuleSpec birch;
    birch.trunks = {{1.0f, {u"birch"}}};
    birch.height = 3.0f * kSampleBirchJoint;
    birch.diameter = kSampleBirchDiameter;
    birch.stumpDistance = kSamplePineMaxDistance;
    birch.namedLists[0] = {{u"Sway", {0, 8, 12}}};
    birch.namedLists[1] = {{u"Sway", {0, 60, 100}}};
    return datakit::TreeRules(birch).Write();
}

// A prop of one model, turned a little at random about its upright axis.
std::vector<uint8_t> PropRuleFile(const char16_t* model, bool hittable) {
    datakit::PropRuleSpec prop;
    prop.models = {{1.0f, {model}}};
    prop.rotationJitter = {0.0f, 0.05f, 0.0f};
    prop.positionJitter = {0.3f, 0.0f, 0.3f};
    prop.drawDistance = kSampleViewDistance;
    prop.hittable = hittable ? 1 : 0;
    return datakit::PropRules(prop).Write();
}

// The windmill's placement entry.
constexpr uint32_t kWindmillEntry = 7;
constexpr std::array<float, 4> kWindmillWhite = {0.9f, 0.9f, 0.85f, 1.0f};
constexpr std::array<float, 4> kWindmillWood = {0.45f, 0.3f, 0.2f, 1.0f};

// What falls of the windmill: the tower above its foot in two parts, the
// upright sail and the cross sail's two halves beside it, as they stand at
// the sails' rest pose. Each starts a hair apart from the others and from
// the foot, so that no two bodies start inside each other.
std::vector<datakit::CrashPieceSpec> WindmillPieces() {
    const float tower = 0.25f * (kWindmillHubHeight - kSampleWindmillStumpHeight) - 0.01f;
    const float lower = kSampleWindmillStumpHeight + 0.02f + tower;
    const float arm = 0.5f * (kWindmillSail - 0.42f);
    const float hubZ = -kWindmillHubOut;
    return {{u"Tower_Middle", {0.0f, lower, 0.0f}, {1.5f, tower, 1.5f}, 0},
            {u"Tower_Top", {0.0f, lower + 2.0f * tower + 0.02f, 0.0f}, {1.5f, tower, 1.5f}, 0},
            {u"Sail_Upright", {0.0f, kWindmillHubHeight, hubZ}, {0.4f, kWindmillSail, 0.1f}, 1},
            {u"Sail_Left", {-(0.42f + arm), kWindmillHubHeight, hubZ}, {arm, 0.4f, 0.1f}, 1},
            {u"Sail_Right", {0.42f + arm, kWindmillHubHeight, hubZ}, {arm, 0.4f, 0.1f}, 1}};
}

// The tower's foot that stays standing, and the rubble around it.
constexpr float kWindmillStump[1][6] = {{0.0f, 0.5f * kSampleWindmillStumpHeight, 0.0f, 1.5f,
                                         0.5f * kSampleWindmillStumpHeight, 1.5f}};
constexpr float kWindmillRubble[3][6] = {{2.6f, 0.3f, 0.4f, 1.0f, 0.3f, 1.3f},
                                         {-2.4f, 0.25f, 1.2f, 0.8f, 0.25f, 0.9f},
                                         {0.6f, 0.35f, 2.6f, 1.2f, 0.35f, 0.9f}};

// The sails' material brightens twice a turn (240 frames, looping), as if
// they caught the sun: the colour's red, green and blue rise to a paler
// wood and fall back.
std::vector<uint8_t> WindmillSailsLight() {
    datakit::MtabSpec spec;
    spec.loop = true;
    spec.length = 240.0f;
    datakit::MtabChannelSpec colour{"color", {}};
    for (int32_t c = 0; c < 3; ++c) {
        const float dark = kWindmillWood[c];
        const float light = std::min(1.0f, dark + 0.3f);
        colour.lists.push_back({1, c, {{0.0f, dark}, {60.0f, light}, {120.0f, dark}, {180.0f, light}, {240.0f, dark}}});
    }
    spec.tracks.push_back({u"Sails", {colour}});
    return datakit::WriteMtab(spec);
}

std::vector<uint8_t> SampleMapFile() {
    datakit::MabSpec locators;
    datakit::MarcSpec spec;
    spec.entries.push_back(datakit::MarcEntry(
        u"flag.canm", LoopingNodeAnimation(u"wave", u"flag", {0.0f, 4.0f, 0.0f}, {{0.0f, 0.0f, 0.0f}, {0.0f, 0.3f, 0.0f}},
                                           60.0f)));
    // The windmill's sails turn once about the hub's axis in four seconds.
    spec.entries.push_back(datakit::MarcEntry(
        u"windmill.canm",
        LoopingNodeAnimation(u"turn", u"sails", {0.0f, kWindmillHubHeight, -kWindmillHubOut},
                             {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 3.1415927f}, {0.0f, 0.0f, 6.2831855f}}, 120.0f)));
    spec.entries.push_back(datakit::MarcEntry(u"glass.mta", std::vector<uint8_t>(32, 0)));
    spec.entries.push_back(datakit::MarcEntry(u"house.mab", datakit::WriteMab(locators)));
    const std::vector<uint8_t> placement = SamplePlacement();
    spec.entries.push_back(datakit::MarcEntry(u"map.mapb", placement));
    datakit::MapoSpec objects;
    objects.records.resize(kSamplePlacements);
    // Both houses (entries 0 and 5) collapse the same way.
    for (uint32_t record : {0u, 5u}) objects.objects.push_back(StumpAndRubbleCollapse(record, u"house"));
    objects.objects.push_back(TowerObject(kSampleTowerPlacement));
    objects.objects.push_back(StumpAndRubbleCollapse(kWindmillEntry, u"windmill"));
    spec.entries.push_back(datakit::MarcEntry(u"map.mapo", datakit::WriteMapo(objects)));
    spec.entries.push_back(datakit::MarcEntry(u"map.rmpa", SampleMissionMap()));
    spec.entries.push_back(datakit::MarcEntry(u"wire.erb", WireKind()));
    spec.entries.push_back(datakit::MarcEntry(u"grass.merge.tpo", GrassMergeDocument()));
    spec.entries.push_back(datakit::MarcEntry(u"meadow.grb", MeadowKind()));
    spec.entries.push_back(datakit::MarcEntry(u"pine.trb", PineRules()));
    spec.entries.push_back(datakit::MarcEntry(u"birch.trb", BirchRules()));
    spec.entries.push_back(datakit::MarcEntry(u"bush.mlb", PropRuleFile(u"bush", true)));
    spec.entries.push_back(datakit::MarcEntry(u"rock.mlb", PropRuleFile(u"stone", false)));
    spec.entries.push_back(datakit::MarcEntry(u"Ground.shfb", GroundPiece()));
    spec.entries.push_back(
        datakit::MarcEntry(u"Ground.cols.tpo", datakit::ShfbSliceDocument({{kGroundGrassName, 0}, {kGroundRockName, 1}})));
    spec.entries.push_back(datakit::MarcEntry(u"Ground.norm.tpo", datakit::ShfbSliceDocument({{kGroundNormalName, 0}})));
    spec.entries.push_back(datakit::MarcEntry(u"windmill.mta", WindmillSailsLight()));
    return datakit::WriteMarc(spec);
}

// A model of boxes on its root node, standing on its origin: each block
// its half size, centre and colour; the node's box covers them all.
struct Block {
    float half[3];
    float centre[3];
    int32_t colour;
};

datakit::MdbSpec BlockModel(const std::vector<Block>& blocks, const std::vector<std::array<float, 4>>& colours) {
    datakit::MdbSpec spec;
    spec.names = {u"Root"};
    spec.nodes[0].name = 0;
    spec.nodes[0].boxFlag = 1;
    float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
    for (const Block& block : blocks) {
        spec.meshes.push_back(datakit::BoxMeshSpec(0, block.half, block.centre, block.colour));
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], block.centre[k] - block.half[k]);
            hi[k] = std::max(hi[k], block.centre[k] + block.half[k]);
        }
    }
    for (int k = 0; k < 3; ++k) {
        spec.nodes[0].halfExtents[k] = 0.5f * (hi[k] - lo[k]);
        spec.nodes[0].centre[k] = 0.5f * (hi[k] + lo[k]);
    }
    for (size_t i = 0; i < colours.size(); ++i) {
        spec.names.push_back(u"Colour" + std::u16string(1, static_cast<char16_t>(u'0' + i)));
        const float colour[4] = {colours[i][0], colours[i][1], colours[i][2], colours[i][3]};
        spec.materials.push_back(datakit::LitMaterialSpec(static_cast<int32_t>(i + 1), colour));
        spec.materials.back().id = static_cast<int32_t>(i);
        spec.materials.back().templateName = u"map_lit";
    }
    return spec;
}

constexpr std::array<float, 4> kBark = {0.42f, 0.28f, 0.16f, 1.0f};
constexpr std::array<float, 4> kNeedles = {0.12f, 0.38f, 0.16f, 1.0f};
constexpr std::array<float, 4> kLeaves = {0.25f, 0.5f, 0.18f, 1.0f};
constexpr std::array<float, 4> kCut = {0.8f, 0.68f, 0.48f, 1.0f};
constexpr std::array<float, 4> kStone = {0.5f, 0.49f, 0.46f, 1.0f};

// A pine: a brown trunk the rules' height and a crown of green tiers that
// narrow to the top; `broad` widens the tiers.
datakit::MdbSpec PineModel(bool broad) {
    const float r = 0.5f * kSamplePineDiameter;
    const float h = kSamplePineHeight;
    const float w = broad ? 1.3f : 1.0f;
    return BlockModel({{{r, 0.5f * h, r}, {0.0f, 0.5f * h, 0.0f}, 0},
                       {{2.0f * w, 0.9f, 2.0f * w}, {0.0f, 0.38f * h, 0.0f}, 1},
                       {{1.5f * w, 0.8f, 1.5f * w}, {0.0f, 0.56f * h, 0.0f}, 1},
                       {{1.0f * w, 0.7f, 1.0f * w}, {0.0f, 0.74f * h, 0.0f}, 1},
                       {{0.45f * w, 0.6f, 0.45f * w}, {0.0f, 0.9f * h, 0.0f}, 1}},
                      {kBark, kNeedles});
}

// The birch: a pale trunk in three pieces, one on each node of the chain
// "Root" -> "Sway1" -> "Sway2" (each kSampleBirchJoint above the one below),
// with light-green crowns on the upper two; the middle piece is skinned, so
// the map takes the model for a swaying tree.
datakit::MdbSpec BirchModel() {
    constexpr std::array<float, 4> kBirchBark = {0.86f, 0.84f, 0.78f, 1.0f};
    const float j = kSampleBirchJoint;
    const float r = 0.5f * kSampleBirchDiameter;
    datakit::MdbSpec spec;
    spec.names = {u"Root", u"Sway1", u"Sway2"};
    spec.nodes.resize(3);
    for (int i = 0; i < 3; ++i) spec.nodes[i].name = i;
    spec.nodes[1].parent = 0;
    spec.nodes[2].parent = 1;
    spec.nodes[1].local[13] = j;
    spec.nodes[2].local[13] = j;
    datakit::LinkMdbNodes(spec.nodes);
    spec.nodes[0].boxFlag = 1;
    spec.nodes[0].halfExtents[0] = spec.nodes[0].halfExtents[2] = 2.0f;
    spec.nodes[0].halfExtents[1] = 1.5f * j + 0.5f;
    spec.nodes[0].centre[1] = 1.5f * j;
    auto box = [&](int32_t node, float hx, float hy, float cy, int32_t material) {
        const float half[3] = {hx, hy, hx};
        const float centre[3] = {0.0f, cy, 0.0f};
        spec.meshes.push_back(datakit::BoxMeshSpec(node, half, centre, material));
    };
    box(0, r, 0.5f * j, 0.5f * j, 0);
    box(1, 0.8f * r, 0.5f * j, 0.5f * j, 0);
    spec.meshes.back().subMeshes[0].skinned = 1;
    box(2, 0.6f * r, 0.5f * j, 0.5f * j, 0);
    box(1, 1.3f, 0.8f, 0.85f * j, 1);
    box(2, 1.6f, 1.2f, 0.7f * j, 1);
    const std::array<float, 4> colours[2] = {kBirchBark, kLeaves};
    for (size_t i = 0; i < 2; ++i) {
        spec.names.push_back(u"Colour" + std::u16string(1, static_cast<char16_t>(u'0' + i)));
        const float colour[4] = {colours[i][0], colours[i][1], colours[i][2], colours[i][3]};
        spec.materials.push_back(datakit::LitMaterialSpec(static_cast<int32_t>(spec.names.size() - 1), colour));
        spec.materials.back().id = static_cast<int32_t>(i);
        spec.materials.back().templateName = u"map_lit";
    }
    return spec;
}

// The stump: a short piece of trunk with its pale cut on top.
datakit::MdbSpec StumpModel() {
    const float r = 0.5f * kSamplePineDiameter + 0.05f;
    const float half = 0.5f * kSampleStumpHeight;
    return BlockModel({{{r, half, r}, {0.0f, half, 0.0f}, 0}, {{r - 0.05f, 0.02f, r - 0.05f}, {0.0f, 2.0f * half, 0.0f}, 1}},
                      {kBark, kCut});
}

// The windmill: a white tower on the root node and two crossed sails on
// the node "sails" at the hub, in front of the tower's top.
datakit::MdbSpec WindmillModel() {
    const float white[4] = {kWindmillWhite[0], kWindmillWhite[1], kWindmillWhite[2], kWindmillWhite[3]};
    const float wood[4] = {kWindmillWood[0], kWindmillWood[1], kWindmillWood[2], kWindmillWood[3]};
    datakit::MdbSpec spec;
    spec.names = {u"Root", u"sails", u"Tower", u"Sails"};
    spec.nodes[0].name = 0;
    spec.nodes[0].child = 1;
    spec.nodes[0].boxFlag = 1;
    const float boxHalf[4] = {kWindmillSail, 0.5f * (kWindmillHubHeight + kWindmillSail), kWindmillHubOut + 0.5f, 0.0f};
    for (int k = 0; k < 3; ++k) spec.nodes[0].halfExtents[k] = boxHalf[k];
    spec.nodes[0].centre[1] = boxHalf[1];
    datakit::MdbNodeSpec hub;
    hub.parent = 0;
    hub.name = 1;
    hub.local[13] = kWindmillHubHeight;
    hub.local[14] = -kWindmillHubOut;
    spec.nodes.push_back(hub);
    const float towerHalf[3] = {1.5f, 0.5f * kWindmillHubHeight, 1.5f};
    const float towerCentre[3] = {0.0f, 0.5f * kWindmillHubHeight, 0.0f};
    spec.meshes.push_back(datakit::BoxMeshSpec(0, towerHalf, towerCentre, 0));
    const float centre[3] = {0.0f, 0.0f, 0.0f};
    const float upright[3] = {0.4f, kWindmillSail, 0.1f};
    const float across[3] = {kWindmillSail, 0.4f, 0.1f};
    spec.meshes.push_back(datakit::BoxMeshSpec(1, upright, centre, 1));
    spec.meshes.push_back(datakit::BoxMeshSpec(1, across, centre, 1));
    spec.materials.push_back(datakit::LitMaterialSpec(2, white));
    spec.materials.push_back(datakit::LitMaterialSpec(3, wood));
    spec.materials.back().id = 1;
    return spec;
}

// The fence: nine wooden posts and two rails between the end posts, on
// the root node, centred on the origin.
datakit::MdbSpec FenceModel() {
    const float wood[4] = {0.55f, 0.38f, 0.22f, 1.0f};
    const float halfHeight = kSampleFenceAt[1];
    datakit::MdbSpec spec = datakit::BoxModelSpec(0.12f, halfHeight, 0.12f, wood);
    const float post[3] = {0.12f, halfHeight, 0.12f};
    for (int i = 1; i <= 4; ++i) {
        for (float side : {-1.0f, 1.0f}) {
            const float at[3] = {side * 0.25f * static_cast<float>(i) * kSampleFenceHalfLength, 0.0f, 0.0f};
            spec.meshes.push_back(datakit::BoxMeshSpec(0, post, at, 0));
        }
    }
    const float rail[3] = {kSampleFenceHalfLength, 0.08f, 0.05f};
    for (float y : {0.55f * halfHeight, -0.4f * halfHeight}) {
        const float at[3] = {0.0f, y, 0.0f};
        spec.meshes.push_back(datakit::BoxMeshSpec(0, rail, at, 0));
    }
    return spec;
}

// The pieces of a house that fall when it breaks: two halves of each wall
// above the low walls that stay, and the roof in two halves, each piece on
// its own node (the node stands at the piece's centre; its box mesh and its
// body lie around the node's origin).
struct HousePiece {
    const char16_t* name;
    float centre[3];
    float half[3];
    bool roof;
};
// The walls are a little thicker than the standing house's and start a
// hair above the low walls, so that no two bodies start inside each other.
constexpr HousePiece kHousePieces[kSampleHousePieces] = {
    {u"NorthWest_Wall", {-2.0f, 0.52f, 4.75f}, {1.98f, 2.46f, 0.25f}, false},
    {u"NorthEast_Wall", {2.0f, 0.52f, 4.75f}, {1.98f, 2.46f, 0.25f}, false},
    {u"SouthWest_Wall", {-2.0f, 0.52f, -4.75f}, {1.98f, 2.46f, 0.25f}, false},
    {u"SouthEast_Wall", {2.0f, 0.52f, -4.75f}, {1.98f, 2.46f, 0.25f}, false},
    {u"EastFront_Wall", {3.75f, 0.52f, 2.24f}, {0.25f, 2.46f, 2.2f}, false},
    {u"EastBack_Wall", {3.75f, 0.52f, -2.24f}, {0.25f, 2.46f, 2.2f}, false},
    {u"WestFront_Wall", {-3.75f, 0.52f, 2.24f}, {0.25f, 2.46f, 2.2f}, false},
    {u"WestBack_Wall", {-3.75f, 0.52f, -2.24f}, {0.25f, 2.46f, 2.2f}, false},
    {u"Roof_North", {0.0f, 3.42f, 2.76f}, {4.5f, 0.4f, 2.74f}, true},
    {u"Roof_South", {0.0f, 3.42f, -2.76f}, {4.5f, 0.4f, 2.74f}, true},
};

datakit::MdbSpec HouseCrashModel(const float (&wall)[4], const float (&roof)[4]) {
    datakit::MdbSpec spec;
    spec.names = {u"Root"};
    spec.nodes[0].name = 0;
    spec.nodes[0].child = 1;
    for (uint32_t i = 0; i < kSampleHousePieces; ++i) {
        const HousePiece& piece = kHousePieces[i];
        spec.names.push_back(piece.name);
        datakit::MdbNodeSpec node;
        node.parent = 0;
        node.sibling = i + 1 < kSampleHousePieces ? static_cast<int32_t>(i + 2) : -1;
        node.name = static_cast<int32_t>(i + 1);
        node.boxFlag = 1;
        for (int k = 0; k < 3; ++k) {
            node.local[12 + k] = piece.centre[k];
            node.halfExtents[k] = piece.half[k];
        }
        spec.nodes.push_back(node);
        const float origin[3] = {0.0f, 0.0f, 0.0f};
        spec.meshes.push_back(datakit::BoxMeshSpec(static_cast<int32_t>(i + 1), piece.half, origin, piece.roof ? 1 : 0));
    }
    spec.names.push_back(u"Wall");
    spec.names.push_back(u"Roof");
    spec.materials.push_back(datakit::LitMaterialSpec(static_cast<int32_t>(spec.names.size() - 2), wall));
    spec.materials.push_back(datakit::LitMaterialSpec(static_cast<int32_t>(spec.names.size() - 1), roof));
    spec.materials.back().id = 1;
    return spec;
}

// The low walls that stay standing: a ring one unit high on the ground.
constexpr float kStumpWalls[4][6] = {{0.0f, -2.5f, 4.85f, 4.0f, 0.5f, 0.15f},
                                     {0.0f, -2.5f, -4.85f, 4.0f, 0.5f, 0.15f},
                                     {3.85f, -2.5f, 0.0f, 0.15f, 0.5f, 4.7f},
                                     {-3.85f, -2.5f, 0.0f, 0.15f, 0.5f, 4.7f}};
// The heap of rubble inside them.
constexpr float kRubbleBlocks[3][6] = {{0.0f, -2.75f, 0.0f, 3.2f, 0.25f, 4.2f},
                                       {1.0f, -2.2f, 1.2f, 1.6f, 0.35f, 1.4f},
                                       {-1.4f, -2.25f, -1.6f, 1.3f, 0.45f, 1.1f}};

template <size_t N>
datakit::MdbSpec BlocksModel(const float (&blocks)[N][6], const float (&colour)[4]) {
    datakit::MdbSpec spec = datakit::BoxModelSpec(4.0f, 3.0f, 5.0f, colour);
    spec.meshes.clear();
    for (const auto& b : blocks) {
        const float centre[3] = {b[0], b[1], b[2]};
        const float half[3] = {b[3], b[4], b[5]};
        spec.meshes.push_back(datakit::BoxMeshSpec(0, half, centre, 0));
    }
    return spec;
}

std::vector<uint8_t> SampleMapArchive() {
    const float wall[4] = {0.85f, 0.8f, 0.7f, 1.0f};
    const float roof[4] = {0.6f, 0.15f, 0.1f, 1.0f};
    const float stone[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    const float glass[4] = {0.6f, 0.8f, 0.95f, 0.4f};
    datakit::MdbSpec house = datakit::BoxModelSpec(4.0f, 3.0f, 5.0f, wall);
    // The roof: a flat slab over the walls in its own colour.
    const float roofHalf[3] = {4.5f, 0.4f, 5.5f};
    const float roofCentre[3] = {0.0f, 3.4f, 0.0f};
    // The walls take a per-house tint and seed.
    house.materials[0].params.push_back({{1.0f, 0.95f, 0.9f, 1.0f}, "change_color", 3});
    house.materials[0].params.push_back({{}, "interior_random_seed", 2});
    house.materials.push_back(datakit::LitMaterialSpec(0, roof));
    house.meshes.push_back(datakit::BoxMeshSpec(0, roofHalf, roofCentre, 1));
    datakit::MdbSpec pane = datakit::BoxModelSpec(1.0f, 1.0f, 0.05f, glass);
    for (auto& material : pane.materials) material.blendMode = 2;
    // The far house: walls and roof as one block in the roof's colour.
    const float farWall[4] = {0.75f, 0.6f, 0.5f, 1.0f};
    datakit::MdbSpec houseLod = datakit::BoxModelSpec(4.0f, 3.8f, 5.0f, farWall);
    // The rock: a wide grey block with a smaller one leaning on its top.
    const float stoneGrey[4] = {0.45f, 0.43f, 0.4f, 1.0f};
    datakit::MdbSpec boulder = datakit::BoxModelSpec(2.0f, 1.0f, 1.6f, stoneGrey);
    const float capHalf[3] = {1.2f, 0.6f, 1.0f};
    const float capCentre[3] = {0.3f, 1.4f, -0.2f};
    boulder.meshes.push_back(datakit::BoxMeshSpec(0, capHalf, capCentre, 0));
    datakit::MdbSpec lowWall = datakit::BoxModelSpec(6.0f, 0.6f, 0.3f, stone);
    datakit::MdbSpec houseCrash = HouseCrashModel(wall, roof);
    datakit::MdbSpec houseStump = BlocksModel(kStumpWalls, wall);
    const float rubble[4] = {0.55f, 0.45f, 0.4f, 1.0f};
    datakit::MdbSpec houseRubble = BlocksModel(kRubbleBlocks, rubble);
    datakit::MdbSpec windmillCrash = datakit::CrashPieceModelSpec(WindmillPieces(), {kWindmillWhite, kWindmillWood});
    const float towerWhite[4] = {kWindmillWhite[0], kWindmillWhite[1], kWindmillWhite[2], kWindmillWhite[3]};
    datakit::MdbSpec windmillStump = BlocksModel(kWindmillStump, towerWhite);
    datakit::MdbSpec windmillRubble = BlocksModel(kWindmillRubble, rubble);
    // The placed models draw instanced through the map's model renderer.
    datakit::MdbSpec pole = PoleModel();
    datakit::MdbSpec fence = FenceModel();
    for (datakit::MdbSpec* spec :
         {&house, &pane, &houseLod, &boulder, &lowWall, &pole, &fence, &houseCrash, &houseStump, &houseRubble,
          &windmillCrash, &windmillStump, &windmillRubble})
        for (datakit::MdbMaterialSpec& material : spec->materials) material.templateName = u"map_lit";
    std::vector<datakit::ModelArchiveEntry> entries = {
        {u"House.mdb", u"Model", datakit::WriteMdb(house)},
        {u"House_lod.mdb", u"Model", datakit::WriteMdb(houseLod)},
        {u"Rock.mdb", u"Model", datakit::WriteMdb(boulder)},
        {u"Windmill.mdb", u"Model", datakit::WriteMdb(WindmillModel())},
        {u"LowWall.mdb", u"Model", datakit::WriteMdb(lowWall)},
        {u"GlassPane.mdb", u"Model", datakit::WriteMdb(pane)},
        {u"Fence.mdb", u"Model", datakit::WriteMdb(fence)},
        {u"Pole.mdb", u"Model", datakit::WriteMdb(pole)},
        {u"HouseCrash.mdb", u"Model", datakit::WriteMdb(houseCrash)},
        {u"HouseStump.mdb", u"Model", datakit::WriteMdb(houseStump)},
        {u"HouseRubble.mdb", u"Model", datakit::WriteMdb(houseRubble)},
        {u"pine_a.mdb", u"Model", datakit::WriteMdb(PineModel(false))},
        {u"pine_b.mdb", u"Model", datakit::WriteMdb(PineModel(true))},
        {u"pine_stump.mdb", u"Model", datakit::WriteMdb(StumpModel())},
        {u"birch.mdb", u"Model", datakit::WriteMdb(BirchModel())},
        {u"bush.mdb", u"Model",
         datakit::WriteMdb(BlockModel({{{1.0f, 0.8f, 0.9f}, {0.0f, 0.8f, 0.0f}, 0}, {{0.7f, 0.6f, 0.7f}, {0.3f, 1.5f, -0.2f}, 0}},
                                      {kLeaves}))},
        {u"stone.mdb", u"Model",
         datakit::WriteMdb(BlockModel({{{1.0f, 0.9f, 0.9f}, {0.0f, 0.9f, 0.0f}, 0}, {{0.6f, 0.3f, 0.5f}, {0.2f, 2.0f, 0.1f}, 0}},
                                      {kStone}))},
        {u"WindmillCrash.mdb", u"Model", datakit::WriteMdb(windmillCrash)},
        {u"WindmillStump.mdb", u"Model", datakit::WriteMdb(windmillStump)},
        {u"WindmillRubble.mdb", u"Model", datakit::WriteMdb(windmillRubble)},
    };
    AddTowerModels(entries);
    entries.push_back({u"wire.dds", u"Texture", WireTexture()});
    entries.push_back({u"pine_leaves.dds", u"Texture", PineLeafTexture()});
    entries.push_back({u"pine_far.dds", u"Texture", PineBillboardTexture()});
    entries.push_back({u"grass.merge.dds", u"Texture", GrassTexture()});
    entries.push_back({u"sky.dds", u"Texture", SkyTexture()});
    entries.push_back({u"sun.dds", u"Texture", DiscTexture(true)});
    entries.push_back({u"halo.dds", u"Texture", DiscTexture(false)});
    datakit::DdsSpec concrete;
    concrete.width = concrete.height = 8;
    entries.push_back({u"concrete.dds", u"Texture", datakit::WriteDds(concrete)});
    const std::array<uint8_t, 3> grass{kGroundGrassColor[0], kGroundGrassColor[1], kGroundGrassColor[2]};
    const std::array<uint8_t, 3> rock{kGroundRockColor[0], kGroundRockColor[1], kGroundRockColor[2]};
    entries.push_back({u"Ground.cols.dds", u"Texture", GroundTextureArray({grass, rock})});
    // A normal map standing straight up: (0, 0, 1) as 128, 128, 255.
    entries.push_back({u"Ground.norm.dds", u"Texture", GroundTextureArray({{128, 128, 255}})});
    return datakit::WriteModelArchive(entries);
}

std::vector<uint8_t> SampleCollisionFile() {
    using datakit::CollisionBox;
    datakit::MapCollisionModelSpec house{u"house", {}};
    house.bodies.push_back({u"walls", "", {CollisionBox(4.0f, 3.0f, 5.0f, 0.0f, 0.0f, 0.0f)}, 13});
    // The roof is a marked surface of the modelling data.
    house.bodies.push_back({u"roof", "", {CollisionBox(4.5f, 0.4f, 5.5f, 0.0f, 3.4f, 0.0f, 0x0100)}, 13});
    datakit::MapCollisionModelSpec wall{u"lowwall", {{u"", "", {CollisionBox(6.0f, 0.6f, 0.3f, 0.0f, 0.0f, 0.0f)}, 13}}};
    datakit::MapCollisionModelSpec pane{u"glasspane", {{u"", "", {CollisionBox(1.0f, 1.0f, 0.05f, 0.0f, 0.0f, 0.0f)}, 13}}};
    // The ground slab: two triangles 200 units on a side at height 0.
    datakit::MapCollisionShapeSpec slab;
    slab.kind = datakit::MapCollisionShapeSpec::Kind::Mesh;
    slab.points = {-100.0f, 0.0f, -100.0f, 100.0f, 0.0f, -100.0f, 100.0f, 0.0f, 100.0f, -100.0f, 0.0f, 100.0f};
    slab.indices = {0, 2, 1, 0, 3, 2};
    datakit::MapCollisionModelSpec ground{u"ground", {{u"slab", "", {slab}, 15}}};
    datakit::MapCollisionModelSpec rock{u"rock", {{u"", "", {CollisionBox(2.0f, 1.0f, 1.6f, 0.0f, 0.0f, 0.0f)}, 13}}};
    datakit::MapCollisionModelSpec windmill{
        u"windmill",
        {{u"tower", "", {CollisionBox(1.5f, 0.5f * kWindmillHubHeight, 1.5f, 0.0f, 0.5f * kWindmillHubHeight, 0.0f)}, 13}}};
    datakit::MapCollisionModelSpec fence{
        u"fence", {{u"", "", {CollisionBox(kSampleFenceHalfLength, kSampleFenceAt[1], 0.12f, 0.0f, 0.0f, 0.0f)}, 13}}};
    const float poleHalf = 0.5f * kSamplePoleHeight;
    datakit::MapCollisionModelSpec pole{
        u"pole",
        {{u"", "",
          // The arm's two halves apart, so that each wire finds its own end.
          {CollisionBox(0.15f, poleHalf, 0.15f, 0.0f, 0.0f, 0.0f),
           CollisionBox(0.08f, 0.08f, 0.5f * (kSampleWireOffset + 0.2f), 0.0f, kSamplePoleArmHeight - poleHalf,
                        -0.5f * (kSampleWireOffset + 0.2f)),
           CollisionBox(0.08f, 0.08f, 0.5f * (kSampleWireOffset + 0.2f), 0.0f, kSamplePoleArmHeight - poleHalf,
                        0.5f * (kSampleWireOffset + 0.2f))},
          13}}};
    // The falling pieces: one body a node, named after it with "_hk".
    datakit::MapCollisionModelSpec crash{u"housecrash", {}};
    for (const HousePiece& piece : kHousePieces) {
        std::u16string name(piece.name);
        for (char16_t& c : name)
            if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
        crash.bodies.push_back(
            {name + u"_hk", "", {CollisionBox(piece.half[0], piece.half[1], piece.half[2], 0.0f, 0.0f, 0.0f)}, 13});
    }
    datakit::MapCollisionModelSpec stump{u"housestump", {}};
    for (const auto& b : kStumpWalls)
        stump.bodies.push_back({u"", "", {CollisionBox(b[3], b[4], b[5], b[0], b[1], b[2])}, 13});
    datakit::MapCollisionModelSpec heap{u"houserubble", {}};
    for (const auto& b : kRubbleBlocks)
        heap.bodies.push_back({u"", "", {CollisionBox(b[3], b[4], b[5], b[0], b[1], b[2])}, 13});
    const float stumpRadius = 0.5f * kSamplePineDiameter + 0.05f;
    const float stumpHalf = 0.5f * kSampleStumpHeight;
    datakit::MapCollisionModelSpec pineStump{
        u"pine_stump", {{u"", "", {CollisionBox(stumpRadius, stumpHalf, stumpRadius, 0.0f, stumpHalf, 0.0f)}, 13}}};
    datakit::MapCollisionModelSpec bush{u"bush", {{u"", "", {CollisionBox(1.0f, 1.0f, 0.9f, 0.0f, 1.0f, 0.0f)}, 13}}};
    datakit::MapCollisionModelSpec stone{u"stone", {{u"", "", {CollisionBox(1.0f, 0.9f, 0.9f, 0.0f, 0.9f, 0.0f)}, 13}}};
    datakit::MapCollisionModelSpec windmillFoot{u"windmillstump", {}};
    for (const auto& b : kWindmillStump)
        windmillFoot.bodies.push_back({u"", "", {CollisionBox(b[3], b[4], b[5], b[0], b[1], b[2])}, 13});
    datakit::MapCollisionModelSpec windmillRubble{u"windmillrubble", {}};
    for (const auto& b : kWindmillRubble)
        windmillRubble.bodies.push_back({u"", "", {CollisionBox(b[3], b[4], b[5], b[0], b[1], b[2])}, 13});
    std::vector<datakit::MapCollisionModelSpec> models = {
        house, wall, pane, ground, rock, windmill, fence, pole, crash, stump, heap, pineStump, bush, stone,
        datakit::CrashPieceCollision(u"windmillcrash", WindmillPieces()), windmillFoot, windmillRubble};
    AddTowerCollision(models);
    const std::vector<uint8_t> collision = datakit::WriteMapModelCollisionFile(models);
    datakit::MarcSpec spec;
    spec.entries.push_back(datakit::MarcEntry(u"collision.hkt", collision));
    return datakit::WriteMarc(spec);
}

std::string MapBatch() {
    // The Vuduvi at the foot of the hill, facing its top.
    return "REM The Vuduvi at the foot of the hill, facing its top and a\r\n"
           "REM house beside the way: shot, the house breaks into falling\r\n"
           "REM pieces that raise dust where they land and shake the camera,\r\n"
           "REM and leaves its low walls and a heap of rubble. The first house\r\n"
           "REM to the north only gives way to blasts, or to map_obj_break,\r\n"
           "REM and comes down in two waves.\r\n"
           "map_hup\r\n"
           "map Sample clear\r\n"
           "player 50 1 -50 2.356\r\n";
}

std::string MapAntsBatch() {
    return "REM The Vuduvi south of the sample's wooden fence, facing it; a\r\n"
           "REM giant ant north of it comes for him and walks through the fence,\r\n"
           "REM which gives way. map_obj_break MAP_GetObject(20,4D41,5001,9)\r\n"
           "REM breaks the fence by its key.\r\n"
           "map_hup\r\n"
           "map Sample clear\r\n"
           "player -25 1 -90 0\r\n"
           "enemy GiantAnt.tpo -25 0 -30 3.1415927\r\n";
}

std::string MapWindmillBatch() {
    return "REM The Vuduvi south of the sample's windmill, facing it: its sails\r\n"
           "REM turn while it is in sight; shot down, its tower and sails fall\r\n"
           "REM and its foot and some rubble stay.\r\n"
           "map_hup\r\n"
           "map Sample clear\r\n"
           "player 70 1 5 0\r\n";
}

std::string MapCablesBatch() {
    return "REM The Vuduvi north of the sample's two wooden poles, facing them:\r\n"
           "REM two wires sag between their cross-arms.\r\n"
           "REM map_obj_break MAP_GetObject(40,4D41,5001,A) breaks the first pole,\r\n"
           "REM and the wires are gone.\r\n"
           "map_hup\r\n"
           "map Sample clear\r\n"
           "player 50 1 -48 2.98\r\n";
}

std::string MapGrassBatch() {
    return "REM The Vuduvi in the sample's meadow at the foot of the hill,\r\n"
           "REM facing the hill: grass covers the meadow and a ring round the\r\n"
           "REM hill, sways and fades out by the grass distance.\r\n"
           "map_hup\r\n"
           "map Sample clear\r\n"
           "player 68 6 -72 2.356\r\n";
}

std::vector<datakit::CpkFileSpec> MapEntries() {
    const std::string batch = MapBatch();
    const std::string grass = MapGrassBatch();
    const std::string ants = MapAntsBatch();
    const std::string cables = MapCablesBatch();
    const std::string tower = TowerBatch();
    const std::string windmill = MapWindmillBatch();
    return {
        ArchiveEntry("bat", "map.bat", std::vector<uint8_t>(batch.begin(), batch.end())),
        ArchiveEntry("bat", "map_ants.bat", std::vector<uint8_t>(ants.begin(), ants.end())),
        ArchiveEntry("bat", "map_cables.bat", std::vector<uint8_t>(cables.begin(), cables.end())),
        ArchiveEntry("bat", "tower.bat", std::vector<uint8_t>(tower.begin(), tower.end())),
        ArchiveEntry("bat", "map_grass.bat", std::vector<uint8_t>(grass.begin(), grass.end())),
        ArchiveEntry("bat", "map_windmill.bat", std::vector<uint8_t>(windmill.begin(), windmill.end())),
        ArchiveEntry("MAP", "MAP_PARAMS.TPO", MapParamsFile()),
        ArchiveEntry("Shader/DX11", "map_lit.tpo", datakit::WriteInstancedLitModelEffect()),
        ArchiveEntry("Map", "Sample.mac", SampleMapFile()),
        ArchiveEntry("Map", "Sample.rab", SampleMapArchive()),
        ArchiveEntry("Map", "Sample.mad", SampleCollisionFile()),
    };
}

}  // namespace sampledata
