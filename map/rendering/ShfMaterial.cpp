/*
 * Assembles GLSL text and matching resource tables for a height-field terrain effect.
 * BuildShfEffect makes one vertex shader and pairs it with three pixel shaders that share a body
 * and differ by a preprocessor define. The vertex stage fetches height and layer from a packed
 * sample buffer and passes local position, normal, layer and fog to the pixel stage, which turns
 * them into colour. The tables are written by hand, so slots and block sizes must be kept in step
 * with the GLSL.
 */
#include "map/rendering/ShfMaterial.h"

#include <string>

#include "graphics/deferred/DeferredShaders.h"

namespace map {

namespace {

namespace gpu = pal::gpu;
using xgl::ren::BuiltinBlock;
using xgl::ren::BuiltinShaderSpec;

// Structured resources sit at storage binding 8 + slot.
const char* const kBlockGlsl = R"(
layout(std140, binding = 1) uniform xgl_transform { mat4 g_xgl_world; };
layout(std140, binding = 2) uniform map_shf_block {
    vec4 g_shf_extent;
    vec4 g_shf_corner;
    vec4 g_shf_step;
    vec4 g_shf_samples;
    vec4 g_shf_layer[128];
    uvec4 g_shf_layer_count;
};
)";

// A sample packs the height as a half float in its low 16 bits and the layer in its high 16.
// Rounding recovers the grid column from the truncated vertex coordinate: with 16 cells, column 1
// is stored as 4095, and 4095 / 65535 x 16 = 0.9998 rounds to 1. The normal comes from the heights
// on both sides, two cells apart, hence the division by twice the cell size. Missing words or a
// zero cell count leave height 0, layer 0 and an upward normal.
const char* const kVertexGlsl = R"(
layout(std430, binding = 10) readonly buffer ShfSamples { uint g_shf_sample[]; };
layout(std430, binding = 11) readonly buffer ShfWords { uint g_shf_word[]; };
layout(location = 0) in vec2 in_POSITION;
layout(location = 0) out vec3 v_local;
layout(location = 1) out vec3 v_normal;
layout(location = 2) out float v_layer;
layout(location = 3) out float v_fog;

// Reads are clamped to the buffer, so a short one cannot reach past it.
uint Sample(int x, int z) {
    int sx = max(int(g_shf_samples.x), 1);
    int sz = max(int(g_shf_samples.y), 1);
    int i = clamp(z, 0, sz - 1) * sx + clamp(x, 0, sx - 1);
    int n = g_shf_sample.length();
    return n > 0 ? g_shf_sample[clamp(i, 0, n - 1)] : 0u;
}
float Height(int x, int z) { return unpackHalf2x16(Sample(x, z) & 0xFFFFu).x; }

void main() {
    vec3 local = vec3(g_shf_corner.x + in_POSITION.x * g_shf_extent.x, 0.0,
                      g_shf_corner.z + in_POSITION.y * g_shf_extent.z);
    vec3 normal = vec3(0.0, 1.0, 0.0);
    float layer = 0.0;
    if (g_shf_word.length() >= 4 && g_shf_word[2] > 0u && g_shf_word[3] > 0u) {
        int cellsX = int(g_shf_word[2]);
        int cellsZ = int(g_shf_word[3]);
        int x = int(g_shf_word[0]) + int(round(in_POSITION.x * float(cellsX)));
        int z = int(g_shf_word[1]) + int(round(in_POSITION.y * float(cellsZ)));
        uint s = Sample(x, z);
        local.y = unpackHalf2x16(s & 0xFFFFu).x;
        layer = float(s >> 16);
        float cx = g_shf_extent.x / float(cellsX);
        float cz = g_shf_extent.z / float(cellsZ);
        normal = normalize(vec3((Height(x - 1, z) - Height(x + 1, z)) / (2.0 * cx), 1.0,
                                (Height(x, z - 1) - Height(x, z + 1)) / (2.0 * cz)));
    }
    vec4 world = vec4(local, 1.0) * g_xgl_world;
    gl_Position = world * g_xgl_view_projection;
    v_local = local;
    v_normal = normalize((vec4(normal, 0.0) * g_xgl_world).xyz);
    v_layer = layer;
    float distance = length(world.xyz - CameraPosition());
    v_fog = clamp(distance * g_xgl_fog_mul + g_xgl_fog_add, 0.0, 1.0) * g_xgl_fog_color.a;
}
)";

// Each layer slot takes 8 vectors, so the 128 in the block hold 16 slots. The low byte of the
// first one's bits is the slice, with 0xFF meaning no texture; the next two give u and v as dot
// products with the local position. A layer of 2.25 mixes three quarters of slot 2 with one
// quarter of slot 3, and the last layer mixes with itself. ZPass writes no colour, Forward applies
// lights and fog, and Deferred stores unlit colour and normal without fog.
const char* const kPixelGlsl = R"(
layout(binding = 0) uniform sampler2DArray g_cols_tex_array;
layout(location = 0) in vec3 v_local;
layout(location = 1) in vec3 v_normal;
layout(location = 2) in float v_layer;
layout(location = 3) in float v_fog;

// Colour texture 0 of layer slot j through its transform; grey without one.
vec3 LayerColor(int j) {
    j = clamp(j, 0, 15);
    uint slices = floatBitsToUint(g_shf_layer[8 * j].x);
    uint slice = slices & 0xFFu;
    if (slice == 0xFFu) return vec3(0.5);
    vec4 p = vec4(v_local, 1.0);
    vec2 uv = vec2(dot(p, g_shf_layer[8 * j + 1]), dot(p, g_shf_layer[8 * j + 2]));
    return texture(g_cols_tex_array, vec3(uv, float(slice))).rgb;
}

void main() {
#ifndef TECH_ZPASS
    int count = int(min(g_shf_layer_count.x, 16u));
    vec3 c = vec3(0.5);
    if (count > 0) {
        float l = clamp(v_layer, 0.0, float(count - 1));
        int first = int(floor(l));
        c = mix(LayerColor(first), LayerColor(min(first + 1, count - 1)), l - float(first));
    }
    vec3 n = normalize(v_normal);
#ifdef TECH_FORWARD
    vec3 light = g_xgl_ambient_color;
    for (int i = 0; i < 4; ++i) light += clamp(-dot(n, g_xgl_light[i].m_vector), 0.0, 1.0) * g_xgl_light[i].m_color;
    o_color = vec4(mix(c * light, g_xgl_fog_color.rgb, v_fog), 1.0);
#endif
#ifdef TECH_DEFERRED
    o_albedo = vec4(c, 1.0);
    o_specular = vec4(0.0, 0.0, 0.0, 1.0);
    o_normal = vec4(n, 1.0);
    o_smooth_reflection_power = vec4(0.0, 0.0, 10.0, 1.0);
    o_light = vec4(0.0, 0.0, 0.0, 1.0);
    o_specular_light = vec4(0.0);
#endif
#endif
}
)";

const BuiltinBlock kSystemBlock{"xgl_system", 0, 576, {}};
const BuiltinBlock kTransformBlock{"xgl_transform", 1, 64, {}};
// The size follows the std140 layout: four vectors (64 bytes), 128 layer vectors (2048) and the
// count vector (16) make 2128. Changing the GLSL block means changing this number too.
const BuiltinBlock kShfBlock{"map_shf_block", kShfConstantSlot, 2128, {}};

}  // namespace

void BuildShfEffect(xgl::ren::BuiltinEffect& effect) {
    // GLSL wants the version line first and declarations before use, so the system and block texts
    // precede the body that reads the view projection and the camera position.
    const std::string vs = std::string("#version 450\n") + xgl::ren::SystemBlockGlsl() + kBlockGlsl + kVertexGlsl;
    BuiltinShaderSpec vertex;
    vertex.stage = gpu::ShaderStage::Vertex;
    // Points into vs, which therefore has to stay alive and unchanged while the loop below uses
    // the vertex description.
    vertex.glsl = vs.c_str();
    vertex.blocks = {kSystemBlock, kTransformBlock, kShfBlock};
    vertex.resources = {{"g_shf_samples", gpu::ShaderInputType::Structured, kShfSampleSlot, 1},
                        {"g_shf_words", gpu::ShaderInputType::Structured, kShfWordSlot, 1},
                        {"g_shf_pairs", gpu::ShaderInputType::Structured, kShfPairSlot, 1}};
    vertex.inputs = {{"POSITION", 0}};
    static const char* const kTechniques[3] = {"ZPass", "Forward", "Deferred"};
    static const char* const kDefines[3] = {"#define TECH_ZPASS 1\n", "#define TECH_FORWARD 1\n",
                                            "#define TECH_DEFERRED 1\n"};
    for (int t = 0; t < 3; ++t) {
        // The define must come before the body, whose conditionals test it. Entry t of kDefines
        // belongs to entry t of kTechniques, so the two arrays have to keep the same order.
        const std::string ps =
            std::string("#version 450\n") + kDefines[t] + xgl::ren::SystemBlockGlsl() + xgl::ren::PixelTargetsGlsl() +
            kBlockGlsl + kPixelGlsl;
        BuiltinShaderSpec pixel;
        pixel.stage = gpu::ShaderStage::Pixel;
        pixel.glsl = ps.c_str();
        // The shared block text declares the transform here as well, but the pixel body does not
        // read it, so it is not listed.
        pixel.blocks = {kSystemBlock, kShfBlock};
        pixel.resources = {{"g_cols_tex_array", gpu::ShaderInputType::Texture, kShfColorSlot, 1},
                           {"g_norm_tex_array", gpu::ShaderInputType::Texture, kShfNormalSlot, 1},
                           {"g_textrure_sampler", gpu::ShaderInputType::Sampler, kShfColorSlot, 1},
                           {"g_shf_pairs", gpu::ShaderInputType::Structured, kShfPairSlot, 1}};
        effect.AddTechnique(kTechniques[t], vertex, pixel);
    }
}

}  // namespace map
