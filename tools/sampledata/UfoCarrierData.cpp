/*
 * Builds the files of the carrier saucer in memory: parameter files for two classes, one shared
 * model, a controller, a ragdoll and a demo batch. UfoCarrierEntries gathers them, calling one
 * builder for each. The builders share no changing state and are tied together by names and
 * tables: node names join the model, the clips and the event bundle, the material name "hull"
 * joins the model and the colour tracks, and the node and bone tables feed both the ragdoll and
 * its binding. Renaming or reordering one side therefore means changing the other.
 */
#include "tools/sampledata/UfoCarrierData.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "tools/datakit/animation/AnimationWriter.h"
#include "tools/datakit/mdb/MdbWriter.h"
#include "tools/datakit/tpo/TpoWriter.h"
#include "tools/sampledata/ArchiveEntry.h"
#include "tools/sampledata/InsectShapes.h"

namespace sampledata {

namespace {

using datakit::TpoNode;

// The disc lies in x-z about "body"; the hatch doors hang under it on
// either side of the opening, hinged at their outer edges; the core sits
// in the opening.
enum CarrierNode : int32_t { kCarrierBody, kCarrierHatchL, kCarrierHatchR, kCarrierCore, kCarrierNodeCount };

// Heights of the core's node below the body. The node table and the clips both use the rest value,
// so the model at rest and the "close_state" clip put the core in the same place; opening lowers
// it by 14 units.
constexpr float kCoreRest = -6.0f;
constexpr float kCoreShown = -20.0f;

// Rows stand in the order of CarrierNode, because parents and boxes refer to nodes by that number.
// The hatch nodes lie on the hinge lines at x = 16 and -16, so rotating a node turns its door
// about the outer edge.
constexpr InsectNodeSpec kCarrierNodes[kCarrierNodeCount] = {
    {u"body", -1, {0.0f, 0.0f, 0.0f}},
    {u"hatch_l", kCarrierBody, {16.0f, -9.0f, 0.0f}},
    {u"hatch_r", kCarrierBody, {-16.0f, -9.0f, 0.0f}},
    {u"core", kCarrierBody, {0.0f, kCoreRest, 0.0f}},
};

// The hull takes the hits the core does not.
constexpr InsectBoneSpec kCarrierBones[] = {{"hull", kCarrierBody, -50.0f, 50.0f, 10.0f, -1},
                                            {"core", kCarrierCore, -5.0f, 5.0f, 7.0f, 0}};

// Each value is the index of a colour in the list CarrierModelArchive passes on, and of the
// material made from it. A new paint needs its colour at the same place in that list.
enum CarrierPaint : int32_t { kCarrierPaintHull, kCarrierPaintUnder, kCarrierPaintSurface, kCarrierPaintGlass, kCarrierPaintCore, kCarrierPaintDoor };

std::vector<uint8_t> CarrierModelArchive() {
    std::vector<NodeBox> boxes;
    // The disc as slabs across z (a stepped circle): the rim, then a thicker middle.
    constexpr int32_t kSlabs = 8;
    // With radius 60 and 8 slabs each is 7.5 deep. The first is centred at z = 3.75 and is 59.9
    // wide to either side, the last at z = 56.25 and 20.9 wide; mirroring in z completes the disc.
    const float depth = kCarrierRadius / kSlabs;
    for (int32_t i = 0; i < kSlabs; ++i) {
        const float z = (static_cast<float>(i) + 0.5f) * depth;
        // Half the circle's chord at the slab's middle. The max keeps rounding from ever handing
        // sqrt a negative number.
        const float half = kCarrierRadius * std::sqrt(std::max(0.0f, 1.0f - (z * z) / (kCarrierRadius * kCarrierRadius)));
        for (const float side : {1.0f, -1.0f}) {
            boxes.push_back({kCarrierBody, {half, 3.0f, depth * 0.5f}, {0.0f, 0.0f, side * z}, kCarrierPaintHull});
            // The underside ring round the hatch opening.
            if (half > 32.0f)
                for (const float x : {1.0f, -1.0f})
                    boxes.push_back({kCarrierBody, {(half * 0.8f - 16.0f) * 0.5f, 2.0f, depth * 0.5f},
                                     {x * (16.0f + (half * 0.8f - 16.0f) * 0.5f), -5.0f, side * z}, kCarrierPaintUnder});
        }
    }
    // The pieces on top overlap a little in height so that no gap shows: this one spans y 2 to 8,
    // the dome 7 to 17 and its cap 16 to 22.
    boxes.push_back({kCarrierBody, {38.0f, 3.0f, 38.0f}, {0.0f, 5.0f, 0.0f}, kCarrierPaintHull});  // the raised middle
    boxes.push_back({kCarrierBody, {16.0f, 5.0f, 16.0f}, {0.0f, 12.0f, 0.0f}, kCarrierPaintGlass});  // the dome
    boxes.push_back({kCarrierBody, {9.0f, 3.0f, 9.0f}, {0.0f, 19.0f, 0.0f}, kCarrierPaintGlass});
    // Twelve lights round the rim.
    for (int32_t i = 0; i < 12; ++i) {
        // Steps of 30 degrees, on a circle 5 units inside the rim so that the lights rest on the
        // disc.
        const float a = static_cast<float>(i) * 6.2831853f / 12.0f;
        boxes.push_back({kCarrierBody, {3.0f, 1.5f, 3.0f},
                         {std::sin(a) * (kCarrierRadius - 5.0f), 3.5f, std::cos(a) * (kCarrierRadius - 5.0f)}, kCarrierPaintSurface});
    }
    // The doors (hinged at their outer edge) and the core.
    boxes.push_back({kCarrierHatchL, {8.0f, 1.0f, 14.0f}, {-8.0f, 0.0f, 0.0f}, kCarrierPaintDoor});
    // Each door is 16 wide and shifted by half of that from its hinge towards the middle, so the
    // closed pair meets at x = 0.
    boxes.push_back({kCarrierHatchR, {8.0f, 1.0f, 14.0f}, {8.0f, 0.0f, 0.0f}, kCarrierPaintDoor});
    boxes.push_back({kCarrierCore, {7.0f, 5.0f, 7.0f}, {0.0f, 0.0f, 0.0f}, kCarrierPaintCore});
    const float bounds[3] = {kCarrierRadius, 24.0f, kCarrierRadius};
    const float centre[3] = {0.0f, 0.0f, 0.0f};
    datakit::MdbSpec spec = NodeBoxModelSpec(kCarrierNodes, bounds, centre,
                                             {{0.55f, 0.57f, 0.62f, 1.0f},
                                              {0.22f, 0.22f, 0.27f, 1.0f},
                                              {1.0f, 0.9f, 0.5f, 1.0f},
                                              {0.45f, 0.75f, 0.95f, 1.0f},
                                              {1.0f, 0.15f, 0.1f, 1.0f},
                                              {0.35f, 0.36f, 0.42f, 1.0f}},
                                             boxes);
    // The light materials the carriers drive by name; they glow.
    const std::pair<int32_t, const char16_t*> named[] = {
        {kCarrierPaintHull, u"hull"}, {kCarrierPaintSurface, u"ufosurface"}, {kCarrierPaintGlass, u"ufoglass"}};
    // A material holds an index into the model's name table, not the text itself, so it is renamed
    // by replacing the table's string. The colour tracks find the hull by the name set here.
    for (const auto& [paint, name] : named) spec.names[static_cast<size_t>(spec.materials[static_cast<size_t>(paint)].name)] = name;
    for (const int32_t paint : {kCarrierPaintSurface, kCarrierPaintGlass}) {
        datakit::MdbMaterialSpec& m = spec.materials[static_cast<size_t>(paint)];
        m.templateName = u"lit_glow";
        m.params.push_back({{0.5f, 0.45f, 0.3f, 1.0f}, "light0_color", 3});
        m.params.push_back({{0.0f, 0.0f, 0.0f, 0.0f}, "scroll_light0", 3});
        // The rim lights carry a second light layer; the glass has just the first.
        if (paint == kCarrierPaintSurface) {
            m.params.push_back({{0.3f, 0.3f, 0.5f, 1.0f}, "light1_color", 3});
            m.params.push_back({{0.0f, 0.0f, 0.0f, 0.0f}, "scroll_light1", 3});
        }
    }
    return datakit::WriteModelArchive({{u"UfoCarrier.mdb", u"Model", datakit::WriteMdb(spec)}});
}

// Keys sampled for each moving clip, enough to keep the curve of the easing. The still clip needs
// no more than two equal ones.
constexpr uint32_t kClipKeys = 16;

// Makes three clips with the same three tracks, differing only in how far open the hatch is over
// time. Clip, sequence and layer entry share one index, so the three lists must be filled in the
// same order.
std::vector<uint8_t> CarrierController() {
    datakit::CasSpec spec;
    const char16_t* names[] = {u"close_state", u"open", u"close"};
    for (uint32_t index = 0; index < 3; ++index) {
        const bool still = index == 0;
        datakit::CanmClipSpec clip = InsectClip(names[index], still ? 1.0f : kCarrierClipFrames, false, still ? 2 : kClipKeys);
        // Opening amount from 0 to 1, eased at both ends. At a quarter of the clip "open" gives
        // 0.156 and "close", which runs the same curve backwards, gives 0.844; "close_state" stays
        // at 0.
        auto open = [index](float p) {
            const float t = index == 1 ? p : (index == 2 ? 1.0f - p : 0.0f);
            return t * t * (3.0f - 2.0f * t);
        };
        // Each door swings down about its hinge by 80 degrees; the core lowers into the opening.
        const uint16_t left = InsectTrack(spec.clips, clip, [open](float p) {
            return std::array<float, 3>{0.0f, 0.0f, -1.4f * open(p)};
        });
        // The sign is opposite to the left door's because the doors reach inwards from opposite
        // sides.
        const uint16_t right = InsectTrack(spec.clips, clip, [open](float p) {
            return std::array<float, 3>{0.0f, 0.0f, 1.4f * open(p)};
        });
        const uint16_t core = InsectTrack(spec.clips, clip, [open](float p) {
            // The track holds the node's whole offset from the body rather than a change to it,
            // hence the rest height in the sum. Halfway through the clip the core is at -13.
            return std::array<float, 3>{0.0f, kCoreRest + (kCoreShown - kCoreRest) * open(p), 0.0f};
        });
        // The doors fill the rotation slot and the core the translation slot; the other slot is
        // marked as having no track. The names must be those of the node table.
        clip.nodes.push_back(datakit::CanmNode(u"hatch_l", datakit::kCanmNoTrack, left));
        clip.nodes.push_back(datakit::CanmNode(u"hatch_r", datakit::kCanmNoTrack, right));
        clip.nodes.push_back(datakit::CanmNode(u"core", core, datakit::kCanmNoTrack));
        spec.clips.clips.push_back(clip);
        spec.sequences.push_back({names[index], {index}});
    }
    datakit::CasLayerSpec main{u"main", {}};
    for (uint32_t i = 0; i < 3; ++i) main.animations.push_back(InsectSequence(names[i], i));
    spec.layers = {main};
    // The start value equals the clip length of 60, so a hatch that starts opening this long
    // before a wave has finished when the wave is due.
    spec.variables.push_back({u"t_open", 0, kCarrierOpenLead, 0});
    return datakit::WriteCas(spec);
}

// The hatch events, the outlet under the opening and the fire locator on
// the upper hull (its radius spreads the fires across the disc).
std::vector<uint8_t> CarrierBundle() {
    // An empty parameter block, given to each event because none of them carries settings.
    const std::vector<uint8_t> none = datakit::TpoWriter().Write(datakit::Endian::Little);
    // The two lists run in parallel: extras[1] gives its radius to locators[1]. Both locators hang
    // on the body, so they stay put while the doors and the core move.
    std::vector<datakit::MabLocatorSpec> locators(2);
    locators[0].name = u"排出口";
    locators[0].node = u"body";
    locators[0].translation[1] = -16.0f;
    locators[1].name = u"ダメージエフェクト";
    locators[1].node = u"body";
    locators[1].translation[1] = 9.0f;
    std::vector<datakit::MabLocatorExtraSpec> extras(2);
    extras[1].radius = 40.0f;
    // Damage goes on at frame 20 of opening and off at frame 40 of closing. Both fall where the
    // hatch is about 26 percent open, so the core can be hurt over the same range of positions
    // either way. Spawning starts at frame 45, about 84 percent open.
    return datakit::WriteAnimationEventBundle(
        {{u"open", {{u"ダメージ許可", kCarrierDamageOnFrame, none}, {u"生成開始", kCarrierSpawnFrame, none}}},
         {u"close", {{u"ダメージ禁止", kCarrierDamageOffFrame, none}}}},
        datakit::Endian::Little, locators, extras);
}

// A colour track of one material: {frame, r, g, b, a} keys.
std::vector<uint8_t> CarrierColourTrack(const char16_t* material, bool loop, float length,
                                        std::initializer_list<std::array<float, 5>> keys) {
    // Turns keys that hold a whole colour into the four lists the format wants, one for each
    // component. The key {60, 0.6, 0.62, 0.68, 1} puts 0.6 at frame 60 of list 0, 0.62 in list 1,
    // and so on.
    datakit::MtabSpec spec;
    spec.loop = loop;
    spec.length = length;
    datakit::MtabTrackSpec track{material, {{"color", {}}}};
    for (int32_t c = 0; c < 4; ++c) {
        datakit::MtabKeyListSpec& list = track.channels[0].lists.emplace_back();
        list.component = c;
        for (const std::array<float, 5>& key : keys) list.keys.emplace_back(key[0], key[static_cast<size_t>(c) + 1]);
    }
    spec.tracks.push_back(track);
    return datakit::WriteMtab(spec);
}

// Normal (the hull's own grey, replaced), damage (a red flash multiplied,
// fading back), crash (the hull blackening as it burns).
TpoNode CarrierMaterialTracks() {
    // Each entry pairs a track with its blend number: 0 replaces the colour, 2 multiplies it. The
    // looping track starts and ends on the model's own hull colour, so it shows no jump. The
    // multiplied ones end or start at 1, which leaves the colour unchanged.
    return TpoNode::Array(
        {TpoNode::Array({TpoNode::Data(CarrierColourTrack(u"hull", true, 120.0f,
                                                          {{{0.0f, 0.55f, 0.57f, 0.62f, 1.0f}},
                                                           {{60.0f, 0.6f, 0.62f, 0.68f, 1.0f}},
                                                           {{120.0f, 0.55f, 0.57f, 0.62f, 1.0f}}})),
                         TpoNode::Int(0)}),
         TpoNode::Array({TpoNode::Data(CarrierColourTrack(u"hull", false, 20.0f,
                                                          {{{0.0f, 2.5f, 0.6f, 0.5f, 1.0f}}, {{20.0f, 1.0f, 1.0f, 1.0f, 1.0f}}})),
                         TpoNode::Int(2)}),
         TpoNode::Array({TpoNode::Data(CarrierColourTrack(u"hull", false, 300.0f,
                                                          {{{0.0f, 1.0f, 1.0f, 1.0f, 1.0f}}, {{300.0f, 0.25f, 0.22f, 0.2f, 1.0f}}})),
                         TpoNode::Int(2)})});
}

std::vector<uint8_t> CarrierBytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

}  // namespace

// Both classes get the same settings and differ in the class name alone. The paths in here must
// match the entry names in UfoCarrierEntries.
std::vector<uint8_t> UfoCarrierParameters(const char16_t* className, const std::vector<std::u16string>& drop) {
    std::vector<std::pair<std::u16string, TpoNode>> keys = {
        {u"xgs_scene_object_class", TpoNode::String(className)},
        {u"game_object_durability", TpoNode::Float(kCarrierDurability)},
        // The console's and the generators' level 1 makes the reference level 10.
        {u"game_object_level_adjust", TpoNode::Float(10.0f)},
        {u"game_object_encount", InsectFloats({400.0f, 300.0f})},
        {u"animation_model",
         TpoNode::Array({TpoNode::Array({TpoNode::String(u"app:/object/UfoCarrier.rab"), TpoNode::String(u"UfoCarrier.mdb")}),
                         TpoNode::String(u"app:/object/UfoCarrier.cas"), TpoNode::Data(CarrierBundle())})},
        {u"mech_damage_effect", InsectFloats({4.0f, 2.0f})},
        {u"ragdoll", TpoNode::Array({TpoNode::String(u"app:/object/UfoCarrier.hkt"),
                                     TpoNode::Data(InsectRagdollBinding(kCarrierNodes, kCarrierBones))})},
        {u"UfoCarrier_CorePartsName", TpoNode::String(u"core")},
        {u"UfoCarrier_CloseInterval", TpoNode::Int(kCarrierCloseInterval)},
        {u"material_animation", CarrierMaterialTracks()},
    };
    datakit::TpoWriter writer;
    // Filtering happens at this one point, after the full list is built. Names in `drop` must
    // match a key exactly; one that matches nothing has no effect.
    for (const auto& [key, value] : keys)
        if (std::find(drop.begin(), drop.end(), key) == drop.end()) writer.Add(key, value);
    return writer.Write(datakit::Endian::Little);
}

// Lines end in CR LF, as in a DOS batch file. The last command's 120, 60 and 4 are the REM text's
// 2 seconds between waves, one saucer a second and four saucers, at 60 steps a second.
std::string UfoCarrierBatch() {
    return "REM A carrier saucer 301 on the sample map, 60 up and 120 ahead of the\r\n"
           "REM Vuduvi. Given four small saucers to drop (a wave every 2 s once the\r\n"
           "REM last has gone), it opens the hatch in its underside, lowers its red\r\n"
           "REM core and lets the saucers out one a second; they attack. Two seconds\r\n"
           "REM after the wave it closes again. Only shots on the core while the hatch\r\n"
           "REM is open hurt it: it bursts into fires, and shot down it tips over,\r\n"
           "REM falls, explodes on the ground and vanishes 4 s later.\r\n"
           "map_hup\r\n"
           "map Sample clear\r\n"
           "player\r\n"
           "enemy UfoCarrier301.tpo 0 60 120 0\r\n"
           "set_generator 0 app:/object/UfoSmall301.tpo 120 60 4\r\n";
}

// The ragdoll is built from the same node and bone tables as the binding inside the parameter
// files; the two must stay in step.
std::vector<datakit::CpkFileSpec> UfoCarrierEntries() {
    return {
        ArchiveEntry("object", "UfoCarrier301.tpo", UfoCarrierParameters(u"UfoCarrier301")),
        ArchiveEntry("object", "UfoCarrier401.tpo", UfoCarrierParameters(u"UfoCarrier401")),
        ArchiveEntry("object", "UfoCarrier.rab", CarrierModelArchive()),
        ArchiveEntry("object", "UfoCarrier.cas", CarrierController()),
        ArchiveEntry("object", "UfoCarrier.hkt", InsectRagdoll(kCarrierNodes, kCarrierBones, 3000.0f)),
        ArchiveEntry("bat", "carrier.bat", CarrierBytes(UfoCarrierBatch())),
    };
}

}  // namespace sampledata
