/*
 * Generates everything the giant monster needs: a box model, a ragdoll, procedural animation clips
 * with their controller, timed events and the parameter file that ties them together. One node
 * table feeds the model and the ragdoll, while the clips and locators name the same nodes as
 * strings. Motion starts as functions giving a Pose for a progress p from 0 to 1, which
 * MakeBodyClip turns into tracks. MonsterParameters embeds the event bundle and refers to the
 * other files by name, and MonsterEntries emits them under those names. Attack names run through
 * the clips, events and parameters and must match in all of them.
 */
#include "tools/sampledata/EnemyRewards.h"
#include "tools/sampledata/MonsterData.h"

#include <array>
#include <cmath>
#include <functional>

#include "tools/datakit/animation/AnimationWriter.h"
#include "tools/datakit/mdb/MdbWriter.h"
#include "tools/datakit/tpo/TpoWriter.h"
#include "tools/sampledata/ArchiveEntry.h"
#include "tools/sampledata/InsectShapes.h"

namespace sampledata {

// The fields are name, speed, damage, volume and flags, in the order MonsterParameters writes
// them. Each name is also a clip in BodyClips with its own event list in MonsterBundle. The fire's
// 8 is small beside the bite's 60, and the shout does no damage.
const MonsterAttackSpec kMonsterAttacks[4] = {{u"bite", 1.0f, 60.0f, 1.0f, 0},
                                              {u"tail", 1.0f, 40.0f, 1.0f, 2},
                                              {u"fire", 1.0f, 8.0f, 1.0f, 0},
                                              {u"shout_A", 1.0f, 0.0f, 1.0f, 0}};

namespace {

using datakit::TpoNode;

// The monster faces +z; its hips stand 28 units up on two thick legs.
constexpr float kHips = 28.0f;

// The values are row numbers in kMonsterNodes, so both must keep the same order: kMonsterTail2 is
// 9, and row 9 is "shippo2". The last entry is the count that sizes the table.
enum MonsterNode : int32_t {
    kMonsterRoot, kMonsterHipsNode, kMonsterChest, kMonsterArmL, kMonsterArmR, kMonsterNeck, kMonsterHead,
    kMonsterPlates, kMonsterTail1, kMonsterTail2, kMonsterLegL, kMonsterLegR, kMonsterNodeCount
};

// Each row holds a name, a parent row and an offset from that parent; parents come before their
// children. Heights add up along the chain: hips 28, chest 10, neck 6 and head 8 put the head's
// origin 52 above the ground.
constexpr InsectNodeSpec kMonsterNodes[kMonsterNodeCount] = {
    {u"globalSRT", -1, {0.0f, 0.0f, 0.0f}},
    {u"koshi", kMonsterRoot, {0.0f, kHips, 0.0f}},
    {u"mune", kMonsterHipsNode, {0.0f, 10.0f, 4.0f}},
    // The arms come before the neck and the back plates after it among the
    // chest's children: the plates count with the head, the arms do not.
    {u"ude_l", kMonsterChest, {6.0f, -2.0f, 6.0f}},
    {u"ude_r", kMonsterChest, {-6.0f, -2.0f, 6.0f}},
    {u"kubi", kMonsterChest, {0.0f, 6.0f, 5.0f}},
    {u"atama", kMonsterNeck, {0.0f, 8.0f, 5.0f}},
    {u"sebire", kMonsterChest, {0.0f, 5.0f, -4.0f}},
    {u"shippo1", kMonsterHipsNode, {0.0f, -6.0f, -8.0f}},
    {u"shippo2", kMonsterTail1, {0.0f, -8.0f, -14.0f}},
    {u"ashi_l", kMonsterHipsNode, {7.0f, 0.0f, 0.0f}},
    {u"ashi_r", kMonsterHipsNode, {-7.0f, 0.0f, 0.0f}},
};

// Positions in the colour list that MonsterModelArchive passes on, so a new paint needs its colour
// at the same place there.
enum Paint : int32_t { kSkin, kBelly, kPlate, kGlow };

std::vector<NodeBox> MonsterBoxes() {
    // A box is its node, half its size, its centre in the node's frame and its paint. The feet
    // show how the numbers fit: centred 26.5 below the hip joint with a half height of 1.5, their
    // soles lie 28 below it, exactly at the ground for hips at 28.
    std::vector<NodeBox> boxes = {
        {kMonsterHipsNode, {8.0f, 6.0f, 7.0f}, {0.0f, 0.0f, 0.0f}, kSkin},
        {kMonsterChest, {7.0f, 8.0f, 6.0f}, {0.0f, 2.0f, 2.0f}, kSkin},
        {kMonsterChest, {5.0f, 6.0f, 0.5f}, {0.0f, 1.0f, 8.2f}, kBelly},
        {kMonsterArmL, {1.2f, 1.2f, 4.0f}, {0.0f, -1.0f, 2.5f}, kSkin},
        {kMonsterArmR, {1.2f, 1.2f, 4.0f}, {0.0f, -1.0f, 2.5f}, kSkin},
        {kMonsterNeck, {3.0f, 5.0f, 3.0f}, {0.0f, 3.0f, 1.0f}, kSkin},
        {kMonsterHead, {4.0f, 3.5f, 5.0f}, {0.0f, 0.0f, 1.0f}, kSkin},
        {kMonsterHead, {3.0f, 2.0f, 4.0f}, {0.0f, -1.0f, 7.0f}, kSkin},    // snout
        {kMonsterHead, {2.6f, 0.8f, 3.5f}, {0.0f, -3.4f, 6.0f}, kBelly},   // jaw
        {kMonsterHead, {0.7f, 0.7f, 0.7f}, {2.6f, 1.5f, 4.0f}, kGlow},     // eyes
        {kMonsterHead, {0.7f, 0.7f, 0.7f}, {-2.6f, 1.5f, 4.0f}, kGlow},
        {kMonsterHead, {0.6f, 3.0f, 0.6f}, {2.0f, 4.5f, -2.0f}, kPlate},   // horns
        {kMonsterHead, {0.6f, 3.0f, 0.6f}, {-2.0f, 4.5f, -2.0f}, kPlate},
        {kMonsterTail1, {4.0f, 4.0f, 7.0f}, {0.0f, 0.0f, -3.0f}, kSkin},
        {kMonsterTail2, {2.5f, 2.5f, 8.0f}, {0.0f, -1.0f, -5.0f}, kSkin},
        {kMonsterTail2, {0.3f, 2.0f, 2.0f}, {0.0f, 2.0f, -10.0f}, kPlate},
        {kMonsterLegL, {3.5f, 8.0f, 4.0f}, {0.0f, -6.0f, 0.0f}, kSkin},    // thigh, shin, foot
        {kMonsterLegL, {3.0f, 8.0f, 3.0f}, {0.0f, -19.0f, 1.0f}, kSkin},
        {kMonsterLegL, {4.0f, 1.5f, 6.0f}, {0.0f, -26.5f, 3.0f}, kPlate},
        {kMonsterLegR, {3.5f, 8.0f, 4.0f}, {0.0f, -6.0f, 0.0f}, kSkin},
        {kMonsterLegR, {3.0f, 8.0f, 3.0f}, {0.0f, -19.0f, 1.0f}, kSkin},
        {kMonsterLegR, {4.0f, 1.5f, 6.0f}, {0.0f, -26.5f, 3.0f}, kPlate},
    };
    // Back plates down the spine.
    for (int32_t i = 0; i < 3; ++i) {
        // The plates step back 3 units at a time and shrink: z 0, -3 and -6 with half heights 3,
        // 2.5 and 2.
        const float z = -3.0f * static_cast<float>(i);
        boxes.push_back({kMonsterPlates, {0.4f, 3.0f - 0.5f * static_cast<float>(i), 1.8f}, {0.0f, 2.0f, z}, kPlate});
    }
    return boxes;
}

// The ragdoll's bodies, one a node (named as it), each a capsule along z.
constexpr InsectBoneSpec kMonsterBones[] = {{"koshi", kMonsterHipsNode, -6.0f, 6.0f, 7.0f, -1},
                                            {"mune", kMonsterChest, -3.0f, 6.0f, 7.0f, 0},
                                            {"ude_l", kMonsterArmL, 0.0f, 6.0f, 1.5f, 1},
                                            {"ude_r", kMonsterArmR, 0.0f, 6.0f, 1.5f, 1},
                                            {"kubi", kMonsterNeck, -1.0f, 3.0f, 3.5f, 1},
                                            {"atama", kMonsterHead, -2.0f, 10.0f, 4.0f, 4},
                                            {"sebire", kMonsterPlates, -6.0f, 2.0f, 2.0f, 1},
                                            {"shippo1", kMonsterTail1, -10.0f, 0.0f, 4.5f, 0},
                                            {"shippo2", kMonsterTail2, -12.0f, 0.0f, 2.5f, 7},
                                            {"ashi_l", kMonsterLegL, -3.0f, 3.0f, 4.0f, 0},
                                            {"ashi_r", kMonsterLegR, -3.0f, 3.0f, 4.0f, 0}};

std::vector<uint8_t> MonsterModelArchive() {
    const float bounds[3] = {12.0f, 28.0f, 26.0f};
    const float centre[3] = {0.0f, 28.0f, 0.0f};
    // The four colours follow the order of Paint: skin, belly, plate, glow.
    const std::vector<uint8_t> mdb =
        NodeBoxModel(kMonsterNodes, bounds, centre,
                     {{0.24f, 0.33f, 0.22f, 1.0f}, {0.6f, 0.55f, 0.4f, 1.0f}, {0.85f, 0.83f, 0.75f, 1.0f},
                      {1.0f, 0.45f, 0.1f, 1.0f}},
                     MonsterBoxes());
    // The name inside the archive is the one "animation_model" asks for in MonsterParameters, so
    // they change together.
    return datakit::WriteModelArchive({{u"Monster501.mdb", u"Model", mdb}});
}

// A pose of the body clips: the legs' swing, the chest's pitch (down
// positive) and turn, the neck's and head's pitch, the tail's sway, the
// arms' swing and where the clip has carried the root (x left, z forward).
struct Pose {
    // The order matters: poses written as brace lists fill legs, chest, chestTurn, neck, head,
    // tail and arms by position. Members left out stay 0, which is how those poses leave the root
    // in place.
    float legs = 0.0f, chest = 0.0f, chestTurn = 0.0f, neck = 0.0f, head = 0.0f, tail = 0.0f, arms = 0.0f;
    float rootX = 0.0f, rootZ = 0.0f;
};
using PoseOf = std::function<Pose(float)>;

constexpr float kTurn = 6.2831853f;
// Rises from 0 at p = 0 to 1 at p = 0.5 and falls back to 0 at p = 1, so a motion built on it
// starts and ends in the neutral pose.
float Hump(float p) { return 0.5f - 0.5f * std::cos(kTurn * p); }
// A sine that is back at 0 when p reaches 1 for whole and half cycle counts. With 0.5 cycles it
// makes a single swing to one side, peaking at p = 0.5.
float Swing(float p, float cycles) { return std::sin(cycles * kTurn * p); }

// Every term is 0 at both ends, so the looping clip joins without a jump.
Pose Stand(float p) { return {0.0f, 0.03f * Hump(p), 0.0f, 0.05f * Hump(p), 0.0f, 0.15f * Swing(p, 1.0f), 0.1f * Hump(p)}; }
// Walking: a stride of each leg a cycle, the root carried `distance` along (dx, dz).
PoseOf Walk(float dx, float dz, float distance, float cycles) {
    // Captures by value, since the returned function outlives this call's arguments. The root
    // moves evenly with p: run_f, with a distance of 40, has gone 20 units at p = 0.5.
    return [=](float p) {
        Pose pose;
        pose.legs = 0.35f * Swing(p, cycles);
        pose.tail = 0.2f * Swing(p, cycles);
        pose.arms = 0.2f * Swing(p, cycles);
        pose.rootX = dx * distance * p;
        pose.rootZ = dz * distance * p;
        return pose;
    };
}
PoseOf TurnPose(float sign) {
    return [=](float p) {
        Pose pose;
        pose.legs = 0.25f * Swing(p, 1.0f);
        // The tail swings against the chest, so a left turn, with sign 1, sends the chest to 0.2
        // and the tail to -0.3 at the middle.
        pose.chestTurn = sign * 0.2f * Hump(p);
        pose.tail = -sign * 0.3f * Hump(p);
        return pose;
    };
}
// The bite: the chest and neck bow so the jaws come down to the ground ahead.
Pose Bite(float p) {
    // The lunge is deepest at frame 20 of the 40-frame clip. The damage events at frames 14 and 26
    // lie evenly around it, both at a lunge of about 0.79, so a change to this curve or to the
    // length calls for new event frames.
    const float lunge = Hump(p);
    return {0.0f, 0.7f * lunge, 0.0f, 0.6f * lunge, 0.3f * lunge, 0.1f * Swing(p, 1.0f), -0.3f * lunge};
}
// The tail sweep: the body twists round and the tail follows through.
Pose TailSweep(float p) {
    Pose pose;
    pose.chestTurn = 0.6f * Swing(p, 1.0f);
    // Both tail nodes play this angle and the second hangs on the first, so the tip turns twice as
    // far: at p = 0.25 each turns -1.4, which makes -2.8 at the tip.
    pose.tail = -1.4f * Swing(p, 1.0f);
    pose.legs = 0.1f * Swing(p, 2.0f);
    return pose;
}
// The fire: the head rears back, then lowers toward the ground ahead.
Pose Fire(float p) {
    // Rearing fills the first quarter: Hump(p * 2) climbs to 1 just as p nears 0.25, where aim
    // takes over.
    const float rear = p < 0.25f ? Hump(p * 2.0f) : 0.0f;
    // Aim holds at 1 from p = 0.25 to 0.9 and then fades to 0 at the end; at p = 0.95 it is 0.5.
    // The fire event at frame 20 of 80 falls on p = 0.25, so the stream starts with the head
    // already lowered. Chest, neck and head then add up to 0.2 + 0.25 + 0.1 = 0.55 rad of downward
    // pitch.
    const float aim = p < 0.25f ? 0.0f : (p < 0.9f ? 1.0f : 1.0f - (p - 0.9f) * 10.0f);
    return {0.0f, 0.2f * aim, 0.0f, -0.4f * rear + 0.25f * aim, 0.1f * aim, 0.1f * Swing(p, 1.0f), 0.0f};
}
// Negative pitch is upward, so chest, neck and head all lean back together and return by the end.
Pose Shout(float p) { return {0.0f, -0.2f * Hump(p), 0.0f, -0.5f * Hump(p), -0.3f * Hump(p), 0.3f * Swing(p, 2.0f), 0.4f * Hump(p)}; }
PoseOf Flinch(float pitch, float turn) {
    return [=](float p) {
        Pose pose;
        // The neck adds half the chest's pitch to what it inherits, so with a pitch of -0.3 it
        // leans back 0.45 in all at the peak.
        pose.chest = pitch * Hump(p);
        pose.chestTurn = turn * Hump(p);
        pose.neck = 0.5f * pitch * Hump(p);
        pose.tail = -turn * Hump(p);
        return pose;
    };
}
PoseOf Down(float pitch, float turn) {
    return [=](float p) {
        const float fall = p < 0.5f ? Hump(p) : 1.0f - Hump(p);
        Pose pose;
        pose.chest = 2.0f * pitch * fall;
        pose.chestTurn = 2.0f * turn * fall;
        pose.neck = pitch * fall;
        pose.legs = 0.3f * fall;
        return pose;
    };
}
// Grows evenly and does not return: the clip ends in the collapsed pose, with the chest at 1.2.
Pose Dead(float p) { return {0.4f * p, 1.2f * p, 0.3f * p, 0.8f * p, 0.3f * p, -0.5f * p, -0.5f * p}; }
// A still pose that ignores p. WakeUp begins with these same values, so a change here must be made
// there too or the monster jumps when it wakes.
Pose Sleep(float) { return {0.0f, 0.5f, 0.0f, 0.9f, 0.3f, 0.2f, -0.3f}; }
Pose WakeUp(float p) {
    // Runs from 1 down to 0, easing the sleeping pose out.
    const float q = 1.0f - p;
    return {0.0f, 0.5f * q, 0.0f, 0.9f * q, 0.3f * q, 0.2f, -0.3f * q};
}

// One row of the clip list: length is in frames, the unit of the event times in MonsterBundle. Set
// moves for a pose that uses rootX or rootZ, because MakeBodyClip writes the root track only then.
struct BodyClip {
    std::u16string name;
    float length;
    bool loops;
    PoseOf pose;
    bool moves;
};

// The key count given to InsectClip for each body clip; the short reaction clips use 9 instead.
constexpr uint32_t kKeys = 25;
// Forward, left, back, right in the monster's frame (x left).
constexpr float kDirX[4] = {0.0f, 1.0f, 0.0f, -1.0f};
constexpr float kDirZ[4] = {1.0f, 0.0f, -1.0f, 0.0f};
// Same order as kDirX and kDirZ. BodyClips and MonsterBundle both build names from it, which keeps
// the event lists matched to their clips.
const char16_t* const kSuffix[4] = {u"_f", u"_l", u"_b", u"_r"};

std::vector<BodyClip> BodyClips() {
    // These 11 clips come first, followed by five for each of the four directions, 31 in all.
    // Their position becomes the clip index in MonsterController.
    std::vector<BodyClip> clips = {{u"stand", 60.0f, true, Stand, false},
                                   {u"turn_l", 40.0f, false, TurnPose(1.0f), false},
                                   {u"turn_r", 40.0f, false, TurnPose(-1.0f), false},
                                   {u"run_f", 30.0f, false, Walk(0.0f, 1.0f, 40.0f, 1.0f), true},
                                   {u"dead", 120.0f, false, Dead, false},
                                   {u"sleep", 60.0f, true, Sleep, false},
                                   {u"wake_up", 60.0f, false, WakeUp, false},
                                   {u"bite", 40.0f, false, Bite, false},
                                   {u"tail", 50.0f, false, TailSweep, false},
                                   {u"fire", 80.0f, false, Fire, false},
                                   {u"shout_A", 40.0f, false, Shout, false}};
    for (int32_t d = 0; d < 4; ++d) {
        const std::u16string s = kSuffix[d];
        // Half a cycle over 6 units makes one opening step, while the full walk below takes a
        // whole cycle over kMonsterWalkStride.
        clips.push_back({u"walk_begin" + s, 20.0f, false, Walk(kDirX[d], kDirZ[d], 6.0f, 0.5f), true});
        clips.push_back({u"walk" + s, 40.0f, false, Walk(kDirX[d], kDirZ[d], kMonsterWalkStride, 1.0f), true});
        clips.push_back({u"step" + s, 30.0f, false, Walk(kDirX[d], kDirZ[d], 25.0f, 0.5f), true});
        // Hit from the front the chest rocks back; from the left it turns away right.
        const float pitch = d == 0 ? -0.3f : d == 2 ? 0.3f : 0.0f;
        const float turn = d == 1 ? -0.3f : d == 3 ? 0.3f : 0.0f;
        clips.push_back({u"damage_reaction" + s, 30.0f, false, Flinch(pitch, turn), false});
        clips.push_back({u"down_reaction" + s, 90.0f, false, Down(pitch, turn), false});
    }
    return clips;
}

datakit::CanmClipSpec MakeBodyClip(const BodyClip& c, datakit::CanmSpec& image) {
    datakit::CanmClipSpec clip = InsectClip(c.name.c_str(), c.length, c.loops, kKeys);
    // Samples the clip's pose function, lets value pick three numbers from each Pose and stores
    // them as a track of the image; the result is the track's index. The first track argument of
    // CanmNode is for position, the second for rotation.
    auto track = [&](auto value) {
        return InsectTrack(image, clip, [&](float p) { return value(c.pose(p)); });
    };
    // Without this track a clip leaves the root alone, so poses that stay in place write none.
    if (c.moves)
        clip.nodes.push_back(datakit::CanmNode(
            u"globalSRT", track([](const Pose& p) { return std::array<float, 3>{p.rootX, 0.0f, p.rootZ}; }),
            datakit::kCanmNoTrack));
    // Track 0 is the constant hip position that MonsterController puts in before it makes any
    // clip. It keeps the hips 28 up in each body clip.
    clip.nodes.push_back(datakit::CanmNode(u"koshi", 0, datakit::kCanmNoTrack));
    clip.nodes.push_back(datakit::CanmNode(
        u"mune", datakit::kCanmNoTrack, track([](const Pose& p) { return std::array<float, 3>{p.chest, p.chestTurn, 0.0f}; })));
    clip.nodes.push_back(datakit::CanmNode(u"kubi", datakit::kCanmNoTrack,
                                           track([](const Pose& p) { return std::array<float, 3>{p.neck, 0.0f, 0.0f}; })));
    clip.nodes.push_back(datakit::CanmNode(u"atama", datakit::kCanmNoTrack,
                                           track([](const Pose& p) { return std::array<float, 3>{p.head, 0.0f, 0.0f}; })));
    // One track serves both tail nodes, so the bend builds up along the tail.
    const uint16_t tail = track([](const Pose& p) { return std::array<float, 3>{0.0f, p.tail, 0.0f}; });
    clip.nodes.push_back(datakit::CanmNode(u"shippo1", datakit::kCanmNoTrack, tail));
    clip.nodes.push_back(datakit::CanmNode(u"shippo2", datakit::kCanmNoTrack, tail));
    clip.nodes.push_back(datakit::CanmNode(u"ude_l", datakit::kCanmNoTrack,
                                           track([](const Pose& p) { return std::array<float, 3>{p.arms, 0.0f, 0.0f}; })));
    // The right arm takes the opposite sign, as does the right leg below, so the limbs swing
    // alternately.
    clip.nodes.push_back(datakit::CanmNode(u"ude_r", datakit::kCanmNoTrack,
                                           track([](const Pose& p) { return std::array<float, 3>{-p.arms, 0.0f, 0.0f}; })));
    clip.nodes.push_back(datakit::CanmNode(u"ashi_l", datakit::kCanmNoTrack,
                                           track([](const Pose& p) { return std::array<float, 3>{p.legs, 0.0f, 0.0f}; })));
    clip.nodes.push_back(datakit::CanmNode(u"ashi_r", datakit::kCanmNoTrack,
                                           track([](const Pose& p) { return std::array<float, 3>{-p.legs, 0.0f, 0.0f}; })));
    return clip;
}

// A flinch of the reaction layer: only the head's nodes or only the chest
// move, toward the direction's side (top: back, bottom: down).
datakit::CanmClipSpec MakeReactionClip(const std::u16string& name, bool head, int32_t direction, float size,
                                       datakit::CanmSpec& image) {
    // The reaction clips are 20 frames long, play once and have no root or hip track, so they
    // leave those nodes to other clips.
    datakit::CanmClipSpec clip = InsectClip(name.c_str(), 20.0f, false, 9);
    // Directions 0 and 2 pitch and 1 and 3 turn, so one of the two angles is always 0 for these
    // four values.
    const float pitch = direction == 0 ? -size : direction == 2 ? size : 0.0f;
    const float turn = direction == 1 ? size : direction == 3 ? -size : 0.0f;
    const uint16_t t = InsectTrack(image, clip, [=](float p) { return std::array<float, 3>{pitch * Hump(p), turn * Hump(p), 0.0f}; });
    // Neck and head share the track and the head hangs on the neck, so it moves by twice the size:
    // 0.7 rad for a size of 0.35.
    if (head) {
        clip.nodes.push_back(datakit::CanmNode(u"kubi", datakit::kCanmNoTrack, t));
        clip.nodes.push_back(datakit::CanmNode(u"atama", datakit::kCanmNoTrack, t));
    } else {
        clip.nodes.push_back(datakit::CanmNode(u"mune", datakit::kCanmNoTrack, t));
    }
    return clip;
}

// Indexed by the direction MakeReactionClip takes. It differs from kSuffix in its first entry,
// "_t" in place of "_f", so the two cannot be swapped.
const char16_t* const kLayerSuffix[4] = {u"_t", u"_l", u"_b", u"_r"};

std::vector<uint8_t> MonsterController() {
    datakit::CasSpec spec;
    // Must come first: MakeBodyClip refers to this track by the fixed index 0.
    spec.clips.tracks = {datakit::ConstantTrack(0.0f, kHips, 0.0f)};
    datakit::CasLayerSpec main;
    main.name = u"main";
    // Counts clips across both layers. Clip, sequence and animation are added together and share
    // the number, so none may be added alone.
    uint32_t index = 0;
    for (const BodyClip& c : BodyClips()) {
        spec.clips.clips.push_back(MakeBodyClip(c, spec.clips));
        spec.sequences.push_back({c.name, {index}});
        main.animations.push_back(InsectSequence(c.name, index++));
    }
    datakit::CasLayerSpec reaction;
    reaction.name = u"reaction";
    // Continues the count after the 31 body clips: 31 to 34 are the strong head flinches, 35 to 38
    // the strong body ones, 39 to 46 the "_s" versions in the same order. The strong ones reach
    // 0.35 rad and the others 0.15.
    for (int32_t small = 0; small < 2; ++small) {
        for (int32_t head = 1; head >= 0; --head) {
            for (int32_t d = 0; d < 4; ++d) {
                const std::u16string name = std::u16string(head ? u"head_damage" : u"body_damage") +
                                            (small ? u"_s" : u"") + kLayerSuffix[d];
                spec.clips.clips.push_back(MakeReactionClip(name, head != 0, d, small ? 0.15f : 0.35f, spec.clips));
                spec.sequences.push_back({name, {index}});
                reaction.animations.push_back(InsectSequence(name, index++));
            }
        }
    }
    spec.layers.push_back(main);
    spec.layers.push_back(reaction);
    spec.variables.push_back({u"v_turn_speed", 0, 0.0f, 0});
    return datakit::WriteCas(spec);
}

std::vector<uint8_t> Blob(const std::function<void(datakit::TpoWriter&)>& fill) {
    // The fill function runs before Blob returns, so callers may capture their own locals by
    // reference.
    datakit::TpoWriter writer;
    fill(writer);
    return writer.Write(datakit::Endian::Little);
}

datakit::AnimationEventSpec StepEvent(const char16_t* foot, float frame, float scale) {
    // The foot has to be the name of a locator in MonsterBundle, "foot_l" or "foot_r"; the frame
    // counts within the clip the event belongs to.
    return {u"step", frame, Blob([&](datakit::TpoWriter& w) {
                w.Add(u"point", TpoNode::String(foot));
                w.Add(u"scale", TpoNode::Float(scale));
            })};
}

std::vector<uint8_t> MonsterBundle() {
    const std::vector<uint8_t> empty = Blob([](datakit::TpoWriter&) {});
    auto group = [](const char16_t* name) { return Blob([&](datakit::TpoWriter& w) { w.Add(u"group", TpoNode::String(name)); }); };
    // Each list is tied to a clip by name, and its frames must lie within that clip: run_f has 30
    // frames and steps at 8 and 23. The group strings "bite" and "tail" repeat the names of the
    // damage locators below.
    std::vector<datakit::AnimationEventListSpec> lists = {
        {u"run_f", {StepEvent(u"foot_l", 8, 1.5f), StepEvent(u"foot_r", 23, 1.5f)}},
        {u"bite", {{u"damage", 14, group(u"bite")}, {u"damage_reset", 26, empty}}},
        {u"tail", {{u"damage", 15, group(u"tail")}, {u"damage_reset", 35, empty}}},
        {u"fire",
         {{u"fire_charge", 5, empty},
          {u"fire", 20, Blob([](datakit::TpoWriter& w) { w.Add(u"time", TpoNode::Int(kMonsterFireTime)); })}}},
        {u"shout_A", {{u"material_animation", 5, Blob([](datakit::TpoWriter& w) { w.Add(u"no", TpoNode::Int(0)); })}}},
        {u"dead", {StepEvent(u"foot_l", 70, 3.0f)}}};
    // Gives the moving clips of each direction their footfalls. The 40-frame walk has two, at 10
    // and 30, evenly half a cycle apart; the half-cycle clips have one, near their end.
    for (int32_t d = 0; d < 4; ++d) {
        const std::u16string s = kSuffix[d];
        lists.push_back({u"walk_begin" + s, {StepEvent(u"foot_l", 15, 1.0f)}});
        lists.push_back({u"walk" + s, {StepEvent(u"foot_r", 10, 1.0f), StepEvent(u"foot_l", 30, 1.0f)}});
        lists.push_back({u"step" + s, {StepEvent(u"foot_l", 25, 1.2f)}});
    }
    // Group 0: the fire's muzzle at the snout's tip, turned 0.35 rad down
    // so the stream strikes the ground before the monster; the feet's step
    // points; the aim points of chest and head. Group 3: the damage
    // volumes of the jaws and of the tail.
    std::vector<datakit::MabLocatorSpec> locators = {
        {u"発射口", u"atama", 0, {0.0f, -1.0f, 11.0f, 1.0f}, {0.35f, 0.0f, 0.0f}},
        {u"foot_l", u"ashi_l", 0, {0.0f, -27.0f, 3.0f, 1.0f}, {}},
        {u"foot_r", u"ashi_r", 0, {0.0f, -27.0f, 3.0f, 1.0f}, {}},
        {u"aim_body", u"mune", 0, {0.0f, 2.0f, 4.0f, 1.0f}, {}},
        {u"aim_head", u"atama", 0, {0.0f, 0.0f, 3.0f, 1.0f}, {}},
        {u"bite", u"atama", 0, {0.0f, -2.0f, 9.0f, 1.0f}, {}, 3},
        {u"tail", u"shippo2", 0, {0.0f, -1.0f, -6.0f, 1.0f}, {}, 3},
        {u"tail", u"shippo2", 0, {0.0f, -1.0f, -12.0f, 1.0f}, {}, 3}};
    // Runs parallel to locators, so the fixed indices 5, 6 and 7 mean the bite and the two tail
    // points. A locator inserted before them shifts the indices and would give the radii to the
    // wrong entries.
    std::vector<datakit::MabLocatorExtraSpec> extras(locators.size());
    extras[5].radius = 12.0f;
    extras[6].radius = 9.0f;
    extras[7].radius = 9.0f;
    return datakit::WriteAnimationEventBundle(lists, datakit::Endian::Little, locators, extras);
}

TpoNode MonsterNames(std::initializer_list<const char16_t*> names) {
    std::vector<TpoNode> nodes;
    for (const char16_t* name : names) nodes.push_back(TpoNode::String(name));
    return TpoNode::Array(std::move(nodes));
}

}  // namespace

std::vector<uint8_t> MonsterParameters() {
    datakit::TpoWriter writer;
    writer.Add(u"xgs_scene_object_class", TpoNode::String(u"Monster501"));
    AddEnemyRewards(writer, u"Monster501KillCount", 10.0f, 20.0f);
    writer.Add(u"game_object_durability", TpoNode::Float(kMonsterDurability));
    writer.Add(u"game_object_encount", InsectFloats({300.0f, 150.0f}));
    writer.Add(u"game_object_level_adjust", TpoNode::Float(10.0f));
    writer.Add(u"animation_model",
               TpoNode::Array({TpoNode::Array({TpoNode::String(u"app:/object/Monster501.rab"),
                                               TpoNode::String(u"Monster501.mdb")}),
                               TpoNode::String(u"app:/object/Monster501.cas"), TpoNode::Data(MonsterBundle())}));
    // The binding here and the ragdoll file in MonsterEntries come from the same two tables, which
    // keeps them in step. The last number of a bone row is its parent's row in kMonsterBones, not
    // a node: "shippo2" has 7, the row of "shippo1".
    writer.Add(u"ragdoll", TpoNode::Array({TpoNode::String(u"app:/object/Monster501.hkt"),
                                           TpoNode::Data(InsectRagdollBinding(kMonsterNodes, kMonsterBones))}));
    writer.Add(u"monster_BloodScale", TpoNode::Float(1.0f));
    writer.Add(u"head_node_root", TpoNode::String(kMonsterHeadRoot));
    // Written from kMonsterAttacks in table order. The names listed in the attack patterns below
    // have to occur in it.
    std::vector<TpoNode> attacks;
    for (const MonsterAttackSpec& a : kMonsterAttacks)
        attacks.push_back(TpoNode::Array({TpoNode::String(a.name), TpoNode::Float(a.speed), TpoNode::Float(a.damage),
                                          TpoNode::Float(a.volume), TpoNode::Int(a.flags)}));
    writer.Add(u"attack_setting", TpoNode::Array(std::move(attacks)));
    writer.Add(u"BulletFactory", TpoNode::String(u"FlameBullet01"));
    writer.Add(u"BulletCustomParameter", TpoNode::Array({TpoNode::Int(0)}));
    // Up close the jaws and the tail (three times as likely); farther off the fire.
    writer.Add(u"ai_attack_pattern",
               TpoNode::Array({TpoNode::Array({TpoNode::Float(0.0f), TpoNode::Float(70.0f), TpoNode::Float(3.0f),
                                               TpoNode::Int(3), MonsterNames({u"bite", u"tail"})}),
                               TpoNode::Array({TpoNode::Float(40.0f), TpoNode::Float(220.0f), TpoNode::Float(1.0f),
                                               TpoNode::Int(3), MonsterNames({u"fire"})})}));
    // Three tracks that animate nothing: the model has no animated material.
    writer.Add(u"material_animation", TpoNode::Array({TpoNode::Array({TpoNode::Int(0), TpoNode::Int(0)}),
                                                     TpoNode::Array({TpoNode::Int(0), TpoNode::Int(2)}),
                                                     TpoNode::Array({TpoNode::Int(0), TpoNode::Int(2)})}));
    return writer.Write(datakit::Endian::Little);
}

std::string MonsterBatch() {
    // The 120 units come from the z values -90 and 30 at the same x. The monster faces +z by
    // itself, so the heading of half a turn points it back at the player.
    return "REM The giant monster 120 units before the Vuduvi on the sample map, under its AI:\r\n"
           "REM it turns toward him and walks at him, side-steps and backs off now and then,\r\n"
           "REM bites and sweeps its tail up close and breathes a stream of fire from farther\r\n"
           "REM off. Shot, its head or chest flinches where the shots land; heavy blows knock\r\n"
           "REM it into a damage or down reaction. set_player_control 0 puts it under the pad\r\n"
           "REM instead (left stick walks, right stick turns, A attacks, X and Y choose the\r\n"
           "REM attack, B side-steps along the stick).\r\n"
           "map_hup\r\n"
           "map Sample clear\r\n"
           "player -25 1 -90 0\r\n"
           "enemy Monster501.tpo -25 0 30 3.1415927\r\n";
}

std::vector<datakit::CpkFileSpec> MonsterEntries() {
    // Kept in a variable because the byte vector needs begin and end from one and the same string.
    const std::string batch = MonsterBatch();
    // These names are the ones MonsterParameters refers to under "app:/object/", so a renamed file
    // must be changed there as well.
    return {ArchiveEntry("bat", "monster.bat", std::vector<uint8_t>(batch.begin(), batch.end())),
            ArchiveEntry("object", "Monster501.tpo", MonsterParameters()),
            ArchiveEntry("object", "Monster501.rab", MonsterModelArchive()),
            ArchiveEntry("object", "Monster501.cas", MonsterController()),
            ArchiveEntry("object", "Monster501.hkt", InsectRagdoll(kMonsterNodes, kMonsterBones, 200.0f))};
}

}  // namespace sampledata
