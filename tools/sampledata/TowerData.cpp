/*
 * Describes a tower that can be shot to pieces: its class record, its placed object, the models
 * and collision shapes of its parts, and a batch that puts a player in front of it. TowerObject
 * refers to models and shapes by file name only, so those names must agree with what
 * AddTowerModels and AddTowerCollision append. Both of these take their sizes from the same
 * constants, which keeps what is drawn and what is hit alike. Each part that falls has a second
 * model cut into chunks, with one body per chunk node. The functions share only constants and can
 * be called in any order.
 */
#include "tools/sampledata/TowerData.h"

#include <array>

#include "tools/datakit/tpo/TpoWriter.h"

namespace sampledata {

namespace {

using datakit::TpoNode;

// Each of the first three colours serves a whole part and also the chunks it falls as, so the
// debris matches what stood there.
constexpr float kTowerStone[4] = {0.55f, 0.53f, 0.5f, 1.0f};
constexpr float kTowerSand[4] = {0.8f, 0.74f, 0.6f, 1.0f};
constexpr float kTowerRoof[4] = {0.45f, 0.2f, 0.15f, 1.0f};
constexpr float kTowerFootingColour[4] = {0.38f, 0.37f, 0.35f, 1.0f};
constexpr float kTowerRubbleColour[4] = {0.52f, 0.47f, 0.4f, 1.0f};
// The breakable walls are a little weathered.
constexpr std::array<float, 4> kTowerWallTint = {0.95f, 0.9f, 0.85f, 1.0f};
constexpr float kTowerRoofHalf[3] = {3.4f, 0.4f, 3.4f};
constexpr float kTowerCapHalf[3] = {2.0f, 0.5f, 2.0f};
// Height of the cap's centre above the slab's. The slab reaches 0.4 up and the cap 0.5 down, and
// 0.4 + 0.5 = 0.9 sets the cap right on top of the slab.
constexpr float kTowerCapRise = 0.9f;
// Half the footing's height, so placing its centre this high puts its underside at y = 0.
constexpr float kTowerFootingHalf[3] = {3.4f, 0.5f * kSampleTowerFooting, 3.4f};

// One chunk a part falls as: its node name, centre in the part's space and
// half size.
struct TowerChunk {
    // Letters outside A to Z are not lowered for the body's name, so keep names to ASCII. The
    // rubble rows leave it empty because nothing reads it there.
    const char16_t* name;
    float centre[3];
    float half[3];
};

// Chunks a hair smaller than their share, so that none starts inside
// another.
constexpr TowerChunk kWallChunks[kSampleTowerWallChunks] = {
    {u"Wall_LowWest", {-1.0f, -2.0f, 0.0f}, {0.98f, 1.98f, 0.24f}},
    {u"Wall_LowEast", {1.0f, -2.0f, 0.0f}, {0.98f, 1.98f, 0.24f}},
    {u"Wall_HighWest", {-1.0f, 2.0f, 0.0f}, {0.98f, 1.98f, 0.24f}},
    {u"Wall_HighEast", {1.0f, 2.0f, 0.0f}, {0.98f, 1.98f, 0.24f}},
};
// Neighbours are 0.05 apart: the low chunk ends at -2.65 + 1.3 = -1.35 and the middle one starts
// at -1.3.
constexpr TowerChunk kPillarChunks[kSampleTowerPillarChunks] = {
    {u"Pillar_Low", {0.0f, -2.65f, 0.0f}, {0.58f, 1.3f, 0.58f}},
    {u"Pillar_Middle", {0.0f, 0.0f, 0.0f}, {0.58f, 1.3f, 0.58f}},
    {u"Pillar_High", {0.0f, 2.65f, 0.0f}, {0.58f, 1.3f, 0.58f}},
};
constexpr TowerChunk kRoofChunks[kSampleTowerRoofChunks] = {
    {u"Roof_NorthWest", {-1.7f, 0.0f, 1.7f}, {1.68f, 0.38f, 1.68f}},
    {u"Roof_NorthEast", {1.7f, 0.0f, 1.7f}, {1.68f, 0.38f, 1.68f}},
    {u"Roof_SouthWest", {-1.7f, 0.0f, -1.7f}, {1.68f, 0.38f, 1.68f}},
    {u"Roof_SouthEast", {1.7f, 0.0f, -1.7f}, {1.68f, 0.38f, 1.68f}},
    {u"Roof_Cap", {0.0f, kTowerCapRise, 0.0f}, {1.98f, 0.48f, 1.98f}},
};
// The heap inside the footing, in the tower's space.
constexpr TowerChunk kRubble[3] = {
    {u"", {0.0f, 0.9f, 0.0f}, {2.6f, 0.3f, 2.6f}},
    {u"", {0.8f, 1.45f, 0.6f}, {1.2f, 0.35f, 1.0f}},
    {u"", {-1.0f, 1.4f, -0.9f}, {1.0f, 0.4f, 0.9f}},
};

// A model of one node per chunk under the root, each with its box mesh
// around the node's origin, all in one colour.
template <size_t N>
datakit::MdbSpec TowerChunkModel(const TowerChunk (&chunks)[N], const float (&colour)[4]) {
    datakit::MdbSpec spec;
    spec.names = {u"Root"};
    // A new spec already holds its root as node 0, so only its fields are set. The chunks follow
    // it, which makes chunk i both node i + 1 and name i + 1.
    spec.nodes[0].name = 0;
    spec.nodes[0].child = 1;
    for (uint32_t i = 0; i < N; ++i) {
        spec.names.push_back(chunks[i].name);
        datakit::MdbNodeSpec node;
        node.parent = 0;
        // Links the chunks into one chain under the root. With four chunks the siblings are 2, 3,
        // 4 and then -1, which ends the chain.
        node.sibling = i + 1 < N ? static_cast<int32_t>(i + 2) : -1;
        node.name = static_cast<int32_t>(i + 1);
        node.boxFlag = 1;
        for (int k = 0; k < 3; ++k) {
            // Elements 12 to 14 of the node's matrix are its translation, so the chunk's centre is
            // held by the node.
            node.local[12 + k] = chunks[i].centre[k];
            node.halfExtents[k] = chunks[i].half[k];
        }
        spec.nodes.push_back(node);
        // The mesh stays around the node's origin. Passing the chunk's centre here too would move
        // it twice.
        const float origin[3] = {0.0f, 0.0f, 0.0f};
        spec.meshes.push_back(datakit::BoxMeshSpec(static_cast<int32_t>(i + 1), chunks[i].half, origin, 0));
    }
    // Added after the chunks' names, because their nodes count on index i + 1; for four chunks
    // this one gets index 5.
    spec.names.push_back(u"Stone");
    spec.materials.push_back(datakit::LitMaterialSpec(static_cast<int32_t>(spec.names.size() - 1), colour));
    return spec;
}

// The bodies of a chunk model: one a node, named after it with "_hk".
template <size_t N>
datakit::MapCollisionModelSpec TowerChunkBodies(const char16_t* model, const TowerChunk (&chunks)[N]) {
    datakit::MapCollisionModelSpec spec{model, {}};
    for (const TowerChunk& chunk : chunks) {
        // Turns "Wall_LowWest" into "wall_lowwest_hk", say. The box is centred on zero like the
        // chunk's mesh, so the two coincide at the node.
        std::u16string name(chunk.name);
        for (char16_t& c : name)
            if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
        spec.bodies.push_back({name + u"_hk",
                               "",
                               {datakit::CollisionBox(chunk.half[0], chunk.half[1], chunk.half[2], 0.0f, 0.0f, 0.0f)},
                               13});
    }
    return spec;
}

// The position is that of the part's centre. debris is a name without extension, used for both the
// model and the shape of the chunks; null leaves both fields unset, as for the footing, which
// doesn't fall.
datakit::MapoPieceSpec TowerPart(uint8_t kind, const char16_t* model, const char16_t* debris, float x, float y,
                                 float z) {
    datakit::MapoPieceSpec part;
    part.kind = kind;
    part.model = model;
    part.hasPosition = true;
    part.position = {x, y, z};
    part.distance = 0.0f;
    if (debris) {
        part.debrisModel = std::u16string(debris) + u".mdb";
        part.debrisCollision = std::u16string(debris) + u".hkt";
    }
    return part;
}

}  // namespace

datakit::MapbClassSpec TowerClass() {
    datakit::TpoWriter params;
    params.Add(u"CULL_DISTANCE", TpoNode::Float(500.0f));
    // The houses' collapse parameters ("map_house" of the "Havok" node).
    params.Add(u"Type", TpoNode::String(u"house"));
    params.Add(u"CrashSoundType", TpoNode::String(kSampleTowerCrashSound));
    // A collapse sounds only with its debris effect: the houses' dust.
    params.Add(u"CrashEffectType", TpoNode::String(u"house_dust"));
    params.Add(u"CasterShadow_Enable", TpoNode::Int(1));
    datakit::MapbClassSpec record;
    record.name = u"Tower.mosb";
    record.kind = kSampleTowerKind;
    record.durability = kSampleTowerDurability;
    record.radius = 500.0f;
    // Little-endian, unlike the text tables, since these bytes are embedded in the record and are
    // not a parameter file of their own.
    record.params = params.Write(datakit::Endian::Little);
    return record;
}

datakit::MapoObjectSpec TowerObject(uint32_t record) {
    datakit::MapoObjectSpec object;
    object.record = record;
    object.radius = 500.0f;
    object.model = u"towerrubble.mdb";
    object.collision = u"towerrubble.hkt";
    const float s = kSampleTowerSide, m = kSampleTowerMiddle;
    for (float x : {-s, s})
        for (float z : {-s, s})
            object.pieces.push_back(TowerPart(0, u"towerpillar.mdb", u"towerpillarcrash", x, m, z));
    // The stair column in the middle keeps shots that pass a broken wall
    // from reaching the far one.
    object.pieces.push_back(TowerPart(0, u"towerpillar.mdb", u"towerpillarcrash", 0.0f, m, 0.0f));
    // The east and west walls: the wall turned a quarter about y.
    for (float x : {s, -s}) {
        datakit::MapoPieceSpec side = TowerPart(0, u"towerwall.mdb", u"towerwallcrash", x, m, 0.0f);
        side.hasRotation = true;
        // A quaternion in the order x, y, z, w; 0.70710677 is both the sine and the cosine of 45
        // degrees, half the quarter turn. The wall's width then runs along z.
        side.rotation = {0.0f, 0.70710677f, 0.0f, 0.70710677f};
        object.pieces.push_back(side);
    }
    // Only this pair is of kind 2, with tint and sound. The tint belongs to the piece, so the side
    // walls can share the model and stay untinted.
    for (float z : {s, -s}) {
        datakit::MapoPieceSpec wall = TowerPart(2, u"towerwall.mdb", u"towerwallcrash", 0.0f, m, z);
        wall.flags = 1;
        wall.hasTint = true;
        wall.tint = kTowerWallTint;
        wall.sound = kSampleTowerWallSoundKey;
        object.pieces.push_back(wall);
    }
    object.secondList = true;
    object.secondViewDistance = 400.0f;
    // The walls' top is at m plus their half height; adding the slab's half height rests the roof
    // on them.
    object.secondPieces.push_back(TowerPart(3, u"towerroof.mdb", u"towerroofcrash", 0.0f,
                                            m + kSampleTowerWallHalf[1] + kTowerRoofHalf[1], 0.0f));
    // The footing stays standing with the rubble (last, so that the rubble
    // lies at the tower's origin).
    datakit::MapoPieceSpec footing = TowerPart(1, u"towerfooting.mdb", nullptr, 0.0f, kTowerFootingHalf[1], 0.0f);
    footing.collision = u"towerfooting.hkt";
    object.secondPieces.push_back(footing);
    return object;
}

void AddTowerModels(std::vector<datakit::ModelArchiveEntry>& entries) {
    datakit::MdbSpec pillar = datakit::BoxModelSpec(kSampleTowerPillarHalf, kSampleTowerWallHalf[1],
                                                    kSampleTowerPillarHalf, kTowerStone);
    datakit::MdbSpec wall =
        datakit::BoxModelSpec(kSampleTowerWallHalf[0], kSampleTowerWallHalf[1], kSampleTowerWallHalf[2], kTowerSand);
    datakit::MdbSpec roof = datakit::BoxModelSpec(kTowerRoofHalf[0], kTowerRoofHalf[1], kTowerRoofHalf[2], kTowerRoof);
    const float capCentre[3] = {0.0f, kTowerCapRise, 0.0f};
    roof.meshes.push_back(datakit::BoxMeshSpec(0, kTowerCapHalf, capCentre, 0));
    datakit::MdbSpec footing =
        datakit::BoxModelSpec(kTowerFootingHalf[0], kTowerFootingHalf[1], kTowerFootingHalf[2], kTowerFootingColour);
    datakit::MdbSpec rubble = datakit::BoxModelSpec(2.6f, 1.0f, 2.6f, kTowerRubbleColour);
    // Drops the plain box but keeps the model's node and material, which the three blocks of the
    // heap then use.
    rubble.meshes.clear();
    for (const TowerChunk& block : kRubble) rubble.meshes.push_back(datakit::BoxMeshSpec(0, block.half, block.centre, 0));
    datakit::MdbSpec wallCrash = TowerChunkModel(kWallChunks, kTowerSand);
    datakit::MdbSpec pillarCrash = TowerChunkModel(kPillarChunks, kTowerStone);
    datakit::MdbSpec roofCrash = TowerChunkModel(kRoofChunks, kTowerRoof);
    // Points at the specs above instead of copying them, so the loop can change their materials.
    // The template name has to be set before WriteMdb turns a spec into bytes.
    const std::pair<const char16_t*, datakit::MdbSpec*> models[] = {
        {u"TowerPillar.mdb", &pillar},           {u"TowerWall.mdb", &wall},
        {u"TowerRoof.mdb", &roof},               {u"TowerFooting.mdb", &footing},
        {u"TowerRubble.mdb", &rubble},           {u"TowerWallCrash.mdb", &wallCrash},
        {u"TowerPillarCrash.mdb", &pillarCrash}, {u"TowerRoofCrash.mdb", &roofCrash},
    };
    // Drawn instanced through the map's model renderer.
    for (const auto& [name, spec] : models) {
        for (datakit::MdbMaterialSpec& material : spec->materials) material.templateName = u"map_lit";
        entries.push_back({name, u"Model", datakit::WriteMdb(*spec)});
    }
}

// Names are given without ".hkt", in the lower case TowerObject uses. The roof is one body with
// two boxes, so slab and cap stay together until the chunks replace them.
void AddTowerCollision(std::vector<datakit::MapCollisionModelSpec>& models) {
    using datakit::CollisionBox;
    const float p = kSampleTowerPillarHalf;
    const float* w = kSampleTowerWallHalf;
    models.push_back({u"towerpillar", {{u"", "", {CollisionBox(p, w[1], p, 0.0f, 0.0f, 0.0f)}, 13}}});
    models.push_back({u"towerwall", {{u"", "", {CollisionBox(w[0], w[1], w[2], 0.0f, 0.0f, 0.0f)}, 13}}});
    models.push_back({u"towerroof",
                      {{u"",
                        "",
                        {CollisionBox(kTowerRoofHalf[0], kTowerRoofHalf[1], kTowerRoofHalf[2], 0.0f, 0.0f, 0.0f),
                         CollisionBox(kTowerCapHalf[0], kTowerCapHalf[1], kTowerCapHalf[2], 0.0f, kTowerCapRise, 0.0f)},
                        13}}});
    const float* f = kTowerFootingHalf;
    models.push_back({u"towerfooting", {{u"", "", {CollisionBox(f[0], f[1], f[2], 0.0f, 0.0f, 0.0f)}, 13}}});
    datakit::MapCollisionModelSpec heap{u"towerrubble", {}};
    // The heap has no chunk nodes to place its blocks, so here the centres go into the boxes
    // themselves.
    for (const TowerChunk& b : kRubble)
        heap.bodies.push_back(
            {u"", "", {CollisionBox(b.half[0], b.half[1], b.half[2], b.centre[0], b.centre[1], b.centre[2])}, 13});
    models.push_back(heap);
    models.push_back(TowerChunkBodies(u"towerwallcrash", kWallChunks));
    models.push_back(TowerChunkBodies(u"towerpillarcrash", kPillarChunks));
    models.push_back(TowerChunkBodies(u"towerroofcrash", kRoofChunks));
}

// The literals join into one string, so each line needs its own \r\n or it would run into the
// next. The player's last number is pi, half a turn; his place is fixed and has to be changed if
// the tower moves.
std::string TowerBatch() {
    return "REM The Vuduvi north of the sample map's stone tower, facing it: a\r\n"
           "REM shot knocks out the wall he faces, which falls in chunks while\r\n"
           "REM the rest stands; more fire on the tower's core (the pillars and\r\n"
           "REM the stair column behind the gap) brings the whole tower down and\r\n"
           "REM leaves its footing and a heap of rubble.\r\n"
           "map_hup\r\n"
           "map Sample clear\r\n"
           "player 10 1 -50 3.1415927\r\n";
}

}  // namespace sampledata
