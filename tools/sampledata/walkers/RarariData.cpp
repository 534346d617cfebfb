/*
 * Builds, in memory, the files of two box-built walkers and their weapons, and returns them as
 * archive entries. RarariEntries calls the builders for models, controllers, ragdolls and
 * parameters and gives each result its file name. The parameter files point at the other entries
 * by path, so a name has to agree between the builder's argument, the strings written inside the
 * file and the entry list. The node and bone tables tie the parts together: models, clips,
 * locators, IK chains and ragdolls all refer to them by index or by node name. No state outlives a
 * call, so the builders can run in any order.
 */
#include "tools/sampledata/walkers/RarariData.h"

#include <array>
#include <cmath>
#include <functional>

#include "tools/datakit/animation/AnimationWriter.h"
#include "tools/datakit/mdb/MdbWriter.h"
#include "tools/datakit/tpo/TpoWriter.h"
#include "tools/sampledata/ArchiveEntry.h"
#include "tools/sampledata/InsectShapes.h"

namespace sampledata {
namespace rarari_data {

using datakit::TpoNode;

// Used twice: as the hips' rest height in kNodes and as the constant hips track in BodyController,
// so bind pose and clips agree. It also puts the soles on the ground: 22 - 1 - 10 - 10 leaves the
// foot node at 1, and the foot box reaches 0.2 + 0.8 = 1 below it. A change of leg length needs a
// change here.
constexpr float kHipsHeight = 22.0f;

// Indexes into kNodes, whose rows must stay in this order; the boxes, the bones and the parent
// column all use them. Each parent stands before its children. A new node needs an enumerator and
// a row at the same place.
enum Node : int32_t {
    kRoot, kHips, kChest, kHead, kArmL, kMountL, kArmR, kMountR, kThighL, kShinL, kFootL, kThighR, kShinR, kFootR, kNodeCount
};

// Faces +z; x is its left. The knees bend forward a little so the IK can fold them.
constexpr InsectNodeSpec kNodes[kNodeCount] = {
    {u"globalSRT", -1, {0.0f, 0.0f, 0.0f}},
    {u"hips", kRoot, {0.0f, kHipsHeight, 0.0f}},
    {u"chest", kHips, {0.0f, 6.0f, 0.0f}},
    {u"head", kChest, {0.0f, 7.0f, 2.0f}},
    {u"arm_l", kChest, {9.0f, 2.0f, 0.0f}},
    {u"mount_l", kArmL, {2.0f, 0.0f, 3.0f}},
    {u"arm_r", kChest, {-9.0f, 2.0f, 0.0f}},
    {u"mount_r", kArmR, {-2.0f, 0.0f, 3.0f}},
    {u"thigh_l", kHips, {5.0f, -1.0f, 0.0f}},
    {u"shin_l", kThighL, {0.0f, -10.0f, 2.0f}},
    {u"foot_l", kShinL, {0.0f, -10.0f, -2.0f}},
    {u"thigh_r", kHips, {-5.0f, -1.0f, 0.0f}},
    {u"shin_r", kThighR, {0.0f, -10.0f, 2.0f}},
    {u"foot_r", kShinR, {0.0f, -10.0f, -2.0f}},
};

// Indexes into a Colours table, passed on by BodyModel in the same order. The weapon models use
// bare 0, 1 and 2 against palettes of their own.
enum Paint : int32_t { kHull, kDark, kGlow };

using Colours = std::array<std::array<float, 4>, 3>;
constexpr Colours kFirstColours = {{{0.55f, 0.6f, 0.65f, 1.0f}, {0.2f, 0.22f, 0.26f, 1.0f}, {0.3f, 1.0f, 0.6f, 1.0f}}};
// The second generation: a darker bronze hull and a red visor.
constexpr Colours kSecondColours = {{{0.5f, 0.38f, 0.25f, 1.0f}, {0.18f, 0.15f, 0.12f, 1.0f}, {1.0f, 0.25f, 0.2f, 1.0f}}};

// Both generations share these boxes and differ only in name and colours. The name becomes the
// model's file name inside the archive, and WalkerParameters asks for that same name plus ".mdb".
std::vector<uint8_t> BodyModel(const char16_t* name, const Colours& colours) {
    // Each row is a node, the half sizes, the centre relative to that node and a Paint. The thigh
    // box, half height 5 and centred 5 below its node, spans the 10 units down to the shin node;
    // its z of 1 is the middle of the knee's 2 forward.
    const std::vector<NodeBox> boxes = {
        {kHips, {6.0f, 3.0f, 5.0f}, {0.0f, 0.0f, 0.0f}, kDark},
        {kChest, {8.0f, 6.0f, 7.0f}, {0.0f, 3.0f, 0.0f}, kHull},
        {kChest, {4.0f, 2.0f, 1.0f}, {0.0f, 3.0f, 7.2f}, kDark},
        {kHead, {4.0f, 2.5f, 4.0f}, {0.0f, 1.0f, 0.0f}, kHull},
        {kHead, {2.5f, 0.8f, 0.5f}, {0.0f, 1.0f, 4.2f}, kGlow},
        {kArmL, {1.5f, 2.0f, 2.5f}, {0.0f, 0.0f, 0.0f}, kDark},
        {kArmR, {1.5f, 2.0f, 2.5f}, {0.0f, 0.0f, 0.0f}, kDark},
        {kThighL, {1.8f, 5.0f, 1.8f}, {0.0f, -5.0f, 1.0f}, kHull},
        {kShinL, {1.5f, 5.0f, 1.5f}, {0.0f, -5.0f, -1.0f}, kDark},
        {kFootL, {2.5f, 0.8f, 4.0f}, {0.0f, -0.2f, 1.5f}, kHull},
        {kThighR, {1.8f, 5.0f, 1.8f}, {0.0f, -5.0f, 1.0f}, kHull},
        {kShinR, {1.5f, 5.0f, 1.5f}, {0.0f, -5.0f, -1.0f}, kDark},
        {kFootR, {2.5f, 0.8f, 4.0f}, {0.0f, -0.2f, 1.5f}, kHull},
    };
    const float bounds[3] = {12.0f, 18.0f, 8.0f};
    const float centre[3] = {0.0f, 18.0f, 0.0f};
    const std::vector<uint8_t> mdb = NodeBoxModel(kNodes, bounds, centre, {colours[0], colours[1], colours[2]}, boxes);
    return datakit::WriteModelArchive({{std::u16string(name) + u".mdb", u"Model", mdb}});
}

// The second column is a node of kNodes, the last the parent's position in this table, with -1 for
// the root: hips, then chest, then head. Arms and legs have no bone. The same table feeds the
// ragdoll file and the binding in WalkerParameters, so the two stay matched.
constexpr InsectBoneSpec kBones[] = {{"hips", kHips, -4.0f, 4.0f, 4.0f, -1},
                                     {"chest", kChest, -5.0f, 5.0f, 6.0f, 0},
                                     {"head", kHead, -3.0f, 3.0f, 3.0f, 1}};

// The few angles a main-layer clip varies. MainClip spreads them over the nodes: `legs` swings the
// thighs in opposite directions, `knees` bends both legs alike, `bow` tips the chest and `turn`
// twists the hips about y.
struct Pose {
    float legs = 0.0f, knees = 0.0f, bow = 0.0f, turn = 0.0f;
};
using PoseOf = std::function<Pose(float)>;
// A full circle in radians, used for the phase of the clips and for spacing barrels round a
// weapon.
constexpr float kTurn = 6.2831853f;
// The phase p runs from 0 to 1 over a clip. Swing is 0 at both ends and peaks at 1 and -1 at p =
// 0.25 and 0.75; Hump is 0 at both ends and 1 in the middle. Both end where they began, so clips
// made from them loop without a jump.
float Swing(float p) { return std::sin(kTurn * p); }
float Hump(float p) { return 0.5f - 0.5f * std::cos(kTurn * p); }

// `pose` gives the pose for a phase from 0 to 1 whatever the `length`, so a clip can be made
// longer without touching its motion.
struct Clip {
    const char16_t* name;
    float length;
    bool loops;
    PoseOf pose;
};

// The order of this list sets the clip indexes in BodyController.
std::vector<Clip> MainClips() {
    // Hump(2p) peaks at p = 0.25 and 0.75, just where Swing is at its extremes, so the knees bend
    // once for each step. Walking backward flips only the leg swing; the knees must bend the same
    // way in both.
    auto walk = [](float sign) { return PoseOf([=](float p) { return Pose{sign * 0.45f * Swing(p), 0.3f * Hump(2.0f * p), 0.05f, 0.0f}; }); };
    auto side = [](float sign) { return PoseOf([=](float p) { return Pose{0.15f * Swing(p), 0.2f * Hump(2.0f * p), 0.0f, sign * 0.15f * Swing(p)}; }); };
    // The hips twist out to 0.2 at mid-clip and are back at 0 by the end, so the clip itself
    // leaves no lasting turn.
    auto turn = [](float sign) { return PoseOf([=](float p) { return Pose{0.2f * Swing(p), 0.15f * Hump(p), 0.0f, sign * 0.2f * Hump(p)}; }); };
    // The first three clips join up: "wakeup" starts at the exact crouch "sleep" holds (knees 0.6,
    // bow 0.7) and fades it to 0, where "stand" begins. Change the crouch in both places or waking
    // will jump.
    return {{u"sleep", 60.0f, true, [](float) { return Pose{0.0f, 0.6f, 0.7f, 0.0f}; }},
            {u"wakeup", 60.0f, false, [](float p) { return Pose{0.0f, 0.6f * (1.0f - p), 0.7f * (1.0f - p), 0.0f}; }},
            {u"stand", 60.0f, true, [](float p) { return Pose{0.0f, 0.05f * Hump(p), 0.02f * Hump(p), 0.0f}; }},
            {u"walk_f", 60.0f, true, walk(1.0f)},
            {u"walk_b", 60.0f, true, walk(-1.0f)},
            {u"walk_l", 60.0f, true, side(1.0f)},
            {u"walk_r", 60.0f, true, side(-1.0f)},
            {u"turn_l", 40.0f, true, turn(1.0f)},
            {u"turn_r", 40.0f, true, turn(-1.0f)}};
}

// Makes one clip's tracks and hangs them on nodes by name. The tracks are numbered within `image`,
// which all clips of the controller share, so the result only makes sense beside that same image.
datakit::CanmClipSpec MainClip(const Clip& c, datakit::CanmSpec& image) {
    datakit::CanmClipSpec clip = InsectClip(c.name, c.length, c.loops, 25);
    // Turns a function from Pose to three angles into a function of the phase and returns the
    // number of the resulting track.
    auto track = [&](auto value) { return InsectTrack(image, clip, [&](float p) { return value(c.pose(p)); }); };
    // Track 0 is the constant hips height that BodyController puts in first; the other nodes move
    // by rotation alone and take kCanmNoTrack in that place.
    clip.nodes.push_back(datakit::CanmNode(u"hips", 0, track([](const Pose& p) { return std::array<float, 3>{0.0f, p.turn, 0.0f}; })));
    clip.nodes.push_back(datakit::CanmNode(u"chest", datakit::kCanmNoTrack,
                                           track([](const Pose& p) { return std::array<float, 3>{p.bow, 0.0f, 0.0f}; })));
    // Each thigh takes back half the knee bend. The shin turns by the full bend relative to the
    // thigh, so thigh and shin lean equally in opposite directions and the foot stays about under
    // the hip. For "walk_f" at p = 0.25, legs is 0.45 and knees 0.3: the left thigh gets -0.45 -
    // 0.15 = -0.6, the right 0.45 - 0.15 = 0.3, and both shins 0.3.
    clip.nodes.push_back(datakit::CanmNode(u"thigh_l", datakit::kCanmNoTrack,
                                           track([](const Pose& p) { return std::array<float, 3>{-p.legs - 0.5f * p.knees, 0.0f, 0.0f}; })));
    clip.nodes.push_back(datakit::CanmNode(u"thigh_r", datakit::kCanmNoTrack,
                                           track([](const Pose& p) { return std::array<float, 3>{p.legs - 0.5f * p.knees, 0.0f, 0.0f}; })));
    // The bend is the same for both legs, so one track serves both shins.
    const uint16_t knee = track([](const Pose& p) { return std::array<float, 3>{p.knees, 0.0f, 0.0f}; });
    clip.nodes.push_back(datakit::CanmNode(u"shin_l", datakit::kCanmNoTrack, knee));
    clip.nodes.push_back(datakit::CanmNode(u"shin_r", datakit::kCanmNoTrack, knee));
    return clip;
}

// Builds the controller both walkers use. Its two layers move separate nodes: the main clips never
// touch "head", so the head can open or close during any of them.
std::vector<uint8_t> BodyController() {
    datakit::CasSpec spec;
    // Must be in place before the first clip is made, because MainClip refers to it as track 0.
    spec.clips.tracks = {datakit::ConstantTrack(0.0f, kHipsHeight, 0.0f)};
    datakit::CasLayerSpec main;
    main.name = u"main";
    // One running number across both layers. Clip, sequence and animation are added together, so
    // the number is the clip's position in the list: the nine main clips get 0 to 8, "open" 9 and
    // "close" 10.
    uint32_t index = 0;
    for (const Clip& c : MainClips()) {
        spec.clips.clips.push_back(MainClip(c, spec.clips));
        spec.sequences.push_back({c.name, {index}});
        // The increment belongs in this last use; the sequence above needs the number of the clip
        // just added.
        main.animations.push_back(InsectSequence(c.name, index++));
    }
    datakit::CasLayerSpec head;
    head.name = u"head";
    // Runs twice, "open" first. Opening tilts the head from 0 to -0.5 and closing runs the same
    // path back, so either can follow the other without a jump.
    for (int32_t open = 1; open >= 0; --open) {
        const char16_t* name = open ? u"open" : u"close";
        datakit::CanmClipSpec clip = InsectClip(name, 30.0f, false, 7);
        const uint16_t t = InsectTrack(spec.clips, clip, [=](float p) {
            return std::array<float, 3>{-0.5f * (open ? p : 1.0f - p), 0.0f, 0.0f};
        });
        clip.nodes.push_back(datakit::CanmNode(u"head", datakit::kCanmNoTrack, t));
        spec.clips.clips.push_back(clip);
        spec.sequences.push_back({name, {index}});
        head.animations.push_back(InsectSequence(name, index++));
    }
    spec.layers.push_back(main);
    spec.layers.push_back(head);
    spec.variables.push_back({u"v_walk_animation_speed", 0, 10.0f, 0});
    spec.variables.push_back({u"v_turn_animation_speed", 0, 30.0f, 0});
    return datakit::WriteCas(spec);
}

std::vector<uint8_t> BodyBundle() {
    // WalkerParameters names the "explosion" locator in its explosion entry, so a rename has to be
    // made in both. It and "aim_body" lie 3 above the chest node, at the centre of the chest box.
    std::vector<datakit::MabLocatorSpec> locators = {
        {u"リアクション中心", u"hips", 0, {0.0f, 0.0f, 0.0f, 1.0f}, {}},
        {u"explosion", u"chest", 0, {0.0f, 3.0f, 0.0f, 1.0f}, {}},
        {u"aim_body", u"chest", 0, {0.0f, 3.0f, 0.0f, 1.0f}, {}}};
    // The extras run parallel to the locators, one default entry for each; taking the size from
    // the list keeps the counts equal when a locator is added.
    return datakit::WriteAnimationEventBundle({}, datakit::Endian::Little, locators,
                                              std::vector<datakit::MabLocatorExtraSpec>(locators.size()));
}

// Wraps names of nodes in a parameter array, keeping their order; the IK chains depend on that
// order.
TpoNode Names(std::initializer_list<const char16_t*> names) {
    std::vector<TpoNode> nodes;
    for (const char16_t* name : names) nodes.push_back(TpoNode::String(name));
    return TpoNode::Array(std::move(nodes));
}

// A weapon: one node; `barrels` barrels along +z around a drum, the muzzle at their tip.
constexpr InsectNodeSpec kWeaponNodes[1] = {{u"base", -1, {0.0f, 0.0f, 0.0f}}};

// The drum ends at z = 3, where the barrels start, so their tips lie at 3 + length.
// WeaponParameters puts the muzzle at the same sum, so both must be given the same length: the 301
// cannon passes 12 to each and fires from z = 15.
std::vector<uint8_t> WeaponModel(const char16_t* name, int32_t barrels, float length, float bore) {
    std::vector<NodeBox> boxes = {{0, {2.2f, 2.2f, 3.0f}, {0.0f, 0.0f, 0.0f}, 1}};
    for (int32_t i = 0; i < barrels; ++i) {
        const float a = kTurn * static_cast<float>(i) / static_cast<float>(barrels);
        // A single barrel lies on the axis; several stand evenly on a circle of radius 1, so six
        // are 60 degrees apart.
        const float r = barrels > 1 ? 1.0f : 0.0f;
        boxes.push_back({0, {bore, bore, 0.5f * length}, {r * std::cos(a), r * std::sin(a), 3.0f + 0.5f * length}, 0});
    }
    // One glowing tip on the axis, however many barrels there are.
    boxes.push_back({0, {bore * 1.3f, bore * 1.3f, 0.4f}, {0.0f, 0.0f, 3.0f + length}, 2});
    // Half sizes about the centre, spanning the drum's back to the barrel ends: with length 12, z
    // = 6 plus or minus 9 gives -3 to 15.
    const float bounds[3] = {2.5f, 2.5f, 0.5f * length + 3.0f};
    const float centre[3] = {0.0f, 0.0f, 0.5f * length};
    const std::vector<uint8_t> mdb = NodeBoxModel(
        kWeaponNodes, bounds, centre, {{0.3f, 0.32f, 0.36f, 1.0f}, {0.45f, 0.5f, 0.55f, 1.0f}, {0.4f, 0.8f, 1.0f, 1.0f}}, boxes);
    return datakit::WriteModelArchive({{std::u16string(name) + u".mdb", u"Model", mdb}});
}

// A box of `rows` x `rows` rocket tubes with their red tips.
std::vector<uint8_t> LauncherModel(const char16_t* name, int32_t rows) {
    std::vector<NodeBox> boxes = {{0, {3.0f, 3.0f, 2.5f}, {0.0f, 0.0f, 1.5f}, 1}};
    for (int32_t i = 0; i < rows; ++i)
        for (int32_t k = 0; k < rows; ++k) {
            // Centres the grid on the axis at a spacing of 1.8: two rows stand at -0.9 and 0.9,
            // three at -1.8, 0 and 1.8. The housing and bounds do not grow with `rows`; three rows
            // reach 1.8 + 0.7 = 2.5, inside the housing's half width of 3.
            const float x = (static_cast<float>(i) - 0.5f * static_cast<float>(rows - 1)) * 1.8f;
            const float y = (static_cast<float>(k) - 0.5f * static_cast<float>(rows - 1)) * 1.8f;
            boxes.push_back({0, {0.7f, 0.7f, 2.0f}, {x, y, 5.0f}, 0});
            // The tips end at z = 7.3. The launchers' parameters pass a length of 4.5, which puts
            // the muzzle at 7.5, just in front of them.
            boxes.push_back({0, {0.5f, 0.5f, 0.2f}, {x, y, 7.1f}, 2});
        }
    const float bounds[3] = {3.5f, 3.5f, 4.0f};
    const float centre[3] = {0.0f, 0.0f, 3.5f};
    const std::vector<uint8_t> mdb = NodeBoxModel(
        kWeaponNodes, bounds, centre, {{0.3f, 0.32f, 0.36f, 1.0f}, {0.45f, 0.5f, 0.55f, 1.0f}, {1.0f, 0.3f, 0.2f, 1.0f}}, boxes);
    return datakit::WriteModelArchive({{std::u16string(name) + u".mdb", u"Model", mdb}});
}

// A broad plate on a short arm, a glowing rim along its top.
std::vector<uint8_t> ShieldModel() {
    // The plate fills z = 3.5 to 4.5, the same two numbers kShieldBones uses for its body; move
    // them together so that hits still meet the visible plate.
    const std::vector<NodeBox> boxes = {{0, {1.2f, 1.2f, 1.5f}, {0.0f, 0.0f, 1.5f}, 1},
                                        {0, {5.0f, 7.0f, 0.5f}, {0.0f, 0.0f, 4.0f}, 0},
                                        {0, {5.0f, 0.4f, 0.6f}, {0.0f, 7.0f, 4.0f}, 2}};
    // Half sizes about the centre: z runs from 0 to 5, and the height of 7.5 leaves room for the
    // rim, which tops out at 7.4.
    const float bounds[3] = {5.0f, 7.5f, 2.5f};
    const float centre[3] = {0.0f, 0.0f, 2.5f};
    const std::vector<uint8_t> mdb = NodeBoxModel(
        kWeaponNodes, bounds, centre, {{0.5f, 0.4f, 0.28f, 1.0f}, {0.2f, 0.18f, 0.15f, 1.0f}, {1.0f, 0.3f, 0.2f, 1.0f}}, boxes);
    return datakit::WriteModelArchive({{u"Rarari401_Shield.mdb", u"Model", mdb}});
}

// The shield's one body: a wide capsule behind the plate.
constexpr InsectBoneSpec kShieldBones[] = {{"shield", 0, 3.5f, 4.5f, 5.0f, -1}};

// The weapons' `main` layer: "standby" looping; the second generation's
// "init", "open" (half a second, the weapon lifting) and "close" once, and
// the barrels' `v_roll_speed`.
std::vector<uint8_t> WeaponController() {
    // All weapon kinds share this one controller. That works because it moves only "base", the
    // single node of kWeaponNodes, which every weapon model is built on.
    datakit::CasSpec spec;
    datakit::CasLayerSpec main;
    main.name = u"main";
    // Inside this function this type hides the outer Clip. The two lifts are the tilt about x at
    // the clip's start and end.
    struct Clip {
        const char16_t* name;
        float length;
        bool loops;
        float lift0, lift1;
    } const clips[] = {{u"standby", 30.0f, true, 0.0f, 0.0f},
                       {u"init", 10.0f, false, 0.0f, 0.0f},
                       {u"open", 30.0f, false, 0.0f, -0.3f},
                       {u"close", 30.0f, false, -0.3f, 0.0f}};
    // Numbers clips, sequences and animations together, as in BodyController.
    uint32_t index = 0;
    for (const Clip& c : clips) {
        datakit::CanmClipSpec clip = InsectClip(c.name, c.length, c.loops, 3);
        const float a = c.lift0, b = c.lift1;
        // Blends linearly between the two lifts: "open" is at -0.15 halfway and ends at -0.3,
        // where "close" starts. Equal lifts, as in "standby" and "init", hold the weapon still.
        const uint16_t t = InsectTrack(spec.clips, clip, [=](float p) { return std::array<float, 3>{a + (b - a) * p, 0.0f, 0.0f}; });
        clip.nodes.push_back(datakit::CanmNode(u"base", datakit::kCanmNoTrack, t));
        spec.clips.clips.push_back(clip);
        spec.sequences.push_back({c.name, {index}});
        main.animations.push_back(InsectSequence(c.name, index++));
    }
    spec.layers.push_back(main);
    spec.variables.push_back({u"v_roll_speed", 0, 1.0f, 0});
    return datakit::WriteCas(spec);
}

// `kind` does several jobs: it is the class name, the base of the model's file names and the key
// for the optional entries below. Those compare the exact text or its ending, so a renamed kind
// would silently lose its entries. `length` only places the muzzle.
std::vector<uint8_t> WeaponParameters(const char16_t* kind, float range, float length) {
    datakit::TpoWriter writer;
    const std::u16string k = kind;
    const std::vector<datakit::MabLocatorSpec> muzzle = {{u"muzzle", u"base", 0, {0.0f, 0.0f, 3.0f + length, 1.0f}, {}}};
    writer.Add(u"xgs_scene_object_class", TpoNode::String(kind));
    writer.Add(u"animation_model",
               TpoNode::Array({TpoNode::Array({TpoNode::String(u"app:/object/" + k + u".rab"), TpoNode::String(k + u".mdb")}),
                               TpoNode::String(u"app:/object/RarariWeapon.cas"),
                               TpoNode::Data(datakit::WriteAnimationEventBundle(
                                   {}, datakit::Endian::Little, muzzle, std::vector<datakit::MabLocatorExtraSpec>(1)))}));
    writer.Add(u"rarari_weapon_range", TpoNode::Float(range));
    // The shield is the one kind without a muzzle flash, though its muzzle locator is still
    // written.
    if (k != u"Rarari401_Shield") {
        // A short blue-white flash at the muzzle on every shot.
        writer.Add(u"muzzle_flash_class", TpoNode::String(u"MuzzleFlash01"));
        writer.Add(u"muzzle_flash_param",
                   TpoNode::Array({TpoNode::String(u"マズルフラッシュ01.dds"), TpoNode::Float(1.2f), TpoNode::Float(0.15f),
                                   TpoNode::Float(0.0f), TpoNode::Int(4), TpoNode::Float(0.8f), TpoNode::Float(0.08f),
                                   TpoNode::Int(0), InsectFloats({0.6f, 0.8f, 1.0f, 1.0f}), TpoNode::Float(-0.6f)}));
    }
    // What the weapon's shots read: the 301's cannon's plasma bolts tinted
    // by their colour with trails of 20 steps; the gatlings' rounds throw
    // up debris half as wide and 0.6 as fast as the hit's own, living as
    // long, under faint smoke. The rockets keep their own defaults.
    if (k == u"Rarari301_Cannon")
        writer.Add(u"bullet_custom_param", TpoNode::Array({TpoNode::Int(1), TpoNode::Int(20)}));
    else if (k.ends_with(u"_Gatling"))
        writer.Add(u"bullet_custom_param", InsectFloats({0.5f, 0.6f, 1.0f, 0.3f}));
    // Only the shield has a body of its own. The binding uses the same node and bone tables as the
    // .hkt entry in RarariEntries; both have to change together.
    if (k == u"Rarari401_Shield")
        writer.Add(u"ragdoll", TpoNode::Array({TpoNode::String(u"app:/object/Rarari401_Shield.hkt"),
                                               TpoNode::Data(InsectRagdollBinding(kWeaponNodes, kShieldBones))}));
    return writer.Write(datakit::Endian::Little);
}

}  // namespace rarari_data


namespace rarari_data {

// `body` selects only the model; controller, ragdoll and node names are the same for both
// generations. `left` and `right` are weapon file names without ".tpo", and each needs an entry of
// that name in RarariEntries.
std::vector<uint8_t> WalkerParameters(const char16_t* body, const char16_t* left, const char16_t* right) {
    const std::u16string b = body;
    datakit::TpoWriter writer;
    writer.Add(u"xgs_scene_object_class", datakit::TpoNode::String(u"Rarari"));
    writer.Add(u"game_object_durability", datakit::TpoNode::Float(kRarariDurability));
    writer.Add(u"game_object_encount", InsectFloats({250.0f, 120.0f}));
    writer.Add(u"game_object_level_adjust", datakit::TpoNode::Float(10.0f));
    writer.Add(u"animation_model",
               datakit::TpoNode::Array({datakit::TpoNode::Array({datakit::TpoNode::String(u"app:/object/" + b + u".rab"), datakit::TpoNode::String(b + u".mdb")}),
                               datakit::TpoNode::String(u"app:/object/Rarari.cas"), datakit::TpoNode::Data(rarari_data::BodyBundle())}));
    writer.Add(u"ragdoll", datakit::TpoNode::Array({datakit::TpoNode::String(u"app:/object/Rarari.hkt"),
                                           datakit::TpoNode::Data(InsectRagdollBinding(rarari_data::kNodes, rarari_data::kBones))}));
    writer.Add(u"rarari_Explosion", datakit::TpoNode::Array({datakit::TpoNode::String(u"explosion"), datakit::TpoNode::Float(3.0f), datakit::TpoNode::Float(3.0f)}));
    // Each row gives the mount node, the arm node that carries it, a number (0 left, 1 right) and
    // the weapon's parameter file. The node names must exist in kNodes.
    writer.Add(u"rarari_weapon",
               datakit::TpoNode::Array({datakit::TpoNode::Array({datakit::TpoNode::String(u"mount_l"), datakit::TpoNode::String(u"arm_l"), datakit::TpoNode::Int(0),
                                               datakit::TpoNode::String(u"app:/object/" + std::u16string(left) + u".tpo")}),
                               datakit::TpoNode::Array({datakit::TpoNode::String(u"mount_r"), datakit::TpoNode::String(u"arm_r"), datakit::TpoNode::Int(1),
                                               datakit::TpoNode::String(u"app:/object/" + std::u16string(right) + u".tpo")})}));
    // Each chain runs from the top of the leg down, thigh, shin, foot, following the parent links
    // in kNodes.
    writer.Add(u"rarari_ik_foot", datakit::TpoNode::Array({rarari_data::Names({u"thigh_l", u"shin_l", u"foot_l"}), rarari_data::Names({u"thigh_r", u"shin_r", u"foot_r"})}));
    writer.Add(u"rarari_head_parts", rarari_data::Names({u"head"}));
    writer.Add(u"material_animation", datakit::TpoNode::Array({datakit::TpoNode::Array({datakit::TpoNode::Int(0), datakit::TpoNode::Int(0)}),
                                                     datakit::TpoNode::Array({datakit::TpoNode::Int(0), datakit::TpoNode::Int(2)})}));
    // Approach for 6 to 10 s, back off 2 to 3 s; count down within 300; stop 50 to 90 short.
    writer.Add(u"rarari_ai_setting", datakit::TpoNode::Array({datakit::TpoNode::Int(360), datakit::TpoNode::Int(240), datakit::TpoNode::Int(120), datakit::TpoNode::Int(60),
                                                     datakit::TpoNode::Float(300.0f), datakit::TpoNode::Float(50.0f), datakit::TpoNode::Float(90.0f)}));
    return writer.Write(datakit::Endian::Little);
}

}  // namespace rarari_data

std::vector<uint8_t> RarariParameters() { return rarari_data::WalkerParameters(u"Rarari", u"Rarari301_Cannon", u"Rarari301_Gatling"); }

// The launcher on the left arm, the shield on the right.
std::vector<uint8_t> Rarari401Parameters() {
    return rarari_data::WalkerParameters(u"Rarari401", u"Rarari401_Launcher", u"Rarari401_Shield");
}

// The enemies stand at z = -30, 60 ahead of the player's -90, and 20 to either side of his x of
// -25. The models face +z, so the half turn of 3.1415927 makes them face him. The .tpo names must
// match entries under "object".
std::string RarariBatch() {
    return "REM Two walkers 60 units before the Vuduvi on the sample map, under their AI: they\r\n"
           "REM wake, stride at him with their feet planted, turn their chests on him and fire\r\n"
           "REM salvos: the grey one its cannon and gatling, the bronze one its rockets behind\r\n"
           "REM its shield arm. His shots make them sway; killed, they burn and blow up.\r\n"
           "map_hup\r\n"
           "map Sample clear\r\n"
           "player -25 1 -90 0\r\n"
           "enemy Rarari.tpo -45 0 -30 3.1415927\r\n"
           "enemy Rarari401.tpo -5 0 -30 3.1415927\r\n";
}

std::vector<datakit::CpkFileSpec> RarariEntries() {
    // Kept in a local so that begin and end below come from the same string; two calls to
    // RarariBatch would give iterators into two different ones.
    const std::string batch = RarariBatch();
    // The list that has to stay complete: each path the parameter files write under "app:/object/"
    // is met by an entry here. Every weapon needs its .tpo and .rab under one name, and the
    // barrelled ones the same length in both calls, such as 8 for the 301 gatling.
    return {ArchiveEntry("bat", "rarari.bat", std::vector<uint8_t>(batch.begin(), batch.end())),
            ArchiveEntry("object", "Rarari.tpo", RarariParameters()),
            ArchiveEntry("object", "Rarari.rab", rarari_data::BodyModel(u"Rarari", rarari_data::kFirstColours)),
            ArchiveEntry("object", "Rarari401.tpo", Rarari401Parameters()),
            ArchiveEntry("object", "Rarari401.rab", rarari_data::BodyModel(u"Rarari401", rarari_data::kSecondColours)),
            ArchiveEntry("object", "Rarari.cas", rarari_data::BodyController()),
            ArchiveEntry("object", "Rarari.hkt", InsectRagdoll(rarari_data::kNodes, rarari_data::kBones, 150.0f)),
            ArchiveEntry("object", "RarariWeapon.cas", rarari_data::WeaponController()),
            ArchiveEntry("object", "Rarari301_Cannon.tpo", rarari_data::WeaponParameters(u"Rarari301_Cannon", kRarariCannonRange, 12.0f)),
            ArchiveEntry("object", "Rarari301_Cannon.rab", rarari_data::WeaponModel(u"Rarari301_Cannon", 1, 12.0f, 0.9f)),
            ArchiveEntry("object", "Rarari301_Gatling.tpo", rarari_data::WeaponParameters(u"Rarari301_Gatling", kRarariGatlingRange, 8.0f)),
            ArchiveEntry("object", "Rarari301_Gatling.rab", rarari_data::WeaponModel(u"Rarari301_Gatling", 6, 8.0f, 0.35f)),
            ArchiveEntry("object", "Rarari301_Launcher.tpo", rarari_data::WeaponParameters(u"Rarari301_Launcher", kRarariLauncherRange, 4.5f)),
            ArchiveEntry("object", "Rarari301_Launcher.rab", rarari_data::LauncherModel(u"Rarari301_Launcher", 2)),
            ArchiveEntry("object", "Rarari401_Cannon.tpo", rarari_data::WeaponParameters(u"Rarari401_Cannon", kRarariCannonRange, 14.0f)),
            ArchiveEntry("object", "Rarari401_Cannon.rab", rarari_data::WeaponModel(u"Rarari401_Cannon", 1, 14.0f, 1.2f)),
            ArchiveEntry("object", "Rarari401_Gatling.tpo", rarari_data::WeaponParameters(u"Rarari401_Gatling", kRarariGatlingRange, 9.0f)),
            ArchiveEntry("object", "Rarari401_Gatling.rab", rarari_data::WeaponModel(u"Rarari401_Gatling", 8, 9.0f, 0.35f)),
            ArchiveEntry("object", "Rarari401_Launcher.tpo", rarari_data::WeaponParameters(u"Rarari401_Launcher", kRarariLauncherRange, 4.5f)),
            ArchiveEntry("object", "Rarari401_Launcher.rab", rarari_data::LauncherModel(u"Rarari401_Launcher", 3)),
            ArchiveEntry("object", "Rarari401_Shield.tpo", rarari_data::WeaponParameters(u"Rarari401_Shield", kRarariShieldRange, 1.0f)),
            ArchiveEntry("object", "Rarari401_Shield.rab", rarari_data::ShieldModel()),
            ArchiveEntry("object", "Rarari401_Shield.hkt", InsectRagdoll(rarari_data::kWeaponNodes, rarari_data::kShieldBones, 20.0f))};
}

}  // namespace sampledata
