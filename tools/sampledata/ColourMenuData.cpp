/*
 * Builds the colour menu's models, the parameter files that name them, and its table of English
 * texts. Each model function lays flat quads out as a spec, binding every corner to a node by its
 * index; ColourMenuEntries turns the specs into bytes, packs them into one model archive and adds
 * a small parameter file for each model. The pieces find each other by text and position alone:
 * archive path, model file names, material names, effect name and the order of node names. A
 * change to one of these has to be made on both sides.
 */
#include "tools/sampledata/ColourMenuData.h"

#include <array>

#include "tools/datakit/mdb/MdbWriter.h"
#include "tools/datakit/tpo/TpoWriter.h"
#include "tools/sampledata/ArchiveEntry.h"

namespace sampledata {

namespace {

// This path has to agree with the folder and name under which ColourMenuEntries stores the
// archive, since ModelFile writes it into the parameter files as the place to load from.
constexpr const char16_t* kColourArchive = u"app:/Menu/ColourMenu.rab";
using ColourQuad = std::array<datakit::NodeQuadVertex, 4>;

// The bone is the index of the node that carries the box, in the order of the model's name list,
// and is stored as a float in each vertex. Coordinates are relative to that node, with y growing
// downwards.
ColourQuad Box(float bone, float x0, float y0, float x1, float y1) {
    // The corners go round the edge, not row by row. Swapping the last two would twist the quad
    // into a bow tie.
    return {datakit::NodeQuadVertex{x0, y0, 0.0f, bone}, {x1, y0, 0.0f, bone}, {x1, y1, 0.0f, bone},
            {x0, y1, 0.0f, bone}};
}

// A rim of the given width just inside the square of half size `half`.
std::vector<ColourQuad> Rim(float bone, float half, float width) {
    // The top and bottom strips run the full width and the side strips the full height, so they
    // overlap in the corners, which does not show with opaque colours. With half 0.4 and width
    // 0.07 the strips reach inwards to 0.33, so a fill of half size 0.34 overlaps them by 0.01 and
    // leaves no gap.
    return {Box(bone, -half, -half, half, -half + width), Box(bone, -half, half - width, half, half),
            Box(bone, -half, -half, -half + width, half), Box(bone, half - width, -half, half, half)};
}

datakit::MdbMeshSpec Mesh(std::vector<datakit::MdbSubMeshSpec> subMeshes) {
    datakit::MdbMeshSpec mesh;
    // The mesh hangs on node 0, "Root" in each model here; the node that really places a quad is
    // picked by the bone index in its vertices.
    mesh.node = 0;
    mesh.subMeshes = std::move(subMeshes);
    return mesh;
}

constexpr float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
// ChipFile repeats this grey as the colour of its first track, so the two should change together
// if the chip's frame is to look the same with and without that track.
constexpr float kFrameGrey[4] = {0.55f, 0.6f, 0.65f, 1.0f};
constexpr float kDark[4] = {0.05f, 0.05f, 0.08f, 1.0f};

// The chip: one unit is 80 pixels; chips stand 66 pixels apart. Every node
// the palette places is there, "mdl" (the chip as a whole) last, so that the
// meshes keep to the first five nodes the window shader reads.
datakit::MdbSpec ChipModel() {
    // The number after the names splits the list: the first six are nodes, the rest are materials,
    // one for each colour given. "ColorChipBox" therefore stands twice, once as node 1 and once as
    // material 0. Adding a node means raising the number too, or a node name would be taken for a
    // material.
    datakit::MdbSpec spec = datakit::NodeQuadModelSpec(
        {u"Root", u"ColorChipBox", u"ColorChipBox_Glow", u"ColorChipBox_Mesh", u"ColorChipBox_Frame", u"mdl",
         u"ColorChipBox", u"ChipFrame"},
        6, {kWhite, kFrameGrey});
    // The fill uses material 0 on node 3, "ColorChipBox_Mesh", and the rim material 1 on node 4,
    // "ColorChipBox_Frame". The rim is 0.8 units across, 64 pixels, which leaves 2 pixels between
    // neighbouring chips.
    spec.meshes.push_back(Mesh({datakit::NodeQuadSubMesh(0, {Box(3.0f, -0.34f, -0.34f, 0.34f, 0.34f)}),
                                datakit::NodeQuadSubMesh(1, Rim(4.0f, 0.4f, 0.07f))}));
    return spec;
}

// Six hue steps along the bar, all placed from "LT": the bar is 480 pixels
// long and 20 high at its node scale of 25.
datakit::MdbSpec HueBarModel() {
    // Red, yellow, green, cyan, blue and magenta, each a sixth of the hue circle further on. Row i
    // colours material "Hue" i, which step i of the bar uses.
    static constexpr float kHues[6][4] = {{1, 0, 0, 1}, {1, 1, 0, 1}, {0, 1, 0, 1},
                                          {0, 1, 1, 1}, {0, 0, 1, 1}, {1, 0, 1, 1}};
    datakit::MdbSpec spec = datakit::NodeQuadModelSpec(
        {u"Root", u"LT", u"RT", u"LB", u"RB", u"Hue0", u"Hue1", u"Hue2", u"Hue3", u"Hue4", u"Hue5"}, 5,
        {kHues[0], kHues[1], kHues[2], kHues[3], kHues[4], kHues[5]});
    std::vector<datakit::MdbSubMeshSpec> steps;
    // Each step is 3.2 units long, 80 pixels at scale 25. Step 2, for instance, runs from 6.4 to
    // 9.6. Its right edge comes from the same product as the left edge of step 3, so rounding
    // cannot open a seam between them.
    for (int32_t i = 0; i < 6; ++i)
        steps.push_back(datakit::NodeQuadSubMesh(i, {Box(1.0f, 3.2f * static_cast<float>(i), 0.0f,
                                                         3.2f * static_cast<float>(i + 1), 0.8f)}));
    spec.meshes.push_back(Mesh(std::move(steps)));
    return spec;
}

// A bar between its four corner nodes that runs from the editor's first
// colour at its left end to its second at its right (the gradient effect).
datakit::MdbSpec GradientBarModel() {
    datakit::MdbSpec spec =
        datakit::NodeQuadModelSpec({u"Root", u"LT", u"RT", u"LB", u"RB", u"ColorBar_HSVGradiant"}, 5, {kWhite});
    // This is the name of the effect that ColourMenuEntries stores as "ui_gradient.tpo"; material
    // 0 exists because one colour was passed above.
    spec.materials[0].templateName = u"ui_gradient";
    // All four corners sit at the origin of their own node, so the bar has no size in itself and
    // stretches to wherever the four nodes are placed. The bones run 1, 2, 4, 3, that is LT, RT,
    // RB, LB, to go round the edge as Box does.
    const ColourQuad bar = {datakit::NodeQuadVertex{0, 0, 0, 1}, {0, 0, 0, 2}, {0, 0, 0, 4}, {0, 0, 0, 3}};
    spec.meshes.push_back(Mesh({datakit::NodeQuadSubMesh(0, {bar})}));
    return spec;
}

// A white arrowhead pointing down at the bar's top edge.
datakit::MdbSpec SliderArrowModel() {
    datakit::MdbSpec spec =
        datakit::NodeQuadModelSpec({u"Root", u"FreeColorBarArrow", u"ArrowEdge", u"ArrowFace"}, 2, {kDark, kWhite});
    // The last corner repeats b, so one half of the quad collapses to nothing and the other is the
    // triangle, whichever diagonal splits it. The tip lies at the node's origin and top is
    // negative because up is negative y.
    const auto triangle = [](float half, float top) {
        const datakit::NodeQuadVertex tip{0.0f, 0.0f, 0.0f, 1.0f}, a{-half, top, 0.0f, 1.0f}, b{half, top, 0.0f, 1.0f};
        return ColourQuad{tip, a, b, b};
    };
    // The larger dark triangle comes first and the smaller white one second, on the same node and
    // with the same tip. At y -0.6 the dark one is 0.3375 wide on each side against 0.3 for the
    // white, so a thin edge shows at the sides and a band of 0.2 along the top.
    spec.meshes.push_back(
        Mesh({datakit::NodeQuadSubMesh(0, {triangle(0.45f, -0.8f)}), datakit::NodeQuadSubMesh(1, {triangle(0.3f, -0.6f)})}));
    return spec;
}

// The result chip: 80 pixels square at its node scale of 25, framed dark.
datakit::MdbSpec ResultModel() {
    datakit::MdbSpec spec = datakit::NodeQuadModelSpec(
        {u"Root", u"FreeColorBarResultColor", u"FreeColorBarResultFrame", u"ResultColor", u"ResultFrame"}, 3,
        {kWhite, kDark});
    // The fill is 3.2 units across, which gives the 80 pixels; the frame reaches out to 1.8, so
    // the whole is 90 pixels wide. The frame's inner edge at 1.5 overlaps the fill by 0.1.
    spec.meshes.push_back(Mesh({datakit::NodeQuadSubMesh(0, {Box(1.0f, -1.6f, -1.6f, 1.6f, 1.6f)}),
                                datakit::NodeQuadSubMesh(1, Rim(2.0f, 1.8f, 0.3f))}));
    return spec;
}

// A chip track: the frame's colour from the first key to the last.
std::vector<uint8_t> ChipTrack(float length, bool loop, const std::vector<std::pair<float, std::array<float, 4>>>& keys) {
    datakit::MtabSpec spec;
    spec.loop = loop;
    spec.length = length;
    datakit::MtabChannelSpec colour{"color", {}};
    // The keys arrive as whole colours but are stored as one list per component, in the order red,
    // green, blue, alpha. Going from white at 0 to gold at 12, for example, list 2 (blue) gets 1.0
    // at 0 and 0.2 at 12, while list 3 (alpha) stays at 1.0.
    for (int32_t c = 0; c < 4; ++c) {
        datakit::MtabKeyListSpec list{1, c, {}};
        for (const auto& [time, rgba] : keys) list.keys.push_back({time, rgba[static_cast<size_t>(c)]});
        colour.lists.push_back(list);
    }
    // The track finds its target by name: "ChipFrame" is material 1 in ChipModel, so only the rim
    // changes colour and the fill is left alone.
    spec.tracks.push_back({u"ChipFrame", {colour}});
    return datakit::WriteMtab(spec);
}

// Writes a parameter file naming one model in the colour archive, along with any material tracks.
// The model name must be one that ColourMenuEntries packs. The tracks are taken by value so that
// their bytes can be moved into the nodes.
std::vector<uint8_t> ModelFile(const char16_t* model, std::vector<std::vector<uint8_t>> tracks = {}) {
    using datakit::TpoNode;
    datakit::TpoWriter writer;
    writer.Add(u"animation_model",
               TpoNode::Array({TpoNode::Array({TpoNode::String(kColourArchive), TpoNode::String(model)}),
                               TpoNode::Int(0)}));
    // Without tracks the key is left out altogether rather than written as an empty array; only
    // the chip's file has it.
    if (!tracks.empty()) {
        std::vector<TpoNode> nodes;
        for (std::vector<uint8_t>& track : tracks)
            nodes.push_back(TpoNode::Array({TpoNode::Data(std::move(track)), TpoNode::Int(0)}));
        writer.Add(u"material_animation", TpoNode::Array(std::move(nodes)));
    }
    return writer.Write(datakit::Endian::Big);
}

std::vector<uint8_t> ChipFile() {
    const std::array<float, 4> grey = {0.55f, 0.6f, 0.65f, 1.0f}, white = {1.0f, 1.0f, 1.0f, 1.0f},
                               gold = {1.0f, 0.8f, 0.2f, 1.0f}, pale = {1.0f, 0.95f, 0.6f, 1.0f};
    // The tracks carry no names, so their order is what tells them apart: a steady grey, a single
    // run from white to gold over 12, and a loop of 60 between gold and pale. The loop ends on the
    // gold it began with, so it does not jump when it starts again.
    return ModelFile(u"ColorChipBox.mdb", {ChipTrack(1.0f, false, {{0.0f, grey}}),
                                           ChipTrack(12.0f, false, {{0.0f, white}, {12.0f, gold}}),
                                           ChipTrack(60.0f, true, {{0.0f, gold}, {30.0f, pale}, {60.0f, gold}})});
}

// The focus frame of the editor's sliders: the panel cursor's button.
std::vector<uint8_t> FocusFrameFile() {
    using datakit::TpoNode;
    // The file is put together here and not through ModelFile, because that always points at the
    // colour archive while this model lives in the button archive.
    datakit::TpoWriter writer;
    writer.Add(u"animation_model",
               TpoNode::Array({TpoNode::Array({TpoNode::String(u"app:/Menu/Button.rab"),
                                               TpoNode::String(u"PanelButton01.mdb")}),
                               TpoNode::Int(0)}));
    return writer.Write(datakit::Endian::Big);
}

}  // namespace

std::vector<datakit::CpkFileSpec> ColourMenuEntries() {
    // Each model name in the archive is repeated in the ModelFile call for its parameter file, so
    // renaming one means changing both. The gradient effect goes along because the gradient bar's
    // material asks for it by name.
    return {ArchiveEntry("Menu", "ColourMenu.rab",
                         datakit::WriteModelArchive({{u"ColorChipBox.mdb", u"Model", datakit::WriteMdb(ChipModel())},
                                                     {u"FreeColorBar_Hue.mdb", u"Model", datakit::WriteMdb(HueBarModel())},
                                                     {u"FreeColor_HSVGradiant.mdb", u"Model",
                                                      datakit::WriteMdb(GradientBarModel())},
                                                     {u"FreeColorBarArrow.mdb", u"Model",
                                                      datakit::WriteMdb(SliderArrowModel())},
                                                     {u"FreeColorResult.mdb", u"Model", datakit::WriteMdb(ResultModel())}})),
            ArchiveEntry("Menu", "ColorChipBox.tpo", ChipFile()),
            ArchiveEntry("Menu", "FreeColorBar_Hue.tpo", ModelFile(u"FreeColorBar_Hue.mdb")),
            ArchiveEntry("Menu", "FreeColor_HSVGradiant.tpo", ModelFile(u"FreeColor_HSVGradiant.mdb")),
            ArchiveEntry("Menu", "FreeColorBarArrow.tpo", ModelFile(u"FreeColorBarArrow.mdb")),
            ArchiveEntry("Menu", "FreeColorResult.tpo", ModelFile(u"FreeColorResult.mdb")),
            ArchiveEntry("Menu", "FreeColorFocusFrame.tpo", FocusFrameFile()),
            ArchiveEntry("Shader/DX11", "ui_gradient.tpo", datakit::WriteGradientModelEffect())};
}

// The table is built on the first call and shared by later ones; its pointers lead to string
// literals and stay valid for the whole run.
const std::vector<std::pair<const char16_t*, const char16_t*>>& ColourMenuTexts() {
    // Some texts are pieces to be joined to a number and carry their own spaces: 3, "h ", 5, "m ",
    // 9 and "s" read "3h 5m 9s", and " times" begins with a space. Trimming them would run the
    // words together.
    static const std::vector<std::pair<const char16_t*, const char16_t*>> kTexts = {
        {u"StatusInfo_FrameCount", u"Play time"},
        {u"StatusInfo_PlayCount", u"Missions played"},
        {u"StatusInfo_OfflinePlayCount", u"Played offline"},
        {u"StatusInfo_OnlinePlayCount", u"Played online"},
        {u"StatusInfo_EasyClearRatio", u"Cleared on Easy"},
        {u"StatusInfo_NormalClearRatio", u"Cleared on Normal"},
        {u"StatusInfo_HardClearRatio", u"Cleared on Hard"},
        {u"StatusInfo_HardestClearRatio", u"Cleared on Hardest"},
        {u"StatusInfo_InfernoClearRatio", u"Cleared on Inferno"},
        {u"StatusInfo_VuduviEasyClearRatio", u"Vuduvi: Easy"},
        {u"StatusInfo_VuduviNormalClearRatio", u"Vuduvi: Normal"},
        {u"StatusInfo_VuduviHardClearRatio", u"Vuduvi: Hard"},
        {u"StatusInfo_VuduviHardestClearRatio", u"Vuduvi: Hardest"},
        {u"StatusInfo_VuduviInfernoClearRatio", u"Vuduvi: Inferno"},
        {u"StatusInfo_DazeVaverEasyClearRatio", u"Daze Vaver: Easy"},
        {u"StatusInfo_DazeVaverNormalClearRatio", u"Daze Vaver: Normal"},
        {u"StatusInfo_DazeVaverHardClearRatio", u"Daze Vaver: Hard"},
        {u"StatusInfo_DazeVaverHardestClearRatio", u"Daze Vaver: Hardest"},
        {u"StatusInfo_DazeVaverInfernoClearRatio", u"Daze Vaver: Inferno"},
        {u"StatusInfo_VuzEraridEasyClearRatio", u"Vuz Erarid: Easy"},
        {u"StatusInfo_VuzEraridNormalClearRatio", u"Vuz Erarid: Normal"},
        {u"StatusInfo_VuzEraridHardClearRatio", u"Vuz Erarid: Hard"},
        {u"StatusInfo_VuzEraridHardestClearRatio", u"Vuz Erarid: Hardest"},
        {u"StatusInfo_VuzEraridInfernoClearRatio", u"Vuz Erarid: Inferno"},
        {u"StatusInfo_DorozoEasyClearRatio", u"Dorozo: Easy"},
        {u"StatusInfo_DorozoNormalClearRatio", u"Dorozo: Normal"},
        {u"StatusInfo_DorozoHardClearRatio", u"Dorozo: Hard"},
        {u"StatusInfo_DorozoHardestClearRatio", u"Dorozo: Hardest"},
        {u"StatusInfo_DorozoInfernoClearRatio", u"Dorozo: Inferno"},
        {u"StatusInfo_AllClearRatio", u"Everything cleared"},
        {u"StatusInfo_WeaponCount", u"Weapons collected"},
        {u"StatusInfo_WeaponGetRatio", u"Weapons found"},
        {u"StatusInfo_VuduviArmor", u"Vuduvi durability"},
        {u"StatusInfo_DazeVaverArmor", u"Daze Vaver durability"},
        {u"StatusInfo_VuzEraridArmor", u"Vuz Erarid durability"},
        {u"StatusInfo_DorozoArmor", u"Dorozo durability"},
        {u"StatusInfo_ArmorCount", u"Armour collected"},
        {u"StatusInfo_RescueCount", u"Comrades rescued"},
        {u"StatusInfo_HealDamage", u"Durability healed"},
        {u"StatusInfo_VuduviPlayCount", u"Played as Vuduvi"},
        {u"StatusInfo_DazeVaverPlayCount", u"Played as Daze Vaver"},
        {u"StatusInfo_VuzEraridPlayCount", u"Played as Vuz Erarid"},
        {u"StatusInfo_DorozoPlayCount", u"Played as Dorozo"},
        {u"StatusInfo_max_elevation", u"Highest point reached"},
        {u"StatusInfo_GiantAntKillCount", u"Giant ants defeated"},
        {u"StatusInfo_GiantAntQueenKillCount", u"Ant queens defeated"},
        {u"StatusInfo_GiantSpiderKillCount", u"Giant spiders defeated"},
        {u"StatusInfo_BigGiantSpiderKillCount", u"Huge spiders defeated"},
        {u"StatusInfo_NephilaKillCount", u"Web spinners defeated"},
        {u"StatusInfo_DragonKillCount", u"Dragons defeated"},
        {u"StatusInfo_BigDragonKillCount", u"Great dragons defeated"},
        {u"StatusInfo_GiantBeeKillCount", u"Giant bees defeated"},
        {u"StatusInfo_GiantBeeQueenKillCount", u"Bee queens defeated"},
        {u"StatusInfo_4LegTankKillCount", u"Four-legged tanks defeated"},
        {u"StatusInfo_AlienTrailerKillCount", u"Alien trailers defeated"},
        {u"StatusInfo_RarariKillCount", u"Rarari defeated"},
        {u"StatusInfo_VuvedoKillCount", u"Vuvedo defeated"},
        {u"StatusInfo_NestKillCount", u"Nests destroyed"},
        {u"StatusInfo_HornetNestKillCount", u"Hornet nests destroyed"},
        {u"StatusInfo_Carrier1KillCount", u"Carriers downed"},
        {u"StatusInfo_Carrier2KillCount", u"Heavy carriers downed"},
        {u"StatusInfo_MotherShip301KillCount", u"Motherships downed"},
        {u"StatusInfo_MotherShip401KillCount", u"Great motherships downed"},
        {u"StatusInfo_UfoRoboKillCount", u"Walking saucers defeated"},
        {u"StatusInfo_UfoSmall301KillCount", u"Saucers downed"},
        {u"StatusInfo_UfoSmall301AceKillCount", u"Ace saucers downed"},
        {u"StatusInfo_UfoSmall401KillCount", u"Red saucers downed"},
        {u"StatusInfo_Monster501KillCount", u"Giant monsters defeated"},
        {u"StatusInfo_Count", u" times"},
        {u"BattleHistory_HH", u"h "},
        {u"BattleHistory_MM", u"m "},
        {u"BattleHistory_SS", u"s"},
        {u"EquipSel_ArmorNoLimit", u"All armour"},
        {u"EquipSel_ArmorEdit", u"Choose durability"},
        {u"EquipSel_ArmorCurrent", u"Durability"},
        {u"EquipSel_ArmorMax", u"Highest"},
        {u"EquipSel_ArmorMin", u"Lowest"},
        {u"ColorChange_Change1", u"Body colour"},
        {u"ColorChange_Change2", u"Trim colour"},
        {u"ColorChange_Now", u"Now"},
        {u"ColorChange_Default", u"Default colours"},
        {u"ColorChange_ColorDesc", u"Choose a colour. Y: mix your own colour in this chip."},
        {u"ColorChange_ColorDescKeyboard", u"Choose a colour. Y key: mix your own colour in this chip."},
        {u"ColorChange_DefaultDesc", u"Put this soldier's colours back to the defaults."},
        {u"ColorChange_H", u"Hue"},
        {u"ColorChange_S", u"Saturation"},
        {u"ColorChange_V", u"Brightness"},
        {u"Sys_Control_Description_Color", u"<\u25CB>Select <\u00D7>Back  Y: Mix"},
        {u"Sys_Control_KeyboardDescription_Color", u"Enter: OK  Esc: Back  Y: Mix"},
    };
    return kTexts;
}

}  // namespace sampledata
