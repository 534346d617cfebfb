#include "tools/sampledata/EnemyRewards.h"
#include "tools/sampledata/GiantAntData.h"

#include <array>
#include <cmath>
#include <initializer_list>
#include <string>

#include "tools/datakit/animation/AnimationWriter.h"
#include "tools/datakit/mdb/MdbWriter.h"
#include "tools/datakit/physics/CollisionFileWriter.h"
#include "tools/datakit/tpo/TpoWriter.h"
#include "tools/sampledata/ArchiveEntry.h"
#include "tools/sampledata/InsectShapes.h"

namespace sampledata {

namespace {

using datakit::TpoNode;

// The ant faces +z. Node 0 is the model's root, which the ant's feet matrix
// replaces whole, so the body hangs from the thorax node at the body's
// height and the other segments hang from it: head ahead, waist and abdomen
// behind. The segments' rest places in world units above the feet.
constexpr float kAntHeight = 0.9f;

enum AntNode : int32_t { kRoot, kThorax, kHead, kWaist, kAbdomen, kFirstLeg };
constexpr int32_t kLegCount = 6;
constexpr int32_t kAntNodeCount = kFirstLeg + kLegCount;

// Legs: left (+x) and right (-x) in three pairs, front to back, hung from
// the thorax's sides.
constexpr InsectNodeSpec kAntNodes[kAntNodeCount] = {
    {u"Root", -1, {0.0f, 0.0f, 0.0f}},
    {u"hara", kRoot, {0.0f, kAntHeight, 0.0f}},
    {u"kao", kThorax, {0.0f, 0.1f, 1.1f}},
    {u"kosi", kThorax, {0.0f, 0.0f, -0.9f}},
    {u"siri", kWaist, {0.0f, 0.15f, -1.05f}},
    {u"leg_l1", kThorax, {0.35f, 0.0f, 0.35f}},
    {u"leg_r1", kThorax, {-0.35f, 0.0f, 0.35f}},
    {u"leg_l2", kThorax, {0.4f, 0.0f, 0.0f}},
    {u"leg_r2", kThorax, {-0.4f, 0.0f, 0.0f}},
    {u"leg_l3", kThorax, {0.35f, 0.0f, -0.35f}},
    {u"leg_r3", kThorax, {-0.35f, 0.0f, -0.35f}},
};

enum AntMaterial : int32_t { kShell, kDark };

// One box, rigidly on its node: half extents and centre in the node's space.
struct AntBox {
    int32_t node;
    float half[3];
    float centre[3];
    int32_t material;
};
constexpr AntBox kAntBoxes[] = {
    {kThorax, {0.42f, 0.34f, 0.6f}, {0.0f, 0.0f, 0.0f}, kShell},
    {kHead, {0.5f, 0.4f, 0.42f}, {0.0f, 0.0f, 0.0f}, kShell},
    {kHead, {0.08f, 0.1f, 0.08f}, {0.4f, 0.15f, 0.3f}, kDark},      // eyes
    {kHead, {0.08f, 0.1f, 0.08f}, {-0.4f, 0.15f, 0.3f}, kDark},
    {kHead, {0.08f, 0.07f, 0.3f}, {0.25f, -0.25f, 0.6f}, kDark},    // mandibles
    {kHead, {0.08f, 0.07f, 0.3f}, {-0.25f, -0.25f, 0.6f}, kDark},
    {kHead, {0.04f, 0.35f, 0.04f}, {0.2f, 0.7f, 0.25f}, kDark},     // antennae
    {kHead, {0.04f, 0.04f, 0.25f}, {0.2f, 1.05f, 0.5f}, kDark},
    {kHead, {0.04f, 0.35f, 0.04f}, {-0.2f, 0.7f, 0.25f}, kDark},
    {kHead, {0.04f, 0.04f, 0.25f}, {-0.2f, 1.05f, 0.5f}, kDark},
    {kWaist, {0.2f, 0.2f, 0.3f}, {0.0f, 0.0f, 0.0f}, kShell},
    {kAbdomen, {0.7f, 0.55f, 0.8f}, {0.0f, 0.0f, 0.0f}, kShell},
};
// Each leg: a thigh reaching out and up from the thorax's side and a shin
// down to the ground; mirrored for the right side.
constexpr float kThighHalf[3] = {0.42f, 0.06f, 0.06f};
constexpr float kThighCentre[3] = {0.42f, 0.2f, 0.0f};
constexpr float kShinHalf[3] = {0.06f, 0.55f, 0.06f};
constexpr float kShinCentre[3] = {0.84f, -0.3f, 0.0f};

// The ragdoll's bodies, one per segment: a capsule along z from the end at
// the parent body to the far end, at the segment's rest place.
constexpr InsectBoneSpec kAntBones[] = {{"hara", kThorax, -0.25f, 0.25f, 0.4f, -1},
                                 {"kao", kHead, -0.1f, 0.1f, 0.45f, 0},
                                 {"kosi", kWaist, 0.1f, -0.1f, 0.2f, 0},
                                 {"siri", kAbdomen, 0.25f, -0.25f, 0.62f, 2}};

std::vector<uint8_t> AntModelArchive() {
    datakit::MdbSpec spec;
    // The whole ant's bounds ride on the thorax, so they follow the body
    // when it goes limp: from the abdomen's end to the mandibles, leg tip to
    // leg tip, the ground to the antennae.
    const float bounds[3] = {1.4f, 0.85f, 2.35f};
    const float centre[3] = {0.0f, 0.2f, -0.4f};
    InsectModelNodes(spec, kAntNodes, kThorax, bounds, centre);

    const float shell[4] = {0.35f, 0.12f, 0.05f, 1.0f};
    const float dark[4] = {0.12f, 0.05f, 0.03f, 1.0f};
    spec.names.emplace_back(u"Shell");
    spec.materials.push_back(datakit::LitMaterialSpec(static_cast<int32_t>(spec.names.size() - 1), shell));
    spec.names.emplace_back(u"Dark");
    spec.materials.push_back(datakit::LitMaterialSpec(static_cast<int32_t>(spec.names.size() - 1), dark));
    for (const AntBox& box : kAntBoxes)
        spec.meshes.push_back(datakit::BoxMeshSpec(box.node, box.half, box.centre, box.material));
    for (int32_t leg = 0; leg < kLegCount; ++leg) {
        const float side = leg % 2 == 0 ? 1.0f : -1.0f;
        const float thigh[3] = {kThighCentre[0] * side, kThighCentre[1], kThighCentre[2]};
        const float shin[3] = {kShinCentre[0] * side, kShinCentre[1], kShinCentre[2]};
        spec.meshes.push_back(datakit::BoxMeshSpec(kFirstLeg + leg, kThighHalf, thigh, kDark));
        spec.meshes.push_back(datakit::BoxMeshSpec(kFirstLeg + leg, kShinHalf, shin, kDark));
    }
    return datakit::WriteModelArchive({{u"GiantAnt.mdb", u"Model", datakit::WriteMdb(spec)}});
}

// A pose of the clips: the legs' swing about the vertical axis (radians,
// positive forward on the left side), the head's and the abdomen's turns
// about the sideways axis (positive dips them).
struct AntPose {
    float swing = 0.0f;
    float head = 0.0f;
    float headYaw = 0.0f;
    float abdomen = 0.0f;
};

constexpr float kAntTurn = 6.2831853f;
float AntHump(float p) { return 0.5f - 0.5f * std::cos(kAntTurn * p); }

AntPose AntStand(float p) { return {0.0f, 0.0f, 0.0f, 0.04f * AntHump(p)}; }
// Tripod gait: front and back left with middle right, then the others.
AntPose AntWalk(float p) { return {0.35f * std::sin(kAntTurn * p), 0.0f, 0.0f, 0.03f * AntHump(2.0f * p)}; }
// Hit, death and encounter reactions: the head rears up.
AntPose AntAct(float p) {
    return {0.1f * std::sin(2.0f * kAntTurn * p), -0.35f * AntHump(p), 0.0f, -0.1f * AntHump(p)};
}
// The acid attack: the head lifts and the abdomen swings up behind it.
AntPose AntAttack(float p) { return {0.0f, -0.3f * AntHump(p), 0.0f, -0.45f * AntHump(p)}; }
// The capture lunge: the head dips forward to the jaws' reach.
AntPose AntCapture(float p) { return {0.0f, 0.35f * AntHump(p), 0.0f, 0.0f}; }
AntPose AntBite(float p) { return {0.0f, 0.15f * AntHump(p), 0.35f * std::sin(2.0f * kAntTurn * p), 0.0f}; }
AntPose AntThrow(float p) { return {0.0f, -0.6f * AntHump(p), 0.0f, 0.0f}; }

struct AntClip {
    const char16_t* name;
    float length;
    bool loops;
    AntPose (*pose)(float);
};
// Sequences by index; the event frames of AntBundle lie inside their clips.
constexpr AntClip kAntClips[] = {{u"stand", 60, true, AntStand},  {u"walk", 30, true, AntWalk},
                                 {u"act", 40, false, AntAct},     {u"attack", 40, false, AntAttack},
                                 {u"capture", 50, false, AntCapture}, {u"bite", 40, false, AntBite},
                                 {u"throw", 40, false, AntThrow}};
constexpr uint32_t kAntClipKeys = 9;

// Every clip writes every moving node, so no clip leaves a turn of the last
// one behind; the thorax holds its rest place.
datakit::CanmClipSpec AntClipSpec(const AntClip& c, datakit::CanmSpec& image, uint16_t thoraxPlace) {
    datakit::CanmClipSpec clip = InsectClip(c.name, c.length, c.loops, kAntClipKeys);
    auto track = [&](auto value) {
        return InsectTrack(image, clip, [&](float p) { return value(c.pose(p)); });
    };
    const uint16_t head = track([](const AntPose& p) { return std::array<float, 3>{p.head, p.headYaw, 0.0f}; });
    const uint16_t abdomen = track([](const AntPose& p) { return std::array<float, 3>{p.abdomen, 0.0f, 0.0f}; });
    clip.nodes.push_back(datakit::CanmNode(u"hara", thoraxPlace, datakit::kCanmNoTrack));
    clip.nodes.push_back(datakit::CanmNode(u"kao", datakit::kCanmNoTrack, head));
    clip.nodes.push_back(datakit::CanmNode(u"siri", datakit::kCanmNoTrack, abdomen));
    for (int32_t leg = 0; leg < kLegCount; ++leg) {
        const float sign = InsectLegSign(leg);
        const uint16_t swing =
            track([sign](const AntPose& p) { return std::array<float, 3>{0.0f, sign * p.swing, 0.0f}; });
        clip.nodes.push_back(datakit::CanmNode(kAntNodes[kFirstLeg + leg].name, datakit::kCanmNoTrack, swing));
    }
    return clip;
}

std::vector<uint8_t> AntController() {
    datakit::CasSpec spec;
    spec.clips.tracks = {datakit::ConstantTrack(0.0f, kAntHeight, 0.0f)};
    uint32_t index = 0;
    for (const AntClip& c : kAntClips) {
        spec.clips.clips.push_back(AntClipSpec(c, spec.clips, 0));
        spec.sequences.push_back({c.name, {index++}});
    }
    datakit::CasLayerSpec main;
    main.name = u"main";
    const struct {
        const char16_t* name;
        uint32_t sequence;
    } animations[] = {{u"stand", 0},          {u"turn_l", 1},          {u"turn_r", 1},
                      {u"fall", 0},           {u"fall_end", 2},        {u"walk_f", 1},
                      {u"walk_b", 1},         {u"walk_l", 1},          {u"walk_r", 1},
                      {u"attack", 3},         {u"capture", 4},         {u"damage_1", 2},
                      {u"damage_2", 2},       {u"damage_3", 2},        {u"dead", 2},
                      {u"blow_damage_f", 2},  {u"blow_damage_b", 2},   {u"blow_damage_l", 2},
                      {u"blow_damage_r", 2},  {u"encount_angry", 2},   {u"encount_help_call", 2},
                      {u"encount_surprise", 2}, {u"encount_hip_swing", 2}, {u"capture_bite", 5},
                      {u"capture_impact", 5}, {u"capture_swing", 5},   {u"capture_throw", 6},
                      {u"capture_throw_over", 6}};
    for (const auto& a : animations) main.animations.push_back(InsectSequence(a.name, a.sequence));
    spec.layers.push_back(main);
    return InsectControllerEnd(spec, 2, {});
}

std::vector<uint8_t> AntBundle() {
    datakit::TpoWriter scale, time;
    scale.Add(u"damage_scale", TpoNode::Float(0.5f));
    time.Add(u"time", TpoNode::Int(30));
    // Every event carries a parameter document, an empty one where the
    // event reads nothing.
    const std::vector<uint8_t> empty = datakit::TpoWriter().Write(datakit::Endian::Little);
    const std::vector<datakit::AnimationEventListSpec> lists = {
        {u"attack", {{u"発射", 20, empty}}},
        {u"capture", {{u"捕食判定開始", 10, empty}, {u"捕食判定終了", 35, empty}}},
        {u"bite", {{u"捕食拘束", 5, time.Write(datakit::Endian::Little)},
                   {u"捕食ダメージ", 20, scale.Write(datakit::Endian::Little)}}},
        {u"throw", {{u"捕食開放", 25, empty}}}};
    // Acid leaves between the mandibles; the jaws reach a little beyond them.
    const datakit::MabLocatorSpec muzzle{u"蟻酸", u"kao", 0, {0.0f, 0.0f, 0.8f, 1.0f}, {}};
    const datakit::MabLocatorSpec check{u"捕食判定", u"kao", 0, {0.0f, -0.2f, 1.2f, 1.0f}, {}};
    const datakit::MabLocatorSpec hold{u"捕食固定位置", u"kao", 0, {0.0f, -0.3f, 1.0f, 1.0f}, {}};
    datakit::MabLocatorExtraSpec none, radius;
    radius.radius = 1.0f;
    return datakit::WriteAnimationEventBundle(lists, datakit::Endian::Little, {muzzle, check, hold},
                                              {none, radius, none});
}

// aiSetting: the AI type (0: acid from afar, 1: closes in, seizes, bites and
// throws) and the arrival distance's base and random spread; a queen
// sprays a stream of acid sprites instead of spitting volleys.
std::vector<uint8_t> AntParameters(std::initializer_list<int32_t> aiSetting, bool queen = false) {
    const TpoNode group0 = TpoNode::Array({InsectFloats({120, 300}), TpoNode::Int(0),
                                           TpoNode::Array({TpoNode::Array({TpoNode::String(u"twitch"),
                                                                           TpoNode::Float(1.0f)})})});
    const TpoNode group1 = TpoNode::Array({InsectFloats({60, 120}), TpoNode::Int(0),
                                           TpoNode::Array({TpoNode::Array({TpoNode::String(u"twitch"),
                                                                           TpoNode::Float(1.0f)})})});
    datakit::TpoWriter writer;
    writer.Add(u"xgs_scene_object_class", TpoNode::String(u"GiantAnt"));
    AddEnemyRewards(writer, queen ? u"GiantAntQueenKillCount" : u"GiantAntKillCount", queen ? 3.0f : 1.2f);
    writer.Add(u"game_object_durability", TpoNode::Float(120.0f));
    // A mission's ant: it notices a soldier 60 units away and calls the ants
    // within 30 to join it; the console's and the generators' level 1 makes
    // the reference level 10.
    writer.Add(u"game_object_encount", InsectFloats({kGiantAntEncounterRadius, kGiantAntAlertRadius}));
    writer.Add(u"game_object_level_adjust", TpoNode::Float(kGiantAntLevelAdjust));
    // Insect base.
    AddInsectBaseKeys(writer, u"GiantAnt", 1.0f, {0.9f, 0.5f}, AntBundle(), kAntNodes, kAntBones, u"ant_fall");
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
                                   InsectFloats({3.0f, 1.5f, 0.0f, 0.0f})}));
    }
    writer.Add(u"ant_ex_DamageScale", TpoNode::Float(1.0f));
    std::vector<TpoNode> ai;
    for (int32_t v : aiSetting) ai.push_back(TpoNode::Int(v));
    writer.Add(u"ant_AiSetting", TpoNode::Array(std::move(ai)));
    writer.Add(u"ant_MoveSpeedUp", TpoNode::Float(1.0f));
    writer.Add(u"ant_DeathReaction", InsectFloats({0.4f, 0.3f, 0.1f}));
    return writer.Write(datakit::Endian::Little);
}

}  // namespace

std::string AntFireBatch() {
    return "REM The soldier on the open test grid with a spitting ant and an acid\r\n"
           "REM queen ahead of him: the ant spits acid gobs that splash where they\r\n"
           "REM land, the queen sprays a stream of acid sprites. The soldier holds\r\n"
           "REM the grenade launcher: its grenades bounce and go off once.\r\n"
           "build_vehicle_test_scene\r\n"
           "set_weapon 0 0 Weapon_GrenadeLauncher01\r\n"
           "player 0 0 0 0\r\n"
           "enemy GiantAnt.tpo -4 0 16 180\r\n"
           "enemy GiantAntQueen.tpo 6 0 22 180\r\n";
}

std::vector<datakit::CpkFileSpec> GiantAntEntries() {
    const std::string batch = AntFireBatch();
    // Acid from 20 to 30 units away.
    return {ArchiveEntry("bat", "ant_fire.bat", std::vector<uint8_t>(batch.begin(), batch.end())),
            ArchiveEntry("object", "GiantAnt.tpo", AntParameters({0, 20, 10})),
            // Closes in to within 4 to 5 units of the target's centre and seizes it.
            ArchiveEntry("object", "GiantAntBiter.tpo", AntParameters({1, 4, 1})),
            ArchiveEntry("object", "GiantAntQueen.tpo", AntParameters({0, 20, 10}, true)),
            ArchiveEntry("object", "GiantAnt.rab", AntModelArchive()),
            ArchiveEntry("object", "GiantAnt.cas", AntController()),
            ArchiveEntry("object", "GiantAnt.hkt", InsectRagdoll(kAntNodes, kAntBones, 20.0f))};
}

}  // namespace sampledata
