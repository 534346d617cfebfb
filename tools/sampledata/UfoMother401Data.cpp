/*
 * Builds the files of mothership 401 in memory: the ship's own parameters, its kinds of hexagonal
 * plate, the gun batteries that hang under some plates, and a demo batch. The plates share one
 * node tree, controller and ragdoll, and a kind differs by its model, durability, sounds and extra
 * keys, which PanelWriter and UfoMother401PanelParameters put together. The ship's layout names
 * plates by their place in the panel list, and a battery plate names its batteries by file.
 * UfoMother401Entries packs the results, and its file names must match the paths written inside
 * the parameters.
 */
#include "tools/sampledata/UfoMother401Data.h"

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

// One node tree for the three kinds (one ragdoll and one controller fit
// them all): the plate, the weak point under it, the hatch's two leaves in
// it and the core's column above it.
enum PlateNode : int32_t { kPlateRoot, kPlatePlate, kPlateWeak, kPlateDoorL, kPlateDoorR, kPlateColumn, kPlateNodeCount };

// Rows follow PlateNode, since parents and boxes refer to nodes by number. A kind without a hatch
// or a column still has those nodes, just without boxes on them, which is what lets one controller
// and one ragdoll serve them all. The door nodes lie on the hinge lines at x = 40 and -40.
constexpr InsectNodeSpec kPlateNodes[kPlateNodeCount] = {
    {u"root", -1, {0.0f, 0.0f, 0.0f}},
    {u"plate", kPlateRoot, {0.0f, 0.0f, 0.0f}},
    {u"weakpoint", kPlatePlate, {0.0f, -22.0f, 0.0f}},
    {u"door_l", kPlatePlate, {40.0f, -7.0f, 0.0f}},
    {u"door_r", kPlatePlate, {-40.0f, -7.0f, 0.0f}},
    {u"column", kPlatePlate, {0.0f, 0.0f, 0.0f}},
};

// The plate takes the hits the weak point does not.
constexpr InsectBoneSpec kPlateBones[] = {{"plate", kPlatePlate, -80.0f, 80.0f, 10.0f, -1},
                                          {"weakpoint", kPlateWeak, -14.0f, 14.0f, 14.0f, 0}};

// Indexes the colour list in PanelModel, so the two must keep the same order.
enum PanelPaint : int32_t { kPaintPlate, kPaintUnder, kPaintWeak, kPaintDoor, kPaintCore };

// A pointy-ended hexagon 172.5 across its flats (a cell of the grid, a
// little smaller so the seams show), as slabs across z, `thick` high.
void AddHexagon(std::vector<NodeBox>& boxes, int32_t node, float scale, float y, float thick, int32_t paint) {
    // Ten slabs on each side of the middle, mirrored in z. `thick` goes in as a half height, like
    // the other box sizes: 6 at y = 0 fills -6 to 6.
    constexpr int32_t kSlabs = 10;
    const float across = 86.25f * scale;
    // The distance to a corner is that to a flat divided by cos 30 degrees. At scale 0.96 the
    // flats are 82.8 from the middle and the corners 95.6.
    const float radius = across / std::cos(0.5235988f);
    const float depth = radius / kSlabs;
    for (int32_t i = 0; i < kSlabs; ++i) {
        const float z = (static_cast<float>(i) + 0.5f) * depth;
        // Up to half the radius the sides run straight; beyond it they close in by the square root
        // of 3 for each unit of z. Both formulas give the same width at the changeover, so the
        // outline has no step. At scale 0.96 slabs 0 to 4 are 82.8 wide to either side, slab 5 is
        // 74.5 and slab 9 is 8.3. The floor of 2 below takes effect only at scales under about
        // 0.23.
        const float half = z <= radius * 0.5f ? across : (radius - z) * 1.7320508f;
        for (const float side : {1.0f, -1.0f})
            boxes.push_back({node, {std::max(half, 2.0f), thick, depth * 0.5f}, {0.0f, y, side * z}, paint});
    }
}

// The armed kinds' own parts: the weak panel's red warning studs round its
// rim, the big cannon's hatch leaves and the long barrel hanging under them,
// the final cannon's glowing orb held by four prongs.
void AddArmedPanelBoxes(std::vector<NodeBox>& boxes, const std::u16string& kind) {
    // A kind is matched by its full text, and one that matches none of these blocks gets no boxes
    // here.
    if (kind == u"WeakPanel") {
        for (int32_t i = 0; i < 6; ++i) {
            // Steps of 60 degrees give six studs on a circle of radius 55. They span y 3 to 13, so
            // their feet are sunk into the plate, whose top is at 6.
            const float a = 1.0471976f * static_cast<float>(i);
            boxes.push_back({kPlatePlate, {10.0f, 5.0f, 10.0f}, {55.0f * std::cos(a), 8.0f, 55.0f * std::sin(a)}, kPaintWeak});
        }
        boxes.push_back({kPlatePlate, {22.0f, 6.0f, 22.0f}, {0.0f, 9.0f, 0.0f}, kPaintWeak});
    }
    if (kind == u"BigCannon") {
        // The same leaves, on the same hinges, as the generator's hatch, so the shared "open" and
        // "close" clips move them too.
        boxes.push_back({kPlateDoorL, {18.0f, 2.0f, 30.0f}, {-18.0f, 0.0f, 0.0f}, kPaintDoor});
        boxes.push_back({kPlateDoorR, {18.0f, 2.0f, 30.0f}, {18.0f, 0.0f, 0.0f}, kPaintDoor});
        // The barrel spans y -110 to -10 and its glowing end -112 to -104. That lower end is where
        // PanelBundle puts the muzzle; a change in length must be made in both places.
        boxes.push_back({kPlateColumn, {12.0f, 50.0f, 12.0f}, {0.0f, -60.0f, 0.0f}, kPaintUnder});
        boxes.push_back({kPlateColumn, {16.0f, 4.0f, 16.0f}, {0.0f, -108.0f, 0.0f}, kPaintCore});
    }
    if (kind == u"FinalCannon") {
        boxes.push_back({kPlateColumn, {26.0f, 26.0f, 26.0f}, {0.0f, -60.0f, 0.0f}, kPaintCore});
        for (int32_t i = 0; i < 4; ++i) {
            // The extra 45 degrees puts the prongs on the diagonals. At radius 36 they stand about
            // 25.5 out in x and z, right at the vertical edges of the orb, whose half size is 26.
            const float a = 1.5707964f * static_cast<float>(i) + 0.7853982f;
            boxes.push_back({kPlateColumn, {4.0f, 30.0f, 4.0f}, {36.0f * std::cos(a), -40.0f, 36.0f * std::sin(a)}, kPaintDoor});
        }
    }
}

// Starts with the parts common to all kinds, the plate, its darker underside and the weak point,
// then adds what the kind asks for. "Panel" gets nothing more. The kind is also part of the
// model's file name, so its spelling matters in both uses.
std::vector<uint8_t> PanelModel(const std::u16string& kind) {
    std::vector<NodeBox> boxes;
    AddHexagon(boxes, kPlatePlate, 0.96f, 0.0f, 6.0f, kPaintPlate);
    AddHexagon(boxes, kPlatePlate, 0.7f, -8.0f, 3.0f, kPaintUnder);
    // The weak point: a red block hanging under the middle.
    boxes.push_back({kPlateWeak, {14.0f, 10.0f, 14.0f}, {0.0f, 0.0f, 0.0f}, kPaintWeak});
    if (kind == u"Generator") {
        // The hatch's leaves, hinged at their outer edges, round the release point.
        boxes.push_back({kPlateDoorL, {18.0f, 2.0f, 30.0f}, {-18.0f, 0.0f, 0.0f}, kPaintDoor});
        // Each leaf reaches 36 units in from its hinge, from 40 to 4, which leaves a slot 8 units
        // wide between the closed pair.
        boxes.push_back({kPlateDoorR, {18.0f, 2.0f, 30.0f}, {18.0f, 0.0f, 0.0f}, kPaintDoor});
    }
    if (kind == u"Final") {
        // Four glowing vanes round the release point, where the glow pours out.
        for (const float side : {-1.0f, 1.0f}) {
            // Each turn of the loop adds one vane in x and one in z, so two turns close the square
            // round the release point.
            boxes.push_back({kPlatePlate, {4.0f, 14.0f, 22.0f}, {side * 30.0f, -22.0f, 0.0f}, kPaintCore});
            boxes.push_back({kPlatePlate, {22.0f, 14.0f, 4.0f}, {0.0f, -22.0f, side * 30.0f}, kPaintCore});
        }
    }
    if (kind == u"Core") {
        // A tall glowing column standing on the plate, ringed every 100 units.
        boxes.push_back({kPlateColumn, {24.0f, 250.0f, 24.0f}, {0.0f, 250.0f, 0.0f}, kPaintCore});
        // Rings at heights 60, 160, 260, 360 and 460 on a column that spans 0 to 500.
        for (int32_t ring = 0; ring < 5; ++ring)
            boxes.push_back({kPlateColumn, {34.0f, 4.0f, 34.0f}, {0.0f, 60.0f + 100.0f * static_cast<float>(ring), 0.0f},
                             kPaintPlate});
    }
    AddArmedPanelBoxes(boxes, kind);
    // The two cannons reach far below the plate, so their bounds are moved down and made taller:
    // -50 with 70 to either side covers -120 to 20, and the barrel ends at -112. The plain plate's
    // -40 to 20 would cut it off.
    const bool deep = kind == u"BigCannon" || kind == u"FinalCannon";
    const float bounds[3] = {90.0f, kind == u"Core" ? 260.0f : deep ? 70.0f : 30.0f, 100.0f};
    const float centre[3] = {0.0f, kind == u"Core" ? 230.0f : deep ? -50.0f : -10.0f, 0.0f};
    const datakit::MdbSpec spec = NodeBoxModelSpec(kPlateNodes, bounds, centre,
                                                   {{0.46f, 0.44f, 0.55f, 1.0f},
                                                    {0.2f, 0.2f, 0.26f, 1.0f},
                                                    {1.0f, 0.15f, 0.1f, 1.0f},
                                                    {0.62f, 0.6f, 0.7f, 1.0f},
                                                    {0.3f, 1.0f, 0.85f, 1.0f}},
                                                   boxes);
    return datakit::WriteMdb(spec);
}

// One archive holds the models of all kinds; a parameter file picks its own by name. The text
// after "UfoMother401" must be the same as the `model` argument given to PanelWriter.
std::vector<uint8_t> PanelModelArchive() {
    std::vector<datakit::ModelArchiveEntry> entries;
    for (const char16_t* kind : {u"Panel", u"Core", u"Generator", u"WeakPanel", u"BigCannon", u"FinalCannon", u"Final"})
        entries.push_back({u"UfoMother401" + std::u16string(kind) + u".mdb", u"Model", PanelModel(kind)});
    return datakit::WriteModelArchive(entries);
}

// Keys sampled for each hatch clip, so that the eased swing is followed closely.
constexpr uint32_t kPlateClipKeys = 16;

// Makes the two hatch clips, one the reverse of the other. Clip, sequence and layer entry share
// one index and have to be added in the same order.
std::vector<uint8_t> PanelController() {
    datakit::CasSpec spec;
    const char16_t* names[] = {u"open", u"close"};
    for (uint32_t index = 0; index < 2; ++index) {
        datakit::CanmClipSpec clip = InsectClip(names[index], kMother401ClipFrames, false, kPlateClipKeys);
        const bool opening = index == 0;
        // Share of the full swing, slow at both ends. A tenth of the way into "open" it is just
        // 0.028, halfway 0.5; "close" feeds the time in backwards and so starts at 1.
        auto ease = [opening](float p) {
            const float t = opening ? p : 1.0f - p;
            return t * t * (3.0f - 2.0f * t);
        };
        // Each leaf swings down about its hinge by 90 degrees.
        const uint16_t left = InsectTrack(spec.clips, clip, [ease](float p) {
            return std::array<float, 3>{0.0f, 0.0f, -1.57f * ease(p)};
        });
        // Mirrors the left leaf: the hinges are on opposite sides, so the angles have opposite
        // signs.
        const uint16_t right = InsectTrack(spec.clips, clip, [ease](float p) {
            return std::array<float, 3>{0.0f, 0.0f, 1.57f * ease(p)};
        });
        // Only the rotation slot is filled, so the clip leaves the hinges where the node table
        // puts them. The names must be the table's door names.
        clip.nodes.push_back(datakit::CanmNode(u"door_l", datakit::kCanmNoTrack, left));
        clip.nodes.push_back(datakit::CanmNode(u"door_r", datakit::kCanmNoTrack, right));
        spec.clips.clips.push_back(clip);
        spec.sequences.push_back({names[index], {index}});
    }
    datakit::CasLayerSpec main{u"main", {}};
    for (uint32_t i = 0; i < 2; ++i) main.animations.push_back(InsectSequence(names[i], i));
    spec.layers = {main};
    return datakit::WriteCas(spec);
}

// Given to every plate kind except the battery plate, which has a bundle of its own. There are no
// events, only locators, and all four are present whatever the kind. The two release points have
// different names but the same place, 40 below the plate.
std::vector<uint8_t> PanelBundle() {
    // The weak point's aim point and the two kinds' release points under the plate.
    return datakit::WriteAnimationEventBundle({}, datakit::Endian::Little,
                                              {{u"弱点", u"weakpoint", 0, {0.0f, 0.0f, 0.0f, 1.0f}, {}},
                                               {u"出現位置", u"plate", 0, {0.0f, -40.0f, 0.0f, 1.0f}, {}},
                                               {u"排出位置", u"plate", 0, {0.0f, -40.0f, 0.0f, 1.0f}, {}},
                                               // The cannons' muzzle: the barrel's or orb's lower end.
                                               {u"発射口", u"column", 0, {0.0f, -112.0f, 0.0f, 1.0f}, {}}},
                                              {{}});
}

// Makes a string array in the order given. The order carries meaning in the sound tables, whose
// entries are known by position.
TpoNode Strings(std::initializer_list<const char16_t*> names) {
    std::vector<TpoNode> list;
    for (const char16_t* name : names) list.push_back(TpoNode::String(name));
    return TpoNode::Array(list);
}

// Each number is a place in the panel list of UfoMother401Parameters, counted from 0. Reordering
// that list changes which plates appear here. The rows hold 5, 4 and 5 cells, with the core third
// in the middle row.
TpoNode SampleLayout() {
    // Plain plates (0) round the core (1), two hatch generators (2) and the
    // final generator (3).
    auto row = [](std::initializer_list<int32_t> kinds) {
        std::vector<TpoNode> cells;
        for (const int32_t kind : kinds) cells.push_back(TpoNode::Int(kind));
        return TpoNode::Array(cells);
    };
    // The weak panel (3) on one side of the core, the final generator (7)
    // glowing on the other; the final cannon (5) and the big cannon (4) at
    // the far corners of the last row; battery plates (6) at the other
    // corners and between the generators.
    return TpoNode::Array({row({6, 0, 2, 0, 6}), row({0, 3, 1, 7}), row({5, 6, 2, 6, 4})});
}

// Writes the keys that all plates share and hands back the open writer, so a caller can add its
// own before writing the bytes. With `plateSounds` false no "se_table" is written at all, and the
// caller has to supply one.
datakit::TpoWriter PanelWriter(const char16_t* className, const char16_t* model, float durability,
                               std::vector<uint8_t> bundle, bool plateSounds = true, bool keyframed = true) {
    datakit::TpoWriter writer;
    writer.Add(u"xgs_scene_object_class", TpoNode::String(className));
    writer.Add(u"game_object_durability", TpoNode::Float(durability));
    writer.Add(u"animation_model",
               TpoNode::Array({TpoNode::Array({TpoNode::String(u"app:/object/UfoMother401Panel.rab"),
                                               TpoNode::String(u"UfoMother401" + std::u16string(model) + u".mdb")}),
                               TpoNode::String(u"app:/object/UfoMother401Panel.cas"), TpoNode::Data(std::move(bundle))}));
    // The binding comes from the same node and bone tables as "UfoMother401Panel.hkt", so it fits
    // that one ragdoll for every kind.
    writer.Add(u"ragdoll", TpoNode::Array({TpoNode::String(u"app:/object/UfoMother401Panel.hkt"),
                                           TpoNode::Data(InsectRagdollBinding(kPlateNodes, kPlateBones))}));
    writer.Add(u"is_keyframe_ragdoll", TpoNode::Int(keyframed ? 1 : 0));
    writer.Add(u"weakpoint", TpoNode::String(u"weakpoint"));
    // The usual table: entries 0 to 5 are a plate's start, joining, leaving, burning, exploding
    // and damage sounds, and 6 to 8 those of the core's destruction.
    if (plateSounds)
        writer.Add(u"se_table", Strings({u"母船401パネル起動", u"母船401パネル接続", u"母船401パネル離脱", u"母船401パネル炎上",
                                         u"母船401パネル爆発", u"母船401パネルダメージ", u"母船401コア破壊",
                                         u"母船401コア連続爆発", u"母船401コア最終爆発"}));
    return writer;
}

std::vector<uint8_t> MotherBytes401(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

}  // namespace

// Either argument may be null, which selects the sample list for that key; the other keys are the
// same in each case.
std::vector<uint8_t> UfoMother401Parameters(const TpoNode* panels, const TpoNode* actions) {
    // The position of a row is the number used in SampleLayout: 0 is the plain plate, 1 the core,
    // 2 the generator, up to 7 for the final generator. New kinds belong at the end so that the
    // old numbers hold. Only the core's row carries a 1.
    const TpoNode samplePanels = TpoNode::Array({
        TpoNode::Array({TpoNode::String(u"app:/object/UfoMother401Panel.tpo"), TpoNode::Int(0)}),
        TpoNode::Array({TpoNode::String(u"app:/object/UfoMother401Core.tpo"), TpoNode::Int(1)}),
        TpoNode::Array({TpoNode::String(u"app:/object/UfoMother401Generator.tpo"), TpoNode::Int(0)}),
        TpoNode::Array({TpoNode::String(u"app:/object/UfoMother401WeakPanel.tpo"), TpoNode::Int(0)}),
        TpoNode::Array({TpoNode::String(u"app:/object/UfoMother401BigCannon.tpo"), TpoNode::Int(0)}),
        TpoNode::Array({TpoNode::String(u"app:/object/UfoMother401FinalCannon.tpo"), TpoNode::Int(0)}),
        TpoNode::Array({TpoNode::String(u"app:/object/UfoMother401BatteryPanel.tpo"), TpoNode::Int(0)}),
        TpoNode::Array({TpoNode::String(u"app:/object/UfoMother401FinalGenerator.tpo"), TpoNode::Int(0)}),
    });
    // The batch's object_action 0 to 3 fit the positions in this list; the first number inside
    // each entry is something else, here 0, 1, 5 and 4. In the wave, a plate 172.5 units from the
    // centre, next to the core, comes about 86 steps after it, give or take the random part.
    const TpoNode sampleActions = TpoNode::Array({
        TpoNode::Array({TpoNode::Int(0), SampleLayout()}),
        // A wave from the centre: 0.5 steps per unit, up to 1 s at random, 2 units a step.
        TpoNode::Array({TpoNode::Int(1), InsectFloats({0.0f, 0.0f, 0.0f, 1.0f}), TpoNode::Float(0.5f),
                        TpoNode::Float(1.0f), TpoNode::Float(2.0f)}),
        TpoNode::Array({TpoNode::Int(5)}),
        TpoNode::Array({TpoNode::Int(4)}),
    });
    datakit::TpoWriter writer;
    writer.Add(u"xgs_scene_object_class", TpoNode::String(u"UfoMother401"));
    writer.Add(u"game_object_durability", TpoNode::Float(3000.0f));
    // The console's level 1 makes the reference level 10.
    writer.Add(u"game_object_level_adjust", TpoNode::Float(10.0f));
    writer.Add(u"panel_definition", panels ? *panels : samplePanels);
    writer.Add(u"se_table", Strings({u"母船401飛行"}));
    writer.Add(u"action_list", actions ? *actions : sampleActions);
    return writer.Write(datakit::Endian::Little);
}

// Common route for the plate kinds, apart from the battery plate. It settles first whose sound
// table is used, since PanelWriter must be told before it writes, then adds the extra keys. The
// check covers "se_table" alone, so `extra` should not repeat other keys that PanelWriter writes.
std::vector<uint8_t> UfoMother401PanelParameters(const char16_t* className, const char16_t* model, float durability,
                                                 const std::vector<std::pair<std::u16string, TpoNode>>& extra,
                                                 bool keyframed) {
    // A kind's own keys; its own se_table replaces the plates' one. The
    // final generator's entries 6 and 7 are its release hum and release
    // sound.
    bool ownSounds = false;
    for (const auto& entry : extra) ownSounds = ownSounds || entry.first == u"se_table";
    // Wrapping the name in a string compares the text; comparing the bare pointers would compare
    // addresses.
    const bool finalGenerator = std::u16string(className) == u"UfoMother401_FinalGenerator";
    datakit::TpoWriter writer =
        PanelWriter(className, model, durability, PanelBundle(), !ownSounds && !finalGenerator, keyframed);
    // The first six sounds are the usual plate's; entries 6 and 7 take the places where the usual
    // table has the core's. A table in `extra` takes precedence over this one.
    if (finalGenerator && !ownSounds)
        writer.Add(u"se_table", Strings({u"母船401パネル起動", u"母船401パネル接続", u"母船401パネル離脱", u"母船401パネル炎上",
                                         u"母船401パネル爆発", u"母船401パネルダメージ", u"母船401排出ループ",
                                         u"母船401排出"}));
    // Added last and in the caller's order.
    for (const auto& [key, value] : extra) writer.Add(key, value);
    return writer.Write(datakit::Endian::Little);
}

// At 300 this is the least durable of the plates here; a plain one has 500.
std::vector<uint8_t> UfoMother401WeakPanelParameters() {
    return UfoMother401PanelParameters(u"UfoMother401_WeakPanel", u"WeakPanel", 300.0f);
}

// The beam's settings follow the same order as the sniper battery's in BatteryBulletCustom, as
// both use "BeamBullet01". A change to that order has to be made in both.
std::vector<uint8_t> UfoMother401BigCannonParameters() {
    // Green beams whose hits spray and flash.
    const TpoNode beam = TpoNode::Array({TpoNode::Int(1), InsectFloats({0.5f, 1.5f, 0.5f, 1.0f}),
                                         InsectFloats({0.4f, 1.2f, 0.4f, 1.0f}), TpoNode::Float(0.5f),
                                         TpoNode::Float(2.0f), TpoNode::Float(0.05f), TpoNode::Int(20)});
    // This table repeats the six plate sounds before the cannon's charge and shot, because giving
    // one replaces the usual table as a whole.
    return UfoMother401PanelParameters(
        u"UfoMother401_BigCannon01", u"BigCannon", 1500.0f,
        {{u"BulletFactory", TpoNode::String(u"BeamBullet01")},
         {u"BulletCustomParam", beam},
         {u"se_table", Strings({u"母船401パネル起動", u"母船401パネル接続", u"母船401パネル離脱", u"母船401パネル炎上",
                                u"母船401パネル爆発", u"母船401パネルダメージ", u"母船401大砲台チャージ",
                                u"母船401大砲台発射"})}});
}

// Sets up two weapons, each with its own pair of bullet class and settings. The usual plate sounds
// are not kept: the table in `extra` takes the place of the whole set, and its six entries are all
// the cannon's.
std::vector<uint8_t> UfoMother401FinalCannonParameters() {
    // Its own sounds fill entries 0 to 5: lightning charge, salvo and hit,
    // genocide charge, shot and hit.
    return UfoMother401PanelParameters(
        u"UfoMother401_FinalCannon01", u"FinalCannon", 2000.0f,
        {{u"GenocideBulletFactory", TpoNode::String(u"PlasmaBullet01")},
         {u"GenocideBulletCustomParameter", TpoNode::Array({TpoNode::Int(0), TpoNode::Int(30)})},
         {u"LightningBulletFactory", TpoNode::String(u"LightningBullet01")},
         {u"LightningBulletCustomParameter",
          TpoNode::Array({TpoNode::Float(0.05f), TpoNode::Float(0.3f), TpoNode::Float(0.15f), TpoNode::Float(0.6f),
                          TpoNode::Int(3)})},
         {u"se_table", Strings({u"母船401最終砲台雷チャージ", u"母船401最終砲台雷発射", u"母船401最終砲台雷着弾",
                                u"母船401最終砲台ジェノサイドチャージ", u"母船401最終砲台ジェノサイド発射",
                                u"母船401最終砲台ジェノサイド着弾"})}});
}

// The order of the commands matters to the demo: the ship is placed first, then object_action 0
// lays out the grid and 1 brings the plates in, and the arming action comes last, after both
// generators have been set. Lines end in CR LF, and each REM text describes numbers used further
// down, so the two should be changed together.
std::string UfoMother401Batch() {
    return "REM Mothership 401 on the sample map: hexagonal plates come down from\r\n"
           "REM the sky in a wave from the centre into a grid 300 units up, with a\r\n"
           "REM tall glowing core in the middle and two hatch plates that open and\r\n"
           "REM drop giant ants; beside the core the final generator glows green\r\n"
           "REM while it pours out ants of its own. The grid turns slowly\r\n"
           "REM overhead. Shoot the red\r\n"
           "REM block under the core: the plates burst in a wave, the core explodes\r\n"
           "REM down its length 30 s later and the mothership is gone.\r\n"
           "map_hup\r\n"
           "map Sample clear\r\n"
           "player -25 1 -110 0\r\n"
           "enemy UfoMother401.tpo 0 300 0 0\r\n"
           "object_action 0\r\n"
           "object_action 1\r\n"
           "object_action 3\r\n"
           "set_generator 0 app:/object/GiantAnt.tpo 300 60 4\r\n"
           "set_generator 1 app:/object/GiantAnt.tpo 240 30 3\r\n"
           "REM Armed: the big cannon in the far corner pours a green beam down,\r\n"
           "REM the final cannon in the other drops a huge red shot or throws\r\n"
           "REM lightning at the Vuduvi; the red-studded weak panel beside the\r\n"
           "REM core, shot on its block, bursts every plate round it.\r\n"
           "object_action 2\r\n";
}

// ---- Battery panels and their gun batteries ----

namespace {

// A battery: a mount under the plate and a turret hanging from it whose -y
// axis the battery turns toward its aim; the barrel and the muzzle ("発射口")
// below the turret.
enum BatteryNode : int32_t { kBatteryRoot, kBatteryTurret, kBatteryNodeCount };

// The turret is a node of its own so that it can turn while the mount stays still. It sits 9 below
// the root, and its body reaches up to 2.5 below it, into the mount, so no gap opens between them.
constexpr InsectNodeSpec kBatteryNodes[kBatteryNodeCount] = {
    {u"root", -1, {0.0f, 0.0f, 0.0f}},
    {u"turret", kBatteryRoot, {0.0f, -9.0f, 0.0f}},
};
constexpr InsectBoneSpec kBatteryBones[] = {{"turret", kBatteryTurret, -7.0f, 7.0f, 7.0f, -1}};

// Indexes the four colours in BatteryModel: metal and barrel are fixed there, body and tip come
// from the kind's BatteryLook.
enum BatteryPaint : int32_t { kBatteryMetal, kBatteryBody, kBatteryBarrel, kBatteryTip };

// What sets one battery kind apart from another in shape and shot. Model, class name and
// parameters are all derived from a row of this.
struct BatteryLook {
    // Becomes part of the model's file name and of the class name, so it must match the names used
    // in the battery plate's "parts_define" and in UfoMother401Entries.
    const char16_t* name;
    // Bullet class used when the caller of UfoMother401GunBatteryParameters names none.
    const char16_t* bullet;
    float barrelHalf;     // the barrel's half width
    // Also sets the muzzle locator, so shots leave from the barrel's end. It has to be more than
    // 5, as the barrel starts 5 below the turret's centre.
    float barrelLength;   // from the turret's centre down
    float bodyColour[4];  // the turret's paint
    float tipColour[4];   // the glowing muzzle
    bool twin;            // two barrels side by side
};

// Rows are picked by the kGunBattery numbers, so their order must follow those constants.
constexpr BatteryLook kBatteryLooks[] = {
    {u"SmallLaser", u"LaserBullet01", 1.2f, 20.0f, {0.35f, 0.5f, 0.38f, 1.0f}, {0.4f, 1.0f, 0.4f, 1.0f}, false},
    {u"Sniper", u"BeamBullet01", 0.9f, 30.0f, {0.3f, 0.34f, 0.5f, 1.0f}, {0.4f, 0.5f, 1.0f, 1.0f}, false},
    {u"PlasmaCannon", u"PlasmaBullet01", 3.5f, 16.0f, {0.45f, 0.3f, 0.5f, 1.0f}, {1.0f, 0.5f, 1.0f, 1.0f}, false},
    {u"RapidCannon", u"LaserBullet02", 1.1f, 22.0f, {0.5f, 0.3f, 0.45f, 1.0f}, {0.9f, 0.3f, 0.9f, 1.0f}, true},
};

// What each kind's bullets read, in their classes' orders. The small
// laser: its hit's and its flash's colours, their sizes, the hit's life,
// strips, cone and strip shape; the sniper's beam: a flash on the hit, the
// spray's and the flash's colours, sizes, spray speed and life; the plasma
// cannon: the bolt's type and its glow's life; the rapid cannon: its laser's
// mode (plain).
TpoNode BatteryBulletCustom(int32_t kind) {
    // The values have no names in the file and are told apart by position and type alone, so none
    // may be left out or swapped. The rapid cannon has no case of its own and takes the default.
    switch (kind) {
    case kGunBatterySmallLaser:
        return TpoNode::Array({InsectFloats({0.6f, 1.0f, 0.6f, 1.0f}), InsectFloats({0.5f, 1.0f, 0.5f, 1.0f}),
                               TpoNode::Float(3.0f), TpoNode::Float(4.0f), TpoNode::Int(20), TpoNode::Int(6),
                               TpoNode::Float(0.3f), TpoNode::Float(0.9f), TpoNode::Float(1.0f), TpoNode::Float(0.15f),
                               TpoNode::Int(6)});
    case kGunBatterySniper:
        return TpoNode::Array({TpoNode::Int(1), InsectFloats({0.5f, 0.6f, 1.0f, 1.0f}),
                               InsectFloats({0.4f, 0.5f, 1.0f, 1.0f}), TpoNode::Float(2.0f), TpoNode::Float(6.0f),
                               TpoNode::Float(0.05f), TpoNode::Int(20)});
    case kGunBatteryPlasmaCannon:
        return TpoNode::Array({TpoNode::Int(0), TpoNode::Int(20)});
    default:
        return TpoNode::Array({TpoNode::Int(0)});
    }
}

// Builds one battery from its look: mount and body are the same for every kind, while barrel, tip
// and colours vary.
std::vector<uint8_t> BatteryModel(const BatteryLook& look) {
    std::vector<NodeBox> boxes;
    // The mount against the plate's underside and the turret's body.
    boxes.push_back({kBatteryRoot, {8.0f, 2.0f, 8.0f}, {0.0f, -2.0f, 0.0f}, kBatteryMetal});
    boxes.push_back({kBatteryTurret, {6.5f, 5.0f, 6.5f}, {0.0f, 0.0f, 0.0f}, kBatteryBody});
    boxes.push_back({kBatteryTurret, {4.5f, 6.5f, 4.5f}, {0.0f, 0.0f, 0.0f}, kBatteryBody});
    // The barrel box is placed so that it starts at the body's underside and ends exactly at
    // barrelLength. For the small laser, half is 10: a half height of 7.5 centred at -12.5 spans
    // -20 to -5, and the tip covers the last 2.4 units of it.
    const float half = look.barrelLength * 0.5f;
    // Twin barrels stand 2.2 to either side. With the rapid cannon's half width of 1.1 the wider
    // tips reach in to 0.5, so a gap of 1 unit stays between them.
    for (const float x : look.twin ? std::vector<float>{-2.2f, 2.2f} : std::vector<float>{0.0f}) {
        boxes.push_back({kBatteryTurret, {look.barrelHalf, half - 2.5f, look.barrelHalf}, {x, -half - 2.5f, 0.0f},
                         kBatteryBarrel});
        boxes.push_back({kBatteryTurret, {look.barrelHalf + 0.6f, 1.2f, look.barrelHalf + 0.6f},
                         {x, -look.barrelLength + 1.2f, 0.0f}, kBatteryTip});
    }
    const float bounds[3] = {9.0f, 20.0f, 9.0f};
    const float centre[3] = {0.0f, -18.0f, 0.0f};
    const auto& b = look.bodyColour;
    const auto& t = look.tipColour;
    return NodeBoxModel(kBatteryNodes, bounds, centre,
                        {{0.22f, 0.22f, 0.26f, 1.0f}, {b[0], b[1], b[2], b[3]}, {0.15f, 0.15f, 0.18f, 1.0f},
                         {t[0], t[1], t[2], t[3]}},
                        boxes);
}

// One model for each row of kBatteryLooks; a row added there is packed without a change here.
std::vector<uint8_t> BatteryModelArchive() {
    std::vector<datakit::ModelArchiveEntry> entries;
    for (const BatteryLook& look : kBatteryLooks)
        entries.push_back({u"UfoMother401Battery_" + std::u16string(look.name) + u".mdb", u"Model", BatteryModel(look)});
    return datakit::WriteModelArchive(entries);
}

// The plain plate's locators and three battery mounts under its rim, a
// third of a turn apart.
std::vector<uint8_t> BatteryPanelBundle() {
    std::vector<datakit::MabLocatorSpec> locators = {{u"弱点", u"weakpoint", 0, {0.0f, 0.0f, 0.0f, 1.0f}, {}}};
    for (int32_t i = 0; i < 3; ++i) {
        // Angles of 90, 210 and 330 degrees, which puts the mounts at about (0, 55), (-47.6,
        // -27.5) and (47.6, -27.5) in x and z. The height of -11 is the lower face of the plate's
        // underside, so a battery's mount touches it.
        const float a = 1.5707964f + 2.0943952f * static_cast<float>(i);
        // The three mounts share one name on purpose of the list: they are alike, and only their
        // positions differ.
        locators.push_back({u"砲台", u"plate", 0, {55.0f * std::cos(a), -11.0f, 55.0f * std::sin(a), 1.0f}, {}});
    }
    return datakit::WriteAnimationEventBundle({}, datakit::Endian::Little, locators, {{}});
}

}  // namespace

// A battery plate is a plain plate in class, model and durability; what differs is the bundle with
// the mounts and the list of batteries to choose from. Null selects the sample list.
std::vector<uint8_t> UfoMother401BatteryPanelParameters(const TpoNode* partsDefine) {
    auto row = [](const char16_t* kind, float weight) {
        // A null kind stands for a bare mount and is written as the number 0 in place of a path.
        // The test has to come before the path is put together, since a string cannot be made from
        // a null pointer.
        const TpoNode file = kind ? TpoNode::String(u"app:/object/UfoMother401GunBattery_" + std::u16string(kind) + u".tpo")
                                  : TpoNode::Int(0);
        return TpoNode::Array({file, TpoNode::Float(weight)});
    };
    // Lasers most often, a mount left bare now and then.
    const TpoNode sample = TpoNode::Array({row(u"SmallLaser", 3.0f), row(u"Sniper", 1.5f), row(u"PlasmaCannon", 1.0f),
                                           row(u"RapidCannon", 1.0f), row(nullptr, 1.5f)});
    // This calls PanelWriter directly because UfoMother401PanelParameters always uses the common
    // bundle, which has no mounts. The plate keeps the usual sounds.
    datakit::TpoWriter writer = PanelWriter(u"UfoMother401_Panel01", u"Panel", 500.0f, BatteryPanelBundle());
    writer.Add(u"parts_define", partsDefine ? *partsDefine : sample);
    return writer.Write(datakit::Endian::Little);
}

// Writes one battery's parameters, with shape, class name and default bullet taken from its look.
std::vector<uint8_t> UfoMother401GunBatteryParameters(int32_t kind, const char16_t* bulletFactory) {
    // The clamp keeps the table index in range. The sounds and bullet settings further down test
    // the number as it was passed, so callers should keep to the kGunBattery values.
    const BatteryLook& look = kBatteryLooks[std::clamp(kind, 0, kGunBatteryRapidCannon)];
    datakit::TpoWriter writer;
    writer.Add(u"xgs_scene_object_class", TpoNode::String(u"UfoMother401_GunBattery_" + std::u16string(look.name)));
    writer.Add(u"game_object_durability", TpoNode::Float(120.0f));
    // The muzzle hangs on the turret, not the root, so it follows the aim. For the sniper it is 30
    // below the turret's centre.
    const std::vector<datakit::MabLocatorSpec> muzzle = {
        {u"発射口", u"turret", 0, {0.0f, -look.barrelLength, 0.0f, 1.0f}, {}}};
    // A 0 stands where the plates name their controller: a battery has no clips, and the entry is
    // still needed to keep the bundle in third place.
    writer.Add(u"animation_model",
               TpoNode::Array({TpoNode::Array({TpoNode::String(u"app:/object/UfoMother401Battery.rab"),
                                               TpoNode::String(u"UfoMother401Battery_" + std::u16string(look.name) + u".mdb")}),
                               TpoNode::Int(0),
                               TpoNode::Data(datakit::WriteAnimationEventBundle({}, datakit::Endian::Little, muzzle, {{}}))}));
    writer.Add(u"ragdoll", TpoNode::Array({TpoNode::String(u"app:/object/UfoMother401Battery.hkt"),
                                           TpoNode::Data(InsectRagdollBinding(kBatteryNodes, kBatteryBones))}));
    // Hit, destroyed, final blast; then the kind's shot (the rapid cannon's
    // charge), its bullets' sound (the rapid cannon's burst) and the rapid
    // cannon's marked bullets.
    if (kind == kGunBatteryRapidCannon)
        writer.Add(u"se_table", Strings({u"母船401砲台ダメージ", u"母船401砲台破壊", u"母船401砲台爆発", u"母船401砲台連射チャージ",
                                         u"母船401砲台連射", u"母船401砲台連射着弾"}));
    else
        writer.Add(u"se_table", Strings({u"母船401砲台ダメージ", u"母船401砲台破壊", u"母船401砲台爆発",
                                         u"母船401砲台レーザー発射",
                                         kind == kGunBatteryPlasmaCannon ? u"母船401砲台プラズマ着弾" : u"母船401砲台着弾"}));
    // Another bullet class changes just this key. The settings on the next line still follow
    // `kind`, so a replacement must be able to read that kind's values.
    writer.Add(u"BulletFactory", TpoNode::String(bulletFactory ? bulletFactory : look.bullet));
    writer.Add(u"BulletCustomParam", BatteryBulletCustom(kind));
    return writer.Write(datakit::Endian::Little);
}

// Packs the sample set with default arguments throughout. The seven plate parameter files besides
// the ship's share one archive and one ragdoll, and the four batteries share another pair. A file
// renamed here must also be renamed in the paths the builders write, among them the ship's panel
// list and the battery plate's "parts_define".
std::vector<datakit::CpkFileSpec> UfoMother401Entries() {
    return {
        ArchiveEntry("object", "UfoMother401.tpo", UfoMother401Parameters()),
        ArchiveEntry("object", "UfoMother401Panel.tpo",
                     UfoMother401PanelParameters(u"UfoMother401_Panel01", u"Panel", 500.0f)),
        ArchiveEntry("object", "UfoMother401Core.tpo", UfoMother401PanelParameters(u"UfoMother401_Core", u"Core", 3000.0f)),
        ArchiveEntry("object", "UfoMother401Generator.tpo",
                     UfoMother401PanelParameters(u"UfoMother401_Generator", u"Generator", 1500.0f)),
        ArchiveEntry("object", "UfoMother401FinalGenerator.tpo",
                     UfoMother401PanelParameters(u"UfoMother401_FinalGenerator", u"Final", 1500.0f)),
        ArchiveEntry("object", "UfoMother401Panel.rab", PanelModelArchive()),
        ArchiveEntry("object", "UfoMother401Panel.cas", PanelController()),
        ArchiveEntry("object", "UfoMother401Panel.hkt", InsectRagdoll(kPlateNodes, kPlateBones, 2000.0f)),
        ArchiveEntry("bat", "mother401.bat", MotherBytes401(UfoMother401Batch())),
        ArchiveEntry("object", "UfoMother401WeakPanel.tpo", UfoMother401WeakPanelParameters()),
        ArchiveEntry("object", "UfoMother401BigCannon.tpo", UfoMother401BigCannonParameters()),
        ArchiveEntry("object", "UfoMother401FinalCannon.tpo", UfoMother401FinalCannonParameters()),
        ArchiveEntry("object", "UfoMother401BatteryPanel.tpo", UfoMother401BatteryPanelParameters()),
        ArchiveEntry("object", "UfoMother401Battery.rab", BatteryModelArchive()),
        ArchiveEntry("object", "UfoMother401Battery.hkt", InsectRagdoll(kBatteryNodes, kBatteryBones, 200.0f)),
        ArchiveEntry("object", "UfoMother401GunBattery_SmallLaser.tpo", UfoMother401GunBatteryParameters(kGunBatterySmallLaser)),
        ArchiveEntry("object", "UfoMother401GunBattery_Sniper.tpo", UfoMother401GunBatteryParameters(kGunBatterySniper)),
        ArchiveEntry("object", "UfoMother401GunBattery_PlasmaCannon.tpo",
                     UfoMother401GunBatteryParameters(kGunBatteryPlasmaCannon)),
        ArchiveEntry("object", "UfoMother401GunBattery_RapidCannon.tpo",
                     UfoMother401GunBatteryParameters(kGunBatteryRapidCannon)),
    };
}

}  // namespace sampledata
