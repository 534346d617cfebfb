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

enum PanelPaint : int32_t { kPaintPlate, kPaintUnder, kPaintWeak, kPaintDoor, kPaintCore };

// A pointy-ended hexagon 172.5 across its flats (a cell of the grid, a
// little smaller so the seams show), as slabs across z, `thick` high.
void AddHexagon(std::vector<NodeBox>& boxes, int32_t node, float scale, float y, float thick, int32_t paint) {
    constexpr int32_t kSlabs = 10;
    const float across = 86.25f * scale;
    const float radius = across / std::cos(0.5235988f);
    const float depth = radius / kSlabs;
    for (int32_t i = 0; i < kSlabs; ++i) {
        const float z = (static_cast<float>(i) + 0.5f) * depth;
        const float half = z <= radius * 0.5f ? across : (radius - z) * 1.7320508f;
        for (const float side : {1.0f, -1.0f})
            boxes.push_back({node, {std::max(half, 2.0f), thick, depth * 0.5f}, {0.0f, y, side * z}, paint});
    }
}

std::vector<uint8_t> PanelModel(const std::u16string& kind) {
    std::vector<NodeBox> boxes;
    AddHexagon(boxes, kPlatePlate, 0.96f, 0.0f, 6.0f, kPaintPlate);
    AddHexagon(boxes, kPlatePlate, 0.7f, -8.0f, 3.0f, kPaintUnder);
    // The weak point: a red block hanging under the middle.
    boxes.push_back({kPlateWeak, {14.0f, 10.0f, 14.0f}, {0.0f, 0.0f, 0.0f}, kPaintWeak});
    if (kind == u"Generator") {
        // The hatch's leaves, hinged at their outer edges, round the release point.
        boxes.push_back({kPlateDoorL, {18.0f, 2.0f, 30.0f}, {-18.0f, 0.0f, 0.0f}, kPaintDoor});
        boxes.push_back({kPlateDoorR, {18.0f, 2.0f, 30.0f}, {18.0f, 0.0f, 0.0f}, kPaintDoor});
    }
    if (kind == u"Final") {
        // Four glowing vanes round the release point, where the glow pours out.
        for (const float side : {-1.0f, 1.0f}) {
            boxes.push_back({kPlatePlate, {4.0f, 14.0f, 22.0f}, {side * 30.0f, -22.0f, 0.0f}, kPaintCore});
            boxes.push_back({kPlatePlate, {22.0f, 14.0f, 4.0f}, {0.0f, -22.0f, side * 30.0f}, kPaintCore});
        }
    }
    if (kind == u"Core") {
        // A tall glowing column standing on the plate, ringed every 100 units.
        boxes.push_back({kPlateColumn, {24.0f, 250.0f, 24.0f}, {0.0f, 250.0f, 0.0f}, kPaintCore});
        for (int32_t ring = 0; ring < 5; ++ring)
            boxes.push_back({kPlateColumn, {34.0f, 4.0f, 34.0f}, {0.0f, 60.0f + 100.0f * static_cast<float>(ring), 0.0f},
                             kPaintPlate});
    }
    const float bounds[3] = {90.0f, kind == u"Core" ? 260.0f : 30.0f, 100.0f};
    const float centre[3] = {0.0f, kind == u"Core" ? 230.0f : -10.0f, 0.0f};
    const datakit::MdbSpec spec = NodeBoxModelSpec(kPlateNodes, bounds, centre,
                                                   {{0.46f, 0.44f, 0.55f, 1.0f},
                                                    {0.2f, 0.2f, 0.26f, 1.0f},
                                                    {1.0f, 0.15f, 0.1f, 1.0f},
                                                    {0.62f, 0.6f, 0.7f, 1.0f},
                                                    {0.3f, 1.0f, 0.85f, 1.0f}},
                                                   boxes);
    return datakit::WriteMdb(spec);
}

std::vector<uint8_t> PanelModelArchive() {
    std::vector<datakit::ModelArchiveEntry> entries;
    for (const char16_t* kind : {u"Panel", u"Core", u"Generator", u"Final"})
        entries.push_back({u"UfoMother401" + std::u16string(kind) + u".mdb", u"Model", PanelModel(kind)});
    return datakit::WriteModelArchive(entries);
}

constexpr uint32_t kPlateClipKeys = 16;

std::vector<uint8_t> PanelController() {
    datakit::CasSpec spec;
    const char16_t* names[] = {u"open", u"close"};
    for (uint32_t index = 0; index < 2; ++index) {
        datakit::CanmClipSpec clip = InsectClip(names[index], kMother401ClipFrames, false, kPlateClipKeys);
        const bool opening = index == 0;
        auto ease = [opening](float p) {
            const float t = opening ? p : 1.0f - p;
            return t * t * (3.0f - 2.0f * t);
        };
        // Each leaf swings down about its hinge by 90 degrees.
        const uint16_t left = InsectTrack(spec.clips, clip, [ease](float p) {
            return std::array<float, 3>{0.0f, 0.0f, -1.57f * ease(p)};
        });
        const uint16_t right = InsectTrack(spec.clips, clip, [ease](float p) {
            return std::array<float, 3>{0.0f, 0.0f, 1.57f * ease(p)};
        });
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

std::vector<uint8_t> PanelBundle() {
    // The weak point's aim point and the two kinds' release points under the plate.
    return datakit::WriteAnimationEventBundle({}, datakit::Endian::Little,
                                              {{u"弱点", u"weakpoint", 0, {0.0f, 0.0f, 0.0f, 1.0f}, {}},
                                               {u"出現位置", u"plate", 0, {0.0f, -40.0f, 0.0f, 1.0f}, {}},
                                               {u"排出位置", u"plate", 0, {0.0f, -40.0f, 0.0f, 1.0f}, {}}},
                                              {{}});
}

TpoNode Strings(std::initializer_list<const char16_t*> names) {
    std::vector<TpoNode> list;
    for (const char16_t* name : names) list.push_back(TpoNode::String(name));
    return TpoNode::Array(list);
}

TpoNode SampleLayout() {
    // Plain plates (0) round the core (1), two hatch generators (2) and the
    // final generator (3).
    auto row = [](std::initializer_list<int32_t> kinds) {
        std::vector<TpoNode> cells;
        for (const int32_t kind : kinds) cells.push_back(TpoNode::Int(kind));
        return TpoNode::Array(cells);
    };
    // The final generator (3) glows beside the core.
    return TpoNode::Array({row({0, 0, 2, 0, 0}), row({0, 3, 1, 0}), row({0, 0, 2, 0, 0})});
}

std::vector<uint8_t> MotherBytes401(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

}  // namespace

std::vector<uint8_t> UfoMother401Parameters(const TpoNode* panels, const TpoNode* actions) {
    const TpoNode samplePanels = TpoNode::Array({
        TpoNode::Array({TpoNode::String(u"app:/object/UfoMother401Panel.tpo"), TpoNode::Int(0)}),
        TpoNode::Array({TpoNode::String(u"app:/object/UfoMother401Core.tpo"), TpoNode::Int(1)}),
        TpoNode::Array({TpoNode::String(u"app:/object/UfoMother401Generator.tpo"), TpoNode::Int(0)}),
        TpoNode::Array({TpoNode::String(u"app:/object/UfoMother401FinalGenerator.tpo"), TpoNode::Int(0)}),
    });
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

std::vector<uint8_t> UfoMother401PanelParameters(const char16_t* className, const char16_t* model, float durability,
                                                 bool keyframed) {
    datakit::TpoWriter writer;
    writer.Add(u"xgs_scene_object_class", TpoNode::String(className));
    writer.Add(u"game_object_durability", TpoNode::Float(durability));
    writer.Add(u"animation_model",
               TpoNode::Array({TpoNode::Array({TpoNode::String(u"app:/object/UfoMother401Panel.rab"),
                                               TpoNode::String(u"UfoMother401" + std::u16string(model) + u".mdb")}),
                               TpoNode::String(u"app:/object/UfoMother401Panel.cas"), TpoNode::Data(PanelBundle())}));
    writer.Add(u"ragdoll", TpoNode::Array({TpoNode::String(u"app:/object/UfoMother401Panel.hkt"),
                                           TpoNode::Data(InsectRagdollBinding(kPlateNodes, kPlateBones))}));
    writer.Add(u"is_keyframe_ragdoll", TpoNode::Int(keyframed ? 1 : 0));
    writer.Add(u"weakpoint", TpoNode::String(u"weakpoint"));
    // The final generator's entries 6 and 7 are its release hum and release sound.
    if (std::u16string(className) == u"UfoMother401_FinalGenerator")
        writer.Add(u"se_table", Strings({u"母船401パネル起動", u"母船401パネル接続", u"母船401パネル離脱", u"母船401パネル炎上",
                                         u"母船401パネル爆発", u"母船401パネルダメージ", u"母船401排出ループ",
                                         u"母船401排出"}));
    else
        writer.Add(u"se_table", Strings({u"母船401パネル起動", u"母船401パネル接続", u"母船401パネル離脱", u"母船401パネル炎上",
                                         u"母船401パネル爆発", u"母船401パネルダメージ", u"母船401コア破壊",
                                         u"母船401コア連続爆発", u"母船401コア最終爆発"}));
    return writer.Write(datakit::Endian::Little);
}

std::string UfoMother401Batch() {
    return "REM Mothership 401 on the sample map: hexagonal plates come down from\r\n"
           "REM the sky in a wave from the centre into a grid 300 units up, with a\r\n"
           "REM tall glowing core in the middle and two hatch plates that open and\r\n"
           "REM drop giant ants; beside the core the final generator glows green\r\n"
           "REM while it pours out ants of its own. The grid turns slowly overhead. Shoot the red\r\n"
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
           "set_generator 1 app:/object/GiantAnt.tpo 240 30 3\r\n";
}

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
    };
}

}  // namespace sampledata
