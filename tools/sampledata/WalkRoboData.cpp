/*
 * Builds the sample data of two rideable robots, a tall walking one and a small ground one. Each
 * has a node table to which its boxes, bones, tracks and locators refer by enum index or by name,
 * so a rename or a new order must be carried through. Clips start as functions or figures over a
 * clip's progress, which the controller functions sample into tracks. The parameter functions
 * embed the event bundle and the ragdoll binding as bytes and name the other archives by path;
 * WalkRoboEntries packs those archives under the same names.
 */
#include "tools/sampledata/WalkRoboData.h"

#include <algorithm>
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
using Rot = std::array<float, 3>;
using Curve = std::function<Rot(float)>;

constexpr float kWrPi = 3.1415927f;
// The key count of the clips in both controllers, apart from the ground robot's still "aim" pose,
// which makes do with 2.
constexpr uint32_t kWrKeys = 21;

TpoNode WrNames(std::initializer_list<const char16_t*> names) {
    std::vector<TpoNode> list;
    for (const char16_t* name : names) list.push_back(TpoNode::String(name));
    return TpoNode::Array(list);
}

std::vector<uint8_t> WrBlock(std::vector<std::pair<std::u16string, TpoNode>> keys) {
    datakit::TpoWriter writer;
    for (auto& [key, value] : keys) writer.Add(key, std::move(value));
    return writer.Write(datakit::Endian::Little);
}

// Callers vary only the names and the scheme, which is 0 for the pilot's and the driver's seat and
// 1 for the gunner's. The locator names have to exist in the bundle of the same robot.
TpoNode WrSeat(const char16_t* enter, const char16_t* ride, const char16_t* camera, const char16_t* text,
               int32_t scheme) {
    return TpoNode::Array({TpoNode::String(enter), TpoNode::String(ride),
                           TpoNode::Array({TpoNode::String(camera), TpoNode::Float(0.15f), TpoNode::Float(0.2f)}),
                           TpoNode::String(text), TpoNode::Int(1), TpoNode::Int(scheme)});
}

// ---- The walking robot ----

// It faces +z, its left on +x. The root "globalSRT" stays on the ground;
// the hips ("koshi") carry the torso and the legs, each leg a hip joint,
// a knee and a foot ("toe_l", "toe_r") on the ground.
constexpr float kRoboHip = 2.3f;
// The values are indices into kRoboNodes, so both lists change together. RoboModelArchive also
// counts on their order: knee and toe follow their leg directly, and the four boosters stand in a
// row with the upper pair first.
enum RoboNode : int32_t {
    kRRoot, kRHips, kRTorso, kRHead, kRLegL, kRKneeL, kRToeL, kRLegR, kRKneeR, kRToeR, kRTurret, kRGun, kRLauncher,
    kRBoostL, kRBoostR, kRBoostBL, kRBoostBR, kRNodeCount
};
// Positions are relative to the parent, and parents stand before their children. A foot therefore
// ends on the ground: 2.3 - 0.1 - 1.1 - 1.1 = 0 in height, and the knee's 0.15 forward is taken
// back at the toe. Changing one length of the leg means changing kRoboHip too.
constexpr InsectNodeSpec kRoboNodes[kRNodeCount] = {
    {u"globalSRT", -1, {0.0f, 0.0f, 0.0f}},
    {u"koshi", kRRoot, {0.0f, kRoboHip, 0.0f}},
    {u"body", kRHips, {0.0f, 0.9f, 0.0f}},
    {u"head", kRTorso, {0.0f, 0.9f, 0.55f}},
    {u"leg_l", kRHips, {0.65f, -0.1f, 0.0f}},
    {u"knee_l", kRLegL, {0.0f, -1.1f, 0.15f}},
    {u"toe_l", kRKneeL, {0.0f, -1.1f, -0.15f}},
    {u"leg_r", kRHips, {-0.65f, -0.1f, 0.0f}},
    {u"knee_r", kRLegR, {0.0f, -1.1f, 0.15f}},
    {u"toe_r", kRKneeR, {0.0f, -1.1f, -0.15f}},
    {u"turret", kRTorso, {0.0f, 1.0f, -0.3f}},
    {u"gun", kRTurret, {0.0f, 0.45f, 0.2f}},
    {u"rocket_launcher", kRTorso, {-0.95f, 0.55f, -0.45f}},
    {u"booster_l", kRTorso, {0.55f, 0.2f, -0.85f}},
    {u"booster_r", kRTorso, {-0.55f, 0.2f, -0.85f}},
    {u"booster_bl", kRHips, {0.45f, -0.35f, -0.55f}},
    {u"booster_br", kRHips, {-0.45f, -0.35f, -0.55f}},
};

// Paints: armour, joints, glass, gun, nozzles.
enum RoboPaint : int32_t { kPArmour, kPJoint, kPGlass, kPGun, kPNozzle };

std::vector<uint8_t> RoboModelArchive() {
    // Each row gives the node, the half extents, the centre relative to that node and the paint.
    // Thin boxes are set a little proud of the surface behind them so that they stay visible: the
    // window reaches z = 0.85 where the cockpit ends at 0.8.
    std::vector<NodeBox> boxes = {
        {kRHips, {0.75f, 0.3f, 0.5f}, {0.0f, 0.0f, 0.0f}, kPJoint},
        {kRTorso, {0.9f, 0.75f, 0.8f}, {0.0f, 0.2f, 0.0f}, kPArmour},     // the cockpit
        {kRTorso, {0.55f, 0.3f, 0.05f}, {0.0f, 0.45f, 0.8f}, kPGlass},    // its window
        {kRHead, {0.3f, 0.22f, 0.3f}, {0.0f, 0.1f, 0.0f}, kPArmour},
        {kRHead, {0.22f, 0.06f, 0.03f}, {0.0f, 0.12f, 0.3f}, kPGlass},    // the eye slit
        {kRTurret, {0.45f, 0.2f, 0.45f}, {0.0f, 0.1f, 0.0f}, kPJoint},
        {kRGun, {0.3f, 0.22f, 0.35f}, {0.0f, 0.0f, 0.0f}, kPGun},
        {kRGun, {0.07f, 0.07f, 0.8f}, {0.12f, 0.0f, 1.1f}, kPGun},         // the twin barrels
        {kRGun, {0.07f, 0.07f, 0.8f}, {-0.12f, 0.0f, 1.1f}, kPGun},
        {kRLauncher, {0.3f, 0.35f, 0.45f}, {0.0f, 0.0f, 0.0f}, kPGun},
        {kRLauncher, {0.22f, 0.22f, 0.02f}, {0.0f, 0.0f, 0.46f}, kPNozzle}, // the rocket tubes' mouths
    };
    // Both legs share the same boxes, as the left and right nodes already mirror each other. The
    // thigh spans from the hip joint down 1.1 to the knee, being centred at -0.55 with a half
    // height of 0.55; the foot is centred at its own half height, 0.12, so the sole lies exactly
    // at the toe node.
    for (int32_t side = 0; side < 2; ++side) {
        const int32_t leg = side == 0 ? kRLegL : kRLegR;
        boxes.push_back({leg, {0.3f, 0.55f, 0.35f}, {0.0f, -0.55f, 0.07f}, kPArmour});      // thigh
        boxes.push_back({leg + 1, {0.22f, 0.2f, 0.22f}, {0.0f, 0.0f, 0.0f}, kPJoint});      // knee
        boxes.push_back({leg + 1, {0.25f, 0.55f, 0.3f}, {0.0f, -0.55f, -0.07f}, kPArmour}); // shin
        boxes.push_back({leg + 2, {0.35f, 0.12f, 0.55f}, {0.0f, 0.12f, 0.15f}, kPJoint});   // foot
    }
    // The upper pair's nozzles point to the back (-z) and the lower pair's to the front, which the
    // comparison with kRBoostBL tells apart. The mouth at 0.32 reaches 0.36, beyond the body's
    // 0.3.
    for (int32_t b = kRBoostL; b <= kRBoostBR; ++b) {
        boxes.push_back({b, {0.18f, 0.18f, 0.3f}, {0.0f, 0.0f, 0.0f}, kPJoint});
        boxes.push_back({b, {0.14f, 0.14f, 0.04f}, {0.0f, 0.0f, b < kRBoostBL ? -0.32f : 0.32f}, kPNozzle});
    }
    const float bounds[3] = {1.6f, 2.8f, 1.6f};
    const float centre[3] = {0.0f, 2.6f, 0.0f};
    // The colours are picked by RoboPaint's values, so they stand in the enum's order: armour,
    // joints, glass, gun, nozzles.
    const std::vector<uint8_t> mdb = NodeBoxModel(
        kRoboNodes, bounds, centre,
        {{0.55f, 0.58f, 0.62f, 1.0f}, {0.22f, 0.23f, 0.26f, 1.0f}, {0.3f, 0.75f, 0.95f, 1.0f},
         {0.15f, 0.15f, 0.17f, 1.0f}, {1.0f, 0.55f, 0.15f, 1.0f}},
        boxes);
    return datakit::WriteModelArchive({{u"WalkRobo.mdb", u"Model", mdb}});
}

// Both the ragdoll file and the binding inside the parameter block are made from this one table,
// which keeps them in agreement.
constexpr InsectBoneSpec kRoboBones[] = {{"body", kRTorso, -0.6f, 0.6f, 0.8f, -1},
                                         {"hips", kRHips, -0.3f, 0.3f, 0.4f, 0}};

// A clip's poses: the hips' height and the legs' swing (hip joint x angle)
// and bend (knee x angle), each a function of the clip's progress p.
struct RoboMotion {
    // Any of the four may be left null, which counts as 0 throughout. RoboClipOf tests each before
    // the call, because calling an empty std::function throws; new code that uses a motion has to
    // test as well.
    std::function<float(float)> hipDrop;  // down from the standing height
    std::function<float(float)> swing;    // left leg forward (negative x turn); the right opposite
    std::function<float(float)> bend;     // both knees
    std::function<float(float)> lean;     // the torso forward
};

// Samples the motion into six tracks: the hips' height, the torso's lean, and a hip joint and a
// knee for each leg. The tracks are stored in `image` and the clip refers to them by the number
// InsectTrack returns, so the clip belongs in that same image. A node moves in position or in
// rotation here, and the other channel is marked kCanmNoTrack.
datakit::CanmClipSpec RoboClipOf(const char16_t* name, float length, bool loops, const RoboMotion& m,
                                 datakit::CanmSpec& image) {
    datakit::CanmClipSpec clip = InsectClip(name, length, loops, kWrKeys);
    auto track = [&](const Curve& value) { return InsectTrack(image, clip, value); };
    // The track holds the whole height and not an offset, hence the subtraction from kRoboHip: a
    // drop of 1.0, where the Sleep clip ends, puts the hips at 1.3.
    const uint16_t hips = track([m](float p) { return Rot{0.0f, kRoboHip - (m.hipDrop ? m.hipDrop(p) : 0.0f), 0.0f}; });
    clip.nodes.push_back(datakit::CanmNode(u"koshi", hips, datakit::kCanmNoTrack));
    const uint16_t torso = track([m](float p) { return Rot{m.lean ? m.lean(p) : 0.0f, 0.0f, 0.0f}; });
    clip.nodes.push_back(datakit::CanmNode(u"body", datakit::kCanmNoTrack, torso));
    for (int32_t side = 0; side < 2; ++side) {
        const float sign = side == 0 ? 1.0f : -1.0f;
        const uint16_t hip = track([m, sign](float p) {
            const float s = m.swing ? m.swing(p) * sign : 0.0f;
            const float b = m.bend ? m.bend(p) : 0.0f;
            // The thigh takes half the knee's bend forward. As thigh and shin are equally long,
            // the shin then slopes back by the same half and the foot stays below the hip. In
            // WalkF at p = 0.25 swing and bend are both 0.45, so the left hip turns to -0.45 -
            // 0.225 = -0.675 and the right one to 0.225.
            return Rot{-s - b * 0.5f, 0.0f, 0.0f};
        });
        const uint16_t knee = track([m](float p) { return Rot{m.bend ? m.bend(p) : 0.0f, 0.0f, 0.0f}; });
        clip.nodes.push_back(datakit::CanmNode(side == 0 ? u"leg_l" : u"leg_r", datakit::kCanmNoTrack, hip));
        clip.nodes.push_back(datakit::CanmNode(side == 0 ? u"knee_l" : u"knee_r", datakit::kCanmNoTrack, knee));
    }
    return clip;
}

struct RoboClip {
    const char16_t* name;
    float length;
    bool loops;
    RoboMotion motion;
};

// Eases from 0 to 1 with no speed at either end: 0.25 gives 0.156 and 0.5 gives 0.5. It does not
// clamp, so p has to lie within 0 to 1.
float Smooth01(float p) { return p * p * (3.0f - 2.0f * p); }

std::vector<RoboClip> RoboClips() {
    const float tau = 2.0f * kWrPi;
    // A curve that holds one value through the whole clip. It serves hip drop and knee bend alike.
    auto crouch = [](float depth) { return [depth](float) { return depth; }; };
    // One clip is one full stride of two steps. The swing passes through a whole sine, so the end
    // meets the start and the loop has no jump; the absolute sines peak twice, at p = 0.25 and
    // 0.75, where RoboBundle puts the footfalls. A sign of -1 reverses swing and lean for walking
    // backwards.
    auto walk = [tau](float amplitude, float sign) {
        return RoboMotion{[tau](float p) { return 0.08f * std::fabs(std::sin(tau * p)); },
                          [tau, amplitude, sign](float p) { return sign * amplitude * std::sin(tau * p); },
                          [tau](float p) { return 0.25f + 0.2f * std::fabs(std::sin(tau * p)); },
                          [sign](float) { return 0.08f * sign; }};
    };
    // Brings the legs together from a stride. The product of sign and foot says which leg starts
    // ahead: WalkEndFL starts with the left one 0.4 forward, WalkEndBL with it 0.4 behind.
    auto stop = [](float sign, float foot) {
        return RoboMotion{nullptr, [sign, foot](float p) { return sign * foot * 0.4f * (1.0f - Smooth01(p)); },
                          [](float p) { return 0.3f * (1.0f - p); }, nullptr};
    };
    const RoboMotion asleep{crouch(1.0f), nullptr, crouch(1.4f), crouch(0.35f)};
    // Waking begins in exactly the pose in which sleeping ends (hips down 1.0, knees 1.4, torso
    // 0.35), so one can follow the other without a jump. Change these figures in both motions.
    const RoboMotion waking{[](float p) { return 1.0f * (1.0f - Smooth01(p)); }, nullptr,
                            [](float p) { return 1.4f * (1.0f - Smooth01(p)); },
                            [](float p) { return 0.35f * (1.0f - Smooth01(p)); }};
    const RoboMotion sleeping{[](float p) { return Smooth01(p); }, nullptr, [](float p) { return 1.4f * Smooth01(p); },
                              [](float p) { return 0.35f * Smooth01(p); }};
    // A slow sinking and rising: the hips are down 0.06 at half the clip and back at 0 at its end,
    // so it loops smoothly.
    const RoboMotion standing{[tau](float p) { return 0.03f * (1.0f - std::cos(tau * p)); }, nullptr, crouch(0.1f),
                              nullptr};
    auto turn = [tau, crouch](float) {
        return RoboMotion{[tau](float p) { return 0.06f * std::fabs(std::sin(tau * p)); },
                          [tau](float p) { return 0.2f * std::sin(tau * p); }, crouch(0.25f), nullptr};
    };
    auto jump = [](float lean) {
        // Down into a crouch, then springing up straight: off at 0.5.
        return RoboMotion{[](float p) { return p < 0.5f ? 0.7f * Smooth01(p * 2.0f) : 0.7f * (1.0f - Smooth01((p - 0.5f) * 2.0f)); },
                          nullptr,
                          [](float p) { return p < 0.5f ? 1.0f * Smooth01(p * 2.0f) : 1.0f * (1.0f - Smooth01((p - 0.5f) * 2.0f)); },
                          [lean](float) { return lean; }};
    };
    // The knees stay bent at 0.9 while the legs sway slightly. With no hip drop the hips keep
    // their standing height within the clip.
    auto hover = [tau, crouch](float lean) {
        return RoboMotion{nullptr, [tau](float p) { return 0.1f * std::sin(tau * p); }, crouch(0.9f),
                          [lean](float) { return lean; }};
    };
    // Begins at its deepest, 0.8 down with the knees at 1.2, and straightens from there; the lean
    // fades evenly and reaches 0 with the last key.
    auto landing = [](float lean) {
        return RoboMotion{[](float p) { return 0.8f * (1.0f - Smooth01(p)); }, nullptr,
                          [](float p) { return 1.2f * (1.0f - Smooth01(p)); },
                          [lean](float p) { return lean * (1.0f - p); }};
    };
    // Ends collapsed instead of returning to the standing pose: the hips have come down 1.6, to a
    // height of 0.7, and the torso leans 0.9 forward.
    const RoboMotion dead{[](float p) { return 1.6f * Smooth01(p); }, [](float p) { return 0.5f * Smooth01(p); },
                          [](float p) { return 1.6f * Smooth01(p); }, [](float p) { return 0.9f * Smooth01(p); }};
    // In the controller's index order.
    return {
        {u"Sleep", 60.0f, false, sleeping},     {u"WakeUp", 60.0f, false, waking},
        {u"Stand", 90.0f, true, standing},      {u"WalkB", 48.0f, true, walk(0.35f, -1.0f)},
        {u"WalkF", 48.0f, true, walk(0.45f, 1.0f)}, {u"WalkEndBL", 20.0f, false, stop(-1.0f, 1.0f)},
        {u"WalkEndBR", 20.0f, false, stop(-1.0f, -1.0f)}, {u"WalkEndFL", 20.0f, false, stop(1.0f, 1.0f)},
        {u"WalkEndFR", 20.0f, false, stop(1.0f, -1.0f)}, {u"TurnL", 30.0f, false, turn(1.0f)},
        {u"TurnR", 30.0f, false, turn(-1.0f)},   {u"Jump", 24.0f, false, jump(0.0f)},
        {u"Hovering", 40.0f, true, hover(0.0f)}, {u"Landing", 24.0f, false, landing(0.0f)},
        {u"JumpB", 24.0f, false, jump(-0.15f)},  {u"HoveringB", 40.0f, true, hover(-0.15f)},
        {u"LandingB", 24.0f, false, landing(-0.15f)}, {u"JumpF", 24.0f, false, jump(0.2f)},
        {u"HoveringF", 40.0f, true, hover(0.25f)}, {u"LandingF", 24.0f, false, landing(0.2f)},
        {u"Dead", 60.0f, false, dead},           {u"RunB", 30.0f, true, walk(0.5f, -1.0f)},
        {u"RunF", 30.0f, true, walk(0.7f, 1.0f)},
    };
}

// Clip, sequence and layer animation are added together for each row, so one index means the same
// motion in all three lists. A row put into the middle of RoboClips shifts the numbers of those
// after it.
std::vector<uint8_t> RoboController() {
    datakit::CasSpec spec;
    uint32_t index = 0;
    datakit::CasLayerSpec main{u"main", {}};
    for (const RoboClip& c : RoboClips()) {
        // RoboClipOf adds its tracks to spec.clips while it runs, and only then is the finished
        // clip appended to the same image, so the track numbers in the clip fit.
        spec.clips.clips.push_back(RoboClipOf(c.name, c.length, c.loops, c.motion, spec.clips));
        spec.sequences.push_back({c.name, {index}});
        main.animations.push_back(InsectSequence(c.name, index));
        ++index;
    }
    // The layer is copied here, so it must already hold its animations; adding to `main`
    // afterwards would have no effect.
    spec.layers = {main};
    // The walk clips' speed per unit of walking speed, the turn clips' per
    // radian a second of turning, and the speed from which it runs.
    spec.variables.push_back({u"WALK_FB_PLAY_SPEED", 0, 0.3f, 0});
    spec.variables.push_back({u"TURN_PLAY_SPEED", 0, 1.0f, 0});
    spec.variables.push_back({u"CHANGE_RUN_SPEED", 0, 4.0f, 0});
    spec.variables.push_back({u"AIM_SIZE", 0, 0.0f, 0});
    return datakit::WriteCas(spec);
}

std::vector<uint8_t> WrValue(int32_t v) { return WrBlock({{u"value", TpoNode::Int(v)}}); }

std::vector<uint8_t> RoboBundle() {
    // Footfalls a quarter and three quarters into each walk and run; the
    // take-off half way through the jumps; the landings' thud and their
    // jump-cancel window; the rocket pod's sound waking and falling asleep.
    std::vector<datakit::AnimationEventListSpec> lists;
    // The lengths repeat those in RoboClips and have to be changed with them. For WalkF the
    // footfalls come at 12 and 36 of 48, for RunF at 7.5 and 22.5 of 30.
    for (const auto& [clip, length] : {std::pair{u"WalkF", 48.0f}, std::pair{u"WalkB", 48.0f},
                                       std::pair{u"RunF", 30.0f}, std::pair{u"RunB", 30.0f}})
        lists.push_back({clip, {{u"GroundL", 0.25f * length, {}}, {u"GroundR", 0.75f * length, {}}}});
    for (const char16_t* clip : {u"Jump", u"JumpF", u"JumpB"}) lists.push_back({clip, {{u"AnimEventJumpStart", 12.0f, {}}}});
    // The window from 6 to 18 covers the middle half of the 24-step landing clips.
    for (const char16_t* clip : {u"Landing", u"LandingF", u"LandingB"})
        lists.push_back({clip, {{u"Landing", 0.0f, {}}, {u"JumpCancelPointStart", 6.0f, {}}, {u"JumpCancelPointEnd", 18.0f, {}}}});
    lists.push_back({u"WakeUp", {{u"LauncherSe", 20.0f, WrValue(1)}}});
    lists.push_back({u"Sleep", {{u"LauncherSe", 10.0f, WrValue(0)}}});
    const std::vector<uint8_t> hidden = WrBlock({{u"DispCharacter", TpoNode::Int(0)}});
    const auto chase = [](const char16_t* look) {
        return WrBlock({{u"Type", TpoNode::Int(1)}, {u"LookTarget", TpoNode::String(look)}});
    };
    // Positions are relative to the named node. The pilot's camera and its target hang on the root
    // and so do not sway with the torso, while the gunner's hang on the turret and turn with it.
    // The pilot gets in on the left (+x), the gunner on the right.
    std::vector<datakit::MabLocatorSpec> locators = {
        {u"center", u"body", 0, {0.0f, 0.2f, 0.0f, 1.0f}, {}},
        {u"enter_pilot", u"globalSRT", 0, {1.9f, 0.0f, 0.6f, 1.0f}, {}},
        {u"ride_pilot", u"body", 0, {0.0f, 0.0f, 0.2f, 1.0f}, {}},
        {u"camera_pilot", u"globalSRT", 0, {0.0f, 6.0f, -9.0f, 1.0f}, {}},
        {u"look_pilot", u"globalSRT", 0, {0.0f, 3.5f, 3.0f, 1.0f}, {}},
        {u"enter_gunner", u"globalSRT", 0, {-1.9f, 0.0f, 0.6f, 1.0f}, {}},
        {u"ride_gunner", u"turret", 0, {0.0f, 0.2f, -0.6f, 1.0f}, {}},
        {u"camera_gunner", u"turret", 0, {0.0f, 1.6f, -4.5f, 1.0f}, {}},
        {u"look_gunner", u"turret", 0, {0.0f, 0.8f, 4.0f, 1.0f}, {}},
    };
    // Matched to the locators by position, nine to nine, which is why the empty entries must stay:
    // without the first one the radius of 1.2 would move from "enter_pilot" to "center". The chase
    // blocks name the point to look at, which has to be a locator of this bundle.
    std::vector<datakit::MabLocatorExtraSpec> extras = {
        {}, {1.2f, {}}, {0.0f, hidden}, {0.0f, chase(u"look_pilot")}, {},
        {1.2f, {}}, {0.0f, hidden}, {0.0f, chase(u"look_gunner")}, {},
    };
    return datakit::WriteAnimationEventBundle(lists, datakit::Endian::Little, locators, extras);
}

TpoNode WrFloats(std::initializer_list<float> values) { return InsectFloats(values); }

std::vector<uint8_t> WalkRoboParameters() {
    datakit::TpoWriter writer;
    writer.Add(u"xgs_scene_object_class", TpoNode::String(u"VehicleWalkRobo"));
    writer.Add(u"game_object_durability", TpoNode::Float(4000.0f));
    // The model and the controller are named by path and have to match the names in
    // WalkRoboEntries, and "WalkRobo.mdb" the name inside the model archive. The bundle travels
    // inside this block.
    writer.Add(u"animation_model",
               TpoNode::Array({TpoNode::Array({TpoNode::String(u"app:/object/WalkRobo.rab"), TpoNode::String(u"WalkRobo.mdb")}),
                               TpoNode::String(u"app:/object/WalkRobo.cas"), TpoNode::Data(RoboBundle())}));
    writer.Add(u"ragdoll", TpoNode::Array({TpoNode::String(u"app:/object/WalkRobo.hkt"),
                                           TpoNode::Data(InsectRagdollBinding(kRoboNodes, kRoboBones))}));
    // The order of the seats counts: the 1 beside "gun" in the weapon setting below means the
    // second seat here, the gunner's.
    writer.Add(u"vehicle_riding_position",
               TpoNode::Array({WrSeat(u"enter_pilot", u"ride_pilot", u"camera_pilot", u"Vehicle_Driver", 0),
                               WrSeat(u"enter_gunner", u"ride_gunner", u"camera_gunner", u"Vehicle_Gunner", 1)}));
    // The twin gun on its pivot, worked from the gunner's seat.
    writer.Add(u"vehicle_weapon_setting", TpoNode::Array({TpoNode::Array({TpoNode::String(u"gun"), TpoNode::Int(1)})}));
    writer.Add(u"vehicle_damage_effect", TpoNode::Array({TpoNode::Float(2.0f), TpoNode::Int(-1)}));
    writer.Add(u"vehicle_setup", TpoNode::Array({TpoNode::Float(4000.0f), TpoNode::Float(1.0f)}));
    // [length, radius, friction, slope, mass] of the walking capsule.
    writer.Add(u"walkrobo_rigid_body", WrFloats({3.0f, 0.9f, 0.0f, 45.0f, 800.0f}));
    // [minimum moving speed, turn threshold, hover velocity factor]
    writer.Add(u"walkrobo_move", WrFloats({0.3f, 0.05f, 0.9f}));
    writer.Add(u"submerge_height", TpoNode::Float(3.5f));
    // The sounds carry no keys and are told apart by their place in the list, so replace an entry
    // where it stands and do not remove one.
    writer.Add(u"walkrobo_se_table",
               WrNames({u"vehicle_hit_light", u"vehicle_hit_heavy", u"walkrobo_landing", u"", u"", u"",
                        u"vehicle_door_in", u"vehicle_door_out", u"vehicle_splash", u"vehicle_water_exit",
                        u"walkrobo_boost", u"walkrobo_boost_stop", u"walkrobo_power_up", u"walkrobo_power_down",
                        u"walkrobo_launcher", u"walkrobo_launcher"}));
    writer.Add(u"walkrobo_se_damage_scaling", WrFloats({0.4f, 1.0f, 0.8f, 1.2f}));
    writer.Add(u"walkrobo_aim_se_table", WrNames({u"turret_motor", u"turret_motor_stop"}));
    // The pilot turns the head; the gunner the turret and the gun, with
    // four fire buttons (the fire button is his second).
    writer.Add(u"walkrobo_pilot_class",
               TpoNode::Array({TpoNode::Array({TpoNode::Int(1), WrFloats({-20.0f, 20.0f, -60.0f, 60.0f}),
                                               TpoNode::Array({TpoNode::Int(0), TpoNode::String(u"head"),
                                                               TpoNode::String(u"head")})}),
                               TpoNode::Array({TpoNode::Int(0), WrFloats({-15.0f, 40.0f, -120.0f, 120.0f}),
                                               TpoNode::Array({TpoNode::Int(0), TpoNode::String(u"gun"),
                                                               TpoNode::String(u"turret")})})}));
    // Counted from 0, so 1 is the second of the four fire buttons. There is one entry for the one
    // gun in mission_setup.
    writer.Add(u"walkrobo_weapon_input_table", TpoNode::Array({TpoNode::Int(1)}));
    // The offsets of -0.3 and 0.3 along z agree with the nozzles in RoboModelArchive, at -0.32 on
    // the upper pair and 0.32 on the lower. A nozzle turned round there needs its offset turned
    // here.
    writer.Add(u"walkrobo_boost",
               TpoNode::Array({WrNames({u"booster_l", u"booster_r", u"booster_bl", u"booster_br"}),
                               TpoNode::Array({WrFloats({0.0f, 0.0f, -0.3f}), WrFloats({0.5f, 1.5f})}),
                               TpoNode::Array({WrFloats({0.0f, 0.0f, 0.3f}), WrFloats({0.4f, 1.2f})})}));
    writer.Add(u"walkrobo_map_object_destruction", TpoNode::Int(1));
    // The wreck's parts clank as they fall (mass x speed from 200), a light shake, 20 steps apart.
    writer.Add(u"ragdoll_contact", TpoNode::Array({TpoNode::String(u"vehicle_hit_heavy"), TpoNode::Float(200.0f),
                                                   TpoNode::Float(0.3f), TpoNode::Float(1.0f), TpoNode::Int(20)}));
    writer.Add(u"vehicle_dead_effect",
               TpoNode::Array({
                   TpoNode::Array({WrFloats({1.5f, 1.0f}), TpoNode::Array({WrNames({u"body", u"koshi"})})}),
                   TpoNode::Array({WrFloats({0.1f, 0.5f}), TpoNode::Int(0), WrFloats({3.0f, 4.0f})}),
                   TpoNode::Array({WrFloats({1.8f, 1.2f}), TpoNode::Array({WrNames({u"body"})}),
                                   TpoNode::Array({TpoNode::Array({TpoNode::String(u"body"), TpoNode::Int(0)})}),
                                   WrFloats({6.0f, 1.0f})}),
                   TpoNode::Array({TpoNode::Float(2.0f), TpoNode::Float(3.0f)}),
               }));
    // [0] durability and power; [1] walk: speed 6, smoothing 0.08, 60
    // degrees a second, smoothing 0.1; [2] jump: speed 9, clip speed 1.2,
    // tilt 15 degrees, 90 hover steps lifting 0.35, rise 12 steps; [3] the
    // aims' turn rates; [4] the gun with its body recoil; [5] damping.
    writer.Add(u"mission_setup",
               TpoNode::Array({WrFloats({1.0f, 1.0f}), WrFloats({6.0f, 0.08f, 60.0f, 0.1f}),
                               TpoNode::Array({TpoNode::Float(9.0f), TpoNode::Float(1.2f), TpoNode::Float(15.0f),
                                               TpoNode::Int(90), TpoNode::Float(0.35f), TpoNode::Int(12)}),
                               TpoNode::Array({WrFloats({90.0f, 0.2f, 0.15f}), WrFloats({90.0f, 0.2f, 0.15f})}),
                               TpoNode::Array({TpoNode::Array(
                                   {TpoNode::String(u"app:/object/TankMachineGun.tpo"),
                                    TpoNode::Array({TpoNode::String(u"BodyRecoil"), WrFloats({0.5f, 0.02f})})})}),
                               WrFloats({0.05f, 0.1f})}));
    return writer.Write(datakit::Endian::Little);
}

// ---- The ground robot ----

enum GroundNode : int32_t { kGRoot, kGBody, kGArm, kGLegL, kGFootL, kGLegR, kGFootR, kGNodeCount };
// Used by the node table and by the body's track in GroundController, which sets the whole height,
// so rest pose and clips agree. The feet come to 0.9 - 0.1 - 0.8 = 0, on the ground.
constexpr float kGroundHip = 0.9f;
constexpr InsectNodeSpec kGroundNodes[kGNodeCount] = {
    {u"globalSRT", -1, {0.0f, 0.0f, 0.0f}},
    {u"body", kGRoot, {0.0f, kGroundHip, 0.0f}},
    {u"arm", kGBody, {0.55f, 0.25f, 0.1f}},
    {u"leg_l", kGBody, {0.3f, -0.1f, 0.0f}},
    {u"foot_l", kGLegL, {0.0f, -0.8f, 0.0f}},
    {u"leg_r", kGBody, {-0.3f, -0.1f, 0.0f}},
    {u"foot_r", kGLegR, {0.0f, -0.8f, 0.0f}},
};

std::vector<uint8_t> GroundModelArchive() {
    // The last value picks a colour from the list passed to NodeBoxModel below: 0 the
    // sand-coloured body, 1 the dark metal, 2 the lamps. The lamps' faces end at z = 0.44, just
    // behind the light locators at 0.45 in GroundBundle.
    const std::vector<NodeBox> boxes = {
        {kGBody, {0.45f, 0.3f, 0.4f}, {0.0f, 0.15f, 0.0f}, 0},
        {kGBody, {0.08f, 0.08f, 0.03f}, {0.22f, 0.25f, 0.41f}, 2},   // the headlights
        {kGBody, {0.08f, 0.08f, 0.03f}, {-0.22f, 0.25f, 0.41f}, 2},
        {kGArm, {0.12f, 0.12f, 0.15f}, {0.0f, 0.0f, 0.0f}, 1},
        {kGArm, {0.05f, 0.05f, 0.45f}, {0.0f, 0.0f, 0.5f}, 1},       // the gun arm
        {kGLegL, {0.1f, 0.4f, 0.1f}, {0.0f, -0.4f, 0.0f}, 1},
        {kGFootL, {0.15f, 0.06f, 0.25f}, {0.0f, 0.06f, 0.08f}, 0},
        {kGLegR, {0.1f, 0.4f, 0.1f}, {0.0f, -0.4f, 0.0f}, 1},
        {kGFootR, {0.15f, 0.06f, 0.25f}, {0.0f, 0.06f, 0.08f}, 0},
    };
    const float bounds[3] = {0.8f, 0.8f, 0.9f};
    const float centre[3] = {0.0f, 0.7f, 0.2f};
    const std::vector<uint8_t> mdb =
        NodeBoxModel(kGroundNodes, bounds, centre,
                     {{0.78f, 0.68f, 0.45f, 1.0f}, {0.25f, 0.25f, 0.27f, 1.0f}, {1.0f, 0.97f, 0.8f, 1.0f}}, boxes);
    return datakit::WriteModelArchive({{u"GroundRobo.mdb", u"Model", mdb}});
}

// The wreck is a single bone on the body; the arm and the legs have none of their own.
constexpr InsectBoneSpec kGroundBones[] = {{"body", kGBody, -0.35f, 0.35f, 0.35f, -1}};

// A ground-robot clip: the legs' swing about x (walking ahead or back) or
// z (sideways), the body's height, and the root's motion sideways (dodges).
struct GroundClip {
    std::u16string name;
    float length;
    bool loops;
    // Swings and lean are angles, drop and slide are distances. A negative drop raises the body,
    // as in the jump_up clips, and a positive slide goes to the robot's left (+x).
    float swingX, swingZ, drop, slide, lean;
};

std::vector<GroundClip> GroundClips() {
    std::vector<GroundClip> clips = {
        {u"stand", 60.0f, true, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},  {u"turn_l", 30.0f, true, 0.0f, 0.2f, 0.0f, 0.0f, 0.0f},
        {u"turn_r", 30.0f, true, 0.0f, -0.2f, 0.0f, 0.0f, 0.0f}, {u"walk_f", 30.0f, true, 0.5f, 0.0f, 0.0f, 0.0f, 0.1f},
        {u"walk_b", 30.0f, true, -0.4f, 0.0f, 0.0f, 0.0f, -0.05f}, {u"walk_l", 30.0f, true, 0.0f, 0.4f, 0.0f, 0.0f, 0.0f},
        {u"walk_r", 30.0f, true, 0.0f, -0.4f, 0.0f, 0.0f, 0.0f},
    };
    const char16_t* suffixes[] = {u"", u"_f", u"_l", u"_b", u"_r"};
    const float leanOf[] = {0.0f, 0.2f, 0.0f, -0.2f, 0.0f};
    // Adds four clips for each direction, with suffixes and leanOf read side by side. After the
    // seven clips above, direction s starts at index 7 + 4 * s, so "jump_up_l" (s = 2) has index
    // 16. The landings end upright and take no lean.
    for (int32_t s = 0; s < 5; ++s) {
        clips.push_back({std::u16string(u"jump_begin") + suffixes[s], 16.0f, false, 0.0f, 0.0f, 0.35f, 0.0f, leanOf[s]});
        clips.push_back({std::u16string(u"jump_up") + suffixes[s], 20.0f, true, 0.3f, 0.0f, -0.1f, 0.0f, leanOf[s]});
        clips.push_back({std::u16string(u"jump_down") + suffixes[s], 20.0f, true, -0.3f, 0.0f, -0.1f, 0.0f, leanOf[s]});
        clips.push_back({std::u16string(u"landing") + suffixes[s], 16.0f, false, 0.0f, 0.0f, 0.3f, 0.0f, 0.0f});
    }
    clips.push_back({u"dodge_l", 20.0f, false, 0.0f, 0.5f, 0.1f, 3.0f, 0.0f});
    clips.push_back({u"dodge_r", 20.0f, false, 0.0f, -0.5f, 0.1f, -3.0f, 0.0f});
    clips.push_back({u"destroy", 60.0f, false, 0.6f, 0.3f, 0.6f, 0.0f, 0.8f});
    return clips;
}

std::vector<uint8_t> GroundController() {
    datakit::CasSpec spec;
    // The arm's aim gets a layer of its own, apart from the legs and body, whose clips all go into
    // "main".
    datakit::CasLayerSpec main{u"main", {}}, weapon{u"weapon", {}};
    uint32_t index = 0;
    const float tau = 2.0f * kWrPi;
    for (const GroundClip& c : GroundClips()) {
        datakit::CanmClipSpec clip = InsectClip(c.name.c_str(), c.length, c.loops, kWrKeys);
        auto track = [&](const Curve& value) { return InsectTrack(spec.clips, clip, value); };
        const bool oneShot = !c.loops;
        // Only the dodges have a slide, easing from 0 to 3 to their side. In the other clips this
        // track holds the root at its origin.
        const uint16_t root = track([c](float p) { return Rot{c.slide * Smooth01(p), 0.0f, 0.0f}; });
        clip.nodes.push_back(datakit::CanmNode(u"globalSRT", root, datakit::kCanmNoTrack));
        const uint16_t body = track([c, oneShot, tau](float p) {
            // A clip played once sinks and comes back within its length, so jump_begin is 0.35
            // down at the middle and at 0 at both ends. A looping clip keeps its drop throughout,
            // since a half sine would make the body pump on every round.
            const float d = oneShot ? c.drop * std::sin(kWrPi * p) : c.drop;
            return Rot{0.0f, kGroundHip - d + 0.03f * std::fabs(std::sin(tau * p)), 0.0f};
        });
        const uint16_t lean = track([c](float) { return Rot{c.lean, 0.0f, 0.0f}; });
        clip.nodes.push_back(datakit::CanmNode(u"body", body, lean));
        for (int32_t side = 0; side < 2; ++side) {
            const float sign = side == 0 ? 1.0f : -1.0f;
            const uint16_t leg = track([c, sign, tau](float p) {
                // The legs swing against each other through one full sine, starting and ending at
                // rest. In walk_f at p = 0.25 the left leg turns -0.5, which is forward, and the
                // right one 0.5.
                const float w = std::sin(tau * p) * sign;
                return Rot{-c.swingX * w, 0.0f, c.swingZ * w};
            });
            clip.nodes.push_back(datakit::CanmNode(side == 0 ? u"leg_l" : u"leg_r", datakit::kCanmNoTrack, leg));
        }
        spec.clips.clips.push_back(clip);
        spec.sequences.push_back({c.name, {index}});
        main.animations.push_back(InsectSequence(c.name, index));
        ++index;
    }
    // The arm's aim pose: held as it is, the robot turns the arm itself.
    datakit::CanmClipSpec aim = InsectClip(u"aim", 60.0f, true, 2);
    spec.clips.clips.push_back(aim);
    // After the loop the index stands one past the last main clip, at 30, which is where the aim
    // clip has just been appended. Clips added to the main layer belong in GroundClips, before
    // this point.
    spec.sequences.push_back({u"aim", {index}});
    weapon.animations.push_back(InsectSequence(u"aim", index));
    spec.layers = {main, weapon};
    for (const char16_t* name : {u"walk_animation_speed", u"turn_animation_speed"})
        spec.variables.push_back({name, 0, 0.4f, 0});
    for (const char16_t* name : {u"turn_speed", u"dir_lerp", u"angle"}) spec.variables.push_back({name, 0, 0.0f, 0});
    return datakit::WriteCas(spec);
}

std::vector<uint8_t> GroundBundle() {
    const std::vector<uint8_t> hidden = WrBlock({{u"DispCharacter", TpoNode::Int(0)}});
    const std::vector<uint8_t> chase =
        WrBlock({{u"Type", TpoNode::Int(1)}, {u"LookTarget", TpoNode::String(u"look_driver")}});
    // The camera and the point it looks at hang on the root, so the body's bobbing does not shake
    // the view.
    const std::vector<datakit::MabLocatorSpec> locators = {
        {u"center", u"body", 0, {0.0f, 0.15f, 0.0f, 1.0f}, {}},
        {u"enter_driver", u"globalSRT", 0, {1.2f, 0.0f, 0.0f, 1.0f}, {}},
        {u"ride_driver", u"body", 0, {0.0f, 0.1f, 0.0f, 1.0f}, {}},
        {u"camera_driver", u"globalSRT", 0, {0.0f, 2.6f, -5.0f, 1.0f}, {}},
        {u"look_driver", u"globalSRT", 0, {0.0f, 1.2f, 3.0f, 1.0f}, {}},
        {u"light_l", u"body", 0, {0.22f, 0.25f, 0.45f, 1.0f}, {}},
        {u"light_r", u"body", 0, {-0.22f, 0.25f, 0.45f, 1.0f}, {}},
    };
    // One entry for each locator, in the same order: the radius for getting in, the hidden rider
    // and the chase camera belong to the second, third and fourth.
    const std::vector<datakit::MabLocatorExtraSpec> extras = {{}, {1.0f, {}}, {0.0f, hidden}, {0.0f, chase}, {}, {}, {}};
    return datakit::WriteAnimationEventBundle({}, datakit::Endian::Little, locators, extras);
}

std::vector<uint8_t> GroundRoboParameters() {
    datakit::TpoWriter writer;
    writer.Add(u"xgs_scene_object_class", TpoNode::String(u"Vehicle502_GroundRobo"));
    writer.Add(u"game_object_durability", TpoNode::Float(800.0f));
    writer.Add(u"animation_model",
               TpoNode::Array({TpoNode::Array({TpoNode::String(u"app:/object/GroundRobo.rab"), TpoNode::String(u"GroundRobo.mdb")}),
                               TpoNode::String(u"app:/object/GroundRobo.cas"), TpoNode::Data(GroundBundle())}));
    writer.Add(u"ragdoll", TpoNode::Array({TpoNode::String(u"app:/object/GroundRobo.hkt"),
                                           TpoNode::Data(InsectRagdollBinding(kGroundNodes, kGroundBones))}));
    writer.Add(u"vehicle_riding_position",
               TpoNode::Array({WrSeat(u"enter_driver", u"ride_driver", u"camera_driver", u"Vehicle_Driver", 0)}));
    // The 0 is the driver's seat, the only one in the list above.
    writer.Add(u"vehicle_weapon_setting", TpoNode::Array({TpoNode::Array({TpoNode::String(u"arm"), TpoNode::Int(0)})}));
    writer.Add(u"vehicle_setup", TpoNode::Array({TpoNode::Float(800.0f), TpoNode::Float(1.0f)}));
    // The clinging sphere's size and collision setting.
    writer.Add(u"cling_setting", TpoNode::Array({TpoNode::Float(0.5f), TpoNode::Int(0)}));
    writer.Add(u"se_table", WrNames({u"vehicle_hit_light", u"vehicle_wreck_blast", u"vehicle_wreck_fire",
                                     u"vehicle_wreck_blast2", u"vehicle_door_in", u"vehicle_door_out"}));
    // [1] walk 4, turn 0.04 a step, jump clip speed 1.5, launch 4 ahead and
    // 8 up, -, dodge clip speed 1.2; [2] the arm's gun in slot 0; [3] two
    // headlights.
    const TpoNode light = WrFloats({1.0f, 0.95f, 0.8f});
    // "light_l" and "light_r" are locators of GroundBundle and must keep their names. The gun is
    // the sample tank's "TankMachineGun.tpo", which the walking robot uses as well, so both robots
    // need the vehicle data packed beside their own.
    writer.Add(u"mission_setup",
               TpoNode::Array({WrFloats({1.0f, 1.0f}), WrFloats({4.0f, 0.04f, 1.5f, 4.0f, 8.0f, 0.0f, 1.2f}),
                               TpoNode::Array({TpoNode::Array({TpoNode::String(u"app:/object/TankMachineGun.tpo")})}),
                               TpoNode::Array({TpoNode::Array({TpoNode::String(u"light_l"), TpoNode::Float(0.6f),
                                                               TpoNode::Float(25.0f), light}),
                                               TpoNode::Array({TpoNode::String(u"light_r"), TpoNode::Float(0.6f),
                                                               TpoNode::Float(25.0f), light})})}));
    return writer.Write(datakit::Endian::Little);
}

std::vector<uint8_t> WrBytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

}  // namespace

// The map comes before the player, the robots and the ants that are placed on it. The soldier at z
// = -110 looks along +z with +x on his left, so the walking robot at (-21, -88) stands 22 ahead
// and 4 to his left, the ground robot 13 ahead and 3 to his right.
std::string RobotsBatch() {
    return "REM The walking robot and the ground robot on the sample map, ahead of\r\n"
           "REM the Vuduvi: the walking robot to his left, asleep, the ground robot\r\n"
           "REM to his right; giant ants far ahead. Walk up to the walking robot's\r\n"
           "REM left side and press E (the pad's ride button) to take the pilot's\r\n"
           "REM seat: it wakes. W and S (the left stick) walk it, and pushed on it\r\n"
           "REM runs; A and D turn it; Space (the pad's A) jumps, and held in the\r\n"
           "REM air its four boosters light and hold it hovering. Its right side\r\n"
           "REM takes the gunner, the second soldier (pad 1): the right stick\r\n"
           "REM (the mouse for a keyboard gunner) turns the turret (the right stick) turns the turret,\r\n"
           "REM the fire button (the right trigger) fires its twin gun. The ground\r\n"
           "REM robot's seat is on its right: the stick walks it in eight\r\n"
           "REM directions, the view turns it and raises its arm, the right\r\n"
           "REM trigger fires the arm's gun, the left trigger with the stick\r\n"
           "REM sideways dodges, A jumps.\r\n"
           "map_hup\r\n"
           "map Sample clear\r\n"
           "set_player_count 2\r\n"
           "player -25 1 -110 0\r\n"
           "vehicle WalkRobo.tpo -21 0.5 -88 0\r\n"
           "vehicle GroundRobo.tpo -28 0.5 -97 0\r\n"
           "enemy_group GiantAnt.tpo -25 0 -30 3.1415927 3\r\n";
}

// The file names here are the ones that the two parameter blocks give as "app:/object/..." paths.
// The ragdolls use the same node and bone tables as their bindings, and the walking robot's 800
// repeats the mass in walkrobo_rigid_body.
std::vector<datakit::CpkFileSpec> WalkRoboEntries() {
    return {
        ArchiveEntry("object", "WalkRobo.tpo", WalkRoboParameters()),
        ArchiveEntry("object", "WalkRobo.rab", RoboModelArchive()),
        ArchiveEntry("object", "WalkRobo.cas", RoboController()),
        ArchiveEntry("object", "WalkRobo.hkt", InsectRagdoll(kRoboNodes, kRoboBones, 800.0f)),
        ArchiveEntry("object", "GroundRobo.tpo", GroundRoboParameters()),
        ArchiveEntry("object", "GroundRobo.rab", GroundModelArchive()),
        ArchiveEntry("object", "GroundRobo.cas", GroundController()),
        ArchiveEntry("object", "GroundRobo.hkt", InsectRagdoll(kGroundNodes, kGroundBones, 150.0f)),
        ArchiveEntry("bat", "robots.bat", WrBytes(RobotsBatch())),
    };
}

}  // namespace sampledata
