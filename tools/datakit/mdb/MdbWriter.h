#pragma once
// Writers of the model library's formats: "MDB0" model files (nodes, meshes
// with sub-meshes, vertex elements, vertex and index data, materials with
// parameters and texture references, the texture table, the name table),
// "MTAB" material-animation blocks, and model archives (stream archives with
// the groups "Model" and "TEXTURE"). Either byte order. Stateless value
// types; any thread. Used by tests, fuzz seeds and the sample data.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/datakit/common/ByteWriter.h"

namespace datakit {

struct MdbElementSpec {
    int32_t format = 4;  // a vertex-format code (4: three floats)
    int32_t offset = 0;
    int32_t semanticIndex = 0;
    std::string semantic = "POSITION";
};

struct MdbSubMeshSpec {
    uint8_t strip = 0;
    uint8_t skinned = 0;
    int8_t variant = 0;
    int32_t material = -1;
    std::vector<MdbElementSpec> elements{MdbElementSpec{}};
    uint16_t stride = 12;
    int32_t vertexCount = 3;
    std::vector<uint8_t> vertices;  // written as given, zero-filled to vertexCount x stride
    int32_t instancingKey = 0;
    std::vector<uint16_t> indices{0, 1, 2};
};

struct MdbMeshSpec {
    int32_t id = 0;
    int32_t node = 0;
    std::vector<MdbSubMeshSpec> subMeshes{MdbSubMeshSpec{}};
};

struct MdbNodeSpec {
    int32_t parent = -1, sibling = -1, child = -1;
    int32_t name = -1;
    int8_t value = 0;
    uint8_t boxFlag = 0;
    float local[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float inverseBind[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float halfExtents[4] = {};
    float centre[4] = {};
};

struct MdbParamSpec {
    float value[4] = {};
    std::string name;
    uint8_t type = 3;  // float4
};

struct MdbTextureRefSpec {
    int32_t id = -1;
    std::string slot = "diffuse";
    uint16_t overrides = 0;
    int16_t filter = 21;
    int8_t addressU = 1, addressV = 1, addressW = 1;
    int8_t maxAnisotropy = 1;
    float minLod = 0, maxLod = 0, mipBias = 0;
};

struct MdbMaterialSpec {
    uint16_t id = 0;
    int8_t drawOrder = 0;
    uint8_t blendMode = 0;
    int32_t name = -1;
    std::u16string templateName;
    std::vector<MdbParamSpec> params;
    std::vector<MdbTextureRefSpec> textures;
    uint8_t flags = 0;
};

struct MdbTextureSpec {
    int32_t id = 0;
    std::u16string file;
};

struct MdbSpec {
    std::vector<std::u16string> names;
    std::vector<MdbNodeSpec> nodes = std::vector<MdbNodeSpec>(1);  // the root
    std::vector<MdbMeshSpec> meshes;
    std::vector<MdbMaterialSpec> materials;
    std::vector<MdbTextureSpec> textures;
    Endian endian = Endian::Little;
    uint32_t version = 20;
};

// Fills child and sibling links from the parent links of nodes listed depth
// first.
void LinkMdbNodes(std::vector<MdbNodeSpec>& nodes);

std::vector<uint8_t> WriteMdb(const MdbSpec& spec);

// A small skinned model: three linked nodes, one skinned mesh whose material
// uses the "lit" template with a colour parameter, a second material without
// a template, and one texture ("skin.dds").
MdbSpec SkinnedMdbSpec();

struct MtabKeyListSpec {
    int32_t interpolation = 1;  // 1: 4-word keys, 4: 8-word keys
    int32_t component = 0;
    std::vector<std::pair<float, float>> keys;  // {time, value}
};

struct MtabChannelSpec {
    std::string parameter;
    std::vector<MtabKeyListSpec> lists;
};

struct MtabTrackSpec {
    std::u16string material;
    std::vector<MtabChannelSpec> channels;
};

struct MtabSpec {
    bool loop = false;
    float length = 60.0f;
    std::vector<MtabTrackSpec> tracks;
    Endian endian = Endian::Little;
};

std::vector<uint8_t> WriteMtab(const MtabSpec& spec);

struct ModelArchiveEntry {
    std::u16string name;
    std::u16string group = u"Model";
    std::vector<uint8_t> data;
    uint8_t flags = 0;  // bit 0: left for the texture streamer
};

// An effect document for model drawing, one pass count per technique; each
// technique's vertex shader differs in its text (so the shader a draw binds
// names the technique) and reads POSITION; both stages read the "Material"
// block (color float4 at 0 = 1,1,1,1; gloss float at 16 = 8); the pixel
// shader samples "diffuse" with "diffuse_sampler". With instancing, the
// instancing-info array holds a 4 x 4 float "INSTANCING_MATRIX".
std::vector<uint8_t> WriteModelEffect(const std::vector<std::string>& techniques, bool instancing = false,
                                      int passes = 1);

// A drawable model effect in our GLSL with the techniques "Forward",
// "Deferred" and "ZPass". Vertices: POSITION (three floats at 0) and NORMAL
// (three floats at 12). The vertex shader takes each position through the
// world matrix of "xgl_transform" (slot 1) and the view and projection of
// "xgl_system" (slot 0), the renderer's shared blocks. "Forward" writes the
// "Material" colour (slot 2; color float4 at 0 = 1,1,1,1, tinted by
// change_color float4 at 16 = 1,1,1,1; interior_random_seed int at 32) lit by the four
// directional lights and the ambient colour of "xgl_system"; "Deferred"
// writes the six G-buffer targets (albedo = colour, no specular, the world
// normal, power 10, no emissive light); "ZPass" writes depth only.
std::vector<uint8_t> WriteLitModelEffect();
// Template "lit_glow": unlit lights of "color" x "light0_color", pulsing
// along "scroll_light0" (y).
std::vector<uint8_t> WriteGlowModelEffect();
// The same for lamps (template "lit_light"): the "Material" block holds
// color (float4 at 0), light0_color (float4 at 16, 1,1,1,1) and
// scroll_light0 (float4 at 32, zero); both techniques draw colour x
// light0_color / 2, unlit, pulsing slowly with scroll_light0.y, and
// "Deferred" also writes it as emissive light. Owners drive the two values.
std::vector<uint8_t> WriteLightModelEffect();
// The same with the instanced techniques "Forward_Instancing",
// "Deferred_Instancing" and "ZPass_Instancing" for the map's model
// renderer: each instance record holds the placement as three rows of four
// floats ("INSTANCING_MATRIX", row k = column k of the rotation with the
// translation's component k in w), the tint as three floats
// ("change_color", multiplying the material colour) and the seed as an int
// ("interior_random_seed"); 64 bytes. The map models' template "map_lit".
std::vector<uint8_t> WriteInstancedLitModelEffect();

// A vertex of the flat node models (window frames, buttons, bars, block
// text): a position in its node's space and the node's index (at most 4).
struct NodeQuadVertex {
    float x, y, z, bone;
};
// One skinned sub-mesh of quads (four vertices each, in order round their
// edge), each drawn from both sides, in the material of that index.
MdbSubMeshSpec NodeQuadSubMesh(int32_t material, const std::vector<std::array<NodeQuadVertex, 4>>& quads);
// Nodes "Root" and its children named by names[1..nodes-1]; materials of the
// unlit template "ui_window" in the given colours, named by the entries
// after the nodes and drawn in their order (blended, each over the ones
// before). The meshes are the caller's.
MdbSpec NodeQuadModelSpec(std::vector<std::u16string> names, int32_t nodes, const std::vector<const float*>& colours);

// The effect of the window models (template "ui_window"): the technique
// "Forward_Skinning1" draws each vertex with the one node its bone index
// (a float after the position) names, in the "Material" colour (color
// float4 at 0 = 1,1,1,1) times prog_control_color (float4 at 16 =
// 1,1,1,1), unlit. Models of at most five nodes (kWindowNodes).
constexpr int32_t kWindowNodes = 5;
std::vector<uint8_t> WriteWindowModelEffect();
// The same for models of `nodes` nodes (at least one), whose bone buffer
// holds three rows for each: a window with nodes of its own beside the
// corners (tabs a screen moves) under a template of its own; a vertex
// naming a node past the last follows the last.
std::vector<uint8_t> WriteWindowModelEffect(int32_t nodes);
// A flat window of five nodes, "Root" and the corner nodes "LT", "RT", "LB",
// "RB" (children of the root), whose vertices each follow one corner node:
// a panel over the whole rectangle in `fill` (material "Fill", drawn first)
// and, in `edge` (material "Edge"), a rim 0.2 corner-units wide and an
// L-shaped bracket 0.6 wide and 2.5 long at each corner. Corner units point
// into the window; with the corner nodes at the frame's corners scaled by
// s, one unit is s pixels. Both materials of template "ui_window", both
// sides of every face drawn. `fillName` names the panel's material (menu
// windows call it "UI_Window_Textarea", the text area screens tint).
MdbSpec WindowModelSpec(const float (&edge)[4], const float (&fill)[4], const char16_t* fillName = u"Fill");
// The same panel for rows and buttons a few corner-units high: a rim 0.08
// wide and brackets 0.2 wide and 0.5 long.
MdbSpec PanelButtonModelSpec(const float (&edge)[4], const float (&fill)[4]);
// A flat menu button of three nodes, "Root" and the anchors "left" and
// "right" (children of the root): a bar from one anchor to the other, 3
// anchor-units tall and centred on them, in `fill` (material "Fill"), with
// rims 0.2 wide along its long sides and a cap 0.5 wide at its left end in
// `edge` (material "Edge"). Both materials of template "ui_window", both
// sides drawn; the cursor's material animation tints them by role.
MdbSpec ButtonModelSpec(const float (&edge)[4], const float (&fill)[4]);
// A flat badge of two nodes, "Root" and `node` (a child of the root): a
// rectangle of the half-extents centred on `node` in `fill` (material
// "Fill") with a rim of `rim` units in `edge` (material "Edge"); template
// "ui_window", both sides drawn. Markers and indicators of the menus.
MdbSpec BadgeModelSpec(const char16_t* node, float halfWidth, float halfHeight, float rim, const float (&edge)[4],
                       const float (&fill)[4]);
// A menu bar of four nodes, "Root" and the anchors "LT", "RB" and "Center"
// (children of the root), drawn with the window models' effect: a band
// 2 x `halfHeight` anchor-units high from "LT" to "RB" in `fill` (material
// "Fill"), in `edge` (material "Edge") a rim along its top and bottom, a cap
// 0.8 units wide and half a unit taller than the band at each end and a
// divider of 0.7 of the band's height at "Center". The anchors are placed at
// half the bar's height; with them scaled by s, one unit is s pixels.
constexpr float kMenuBarHalfHeight = 3.5f;
MdbSpec MenuBarModelSpec(const float (&edge)[4], const float (&fill)[4], float halfHeight = kMenuBarHalfHeight);

// The effect of the gradient bars (template "ui_gradient"): the window
// models' nodes and technique, unlit, in the "Material" colour (color float4
// at 0 = 1,1,1,1) times a blend from prog_control_color_1 (float4 at 16 =
// 1,1,1,1) on the vertices of nodes 1 and 3 ("LT", "LB") to
// prog_control_color_2 (float4 at 32 = 1,1,1,1) on those of nodes 2 and 4
// ("RT", "RB"). Models of at most five nodes.
std::vector<uint8_t> WriteGradientModelEffect();

// The effect of the HUD's gauge models (template "ui_gauge"): the technique
// "Forward_Skinning1" draws each vertex with the model's root node (the
// widget places and scales it), unlit, in the "Material" colour (color
// float4 at 0 = 1,1,1,1) times prog_control_color (float4 at 16 =
// 1,1,1,1). A fragment whose fill coordinate (the first TEXCOORD value,
// 0 at a bar's left end, 1 at its right) lies above "threshold" (float at
// 32 = 1) is left out, so a bar shows its filled share; the second value
// shades it (1 full colour, 0 seven tenths).
std::vector<uint8_t> WriteGaugeModelEffect();

// A material of a gauge model and one flat quad of it: its corners in the
// root node's units (x right, y down as the HUD draws), the material (an
// index into the list), and whether it is a bar that fills from left to
// right by its material's threshold and shades downward.
struct GaugeMaterialSpec {
    std::u16string name;
    float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
};
struct GaugeQuadSpec {
    int32_t material = 0;
    float left = 0.0f, top = 0.0f, right = 1.0f, bottom = 1.0f;
    bool bar = false;
};
// A gauge model of one node, "Root", with the materials (template
// "ui_gauge", drawn in list order, each over the ones before) and the
// quads, both sides of every quad drawn.
MdbSpec GaugeModelSpec(const std::vector<GaugeMaterialSpec>& materials, const std::vector<GaugeQuadSpec>& quads);

// A mesh of one box rigidly bound to `node` (drawn with that node's
// matrix): the half-extents around `centre` in the node's space, 24
// vertices of position and normal (stride 24) and 36 indices of triangles
// wound counter-clockwise seen from outside; its one sub-mesh draws with
// `material`. Several such meshes on several nodes make a jointed figure.
MdbMeshSpec BoxMeshSpec(int32_t node, const float (&half)[3], const float (&centre)[3], int32_t material);
// A material of template "lit" named by name-table entry `name`, with its
// "color" parameter set; it casts shadows (flag 1).
MdbMaterialSpec LitMaterialSpec(int32_t name, const float (&color)[4]);

// One node carrying one mesh (and the node's bounding box): a box of the
// half-extents around the node's origin, 24 vertices of position and normal (stride 24) and 36 indices of
// triangles wound counter-clockwise seen from outside (model drawing culls
// the other faces). Material 0, named "Box", of template "lit", with its
// "color" parameter set; it casts shadows (flag 1).
MdbSpec BoxModelSpec(float halfX, float halfY, float halfZ, const float (&color)[4]);

// A ".rab" archive: the entries' groups in order of first appearance.
std::vector<uint8_t> WriteModelArchive(const std::vector<ModelArchiveEntry>& entries, Endian endian = Endian::Little);

}  // namespace datakit
