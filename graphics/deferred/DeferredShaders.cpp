/*
 * Holds the GLSL source of the renderer's light binning, lighting and post combine and creates the
 * shader objects from it. A creator joins text fragments into one source, describes the blocks and
 * resources that source declares in a BuiltinShaderSpec, and hands the spec to the compute helper
 * or turns it into a blob for the shader's own Create. Slots in the specs and bindings in the GLSL
 * are written separately, so a change to one needs the same change in the other. Data flows from
 * the binning's slice masks into the lighting. The compute and fragment forms share Light and
 * Combined, so a change to either function reaches both forms.
 */
#include "graphics/deferred/DeferredShaders.h"

#include <string>
#include <vector>

#include "base/text/DebugPrint.h"
#include "graphics/deferred/BuiltinShader.h"
#include "graphics/device/Device.h"

namespace xgl::ren {
namespace {

using Type = pal::gpu::ShaderInputType;

// Structured shader resources live at storage binding 8 + slot, unordered
// access at binding = slot; textures on the unit of their slot.
const char* const kSystemBlockGlsl = R"(
struct XglLight { vec3 m_vector; float m_pad0; vec3 m_color; float m_pad1; vec3 m_specular_color; float m_pad2; };
layout(std140, binding = 0) uniform xgl_system {
    mat4 g_xgl_view;
    mat4 g_xgl_view_inverse;
    mat4 g_xgl_projection;
    mat4 g_xgl_view_projection;
    mat4 g_xgl_view_projection_inverse;
    float g_xgl_time;
    float g_pad0, g_pad1, g_pad2;
    XglLight g_xgl_light[4];
    vec3 g_xgl_ambient_color;
    float g_pad3;
    float g_xgl_fog_mul, g_xgl_fog_add, g_xgl_fade_mul, g_xgl_fade_add;
    vec4 g_xgl_fog_color;
};
vec3 CameraPosition() { return vec3(g_xgl_view_inverse[0][3], g_xgl_view_inverse[1][3], g_xgl_view_inverse[2][3]); }
)";

// Binning and lighting both read this block, and the C++ side must fill it at the same std140
// offsets. In SliceMask, 64 words hold 2048 light bits and one word the flag, 260 bytes in all.
// The lighting compares m_distance and g_shadow_far_fade with the raw depth-buffer value, not with
// a world distance. m_inv_radius has to be 1 / m_radius, as the falloff is 1 - l * m_inv_radius: a
// light of radius 10 seen from 5 units away gives 0.5. g_light_view_proj must yield z / w in the
// same 0 to 1 space as m_min_z and m_max_z, or pixels look up the wrong depth slice.
const char* const kLightingBlockGlsl = R"(
struct ShadowSetting {
    mat4 m_view_proj; vec4 m_proj_z;
    float m_distance, m_shadow_adjust, m_shadow_smooth, m_pad0;
    float m_normal_offset, m_slope_bias, m_pad1, m_pad2;
};
layout(std140, binding = 2) uniform xgl_ren_compute_lighting_setting {
    uint g_light_count;
    uint g_point_light_count;
    float g_bg_fade_near;
    float g_bg_fade_distance;
    vec4 g_bg_color;
    mat4 g_light_view_proj;
    ShadowSetting g_shadow_setting[2];
    float g_shadow_far_fade;
    float g_shadow_far_fade_mul;
};
struct PointLight {
    vec3 m_position; float m_radius; vec3 m_color; float m_inv_radius;
    vec3 m_vector; uint m_type; float m_min_z; float m_max_z; float m_smooth; float m_pad;
};
struct SliceMask { uint m_light_mask[64]; uint m_is_anything_passed; };
)";

// One work group handles slice g of all three axes. Corners 0 to 3 run round cell (g, g) of a 128
// by 128 screen grid, so planes 1 and 3 bound column g and planes 0 and 2 bound row g. The first
// barrier lets the planes read finished corners; the second keeps a late clear from wiping bits
// already set. Unit normals make the dot product a distance, so a sphere reaching in from outside
// still passes. In depth, a light from 0.10 to 0.12 sets its bit in slices 12 to 15. Just the
// words covering the light count are cleared, and the lighting reads no others.
const char* const kBinningGlsl = R"(
layout(local_size_x = 256) in;
layout(std430, binding = 8) readonly buffer PointLightArray { PointLight g_point_light_array[]; };
layout(std430, binding = 0) buffer MaskXArray { SliceMask g_xgl_point_light_mask_x_array[]; };
layout(std430, binding = 1) buffer MaskYArray { SliceMask g_xgl_point_light_mask_y_array[]; };
layout(std430, binding = 2) buffer MaskZArray { SliceMask g_xgl_point_light_mask_z_array[]; };
shared vec3 s_corner[8];
shared vec4 s_plane[4];
void main() {
    uint g = gl_WorkGroupID.y;
    uint tid = gl_LocalInvocationID.x;
    if (tid < 8u) {
        uint xb = (tid & 1u) ^ ((tid >> 1) & 1u), yb = (tid >> 1) & 1u, zb = tid >> 2;
        vec4 ndc = vec4(float(g + xb) / 64.0 - 1.0, -(float(g + yb) / 64.0 - 1.0), float(zb), 1.0);
        vec4 w = ndc * g_xgl_view_projection_inverse;
        s_corner[tid] = w.xyz / w.w;
    }
    barrier();
    if (tid < 4u) {
        vec3 c = s_corner[tid];
        vec3 n = normalize(cross(s_corner[tid + 4u] - c, s_corner[(tid + 1u) & 3u] - c));
        float d = -dot(n, c);
        // The slab's other edge lies on the inner side whatever the handedness.
        vec3 other = s_corner[(tid + 2u) & 3u];
        if (dot(n, other) + d < 0.0) { n = -n; d = -d; }
        s_plane[tid] = vec4(n, d);
    }
    if (tid == 0u) {
        g_xgl_point_light_mask_x_array[g].m_is_anything_passed = 0u;
        g_xgl_point_light_mask_y_array[g].m_is_anything_passed = 0u;
        g_xgl_point_light_mask_z_array[g].m_is_anything_passed = 0u;
    }
    uint words = (g_point_light_count + 31u) / 32u;
    for (uint w = tid; w < words; w += 256u) {
        g_xgl_point_light_mask_x_array[g].m_light_mask[w] = 0u;
        g_xgl_point_light_mask_y_array[g].m_light_mask[w] = 0u;
        g_xgl_point_light_mask_z_array[g].m_light_mask[w] = 0u;
    }
    memoryBarrierBuffer();
    barrier();
    float zLow = float(g) / 128.0, zHigh = float(g + 1u) / 128.0;
    for (uint i = tid; i < g_point_light_count; i += 256u) {
        vec4 p = vec4(g_point_light_array[i].m_position, 1.0);
        float r = g_point_light_array[i].m_radius;
        uint bit = 1u << (i & 31u);
        if (dot(s_plane[1], p) >= -r && dot(s_plane[3], p) >= -r) {
            atomicOr(g_xgl_point_light_mask_x_array[g].m_light_mask[i / 32u], bit);
            g_xgl_point_light_mask_x_array[g].m_is_anything_passed = 1u;
        }
        if (dot(s_plane[0], p) >= -r && dot(s_plane[2], p) >= -r) {
            atomicOr(g_xgl_point_light_mask_y_array[g].m_light_mask[i / 32u], bit);
            g_xgl_point_light_mask_y_array[g].m_is_anything_passed = 1u;
        }
        if (zLow < g_point_light_array[i].m_max_z && g_point_light_array[i].m_min_z < zHigh) {
            atomicOr(g_xgl_point_light_mask_z_array[g].m_light_mask[i / 32u], bit);
            g_xgl_point_light_mask_z_array[g].m_is_anything_passed = 1u;
        }
    }
}
)";

// The lighting of one pixel, shared by the compute pass and the fragment
// pass that stands in for it on software renderers.
const char* const kLightingGlsl = R"(
layout(binding = 4) uniform sampler2D g_albedoRGB;
layout(binding = 5) uniform sampler2D g_specularRGB;
layout(binding = 6) uniform sampler2D g_normalXYZ;
layout(binding = 7) uniform sampler2D g_smooth_reflection_specpow;
layout(binding = 8) uniform sampler2D g_light_accumulate;
layout(binding = 9) uniform sampler2D g_specular_accumulate;
layout(binding = 11) uniform sampler2D g_depth;
layout(binding = 10) uniform samplerCube g_xgl_environment_map;
layout(std430, binding = 8) readonly buffer PointLightArray { PointLight g_xgl_compute_point_light_array[]; };
layout(std430, binding = 9) readonly buffer MaskX { SliceMask g_point_light_mask_x[]; };
layout(std430, binding = 10) readonly buffer MaskY { SliceMask g_point_light_mask_y[]; };
layout(std430, binding = 11) readonly buffer MaskZ { SliceMask g_point_light_mask_z[]; };
#if XGL_SHADOWED
layout(binding = 15) uniform sampler2DArray g_shadow_depth;

// N: the receiver's unit normal. The further it turns from the sun, the
// further the receiver moves out along it and the more depth it is allowed,
// both in the cascade's texels (the tangent bounded where the sun grazes).
// The cascade's view and projection come as one matrix: a depth offset in
// the sun's view space moves the projected point by m_proj_z.
float ShadowFactor(vec3 P, vec3 N, float d) {
#if XGL_ONE_CASCADE
    const int c = 0;
    if (d > g_shadow_setting[0].m_distance) return 1.0;
#else
    if (d > g_shadow_setting[1].m_distance) return 1.0;
    int c = d < g_shadow_setting[0].m_distance ? 0 : 1;
#endif
    float cosine = clamp(-dot(N, g_xgl_light[0].m_vector), 0.0, 1.0);
    float sine = sqrt(1.0 - cosine * cosine);
    float adjust = g_shadow_setting[c].m_shadow_adjust + g_shadow_setting[c].m_slope_bias * min(sine / max(cosine, 0.125), 8.0);
    vec4 b = vec4(P + N * (g_shadow_setting[c].m_normal_offset * sine), 1.0) * g_shadow_setting[c].m_view_proj;
    vec4 t = b + adjust * g_shadow_setting[c].m_proj_z;
    vec4 s = b - g_shadow_setting[c].m_shadow_smooth * g_shadow_setting[c].m_proj_z;
    float depth = t.z / t.w;
    float invRange = 1.0 / (s.z / s.w - depth);
    ivec2 size = textureSize(g_shadow_depth, 0).xy;
    vec2 at = vec2(t.x / t.w * 0.5 + 0.5, t.y / t.w * -0.5 + 0.5) * vec2(size);
    vec2 base = floor(at);
    vec2 f = at - base;
    ivec2 q0 = clamp(ivec2(base), ivec2(0), size - 1);
    ivec2 q1 = clamp(ivec2(base) + 1, ivec2(0), size - 1);
    float v0 = texelFetch(g_shadow_depth, ivec3(q0.x, q0.y, c), 0).r;
    float v1 = texelFetch(g_shadow_depth, ivec3(q1.x, q0.y, c), 0).r;
    float v2 = texelFetch(g_shadow_depth, ivec3(q0.x, q1.y, c), 0).r;
    float v3 = texelFetch(g_shadow_depth, ivec3(q1.x, q1.y, c), 0).r;
    vec4 v = clamp((vec4(v0, v1, v2, v3) - depth) * invRange + 1.0, 0.0, 1.0);
    float shadow = mix(mix(v.x, v.y, f.x), mix(v.z, v.w, f.x), f.y);
    float fade = clamp((d - g_shadow_far_fade) * g_shadow_far_fade_mul, 0.0, 1.0);
    return shadow + fade * (1.0 - shadow);
}
#endif

// The lit colour of pixel p of a G-buffer `size` pixels large, and its
// view-space depth.
void Light(ivec2 p, ivec2 size, out vec4 lit, out float viewZ) {
    float d = texelFetch(g_depth, p, 0).r;
    if (d >= 1.0) {
        lit = vec4(g_bg_color.rgb, 0.0);
        viewZ = -10000000.0;
        return;
    }
    vec2 ndc = vec2(float(p.x) / float(size.x) * 2.0 - 1.0, -(float(p.y) / float(size.y) * 2.0 - 1.0));
    vec4 w = vec4(ndc, d, 1.0) * g_xgl_view_projection_inverse;
    vec3 P = w.xyz / w.w;
    viewZ = (vec4(P, 1.0) * g_xgl_view).z;
    vec3 E = P - CameraPosition();
    float dist = length(E);
    if (dist >= g_bg_fade_near + g_bg_fade_distance) {
        lit = g_bg_color;
        return;
    }
    float fog = clamp(dist * g_xgl_fog_mul + g_xgl_fog_add, 0.0, 1.0) * g_xgl_fog_color.a;
    vec3 N = texelFetch(g_normalXYZ, p, 0).xyz;
    float n = length(N);
    vec3 diffuse = vec3(0.0), specular = vec3(0.0), env = vec3(0.0);
    float reflection = 0.0;
    if (n > 0.001) {
        N /= n;
        vec3 V = E / dist;
        vec3 R = V - 2.0 * dot(V, N) * N;
        vec3 srp = texelFetch(g_smooth_reflection_specpow, p, 0).rgb;
        float smoothness = srp.r;
        reflection = srp.g;
        float power = max(srp.b, 0.0001);
#if XGL_SHADOWED
        float shadow = ShadowFactor(P, N, d);
#endif
        for (uint i = 0u; i < g_light_count && i < 4u; ++i) {
            vec3 L = g_xgl_light[i].m_vector;
            float k = smoothness - dot(L, N) * (1.0 - smoothness);
            float s = max(-dot(L, R), 0.0001);
#if XGL_SHADOWED
            if (i == 0u) {
                if (shadow <= 0.0) continue;
                k *= shadow;
                s *= shadow;
            }
#endif
            if (k > 0.0) {
                diffuse += k * g_xgl_light[i].m_color;
                specular += pow(s, power) * g_xgl_light[i].m_specular_color;
            }
        }
        diffuse = (diffuse + g_xgl_ambient_color) * n;
        specular *= n;
#if XGL_POINT_LIGHTS
        if (g_point_light_count > 0u) {
            vec4 s = vec4(P, 1.0) * g_light_view_proj;
            int sx = clamp(int(floor(float(p.x) / float(size.x) * 128.0)), 0, 127);
            int sy = clamp(int(floor(float(p.y) / float(size.y) * 128.0)), 0, 127);
            int sz = clamp(int(floor(128.0 * s.z / s.w)), 0, 127);
            if (g_point_light_mask_x[sx].m_is_anything_passed != 0u && g_point_light_mask_y[sy].m_is_anything_passed != 0u &&
                g_point_light_mask_z[sz].m_is_anything_passed != 0u) {
                uint words = (g_point_light_count + 31u) / 32u;
                for (uint wd = 0u; wd < words; ++wd) {
                    uint bits = g_point_light_mask_x[sx].m_light_mask[wd] & g_point_light_mask_y[sy].m_light_mask[wd] &
                                g_point_light_mask_z[sz].m_light_mask[wd];
                    while (bits != 0u) {
                        int b = findLSB(bits);
                        bits &= bits - 1u;
                        PointLight light = g_xgl_compute_point_light_array[wd * 32u + uint(b)];
                        vec3 D = P - light.m_position;
                        float l = length(D);
                        if (l >= light.m_radius) continue;
                        D /= l;
                        float k = light.m_smooth - dot(D, N) * (1.0 - light.m_smooth);
                        if (k <= 0.0) continue;
                        float a = 1.0 - l * light.m_inv_radius;
                        diffuse += a * clamp(k, 0.0, 1.0) * light.m_color;
                        specular += pow(pow(a, 0.1) * max(-dot(D, R), 0.0001), power) * light.m_color;
                    }
                }
            }
        }
#endif
        if (reflection > 0.01) env = textureLod(g_xgl_environment_map, R, 0.0).rgb;
        else reflection = 0.0;
    }
#if XGL_UNFOGGED
    float v = 1.0 - fog;
    diffuse *= v;
    specular *= v;
    reflection *= v;
#endif
    vec3 colour = texelFetch(g_albedoRGB, p, 0).rgb * (diffuse + texelFetch(g_light_accumulate, p, 0).rgb) +
                  (specular * texelFetch(g_specularRGB, p, 0).rgb + texelFetch(g_specular_accumulate, p, 0).rgb);
    colour += reflection * (env - colour);
#if !XGL_UNFOGGED
    colour += fog * (g_xgl_fog_color.rgb - colour);
#endif
    float alpha = 1.0 - clamp((dist - g_bg_fade_near) / g_bg_fade_distance, 0.0, 1.0);
    lit = vec4(colour, alpha);
}
)";

// Groups of 16 by 16 overrun a target whose size is no multiple of 16: a width of 1000 takes 63
// groups, or 1008 columns, and the last 8 must return before Light fetches texels outside the
// G-buffer. Light sets the view depth on its early exits too, so background and faded-out pixels
// also store a defined value.
const char* const kLightingComputeGlsl = R"(
layout(local_size_x = 16, local_size_y = 16) in;
layout(binding = 0, rgba16f) uniform writeonly image2D g_color_out;
layout(binding = 1, r32f) uniform writeonly image2D g_view_z_out;
void main() {
    ivec2 p = ivec2(gl_GlobalInvocationID.xy);
    ivec2 size = textureSize(g_albedoRGB, 0);
    if (p.x >= size.x || p.y >= size.y) return;
    vec4 lit;
    float viewZ;
    Light(p, size, lit, viewZ);
    imageStore(g_color_out, p, lit);
    imageStore(g_view_z_out, p, vec4(viewZ));
}
)";

// Targets 0 and 1 are the lit colour and the view depth; the window's rows
// run top down as the G-buffer's do.
const char* const kLightingPixelGlsl = R"(
layout(location = 0) out vec4 o_lit;
layout(location = 1) out vec4 o_view_z;
void main() {
    ivec2 p = ivec2(gl_FragCoord.xy);
    vec4 lit;
    float viewZ;
    Light(p, textureSize(g_albedoRGB, 0), lit, viewZ);
    o_lit = lit;
    o_view_z = vec4(viewZ);
}
)";

// One triangle over the whole target, from the vertex index alone, at the
// far depth: against the scene's depth it covers only what was drawn.
const char* const kFullScreenVertexGlsl = R"(#version 450
out gl_PerVertex { vec4 gl_Position; };
void main() {
    vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    gl_Position = vec4(corner * 2.0 - 1.0, 1.0, 1.0);
}
)";

// The combined colour of pixel p: the scene times the tone plus both blooms.
const char* const kPostCombineCommonGlsl = R"(#version 450
struct Bloom { vec2 m_uv_max; vec2 m_uv_mul; float m_brightness; float m_pad0, m_pad1, m_pad2; };
layout(std140, binding = 2) uniform ComputePostCombineSetting { Bloom g_post_combine_bloom[2]; };
layout(binding = 0) uniform sampler2D g_color;
layout(binding = 1) uniform sampler2D g_blur0;
layout(binding = 2) uniform sampler2D g_blur1;
layout(std430, binding = 11) readonly buffer ToneData { float g_tone_data[]; };
vec3 Combined(ivec2 p, ivec2 size) {
    vec2 uv = vec2(p) / vec2(size);
    vec3 b0 = textureLod(g_blur0, min(uv * g_post_combine_bloom[0].m_uv_mul, g_post_combine_bloom[0].m_uv_max), 0.0).rgb;
    vec3 b1 = textureLod(g_blur1, min(uv * g_post_combine_bloom[1].m_uv_mul, g_post_combine_bloom[1].m_uv_max), 0.0).rgb;
    return texelFetch(g_color, p, 0).rgb * g_tone_data[0] + b0 * g_post_combine_bloom[0].m_brightness +
           b1 * g_post_combine_bloom[1].m_brightness;
}
)";

// The same overrun check as in the lighting, here against the scene colour's size. g_dest is
// declared without a format, which GLSL permits for a writeonly image, so the shader isn't tied to
// one destination format. The alpha written is 1 whatever the scene's alpha, which the lighting
// uses for its distance fade.
const char* const kPostCombineComputeGlsl = R"(
layout(local_size_x = 16, local_size_y = 16) in;
layout(binding = 0) uniform writeonly image2D g_dest;
void main() {
    ivec2 p = ivec2(gl_GlobalInvocationID.xy);
    ivec2 size = textureSize(g_color, 0);
    if (p.x >= size.x || p.y >= size.y) return;
    imageStore(g_dest, p, vec4(Combined(p, size), 1.0));
}
)";

// gl_FragCoord lies at pixel centres, so the cast to int turns 10.5 into pixel 10, the same index
// the compute form uses. There is no size check here: the target must be no larger than g_color
// and the viewport must start at its origin, or texelFetch reads the wrong texels or none.
const char* const kPostCombinePixelGlsl = R"(
layout(location = 0) out vec4 o_color;
void main() {
    ivec2 p = ivec2(gl_FragCoord.xy);
    o_color = vec4(Combined(p, textureSize(g_color, 0)), 1.0);
}
)";

// Indexed by LightingVariant, so the order must follow that enum, as must the names below. Both
// macros are spelled out as 0 or 1 because GLSL doesn't treat an undefined name in #if as 0.
// Unfogged doesn't ignore the fog: with a fog of 0.25 it scales the diffuse, specular and
// reflection terms by 0.75 and leaves out the blend towards the fog colour, while the accumulated
// light is added unscaled. The other two move the finished colour a quarter of the way to the fog
// colour.
const char* const kLightingDefines[3] = {"#define XGL_SHADOWED 0\n#define XGL_UNFOGGED 0\n",
                                         "#define XGL_SHADOWED 1\n#define XGL_UNFOGGED 0\n",
                                         "#define XGL_SHADOWED 0\n#define XGL_UNFOGGED 1\n"};
const char* const kLightingNames[3] = {"lighting", "shadowed lighting", "unfogged lighting"};

// 576 bytes is the std140 size of the GLSL block: five matrices (320), the time with its padding
// (16), four lights of 48 (192), the ambient colour with its padding (16), four fog and fade
// floats (16) and the fog colour (16). A member added to the block changes this number and the C++
// constants with it.
const BuiltinBlock kSystemBlock{"xgl_system", 0, 576, {}};
// The members end at byte 328: 96 bytes come before the shadow settings, the two settings take 112
// each, and two floats follow. kLightingSettingsBytes has to cover that much.
const BuiltinBlock kLightingBlock{"xgl_ren_compute_lighting_setting", 2, kLightingSettingsBytes, {}};

}  // namespace

// The text has no #version line, so a shader that uses it must put one in front. Its matrices are
// meant for row vectors, v * M: CameraPosition takes the translation from the fourth component of
// the first three columns. Writing M * v would apply the transposed matrix.
const char* SystemBlockGlsl() { return kSystemBlockGlsl; }

// The including source must define TECH_FORWARD or TECH_DEFERRED ahead of this text; with neither,
// it declares no output. Locations 0 to 5 keep the order in which the lighting reads the G-buffer
// at units 4 to 9. The length of o_normal counts as well as its direction: the lighting multiplies
// directional and ambient light by it, and at 0.001 or less it skips them, the point lights and
// the reflection, leaving just the accumulated light.
const char* PixelTargetsGlsl() {
    return R"(
#ifdef TECH_FORWARD
layout(location = 0) out vec4 o_color;
#endif
#ifdef TECH_DEFERRED
layout(location = 0) out vec4 o_albedo;
layout(location = 1) out vec4 o_specular;
layout(location = 2) out vec4 o_normal;
layout(location = 3) out vec4 o_smooth_reflection_power;
layout(location = 4) out vec4 o_light;
// GL leaves a bound target this stage does not write undefined; a shader
// writes zero here to keep the specular accumulation as it is under alpha or
// additive blending and as cleared under none.
layout(location = 5) out vec4 o_specular_light;
#endif
)";
}

bool CreateBinningShader(gs::ComputeShader& shader) {
    // The block text comes before the binning text because the latter uses PointLight, SliceMask
    // and the system matrices, and #version has to precede all declarations. The source never
    // varies, so it is joined once and kept.
    static const std::string glsl = std::string("#version 450\n") + kSystemBlockGlsl + kLightingBlockGlsl + kBinningGlsl;
    BuiltinShaderSpec spec;
    spec.glsl = glsl.c_str();
    spec.blocks = {kSystemBlock, kLightingBlock};
    // The lights are read through structured slot 0, which is binding 8 in the GLSL, while the
    // masks are written through unordered slots 0 to 2 at bindings 0 to 2. The lighting declares
    // the same masks read-only at bindings 9 to 11.
    spec.resources = {{"g_point_light_array", Type::Structured, 0, 1},
                      {"g_xgl_point_light_mask_x_array", Type::UavStructured, 0, 1},
                      {"g_xgl_point_light_mask_y_array", Type::UavStructured, 1, 1},
                      {"g_xgl_point_light_mask_z_array", Type::UavStructured, 2, 1}};
    return CreateBuiltinComputeShader(shader, "point-light binning", spec);
}

namespace {
// The lighting pass's reads: the G-buffer, depth, environment, the point
// lights and their masks, the shadow map for the shadowed variant.
std::vector<BuiltinResource> LightingInputs(LightingVariant variant) {
    // Texture units and storage bindings are numbered apart in GL, so textures 8 to 11 don't clash
    // with the storage buffers at bindings 8 to 11. By the rule of 8 + slot,
    // kLightingPointLightSlot has to mean binding 8 and kLightingMaskSlot binding 9, with the y
    // and z masks right after it; changing either constant means changing the GLSL.
    std::vector<BuiltinResource> resources = {
        {"g_albedoRGB", Type::Texture, 4, 1},            {"g_specularRGB", Type::Texture, 5, 1},
        {"g_normalXYZ", Type::Texture, 6, 1},            {"g_smooth_reflection_specpow", Type::Texture, 7, 1},
        {"g_light_accumulate", Type::Texture, 8, 1},     {"g_specular_accumulate", Type::Texture, 9, 1},
        {"g_depth", Type::Texture, 11, 1},               {"g_xgl_environment_map", Type::Texture, 10, 1},
        {"g_xgl_compute_point_light_array", Type::Structured, kLightingPointLightSlot, 1},
        {"g_point_light_mask_x", Type::Structured, kLightingMaskSlot, 1},
        {"g_point_light_mask_y", Type::Structured, kLightingMaskSlot + 1, 1},
        {"g_point_light_mask_z", Type::Structured, kLightingMaskSlot + 2, 1}};
    // The GLSL declares g_shadow_depth under XGL_SHADOWED alone, so the other variants have no
    // such texture to list.
    if (variant == LightingVariant::Shadowed) resources.push_back({"g_shadow_depth", Type::Texture, 15, 1});
    return resources;
}

// The lighting's source for one variant: the compute pass reads both
// cascades and always has the point lights' loop; the fragment pass reads
// the one cascade the software path draws and may leave that loop out.
// `entry` is the stage's own main.
std::string LightingGlsl(LightingVariant variant, bool oneCascade, bool pointLights, const char* entry) {
    // The order matters: #version first, then the macros before the #if lines that test them, then
    // the two blocks whose types and constants the lighting uses, and `entry` last because its
    // main calls Light. XGL_ONE_CASCADE has an effect in the shadowed variant alone, since
    // ShadowFactor is the one place that tests it.
    return std::string("#version 450\n") + kLightingDefines[static_cast<int>(variant)] +
           (oneCascade ? "#define XGL_ONE_CASCADE 1\n" : "#define XGL_ONE_CASCADE 0\n") +
           (pointLights ? "#define XGL_POINT_LIGHTS 1\n" : "#define XGL_POINT_LIGHTS 0\n") + kSystemBlockGlsl +
           kLightingBlockGlsl + kLightingGlsl + entry;
}
}  // namespace

bool CreateLightingShader(gs::ComputeShader& shader, LightingVariant variant) {
    const auto v = static_cast<int>(variant);
    // Not a static, unlike the binning source: the text depends on the variant, and a static would
    // keep the first variant's text for the later calls. The local string lives until the shader
    // has been created.
    const std::string glsl = LightingGlsl(variant, false, true, kLightingComputeGlsl);
    BuiltinShaderSpec spec;
    spec.glsl = glsl.c_str();
    spec.blocks = {kSystemBlock, kLightingBlock};
    // The two images are what sets the compute form's resources apart from the fragment form's:
    // image 0 takes the lit colour and image 1 the view depth, matching render targets 0 and 1
    // there.
    spec.resources = {{"g_color_out", Type::UavTyped, 0, 1}, {"g_view_z_out", Type::UavTyped, 1, 1}};
    for (const BuiltinResource& r : LightingInputs(variant)) spec.resources.push_back(r);
    return CreateBuiltinComputeShader(shader, kLightingNames[v], spec);
}

// Makes the fragment form of a lighting variant, reading one cascade. With pointLights false the
// loop is compiled out and g_point_light_count is ignored, so that shader suits just the frames
// without point lights; in others they would not show.
bool CreateLightingPixelShader(gs::PixelShader& shader, LightingVariant variant, bool pointLights) {
    const auto v = static_cast<int>(variant);
    const std::string glsl = LightingGlsl(variant, true, pointLights, kLightingPixelGlsl);
    BuiltinShaderSpec spec;
    spec.stage = pal::gpu::ShaderStage::Pixel;
    spec.glsl = glsl.c_str();
    spec.blocks = {kSystemBlock, kLightingBlock};
    // The outputs are render targets and need no entry here. The light and mask buffers stay
    // listed even without point lights, because their declarations stand outside the
    // XGL_POINT_LIGHTS test.
    spec.resources = LightingInputs(variant);
    const std::vector<uint8_t> blob = BuildShaderBlob(spec);
    if (shader.Create(&gs::Device::Get(), blob.data(), blob.size())) return true;
    tpk::DebugPrint("built-in pixel shader %s (fragment pass%s) could not be created\n", kLightingNames[v],
                    pointLights ? "" : " without point lights");
    return false;
}

// The shader reads no vertex buffer, block or texture, so the spec has just a stage and a source.
// Vertices 0, 1 and 2 land at (-1, -1), (3, -1) and (-1, 3), a triangle that contains the whole -1
// to 1 square. The positions come from gl_VertexID, so the draw must be three vertices starting at
// 0.
bool CreateFullScreenVertexShader(gs::VertexShader& shader) {
    BuiltinShaderSpec spec;
    spec.stage = pal::gpu::ShaderStage::Vertex;
    spec.glsl = kFullScreenVertexGlsl;
    const std::vector<uint8_t> blob = BuildShaderBlob(spec);
    if (shader.Create(&gs::Device::Get(), blob.data(), blob.size())) return true;
    tpk::DebugPrint("built-in vertex shader full-screen triangle could not be created\n");
    return false;
}

namespace {
// Describes what both post-combine forms read; the compute form adds its destination image. The
// spec is handed the string's character pointer, and both callers pass a static string that
// outlives it. Each bloom's coordinate is scaled and then capped, which keeps the lookup within
// the used part of its texture: with a multiplier of 0.5 and a maximum of 0.49, column 990 of 1000
// gives 0.495 and is held at 0.49.
BuiltinShaderSpec PostCombineSpec(const std::string& glsl) {
    BuiltinShaderSpec spec;
    spec.glsl = glsl.c_str();
    spec.blocks = {{"ComputePostCombineSetting", 2, kPostCombineBytes, {}}};
    // g_linear names no variable in the GLSL, whose sampler2D uniforms join texture and sampler;
    // filtering matters to the two blooms, as the scene colour is fetched by texel. g_tone_data in
    // slot 3 is binding 11 in the source, and its first float scales the scene, so the buffer must
    // hold at least one.
    spec.resources = {{"g_color", Type::Texture, 0, 1},
                      {"g_blur0", Type::Texture, 1, 1},
                      {"g_blur1", Type::Texture, 2, 1},
                      {"g_linear", Type::Sampler, 0, 1},
                      {"g_tone_data", Type::Structured, 3, 1}};
    return spec;
}
}  // namespace

bool CreatePostCombineShader(gs::ComputeShader& shader) {
    // The common part must come first because it carries the #version line and defines Combined.
    static const std::string glsl = std::string(kPostCombineCommonGlsl) + kPostCombineComputeGlsl;
    BuiltinShaderSpec spec = PostCombineSpec(glsl);
    // Slot 0 is used twice without a clash: g_dest is an image unit, g_color a texture unit.
    spec.resources.push_back({"g_dest", Type::UavTyped, 0, 1});
    return CreateBuiltinComputeShader(shader, "post combine", spec);
}

// The fragment form writes render target 0, so it takes the shared spec as it is and changes just
// the stage. It builds the blob itself, as the helper used above makes compute shaders. On failure
// it leaves a trace line and returns false, and the caller has to do without the shader.
bool CreatePostCombinePixelShader(gs::PixelShader& shader) {
    static const std::string glsl = std::string(kPostCombineCommonGlsl) + kPostCombinePixelGlsl;
    BuiltinShaderSpec spec = PostCombineSpec(glsl);
    spec.stage = pal::gpu::ShaderStage::Pixel;
    const std::vector<uint8_t> blob = BuildShaderBlob(spec);
    if (shader.Create(&gs::Device::Get(), blob.data(), blob.size())) return true;
    tpk::DebugPrint("built-in pixel shader post combine (fragment pass) could not be created\n");
    return false;
}

}  // namespace xgl::ren
