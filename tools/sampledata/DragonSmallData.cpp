/*
 * Builds the small dragon's five archive entries, and supplies the clips, box model and AI keys
 * that the big dragon's data reuses. Motion starts as pose functions of a clip's progress from 0
 * to 1; DragonClip samples them into tracks bound to nodes by name, and AddDragonClips numbers the
 * resulting sequences for the controllers. The model, the ragdoll and the parameters share one
 * node table. The event bundle inside the parameters refers to the clips by name and frame, so
 * pose timing, clip lengths and event frames have to change together.
 */
#include "tools/sampledata/EnemyRewards.h"
#include "tools/sampledata/DragonSmallData.h"

#include <array>
#include <cmath>

#include "tools/datakit/animation/AnimationWriter.h"
#include "tools/datakit/mdb/MdbWriter.h"
#include "tools/datakit/physics/CollisionFileWriter.h"
#include "tools/datakit/tpo/TpoWriter.h"
#include "tools/sampledata/ArchiveEntry.h"
#include "tools/sampledata/InsectShapes.h"

namespace sampledata {

// DragonSmallParameters writes these into "se_table" in this order, so a name's position is part
// of the data.
const char16_t* const kDragonSounds[9] = {u"dragon_damage", u"dragon_blood",     u"dragon_dead",
                                          u"dragon_dead_blood", u"dragon_flame", u"dragon_flame_hit",
                                          u"dragon_grab",   u"dragon_hold",      u"dragon_carry"};

namespace {

using datakit::TpoNode;

// The dragon faces +z. Node 0 is the model's root "globalSRT", which the
// feet matrix replaces whole and whose animated lift is the take-off's
// climb; the hips hang from it at the body's height, the chest
// ahead of them, the neck rising from the chest to the head, the tail
// behind the hips, the wings on the chest's back and a pair of legs under
// the hips and the chest.
constexpr float kDragonHeight = 1.3f;
// How far the take-off clip lifts the dragon: well clear of the ground, so
// that hovering it touches nothing and does not land at once.
constexpr float kDragonTakeOffClimb = 4.0f;

// Values are row numbers of kDragonNodes, and the box and bone tables use them too. The legs must
// stay last and together, because code reaches them as kDragonFirstLeg + leg.
enum DragonNode : int32_t {
    kDragonRoot, kDragonHips, kDragonBelly, kDragonChest, kDragonNeck, kDragonHead, kDragonTail1, kDragonTail2,
    kDragonWingL, kDragonWingR, kDragonFirstLeg
};
constexpr int32_t kDragonNodeCount = kDragonFirstLeg + kDragonLegs;

// Offsets are relative to the parent row. A hind leg node rests at 1.3 - 0.25 = 1.05, and at scale
// 1 the foot's underside is 1.0 + 0.05 below it, so the hind feet touch y 0 exactly. Changing
// kDragonHeight or the leg boxes alone breaks that contact.
constexpr InsectNodeSpec kDragonNodes[kDragonNodeCount] = {
    {u"globalSRT", -1, {0.0f, 0.0f, 0.0f}},
    {u"koshi", kDragonRoot, {0.0f, kDragonHeight, 0.0f}},
    {u"spine1", kDragonHips, {0.0f, 0.05f, 0.6f}},
    {u"spine2", kDragonBelly, {0.0f, 0.05f, 0.6f}},
    {u"kubi", kDragonChest, {0.0f, 0.3f, 0.45f}},
    {u"kao", kDragonNeck, {0.0f, 0.55f, 0.4f}},
    {u"shippo1", kDragonHips, {0.0f, 0.0f, -0.55f}},
    {u"shippo2", kDragonTail1, {0.0f, -0.1f, -0.9f}},
    {u"hane_l", kDragonChest, {0.35f, 0.35f, -0.1f}},
    {u"hane_r", kDragonChest, {-0.35f, 0.35f, -0.1f}},
    {u"leg_l1", kDragonChest, {0.4f, -0.25f, 0.0f}},
    {u"leg_r1", kDragonChest, {-0.4f, -0.25f, 0.0f}},
    {u"leg_l2", kDragonHips, {0.4f, -0.25f, 0.0f}},
    {u"leg_r2", kDragonHips, {-0.4f, -0.25f, 0.0f}},
};

// A row is node, half extents, centre relative to the node, and material index. The legs are
// absent here because DragonModel builds them for both dragons.
constexpr DragonBox kDragonBoxes[] = {
    {kDragonHips, {0.45f, 0.4f, 0.4f}, {0.0f, 0.0f, 0.0f}, kDragonScales},
    {kDragonBelly, {0.48f, 0.42f, 0.35f}, {0.0f, 0.0f, 0.0f}, kDragonScales},
    {kDragonBelly, {0.4f, 0.08f, 0.35f}, {0.0f, -0.4f, 0.0f}, kDragonBellyColour},
    {kDragonChest, {0.5f, 0.45f, 0.4f}, {0.0f, 0.0f, 0.0f}, kDragonScales},
    {kDragonChest, {0.42f, 0.08f, 0.38f}, {0.0f, -0.43f, 0.0f}, kDragonBellyColour},
    {kDragonNeck, {0.18f, 0.4f, 0.18f}, {0.0f, 0.2f, 0.15f}, kDragonScales},
    {kDragonHead, {0.28f, 0.25f, 0.32f}, {0.0f, 0.0f, 0.05f}, kDragonScales},
    {kDragonHead, {0.18f, 0.14f, 0.3f}, {0.0f, -0.08f, 0.5f}, kDragonScales},       // snout
    {kDragonHead, {0.06f, 0.06f, 0.06f}, {0.2f, 0.12f, 0.25f}, kDragonHorn},        // eyes
    {kDragonHead, {0.06f, 0.06f, 0.06f}, {-0.2f, 0.12f, 0.25f}, kDragonHorn},
    {kDragonHead, {0.05f, 0.25f, 0.05f}, {0.15f, 0.35f, -0.2f}, kDragonHorn},       // horns
    {kDragonHead, {0.05f, 0.25f, 0.05f}, {-0.15f, 0.35f, -0.2f}, kDragonHorn},
    {kDragonTail1, {0.3f, 0.28f, 0.45f}, {0.0f, 0.0f, -0.4f}, kDragonScales},
    {kDragonTail2, {0.16f, 0.14f, 0.6f}, {0.0f, 0.0f, -0.55f}, kDragonScales},
    {kDragonTail2, {0.02f, 0.2f, 0.15f}, {0.0f, 0.1f, -1.1f}, kDragonHorn},        // tail fin
    {kDragonWingL, {0.7f, 0.05f, 0.06f}, {0.7f, 0.0f, 0.1f}, kDragonHorn},           // wing arms
    {kDragonWingR, {0.7f, 0.05f, 0.06f}, {-0.7f, 0.0f, 0.1f}, kDragonHorn},
    {kDragonWingL, {0.75f, 0.02f, 0.5f}, {0.75f, 0.0f, -0.45f}, kDragonMembrane},    // membranes
    {kDragonWingR, {0.75f, 0.02f, 0.5f}, {-0.75f, 0.0f, -0.45f}, kDragonMembrane},
};
// The ragdoll's bodies: hips (the root and the wake-up node's body), belly
// and chest (which go limp when the dragon goes down), neck, head and tail.
constexpr InsectBoneSpec kDragonBones[] = {{"koshi", kDragonHips, -0.15f, 0.15f, 0.4f, -1},
                                           {"spine1", kDragonBelly, -0.1f, 0.1f, 0.4f, 0},
                                           {"spine2", kDragonChest, -0.1f, 0.1f, 0.42f, 1},
                                           {"kubi", kDragonNeck, 0.0f, 0.3f, 0.18f, 2},
                                           {"kao", kDragonHead, 0.0f, 0.5f, 0.25f, 3},
                                           {"shippo1", kDragonTail1, -0.2f, -0.7f, 0.26f, 0}};

std::vector<uint8_t> DragonModelArchive() {
    // The whole dragon's bounds ride on the hips: tail tip to snout, wing
    // tip to wing tip, the ground to the horns.
    DragonBodySpec body;
    body.file = u"DragonSmall.mdb";
    body.nodes = kDragonNodes;
    body.boundsNode = kDragonHips;
    body.bounds = {1.6f, 1.6f, 2.6f};
    body.centre = {0.0f, 0.2f, 0.3f};
    body.boxes = kDragonBoxes;
    body.firstLeg = kDragonFirstLeg;
    // Rows follow the material order scales, belly, membrane, horn. legScale is not set for this
    // body, so the struct's own default applies.
    body.colours = {{{0.25f, 0.5f, 0.2f, 1.0f}, {0.85f, 0.75f, 0.4f, 1.0f}, {0.6f, 0.15f, 0.12f, 1.0f},
                     {0.9f, 0.88f, 0.8f, 1.0f}}};
    return DragonModel(body);
}

// A pose of the clips: the wings' angle about the forward axis (up
// positive; folded on the back near 1.2, spread flat at 0), the legs'
// swing, the neck's and head's pitch (down positive) and the tail's sway.
struct DragonPose {
    // The pose functions return bare brace lists, so the field order is part of their meaning:
    // reordering these floats would still compile and would swap the motions.
    float wings = 0.0f;
    float swing = 0.0f;
    float neck = 0.0f;
    float head = 0.0f;
    float tail = 0.0f;
};

constexpr float kDragonTurn = 6.2831853f;
constexpr float kDragonFolded = 1.2f;
// A smooth rise and return: 0 at p 0, 0.5 at 0.25, 1 at 0.5 and 0 again at 1. Clips built on it
// end where they began.
float DragonHump(float p) { return 0.5f - 0.5f * std::cos(kDragonTurn * p); }
// With a whole number of beats the angle is 0 at both ends, which lets clips join with the wings
// flat. For two beats the first peak of 0.8 comes at p 0.125.
float DragonBeat(float p, float beats) { return 0.8f * std::sin(beats * kDragonTurn * p); }
float DragonSway(float p) { return 0.2f * std::sin(kDragonTurn * p); }

DragonPose DragonStand(float p) { return {kDragonFolded, 0.0f, 0.05f * DragonHump(p), 0.0f, DragonSway(p)}; }
// One full stride per clip, so the loop closes without a jump. DragonClip gives the swing its sign
// per leg.
DragonPose DragonWalk(float p) { return {kDragonFolded, 0.35f * std::sin(kDragonTurn * p), 0.0f, 0.0f, DragonSway(p)}; }
DragonPose DragonAct(float p) {
    return {kDragonFolded - 0.4f * DragonHump(p), 0.1f, -0.3f * DragonHump(p), -0.2f * DragonHump(p), DragonSway(2.0f * p)};
}
DragonPose DragonHover(float p) { return {DragonBeat(p, 2.0f), 0.4f, -0.1f, 0.1f, 0.1f * DragonSway(p)}; }
// Fades from folded wings to beating ones. At p 0 the angle is 1.2; at p 1 the fold is gone and
// the second beat has just ended, leaving wings 0 and legs 0.4, where DragonHover starts them.
DragonPose DragonTakeOff(float p) { return {kDragonFolded * (1.0f - p) + DragonBeat(p, 2.0f) * p, 0.4f * p, 0.0f, 0.0f, 0.0f}; }
// The beat fades out while the neck stretches, so the last pose equals the fixed pose of
// DragonGlide.
DragonPose DragonGlideStart(float p) { return {DragonBeat(p, 1.0f) * (1.0f - p), 0.4f, -0.2f * p, 0.1f, 0.0f}; }
DragonPose DragonGlide(float) { return {0.0f, 0.4f, -0.2f, 0.1f, 0.0f}; }
// Legs, neck and head match DragonGlide and the wings start and end at 0, so the flap can follow
// or precede the held glide without a jump.
DragonPose DragonGlideFlap(float p) { return {DragonBeat(p, 2.0f), 0.4f, -0.2f, 0.1f, 0.0f}; }
// Starts from the pose of DragonGlide and brings the neck level again. The beat grows with p, yet
// a whole beat still finishes at wing angle 0.
DragonPose DragonGlideEnd(float p) { return {DragonBeat(p, 1.0f) * p, 0.4f, -0.2f * (1.0f - p), 0.1f, 0.0f}; }
// Starts with wings flat and legs at 0.4 as in flight and ends folded with legs straight, the
// wings and legs of DragonStand. Halfway the beat crosses 0, leaving a wing angle of 0.6.
DragonPose DragonLand(float p) { return {DragonBeat(p, 1.0f) * (1.0f - p) + kDragonFolded * p, 0.4f * (1.0f - p), 0.0f, 0.0f, 0.0f}; }
// The neck rears back and the head lunges forward to breathe (or to snap).
DragonPose DragonBreathe(float p) {
    // The neck goes from -0.3 up to 0.6 - 0.3 = 0.3 at p 0.5, which is frame 20 of 40, the frame
    // where DragonBundle puts the shot.
    const float lunge = DragonHump(p);
    return {DragonBeat(p, 2.0f), 0.4f, 0.6f * lunge - 0.3f, 0.3f * lunge, 0.0f};
}
// The capture window in DragonBundle, frames 10 to 30 of 40, is p 0.25 to 0.75: exactly the
// stretch where the lunge is at least half done.
DragonPose DragonSnap(float p) {
    const float lunge = DragonHump(p);
    return {kDragonFolded, 0.1f, 0.7f * lunge, 0.4f * lunge, DragonSway(p)};
}
// The head pitches through three full cycles and the tail sways in time with it, so both are back
// at their start when the clip ends.
DragonPose DragonShake(float p) {
    return {kDragonFolded, 0.0f, 0.3f, 0.5f * std::sin(3.0f * kDragonTurn * p), DragonSway(3.0f * p)};
}
// The neck swings from -0.5 to 0.5 and back. The release event at frame 25 of 40 comes just after
// the lowest point, with the neck still at about 0.35.
DragonPose DragonFling(float p) { return {DragonBeat(p, 1.0f), 0.4f, -0.5f + 1.0f * DragonHump(p), 0.3f, 0.0f}; }

// The length is in frames, while the pose function takes progress from 0 to 1, so changing a
// length rescales the motion but not the event frames set in DragonBundle.
struct DragonClipSpec {
    const char16_t* name;
    float length;
    bool loops;
    DragonPose (*pose)(float);
};
// Sequences by index; the event frames of DragonBundle lie inside their
// clips. The glide holds still and ends, so its wing beats come from the
// "glide_fly" flap.
constexpr DragonClipSpec kDragonClips[] = {
    {u"stand", 60, true, DragonStand},        {u"walk", 30, true, DragonWalk},
    {u"act", 40, false, DragonAct},           {u"hover", 30, true, DragonHover},
    {u"takeoff", 30, false, DragonTakeOff},   {u"glide_begin", 30, false, DragonGlideStart},
    {u"glide_hold", 30, false, DragonGlide},  {u"glide_flap", 40, false, DragonGlideFlap},
    {u"glide_stop", 30, false, DragonGlideEnd}, {u"land", 30, false, DragonLand},
    {u"breathe", 40, false, DragonBreathe},   {u"snap", 40, false, DragonSnap},
    {u"bite", 40, false, DragonShake},        {u"throw", 40, false, DragonSnap},
    {u"throw_fly", 40, false, DragonFling}};
// 25 keys leave 24 gaps, an average of eight for each of the three head shakes in "bite"; far
// fewer would flatten that motion.
constexpr uint32_t kDragonClipKeys = 25;

// The take-off climbs from its flight-start event (frame 10 of 30) to the
// end, easing in and out.
float DragonClimb(float p) {
    // This is the flight-start event's frame 10 over the clip's 30 frames. Moving the event or
    // changing the length means changing this fraction.
    constexpr float kStart = 1.0f / 3.0f;
    // Holds 0 until the event, then runs from 0 to 1 over the remaining two thirds; p 2/3 gives
    // 0.5.
    const float t = p <= kStart ? 0.0f : (p - kStart) / (1.0f - kStart);
    // Smoothstep, with zero slope at both ends, so the climb neither jerks off the ground nor
    // stops hard. At p 0.5, t is 0.25 and the result about 0.156, or 0.625 units of a 4-unit
    // climb.
    return t * t * (3.0f - 2.0f * t);
}

// Tracks go into the shared image and the clip's nodes keep only their indices, so the image
// passed here must be the one the clip ends up in. In CanmNode the first index is the translation
// track and the second the rotation track.
datakit::CanmClipSpec DragonClip(const DragonClipSpec& c, datakit::CanmSpec& image, float climb) {
    datakit::CanmClipSpec clip = InsectClip(c.name, c.length, c.loops, kDragonClipKeys);
    // Joins the clip's pose function with a selector that turns a pose into one node's three track
    // values.
    auto track = [&](auto value) {
        return InsectTrack(image, clip, [&](float p) { return value(c.pose(p)); });
    };
    // The take-off is recognised by its pose function, not by its name. Without a climb no root
    // node is written at all, which suits a skeleton whose root is not called "globalSRT", such as
    // the big dragon's.
    if (climb > 0.0f && c.pose == DragonTakeOff) {
        const uint16_t lift = InsectTrack(image, clip, [climb](float p) {
            return std::array<float, 3>{0.0f, climb * DragonClimb(p), 0.0f};
        });
        clip.nodes.push_back(datakit::CanmNode(u"globalSRT", lift, datakit::kCanmNoTrack));
    }
    const uint16_t neck = track([](const DragonPose& p) { return std::array<float, 3>{p.neck, 0.0f, 0.0f}; });
    const uint16_t head = track([](const DragonPose& p) { return std::array<float, 3>{p.head, 0.0f, 0.0f}; });
    const uint16_t tail = track([](const DragonPose& p) { return std::array<float, 3>{0.0f, p.tail, 0.0f}; });
    // A positive turn about z raises the wing on +x; the other wing needs the opposite sign to
    // rise with it.
    const uint16_t left = track([](const DragonPose& p) { return std::array<float, 3>{0.0f, 0.0f, p.wings}; });
    const uint16_t right = track([](const DragonPose& p) { return std::array<float, 3>{0.0f, 0.0f, -p.wings}; });
    // Track 0 is the constant hips height that AddDragonClips stores before any clip is built. It
    // has to stay at index 0, or the hips would follow some other track.
    clip.nodes.push_back(datakit::CanmNode(u"koshi", 0, datakit::kCanmNoTrack));
    clip.nodes.push_back(datakit::CanmNode(u"kubi", datakit::kCanmNoTrack, neck));
    clip.nodes.push_back(datakit::CanmNode(u"kao", datakit::kCanmNoTrack, head));
    clip.nodes.push_back(datakit::CanmNode(u"shippo1", datakit::kCanmNoTrack, tail));
    // Reuses the first tail node's track. As "shippo2" hangs from "shippo1" the turns add up, so a
    // sway of 0.2 bends the tail's end by 0.4.
    clip.nodes.push_back(datakit::CanmNode(u"shippo2", datakit::kCanmNoTrack, tail));
    clip.nodes.push_back(datakit::CanmNode(u"hane_l", datakit::kCanmNoTrack, left));
    clip.nodes.push_back(datakit::CanmNode(u"hane_r", datakit::kCanmNoTrack, right));
    for (int32_t leg = 0; leg < kDragonLegs; ++leg) {
        const float sign = InsectLegSign(leg);
        const uint16_t swing =
            track([sign](const DragonPose& p) { return std::array<float, 3>{sign * p.swing, 0.0f, 0.0f}; });
        // The names come from this dragon's table even when the clips are for the big one, whose
        // leg nodes therefore carry the same names.
        clip.nodes.push_back(datakit::CanmNode(kDragonNodes[kDragonFirstLeg + leg].name, datakit::kCanmNoTrack, swing));
    }
    return clip;
}

}  // namespace

// Expects a fresh spec: the track list is replaced, and the sequence numbers count from 0
// regardless of what the spec already holds.
void AddDragonClips(datakit::CasSpec& spec, float hipsHeight, float takeOffClimb) {
    spec.clips.tracks = {datakit::ConstantTrack(0.0f, hipsHeight, 0.0f)};
    uint32_t index = 0;
    for (const DragonClipSpec& c : kDragonClips) {
        spec.clips.clips.push_back(DragonClip(c, spec.clips, takeOffClimb));
        // One clip per sequence, so clip and sequence numbers both follow the row in kDragonClips:
        // "stand" is 0, "breathe" 10. The controllers pick sequences by number, so inserting or
        // moving a row shifts what they play.
        spec.sequences.push_back({c.name, {index++}});
    }
}

// Builds nodes first, then the four materials, then the body boxes and last the legs. The boxes
// refer to materials by number, which is why the materials are added in a fixed order.
std::vector<uint8_t> DragonModel(const DragonBodySpec& body) {
    datakit::MdbSpec spec;
    const float bounds[3] = {body.bounds[0], body.bounds[1], body.bounds[2]};
    const float centre[3] = {body.centre[0], body.centre[1], body.centre[2]};
    InsectModelNodes(spec, body.nodes, body.boundsNode, bounds, centre);
    const char16_t* const names[4] = {u"Scales", u"Belly", u"Membrane", u"Horn"};
    for (int32_t m = 0; m < 4; ++m) {
        spec.names.emplace_back(names[m]);
        const float colour[4] = {body.colours[m][0], body.colours[m][1], body.colours[m][2], body.colours[m][3]};
        // The name's index is taken from the end of the list rather than from m, so it stays right
        // if the list already holds other names.
        spec.materials.push_back(datakit::LitMaterialSpec(static_cast<int32_t>(spec.names.size() - 1), colour));
    }
    for (const DragonBox& box : body.boxes)
        spec.meshes.push_back(datakit::BoxMeshSpec(box.node, box.half, box.centre, box.material));
    // Each leg: a thigh out and down from the body and a shin to the ground
    // with a clawed foot, all scaled with the body.
    const float k = body.legScale;
    const float thighHalf[3] = {0.12f * k, 0.3f * k, 0.14f * k};
    const float shinHalf[3] = {0.08f * k, 0.4f * k, 0.08f * k};
    const float footHalf[3] = {0.12f * k, 0.05f * k, 0.18f * k};
    for (int32_t leg = 0; leg < kDragonLegs; ++leg) {
        // Even legs lie on +x and odd ones on -x. The scale is already in this value, so the x
        // offsets below must not be multiplied by k again.
        const float side = leg % 2 == 0 ? k : -k;
        const float thigh[3] = {0.1f * side, -0.1f * k, 0.0f};
        // At scale 1 the thigh spans y 0.2 to -0.4 and the shin -0.25 to -1.05, so they overlap
        // without a gap. Thigh, shin and foot hang on the same node and swing as one stiff leg.
        const float shin[3] = {0.15f * side, -0.65f * k, 0.05f * k};
        const float foot[3] = {0.15f * side, -1.0f * k, 0.12f * k};
        spec.meshes.push_back(datakit::BoxMeshSpec(body.firstLeg + leg, thighHalf, thigh, kDragonScales));
        spec.meshes.push_back(datakit::BoxMeshSpec(body.firstLeg + leg, shinHalf, shin, kDragonScales));
        spec.meshes.push_back(datakit::BoxMeshSpec(body.firstLeg + leg, footHalf, foot, kDragonHorn));
    }
    return datakit::WriteModelArchive({{body.file, u"Model", datakit::WriteMdb(spec)}});
}

namespace {

std::vector<uint8_t> DragonController() {
    datakit::CasSpec spec;
    // Gives the take-off its 4-unit lift on "globalSRT", which is this skeleton's root node.
    AddDragonClips(spec, kDragonHeight, kDragonTakeOffClimb);
    datakit::CasLayerSpec main;
    main.name = u"main";
    // Different animation names may share a sequence: the damage, fall and down states use the
    // general action clip, while bite, impact and swing share the shaking one.
    const struct {
        const char16_t* name;
        uint32_t sequence;
    } animations[] = {
        {u"stand", kStandSeq},          {u"turn_l", kWalkSeq},           {u"turn_r", kWalkSeq},
        {u"fall", kActSeq},             {u"fall_end", kActSeq},          {u"walk_f", kWalkSeq},
        {u"walk_b", kWalkSeq},          {u"walk_l", kWalkSeq},           {u"walk_r", kWalkSeq},
        {u"ground_attack", kActSeq},    {u"capture", kCaptureSeq}, {u"fly_begin", kTakeOffSeq},
        {u"fly", kHoverSeq},            {u"glide_start", kGlideStartSeq}, {u"glide", kGlideSeq},
        {u"glide_fly", kGlideFlapSeq},  {u"glide_end", kGlideEndSeq},    {u"landing", kLandSeq},
        {u"fly_attack", kBreatheSeq},   {u"damage_1", kActSeq},          {u"damage_2", kActSeq},
        {u"damage_3", kActSeq},         {u"fly_damage_1", kActSeq}, {u"fly_damage_2", kActSeq},
        {u"fly_damage_3", kActSeq}, {u"fly_damage_large", kActSeq}, {u"dead", kActSeq},
        {u"down", kActSeq},             {u"wakeup", kActSeq},            {u"capture_bite", kBiteSeq},
        {u"capture_impact", kBiteSeq},  {u"capture_swing", kBiteSeq},    {u"capture_throw", kThrowSeq},
        {u"capture_throw_over", kThrowSeq}, {u"capture_throw_fly", kThrowFlySeq}};
    for (const auto& a : animations) main.animations.push_back(InsectSequence(a.name, a.sequence));
    spec.layers.push_back(main);
    return InsectControllerEnd(spec, kActSeq, {u"v_glide_tilt", u"v_glide_angle"});
}

std::vector<uint8_t> DragonBundle() {
    // Two small parameter documents for the bite clip's events: the hold reads its time from one,
    // the damage its scale from the other.
    datakit::TpoWriter scale, time;
    scale.Add(u"damage_scale", TpoNode::Float(0.5f));
    time.Add(u"time", TpoNode::Float(0.5f));
    // Every event carries a parameter document, an empty one where the
    // event reads nothing.
    const std::vector<uint8_t> empty = datakit::TpoWriter().Write(datakit::Endian::Little);
    // Lists are keyed by clip name, and frames count within that clip. The flight start at frame
    // 10 of "takeoff" is also where DragonClimb begins to lift.
    const std::vector<datakit::AnimationEventListSpec> lists = {
        {u"takeoff", {{u"飛行開始", 10, empty}}},
        {u"glide_begin", {{u"滑空開始", 8, empty}}},
        {u"breathe", {{u"発射", 20, empty}}},
        {u"snap", {{u"捕食判定開始", 10, empty}, {u"捕食判定終了", 30, empty}}},
        {u"bite", {{u"捕食拘束", 5, time.Write(datakit::Endian::Little)},
                   {u"捕食ダメージ", 20, scale.Write(datakit::Endian::Little)}}},
        {u"throw", {{u"捕食開放", 25, empty}}},
        {u"throw_fly", {{u"捕食開放", 25, empty}}}};
    // Flame leaves the snout's tip. The snap lunges far: it catches what
    // stands up to 15 units before the dragon, the distance its AI stops at
    // on foot at the nearest.
    const datakit::MabLocatorSpec muzzle{u"発射口", u"kao", 0, {0.0f, -0.08f, 0.85f, 1.0f}, {}};
    // The head node rests 2.05 ahead of the model's origin. With this offset of 6 and the radius
    // of 7 set below, the check reaches 2.05 + 6 + 7, about 15 units. Changing one of these
    // numbers changes the reach.
    const datakit::MabLocatorSpec check{u"捕食判定", u"kao", 0, {0.0f, -1.0f, 6.0f, 1.0f}, {}};
    const datakit::MabLocatorSpec hold{u"捕食固定位置", u"kao", 0, {0.0f, -0.4f, 0.9f, 1.0f}, {}};
    datakit::MabLocatorExtraSpec none, radius;
    radius.radius = 7.0f;
    // The extras are matched to the locators by position, so the radius must stay second, beside
    // the capture check.
    return datakit::WriteAnimationEventBundle(lists, datakit::Endian::Little, {muzzle, check, hold},
                                              {none, radius, none});
}

}  // namespace

std::vector<uint8_t> DragonSmallParameters(const DragonAiSpeeds& speeds) {
    const TpoNode twitch = TpoNode::Array({TpoNode::Array({TpoNode::String(u"twitch"), TpoNode::Float(1.0f)})});
    // One group is a pair of bounds, an integer and a reaction list; the four groups share the
    // single "twitch" entry.
    auto group = [&](float low, float high) { return TpoNode::Array({InsectFloats({low, high}), TpoNode::Int(0), twitch}); };
    datakit::TpoWriter writer;
    writer.Add(u"xgs_scene_object_class", TpoNode::String(u"DragonSmall"));
    AddEnemyRewards(writer, u"DragonKillCount", 2.0f);
    writer.Add(u"game_object_durability", TpoNode::Float(150.0f));
    writer.Add(u"game_object_encount", InsectFloats({kDragonSmallEncounterRadius, kDragonSmallAlertRadius}));
    // The console's and the generators' level 1 makes the reference level 10.
    writer.Add(u"game_object_level_adjust", TpoNode::Float(10.0f));
    // The nodes and bones must be the tables that also build the model and the ragdoll, and the
    // bundle is embedded here rather than stored as an archive entry.
    AddInsectBaseKeys(writer, u"DragonSmall", 1.5f, {1.0f, 0.6f}, DragonBundle(), kDragonNodes, kDragonBones,
                      u"dragon_fall");
    // Groups: on the ground calm and encountered, in the air calm and encountered.
    writer.Add(u"RandomReactionTable",
               TpoNode::Array({TpoNode::Array({group(120, 300), group(60, 120), group(150, 300), group(90, 180)})}));
    writer.Add(u"dragon_BloodScale", TpoNode::Float(1.0f));
    writer.Add(u"dragon_DeadBloodScale", TpoNode::Float(4.0f));
    writer.Add(u"dragon_BloodColor", InsectFloats({1.2f, 0.15f, 0.5f, 0.8f}));
    writer.Add(u"dragon_DeadBloodColor", InsectFloats({1.0f, 0.1f, 0.4f}));
    // Names the root bone of kDragonBones, so the two have to be renamed together.
    writer.Add(u"wakeup_node", TpoNode::String(u"koshi"));
    writer.Add(u"dragon_RagdollReactionScale", TpoNode::Float(1.0f));
    std::vector<TpoNode> sounds;
    for (const char16_t* name : kDragonSounds) sounds.push_back(TpoNode::String(name));
    writer.Add(u"se_table", TpoNode::Array(std::move(sounds)));
    writer.Add(u"dragon_AttackBulletSetting",
               InsectFloats({kDragonFlameSetting[0], kDragonFlameSetting[1], kDragonFlameSetting[2],
                             kDragonFlameSetting[3], kDragonFlameSetting[4]}));
    writer.Add(u"dragom_AttackCaptureSetting",
               InsectFloats({kDragonCaptureSetting[0], kDragonCaptureSetting[1], kDragonCaptureSetting[2]}));
    AddDragonAiKeys(writer, speeds);
    return writer.Write(datakit::Endian::Little);
}

// Shared by both dragons so that their files carry the same AI keys; only the four speeds differ,
// and the setting array is a single 0 for both.
void AddDragonAiKeys(datakit::TpoWriter& writer, const DragonAiSpeeds& speeds) {
    writer.Add(u"dragon_WalkSpeedBase", TpoNode::Float(speeds.walkBase));
    writer.Add(u"dragon_WalkSpeedUp", TpoNode::Float(speeds.walkUp));
    writer.Add(u"dragon_FlySpeedBase", TpoNode::Float(speeds.flyBase));
    writer.Add(u"dragon_FlySpeedUp", TpoNode::Float(speeds.flyUp));
    writer.Add(u"dragon_AiSetting", TpoNode::Array({TpoNode::Int(0)}));
}

// The dragon starts 6 up and 40 behind the origin on z, facing +z towards the soldier placed
// there.
std::string DragonBatch() {
    return "REM A small dragon made 40 units from the soldier on the open test grid, hunting him\r\n"
           "REM under its AI: it circles above him, makes flame passes, lands now and then to walk\r\n"
           "REM up and snatch him, carries him off and throws him.\r\n"
           "REM set_player_control 0 puts it under the pad instead (stick forward glides, A takes\r\n"
           "REM off, B breathes flame or snaps, X bites, Y goes down).\r\n"
           "build_vehicle_test_scene\r\n"
           "player 0 0 0 0\r\n"
           "enemy DragonSmall.tpo 0 6 -40 0\r\n";
}

std::vector<datakit::CpkFileSpec> DragonSmallEntries() {
    // Kept in a local so that both iterators below belong to the same string.
    const std::string batch = DragonBatch();
    return {ArchiveEntry("bat", "dragon.bat", std::vector<uint8_t>(batch.begin(), batch.end())),
            ArchiveEntry("object", "DragonSmall.tpo", DragonSmallParameters()),
            ArchiveEntry("object", "DragonSmall.rab", DragonModelArchive()),
            ArchiveEntry("object", "DragonSmall.cas", DragonController()),
            ArchiveEntry("object", "DragonSmall.hkt", InsectRagdoll(kDragonNodes, kDragonBones, 40.0f))};
}

}  // namespace sampledata
