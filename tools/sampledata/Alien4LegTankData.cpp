/*
 * Builds the sample four-legged tank in memory: its model, clips, leg bending, collision bodies,
 * events, parameters, three kinds of weapon part and two test batches. TankNodes and kTankLegs are
 * the common source: the model, controller, bundle, ragdoll and parameters take their node indices
 * and names from them, so a leg or node is changed there first. Several tables also point at one
 * another by position, above all the clips, the controller variables and the material tracks, and
 * their order must hold. Alien4LegTankEntries runs the builders and gives the results their
 * archive names.
 */
#include "tools/sampledata/EnemyRewards.h"
#include "tools/sampledata/Alien4LegTankData.h"

#include <array>
#include <cmath>

#include "animation_physics/animation/CasFormat.h"
#include "tools/datakit/animation/AnimationWriter.h"
#include "tools/datakit/mdb/MdbWriter.h"
#include "tools/datakit/physics/CollisionFileWriter.h"
#include "tools/datakit/tpo/TpoWriter.h"
#include "tools/sampledata/ArchiveEntry.h"
#include "tools/sampledata/InsectShapes.h"

namespace sampledata {

namespace {

using datakit::TpoNode;

// The tank faces +z, its left legs on +x. Node 0 is the root "globalSRT"
// whose clip motion walks and turns it; the hull hangs 40 units up; each
// leg is a hip on a hull corner, a knee 35 up (the footfall's node: the
// stomp lands 35 below it) and a foot on the ground.
constexpr float kTankHullHeight = 40.0f;

// Positions in the array that TankNodes returns. The legs follow the fixed nodes from
// kTankFirstLeg = 6, three nodes each, so leg i has its hip at 6 + 3i: leg 2 uses 12, 13 and 14.
enum TankNode : int32_t {
    kTankRoot, kTankHull, kTankHatch, kTankCore, kTankBarrierL, kTankBarrierR, kTankFirstLeg
};
constexpr int32_t kTankLegCount = 4;
// 6 fixed nodes and 4 x 3 leg nodes make 18. A node added to the enum before kTankFirstLeg also
// needs its row in TankNodes.
constexpr int32_t kTankNodeCount = kTankFirstLeg + 3 * kTankLegCount;

// One row per leg feeds the skeleton, the walk, the leg bending, the stomps and the ground
// spheres, so the names cannot drift apart between them.
struct TankLeg {
    const char16_t* hip;
    const char16_t* knee;
    const char16_t* foot;
    // The controller variable that receives the matrix the foot is to land on.
    const char16_t* variable;
    // The locator at the foot, listed in the tank's moving collision setting.
    const char16_t* sphere;
    float side;   // +1 left, -1 right
    float end;    // +1 front, -1 back
    float phase;  // the diagonal pairs swing against each other
};
// The phase equals side times end: front left and back right have +1, the other two -1. The row
// order counts as well, as TankBundle picks legs by index and TankController numbers its variables
// by it.
constexpr TankLeg kTankLegs[kTankLegCount] = {
    {u"leg_fl_1", u"leg_fl_2", u"leg_fl_3", u"v_ik_fl", u"足_fl", 1.0f, 1.0f, 1.0f},
    {u"leg_fr_1", u"leg_fr_2", u"leg_fr_3", u"v_ik_fr", u"足_fr", -1.0f, 1.0f, -1.0f},
    {u"leg_bl_1", u"leg_bl_2", u"leg_bl_3", u"v_ik_bl", u"足_bl", 1.0f, -1.0f, -1.0f},
    {u"leg_br_1", u"leg_br_2", u"leg_br_3", u"v_ik_br", u"足_br", -1.0f, -1.0f, 1.0f},
};

// Returns the whole skeleton with offsets relative to the parents. A parent stands before its
// children in the array.
std::array<InsectNodeSpec, kTankNodeCount> TankNodes() {
    std::array<InsectNodeSpec, kTankNodeCount> nodes = {{
        {u"globalSRT", -1, {0.0f, 0.0f, 0.0f}},
        {u"hull", kTankRoot, {0.0f, kTankHullHeight, 0.0f}},
        {u"hatch", kTankHull, {0.0f, 5.0f, -16.6f}},
        {u"core", kTankHull, {0.0f, 0.0f, -16.0f}},
        {u"barrier_l", kTankHull, {12.5f, 0.0f, 0.0f}},
        {u"barrier_r", kTankHull, {-12.5f, 0.0f, 0.0f}},
    }};
    // The heights add up to the ground: 40 for the hull, less 4 at the hip, 1 at the knee and 35
    // at the foot, is 0. Change one and the feet float or sink unless another makes up for it.
    for (int32_t i = 0; i < kTankLegCount; ++i) {
        const TankLeg& leg = kTankLegs[i];
        const int32_t hip = kTankFirstLeg + 3 * i;
        // Side and end mirror one leg to four corners. The front left foot ends at x = 11 + 10 + 2
        // = 23 and z = 13.
        nodes[static_cast<size_t>(hip)] = {leg.hip, kTankHull, {11.0f * leg.side, -4.0f, 13.0f * leg.end}};
        nodes[static_cast<size_t>(hip + 1)] = {leg.knee, hip, {10.0f * leg.side, -1.0f, 0.0f}};
        nodes[static_cast<size_t>(hip + 2)] = {leg.foot, hip + 1, {2.0f * leg.side, -35.0f, 0.0f}};
    }
    return nodes;
}

// Paints: hull, legs, core, barrier, hatch.
enum TankPaint : int32_t { kTankPaintHull, kTankPaintLegs, kTankPaintCore, kTankPaintBarrier, kTankPaintHatch };
// Named because TankMaterialTracks needs it too: a flash starts from and returns to this colour,
// so a different value there would make the hull jump.
constexpr std::array<float, 4> kTankHullColour{0.36f, 0.32f, 0.46f, 1.0f};
constexpr std::array<float, 4> kTankBarrierColour{0.35f, 0.65f, 1.0f, 1.0f};

// The weapon parts. A laser pod: a red-eyed box pointing along +z. The
// gatling: a drum on a pivot "aim" whose barrels point along the pivot's
// -z, the muzzle "銃身" at their end.
constexpr InsectNodeSpec kBitNodes[] = {{u"bit", -1, {0.0f, 0.0f, 0.0f}}};
constexpr InsectBoneSpec kBitBones[] = {{"bit", 0, -2.0f, 2.0f, 1.8f, -1}};
// Two nodes, so that the drum and barrels on "aim" can turn while the base stays still.
constexpr InsectNodeSpec kGatlingNodes[] = {{u"gatling", -1, {0.0f, 0.0f, 0.0f}}, {u"aim", 0, {0.0f, 1.5f, 0.0f}}};
// The body sits on node 1, the pivot, and so follows the barrels as they turn.
constexpr InsectBoneSpec kGatlingBones[] = {{"gatling", 1, -3.0f, 3.0f, 2.2f, -1}};
// Used for the barrel boxes and for the muzzle locator, which keeps the muzzle at the barrels' end
// when the length changes.
constexpr float kGatlingBarrel = 7.0f;

// The eye is centred on the pod's front face at z 2.2 and sticks out to 2.8, which marks the pod's
// firing direction.
std::vector<uint8_t> BitModel() {
    const float bounds[3] = {2.5f, 2.5f, 3.0f};
    const float centre[3] = {0.0f, 0.0f, 0.0f};
    return NodeBoxModel(kBitNodes, bounds, centre, {{0.3f, 0.3f, 0.4f, 1.0f}, {1.0f, 0.15f, 0.1f, 1.0f}},
                        {{0, {1.6f, 1.6f, 2.2f}, {0.0f, 0.0f, 0.0f}, 0}, {0, {0.7f, 0.7f, 0.6f}, {0.0f, 0.0f, 2.2f}, 1}});
}

// The flat base is on node 0; the drum and the three barrels are on the pivot. A barrel is centred
// half its length down -z, so it runs from 0 to -7, and the three form a triangle 0.8 from the
// axis.
std::vector<uint8_t> GatlingModel() {
    const float bounds[3] = {4.0f, 4.0f, 8.0f};
    const float centre[3] = {0.0f, 1.5f, -3.0f};
    return NodeBoxModel(kGatlingNodes, bounds, centre, {{0.3f, 0.28f, 0.36f, 1.0f}, {0.85f, 0.7f, 0.25f, 1.0f}},
                        {{0, {2.5f, 1.0f, 2.5f}, {0.0f, 0.0f, 0.0f}, 0},
                         {1, {1.8f, 1.8f, 1.5f}, {0.0f, 0.0f, 0.0f}, 0},
                         {1, {0.45f, 0.45f, kGatlingBarrel * 0.5f}, {0.8f, 0.0f, -kGatlingBarrel * 0.5f}, 1},
                         {1, {0.45f, 0.45f, kGatlingBarrel * 0.5f}, {-0.8f, 0.0f, -kGatlingBarrel * 0.5f}, 1},
                         {1, {0.45f, 0.45f, kGatlingBarrel * 0.5f}, {0.0f, 0.8f, -kGatlingBarrel * 0.5f}, 1}});
}

// Box centres are relative to their node. The hatch node lies on the flap's top edge and the flap
// hangs 4.5 below it, so turning the node swings the flap like a lid; a node at its middle would
// spin it in place.
std::vector<uint8_t> TankModelArchive() {
    const auto nodes = TankNodes();
    std::vector<NodeBox> boxes = {
        {kTankHull, {11.0f, 5.0f, 16.0f}, {0.0f, 0.0f, 0.0f}, kTankPaintHull},
        {kTankHull, {4.0f, 3.0f, 4.0f}, {0.0f, 7.0f, 11.0f}, kTankPaintHull},       // the sensor head
        {kTankHull, {1.0f, 1.0f, 1.0f}, {2.5f, 7.5f, 15.2f}, kTankPaintCore},       // its eyes
        {kTankHull, {1.0f, 1.0f, 1.0f}, {-2.5f, 7.5f, 15.2f}, kTankPaintCore},
        {kTankHatch, {5.5f, 4.5f, 0.4f}, {0.0f, -4.5f, -0.4f}, kTankPaintHatch},
        {kTankCore, {3.0f, 3.0f, 1.0f}, {0.0f, 0.0f, -0.4f}, kTankPaintCore},
        {kTankBarrierL, {0.5f, 7.0f, 17.0f}, {0.0f, 0.0f, 0.0f}, kTankPaintBarrier},
        {kTankBarrierR, {0.5f, 7.0f, 17.0f}, {0.0f, 0.0f, 0.0f}, kTankPaintBarrier},
    };
    // Each box spans its own joint to the next: the thigh from 0 to 10 sideways, the shin from 0
    // to 35 down. The pad fills 0 to 2 above the foot node, so it stands on the ground.
    for (int32_t i = 0; i < kTankLegCount; ++i) {
        const float s = kTankLegs[i].side;
        const int32_t hip = kTankFirstLeg + 3 * i;
        boxes.push_back({hip, {5.0f, 1.8f, 1.8f}, {5.0f * s, -0.5f, 0.0f}, kTankPaintLegs});        // thigh
        boxes.push_back({hip + 1, {1.5f, 17.5f, 1.5f}, {1.0f * s, -17.5f, 0.0f}, kTankPaintLegs});  // shin
        boxes.push_back({hip + 2, {3.0f, 1.0f, 3.0f}, {0.0f, 1.0f, 0.0f}, kTankPaintHull});         // foot pad
    }
    // The bounds run from -2 to 50 in height; the sensor head's top is at 40 + 7 + 3 = 50, so a
    // taller head needs larger bounds.
    const float bounds[3] = {30.0f, 26.0f, 30.0f};
    const float centre[3] = {0.0f, 24.0f, 0.0f};
    const std::vector<uint8_t> mdb = NodeBoxModel(
        nodes, bounds, centre,
        {kTankHullColour, {0.22f, 0.22f, 0.28f, 1.0f}, {1.0f, 0.25f, 0.1f, 1.0f}, kTankBarrierColour, {0.5f, 0.45f, 0.6f, 1.0f}},
        boxes);
    // The tank and its two modelled parts share one archive. PartModel picks a part by its model
    // name, so these names have to match the ones in the part parameters.
    return datakit::WriteModelArchive({{u"Alien4LegTank.mdb", u"Model", mdb},
                                       {u"Alien4LegTank_Bit.mdb", u"Model", BitModel()},
                                       {u"Alien4LegTank_Gatling.mdb", u"Model", GatlingModel()}});
}

// The hull, the core behind the rear flap and the two side barriers; the
// legs take no hits.
constexpr InsectBoneSpec kTankBones[] = {{"hull", kTankHull, -15.0f, 15.0f, 5.5f, -1},
                                         {"core", kTankCore, -0.8f, 0.2f, 2.8f, 0},
                                         {"barrier_l", kTankBarrierL, -15.0f, 15.0f, 1.5f, 0},
                                         {"barrier_r", kTankBarrierR, -15.0f, 15.0f, 1.5f, 0}};

// One full sine cycle, so that each hip comes back at the clip's end to the angle it started from
// and the walk can repeat without a jerk.
constexpr float kTankCycle = 6.2831853f;
constexpr uint32_t kTankClipKeys = 31;

// A row says what a clip does, and TankClipOf turns it into tracks. The hatch clips are the
// exception: they are known by their index, not by a flag.
struct TankClip {
    const char16_t* name;
    float length;
    float stride;  // root ahead over the clip
    float turn;    // root turn over the clip (left positive)
    bool walks;    // the legs swing
    bool sinks;    // the hull goes down and the legs splay
};
// The row number is the clip's index and its sequence's index. Insert a row in the middle and the
// two constants below must move with it.
constexpr TankClip kTankClips[] = {
    {u"stand", 60.0f, 0.0f, 0.0f, false, false},
    {u"walk", kTankWalkFrames, kTankWalkStride, 0.0f, true, false},
    {u"turn_l", kTankTurnFrames, 0.0f, kTankTurn, true, false},
    {u"turn_ll", kTankTurnFrames, 0.0f, kTankWideTurn, true, false},
    {u"turn_r", kTankTurnFrames, 0.0f, -kTankTurn, true, false},
    {u"turn_rr", kTankTurnFrames, 0.0f, -kTankWideTurn, true, false},
    {u"down", 120.0f, 0.0f, 0.0f, false, true},
    {u"open", kTankHatchFrames, 0.0f, 0.0f, false, false},
    {u"close", kTankHatchFrames, 0.0f, 0.0f, false, false},
};
// The rows of "open" and "close" in kTankClips, counted from 0: seven rows, from "stand" to
// "down", come before them.
constexpr uint32_t kTankOpenSequence = 7;
constexpr uint32_t kTankCloseSequence = 8;

// Builds one clip and stores its key data in `image`, the clip set that all the clips share. The
// index must be the row's number in kTankClips.
datakit::CanmClipSpec TankClipOf(const TankClip& c, uint32_t index, datakit::CanmSpec& image) {
    datakit::CanmClipSpec clip = InsectClip(c.name, c.length, false, kTankClipKeys);
    // Samples a function of the clip's progress p, from 0 to 1, and returns the track's number,
    // which the node entry then refers to.
    auto track = [&](auto value) { return InsectTrack(image, clip, value); };
    if (index == kTankOpenSequence || index == kTankCloseSequence) {
        const bool opens = index == kTankOpenSequence;
        // The flap swings up about its top edge.
        const uint16_t flap = track([opens](float p) {
            // Closing plays the opening backwards, so "close" begins exactly where "open" ends.
            const float t = opens ? p : 1.0f - p;
            // t * t * (3 - 2t) eases the flap in and out: it gives 0 at the start, 0.5 half way
            // (-0.7 radians) and 1 at the end (-1.4), with no speed at either end.
            return std::array<float, 3>{-1.4f * t * t * (3.0f - 2.0f * t), 0.0f, 0.0f};
        });
        clip.nodes.push_back(datakit::CanmNode(u"hatch", datakit::kCanmNoTrack, flap));
        // Leaves before the leg tracks are made. A hatch clip touches the hatch alone, so it can
        // play over a walk without holding the legs still.
        return clip;
    }
    // A clip that neither travels nor turns leaves the root out. The motion below is linear in p,
    // so the tank moves at an even speed and a quarter of the clip gives a quarter of the stride.
    if (c.stride != 0.0f || c.turn != 0.0f) {
        const float stride = c.stride, turn = c.turn;
        const uint16_t move = track([stride](float p) { return std::array<float, 3>{0.0f, 0.0f, stride * p}; });
        const uint16_t spin = track([turn](float p) { return std::array<float, 3>{0.0f, turn * p, 0.0f}; });
        clip.nodes.push_back(datakit::CanmNode(u"globalSRT", move, spin));
    }
    if (c.sinks) {
        const uint16_t drop = track([](float p) {
            // Reaches 1 at two thirds of the clip, which is frame 80 of 120 for "down", and stays
            // there, so the hull lies still for the last third.
            const float t = std::min(1.0f, p * 1.5f);
            // A track replaces the node's offset instead of adding to it, hence the full height:
            // the hull goes from 40 to 24. Squaring t makes it fall faster and faster.
            return std::array<float, 3>{0.0f, kTankHullHeight - 16.0f * t * t, 0.0f};
        });
        clip.nodes.push_back(datakit::CanmNode(u"hull", drop, datakit::kCanmNoTrack));
    }
    for (const TankLeg& leg : kTankLegs) {
        const bool walks = c.walks, sinks = c.sinks;
        const float phase = leg.phase, side = leg.side;
        // A walk: one swing cycle per clip, the diagonal pairs against each
        // other, the foot lifted on its forward swing. Down: the legs splay.
        const uint16_t hip = track([=](float p) {
            // Uses the same timing as the hull's drop, so the legs finish spreading as the hull
            // comes to rest. The side's sign sends left and right legs opposite ways, by 0.45
            // radians.
            if (sinks) return std::array<float, 3>{0.0f, 0.0f, side * 0.45f * std::min(1.0f, p * 1.5f)};
            // A clip without walking still keys the hips, at zero, so the legs are set to their
            // rest pose and not left to what played before.
            if (!walks) return std::array<float, 3>{0.0f, 0.0f, 0.0f};
            // With phase +1 the hip is at 0 at the start, 0.22 at a quarter, 0 at half and -0.22
            // at three quarters; a leg with phase -1 does the opposite.
            const float swing = 0.22f * phase * std::sin(kTankCycle * p);
            // The cosine is the rate of the sine above, so a leg is raised just while its swing
            // angle grows. For phase +1 the lift is 0.12 at the start and 0 from a quarter to
            // three quarters; max cuts off the negative half, which would push the foot down.
            const float lift = std::max(0.0f, phase * std::cos(kTankCycle * p)) * 0.12f;
            return std::array<float, 3>{swing, 0.0f, side * lift};
        });
        clip.nodes.push_back(datakit::CanmNode(leg.hip, datakit::kCanmNoTrack, hip));
    }
    return clip;
}

// Turns kTankClips into clips, sequences and two layers, and adds the bending of the legs. Indices
// tie these lists together, so the order of the pushes is part of the result.
std::vector<uint8_t> TankController() {
    datakit::CasSpec spec;
    uint32_t index = 0;
    for (const TankClip& c : kTankClips) {
        // Passes the clip set itself, as the clip's tracks are stored there while the clip is
        // being built.
        spec.clips.clips.push_back(TankClipOf(c, index, spec.clips));
        // Sequence i plays clip i. The index is raised here, after TankClipOf has used it; raised
        // earlier, the hatch clips would not be recognised.
        spec.sequences.push_back({c.name, {index++}});
    }
    // Each leg's hip, knee and foot are bound nodes; the main layer's clip
    // list bends every leg so that its foot lands on the matrix the body
    // wrote into the leg's variable (operand kind 1 a bound node, kind 0 a
    // matrix variable). The body runs that list once its world matrices and
    // the leg rays are up to date.
    datakit::CasCommandList legIk;
    // Variable 0 is the animation speed pushed near the end of this function, so the legs begin at
    // 1. Another variable put before them needs this number raised.
    constexpr uint32_t kFirstLegVariable = 1;  // after "v_animation_speed"
    for (uint32_t i = 0; i < kTankLegCount; ++i) {
        const TankLeg& leg = kTankLegs[i];
        // Pushed as hip, knee, foot for each leg, so leg i owns bound nodes 3i to 3i + 2, the
        // numbers used just below.
        for (const char16_t* node : {leg.hip, leg.knee, leg.foot}) spec.boundNodes.push_back(node);
        datakit::CasCommandSpec ik;
        ik.op = xgl::anm::kOpTwoBoneIk;
        ik.a[0] = datakit::CasVariable(3 * i);
        ik.a[1] = datakit::CasVariable(3 * i + 1);
        ik.a[2] = datakit::CasVariable(3 * i + 2);
        // For leg 2 the operands are bound nodes 6, 7 and 8 and variable 3.
        ik.a[3] = datakit::CasInt(static_cast<int32_t>(kFirstLegVariable + i));
        legIk.push_back(ik);
    }
    datakit::CasLayerSpec main{u"main", {}}, hatch{u"hatch", {}};
    // Sorts the sequences into layers by index: the two flap clips go to "hatch", the rest to
    // "main". The stored number remains the position in the full list, not the place within the
    // layer.
    for (uint32_t i = 0; i < index; ++i) {
        const bool onHatch = i == kTankOpenSequence || i == kTankCloseSequence;
        datakit::CasLayerSpec& layer = onHatch ? hatch : main;
        layer.animations.push_back(InsectSequence(kTankClips[i].name, i));
        // Only the main layer's animations carry the leg bending. Had the hatch clips a copy, the
        // legs would be bent a second time whenever the flap moves.
        if (!onHatch) layer.animations.back().clip = legIk;
    }
    // Copies both layers, so they have to be filled before this point.
    spec.layers = {main, hatch};
    spec.variables.push_back({u"v_animation_speed", 0, 1.0f, 0});
    // In the order of kTankLegs, right after the speed, as kFirstLegVariable expects.
    for (const TankLeg& leg : kTankLegs) spec.variables.push_back({leg.variable, 2, 0.0f, 0});
    return datakit::WriteCas(spec);
}

// A small parameter file of its own, embedded in an event to tell which node the stomp comes from.
std::vector<uint8_t> TankStompParameters(const char16_t* node) {
    datakit::TpoWriter writer;
    writer.Add(u"node", TpoNode::String(node));
    return writer.Write(datakit::Endian::Little);
}

std::vector<uint8_t> TankBundle() {
    // Each walk and turn sets down one diagonal pair a quarter into the
    // clip and the other pair at three quarters.
    const float first = 0.25f * kTankWalkFrames, second = 0.75f * kTankWalkFrames;
    std::vector<datakit::AnimationEventListSpec> lists;
    // The moving clips alone get footfalls. The times are taken from the walk's length and serve
    // the turns too, so they mark the quarters of a turn only while both lengths are equal.
    for (const char16_t* clip : {u"walk", u"turn_l", u"turn_ll", u"turn_r", u"turn_rr"}) {
        lists.push_back({clip,
                         {{u"衝撃", first, TankStompParameters(kTankLegs[1].knee)},
                          {u"衝撃", first, TankStompParameters(kTankLegs[2].knee)},
                          {u"衝撃", second, TankStompParameters(kTankLegs[0].knee)},
                          {u"衝撃", second, TankStompParameters(kTankLegs[3].knee)}}});
    }
    // Offsets are from the named node. The first one undoes the hull's height, 2 - 40, to lie 2
    // above the ground and behind the rear face. The gatling's locator is turned by half a circle
    // because its barrels point along -z and have to look ahead.
    std::vector<datakit::MabLocatorSpec> locators = {
        {u"発生位置", u"hull", 0, {0.0f, 2.0f - kTankHullHeight, -22.0f, 1.0f}, {}},
        {u"ダメージエフェクト", u"hull", 0, {0.0f, 6.0f, 0.0f, 1.0f}, {}},
        // The parts' places: pods on the hull's front corners, the gatling
        // under its nose, the main gun's muzzle in front of the sensor head.
        {u"pod_l", u"hull", 0, {9.0f, 7.5f, 12.0f, 1.0f}, {}},
        {u"pod_r", u"hull", 0, {-9.0f, 7.5f, 12.0f, 1.0f}, {}},
        {u"gatling", u"hull", 0, {0.0f, -7.0f, 14.0f, 1.0f}, {0.0f, 3.1415927f, 0.0f}},
        {u"cannon", u"hull", 0, {0.0f, 7.0f, 16.0f, 1.0f}, {}},
    };
    // Runs parallel to the locators: entry n belongs to locator n. There are six here for the six
    // above, and the loop below adds one to each list per leg; a new locator needs its entry at
    // the same place.
    std::vector<datakit::MabLocatorExtraSpec> extras = {{}, {8.0f, {}}, {}, {}, {}, {}};
    for (const TankLeg& leg : kTankLegs) {
        locators.push_back({leg.sphere, leg.foot, 0, {0.0f, 3.0f, 0.0f, 1.0f}, {}});
        extras.push_back({4.0f, {}});
    }
    return datakit::WriteAnimationEventBundle(lists, datakit::Endian::Little, locators, extras);
}

// A colour channel of one material: the keys {frame, value} per component
// from `from` to `to` and back.
datakit::MtabTrackSpec TankFlash(const char16_t* material, const std::array<float, 4>& from,
                             const std::array<float, 4>& to, float length) {
    // Handles red, green and blue only, so the alpha is left without keys.
    datakit::MtabChannelSpec colour{"color", {}};
    // Rises fast and fades slowly: with a length of 16 the peak is at frame 4 and the way back
    // takes the other 12. Ending on the starting colour lets a looped track run on without a jump.
    for (int32_t c = 0; c < 3; ++c)
        colour.lists.push_back({1, c, {{0.0f, from[static_cast<size_t>(c)]},
                                       {length * 0.25f, to[static_cast<size_t>(c)]},
                                       {length, from[static_cast<size_t>(c)]}}});
    return {material, {colour}};
}

// Wraps one track; the callers choose whether it loops, as the glowing core does, or plays once,
// as the flashes do.
std::vector<uint8_t> TankMtab(bool loop, float length, const datakit::MtabTrackSpec& track) {
    datakit::MtabSpec spec;
    spec.loop = loop;
    spec.length = length;
    spec.tracks.push_back(track);
    return datakit::WriteMtab(spec);
}

TpoNode TankMaterialTracks() {
    // The same numbers as the core's paint in TankModelArchive, repeated here; change both, or the
    // glow will start from a colour the model does not have.
    const std::array<float, 4> core{1.0f, 0.25f, 0.1f, 1.0f};
    const std::array<float, 4> dark{0.12f, 0.1f, 0.14f, 1.0f};
    std::vector<uint8_t> dead;
    {
        datakit::MtabChannelSpec colour{"color", {}};
        // Two keys and no way back, unlike TankFlash, so the wreck's last key is the dark colour.
        // The 120 frames match the length of the "down" clip.
        for (int32_t c = 0; c < 3; ++c)
            colour.lists.push_back({1, c, {{0.0f, kTankHullColour[static_cast<size_t>(c)]}, {120.0f, dark[static_cast<size_t>(c)]}}});
        dead = TankMtab(false, 120.0f, {u"PaintA", {colour}});
    }
    // The position in this list is the track's number, and kTankBarrierTrack counts on the
    // barrier's flash being at 3. A new track belongs at the end. The materials go by paint order:
    // "PaintA" the hull, "PaintC" the core, "PaintD" the barrier.
    const std::vector<std::vector<uint8_t>> blocks = {
        TankMtab(true, 60.0f, TankFlash(u"PaintC", core, {1.0f, 0.7f, 0.4f, 1.0f}, 60.0f)),  // the core glows
        dead,                                                                        // the wreck darkens
        TankMtab(false, 16.0f, TankFlash(u"PaintA", kTankHullColour, {0.9f, 0.5f, 0.4f, 1.0f}, 16.0f)),
        TankMtab(false, 16.0f, TankFlash(u"PaintD", kTankBarrierColour, {0.95f, 0.98f, 1.0f, 1.0f}, 16.0f)),
    };
    std::vector<TpoNode> tracks;
    for (const std::vector<uint8_t>& block : blocks) tracks.push_back(TpoNode::Array({TpoNode::Data(block), TpoNode::Int(0)}));
    return TpoNode::Array(tracks);
}

// The barrier's flash is the fourth track (base + 3).
constexpr int32_t kTankBarrierTrack = 3;

}  // namespace

// Writes the tank itself. Without `extra` it has no weapon parts; Alien4LegTankEntries passes them
// in under "parts_setting", so a caller can build a bare tank or one with other parts.
std::vector<uint8_t> Alien4LegTankParameters(const std::vector<std::pair<std::u16string, datakit::TpoNode>>& extra) {
    const auto nodes = TankNodes();
    datakit::TpoWriter writer;
    writer.Add(u"xgs_scene_object_class", TpoNode::String(u"Alien4LegTank"));
    AddEnemyRewards(writer, u"4LegTankKillCount", 6.0f, 15.0f);
    writer.Add(u"game_object_durability", TpoNode::Float(3000.0f));
    // The console's and the generators' level 1 makes the reference level 10.
    writer.Add(u"game_object_level_adjust", TpoNode::Float(10.0f));
    writer.Add(u"animation_model",
               TpoNode::Array({TpoNode::Array({TpoNode::String(u"app:/object/Alien4LegTank.rab"),
                                               TpoNode::String(u"Alien4LegTank.mdb")}),
                               TpoNode::String(u"app:/object/Alien4LegTank.cas"), TpoNode::Data(TankBundle())}));
    // The binding comes from the same nodes and bones as the ragdoll file in Alien4LegTankEntries.
    // Built from different tables, the bodies would not match the model.
    writer.Add(u"ragdoll", TpoNode::Array({TpoNode::String(u"app:/object/Alien4LegTank.hkt"),
                                           TpoNode::Data(InsectRagdollBinding(nodes, kTankBones))}));
    // Both barriers name the same track, so a hit on either uses the same flash.
    writer.Add(u"barrier_setting",
               TpoNode::Array({TpoNode::Array({TpoNode::String(u"barrier_l"), TpoNode::Int(kTankBarrierTrack)}),
                               TpoNode::Array({TpoNode::String(u"barrier_r"), TpoNode::Int(kTankBarrierTrack)})}));
    // Must be the name of the core's node and bone, for this is the part that takes the damage.
    writer.Add(u"core_parts_name", TpoNode::String(u"core"));
    std::vector<TpoNode> legs, spheres;
    for (const TankLeg& leg : kTankLegs) {
        // Pairs each foot with the variable that TankController's bending reads for the same leg;
        // a mixed pair would send a leg to another leg's footing.
        legs.push_back(TpoNode::Array({TpoNode::String(leg.foot), TpoNode::String(leg.variable)}));
        spheres.push_back(TpoNode::String(leg.sphere));
    }
    writer.Add(u"ik_control_info", TpoNode::Array(legs));
    writer.Add(u"moving_collision_setting", TpoNode::Array(spheres));
    writer.Add(u"material_animation", TankMaterialTracks());
    // It meets its enemies within 250 units and wakes its allies within 300.
    writer.Add(u"game_object_encount", TpoNode::Array({TpoNode::Float(250.0f), TpoNode::Float(300.0f)}));
    // Added after the tank's own keys and in the caller's order. Nothing here checks whether a key
    // repeats one written above.
    for (const auto& [key, value] : extra) writer.Add(key, value);
    return writer.Write(datakit::Endian::Little);
}

namespace {

std::vector<uint8_t> TankBytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

}  // namespace

namespace {

// The parts have no controller, so a 0 stands where the tank names its own. The bundle is taken by
// value and moved into the node, which spares a copy.
TpoNode PartModel(const char16_t* mdb, std::vector<uint8_t> bundle) {
    return TpoNode::Array({TpoNode::Array({TpoNode::String(u"app:/object/Alien4LegTank.rab"), TpoNode::String(mdb)}),
                           TpoNode::Int(0), TpoNode::Data(std::move(bundle))});
}

// Keeps the order given. The sound tables made with it are plain lists without keys, so an entry's
// place has to stay as it is.
TpoNode Names(std::initializer_list<const char16_t*> names) {
    std::vector<TpoNode> list;
    for (const char16_t* name : names) list.push_back(TpoNode::String(name));
    return TpoNode::Array(list);
}

}  // namespace

// A pod has a body to be shot at but no locators or events, hence the empty bundle.
std::vector<uint8_t> Alien4LegTankBitParameters() {
    datakit::TpoWriter writer;
    writer.Add(u"xgs_scene_object_class", TpoNode::String(u"Alien4LegTank_Bit"));
    writer.Add(u"game_object_durability", TpoNode::Float(200.0f));
    writer.Add(u"animation_model", PartModel(u"Alien4LegTank_Bit.mdb", datakit::WriteAnimationEventBundle({}, datakit::Endian::Little, {}, {})));
    writer.Add(u"ragdoll", TpoNode::Array({TpoNode::String(u"app:/object/Alien4LegTank_Bit.hkt"),
                                           TpoNode::Data(InsectRagdollBinding(kBitNodes, kBitBones))}));
    writer.Add(u"se_table", Names({u"４足歩行メカレーザー", u"４足歩行メカ部位破損", u"４足歩行メカ部位爆発"}));
    // Its lasers' mode: plain beams.
    writer.Add(u"bullet_custom_param", TpoNode::Array({TpoNode::Int(0)}));
    return writer.Write(datakit::Endian::Little);
}

std::vector<uint8_t> Alien4LegTankGatlingParameters() {
    datakit::TpoWriter writer;
    writer.Add(u"xgs_scene_object_class", TpoNode::String(u"Alien4LegTank_Gatling"));
    writer.Add(u"game_object_durability", TpoNode::Float(400.0f));
    // Sits on the pivot at the barrels' end, so it turns with the aim. The half turn about y makes
    // its forward direction follow the barrels, which point along -z.
    const std::vector<datakit::MabLocatorSpec> muzzle = {
        {u"銃身", u"aim", 0, {0.0f, 0.0f, -kGatlingBarrel, 1.0f}, {0.0f, 3.1415927f, 0.0f}}};
    // The one empty entry at the end goes with the one locator; the two lists must be equally
    // long.
    writer.Add(u"animation_model", PartModel(u"Alien4LegTank_Gatling.mdb",
                                             datakit::WriteAnimationEventBundle({}, datakit::Endian::Little, muzzle, {{}})));
    writer.Add(u"ragdoll", TpoNode::Array({TpoNode::String(u"app:/object/Alien4LegTank_Gatling.hkt"),
                                           TpoNode::Data(InsectRagdollBinding(kGatlingNodes, kGatlingBones))}));
    writer.Add(u"se_table", Names({u"４足歩行メカガトリング回転", u"４足歩行メカガトリング停止", u"４足歩行メカ部位破損",
                                   u"４足歩行メカ部位爆発", u"４足歩行メカガトリング発射"}));
    // Its beams' hits: a flash, a spray and a glow tinted by the beam's
    // colour, twice and six times its size, sparks at 0.05 of its speed,
    // for 20 steps.
    writer.Add(u"bullet_custom_param",
               TpoNode::Array({TpoNode::Int(1), InsectFloats({1.0f, 1.0f, 1.0f, 1.0f}), InsectFloats({1.0f, 1.0f, 1.0f, 1.0f}),
                               TpoNode::Float(2.0f), TpoNode::Float(6.0f), TpoNode::Float(0.05f), TpoNode::Int(20)}));
    return writer.Write(datakit::Endian::Little);
}

// The main gun has no model or ragdoll of its own, so it shows nothing and is placed by the
// locator "cannon" on the hull. For the same reason the archive holds no collision file for it.
std::vector<uint8_t> Alien4LegTankCannonParameters() {
    datakit::TpoWriter writer;
    writer.Add(u"xgs_scene_object_class", TpoNode::String(u"Alien4LegTank_Cannon"));
    writer.Add(u"game_object_durability", TpoNode::Float(1000.0f));
    // A slow violet plasma ball, 4 units across, for 4 s, its trail tinted
    // by its colour and 20 steps long.
    writer.Add(u"bullet_setting",
               TpoNode::Array({TpoNode::String(u"PlasmaBullet01"), TpoNode::Float(4.0f), TpoNode::Float(3.0f),
                               TpoNode::Int(240), InsectFloats({1.2f, 0.4f, 1.5f}),
                               TpoNode::Array({TpoNode::Int(1), TpoNode::Int(20)})}));
    return writer.Write(datakit::Endian::Little);
}

// Each row gives a group, a locator from TankBundle and the part's file. The two pods share group
// 0 and one file, and differ in their locator alone.
datakit::TpoNode Alien4LegTankPartsSetting() {
    auto part = [](int32_t group, const char16_t* locator, const char16_t* file) {
        return TpoNode::Array({TpoNode::Int(group), TpoNode::String(locator), TpoNode::String(file)});
    };
    return TpoNode::Array({part(0, u"pod_l", u"app:/object/Alien4LegTank_Bit.tpo"),
                           part(0, u"pod_r", u"app:/object/Alien4LegTank_Bit.tpo"),
                           part(1, u"gatling", u"app:/object/Alien4LegTank_Gatling.tpo"),
                           part(2, u"cannon", u"app:/object/Alien4LegTank_Cannon.tpo")});
}

// The player at z -110 and the tank at z -30 make the 80 units of the remark, inside the 250 at
// which the tank meets its enemies, so the fight starts without walking up to it.
std::string Alien4LegTankBatch() {
    return "REM The four-legged alien tank on the sample map under its AI, 80 units\r\n"
           "REM ahead of the Vuduvi and facing him. Within 250 units it meets him:\r\n"
           "REM its two laser pods spray red lasers, the gatling under its nose\r\n"
           "REM spins up and sweeps a line of beams across him, and the tank walks\r\n"
           "REM and turns at random with long pauses, turning back near the area's\r\n"
           "REM edge. Its rear flap opens to release giant ants; shoot the red core\r\n"
           "REM behind it: below half its strength the main gun wakes, charges and\r\n"
           "REM fires a violet plasma ball.\r\n"
           "map_hup\r\n"
           "map Sample clear\r\n"
           "player -25 1 -110 0\r\n"
           "enemy Alien4LegTank.tpo -25 0 -30 3.1415927\r\n"
           "set_generator 0 app:/object/GiantAnt.tpo 600 60 4\r\n";
}

// The same scene as Alien4LegTankBatch, with two more commands at the end that hand the tank to
// pad 1. Keep the placements alike if the two are to be compared.
std::string Alien4LegTankPadBatch() {
    return "REM The four-legged alien tank on the sample map, 80 units ahead of the\r\n"
           "REM Vuduvi and facing him. Pad 1 walks it (set_player_control 1): the\r\n"
           "REM left stick pushed forward walks it ahead, sideways turns it; each\r\n"
           "REM footfall throws dirt and shakes the view. Shots on its side barriers\r\n"
           "REM only flash; its rear flap opens to release giant ants, and only then\r\n"
           "REM its red core behind the flap takes damage.\r\n"
           "map_hup\r\n"
           "map Sample clear\r\n"
           "player -25 1 -110 0\r\n"
           "enemy Alien4LegTank.tpo -25 0 -30 3.1415927\r\n"
           "set_generator 0 app:/object/GiantAnt.tpo 600 60 4\r\n"
           "pad_assign 1 1\r\n"
           "set_player_control 1\r\n";
}

// Gathers the tank, its parts and the batches. The names must agree with the "app:/object/" paths
// written into the parameters, and each collision file is built from the tables that its binding
// uses.
std::vector<datakit::CpkFileSpec> Alien4LegTankEntries() {
    const auto nodes = TankNodes();
    return {
        ArchiveEntry("object", "Alien4LegTank.tpo", Alien4LegTankParameters({{u"parts_setting", Alien4LegTankPartsSetting()}})),
        ArchiveEntry("object", "Alien4LegTank_Bit.tpo", Alien4LegTankBitParameters()),
        ArchiveEntry("object", "Alien4LegTank_Gatling.tpo", Alien4LegTankGatlingParameters()),
        ArchiveEntry("object", "Alien4LegTank_Cannon.tpo", Alien4LegTankCannonParameters()),
        ArchiveEntry("object", "Alien4LegTank_Bit.hkt", InsectRagdoll(kBitNodes, kBitBones, 20.0f)),
        ArchiveEntry("object", "Alien4LegTank_Gatling.hkt", InsectRagdoll(kGatlingNodes, kGatlingBones, 40.0f)),
        ArchiveEntry("object", "Alien4LegTank.rab", TankModelArchive()),
        ArchiveEntry("object", "Alien4LegTank.cas", TankController()),
        ArchiveEntry("object", "Alien4LegTank.hkt", InsectRagdoll(nodes, kTankBones, 500.0f)),
        ArchiveEntry("bat", "alien_tank.bat", TankBytes(Alien4LegTankBatch())),
        ArchiveEntry("bat", "alien_tank_pad.bat", TankBytes(Alien4LegTankPadBatch())),
    };
}

}  // namespace sampledata
