#include "tools/sampledata/UfoMotherData.h"

#include <algorithm>
#include <array>
#include <cmath>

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
    constexpr int32_t kSlabs = 12;
    const float depth = radius / kSlabs;
    for (int32_t i = 0; i < kSlabs; ++i) {
        const float z = (static_cast<float>(i) + 0.5f) * depth;
        const float half = radius * std::sqrt(std::max(0.0f, 1.0f - (z * z) / (radius * radius)));
        for (const float side : {1.0f, -1.0f})
            boxes.push_back({node, {half, thick, depth * 0.5f}, {0.0f, y, side * z}, paint});
    }
}

std::vector<uint8_t> MotherModelArchive() {
    std::vector<NodeBox> boxes;
    AddMotherDisc(boxes, kMotherWaist, kMotherRadius, 0.0f, 8.0f, kMotherPaintHull);         // the wide hull
    AddMotherDisc(boxes, kMotherWaist, kMotherRadius * 0.8f, -10.0f, 4.0f, kMotherPaintUnder);  // its underside
    AddMotherDisc(boxes, kMotherWaist, kMotherRadius * 0.55f, 14.0f, 6.0f, kMotherPaintHull);  // the upper tier
    AddMotherDisc(boxes, kMotherWaist, kMotherRadius * 0.2f, 26.0f, 6.0f, kMotherPaintUnder);  // the dome
    // Sixteen lamps round the rim.
    for (int32_t i = 0; i < 16; ++i) {
        const float a = static_cast<float>(i) * 6.2831853f / 16.0f;
        boxes.push_back({kMotherWaist, {6.0f, 3.0f, 6.0f}, {std::sin(a) * (kMotherRadius - 8.0f), 9.0f, std::cos(a) * (kMotherRadius - 8.0f)},
                         kMotherPaintLamp});
    }
    // The doors (hinged at their outer edge) and the core.
    boxes.push_back({kMotherDoorL, {20.0f, 2.0f, 30.0f}, {-20.0f, 0.0f, 0.0f}, kMotherPaintDoor});
    boxes.push_back({kMotherDoorR, {20.0f, 2.0f, 30.0f}, {20.0f, 0.0f, 0.0f}, kMotherPaintDoor});
    boxes.push_back({kMotherCore, {14.0f, 14.0f, 14.0f}, {0.0f, 0.0f, 0.0f}, kMotherPaintCore});
    boxes.push_back({kMotherVents, {30.0f, 2.0f, 30.0f}, {0.0f, 0.0f, 0.0f}, kMotherPaintUnder});
    const float bounds[3] = {kMotherRadius, 50.0f, kMotherRadius};
    const float centre[3] = {0.0f, -5.0f, 0.0f};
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
    return datakit::WriteModelArchive({{u"UfoMother301.mdb", u"Model", datakit::WriteMdb(spec)}});
}

// The hull takes the hits the core does not.
constexpr InsectBoneSpec kMotherBones[] = {{"hull", kMotherWaist, -160.0f, 160.0f, 40.0f, -1},
                                           {"weakpoint", kMotherCore, -10.0f, 10.0f, 14.0f, 0}};

constexpr uint32_t kMotherClipKeys = 16;

std::vector<uint8_t> MotherController() {
    datakit::CasSpec spec;
    const char16_t* names[] = {u"open", u"close", u"show", u"hide"};
    for (uint32_t index = 0; index < 4; ++index) {
        datakit::CanmClipSpec clip = InsectClip(names[index], kMotherClipFrames, false, kMotherClipKeys);
        const bool doors = index < 2;
        const bool forward = index % 2 == 0;
        auto ease = [forward](float p) {
            const float t = forward ? p : 1.0f - p;
            return t * t * (3.0f - 2.0f * t);
        };
        if (doors) {
            // Each door swings up about its hinge by 100 degrees.
            const uint16_t left = InsectTrack(spec.clips, clip, [ease](float p) {
                return std::array<float, 3>{0.0f, 0.0f, 1.75f * ease(p)};
            });
            const uint16_t right = InsectTrack(spec.clips, clip, [ease](float p) {
                return std::array<float, 3>{0.0f, 0.0f, -1.75f * ease(p)};
            });
            clip.nodes.push_back(datakit::CanmNode(u"door_l", datakit::kCanmNoTrack, left));
            clip.nodes.push_back(datakit::CanmNode(u"door_r", datakit::kCanmNoTrack, right));
        } else {
            const uint16_t drop = InsectTrack(spec.clips, clip, [ease](float p) {
                return std::array<float, 3>{0.0f, kMotherCoreRest + (kMotherCoreShown - kMotherCoreRest) * ease(p), 0.0f};
            });
            clip.nodes.push_back(datakit::CanmNode(u"weakpoint", drop, datakit::kCanmNoTrack));
        }
        spec.clips.clips.push_back(clip);
        spec.sequences.push_back({names[index], {index}});
    }
    datakit::CasLayerSpec main{u"main", {}};
    for (uint32_t i = 0; i < 4; ++i) main.animations.push_back(InsectSequence(names[i], i));
    spec.layers = {main};
    return datakit::WriteCas(spec);
}

std::vector<uint8_t> MotherBundle() {
    // The aim point of the weak point for the players' lock-on.
    return datakit::WriteAnimationEventBundle({}, datakit::Endian::Little,
                                              {{u"弱点", u"weakpoint", 0, {0.0f, 0.0f, 0.0f, 1.0f}, {}}}, {{}});
}

std::vector<uint8_t> MotherBytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

}  // namespace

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
    datakit::TpoWriter writer;
    for (const auto& [key, value] : keys)
        if (std::find(drop.begin(), drop.end(), key) == drop.end()) writer.Add(key, value);
    return writer.Write(datakit::Endian::Little);
}

std::string UfoMother301Batch() {
    return "REM Mothership 301 on the sample map: a huge saucer 400 units up and\r\n"
           "REM 600 ahead of the Vuduvi, turning slowly about its axis, its rim lamps\r\n"
           "REM red. object_action 1 flashes its lights white and lets the turn wind\r\n"
           "REM down; object_action 2 brings the red cruise lights and the turn back\r\n"
           "REM (here both at once: a white flash that fades to red); object_action 0\r\n"
           "REM puts its lights out. With no big cannon its hull shows the red core\r\n"
           "REM underneath: shots on the core set it burning; killed, it explodes for\r\n"
           "REM 10 s, falls until it touches the ground and vanishes 2 s later.\r\n"
           "map_hup\r\n"
           "map Sample clear\r\n"
           "player -25 1 -110 0\r\n"
           "enemy UfoMother301.tpo -25 400 490 0\r\n"
           "object_action 1\r\n"
           "object_action 2\r\n";
}

std::vector<datakit::CpkFileSpec> UfoMotherEntries() {
    return {
        ArchiveEntry("object", "UfoMother301.tpo", UfoMother301Parameters()),
        ArchiveEntry("object", "UfoMother301.rab", MotherModelArchive()),
        ArchiveEntry("object", "UfoMother301.cas", MotherController()),
        ArchiveEntry("object", "UfoMother301.hkt", InsectRagdoll(kMotherNodes, kMotherBones, 5000.0f)),
        ArchiveEntry("Shader/DX11", "lit_light.tpo", datakit::WriteLightModelEffect()),
        ArchiveEntry("bat", "mother301.bat", MotherBytes(UfoMother301Batch())),
    };
}

}  // namespace sampledata
