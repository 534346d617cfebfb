#include "tools/sampledata/SoldierData.h"
#include "tools/sampledata/WeaponKindsData.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "animation_physics/animation/CasFormat.h"
#include "tools/datakit/animation/AnimationWriter.h"
#include "tools/datakit/mdb/MdbWriter.h"
#include "tools/datakit/physics/CollisionFileWriter.h"
#include "tools/datakit/physics/RagdollBindingWriter.h"
#include "tools/datakit/tpo/TpoWriter.h"
#include "tools/datakit/weapon/WeaponParamWriter.h"
#include "tools/sampledata/ArchiveEntry.h"
#include "tools/sampledata/HudData.h"
#include "tools/sampledata/RadarData.h"
#include "tools/sampledata/SoundData.h"
#include "tools/sampledata/TalkData.h"
#include "tools/sampledata/WeaponNames.h"

namespace sampledata {

namespace {

using datakit::TpoNode;

constexpr const char16_t* kSoldierArchive = u"app:/Object/Soldier.rab";
constexpr const char16_t* kSoldierController = u"app:/Object/Soldier.cas";
constexpr const char16_t* kSoldierRagdoll = u"app:/Object/Soldier.hkt";
constexpr const char16_t* kRifleArchive = u"app:/Weapon/Rifle.rab";

TpoNode SoldierFloats(std::initializer_list<float> values) {
    std::vector<TpoNode> out;
    for (float v : values) out.push_back(TpoNode::Float(v));
    return TpoNode::Array(out);
}

std::vector<uint8_t> Blob(const std::u16string& key, TpoNode value, datakit::Endian endian) {
    datakit::TpoWriter writer;
    writer.Add(key, std::move(value));
    return writer.Write(endian);
}

// The figure's nodes: a move node at the origin that the clips hold still
// (no root motion), the ragdoll chain pelvis - chest - "kubi" (the neck),
// the right hand that holds the weapon (on the chest, so the rifle keeps
// its aim whatever the arms do), the lamp on the head, and the jointed
// limbs: shoulders on the chest, hips (thighs) on the pelvis, knees (shins)
// on the thighs. Offsets in metres from the parent; restX, the limb's turn
// about its sideways axis at rest (radians; negative swings it forward).
// +z is the figure's front, +y up.
struct Node {
    const char16_t* name;
    int32_t parent;
    float local[3];
    float restX;
};
constexpr float kArmRestR = -1.17f;  // reaching forward and down to the grip
constexpr float kArmRestL = -1.0f;   // under the rifle's fore-end
constexpr Node kNodes[] = {
    {u"Root", -1, {0.0f, 0.0f, 0.0f}, 0.0f},          {u"Body", 0, {0.0f, 0.9f, 0.0f}, 0.0f},
    {u"move", 0, {0.0f, 0.0f, 0.0f}, 0.0f},           {u"pelvis", 0, {0.0f, 0.9f, 0.0f}, 0.0f},
    {u"chest", 3, {0.0f, 0.4f, 0.0f}, 0.0f},          {u"kubi", 4, {0.0f, 0.25f, 0.0f}, 0.0f},
    {u"hand_r", 4, {0.25f, 0.0f, 0.35f}, 0.0f},       {u"light_head", 5, {0.0f, 0.2f, 0.12f}, 0.0f},
    {u"arm_r", 4, {0.25f, 0.15f, 0.0f}, kArmRestR},   {u"arm_l", 4, {-0.25f, 0.15f, 0.0f}, kArmRestL},
    {u"thigh_l", 3, {-0.1f, 0.0f, 0.0f}, 0.0f},       {u"shin_l", 10, {0.0f, -0.45f, 0.0f}, 0.0f},
    {u"thigh_r", 3, {0.1f, 0.0f, 0.0f}, 0.0f},        {u"shin_r", 12, {0.0f, -0.45f, 0.0f}, 0.0f},
};
constexpr int32_t kBodyNode = 1;

// The ragdoll's capsules run from bottom to top with the radius around
// them. The lying doll's filter lets the pelvis and the neck meet (only a
// body and its parent ignore each other), so their capsules stay apart
// across the short chest: overlapping as built, they would push each other
// apart for ever against the joints and the doll would never come to rest.
struct Bone {
    const char* body;
    const char16_t* node;
    float bottom, top;
    int32_t parent;
    float radius;
};
constexpr Bone kBones[] = {{"pelvis", u"pelvis", 0.9f, 1.3f, -1, 0.12f},
                           {"chest", u"chest", 1.3f, 1.55f, 0, 0.15f},
                           {"kubi", u"kubi", 1.55f, 1.8f, 1, 0.1f}};

// The figure's materials: "Box" takes the player's colour (uniform, webbing
// and helmet), then bare skin and boots.
enum Material : int32_t { kCloth, kSkin, kBoots };

// One box of the figure, rigidly on its node: half-extents and centre in
// the node's space.
struct Part {
    int32_t node;
    float half[3];
    float centre[3];
    int32_t material;
};
constexpr Part kParts[] = {
    {3, {0.17f, 0.1f, 0.11f}, {0.0f, 0.02f, 0.0f}, kCloth},      // hips
    {4, {0.2f, 0.26f, 0.12f}, {0.0f, -0.07f, 0.0f}, kCloth},     // torso, 0.97 to 1.49 m
    {5, {0.11f, 0.12f, 0.11f}, {0.0f, 0.13f, 0.01f}, kSkin},     // head, up to 1.8 m
    {5, {0.125f, 0.04f, 0.125f}, {0.0f, 0.24f, 0.0f}, kCloth},   // helmet
    {5, {0.12f, 0.09f, 0.09f}, {0.0f, 0.16f, -0.03f}, kCloth},   // its shell over the back of the head
    {6, {0.045f, 0.05f, 0.06f}, {0.0f, 0.0f, 0.0f}, kSkin},      // right hand on the grip
    {8, {0.055f, 0.19f, 0.055f}, {0.0f, -0.19f, 0.0f}, kCloth},  // right arm
    {9, {0.055f, 0.19f, 0.055f}, {0.0f, -0.19f, 0.0f}, kCloth},  // left arm
    {10, {0.075f, 0.22f, 0.075f}, {0.0f, -0.225f, 0.0f}, kCloth},
    {11, {0.065f, 0.2f, 0.065f}, {0.0f, -0.2f, 0.0f}, kCloth},
    {11, {0.06f, 0.03f, 0.11f}, {0.0f, -0.42f, 0.05f}, kBoots},
    {12, {0.075f, 0.22f, 0.075f}, {0.0f, -0.225f, 0.0f}, kCloth},
    {13, {0.065f, 0.2f, 0.065f}, {0.0f, -0.2f, 0.0f}, kCloth},
    {13, {0.06f, 0.03f, 0.11f}, {0.0f, -0.42f, 0.05f}, kBoots},
};

}  // namespace

datakit::MdbSpec SoldierModelSpec() {
    datakit::MdbSpec spec;
    // Names 0 and 1 stay "Root" and the player-coloured material's "Box".
    spec.names = {u"Root", u"Box"};
    spec.nodes.assign(std::size(kNodes), datakit::MdbNodeSpec{});
    for (size_t i = 0; i < std::size(kNodes); ++i) {
        datakit::MdbNodeSpec& node = spec.nodes[i];
        node.parent = kNodes[i].parent;
        if (i == 0) {
            node.name = 0;
        } else {
            spec.names.emplace_back(kNodes[i].name);
            node.name = static_cast<int32_t>(spec.names.size() - 1);
        }
        // The turn about x in row-vector form: y goes towards +z.
        const float c = std::cos(kNodes[i].restX), s = std::sin(kNodes[i].restX);
        node.local[5] = c;
        node.local[6] = s;
        node.local[9] = -s;
        node.local[10] = c;
        node.local[12] = kNodes[i].local[0];
        node.local[13] = kNodes[i].local[1];
        node.local[14] = kNodes[i].local[2];
    }
    // The whole figure's bounds, wide enough for the roll and the swing.
    datakit::MdbNodeSpec& body = spec.nodes[kBodyNode];
    body.boxFlag = 1;
    body.halfExtents[0] = 0.6f;
    body.halfExtents[1] = 1.0f;
    body.halfExtents[2] = 0.6f;
    datakit::LinkMdbNodes(spec.nodes);
    const float olive[4] = {0.35f, 0.42f, 0.25f, 1.0f};
    const float skin[4] = {0.85f, 0.66f, 0.52f, 1.0f};
    const float boots[4] = {0.16f, 0.14f, 0.12f, 1.0f};
    spec.materials.push_back(datakit::LitMaterialSpec(1, olive));
    spec.names.emplace_back(u"Skin");
    spec.materials.push_back(datakit::LitMaterialSpec(static_cast<int32_t>(spec.names.size() - 1), skin));
    spec.names.emplace_back(u"Boots");
    spec.materials.push_back(datakit::LitMaterialSpec(static_cast<int32_t>(spec.names.size() - 1), boots));
    for (const Part& part : kParts) spec.meshes.push_back(datakit::BoxMeshSpec(part.node, part.half, part.centre, part.material));
    return spec;
}

namespace {

std::vector<uint8_t> SoldierModel() { return datakit::WriteMdb(SoldierModelSpec()); }

// A long, thin box held along +z, its muzzle 0.6 ahead of its origin.
std::vector<uint8_t> RifleModel() {
    const float steel[4] = {0.2f, 0.2f, 0.22f, 1.0f};
    datakit::MdbSpec spec = datakit::BoxModelSpec(0.04f, 0.06f, 0.45f, steel);
    spec.nodes[0].local[14] = 0.15f;
    return datakit::WriteMdb(spec);
}

// A rifle cartridge's brass case lying along +z: the tube and, at its back,
// the darker rim around the spent primer. Exaggerated a little, so that it
// shows at the following camera's distance.
constexpr float kCaseRadius = 0.015f;
constexpr float kCaseHalfLength = 0.035f;

std::vector<uint8_t> ShellCaseModel() {
    const float brass[4] = {0.78f, 0.6f, 0.22f, 1.0f};
    const float rim[4] = {0.45f, 0.33f, 0.12f, 1.0f};
    datakit::MdbSpec spec = datakit::BoxModelSpec(kCaseRadius, kCaseRadius, kCaseHalfLength, brass);
    spec.names.emplace_back(u"Rim");
    datakit::MdbMaterialSpec back = spec.materials[0];
    back.name = static_cast<int32_t>(spec.names.size() - 1);
    back.params[0].value[0] = rim[0];
    back.params[0].value[1] = rim[1];
    back.params[0].value[2] = rim[2];
    spec.materials.push_back(back);
    const float rimHalf[3] = {kCaseRadius * 1.15f, kCaseRadius * 1.15f, 0.004f};
    const float rimCentre[3] = {0.0f, 0.0f, -kCaseHalfLength + 0.003f};
    spec.meshes.push_back(datakit::BoxMeshSpec(0, rimHalf, rimCentre, 1));
    return datakit::WriteMdb(spec);
}

// A box body of `bodyColour` with a cap box named `capName` of `capColour`.
std::vector<uint8_t> CappedModel(const float (&body)[3], const float (&bodyColour)[4], const float (&capHalf)[3],
                                 const float (&capCentre)[3], const float (&capColour)[4], const char16_t* capName) {
    datakit::MdbSpec spec = datakit::BoxModelSpec(body[0], body[1], body[2], bodyColour);
    spec.names.emplace_back(capName);
    datakit::MdbMaterialSpec cap = spec.materials[0];
    cap.name = static_cast<int32_t>(spec.names.size() - 1);
    for (int k = 0; k < 3; ++k) cap.params[0].value[k] = capColour[k];
    spec.materials.push_back(cap);
    spec.meshes.push_back(datakit::BoxMeshSpec(0, capHalf, capCentre, 1));
    return datakit::WriteMdb(spec);
}

// The grenade launcher's round in model units (the grenade scales it by
// its size): an olive body with a brass fuse cap at its nose.
std::vector<uint8_t> GrenadeModel() {
    return CappedModel({1.0f, 1.0f, 1.3f}, {0.33f, 0.4f, 0.2f, 1.0f}, {0.6f, 0.6f, 0.3f}, {0.0f, 0.0f, 1.5f},
                       {0.8f, 0.62f, 0.25f, 1.0f}, u"Fuse");
}

// The napalm canister in world units: an orange drum with a dark igniter
// at its nose.
std::vector<uint8_t> NapalmModel() {
    return CappedModel({0.15f, 0.15f, 0.25f}, {0.85f, 0.4f, 0.1f, 1.0f}, {0.08f, 0.08f, 0.05f}, {0.0f, 0.0f, 0.3f},
                       {0.2f, 0.2f, 0.2f, 1.0f}, u"Igniter");
}

// The smoke candle in world units: a red stick with a white striker cap.
std::vector<uint8_t> SmokeCandleModel() {
    return CappedModel({0.05f, 0.05f, 0.18f}, {0.85f, 0.1f, 0.1f, 1.0f}, {0.055f, 0.055f, 0.03f}, {0.0f, 0.0f, 0.21f},
                       {0.95f, 0.95f, 0.9f, 1.0f}, u"Cap");
}

// The case's body: one light capsule along the case, which hears its
// contacts every step while it touches the ground (it clicks on a bounce).
std::vector<uint8_t> ShellCaseCollision() {
    datakit::RagdollBoneSpec body;
    body.name = "case";
    body.from[2] = -(kCaseHalfLength - kCaseRadius);
    body.to[1] = 0.0f;
    body.to[2] = kCaseHalfLength - kCaseRadius;
    body.radius = kCaseRadius;
    body.mass = 0.02f;
    body.contactPointCallbackDelay = 0;
    return datakit::WriteRagdollCollisionFile(datakit::RagdollSpec{{body}});
}

datakit::CanmNodeSpec Still(const char16_t* node) {
    datakit::CanmNodeSpec n;
    n.name = node;
    n.tracks[0] = 0;
    return n;
}

// The main layer's clips: where the pelvis sits (height, and its turn about
// the sideways axis), the bend of the chest and the neck, and the limbs'
// turns about their sideways axes (radians; negative swings forward, a
// shin's positive angle bends its knee).
struct Pose {
    float pelvisY = 0.9f;
    float pelvisX = 0.0f;
    float chest = 0.0f;
    float kubi = 0.0f;
    float armR = kArmRestR, armL = kArmRestL;
    float thighL = 0.0f, shinL = 0.0f, thighR = 0.0f, shinR = 0.0f;
};

constexpr float kTurn = 6.2831853f;

float Wave(float p, float cycles = 1.0f) { return std::sin(kTurn * p * cycles); }
// 0 at the ends, 1 in the middle, smoothly.
float Hump(float p) { return 0.5f - 0.5f * std::cos(kTurn * p); }

// The idle: breathing lifts the chest a little.
Pose StandPose(float p) {
    Pose pose;
    pose.chest = -0.02f * Hump(p);
    pose.kubi = 0.02f * Hump(p);
    pose.armL = kArmRestL - 0.03f * Hump(p);
    return pose;
}

// One stride of each leg: the thighs swing against each other, a knee bends
// while its leg swings through, the hips bob twice and the free arm swings
// against its leg; the rifle arm barely moves.
Pose StridePose(float p, float swing, float knee, float bob) {
    Pose pose;
    const float s = Wave(p);
    pose.thighL = -swing * s;
    pose.thighR = swing * s;
    pose.shinL = knee * std::max(0.0f, std::sin(kTurn * p + 0.6f));
    pose.shinR = knee * std::max(0.0f, -std::sin(kTurn * p + 0.6f));
    pose.pelvisY = 0.9f - bob * (0.5f + 0.5f * std::cos(2.0f * kTurn * p));
    pose.armL = kArmRestL + 0.5f * swing * s;
    pose.armR = kArmRestR - 0.1f * swing * s;
    return pose;
}
Pose WalkPose(float p) { return StridePose(p, 0.45f, 0.7f, 0.03f); }
Pose RunPose(float p) { return StridePose(p, 0.8f, 1.3f, 0.06f); }

// Knees bent, hips down: the take-off and the landing.
Pose Crouch(float depth) {
    Pose pose;
    pose.pelvisY = 0.9f - 0.18f * depth;
    pose.thighL = pose.thighR = -0.7f * depth;
    pose.shinL = pose.shinR = 1.3f * depth;
    pose.chest = 0.15f * depth;
    return pose;
}
Pose JumpStartPose(float p) { return Crouch(p); }
// In the air: the knees come up to the chest.
Pose JumpUpPose(float p) {
    Pose pose;
    pose.thighL = -0.4f - 1.0f * p;
    pose.thighR = -0.2f - 1.2f * p;
    pose.shinL = pose.shinR = 0.6f + 1.0f * p;
    pose.armL = kArmRestL - 0.3f * p;
    return pose;
}
// Falling: the legs reach down for the ground.
Pose JumpFallPose(float p) {
    Pose pose = JumpUpPose(1.0f - p);
    pose.thighL = -1.4f + 1.2f * p;
    pose.thighR = -1.4f + 1.3f * p;
    pose.shinL = pose.shinR = 1.6f - 1.3f * p;
    return pose;
}
Pose JumpLandPose(float p) { return Crouch(1.0f - p); }

// The roll: one whole turn forward about the sideways axis, the body balled
// up (knees to the chest, head down, hips low) in the middle of it.
Pose DodgePose(float p) {
    const float ball = Hump(p);
    Pose pose;
    // Slow out of and into the stand, fast upside down.
    pose.pelvisX = kTurn * (p - std::sin(kTurn * p) / kTurn);
    pose.pelvisY = 0.9f - 0.4f * ball;
    pose.chest = 0.6f * ball;
    pose.kubi = 0.4f * ball;
    pose.thighL = pose.thighR = -1.9f * ball;
    pose.shinL = pose.shinR = 2.2f * ball;
    pose.armR = kArmRestR + 0.2f * ball;
    pose.armL = kArmRestL - 0.3f * ball;
    return pose;
}

// What the weapon layer adds to the upper body: turns of the chest and of
// both arms about their sideways axes.
struct Offset {
    float chest = 0.0f, armR = 0.0f, armL = 0.0f;
};
Offset AimOffset(float) { return {}; }
// A shot kicks the arms up and the chest back, and they settle before the
// next shot (the fire interval is the clip's length).
Offset FireOffset(float p) {
    const float kick = p < 0.25f ? p / 0.25f : std::max(0.0f, 1.0f - (p - 0.25f) / 0.6f);
    return {-0.05f * kick, -0.3f * kick, -0.2f * kick};
}
// The reload: the right arm drops down and back to the belt for the new
// magazine and comes back up to the grip; the left arm dips with it.
Offset ReloadOffset(float p) {
    const float down = p < 0.3f ? p / 0.3f : p < 0.6f ? 1.0f : std::max(0.0f, 1.0f - (p - 0.6f) / 0.4f);
    return {0.05f * down, 1.4f * down, 0.4f * down};
}
Offset ReloadFinishOffset(float p) { return {0.0f, 0.0f, 0.15f * Hump(p)}; }
Offset ChangeOffset(float p) { return {0.0f, 0.5f * Hump(p), 0.3f * Hump(p)}; }

// Clips by sequence, each in a sequence of its own name. The first five
// names and lengths are what the weapon's reload and the roll count on (the
// magazine goes in at frame 24 of "reload").
enum Sequence : uint32_t {
    kLoop, kShort, kRoll, kReload, kFinish, kWalk, kRun, kJumpStart, kJumpUp, kJumpFall, kJumpLand,
    kAim, kFire, kChange, kSequenceCount
};
struct Clip {
    const char16_t* name;
    float length;
    uint32_t keys;  // poses sampled at even steps, first and last at the ends
    bool loops;
    Pose (*pose)(float);
    Offset (*offset)(float);  // the weapon layer's clips
};
constexpr Clip kClips[kSequenceCount] = {
    {u"loop", 60.0f, 7, true, StandPose, nullptr},
    {u"short", 6.0f, 2, false, StandPose, nullptr},
    {u"roll", 30.0f, 16, false, DodgePose, nullptr},
    {u"reload", 40.0f, 11, false, nullptr, ReloadOffset},
    {u"reload_finish", 12.0f, 5, false, nullptr, ReloadFinishOffset},
    {u"walk", 60.0f, 17, true, WalkPose, nullptr},
    {u"run", 40.0f, 17, true, RunPose, nullptr},
    {u"jump_start", 6.0f, 3, false, JumpStartPose, nullptr},
    {u"jump_up", 6.0f, 3, false, JumpUpPose, nullptr},
    {u"jump_fall", 6.0f, 3, false, JumpFallPose, nullptr},
    {u"jump_land", 6.0f, 4, false, JumpLandPose, nullptr},
    {u"aim", 60.0f, 1, true, nullptr, AimOffset},
    {u"fire", 6.0f, 7, false, nullptr, FireOffset},
    {u"change", 6.0f, 3, false, nullptr, ChangeOffset},
};

// The clip's keyed tracks, added to the image's track pool.
datakit::CanmClipSpec BuildClip(const Clip& c, datakit::CanmSpec& image) {
    datakit::CanmClipSpec clip;
    clip.name = c.name;
    clip.length = c.length;
    clip.flags = c.loops ? 1u : 0u;
    clip.keyCount = c.keys;
    clip.keyInterval = c.keys > 1 ? c.length / static_cast<float>(c.keys - 1) : c.length;
    auto at = [&](uint32_t k) { return c.keys > 1 ? static_cast<float>(k) / static_cast<float>(c.keys - 1) : 0.0f; };
    auto track = [&](auto value) {
        std::vector<std::array<float, 3>> keys;
        for (uint32_t k = 0; k < c.keys; ++k) keys.push_back(value(at(k)));
        image.tracks.push_back(datakit::KeyedTrack(keys));
        return static_cast<uint16_t>(image.tracks.size() - 1);
    };
    auto turnX = [](float a) { return std::array<float, 3>{a, 0.0f, 0.0f}; };
    if (c.pose) {
        clip.nodes.push_back(Still(u"move"));
        const uint16_t place = track([&](float p) { return std::array<float, 3>{0.0f, c.pose(p).pelvisY, 0.0f}; });
        clip.nodes.push_back(datakit::CanmNode(u"pelvis", place, track([&](float p) { return turnX(c.pose(p).pelvisX); })));
        struct Limb {
            const char16_t* node;
            float Pose::*angle;
        };
        const Limb limbs[] = {{u"chest", &Pose::chest},   {u"kubi", &Pose::kubi},     {u"arm_r", &Pose::armR},
                              {u"arm_l", &Pose::armL},    {u"thigh_l", &Pose::thighL}, {u"shin_l", &Pose::shinL},
                              {u"thigh_r", &Pose::thighR}, {u"shin_r", &Pose::shinR}};
        for (const Limb& limb : limbs)
            clip.nodes.push_back(datakit::CanmNode(limb.node, datakit::kCanmNoTrack,
                                          track([&](float p) { return turnX(c.pose(p).*limb.angle); })));
    } else {
        struct Limb {
            const char16_t* node;
            float Offset::*angle;
        };
        const Limb limbs[] = {{u"chest", &Offset::chest}, {u"arm_r", &Offset::armR}, {u"arm_l", &Offset::armL}};
        for (const Limb& limb : limbs)
            clip.nodes.push_back(datakit::CanmNode(limb.node, datakit::kCanmNoTrack,
                                          track([&](float p) { return turnX(c.offset(p).*limb.angle); })));
    }
    return clip;
}

// The main layer's animations sample their clip and add the weapon layer's
// turns of the upper body (the weapon layer evaluates on the way).
constexpr int32_t kWeaponLayer = 1;

datakit::CasAnimationSpec Plays(const std::u16string& name, uint32_t sequence, bool addWeaponLayer = false) {
    datakit::CasCommandSpec sample;
    sample.op = xgl::anm::kOpSample;
    sample.a[0] = datakit::CasPose(-1, -1);
    sample.a[1] = datakit::CasInt(static_cast<int32_t>(sequence));
    sample.a[2] = datakit::CasLayerTime();
    datakit::CasAnimationSpec a;
    a.name = name;
    a.update = datakit::CasCommandList{sample};
    if (addWeaponLayer) {
        datakit::CasCommandSpec add;
        add.op = xgl::anm::kOpRotateAdd;
        add.a[0] = datakit::CasPose(-1, -1);
        add.a[1] = datakit::CasPose(-1, -1);
        add.a[2] = datakit::CasPose(kWeaponLayer, -1);
        a.update->push_back(add);
        // A short blend from the last pose into the new one.
        a.defaultTransition->fadeLength = 4.0f;
    }
    a.end = datakit::CasEndSequence(sequence);
    return a;
}

// The base clip of each "assault_" animation.
Sequence BaseClipOf(const std::u16string& suffix) {
    auto starts = [&](const char16_t* head) { return suffix.rfind(head, 0) == 0; };
    if (starts(u"walk") || starts(u"turn_step")) return kWalk;
    if (starts(u"run") || starts(u"cut_back")) return kRun;
    if (starts(u"jump_start")) return kJumpStart;
    if (starts(u"jump_up")) return kJumpUp;
    if (starts(u"jump_fall")) return kJumpFall;
    if (starts(u"jump_land")) return kJumpLand;
    return kLoop;
}

constexpr const char16_t* kBaseSuffixes[] = {
    u"stand",        u"turn_step_l",  u"turn_step_r",  u"walk_f",       u"walk_b",      u"walk_l",
    u"walk_r",       u"run_f",        u"run_b",        u"run_l",        u"run_r",       u"cut_back_f",
    u"cut_back_b",   u"cut_back_l",   u"cut_back_r",   u"jump_start",   u"jump_start_f", u"jump_start_b",
    u"jump_start_l", u"jump_start_r", u"jump_up",      u"jump_up_f",    u"jump_up_b",   u"jump_up_l",
    u"jump_up_r",    u"jump_fall",    u"jump_fall_f",  u"jump_fall_b",  u"jump_fall_l", u"jump_fall_r",
    u"jump_land",    u"jump_land_f",  u"jump_land_b",  u"jump_land_l",  u"jump_land_r", u"wake_up_u",
    u"wake_up_d"};
constexpr const char16_t* kPlainNames[] = {u"down",          u"capture_netA", u"capture_netB",
                                           u"capture_netC", u"swim_stay",    u"swim_f"};
constexpr const char16_t* kVariables[] = {u"v_angle",      u"v_turn_speed",      u"v_move_x",
                                          u"v_move_z",     u"v_stand_turn",      u"v_vehicle_angle_s",
                                          u"v_vehicle_angle_v"};

// ---- Hits: lying, getting up, the web and the appeal gesture ----

// Lying limp on the back: the ragdoll drives the body, the clip only holds
// the limbs loose.
Pose DownPose(float) {
    Pose pose;
    pose.pelvisY = 0.15f;
    pose.pelvisX = -1.45f;
    pose.armR = -0.3f;
    pose.armL = -0.3f;
    pose.thighL = pose.thighR = -0.2f;
    return pose;
}
// From lying on the back: sitting up, knees drawn in, then standing.
Pose WakeUpPose(float p) {
    const float rise = std::min(1.0f, p * 1.25f);
    Pose pose;
    pose.pelvisY = 0.15f + 0.75f * rise * rise;
    pose.pelvisX = -1.45f * (1.0f - std::min(1.0f, p * 2.0f));
    pose.chest = 0.5f * Hump(std::min(p, 0.5f));
    pose.thighL = pose.thighR = -1.2f * Hump(std::min(p * 0.8f, 0.5f));
    pose.shinL = pose.shinR = 1.8f * Hump(std::min(p * 0.8f, 0.5f));
    return pose;
}
// Stuck in a web: arms and legs spread and twitching.
Pose WebPose(float p) {
    Pose pose;
    pose.armR = -2.6f + 0.1f * Wave(p, 3.0f);
    pose.armL = -2.6f - 0.1f * Wave(p, 2.0f);
    pose.thighL = -0.3f;
    pose.thighR = 0.3f;
    return pose;
}
// The appeal gesture: the left arm waves overhead.
Offset WaveOffset(float p) { return {0.0f, 0.0f, -2.4f * Hump(std::min(p * 2.0f, 0.5f)) + 0.3f * Wave(p, 3.0f)}; }

constexpr Clip kHitClips[] = {
    {u"down", 30.0f, 2, true, DownPose, nullptr},
    {u"wake_up", 50.0f, 11, false, WakeUpPose, nullptr},
    {u"capture_net", 60.0f, 7, true, WebPose, nullptr},
    {u"appeal_wave", 90.0f, 13, false, nullptr, WaveOffset},
};
constexpr const char16_t* kAppealName = u"wave";

// Adds the hit clips as sequences after the others and points the lying,
// wake-up and web animations of the main layer at them; the "appeal" layer
// plays the gesture.
void AddHitClips(datakit::CasSpec& spec, datakit::CasLayerSpec& main) {
    const uint32_t first = static_cast<uint32_t>(spec.sequences.size());
    for (uint32_t i = 0; i < std::size(kHitClips); ++i) {
        spec.clips.clips.push_back(BuildClip(kHitClips[i], spec.clips));
        spec.sequences.push_back({kHitClips[i].name, {static_cast<uint32_t>(spec.clips.clips.size() - 1)}});
    }
    auto sequenceOf = [&](const std::u16string& name) -> int32_t {
        if (name == u"down") return static_cast<int32_t>(first);
        if (name == u"assault_wake_up_u" || name == u"assault_wake_up_d") return static_cast<int32_t>(first + 1);
        if (name.rfind(u"capture_net", 0) == 0) return static_cast<int32_t>(first + 2);
        return -1;
    };
    for (datakit::CasAnimationSpec& a : main.animations) {
        const int32_t sequence = sequenceOf(a.name);
        if (sequence >= 0) a = Plays(a.name, static_cast<uint32_t>(sequence), true);
    }
    datakit::CasLayerSpec appeal{u"appeal", {}};
    appeal.animations.push_back(Plays(std::u16string(u"appeal_") + kAppealName, first + 3));
    spec.layers.push_back(appeal);
}

// The appeal files' folder: "<folder><name>.canm".
constexpr const char16_t* kAppealFolder = u"app:/Object/Appeal_";

void AddAppealKey(datakit::TpoWriter& writer) {
    writer.Add(u"appeal_animation", TpoNode::Array({TpoNode::String(u"appeal"), TpoNode::String(kAppealFolder)}));
}

// The file form of the appeal gesture, for the names no layer knows.
std::vector<uint8_t> AppealFile() {
    datakit::CanmSpec image;
    image.tracks = {datakit::ConstantTrack(0.0f, 0.0f, 0.0f)};
    datakit::CanmClipSpec clip = BuildClip({kAppealName, 90.0f, 13, false, nullptr, WaveOffset}, image);
    image.clips.push_back(clip);
    return datakit::WriteCanm(image);
}

}  // namespace

datakit::CasSpec FigureControllerSpec(const char16_t* prefix) {
    datakit::CasSpec spec;
    spec.clips.tracks = {datakit::ConstantTrack(0.0f, 0.0f, 0.0f)};
    for (uint32_t s = 0; s < kSequenceCount; ++s) {
        spec.clips.clips.push_back(BuildClip(kClips[s], spec.clips));
        spec.sequences.push_back({kClips[s].name, {s}});
    }
    datakit::CasLayerSpec main{u"main", {}};
    for (const char16_t* suffix : kBaseSuffixes)
        main.animations.push_back(Plays(std::u16string(prefix) + u"_" + suffix, BaseClipOf(suffix), true));
    for (const char16_t* plain : kPlainNames) main.animations.push_back(Plays(plain, kLoop, true));
    main.animations.push_back(Plays(u"dodge", kRoll, true));
    datakit::CasLayerSpec weapon{u"weapon", {}};
    weapon.animations = {Plays(u"rifle_aim", kAim),           Plays(u"rifle_change_down", kChange),
                         Plays(u"rifle_change_up", kChange),  Plays(u"rifle_reload", kReload),
                         Plays(u"rifle_reload_finish", kFinish), Plays(u"rifle_fire", kFire)};
    spec.layers = {main, weapon};
    AddHitClips(spec, spec.layers[0]);
    for (const char16_t* v : kVariables) spec.variables.push_back({v, 0, 0.0f, 0});
    spec.variables.push_back({u"v_walk_run_border", 0, 3.0f, 0});
    // Frames of the clip per metre walked or run, times 60: a walking stride
    // pair covers 1.5 m, a running one 2 m.
    spec.variables.push_back({u"v_walk_animation_speed", 0, 40.0f, 0});
    spec.variables.push_back({u"v_run_animation_speed", 0, 20.0f, 0});
    spec.variables.push_back({u"v_stand_turn_reset_l", 0, 10.0f, 0});
    spec.variables.push_back({u"v_stand_turn_reset_r", 0, -10.0f, 0});
    spec.variables.push_back({u"v_weapon_grip_ik_target", 2, 0.0f, 0});
    return spec;
}

datakit::CasAnimationSpec FigureAnimation(const std::u16string& name, uint32_t sequence) {
    return Plays(name, sequence, true);
}

datakit::CasAnimationSpec FigureLayerAnimation(const std::u16string& name, uint32_t sequence) {
    return Plays(name, sequence, false);
}

namespace {

// Running with both arms thrown up over the head.
Pose PanicRunPose(float p) {
    Pose pose = RunPose(p);
    pose.armR = -2.7f + 0.25f * Wave(p, 2.0f);
    pose.armL = -2.7f - 0.25f * Wave(p, 2.0f);
    pose.chest = 0.1f;
    return pose;
}
// Ducking with the arms over the head, then standing up again.
Pose CowerPose(float p) {
    const float duck = Hump(p);
    Pose pose = Crouch(duck);
    pose.armR = kArmRestR + (-2.4f - kArmRestR) * duck;
    pose.armL = kArmRestL + (-2.4f - kArmRestL) * duck;
    pose.kubi = 0.5f * duck;
    return pose;
}
// Startled: a jump back on the spot with the arms flung out.
Pose StartlePose(float p) {
    const float h = Hump(p);
    Pose pose;
    pose.pelvisY = 0.9f + 0.1f * h;
    pose.chest = -0.3f * h;
    pose.kubi = -0.3f * h;
    pose.armR = kArmRestR - 1.6f * h;
    pose.armL = kArmRestL - 1.6f * h;
    return pose;
}

// The booster moves of the heavy soldier. A dash: leaning into it, arms
// swept back, the legs trailing.
Pose BoostDashPose(float p) {
    const float lean = Hump(std::min(p * 0.8f, 0.5f));
    Pose pose;
    pose.pelvisX = 0.45f * lean;
    pose.chest = 0.3f * lean;
    pose.armR = kArmRestR + 1.6f * lean;
    pose.armL = kArmRestL + 1.5f * lean;
    pose.thighL = -0.5f * lean;
    pose.thighR = 0.35f * lean;
    pose.shinL = 0.6f * lean;
    pose.shinR = 0.9f * lean;
    return pose;
}
// The crouch before a high jump: deep, arms drawn back.
Pose BoostCrouchPose(float p) {
    const float depth = std::min(1.0f, p * 1.4f);
    Pose pose = Crouch(1.4f * depth);
    pose.chest = 0.35f * depth;
    pose.armR = kArmRestR + 1.2f * depth;
    pose.armL = kArmRestL + 1.1f * depth;
    return pose;
}
// Rising on the jets: legs together and straight, arms out and down.
Pose BoostRisePose(float p) {
    Pose pose;
    pose.thighL = pose.thighR = 0.1f + 0.05f * Wave(p, 2.0f);
    pose.armR = -0.5f;
    pose.armL = -0.5f;
    pose.kubi = -0.2f;
    return pose;
}
// From lying on the back straight up onto the jets.
Pose BoostDownRisePose(float p) {
    const float up = std::min(1.0f, p * 2.5f);
    Pose pose = BoostRisePose(p);
    pose.pelvisX = -1.45f * (1.0f - up);
    pose.thighL = pose.thighR = -0.9f * Hump(std::min(p * 1.2f, 0.5f));
    pose.shinL = pose.shinR = 1.2f * Hump(std::min(p * 1.2f, 0.5f));
    return pose;
}

// The hammer and the shield. Charging: the right arm swings up and back
// over the shoulder and stays there (weapon layer).
Offset HammerChargeOffset(float p) {
    const float up = std::min(1.0f, p * 1.5f);
    return {-0.15f * up, -1.6f * up, 0.2f * up};
}
// The strike: from overhead down and forward through the target, the body
// following into a crouch.
Pose HammerStrikePose(float p) {
    const float swing = std::min(1.0f, p * 2.5f);
    Pose pose = Crouch(0.6f * Hump(std::min(p, 0.5f)));
    pose.armR = -2.8f + 2.3f * swing;
    pose.armL = kArmRestL + 0.4f * swing;
    pose.chest = 0.35f * swing * (1.0f - p);
    return pose;
}
// Raising the shield: the left arm comes up across the chest (weapon layer),
// and lowering it again.
Offset GuardOffset(float p) { return {0.05f * p, 0.0f, -0.6f * std::min(1.0f, p * 2.0f)}; }
Offset GuardEndOffset(float p) { return {0.05f * (1.0f - p), 0.0f, -0.6f * (1.0f - p)}; }
// The bash: a lunge behind the raised shield.
Pose ShieldBashPose(float p) {
    const float lunge = Hump(std::min(p * 0.8f, 0.5f));
    Pose pose;
    pose.pelvisX = 0.35f * lunge;
    pose.chest = 0.2f * lunge;
    pose.armL = kArmRestL - 0.8f * lunge;
    pose.thighL = -0.7f * lunge;
    pose.shinL = 0.5f * lunge;
    pose.thighR = 0.3f * lunge;
    return pose;
}

// Flying on the wing unit: leaning forward, legs trailing and swaying a
// little, arms held out from the body.
Pose FlyPose(float p) {
    Pose pose;
    pose.pelvisX = 0.5f;
    pose.chest = 0.15f;
    pose.kubi = -0.4f;
    pose.armL = kArmRestL + 0.3f;
    pose.thighL = 0.25f + 0.08f * Wave(p);
    pose.thighR = 0.25f - 0.08f * Wave(p);
    pose.shinL = pose.shinR = 0.35f;
    return pose;
}

// The carried weapon kinds. The pile banker: set by drawing the right arm
// back with the body low, then the strike drives it forward and the body
// rocks back with the recoil.
Pose PileSetPose(float p) {
    const float set = std::min(1.0f, p * 1.6f);
    Pose pose = Crouch(0.5f * set);
    pose.chest = 0.2f * set;
    pose.armR = kArmRestR + 0.9f * set;
    pose.armL = kArmRestL - 0.3f * set;
    return pose;
}
Pose PileRecoilPose(float p) {
    const float thrust = 1.0f - std::min(1.0f, p * 4.0f);
    const float rock = Hump(p);
    Pose pose = Crouch(0.5f * (1.0f - p));
    pose.armR = kArmRestR - 0.5f * (1.0f - thrust) * (1.0f - p) + 0.9f * thrust;
    pose.chest = 0.2f * thrust - 0.25f * rock;
    pose.pelvisX = -0.15f * rock;
    return pose;
}
// The swing combo: a forehand cut from high right down across the body, a
// backhand back across, and an overhead blow into a crouch.
Pose SwingCutPose(float p, float from, float to, float lunge) {
    const float s = std::min(1.0f, p * 2.2f);
    Pose pose;
    pose.armR = from + (to - from) * s;
    pose.chest = 0.15f * lunge * Hump(std::min(p, 0.5f) * 2.0f * 0.5f);
    pose.thighL = -0.5f * lunge * Hump(std::min(p * 1.2f, 0.5f));
    pose.shinL = 0.4f * lunge * Hump(std::min(p * 1.2f, 0.5f));
    return pose;
}
Pose SwingAPose(float p) { return SwingCutPose(p, -2.6f, -0.4f, 1.0f); }
Pose SwingBPose(float p) { return SwingCutPose(p, -0.3f, -2.2f, 0.6f); }
Pose SwingCPose(float p) {
    Pose pose = SwingCutPose(p, -3.0f, -0.2f, 1.4f);
    pose.pelvisY -= 0.25f * Hump(std::min(p, 0.5f));
    return pose;
}
// The throw (weapon layer): the arm draws back over the shoulder and holds,
// then comes over and forward.
Offset ThrowHoldOffset(float p) {
    const float up = std::min(1.0f, p * 2.0f);
    return {-0.1f * up, -1.5f * up, 0.3f * up};
}
Offset ThrowThrowOffset(float p) {
    const float s = std::min(1.0f, p * 2.5f);
    return {-0.1f + 0.35f * s, -1.5f + 1.9f * s, 0.3f - 0.3f * s};
}

constexpr Clip kFigureClips[] = {
    {u"panic_run", 40.0f, 17, true, PanicRunPose, nullptr},
    {u"cower", 60.0f, 13, false, CowerPose, nullptr},
    {u"startle", 30.0f, 9, false, StartlePose, nullptr},
    {u"boost_dash", 30.0f, 11, false, BoostDashPose, nullptr},
    {u"boost_crouch", 16.0f, 7, false, BoostCrouchPose, nullptr},
    {u"boost_rise", 40.0f, 9, true, BoostRisePose, nullptr},
    {u"boost_down_rise", 40.0f, 11, false, BoostDownRisePose, nullptr},
    {u"hammer_charge", 20.0f, 7, false, nullptr, HammerChargeOffset},
    {u"hammer_strike", 30.0f, 13, false, HammerStrikePose, nullptr},
    {u"guard", 10.0f, 5, false, nullptr, GuardOffset},
    {u"guard_end", 10.0f, 5, false, nullptr, GuardEndOffset},
    {u"shield_bash", 24.0f, 11, false, ShieldBashPose, nullptr},
    {u"fly", 60.0f, 9, true, FlyPose, nullptr},
    {u"pile_set", 14.0f, 8, false, PileSetPose, nullptr},
    {u"pile_recoil", 18.0f, 10, false, PileRecoilPose, nullptr},
    {u"swing_a", 20.0f, 11, false, SwingAPose, nullptr},
    {u"swing_b", 20.0f, 11, false, SwingBPose, nullptr},
    {u"swing_c", 26.0f, 14, false, SwingCPose, nullptr},
    {u"throw_hold", 10.0f, 6, false, nullptr, ThrowHoldOffset},
    {u"throw_throw", 16.0f, 9, false, nullptr, ThrowThrowOffset},
};

}  // namespace

uint32_t AddFigureClip(datakit::CasSpec& spec, FigureClip which) {
    const Clip& c = kFigureClips[static_cast<size_t>(which)];
    spec.clips.clips.push_back(BuildClip(c, spec.clips));
    spec.sequences.push_back({c.name, {static_cast<uint32_t>(spec.clips.clips.size() - 1)}});
    return static_cast<uint32_t>(spec.sequences.size() - 1);
}

const char16_t* FigureArchive() { return kSoldierArchive; }

namespace {

std::vector<uint8_t> SoldierController() {
    datakit::CasSpec spec = FigureControllerSpec(u"assault");
    AddWeaponKindAnimations(spec);
    return datakit::WriteCas(spec);
}

// The reload clip tells the weapon of set 0 when the magazine is in; the
// helmet lamp's locator sits on the lamp node.
std::vector<uint8_t> SoldierBundle() {
    const datakit::Endian endian = datakit::Endian::Little;
    std::vector<datakit::AnimationEventListSpec> events = {
        {u"reload", {{u"武器", 24.0f, Blob(u"weapon_set", TpoNode::Int(0), endian)}}}};
    for (datakit::AnimationEventListSpec& e : WeaponKindEvents()) events.push_back(std::move(e));
    return datakit::WriteAnimationEventBundle(events, endian,
                                              {{u"light_head", u"light_head", 0, {0.0f, 0.0f, 0.05f, 1.0f}, {}}});
}

datakit::RagdollSpec SoldierRagdoll() {
    datakit::RagdollSpec spec;
    for (const Bone& bone : kBones) {
        datakit::RagdollBoneSpec b;
        b.name = bone.body;
        b.from[1] = bone.bottom;
        b.to[1] = bone.top;
        b.radius = bone.radius;
        b.mass = 10.0f;
        b.parent = bone.parent;
        spec.bones.push_back(b);
    }
    return spec;
}

// Every body at the middle of its bone, every node at its body's lower end.
std::vector<uint8_t> RagdollBinding() {
    datakit::RagdollBinding binding;
    for (const Bone& bone : kBones)
        binding.AddBone(bone.node, std::u16string(bone.body, bone.body + std::char_traits<char>::length(bone.body)),
                        bone.top - bone.bottom);
    return binding.Write(datakit::Endian::Big);
}

}  // namespace

datakit::TpoWriter SoldierParameterWriter(const char16_t* className, const char16_t* controller,
                                          const std::vector<uint8_t>& bundle, const char16_t* loadWeapon,
                                          const char16_t* archive, const char16_t* modelName) {
    datakit::TpoWriter writer;
    writer.Add(u"xgs_scene_object_class", TpoNode::String(className));
    writer.Add(u"animation_model",
               TpoNode::Array({TpoNode::Array({TpoNode::String(archive ? archive : kSoldierArchive),
                                               TpoNode::String(modelName ? modelName : kFigureModelName)}),
                               TpoNode::String(controller), TpoNode::Data(bundle)}));
    writer.Add(u"game_object_durability", TpoNode::Float(200.0f));
    // Bit 0: the seats of the ground vehicles.
    writer.Add(u"game_object_vehicle_mask", TpoNode::Int(1));
    // Talk document, talk set, category 0 and two voices ("A" and "B").
    writer.Add(u"game_object_talk_setting",
               TpoNode::Array({TpoNode::String(kSoldierTalkFile), TpoNode::Int(kSoldierTalkSet), TpoNode::Int(0),
                               TpoNode::Int(kSoldierVoices)}));
    if (loadWeapon) {
        writer.Add(u"soldier_load_weapon", TpoNode::Array({TpoNode::String(loadWeapon)}));
        // The AI takes a tenth of its difficulty-scaled level as the soldier's
        // strength; level 1 of a fresh game makes a full-strength friend.
        writer.Add(u"game_object_level_adjust", TpoNode::Float(10.0f));
    }
    // The following camera looks over the right shoulder from behind: the
    // look point at head height beside the neck, the eye 4.5 m back.
    writer.Add(u"game_object_camera_setting",
               TpoNode::Array({SoldierFloats({0.5f, 1.6f, 0.0f}), SoldierFloats({0.8f, 2.2f, -4.5f}), TpoNode::Int(0),
                               TpoNode::Float(0.5f)}));
    writer.Add(u"human_move_node", TpoNode::String(u"move"));
    writer.Add(u"human_wakeup_node", TpoNode::String(u"pelvis"));
    writer.Add(u"ragdoll", TpoNode::Array({TpoNode::String(kSoldierRagdoll), TpoNode::Data(RagdollBinding())}));
    writer.Add(u"human_se_table", TpoNode::Array({}));
    AddAppealKey(writer);
    // Bars over the followers' heads (1), no squad heal, get-up limit.
    writer.Add(u"soldier_config", TpoNode::Array({TpoNode::Int(1), TpoNode::Int(0), TpoNode::Float(50.0f)}));
    // The body's colour follows the player's first colour slot.
    writer.Add(u"soldier_color",
               TpoNode::Array({TpoNode::Array(
                   {TpoNode::Array({TpoNode::Array({TpoNode::String(u"Box"), TpoNode::String(u"color")})}),
                    TpoNode::Int(0)})}));
    // In the headquarters: a look aside now and then (every 3 to 6 s, either
    // way alike; the Dorozo's pair of weapons looks aside from its "base"
    // stance), and the player's colours on the body and the boots.
    writer.Add(u"random_animation",
               TpoNode::Array({TpoNode::Float(3.0f), TpoNode::Float(6.0f),
                               TpoNode::Array({TpoNode::Array({TpoNode::String(u"_turn_step_l"), TpoNode::Float(1.0f)}),
                                               TpoNode::Array({TpoNode::String(u"_turn_step_r"), TpoNode::Float(1.0f)})}),
                               TpoNode::Array({TpoNode::String(u"base")})}));
    writer.Add(u"change_color",
               TpoNode::Array({TpoNode::Array({TpoNode::String(u"Box"), TpoNode::String(u"color")}),
                               TpoNode::Array({TpoNode::String(u"Boots"), TpoNode::String(u"color")})}));
    // One helmet lamp: node, cone angle (radians), range (metres), colour.
    writer.Add(u"soldier_spotlight",
               TpoNode::Array({TpoNode::Array({TpoNode::String(u"light_head"), TpoNode::Float(0.6f),
                                               TpoNode::Float(30.0f), SoldierFloats({1.0f, 0.95f, 0.8f})})}));
    return writer;
}

namespace {

std::vector<uint8_t> SoldierParameters(const char16_t* className, const char16_t* loadWeapon = nullptr) {
    datakit::TpoWriter writer = SoldierParameterWriter(className, kSoldierController, SoldierBundle(), loadWeapon);
    // The HUD's reload gauges: shown (0).
    writer.Add(u"gauge_setting", TpoNode::Array({TpoNode::Int(0)}));
    // One weapon set of the first three weapons (the slot buttons pick one)
    // on the "weapon" layer, held in the right hand.
    writer.Add(u"soldier_weapon_slot",
               TpoNode::Array({TpoNode::Array({TpoNode::Array({TpoNode::Int(0), TpoNode::Int(1), TpoNode::Int(2)}),
                                               TpoNode::String(u"weapon"),
                                               TpoNode::String(u"hand_r")})}));
    return writer.Write(datakit::Endian::Little);
}

std::vector<uint8_t> RifleBundle() {
    const std::vector<datakit::MabLocatorSpec> locators = {
        {u"muzzle", u"Root", 0, {0.0f, 0.02f, 0.6f, 1.0f}, {}},
        {u"grip", u"Root", 0, {0.0f, -0.05f, 0.0f, 1.0f}, {}},
        {u"shell", u"Root", 0, {0.06f, 0.04f, 0.1f, 1.0f}, {}},
    };
    // Cases fly out to the right and up, metres per second in the aim's
    // axes (right, up, forward), spinning up to a few turns a second (the
    // case multiplies the spin by ten).
    datakit::TpoWriter shell;
    shell.Add(u"velocity_min", SoldierFloats({1.2f, 1.5f, -0.6f}));
    shell.Add(u"velocity_max", SoldierFloats({2.0f, 2.4f, 0.2f}));
    shell.Add(u"rotation_min", SoldierFloats({-0.5f, -1.0f, -2.0f}));
    shell.Add(u"rotation_max", SoldierFloats({0.5f, 1.0f, 2.0f}));
    std::vector<datakit::MabLocatorExtraSpec> extras(locators.size());
    extras[2].params = shell.Write(datakit::Endian::Little);
    return datakit::WriteAnimationEventBundle({}, datakit::Endian::Little, locators, extras);
}

// What a gun built on the rifle's model fires: class, speed, life, damage,
// size, colour, and its custom parameter node (none when null).
}  // namespace

void GunKeys(datakit::WeaponParamWriter& writer, const GunAmmo& ammo) {
    writer.Set(u"animation_model",
               TpoNode::Array({TpoNode::Array({TpoNode::String(kRifleArchive), TpoNode::String(u"Rifle.mdb")}),
                               TpoNode::Int(0), TpoNode::Data(RifleBundle())}));
    // The rifle has no clips of its own; its holder keeps the "assault" set.
    writer.Set(u"BaseAnimation", TpoNode::String(u"assault"));
    // Each weapon's file names itself and its icon (NameWeapon).
    writer.Set(u"AmmoCount", TpoNode::Int(kRifleAmmoCount));
    writer.Set(u"ReloadTime", TpoNode::Int(kRifleReloadTime));
    writer.Set(u"FireInterval", TpoNode::Int(ammo.fireInterval));
    writer.Set(u"Range", TpoNode::Float(300.0f));
    writer.Set(u"AmmoClass", TpoNode::String(ammo.ammoClass));
    writer.Set(u"AmmoSpeed", TpoNode::Float(ammo.speed));
    writer.Set(u"AmmoAlive", TpoNode::Int(ammo.alive));
    writer.Set(u"AmmoDamage", TpoNode::Float(ammo.damage));
    writer.Set(u"AmmoSize", TpoNode::Float(ammo.size));
    if (!ammo.color.empty()) {
        std::vector<TpoNode> color;
        for (float c : ammo.color) color.push_back(TpoNode::Float(c));
        writer.Set(u"AmmoColor", TpoNode::Array(color));
    }
    if (ammo.custom) writer.Set(u"Ammo_CustomParameter", *ammo.custom);
    writer.Set(u"ChangeAnimation", TpoNode::String(u"rifle_change"));
    writer.Set(u"ReloadAnimation", TpoNode::String(u"rifle_reload"));
    writer.Set(u"AimAnimation", TpoNode::String(u"rifle_aim"));
    writer.Set(u"Sight_animation_model", SightModelValue());
    // A four-spike flash, tilted forward, in a warm orange.
    writer.Set(u"MuzzleFlash", TpoNode::String(u"MuzzleFlash01"));
    writer.Set(u"MuzzleFlash_CustomParameter",
               TpoNode::Array({TpoNode::String(u"マズルフラッシュ01.dds"), TpoNode::Float(0.8f), TpoNode::Float(0.12f),
                               TpoNode::Float(0.0f), TpoNode::Int(4), TpoNode::Float(0.5f), TpoNode::Float(0.06f),
                               TpoNode::Int(0), SoldierFloats({1.0f, 0.75f, 0.4f, 1.0f}), TpoNode::Float(-0.4f)}));
    // One case a shot, clicking when it bounces: {enable, cue, volume,
    // pitch, interior distance, range}.
    const std::u16string click(kShellCaseCue, kShellCaseCue + std::char_traits<char>::length(kShellCaseCue));
    writer.Set(u"ShellCase",
               TpoNode::Array({TpoNode::String(u"ShellCase_RB"), TpoNode::String(kShellCaseArchive),
                               TpoNode::Array({TpoNode::Int(1), TpoNode::String(click), TpoNode::Float(0.5f),
                                               TpoNode::Float(1.0f), TpoNode::Float(1.0f), TpoNode::Float(30.0f)})}));
    // Fire clip on the weapon layer, no hold, upper-body firing, speed 1.
    writer.Set(u"custom_parameter", TpoNode::Array({TpoNode::String(u"rifle_fire"), TpoNode::Int(0), TpoNode::Int(0),
                                                    TpoNode::Float(1.0f)}));
}

namespace {

std::vector<uint8_t> GunParameters(const GunAmmo& ammo, const char16_t* weapon) {
    datakit::WeaponParamWriter writer;
    GunKeys(writer, ammo);
    NameWeapon(writer, weapon);
    return writer.Write(u"Weapon_BasicShoot");
}

// The rocket launcher: the rifle's body firing one slow rocket at a time
// that speeds up along its line, trails flame and smoke and blasts what it
// hits; no shell cases.
std::vector<uint8_t> RocketLauncherParameters() {
    // Thrust, a flame of 30 steps, 90 smoke points, 0.05 units per step squared.
    const TpoNode custom =
        TpoNode::Array({TpoNode::Int(0), TpoNode::Int(30), TpoNode::Int(90), TpoNode::Float(0.05f)});
    datakit::WeaponParamWriter writer;
    GunKeys(writer, {u"RocketBullet01", 1.0f, 240, 400.0f, 1.2f, {1.0f, 0.6f, 0.3f, 1.0f}, &custom, 40});
    writer.Set(u"AmmoCount", TpoNode::Int(4));
    writer.Set(u"AmmoExplosion", TpoNode::Float(6.0f));
    writer.Set(u"ShellCase", TpoNode::Array({}));
    NameWeapon(writer, u"Weapon_RocketLauncher01");
    return writer.Write(u"Weapon_BasicShoot");
}

}  // namespace

// A child-bullet emitter node: `count` children of `cls`, `interval` steps
// apart, coming in from `pitch` (yaw spread `yawSpread`) at `distance` (0:
// from the owner), at
// `speed` a step under `gravity`, of `size`, blast radius `blast`, living
// `alive` steps, in `colour`, with the children's own custom node.
TpoNode ChildEmitterNode(int32_t count, int32_t interval, const char16_t* cls, float pitch, float yawSpread, float distance,
                         float speed, float gravity, float size, float blast, int32_t alive,
                         std::initializer_list<float> colour, const TpoNode& custom) {
    auto pair = [](float a, float b) { return TpoNode::Array({TpoNode::Float(a), TpoNode::Float(b)}); };
    return TpoNode::Array({pair(pitch, yawSpread), pair(distance, 0.0f), TpoNode::Int(count), TpoNode::Int(interval),
                           TpoNode::String(cls), TpoNode::Float(speed), TpoNode::Float(gravity), TpoNode::Float(size),
                           TpoNode::Float(1.0f), TpoNode::Float(blast), TpoNode::Int(alive), TpoNode::Int(0),
                           SoldierFloats(colour), custom, TpoNode::Int(0), TpoNode::Int(0), TpoNode::Int(0),
                           TpoNode::Int(0), TpoNode::Int(0)});
}

// The dim rockets that missiles, cluster shells and smoke candles rain.
TpoNode DimRocketCustom() {
    return TpoNode::Array({TpoNode::Int(0), TpoNode::Int(15), TpoNode::Int(30), TpoNode::Float(0.04f)});
}

namespace {

// The missile launcher: one missile at a time drifts out of the rifle's
// body, ignites, flies straight on and, 45 steps after ignition, splits into
// eight small dim rockets that rain down in a cone around straight down.
std::vector<uint8_t> MissileLauncherParameters() {
    auto pair = [](float a, float b) { return TpoNode::Array({TpoNode::Float(a), TpoNode::Float(b)}); };
    const TpoNode children = ChildEmitterNode(8, 0, u"RocketBullet01_LowLight", 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.8f,
                                              3.0f, 120, {1.0f, 0.7f, 0.4f, 1.0f}, DimRocketCustom());
    // Straight flight, 60 smoke points, thrust 0.03 up to 2.5 a step, 20
    // drifting steps, a split after 45 steps, children down a cone of 0.5.
    const TpoNode custom = TpoNode::Array(
        {TpoNode::Int(0), TpoNode::Int(0), TpoNode::Int(60), TpoNode::Array({}), TpoNode::Float(0.03f),
         TpoNode::Float(0.05f), TpoNode::Float(2.5f), pair(20.0f, 0.95f), TpoNode::Int(0), TpoNode::Int(0),
         TpoNode::Array({}), TpoNode::Int(0), TpoNode::Array({TpoNode::Int(1), TpoNode::Int(45), TpoNode::Float(0.0f)}),
         TpoNode::Array({TpoNode::Int(2), TpoNode::Float(0.0f), TpoNode::Float(0.5f)}), TpoNode::Int(0), children});
    datakit::WeaponParamWriter writer;
    GunKeys(writer, {u"MissileBullet02", 0.8f, 600, 400.0f, 2.0f, {1.0f, 0.8f, 0.6f, 1.0f}, &custom, 60});
    writer.Set(u"AmmoCount", TpoNode::Int(2));
    writer.Set(u"AmmoExplosion", TpoNode::Float(6.0f));
    writer.Set(u"ShellCase", TpoNode::Array({}));
    NameWeapon(writer, u"Weapon_MissileLauncher01");
    return writer.Write(u"Weapon_BasicShoot");
}

// The grenade launcher: the rifle's body lobbing fused grenades that bounce
// at 40 % of their speed, trail a thin grey smoke and go off after three
// seconds, blasting what stands within 5 units; no shell cases.
std::vector<uint8_t> GrenadeLauncherParameters() {
    // Fused, bounce factor 0.4, smoke points leave at up to 0.05 sizes per
    // step and live about 40 steps.
    const TpoNode custom = TpoNode::Array({TpoNode::Int(1), TpoNode::Int(0), TpoNode::Int(0), TpoNode::Float(0.4f),
                                           TpoNode::Float(0.05f), TpoNode::Int(40)});
    datakit::WeaponParamWriter writer;
    GunKeys(writer, {u"GrenadeBullet01", 0.5f, 180, 300.0f, 0.6f, {0.8f, 0.8f, 0.8f, 0.6f}, &custom, 45});
    writer.Set(u"AmmoCount", TpoNode::Int(6));
    writer.Set(u"AmmoExplosion", TpoNode::Float(5.0f));
    writer.Set(u"AmmoGravityFactor", TpoNode::Float(1.0f));
    writer.Set(u"AmmoModel", TpoNode::String(kGrenadeArchive));
    writer.Set(u"ShellCase", TpoNode::Array({}));
    NameWeapon(writer, u"Weapon_GrenadeLauncher01");
    return writer.Write(u"Weapon_BasicShoot");
}

// The cluster launcher: a glittering shell that flies 40 steps, then
// showers ten small rockets down a cone under it, each aimed at a random
// hostile within 40 units; it vanishes at its first contact.
std::vector<uint8_t> ClusterLauncherParameters() {
    const TpoNode children = ChildEmitterNode(10, 2, u"RocketBullet01_LowLight", 0.0f, 0.0f, 0.0f, 1.2f, 0.0f, 0.6f, 3.0f,
                                              120, {1.0f, 0.8f, 0.5f, 1.0f}, DimRocketCustom());
    // Drag 0.995, a cone from 0.2 to 0.7 around straight down, seeking.
    const TpoNode custom = TpoNode::Array({TpoNode::Float(0.995f), TpoNode::Float(0.2f), TpoNode::Float(0.5f),
                                           TpoNode::Int(0), TpoNode::Array({TpoNode::Int(1), TpoNode::Float(40.0f)}),
                                           children});
    datakit::WeaponParamWriter writer;
    GunKeys(writer, {u"ClusterBullet01", 1.2f, 40, 80.0f, 1.0f, {1.0f, 0.9f, 0.6f, 1.0f}, &custom, 60});
    writer.Set(u"AmmoCount", TpoNode::Int(3));
    writer.Set(u"AmmoGravityFactor", TpoNode::Float(0.3f));
    writer.Set(u"ShellCase", TpoNode::Array({}));
    NameWeapon(writer, u"Weapon_ClusterLauncher01");
    return writer.Write(u"Weapon_BasicShoot");
}

// The napalm launcher: a canister that sticks where it lands and burns
// there, throwing a dozen fire sprites up around the surface normal.
std::vector<uint8_t> NapalmLauncherParameters() {
    const TpoNode fire = TpoNode::Array({TpoNode::Int(0), TpoNode::Float(0.03f), TpoNode::Float(0.96f), TpoNode::Int(0),
                                         SoldierFloats({1.0f, 0.3f, 0.05f, 0.0f})});
    const TpoNode children = ChildEmitterNode(12, 4, u"FlameBullet02", 0.0f, 0.0f, 0.0f, 0.12f, 0.0f, 0.8f, 0.0f, 50,
                                              {1.0f, 0.7f, 0.3f, 1.0f}, fire);
    const TpoNode burn = TpoNode::Array({TpoNode::Int(1), TpoNode::String(u"SE_Burn"), TpoNode::Float(0.6f),
                                         TpoNode::Float(1.0f), TpoNode::Float(2.0f), TpoNode::Float(60.0f)});
    const TpoNode custom = TpoNode::Array({TpoNode::Int(0), TpoNode::Array({TpoNode::Float(0.0f), TpoNode::Float(0.6f)}),
                                           TpoNode::Float(0.3f), TpoNode::Int(30), children, burn});
    datakit::WeaponParamWriter writer;
    GunKeys(writer, {u"NapalmBullet01", 0.7f, 300, 120.0f, 1.0f, {0.4f, 0.4f, 0.4f, 0.7f}, &custom, 60});
    writer.Set(u"AmmoCount", TpoNode::Int(4));
    writer.Set(u"AmmoGravityFactor", TpoNode::Float(1.0f));
    writer.Set(u"AmmoModel", TpoNode::String(kNapalmArchive));
    writer.Set(u"ShellCase", TpoNode::Array({}));
    NameWeapon(writer, u"Weapon_NapalmLauncher01");
    return writer.Write(u"Weapon_BasicShoot");
}

// The smoke candle: thrown, it lies where it stops, sends up red smoke for
// three seconds and then calls eight shells that fall out of the sky
// within 12 units of it, one every ten steps.
std::vector<uint8_t> SmokeCandleParameters() {
    const TpoNode shells = ChildEmitterNode(8, 10, u"RocketBullet01_LowLight", 1.3f, 0.3f, 120.0f, 2.0f, 0.0f, 1.0f, 6.0f,
                                            240, {1.0f, 0.7f, 0.4f, 1.0f}, DimRocketCustom());
    return SmokeCandleWeapon(u"Weapon_SmokeCandle01", 0, shells);
}

}  // namespace

std::vector<uint8_t> SmokeCandleWeapon(const char16_t* weapon, int32_t supportType, const TpoNode& support,
                                       std::vector<float> smoke) {
    const TpoNode talks = TpoNode::Array({TpoNode::String(u"了解"), TpoNode::String(u"走り出す"), TpoNode::String(u"歓声")});
    const TpoNode custom = TpoNode::Array({TpoNode::Float(0.1f), TpoNode::Int(90), TpoNode::Int(180),
                                           TpoNode::Int(supportType), support, talks});
    datakit::WeaponParamWriter writer;
    GunKeys(writer, {u"SmokeCandleBullet01", 0.5f, 600, 150.0f, 1.0f, std::move(smoke), &custom, 90});
    writer.Set(u"AmmoCount", TpoNode::Int(2));
    writer.Set(u"AmmoExplosion", TpoNode::Float(12.0f));
    writer.Set(u"AmmoGravityFactor", TpoNode::Float(1.0f));
    writer.Set(u"AmmoModel", TpoNode::String(kSmokeCandleArchive));
    writer.Set(u"AmmoHitSe", TpoNode::Array({TpoNode::Int(1), TpoNode::String(u"SE_Flare"), TpoNode::Float(0.6f),
                                             TpoNode::Float(1.0f), TpoNode::Float(2.0f), TpoNode::Float(60.0f)}));
    writer.Set(u"ShellCase", TpoNode::Array({}));
    NameWeapon(writer, weapon);
    return writer.Write(u"Weapon_BasicShoot");
}

datakit::WeaponParamWriter HeavyWeaponWriter() {
    // Heavy slow rounds from a holder whose clips are "base".
    datakit::WeaponParamWriter writer;
    GunKeys(writer, {u"SolidBullet01", 8.0f, 60, 60.0f, 0.5f, {}, nullptr, 15});
    writer.Set(u"BaseAnimation", TpoNode::String(u"base"));
    writer.Set(u"AmmoCount", TpoNode::Int(12));
    return writer;
}

std::vector<uint8_t> HeavyCannonParameters(int32_t secondaryFireType) {
    // The secondary button fires the holder's boosters.
    datakit::WeaponParamWriter writer = HeavyWeaponWriter();
    writer.Set(u"SecondaryFire_Type", TpoNode::Int(secondaryFireType));
    NameWeapon(writer, u"Weapon_HeavyCannon01");
    return writer.Write(u"Weapon_BasicShoot");
}

namespace {

// The rifle and its better versions, each under the name its weapon panel
// shows: the Mk2 hits harder and fires faster, the night rifle's rounds fly
// faster still and hit hardest.
std::vector<uint8_t> RifleParameters(const char16_t* key, float speed, float damage, int32_t fireInterval) {
    datakit::WeaponParamWriter writer;
    GunKeys(writer, {u"SolidBullet01", speed, 60, damage, 0.3f, {}, nullptr, fireInterval});
    NameWeapon(writer, key);
    return writer.Write(u"Weapon_BasicShoot");
}

// The energy guns on the rifle's body. The laser: a red beam that fades
// over a second, sparks fanning back off what it hits; the beam gun: blue
// bolts whose hits spray and spark; the needle gun: needles drawn as spikes.
std::vector<uint8_t> LaserGunParameters() {
    const TpoNode custom = TpoNode::Array(
        {SoldierFloats({1.0f, 0.6f, 0.5f, 1.0f}), SoldierFloats({1.0f, 0.4f, 0.3f, 1.0f}), TpoNode::Float(3.0f),
         TpoNode::Float(4.0f), TpoNode::Int(20), TpoNode::Int(6), TpoNode::Float(0.3f), TpoNode::Float(0.9f),
         TpoNode::Float(1.0f), TpoNode::Float(0.15f), TpoNode::Int(6)});
    return GunParameters({u"LaserBullet01", 12.0f, 60, 20.0f, 0.4f, {1.0f, 0.2f, 0.15f, 1.0f}, &custom, 20}, u"Weapon_LaserShoot01");
}

std::vector<uint8_t> BeamGunParameters() {
    const TpoNode custom = TpoNode::Array(
        {TpoNode::Int(1), SoldierFloats({0.6f, 0.8f, 1.0f, 1.0f}), SoldierFloats({0.5f, 0.7f, 1.0f, 1.0f}),
         TpoNode::Float(2.0f), TpoNode::Float(6.0f), TpoNode::Float(0.05f), TpoNode::Int(20)});
    return GunParameters({u"BeamBullet01", 5.0f, 90, 15.0f, 0.5f, {0.3f, 0.6f, 1.0f, 1.0f}, &custom, 8}, u"Weapon_BeamShoot01");
}

std::vector<uint8_t> NeedleGunParameters() {
    const TpoNode custom = TpoNode::Array({TpoNode::Int(1)});
    return GunParameters({u"NeedleBullet01", 4.0f, 120, 10.0f, 0.04f, {1.0f, 1.0f, 0.9f, 1.0f}, &custom, 5}, u"Weapon_NeedleShoot01");
}

// The string gun: slow pale threads that sag as they fly, tighten once
// their heads stop, and stick to the ants they cross for five seconds.
std::vector<uint8_t> StringGunParameters() {
    const TpoNode custom = TpoNode::Array({TpoNode::Float(0.5f)});
    datakit::WeaponParamWriter writer;
    GunKeys(writer, {u"SpiderStringBullet02", 1.5f, 300, 15.0f, 0.06f, {0.95f, 0.95f, 0.9f, 1.0f}, &custom, 20});
    writer.Set(u"AmmoGravityFactor", TpoNode::Float(0.3f));
    writer.Set(u"ShellCase", TpoNode::Array({}));
    NameWeapon(writer, u"Weapon_StringShoot01");
    return writer.Write(u"Weapon_BasicShoot");
}

// The laser variants: a green chasing laser whose segment of light runs
// along its path, and a cyan laser that bounces off everything it meets,
// sparking at each bounce; and the plasma cannon: slow white-hot bolts
// trailing glowing particles that burst and blast where they hit.
std::vector<uint8_t> ChasingLaserParameters() {
    const TpoNode custom = TpoNode::Array({TpoNode::Int(1)});
    return GunParameters({u"LaserBullet02", 6.0f, 90, 20.0f, 0.3f, {0.3f, 1.0f, 0.4f, 1.0f}, &custom, 15}, u"Weapon_LaserShoot02");
}

std::vector<uint8_t> BouncingLaserParameters() {
    const TpoNode custom = TpoNode::Array({TpoNode::Int(0), TpoNode::Float(3.0f)});
    return GunParameters({u"LaserBullet03", 3.0f, 150, 10.0f, 0.25f, {0.3f, 0.9f, 1.0f, 1.0f}, &custom, 20}, u"Weapon_LaserShoot03");
}

std::vector<uint8_t> PlasmaGunParameters() {
    const TpoNode custom = TpoNode::Array({TpoNode::Int(0), TpoNode::Int(20)});
    datakit::WeaponParamWriter writer;
    GunKeys(writer, {u"PlasmaBullet01", 2.0f, 150, 60.0f, 0.8f, {1.0f, 0.6f, 1.0f, 1.0f}, &custom, 30});
    writer.Set(u"AmmoExplosion", TpoNode::Float(4.0f));
    writer.Set(u"ShellCase", TpoNode::Array({}));
    NameWeapon(writer, u"Weapon_PlasmaShoot01");
    return writer.Write(u"Weapon_BasicShoot");
}

// The lock-on keys of the homing launchers: held on enemies within 0.35
// rad and 150 units, a lock takes 30 steps, up to four, each one shot of
// the volley that the release fires; unused locks lapse after ten seconds.
void HomingKeys(datakit::WeaponParamWriter& writer) {
    writer.Set(u"LockonType", TpoNode::Int(1));
    writer.Set(u"LockonTargetType", TpoNode::Int(0));
    writer.Set(u"Lockon_DistributionType", TpoNode::Int(0));
    writer.Set(u"Lockon_AutoTimeOut", TpoNode::Int(1));
    writer.Set(u"Lockon_FireEndToClear", TpoNode::Int(1));
    writer.Set(u"LockonAngle", TpoNode::Array({TpoNode::Float(0.35f), TpoNode::Float(0.35f)}));
    writer.Set(u"LockonRange", TpoNode::Float(150.0f));
    writer.Set(u"LockonTime", TpoNode::Int(30));
    writer.Set(u"LockonFailedTime", TpoNode::Int(20));
    writer.Set(u"LockonHoldTime", TpoNode::Int(600));
    writer.Set(u"FireBurstCount", TpoNode::Int(4));
    writer.Set(u"FireBurstInterval", TpoNode::Int(6));
    writer.Set(u"AmmoCount", TpoNode::Int(4));
    writer.Set(u"ReloadTime", TpoNode::Int(120));
    writer.Set(u"ShellCase", TpoNode::Array({}));
}

// The homing laser launcher: green lasers that turn towards their locked
// targets after five steps and trail a ribbon.
std::vector<uint8_t> HomingLaserLauncherParameters() {
    // Turn the velocity, trail points of 30 steps, +0.1 a step up to 4.0,
    // turns of 0.15, homing from step 5 on, hits shown for their full time.
    const TpoNode custom = TpoNode::Array({TpoNode::Int(1), TpoNode::Int(0), TpoNode::Int(30), TpoNode::Float(0.1f),
                                           TpoNode::Float(0.15f), TpoNode::Float(4.0f), TpoNode::Int(5),
                                           TpoNode::Int(0), TpoNode::Float(1.0f), TpoNode::Int(0)});
    datakit::WeaponParamWriter writer;
    GunKeys(writer, {u"HomingLaserBullet01", 1.5f, 180, 60.0f, 0.4f, {0.4f, 1.0f, 0.5f, 1.0f}, &custom, 30});
    HomingKeys(writer);
    NameWeapon(writer, u"Weapon_HomingShoot01");
    return writer.Write(u"Weapon_HomingShoot");
}

// The homing missile launcher: missiles drift out, ignite and turn their
// velocity towards their locked targets, blasting what they hit.
std::vector<uint8_t> HomingMissileLauncherParameters() {
    auto pair = [](float a, float b) { return TpoNode::Array({TpoNode::Float(a), TpoNode::Float(b)}); };
    // Guidance 1, 60 smoke points, thrust 0.04 up to 2.5 a step, turns of
    // 0.08, 15 drifting steps, no delays, no randomisation.
    const TpoNode custom = TpoNode::Array({TpoNode::Int(1), TpoNode::Int(0), TpoNode::Int(60), TpoNode::Array({}),
                                           TpoNode::Float(0.04f), TpoNode::Float(0.08f), TpoNode::Float(2.5f),
                                           pair(15.0f, 0.95f), TpoNode::Int(0), TpoNode::Int(0), pair(0.0f, 0.0f)});
    datakit::WeaponParamWriter writer;
    GunKeys(writer, {u"MissileBullet01", 0.8f, 600, 120.0f, 1.5f, {1.0f, 0.8f, 0.6f, 1.0f}, &custom, 60});
    HomingKeys(writer);
    writer.Set(u"AmmoExplosion", TpoNode::Float(4.0f));
    NameWeapon(writer, u"Weapon_HomingMissile01");
    return writer.Write(u"Weapon_HomingShoot");
}

// The lightning gun: pale blue bolts whose heads wander around a line ahead,
// three sub-steps a step, pulled back toward it; they bounce off what they
// touch, crackling and sparking, and hurt it.
std::vector<uint8_t> LightningGunParameters() {
    // Launch jitter 0.05, sub-step jitter 0.2, pull 0.15, restitution 0.6,
    // three sub-steps a step.
    const TpoNode custom = TpoNode::Array({TpoNode::Float(0.05f), TpoNode::Float(0.2f), TpoNode::Float(0.15f),
                                           TpoNode::Float(0.6f), TpoNode::Int(3)});
    datakit::WeaponParamWriter writer;
    GunKeys(writer, {u"LightningBullet01", 0.5f, 90, 12.0f, 0.3f, {0.6f, 0.8f, 1.0f, 1.0f}, &custom, 12});
    // The bolt's thin core still has to find an ant: a wider hit sphere.
    writer.Set(u"AmmoHitSizeAdjust", TpoNode::Float(8.0f));
    writer.Set(u"AmmoHitSe", TpoNode::Array({TpoNode::Int(1), TpoNode::String(u"SE_Zap"), TpoNode::Float(0.5f),
                                             TpoNode::Float(1.0f), TpoNode::Float(2.0f), TpoNode::Float(60.0f)}));
    writer.Set(u"ShellCase", TpoNode::Array({}));
    NameWeapon(writer, u"Weapon_LightningShoot01");
    return writer.Write(u"Weapon_BasicShoot");
}

// The pile bunker: a short, heavy ram on the rifle's body. An invisible
// pile shoots out on a jet of smoke, goes through everything in its short
// reach, throws sparks with a thud off each creature it strikes and smoke
// and debris off walls and ground; its flash is a cone of falling sparks.
}  // namespace

datakit::WeaponParamWriter PileBunkerWriter() {
    const TpoNode impact = TpoNode::Array({TpoNode::Int(1), TpoNode::String(u"SE_PileStrike"), TpoNode::Float(1.0f),
                                           TpoNode::Float(1.0f), TpoNode::Float(2.0f), TpoNode::Float(80.0f)});
    const TpoNode custom = TpoNode::Array({impact});
    datakit::WeaponParamWriter writer;
    GunKeys(writer, {u"PileBunkerBullet01", 2.0f, 15, 250.0f, 0.05f, {1.0f, 0.7f, 0.4f, 1.0f}, &custom, 45});
    writer.Set(u"AmmoCount", TpoNode::Int(6));
    writer.Set(u"AmmoIsPenetration", TpoNode::Int(1));
    writer.Set(u"AmmoHitSizeAdjust", TpoNode::Float(10.0f));
    writer.Set(u"AmmoHitSe", TpoNode::Array({TpoNode::Int(1), TpoNode::String(u"SE_NestHit"), TpoNode::Float(0.8f),
                                             TpoNode::Float(1.2f), TpoNode::Float(2.0f), TpoNode::Float(80.0f)}));
    // Orange sparks fading to dark red, living 10 to 20 steps, 0.05 to
    // 0.15 a step, 0.05 to 0.1 in size.
    writer.Set(u"MuzzleFlash", TpoNode::String(u"PileBunkerMuzzleFlash01"));
    writer.Set(u"MuzzleFlash_CustomParameter",
               TpoNode::Array({SoldierFloats({1.0f, 0.7f, 0.35f, 1.0f}), SoldierFloats({0.5f, 0.1f, 0.05f, 0.0f}),
                               TpoNode::Int(10), TpoNode::Float(0.05f), TpoNode::Float(0.15f), TpoNode::Float(0.05f)}));
    writer.Set(u"ShellCase", TpoNode::Array({}));
    return writer;
}

namespace {

std::vector<uint8_t> PileBunkerParameters() {
    datakit::WeaponParamWriter writer = PileBunkerWriter();
    NameWeapon(writer, u"Weapon_PileBunker01");
    return writer.Write(u"Weapon_BasicShoot");
}

}  // namespace

std::string LockonBatch() {
    return "REM The homing launchers on the open test grid: a Vuduvi under pad 0\r\n"
           "REM with the homing laser (the homing missiles in his next slot) and two\r\n"
           "REM giant ants ahead. Holding the trigger on them locks each in turn\r\n"
           "REM with a search tone and a lock chime; the release fires a guided\r\n"
           "REM shot at each. The camera shows the lock cone's outline while the\r\n"
           "REM trigger is held, a red cursor shrinking onto each locked ant and a\r\n"
           "REM diamond on each ant a guided shot flies at.\r\n"
           "build_vehicle_test_scene\r\n"
           "set_weapon 0 0 Weapon_HomingShoot01\r\n"
           "set_weapon 0 1 Weapon_HomingMissile01\r\n"
           "player 0 0 0 0\r\n"
           "enemy GiantAnt.tpo -3 0 30 3.1415927\r\n"
           "enemy GiantAnt.tpo 3 0 30 3.1415927\r\n";
}

std::string SoldierBatch() {
    return "REM A Vuduvi with the rifle alone on the open test grid, under pad 0\r\n"
           "REM and seen by its following camera.\r\n"
           "build_vehicle_test_scene\r\n"
           "player 0 0 0 0\r\n";
}

std::string HitsBatch() {
    return "REM A Vuduvi on the open test grid with a giant ant ahead: the ant\r\n"
           "REM seizes it, throws it into a ragdoll, and the Vuduvi gets up.\r\n"
           "build_vehicle_test_scene\r\n"
           "player 0 0 0 0\r\n"
           "enemy GiantAntBiter.tpo 0 0 10 3.1415927\r\n";
}

std::vector<datakit::CpkFileSpec> HitsEntries() {
    const std::string batch = HitsBatch();
    return {
        ArchiveEntry("Object", "Appeal_wave.canm", AppealFile()),
        ArchiveEntry("bat", "hits.bat", std::vector<uint8_t>(batch.begin(), batch.end())),
    };
}

std::string BeamsBatch() {
    return "REM The energy guns on the open test grid: a Vuduvi under pad 0 with\r\n"
           "REM the laser (the beam gun and the needle gun in his next slots), and\r\n"
           "REM giant ants coming at him from ahead.\r\n"
           "build_vehicle_test_scene\r\n"
           "set_weapon 0 0 Weapon_LaserShoot01\r\n"
           "set_weapon 0 1 Weapon_BeamShoot01\r\n"
           "set_weapon 0 2 Weapon_NeedleShoot01\r\n"
           "player 0 0 0 0\r\n"
           "enemy_group GiantAnt.tpo -6 0 40 3.1415927 3\r\n"
           "enemy GiantAnt.tpo 8 0 30 3.1415927\r\n";
}

std::string RocketsBatch() {
    return "REM A Vuduvi with the rocket launcher on the open test grid, under\r\n"
           "REM pad 0, and giant ants coming at him: the rockets speed up along\r\n"
           "REM their line, trail flame and smoke and blow up the ants they hit.\r\n"
           "build_vehicle_test_scene\r\n"
           "set_weapon 0 0 Weapon_RocketLauncher01\r\n"
           "player 0 0 0 0\r\n"
           "enemy_group GiantAnt.tpo -10 0 50 3.1415927 2\r\n"
           "enemy GiantAnt.tpo 10 0 55 3.1415927\r\n";
}

std::string StringsBatch() {
    return "REM The string gun on the open test grid: a Vuduvi under pad 0\r\n"
           "REM shooting sticky threads that sag, tighten once their heads stop\r\n"
           "REM and stick to the giant ants they cross, following them.\r\n"
           "build_vehicle_test_scene\r\n"
           "set_weapon 0 0 Weapon_StringShoot01\r\n"
           "player 0 0 0 0\r\n"
           "enemy_group GiantAnt.tpo -4 0 25 3.1415927 3\r\n"
           "enemy GiantAnt.tpo 4 0 20 3.1415927\r\n";
}

std::string MissilesBatch() {
    return "REM A Vuduvi with the missile launcher on the open test grid, under\r\n"
           "REM pad 0, and giant ants ahead: a missile drifts out, ignites, flies\r\n"
           "REM on and splits into small rockets that rain down.\r\n"
           "build_vehicle_test_scene\r\n"
           "set_weapon 0 0 Weapon_MissileLauncher01\r\n"
           "player 0 0 0 0\r\n"
           "enemy_group GiantAnt.tpo -6 0 45 3.1415927 3\r\n";
}

std::string SupportFireBatch() {
    return "REM The smoke candle on the open test grid: a Vuduvi under pad 0 throws\r\n"
           "REM it, it lies where it stops, smokes and then calls shells that fall\r\n"
           "REM out of the sky around it onto the giant ants coming at him.\r\n"
           "build_vehicle_test_scene\r\n"
           "set_weapon 0 0 Weapon_SmokeCandle01\r\n"
           "player 0 0 0 0\r\n"
           "enemy_group GiantAnt.tpo -8 0 45 3.1415927 3\r\n"
           "enemy GiantAnt.tpo 8 0 40 3.1415927\r\n";
}

std::string ClusterBatch() {
    return "REM The cluster launcher on the open test grid: a Vuduvi under pad 0\r\n"
           "REM fires glittering shells that shower small rockets onto the giant\r\n"
           "REM ants ahead of him.\r\n"
           "build_vehicle_test_scene\r\n"
           "set_weapon 0 0 Weapon_ClusterLauncher01\r\n"
           "player 0 0 0 0\r\n"
           "enemy_group GiantAnt.tpo -6 0 45 3.1415927 3\r\n";
}

std::string NapalmBatch() {
    return "REM The napalm launcher on the open test grid: a Vuduvi under pad 0\r\n"
           "REM fires canisters that stick where they land and burn, throwing\r\n"
           "REM fire up from the spot, with giant ants ahead of him.\r\n"
           "build_vehicle_test_scene\r\n"
           "set_weapon 0 0 Weapon_NapalmLauncher01\r\n"
           "player 0 0 0 0\r\n"
           "enemy_group GiantAnt.tpo -6 0 45 3.1415927 3\r\n";
}

std::string LasersBatch() {
    return "REM The laser variants and the plasma cannon among the test blocks: a\r\n"
           "REM Vuduvi under pad 0 with the chasing laser (the bouncing laser and the\r\n"
           "REM plasma cannon in his next slots), and giant ants coming at him.\r\n"
           "build_test_scene\r\n"
           "set_weapon 0 0 Weapon_LaserShoot02\r\n"
           "set_weapon 0 1 Weapon_LaserShoot03\r\n"
           "set_weapon 0 2 Weapon_PlasmaShoot01\r\n"
           "player 0 0 0 0\r\n"
           "enemy_group GiantAnt.tpo -4 0 30 3.1415927 3\r\n"
           "enemy GiantAnt.tpo 4 0 25 3.1415927\r\n";
}

std::string LightningBatch() {
    return "REM The pile bunker and the lightning gun on the open test grid: a\r\n"
           "REM Vuduvi under pad 0 with the pile bunker (the lightning gun in his\r\n"
           "REM next slot), giant ants ahead, two of them in a row coming at him.\r\n"
           "build_vehicle_test_scene\r\n"
           "set_weapon 0 0 Weapon_PileBunker01\r\n"
           "set_weapon 0 1 Weapon_LightningShoot01\r\n"
           "player 0 0 0 0\r\n"
           "enemy GiantAnt.tpo 0 0 14 3.1415927\r\n"
           "enemy GiantAnt.tpo 0 0 19 3.1415927\r\n"
           "enemy_group GiantAnt.tpo -10 0 35 3.1415927 2\r\n";
}

std::vector<datakit::CpkFileSpec> SoldierEntries() {
    const std::string batch = SoldierBatch();
    const std::string beams = BeamsBatch();
    const std::string rockets = RocketsBatch();
    const std::string missiles = MissilesBatch();
    const std::string support = SupportFireBatch();
    const std::string cluster = ClusterBatch();
    const std::string napalm = NapalmBatch();
    const std::string lasers = LasersBatch();
    const std::string lockon = LockonBatch();
    const std::string strings = StringsBatch();
    const std::string lightning = LightningBatch();
    return {
        ArchiveEntry("Object", "Soldier.rab",
                     datakit::WriteModelArchive({{u"Soldier.mdb", u"Model", SoldierModel()}})),
        ArchiveEntry("Object", "Soldier.cas", SoldierController()),
        ArchiveEntry("Object", "Soldier.hkt", datakit::WriteRagdollCollisionFile(SoldierRagdoll())),
        ArchiveEntry("Object", "AssultSoldier01.tpo", SoldierParameters(u"AssultSoldier")),
        ArchiveEntry("Object", "Engineer01.tpo", SoldierParameters(u"Engineer")),
        ArchiveEntry("Object", "AssultSoldierFriend01.tpo", SoldierParameters(u"AssultSoldier", kRifleFile)),
        ArchiveEntry("Weapon", "Rifle.rab", datakit::WriteModelArchive({{u"Rifle.mdb", u"Model", RifleModel()}})),
        ArchiveEntry("Weapon", "Weapon_BasicShoot01.tpo",
                     RifleParameters(u"Weapon_BasicShoot01", 10.0f, 25.0f, kRifleFireInterval)),
        ArchiveEntry("Weapon", "Weapon_BasicShoot02.tpo", RifleParameters(u"Weapon_BasicShoot02", 10.0f, 32.0f, 5)),
        ArchiveEntry("Weapon", "Weapon_BasicShoot03.tpo", RifleParameters(u"Weapon_BasicShoot03", 12.0f, 45.0f, 6)),
        ArchiveEntry("Weapon", "Weapon_LaserShoot01.tpo", LaserGunParameters()),
        ArchiveEntry("Weapon", "Weapon_BeamShoot01.tpo", BeamGunParameters()),
        ArchiveEntry("Weapon", "Weapon_NeedleShoot01.tpo", NeedleGunParameters()),
        ArchiveEntry("Weapon", "Weapon_LaserShoot02.tpo", ChasingLaserParameters()),
        ArchiveEntry("Weapon", "Weapon_LaserShoot03.tpo", BouncingLaserParameters()),
        ArchiveEntry("Weapon", "Weapon_PlasmaShoot01.tpo", PlasmaGunParameters()),
        ArchiveEntry("Weapon", "Weapon_StringShoot01.tpo", StringGunParameters()),
        ArchiveEntry("Weapon", "Weapon_LightningShoot01.tpo", LightningGunParameters()),
        ArchiveEntry("Weapon", "Weapon_PileBunker01.tpo", PileBunkerParameters()),
        ArchiveEntry("Weapon", "Weapon_RocketLauncher01.tpo", RocketLauncherParameters()),
        ArchiveEntry("Weapon", "Weapon_MissileLauncher01.tpo", MissileLauncherParameters()),
        ArchiveEntry("Weapon", "Weapon_GrenadeLauncher01.tpo", GrenadeLauncherParameters()),
        ArchiveEntry("Weapon", "Grenade.rab", datakit::WriteModelArchive({{u"Model", u"Model", GrenadeModel()}})),
        ArchiveEntry("Weapon", "Weapon_ClusterLauncher01.tpo", ClusterLauncherParameters()),
        ArchiveEntry("Weapon", "Weapon_NapalmLauncher01.tpo", NapalmLauncherParameters()),
        ArchiveEntry("Weapon", "Weapon_SmokeCandle01.tpo", SmokeCandleParameters()),
        ArchiveEntry("Weapon", "Napalm.rab", datakit::WriteModelArchive({{u"Model", u"Model", NapalmModel()}})),
        ArchiveEntry("Weapon", "SmokeCandle.rab", datakit::WriteModelArchive({{u"Model", u"Model", SmokeCandleModel()}})),
        ArchiveEntry("Weapon", "ShellCase.rab", datakit::WriteModelArchive({{u"Model", u"Model", ShellCaseModel()}})),
        ArchiveEntry("Weapon", "ShellCase.shkt", ShellCaseCollision()),
        ArchiveEntry("bat", "soldier.bat", std::vector<uint8_t>(batch.begin(), batch.end())),
        ArchiveEntry("bat", "beams.bat", std::vector<uint8_t>(beams.begin(), beams.end())),
        ArchiveEntry("bat", "rockets.bat", std::vector<uint8_t>(rockets.begin(), rockets.end())),
        ArchiveEntry("bat", "missiles.bat", std::vector<uint8_t>(missiles.begin(), missiles.end())),
        ArchiveEntry("bat", "lockon.bat", std::vector<uint8_t>(lockon.begin(), lockon.end())),
        ArchiveEntry("Weapon", "Weapon_HomingShoot01.tpo", HomingLaserLauncherParameters()),
        ArchiveEntry("Weapon", "Weapon_HomingMissile01.tpo", HomingMissileLauncherParameters()),
        ArchiveEntry("bat", "support_fire.bat", std::vector<uint8_t>(support.begin(), support.end())),
        ArchiveEntry("bat", "cluster.bat", std::vector<uint8_t>(cluster.begin(), cluster.end())),
        ArchiveEntry("bat", "napalm.bat", std::vector<uint8_t>(napalm.begin(), napalm.end())),
        ArchiveEntry("bat", "lasers.bat", std::vector<uint8_t>(lasers.begin(), lasers.end())),
        ArchiveEntry("bat", "strings.bat", std::vector<uint8_t>(strings.begin(), strings.end())),
        ArchiveEntry("bat", "lightning.bat", std::vector<uint8_t>(lightning.begin(), lightning.end())),
    };
}

}  // namespace sampledata
