#include "tools/sampledata/MapData.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "tools/datakit/animation/AnimationWriter.h"
#include "tools/datakit/dds/DdsWriter.h"
#include "tools/datakit/mab/MabWriter.h"
#include "tools/datakit/map/MapbWriter.h"
#include "tools/datakit/map/MarcWriter.h"
#include "tools/datakit/map/ShfbWriter.h"
#include "tools/datakit/mdb/MdbWriter.h"
#include "tools/datakit/physics/MapCollisionWriter.h"
#include "tools/datakit/rmpa/RmpaWriter.h"
#include "tools/datakit/tpo/TpoWriter.h"
#include "tools/sampledata/ArchiveEntry.h"

namespace sampledata {

namespace {

using datakit::TpoNode;

// A node of the parameter file: a parameter blob of its own.
TpoNode MapParamsNode(std::initializer_list<std::pair<const char16_t*, TpoNode>> values) {
    datakit::TpoWriter writer;
    for (const auto& [key, value] : values) writer.Add(key, value);
    return TpoNode::Data(writer.Write(datakit::Endian::Little));
}

}  // namespace

std::vector<uint8_t> MapParamsFile() {
    datakit::TpoWriter writer;
    writer.Add(u"Havok", MapParamsNode({{u"map_object_friction", TpoNode::Float(0.8f)},
                                        {u"map_object_restitution", TpoNode::Float(0.1f)}}));
    writer.Add(u"Effect", MapParamsNode({{u"map_debris_life", TpoNode::Float(4.0f)}}));
    writer.Add(u"Sound", MapParamsNode({{u"map_collapse_se", TpoNode::String(u"map_collapse")}}));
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
    return writer.Write(datakit::Endian::Little);
}

// The sample's placements: a house with a low wall in front and a glass
// pane beside it, each a placed model of the archive.
std::vector<uint8_t> SamplePlacement() {
    datakit::TpoWriter model;
    model.Add(u"CULL_DISTANCE", TpoNode::Float(500.0f));
    datakit::MapbSpec spec;
    for (const char16_t* name : {u"House.mdx", u"LowWall.mdx", u"GlassPane.mdx"}) {
        datakit::MapbClassSpec record;
        record.name = name;
        record.params = model.Write(datakit::Endian::Little);
        spec.classes.push_back(record);
    }
    datakit::MapbClassSpec ground;
    ground.name = u"Ground.shfb";
    spec.classes.push_back(ground);
    auto place = [&](int32_t record, float x, float y, float z, float yaw, uint32_t key) {
        datakit::MapbEntrySpec entry;
        entry.classIndex = record;
        entry.position[0] = x;
        entry.position[1] = y;
        entry.position[2] = z;
        entry.angles[1] = yaw;
        entry.key[0] = key;
        spec.entries.push_back(entry);
    };
    // East of the missions' lanes (their players start at the origin and
    // their enemies come from the north).
    place(0, 45.0f, 0.0f, 40.0f, 0.0f, 1);
    place(1, 45.0f, 0.0f, 30.0f, 0.0f, 2);
    place(1, 57.0f, 0.0f, 40.0f, 90.0f, 3);
    place(2, 39.0f, 0.0f, 34.0f, 0.0f, 4);
    // The ground piece's first sample lies at its corner.
    place(3, -kGroundHalfWidth, 0.0f, -kGroundHalfWidth, 0.0f, 5);
    spec.environments = {EnvironmentTable(u"clear", 0.9f, 100.0f, 900.0f, 0.7f),
                         EnvironmentTable(u"rain", 0.5f, 20.0f, 180.0f, 0.4f)};
    datakit::TpoWriter shared;
    // 0: the scene draws shadow maps.
    shared.Add(u"SceneType", TpoNode::Int(0));
    spec.sharedEnvironment = shared.Write(datakit::Endian::Little);
    return datakit::WriteMapb(spec);
}

// The ground's texture names: the two colour textures and the flat normal.
constexpr const char16_t* kGroundGrassName = u"ground_grass";
constexpr const char16_t* kGroundRockName = u"ground_rock";
constexpr const char16_t* kGroundNormalName = u"ground_flat_n";
constexpr uint32_t kGroundTextureSide = 16;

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
    datakit::ShfbTileBlocks(piece, kGroundBlockCells, kGroundBlockCells, {0, 1});
    for (int32_t bz = 0; bz < piece.blockCountZ; ++bz)
        for (int32_t bx = 0; bx < piece.blockCountX; ++bx)
            piece.blocks[size_t(bz * piece.blockCountX + bx)].words = {
                uint32_t(bx * kGroundBlockCells), uint32_t(bz * kGroundBlockCells), uint32_t(kGroundBlockCells),
                uint32_t(kGroundBlockCells)};
    return datakit::WriteShfb(piece);
}

// A texture array of 16 x 16 RGBA slices, one per colour, each speckled a
// little darker so that the ground shows its grain.
std::vector<uint8_t> GroundTextureArray(const std::vector<std::array<uint8_t, 3>>& colors) {
    datakit::DdsSpec dds;
    dds.width = dds.height = kGroundTextureSide;
    dds.dx10 = true;
    dds.arraySize = static_cast<uint32_t>(colors.size());
    for (const auto& color : colors)
        for (uint32_t i = 0; i < kGroundTextureSide * kGroundTextureSide; ++i) {
            const bool speck = (i * 7 + i / kGroundTextureSide * 3) % 5 == 0;
            for (uint8_t c : color) dds.pixels.push_back(static_cast<uint8_t>(speck ? c * 4 / 5 : c));
            dds.pixels.push_back(255);
        }
    return datakit::WriteDds(dds);
}

// The map's mission data: the playable box, a "move_limit" rectangle 300
// units across around the origin.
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
    datakit::RmpaSpec spec;
    spec.areaGroups.push_back(group);
    return datakit::WriteRmpa(spec, datakit::Endian::Little);
}

std::vector<uint8_t> SampleMapFile() {
    datakit::CanmSpec flag;
    flag.tracks = {datakit::ConstantTrack(0.0f, 4.0f, 0.0f), datakit::KeyedTrack({{0.0f, 0.0f, 0.0f}, {0.0f, 0.3f, 0.0f}})};
    datakit::CanmClipSpec wave;
    wave.name = u"wave";
    wave.flags = 1;
    wave.length = 60.0f;
    wave.keyInterval = 60.0f;
    wave.keyCount = 2;
    wave.nodes = {datakit::CanmNode(u"flag", 0, 1)};
    flag.clips = {wave};
    datakit::MabSpec locators;
    datakit::MarcSpec spec;
    spec.entries.push_back(datakit::MarcEntry(u"flag.canm", datakit::WriteCanm(flag)));
    spec.entries.push_back(datakit::MarcEntry(u"glass.mta", std::vector<uint8_t>(32, 0)));
    spec.entries.push_back(datakit::MarcEntry(u"house.mab", datakit::WriteMab(locators)));
    const std::vector<uint8_t> placement = SamplePlacement();
    spec.entries.push_back(datakit::MarcEntry(u"map.mapb", placement));
    datakit::MapoSpec objects;
    objects.records.resize(5);
    spec.entries.push_back(datakit::MarcEntry(u"map.mapo", datakit::WriteMapo(objects)));
    spec.entries.push_back(datakit::MarcEntry(u"map.rmpa", SampleMissionMap()));
    spec.entries.push_back(datakit::MarcEntry(u"Ground.shfb", GroundPiece()));
    spec.entries.push_back(
        datakit::MarcEntry(u"Ground.cols.tpo", datakit::ShfbSliceDocument({{kGroundGrassName, 0}, {kGroundRockName, 1}})));
    spec.entries.push_back(datakit::MarcEntry(u"Ground.norm.tpo", datakit::ShfbSliceDocument({{kGroundNormalName, 0}})));
    return datakit::WriteMarc(spec);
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
    std::vector<datakit::ModelArchiveEntry> entries = {
        {u"House.mdb", u"Model", datakit::WriteMdb(house)},
        {u"LowWall.mdb", u"Model", datakit::WriteMdb(datakit::BoxModelSpec(6.0f, 0.6f, 0.3f, stone))},
        {u"GlassPane.mdb", u"Model", datakit::WriteMdb(pane)},
    };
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
    const std::vector<uint8_t> collision = datakit::WriteMapModelCollisionFile({house, wall, pane, ground});
    datakit::MarcSpec spec;
    spec.entries.push_back(datakit::MarcEntry(u"collision.hkt", collision));
    return datakit::WriteMarc(spec);
}

std::string MapBatch() {
    // The Vuduvi at the foot of the hill, facing its top.
    return "map_hup\r\n"
           "map Sample clear\r\n"
           "player 50 1 -50 2.356\r\n";
}

std::vector<datakit::CpkFileSpec> MapEntries() {
    const std::string batch = MapBatch();
    return {
        ArchiveEntry("bat", "map.bat", std::vector<uint8_t>(batch.begin(), batch.end())),
        ArchiveEntry("MAP", "MAP_PARAMS.TPO", MapParamsFile()),
        ArchiveEntry("Map", "Sample.mac", SampleMapFile()),
        ArchiveEntry("Map", "Sample.rab", SampleMapArchive()),
        ArchiveEntry("Map", "Sample.mad", SampleCollisionFile()),
    };
}

}  // namespace sampledata
