/*
 * Builds the mothership 301 and its guns, panels and hatches in memory as archive entries:
 * parameters, box models, animation controllers and ragdolls, plus a batch file and a lamp effect.
 * The hull has its own builders, while each part is described once in a MotherPartModel from which
 * its model, controller, ragdoll and common parameter keys are derived. UfoMotherEntries gathers
 * it all into one list. The files refer to each other by name, so node names, file stems and
 * "app:/object/" paths must change together. Nothing is kept between calls; the tables and colours
 * are constants.
 */
#include "tools/sampledata/UfoMotherData.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <span>

#include "tools/datakit/animation/AnimationWriter.h"
#include "tools/datakit/mdb/MdbWriter.h"
#include "tools/sampledata/ArchiveEntry.h"
#include "tools/sampledata/InsectShapes.h"

namespace sampledata {

namespace {

using datakit::TpoNode;

// The disc lies in x-z about "waist"; the doors sit on the upper tier on
// either side of the big cannon's place, the weak-point core hangs under
// the disc, the smoke comes from the ring of vents under the rim.
enum MotherNode : int32_t { kMotherRoot, kMotherWaist, kMotherDoorL, kMotherDoorR, kMotherCore, kMotherVents, kMotherNodeCount };

// Rows are looked up by MotherNode value, so they must stay in the enum's order. Positions are
// relative to the parent named in the second field. The clips and the parameter keys find nodes by
// these strings, so a renamed node must be renamed there too.
constexpr InsectNodeSpec kMotherNodes[kMotherNodeCount] = {
    {u"root", -1, {0.0f, 0.0f, 0.0f}},
    {u"waist", kMotherRoot, {0.0f, 0.0f, 0.0f}},
    {u"door_l", kMotherWaist, {22.0f, 24.0f, 0.0f}},
    {u"door_r", kMotherWaist, {-22.0f, 24.0f, 0.0f}},
    {u"weakpoint", kMotherWaist, {0.0f, kMotherCoreRest, 0.0f}},
    {u"vents", kMotherWaist, {0.0f, -10.0f, 0.0f}},
};

// Paints: hull, underside, lamps (the "lit_light" template), core, doors.
enum MotherPaint : int32_t { kMotherPaintHull, kMotherPaintUnder, kMotherPaintLamp, kMotherPaintCore, kMotherPaintDoor };

// A disc of `radius` as slabs across z (a stepped circle), `thick` high
// about height y.
void AddMotherDisc(std::vector<NodeBox>& boxes, int32_t node, float radius, float y, float thick, int32_t paint) {
    // Twelve slabs cover each half of the disc, so a call adds 24 boxes. The width comes from the
    // circle's equation at the slab's middle: for radius 120 the depth is 10, the first slab (z 5)
    // gets a half width of about 119.9 and the last (z 115) about 34.3.
    constexpr int32_t kSlabs = 12;
    const float depth = radius / kSlabs;
    for (int32_t i = 0; i < kSlabs; ++i) {
        const float z = (static_cast<float>(i) + 0.5f) * depth;
        // The half width goes into the box beside depth * 0.5, so the box sizes are half extents.
        // The same holds for `thick`: a slab reaches from y - thick to y + thick.
        const float half = radius * std::sqrt(std::max(0.0f, 1.0f - (z * z) / (radius * radius)));
        for (const float side : {1.0f, -1.0f})
            boxes.push_back({node, {half, thick, depth * 0.5f}, {0.0f, y, side * z}, paint});
    }
}

// Stacks the hull from discs on "waist", then hangs the moving pieces on their own nodes so that
// the controller can move them apart from the hull.
std::vector<uint8_t> MotherModelArchive() {
    std::vector<NodeBox> boxes;
    AddMotherDisc(boxes, kMotherWaist, kMotherRadius, 0.0f, 8.0f, kMotherPaintHull);         // the wide hull
    AddMotherDisc(boxes, kMotherWaist, kMotherRadius * 0.8f, -10.0f, 4.0f, kMotherPaintUnder);  // its underside
    AddMotherDisc(boxes, kMotherWaist, kMotherRadius * 0.55f, 14.0f, 6.0f, kMotherPaintHull);  // the upper tier
    AddMotherDisc(boxes, kMotherWaist, kMotherRadius * 0.2f, 26.0f, 6.0f, kMotherPaintUnder);  // the dome
    // Sixteen lamps round the rim.
    for (int32_t i = 0; i < 16; ++i) {
        // The lamps stand 22.5 degrees apart, with sine on x and cosine on z: lamp 0 lies on +z
        // and lamp 4, at a quarter turn, on +x. They sit 8 inside the rim and, at height 9 with
        // half height 3, straddle the top of the hull disc at 8.
        const float a = static_cast<float>(i) * 6.2831853f / 16.0f;
        boxes.push_back({kMotherWaist, {6.0f, 3.0f, 6.0f}, {std::sin(a) * (kMotherRadius - 8.0f), 9.0f, std::cos(a) * (kMotherRadius - 8.0f)},
                         kMotherPaintLamp});
    }
    // The doors (hinged at their outer edge) and the core.
    boxes.push_back({kMotherDoorL, {20.0f, 2.0f, 30.0f}, {-20.0f, 0.0f, 0.0f}, kMotherPaintDoor});
    // The shift of 20 equals the half width, which puts the node's origin on the door's edge.
    // Turning the node therefore swings the door about that edge; change one number and the other
    // must follow.
    boxes.push_back({kMotherDoorR, {20.0f, 2.0f, 30.0f}, {20.0f, 0.0f, 0.0f}, kMotherPaintDoor});
    // Centred on its node, so moving "weakpoint" moves the whole block.
    boxes.push_back({kMotherCore, {14.0f, 14.0f, 14.0f}, {0.0f, 0.0f, 0.0f}, kMotherPaintCore});
    boxes.push_back({kMotherVents, {30.0f, 2.0f, 30.0f}, {0.0f, 0.0f, 0.0f}, kMotherPaintUnder});
    const float bounds[3] = {kMotherRadius, 50.0f, kMotherRadius};
    const float centre[3] = {0.0f, -5.0f, 0.0f};
    // The colours are in MotherPaint order, since a box's paint number picks its material and the
    // two lines below index the materials by the same enum.
    datakit::MdbSpec spec = NodeBoxModelSpec(kMotherNodes, bounds, centre,
                                             {{0.42f, 0.42f, 0.5f, 1.0f},
                                              {0.2f, 0.2f, 0.26f, 1.0f},
                                              {1.0f, 1.0f, 1.0f, 1.0f},
                                              {1.0f, 0.2f, 0.15f, 1.0f},
                                              {0.3f, 0.32f, 0.4f, 1.0f}},
                                             boxes);
    // The lamps and the core glow in the mothership's light colour.
    spec.materials[kMotherPaintLamp].templateName = u"lit_light";
    spec.materials[kMotherPaintCore].templateName = u"lit_light";
    // The parameters ask for "UfoMother301.mdb" inside UfoMother301.rab, so this name and the one
    // in "animation_model" must agree.
    return datakit::WriteModelArchive({{u"UfoMother301.mdb", u"Model", datakit::WriteMdb(spec)}});
}

// The hull takes the hits the core does not.
constexpr InsectBoneSpec kMotherBones[] = {{"hull", kMotherWaist, -160.0f, 160.0f, 40.0f, -1},
                                           {"weakpoint", kMotherCore, -10.0f, 10.0f, 14.0f, 0}};

// Used for every clip of the hull and the parts, whatever its length: a "close_state" of 2 frames
// gets the same number of keys as an "open" of kMotherClipFrames.
constexpr uint32_t kMotherClipKeys = 16;

std::vector<uint8_t> MotherController() {
    datakit::CasSpec spec;
    // The position of a name decides what its clip does: the first two move the doors and the last
    // two the core, and even ones run forward while odd ones run backward. "hide" at index 3 is
    // thus the core's move reversed. Reordering the names changes the motions.
    const char16_t* names[] = {u"open", u"close", u"show", u"hide"};
    for (uint32_t index = 0; index < 4; ++index) {
        datakit::CanmClipSpec clip = InsectClip(names[index], kMotherClipFrames, false, kMotherClipKeys);
        const bool doors = index < 2;
        const bool forward = index % 2 == 0;
        // Smooth start and stop, with the reverse clips reading the same curve from its far end.
        // At p = 0.25 a forward clip is at 0.156 and a reverse one at 0.844, so "close" starts
        // exactly where "open" ends.
        auto ease = [forward](float p) {
            const float t = forward ? p : 1.0f - p;
            return t * t * (3.0f - 2.0f * t);
        };
        if (doors) {
            // Each door swings up about its hinge by 100 degrees.
            const uint16_t left = InsectTrack(spec.clips, clip, [ease](float p) {
                // The angle is in radians and turns about z: 0.875 halfway through, 1.75 at the
                // end.
                return std::array<float, 3>{0.0f, 0.0f, 1.75f * ease(p)};
            });
            // The right door mirrors the left, with its hinge on the other side, so it takes the
            // opposite sign.
            const uint16_t right = InsectTrack(spec.clips, clip, [ease](float p) {
                return std::array<float, 3>{0.0f, 0.0f, -1.75f * ease(p)};
            });
            // CanmNode takes the translation track before the rotation track. The doors only turn,
            // so their translation slot holds kCanmNoTrack.
            clip.nodes.push_back(datakit::CanmNode(u"door_l", datakit::kCanmNoTrack, left));
            clip.nodes.push_back(datakit::CanmNode(u"door_r", datakit::kCanmNoTrack, right));
        } else {
            // The keys are whole positions below "waist", not shifts from rest, so they must start
            // from the same kMotherCoreRest as the node table. "show" runs from there to
            // kMotherCoreShown and "hide" runs back.
            const uint16_t drop = InsectTrack(spec.clips, clip, [ease](float p) {
                return std::array<float, 3>{0.0f, kMotherCoreRest + (kMotherCoreShown - kMotherCoreRest) * ease(p), 0.0f};
            });
            clip.nodes.push_back(datakit::CanmNode(u"weakpoint", drop, datakit::kCanmNoTrack));
        }
        spec.clips.clips.push_back(clip);
        // A sequence names its clip by position, which works because clip and sequence are added
        // in the same pass. Adding a clip without its sequence would shift every later index.
        spec.sequences.push_back({names[index], {index}});
    }
    datakit::CasLayerSpec main{u"main", {}};
    // The animations follow the order of the sequences, so one index serves a name in all three
    // lists.
    for (uint32_t i = 0; i < 4; ++i) main.animations.push_back(InsectSequence(names[i], i));
    spec.layers = {main};
    return datakit::WriteCas(spec);
}

// The locator is tied to "weakpoint", the node that "show" and "hide" move, with no offset from
// it.
std::vector<uint8_t> MotherBundle() {
    // The aim point of the weak point for the players' lock-on.
    return datakit::WriteAnimationEventBundle({}, datakit::Endian::Little,
                                              {{u"弱点", u"weakpoint", 0, {0.0f, 0.0f, 0.0f, 1.0f}, {}}}, {{}});
}

// Copies the text byte for byte, without a closing zero.
std::vector<uint8_t> MotherBytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// ---- The parts ----
//
// Each part is its own small model of boxes on a node tree, with a
// controller of keyed clips on "main", a ragdoll of short capsules and
// optional locators. The parts hang on the mothership's "waist".

struct MotherPartTrack {
    // Index into the part's own `nodes`, which MotherPartController turns into the node's name; it
    // must be a valid index of that part.
    int32_t node;
    bool rotation;  // else translation
    // Takes the clip's progress from 0 to 1 and gives the full pose at that moment: a position
    // relative to the parent node, or angles in radians about x, y and z. It is not added to the
    // rest pose.
    std::function<std::array<float, 3>(float)> value;
};
struct MotherPartClip {
    const char16_t* name;
    float frames;
    std::vector<MotherPartTrack> tracks;
};
// Everything the shared builders need to know about one part. The fields are filled by position in
// the functions below, so a new field in the middle shifts the values of each of those
// initialisers.
struct MotherPartModel {
    const char16_t* name;  // file stem: NAME.rab / .cas / .hkt, model NAME.mdb
    // A view that owns nothing. The models here point it at constexpr tables at namespace scope; a
    // local array would be gone once the function that builds the model returns.
    std::span<const InsectNodeSpec> nodes;
    std::span<const InsectBoneSpec> bones;
    std::vector<NodeBox> boxes;
    float bounds[3];
    float centre[3];
    // Needs at least four entries, because MotherPartArchive reads the first four without
    // checking. The boxes choose among them by index.
    std::vector<std::array<float, 4>> paints;  // body, dark, lamp, gun
    int32_t lampPaint;  // glows in the part's light colour (-1: none)
    // May stay empty, as for the panels; the controller then has a "main" layer without
    // animations.
    std::vector<MotherPartClip> clips;
    std::vector<datakit::MabLocatorSpec> locators;
};

// Drops the upper byte of each character, so it suits ASCII names such as the file stems here, but
// not the Japanese locator names. The text must end in a zero.
std::string MotherNarrow(const char16_t* text) {
    std::string out;
    for (const char16_t* c = text; *c; ++c) out.push_back(static_cast<char>(*c));
    return out;
}

std::vector<uint8_t> MotherPartArchive(const MotherPartModel& part) {
    const auto& p = part.paints;
    datakit::MdbSpec spec = NodeBoxModelSpec(part.nodes, part.bounds, part.centre, {p[0], p[1], p[2], p[3]}, part.boxes);
    // The test comes before the cast because -1 as a size_t would be a huge index.
    if (part.lampPaint >= 0) spec.materials[static_cast<size_t>(part.lampPaint)].templateName = u"lit_light";
    const std::u16string model = std::u16string(part.name) + u".mdb";
    return datakit::WriteModelArchive({{model, u"Model", datakit::WriteMdb(spec)}});
}

// Turns the part's clip list into clips, sequences and animations with matching indices, sampling
// every track's function through InsectTrack.
std::vector<uint8_t> MotherPartController(const MotherPartModel& part) {
    datakit::CasSpec spec;
    datakit::CasLayerSpec main{u"main", {}};
    for (uint32_t index = 0; index < part.clips.size(); ++index) {
        const MotherPartClip& source = part.clips[index];
        datakit::CanmClipSpec clip = InsectClip(source.name, source.frames, false, kMotherClipKeys);
        for (const MotherPartTrack& track : source.tracks) {
            const uint16_t keyed = InsectTrack(spec.clips, clip, track.value);
            const char16_t* node = part.nodes[static_cast<size_t>(track.node)].name;
            // The keyed track goes into either the rotation or the translation slot and the other
            // stays empty. A node that has to both move and turn in one clip would need two tracks
            // and so two entries here.
            clip.nodes.push_back(track.rotation ? datakit::CanmNode(node, datakit::kCanmNoTrack, keyed)
                                                : datakit::CanmNode(node, keyed, datakit::kCanmNoTrack));
        }
        spec.clips.clips.push_back(clip);
        spec.sequences.push_back({source.name, {index}});
        main.animations.push_back(InsectSequence(source.name, index));
    }
    spec.layers = {main};
    return datakit::WriteCas(spec);
}

// The part's keys every kind reads: class, durability, model and ragdoll.
std::vector<std::pair<std::u16string, TpoNode>> MotherPartKeys(const MotherPartModel& part, const char16_t* cls, float durability) {
    // The same stem names the files in MotherAddPartFiles and the model in MotherPartArchive, so
    // the paths written here lead to those entries. Kind-specific keys are appended by the
    // callers.
    const std::u16string stem = part.name;
    const std::u16string app = u"app:/object/" + stem;
    return {
        {u"xgs_scene_object_class", TpoNode::String(cls)},
        {u"game_object_durability", TpoNode::Float(durability)},
        {u"animation_model",
         TpoNode::Array({TpoNode::Array({TpoNode::String(app + u".rab"), TpoNode::String(stem + u".mdb")}),
                         TpoNode::String(app + u".cas"),
                         TpoNode::Data(datakit::WriteAnimationEventBundle({}, datakit::Endian::Little, part.locators,
                                                                          {}))})},
        {u"ragdoll", TpoNode::Array({TpoNode::String(app + u".hkt"), TpoNode::Data(InsectRagdollBinding(part.nodes, part.bones))})},
    };
}

// Writes the keys in the given order and does not look for repeats: a key listed twice is added
// twice.
std::vector<uint8_t> MotherWriteKeys(const std::vector<std::pair<std::u16string, TpoNode>>& keys) {
    datakit::TpoWriter writer;
    for (const auto& [key, value] : keys) writer.Add(key, value);
    return writer.Write(datakit::Endian::Little);
}

// Adds a part's four files under one stem. The parameters come ready made because they hold the
// kind's own keys; the other three are derived from `part`, which should be the model those
// parameters were made from.
void MotherAddPartFiles(std::vector<datakit::CpkFileSpec>& out, const MotherPartModel& part, std::vector<uint8_t> parameters) {
    const std::string stem = MotherNarrow(part.name);
    out.push_back(ArchiveEntry("object", stem + ".tpo", std::move(parameters)));
    out.push_back(ArchiveEntry("object", stem + ".rab", MotherPartArchive(part)));
    out.push_back(ArchiveEntry("object", stem + ".cas", MotherPartController(part)));
    out.push_back(ArchiveEntry("object", stem + ".hkt", InsectRagdoll(part.nodes, part.bones, 500.0f)));
}

// The hull clips' curve for the parts: 0, 0.5 and 1 map to themselves, with no speed at either
// end. It does not clamp, so p must lie in 0 to 1; 1.5 would give 0 again.
float MotherEase(float p) { return p * p * (3.0f - 2.0f * p); }

// The big cannon: a tapering column hanging 790 under the hull with the
// emitter at its tip; "open" lowers the emitter head out of its shroud.
enum ColumnNode : int32_t { kColumnRoot, kColumnSeg0, kColumnSeg1, kColumnSeg2, kColumnHead, kColumnEmitter, kColumnNodeCount };
// The offsets add up down the chain: the head lies at -150 - 220 - 220 - 150 = -740 below the
// root, and the emitter another 50 down at -790.
constexpr InsectNodeSpec kColumnNodes[kColumnNodeCount] = {
    {u"root", -1, {0.0f, 0.0f, 0.0f}},        {u"seg0", kColumnRoot, {0.0f, -150.0f, 0.0f}},
    {u"seg1", kColumnSeg0, {0.0f, -220.0f, 0.0f}}, {u"seg2", kColumnSeg1, {0.0f, -220.0f, 0.0f}},
    {u"head", kColumnSeg2, {0.0f, -150.0f, 0.0f}}, {u"emitter", kColumnHead, {0.0f, -50.0f, 0.0f}},
};
constexpr InsectBoneSpec kColumnBones[] = {{"seg0", kColumnSeg0, -50.0f, 50.0f, 50.0f, -1},
                                        {"seg1", kColumnSeg1, -40.0f, 40.0f, 40.0f, 0},
                                        {"seg2", kColumnSeg2, -32.0f, 32.0f, 32.0f, 1},
                                        {"head", kColumnHead, -30.0f, 30.0f, 30.0f, 2}};
// How far the head rests up inside the column when closed.
constexpr float kColumnHeadRetract = 60.0f;

MotherPartModel BigCannonModel() {
    MotherPartModel part{u"UfoMother301_BigCannon", kColumnNodes, kColumnBones, {}, {90.0f, 400.0f, 90.0f}, {0.0f, -395.0f, 0.0f},
                   {{0.35f, 0.35f, 0.42f, 1.0f}, {0.2f, 0.2f, 0.25f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}, {0.5f, 0.5f, 0.6f, 1.0f}},
                   2, {}, {}};
    // The column: a stack of boxes narrowing downward, ringed with bands.
    for (int32_t i = 0; i < 12; ++i) {
        // Boxes 60 high at steps of 60 leave no gaps. The first is centred at -20 with half width
        // 70, the twelfth at -680 with 31.5, so the column ends at -710. All hang on the root and
        // stay still while the head moves.
        const float y = -20.0f - 60.0f * static_cast<float>(i);
        const float half = 70.0f - 3.5f * static_cast<float>(i);
        part.boxes.push_back({kColumnRoot, {half, 30.0f, half}, {0.0f, y, 0.0f}, i % 3 == 0 ? 3 : 0});
    }
    part.boxes.push_back({kColumnHead, {34.0f, 24.0f, 34.0f}, {0.0f, 0.0f, 0.0f}, 1});
    // The emitter is a child of the head, so the clips carry it along without a track of its own.
    part.boxes.push_back({kColumnEmitter, {16.0f, 16.0f, 16.0f}, {0.0f, 0.0f, 0.0f}, 2});
    // The inner function keeps its own copy of `out`, since it is stored in the clip and called
    // after this one has returned. Opening takes the head's y from -90 to -150 under "seg2": its
    // box moves from -704..-656, within the column's length, to -764..-716, just below its end at
    // -710.
    auto head = [](bool out) {
        return [out](float p) { return std::array<float, 3>{0.0f, -150.0f + kColumnHeadRetract * (1.0f - MotherEase(out ? p : 1.0f - p)), 0.0f}; };
    };
    // Holds the first pose of "open" and the last of "close", so switching between these clips
    // does not make the head jump.
    part.clips = {{u"close_state", 2.0f, {{kColumnHead, false, [](float) { return std::array<float, 3>{0.0f, -150.0f + kColumnHeadRetract, 0.0f}; }}}},
                  {u"open", kMotherClipFrames, {{kColumnHead, false, head(true)}}},
                  {u"close", kMotherClipFrames, {{kColumnHead, false, head(false)}}}};
    return part;
}

// A cannon: a turret that drops out of the hull's underside, a barrel
// pointing down and four beam guns at its corners.
enum CannonNode : int32_t { kCanRoot, kCanBase, kCanBarrel, kCanBeam0, kCanBeam1, kCanBeam2, kCanBeam3, kCanNodeCount };
// The four beam nodes go round the corners in order. CannonModel loops over their enum values and
// CannonParameters names them as strings, so a new beam has to be added in both.
constexpr InsectNodeSpec kCannonNodes[kCanNodeCount] = {
    {u"root", -1, {0.0f, 0.0f, 0.0f}},          {u"base", kCanRoot, {0.0f, 0.0f, 0.0f}},
    {u"barrel", kCanBase, {0.0f, -20.0f, 0.0f}}, {u"beam0", kCanBase, {14.0f, -12.0f, 14.0f}},
    {u"beam1", kCanBase, {-14.0f, -12.0f, 14.0f}}, {u"beam2", kCanBase, {-14.0f, -12.0f, -14.0f}},
    {u"beam3", kCanBase, {14.0f, -12.0f, -14.0f}},
};
constexpr InsectBoneSpec kCannonBones[] = {{"base", kCanBase, -18.0f, 18.0f, 16.0f, -1}};

MotherPartModel CannonModel() {
    MotherPartModel part{u"UfoMother301_Cannon", kCannonNodes, kCannonBones, {}, {30.0f, 40.0f, 30.0f}, {0.0f, -15.0f, 0.0f},
                   {{0.3f, 0.32f, 0.38f, 1.0f}, {0.18f, 0.18f, 0.22f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}, {0.2f, 0.5f, 0.2f, 1.0f}},
                   2, {}, {}};
    part.boxes.push_back({kCanBase, {20.0f, 10.0f, 20.0f}, {0.0f, -5.0f, 0.0f}, 0});
    part.boxes.push_back({kCanBarrel, {5.0f, 18.0f, 5.0f}, {0.0f, -10.0f, 0.0f}, 1});
    part.boxes.push_back({kCanBarrel, {7.0f, 3.0f, 7.0f}, {0.0f, -28.0f, 0.0f}, 2});
    // Counts on the beam values being consecutive in CannonNode.
    for (int32_t i = kCanBeam0; i <= kCanBeam3; ++i) part.boxes.push_back({i, {3.0f, 6.0f, 3.0f}, {0.0f, -3.0f, 0.0f}, 3});
    // Hidden up in the hull; "appear" lowers it out.
    part.clips = {{u"appear", kMotherClipFrames,
                   {{kCanBase, false, [](float p) { return std::array<float, 3>{0.0f, 30.0f * (1.0f - MotherEase(p)), 0.0f}; }}}}};
    // Tied to "base", the node that "appear" lowers by 30, rather than to the root.
    part.locators = {{u"照準", u"base", 0, {0.0f, -10.0f, 0.0f, 1.0f}, {}}};
    return part;
}

// A hull panel: a wide slab with a gun under it and a lamp; laser panels
// and cannon panels differ by their paint.
enum PanelNode : int32_t { kPanRoot, kPanBody, kPanNodeCount };
constexpr InsectNodeSpec kPanelNodes[kPanNodeCount] = {{u"root", -1, {0.0f, 0.0f, 0.0f}},
                                                       {u"body", kPanRoot, {0.0f, 0.0f, 0.0f}}};
constexpr InsectBoneSpec kPanelBones[] = {{"body", kPanBody, -24.0f, 24.0f, 10.0f, -1}};

// The name is kept as a pointer, so pass a literal or text that outlives the model. `gun` becomes
// paint 3, used by the block under the slab, and is the one colour that differs between the kinds.
MotherPartModel PanelModel(const char16_t* name, const std::array<float, 4>& gun) {
    MotherPartModel part{name, kPanelNodes, kPanelBones, {}, {36.0f, 12.0f, 30.0f}, {0.0f, -2.0f, 0.0f},
                   {{0.4f, 0.4f, 0.48f, 1.0f}, {0.2f, 0.2f, 0.26f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}, gun}, 2, {}, {}};
    part.boxes.push_back({kPanBody, {34.0f, 3.0f, 26.0f}, {0.0f, 0.0f, 0.0f}, 0});
    part.boxes.push_back({kPanBody, {8.0f, 5.0f, 8.0f}, {0.0f, -7.0f, 0.0f}, 3});
    part.boxes.push_back({kPanBody, {4.0f, 2.0f, 4.0f}, {0.0f, 4.0f, 18.0f}, 2});
    part.boxes.push_back({kPanBody, {30.0f, 1.5f, 2.0f}, {0.0f, -4.0f, 24.0f}, 1});
    return part;
}

// A hatch: a frame in the underside with a door that swings down; the
// spawn locator "発生位置" just under it.
enum HatchNode : int32_t { kHatRoot, kHatDoor, kHatNodeCount };
// The door's node sits at x -20, on the edge of the opening, to serve as the hinge.
constexpr InsectNodeSpec kHatchNodes[kHatNodeCount] = {{u"root", -1, {0.0f, 0.0f, 0.0f}},
                                                       {u"door", kHatRoot, {-20.0f, 0.0f, 0.0f}}};
constexpr InsectBoneSpec kHatchBones[] = {{"frame", kHatRoot, -22.0f, 22.0f, 6.0f, -1}};

MotherPartModel HatchModel() {
    MotherPartModel part{u"UfoMother301_Hatch", kHatchNodes, kHatchBones, {}, {30.0f, 30.0f, 30.0f}, {0.0f, -10.0f, 0.0f},
                   {{0.25f, 0.25f, 0.3f, 1.0f}, {0.35f, 0.35f, 0.4f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}, {0.1f, 0.1f, 0.1f, 1.0f}},
                   2, {}, {}};
    part.boxes.push_back({kHatRoot, {26.0f, 2.0f, 4.0f}, {0.0f, 0.0f, 24.0f}, 0});
    part.boxes.push_back({kHatRoot, {26.0f, 2.0f, 4.0f}, {0.0f, 0.0f, -24.0f}, 0});
    part.boxes.push_back({kHatRoot, {20.0f, 0.5f, 20.0f}, {0.0f, 2.0f, 0.0f}, 3});
    part.boxes.push_back({kHatRoot, {3.0f, 2.0f, 3.0f}, {24.0f, -2.0f, 0.0f}, 2});
    // The shift of 20 from the hinge at -20 centres the closed door on the frame, covering x from
    // -20 to 20.
    part.boxes.push_back({kHatDoor, {20.0f, 1.5f, 20.0f}, {20.0f, -2.0f, 0.0f}, 1});
    // Turns the door by up to 1.6 radians, about 92 degrees, about z. The closing clip reads the
    // same path backward, and "close_state" holds its angle of 0.
    auto swing = [](bool open) {
        return [open](float p) { return std::array<float, 3>{0.0f, 0.0f, -1.6f * MotherEase(open ? p : 1.0f - p)}; };
    };
    part.clips = {{u"close_state", 2.0f, {{kHatDoor, true, [](float) { return std::array<float, 3>{0.0f, 0.0f, 0.0f}; }}}},
                  {u"open", kMotherClipFrames, {{kHatDoor, true, swing(true)}}},
                  {u"close", kMotherClipFrames, {{kHatDoor, true, swing(false)}}}};
    // Tied to the root and not to the door, so the spot stays put while the door swings.
    part.locators = {{u"発生位置", u"root", 0, {0.0f, -30.0f, 0.0f, 1.0f}, {}}};
    return part;
}

// The laser guns' bullet parameter has this one element, while the plasma guns below write two, 0
// and 20.
TpoNode MotherLaserMode() { return TpoNode::Array({TpoNode::Int(0)}); }

std::vector<uint8_t> BigCannonParameters() {
    auto keys = MotherPartKeys(BigCannonModel(), u"UfoMother301_BigCannon", 3000.0f);
    keys.push_back({u"mp_LaserCustomParameter", TpoNode::Array({MotherLaserMode(), MotherLaserMode()})});
    return MotherWriteKeys(keys);
}

std::vector<uint8_t> CannonParameters() {
    auto keys = MotherPartKeys(CannonModel(), u"UfoMother301_Cannon", 1500.0f);
    std::vector<TpoNode> beams;
    // These strings must match the beam nodes in kCannonNodes. Each beam is a pair of node name
    // and offset from that node.
    for (const char16_t* node : {u"beam0", u"beam1", u"beam2", u"beam3"})
        beams.push_back(TpoNode::Array({TpoNode::String(node), InsectFloats({0.0f, -7.0f, 0.0f})}));
    keys.push_back({u"mpc_ExplosionJoint", TpoNode::String(u"barrel")});
    keys.push_back({u"mpc_FireBeamSetting", TpoNode::Array(beams)});
    keys.push_back({u"mpc_BeamBulletFactory", TpoNode::String(u"LaserBullet02")});
    keys.push_back({u"mpc_BeamBulletCustomParam", MotherLaserMode()});
    // The barrel's tip box ends at -31 under its node, so an offset of -32 starts the shot just
    // past it.
    keys.push_back({u"mpc_FireCannonSetting", TpoNode::Array({TpoNode::String(u"barrel"), InsectFloats({0.0f, -32.0f, 0.0f})})});
    keys.push_back({u"mpc_CannonBulletFactory", TpoNode::String(u"PlasmaBullet01")});
    keys.push_back({u"mp_CannonCustomParameter", TpoNode::Array({TpoNode::Int(0), TpoNode::Int(20)})});
    return MotherWriteKeys(keys);
}

// Type 0 makes a laser panel and any other value a plasma one, though "mp_type" stores the number
// as given. The model is passed separately, so the caller must pair gun colour and type.
std::vector<uint8_t> PanelParameters(const MotherPartModel& model, int32_t type) {
    auto keys = MotherPartKeys(model, u"UfoMother301_Panel", 800.0f);
    keys.push_back({u"mp_type", TpoNode::Int(type)});
    keys.push_back({u"mp_BulletFactory", TpoNode::String(type == 0 ? u"LaserBullet02" : u"PlasmaBullet01")});
    keys.push_back({u"mp_BulletCustomParameter",
                    type == 0 ? MotherLaserMode() : TpoNode::Array({TpoNode::Int(0), TpoNode::Int(20)})});
    return MotherWriteKeys(keys);
}

std::vector<uint8_t> HatchParameters() { return MotherWriteKeys(MotherPartKeys(HatchModel(), u"UfoMother301_Hatch", 1000.0f)); }

const std::array<float, 4> kLaserPanelGun = {0.9f, 0.2f, 0.2f, 1.0f};
const std::array<float, 4> kCannonPanelGun = {0.5f, 0.3f, 0.9f, 1.0f};

}  // namespace

// The angles here are degrees, unlike the radians in the clips. The order of file, angles and
// offset is the layout of every part list entry.
TpoNode MotherPartEntry(const char16_t* file, std::initializer_list<float> degrees, std::initializer_list<float> offset) {
    return TpoNode::Array({TpoNode::String(file), InsectFloats(degrees), InsectFloats(offset)});
}

std::vector<uint8_t> UfoMother301Parameters(const MotherPartLists& parts, const std::vector<std::u16string>& drop) {
    std::vector<std::pair<std::u16string, TpoNode>> keys = {
        {u"xgs_scene_object_class", TpoNode::String(u"UfoMother301")},
        {u"game_object_durability", TpoNode::Float(20000.0f)},
        // The console's and the generators' level 1 makes the reference level 10.
        {u"game_object_level_adjust", TpoNode::Float(10.0f)},
        {u"animation_model",
         TpoNode::Array({TpoNode::Array({TpoNode::String(u"app:/object/UfoMother301.rab"), TpoNode::String(u"UfoMother301.mdb")}),
                         TpoNode::String(u"app:/object/UfoMother301.cas"), TpoNode::Data(MotherBundle())})},
        {u"ragdoll", TpoNode::Array({TpoNode::String(u"app:/object/UfoMother301.hkt"),
                                     TpoNode::Data(InsectRagdollBinding(kMotherNodes, kMotherBones))})},
        // Fire bursts within 20 units of the core's centre, size 6.
        {u"mp_Weakpoint", TpoNode::Array({TpoNode::String(u"weakpoint"), InsectFloats({0.0f, -8.0f, 0.0f}),
                                          TpoNode::Float(20.0f), TpoNode::Float(6.0f)})},
        // Six vents in a ring of 60 under the disc.
        {u"mp_HatchEmission",
         TpoNode::Array({TpoNode::Int(6), TpoNode::String(u"vents"), TpoNode::Float(60.0f), TpoNode::Float(-4.0f)})},
        {u"mp_HatchLow", parts.hatchLow},
        {u"mp_HatchMiddle", parts.hatchMiddle},
        {u"mp_Panel", parts.panels},
        {u"mp_Cannon", parts.cannons},
        {u"mp_BigCannon", parts.bigCannons},
    };
    // `drop` leaves out keys by exact name, so a caller can build a file that lacks some of them.
    // A name that matches no key has no effect, and the remaining keys keep their order.
    datakit::TpoWriter writer;
    for (const auto& [key, value] : keys)
        if (std::find(drop.begin(), drop.end(), key) == drop.end()) writer.Add(key, value);
    return writer.Write(datakit::Endian::Little);
}

// The type changes the bullet keys but not the model: type 1 still refers to the
// UfoMother301_PanelLaser files.
std::vector<uint8_t> UfoMother301PanelParameters(int32_t type) {
    return PanelParameters(PanelModel(u"UfoMother301_PanelLaser", kLaserPanelGun), type);
}

MotherPartLists UfoMother301SampleParts() {
    MotherPartLists lists;
    // Two hatches in the underside, front and back.
    lists.hatchLow = TpoNode::Array({MotherPartEntry(u"app:/object/UfoMother301_Hatch.tpo", {}, {0.0f, -13.0f, 110.0f}),
                                     MotherPartEntry(u"app:/object/UfoMother301_Hatch.tpo", {}, {0.0f, -13.0f, -110.0f})});
    // Four panels in the rim, a quarter turn apart, sliding out along
    // their own z: a laser and a cannon panel, then two spares.
    const char16_t* files[4] = {u"app:/object/UfoMother301_PanelLaser.tpo", u"app:/object/UfoMother301_PanelCannon.tpo",
                                u"app:/object/UfoMother301_PanelLaser.tpo", u"app:/object/UfoMother301_PanelCannon.tpo"};
    std::vector<TpoNode> panels;
    for (int32_t i = 0; i < 4; ++i) {
        // Gives yaws of 45, 135, 225 and 315 degrees. As the files alternate, the two laser panels
        // face each other across the hull, and so do the two cannon panels.
        const float yaw = 90.0f * static_cast<float>(i) + 45.0f;
        // The offset needs radians while the entry keeps degrees. Panel 0 lands at about (106, 0,
        // 106) and panel 1 at (106, 0, -106), both 150 from the axis.
        const float a = yaw * 0.017453292f;
        panels.push_back(TpoNode::Array(
            {MotherPartEntry(files[i], {0.0f, yaw, 0.0f}, {std::sin(a) * 150.0f, 0.0f, std::cos(a) * 150.0f})}));
    }
    lists.panels = TpoNode::Array(panels);
    // Two cannons under the rim, left and right.
    lists.cannons = TpoNode::Array({MotherPartEntry(u"app:/object/UfoMother301_Cannon.tpo", {}, {150.0f, -14.0f, 0.0f}),
                                    MotherPartEntry(u"app:/object/UfoMother301_Cannon.tpo", {}, {-150.0f, -14.0f, 0.0f})});
    // The big cannon hangs from the centre of the underside.
    lists.bigCannons = TpoNode::Array({MotherPartEntry(u"app:/object/UfoMother301_BigCannon.tpo", {}, {0.0f, -14.0f, 0.0f})});
    return lists;
}

// The "600 ahead" comes from the z values: the ship at 490 and the player at -110, with the same x
// of -25. Move one and the text must change with it. Each line ends in a carriage return and a
// line feed.
std::string UfoMother301Batch() {
    return "REM Mothership 301 on the sample map: a huge saucer 820 units up and\r\n"
           "REM 600 ahead of the Vuduvi, turning slowly about its axis, its rim lamps\r\n"
           "REM red, its big cannon a long column hanging under it. object_action 1\r\n"
           "REM flashes its lights white and lets the turn wind down; object_action 2\r\n"
           "REM brings the red cruise lights and the turn back (here both at once: a\r\n"
           "REM white flash that fades to red); object_action 0 puts its lights out.\r\n"
           "REM object_action 3 opens the big cannon and 5 lets it fire: it charges\r\n"
           "REM 20 s, glowing, then sweeps its laser across the ground. Only once the\r\n"
           "REM big cannon is destroyed does the hull show the red core: shots on the\r\n"
           "REM core set it burning; killed, it explodes for 10 s, falls until it\r\n"
           "REM touches the ground and vanishes 2 s later.\r\n"
           "map_hup\r\n"
           "map Sample clear\r\n"
           "player -25 1 -110 0\r\n"
           "enemy UfoMother301.tpo -25 820 490 0\r\n"
           "object_action 1\r\n"
           "object_action 2\r\n"
           "object_action 3\r\n"
           "object_action 5\r\n";
}

// Returns 26 entries: six for the ship itself, among them the "lit_light" effect that the glowing
// materials name, and four for each of the five parts.
std::vector<datakit::CpkFileSpec> UfoMotherEntries() {
    std::vector<datakit::CpkFileSpec> entries = {
        ArchiveEntry("object", "UfoMother301.tpo", UfoMother301Parameters(UfoMother301SampleParts())),
        ArchiveEntry("object", "UfoMother301.rab", MotherModelArchive()),
        ArchiveEntry("object", "UfoMother301.cas", MotherController()),
        ArchiveEntry("object", "UfoMother301.hkt", InsectRagdoll(kMotherNodes, kMotherBones, 5000.0f)),
        ArchiveEntry("Shader/DX11", "lit_light.tpo", datakit::WriteLightModelEffect()),
        ArchiveEntry("bat", "mother301.bat", MotherBytes(UfoMother301Batch())),
    };
    MotherAddPartFiles(entries, BigCannonModel(), BigCannonParameters());
    MotherAddPartFiles(entries, CannonModel(), CannonParameters());
    // Each panel model is built once and used for both its parameters and its files, so the stems
    // agree. Type 0 below goes with the laser colour and type 1 with the cannon colour.
    const MotherPartModel laserPanel = PanelModel(u"UfoMother301_PanelLaser", kLaserPanelGun);
    const MotherPartModel cannonPanel = PanelModel(u"UfoMother301_PanelCannon", kCannonPanelGun);
    MotherAddPartFiles(entries, laserPanel, PanelParameters(laserPanel, 0));
    MotherAddPartFiles(entries, cannonPanel, PanelParameters(cannonPanel, 1));
    MotherAddPartFiles(entries, HatchModel(), HatchParameters());
    return entries;
}

}  // namespace sampledata
