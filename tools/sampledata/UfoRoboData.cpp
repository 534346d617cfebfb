/*
 * Builds all the sample data of a robot that flies as a saucer and walks on two legs: a box model,
 * an animation controller, a ragdoll, a parameter file and two batch scripts, which the last
 * function packs as archive entries. One node table feeds the model, the ragdoll and its binding,
 * while clips, leg IK, locators and parameters refer to those nodes by name, so a renamed node
 * must be changed in each of them. Motion starts as functions that give a pose for a progress from
 * 0 to 1; these are sampled into tracks and then listed in the controller. There is no shared
 * mutable state, and each call builds its bytes afresh.
 */
#include "tools/sampledata/UfoRoboData.h"

#include <array>
#include <cmath>
#include <functional>

#include "animation_physics/animation/CasFormat.h"
#include "tools/datakit/animation/AnimationWriter.h"
#include "tools/datakit/mdb/MdbWriter.h"
#include "tools/datakit/tpo/TpoWriter.h"
#include "tools/sampledata/ArchiveEntry.h"
#include "tools/sampledata/InsectShapes.h"

namespace sampledata {
namespace ufo_robo_data {

using datakit::TpoNode;

// The vertical sizes hang together: two leg parts of 14 below hips at 30 leave the foot node at 2.
// The foot's box reaches 2 below its node, so the sole rests at height 0. Changing one of these
// alone lifts the robot off the ground or sinks it.
constexpr float kHipsHeight = 30.0f;
constexpr float kLegPart = 14.0f;
constexpr float kFootHeight = kHipsHeight - 2.0f * kLegPart;  // the foot node above the ground
// How far a foot stands ahead of or behind the root at the end of a walking step. A full step
// moves the root by twice this, 16, and the swinging foot by 32 over the ground.
constexpr float kHalfStride = 8.0f;
constexpr float kLift = 5.0f;
constexpr float kPiF = 3.14159265f;

// The values are indices into kNodes, so both lists must keep the same order; too few rows there
// would still compile. Parents come before their children.
enum Node : int32_t {
    kRoot, kHips, kDisc, kHead, kArmL, kGunL, kArmR, kGunR, kCannon,
    kThighL, kShinL, kFootL, kThighR, kShinR, kFootR, kIkL, kIkR, kNodeCount
};

// Faces +z; x is its left. The IK targets hang from the root where the feet stand.
constexpr InsectNodeSpec kNodes[kNodeCount] = {
    {u"globalSRT", -1, {0.0f, 0.0f, 0.0f}},
    {u"hips", kRoot, {0.0f, kHipsHeight, 0.0f}},
    {u"disc", kHips, {0.0f, 8.0f, 0.0f}},
    {u"head", kDisc, {0.0f, 6.0f, 6.0f}},
    {u"arm_l", kDisc, {20.0f, 0.0f, 0.0f}},
    {u"gun_l", kArmL, {0.0f, -2.0f, 4.0f}},
    {u"arm_r", kDisc, {-20.0f, 0.0f, 0.0f}},
    {u"gun_r", kArmR, {0.0f, -2.0f, 4.0f}},
    {u"cannon", kDisc, {0.0f, -4.0f, 12.0f}},
    {u"thigh_l", kHips, {8.0f, 0.0f, 0.0f}},
    {u"shin_l", kThighL, {0.0f, -kLegPart, 0.0f}},
    {u"foot_l", kShinL, {0.0f, -kLegPart, 0.0f}},
    {u"thigh_r", kHips, {-8.0f, 0.0f, 0.0f}},
    {u"shin_r", kThighR, {0.0f, -kLegPart, 0.0f}},
    {u"foot_r", kShinR, {0.0f, -kLegPart, 0.0f}},
    {u"ik_foot_l", kRoot, {8.0f, kFootHeight, 0.0f}},
    {u"ik_foot_r", kRoot, {-8.0f, kFootHeight, 0.0f}},
};

// The index of a box's colour in the list handed to NodeBoxModel below, so the order here and
// there must agree.
enum Paint : int32_t { kHull, kDark, kGlow };

// Each box gives its node, half sizes, centre relative to that node, and colour. A leg part has
// half height 7 and its centre 7 below the node, so it spans 0 to -14 and ends exactly where the
// next joint hangs. The gun's glowing tip ends at 9.2 + 0.3 = 9.5, just short of its muzzle
// locator at 9.6 in BodyBundle; move the two together.
std::vector<uint8_t> BodyModel() {
    const std::vector<NodeBox> boxes = {
        {kHips, {6.0f, 3.0f, 5.0f}, {0.0f, 0.0f, 0.0f}, kDark},
        // The saucer: two crossed slabs make an octagon, a dome on top, a ring of lights beneath.
        {kDisc, {22.0f, 3.0f, 10.0f}, {0.0f, 0.0f, 0.0f}, kHull},
        {kDisc, {10.0f, 3.0f, 22.0f}, {0.0f, 0.0f, 0.0f}, kHull},
        {kDisc, {16.0f, 2.5f, 16.0f}, {0.0f, 0.0f, 0.0f}, kHull},
        {kDisc, {9.0f, 3.0f, 9.0f}, {0.0f, 5.0f, 0.0f}, kDark},
        {kDisc, {14.0f, 0.6f, 14.0f}, {0.0f, -3.3f, 0.0f}, kGlow},
        {kHead, {4.0f, 2.5f, 4.0f}, {0.0f, 1.0f, 0.0f}, kHull},
        {kHead, {3.0f, 0.8f, 0.5f}, {0.0f, 1.5f, 4.3f}, kGlow},
        {kArmL, {2.5f, 2.5f, 4.0f}, {0.0f, 0.0f, 0.0f}, kDark},
        {kGunL, {1.0f, 1.0f, 5.0f}, {0.0f, 0.0f, 4.0f}, kDark},
        {kGunL, {1.3f, 1.3f, 0.3f}, {0.0f, 0.0f, 9.2f}, kGlow},
        {kArmR, {2.5f, 2.5f, 4.0f}, {0.0f, 0.0f, 0.0f}, kDark},
        {kGunR, {1.0f, 1.0f, 5.0f}, {0.0f, 0.0f, 4.0f}, kDark},
        {kGunR, {1.3f, 1.3f, 0.3f}, {0.0f, 0.0f, 9.2f}, kGlow},
        {kCannon, {3.0f, 3.0f, 4.0f}, {0.0f, 0.0f, 2.0f}, kDark},
        {kCannon, {1.8f, 1.8f, 4.0f}, {0.0f, 0.0f, 9.0f}, kHull},
        {kCannon, {2.2f, 2.2f, 0.4f}, {0.0f, 0.0f, 13.2f}, kGlow},
        {kThighL, {2.5f, kLegPart * 0.5f, 2.5f}, {0.0f, -kLegPart * 0.5f, 0.0f}, kHull},
        {kShinL, {2.0f, kLegPart * 0.5f, 2.0f}, {0.0f, -kLegPart * 0.5f, 0.0f}, kDark},
        {kFootL, {3.5f, 1.0f, 5.0f}, {0.0f, -1.0f, 2.0f}, kHull},
        {kThighR, {2.5f, kLegPart * 0.5f, 2.5f}, {0.0f, -kLegPart * 0.5f, 0.0f}, kHull},
        {kShinR, {2.0f, kLegPart * 0.5f, 2.0f}, {0.0f, -kLegPart * 0.5f, 0.0f}, kDark},
        {kFootR, {3.5f, 1.0f, 5.0f}, {0.0f, -1.0f, 2.0f}, kHull},
    };
    const float bounds[3] = {24.0f, 26.0f, 24.0f};
    const float centre[3] = {0.0f, 26.0f, 0.0f};
    const std::vector<uint8_t> mdb = NodeBoxModel(
        kNodes, bounds, centre, {{0.62f, 0.66f, 0.72f, 1.0f}, {0.22f, 0.24f, 0.3f, 1.0f}, {0.4f, 0.9f, 1.0f, 1.0f}}, boxes);
    // The model's name inside the archive is the one that "animation_model" asks for in
    // UfoRoboParameters.
    return datakit::WriteModelArchive({{u"UfoRobo.mdb", u"Model", mdb}});
}

// Only the hips, saucer and head have bones; arms, cannon and legs have none of their own. Both
// the ragdoll file and the binding in the parameter file are made from this one array, which keeps
// their bones in step.
constexpr InsectBoneSpec kBones[] = {{"hips", kHips, -4.0f, 4.0f, 5.0f, -1},
                                     {"disc", kDisc, -14.0f, 14.0f, 6.0f, 0},
                                     {"head", kHead, -2.0f, 2.0f, 3.0f, 1}};

// One frame of a clip: the legs' bends, the feet's IK targets (height above
// the foot's rest and distance ahead), the root's total motion by then, the
// guns' pitch and the saucer's tilt.
struct Pose {
    // The defaults are the standing pose, and most clips change just a few fields of it. The thigh
    // leans by -0.15 and the shin by 0.3 relative to it, so the shin ends up at +0.15: two equal
    // and opposite leans that bring the foot back under the hip.
    float thigh[2] = {-0.15f, -0.15f};
    float shin[2] = {0.3f, 0.3f};
    float footY[2] = {0.0f, 0.0f};
    // Measured from the root, not from the ground, since the IK targets are the root's children.
    // While the root advances, a planted foot must therefore move backwards here.
    float footZ[2] = {0.0f, 0.0f};
    float rootX = 0.0f, rootZ = 0.0f, rootTurn = 0.0f;
    float guns = 0.0f;
    float tilt = 0.0f;
};
using PoseOf = std::function<Pose(float)>;

// Eases from 0 to 1 with no speed at either end, so clips played in a row meet without a jerk:
// 0.25 gives 0.156, 0.5 gives 0.5. The input is not clamped and has to stay within 0 to 1.
float Smooth(float p) { return p * p * (3.0f - 2.0f * p); }
// Half a sine wave: on the ground at 0 and 1, and kLift high at 0.5.
float Lift(float p) { return kLift * std::sin(kPiF * p); }

// The legs folded up under the saucer, the guns forward.
Pose Folded() {
    // Raising the foot targets by 20 puts them 22 above the ground, 8 below the hips. The targets
    // have to rise along with the bends, as the IK works on the legs in every clip.
    Pose pose;
    pose.thigh[0] = pose.thigh[1] = -1.4f;
    pose.shin[0] = pose.shin[1] = 2.4f;
    pose.footY[0] = pose.footY[1] = 20.0f;
    return pose;
}

// Blends linearly from a at t = 0 to b at t = 1. The root's motion is not blended and stays 0, so
// a clip made this way does not travel or turn.
Pose Mix(const Pose& a, const Pose& b, float t) {
    Pose out;
    for (int i = 0; i < 2; ++i) {
        out.thigh[i] = a.thigh[i] + (b.thigh[i] - a.thigh[i]) * t;
        out.shin[i] = a.shin[i] + (b.shin[i] - a.shin[i]) * t;
        out.footY[i] = a.footY[i] + (b.footY[i] - a.footY[i]) * t;
        out.footZ[i] = a.footZ[i] + (b.footZ[i] - a.footZ[i]) * t;
    }
    out.guns = a.guns + (b.guns - a.guns) * t;
    out.tilt = a.tilt + (b.tilt - a.tilt) * t;
    return out;
}

// A step from feet (z0 left, right) to (z1 left, right): the root moves by
// `root` (ahead positive) while the planted foot stays put and the other swings.
PoseOf Step(float l0, float r0, float l1, float r1, float root) {
    // The returned function outlives this call, so it captures the arguments by value.
    return [=](float p) {
        const float s = Smooth(p);
        Pose pose;
        pose.rootZ = root * s;
        const float from[2] = {l0, r0}, to[2] = {l1, r1};
        for (int i = 0; i < 2; ++i) {
            // The feet and the root share the same eased s, which is what keeps the planted foot
            // still throughout and not just at the ends: its world place is from + (to - from +
            // root) * s. For "walk_f_lr" the left foot has -8 - 8 + 16 = 0 and stays put, while
            // the right has 8 + 8 + 16 = 32 and is lifted. The tolerance below absorbs rounding.
            pose.footZ[i] = from[i] + (to[i] - from[i]) * s;
            // The foot whose world place changes is the one in the air.
            if (std::fabs(to[i] + root - from[i]) > 0.01f) pose.footY[i] = Lift(p);
        }
        return pose;
    };
}

// The pose function takes progress through the clip, not frames, so the length can change without
// touching the motion. Events are placed by frame, however, and must then be moved too.
struct Clip {
    const char16_t* name;
    float length;
    bool loops;
    PoseOf pose;
};

// BodyController numbers clips by their order here. The forward steps chain by their end poses:
// "walk_f_nl" ends with the left foot 8 ahead and the right 8 behind, where "walk_f_lr" and
// "walk_f_ln" begin; "walk_f_lr" ends the other way round, where "walk_f_rl" and "walk_f_rn"
// begin.
std::vector<Clip> MainClips() {
    const float h = kHalfStride;
    // Positive angles are the left turns. The whole angle is carried by the root, and the foot
    // targets come round with it as its children.
    auto turn = [](float angle) {
        return PoseOf([=](float p) {
            Pose pose;
            pose.rootTurn = angle * Smooth(p);
            // Each foot lifts in turn as the body comes round.
            pose.footY[0] = p < 0.5f ? Lift(2.0f * p) : 0.0f;
            // Each half of the clip is stretched to its own 0 to 1 for Lift: the left foot peaks
            // at p = 0.25, the right at 0.75, and both are down at the changeover.
            pose.footY[1] = p >= 0.5f ? Lift(2.0f * p - 1.0f) : 0.0f;
            return pose;
        });
    };
    // A positive sign goes towards +x, the robot's left, and lifts the left foot (index 0); a
    // negative one mirrors both.
    auto side = [](float sign) {
        return PoseOf([=](float p) {
            Pose pose;
            pose.rootX = sign * 10.0f * Smooth(p);
            pose.footY[sign > 0.0f ? 0 : 1] = Lift(p);
            return pose;
        });
    };
    // "ship" sways by a full sine wave, so its last pose equals its first and the loop has no
    // seam. "transform" starts from the same folded legs and ends on the default pose that "stand"
    // holds, so the three follow on without a jump.
    return {
        {u"ship", 60.0f, true, [](float p) { Pose pose = Folded(); pose.tilt = 0.03f * std::sin(2.0f * kPiF * p); return pose; }},
        {u"transform", 90.0f, false, [](float p) { return Mix(Folded(), Pose{}, Smooth(p)); }},
        {u"stand", 60.0f, true, [](float) { return Pose{}; }},
        {u"fall", 60.0f, true, [](float) { Pose pose; pose.thigh[0] = pose.thigh[1] = -0.3f; pose.shin[0] = pose.shin[1] = 0.5f; return pose; }},
        {u"fall_land", 40.0f, false, [](float p) {
             Pose pose;
             // Zero at both ends, so the clip ends on the standing pose; halfway, the deepest
             // crouch has the thighs at -0.65 and the shins at 1.2.
             const float bend = std::sin(kPiF * p);
             pose.thigh[0] = pose.thigh[1] = -0.15f - 0.5f * bend;
             pose.shin[0] = pose.shin[1] = 0.3f + 0.9f * bend;
             pose.tilt = 0.1f * bend;
             return pose;
         }},
        {u"walk_f_nl", 40.0f, false, Step(0.0f, 0.0f, h, -h, h)},
        {u"walk_f_lr", 40.0f, false, Step(h, -h, -h, h, 2.0f * h)},
        {u"walk_f_rl", 40.0f, false, Step(-h, h, h, -h, 2.0f * h)},
        {u"walk_f_ln", 40.0f, false, Step(h, -h, 0.0f, 0.0f, h)},
        {u"walk_f_rn", 40.0f, false, Step(-h, h, 0.0f, 0.0f, h)},
        {u"walk_b_nl", 40.0f, false, Step(0.0f, 0.0f, -h, h, -h)},
        {u"walk_b_lr", 40.0f, false, Step(h, -h, -h, h, -2.0f * h)},
        {u"walk_b_rl", 40.0f, false, Step(-h, h, h, -h, -2.0f * h)},
        {u"walk_b_ln", 40.0f, false, Step(h, -h, 0.0f, 0.0f, -h)},
        {u"walk_b_rn", 40.0f, false, Step(-h, h, 0.0f, 0.0f, -h)},
        {u"side_step_l", 30.0f, false, side(1.0f)},
        {u"side_step_r", 30.0f, false, side(-1.0f)},
        {u"turn_l45", 30.0f, false, turn(0.25f * kPiF)},
        {u"turn_l90", 40.0f, false, turn(0.5f * kPiF)},
        {u"turn_l180", 60.0f, false, turn(kPiF)},
        {u"turn_r45", 30.0f, false, turn(-0.25f * kPiF)},
        {u"turn_r90", 40.0f, false, turn(-0.5f * kPiF)},
        {u"turn_r180", 60.0f, false, turn(-kPiF)},
        // The walking attacks: a stomp of the right foot, the buster cannon
        // held level while it charges and fires, and the saucer's big gun.
        {u"attack_stomp", 50.0f, false, [](float p) {
             Pose pose;
             // Up, then down hard on the event's frame (three fifths in).
             pose.footY[1] = p < 0.6f ? 14.0f * std::sin(kPiF * p / 0.6f) : 0.0f;
             // The reach is still about 3.8 when the foot comes down at p = 0.6, so the stomp
             // lands in front of the rest position; the foot then slides back by the end of the
             // clip.
             pose.footZ[1] = 4.0f * std::sin(kPiF * p);
             return pose;
         }},
        {u"attack_cannon", 240.0f, false, [](float p) { Pose pose; pose.tilt = 0.12f * std::sin(kPiF * p); return pose; }},
        {u"attack_genocide", 180.0f, false, [](float p) { Pose pose; pose.tilt = -0.2f * std::sin(kPiF * p); return pose; }},
    };
}

// Turns a clip's pose function into tracks. The sampled tracks go into `image`, and the returned
// clip refers to them by number, so it belongs in that same image.
datakit::CanmClipSpec MainClip(const Clip& c, datakit::CanmSpec& image) {
    datakit::CanmClipSpec clip = InsectClip(c.name, c.length, c.loops, 31);
    // Samples a whole pose for each track and keeps the three floats that `value` picks. The pose
    // function thus runs many times over the same progress and must depend on nothing else.
    auto track = [&](auto value) { return InsectTrack(image, clip, [&](float p) { return value(c.pose(p)); }); };
    // The root's height stays 0 in every clip; clips move it only along the ground.
    const uint16_t move = track([](const Pose& p) { return std::array<float, 3>{p.rootX, 0.0f, p.rootZ}; });
    const uint16_t spin = track([](const Pose& p) { return std::array<float, 3>{0.0f, p.rootTurn, 0.0f}; });
    clip.nodes.push_back(datakit::CanmNode(u"globalSRT", move, spin));
    clip.nodes.push_back(datakit::CanmNode(u"disc", datakit::kCanmNoTrack,
                                           track([](const Pose& p) { return std::array<float, 3>{p.tilt, 0.0f, 0.0f}; })));
    // One track serves both arms, so they always pitch together.
    const uint16_t guns = track([](const Pose& p) { return std::array<float, 3>{p.guns, 0.0f, 0.0f}; });
    clip.nodes.push_back(datakit::CanmNode(u"arm_l", datakit::kCanmNoTrack, guns));
    clip.nodes.push_back(datakit::CanmNode(u"arm_r", datakit::kCanmNoTrack, guns));
    const char16_t* thighs[2] = {u"thigh_l", u"thigh_r"};
    const char16_t* shins[2] = {u"shin_l", u"shin_r"};
    const char16_t* targets[2] = {u"ik_foot_l", u"ik_foot_r"};
    // The x of the two IK nodes in kNodes, repeated because a position track holds the full place
    // under the root and not an offset from rest. Change both together.
    const float sides[2] = {8.0f, -8.0f};
    for (int i = 0; i < 2; ++i) {
        clip.nodes.push_back(datakit::CanmNode(
            thighs[i], datakit::kCanmNoTrack, track([i](const Pose& p) { return std::array<float, 3>{p.thigh[i], 0.0f, 0.0f}; })));
        clip.nodes.push_back(datakit::CanmNode(
            shins[i], datakit::kCanmNoTrack, track([i](const Pose& p) { return std::array<float, 3>{p.shin[i], 0.0f, 0.0f}; })));
        const float x = sides[i];
        // The pose's foot height counts from rest, so the foot node's own height is added: a lift
        // of 5 puts the target at 7. The index and x are captured by value.
        clip.nodes.push_back(datakit::CanmNode(targets[i], track([i, x](const Pose& p) {
            return std::array<float, 3>{x, kFootHeight + p.footY[i], p.footZ[i]};
        }), datakit::kCanmNoTrack));
    }
    return clip;
}

// Builds one layer, "main", that holds every clip, with the same leg IK attached to each of them.
std::vector<uint8_t> BodyController() {
    datakit::CasSpec spec;
    // Each leg's hip, knee and foot are bound nodes; every clip's list bends
    // the legs so that the feet reach the matrices the robot writes into the
    // two foot variables (operand kind 1 a bound node, kind 0 a variable).
    datakit::CasCommandList legIk;
    // Hip, knee, foot, in that order for each leg: the operands below count on three bound nodes
    // per leg.
    const char16_t* legs[2][3] = {{u"thigh_l", u"shin_l", u"foot_l"}, {u"thigh_r", u"shin_r", u"foot_r"}};
    for (uint32_t i = 0; i < 2; ++i) {
        for (const char16_t* node : legs[i]) spec.boundNodes.push_back(node);
        datakit::CasCommandSpec ik;
        ik.op = xgl::anm::kOpTwoBoneIk;
        // The first three operands number the bound nodes, 0 to 2 for the left leg and 3 to 5 for
        // the right. The fourth numbers the foot variable, so the left leg must stay first both
        // here and in spec.variables below.
        ik.a[0] = datakit::CasVariable(3 * i);
        ik.a[1] = datakit::CasVariable(3 * i + 1);
        ik.a[2] = datakit::CasVariable(3 * i + 2);
        ik.a[3] = datakit::CasInt(static_cast<int32_t>(i));
        legIk.push_back(ik);
    }
    datakit::CasLayerSpec main;
    main.name = u"main";
    uint32_t index = 0;
    for (const Clip& c : MainClips()) {
        // MainClip adds its tracks to spec.clips before the clip itself is appended there.
        spec.clips.clips.push_back(MainClip(c, spec.clips));
        // Clip, sequence and animation share one index, which moves on only in the next statement,
        // after both uses. Each pass must add exactly one of each or later names would play the
        // wrong clip.
        spec.sequences.push_back({c.name, {index}});
        main.animations.push_back(InsectSequence(c.name, index++));
        main.animations.back().clip = legIk;
    }
    // The layer is copied in, so it has to be complete by now.
    spec.layers.push_back(main);
    // The order gives the numbers that the IK commands use: 0 left, 1 right. "ik_control_info" in
    // the parameter file uses these names as well.
    spec.variables.push_back({u"ik_foot_l", 2, 0.0f, 0});
    spec.variables.push_back({u"ik_foot_r", 2, 0.0f, 0});
    return datakit::WriteCas(spec);
}

// Writes a small parameter block of its own, little-endian like the file around it, for an event
// to carry as its data.
std::vector<uint8_t> Block(const std::function<void(datakit::TpoWriter&)>& fill) {
    datakit::TpoWriter writer;
    fill(writer);
    return writer.Write(datakit::Endian::Little);
}

std::vector<uint8_t> BodyBundle() {
    // Each list is tied to a clip by name, so the names must be those in MainClips and the frames
    // must fall within the clip's length. The cannon's end event carries no data.
    const std::vector<datakit::AnimationEventListSpec> lists = {
        {u"attack_stomp",
         {{u"攻撃判定", kUfoRoboStompFrame, Block([](datakit::TpoWriter& w) {
               w.Add(u"collision", TpoNode::String(u"stomp"));
               w.Add(u"damage", TpoNode::Float(40.0f));
               w.Add(u"scale", TpoNode::Float(1.0f));
               w.Add(u"quake", TpoNode::Float(0.6f));
           })}}},
        {u"attack_cannon",
         {{u"砲撃開始", kUfoRoboCannonStartFrame,
           Block([](datakit::TpoWriter& w) { w.Add(u"charge_frame", TpoNode::Int(kUfoRoboCannonCharge)); })},
          {u"砲撃終了", kUfoRoboCannonEndFrame, {}}}},
        {u"attack_genocide",
         {{u"ジェノサイド砲発射", 10.0f, Block([](datakit::TpoWriter& w) { w.Add(u"charge_frame", TpoNode::Int(90)); })}}},
    };
    // Group 0: the robot looks its muzzles and stomp point up by name there,
    // and others aim at all of them.
    std::vector<datakit::MabLocatorSpec> locators = {
        {u"aim_body", u"disc", 0, {0.0f, 0.0f, 0.0f, 1.0f}, {}, 0},
        {u"muzzle_small_l", u"gun_l", 2, {0.0f, 0.0f, 9.6f, 1.0f}, {}, 0},
        {u"muzzle_small_r", u"gun_r", 2, {0.0f, 0.0f, 9.6f, 1.0f}, {}, 0},
        {u"muzzle_middle_l", u"disc", 2, {14.0f, 4.0f, 12.0f, 1.0f}, {}, 0},
        {u"muzzle_middle_r", u"disc", 2, {-14.0f, 4.0f, 12.0f, 1.0f}, {}, 0},
        {u"muzzle_large", u"cannon", 2, {0.0f, 0.0f, 13.8f, 1.0f}, {}, 0},
        {u"stomp", u"foot_r", 0, {0.0f, -2.0f, 2.0f, 1.0f}, {}, 0},
    };
    // Runs parallel to the locators by index. Index 6 is "stomp", the only one given a radius
    // here; a locator inserted before it would hand the radius to the wrong point.
    std::vector<datakit::MabLocatorExtraSpec> extras(locators.size());
    extras[6].radius = 12.0f;
    return datakit::WriteAnimationEventBundle(lists, datakit::Endian::Little, locators, extras);
}

// Wraps even a single name in an array, as the muzzle settings below need one array per muzzle.
TpoNode Names(std::initializer_list<const char16_t*> names) {
    std::vector<TpoNode> nodes;
    for (const char16_t* name : names) nodes.push_back(TpoNode::String(name));
    return TpoNode::Array(std::move(nodes));
}

}  // namespace ufo_robo_data

// Much of this only refers to things built elsewhere by name: clips, locators, nodes and archive
// files, none of which is checked here. The attack table's distances overlap, 0 to 80, 60 to 500
// and 200 to 1000, so they leave no gap up to 1000, and a target at 70 is in range of both the
// stomp and the cannon.
std::vector<uint8_t> UfoRoboParameters() {
    using datakit::TpoNode;
    using ufo_robo_data::Names;
    datakit::TpoWriter writer;
    writer.Add(u"xgs_scene_object_class", TpoNode::String(u"UfoRobo"));
    writer.Add(u"game_object_durability", TpoNode::Float(kUfoRoboDurability));
    writer.Add(u"game_object_encount", InsectFloats({400.0f, 200.0f}));
    // The console's enemies start at level 1: the robot plays at its reference level 10.
    writer.Add(u"game_object_level_adjust", TpoNode::Float(10.0f));
    // The model and controller are separate files, and their paths must match the names in
    // UfoRoboEntries; the events and locators are embedded as data.
    writer.Add(u"animation_model",
               TpoNode::Array({TpoNode::Array({TpoNode::String(u"app:/object/UfoRobo.rab"), TpoNode::String(u"UfoRobo.mdb")}),
                               TpoNode::String(u"app:/object/UfoRobo.cas"), TpoNode::Data(ufo_robo_data::BodyBundle())}));
    // The ragdoll is a file of its own, but its binding to the nodes is embedded here. Both come
    // from kNodes and kBones, so rebuild them together.
    writer.Add(u"ragdoll", TpoNode::Array({TpoNode::String(u"app:/object/UfoRobo.hkt"),
                                           TpoNode::Data(InsectRagdollBinding(ufo_robo_data::kNodes, ufo_robo_data::kBones))}));
    writer.Add(u"ragdoll_contact", TpoNode::Array({TpoNode::String(u"ロボ被弾"), TpoNode::Int(10)}));
    writer.Add(u"material_animation", TpoNode::Array({TpoNode::Array({TpoNode::Int(0), TpoNode::Int(0)}),
                                                      TpoNode::Array({TpoNode::Int(0), TpoNode::Int(2)})}));
    // Each of these names is both a node in kNodes and a variable of the controller.
    writer.Add(u"ik_control_info", TpoNode::Array({Names({u"ik_foot_l", u"ik_foot_l"}), Names({u"ik_foot_r", u"ik_foot_r"})}));
    // A locator from BodyBundle, then the arm node that carries its gun. The middle and large
    // muzzles below name a locator alone.
    writer.Add(u"robo_small_muzzle_setting",
               TpoNode::Array({Names({u"muzzle_small_l", u"arm_l"}), Names({u"muzzle_small_r", u"arm_r"})}));
    writer.Add(u"robo_middle_muzzle_setting", TpoNode::Array({Names({u"muzzle_middle_l"}), Names({u"muzzle_middle_r"})}));
    writer.Add(u"robo_large_muzzle_setting", TpoNode::Array({Names({u"muzzle_large"})}));
    // Walking attacks: the clip, the distance bounds and the angle bounds.
    writer.Add(u"robo_attack_table",
               // The angles reach past a fifth of a half turn: the walking AI turns in
               // 45-degree steps only beyond it, so a target it faces is always inside.
               TpoNode::Array({TpoNode::Array({TpoNode::String(u"attack_stomp"), InsectFloats({0.0f, 80.0f}), InsectFloats({-0.7f, 0.7f})}),
                               TpoNode::Array({TpoNode::String(u"attack_cannon"), InsectFloats({60.0f, 500.0f}),
                                               InsectFloats({-0.65f, 0.65f})}),
                               TpoNode::Array({TpoNode::String(u"attack_genocide"), InsectFloats({200.0f, 1000.0f}),
                                               InsectFloats({-0.65f, 0.65f})})}));
    writer.Add(u"se_table", Names({u"ロボ飛行音", u"ロボ被弾", u"ロボ歩行形態爆発", u"ロボ飛行形態爆発"}));
    // Each bullet class goes with its own custom parameters below, whose number differs: one, two
    // and four entries. Change a class and its parameters together.
    writer.Add(u"small_bullet_class", TpoNode::String(u"LaserBullet02"));
    writer.Add(u"cannon_bullet_class", TpoNode::String(u"PlasmaBullet01"));
    writer.Add(u"genocide_bullet_class", TpoNode::String(u"RocketBullet01"));
    // A chasing laser; plasma bolts that burst; a rocket that speeds up, flames and smokes.
    writer.Add(u"small_bullet_custom_param", TpoNode::Array({TpoNode::Int(1)}));
    writer.Add(u"cannon_bullet_custom_param", TpoNode::Array({TpoNode::Int(0), TpoNode::Int(20)}));
    writer.Add(u"genocide_bullet_custom_param",
               TpoNode::Array({TpoNode::Int(0), TpoNode::Int(30), TpoNode::Int(90), TpoNode::Float(0.05f)}));
    return writer.Write(datakit::Endian::Little);
}

// The robot stands at z -20 and the player at -140, 120 apart on the same x. The model faces +z,
// so half a turn (3.1415927) points it at the player.
std::string UfoRoboBatch() {
    return "REM The transforming robot 120 units before the Vuduvi on the sample map, 10 up\r\n"
           "REM (its saucer some 45 above that) and facing him, under pad 0: the left stick moves it, the triggers lift and lower it, the\r\n"
           "REM right stick turns and banks it; A, B and X charge and fire its small beam,\r\n"
           "REM shoulder cannons and buster. RB transforms it: it folds out its legs, drops\r\n"
           "REM and walks (left stick), turns in fixed angles (right stick) and its guns fire\r\n"
           "REM by themselves.\r\n"
           "map_hup\r\n"
           "map Sample clear\r\n"
           "player -25 1 -140 0\r\n"
           "enemy UfoRobo.tpo -25 10 -20 3.1415927\r\n"
           "set_player_control 0\r\n";
}

// The same scene with the robot placed 40 up instead of 10 and without the "set_player_control"
// line, which leaves it to its AI.
std::string UfoRoboAiBatch() {
    return "REM The transforming robot under its AI, 120 units before the Vuduvi on the\r\n"
           "REM sample map: it cruises and strafes around him and charges and fires its\r\n"
           "REM beams. object_action 0 transforms it: it drops, walks at him, stomps and\r\n"
           "REM fires its cannons. Shot down, it falls as a wreck and blows up.\r\n"
           "map_hup\r\n"
           "map Sample clear\r\n"
           "player -25 1 -140 0\r\n"
           "enemy UfoRobo.tpo -25 40 -20 3.1415927\r\n";
}

std::vector<datakit::CpkFileSpec> UfoRoboEntries() {
    // Kept in named strings because begin() and end() must come from the same object; two separate
    // calls would give iterators into different temporaries. The bytes are stored without a
    // terminating zero.
    const std::string batch = UfoRoboBatch();
    const std::string ai = UfoRoboAiBatch();
    return {ArchiveEntry("bat", "robo.bat", std::vector<uint8_t>(batch.begin(), batch.end())),
            ArchiveEntry("bat", "robo_ai.bat", std::vector<uint8_t>(ai.begin(), ai.end())),
            ArchiveEntry("object", "UfoRobo.tpo", UfoRoboParameters()),
            ArchiveEntry("object", "UfoRobo.rab", ufo_robo_data::BodyModel()),
            ArchiveEntry("object", "UfoRobo.cas", ufo_robo_data::BodyController()),
            ArchiveEntry("object", "UfoRobo.hkt", InsectRagdoll(ufo_robo_data::kNodes, ufo_robo_data::kBones, 200.0f))};
}

}  // namespace sampledata
