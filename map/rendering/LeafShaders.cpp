// The two expansion shaders of the leaf renderer: one thread per instance,
// four 80-byte vertices per quad (LeafVertex). Every read is clamped to its
// buffer and every write to the output's capacity, so no instance can
// reach outside what the record allocated.
#include "map/rendering/LeafRenderer.h"

namespace map {

namespace {

// Shared by both shaders: the bindings follow the engine's slots (the
// output is unordered-access view 0, resources 1-5 sit at storage binding
// 8 + slot, the constants at uniform binding 0).
#define MAP_LEAF_COMMON_GLSL                                                                         \
    "#version 450\n"                                                                                 \
    "layout(local_size_x = 32) in;\n"                                                                \
    "layout(std140, binding = 0) uniform MapLeafSetting { ivec4 g_leaf_cells; vec4 g_leaf_time_wind; };\n" \
    "layout(std430, binding = 0) buffer MapLeafOutput { float g_out[]; };\n"                        \
    "layout(std430, binding = 9) readonly buffer MapLeafShapes { float g_shape[]; };\n"             \
    "layout(std430, binding = 10) readonly buffer MapLeafRecords { float g_leafrec[]; };\n"         \
    "layout(std430, binding = 11) readonly buffer MapLeafParams { uint g_param[]; };\n"             \
    "layout(std430, binding = 12) readonly buffer MapLeafColours { vec4 g_colour[]; };\n"           \
    "layout(std430, binding = 13) readonly buffer MapLeafInstances { uint g_inst[]; };\n"           \
    "uint Inst(uint i) { return i < uint(g_inst.length()) ? g_inst[i] : 0u; }\n"                    \
    "float InstF(uint i) { return uintBitsToFloat(Inst(i)); }\n"                                     \
    "uint Param(uint i) { return i < uint(g_param.length()) ? g_param[i] : 0u; }\n"                 \
    "float Shape(uint i) { return i < uint(g_shape.length()) ? g_shape[i] : 0.0; }\n"               \
    "float LeafRec(uint i) { return i < uint(g_leafrec.length()) ? g_leafrec[i] : 0.0; }\n"         \
    "vec4 Colour(uint i) { uint n = uint(g_colour.length()); return n > 0u ? g_colour[min(i, n - 1u)] : vec4(1.0); }\n" \
    "vec3 Rotate(vec4 q, vec3 v) { return v + 2.0 * cross(q.xyz, cross(q.xyz, v) + q.w * v); }\n"   \
    "uint PosMod(int a, uint n) { uint r = uint(abs(a)) % n; return a < 0 && r != 0u ? n - r : r; }\n" \
    "void Put(uint o, vec3 p, vec4 c, vec3 n, vec2 uv, float size, float leaf, vec3 offset, float facing) {\n" \
    "    g_out[o] = p.x; g_out[o + 1u] = p.y; g_out[o + 2u] = p.z;\n"                              \
    "    g_out[o + 3u] = c.x; g_out[o + 4u] = c.y; g_out[o + 5u] = c.z; g_out[o + 6u] = c.w;\n"      \
    "    g_out[o + 7u] = n.x; g_out[o + 8u] = n.y; g_out[o + 9u] = n.z;\n"                          \
    "    g_out[o + 10u] = uv.x; g_out[o + 11u] = uv.y; g_out[o + 12u] = size; g_out[o + 13u] = leaf;\n" \
    "    g_out[o + 14u] = offset.x; g_out[o + 15u] = offset.y; g_out[o + 16u] = offset.z;\n"        \
    "    g_out[o + 17u] = facing; g_out[o + 18u] = 0.0; g_out[o + 19u] = 0.0;\n"                    \
    "}\n"

// A tree's leaves around its foot: leaf i sits at the shape point t of
// shape record (start + i) (start from the tree kind's leaf record), spread
// by the block's u and w, raised by a, swayed by the wind above the foot,
// turned with the tree, as a quad of the block's size (i mod 4) plus the
// boost, yawed by the golden angle per leaf and tilted back, showing atlas
// cell i mod (side x side).
const char* const kLeafGlsl = MAP_LEAF_COMMON_GLSL R"(
void main() {
    uint id = gl_GlobalInvocationID.x;
    if (id >= uint(g_inst.length()) / 12u) return;
    uint b = id * 12u;
    uint pb = Inst(b) * 24u;
    uint leaves = min(Inst(b + 1u), 4096u);
    vec4 colour = Colour(Inst(b + 2u));
    uint first = Inst(b + 3u);
    vec3 pos = vec3(InstF(b + 4u), InstF(b + 5u), InstF(b + 6u));
    float boost = InstF(b + 7u);
    vec4 q = vec4(InstF(b + 8u), InstF(b + 9u), InstF(b + 10u), InstF(b + 11u));
    uint t = uint(clamp(int(Param(pb + 16u)), 0, 3));
    int leafIndex = int(Param(pb + 18u));
    float u = uintBitsToFloat(Param(pb + 19u));
    float w = uintBitsToFloat(Param(pb + 20u));
    float a = uintBitsToFloat(Param(pb + 21u));
    uint shapeCount = uint(g_shape.length()) / 52u;
    uint leafCount = uint(g_leafrec.length()) / 17u;
    if (shapeCount == 0u || leafCount == 0u) return;
    int start = floatBitsToInt(LeafRec(PosMod(leafIndex, leafCount) * 17u + 16u));
    int cells = max(g_leaf_cells.x, 1);
    uint side = cells >= 16 ? 4u : cells >= 9 ? 3u : cells >= 4 ? 2u : 1u;
    uint capacity = uint(g_out.length()) / 80u;
    float time = g_leaf_time_wind.x;
    float wind = g_leaf_time_wind.y;
    for (uint i = 0u; i < leaves; ++i) {
        uint quad = first + i;
        if (quad >= capacity) break;
        uint sb = PosMod(start + int(i), shapeCount) * 52u + t * 12u;
        vec3 d = vec3(Shape(sb), Shape(sb + 1u), Shape(sb + 2u));
        vec3 n = vec3(Shape(sb + 4u), Shape(sb + 5u), Shape(sb + 6u));
        float size = uintBitsToFloat(Param(pb + (i & 3u) * 4u)) + boost;
        vec3 local = vec3(d.x * (u - boost), d.y * (w - 0.6 * boost) + a, d.z * (u - boost));
        local.x += sin(time * 2.0 + pos.x * 0.1 + pos.z * 0.1 + float(i)) * wind * 0.05 * max(local.y, 0.0);
        vec3 centre = pos + Rotate(q, local);
        float yaw = float(i) * 2.3999632;
        vec3 right = Rotate(q, vec3(cos(yaw), 0.0, sin(yaw)));
        vec3 up = Rotate(q, normalize(vec3(-sin(yaw), 1.0, cos(yaw))));
        vec3 normal = Rotate(q, length(n) > 1e-6 ? normalize(n) : vec3(0.0, 1.0, 0.0));
        uint cell = i % (side * side);
        vec2 cellUv = vec2(float(cell % side), float(cell / side));
        for (uint c = 0u; c < 4u; ++c) {
            float cx = (c & 1u) != 0u ? 1.0 : -1.0;
            float cy = (c & 2u) != 0u ? 1.0 : -1.0;
            vec3 p = centre + (right * cx + up * cy) * (size * 0.5);
            vec2 uv = cellUv + vec2(cx > 0.0 ? 1.0 : 0.0, cy > 0.0 ? 0.0 : 1.0);
            Put((quad * 4u + c) * 20u, p, colour, normal, uv, size, float(i), vec3(0.0), 0.0);
        }
    }
}
)";

// A far tree: one quad standing on the tree's foot, as high as the
// instance's second value (10 when that is no positive number, at most
// 1000) and 0.7 of that wide, turned to the camera by the vertex effect.
const char* const kBillboardGlsl = MAP_LEAF_COMMON_GLSL R"(
void main() {
    uint id = gl_GlobalInvocationID.x;
    if (id >= uint(g_inst.length()) / 8u) return;
    if (id >= uint(g_out.length()) / 80u) return;
    uint b = id * 8u;
    vec4 colour = Colour(Inst(b + 1u));
    float index = float(Inst(b + 2u));
    float height = uintBitsToFloat(Inst(b + 3u));
    height = height > 0.0 ? min(height, 1000.0) : 10.0;
    vec3 pos = vec3(InstF(b + 4u), InstF(b + 5u), InstF(b + 6u));
    float halfWidth = height * 0.35;
    for (uint c = 0u; c < 4u; ++c) {
        float cx = (c & 1u) != 0u ? 1.0 : -1.0;
        float cy = (c & 2u) != 0u ? 1.0 : 0.0;
        vec2 uv = vec2(cx > 0.0 ? 1.0 : 0.0, 1.0 - cy);
        Put((id * 4u + c) * 20u, pos, colour, vec3(0.0, 1.0, 0.0), uv, height, index,
            vec3(cx * halfWidth, cy * height, 0.0), 1.0);
    }
}
)";

#undef MAP_LEAF_COMMON_GLSL

}  // namespace

const char* LeafRenderer::LeafShaderText() { return kLeafGlsl; }
const char* LeafRenderer::BillboardShaderText() { return kBillboardGlsl; }

}  // namespace map
