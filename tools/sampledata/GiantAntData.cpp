#include "tools/sampledata/GiantAntData.h"

#include <string>

#include "tools/datakit/animation/AnimationWriter.h"
#include "tools/datakit/mdb/MdbWriter.h"
#include "tools/datakit/physics/CollisionFileWriter.h"
#include "tools/datakit/tpo/TpoWriter.h"
#include "tools/sampledata/ArchiveEntry.h"

namespace sampledata {

namespace {

using datakit::TpoNode;

// The body, front to back along +z: head, thorax (root of the ragdoll), waist
// and abdomen; heights in world units above the feet.
struct AntPart {
    const char* body;
    const char16_t* node;
    float z0, z1;
    int32_t parent;
};
constexpr AntPart kAntParts[] = {{"hara", u"hara", -0.6f, 0.6f, -1},
                                 {"kao", u"kao", 0.6f, 1.6f, 0},
                                 {"kosi", u"kosi", -1.2f, -0.6f, 0},
                                 {"siri", u"siri", -2.6f, -1.2f, 2}};
constexpr float kAntHeight = 0.9f;

TpoNode AntFloats(std::initializer_list<float> values) {
    std::vector<TpoNode> out;
    for (float v : values) out.push_back(TpoNode::Float(v));
    return TpoNode::Array(out);
}

std::vector<uint8_t> AntModelArchive() {
    const float brown[4] = {0.35f, 0.12f, 0.05f, 1.0f};
    datakit::MdbSpec spec = datakit::BoxModelSpec(0.8f, 0.5f, 2.0f, brown);
    spec.nodes[0].local[13] = kAntHeight;
    for (const AntPart& part : kAntParts) {
        spec.names.push_back(part.node);
        datakit::MdbNodeSpec node;
        node.parent = 0;
        node.name = static_cast<int32_t>(spec.names.size() - 1);
        node.local[14] = (part.z0 + part.z1) * 0.5f;
        spec.nodes.push_back(node);
    }
    datakit::LinkMdbNodes(spec.nodes);
    return datakit::WriteModelArchive({{u"GiantAnt.mdb", u"Model", datakit::WriteMdb(spec)}});
}

std::vector<uint8_t> AntRagdoll() {
    datakit::RagdollSpec spec;
    for (const AntPart& part : kAntParts) {
        datakit::RagdollBoneSpec bone;
        bone.name = part.body;
        bone.from[1] = bone.to[1] = kAntHeight;
        bone.from[2] = part.z0;
        bone.to[2] = part.z1;
        bone.radius = 0.45f;
        bone.mass = 20.0f;
        bone.parent = part.parent;
        spec.bones.push_back(bone);
    }
    return datakit::WriteRagdollCollisionFile(spec);
}

// Each body at its node; each node back at its body.
std::vector<uint8_t> AntRagdollBinding() {
    std::vector<TpoNode> from, to;
    for (const AntPart& part : kAntParts) {
        const std::u16string body(part.body, part.body + std::char_traits<char>::length(part.body));
        from.push_back(TpoNode::Array({TpoNode::Array({TpoNode::String(part.node), TpoNode::String(body)}),
                                       AntFloats({0, 0, 0}), AntFloats({0, 0, 0})}));
        to.push_back(TpoNode::Array({TpoNode::Array({TpoNode::String(body), TpoNode::String(part.node)}),
                                     AntFloats({0, 0, 0, 7}), AntFloats({0, 0, 0, 1})}));
    }
    datakit::TpoWriter writer;
    writer.Add(u"ragdoll_from_animation", TpoNode::Array(from));
    writer.Add(u"animation_from_ragdoll", TpoNode::Array(to));
    return writer.Write(datakit::Endian::Little);
}

datakit::CasAnimationSpec AntSequence(const std::u16string& name, uint32_t sequence) {
    datakit::CasAnimationSpec a;
    a.name = name;
    // Op 0 samples a sequence into the output pose at the layer's time.
    datakit::CasCommandSpec sample;
    sample.op = 0;
    sample.a[0] = datakit::CasPose(-1, -1);
    sample.a[1] = datakit::CasInt(static_cast<int32_t>(sequence));
    sample.a[2] = datakit::CasLayerTime();
    a.update = datakit::CasCommandList{sample};
    a.end = datakit::CasEndSequence(sequence);
    return a;
}

// Clips hold the thorax still; they differ in length and events only.
std::vector<uint8_t> AntController() {
    datakit::CasSpec spec;
    spec.clips.tracks = {datakit::ConstantTrack(0.0f, 0.0f, 0.0f)};
    const struct {
        const char16_t* name;
        float length;
        uint32_t loops;
    } clips[] = {{u"stand", 60, 1}, {u"walk", 30, 1}, {u"act", 40, 0}, {u"attack", 40, 0},
                 {u"capture", 50, 0}, {u"bite", 40, 0}, {u"throw", 40, 0}};
    uint32_t index = 0;
    for (const auto& c : clips) {
        datakit::CanmClipSpec clip;
        clip.name = c.name;
        clip.flags = c.loops;
        clip.length = c.length;
        clip.keyInterval = c.length;
        clip.keyCount = 2;
        datakit::CanmNodeSpec node;
        node.name = u"hara";
        node.tracks[0] = 0;
        clip.nodes = {node};
        spec.clips.clips.push_back(clip);
        spec.sequences.push_back({c.name, {index++}});
    }
    datakit::CasLayerSpec main;
    main.name = u"main";
    const struct {
        const char16_t* name;
        uint32_t sequence;
    } animations[] = {{u"stand", 0},          {u"turn_l", 0},          {u"turn_r", 0},
                      {u"fall", 0},           {u"fall_end", 2},        {u"walk_f", 1},
                      {u"walk_b", 1},         {u"walk_l", 1},          {u"walk_r", 1},
                      {u"attack", 3},         {u"capture", 4},         {u"damage_1", 2},
                      {u"damage_2", 2},       {u"damage_3", 2},        {u"dead", 2},
                      {u"blow_damage_f", 2},  {u"blow_damage_b", 2},   {u"blow_damage_l", 2},
                      {u"blow_damage_r", 2},  {u"encount_angry", 2},   {u"encount_help_call", 2},
                      {u"encount_surprise", 2}, {u"encount_hip_swing", 2}, {u"capture_bite", 5},
                      {u"capture_impact", 5}, {u"capture_swing", 5},   {u"capture_throw", 6},
                      {u"capture_throw_over", 6}};
    for (const auto& a : animations) main.animations.push_back(AntSequence(a.name, a.sequence));
    spec.layers.push_back(main);
    spec.layers.push_back({u"random_reaction", {AntSequence(u"twitch", 2)}});
    for (const char16_t* name : {u"v_angle", u"v_turn_speed", u"v_move_x", u"v_move_z"})
        spec.variables.push_back({name, 0, 0.0f, 0});
    spec.variables.push_back({u"v_walk_animation_speed", 0, 30.0f, 0});
    spec.variables.push_back({u"v_turn_animation_speed", 0, 2.0f, 0});
    return datakit::WriteCas(spec);
}

std::vector<uint8_t> AntBundle() {
    datakit::TpoWriter scale, time;
    scale.Add(u"damage_scale", TpoNode::Float(0.5f));
    time.Add(u"time", TpoNode::Int(30));
    const std::vector<datakit::AnimationEventListSpec> lists = {
        {u"attack", {{u"発射", 20, {}}}},
        {u"capture", {{u"捕食判定開始", 10, {}}, {u"捕食判定終了", 35, {}}}},
        {u"bite", {{u"捕食拘束", 5, time.Write(datakit::Endian::Little)},
                   {u"捕食ダメージ", 20, scale.Write(datakit::Endian::Little)}}},
        {u"throw", {{u"捕食開放", 25, {}}}}};
    const datakit::MabLocatorSpec muzzle{u"蟻酸", u"kao", 0, {0.0f, 0.2f, 0.6f, 1.0f}, {}};
    const datakit::MabLocatorSpec check{u"捕食判定", u"kao", 0, {0.0f, 0.0f, 1.2f, 1.0f}, {}};
    const datakit::MabLocatorSpec hold{u"捕食固定位置", u"kao", 0, {0.0f, 0.3f, 1.0f, 1.0f}, {}};
    datakit::MabLocatorExtraSpec none, radius;
    radius.radius = 1.0f;
    return datakit::WriteAnimationEventBundle(lists, datakit::Endian::Little, {muzzle, check, hold},
                                              {none, radius, none});
}

// The ant's parameters; a queen sprays a stream of acid sprites instead of
// spitting volleys.
std::vector<uint8_t> AntParameters(bool queen) {
    const TpoNode group0 = TpoNode::Array({AntFloats({120, 300}), TpoNode::Int(0),
                                           TpoNode::Array({TpoNode::Array({TpoNode::String(u"twitch"),
                                                                           TpoNode::Float(1.0f)})})});
    const TpoNode group1 = TpoNode::Array({AntFloats({60, 120}), TpoNode::Int(0),
                                           TpoNode::Array({TpoNode::Array({TpoNode::String(u"twitch"),
                                                                           TpoNode::Float(1.0f)})})});
    datakit::TpoWriter writer;
    writer.Add(u"xgs_scene_object_class", TpoNode::String(u"GiantAnt"));
    writer.Add(u"game_object_durability", TpoNode::Float(120.0f));
    // Insect base.
    writer.Add(u"insectbase_MoveSpeed", TpoNode::Float(0.1f));
    writer.Add(u"insectbase_MoveSpeedScale", TpoNode::Float(1.0f));
    writer.Add(u"insectbase_Type", TpoNode::Int(0));
    writer.Add(u"insectbase_DamageReaction", TpoNode::Float(10.0f));
    writer.Add(u"animation_model",
               TpoNode::Array({TpoNode::Array({TpoNode::String(u"app:/object/GiantAnt.rab"),
                                               TpoNode::String(u"GiantAnt.mdb")}),
                               TpoNode::String(u"app:/object/GiantAnt.cas"), TpoNode::Data(AntBundle())}));
    writer.Add(u"insectbase_CollisionSetting", AntFloats({0.9f, 0.5f}));
    writer.Add(u"ragdoll", TpoNode::Array({TpoNode::String(u"app:/object/GiantAnt.hkt"),
                                           TpoNode::Data(AntRagdollBinding())}));
    writer.Add(u"ragdoll_contact", TpoNode::Array({TpoNode::String(u""), TpoNode::Float(1.0f), TpoNode::Float(0.0f),
                                                   TpoNode::Float(0.0f), TpoNode::Int(10)}));
    // The ant.
    writer.Add(u"ant_DamageEffectSe", TpoNode::String(u"ant_hit"));
    writer.Add(u"ant_DamageSe", TpoNode::String(u"ant_damage"));
    writer.Add(u"ant_DeadSe", TpoNode::String(u"ant_dead"));
    writer.Add(u"ant_WalkVoice", TpoNode::String(u"ant_walk"));
    writer.Add(u"ant_BloodSe", TpoNode::String(u"ant_blood"));
    writer.Add(u"ant_CaptureSe", TpoNode::String(u"ant_capture"));
    writer.Add(u"ant_BloodScale", TpoNode::Float(1.0f));
    writer.Add(u"ant_DeathBloodScale", TpoNode::Float(1.0f));
    writer.Add(u"ant_ex_AlwaysPartsBreak", TpoNode::Int(0));
    writer.Add(u"ant_NetworkIsLightSyncMode", TpoNode::Int(0));
    writer.Add(u"ant_RandomReactionTable", TpoNode::Array({TpoNode::Array({group0, group1})}));
    writer.Add(u"ant_ActionAnimationSpeed", TpoNode::Float(1.0f));
    writer.Add(u"ant_BulletType", TpoNode::Int(queen ? 1 : 0));
    if (queen) {
        // Acid sprites (type 4, bouncing off the ground) that grow, slow a
        // little and fade out; each burns once.
        writer.Add(u"ant_BulletParam",
                   TpoNode::Array({TpoNode::Int(4), TpoNode::Float(0.02f), TpoNode::Float(0.99f), TpoNode::Int(0),
                                   AntFloats({3.0f, 1.5f, 0.0f, 0.0f})}));
    }
    writer.Add(u"ant_ex_DamageScale", TpoNode::Float(1.0f));
    writer.Add(u"ant_AiSetting", TpoNode::Array({TpoNode::Int(0), TpoNode::Int(20), TpoNode::Int(10)}));
    writer.Add(u"ant_MoveSpeedUp", TpoNode::Float(1.0f));
    writer.Add(u"ant_DeathReaction", AntFloats({0.4f, 0.3f, 0.1f}));
    return writer.Write(datakit::Endian::Little);
}

}  // namespace

std::string AntFireBatch() {
    return "REM The soldier on the open test grid with a spitting ant and an acid\r\n"
           "REM queen ahead of him: the ant spits acid gobs that splash where they\r\n"
           "REM land, the queen sprays a stream of acid sprites.\r\n"
           "build_vehicle_test_scene\r\n"
           "player 0 0 0 0\r\n"
           "enemy GiantAnt.tpo -4 0 16 180\r\n"
           "enemy GiantAntQueen.tpo 6 0 22 180\r\n";
}

std::vector<datakit::CpkFileSpec> GiantAntEntries() {
    const std::string batch = AntFireBatch();
    return {ArchiveEntry("bat", "ant_fire.bat", std::vector<uint8_t>(batch.begin(), batch.end())),
            ArchiveEntry("object", "GiantAnt.tpo", AntParameters(false)),
            ArchiveEntry("object", "GiantAntQueen.tpo", AntParameters(true)),
            ArchiveEntry("object", "GiantAnt.rab", AntModelArchive()),
            ArchiveEntry("object", "GiantAnt.cas", AntController()),
            ArchiveEntry("object", "GiantAnt.hkt", AntRagdoll())};
}

}  // namespace sampledata
