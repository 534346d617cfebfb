/*
 * Builds the sample files of the walker as byte vectors, from constants and small helper tables.
 * VuvedoEntries is the end of the path: it calls the model, controller, ragdoll and parameter
 * builders and packs their results as archive entries. The files refer to each other by name only,
 * so a path written into a parameter file must match the entry name given in VuvedoEntries. Node
 * and bone tables are shared in the same way between models, ragdolls and bindings. There is no
 * mutable shared state, and the builders can run in any order.
 */
#include "tools/sampledata/walkers/VuvedoData.h"

#include <array>
#include <cmath>

#include "tools/datakit/animation/AnimationWriter.h"
#include "tools/datakit/mdb/MdbWriter.h"
#include "tools/datakit/tpo/TpoWriter.h"
#include "tools/sampledata/ArchiveEntry.h"
#include "tools/sampledata/InsectShapes.h"

namespace sampledata {
namespace vuvedo_data {

using datakit::TpoNode;

// ---- Body ----

enum BodyNode : int32_t { kRoot, kHull, kEye, kBodyNodeCount };
// Indexed by BodyNode, so the rows must keep the enum's order; the second field is the parent's
// index, -1 for the root. The eye's place is relative to the hull.
constexpr InsectNodeSpec kBodyNodes[kBodyNodeCount] = {
    {u"globalSRT", -1, {0.0f, 0.0f, 0.0f}},
    {u"hull", kRoot, {0.0f, 0.0f, 0.0f}},
    {u"eye", kHull, {0.0f, -3.0f, 9.0f}},
};

// The hips, in the order the body's frame reads them: front left, back
// left, back right (these three span the frame with +y up), front right.
constexpr float kHipPlaces[kVuvedoLegs][2] = {
    {kVuvedoHipOffset, kVuvedoHipOffset},
    {kVuvedoHipOffset, -kVuvedoHipOffset},
    {-kVuvedoHipOffset, -kVuvedoHipOffset},
    {-kVuvedoHipOffset, kVuvedoHipOffset},
};

// Each box gives its node, half sizes, centre relative to that node and an index into the three
// colours passed to NodeBoxModel. The eye box sits on kEye at the origin so that turning the node
// spins it in place.
std::vector<uint8_t> BodyModel() {
    // A flat hull, a raised dome, four hip knuckles, an eye on the front
    // that the "roll" clip turns and the cannon's snout under the nose.
    std::vector<NodeBox> boxes = {
        {kHull, {16.0f, 3.0f, 16.0f}, {0.0f, 0.0f, 0.0f}, 0},
        {kHull, {9.0f, 3.0f, 9.0f}, {0.0f, 5.0f, 0.0f}, 1},
        {kHull, {1.5f, 1.5f, 5.0f}, {0.0f, -4.0f, 14.0f}, 1},
        {kEye, {3.0f, 3.0f, 1.0f}, {0.0f, 0.0f, 0.0f}, 2},
    };
    // The knuckles come from the same table as the hip locators in BodyBundle, so moving a hip
    // moves both.
    for (const auto& hip : kHipPlaces) boxes.push_back({kHull, {3.0f, 3.0f, 3.0f}, {hip[0], 0.0f, hip[1]}, 1});
    const float bounds[3] = {18.0f, 8.0f, 18.0f};
    const float centre[3] = {0.0f, 2.0f, 0.0f};
    const std::vector<uint8_t> mdb = NodeBoxModel(
        kBodyNodes, bounds, centre, {{0.42f, 0.3f, 0.5f, 1.0f}, {0.2f, 0.16f, 0.26f, 1.0f}, {0.4f, 1.0f, 0.5f, 1.0f}}, boxes);
    // The inner name must equal the name + ".mdb" that ModelValue writes beside the archive's
    // path.
    return datakit::WriteModelArchive({{u"Vuvedo.mdb", u"Model", mdb}});
}

// The locators other code finds the body's attachment points by: hip0 to hip3, then the muzzle.
// All hang on the hull node, so the eye's roll does not move them.
std::vector<uint8_t> BodyBundle() {
    std::vector<datakit::MabLocatorSpec> locators;
    // One digit is enough while there are at most ten legs. VuvedoParameters builds the same names
    // for "body_config"; change both together.
    for (int32_t i = 0; i < kVuvedoLegs; ++i)
        locators.push_back({u"hip" + std::u16string(1, static_cast<char16_t>(u'0' + i)), u"hull", 0,
                            {kHipPlaces[i][0], 0.0f, kHipPlaces[i][1], 1.0f}, {}});
    // Half a unit ahead of the snout, whose box ends at z = 14 + 5 = 19.
    locators.push_back({u"発射口", u"hull", 0, {0.0f, -4.0f, 19.5f, 1.0f}, {}});
    // The extras run parallel to the locators, one default entry for each, so the vector is sized
    // only after the last locator is added.
    return datakit::WriteAnimationEventBundle({}, datakit::Endian::Little, locators,
                                              std::vector<datakit::MabLocatorExtraSpec>(locators.size()));
}

// One bone on the hull; the ragdoll file and its binding in the parameters are both built from
// this table and must stay in step.
constexpr InsectBoneSpec kBodyBones[] = {{"hull", kHull, -12.0f, 12.0f, 6.0f, -1}};

// One controller for the body and the parts: layer "main" with "roll", a
// slow turn of the eye (the parts have no "eye" node and keep still).
std::vector<uint8_t> Controller() {
    datakit::CasSpec spec;
    datakit::CasLayerSpec main{u"main", {}};
    datakit::CanmClipSpec clip = InsectClip(u"roll", 120.0f, true, 9);
    // The phase p becomes an angle about z: 0.25 gives 1.5708, a quarter turn. A full turn ends in
    // the pose it began with, so the loop has no jump. The returned track index goes into the
    // eye's node below.
    const uint16_t t = InsectTrack(spec.clips, clip, [](float p) { return std::array<float, 3>{0.0f, 0.0f, 6.2831853f * p}; });
    clip.nodes.push_back(datakit::CanmNode(u"eye", datakit::kCanmNoTrack, t));
    // This stores a copy, so the clip's nodes have to be complete before it. The layer is likewise
    // filled before it is pushed.
    spec.clips.clips.push_back(clip);
    // The 0 is the index of the only clip, and the 0 in the layer's animation below is the index
    // of this sequence.
    spec.sequences.push_back({u"roll", {0}});
    main.animations.push_back(InsectSequence(u"roll", 0));
    spec.layers.push_back(main);
    return datakit::WriteCas(spec);
}

TpoNode Str(const std::u16string& s) { return TpoNode::String(s); }

// A leg is a list of part file and count pairs, from the hip outwards: two joints, then one tip.
// Stretched straight that is 2 x 32 + 24 = 88 units.
TpoNode Leg(const char16_t* tip) {
    return TpoNode::Array({TpoNode::Array({Str(u"app:/object/VuvedoJoint.tpo"), TpoNode::Int(kVuvedoJointsPerLeg)}),
                           TpoNode::Array({Str(u"app:/object/" + std::u16string(tip) + u".tpo"), TpoNode::Int(1)})});
}

// The value has three members: the archive path with the model's name inside it, the controller,
// and the locator bundle as raw data. Body and parts all name the one "Vuvedo.cas".
TpoNode ModelValue(const std::u16string& name, const std::vector<uint8_t>& bundle) {
    return TpoNode::Array({TpoNode::Array({Str(u"app:/object/" + name + u".rab"), Str(name + u".mdb")}),
                           Str(u"app:/object/Vuvedo.cas"), TpoNode::Data(bundle)});
}

// ---- Parts ----

// A part is one node with the segment along +z from "元" (its origin) to "先".
constexpr InsectNodeSpec kPartNodes[1] = {{u"base", -1, {0.0f, 0.0f, 0.0f}}};

// The values index kClasses in PartParameters, so the order matters.
enum PartKind : int32_t { kJoint, kToe, kBeam };

// The stem of every file of a part: kToe gives "VuvedoToe" whole and "VuvedoToe_d" broken. Keep it
// to ASCII, since VuvedoEntries narrows it character by character.
std::u16string PartName(PartKind kind, bool broken) {
    const char16_t* base = kind == kJoint ? u"VuvedoJoint" : kind == kToe ? u"VuvedoToe" : u"VuvedoBeam";
    return std::u16string(base) + (broken ? u"_d" : u"");
}

float PartLength(PartKind kind) { return kind == kJoint ? kVuvedoJointLength : kVuvedoTipLength; }

// Every box hangs on node 0 and is placed from the length l, so changing a length constant moves
// the shapes together with PartBundle's locators. The broken form has the same shape for each
// kind, scaled by l.
std::vector<uint8_t> PartModel(PartKind kind, bool broken) {
    const float l = PartLength(kind);
    std::vector<NodeBox> boxes;
    if (!broken) {
        boxes.push_back({0, {1.6f, 1.6f, 1.6f}, {0.0f, 0.0f, 0.0f}, 1});               // the knuckle
        // Half size and centre are both l / 2, so the shank runs exactly from 0 to l.
        boxes.push_back({0, {1.0f, 1.0f, 0.5f * l}, {0.0f, 0.0f, 0.5f * l}, 0});       // the shank
        // With l = 24 the spike covers z 19 to 25 and its point passes the "先" locator by one
        // unit.
        if (kind == kToe) boxes.push_back({0, {0.5f, 0.5f, 3.0f}, {0.0f, 0.0f, l - 2.0f}, 2});  // the spike
        // With l = 24 the emitter covers z 20 to 24, flush with the segment's end.
        if (kind == kBeam) boxes.push_back({0, {1.8f, 1.8f, 2.0f}, {0.0f, 0.0f, l - 2.0f}, 2});  // the emitter
    } else {
        // Shot off: a charred stump and a loose splinter.
        boxes.push_back({0, {1.2f, 1.2f, 1.2f}, {0.0f, 0.0f, 0.0f}, 1});
        // The stump covers the first half of the segment, 0 to 16 for a joint of 32.
        boxes.push_back({0, {0.8f, 0.8f, 0.25f * l}, {0.0f, 0.0f, 0.25f * l}, 1});
        // The splinter starts where the stump ends and is set a little to the side: z 16 to 22.4
        // for a joint.
        boxes.push_back({0, {0.5f, 0.5f, 0.1f * l}, {0.3f, 0.2f, 0.6f * l}, 1});
    }
    // The one unit of margin takes in the spike's point: for l = 24 the box runs along z from -1
    // to 25.
    const float bounds[3] = {2.0f, 2.0f, 0.5f * l + 1.0f};
    const float centre[3] = {0.0f, 0.0f, 0.5f * l};
    // The third colour shows only on boxes with index 2, the spike and the emitter.
    const std::array<float, 4> tipColour = kind == kBeam ? std::array<float, 4>{1.0f, 0.3f, 0.3f, 1.0f}
                                                         : std::array<float, 4>{0.85f, 0.85f, 0.9f, 1.0f};
    const std::vector<uint8_t> mdb =
        NodeBoxModel(kPartNodes, bounds, centre, {{0.42f, 0.3f, 0.5f, 1.0f}, {0.15f, 0.12f, 0.18f, 1.0f}, tipColour}, boxes);
    return datakit::WriteModelArchive({{PartName(kind, broken) + u".mdb", u"Model", mdb}});
}

// Locators of one part. The lengths come from PartLength as in PartModel, so "先" lies at the
// shank's end, where z = l.
std::vector<uint8_t> PartBundle(PartKind kind) {
    const float l = PartLength(kind);
    std::vector<datakit::MabLocatorSpec> locators = {{u"元", u"base", 0, {0.0f, 0.0f, 0.0f, 1.0f}, {}},
                                                     {u"先", u"base", 0, {0.0f, 0.0f, l, 1.0f}, {}}};
    // Extras pair with locators by position: whoever adds a locator below must add one extra as
    // well.
    std::vector<datakit::MabLocatorExtraSpec> extras(2);
    if (kind == kToe) {
        // Shares its place with "先" but carries a value of 6 in its extra, which the plain end
        // locator does not.
        locators.push_back({u"ダメージ判定", u"base", 0, {0.0f, 0.0f, l, 1.0f}, {}});
        extras.push_back({6.0f, {}});
    }
    if (kind == kBeam) {
        // One unit beyond the emitter's face, z = 25 for l = 24.
        locators.push_back({u"発射口", u"base", 0, {0.0f, 0.0f, l + 1.0f, 1.0f}, {}});
        extras.push_back({});
    }
    return datakit::WriteAnimationEventBundle({}, datakit::Endian::Little, locators, extras);
}

// A single bone over the whole segment. PartParameters binds to it and VuvedoEntries builds the
// ragdolls from it, so both take it from here.
std::vector<InsectBoneSpec> PartBones(PartKind kind) { return {{"segment", 0, 0.0f, PartLength(kind), 1.5f, -1}}; }

std::vector<uint8_t> PartParameters(PartKind kind) {
    static const char16_t* const kClasses[] = {u"VuvedoFootParts_Joint", u"VuvedoFootParts_Toe", u"VuvedoFootParts_Beam"};
    datakit::TpoWriter writer;
    writer.Add(u"xgs_scene_object_class", Str(kClasses[kind]));
    writer.Add(u"game_object_durability", TpoNode::Float(kVuvedoPartDurability));
    const std::vector<InsectBoneSpec> bones = PartBones(kind);
    const std::vector<uint8_t> bundle = PartBundle(kind);
    // Whole and broken form get the same keys, the broken ones with "_d". Both share one locator
    // bundle and one bone list; only the file names differ.
    for (bool broken : {false, true}) {
        const std::u16string name = PartName(kind, broken);
        writer.Add(broken ? u"animation_model_d" : u"animation_model", ModelValue(name, bundle));
        writer.Add(broken ? u"ragdoll_d" : u"ragdoll",
                   TpoNode::Array({Str(u"app:/object/" + name + u".hkt"), TpoNode::Data(InsectRagdollBinding(kPartNodes, bones))}));
    }
    writer.Add(u"vuvedo_mat_uv_scroll", TpoNode::Array({}));
    // The other kinds get no bullet keys at all.
    if (kind == kBeam) {
        writer.Add(u"bullet_class", Str(u"LaserBullet01"));
        // The beam's hit: a glow and a flash of its colour, 3 and 4 times
        // its width, 20 steps of six bent sparks fanning back off it.
        writer.Add(u"bullet_custom_param",
                   TpoNode::Array({InsectFloats({1.0f, 1.0f, 1.0f, 1.0f}), InsectFloats({1.0f, 1.0f, 1.0f, 1.0f}),
                                   TpoNode::Float(3.0f), TpoNode::Float(4.0f), TpoNode::Int(20), TpoNode::Int(6),
                                   TpoNode::Float(0.3f), TpoNode::Float(0.9f), TpoNode::Float(1.0f),
                                   TpoNode::Float(0.15f), TpoNode::Int(6)}));
    }
    return writer.Write(datakit::Endian::Little);
}

}  // namespace vuvedo_data

// The body's parameters. Besides plain values they tie the legs together: "body_config" names a
// hip locator and a leg key for each leg, and the leg keys, added further down, list the part
// files.
std::vector<uint8_t> VuvedoParameters() {
    using namespace vuvedo_data;
    datakit::TpoWriter writer;
    writer.Add(u"xgs_scene_object_class", Str(u"Vuvedo"));
    writer.Add(u"game_object_durability", TpoNode::Float(kVuvedoDurability));
    writer.Add(u"game_object_encount", InsectFloats({300.0f, 150.0f}));
    writer.Add(u"game_object_level_adjust", TpoNode::Float(10.0f));
    writer.Add(u"animation_model", ModelValue(u"Vuvedo", BodyBundle()));
    writer.Add(u"ragdoll", TpoNode::Array({Str(u"app:/object/Vuvedo.hkt"), TpoNode::Data(InsectRagdollBinding(kBodyNodes, kBodyBones))}));
    // The wreck's landing: a heavy metal thud and a light shake, then 20
    // steps of quiet.
    writer.Add(u"ragdoll_contact", TpoNode::Array({Str(u"vehicle_hit_heavy"), TpoNode::Float(kVuvedoContactThreshold),
                                                   TpoNode::Float(0.3f), TpoNode::Float(1.0f),
                                                   TpoNode::Int(kVuvedoContactInterval)}));
    std::vector<TpoNode> config;
    // With kVuvedoBeamLeg = 1 only "hip1", the back left one in kHipPlaces, gets "leg_beam"; the
    // other three get "leg_toe".
    for (int32_t i = 0; i < kVuvedoLegs; ++i)
        config.push_back(TpoNode::Array({Str(u"hip" + std::u16string(1, static_cast<char16_t>(u'0' + i))),
                                         Str(i == kVuvedoBeamLeg ? u"leg_beam" : u"leg_toe")}));
    writer.Add(u"body_config", TpoNode::Array(std::move(config)));
    // This key and the next must be spelled as in the "body_config" entries above.
    writer.Add(u"leg_toe", Leg(u"VuvedoToe"));
    writer.Add(u"leg_beam", Leg(u"VuvedoBeam"));
    writer.Add(u"material_animation", TpoNode::Array({TpoNode::Array({TpoNode::Int(0), TpoNode::Int(0)}),
                                                      TpoNode::Array({TpoNode::Int(0), TpoNode::Int(2)})}));
    writer.Add(u"bullet_factory", Str(u"PlasmaBullet01"));
    // The cannon's bolt: tinted by its blue, a trail of 20 steps.
    writer.Add(u"bullet_custom_param", TpoNode::Array({TpoNode::Int(1), TpoNode::Int(20)}));
    return writer.Write(datakit::Endian::Little);
}

// Lines end in CR LF. The player's -90 and the enemy's 30 give the 120 units the remark speaks of,
// and "Vuvedo.tpo" must match the entry's name.
std::string VuvedoBatch() {
    return "REM The long-legged walker 120 units before the Vuduvi on the sample map, under its\r\n"
           "REM AI: it rises on arched legs, steps one foot at a time towards him, stabs at him\r\n"
           "REM with a toe, fires its slow plasma cannon, and its beam leg sweeps a laser. Shot\r\n"
           "REM legs lose their parts one by one; killed, it tumbles and is gone in 30 s.\r\n"
           "map_hup\r\n"
           "map Sample clear\r\n"
           "player 0 1 -90 0\r\n"
           "enemy Vuvedo.tpo 0 40 30 3.1415927\r\n";
}

// Gives 20 entries: the batch, four files for the body and five for each of the three part kinds.
std::vector<datakit::CpkFileSpec> VuvedoEntries() {
    using namespace vuvedo_data;
    const std::string batch = VuvedoBatch();
    // The batch goes in as its bare characters, without a terminating zero.
    std::vector<datakit::CpkFileSpec> entries = {
        ArchiveEntry("bat", "vuvedo.bat", std::vector<uint8_t>(batch.begin(), batch.end())),
        ArchiveEntry("object", "Vuvedo.tpo", VuvedoParameters()),
        ArchiveEntry("object", "Vuvedo.rab", BodyModel()),
        ArchiveEntry("object", "Vuvedo.cas", Controller()),
        ArchiveEntry("object", "Vuvedo.hkt", InsectRagdoll(kBodyNodes, kBodyBones, 400.0f))};
    for (PartKind kind : {kJoint, kToe, kBeam}) {
        const std::u16string name = PartName(kind, false);
        // Copies each UTF-16 unit into a char, which keeps the name intact only because part names
        // are ASCII.
        const std::string narrow(name.begin(), name.end());
        const std::vector<InsectBoneSpec> bones = PartBones(kind);
        entries.push_back(ArchiveEntry("object", narrow + ".tpo", PartParameters(kind)));
        entries.push_back(ArchiveEntry("object", narrow + ".rab", PartModel(kind, false)));
        entries.push_back(ArchiveEntry("object", narrow + "_d.rab", PartModel(kind, true)));
        entries.push_back(ArchiveEntry("object", narrow + ".hkt", InsectRagdoll(kPartNodes, bones, 20.0f)));
        // Same bones as the whole part, but with 10 in place of 20 as the last argument.
        entries.push_back(ArchiveEntry("object", narrow + "_d.hkt", InsectRagdoll(kPartNodes, bones, 10.0f)));
    }
    return entries;
}

}  // namespace sampledata
