/*
 * Builds in memory the sample air support: box models, ragdolls, a controller, parameter files and
 * test batches, each returned as bytes or text. AirStrikeEntries and AirSupportEntries call the
 * builders and pair each result with its archive folder and name. The pieces meet by text: a
 * parameter file names a model archive, a model inside it and nodes of that model, so a renamed
 * node or file has to change in its builder, its parameters and its entry together. No mutable
 * state is shared, so the builders can run in any order.
 */
#include "tools/sampledata/AirSupportData.h"

#include <array>
#include <cmath>
#include <string>
#include <utility>

#include "tools/datakit/animation/AnimationWriter.h"
#include "tools/datakit/mdb/MdbWriter.h"
#include "tools/datakit/physics/CollisionFileWriter.h"
#include "tools/datakit/physics/RagdollBindingWriter.h"
#include "tools/datakit/tpo/TpoWriter.h"
#include "tools/sampledata/ArchiveEntry.h"
#include "tools/sampledata/InsectShapes.h"
#include "tools/sampledata/SoldierData.h"
#include "tools/sampledata/VehicleModelKit.h"

namespace sampledata {

// ---- air strikes: the bombing plane, the scripted strikes, the cave wall ----

namespace {

using datakit::TpoNode;

constexpr float kPlaneGrey[4] = {0.42f, 0.45f, 0.48f, 1.0f};
constexpr float kPlaneDark[4] = {0.08f, 0.08f, 0.09f, 1.0f};
constexpr float kPlaneGlass[4] = {0.3f, 0.5f, 0.62f, 1.0f};
constexpr float kPlaneRed[4] = {0.75f, 0.1f, 0.08f, 1.0f};
constexpr float kStoneGrey[4] = {0.43f, 0.4f, 0.36f, 1.0f};
constexpr float kStoneDark[4] = {0.3f, 0.27f, 0.24f, 1.0f};

// The wall's blocks: 3 across, 2 high, each 4 wide, 3 high, 2 deep; its
// node at the middle of its lower face.
constexpr float kBlockHalf[3] = {1.95f, 1.45f, 1.0f};
// The spacing of the rows, not the height of a block: a block is 2 x 1.45 = 2.9 high, which leaves
// a joint of 0.1 between rows. Across, 3.9 wide blocks stand 4 apart for the same joint.
constexpr float kBlockHeight = 3.0f;

// Makes a one-character number, so it holds for 0 to 9; 10 would give the character after '9'. The
// model, the ragdoll and the binding take their names from here, which is what lets a block find
// its body.
std::u16string PieceName(int32_t i) { return u"piece" + std::u16string(1, static_cast<char16_t>(u'0' + i)); }

// Blocks are counted along a row, then upwards. Piece 4 has 4 % 3 - 1 = 0 and 4 / 3 = 1, so it
// stands at (0, 3, 0), the middle of the upper row.
void PieceAt(int32_t i, float (&at)[3]) {
    at[0] = static_cast<float>(i % 3 - 1) * 4.0f;
    at[1] = static_cast<float>(i / 3) * kBlockHeight;
    at[2] = 0.0f;
}

// Gives each block a node of its own under node 0, so that the pieces can move apart once the
// ragdoll drives them. One box on a single node could not break up.
std::vector<uint8_t> CaveWallModelArchive() {
    VehicleBoxModel model({u"Stone", u"StoneDark"});
    // The colours stand in the order of the material names given to the constructor, and the last
    // argument of Box is an index into that order.
    model.Materials({kStoneGrey, kStoneDark});
    const float root[3] = {6.0f, 3.0f, 1.0f};
    model.RootBox(root, kBlockHeight);
    for (int32_t i = 0; i < kCaveWallPieces; ++i) {
        float at[3];
        PieceAt(i, at);
        const std::u16string name = PieceName(i);
        const int32_t node = model.Node(0, name.c_str(), at);
        // The node is at the middle of the block's lower face, so the box is lifted by half a row:
        // it fills 0.05 to 2.95 above the node.
        const float centre[3] = {0.0f, kBlockHeight * 0.5f, 0.0f};
        model.Box(node, kBlockHalf, centre, (i + i / 3) % 2);
    }
    return model.Archive(u"CaveWall.mdb");
}

// Makes one body per block from the same PieceAt and PieceName as the model, so bodies and nodes
// agree in place and name. No bone is given a parent here.
std::vector<uint8_t> CaveWallRagdoll() {
    datakit::RagdollSpec spec;
    for (int32_t i = 0; i < kCaveWallPieces; ++i) {
        float at[3];
        PieceAt(i, at);
        datakit::RagdollBoneSpec bone;
        const std::u16string name = PieceName(i);
        // Copying 16-bit characters into a narrow string one by one is right here because
        // PieceName yields plain ASCII; other letters would be cut.
        bone.name = std::string(name.begin(), name.end());
        // The bone runs 0.95 to each side and its radius adds 1.0, so it ends 1.95 from the
        // middle, exactly the block's half width. The radius also equals the block's half depth.
        bone.from[0] = at[0] - 0.95f;
        bone.to[0] = at[0] + 0.95f;
        // Both ends lie at the block's mid height, so the bone is level: at 1.5 for the lower row
        // and 4.5 for the upper one.
        bone.from[1] = bone.to[1] = at[1] + kBlockHeight * 0.5f;
        bone.radius = 1.0f;
        bone.mass = 200.0f;
        spec.bones.push_back(bone);
    }
    return datakit::WriteRagdollCollisionFile(spec);
}

// Ties each ragdoll bone to the model node of the same name. These bytes are written big-endian
// although the parameter file that carries them is little-endian; the two choices are separate, so
// do not bring them into line.
std::vector<uint8_t> CaveWallRagdollBinding() {
    datakit::RagdollBinding binding;
    for (int32_t i = 0; i < kCaveWallPieces; ++i) binding.AddBone(PieceName(i), PieceName(i), kBlockHeight);
    return binding.Write(datakit::Endian::Big);
}

// The stick of bombs: heavy dim rounds falling from the plane, each
// bursting 9 units wide.
TpoNode BombStick() {
    // The count and interval are the header's constants. The target adjust in
    // DemoAirStrikeParameters is worked out from the same interval, so the two have to be changed
    // together.
    return ChildEmitterNode(kStrikeBombs, kStrikeInterval, u"RocketBullet01_LowLight", 0.0f, 0.0f, 0.0f, 1.5f, 1.0f, 1.6f,
                            9.0f, 240, {1.0f, 0.55f, 0.25f, 1.0f}, DimRocketCustom());
}

// Copies the characters as they are, with no terminating zero and no change of line ends; the
// batches therefore carry their own CR LF.
std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

}  // namespace

// Length along z, nose at +z: a 20-unit fuselage, a 24-unit wing.
std::vector<uint8_t> BombingPlaneModelArchive() {
    // Everything hangs on node 0, as no part of the plane moves by itself. Each box is given by
    // half extents, a centre and an index into these four names: 0 paint, 1 dark, 2 glass, 3
    // marking.
    VehicleBoxModel model({u"Paint", u"Dark", u"Glass", u"Marking"});
    model.Materials({kPlaneGrey, kPlaneDark, kPlaneGlass, kPlaneRed});
    const float root[3] = {12.0f, 3.0f, 10.0f};
    model.RootBox(root, 0.0f);
    const float centre[3] = {0.0f, 0.0f, 0.0f};
    const float fuselage[3] = {1.2f, 1.3f, 8.0f};
    model.Box(0, fuselage, centre, 0);
    // The nose box starts at 9.1 - 1.2 = 7.9, just inside the fuselage's end at 8, so the two
    // overlap and show no gap.
    const float nose[3] = {0.9f, 0.9f, 1.2f}, noseAt[3] = {0.0f, 0.1f, 9.1f};
    model.Box(0, nose, noseAt, 2);
    const float canopy[3] = {0.7f, 0.45f, 1.4f}, canopyAt[3] = {0.0f, 1.5f, 5.2f};
    model.Box(0, canopy, canopyAt, 2);
    const float wing[3] = {12.0f, 0.22f, 2.0f}, wingAt[3] = {0.0f, 0.0f, 1.0f};
    model.Box(0, wing, wingAt, 0);
    // Reaches from -1.55 to -1.15 in height while the fuselage's underside is at -1.3, so 0.25 of
    // the dark bay shows below it.
    const float bay[3] = {0.8f, 0.2f, 2.5f}, bayAt[3] = {0.0f, -1.35f, 0.5f};
    model.Box(0, bay, bayAt, 1);
    const float fin[3] = {0.18f, 1.9f, 1.3f}, finAt[3] = {0.0f, 2.8f, -7.0f};
    model.Box(0, fin, finAt, 0);
    const float tailPlane[3] = {4.2f, 0.16f, 1.0f}, tailPlaneAt[3] = {0.0f, 0.4f, -7.3f};
    model.Box(0, tailPlane, tailPlaneAt, 0);
    // Mirrors the engine, propeller and roundel: -1 places them on the -x wing and +1 on the +x
    // wing, with the same height and length position.
    for (const float side : {-1.0f, 1.0f}) {
        const float engine[3] = {0.75f, 0.75f, 2.0f}, engineAt[3] = {side * 4.5f, -0.55f, 2.2f};
        model.Box(0, engine, engineAt, 0);
        // The engine's front face is at 2.2 + 2.0 = 4.2 and the propeller's back at 4.24, so the
        // blade stands clear of it.
        const float prop[3] = {1.6f, 0.12f, 0.06f}, propAt[3] = {side * 4.5f, -0.55f, 4.3f};
        model.Box(0, prop, propAt, 1);
        // The roundel's top is at 0.3 and the wing's at 0.22. Sinking it to the wing's own height
        // would hide it in the paint.
        const float roundel[3] = {0.9f, 0.05f, 0.9f}, roundelAt[3] = {side * 8.5f, 0.25f, 1.0f};
        model.Box(0, roundel, roundelAt, 3);
    }
    return model.Archive(u"BombingPlane.mdb");
}

// Names the archive first and then the model inside it; the second name must equal the one
// BombingPlaneModelArchive gives to Archive. The 0 stands where the transport ship puts its
// controller file, as the plane has no clips.
std::vector<uint8_t> BombingPlaneParameters() {
    datakit::TpoWriter writer;
    writer.Add(u"xgs_scene_object_class", TpoNode::String(u"BombingPlane"));
    writer.Add(u"animation_model", TpoNode::Array({TpoNode::Array({TpoNode::String(u"app:/object/BombingPlane.rab"),
                                                                   TpoNode::String(u"BombingPlane.mdb")}),
                                                   TpoNode::Int(0)}));
    return writer.Write(datakit::Endian::Little);
}

// The plane runs in at 4 a step, 60 over the point; the stick of 8 bombs
// released 2 steps apart is 84 long and centred on the point (adjust 0.75
// = (interval + 1) / (2 x interval)); each bomb is aimed 40 ahead.
std::vector<uint8_t> DemoAirStrikeParameters(const char16_t* planeFile) {
    datakit::TpoWriter writer;
    writer.Add(u"xgs_scene_object_class", TpoNode::String(u"DemoAirStrike"));
    writer.Add(u"bombing_plane_object", TpoNode::String(planeFile));
    writer.Add(u"bombing_plane_speed", TpoNode::Float(kStrikeSpeed));
    // Worked out by hand for an interval of 2: (2 + 1) / (2 x 2) = 0.75. With kStrikeInterval at 4
    // it would have to be 5 / 8 = 0.625 to keep the stick centred.
    writer.Add(u"bombing_plane_target_adjust", TpoNode::Float(0.75f));
    writer.Add(u"bombing_plane_target_distance", TpoNode::Float(40.0f));
    writer.Add(u"bombing_plane_height", TpoNode::Float(kStrikeHeight));
    writer.Add(u"bombing_plane_spread", TpoNode::Float(4.0f));
    writer.Add(u"bombing_plane_damage", TpoNode::Float(2000.0f));
    writer.Add(u"bombing_plane_param", BombStick());
    return writer.Write(datakit::Endian::Little);
}

// Twelve shells out of the sky from 150 away, 8 steps apart.
std::vector<uint8_t> DemoIndirectFireParameters() {
    datakit::TpoWriter writer;
    writer.Add(u"xgs_scene_object_class", TpoNode::String(u"DemoIndirectFire"));
    // The same kind of emitter as the bomb stick, with 12 rounds at an interval of 8. The 7 takes
    // the place of the bombs' 9, so a shell bursts a little smaller.
    writer.Add(u"indirect_fire_param",
               ChildEmitterNode(12, 8, u"RocketBullet01_LowLight", 1.2f, 0.3f, 150.0f, 2.5f, 0.0f, 1.0f, 7.0f, 240,
                                {1.0f, 0.7f, 0.4f, 1.0f}, DimRocketCustom()));
    writer.Add(u"indirect_fire_damage", TpoNode::Float(1500.0f));
    return writer.Write(datakit::Endian::Little);
}

// The wall needs its model, its ragdoll file and the binding between them. The binding is embedded
// here, while the other two are separate entries, and the three agree through the names from
// PieceName.
std::vector<uint8_t> CaveWallParameters() {
    datakit::TpoWriter writer;
    writer.Add(u"xgs_scene_object_class", TpoNode::String(u"CaveWall"));
    writer.Add(u"animation_model", TpoNode::Array({TpoNode::Array({TpoNode::String(u"app:/object/CaveWall.rab"),
                                                                   TpoNode::String(u"CaveWall.mdb")}),
                                                   TpoNode::Int(0)}));
    writer.Add(u"ragdoll", TpoNode::Array({TpoNode::String(u"app:/object/CaveWall.hkt"),
                                           TpoNode::Data(CaveWallRagdollBinding())}));
    return writer.Write(datakit::Endian::Little);
}

// Two planes 60 up, one second apart, their lines 30 apart across the
// throw; each lays six bombs 2 steps apart in a 60-long stick centred on
// the candle. The candle gives the bombs its damage and its blast radius as
// their spread.
std::vector<uint8_t> BomberCandleParameters() {
    // Six bombs leave 5 gaps where the scripted strike's eight leave 7, so at the same speed and
    // interval the stick shrinks from 84 to 84 x 5 / 7 = 60.
    const TpoNode stick = ChildEmitterNode(6, kStrikeInterval, u"RocketBullet01_LowLight", 0.0f, 0.0f, 0.0f, 1.5f, 1.0f,
                                           1.6f, 9.0f, 240, {1.0f, 0.55f, 0.25f, 1.0f}, DimRocketCustom());
    // A list without keys, so a value's place gives it its meaning and none may be dropped or
    // swapped. The 0.75 and 40 are the target adjust and distance that DemoAirStrikeParameters
    // writes under names; the adjust is the same because the interval is.
    const TpoNode bombers = TpoNode::Array(
        {TpoNode::String(kBombingPlaneFile), TpoNode::Int(2), TpoNode::Int(60), TpoNode::Float(kStrikeHeight),
         TpoNode::Float(kStrikeSpeed), TpoNode::Float(0.75f), TpoNode::Float(40.0f), TpoNode::Float(0.0f), TpoNode::Int(0),
         TpoNode::Array({TpoNode::Float(30.0f)}), stick});
    // The number and the list belong together: the transport candle passes 1 with its own,
    // differently laid out list. No colour is given here, so the helper's default applies.
    return SmokeCandleWeapon(u"Weapon_SmokeCandle03", 2, bombers);
}

// The weapon is named by its entry's name in the "Weapon" folder without the extension, so
// renaming that entry breaks this batch. The ants stand 40 and 45 ahead, turned by half a circle
// to face the thrower.
std::string BomberBatch() {
    return "REM The bomber candle on the open test grid: the Vuduvi under pad 0\r\n"
           "REM throws it, it smokes red, and two bombing planes come in from\r\n"
           "REM behind him side by side and bomb the giant ants around it.\r\n"
           "build_vehicle_test_scene\r\n"
           "set_weapon 0 0 Weapon_SmokeCandle03\r\n"
           "player 0 0 0 0\r\n"
           "enemy_group GiantAnt.tpo -8 0 45 3.1415927 3\r\n"
           "enemy GiantAnt.tpo 8 0 40 3.1415927\r\n";
}

// The player stands at z -40 and the strike at z 60, which makes the 100 units of the remark. The
// ants wait at z 70, on the line of the stick.
std::string AirStrikeBatch() {
    return "REM An air strike on the open test grid: a red line on the radar marks\r\n"
           "REM the strike 100 ahead, a bombing plane flies in over the Vuduvi under\r\n"
           "REM pad 0 and lays a stick of eight bombs along the line onto the giant\r\n"
           "REM ants there.\r\n"
           "build_vehicle_test_scene\r\n"
           "player 0 0 -40 0\r\n"
           "enemy_group GiantAnt.tpo -6 0 70 3.1415927 4\r\n"
           "object DemoAirStrike.tpo 0 0 60 0\r\n";
}

// The wall and the salvo are placed at the same spot, 0 0 30, which is what brings the shells down
// on the blocks. Move one and the other has to follow.
std::string CaveWallBatch() {
    return "REM A cave wall of six stone blocks on the open test grid, 30 ahead of\r\n"
           "REM the Vuduvi under pad 0, and an artillery salvo of twelve shells\r\n"
           "REM falling on it out of the sky.\r\n"
           "build_vehicle_test_scene\r\n"
           "player 0 0 0 0\r\n"
           "object CaveWall.tpo 0 0 30 0\r\n"
           "object DemoIndirectFire.tpo 0 0 30 0\r\n";
}

// The folder and name given here form the "app:/folder/name" path that the parameter files and the
// header's constants use, so a change on one side alone leaves a reference to a file that is not
// there.
std::vector<datakit::CpkFileSpec> AirStrikeEntries() {
    return {
        ArchiveEntry("object", "BombingPlane.rab", BombingPlaneModelArchive()),
        ArchiveEntry("object", "BombingPlane.tpo", BombingPlaneParameters()),
        ArchiveEntry("object", "DemoAirStrike.tpo", DemoAirStrikeParameters()),
        ArchiveEntry("object", "DemoIndirectFire.tpo", DemoIndirectFireParameters()),
        ArchiveEntry("object", "CaveWall.rab", CaveWallModelArchive()),
        ArchiveEntry("object", "CaveWall.hkt", CaveWallRagdoll()),
        ArchiveEntry("object", "CaveWall.tpo", CaveWallParameters()),
        ArchiveEntry("bat", "airstrike.bat", Bytes(AirStrikeBatch())),
        ArchiveEntry("bat", "cavewall.bat", Bytes(CaveWallBatch())),
        ArchiveEntry("Weapon", "Weapon_SmokeCandle03.tpo", BomberCandleParameters()),
        ArchiveEntry("bat", "bomber.bat", Bytes(BomberBatch())),
    };
}

// ---- transports: the rotor ship, its container, the formation ----

namespace {

using datakit::TpoNode;

constexpr float kAirTwoPi = 6.2831855f;
// Half the length of a blade. A blade's box is centred 0.4 further out than this, so it runs from
// 0.4 to 15.4 and its root lies inside the hub, which is 0.6 in half width.
constexpr float kShipBlade = 7.5f;

// The values are positions in kShipNodes, and the boxes and the bone refer to nodes by them. Keep
// the two in the same order; the last name is the count and sizes the array.
enum ShipNode : int32_t { kShipBody, kShipRotor, kShipTailRotor, kShipHook, kShipNodeCount };

// Each row gives a name, a parent and an offset from that parent. The container node is 8 below
// the body; a container 5 high standing on it has its top at -3, just where the cargo hook's box
// ends (-2.6 - 0.4).
constexpr InsectNodeSpec kShipNodes[kShipNodeCount] = {
    {u"body", -1, {0.0f, 0.0f, 0.0f}},
    {u"rotor", kShipBody, {0.0f, 3.4f, 0.5f}},
    {u"tail_rotor", kShipBody, {0.75f, 2.6f, -15.4f}},
    {u"container", kShipBody, {0.0f, kContainerHookY, 0.0f}},
};

// One body for the whole ship; the rotors have no bone, so they are moved by their clips alone.
constexpr InsectBoneSpec kShipBones[] = {{"body", kShipBody, -8.0f, 8.0f, 2.4f, -1}};

// An index into the colour list at the end of ShipModel, which must keep this order.
enum ShipPaint : int32_t { kShipOlive, kShipDark, kShipGlass, kShipSteel, kShipYellow };

// Box centres are relative to their node. The blades are laid out round the rotor node's origin,
// so turning that node spins them about the mast.
std::vector<uint8_t> ShipModel() {
    std::vector<NodeBox> boxes = {
        {kShipBody, {2.4f, 2.2f, 7.0f}, {0.0f, 0.0f, 0.0f}, kShipOlive},      // the fuselage
        {kShipBody, {2.1f, 1.4f, 1.4f}, {0.0f, -0.4f, 8.3f}, kShipOlive},     // the nose
        {kShipBody, {1.9f, 0.9f, 1.2f}, {0.0f, 1.0f, 8.2f}, kShipGlass},      // the cockpit glazing
        {kShipBody, {0.8f, 0.7f, 2.6f}, {1.6f, 2.6f, 0.4f}, kShipDark},       // the engines
        {kShipBody, {0.8f, 0.7f, 2.6f}, {-1.6f, 2.6f, 0.4f}, kShipDark},
        {kShipBody, {0.35f, 0.6f, 0.35f}, {0.0f, 2.8f, 0.5f}, kShipSteel},    // the mast
        {kShipBody, {0.7f, 0.8f, 5.0f}, {0.0f, 1.0f, -11.0f}, kShipOlive},    // the tail boom
        {kShipBody, {0.15f, 1.8f, 1.2f}, {0.0f, 2.6f, -15.6f}, kShipOlive},   // the fin
        {kShipBody, {2.6f, 0.15f, 0.8f}, {0.0f, 1.6f, -15.0f}, kShipOlive},   // the tail plane
        {kShipBody, {0.5f, 0.4f, 0.5f}, {0.0f, -2.6f, 0.0f}, kShipDark},      // the cargo hook
        {kShipBody, {2.45f, 0.25f, 0.3f}, {0.0f, -1.0f, 4.0f}, kShipYellow},  // a recognition stripe
        {kShipRotor, {0.6f, 0.25f, 0.6f}, {0.0f, 0.0f, 0.0f}, kShipSteel},   // the hub
        {kShipRotor, {0.35f, 0.06f, kShipBlade}, {0.0f, 0.1f, kShipBlade + 0.4f}, kShipDark},
        {kShipRotor, {0.35f, 0.06f, kShipBlade}, {0.0f, 0.1f, -kShipBlade - 0.4f}, kShipDark},
        {kShipRotor, {kShipBlade, 0.06f, 0.35f}, {kShipBlade + 0.4f, 0.1f, 0.0f}, kShipDark},
        {kShipRotor, {kShipBlade, 0.06f, 0.35f}, {-kShipBlade - 0.4f, 0.1f, 0.0f}, kShipDark},
        {kShipTailRotor, {0.08f, 1.6f, 0.2f}, {0.0f, 0.0f, 0.0f}, kShipDark},
        {kShipTailRotor, {0.08f, 0.2f, 1.6f}, {0.0f, 0.0f, 0.0f}, kShipDark},
    };
    const float bounds[3] = {16.5f, 6.0f, 18.0f};
    const float centre[3] = {0.0f, 0.0f, -3.0f};
    const datakit::MdbSpec spec = NodeBoxModelSpec(kShipNodes, bounds, centre,
                                                   {{0.3f, 0.36f, 0.22f, 1.0f},
                                                    {0.08f, 0.08f, 0.08f, 1.0f},
                                                    {0.25f, 0.4f, 0.5f, 1.0f},
                                                    {0.45f, 0.46f, 0.48f, 1.0f},
                                                    {0.95f, 0.8f, 0.1f, 1.0f}},
                                                   boxes);
    return datakit::WriteMdb(spec);
}

// Indexes the colours passed at the end of ContainerModel, in the same order.
enum ContainerPaint : int32_t { kBoxSteel, kBoxRib, kBoxDoor, kBoxMark };

constexpr InsectNodeSpec kContainerNodes[] = {{u"body", -1, {0.0f, 0.0f, 0.0f}}};

// The origin is the middle of the bottom face, so the boxes are centred at hy and not at 0. The
// main box fills 0 to 5 in height, and the ship's hook distance relies on that.
std::vector<uint8_t> ContainerModel() {
    const float hx = kContainerHalf[0], hy = kContainerHalf[1], hz = kContainerHalf[2];
    std::vector<NodeBox> boxes = {{0, {hx, hy, hz}, {0.0f, hy, 0.0f}, kBoxSteel}};
    // Ribs round the sides and the roof.
    for (int32_t i = 0; i < 5; ++i) {
        // Spreads five ribs evenly, the outer two 1 in from the ends: with hz = 5 they stand at
        // -4, -2, 0, 2 and 4.
        const float z = -hz + 1.0f + static_cast<float>(i) * (2.0f * hz - 2.0f) / 4.0f;
        // 0.1 wider than the box on each side, so the rib shows on the walls, but it stops at 4.9,
        // under the roof. The next box carries the rib across the top, up to 5.15.
        boxes.push_back({0, {hx + 0.1f, hy - 0.1f, 0.15f}, {0.0f, hy, z}, kBoxRib});
        boxes.push_back({0, {hx - 0.1f, 0.1f, 0.15f}, {0.0f, 2.0f * hy + 0.05f, z}, kBoxRib});
    }
    // The double door at the back, its bars, and the yellow corner marks.
    boxes.push_back({0, {hx * 0.48f, hy - 0.2f, 0.1f}, {hx * 0.5f, hy, -hz - 0.05f}, kBoxDoor});
    // A leaf is 2 x 1.68 wide and centred 1.75 from the middle, so the two leaves leave a seam of
    // 0.14 between them.
    boxes.push_back({0, {hx * 0.48f, hy - 0.2f, 0.1f}, {-hx * 0.5f, hy, -hz - 0.05f}, kBoxDoor});
    // The bars reach back to -5.25 and the doors to -5.15, so the bars stand out in front of the
    // leaves.
    for (const float x : {-0.8f, 0.8f}) boxes.push_back({0, {0.08f, hy - 0.3f, 0.15f}, {x, hy, -hz - 0.1f}, kBoxRib});
    // Walks the four corners by sign. A mark is centred 0.4 in from each edge with a half width of
    // 0.4, so it ends flush with the walls, and its top at 5.22 lies above the roof ribs.
    for (const float x : {-1.0f, 1.0f})
        for (const float z : {-1.0f, 1.0f})
            boxes.push_back({0, {0.4f, 0.12f, 0.4f}, {x * (hx - 0.4f), 2.0f * hy + 0.1f, z * (hz - 0.4f)}, kBoxMark});
    const float bounds[3] = {hx + 0.2f, hy + 0.2f, hz + 0.2f};
    const float centre[3] = {0.0f, hy, 0.0f};
    const datakit::MdbSpec spec = NodeBoxModelSpec(kContainerNodes, bounds, centre,
                                                   {{0.34f, 0.4f, 0.36f, 1.0f},
                                                    {0.25f, 0.3f, 0.27f, 1.0f},
                                                    {0.3f, 0.33f, 0.3f, 1.0f},
                                                    {0.95f, 0.8f, 0.1f, 1.0f}},
                                                   boxes);
    return datakit::WriteMdb(spec);
}

// The box entry the container reads: its centre offset, then its half extents.
std::vector<uint8_t> ContainerBundle() {
    // The box is described from the bottom-face origin, so its centre is at half the height.
    // Taking it from kContainerHalf keeps it equal to the drawn box.
    const float hy = kContainerHalf[1];
    return LocatorBundle({{u"剛体", u"body", {0.0f, hy, 0.0f}, 0.0f,
                           VehicleBlock({{u"centre", VehicleFloats({0.0f, hy, 0.0f})},
                                         {u"half_extents",
                                          VehicleFloats({kContainerHalf[0], hy, kContainerHalf[2]})}})}});
}

// Layer "main" plays "fly" (the tail rotor's quick turn), layer "roter"
// plays "roll" (one turn of the main rotor in 60 frames, paced by the
// layer's speed).
std::vector<uint8_t> ShipController() {
    // The numbers in the sequences are positions in the clip list, and those in the layers are
    // positions in the sequence list. "fly" must therefore be pushed before "roll", or the two
    // rotors' clips change places.
    datakit::CasSpec spec;
    datakit::CanmClipSpec fly = InsectClip(u"fly", 12.0f, true, 13);
    // The tail rotor turns about x because its blades are thin in x and lie in the y-z plane; the
    // main rotor's blades lie flat, so its turn goes about y. 13 keys leave 12 gaps of 30 degrees
    // in a full turn.
    const uint16_t tail =
        InsectTrack(spec.clips, fly, [](float p) { return std::array<float, 3>{kAirTwoPi * p, 0.0f, 0.0f}; });
    fly.nodes.push_back(datakit::CanmNode(u"tail_rotor", datakit::kCanmNoTrack, tail));
    // push_back copies the clip, so its node has to be in it by now; one added later to the local
    // would be lost.
    spec.clips.clips.push_back(fly);
    spec.sequences.push_back({u"fly", {0}});
    datakit::CanmClipSpec roll = InsectClip(u"roll", 60.0f, true, 13);
    const uint16_t turn =
        InsectTrack(spec.clips, roll, [](float p) { return std::array<float, 3>{0.0f, kAirTwoPi * p, 0.0f}; });
    roll.nodes.push_back(datakit::CanmNode(u"rotor", datakit::kCanmNoTrack, turn));
    spec.clips.clips.push_back(roll);
    spec.sequences.push_back({u"roll", {1}});
    // The two clips move different nodes, so the layers can play together without overwriting each
    // other, and one can be paced without the other.
    spec.layers = {{u"main", {InsectSequence(u"fly", 0)}}, {u"roter", {InsectSequence(u"roll", 1)}}};
    return datakit::WriteCas(spec);
}

// Shared by the single ship and the formation. The event bundle is written empty, since the ship
// has no timed events and no locators.
TpoNode ShipModelKey() {
    return TpoNode::Array({TpoNode::Array({TpoNode::String(u"app:/object/Transporter.rab"),
                                           TpoNode::String(u"Transporter.mdb")}),
                           TpoNode::String(u"app:/object/Transporter.cas"),
                           TpoNode::Data(datakit::WriteAnimationEventBundle({}, datakit::Endian::Little, {}, {}))});
}

// Adds the keys common to both ship classes and leaves the writer open, so that the caller can add
// its own before writing. "container" must stay the name of the hook node in kShipNodes.
void ShipKeys(datakit::TpoWriter& writer, const char16_t* className) {
    writer.Add(u"xgs_scene_object_class", TpoNode::String(className));
    writer.Add(u"animation_model", ShipModelKey());
    writer.Add(u"ragdoll", TpoNode::Array({TpoNode::String(u"app:/object/Transporter.hkt"),
                                           TpoNode::Data(InsectRagdollBinding(kShipNodes, kShipBones))}));
    writer.Add(u"container_node", TpoNode::String(u"container"));
}

// The transport-call candle: yellow smoke for three seconds, then the ship.
std::vector<uint8_t> TransportCandleParameters() {
    // The order is ship, container, cargo, then the list of number pairs; the places carry the
    // meaning.
    const TpoNode support =
        TpoNode::Array({TpoNode::String(kTransporterFile), TpoNode::String(kTransporterContainerFile),
                        TpoNode::String(kTransportCargoFile), TpoNode::Array({InsectFloats({1.0f, 1.0f})})});
    return SmokeCandleWeapon(u"Weapon_SmokeCandle02", 1, support, {1.0f, 0.9f, 0.2f, 0.8f});
}

// Does the same as Bytes above under another name: the unnamed namespaces of one source file are a
// single namespace, so a second Bytes with this signature would be a redefinition.
std::vector<uint8_t> AirBytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

}  // namespace

std::vector<uint8_t> TransporterParameters() {
    datakit::TpoWriter writer;
    ShipKeys(writer, u"Transporter");
    return writer.Write(datakit::Endian::Little);
}

// The container's model lies in the ship's archive, so the model name is what tells them apart.
// The third element carries the collision box from ContainerBundle.
std::vector<uint8_t> TransporterContainerParameters() {
    datakit::TpoWriter writer;
    writer.Add(u"xgs_scene_object_class", TpoNode::String(u"Transporter_Container"));
    writer.Add(u"animation_model",
               TpoNode::Array({TpoNode::Array({TpoNode::String(u"app:/object/Transporter.rab"),
                                               TpoNode::String(u"TransporterContainer.mdb")}),
                               TpoNode::Int(0), TpoNode::Data(ContainerBundle())}));
    return writer.Write(datakit::Endian::Little);
}

std::vector<uint8_t> TransporterFormationParameters(const std::vector<std::array<float, 3>>& offsets) {
    datakit::TpoWriter writer;
    ShipKeys(writer, u"Transporter_Formation");
    std::vector<TpoNode> entries;
    // One triple per ship in the caller's order. An empty list is valid and writes an empty array.
    for (const std::array<float, 3>& o : offsets) entries.push_back(InsectFloats({o[0], o[1], o[2]}));
    writer.Add(u"formation", TpoNode::Array(entries));
    return writer.Write(datakit::Endian::Little);
}

std::string TransportBatch() {
    return "REM The transport-call candle on the open test grid: a Vuduvi under pad 0\r\n"
           "REM throws it (fire), it lies where it stops and sends up yellow smoke,\r\n"
           "REM and three seconds later a rotor transport flies in with a container\r\n"
           "REM under its belly. It hovers over the candle, lets the container drop,\r\n"
           "REM climbs away and leaves. The container lands, settles and opens under\r\n"
           "REM a yellow ring on the radar, leaving a tank for the Vuduvi to board.\r\n"
           "build_vehicle_test_scene\r\n"
           "set_weapon 0 0 Weapon_SmokeCandle02\r\n"
           "player 0 0 0 0\r\n";
}

std::vector<datakit::CpkFileSpec> AirSupportEntries() {
    // The header holds the offsets as plain arrays, which a vector cannot store, so each row is
    // copied into a std::array first.
    std::vector<std::array<float, 3>> three;
    for (const auto& o : kFormationOffsets) three.push_back({o[0], o[1], o[2]});
    return {
        ArchiveEntry("object", "Transporter.tpo", TransporterParameters()),
        ArchiveEntry("object", "TransporterContainer.tpo", TransporterContainerParameters()),
        ArchiveEntry("object", "TransporterFormation.tpo", TransporterFormationParameters(three)),
        ArchiveEntry("object", "Transporter.rab",
                     datakit::WriteModelArchive({{u"Transporter.mdb", u"Model", ShipModel()},
                                                 {u"TransporterContainer.mdb", u"Model", ContainerModel()}})),
        ArchiveEntry("object", "Transporter.cas", ShipController()),
        ArchiveEntry("object", "Transporter.hkt", InsectRagdoll(kShipNodes, kShipBones, 8000.0f)),
        ArchiveEntry("Weapon", "Weapon_SmokeCandle02.tpo", TransportCandleParameters()),
        ArchiveEntry("bat", "transport.bat", AirBytes(TransportBatch())),
    };
}

}  // namespace sampledata
