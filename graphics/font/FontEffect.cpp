/*
 * Assembles the GLSL for drawing text and turns it into two effect descriptions, plain and
 * bordered. Each shader source is joined at compile time from string literals: a header, then for
 * pixel shaders a Shade function and a main that calls it, so the pieces only work in that order.
 * The Spec functions pair a source with a hand-written table of its blocks, inputs and resources;
 * a GLSL declaration and its table entry have to change together. FontEffect packs the sources
 * into blobs and points a description at them, and FontEffectDescription builds both effects on
 * its first call and hands out references.
 */
#include "graphics/font/FontEffect.h"

#include <vector>

#include "graphics/deferred/BuiltinShader.h"

namespace xgl {
namespace {

namespace gpu = pal::gpu;

// Matrices arrive transposed from the engine's row-vector matrices, so a
// column-major mat4 reads back the engine's matrix and `v * M` is the
// engine's row-vector product. The per-view block keeps the shared layout:
// five matrices, then lights and ambient, then fog and fade at 544.
#define XGL_FONT_VERTEX_HEADER                                                   \
    "#version 450\n"                                                             \
    "layout(location = 0) in vec3 in_position;\n"                                \
    "layout(location = 1) in vec2 in_texcoord;\n"                                \
    "layout(location = 2) in ivec4 in_uv_min_max;\n"                             \
    "layout(std140, binding = 0) uniform xgl_system {\n"                         \
    "    mat4 g_xgl_view;\n"                                                     \
    "    mat4 g_xgl_view_inverse;\n"                                             \
    "    mat4 g_xgl_projection;\n"                                               \
    "    mat4 g_xgl_view_projection;\n"                                          \
    "    mat4 g_xgl_view_projection_inverse;\n"                                  \
    "    vec4 g_xgl_system_lights[14];\n"                                        \
    "    vec4 g_xgl_fog_fade_param;\n"                                           \
    "    vec4 g_xgl_fog_color;\n"                                                \
    "};\n"                                                                       \
    "layout(std140, binding = 1) uniform xgl_transform { mat4 g_xgl_world; };\n" \
    "layout(location = 0) out vec2 v_texcoord;\n"                                \
    "layout(location = 1) flat out vec4 v_uv_min_max;\n"                         \
    "layout(location = 2) out vec3 v_fog_fade;\n"                                \
    "out gl_PerVertex { vec4 gl_Position; };\n"                                  \
    "void PassCommon() {\n"                                                      \
    "    vec4 world = vec4(in_position, 1.0) * g_xgl_world;\n"                   \
    "    gl_Position = world * g_xgl_view_projection;\n"                         \
    "    vec3 camera = vec3(g_xgl_view_inverse[0][3], g_xgl_view_inverse[1][3], g_xgl_view_inverse[2][3]);\n" \
    "    float d = distance(world.xyz, camera);\n"                               \
    "    vec4 fog = g_xgl_fog_fade_param;\n"                                     \
    "    v_fog_fade = vec3((d * fog.x + fog.y) * g_xgl_fog_color.w, 1.0 - (d * fog.z + fog.w), 1.0);\n" \
    "    v_texcoord = in_texcoord;\n"                                            \
    "    v_uv_min_max = vec4(in_uv_min_max) + vec4(0.5, 0.5, -0.5, -0.5);\n"     \
    "}\n"

// Coverage of one texel position (in texels of the page), kept inside the
// glyph's own rectangle so that neighbouring glyphs never bleed in. The
// clamp is written as min(max()) so that a rectangle narrower than a texel
// still gives a defined answer.
#define XGL_FONT_PIXEL_HEADER                                                                         \
    "#version 450\n"                                                                                  \
    "layout(location = 0) in vec2 v_texcoord;\n"                                                      \
    "layout(location = 1) flat in vec4 v_uv_min_max;\n"                                               \
    "layout(location = 2) in vec3 v_fog_fade;\n"                                                      \
    "layout(std140, binding = 2) uniform xgl_user_param {\n"                                          \
    "    vec4 g_font_color;\n"                                                                        \
    "    vec4 g_border_color;\n"                                                                      \
    "    float g_border_width;\n"                                                                     \
    "};\n"                                                                                            \
    "layout(binding = 0) uniform sampler2D g_xgl_font_textrure;\n"                                    \
    "float Coverage(vec2 uv) {\n"                                                                     \
    "    vec2 t = min(max(uv, v_uv_min_max.xy), v_uv_min_max.zw);\n"                                  \
    "    return texture(g_xgl_font_textrure, t / vec2(textureSize(g_xgl_font_textrure, 0))).r;\n"     \
    "}\n"

// Alpha is coverage times the text's alpha, then scaled by the fade factor that PassCommon works
// out from the camera distance: coverage 0.5, text alpha 0.8 and fade 0.25 give 0.1. The colour
// itself leaves the shader without being multiplied by alpha. Coverage has to be declared already,
// so this piece follows the pixel header.
#define XGL_FONT_PLAIN_SHADE                                                                         \
    "vec4 Shade() {\n"                                                                               \
    "    float glyph = Coverage(v_texcoord);\n"                                                      \
    "    float alpha = clamp(glyph * g_font_color.a, 0.0, 1.0) * clamp(v_fog_fade.y, 0.0, 1.0);\n"  \
    "    return vec4(g_font_color.rgb, alpha);\n"                                                    \
    "}\n"

// The border is the summed coverage of eight neighbours one border width
// away; the glyph's own coverage blends from the border colour to the text
// colour.
#define XGL_FONT_BORDER_SHADE                                                                        \
    "layout(location = 3) in vec4 v_border_uv0;\n"                                                   \
    "layout(location = 4) in vec4 v_border_uv1;\n"                                                   \
    "vec4 Shade() {\n"                                                                               \
    "    float b = g_border_width;\n"                                                                \
    "    float around = Coverage(v_border_uv0.xy) + Coverage(v_border_uv0.zw) +\n"                   \
    "                   Coverage(v_border_uv1.xy) + Coverage(v_border_uv1.zw) +\n"                   \
    "                   Coverage(v_texcoord + vec2(b, b)) + Coverage(v_texcoord + vec2(-b, b)) +\n"  \
    "                   Coverage(v_texcoord + vec2(b, -b)) + Coverage(v_texcoord + vec2(-b, -b));\n" \
    "    float border = clamp(0.67 * around, 0.0, 1.0);\n"                                           \
    "    float glyph = Coverage(v_texcoord);\n"                                                      \
    "    float alpha = clamp(max(border, glyph) * g_font_color.a, 0.0, 1.0) * clamp(v_fog_fade.y, 0.0, 1.0);\n" \
    "    return vec4(g_border_color.rgb + glyph * (g_font_color.rgb - g_border_color.rgb), alpha);\n" \
    "}\n"

// Both Shade functions have the same signature, so this main and the five-target one can each be
// joined to either of them.
#define XGL_FONT_FORWARD_MAIN                  \
    "layout(location = 0) out vec4 target;\n" \
    "void main() { target = Shade(); }\n"

// The other techniques write the shaded text into the first of five
// targets and leave nothing in the others.
#define XGL_FONT_FIVE_TARGET_MAIN                                                        \
    "layout(location = 0) out vec4 target0;\n"                                           \
    "layout(location = 1) out vec4 target1;\n"                                           \
    "layout(location = 2) out vec4 target2;\n"                                           \
    "layout(location = 3) out vec4 target3;\n"                                           \
    "layout(location = 4) out vec4 target4;\n"                                           \
    "void main() {\n"                                                                    \
    "    target0 = Shade();\n"                                                           \
    "    target1 = vec4(0.0); target2 = vec4(0.0); target3 = vec4(0.0); target4 = vec4(0.0);\n" \
    "}\n"

// This shader reads no font parameters, which is why VertexSpec adds the parameter block for the
// bordered effect only.
const char* const kPlainVertex = XGL_FONT_VERTEX_HEADER "void main() { PassCommon(); }\n";

// The four neighbours along the axes are worked out per vertex and the four diagonal ones in the
// pixel shader. The offset is the same at every vertex of a draw, so interpolating the shifted
// coordinate gives the same point as shifting the interpolated one. With a width of 1.5 and a
// texcoord of (10, 20), uv0 is (11.5, 20, 8.5, 20) and uv1 is (10, 21.5, 10, 18.5). The parameter
// block repeats the pixel header's declaration and must keep the same layout, as one buffer
// description serves both stages.
const char* const kBorderVertex = XGL_FONT_VERTEX_HEADER
    "layout(std140, binding = 2) uniform xgl_user_param {\n"
    "    vec4 g_font_color;\n"
    "    vec4 g_border_color;\n"
    "    float g_border_width;\n"
    "};\n"
    "layout(location = 3) out vec4 v_border_uv0;\n"
    "layout(location = 4) out vec4 v_border_uv1;\n"
    "void main() {\n"
    "    PassCommon();\n"
    "    float b = g_border_width;\n"
    "    v_border_uv0 = vec4(in_texcoord.x + b, in_texcoord.y, in_texcoord.x - b, in_texcoord.y);\n"
    "    v_border_uv1 = vec4(in_texcoord.x, in_texcoord.y + b, in_texcoord.x, in_texcoord.y - b);\n"
    "}\n";

// These two go with kPlainVertex; they read just the three outputs that the shared vertex header
// declares.
const char* const kPlainPixel = XGL_FONT_PIXEL_HEADER XGL_FONT_PLAIN_SHADE XGL_FONT_FORWARD_MAIN;
const char* const kPlainFiveTargets = XGL_FONT_PIXEL_HEADER XGL_FONT_PLAIN_SHADE XGL_FONT_FIVE_TARGET_MAIN;
// These two read locations 3 and 4 as well, which kBorderVertex alone writes, so they cannot be
// paired with the plain vertex shader. Two fully covered neighbours are enough for a solid border:
// 0.67 * 2 is 1.34, clamped to 1, while a single one gives 0.67.
const char* const kBorderPixel = XGL_FONT_PIXEL_HEADER XGL_FONT_BORDER_SHADE XGL_FONT_FORWARD_MAIN;
const char* const kBorderFiveTargets = XGL_FONT_PIXEL_HEADER XGL_FONT_BORDER_SHADE XGL_FONT_FIVE_TARGET_MAIN;

// Offsets follow the std140 layout of the GLSL block: five matrices of 64 bytes end at 320,
// fourteen lights of 16 bytes end at 544, and the two fog vectors bring the total to 576. The
// inverse view-projection at 256 and the lights at 320 have no entry here but still take up their
// space, so the fog offsets must not be closed up.
ren::BuiltinBlock SystemBlock() {
    return {"xgl_system",
            0,
            576,
            {{"g_xgl_view", 0, 64},
             {"g_xgl_view_inverse", 64, 64},
             {"g_xgl_projection", 128, 64},
             {"g_xgl_view_projection", 192, 64},
             {"g_xgl_fog_fade_param", 544, 16},
             {"g_xgl_fog_color", 560, 16}}};
}

// The slot number 1 is the binding given in the vertex header; the other two blocks match their
// bindings 0 and 2 in the same way.
ren::BuiltinBlock TransformBlock() { return {"xgl_transform", 1, kFontTransformBytes, {{"g_xgl_world", 0, 64}}}; }

// The names listed here differ from the GLSL member names, so it is the offset that ties each
// entry to its member: colours at 0 and 16, width at 32. The data ends at byte 36, and std140
// rounds the block up to a multiple of 16, hence 48.
ren::BuiltinBlock ParamBlock() {
    return {kFontParamBlock,
            2,
            kFontParamBytes,
            {{"__g_xgl_font_color__", 0, 16}, {"__g_xgl_border_color__", 16, 16}, {"__g_xgl_border_width__", 32, 4}}};
}

// Describes a vertex shader for BuildShaderBlob. The inputs stand in the order of the shader's
// locations 0, 1 and 2.
ren::BuiltinShaderSpec VertexSpec(const char* glsl, bool bordered) {
    ren::BuiltinShaderSpec spec;
    spec.stage = gpu::ShaderStage::Vertex;
    spec.glsl = glsl;
    spec.blocks = {SystemBlock(), TransformBlock()};
    if (bordered) spec.blocks.push_back(ParamBlock());
    spec.inputs = {{"POSITION", 0}, {"TEXCOORD", 0}, {"UV_MIN_MAX", 0}};
    return spec;
}

// Plain and bordered pixel shaders share this table because they come from the same header. The
// system block is absent, as the fade arrives through an interpolated input. GLSL has one combined
// sampler at binding 0, while the table lists it as a texture and a sampler, both at slot 0.
ren::BuiltinShaderSpec PixelSpec(const char* glsl) {
    ren::BuiltinShaderSpec spec;
    spec.stage = gpu::ShaderStage::Pixel;
    spec.glsl = glsl;
    spec.blocks = {ParamBlock()};
    spec.resources = {{kFontTexture, gpu::ShaderInputType::Texture, 0, 1},
                      {kFontSampler, gpu::ShaderInputType::Sampler, 0, 1}};
    return spec;
}

// One effect: its three blobs (vertex, forward pixel, five-target pixel)
// and the description pointing into them.
struct FontEffect {
    // The description keeps raw pointers into these vectors, so they must not be resized or
    // reassigned once the constructor has filled them.
    std::vector<uint8_t> blobs[3];
    ren::EffectDescription description;

    FontEffect(const char* vertex, bool bordered, const char* forward, const char* fiveTargets) {
        blobs[0] = ren::BuildShaderBlob(VertexSpec(vertex, bordered));
        blobs[1] = ren::BuildShaderBlob(PixelSpec(forward));
        blobs[2] = ren::BuildShaderBlob(PixelSpec(fiveTargets));
        // Type 0 marks the vertex blob and 4 the pixel blobs; the same two numbers index
        // pass.blobs further down.
        const int32_t types[3] = {0, 4, 4};
        // Append order decides the index of a blob in the description, and the techniques refer to
        // blobs by that index.
        for (int i = 0; i < 3; ++i)
            description.blobs.Append(ren::EffectBlob{types[i], blobs[i].data(), blobs[i].size()});
        struct Technique {
            const char* name;
            int64_t pixel;
        };
        // The number is a blob index: 1 is the forward pixel shader, 2 the five-target one, which
        // "Deferred" and "ZPass" share.
        const Technique techniques[] = {{"Deferred", 2}, {"Forward", 1}, {"ZPass", 2}};
        for (const Technique& t : techniques) {
            ren::EffectPass& pass = ren::EffectDescription::AddPass(description.AddTechnique(t.name), "0");
            // Each slot of a pass takes an index into description.blobs, not a pointer; every
            // technique uses the one vertex blob at index 0.
            pass.blobs[0] = 0;
            pass.blobs[4] = t.pixel;
        }
    }
    // A copied description would still point into the blobs of the object it was copied from.
    FontEffect(const FontEffect&) = delete;
    FontEffect& operator=(const FontEffect&) = delete;
};

}  // namespace

// Function-local statics are initialised once, even when several threads arrive together, and both
// effects are built whichever index is asked for first. The returned reference stays valid until
// static objects are destroyed at exit.
const ren::EffectDescription& FontEffectDescription(uint32_t index) {
    static const FontEffect plain(kPlainVertex, false, kPlainPixel, kPlainFiveTargets);
    static const FontEffect bordered(kBorderVertex, true, kBorderPixel, kBorderFiveTargets);
    return index == kFontEffectBordered ? bordered.description : plain.description;
}

}  // namespace xgl
