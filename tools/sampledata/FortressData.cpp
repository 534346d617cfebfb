/*
 * Builds the sample data of a giant walking robot vehicle: a box model, an animation controller, a
 * ragdoll, a parameter file with the event bundle embedded in it, and a batch that puts the robot
 * on a map. FortressEntries calls the builders and packs their results as archive entries. One
 * node table and its enum feed model, ragdoll and binding, while the clips and locators address
 * the same nodes by name. Motions are plain functions of a clip's progress, which FoClip turns
 * into tracks for one of three layers. Node, clip, locator and file names tie the pieces together,
 * so a rename has to reach each place that spells the name.
 */
#include "tools/sampledata/FortressData.h"

#include <array>
#include <cmath>
#include <functional>

#include "tools/datakit/animation/AnimationWriter.h"
#include "tools/datakit/tpo/TpoWriter.h"
#include "tools/sampledata/ArchiveEntry.h"
#include "tools/sampledata/InsectShapes.h"

namespace sampledata {

namespace {

using datakit::TpoNode;
using FoRot = std::array<float, 3>;
using FoCurve = std::function<float(float)>;

constexpr float kFoPi = 3.1415927f;
// The key count of each clip FoClip makes; the aim clip in FortressController asks for three keys
// of its own instead.
constexpr uint32_t kFoKeys = 21;
// The hips' height over the ground; a walk step's stride.
constexpr float kFoHip = 34.0f;
// FoStep scales this by its share: a full step moves the root 12 units, a begun one 6 and an
// ending one 3.6.
constexpr float kFoStride = 12.0f;

// Keeps the order of the names, and gives an empty array for an empty list, as for an attack
// without predecessors.
TpoNode FoNames(std::initializer_list<const char16_t*> names) {
    std::vector<TpoNode> list;
    for (const char16_t* name : names) list.push_back(TpoNode::String(name));
    return TpoNode::Array(list);
}

// Runs `fill` at once on a writer of its own and returns the finished bytes, so the lambdas passed
// in may capture their caller's locals by reference.
std::vector<uint8_t> FoBlock(const std::function<void(datakit::TpoWriter&)>& fill) {
    datakit::TpoWriter writer;
    fill(writer);
    return writer.Write(datakit::Endian::Little);
}

// Eases from 0 to 1 with no slope at either end: 0.25 gives 0.156, 0.5 gives 0.5. It does not
// clamp (2 would give -4), so callers keep p within 0 to 1 themselves.
float FoSmooth(float p) { return p * p * (3.0f - 2.0f * p); }

// It faces +z, its left on +x. The root "globalSRT" carries the walk's
// motion; the hips ("koshi") carry the hull ("body") and the legs; the hull
// the arms and the gun mount ("guns").
enum FortressNode : int32_t {
    // The values index kFortressNodes, so both must keep one order. The model also counts on
    // neighbours: an arm's hand is arm + 1, a leg's knee leg + 1 and its foot leg + 2.
    kFRoot, kFHips, kFBody, kFGuns, kFCannon, kFGun, kFArmL, kFHandL, kFArmR, kFHandR, kFLegL, kFKneeL, kFFootL,
    kFLegR, kFKneeR, kFFootR, kFNodeCount
};
// Offsets are from the parent, and parents stand before their children. The legs' offsets add up
// to the hips' height: 34 - 2 - 16 - 16 = 0, so the foot nodes rest on the ground. Change kFoHip
// or a leg offset and the other must follow, or the robot sinks or floats.
constexpr InsectNodeSpec kFortressNodes[kFNodeCount] = {
    {u"globalSRT", -1, {0.0f, 0.0f, 0.0f}},
    {u"koshi", kFRoot, {0.0f, kFoHip, 0.0f}},
    {u"body", kFHips, {0.0f, 6.0f, 0.0f}},
    {u"guns", kFBody, {0.0f, 24.0f, 2.0f}},
    {u"cannon", kFGuns, {6.0f, 2.0f, 8.0f}},
    {u"mg", kFGuns, {-7.0f, 1.5f, 8.0f}},
    {u"arm_l", kFBody, {22.0f, 14.0f, 0.0f}},
    {u"hand_l", kFArmL, {2.0f, -16.0f, 4.0f}},
    {u"arm_r", kFBody, {-22.0f, 14.0f, 0.0f}},
    {u"hand_r", kFArmR, {-2.0f, -16.0f, 4.0f}},
    {u"leg_l", kFHips, {10.0f, -2.0f, 0.0f}},
    {u"knee_l", kFLegL, {0.0f, -16.0f, 2.0f}},
    {u"foot_l", kFKneeL, {0.0f, -16.0f, -2.0f}},
    {u"leg_r", kFHips, {-10.0f, -2.0f, 0.0f}},
    {u"knee_r", kFLegR, {0.0f, -16.0f, 2.0f}},
    {u"foot_r", kFKneeR, {0.0f, -16.0f, -2.0f}},
};

// Paints: armour, joints, the cockpit's window, guns, boosters' mouths.
enum FortressPaint : int32_t { kPaArmour, kPaJoint, kPaGlass, kPaGun, kPaNozzle };

// The boxes are given as node, half size, centre from that node, and paint. Each hangs on a single
// node and so moves rigidly with it.
std::vector<uint8_t> FortressModelArchive() {
    std::vector<NodeBox> boxes = {
        {kFHips, {12.0f, 4.0f, 9.0f}, {0.0f, 0.0f, 0.0f}, kPaJoint},
        {kFBody, {19.0f, 12.0f, 15.0f}, {0.0f, 10.0f, 0.0f}, kPaArmour},   // the hull
        {kFBody, {10.0f, 3.0f, 0.5f}, {0.0f, 15.0f, 15.2f}, kPaGlass},     // its window
        {kFBody, {6.0f, 7.0f, 4.0f}, {8.0f, 12.0f, -17.0f}, kPaJoint},     // the boosters' housings
        {kFBody, {6.0f, 7.0f, 4.0f}, {-8.0f, 12.0f, -17.0f}, kPaJoint},
        {kFBody, {4.0f, 4.0f, 0.5f}, {8.0f, 8.0f, -21.2f}, kPaNozzle},
        {kFBody, {4.0f, 4.0f, 0.5f}, {-8.0f, 8.0f, -21.2f}, kPaNozzle},
        {kFGuns, {10.0f, 2.0f, 8.0f}, {0.0f, 0.0f, 0.0f}, kPaJoint},        // the gun mount
        {kFCannon, {2.5f, 2.5f, 9.0f}, {0.0f, 0.0f, 6.0f}, kPaGun},         // the cannon's barrel
        {kFGun, {1.2f, 1.2f, 6.0f}, {0.0f, 0.0f, 4.0f}, kPaGun},            // the machine gun
    };
    // Both sides share these boxes; `out` mirrors the sideways offsets of the shoulder and arm,
    // the others being centred on their nodes. The sole comes out at height 0, since the foot's
    // box has half height 2 and its centre 2 above a node at ground level.
    for (int32_t side = 0; side < 2; ++side) {
        const int32_t arm = side == 0 ? kFArmL : kFArmR;
        const float out = side == 0 ? 1.0f : -1.0f;
        boxes.push_back({arm, {4.0f, 5.0f, 5.0f}, {out * 1.0f, 0.0f, 0.0f}, kPaJoint});      // shoulder
        boxes.push_back({arm, {3.0f, 8.0f, 3.0f}, {out * 1.0f, -8.0f, 2.0f}, kPaArmour});    // arm
        boxes.push_back({arm + 1, {4.5f, 4.5f, 4.5f}, {0.0f, -2.0f, 0.0f}, kPaGun});         // fist
        const int32_t leg = side == 0 ? kFLegL : kFLegR;
        boxes.push_back({leg, {5.0f, 8.0f, 5.0f}, {0.0f, -8.0f, 1.0f}, kPaArmour});          // thigh
        boxes.push_back({leg + 1, {4.0f, 4.0f, 4.0f}, {0.0f, 0.0f, 0.0f}, kPaJoint});        // knee
        boxes.push_back({leg + 1, {4.0f, 8.0f, 4.5f}, {0.0f, -8.0f, -1.0f}, kPaArmour});     // shin
        boxes.push_back({leg + 2, {6.0f, 2.0f, 9.0f}, {0.0f, 2.0f, 3.0f}, kPaJoint});        // foot
    }
    const float bounds[3] = {24.0f, 34.0f, 22.0f};
    const float centre[3] = {0.0f, 34.0f, 0.0f};
    // The colours stand in the order of FortressPaint, whose values the boxes use to pick them; a
    // new paint needs its colour at the same place.
    const std::vector<uint8_t> mdb = NodeBoxModel(
        kFortressNodes, bounds, centre,
        {{0.48f, 0.5f, 0.46f, 1.0f}, {0.2f, 0.21f, 0.22f, 1.0f}, {0.95f, 0.75f, 0.2f, 1.0f},
         {0.12f, 0.12f, 0.13f, 1.0f}, {1.0f, 0.5f, 0.1f, 1.0f}},
        boxes);
    // The parameter file's "animation_model" asks for the model by this name, so both must change
    // together.
    return datakit::WriteModelArchive({{u"Fortress.mdb", u"Model", mdb}});
}

// Only the hull and the hips have an entry; arms and legs have none of their own. The ragdoll file
// and the binding in the parameters are both made from this table, which keeps them in agreement.
constexpr InsectBoneSpec kFortressBones[] = {{"body", kFBody, -4.0f, 22.0f, 15.0f, -1},
                                             {"hips", kFHips, -4.0f, 4.0f, 10.0f, 0}};

// A clip's motion, each part a function of its progress p (null: still).
struct FoMotion {
    // Read for the main layer only, as are the hips, legs and knees below.
    FoCurve rootX, rootZ;           // the root's travel (the walk's motion)
    // Positive values lower the hips: a drop of 14 puts them at 34 - 14 = 20.
    FoCurve hipDrop;                // the hips down from their standing height
    FoCurve swingL, swingR;         // the legs forward (a turn about -x)
    FoCurve bend;                   // both knees
    // The main layer turns the hips with these, the reaction layer the hull alone. The upper layer
    // ignores them.
    FoCurve lean, roll, twist;      // the hull on the hips: forward, sideways, about the vertical
    FoCurve armL, armR;             // the arms forward (upper layer)
    FoCurve spreadL, spreadR;       // the arms out to their sides
};

// The values index the layer array in FortressController, so they must follow its order: main,
// upper, reaction.
enum FoLayer : int32_t { kLaMain, kLaUpper, kLaReaction };

// Turns a motion into a clip holding just the nodes of its layer, which keeps the layers off each
// other's nodes: main has the root, hips, legs and knees, upper the two arms, reaction the hull.
// Curves the layer does not read are dropped silently. The tracks go into `image`, so the clip
// belongs in that same image.
datakit::CanmClipSpec FoClip(const std::u16string& name, float length, int32_t layer, const FoMotion& m,
                             datakit::CanmSpec& image) {
    datakit::CanmClipSpec clip = InsectClip(name.c_str(), length, false, kFoKeys);
    auto track = [&](const std::function<FoRot(float)>& value) { return InsectTrack(image, clip, value); };
    // A missing curve counts as 0, and its node still gets a track. A clip thus sets each node of
    // its layer, if only to rest.
    auto at = [](const FoCurve& f, float p) { return f ? f(p) : 0.0f; };
    if (layer == kLaMain) {
        const uint16_t root = track([m, at](float p) { return FoRot{at(m.rootX, p), 0.0f, at(m.rootZ, p)}; });
        clip.nodes.push_back(datakit::CanmNode(u"globalSRT", root, datakit::kCanmNoTrack));
        // The track holds the hips' whole height and not an offset from the node table, hence the
        // kFoHip in it.
        const uint16_t hips = track([m, at](float p) { return FoRot{0.0f, kFoHip - at(m.hipDrop, p), 0.0f}; });
        const uint16_t tilt = track([m, at](float p) { return FoRot{at(m.lean, p), at(m.twist, p), at(m.roll, p)}; });
        clip.nodes.push_back(datakit::CanmNode(u"koshi", hips, tilt));
        for (int32_t side = 0; side < 2; ++side) {
            const FoCurve swing = side == 0 ? m.swingL : m.swingR;
            const uint16_t hip = track([swing, m, at](float p) {
                // The legs hang from the hips, so the hips' lean is taken off again to keep them
                // upright. Half the bend turns the thigh forward while the knee turns the shin
                // back by all of it. With lean 0.5 and bend 1.35 the hip turns -1.175: the thigh
                // stands at -0.675 and the shin at +0.675 from the vertical, and as both are 16
                // long the foot stays about under the hip. Twist and roll are not taken off.
                return FoRot{-at(swing, p) - 0.5f * at(m.bend, p) - at(m.lean, p), 0.0f, 0.0f};
            });
            const uint16_t knee = track([m, at](float p) { return FoRot{at(m.bend, p), 0.0f, 0.0f}; });
            clip.nodes.push_back(datakit::CanmNode(side == 0 ? u"leg_l" : u"leg_r", datakit::kCanmNoTrack, hip));
            clip.nodes.push_back(datakit::CanmNode(side == 0 ? u"knee_l" : u"knee_r", datakit::kCanmNoTrack, knee));
        }
    } else if (layer == kLaUpper) {
        for (int32_t side = 0; side < 2; ++side) {
            const FoCurve forward = side == 0 ? m.armL : m.armR;
            const FoCurve spread = side == 0 ? m.spreadL : m.spreadR;
            // A turn about z that moves the left arm outward moves the right one inward, so the
            // right side takes the opposite sign.
            const float sign = side == 0 ? 1.0f : -1.0f;
            const uint16_t arm = track([forward, spread, sign, at](float p) {
                return FoRot{-at(forward, p), 0.0f, sign * at(spread, p)};
            });
            clip.nodes.push_back(datakit::CanmNode(side == 0 ? u"arm_l" : u"arm_r", datakit::kCanmNoTrack, arm));
        }
    } else {
        // The reaction turns "body", not "koshi", so a flinch shakes the hull while the legs keep
        // the main layer's pose.
        const uint16_t hull = track([m, at](float p) { return FoRot{at(m.lean, p), at(m.twist, p), at(m.roll, p)}; });
        clip.nodes.push_back(datakit::CanmNode(u"body", datakit::kCanmNoTrack, hull));
    }
    return clip;
}

struct FoClipSpec {
    std::u16string name;
    float length;
    int32_t layer;
    FoMotion motion;
};

// FoStep's d and f index these two, so their order fixes which way "_l" or "_b" travels. The falls
// and flinches below use an order of their own.
const char16_t* const kFoDirections[4] = {u"_f", u"_l", u"_b", u"_r"};
const char16_t* const kFoFeet[2] = {u"l", u"r"};

// A step in direction d (0 ahead, 1 left, 2 back, 3 right) led by foot f
// (0 left, 1 right); a begun step travels half as far.
FoMotion FoStep(int32_t d, int32_t f, float share) {
    const float dx = d == 1 ? 1.0f : (d == 3 ? -1.0f : 0.0f);
    const float dz = d == 0 ? 1.0f : (d == 2 ? -1.0f : 0.0f);
    const float stride = kFoStride * share;
    // The leading leg swings the way of travel and the other against it. The sign flips for a step
    // back, where the leading leg must reach behind: back with the left foot gives -0.45. Sideways
    // steps swing only 0.2.
    const float lead = (f == 0 ? 1.0f : -1.0f) * (d == 2 ? -1.0f : 1.0f) * (dz != 0.0f ? 0.45f : 0.2f);
    FoMotion m;
    // The root alone carries the travel, eased at both ends: half way through a full step ahead it
    // has gone 6 of the 12 units.
    m.rootX = [stride, dx](float p) { return dx * stride * FoSmooth(p); };
    m.rootZ = [stride, dz](float p) { return dz * stride * FoSmooth(p); };
    m.hipDrop = [](float p) { return 1.5f * std::sin(kFoPi * p); };
    m.swingL = [lead](float p) { return lead * std::sin(kFoPi * p); };
    m.swingR = [lead](float p) { return -lead * std::sin(kFoPi * p); };
    // The bend starts and ends at 0.15, the value "stand" holds, while the swings, drop and roll
    // return to 0. A step thus joins the stand and the next step without a jump.
    m.bend = [](float p) { return 0.15f + 0.3f * std::sin(kFoPi * p); };
    m.roll = [dx](float p) { return -0.05f * dx * std::sin(kFoPi * p); };
    return m;
}

// The order here sets the clip and sequence indices in FortressController. The names are used by
// the event lists and the attack list too.
std::vector<FoClipSpec> FortressClips() {
    std::vector<FoClipSpec> clips;
    FoMotion stand;
    // A slow sink of 0.8 at mid-clip that is back at 0 at the end, so the clip can repeat without
    // a jump.
    stand.hipDrop = [](float p) { return 0.4f * (1.0f - std::cos(2.0f * kFoPi * p)); };
    stand.bend = [](float) { return 0.15f; };
    clips.push_back({u"stand", 120.0f, kLaMain, stand});
    for (int32_t side = 0; side < 2; ++side) {
        // Starts from the stand's curves, so the legs keep its bend and the hips its sink; only
        // the twist and one leg's swing are added.
        FoMotion turn = stand;
        const float s = side == 0 ? 1.0f : -1.0f;
        turn.twist = [s](float p) { return 0.15f * s * std::sin(kFoPi * p); };
        turn.swingL = [](float p) { return 0.2f * std::sin(kFoPi * p); };
        clips.push_back({side == 0 ? u"turn_l" : u"turn_r", 40.0f, kLaMain, turn});
    }
    for (int32_t d = 0; d < 4; ++d)
        for (int32_t f = 0; f < 2; ++f) {
            const std::u16string tail = std::u16string(kFoDirections[d]) + kFoFeet[f];
            clips.push_back({u"walk_begin" + tail, 30.0f, kLaMain, FoStep(d, f, 0.5f)});
            clips.push_back({u"walk" + tail, 40.0f, kLaMain, FoStep(d, f, 1.0f)});
            clips.push_back({u"walk_end" + tail, 30.0f, kLaMain, FoStep(d, f, 0.3f)});
        }
    // Knocked down: the hull falls the hit's way, the knees give.
    const char16_t* downs[4] = {u"down_f", u"down_b", u"down_l", u"down_r"};
    // Index by index with `downs`: front, back, left, right. A hit from the front tips the hull
    // back, hence the negative lean.
    const float leanOf[4] = {-0.5f, 0.5f, 0.0f, 0.0f};
    const float rollOf[4] = {0.0f, 0.0f, -0.4f, 0.4f};
    for (int32_t d = 0; d < 4; ++d) {
        FoMotion down;
        const float lean = leanOf[d], roll = rollOf[d];
        // The fall takes the first half of the clip, 45 of its 90 frames. The clamp then holds the
        // lowest pose to the end; without it FoSmooth would run past 1 and lift the hips again.
        down.hipDrop = [](float p) { return 14.0f * FoSmooth(std::min(p * 2.0f, 1.0f)); };
        down.bend = [](float p) { return 0.15f + 1.2f * FoSmooth(std::min(p * 2.0f, 1.0f)); };
        down.lean = [lean](float p) { return lean * FoSmooth(std::min(p * 2.0f, 1.0f)); };
        down.roll = [roll](float p) { return roll * FoSmooth(std::min(p * 2.0f, 1.0f)); };
        clips.push_back({downs[d], 90.0f, kLaMain, down});
    }
    FoMotion up;
    // Begins at the drop of 14 and the bend of 1.35 in which the falls end, and finishes at the
    // stand's 0 and 0.15. Change the numbers in both places.
    up.hipDrop = [](float p) { return 14.0f * (1.0f - FoSmooth(p)); };
    up.bend = [](float p) { return 0.15f + 1.2f * (1.0f - FoSmooth(p)); };
    clips.push_back({u"up", 60.0f, kLaMain, up});
    FoMotion hung;
    // A whole sine, so the hanging legs sway both ways, opposite to each other, and meet their
    // starting pose again at the end.
    hung.swingL = [](float p) { return 0.1f * std::sin(2.0f * kFoPi * p); };
    hung.swingR = [](float p) { return -0.1f * std::sin(2.0f * kFoPi * p); };
    clips.push_back({u"transport", 120.0f, kLaMain, hung});
    FoMotion fall;
    fall.bend = [](float) { return 0.5f; };
    clips.push_back({u"transport_fall", 60.0f, kLaMain, fall});
    FoMotion land;
    land.hipDrop = [](float p) { return 10.0f * std::sin(kFoPi * p); };
    // Begins at the bend of 0.5 that "transport_fall" holds, and is deepest half way at 1.2, when
    // the hips are 10 down.
    land.bend = [](float p) { return 0.5f + 0.7f * std::sin(kFoPi * p); };
    clips.push_back({u"transport_end", 40.0f, kLaMain, land});
    // The stomp: the whole body rises on the left leg and drives the
    // right foot down.
    FoMotion stomp;
    // Two eased halves that meet at 0.6 in mid-clip; both need their own p rescaled to 0 to 1 for
    // FoSmooth.
    stomp.swingR = [](float p) { return p < 0.5f ? 0.6f * FoSmooth(p * 2.0f) : 0.6f * (1.0f - FoSmooth((p - 0.5f) * 2.0f)); };
    stomp.bend = [](float p) { return 0.2f + 0.4f * std::sin(kFoPi * p); };
    stomp.lean = [](float p) { return -0.15f * std::sin(kFoPi * p); };
    clips.push_back({u"stomp", 60.0f, kLaMain, stomp});

    // The arms: the punch drives the right fist ahead, the sweep swings the
    // left arm across; "neutral" brings them back.
    FoMotion punch;
    // The arm is furthest forward at 0.4 of the clip, frame 14.4 of 36. The bundle's "damage" at
    // frame 8 and "damage_reset" at 18 lie round that peak, so they must move with it or with the
    // length.
    punch.armR = [](float p) { return p < 0.4f ? 1.5f * FoSmooth(p / 0.4f) : 1.5f * (1.0f - FoSmooth((p - 0.4f) / 0.6f)); };
    clips.push_back({u"punch", 36.0f, kLaUpper, punch});
    FoMotion sweep;
    sweep.armL = [](float p) { return 1.2f * std::sin(kFoPi * p); };
    // The second term draws the arm in as the sweep goes on: the spread is about 0.5 at a quarter
    // of the clip but 0.21 at three quarters, which carries the fist across instead of out and
    // back on one path.
    sweep.spreadL = [](float p) { return 0.8f * std::sin(kFoPi * p) - 0.6f * FoSmooth(p) * std::sin(kFoPi * p); };
    clips.push_back({u"sweep", 44.0f, kLaUpper, sweep});
    // An empty motion still gives both arms a track of zeros, and that is what brings them down.
    clips.push_back({u"neutral", 20.0f, kLaUpper, FoMotion{}});
    // The hull's flinches: from the front (top), behind, left and right.
    const char16_t* flinches[4] = {u"damage_body_t", u"damage_body_b", u"damage_body_l", u"damage_body_r"};
    const float flinchLean[4] = {-0.15f, 0.15f, 0.0f, 0.0f};
    const float flinchRoll[4] = {0.0f, 0.0f, -0.12f, 0.12f};
    for (int32_t d = 0; d < 4; ++d) {
        FoMotion flinch;
        const float lean = flinchLean[d], roll = flinchRoll[d];
        flinch.lean = [lean](float p) { return lean * std::sin(kFoPi * p); };
        flinch.roll = [roll](float p) { return roll * std::sin(kFoPi * p); };
        clips.push_back({flinches[d], 24.0f, kLaReaction, flinch});
    }
    return clips;
}

// The controller's variables, in file order.
enum FoVariable : uint32_t { kFoTurnSpeed, kFoStandTurn, kFoResetL, kFoResetR, kFoAimAngle };

datakit::CasCommandSpec FoCommand(uint32_t op, datakit::CasOperand a0, datakit::CasOperand a1,
                                  datakit::CasOperand a2 = {}) {
    datakit::CasCommandSpec c;
    c.op = op;
    c.a[0] = a0;
    c.a[1] = a1;
    c.a[2] = a2;
    return c;
}

// Gives each clip a sequence of the same index and an animation in its layer, then adds the aim
// clip, the commands and the variables. The aim clip has a sequence but no animation, since only
// the commands sample it.
std::vector<uint8_t> FortressController() {
    datakit::CasSpec spec;
    datakit::CasLayerSpec layers[3] = {{u"main", {}}, {u"upper", {}}, {u"reaction", {}}};
    uint32_t index = 0;
    for (const FoClipSpec& c : FortressClips()) {
        spec.clips.clips.push_back(FoClip(c.name, c.length, c.layer, c.motion, spec.clips));
        spec.sequences.push_back({c.name, {index}});
        layers[c.layer].animations.push_back(InsectSequence(c.name, index));
        ++index;
    }
    // The gun mount's tilt: from half a radian down (aim angle 0) to half a
    // radian up (1), sampled at the aim angle over every main-layer pose.
    datakit::CanmClipSpec aim = InsectClip(u"aim", 2.0f, false, 3);
    const uint16_t tilt = InsectTrack(spec.clips, aim, [](float p) { return FoRot{0.5f - p, 0.0f, 0.0f}; });
    aim.nodes.push_back(datakit::CanmNode(u"guns", datakit::kCanmNoTrack, tilt));
    spec.clips.clips.push_back(aim);
    spec.sequences.push_back({u"aim", {index}});
    using datakit::CasPose;
    using datakit::CasVariable;
    const datakit::CasCommandSpec sampleAim =
        FoCommand(1, CasPose(-1, 0), datakit::CasInt(static_cast<int32_t>(index)), CasVariable(kFoAimAngle));
    const datakit::CasCommandSpec addAim = FoCommand(2, CasPose(-1, -1), CasPose(-1, -1), CasPose(-1, 0));
    // Standing, the hull's turn winds up against the planted legs (a turn
    // to the left counts down); past a reset value the legs step round on
    // the spot, and a stand or a turn starts unwound.
    const datakit::CasCommandSpec unwind = FoCommand(8, CasVariable(kFoStandTurn), datakit::CasFloat(0.0f));
    const datakit::CasCommandSpec windUp =
        FoCommand(10, CasVariable(kFoStandTurn), CasVariable(kFoStandTurn), CasVariable(kFoTurnSpeed));
    for (datakit::CasAnimationSpec& a : layers[kLaMain].animations) {
        // The order matters: sampleAim fills the pose that addAim then reads.
        a.update->push_back(sampleAim);
        a.update->push_back(addAim);
        // Only the stand winds up. The turns do not, as their legs are already stepping round.
        if (a.name == u"stand") a.update->push_back(windUp);
        if (a.name == u"stand" || a.name == u"turn_l" || a.name == u"turn_r")
            a.start = datakit::CasCommandList{unwind};
    }
    // The layers are copied here, so changes to their animations must be made before this line.
    spec.layers = {layers[0], layers[1], layers[2]};
    // The commands refer to variables by index, so these must be added in the order of FoVariable.
    spec.variables.push_back({u"v_turn_speed", 0, 0.0f, 0});
    spec.variables.push_back({u"v_stand_turn", 0, 0.0f, 0});
    spec.variables.push_back({u"v_stand_turn_reset_l", 0, -kFortressStandTurnReset, 0});
    spec.variables.push_back({u"v_stand_turn_reset_r", 0, kFortressStandTurnReset, 0});
    // Starts in the middle, where the aim clip's tilt is 0.5 - 0.5 = 0 and the guns are level.
    spec.variables.push_back({u"v_aim_angle", 0, 0.5f, 0});
    return datakit::WriteCas(spec);
}

// With a null `point` the block gets no "point" key at all; the walking steps use this, while the
// stomp and the landing name their locator.
datakit::AnimationEventSpec FoStepEvent(float frame, const char16_t* point) {
    return {u"step", frame, FoBlock([&](datakit::TpoWriter& w) {
                if (point) w.Add(u"point", TpoNode::String(point));
                w.Add(u"scale", TpoNode::Float(1.0f));
            })};
}

datakit::AnimationEventSpec FoNamed(const char16_t* name, float frame,
                                    std::vector<std::pair<std::u16string, TpoNode>> keys = {}) {
    return {name, frame, FoBlock([&](datakit::TpoWriter& w) {
                for (auto& [key, value] : keys) w.Add(key, value);
            })};
}

// The event lists carry the names of clips and their frames count within them, so shortening a
// clip in FortressClips can leave an event beyond its end. Clips without events, such as
// "walk_end" and the falls, have no list.
std::vector<uint8_t> FortressBundle() {
    std::vector<datakit::AnimationEventListSpec> lists;
    // Each step lands its foot at the end and may be followed by the next
    // from three quarters on.
    for (int32_t d = 0; d < 4; ++d)
        for (int32_t f = 0; f < 2; ++f) {
            const std::u16string tail = std::u16string(kFoDirections[d]) + kFoFeet[f];
            // The clip is 30 frames long, so "step_cancel" comes at 22 and the foot lands at 28;
            // the full step of 40 frames has them at 30 and 38.
            lists.push_back({u"walk_begin" + tail, {FoNamed(u"step_cancel", 22.0f), FoStepEvent(28.0f, nullptr)}});
            lists.push_back({u"walk" + tail, {FoNamed(u"step_cancel", 30.0f), FoStepEvent(38.0f, nullptr)}});
        }
    // The "group" is the name of the locator on the right fist below, and likewise for the sweep
    // and the stomp.
    lists.push_back({u"punch", {FoNamed(u"damage", 8.0f, {{u"group", TpoNode::String(u"fist_r")}}),
                                FoNamed(u"action_cancel", 16.0f), FoNamed(u"damage_reset", 18.0f)}});
    lists.push_back({u"sweep", {FoNamed(u"damage", 10.0f, {{u"group", TpoNode::String(u"fist_l")}}),
                                FoNamed(u"damage_reset", 30.0f), FoNamed(u"action_cancel", 34.0f)}});
    lists.push_back({u"stomp",
                     {FoNamed(u"se", 2.0f, {{u"name", TpoNode::String(kFortressServoSound)}}),
                      FoNamed(u"booster", 6.0f, {{u"no", TpoNode::Int(0)}, {u"time", TpoNode::Int(30)}}),
                      FoNamed(u"booster", 6.5f, {{u"no", TpoNode::Int(1)}, {u"time", TpoNode::Int(30)}}),
                      FoNamed(u"damage", 28.0f, {{u"group", TpoNode::String(u"stomp")}}), FoStepEvent(30.0f, u"step_r"),
                      FoNamed(u"damage_reset", 40.0f)}});
    lists.push_back({u"transport_end", {FoStepEvent(10.0f, u"step_l"), FoStepEvent(11.0f, u"step_r")}});
    // The servos strain while it gets up and while it stomps, until the
    // motion ends and fades them.
    lists.push_back({u"up", {FoNamed(u"se", 2.0f, {{u"name", TpoNode::String(kFortressServoSound)},
                                                   {u"channel", TpoNode::Int(0)},
                                                   {u"node", TpoNode::String(u"koshi")}})}});
    const std::vector<uint8_t> hidden = FoBlock([](datakit::TpoWriter& w) { w.Add(u"DispCharacter", TpoNode::Int(0)); });
    const std::vector<uint8_t> chase = FoBlock([](datakit::TpoWriter& w) {
        w.Add(u"Type", TpoNode::Int(1));
        w.Add(u"LookTarget", TpoNode::String(u"look_driver"));
    });
    // Offsets are from the named node. Those on "globalSRT" stay out of the hull's lean and twist,
    // so the boarding point stays at ground level and the camera does not rock with the body. The
    // boosters' locators get half a turn about x, which points them backward.
    std::vector<datakit::MabLocatorSpec> locators = {
        {u"center", u"body", 0, {0.0f, 10.0f, 0.0f, 1.0f}, {}},
        {u"enter_driver", u"globalSRT", 0, {26.0f, 0.0f, 0.0f, 1.0f}, {}},
        {u"ride_driver", u"body", 0, {0.0f, 14.0f, 8.0f, 1.0f}, {}},
        {u"camera_driver", u"globalSRT", 0, {0.0f, 85.0f, -120.0f, 1.0f}, {}},
        {u"look_driver", u"globalSRT", 0, {0.0f, 45.0f, 60.0f, 1.0f}, {}},
        {u"step_l", u"foot_l", 0, {0.0f, 0.0f, 3.0f, 1.0f}, {}},
        {u"step_r", u"foot_r", 0, {0.0f, 0.0f, 3.0f, 1.0f}, {}},
        {u"booster_l", u"body", 0, {8.0f, 8.0f, -21.5f, 1.0f}, {kFoPi, 0.0f, 0.0f}},
        {u"booster_r", u"body", 0, {-8.0f, 8.0f, -21.5f, 1.0f}, {kFoPi, 0.0f, 0.0f}},
        {u"アンカー１", u"body", 0, {16.0f, 22.0f, 12.0f, 1.0f}, {}},
        {u"アンカー２", u"body", 0, {-16.0f, 22.0f, 12.0f, 1.0f}, {}},
        {u"アンカー３", u"body", 0, {16.0f, 22.0f, -12.0f, 1.0f}, {}},
        {u"アンカー４", u"body", 0, {-16.0f, 22.0f, -12.0f, 1.0f}, {}},
        {u"aim_body", u"body", 0, {0.0f, 10.0f, 10.0f, 1.0f}, {}},
        {u"fist_r", u"hand_r", 0, {0.0f, -2.0f, 0.0f, 1.0f}, {}, 3},
        {u"fist_l", u"hand_l", 0, {0.0f, -2.0f, 0.0f, 1.0f}, {}, 3},
        {u"stomp", u"foot_r", 0, {0.0f, 1.0f, 3.0f, 1.0f}, {}, 3},
    };
    // One extra per locator, matched by position: 1 is "enter_driver", 2 "ride_driver", 3
    // "camera_driver", and 14 to 16 the two fists and the stomp. A locator inserted higher up
    // shifts these numbers, and they must be corrected by hand.
    std::vector<datakit::MabLocatorExtraSpec> extras(locators.size());
    extras[1].radius = 8.0f;
    extras[2].params = hidden;
    extras[3].params = chase;
    extras[14].radius = 9.0f;
    extras[15].radius = 9.0f;
    extras[16].radius = 14.0f;
    return datakit::WriteAnimationEventBundle(lists, datakit::Endian::Little, locators, extras);
}

// An attack: name, button masks, frame limit, predecessors, condition,
// [body selector, animation, speed], [damage, hit value, class].
TpoNode FoAttack(const char16_t* name, std::initializer_list<int32_t> masks, int32_t limit,
                 std::initializer_list<const char16_t*> after, int32_t condition, int32_t body, const char16_t* clip,
                 float damage, float value, int32_t hitClass) {
    // One entry per press, in order: {0x04, 0x08} makes a two-press input, a single mask a
    // one-press one.
    std::vector<TpoNode> steps;
    for (int32_t mask : masks) steps.push_back(TpoNode::Int(mask));
    return TpoNode::Array({TpoNode::String(name), TpoNode::Array({TpoNode::Array(steps), TpoNode::Int(limit)}),
                           FoNames(after), TpoNode::Int(condition),
                           TpoNode::Array({TpoNode::Int(body), TpoNode::String(clip), TpoNode::Float(1.0f)}),
                           TpoNode::Array({TpoNode::Float(damage), TpoNode::Float(value), TpoNode::Int(hitClass)})});
}

// The first three names are locators of FortressBundle and must match them.
TpoNode FoSeat() {
    return TpoNode::Array({TpoNode::String(u"enter_driver"), TpoNode::String(u"ride_driver"),
                           TpoNode::Array({TpoNode::String(u"camera_driver"), TpoNode::Float(0.12f), TpoNode::Float(0.2f)}),
                           TpoNode::String(u"Vehicle_Driver"), TpoNode::Int(1), TpoNode::Int(0)});
}

// The names and paths given here must match the nodes, the locators and the files that
// FortressEntries packs. The two weapons on the mount and the two weapon files in "mission_setup"
// are listed in the same order, cannon first.
std::vector<uint8_t> FortressParameters() {
    datakit::TpoWriter writer;
    writer.Add(u"xgs_scene_object_class", TpoNode::String(u"Vehicle501_FortressRobo"));
    writer.Add(u"game_object_durability", TpoNode::Float(20000.0f));
    writer.Add(u"animation_model",
               TpoNode::Array({TpoNode::Array({TpoNode::String(u"app:/object/Fortress.rab"), TpoNode::String(u"Fortress.mdb")}),
                               TpoNode::String(u"app:/object/Fortress.cas"), TpoNode::Data(FortressBundle())}));
    writer.Add(u"ragdoll", TpoNode::Array({TpoNode::String(u"app:/object/Fortress.hkt"),
                                           TpoNode::Data(InsectRagdollBinding(kFortressNodes, kFortressBones))}));
    writer.Add(u"vehicle_riding_position", TpoNode::Array({FoSeat()}));
    // The cannon and the machine gun on the mount, both the driver's.
    writer.Add(u"vehicle_weapon_setting",
               TpoNode::Array({TpoNode::Array({TpoNode::String(u"cannon"), TpoNode::Int(0)}),
                               TpoNode::Array({TpoNode::String(u"mg"), TpoNode::Int(0)})}));
    writer.Add(u"vehicle_setup", TpoNode::Array({TpoNode::Float(20000.0f), TpoNode::Float(1.0f)}));
    // The wreck's parts boom as they fall.
    writer.Add(u"ragdoll_contact", TpoNode::Array({TpoNode::String(u"vehicle_hit_heavy"), TpoNode::Float(2000.0f),
                                                   TpoNode::Float(0.5f), TpoNode::Float(1.0f), TpoNode::Int(20)}));
    // These are model nodes, while "default_step_node" and "booster_setting" below name locators
    // of the bundle.
    writer.Add(u"foot_name", FoNames({u"foot_l", u"foot_r"}));
    writer.Add(u"default_step_node", FoNames({u"step_l", u"step_r"}));
    writer.Add(u"booster_setting", FoNames({u"booster_l", u"booster_r"}));
    // A punch on the left shoulder button from a stand; after it (while it
    // plays) a sweep of the other arm on the right one, a heavy blow; and
    // the stomp: left trigger then right trigger within 30 steps.
    writer.Add(u"attack_list",
               TpoNode::Array({FoAttack(u"punch", {0x01}, 20, {}, 1, 0, u"punch", 300.0f, 1.0f, 1),
                               FoAttack(u"sweep", {0x02}, 20, {u"punch"}, 0, 0, u"sweep", 400.0f, 1.5f, 2),
                               FoAttack(u"ground_charge", {0x04, 0x08}, 30, {}, 1, 1, u"stomp", 500.0f, 2.0f, 3)}));
    // The AI's sets: the punch and the sweep after it, or the stomp.
    writer.Add(u"ai_attack_setting",
               TpoNode::Array({TpoNode::Array({TpoNode::Int(0), TpoNode::Int(0), FoNames({u"punch", u"sweep"})}),
                               TpoNode::Array({TpoNode::Int(0), TpoNode::Int(0), FoNames({u"ground_charge"})})}));
    // [0] durability and power factors; [2] the cannon and the machine gun.
    writer.Add(u"mission_setup",
               TpoNode::Array({InsectFloats({1.0f, 1.0f}), InsectFloats({0.0f}),
                               TpoNode::Array({TpoNode::Array({TpoNode::String(u"app:/object/SampleVehicleCannon.tpo")}),
                                               TpoNode::Array({TpoNode::String(u"app:/object/TankMachineGun.tpo")})})}));
    return writer.Write(datakit::Endian::Little);
}

}  // namespace

// The REM lines tell the tester which buttons give which attack, so they need changing along with
// the masks in "attack_list".
std::string FortressBatch() {
    return "REM The fortress robot on the sample map, 40 units to the Vuduvi's\r\n"
           "REM right; a second one beyond it driven by its own AI as a friend;\r\n"
           "REM giant ants far ahead. Walk up to the robot's left foot and press\r\n"
           "REM E (the pad's B) to board it. W A S D (the left stick) walk it a\r\n"
           "REM step at a time ahead, left, back and right; the mouse (the right\r\n"
           "REM stick) swings the hull; the fire button (the\r\n"
           "REM pad's A or X) fires the cannon and the machine gun. The left\r\n"
           "REM shoulder button punches from a stand, the right one follows the\r\n"
           "REM punch with a sweep; the left trigger, then the right, stomps.\r\n"
           "REM The friend walks at the ants and plays its punches and stomps.\r\n"
           "map_hup\r\n"
           "map Sample clear\r\n"
           "player -25 1 -110 0\r\n"
           "vehicle Fortress.tpo 15 0.5 -110 0\r\n"
           "friend Fortress.tpo 80 0.5 -110 0\r\n"
           "enemy_group GiantAnt.tpo 60 0 -20 3.1415927 4\r\n";
}

std::vector<datakit::CpkFileSpec> FortressEntries() {
    // Kept in a local so that begin() and end() below belong to one string; two calls of
    // FortressBatch would give iterators of two different ones.
    const std::string batch = FortressBatch();
    return {
        ArchiveEntry("object", "Fortress.tpo", FortressParameters()),
        ArchiveEntry("object", "Fortress.rab", FortressModelArchive()),
        ArchiveEntry("object", "Fortress.cas", FortressController()),
        ArchiveEntry("object", "Fortress.hkt", InsectRagdoll(kFortressNodes, kFortressBones, 5000.0f)),
        ArchiveEntry("bat", "fortress.bat", std::vector<uint8_t>(batch.begin(), batch.end())),
    };
}

}  // namespace sampledata
