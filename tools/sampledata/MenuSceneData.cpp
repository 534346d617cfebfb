/*
 * Builds the menus' 3-D scene files in memory and returns them as archive entries. A scene file
 * points by name at a model and at a controller that holds the motion. The banner and credits
 * models are flat quads bound to one node, and the controller moves the node of that name, so
 * path, model, node, material and animation names must agree between the builders.
 * MenuSceneEntries drives the work: it collects the models while it writes the scene files, then
 * packs them into one shared archive. The menu soldier borrows the sample figure's model instead
 * and extends the figure's controller.
 */
#include "tools/sampledata/MenuSceneData.h"

#include <array>
#include <string>

#include "animation_physics/animation/CasFormat.h"
#include "tools/datakit/animation/AnimationWriter.h"
#include "tools/datakit/mdb/BlockText.h"
#include "tools/datakit/mdb/MdbWriter.h"
#include "tools/datakit/tpo/TpoWriter.h"
#include "tools/sampledata/ArchiveEntry.h"
#include "tools/sampledata/SoldierData.h"

namespace sampledata {

namespace {

using datakit::TpoNode;

// Must match the folder and file name under which MenuSceneEntries packs the archive, since the
// scene files find their models through this path.
constexpr const char16_t* kSceneArchive = u"app:/Menu/MenuScene.rab";
// Index into the node names given to NodeQuadModelSpec, where 0 is "Root". CreditsModel uses it
// too; its node 1 is called "Credits".
constexpr int32_t kBannerNode = 1;

struct Colour {
    float v[4];
};

// A jingle's banner: a dark plate with a rim, the text in block letters.
struct Banner {
    const char* file;
    // Used both to store the model in the archive and to refer to it from the scene file, so the
    // two cannot drift apart.
    const char16_t* model;
    const char16_t* text;
    float cell;  // letter cell in scene units
    Colour letters;
    Colour glow;  // the letters' colour at the top of their glow
    Colour rim;
};

const Banner kBanners[] = {
    {"MissionClear.tpo", u"MissionClear.mdb", u"MISSION CLEAR", 0.9f, {{1.0f, 0.8f, 0.2f, 1.0f}},
     {{1.0f, 1.0f, 0.75f, 1.0f}}, {{1.0f, 0.85f, 0.3f, 1.0f}}},
    {"MissionFailed.tpo", u"MissionFailed.mdb", u"MISSION FAILED", 0.9f, {{0.9f, 0.15f, 0.1f, 1.0f}},
     {{1.0f, 0.5f, 0.4f, 1.0f}}, {{0.7f, 0.1f, 0.1f, 1.0f}}},
    {"VS_1PWin.tpo", u"VS_1PWin.mdb", u"PLAYER 1 WINS", 0.6f, {{0.3f, 0.6f, 1.0f, 1.0f}},
     {{0.8f, 0.9f, 1.0f, 1.0f}}, {{0.3f, 0.6f, 1.0f, 1.0f}}},
    {"VS_2PWin.tpo", u"VS_2PWin.mdb", u"PLAYER 2 WINS", 0.6f, {{1.0f, 0.4f, 0.3f, 1.0f}},
     {{1.0f, 0.85f, 0.8f, 1.0f}}, {{1.0f, 0.4f, 0.3f, 1.0f}}},
    {"VS_Draw.tpo", u"VS_Draw.mdb", u"DRAW", 0.8f, {{0.85f, 0.85f, 0.85f, 1.0f}},
     {{1.0f, 1.0f, 1.0f, 1.0f}}, {{0.6f, 0.6f, 0.6f, 1.0f}}},
};

constexpr float kPlateColour[4] = {0.02f, 0.04f, 0.08f, 0.8f};

// Nodes "Root" and "Banner"; materials "Plate", "Rim", "Letters" drawn in
// that order.
std::vector<uint8_t> BannerModel(const Banner& b) {
    // The plate is sized from the text: 12 cells wider and 14 cells high. With a cell of 0.9 that
    // adds 10.8 to the width and gives a height of 12.6, from -6.3 to 6.3.
    const float width = datakit::BlockTextWidth(b.text, b.cell) + 12.0f * b.cell;
    const float half = 7.0f * b.cell;
    datakit::MdbSpec spec = datakit::NodeQuadModelSpec({u"Root", u"Banner", u"Plate", u"Rim", u"Letters"}, 2,
                                                       {kPlateColour, b.rim.v, b.letters.v});
    // The rim is two strips inside the plate's top and bottom edges, none at the sides; with a
    // cell of 0.9 the upper one runs from 5.85 to 6.3.
    const float l = -width / 2.0f, r = width / 2.0f, rim = 0.5f * b.cell;
    datakit::MdbMeshSpec mesh;
    mesh.node = 0;
    // The first argument picks the material by its place in the colour list above: 0 plate, 1 rim,
    // 2 letters. Reordering the names or the colours means renumbering here.
    mesh.subMeshes = {datakit::NodeQuadSubMesh(0, {datakit::NodeRect(kBannerNode, l, -half, r, half)}),
                      datakit::NodeQuadSubMesh(1, {datakit::NodeRect(kBannerNode, l, half - rim, r, half),
                                                   datakit::NodeRect(kBannerNode, l, -half, r, -half + rim)}),
                      datakit::NodeQuadSubMesh(2, datakit::BlockTextQuads(b.text, kBannerNode, 0.0f, 0.0f, b.cell))};
    spec.meshes.push_back(mesh);
    return datakit::WriteMdb(spec);
}

// One clip moving (and scaling) one node: keys of translation and scale,
// rotation held at rest.
struct NodeKey {
    std::array<float, 3> place;
    std::array<float, 3> scale;
};

// Builds the smallest complete controller: three tracks, one clip on one node, one sequence
// playing that clip and a layer "main" whose single animation samples it. Clip, sequence and
// animation share one name, by which a scene file can ask for it.
datakit::CasSpec OneNodeController(const char16_t* node, const char16_t* animation, float length,
                                   const std::vector<NodeKey>& keys) {
    datakit::CasSpec spec;
    datakit::CanmClipSpec clip;
    clip.name = animation;
    clip.length = length;
    clip.keyCount = static_cast<uint32_t>(keys.size());
    // Keys are evenly spaced from the first frame to the last, so n keys leave n - 1 gaps: 10 keys
    // over 180 frames lie 20 apart. A single key has no gap and takes the whole length, which
    // avoids a division by zero.
    clip.keyInterval = keys.size() > 1 ? length / static_cast<float>(keys.size() - 1) : length;
    std::vector<std::array<float, 3>> places, scales;
    for (const NodeKey& k : keys) {
        places.push_back(k.place);
        scales.push_back(k.scale);
    }
    // The order fixes the track indices the node refers to below: 0 translation, 1 rotation, 2
    // scale.
    spec.clips.tracks = {datakit::KeyedTrack(places), datakit::ConstantTrack(0.0f, 0.0f, 0.0f),
                         datakit::KeyedTrack(scales)};
    datakit::CanmNodeSpec n = datakit::CanmNode(node, 0, 1);
    n.tracks[2] = 2;
    clip.nodes.push_back(n);
    spec.clips.clips.push_back(clip);
    spec.sequences.push_back({animation, {0}});
    datakit::CasCommandSpec sample;
    sample.op = xgl::anm::kOpSample;
    sample.a[0] = datakit::CasPose(-1, -1);
    sample.a[1] = datakit::CasInt(0);
    sample.a[2] = datakit::CasLayerTime();
    datakit::CasAnimationSpec a;
    a.name = animation;
    a.update = datakit::CasCommandList{sample};
    a.end = datakit::CasEndSequence(0);
    spec.layers.push_back({u"main", {a}});
    return spec;
}

// The banner zooms in from a tenth of its size, overshoots a little and
// settles within a third of a second, then holds for the jingle.
std::vector<uint8_t> BannerController() {
    const std::array<float, 3> at{0.0f, 0.0f, 0.0f};
    auto s = [](float v) { return std::array<float, 3>{v, v, 1.0f}; };
    // With keys 20 frames apart the scale is 0.1 at frame 0, 1.15 at 20 and 1.0 from 40 on.
    // Spacing is uniform, so the hold has to be spelled out as repeated keys.
    return datakit::WriteCas(OneNodeController(
        u"Banner", u"default", 180.0f,
        {{at, s(0.1f)}, {at, s(1.15f)}, {at, s(1.0f)}, {at, s(1.0f)}, {at, s(1.0f)}, {at, s(1.0f)}, {at, s(1.0f)},
         {at, s(1.0f)}, {at, s(1.0f)}, {at, s(1.0f)}}));
}

// The letters glow once a second.
std::vector<uint8_t> GlowTrack(const Banner& b) {
    datakit::MtabSpec spec;
    spec.loop = true;
    spec.length = 60.0f;
    // One key list per colour component, red to alpha. First and last key are equal, so the loop
    // has no jump: the blue of "MISSION CLEAR" goes 0.2, 0.75, 0.2 at frames 0, 30 and 60.
    datakit::MtabChannelSpec colour{"color", {}};
    for (int32_t c = 0; c < 4; ++c)
        colour.lists.push_back({1, c, {{0.0f, b.letters.v[c]}, {30.0f, b.glow.v[c]}, {60.0f, b.letters.v[c]}}});
    // Has to be the material name from BannerModel; plate and rim have no track here and keep
    // their colours.
    spec.tracks.push_back({u"Letters", {colour}});
    return datakit::WriteMtab(spec);
}

TpoNode ModelNode(const char16_t* model, const char16_t* controller) {
    return TpoNode::Array({TpoNode::Array({TpoNode::String(kSceneArchive), TpoNode::String(model)}),
                           TpoNode::String(controller)});
}

std::vector<uint8_t> JingleFile(const Banner& b) {
    datakit::TpoWriter writer;
    writer.Add(u"animation_model", ModelNode(b.model, u"app:/Menu/MenuBanner.cas"));
    // The glow track is embedded in the scene file, because its colours differ per banner, while
    // the zoom controller is one file shared by all of them.
    writer.Add(u"material_animation",
               TpoNode::Array({TpoNode::Array({TpoNode::Data(GlowTrack(b)), TpoNode::Int(0)})}));
    return writer.Write(datakit::Endian::Big);
}

// ---- The ending: the credits roll up past the camera's view ----

constexpr float kEndingFrames = 600.0f;
constexpr float kCreditCell = 0.5f;
const char16_t* const kCredits[] = {u"VEXARA", u"", u"THE END", u"", u"THANK YOU FOR PLAYING"};
// The staff roll (one for every region) and the online campaign's ending.
const char16_t* const kStaffCredits[] = {u"VEXARA STAFF", u"",          u"ENGINE AND GAME", u"THE VEXARA TEAM",
                                         u"",             u"SAMPLE DATA", u"ITS OWN TOOLS", u"",
                                         u"THANK YOU"};
const char16_t* const kOnlineCredits[] = {u"ONLINE OPERATION", u"", u"ALL MISSIONS CLEARED", u"", u"WELL DONE, SQUAD"};

// The first line large, the others small, one under the other on the node
// the credits controller moves.
template <size_t N>
std::vector<uint8_t> CreditsModel(const char16_t* const (&credits)[N]) {
    constexpr float kTitle[4] = {1.0f, 0.85f, 0.3f, 1.0f};
    constexpr float kLine[4] = {0.9f, 0.92f, 1.0f, 1.0f};
    datakit::MdbSpec spec = datakit::NodeQuadModelSpec({u"Root", u"Credits", u"Title", u"Lines"}, 2, {kTitle, kLine});
    std::vector<datakit::NodeQuad> title, lines;
    float y = 0.0f;
    for (size_t i = 0; i < N; ++i) {
        auto quads = datakit::BlockTextQuads(credits[i], kBannerNode, 0.0f, y, i == 0 ? 2.0f * kCreditCell : kCreditCell);
        (i == 0 ? title : lines).insert((i == 0 ? title : lines).end(), quads.begin(), quads.end());
        // Every entry moves down by the same 5 units, whatever its text or size, so the nine
        // entries of the staff roll sit at 0 down to -40.
        y -= 10.0f * kCreditCell;
    }
    datakit::MdbMeshSpec mesh;
    mesh.node = 0;
    mesh.subMeshes = {datakit::NodeQuadSubMesh(0, title), datakit::NodeQuadSubMesh(1, lines)};
    spec.meshes.push_back(mesh);
    return datakit::WriteMdb(spec);
}

std::vector<uint8_t> CreditsController() {
    std::vector<NodeKey> keys;
    constexpr int kKeys = 11;
    for (int k = 0; k < kKeys; ++k) {
        // Eleven keys raise the node from -40 to 35 in steps of 7.5, one every 60 frames. All
        // rolls share this motion, so a longer list ends lower: the last staff line, at offset
        // -40, stops at -5.
        const float y = -40.0f + 75.0f * static_cast<float>(k) / (kKeys - 1);
        keys.push_back({{0.0f, y, 0.0f}, {1.0f, 1.0f, 1.0f}});
    }
    return datakit::WriteCas(OneNodeController(u"Credits", u"ending", kEndingFrames, keys));
}

std::vector<uint8_t> EndingFile(const char16_t* model) {
    datakit::TpoWriter writer;
    writer.Add(u"animation_model", ModelNode(model, u"app:/Menu/Credits.cas"));
    // The names must be those OneNodeController and CreditsController use: layer "main", animation
    // "ending".
    writer.Add(u"default_play_animation", TpoNode::Array({TpoNode::String(u"main"), TpoNode::String(u"ending")}));
    writer.Add(u"position", TpoNode::Array({TpoNode::Float(0.0f), TpoNode::Float(0.0f), TpoNode::Float(-60.0f)}));
    // The same constant sets the clip's length, which keeps music and roll in step when it is
    // changed.
    writer.Add(u"bgm_frame", TpoNode::Float(kEndingFrames));
    return writer.Write(datakit::Endian::Big);
}

// ---- The menu soldier ----

std::vector<uint8_t> MenuSoldierController() {
    // Starts from the figure's own "assault" controller and appends to its first layer, so the
    // animations already there stay available and keep their order.
    datakit::CasSpec spec = FigureControllerSpec(u"assault");
    // Both menu poses stand at ease (the figure's first sequence).
    spec.layers[0].animations.push_back(FigureAnimation(u"assault_menu1", 0));
    spec.layers[0].animations.push_back(FigureAnimation(u"assault2_menu2", 0));
    return datakit::WriteCas(spec);
}

std::vector<uint8_t> MenuSoldierFile() {
    datakit::TpoWriter writer;
    writer.Add(u"animation_model",
               TpoNode::Array({TpoNode::Array({TpoNode::String(FigureArchive()), TpoNode::String(kFigureModelName)}),
                               TpoNode::String(u"app:/MenuObject/ArmySoldier.cas")}));
    return writer.Write(datakit::Endian::Big);
}

}  // namespace

std::vector<datakit::CpkFileSpec> MenuSceneEntries() {
    std::vector<datakit::ModelArchiveEntry> models;
    std::vector<datakit::CpkFileSpec> entries;
    for (const Banner& b : kBanners) {
        models.push_back({b.model, u"Model", BannerModel(b)});
        entries.push_back(ArchiveEntry("Menu", b.file, JingleFile(b)));
    }
    models.push_back({u"Credits.mdb", u"Model", CreditsModel(kCredits)});
    models.push_back({u"StaffRoll.mdb", u"Model", CreditsModel(kStaffCredits)});
    models.push_back({u"OnlineEnding.mdb", u"Model", CreditsModel(kOnlineCredits)});
    // Has to come after the last model is added, as the archive is written from the list as it
    // stands at this call.
    entries.push_back(ArchiveEntry("Menu", "MenuScene.rab", datakit::WriteModelArchive(models)));
    entries.push_back(ArchiveEntry("Menu", "MenuBanner.cas", BannerController()));
    entries.push_back(ArchiveEntry("Menu", "Credits.cas", CreditsController()));
    entries.push_back(ArchiveEntry("Menu", "Ending01_en.tpo", EndingFile(u"Credits.mdb")));
    entries.push_back(ArchiveEntry("Menu", "Ending01.tpo", EndingFile(u"Credits.mdb")));
    for (const char* credits : {"EndCredit.tpo", "EndCredit_EU.tpo", "EndCredit_US.tpo"})
        entries.push_back(ArchiveEntry("Menu", credits, EndingFile(u"StaffRoll.mdb")));
    entries.push_back(ArchiveEntry("Menu", "OnlineEnding.tpo", EndingFile(u"OnlineEnding.mdb")));
    entries.push_back(ArchiveEntry("MenuObject", "ArmySoldier.cas", MenuSoldierController()));
    entries.push_back(ArchiveEntry("MenuObject", "ArmySoldier.tpo", MenuSoldierFile()));
    // Batch files are written with CR LF line ends, and the bytes are copied without a terminating
    // zero.
    const std::string model = "REM The menu soldier turning once in about 6.3 seconds; ui_delete_all\r\n"
                              "REM takes it away.\r\n"
                              "ui_create ui_3dmodel\r\n";
    entries.push_back(ArchiveEntry("bat", "menu_soldier.bat", std::vector<uint8_t>(model.begin(), model.end())));
    const std::string clear = "REM The mission-clear jingle's banner; ui_delete_all takes it away.\r\n"
                              "ui_create ui_missionclear\r\n";
    entries.push_back(ArchiveEntry("bat", "mission_clear.bat", std::vector<uint8_t>(clear.begin(), clear.end())));
    return entries;
}

}  // namespace sampledata
