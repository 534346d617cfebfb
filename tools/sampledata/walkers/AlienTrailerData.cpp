/*
 * Builds the data files of the alien trailer, its barrier unit and its two domes: models, clips,
 * controllers, collision and the parameter file that ties them together by name. A few tables
 * drive it all: the node order gives the indices that boxes, bones and bindings use, and the leg
 * order gives the nodes and variables of the foot commands. The clip list numbers the controller's
 * animations in the same way. Models go into one archive and the rest into files of their own,
 * which the last function gathers with a test batch. Names and sizes that appear in two places
 * must be changed together.
 */
#include "tools/sampledata/walkers/AlienTrailerData.h"

#include <array>
#include <cmath>
#include <cstring>

#include "animation_physics/animation/CasFormat.h"
#include "tools/datakit/animation/AnimationWriter.h"
#include "tools/datakit/mdb/MdbWriter.h"
#include "tools/datakit/physics/CollisionFileWriter.h"
#include "tools/datakit/tpo/TpoWriter.h"
#include "tools/sampledata/ArchiveEntry.h"
#include "tools/sampledata/InsectShapes.h"

namespace sampledata {
namespace trailer_data {

using datakit::TpoNode;

constexpr float kPi = 3.14159265f;
// Height of the hull node over the root. The hull's clip tracks hold its full offset, not a
// change, so they start from this value as well.
constexpr float kHullHeight = 18.0f;

// The trailer faces +z; x is its left. Node 0 is the root whose clip motion
// walks and turns it; the hull hangs 18 up; each leg is a hip under a hull
// corner, a knee out and up from it and a foot on the ground.
enum Node : int32_t { kRoot, kHull, kCab, kBarrier, kFirstLeg };
constexpr int32_t kLegCount = 4;
// 4 + 3 * 4 = 16 nodes: the four named ones, then hip, knee and foot for each leg.
constexpr int32_t kNodeCount = kFirstLeg + 3 * kLegCount;

struct Leg {
    const char16_t* hip;
    const char16_t* knee;
    const char16_t* foot;
    const char16_t* entry;  // the controller's matrix variable of the foot
    float side;             // +1 left, -1 right
    float end;              // +1 front, -1 back
    float phase;            // the diagonal pairs swing against each other
};
// Leg i owns nodes 4 + 3i to 6 + 3i, bound nodes 3i to 3i + 2 and foot variable i, so this order
// runs through the model, the controller and the bones. Front left and back right share phase +1,
// the other two -1.
constexpr Leg kLegs[kLegCount] = {
    {u"hip_fl", u"knee_fl", u"foot_fl", u"v_foot_fl", 1.0f, 1.0f, 1.0f},
    {u"hip_fr", u"knee_fr", u"foot_fr", u"v_foot_fr", -1.0f, 1.0f, -1.0f},
    {u"hip_bl", u"knee_bl", u"foot_bl", u"v_foot_bl", 1.0f, -1.0f, -1.0f},
    {u"hip_br", u"knee_br", u"foot_br", u"v_foot_br", -1.0f, -1.0f, 1.0f},
};

// Offsets are relative to the parent, and a parent stands before its children. At rest a foot
// comes out on the ground: 18 (hull) - 3 (hip) + 3 (knee) - 18 (foot) = 0, at x = 8 + 7 + 1 = 16
// on the left side.
std::array<InsectNodeSpec, kNodeCount> Nodes() {
    std::array<InsectNodeSpec, kNodeCount> nodes = {{
        {u"globalSRT", -1, {0.0f, 0.0f, 0.0f}},
        {u"hull", kRoot, {0.0f, kHullHeight, 0.0f}},
        {u"cab", kHull, {0.0f, 1.0f, 16.0f}},
        {u"barrier", kHull, {0.0f, 4.0f, -2.0f}},
    }};
    for (int32_t i = 0; i < kLegCount; ++i) {
        const Leg& leg = kLegs[i];
        // Front left takes nodes 4, 5, 6 and back right 13, 14, 15, which fills the array exactly.
        const int32_t hip = kFirstLeg + 3 * i;
        // Side and end mirror one set of offsets over the four corners; knee and foot below only
        // need the side, as they lie straight out from the hip.
        nodes[static_cast<size_t>(hip)] = {leg.hip, kHull, {8.0f * leg.side, -3.0f, 11.0f * leg.end}};
        nodes[static_cast<size_t>(hip + 1)] = {leg.knee, hip, {7.0f * leg.side, 3.0f, 0.0f}};
        nodes[static_cast<size_t>(hip + 2)] = {leg.foot, hip + 1, {1.0f * leg.side, -18.0f, 0.0f}};
    }
    return nodes;
}

// Paints: hull, dark plates, legs, glowing eyes.
enum Paint : int32_t { kPaintHull, kPaintDark, kPaintLegs, kPaintGlow };
constexpr std::array<float, 4> kHullColour{0.42f, 0.33f, 0.5f, 1.0f};
constexpr std::array<float, 4> kGlowColour{0.35f, 1.0f, 0.75f, 1.0f};

// Each box is tied to a node and placed relative to it, so it moves with that node. The sizes are
// half extents: the shin's 9 around -9 covers 0 to -18, just the drop from knee to foot.
std::vector<uint8_t> BodyModel() {
    const auto nodes = Nodes();
    std::vector<NodeBox> boxes = {
        {kHull, {8.0f, 4.0f, 15.0f}, {0.0f, 0.0f, 0.0f}, kPaintHull},     // the long carrier hull
        {kHull, {2.5f, 1.5f, 12.0f}, {0.0f, 4.5f, 0.0f}, kPaintDark},     // its spine
        {kHull, {1.8f, 3.2f, 9.0f}, {9.5f, 0.5f, -2.0f}, kPaintDark},     // the cargo pods on its flanks
        {kHull, {1.8f, 3.2f, 9.0f}, {-9.5f, 0.5f, -2.0f}, kPaintDark},
        {kHull, {6.0f, 2.5f, 2.0f}, {0.0f, -1.0f, -16.0f}, kPaintDark},   // the tail plate
        {kCab, {6.0f, 3.5f, 4.0f}, {0.0f, 0.0f, 2.0f}, kPaintHull},       // the cab
        {kCab, {1.2f, 0.8f, 0.3f}, {3.0f, 1.0f, 6.2f}, kPaintGlow},       // its eyes
        {kCab, {1.2f, 0.8f, 0.3f}, {-3.0f, 1.0f, 6.2f}, kPaintGlow},
        {kCab, {4.0f, 0.5f, 0.3f}, {0.0f, -1.5f, 6.2f}, kPaintGlow},
    };
    for (int32_t i = 0; i < kLegCount; ++i) {
        const float s = kLegs[i].side;
        const int32_t hip = kFirstLeg + 3 * i;
        // Centred halfway to the knee, which lies at (7, 3) from the hip; the half length 3.8
        // reaches slightly past both joints, so no gap shows when the leg bends.
        boxes.push_back({hip, {3.8f, 1.4f, 1.4f}, {3.5f * s, 1.5f, 0.0f}, kPaintLegs});   // thigh
        boxes.push_back({hip + 1, {1.2f, 9.0f, 1.2f}, {0.5f * s, -9.0f, 0.0f}, kPaintLegs});  // shin
        // Raised by its own half height, so the sole lies at the foot node's level and not below
        // the ground.
        boxes.push_back({hip + 2, {2.5f, 0.6f, 3.0f}, {0.0f, 0.6f, 0.0f}, kPaintDark});     // foot pad
    }
    // Half sizes around the centre below: y runs from 0 to 28 and z from -22 to 26. At rest the
    // feet reach x = 18.5, the eyes z = 22.5 and the spine y = 24, so the standing model fits
    // inside.
    const float bounds[3] = {20.0f, 14.0f, 24.0f};
    const float centre[3] = {0.0f, 14.0f, 2.0f};
    // The colours stand in the order of Paint, because a box names its paint by number.
    return NodeBoxModel(nodes, bounds, centre,
                        {kHullColour, {0.22f, 0.2f, 0.28f, 1.0f}, {0.28f, 0.26f, 0.34f, 1.0f}, kGlowColour}, boxes);
}

// Bodies: the hull (the first: the collapse starts from it), the cab and
// each knee.
std::array<InsectBoneSpec, 2 + kLegCount> Bones() {
    // The last value is -1 for the hull and 0 for the others, which is the hull's own place in
    // this array; moving the hull from the front would break those references.
    std::array<InsectBoneSpec, 2 + kLegCount> bones = {{{"hull", kHull, -14.0f, 14.0f, 6.0f, -1},
                                                        {"cab", kCab, -1.0f, 5.0f, 4.0f, 0}}};
    // The knee names again as narrow strings, in the order of kLegs. The loop pairs name i with
    // knee node 4 + 3i + 1, so a different order would bind a body to the wrong leg.
    constexpr const char* kKnees[kLegCount] = {"knee_fl", "knee_fr", "knee_bl", "knee_br"};
    for (int32_t i = 0; i < kLegCount; ++i)
        bones[static_cast<size_t>(2 + i)] = {kKnees[i], kFirstLeg + 3 * i + 1, -1.0f, 1.0f, 2.5f, 0};
    return bones;
}

// ---- Clips ----

struct Clip {
    const char16_t* name;
    float length;
    bool loops;
    float moveX, moveZ;  // root travel over the clip
    float turn;          // root turn over the clip (left positive)
    float swing;         // leg swing cycles over the clip
    bool sideways;       // the legs swing out rather than back and forth
    // The sign picks the direction: 3 sinks from standing to 3 down, -3 starts 3 down and rises to
    // standing, and 0 writes no hull track at all.
    float crouch;        // the hull's drop at the clip's end (a high-power pose)
    bool easeIn, easeOut;
};

// The position in this list becomes the number of the clip, its sequence and its animation in the
// controller: "stand" is 0, the walks are 1 to 12, the turns 13 and 14, high power 15 and 16.
std::vector<Clip> Clips() {
    const float s = kTrailerStride, half = 0.5f * kTrailerStride, l = kTrailerLoopFrames;
    std::vector<Clip> clips = {{u"stand", 60.0f, true, 0, 0, 0, 0, false, 0, false, false}};
    struct Dir {
        const char16_t* start;
        const char16_t* loop;
        const char16_t* stop;
        float x, z;
        bool side;
    } const dirs[] = {{u"walk_f_start", u"walk_f", u"walk_f_stop", 0.0f, 1.0f, false},
                      {u"walk_b_start", u"walk_b", u"walk_b_stop", 0.0f, -1.0f, false},
                      {u"walk_l_start", u"walk_l", u"walk_l_stop", 1.0f, 0.0f, true},
                      {u"walk_r_start", u"walk_r", u"walk_r_stop", -1.0f, 0.0f, true}};
    for (const Dir& d : dirs) {
        // Start and stop cover half a stride and half a leg cycle in half the loop's time. The
        // start sets off from rest, and the stop below comes to rest.
        clips.push_back({d.start, 0.5f * l, false, d.x * half, d.z * half, 0, 0.5f, d.side, 0, true, false});
        clips.push_back({d.loop, l, false, d.x * s, d.z * s, 0, 1.0f, d.side, 0, false, false});
        clips.push_back({d.stop, 0.5f * l, false, d.x * half, d.z * half, 0, 0.5f, d.side, 0, false, true});
    }
    // Turning on the spot takes one sideways leg cycle; the two turns differ only in the sign of
    // the angle.
    clips.push_back({u"turn_l", l, false, 0, 0, kTrailerTurn, 1.0f, true, 0, false, false});
    clips.push_back({u"turn_r", l, false, 0, 0, -kTrailerTurn, 1.0f, true, 0, false, false});
    // High power: the hull settles 3 units and braces; the end rises again.
    clips.push_back({u"high_power_mode", 40.0f, false, 0, 0, 0, 0, false, 3.0f, false, false});
    // Begins where the clip before it ended, with the hull at 15, and brings it back to 18.
    clips.push_back({u"high_power_mode_end", 40.0f, false, 0, 0, 0, 0, false, -3.0f, false, false});
    return clips;
}

// Maps the clip fraction p to the fraction of the travel. Both curves keep 0 and 1 fixed, so
// easing changes the speed on the way but not the distance: p = 0.5 gives 0.25 when easing in and
// 0.75 when easing out. Ease in wins if both are set.
float Eased(const Clip& c, float p) {
    if (c.easeIn) return p * p;
    if (c.easeOut) return p * (2.0f - p);
    return p;
}

// Samples the motion into tracks stored in the image and returns a clip that holds only their
// numbers. The clip is therefore valid only within the image passed here, and must be added to
// that same one.
datakit::CanmClipSpec ClipOf(const Clip& c, datakit::CanmSpec& image) {
    datakit::CanmClipSpec clip = InsectClip(c.name, c.length, c.loops, 25);
    auto track = [&](auto value) { return InsectTrack(image, clip, value); };
    // A clip that neither travels nor turns leaves the root without tracks. When one of the two is
    // set both tracks are written, the unused one as zeros.
    if (c.moveX != 0.0f || c.moveZ != 0.0f || c.turn != 0.0f) {
        const uint16_t move = track([&](float p) { return std::array<float, 3>{c.moveX * Eased(c, p), 0.0f, c.moveZ * Eased(c, p)}; });
        // The turn runs evenly, as only the travel is eased.
        const uint16_t spin = track([&](float p) { return std::array<float, 3>{0.0f, c.turn * p, 0.0f}; });
        clip.nodes.push_back(datakit::CanmNode(u"globalSRT", move, spin));
    }
    if (c.crouch != 0.0f) {
        // Crouch 3 goes from 0 to 3 down, crouch -3 from 3 down to 0, so the same formula below
        // serves both clips.
        const float from = c.crouch > 0.0f ? 0.0f : -c.crouch;
        const float to = c.crouch > 0.0f ? c.crouch : 0.0f;
        const uint16_t drop = track([&](float p) {
            // Smoothstep: the hull starts and stops without a jerk. Halfway t is 0.5, which puts
            // the hull at 18 - 1.5 = 16.5 when it sinks.
            const float t = p * p * (3.0f - 2.0f * p);
            return std::array<float, 3>{0.0f, kHullHeight - (from + (to - from) * t), 0.0f};
        });
        clip.nodes.push_back(datakit::CanmNode(u"hull", drop, datakit::kCanmNoTrack));
    }
    for (const Leg& leg : kLegs) {
        // A swing cycle moves each foot back and forth (or out and in) and
        // lifts it on its forward half; the knees' commands keep the feet on
        // the ground wherever the body is.
        const uint16_t hip = track([&](float p) {
            // Clips without a leg swing still get a hip track, at zero rotation, so that the hips
            // have a defined pose in every clip.
            if (c.swing == 0.0f) return std::array<float, 3>{0.0f, 0.0f, 0.0f};
            const float a = 2.0f * kPi * c.swing * p;
            // The swing peaks at 0.25 radians. With one cycle and phase +1, p = 0.25 gives a = pi
            // / 2, so the swing is 0.25 and the lift 0; a leg of phase -1 is then at -0.25.
            const float swing = 0.25f * leg.phase * std::sin(a);
            // The cosine is the rate of the sine, so a leg is raised while its swing angle grows
            // and gets no lift while it falls. The other diagonal pair has the opposite phase, so
            // the pairs take turns.
            const float lift = std::max(0.0f, leg.phase * std::cos(a)) * 0.15f;
            // Swing and lift turn about the same axis here, so they are added, with the swing
            // halved. The side mirrors the angle, so left and right legs move outwards together.
            if (c.sideways) return std::array<float, 3>{0.0f, 0.0f, leg.side * (lift + 0.5f * swing)};
            return std::array<float, 3>{swing, 0.0f, leg.side * lift};
        });
        clip.nodes.push_back(datakit::CanmNode(leg.hip, datakit::kCanmNoTrack, hip));
    }
    return clip;
}

// Writes one layer, "main", with an animation for each clip. The order of the pushes matters,
// because commands refer to nodes and variables by number and not by name.
std::vector<uint8_t> Controller() {
    datakit::CasSpec spec;
    // Each leg's hip, knee and foot are bound nodes; the main layer's clip
    // list bends every leg so that its foot lands on the matrix the body
    // wrote into the foot's variable (operand kind 1 a bound node, kind 0 a
    // matrix variable).
    datakit::CasCommandList legs;
    for (uint32_t i = 0; i < kLegCount; ++i) {
        const Leg& leg = kLegs[i];
        // Pushed as hip, knee, foot, so leg i has bound nodes 3i, 3i + 1 and 3i + 2; the operands
        // below count on it. The front right leg, i = 1, uses 3, 4 and 5.
        for (const char16_t* node : {leg.hip, leg.knee, leg.foot}) spec.boundNodes.push_back(node);
        datakit::CasCommandSpec ik;
        ik.op = xgl::anm::kOpTwoBoneIk;
        for (uint32_t k = 0; k < 3; ++k) ik.a[k] = datakit::CasVariable(3 * i + k);
        // The number of the foot's matrix variable. It equals i because each pass of the loop adds
        // exactly one variable, and nothing else adds any.
        ik.a[3] = datakit::CasInt(static_cast<int32_t>(i));
        legs.push_back(ik);
        spec.variables.push_back({leg.entry, 2, 0.0f, 0});
    }
    datakit::CasLayerSpec main{u"main", {}};
    uint32_t index = 0;
    // Clip, sequence and animation are added in step, so one index serves all three; it goes up
    // only after the sequence has used it.
    for (const Clip& c : Clips()) {
        spec.clips.clips.push_back(ClipOf(c, spec.clips));
        spec.sequences.push_back({c.name, {index}});
        main.animations.push_back(InsectSequence(c.name, index++));
        // Each animation carries its own copy of the commands. One left without them would play
        // the bare leg pose, and its feet would not follow the matrices.
        main.animations.back().clip = legs;
    }
    spec.layers = {main};
    return datakit::WriteCas(spec);
}

// Holds no events, just three points for the smoke on the hull and the cab, all sharing one block
// of smoke settings.
std::vector<uint8_t> BodyBundle() {
    // The damage smoke rises from the hull's back and the cab once it has
    // lost half its strength.
    datakit::TpoWriter smoke;
    smoke.Add(u"speed", TpoNode::Float(0.15f));
    smoke.Add(u"size", TpoNode::Float(4.0f));
    const std::vector<uint8_t> block = smoke.Write(datakit::Endian::Little);
    const std::vector<datakit::MabLocatorSpec> locators = {{u"smoke_back", u"hull", 0, {0.0f, 5.0f, -8.0f, 1.0f}, {}},
                                                           {u"smoke_mid", u"hull", 0, {4.0f, 4.0f, 4.0f, 1.0f}, {}},
                                                           {u"smoke_cab", u"cab", 0, {0.0f, 3.5f, 1.0f, 1.0f}, {}}};
    // One extra record per locator, sized from the list itself, so a new locator gets the same
    // smoke block without a change here.
    return datakit::WriteAnimationEventBundle({}, datakit::Endian::Little, locators,
                                              std::vector<datakit::MabLocatorExtraSpec>(locators.size(), {0.0f, block}));
}

// ---- The barrier unit ----

enum UnitNode : int32_t { kUnit, kRing, kUnitNodeCount };
// The order must match UnitNode, since the boxes and bones refer to these nodes by number.
constexpr InsectNodeSpec kUnitNodes[kUnitNodeCount] = {{u"unit", -1, {0.0f, 0.0f, 0.0f}}, {u"ring", kUnit, {0.0f, 4.0f, 0.0f}}};
constexpr InsectBoneSpec kUnitBones[] = {{"unit", kUnit, -2.5f, 2.5f, 3.0f, -1}, {"ring", kRing, -3.0f, 3.0f, 1.2f, 0}};
constexpr std::array<float, 4> kEmitterColour{0.45f, 0.6f, 1.0f, 1.0f};

// The last number of a box picks a colour from the list at the end: pedestal, emitter core, ring.
// The four ring boxes form a square frame 4 units from the axis, and hang on the ring node, so
// they turn with it.
std::vector<uint8_t> UnitModel() {
    const std::vector<NodeBox> boxes = {
        {kUnit, {3.5f, 1.5f, 3.5f}, {0.0f, 1.5f, 0.0f}, 0},   // the pedestal
        {kUnit, {1.0f, 2.0f, 1.0f}, {0.0f, 4.0f, 0.0f}, 1},   // the emitter core
        {kRing, {0.5f, 0.6f, 4.0f}, {4.0f, 0.0f, 0.0f}, 2},   // the ring round it
        {kRing, {0.5f, 0.6f, 4.0f}, {-4.0f, 0.0f, 0.0f}, 2},
        {kRing, {4.0f, 0.6f, 0.5f}, {0.0f, 0.0f, 4.0f}, 2},
        {kRing, {4.0f, 0.6f, 0.5f}, {0.0f, 0.0f, -4.0f}, 2},
    };
    const float bounds[3] = {5.0f, 4.0f, 5.0f};
    const float centre[3] = {0.0f, 3.0f, 0.0f};
    return NodeBoxModel(kUnitNodes, bounds, centre, {{0.25f, 0.22f, 0.3f, 1.0f}, kEmitterColour, {0.5f, 0.45f, 0.6f, 1.0f}},
                        boxes);
}

std::vector<uint8_t> UnitController() {
    datakit::CasSpec spec;
    datakit::CanmClipSpec clip = InsectClip(u"roll", 120.0f, true, 9);
    // A full turn over the clip, so the last pose equals the first and the loop shows no jump.
    const uint16_t spin = InsectTrack(spec.clips, clip, [](float p) { return std::array<float, 3>{0.0f, 2.0f * kPi * p, 0.0f}; });
    clip.nodes.push_back(datakit::CanmNode(u"ring", datakit::kCanmNoTrack, spin));
    spec.clips.clips.push_back(clip);
    spec.sequences.push_back({u"roll", {0}});
    // The ring turns for ever: the animation has no end.
    datakit::CasAnimationSpec roll = InsectSequence(u"roll", 0);
    // Clears the end that the helper's animation may carry.
    roll.end = {};
    spec.layers.push_back({u"main", {roll}});
    return datakit::WriteCas(spec);
}

// A capsule along z (a sphere for half length 0) of radius r about the
// node, faces wound counter-clockwise seen from outside.
datakit::MdbMeshSpec DomeMesh(float radius, float halfLength) {
    // Two caps of 7 rings with 25 vertices each make 350 vertices, well within the 16-bit indices;
    // finer settings must keep the total under 65536.
    constexpr int32_t kSegments = 24, kCap = 6;
    std::vector<std::array<float, 6>> vertices;  // position, normal
    for (int32_t end = 0; end < 2; ++end) {
        for (int32_t k = 0; k <= kCap; ++k) {
            // Runs from 0 to pi / 2 over the first cap and on to pi over the second. The equator
            // is thus written twice, at -halfLength and at +halfLength, and the strip between the
            // two is the capsule's straight side. For a sphere they coincide and the strip has no
            // area.
            const float theta = 0.5f * kPi * (static_cast<float>(end * kCap + k) / static_cast<float>(kCap));
            const float r = std::sin(theta), z = -std::cos(theta);
            const float centre = end == 0 ? -halfLength : halfLength;
            // One vertex more than there are segments: the last repeats the first, so i + 1 below
            // never has to wrap around.
            for (int32_t i = 0; i <= kSegments; ++i) {
                const float phi = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(kSegments);
                const float nx = r * std::cos(phi), ny = r * std::sin(phi);
                vertices.push_back({radius * nx, radius * ny, centre + radius * z, nx, ny, z});
            }
        }
    }
    datakit::MdbMeshSpec mesh;
    mesh.node = 0;
    datakit::MdbSubMeshSpec& sub = mesh.subMeshes[0];
    sub.material = 0;
    // Position at byte 0 and normal at byte 12, three floats each, which gives the stride of 24.
    // It must match the six floats of a vertex above, as they are copied as raw bytes.
    sub.elements = {datakit::MdbElementSpec{4, 0, 0, "POSITION"}, datakit::MdbElementSpec{4, 12, 0, "NORMAL"}};
    sub.stride = 24;
    sub.vertexCount = static_cast<int32_t>(vertices.size());
    // Drops any indices the default sub mesh comes with, so that only the dome's remain.
    sub.indices.clear();
    // 14 rings of 25 vertices; vertex i of ring j is number j * 25 + i.
    const int32_t rows = 2 * (kCap + 1), row = kSegments + 1;
    for (int32_t j = 0; j + 1 < rows; ++j) {
        for (int32_t i = 0; i < kSegments; ++i) {
            const auto a = static_cast<uint16_t>(j * row + i), b = static_cast<uint16_t>(a + 1);
            const auto c = static_cast<uint16_t>(a + row), d = static_cast<uint16_t>(b + row);
            // Two triangles per quad, sharing the edge b-c. At phi 0 on the side, a to b points to
            // +y and a to c to +z, so the face looks to +x, outwards. At the poles one triangle of
            // each quad shrinks to nothing, which does no harm.
            for (uint16_t v : {a, b, c, b, d, c}) sub.indices.push_back(v);
        }
    }
    sub.vertices.resize(vertices.size() * sizeof(vertices[0]));
    std::memcpy(sub.vertices.data(), vertices.data(), sub.vertices.size());
    return mesh;
}

// One node at the origin, one material and one mesh, so a dome is placed by its centre.
std::vector<uint8_t> DomeModel(float radius, float halfLength, const std::array<float, 4>& colour) {
    datakit::MdbSpec spec;
    const InsectNodeSpec node[1] = {{u"dome", -1, {0.0f, 0.0f, 0.0f}}};
    // Only z grows by the half length, as the capsule lies along z.
    const float bounds[3] = {radius, radius, radius + halfLength};
    const float centre[3] = {0.0f, 0.0f, 0.0f};
    InsectModelNodes(spec, node, 0, bounds, centre);
    spec.names.push_back(u"Shell");
    const float c[4] = {colour[0], colour[1], colour[2], colour[3]};
    // The material refers to its name by index, so "Shell" has to be pushed just before. The
    // dome's colour tracks find the material by that same name.
    spec.materials.push_back(datakit::LitMaterialSpec(static_cast<int32_t>(spec.names.size() - 1), c));
    // Drawn see-through over the opaque scene.
    spec.materials.back().blendMode = 2;
    spec.meshes.push_back(DomeMesh(radius, halfLength));
    return datakit::WriteMdb(spec);
}

// The same capsule as the drawn dome: its axis along z, centred on the node. Pass the same radius
// and half length as for the model, or shots will meet a different surface from the one seen.
std::vector<uint8_t> DomeCollision(float radius, float halfLength) {
    datakit::RagdollSpec spec;
    datakit::RagdollBoneSpec bone;
    bone.name = "dome";
    // A capsule needs a length: a sphere is one of a hundredth of a unit.
    const float h = std::max(halfLength, 0.005f);
    bone.from[0] = bone.from[1] = bone.to[0] = bone.to[1] = 0.0f;
    bone.from[2] = -h;
    bone.to[2] = h;
    bone.radius = radius;
    bone.mass = 10.0f;
    spec.bones.push_back(bone);
    return datakit::WriteRagdollCollisionFile(spec);
}

// The file names here are the ones the parameter file asks for, and the dome colours are repeated
// there for the idle tracks, so change both together.
std::vector<uint8_t> ModelArchive() {
    return datakit::WriteModelArchive(
        {{u"AlienTrailer.mdb", u"Model", BodyModel()},
         {u"AlienTrailer_Unit.mdb", u"Model", UnitModel()},
         {u"AlienTrailer_BarrierS.mdb", u"Model", DomeModel(kTrailerSmallDome, 0.0f, {0.45f, 0.65f, 1.0f, 0.35f})},
         {u"AlienTrailer_BarrierL.mdb", u"Model",
          DomeModel(kTrailerLargeDome, kTrailerLargeHalfLength, {0.65f, 0.45f, 1.0f, 0.3f})}});
}

// ---- Material tracks ----

// A colour track of one material: keys {frame, r, g, b, a}.
std::vector<uint8_t> ColourTrack(const char16_t* material, bool loop, float length,
                                 const std::vector<std::array<float, 5>>& keys) {
    datakit::MtabChannelSpec colour{"color", {}};
    // One key list per colour component. A key holds the frame first, so component c sits at c +
    // 1: the alpha list takes values 0 and 4 of each key.
    for (int32_t c = 0; c < 4; ++c) {
        datakit::MtabKeyListSpec list{1, c, {}};
        for (const auto& key : keys) list.keys.push_back({key[0], key[static_cast<size_t>(c + 1)]});
        colour.lists.push_back(list);
    }
    datakit::MtabSpec spec;
    spec.loop = loop;
    spec.length = length;
    spec.tracks.push_back({material, {colour}});
    return datakit::WriteMtab(spec);
}

// Wraps each block with a 0 and keeps the order. The tracks have no names in the file, so their
// position is all that tells them apart.
TpoNode Tracks(const std::vector<std::vector<uint8_t>>& blocks) {
    std::vector<TpoNode> list;
    for (const std::vector<uint8_t>& block : blocks) list.push_back(TpoNode::Array({TpoNode::Data(block), TpoNode::Int(0)}));
    return TpoNode::Array(list);
}

// Idle (the shell's own colour, pulsing), open and close (alpha multiplied
// up from and down to nothing), hit (a white flash added), break (a red
// flash multiplied while it fades out).
TpoNode DomeTracks(const std::array<float, 4>& c) {
    const float a = c[3];
    // The small dome's idle track goes from alpha 0.35 up to 0.35 * 1.3 = 0.455 at frame 45 and
    // back. Its last key repeats the first, so the loop closes smoothly; the other four play once.
    return Tracks({ColourTrack(u"Shell", true, 90.0f,
                               {{0.0f, c[0], c[1], c[2], a}, {45.0f, c[0] * 1.2f, c[1] * 1.2f, c[2], a * 1.3f},
                                {90.0f, c[0], c[1], c[2], a}}),
                   ColourTrack(u"Shell", false, 30.0f, {{0.0f, 1.0f, 1.0f, 1.0f, 0.0f}, {30.0f, 1.0f, 1.0f, 1.0f, 1.0f}}),
                   ColourTrack(u"Shell", false, 30.0f, {{0.0f, 1.0f, 1.0f, 1.0f, 1.0f}, {30.0f, 1.0f, 1.0f, 1.0f, 0.0f}}),
                   ColourTrack(u"Shell", false, 12.0f, {{0.0f, 0.6f, 0.5f, 0.6f, 0.35f}, {12.0f, 0.0f, 0.0f, 0.0f, 0.0f}}),
                   ColourTrack(u"Shell", false, 40.0f, {{0.0f, 2.0f, 0.4f, 0.4f, 1.5f}, {40.0f, 1.0f, 0.2f, 0.2f, 0.0f}})});
}

// Gives {{archive, model}, controller, bundle}, with the integer 0 in place of a controller when
// cas is null, as for the domes. The function hides the enum of the same name, so from here on
// that type has to be written "enum Node".
TpoNode Node(const char16_t* rab, const char16_t* mdb, const char16_t* cas, std::vector<uint8_t> bundle) {
    return TpoNode::Array({TpoNode::Array({TpoNode::String(rab), TpoNode::String(mdb)}),
                           cas ? TpoNode::String(cas) : TpoNode::Int(0), TpoNode::Data(std::move(bundle))});
}

std::vector<uint8_t> EmptyBundle() { return datakit::WriteAnimationEventBundle({}, datakit::Endian::Little, {}, {}); }

}  // namespace trailer_data

// Writes the default parameters, with the caller's pairs taking the place of defaults of the same
// key. A pair whose key has no default is added as well.
std::vector<uint8_t> AlienTrailerParameters(const std::vector<std::pair<std::u16string, datakit::TpoNode>>& replace) {
    using namespace trailer_data;
    const auto nodes = Nodes();
    const auto bones = Bones();
    const char16_t* rab = u"app:/object/AlienTrailer.rab";
    struct Writer {
        datakit::TpoWriter tpo;
        const std::vector<std::pair<std::u16string, datakit::TpoNode>>& replace;
        void Add(const std::u16string& key, const TpoNode& value) {
            // Skips a default that the caller replaces, so the key is not written twice.
            for (const auto& [k, v] : replace)
                if (k == key) return;
            tpo.Add(key, value);
        }
        std::vector<uint8_t> Write() {
            // The replacements come last, in the caller's order. They bypass Add, which would skip
            // them all.
            for (const auto& [k, v] : replace) tpo.Add(k, v);
            return tpo.Write(datakit::Endian::Little);
        }
    } writer{{}, replace};
    writer.Add(u"xgs_scene_object_class", TpoNode::String(u"AlienTrailer"));
    writer.Add(u"game_object_durability", TpoNode::Float(kTrailerDurability));
    writer.Add(u"game_object_level_adjust", TpoNode::Float(10.0f));
    writer.Add(u"game_object_encount", InsectFloats({200.0f, 200.0f}));
    writer.Add(u"animation_model", Node(rab, u"AlienTrailer.mdb", u"app:/object/AlienTrailer.cas", BodyBundle()));
    // The binding and the .hkt file must come from the same nodes and bones; both are made from
    // Nodes() and Bones().
    writer.Add(u"ragdoll", TpoNode::Array({TpoNode::String(u"app:/object/AlienTrailer.hkt"),
                                           TpoNode::Data(InsectRagdollBinding(nodes, bones))}));
    writer.Add(u"ragdoll_contact", TpoNode::Array({TpoNode::String(u"vehicle_hit_heavy"), TpoNode::Float(1.0f),
                                                   TpoNode::Float(0.0f), TpoNode::Float(0.0f), TpoNode::Int(10)}));
    writer.Add(u"barrier_node", TpoNode::String(u"barrier"));
    std::vector<TpoNode> feet;
    // Pairs each foot node with the matrix variable that the controller's leg command reads. Both
    // sides take the names from kLegs, so they cannot drift apart.
    for (const Leg& leg : kLegs) feet.push_back(TpoNode::Array({TpoNode::String(leg.foot), TpoNode::String(leg.entry)}));
    writer.Add(u"ik_control_info", TpoNode::Array(feet));
    // The eyes' glow, and the hull darkening step by step as it burns.
    writer.Add(u"material_animation",
               Tracks({ColourTrack(u"PaintD", true, 60.0f,
                                   {{0.0f, kGlowColour[0], kGlowColour[1], kGlowColour[2], 1.0f},
                                    {30.0f, 0.7f, 1.0f, 0.9f, 1.0f},
                                    {60.0f, kGlowColour[0], kGlowColour[1], kGlowColour[2], 1.0f}}),
                       ColourTrack(u"PaintA", false, 60.0f, {{0.0f, 1.0f, 1.0f, 1.0f, 1.0f}, {60.0f, 0.985f, 0.98f, 0.98f, 1.0f}})}));
    writer.Add(u"ai_type", TpoNode::Int(0));
    writer.Add(u"ai_barrier_range", TpoNode::Float(kTrailerBarrierRange));
    writer.Add(u"ai_approach_distance", InsectFloats({kTrailerApproachMin, kTrailerApproachMax}));
    writer.Add(u"unit_model", Node(rab, u"AlienTrailer_Unit.mdb", u"app:/object/AlienTrailer_Unit.cas", EmptyBundle()));
    writer.Add(u"barrier_collision", TpoNode::Array({TpoNode::String(u"app:/object/AlienTrailer_Unit.hkt"),
                                                     TpoNode::Data(InsectRagdollBinding(kUnitNodes, kUnitBones))}));
    // "PaintB" is the emitter core, the unit's second paint. The first track pulses from its own
    // colour and back in a loop; the second darkens it once.
    writer.Add(u"unit_material_animation",
               Tracks({ColourTrack(u"PaintB", true, 40.0f,
                                   {{0.0f, kEmitterColour[0], kEmitterColour[1], kEmitterColour[2], 1.0f},
                                    {20.0f, 0.8f, 0.9f, 1.0f, 1.0f},
                                    {40.0f, kEmitterColour[0], kEmitterColour[1], kEmitterColour[2], 1.0f}}),
                       ColourTrack(u"PaintB", false, 30.0f, {{0.0f, 1.0f, 1.0f, 1.0f, 1.0f}, {30.0f, 0.2f, 0.1f, 0.1f, 1.0f}})}));
    // A null controller, as a dome has a single node and no clips; its changes come from the
    // material tracks below.
    writer.Add(u"small_barrier_model", Node(rab, u"AlienTrailer_BarrierS.mdb", nullptr, EmptyBundle()));
    writer.Add(u"small_barrier_collision", TpoNode::String(u"app:/object/AlienTrailer_BarrierS.hkt"));
    // The same colour as the small dome's model in the archive, so that the idle track begins at
    // the shell's own look.
    writer.Add(u"small_barrier_material_animation", DomeTracks({0.45f, 0.65f, 1.0f, 0.35f}));
    writer.Add(u"large_barrier_model", Node(rab, u"AlienTrailer_BarrierL.mdb", nullptr, EmptyBundle()));
    writer.Add(u"large_barrier_collision", TpoNode::String(u"app:/object/AlienTrailer_BarrierL.hkt"));
    writer.Add(u"large_barrier_material_animation", DomeTracks({0.65f, 0.45f, 1.0f, 0.3f}));
    return writer.Write();
}

// The walkers stand at z 70 and the trailer at z 130, its x of 75 midway between their 55 and 95.
// The heading of pi turns it from +z to -z, so they are ahead of it.
std::string AlienTrailerBatch() {
    return "REM The alien trailer under its AI on the sample map, escorting two Rarari that\r\n"
           "REM walk 60 units ahead of it, the Vuduvi some way off. Its small dome is up over\r\n"
           "REM its barrier unit. Walk towards them: once the walkers meet the Vuduvi the\r\n"
           "REM trailer raises its large dome with a hum and strides behind its Rarari on\r\n"
           "REM planted feet; shots splash violet sparks on a dome and only the hull, bare\r\n"
           "REM under the small dome, throws sparks. Destroyed, it collapses, burns with\r\n"
           "REM small blasts and blows apart.\r\n"
           "map_hup\r\n"
           "map Sample clear\r\n"
           "player -100 1 -130 0\r\n"
           "enemy Rarari.tpo 55 0 70 3.1415927\r\n"
           "enemy Rarari.tpo 95 0 70 3.1415927\r\n"
           "enemy AlienTrailer.tpo 75 0 130 3.1415927\r\n";
}

// Collects all the files under the paths that the parameters and the batch name; renaming one here
// means renaming it there.
std::vector<datakit::CpkFileSpec> AlienTrailerEntries() {
    using namespace trailer_data;
    const auto nodes = Nodes();
    const auto bones = Bones();
    // Kept in a variable because begin and end below must come from the same string; two calls
    // would give iterators into two different ones.
    const std::string batch = AlienTrailerBatch();
    return {ArchiveEntry("bat", "trailer.bat", std::vector<uint8_t>(batch.begin(), batch.end())),
            ArchiveEntry("object", "AlienTrailer.tpo", AlienTrailerParameters()),
            ArchiveEntry("object", "AlienTrailer.rab", ModelArchive()),
            ArchiveEntry("object", "AlienTrailer.cas", Controller()),
            ArchiveEntry("object", "AlienTrailer_Unit.cas", UnitController()),
            ArchiveEntry("object", "AlienTrailer.hkt", InsectRagdoll(nodes, bones, 500.0f)),
            ArchiveEntry("object", "AlienTrailer_Unit.hkt", InsectRagdoll(kUnitNodes, kUnitBones, 100.0f)),
            ArchiveEntry("object", "AlienTrailer_BarrierS.hkt", DomeCollision(kTrailerSmallDome, 0.0f)),
            ArchiveEntry("object", "AlienTrailer_BarrierL.hkt", DomeCollision(kTrailerLargeDome, kTrailerLargeHalfLength))};
}

}  // namespace sampledata
