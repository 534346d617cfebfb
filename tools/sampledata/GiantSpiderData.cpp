/*
 * Builds each of the giant spider's sample files in memory and hands them back as named archive
 * entries; nothing is read from disk. GiantSpiderEntries calls one builder per file, and each
 * fills a datakit spec or writer and returns its bytes. The node table is what ties the files
 * together: the model, the clips, the parameters and the ragdoll all refer to its names or
 * indices. Clips are made by sampling small pose functions over a phase p and turning the results
 * into tracks. The tables are constant, so the only order that matters lies inside the builders,
 * above all in SpiderController.
 */
#include "tools/sampledata/EnemyRewards.h"
#include "tools/sampledata/GiantSpiderData.h"

#include <array>
#include <cmath>

#include "tools/datakit/animation/AnimationWriter.h"
#include "tools/datakit/mdb/MdbWriter.h"
#include "tools/datakit/physics/CollisionFileWriter.h"
#include "tools/datakit/tpo/TpoWriter.h"
#include "tools/sampledata/ArchiveEntry.h"
#include "tools/sampledata/InsectShapes.h"

namespace sampledata {

namespace {

using datakit::TpoNode;

// The spider faces +z. Node 0 is the model's root, which the feet matrix
// replaces whole; the cephalothorax ("body") hangs from it at the body's
// height, the abdomen ("hip") behind it, the legs from its sides in four
// pairs, front to back, left (+x) before right.
constexpr float kSpiderHeight = 0.8f;
// Used twice, in the node table and in the controller's constant track, so the animated body stays
// where the model puts it.
constexpr float kSpiderBodyAhead = 0.2f;

// Each value is a row of kSpiderNodes and also serves as parent index, box node and bone node.
// Moving a row means moving its name here too.
enum SpiderNode : int32_t { kSpiderRoot, kSpiderBody, kSpiderHip, kSpiderFirstLeg };
constexpr int32_t kSpiderLegs = 8;
// 3 + 8 = 11 rows; a row too many in the table stops the build.
constexpr int32_t kSpiderNodeCount = kSpiderFirstLeg + kSpiderLegs;

constexpr InsectNodeSpec kSpiderNodes[kSpiderNodeCount] = {
    {u"Root", -1, {0.0f, 0.0f, 0.0f}},
    {u"body", kSpiderRoot, {0.0f, kSpiderHeight, kSpiderBodyAhead}},
    {u"hip", kSpiderBody, {0.0f, 0.2f, -1.15f}},
    {u"leg_l1", kSpiderBody, {0.35f, 0.0f, 0.35f}},
    {u"leg_r1", kSpiderBody, {-0.35f, 0.0f, 0.35f}},
    {u"leg_l2", kSpiderBody, {0.42f, 0.0f, 0.12f}},
    {u"leg_r2", kSpiderBody, {-0.42f, 0.0f, 0.12f}},
    {u"leg_l3", kSpiderBody, {0.42f, 0.0f, -0.12f}},
    {u"leg_r3", kSpiderBody, {-0.42f, 0.0f, -0.12f}},
    {u"leg_l4", kSpiderBody, {0.35f, 0.0f, -0.35f}},
    {u"leg_r4", kSpiderBody, {-0.35f, 0.0f, -0.35f}},
};

// The value is stored in each box as its material index, so the order must match the materials
// list in SpiderModelArchive.
enum SpiderMaterial : int32_t { kSpiderHide, kSpiderBand, kSpiderEye };

// Half extents and centre are in the node's own frame, so a box follows every turn of its node and
// of the nodes above it.
struct SpiderBox {
    int32_t node;
    float half[3];
    float centre[3];
    int32_t material;
};
// The boxes overlap on purpose of shape: the abdomen's three each reach furthest along a different
// axis (0.7 in x, 0.7 in y, 0.88 in z). Its bands are centred on the top face at y 0.7 and so
// stand 0.03 proud of it; laid flush, the two faces would fight for the same depth.
constexpr SpiderBox kSpiderBoxes[] = {
    // Cephalothorax with the head in front, four pairs of eyes and two fangs.
    {kSpiderBody, {0.45f, 0.28f, 0.5f}, {0.0f, 0.0f, 0.0f}, kSpiderHide},
    {kSpiderBody, {0.3f, 0.24f, 0.2f}, {0.0f, 0.06f, 0.55f}, kSpiderHide},
    {kSpiderBody, {0.06f, 0.06f, 0.04f}, {0.09f, 0.26f, 0.72f}, kSpiderEye},
    {kSpiderBody, {0.06f, 0.06f, 0.04f}, {-0.09f, 0.26f, 0.72f}, kSpiderEye},
    {kSpiderBody, {0.05f, 0.05f, 0.04f}, {0.22f, 0.2f, 0.7f}, kSpiderEye},
    {kSpiderBody, {0.05f, 0.05f, 0.04f}, {-0.22f, 0.2f, 0.7f}, kSpiderEye},
    {kSpiderBody, {0.04f, 0.04f, 0.04f}, {0.14f, 0.12f, 0.74f}, kSpiderEye},
    {kSpiderBody, {0.04f, 0.04f, 0.04f}, {-0.14f, 0.12f, 0.74f}, kSpiderEye},
    {kSpiderBody, {0.04f, 0.04f, 0.04f}, {0.27f, 0.1f, 0.68f}, kSpiderEye},
    {kSpiderBody, {0.04f, 0.04f, 0.04f}, {-0.27f, 0.1f, 0.68f}, kSpiderEye},
    {kSpiderBody, {0.05f, 0.16f, 0.05f}, {0.1f, -0.2f, 0.74f}, kSpiderBand},
    {kSpiderBody, {0.05f, 0.16f, 0.05f}, {-0.1f, -0.2f, 0.74f}, kSpiderBand},
    // The round abdomen: three crossed boxes, a band over its back and the
    // spinnerets at its end.
    {kSpiderHip, {0.7f, 0.55f, 0.75f}, {0.0f, 0.0f, 0.0f}, kSpiderHide},
    {kSpiderHip, {0.55f, 0.7f, 0.6f}, {0.0f, 0.0f, 0.0f}, kSpiderHide},
    {kSpiderHip, {0.6f, 0.45f, 0.88f}, {0.0f, 0.0f, 0.0f}, kSpiderHide},
    {kSpiderHip, {0.18f, 0.03f, 0.6f}, {0.0f, 0.7f, 0.0f}, kSpiderBand},
    {kSpiderHip, {0.6f, 0.03f, 0.12f}, {0.0f, 0.7f, -0.2f}, kSpiderBand},
    {kSpiderHip, {0.1f, 0.1f, 0.1f}, {0.0f, -0.1f, -0.95f}, kSpiderBand},
};
// Each leg, for the left side (mirrored for the right): up from the body
// to the knee, out along the thigh, and the shin down to the ground.
constexpr float kSpiderKneeUp = 0.38f;
constexpr float kSpiderKneeOut = 0.85f;
// The parts of a leg overlap at the joints so that no gap shows: the rise reaches y 0.4 while the
// thigh starts at 0.32, and the thigh ends at x 0.88 while the shin starts at 0.8.
constexpr float kSpiderRiseHalf[3] = {0.06f, 0.2f, 0.06f};
constexpr float kSpiderRiseCentre[3] = {0.1f, 0.2f, 0.0f};
constexpr float kSpiderThighHalf[3] = {0.38f, 0.06f, 0.06f};
constexpr float kSpiderThighCentre[3] = {0.5f, kSpiderKneeUp, 0.0f};
// Half the way from knee to ground. With the centre at (0.38 - 0.8) / 2 = -0.21 and a half length
// of 0.59, the shin runs from 0.38 down to -0.8, which is the ground because the legs hang at the
// body's height. Both lines must change together.
constexpr float kSpiderShinHalf[3] = {0.05f, (kSpiderKneeUp + kSpiderHeight) * 0.5f, 0.05f};
constexpr float kSpiderShinCentre[3] = {kSpiderKneeOut, (kSpiderKneeUp - kSpiderHeight) * 0.5f, 0.0f};

// The ragdoll's bodies: a capsule along z for the cephalothorax (the root)
// and one for the abdomen.
constexpr InsectBoneSpec kSpiderBones[] = {{"body", kSpiderBody, -0.3f, 0.3f, 0.4f, -1},
                                           {"hip", kSpiderHip, 0.4f, -0.4f, 0.6f, 0}};

std::vector<uint8_t> SpiderModelArchive() {
    datakit::MdbSpec spec;
    // The whole spider's bounds ride on the cephalothorax: leg tip to leg
    // tip, the ground to the abdomen's back, the fangs to the spinnerets.
    const float bounds[3] = {1.4f, 0.95f, 1.8f};
    // Relative to the cephalothorax. In z the box runs from -2.75 to 0.85, around the spinnerets'
    // end at -1.15 - 1.05 = -2.2 and the fangs' front at 0.79. In y the abdomen's band tops out at
    // 0.2 + 0.73 = 0.93, just under 0.95, so a taller abdomen needs larger bounds.
    const float centre[3] = {0.0f, 0.0f, -0.95f};
    InsectModelNodes(spec, kSpiderNodes, kSpiderBody, bounds, centre);

    const float hide[4] = {0.16f, 0.12f, 0.1f, 1.0f};
    const float band[4] = {0.75f, 0.55f, 0.1f, 1.0f};
    const float eye[4] = {0.9f, 0.1f, 0.05f, 1.0f};
    // Rows in the order of SpiderMaterial. The colours are held by reference, so the arrays above
    // must live as long as this list.
    const struct {
        const char16_t* name;
        const float (&colour)[4];
    } materials[] = {{u"Hide", hide}, {u"Band", band}, {u"Eye", eye}};
    for (const auto& m : materials) {
        spec.names.emplace_back(m.name);
        // The name's index is read from the list's size just after the append, so it is right
        // however many names were there before.
        spec.materials.push_back(datakit::LitMaterialSpec(static_cast<int32_t>(spec.names.size() - 1), m.colour));
    }
    for (const SpiderBox& box : kSpiderBoxes)
        spec.meshes.push_back(datakit::BoxMeshSpec(box.node, box.half, box.centre, box.material));
    // Three boxes for each of the eight legs. Only the centre's x changes sign for the right side;
    // half extents are the same when mirrored.
    for (int32_t leg = 0; leg < kSpiderLegs; ++leg) {
        const float side = leg % 2 == 0 ? 1.0f : -1.0f;
        const float rise[3] = {kSpiderRiseCentre[0] * side, kSpiderRiseCentre[1], kSpiderRiseCentre[2]};
        const float thigh[3] = {kSpiderThighCentre[0] * side, kSpiderThighCentre[1], kSpiderThighCentre[2]};
        const float shin[3] = {kSpiderShinCentre[0] * side, kSpiderShinCentre[1], kSpiderShinCentre[2]};
        const int32_t node = kSpiderFirstLeg + leg;
        spec.meshes.push_back(datakit::BoxMeshSpec(node, kSpiderRiseHalf, rise, kSpiderHide));
        spec.meshes.push_back(datakit::BoxMeshSpec(node, kSpiderThighHalf, thigh, kSpiderHide));
        spec.meshes.push_back(datakit::BoxMeshSpec(node, kSpiderShinHalf, shin, kSpiderBand));
    }
    return datakit::WriteModelArchive({{u"GiantSpider.mdb", u"Model", datakit::WriteMdb(spec)}});
}

// A pose of the clips: the legs' swing about the vertical axis (positive
// forward on the left side), their spread about the forward axis (positive
// lifts them outward), the body's pitch (negative rears the front up) and
// the abdomen's tilt (positive drops its end).
struct SpiderPose {
    float swing = 0.0f;
    float spread = 0.0f;
    // The hip and the legs are children of the body, so this turn carries the whole spider with
    // it, and tilt adds to it.
    float pitch = 0.0f;
    float tilt = 0.0f;
};

constexpr float kSpiderTurn = 6.2831853f;
// A smooth rise and fall: 0 at p = 0, 1 at p = 0.5, 0 again at p = 1, level at both ends. A motion
// scaled by it starts and ends at rest without a jerk.
float SpiderHump(float p) { return 0.5f - 0.5f * std::cos(kSpiderTurn * p); }

SpiderPose SpiderStand(float p) { return {0.0f, 0.03f * SpiderHump(p), 0.0f, 0.04f * SpiderHump(p)}; }
// The legs swing forward and back once per clip while the abdomen bobs twice. The hump repeats
// beyond 1, so at p = 0.75 it is SpiderHump(1.5) = 1, the second bob's top.
SpiderPose SpiderWalk(float p) { return {0.3f * std::sin(kSpiderTurn * p), 0.0f, 0.0f, 0.03f * SpiderHump(2.0f * p)}; }
SpiderPose SpiderAct(float p) {
    return {0.1f * std::sin(2.0f * kSpiderTurn * p), 0.2f * SpiderHump(p), -0.2f * SpiderHump(p), 0.0f};
}
// At the middle the body's pitch is -0.35 and the abdomen's tilt 0.3. Both turn about the same
// axis, so the abdomen ends up only 0.05 off level while the front rears.
SpiderPose SpiderAttack(float p) { return {0.0f, 0.1f * SpiderHump(p), -0.35f * SpiderHump(p), 0.3f * SpiderHump(p)}; }
// The take-off: the spider crouches nose down and springs as it ends.
SpiderPose SpiderJumpStart(float p) { return {0.0f, -0.25f * p, 0.15f * p, 0.0f}; }
// The spread is held at 0.45, the value SpiderJumpEnd starts from at p = 0, so the legs don't snap
// when the landing takes over.
SpiderPose SpiderJumpLoop(float p) { return {0.1f * std::sin(kSpiderTurn * p), 0.45f, -0.1f, -0.1f}; }
SpiderPose SpiderJumpEnd(float p) { return {0.0f, 0.45f * (1.0f - p), 0.15f * SpiderHump(p), 0.0f}; }

// Length is in frames. A clip that loops needs a pose function giving the same pose at p = 0 and p
// = 1, or it jumps at the seam; the three looping ones do.
struct SpiderClipSpec {
    const char16_t* name;
    float length;
    bool loops;
    SpiderPose (*pose)(float);
};
// Sequences by index; the event frames of SpiderBundle lie inside their clips.
constexpr SpiderClipSpec kSpiderClips[] = {
    {u"stand", 60, true, SpiderStand},          {u"walk", 30, true, SpiderWalk},
    {u"act", 40, false, SpiderAct},             {u"attack", 40, false, SpiderAttack},
    {u"jumpstart", 20, false, SpiderJumpStart}, {u"jumploop", 20, true, SpiderJumpLoop},
    {u"jumpend", 20, false, SpiderJumpEnd}};
// The quickest curves, the swing of SpiderAct and the bob of SpiderWalk, go through two cycles in
// a clip, so too few keys would flatten or lose them.
constexpr uint32_t kSpiderClipKeys = 9;

// Every clip writes every moving node, so no clip leaves a turn of the last
// one behind; the body holds its rest place.
datakit::CanmClipSpec SpiderClip(const SpiderClipSpec& c, datakit::CanmSpec& image) {
    datakit::CanmClipSpec clip = InsectClip(c.name, c.length, c.loops, kSpiderClipKeys);
    // Samples the clip's pose function and lets `value` pick three angles, about x, y and z, from
    // each pose. The track goes to the shared image, and the number returned is how a node refers
    // to it.
    auto track = [&](auto value) {
        return InsectTrack(image, clip, [&](float p) { return value(c.pose(p)); });
    };
    const uint16_t pitch = track([](const SpiderPose& p) { return std::array<float, 3>{p.pitch, 0.0f, 0.0f}; });
    const uint16_t tilt = track([](const SpiderPose& p) { return std::array<float, 3>{p.tilt, 0.0f, 0.0f}; });
    // Track 0 is the constant place that SpiderController puts in first; the hip and the legs get
    // a turn only.
    clip.nodes.push_back(datakit::CanmNode(u"body", 0, pitch));
    clip.nodes.push_back(datakit::CanmNode(u"hip", datakit::kCanmNoTrack, tilt));
    for (int32_t leg = 0; leg < kSpiderLegs; ++leg) {
        const float sign = InsectLegSign(leg);
        // A positive turn about z raises what lies at +x but lowers what lies at -x, so the right
        // legs need the opposite sign to spread outward: a spread of 0.2 becomes -0.2 for them.
        // The swing has its own sign, since it also depends on the leg's place in the gait.
        const float side = leg % 2 == 0 ? 1.0f : -1.0f;
        const uint16_t turn = track([sign, side](const SpiderPose& p) {
            return std::array<float, 3>{0.0f, sign * p.swing, side * p.spread};
        });
        // The name comes from the model's table, so a renamed leg stays animated. "body" and "hip"
        // above are spelled out and must be changed by hand.
        clip.nodes.push_back(datakit::CanmNode(kSpiderNodes[kSpiderFirstLeg + leg].name, datakit::kCanmNoTrack, turn));
    }
    return clip;
}

std::vector<uint8_t> SpiderController() {
    datakit::CasSpec spec;
    // Must come before the clips are made: it replaces the whole track list, and SpiderClip counts
    // on this track being number 0.
    spec.clips.tracks = {datakit::ConstantTrack(0.0f, kSpiderHeight, kSpiderBodyAhead)};
    uint32_t index = 0;
    for (const SpiderClipSpec& c : kSpiderClips) {
        // SpiderClip adds its tracks to the image itself but only returns the clip. The order of
        // appending gives the clip the index its sequence uses below.
        spec.clips.clips.push_back(SpiderClip(c, spec.clips));
        spec.sequences.push_back({c.name, {index++}});
    }
    // Follows the rows of kSpiderClips, so kAttackSeq = 3 is the fourth row. Nothing checks this:
    // a clip inserted in the middle would shift the later ones without a build error.
    enum : uint32_t { kStandSeq, kWalkSeq, kActSeq, kAttackSeq, kJumpStartSeq, kJumpLoopSeq, kJumpEndSeq };
    datakit::CasLayerSpec main;
    main.name = u"main";
    // 21 animation names share seven sequences. All walking and turning uses the walk; hits, death
    // and getting up use the act clip.
    const struct {
        const char16_t* name;
        uint32_t sequence;
    } animations[] = {{u"stand", kStandSeq},        {u"turn_l", kWalkSeq},         {u"turn_r", kWalkSeq},
                      {u"fall", kJumpLoopSeq},      {u"fall_end", kJumpEndSeq},    {u"walk_f", kWalkSeq},
                      {u"walk_b", kWalkSeq},        {u"walk_l", kWalkSeq},         {u"walk_r", kWalkSeq},
                      {u"attack", kAttackSeq},      {u"damage_1", kActSeq},        {u"damage_2", kActSeq},
                      {u"damage_3", kActSeq},       {u"damage_large", kActSeq},    {u"blow_damage", kActSeq},
                      {u"dead", kActSeq},           {u"wakeup", kActSeq},          {u"jump_start", kJumpStartSeq},
                      {u"jump_loop", kJumpLoopSeq}, {u"jump_end", kJumpEndSeq},    {u"capture", kAttackSeq}};
    for (const auto& a : animations) main.animations.push_back(InsectSequence(a.name, a.sequence));
    // The layer is copied here, so its animations must be complete by now.
    spec.layers.push_back(main);
    return InsectControllerEnd(spec, kActSeq, {});
}

std::vector<uint8_t> SpiderBundle() {
    const std::vector<uint8_t> empty = datakit::TpoWriter().Write(datakit::Endian::Little);
    // The list names must be those of the clips. The attack's event at frame 20 of 40 falls on p =
    // 0.5, where the rearing peaks; the jump's at frame 16 of 20 falls on p = 0.8, late in the
    // crouch. Shortening a clip means moving its event.
    const std::vector<datakit::AnimationEventListSpec> lists = {{u"attack", {{u"発射", 20, empty}}},
                                                                {u"jumpstart", {{u"ジャンプ", 16, empty}}}};
    // Threads leave from under the fangs.
    const datakit::MabLocatorSpec spinneret{u"発射口", u"body", 0, {0.0f, -0.15f, 0.85f, 1.0f}, {}};
    return datakit::WriteAnimationEventBundle(lists, datakit::Endian::Little, {spinneret},
                                              {datakit::MabLocatorExtraSpec{}});
}

std::vector<uint8_t> SpiderParameters() {
    const TpoNode twitch = TpoNode::Array({TpoNode::Array({TpoNode::String(u"twitch"), TpoNode::Float(1.0f)})});
    // Calm and angry share one reaction list and differ only in their number pair, which is lower
    // for angry.
    const TpoNode calm = TpoNode::Array({InsectFloats({120, 300}), TpoNode::Int(0), twitch});
    const TpoNode angry = TpoNode::Array({InsectFloats({60, 120}), TpoNode::Int(0), twitch});
    datakit::TpoWriter writer;
    writer.Add(u"xgs_scene_object_class", TpoNode::String(u"GiantSpider"));
    AddEnemyRewards(writer, u"GiantSpiderKillCount", 1.2f);
    writer.Add(u"game_object_durability", TpoNode::Float(100.0f));
    writer.Add(u"game_object_encount", InsectFloats({80.0f, 40.0f}));
    // The console's and the generators' level 1 makes the reference level 10.
    writer.Add(u"game_object_level_adjust", TpoNode::Float(10.0f));
    // Takes the same node and bone tables as the model and the ragdoll file, so the three agree on
    // names and indices.
    AddInsectBaseKeys(writer, u"GiantSpider", 1.2f, {0.8f, 0.5f}, SpiderBundle(), kSpiderNodes, kSpiderBones,
                      u"spider_fall");
    writer.Add(u"spd_DamageSe", TpoNode::String(u"spider_damage"));
    writer.Add(u"spd_DamageEffectSe", TpoNode::String(u"spider_hit"));
    writer.Add(u"spd_DeadSe", TpoNode::String(u"spider_dead"));
    writer.Add(u"spd_DeadBlood", TpoNode::String(u"spider_dead_blood"));
    writer.Add(u"spd_WalkVoiceSe", TpoNode::String(u"spider_walk"));
    writer.Add(u"wakeup_node", TpoNode::String(u"body"));
    writer.Add(u"spd_BloodScale", TpoNode::Float(1.0f));
    writer.Add(u"spd_DeathBloodScale", TpoNode::Float(1.0f));
    writer.Add(u"spd_Ammo", InsectFloats({kGiantSpiderAmmo[0], kGiantSpiderAmmo[1], kGiantSpiderAmmo[2]}));
    writer.Add(u"spd_RandomReactionTable", TpoNode::Array({TpoNode::Array({calm, angry})}));
    writer.Add(u"spd_DeathReaction", InsectFloats({0.4f, 0.3f, 0.15f}));
    writer.Add(u"spd_NetworkIsLightSyncMode", TpoNode::Int(0));
    // Read by position: the two chase values as integers, then the two distances as floats. With
    // 300 and a random extra of 200, a chase lasts 300 to 500 steps.
    writer.Add(u"spd_AiSetting",
               TpoNode::Array({TpoNode::Int(kGiantSpiderChaseTime), TpoNode::Int(kGiantSpiderChaseExtra),
                               TpoNode::Float(kGiantSpiderAttackNear), TpoNode::Float(kGiantSpiderAttackFar)}));
    return writer.Write(datakit::Endian::Little);
}

}  // namespace

// The distances in the remarks are plain text, so they need changing by hand along with the attack
// constants or the group's position. The group names the parameter file exactly as
// GiantSpiderEntries stores it.
std::string SpiderBatch() {
    return "REM Three giant spiders 40 units from the soldier on the open test grid:\r\n"
           "REM they leap at him from afar, walk up to 15 to 25 units and spit threads.\r\n"
           "build_vehicle_test_scene\r\n"
           "player 0 0 0 0\r\n"
           "enemy_group GiantSpider.tpo 0 0 -40 0 3\r\n";
}

std::vector<datakit::CpkFileSpec> GiantSpiderEntries() {
    // Kept in a variable because begin and end must come from the same string; two calls would
    // give iterators into two different ones.
    const std::string batch = SpiderBatch();
    return {ArchiveEntry("bat", "spider.bat", std::vector<uint8_t>(batch.begin(), batch.end())),
            ArchiveEntry("object", "GiantSpider.tpo", SpiderParameters()),
            ArchiveEntry("object", "GiantSpider.rab", SpiderModelArchive()),
            ArchiveEntry("object", "GiantSpider.cas", SpiderController()),
            ArchiveEntry("object", "GiantSpider.hkt", InsectRagdoll(kSpiderNodes, kSpiderBones, 25.0f))};
}

}  // namespace sampledata
