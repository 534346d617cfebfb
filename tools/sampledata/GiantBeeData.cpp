/*
 * Builds in memory the files that make up one flying enemy: model, animation controller, ragdoll,
 * parameters and a test batch. GiantBeeEntries runs the builders and names their results. The node
 * table ties them together: model, parameters and ragdoll take it whole, while clips, locator and
 * wake-up key refer to its names. Motion runs from a pose function through sampled tracks to a
 * clip, then a sequence, then the animation names that share it. The event bundle is written first
 * and embedded in the parameter file. Builders keep their state in locals, so the links between
 * them are matching names, indices and measurements.
 */
#include "tools/sampledata/EnemyRewards.h"
#include "tools/sampledata/GiantBeeData.h"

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

// The bee faces +z. Node 0 is the model's root, which the feet matrix
// replaces whole; the thorax hangs from it at the body's height and the
// other segments hang from the thorax: head ahead, the two abdomen
// segments behind, wings on its back, legs at its sides.
constexpr float kBeeHeight = 1.1f;

// The values index kBeeNodes, so the two orders must agree. The legs come last because they are
// addressed as kBeeFirstLeg + leg, which gives nodes 7 to 12.
enum BeeNode : int32_t { kBeeRoot, kBeeThorax, kBeeHead, kBeeAbdomen, kBeeSting, kBeeWingL, kBeeWingR, kBeeFirstLeg };
constexpr int32_t kBeeLegs = 6;
// 7 + 6 = 13 rows. An extra row in kBeeNodes fails to compile, but a missing one can slip through
// as a zeroed entry.
constexpr int32_t kBeeNodeCount = kBeeFirstLeg + kBeeLegs;

// A row holds name, parent index and offset from that parent, with parents listed before their
// children. Offsets add up along the chain: siri2 rests at z = -0.65 - 0.75 = -1.4 from the
// thorax. Clips, bones, the muzzle and the wake-up key repeat these names as text, so a rename
// must reach them too.
constexpr InsectNodeSpec kBeeNodes[kBeeNodeCount] = {
    {u"Root", -1, {0.0f, 0.0f, 0.0f}},
    {u"kosi", kBeeRoot, {0.0f, kBeeHeight, 0.0f}},
    {u"kao", kBeeThorax, {0.0f, 0.1f, 0.75f}},
    {u"siri1", kBeeThorax, {0.0f, -0.05f, -0.65f}},
    {u"siri2", kBeeAbdomen, {0.0f, -0.1f, -0.75f}},
    {u"hane_l", kBeeThorax, {0.25f, 0.35f, 0.05f}},
    {u"hane_r", kBeeThorax, {-0.25f, 0.35f, 0.05f}},
    {u"leg_l1", kBeeThorax, {0.3f, -0.25f, 0.25f}},
    {u"leg_r1", kBeeThorax, {-0.3f, -0.25f, 0.25f}},
    {u"leg_l2", kBeeThorax, {0.32f, -0.25f, 0.0f}},
    {u"leg_r2", kBeeThorax, {-0.32f, -0.25f, 0.0f}},
    {u"leg_l3", kBeeThorax, {0.3f, -0.25f, -0.25f}},
    {u"leg_r3", kBeeThorax, {-0.3f, -0.25f, -0.25f}},
};

// Indexes the materials array in BeeModelArchive; reordering one without the other recolours the
// boxes.
enum BeeMaterial : int32_t { kBeeFurColour, kBeeBandColour, kBeeWingColour };

// One drawn box, placed in its node's own space so that it moves with the node.
struct BeeBox {
    int32_t node;
    // Half sizes: the box reaches this far to both sides of the centre.
    float half[3];
    // Offset from the node, which is the pivot. A wing has half width 0.75 and centre 0.75, so it
    // spans 0 to 1.5 and turns about its root, not its middle.
    float centre[3];
    int32_t material;
};
// The abdomen's stripe is 0.02 larger in half width and half height than the segment it circles
// (0.44 against 0.42), so its faces stand clear of the fur instead of coinciding with it.
constexpr BeeBox kBeeBoxes[] = {
    {kBeeThorax, {0.38f, 0.34f, 0.42f}, {0.0f, 0.0f, 0.0f}, kBeeFurColour},
    {kBeeHead, {0.34f, 0.3f, 0.28f}, {0.0f, 0.0f, 0.0f}, kBeeBandColour},
    {kBeeHead, {0.1f, 0.16f, 0.12f}, {0.3f, 0.05f, 0.12f}, kBeeBandColour},      // eyes
    {kBeeHead, {0.1f, 0.16f, 0.12f}, {-0.3f, 0.05f, 0.12f}, kBeeBandColour},
    {kBeeHead, {0.03f, 0.3f, 0.03f}, {0.12f, 0.5f, 0.2f}, kBeeBandColour},       // antennae
    {kBeeHead, {0.03f, 0.3f, 0.03f}, {-0.12f, 0.5f, 0.2f}, kBeeBandColour},
    {kBeeAbdomen, {0.42f, 0.4f, 0.4f}, {0.0f, 0.0f, 0.0f}, kBeeFurColour},
    {kBeeAbdomen, {0.44f, 0.42f, 0.08f}, {0.0f, 0.0f, -0.2f}, kBeeBandColour},   // stripe
    {kBeeSting, {0.45f, 0.42f, 0.45f}, {0.0f, 0.0f, 0.0f}, kBeeFurColour},
    {kBeeSting, {0.47f, 0.44f, 0.08f}, {0.0f, 0.0f, 0.15f}, kBeeBandColour},     // stripes
    {kBeeSting, {0.4f, 0.38f, 0.08f}, {0.0f, 0.0f, -0.25f}, kBeeBandColour},
    {kBeeSting, {0.04f, 0.04f, 0.25f}, {0.0f, -0.1f, -0.65f}, kBeeBandColour},   // the sting
    {kBeeWingL, {0.75f, 0.02f, 0.28f}, {0.75f, 0.0f, -0.1f}, kBeeWingColour},
    {kBeeWingR, {0.75f, 0.02f, 0.28f}, {-0.75f, 0.0f, -0.1f}, kBeeWingColour},
};
// Each leg: a thigh out from the thorax's side and a shin down to the ground.
constexpr float kBeeThighHalf[3] = {0.3f, 0.05f, 0.05f};
// The centre equals the half length, so the thigh starts at the leg node and ends at x = 0.6,
// where the shin is centred.
constexpr float kBeeThighCentre[3] = {0.3f, 0.0f, 0.0f};
constexpr float kBeeShinHalf[3] = {0.05f, 0.45f, 0.05f};
// Puts the foot on the ground: thorax 1.1, leg node -0.25, centre -0.4 and half length -0.45 add
// up to 0. A change to kBeeHeight or the leg nodes' y needs a matching change here.
constexpr float kBeeShinCentre[3] = {0.6f, -0.4f, 0.0f};

// The ragdoll's bodies, one per segment: a capsule along z at the
// segment's rest place; the thorax is the root.
constexpr InsectBoneSpec kBeeBones[] = {{"kosi", kBeeThorax, -0.15f, 0.15f, 0.36f, -1},
                                 {"kao", kBeeHead, -0.05f, 0.05f, 0.3f, 0},
                                 {"siri1", kBeeAbdomen, 0.1f, -0.1f, 0.4f, 0},
                                 {"siri2", kBeeSting, 0.15f, -0.15f, 0.43f, 2}};

std::vector<uint8_t> BeeModelArchive() {
    datakit::MdbSpec spec;
    // The whole bee's bounds ride on the thorax: sting to head, wing tip to
    // wing tip, the ground to the antennae.
    const float bounds[3] = {1.8f, 1.05f, 1.6f};
    const float centre[3] = {0.0f, -0.05f, -0.5f};
    InsectModelNodes(spec, kBeeNodes, kBeeThorax, bounds, centre);

    const float fur[4] = {0.85f, 0.6f, 0.08f, 1.0f};
    const float band[4] = {0.08f, 0.06f, 0.04f, 1.0f};
    const float wing[4] = {0.75f, 0.82f, 0.9f, 1.0f};
    // The row order gives the material indices the boxes use. The colours are references to the
    // arrays above, which keeps their type as four floats and requires those arrays to outlive
    // this table.
    const struct {
        const char16_t* name;
        const float (&colour)[4];
    } materials[] = {{u"Fur", fur}, {u"Band", band}, {u"Wing", wing}};
    for (const auto& m : materials) {
        spec.names.emplace_back(m.name);
        // The material refers to its name by index, so the name is appended first and the last
        // index taken, whatever the list held before.
        spec.materials.push_back(datakit::LitMaterialSpec(static_cast<int32_t>(spec.names.size() - 1), m.colour));
    }
    for (const BeeBox& box : kBeeBoxes)
        spec.meshes.push_back(datakit::BoxMeshSpec(box.node, box.half, box.centre, box.material));
    for (int32_t leg = 0; leg < kBeeLegs; ++leg) {
        // Even legs are the left ones at +x and odd legs the right ones, as the node table
        // alternates them. Only the centres are mirrored, since half sizes have no side.
        const float side = leg % 2 == 0 ? 1.0f : -1.0f;
        const float thigh[3] = {kBeeThighCentre[0] * side, kBeeThighCentre[1], kBeeThighCentre[2]};
        const float shin[3] = {kBeeShinCentre[0] * side, kBeeShinCentre[1], kBeeShinCentre[2]};
        spec.meshes.push_back(datakit::BoxMeshSpec(kBeeFirstLeg + leg, kBeeThighHalf, thigh, kBeeBandColour));
        spec.meshes.push_back(datakit::BoxMeshSpec(kBeeFirstLeg + leg, kBeeShinHalf, shin, kBeeBandColour));
    }
    return datakit::WriteModelArchive({{u"GiantBee.mdb", u"Model", datakit::WriteMdb(spec)}});
}

// A pose of the clips: the wings' beat (radians about the forward axis, up
// positive), the legs' swing, the head's dip and the abdomen's curl
// forward under the body (positive curls).
struct BeePose {
    // One value serves both wings: BeeClip negates it for the right one, so they rise and fall
    // together.
    float wings = 0.0f;
    // BeeClip multiplies this by a sign for the leg, so one value can move legs in opposite
    // directions.
    float swing = 0.0f;
    float head = 0.0f;
    // Applied to both abdomen segments. The second hangs from the first, so the sting turns by
    // twice this value: 0.7 gives 1.4 radians.
    float curl = 0.0f;
};

// One full turn in radians, so a whole multiple of p brings a sine back to its starting value at p
// = 1.
constexpr float kBeeTurn = 6.2831853f;
// A smooth swell over the clip: 0 at p = 0, 0.5 at a quarter, 1 at the middle and 0 again at the
// end. Motions built on it start and finish at their base pose.
float BeeHump(float p) { return 0.5f - 0.5f * std::cos(kBeeTurn * p); }
// Six beats a clip: the wings blur in flight.
float BeeBeat(float p) { return 0.7f * std::sin(6.0f * kBeeTurn * p); }

// The pose functions take p as the fraction of the clip played, 0 to 1. Looping ones must give the
// same pose at both ends or the loop would jump.
BeePose BeeStand(float p) { return {0.05f * std::sin(kBeeTurn * p), 0.0f, 0.0f, 0.05f * BeeHump(p)}; }
// The abdomen swells twice for one full swing of the legs.
BeePose BeeWalk(float p) { return {0.0f, 0.35f * std::sin(kBeeTurn * p), 0.0f, 0.03f * BeeHump(2.0f * p)}; }
BeePose BeeAct(float p) { return {0.3f * std::sin(2.0f * kBeeTurn * p), 0.1f, -0.3f * BeeHump(p), -0.2f * BeeHump(p)}; }
BeePose BeeFly(float p) { return {BeeBeat(p), 0.25f, 0.0f, 0.15f}; }
// Starts and ends in BeeFly's pose, so it can interrupt flight without a jump. The curl peaks at
// 0.15 + 0.7 = 0.85 at p = 0.5, which is frame 20 of 40, the frame of the fire event.
BeePose BeeFlySting(float p) { return {BeeBeat(p), 0.25f, 0.0f, 0.15f + 0.7f * BeeHump(p)}; }
BeePose BeeSting(float p) { return {0.1f * std::sin(4.0f * kBeeTurn * p), 0.0f, 0.0f, 0.7f * BeeHump(p)}; }
// Legs and abdomen ease from rest to the values BeeFly holds, 0.25 and 0.15. The beat is zero at
// both ends, so the wings join up as well.
BeePose BeeTakeOff(float p) { return {BeeBeat(p), 0.25f * p, 0.0f, 0.15f * p}; }
// The take-off backwards: beat, legs and curl fade from the flight pose to zero, where BeeStand
// begins.
BeePose BeeLand(float p) { return {BeeBeat(p) * (1.0f - p), 0.25f * (1.0f - p), 0.0f, 0.15f * (1.0f - p)}; }

struct BeeClipSpec {
    const char16_t* name;
    float length;
    bool loops;
    // A plain function pointer, which lets the clip table be constexpr.
    BeePose (*pose)(float);
};
// Sequences by index; the event frames of BeeBundle lie inside their clips.
constexpr BeeClipSpec kBeeClips[] = {{u"stand", 60, true, BeeStand},       {u"walk", 30, true, BeeWalk},
                                     {u"act", 40, false, BeeAct},          {u"fly", 30, true, BeeFly},
                                     {u"fly_sting", 40, false, BeeFlySting}, {u"sting", 40, false, BeeSting},
                                     {u"takeoff", 30, false, BeeTakeOff},  {u"land", 30, false, BeeLand}};
// With both ends keyed, 25 keys make 24 steps, four for each of the six wing beats, landing on 0,
// 0.7, 0 and -0.7. Fewer keys could miss the peaks and flatten the beat.
constexpr uint32_t kBeeClipKeys = 25;

// Turns one table row into a clip. The sampled tracks go into the shared image and the clip's
// nodes refer to them by index, so the clip belongs with the image it was built against.
datakit::CanmClipSpec BeeClip(const BeeClipSpec& c, datakit::CanmSpec& image) {
    datakit::CanmClipSpec clip = InsectClip(c.name, c.length, c.loops, kBeeClipKeys);
    // Samples the clip's pose function and keeps the three angles that value picks from each pose.
    // The result is the track's index.
    auto track = [&](auto value) {
        return InsectTrack(image, clip, [&](float p) { return value(c.pose(p)); });
    };
    const uint16_t head = track([](const BeePose& p) { return std::array<float, 3>{p.head, 0.0f, 0.0f}; });
    const uint16_t curl = track([](const BeePose& p) { return std::array<float, 3>{p.curl, 0.0f, 0.0f}; });
    const uint16_t left = track([](const BeePose& p) { return std::array<float, 3>{0.0f, 0.0f, p.wings}; });
    const uint16_t right = track([](const BeePose& p) { return std::array<float, 3>{0.0f, 0.0f, -p.wings}; });
    // The thorax uses track 0, the constant height that BeeController stores before any clip is
    // built. The other nodes have a rotation track and no position track, so they get no movement
    // of their own from the clip.
    clip.nodes.push_back(datakit::CanmNode(u"kosi", 0, datakit::kCanmNoTrack));
    clip.nodes.push_back(datakit::CanmNode(u"kao", datakit::kCanmNoTrack, head));
    clip.nodes.push_back(datakit::CanmNode(u"siri1", datakit::kCanmNoTrack, curl));
    clip.nodes.push_back(datakit::CanmNode(u"siri2", datakit::kCanmNoTrack, curl));
    clip.nodes.push_back(datakit::CanmNode(u"hane_l", datakit::kCanmNoTrack, left));
    clip.nodes.push_back(datakit::CanmNode(u"hane_r", datakit::kCanmNoTrack, right));
    for (int32_t leg = 0; leg < kBeeLegs; ++leg) {
        const float sign = InsectLegSign(leg);
        const uint16_t swing =
            track([sign](const BeePose& p) { return std::array<float, 3>{0.0f, sign * p.swing, 0.0f}; });
        // The name comes from the node table, so the leg tracks follow a rename there; the names
        // typed out above do not.
        clip.nodes.push_back(datakit::CanmNode(kBeeNodes[kBeeFirstLeg + leg].name, datakit::kCanmNoTrack, swing));
    }
    return clip;
}

std::vector<uint8_t> BeeController() {
    datakit::CasSpec spec;
    // Must come before the loop: this assignment replaces the track list, and the clips count on
    // finding the height at index 0.
    spec.clips.tracks = {datakit::ConstantTrack(0.0f, kBeeHeight, 0.0f)};
    uint32_t index = 0;
    for (const BeeClipSpec& c : kBeeClips) {
        spec.clips.clips.push_back(BeeClip(c, spec.clips));
        // A sequence holds a single clip, and both lists grow together, so sequence and clip share
        // the same index.
        spec.sequences.push_back({c.name, {index++}});
    }
    // Positions in kBeeClips, repeated by hand. Inserting or moving a clip there requires the same
    // change here, or animations would play the wrong clip.
    enum : uint32_t { kStandSeq, kWalkSeq, kActSeq, kFlySeq, kFlyStingSeq, kStingSeq, kTakeOffSeq, kLandSeq };
    datakit::CasLayerSpec main;
    main.name = u"main";
    // Maps the animation names to the eight sequences. Several names can share one: walking and
    // turning in any direction use the walk, while falls, damage and death use the act clip.
    const struct {
        const char16_t* name;
        uint32_t sequence;
    } animations[] = {{u"stand", kStandSeq},           {u"turn_l", kWalkSeq},          {u"turn_r", kWalkSeq},
                      {u"fall", kActSeq},              {u"fall_end", kActSeq},         {u"walk_f", kWalkSeq},
                      {u"walk_b", kWalkSeq},           {u"walk_l", kWalkSeq},          {u"walk_r", kWalkSeq},
                      {u"fly_begin", kTakeOffSeq},     {u"fly", kFlySeq},              {u"fly_end", kLandSeq},
                      {u"attack_far", kStingSeq},      {u"fly_attack_far", kFlyStingSeq}, {u"damage_1", kActSeq},
                      {u"damage_2", kActSeq},          {u"damage_3", kActSeq},         {u"damage_large", kActSeq},
                      {u"dead", kActSeq},              {u"blow_damage_f", kActSeq},    {u"blow_damage_b", kActSeq},
                      {u"blow_damage_l", kActSeq},     {u"blow_damage_r", kActSeq},    {u"fly_damage_1", kActSeq},
                      {u"fly_damage_2", kActSeq},      {u"fly_damage_3", kActSeq},     {u"fly_damage_large", kActSeq},
                      {u"wakeup", kActSeq},            {u"encount_angry", kActSeq}};
    for (const auto& a : animations) main.animations.push_back(InsectSequence(a.name, a.sequence));
    // The layer is copied in, so its animations must be complete by this point.
    spec.layers.push_back(main);
    return InsectControllerEnd(spec, kActSeq, {u"v_fly_x", u"v_fly_y", u"v_fly_z"});
}

std::vector<uint8_t> BeeBundle() {
    // A parameter file with no keys, used as the payload of events that carry no settings.
    const std::vector<uint8_t> empty = datakit::TpoWriter().Write(datakit::Endian::Little);
    // Lists are keyed by clip name, not by animation name: "sting", not "attack_far". Frames count
    // within the clip: lift-off at 8 of 30, firing at 20 of 40, when the curl is greatest.
    const std::vector<datakit::AnimationEventListSpec> lists = {{u"takeoff", {{u"飛行開始", 8, empty}}},
                                                                {u"sting", {{u"発射", 20, empty}}},
                                                                {u"fly_sting", {{u"発射", 20, empty}}}};
    // Needles leave the sting's tip.
    const datakit::MabLocatorSpec muzzle{u"発射口", u"siri2", 0, {0.0f, -0.1f, -0.9f, 1.0f}, {}};
    // The muzzle's z of -0.9 is the far end of the sting box, centre -0.65 less half length 0.25;
    // move them together. Being on siri2, it follows the curl.
    return datakit::WriteAnimationEventBundle(lists, datakit::Endian::Little, {muzzle}, {datakit::MabLocatorExtraSpec{}});
}

std::vector<uint8_t> BeeParameters() {
    const TpoNode twitch = TpoNode::Array({TpoNode::Array({TpoNode::String(u"twitch"), TpoNode::Float(1.0f)})});
    // Calm and angry have the same layout and share the twitch list; they differ in the range, 120
    // to 300 here against 60 to 120 when angry.
    const TpoNode calm = TpoNode::Array({InsectFloats({120, 300}), TpoNode::Int(0), twitch});
    const TpoNode angry = TpoNode::Array({InsectFloats({60, 120}), TpoNode::Int(0), twitch});
    datakit::TpoWriter writer;
    writer.Add(u"xgs_scene_object_class", TpoNode::String(u"GiantBee"));
    AddEnemyRewards(writer, u"GiantBeeKillCount", 0.6f);
    writer.Add(u"game_object_durability", TpoNode::Float(80.0f));
    writer.Add(u"game_object_encount", InsectFloats({kGiantBeeEncounterRadius, kGiantBeeAlertRadius}));
    // The console's and the generators' level 1 makes the reference level 10.
    writer.Add(u"game_object_level_adjust", TpoNode::Float(10.0f));
    // Passes the same node and bone tables that the ragdoll is built from, and embeds the finished
    // event bundle as bytes.
    AddInsectBaseKeys(writer, u"GiantBee", 1.0f, {0.8f, 0.5f}, BeeBundle(), kBeeNodes, kBeeBones, u"bee_fall");
    writer.Add(u"bee_DamageSe", TpoNode::String(u"bee_damage"));
    writer.Add(u"bee_DamageEffectSe", TpoNode::String(u"bee_hit"));
    writer.Add(u"bee_DeadSe", TpoNode::String(u"bee_dead"));
    writer.Add(u"bee_DeadBloodSe", TpoNode::String(u"bee_dead_blood"));
    writer.Add(u"bee_FlySe", TpoNode::String(u"bee_fly"));
    writer.Add(u"bee_NeedleHitSe", TpoNode::String(u"蜂針着弾"));
    // The needles' draw mode: ribbons along their flight.
    writer.Add(u"custom_bullet_param", TpoNode::Array({TpoNode::Int(0)}));
    // Must match a name in kBeeNodes; this is the thorax, which is also the ragdoll's root bone.
    writer.Add(u"wakeup_node", TpoNode::String(u"kosi"));
    writer.Add(u"bee_BloodScale", TpoNode::Float(1.0f));
    writer.Add(u"bee_RandomReactionTable", TpoNode::Array({TpoNode::Array({calm, angry})}));
    // Flight AI: 20 to 30 units from the target, 15 units a second at level
    // 10, drifting up to 7.5 a second sideways, climbing along slopes of 0.2
    // to 0.5.
    writer.Add(u"bee_MoveSpeedUp", TpoNode::Float(1.0f));
    // A base and a random extra, not a minimum and maximum: 20 plus up to 10 gives the 20 to 30
    // units.
    writer.Add(u"bee_AiSetting", InsectFloats({kGiantBeeDistance, kGiantBeeDistanceExtra}));
    // Distance per frame: at 60 frames a second, 0.25 comes to 15 units a second.
    writer.Add(u"bee_FlySpeedBase", TpoNode::Float(0.25f));
    writer.Add(u"bee_FlySpeedUp", TpoNode::Float(1.0f));
    writer.Add(u"bee_FlySpeedMax", TpoNode::Float(0.5f));
    // A share of the forward speed, not a distance: half of 15 gives the 7.5 units a second.
    writer.Add(u"bee_FlySideMoveSpeed", TpoNode::Float(0.5f));
    writer.Add(u"bee_FlyAngle", InsectFloats({0.2f, 0.5f}));
    return writer.Write(datakit::Endian::Little);
}

}  // namespace

// The bees start 40 units away, inside the encounter radius of 80 but beyond their preferred 20 to
// 30, so they have to close in. The parameter file's name must match the entry in GiantBeeEntries.
std::string BeeBatch() {
    return "REM Three giant bees 40 units from the soldier on the open test grid:\r\n"
           "REM they take off, circle him at 20 to 30 units and fire needle volleys.\r\n"
           "build_vehicle_test_scene\r\n"
           "player 0 0 0 0\r\n"
           "enemy_group GiantBee.tpo 0 0 -40 0 3\r\n";
}

std::vector<datakit::CpkFileSpec> GiantBeeEntries() {
    // Kept in a variable because both iterators below must come from the same string; two calls to
    // BeeBatch would give iterators into different temporaries.
    const std::string batch = BeeBatch();
    return {ArchiveEntry("bat", "bee.bat", std::vector<uint8_t>(batch.begin(), batch.end())),
            ArchiveEntry("object", "GiantBee.tpo", BeeParameters()),
            ArchiveEntry("object", "GiantBee.rab", BeeModelArchive()),
            ArchiveEntry("object", "GiantBee.cas", BeeController()),
            ArchiveEntry("object", "GiantBee.hkt", InsectRagdoll(kBeeNodes, kBeeBones, 30.0f))};
}

}  // namespace sampledata
