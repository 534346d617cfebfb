/*
 * Builds the winged soldier's sample data by extending the shared soldier: its model gains a pack
 * and wings, its controller two clips, a wing layer and flight variables, and its parameter file
 * the keys for glow, streamers and hair. These parts meet through strings: the bundle hangs
 * locators on nodes the model adds, the parameter file names those locators, and the entry list
 * stores files under the paths that the header's constants give. The laser is a weapon file of its
 * own, and the batch puts the soldier into a test scene.
 */
#include "tools/sampledata/PaleWingData.h"

#include <cmath>

#include "tools/datakit/tpo/TpoWriter.h"
#include "tools/datakit/weapon/WeaponParamWriter.h"
#include "tools/sampledata/ArchiveEntry.h"
#include "tools/sampledata/HudData.h"
#include "tools/sampledata/SoldierData.h"
#include "tools/sampledata/WeaponNames.h"

namespace sampledata {

namespace {

using datakit::TpoNode;

// Pi, as locator turns are in radians; about y it makes a locator face backwards.
constexpr float kHalfTurn = 3.1415927f;

TpoNode WingFloats(std::initializer_list<float> values) {
    std::vector<TpoNode> out;
    for (float v : values) out.push_back(TpoNode::Float(v));
    return TpoNode::Array(out);
}

// Encodes a small set of keys as a complete file image in memory, for embedding as the parameters
// of a locator or an event. It is little-endian like the bundle around it; the two have to change
// together.
std::vector<uint8_t> WingBlob(std::initializer_list<std::pair<const char16_t*, TpoNode>> values) {
    datakit::TpoWriter writer;
    for (const auto& [key, value] : values) writer.Add(key, value);
    return writer.Write(datakit::Endian::Little);
}

// A node of the wing unit: offset from its parent and a turn about z (a
// wing rising outwards).
int32_t AddWingNode(datakit::MdbSpec& spec, const char16_t* name, int32_t parent, float x, float y, float z,
                    float turnZ) {
    // The name is appended first so that size() - 1 is its index. Names and nodes are counted
    // separately; the return value is the node's number, for use as a parent or as a mesh's node,
    // so a parent has to be added before its children.
    spec.names.emplace_back(name);
    datakit::MdbNodeSpec node;
    node.parent = parent;
    node.name = static_cast<int32_t>(spec.names.size() - 1);
    // Elements 0 and 1 say where the node's x axis ends up, 4 and 5 its y axis, and 12 to 14 hold
    // the offset; the rest keep the spec's defaults. A turn of 0.35 radians gives an x axis of
    // about (0.94, 0.34).
    const float c = std::cos(turnZ), s = std::sin(turnZ);
    node.local[0] = c;
    node.local[1] = s;
    node.local[4] = -s;
    node.local[5] = c;
    node.local[12] = x;
    node.local[13] = y;
    node.local[14] = z;
    spec.nodes.push_back(node);
    return static_cast<int32_t>(spec.nodes.size() - 1);
}

// Returns the index of the first node with this name, passing over nodes whose name index is
// negative. An unknown name yields 0, the first node, so a misspelt one raises no error and the
// parts meant for it hang there instead.
int32_t FigureNode(const datakit::MdbSpec& spec, const char16_t* name) {
    for (size_t i = 0; i < spec.nodes.size(); ++i) {
        const int32_t n = spec.nodes[i].name;
        if (n >= 0 && spec.names[static_cast<size_t>(n)] == name) return static_cast<int32_t>(i);
    }
    return 0;
}

// The wings' hair-like strand: segment, colour, wave, widths, inertia,
// damping, gravity, follow, impulse, impulse damping, movement, passes.
TpoNode HairSet(float r, float g, float b, float movement) {
    // Sixteen values told apart by position alone. The colour and the movement are what differ
    // between the two states the parameter file passes.
    return WingFloats({0.06f, r, g, b, 1.0f, 0.5f, 0.05f, 0.01f, 0.02f, 0.9f, 0.002f, 0.8f, 0.002f, 0.9f, movement,
                       2.0f});
}

}  // namespace

datakit::MdbSpec PaleWingModelSpec() {
    datakit::MdbSpec spec = SoldierModelSpec();
    const int32_t chest = FigureNode(spec, u"chest");
    // The pack on the back, and a wing either side rising outwards.
    const int32_t centre = AddWingNode(spec, u"booster_center", chest, 0.0f, 0.1f, -0.17f, 0.0f);
    // The wings extend along x in opposite directions, so opposite turns lift both: at -0.35 the
    // left wing's outward direction, -x, becomes about (-0.94, 0.34), the mirror of the right's.
    const int32_t left = AddWingNode(spec, u"wing_l", centre, -0.08f, 0.05f, -0.03f, -0.35f);
    const int32_t right = AddWingNode(spec, u"wing_r", centre, 0.08f, 0.05f, -0.03f, 0.35f);
    // Has to follow the last AddWingNode, since it works on the node list as it stands and would
    // miss a node added later.
    datakit::LinkMdbNodes(spec.nodes);
    const float white[4] = {0.85f, 0.88f, 0.92f, 1.0f};
    const float glow[4] = {0.45f, 0.75f, 1.0f, 1.0f};
    spec.names.emplace_back(u"Wing");
    spec.materials.push_back(datakit::LitMaterialSpec(static_cast<int32_t>(spec.names.size() - 1), white));
    const int32_t wingMaterial = static_cast<int32_t>(spec.materials.size() - 1);
    spec.names.emplace_back(u"WingEdge");
    spec.materials.push_back(datakit::LitMaterialSpec(static_cast<int32_t>(spec.names.size() - 1), glow));
    const int32_t edgeMaterial = static_cast<int32_t>(spec.materials.size() - 1);
    const float pack[3] = {0.12f, 0.15f, 0.06f};
    const float packAt[3] = {0.0f, 0.0f, -0.02f};
    spec.meshes.push_back(datakit::BoxMeshSpec(centre, pack, packAt, wingMaterial));
    const float nozzle[3] = {0.035f, 0.05f, 0.035f};
    for (float x : {-0.08f, 0.08f}) {
        const float at[3] = {x, -0.15f, -0.05f};
        spec.meshes.push_back(datakit::BoxMeshSpec(centre, nozzle, at, edgeMaterial));
    }
    const float blade[3] = {0.3f, 0.025f, 0.1f};
    const float edge[3] = {0.3f, 0.012f, 0.02f};
    // side mirrors the offsets along x. The blade's centre is 0.3 out from the wing's node, and
    // PaleWingBundle puts the streamers at 0.6, so a change of wing span concerns both places.
    for (const auto& [node, side] : {std::pair{left, -1.0f}, std::pair{right, 1.0f}}) {
        const float at[3] = {0.3f * side, 0.0f, 0.0f};
        const float edgeAt[3] = {0.3f * side, 0.0f, -0.11f};
        spec.meshes.push_back(datakit::BoxMeshSpec(node, blade, at, wingMaterial));
        spec.meshes.push_back(datakit::BoxMeshSpec(node, edge, edgeAt, edgeMaterial));
    }
    return spec;
}

datakit::CasSpec PaleWingControllerSpec() {
    datakit::CasSpec spec = FigureControllerSpec(u"assault");
    // AddFigureClip returns a sequence index, which the animation then refers to. Clips and
    // animations are appended, so the numbers the base controller already uses don't move.
    const uint32_t fly = AddFigureClip(spec, FigureClip::kFly);
    const uint32_t recovery = AddFigureClip(spec, FigureClip::kBoostDownRise);
    spec.layers[0].animations.push_back(FigureAnimation(u"assault_fly", fly));
    spec.layers[0].animations.push_back(FigureAnimation(u"down_recovery", recovery));
    // The wing unit's own layer: its clips only pace the wing states (the
    // looping still and the short one, sequences 0 and 1 of the figure).
    datakit::CasLayerSpec wing{u"flying_unit", {}};
    wing.animations = {FigureLayerAnimation(u"close", 0), FigureLayerAnimation(u"open", 0),
                       FigureLayerAnimation(u"emergency_open", 0), FigureLayerAnimation(u"emergency_close", 1)};
    spec.layers.push_back(wing);
    for (const char16_t* v : {u"v_fly_speed", u"v_fly_direction", u"v_fly_move_posture"})
        spec.variables.push_back({v, 0, 0.0f, 0});
    return spec;
}

std::vector<uint8_t> PaleWingBundle() {
    const datakit::Endian endian = datakit::Endian::Little;
    // Jets under the pack pointing down and back, the core's glow behind
    // it, the angle limit facing backwards (the wing never tips forward),
    // streamers at the wing tips, a strand of hair at the back of the head.
    const std::vector<datakit::MabLocatorSpec> locators = {
        {u"light_head", u"light_head", 0, {0.0f, 0.0f, 0.05f, 1.0f}, {}},
        {u"booster_l", u"booster_center", 2, {-0.08f, -0.2f, -0.05f, 1.0f}, {1.9f, 0.0f, 0.0f}},
        {u"booster_r", u"booster_center", 2, {0.08f, -0.2f, -0.05f, 1.0f}, {1.9f, 0.0f, 0.0f}},
        {u"booster_core", u"booster_center", 2, {0.0f, 0.0f, -0.09f, 1.0f}, {0.0f, kHalfTurn, 0.0f}},
        {u"booster_angle_limit", u"chest", 2, {0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, kHalfTurn, 0.0f}},
        {u"streamer_l", u"wing_l", 0, {-0.6f, 0.0f, -0.05f, 1.0f}, {}},
        {u"streamer_r", u"wing_r", 0, {0.6f, 0.0f, -0.05f, 1.0f}, {}},
        {u"hair_1", u"kubi", 0, {0.0f, 0.22f, -0.11f, 1.0f}, {}},
    };
    // Runs parallel to locators: extras[i] belongs to locators[i], and 5 and 6 are the two
    // streamers counted from 0. A locator inserted before them shifts these numbers.
    std::vector<datakit::MabLocatorExtraSpec> extras(locators.size());
    const std::vector<uint8_t> streamer = WingBlob({{u"width", TpoNode::Float(0.25f)},
                                                    {u"border", TpoNode::Float(2.0f)},
                                                    {u"fade", TpoNode::Float(4.0f)}});
    extras[5].params = streamer;
    extras[6].params = streamer;
    return datakit::WriteAnimationEventBundle(
        {{u"reload", {{u"武器", 24.0f, WingBlob({{u"weapon_set", TpoNode::Int(0)}})}}}}, endian, locators, extras);
}

std::vector<uint8_t> PaleWingParameters() {
    datakit::TpoWriter writer = SoldierParameterWriter(u"PaleWing", kPaleWingController, PaleWingBundle(), nullptr,
                                                       kPaleWingArchive, kPaleWingModel);
    writer.Add(u"pale_wing_booster_core", TpoNode::String(u"booster_core"));
    writer.Add(u"pale_wing_streamer_setting",
               TpoNode::Array({TpoNode::String(u"streamer_l"), TpoNode::String(u"streamer_r")}));
    // Pairs a locator with the name of another key in this same file, which holds the strand's
    // settings.
    writer.Add(u"pale_wing_hair_setting",
               TpoNode::Array({TpoNode::Array({TpoNode::String(u"hair_1"), TpoNode::String(u"pale_wing_hair_1")})}));
    // Twenty points; pale at rest, glowing and streaming in flight.
    writer.Add(u"pale_wing_hair_1",
               TpoNode::Array({TpoNode::Int(20), HairSet(0.8f, 0.85f, 0.95f, 0.3f), HairSet(0.6f, 0.9f, 1.6f, 0.8f)}));
    // The HUD's reload gauges: none, the wing unit's weapons show their
    // readiness in their own panels (1).
    writer.Add(u"gauge_setting", TpoNode::Array({TpoNode::Int(1)}));
    // One set in the right hand: the energy laser (slot 0) and the rifle (slot 1).
    writer.Add(u"soldier_weapon_slot",
               TpoNode::Array({TpoNode::Array({TpoNode::Array({TpoNode::Int(0), TpoNode::Int(1)}),
                                               TpoNode::String(u"weapon"), TpoNode::String(u"hand_r")})}));
    return writer.Write(datakit::Endian::Little);
}

std::vector<uint8_t> VaverLaserParameters() {
    // Pale blue beams; the magazine refills from the soldier's reserve.
    const TpoNode custom = TpoNode::Array(
        {WingFloats({0.6f, 0.85f, 1.0f, 1.0f}), WingFloats({0.4f, 0.7f, 1.0f, 1.0f}), TpoNode::Float(3.0f),
         TpoNode::Float(4.0f), TpoNode::Int(20), TpoNode::Int(6), TpoNode::Float(0.3f), TpoNode::Float(0.9f),
         TpoNode::Float(1.0f), TpoNode::Float(0.15f), TpoNode::Int(6)});
    datakit::WeaponParamWriter writer;
    GunKeys(writer, {u"LaserBullet01", 12.0f, 60, 25.0f, 0.4f, {0.4f, 0.8f, 1.0f, 1.0f}, &custom, 10});
    // The three header values belong together: a full magazine of 20 rounds costs 30 energy, 1.5 a
    // round, and refills over 60 steps.
    writer.Set(u"AmmoCount", TpoNode::Int(kVaverLaserAmmo));
    writer.Set(u"ReloadTime", TpoNode::Int(kVaverLaserReload));
    writer.Set(u"EnergyChargeRequire", TpoNode::Float(kVaverLaserEnergy));
    writer.Set(u"ShellCase", TpoNode::Array({}));
    NameWeapon(writer, u"Weapon_VaverLaser01");
    return writer.Write(u"Weapon_BasicShoot");
}

// The 3 in the soldier command is the table row the header holds as kPaleWingSoldierRow, written
// out here as text, so the two change together. The row is chosen before the player is placed.
std::string PaleWingBatch() {
    return "REM A Daze Vaver under pad 0 on the open test grid: hold jump (A) to\r\n"
           "REM take off and fly on the wing unit's jets; the energy falls while\r\n"
           "REM it thrusts, and an empty reserve overheats the wings until it has\r\n"
           "REM refilled. The laser (right trigger) reloads from the same reserve.\r\n"
           "build_vehicle_test_scene\r\n"
           "set_player_soldier 0 3\r\n"
           "player 0 0 0 0\r\n";
}

// The folders and names here have to agree with the header's path constants: "Object" and
// "PaleWing.cas" correspond to app:/Object/PaleWing.cas, the controller that the parameter file
// names.
std::vector<datakit::CpkFileSpec> PaleWingEntries() {
    const std::string batch = PaleWingBatch();
    return {
        ArchiveEntry("Object", "PaleWing01.tpo", PaleWingParameters()),
        ArchiveEntry("Object", "PaleWing.cas", datakit::WriteCas(PaleWingControllerSpec())),
        ArchiveEntry("Object", "PaleWing.rab",
                     datakit::WriteModelArchive({{kPaleWingModel, u"Model", datakit::WriteMdb(PaleWingModelSpec())}})),
        ArchiveEntry("Weapon", "Weapon_VaverLaser01.tpo", VaverLaserParameters()),
        ArchiveEntry("bat", "palewing.bat", std::vector<uint8_t>(batch.begin(), batch.end())),
    };
}

}  // namespace sampledata
