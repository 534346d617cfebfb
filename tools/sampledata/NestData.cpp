/*
 * Builds in memory the sample files of two ant nests: parameters, box models, controllers,
 * ragdolls and two batch texts. NestEntries calls the builders and wraps each result as an archive
 * entry. One pair of half width and height per nest goes to its model, ragdoll and ragdoll
 * binding, so that the shape and the bodies agree. The pieces refer to one another by strings
 * (clip, body, point and node names, archive paths) which nothing here compares, so a rename has
 * to be made at both ends.
 */
#include "tools/sampledata/EnemyRewards.h"
#include "tools/sampledata/NestData.h"

#include <algorithm>
#include <string>

#include "tools/datakit/animation/AnimationWriter.h"
#include "tools/datakit/mdb/MdbWriter.h"
#include "tools/datakit/physics/CollisionFileWriter.h"
#include "tools/datakit/tpo/TpoWriter.h"
#include "tools/sampledata/ArchiveEntry.h"

namespace sampledata {

namespace {

using datakit::TpoNode;

struct NestClip {
    const char16_t* name;
    // The clip's end frame in the controller; the sequence it samples is 120 long whatever this
    // says.
    float frames;
};

// The soil colour of both nests.
constexpr float kSoil[4] = {0.42f, 0.30f, 0.18f, 1.0f};
// The mounds' half widths at the foot and heights, world units.
constexpr float kHillHalf = 3.0f, kHillHeight = 3.0f;
// The half width has to stay above half the height, or NestBodies gets a capsule of no or negative
// length; here 8 against 3.
constexpr float kBigNestHalf = 8.0f, kBigNestHeight = 6.0f;

TpoNode NestVector(std::initializer_list<float> values) {
    std::vector<TpoNode> out;
    for (float v : values) out.push_back(TpoNode::Float(v));
    return TpoNode::Array(out);
}

// A controller whose layer "main" holds the clips, each holding the model
// still for its length; clip 1 ("fall") is the one "dead" plays.
std::vector<uint8_t> NestController(const std::vector<NestClip>& clips) {
    datakit::CasSpec spec;
    // One constant track of zeros serves both clips: their "Root" node refers to it as track 0.
    spec.clips.tracks = {datakit::ConstantTrack(0.0f, 0.0f, 0.0f)};
    for (const char16_t* name : {u"still", u"fall"}) {
        datakit::CanmClipSpec clip;
        clip.name = name;
        // The key interval equals the length, so the single key covers the whole clip.
        clip.length = 120.0f;
        clip.keyInterval = 120.0f;
        clip.keyCount = 1;
        datakit::CanmNodeSpec node;
        node.name = u"Root";
        node.tracks[0] = 0;
        clip.nodes = {node};
        spec.clips.clips.push_back(clip);
        // The index is taken before the push, so it is the number of sequences so far: 0 for
        // "still", 1 for "fall". Each clip is pushed just before its sequence, which keeps the two
        // lists in step.
        spec.sequences.push_back({name, {static_cast<uint32_t>(spec.sequences.size())}});
    }
    datakit::CasLayerSpec main;
    main.name = u"main";
    for (const NestClip& c : clips) {
        // Compared as a string because the names are plain pointers. The 0 and 1 are positions in
        // the list of sequences above, so reordering "still" and "fall" there would swap them
        // here. Both hold the same pose; what sets "fall" apart is its name, to which the big
        // nest's bundle ties its events.
        const uint32_t sequence = std::u16string(c.name) == u"dead" ? 1u : 0u;
        datakit::CasCommandSpec sample;
        sample.op = 0;  // sample the sequence into the layer's output at the layer's time
        sample.a[0] = datakit::CasPose(-1, -1);
        sample.a[1] = datakit::CasInt(static_cast<int32_t>(sequence));
        sample.a[2] = datakit::CasLayerTime();
        datakit::CasAnimationSpec a;
        a.name = c.name;
        a.update = datakit::CasCommandList{sample};
        a.end = datakit::CasEndFrame(c.frames);
        main.animations.push_back(a);
    }
    spec.layers = {main};
    return datakit::WriteCas(spec);
}

// The mound's bodies, both on its root node: two capsules lying crosswise
// through it at half its height (along x, then along z), reaching its foot
// on every side and its top. The first is the one that moves the root node.
struct NestBody {
    const char* name;
    float axis[3];  // the capsule's direction
    // Half the distance between the centres of the two round ends; the ends reach a further radius
    // beyond it.
    float halfLength;
    float radius;
};

// Takes half the height as the radius, so the capsules touch the ground and the top, and shortens
// them by that radius so that the round ends stop at the mound's foot. The ant hill (3, 3) gets
// radius 1.5 and half length 1.5, reaching 3; the big nest (8, 6) gets 3 and 5, reaching 8.
std::vector<NestBody> NestBodies(float half, float height) {
    const float r = height * 0.5f;
    return {{"mound", {1.0f, 0.0f, 0.0f}, half - r, r},
            {"mound_z", {0.0f, 0.0f, 1.0f}, half - r, r}};
}

// Turns each of NestBodies' capsules into a bone given by its two end points. For the ant hill
// "mound" runs from (-1.5, 1.5, 0) to (1.5, 1.5, 0).
std::vector<uint8_t> NestRagdoll(float half, float height) {
    datakit::RagdollSpec spec;
    for (const NestBody& body : NestBodies(half, height)) {
        datakit::RagdollBoneSpec bone;
        bone.name = body.name;
        for (int k = 0; k < 3; ++k) {
            // Only y is raised, by half the height: the model stands on y 0 and the capsules lie
            // at its middle.
            const float centre = k == 1 ? height * 0.5f : 0.0f;
            bone.from[k] = centre - body.axis[k] * body.halfLength;
            bone.to[k] = centre + body.axis[k] * body.halfLength;
        }
        bone.radius = body.radius;
        bone.mass = 50.0f;
        spec.bones.push_back(bone);
    }
    return datakit::WriteRagdollCollisionFile(spec);
}

// Ties the bodies to the model's node in both directions. Every body is placed from "Root", half
// the height above it; in return only "mound" places "Root", with the offset negated to come back
// down to the foot. It needs the same half and height as the NestRagdoll file it goes with.
std::vector<uint8_t> NestRagdollBinding(float half, float height) {
    const float middle = height * 0.5f;
    std::vector<TpoNode> from;
    for (const NestBody& body : NestBodies(half, height)) {
        // Widens the name byte by byte, which is right only while the body names are ASCII.
        const std::u16string name(body.name, body.name + std::char_traits<char>::length(body.name));
        from.push_back(TpoNode::Array({TpoNode::Array({TpoNode::String(u"Root"), TpoNode::String(name)}),
                                       NestVector({0, middle, 0}), NestVector({0, 0, 0})}));
    }
    datakit::TpoWriter writer;
    writer.Add(u"ragdoll_from_animation", TpoNode::Array(from));
    // "mound" is spelled out here and has to stay the name of NestBodies' first body.
    writer.Add(u"animation_from_ragdoll",
               TpoNode::Array({TpoNode::Array({TpoNode::Array({TpoNode::String(u"mound"), TpoNode::String(u"Root")}),
                                               NestVector({0, -middle, 0, 7}), NestVector({0, 0, 0, 1})})}));
    return writer.Write(datakit::Endian::Big);
}

// Nests the archive and model names in a pair of their own, followed by the controller's path and
// the event bundle as raw data.
TpoNode NestModelNode(const char16_t* archive, const char16_t* model, const char16_t* controller,
                      const std::vector<uint8_t>& bundle) {
    return TpoNode::Array({TpoNode::Array({TpoNode::String(archive), TpoNode::String(model)}),
                           TpoNode::String(controller), TpoNode::Data(bundle)});
}

std::vector<uint8_t> AntHillParameters() {
    // No events, only one point on "Root": at z 5 it lies 2 units outside the mound's foot at 3,
    // on the side of the hill's one opening. The bundle is little endian while the document around
    // it is written big endian.
    const std::vector<uint8_t> bundle = datakit::WriteAnimationEventBundle(
        {}, datakit::Endian::Little, {{u"出現位置", u"Root", 0, {0.0f, 0.5f, 5.0f, 1.0f}, {}}});
    datakit::TpoWriter writer;
    writer.Add(u"xgs_scene_object_class", TpoNode::String(u"AntHill"));
    AddEnemyRewards(writer, u"NestKillCount", 3.0f, 10.0f);
    writer.Add(u"game_object_durability", TpoNode::Float(400.0f));
    writer.Add(u"animation_model", NestModelNode(u"app:/object/AntHill.rab", u"AntHill.mdb",
                                                 u"app:/object/AntHill.cas", bundle));
    writer.Add(u"se_table", TpoNode::Array({TpoNode::String(u"anthill_run"), TpoNode::String(u"anthill_hit")}));
    // The binding is made from the same constants as "AntHill.hkt" in NestEntries; change them
    // together.
    writer.Add(u"ragdoll", TpoNode::Array({TpoNode::String(u"app:/object/AntHill.hkt"),
                                           TpoNode::Data(NestRagdollBinding(kHillHalf, kHillHeight))}));
    writer.Add(u"lighting", TpoNode::Array({NestVector({0.0f, 4.0f, 0.0f}), NestVector({1.0f, 0.55f, 0.2f}),
                                            TpoNode::Float(12.0f)}));
    return writer.Write(datakit::Endian::Big);
}

std::vector<uint8_t> BigNestParameters() {
    // The collapse events read nothing: each carries an empty parameter document.
    const std::vector<uint8_t> none = datakit::TpoWriter().Write(datakit::Endian::Little);
    // The events hang on the clip "fall", which only "dead" samples. The last comes at 90, before
    // the end frame 120 that NestEntries gives "dead"; a shorter "dead" could end ahead of it. The
    // gate points lie at 9, one unit outside the foot at 8.
    const std::vector<uint8_t> bundle = datakit::WriteAnimationEventBundle(
        {{u"fall",
          {{u"崩壊エフェクト小", 20.0f, none}, {u"崩壊エフェクト中", 50.0f, none}, {u"崩壊エフェクト大", 90.0f, none}}}},
        datakit::Endian::Little,
        {{u"中心位置", u"Root", 0, {0.0f, 3.0f, 0.0f, 1.0f}, {}},
         {u"gate_front", u"Root", 0, {0.0f, 0.5f, 9.0f, 1.0f}, {}},
         {u"gate_left", u"Root", 0, {-9.0f, 0.5f, 0.0f, 1.0f}, {}},
         {u"gate_right", u"Root", 0, {9.0f, 0.5f, 0.0f, 1.0f}, {}}});
    datakit::TpoWriter writer;
    writer.Add(u"xgs_scene_object_class", TpoNode::String(u"BigNest"));
    writer.Add(u"game_object_durability", TpoNode::Float(2000.0f));
    writer.Add(u"animation_model", NestModelNode(u"app:/object/BigNest.rab", u"BigNest.mdb",
                                                 u"app:/object/BigNest.cas", bundle));
    // These are names of the controller's animations, as listed in nestClips.
    writer.Add(u"damage_animation", TpoNode::Array({TpoNode::String(u"stage0"), TpoNode::String(u"stage1"),
                                                    TpoNode::String(u"stage2"), TpoNode::String(u"stage3")}));
    writer.Add(u"ragdoll", TpoNode::Array({TpoNode::String(u"app:/object/BigNest.hkt"),
                                           TpoNode::Data(NestRagdollBinding(kBigNestHalf, kBigNestHeight))}));
    // Names the bundle's gate points, in the same order as the model's openings: front, left,
    // right.
    writer.Add(u"generator", TpoNode::Array({TpoNode::String(u"gate_front"), TpoNode::String(u"gate_left"),
                                             TpoNode::String(u"gate_right")}));
    writer.Add(u"se_table", TpoNode::Array({TpoNode::String(u"bignest_run"), TpoNode::String(u"bignest_hit")}));
    return writer.Write(datakit::Endian::Big);
}

// A mound of soil on the ground: three tiers narrowing upwards, with a dark
// opening at the foot of each side that releases ants (`openings`: +z, -x,
// +x in that order).
std::vector<uint8_t> NestModelArchive(const char16_t* name, float half, float height, int openings) {
    // Taken for its nodes, names and first material; its single box is dropped and the tiers take
    // its place.
    datakit::MdbSpec spec = datakit::BoxModelSpec(half, height * 0.5f, half, kSoil);
    spec.meshes.clear();
    spec.nodes[0].centre[1] = height * 0.5f;
    const float tier = height / 3.0f;
    for (int i = 0; i < 3; ++i) {
        // Each tier is narrower by 0.3 of the foot's half width: the ant hill's three are 3, 2.1
        // and 1.2, with centres at heights 0.5, 1.5 and 2.5.
        const float w = half * (1.0f - 0.3f * static_cast<float>(i));
        const float box[3] = {w, tier * 0.5f, w};
        const float centre[3] = {0.0f, tier * (static_cast<float>(i) + 0.5f), 0.0f};
        spec.meshes.push_back(datakit::BoxMeshSpec(0, box, centre, 0));
    }
    const float dark[4] = {0.1f, 0.07f, 0.05f, 1.0f};
    spec.names.emplace_back(u"Hole");
    // The new name is the last one, hence size - 1. The openings below use this material as number
    // 1, so it has to be the second in the list.
    spec.materials.push_back(datakit::LitMaterialSpec(static_cast<int32_t>(spec.names.size() - 1), dark));
    // A half size: twice 0.45 of a tier is 0.9 of it, so an opening stays within the lowest tier.
    // The ant hill's is min(0.75, 0.45) = 0.45.
    const float size = std::min(half * 0.25f, tier * 0.45f);
    const float front[3] = {size, size, 0.05f};
    const float side[3] = {0.05f, size, size};
    // The slab's centre lies 0.02 outside the wall and its half thickness is 0.05, so its face
    // stands 0.07 proud of the soil and isn't hidden in it.
    const float places[3][3] = {{0.0f, size, half + 0.02f}, {-half - 0.02f, size, 0.0f}, {half + 0.02f, size, 0.0f}};
    // Stops at the three places there are, even if more openings are asked for.
    for (int i = 0; i < openings && i < 3; ++i)
        spec.meshes.push_back(datakit::BoxMeshSpec(0, i == 0 ? front : side, places[i], 1));
    return datakit::WriteModelArchive({{name, u"Model", datakit::WriteMdb(spec)}});
}

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

}  // namespace

std::string NestBatch() {
    return "REM The nests on the open test grid: an ant hill at the origin that\r\n"
           "REM releases giant ants towards the camera, and a big nest behind it.\r\n"
           "build_vehicle_test_scene\r\n"
           "free_camera 0 0\r\n"
           "camera_set 0 0 12 30 20 180 0\r\n"
           "free_camera_pause 0 0\r\n"
           "object AntHill.tpo 0 0 0 0\r\n"
           "set_generator 0 app:/object/GiantAnt.tpo 0 60 8\r\n"
           "object BigNest.tpo -30 0 -40 0\r\n";
}

// The hill's heading is half a turn because its only opening faces its own +z; turned so, it faces
// the player at the origin.
std::string FightBatch() {
    return "REM The first fight on the open test grid: a Vuduvi with the rifle\r\n"
           "REM under pad 0 and the keyboard, an ant hill 60 units ahead of him\r\n"
           "REM that releases giant ants, and three ants already on their way.\r\n"
           "build_vehicle_test_scene\r\n"
           "player 0 0 0 0\r\n"
           "object AntHill.tpo 0 0 60 3.1415927\r\n"
           "set_generator 0 app:/object/GiantAnt.tpo 120 300 6\r\n"
           "enemy_group GiantAnt.tpo -12 0 42 3.1415927 2\r\n"
           "enemy GiantAnt.tpo 14 0 45 3.1415927\r\n";
}

// File names and model names here have to equal the paths inside the two parameter documents.
std::vector<datakit::CpkFileSpec> NestEntries() {
    const std::vector<NestClip> hillClips = {{u"wakeup", 30.0f}, {u"move", 120.0f}, {u"damage", 20.0f},
                                             {u"destroy", 90.0f}};
    const std::vector<NestClip> nestClips = {{u"stage0", 60.0f}, {u"stage1", 60.0f}, {u"stage2", 60.0f},
                                             {u"stage3", 60.0f}, {u"dead", 120.0f}};
    return {
        ArchiveEntry("object", "AntHill.tpo", AntHillParameters()),
        ArchiveEntry("object", "AntHill.rab", NestModelArchive(u"AntHill.mdb", kHillHalf, kHillHeight, 1)),
        ArchiveEntry("object", "AntHill.cas", NestController(hillClips)),
        ArchiveEntry("object", "AntHill.hkt", NestRagdoll(kHillHalf, kHillHeight)),
        ArchiveEntry("object", "BigNest.tpo", BigNestParameters()),
        ArchiveEntry("object", "BigNest.rab", NestModelArchive(u"BigNest.mdb", kBigNestHalf, kBigNestHeight, 3)),
        ArchiveEntry("object", "BigNest.cas", NestController(nestClips)),
        ArchiveEntry("object", "BigNest.hkt", NestRagdoll(kBigNestHalf, kBigNestHeight)),
        ArchiveEntry("bat", "nest.bat", Bytes(NestBatch())),
        ArchiveEntry("bat", "fight.bat", Bytes(FightBatch())),
    };
}

}  // namespace sampledata
