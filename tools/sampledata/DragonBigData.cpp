/*
 * Builds the big dragon's five archive entries: batch, parameters, model, controller and ragdoll.
 * One node table and one bone table feed the parameters, the model and the ragdoll, so a change to
 * either reaches those outputs together. The clips and the leg meshes come from the small dragon's
 * shared builders, which find nodes by name or by the first leg's index. The event bundle is not
 * an entry of its own: it goes inside the parameter file, and its event lists are keyed by the
 * names of those shared clips.
 */
#include "tools/sampledata/EnemyRewards.h"
#include "tools/sampledata/DragonBigData.h"

#include "tools/datakit/animation/AnimationWriter.h"
#include "tools/datakit/physics/CollisionFileWriter.h"
#include "tools/datakit/tpo/TpoWriter.h"
#include "tools/sampledata/ArchiveEntry.h"
#include "tools/sampledata/DragonSmallData.h"
#include "tools/sampledata/InsectShapes.h"

namespace sampledata {

// The header's extern declaration gives this const array external linkage. The order matters,
// since BigDragonParameters copies the names into "se_table" by position.
const char16_t* const kBigDragonSounds[5] = {u"bigdragon_blood", u"bigdragon_dead", u"bigdragon_dead_fall",
                                             u"bigdragon_roar", u"bigdragon_flame_hit"};

namespace {

using datakit::TpoNode;

// The big dragon faces +z, built as the small one (same node names where
// the clips move them) at two and a half times its size, with a body of
// four segments: hips, two belly segments and the chest.
constexpr float kBigScale = 2.5f;
// 1.3 * 2.5 = 3.25. It serves both as the rest offset of "koshi" and as the height that the clips
// hold, so the two cannot drift apart.
constexpr float kBigHeight = 1.3f * kBigScale;

// The values are row numbers of kBigNodes, so a new entry needs its row at the same place. The
// legs stay last because leg meshes are hung on kBigFirstLeg + leg.
enum BigNode : int32_t {
    kBigRoot, kBigHips, kBigBelly0, kBigBelly1, kBigChest, kBigNeck, kBigHead, kBigTail1, kBigTail2, kBigWingL,
    kBigWingR, kBigFirstLeg
};
// More rows than this fail to compile, but fewer do not: the rows left over would be zero-filled,
// with a null name and parent 0.
constexpr int32_t kBigNodeCount = kBigFirstLeg + kDragonLegs;

// A row is name, parent row and offset from that parent, with parents before their children.
// Adding up the offsets, the head rests at y 3.25 + 0.3 + 0.8 + 1.4 = 5.75 and z 3.6 + 1.1 + 1.0 =
// 5.7. "koshi", "kubi", "kao", the tail, wing and leg names must stay as the shared clips spell
// them. The legs alternate left and right, as DragonModel expects.
constexpr InsectNodeSpec kBigNodes[kBigNodeCount] = {
    {u"Root", -1, {0.0f, 0.0f, 0.0f}},
    {u"koshi", kBigRoot, {0.0f, kBigHeight, 0.0f}},
    {u"hara0", kBigHips, {0.0f, 0.1f, 1.2f}},
    {u"hara1", kBigBelly0, {0.0f, 0.1f, 1.2f}},
    {u"mune", kBigBelly1, {0.0f, 0.1f, 1.2f}},
    {u"kubi", kBigChest, {0.0f, 0.8f, 1.1f}},
    {u"kao", kBigNeck, {0.0f, 1.4f, 1.0f}},
    {u"shippo1", kBigHips, {0.0f, 0.0f, -1.4f}},
    {u"shippo2", kBigTail1, {0.0f, -0.25f, -2.2f}},
    {u"hane_l", kBigChest, {0.9f, 0.9f, -0.25f}},
    {u"hane_r", kBigChest, {-0.9f, 0.9f, -0.25f}},
    {u"leg_l1", kBigChest, {1.0f, -0.6f, 0.0f}},
    {u"leg_r1", kBigChest, {-1.0f, -0.6f, 0.0f}},
    {u"leg_l2", kBigHips, {1.0f, -0.6f, 0.0f}},
    {u"leg_r2", kBigHips, {-1.0f, -0.6f, 0.0f}},
};

// A row is node, half extents, centre relative to the node, and material. The sizes are final and
// get no further scaling. The snout, for example, is centred at z 1.25 with half length 0.75, so
// it ends 2.0 ahead of the head node.
constexpr DragonBox kBigBoxes[] = {
    {kBigHips, {1.1f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f}, kDragonScales},
    {kBigBelly0, {1.2f, 1.05f, 0.7f}, {0.0f, 0.0f, 0.0f}, kDragonScales},
    {kBigBelly0, {1.0f, 0.15f, 0.7f}, {0.0f, -1.0f, 0.0f}, kDragonBellyColour},
    {kBigBelly1, {1.2f, 1.05f, 0.7f}, {0.0f, 0.0f, 0.0f}, kDragonScales},
    {kBigBelly1, {1.0f, 0.15f, 0.7f}, {0.0f, -1.0f, 0.0f}, kDragonBellyColour},
    {kBigChest, {1.25f, 1.1f, 1.0f}, {0.0f, 0.0f, 0.0f}, kDragonScales},
    {kBigChest, {1.05f, 0.15f, 0.95f}, {0.0f, -1.05f, 0.0f}, kDragonBellyColour},
    {kBigHips, {0.1f, 0.4f, 0.25f}, {0.0f, 1.2f, 0.0f}, kDragonHorn},  // spikes along the back
    {kBigBelly0, {0.1f, 0.45f, 0.25f}, {0.0f, 1.25f, 0.0f}, kDragonHorn},
    {kBigBelly1, {0.1f, 0.5f, 0.25f}, {0.0f, 1.3f, 0.0f}, kDragonHorn},
    {kBigChest, {0.1f, 0.55f, 0.25f}, {0.0f, 1.35f, 0.0f}, kDragonHorn},
    {kBigNeck, {0.45f, 1.0f, 0.45f}, {0.0f, 0.5f, 0.35f}, kDragonScales},
    {kBigHead, {0.7f, 0.6f, 0.8f}, {0.0f, 0.0f, 0.1f}, kDragonScales},
    {kBigHead, {0.45f, 0.35f, 0.75f}, {0.0f, -0.2f, 1.25f}, kDragonScales},  // snout
    {kBigHead, {0.4f, 0.08f, 0.7f}, {0.0f, -0.6f, 1.1f}, kDragonBellyColour},  // jaw
    {kBigHead, {0.14f, 0.14f, 0.14f}, {0.5f, 0.3f, 0.6f}, kDragonMembrane},   // glowing eyes
    {kBigHead, {0.14f, 0.14f, 0.14f}, {-0.5f, 0.3f, 0.6f}, kDragonMembrane},
    {kBigHead, {0.12f, 0.7f, 0.12f}, {0.4f, 0.9f, -0.5f}, kDragonHorn},      // horns
    {kBigHead, {0.12f, 0.7f, 0.12f}, {-0.4f, 0.9f, -0.5f}, kDragonHorn},
    {kBigTail1, {0.75f, 0.7f, 1.1f}, {0.0f, 0.0f, -1.0f}, kDragonScales},
    {kBigTail2, {0.4f, 0.35f, 1.5f}, {0.0f, 0.0f, -1.4f}, kDragonScales},
    {kBigTail2, {0.05f, 0.5f, 0.4f}, {0.0f, 0.25f, -2.8f}, kDragonHorn},     // tail blade
    {kBigWingL, {1.9f, 0.12f, 0.15f}, {1.9f, 0.0f, 0.25f}, kDragonHorn},     // wing arms
    {kBigWingR, {1.9f, 0.12f, 0.15f}, {-1.9f, 0.0f, 0.25f}, kDragonHorn},
    {kBigWingL, {2.0f, 0.05f, 1.3f}, {2.0f, 0.0f, -1.1f}, kDragonMembrane},  // membranes
    {kBigWingR, {2.0f, 0.05f, 1.3f}, {-2.0f, 0.0f, -1.1f}, kDragonMembrane},
};

// The ragdoll's bodies: hips (the root and the wake-up node's body), the two
// belly segments and the chest (which go limp in a blow-off), neck, head
// and tail.
constexpr InsectBoneSpec kBigBones[] = {{"koshi", kBigHips, -0.4f, 0.4f, 1.0f, -1},
                                        {"hara0", kBigBelly0, -0.3f, 0.3f, 1.0f, 0},
                                        {"hara1", kBigBelly1, -0.3f, 0.3f, 1.0f, 1},
                                        {"mune", kBigChest, -0.3f, 0.3f, 1.05f, 2},
                                        {"kubi", kBigNeck, 0.0f, 0.8f, 0.45f, 3},
                                        {"kao", kBigHead, 0.0f, 1.2f, 0.6f, 4},
                                        {"shippo1", kBigTail1, -0.5f, -1.8f, 0.65f, 0}};

// Only describes the body; DragonModel turns the description into meshes and adds the legs, which
// have no rows in kBigBoxes.
std::vector<uint8_t> BigModelArchive() {
    DragonBodySpec body;
    body.file = u"DragonBig.mdb";
    body.nodes = kBigNodes;
    body.boundsNode = kBigHips;
    // Tail tip to snout, wing tip to wing tip, the ground to the horns.
    body.bounds = {4.0f, 4.0f, 7.5f};
    body.centre = {0.0f, 0.5f, 1.5f};
    body.boxes = kBigBoxes;
    body.firstLeg = kBigFirstLeg;
    // Scales the leg boxes alone. A foot's underside lies (1.0 + 0.05) * 2.5 = 2.625 below its leg
    // node, and the hind leg nodes rest at 3.25 - 0.6 = 2.65, so the hind feet stand just above
    // the ground.
    body.legScale = kBigScale;
    // The order is scales, belly, membrane, horn, as in DragonModel's material names. The third
    // colour also lights the eyes, which use the membrane material.
    body.colours = {{{0.22f, 0.07f, 0.08f, 1.0f}, {0.55f, 0.35f, 0.2f, 1.0f}, {0.95f, 0.45f, 0.1f, 1.0f},
                     {0.15f, 0.14f, 0.13f, 1.0f}}};
    return DragonModel(body);
}

// AddDragonClips has to run first, because the animations refer to sequences by the index it gives
// them.
std::vector<uint8_t> BigController() {
    datakit::CasSpec spec;
    // Passing this body's own height keeps the hips at 3.25 during the clips instead of the small
    // dragon's 1.3.
    AddDragonClips(spec, kBigHeight);
    datakit::CasLayerSpec main;
    main.name = u"main";
    // Several names share one sequence. "ground_attack" takes the lunge rather than the general
    // action clip, because the lunge is the ground clip that carries flame events in BigBundle.
    const struct {
        const char16_t* name;
        uint32_t sequence;
    } animations[] = {
        {u"stand", kStandSeq},           {u"turn_l", kWalkSeq},          {u"turn_r", kWalkSeq},
        {u"fall", kActSeq},              {u"fall_end", kActSeq},         {u"walk_f", kWalkSeq},
        {u"walk_b", kWalkSeq},           {u"walk_l", kWalkSeq},          {u"walk_r", kWalkSeq},
        {u"ground_attack", kCaptureSeq}, {u"fly_begin", kTakeOffSeq},    {u"fly", kHoverSeq},
        {u"glide_start", kGlideStartSeq}, {u"glide", kGlideSeq},         {u"glide_wingbeat", kGlideFlapSeq},
        {u"glide_end", kGlideEndSeq},    {u"landing", kLandSeq},         {u"fly_glide_attack", kBreatheSeq},
        {u"fly_attack", kBreatheSeq},    {u"damage_1", kActSeq},         {u"damage_2", kActSeq},
        {u"fly_damage_1", kActSeq},      {u"fly_damage_2", kActSeq},     {u"blow_off", kActSeq},
        {u"dead", kActSeq},              {u"down", kActSeq},             {u"wakeup", kActSeq}};
    for (const auto& a : animations) main.animations.push_back(InsectSequence(a.name, a.sequence));
    spec.layers.push_back(main);
    return InsectControllerEnd(spec, kActSeq, {u"v_glide_tilt", u"v_glide_angle"});
}

// With 25 flame steps the flame-off event falls on frame 8 + 25 = 33, inside the 40-frame attack
// clips. More than 32 steps would put it past their end.
std::vector<uint8_t> BigBundle() {
    const std::vector<uint8_t> empty = datakit::TpoWriter().Write(datakit::Endian::Little);
    // The breath runs from frame 8 for kBigDragonFlameSteps frames of the
    // breathing clip (in the air) and of the lunge (on the ground).
    const float on = 8.0f, off = on + static_cast<float>(kBigDragonFlameSteps);
    // The first name of a list is the clip's name from kDragonClips, not the animation name of the
    // controller, so renaming a clip there means renaming it here.
    const std::vector<datakit::AnimationEventListSpec> lists = {
        {u"takeoff", {{u"飛行開始", 10, empty}}},
        {u"glide_begin", {{u"滑空開始", 8, empty}}},
        {u"breathe", {{u"火炎開始", on, empty}, {u"火炎終了", off, empty}}},
        {u"snap", {{u"火炎開始", on, empty}, {u"火炎終了", off, empty}}}};
    // The muzzle sits 0.1 ahead of the snout box, which ends at z 2.0, so the flame starts outside
    // the head.
    const datakit::MabLocatorSpec muzzle{u"発射口", u"kao", 0, {0.0f, -0.25f, 2.1f, 1.0f}, {}};
    // The extras run parallel to the locators, one for one; a second locator needs a second extra.
    return datakit::WriteAnimationEventBundle(lists, datakit::Endian::Little, {muzzle}, {datakit::MabLocatorExtraSpec{}});
}

}  // namespace

std::vector<uint8_t> BigDragonParameters(const char16_t* flameClass) {
    datakit::TpoWriter writer;
    writer.Add(u"xgs_scene_object_class", TpoNode::String(u"DragonBig"));
    AddEnemyRewards(writer, u"BigDragonKillCount", 5.0f, 10.0f);
    writer.Add(u"game_object_durability", TpoNode::Float(kBigDragonDurability));
    // The batch starts the dragon 40 up and 120 away, about 126 in a straight line, which lies
    // between these two distances.
    writer.Add(u"game_object_encount", InsectFloats({150.0f, 80.0f}));
    writer.Add(u"game_object_level_adjust", TpoNode::Float(10.0f));
    // These must be the same node and bone tables that BigModelArchive and the ragdoll entry use,
    // since the file describes that one skeleton.
    AddInsectBaseKeys(writer, u"DragonBig", 3.0f, {2.5f, 1.5f}, BigBundle(), kBigNodes, kBigBones, u"dragon_fall");
    writer.Add(u"dragon_BloodScale", TpoNode::Float(1.0f));
    // This is the name of the ragdoll's root bone in kBigBones; rename both together.
    writer.Add(u"wakeup_node", TpoNode::String(u"koshi"));
    std::vector<TpoNode> sounds;
    for (const char16_t* name : kBigDragonSounds) sounds.push_back(TpoNode::String(name));
    writer.Add(u"se_table", TpoNode::Array(std::move(sounds)));
    writer.Add(u"dragon_flame_bullet_class", TpoNode::String(flameClass));
    // Fire that swells and slows as it flies, burning what it touches once,
    // fading from white heat to a dark red.
    writer.Add(u"dragon_flame_bullet_param",
               TpoNode::Array({TpoNode::Int(0), TpoNode::Float(kBigDragonFlameGrowth),
                               TpoNode::Float(kBigDragonFlameDrag), TpoNode::Int(0),
                               InsectFloats({0.8f, 0.15f, 0.05f, 0.0f})}));
    AddDragonAiKeys(writer, kBigDragonAiSpeeds);
    return writer.Write(datakit::Endian::Little);
}

// The scene command comes before the two that place objects in it. The dragon is built facing +z
// and starts at z -120, so it looks towards the soldier at the origin.
std::string BigDragonBatch() {
    return "REM The big dragon made 120 units from the soldier on the open test grid, hunting him\r\n"
           "REM under its AI: it circles above him, breathes its flame stream at him or swoops into\r\n"
           "REM gliding flame passes and climbs away, and after a landing now and then stalks him on\r\n"
           "REM foot with ground attacks; its landings throw up dirt and shake the camera.\r\n"
           "REM set_player_control 0 puts it under the pad instead (stick forward glides, A takes\r\n"
           "REM off, B breathes its flame stream, X blows it off its feet, Y swoops into a gliding\r\n"
           "REM flame attack from a glide).\r\n"
           "build_vehicle_test_scene\r\n"
           "player 0 0 0 0\r\n"
           "enemy DragonBig.tpo 0 40 -120 0\r\n";
}

std::vector<datakit::CpkFileSpec> DragonBigEntries() {
    // The text needs a named local: begin() and end() must come from the same string, and two
    // calls to BigDragonBatch would give iterators into two different ones.
    const std::string batch = BigDragonBatch();
    return {ArchiveEntry("bat", "bigdragon.bat", std::vector<uint8_t>(batch.begin(), batch.end())),
            ArchiveEntry("object", "DragonBig.tpo", BigDragonParameters()),
            ArchiveEntry("object", "DragonBig.rab", BigModelArchive()),
            ArchiveEntry("object", "DragonBig.cas", BigController()),
            ArchiveEntry("object", "DragonBig.hkt", InsectRagdoll(kBigNodes, kBigBones, 40.0f))};
}

}  // namespace sampledata
