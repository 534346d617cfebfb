/*
 * Builds small GLSL compute programs with their constant buffers and runs them as passes over
 * textures and the tone buffer. Create fills one shared record; each pass returns at once without
 * it, and otherwise follows one path: fill the constants, bind the source for reading and the
 * destination for writing, dispatch enough groups to cover the area, unbind. The shaders discard
 * invocations outside the area, because groups are whole blocks. Block layouts exist three times,
 * in the GLSL, in the C++ structs and in the specs given to Create, and must change together.
 */
#include "graphics/deferred/ComputeUtility.h"

#include <cmath>
#include <cstring>

#include "base/text/DebugPrint.h"
#include "graphics/deferred/BuiltinShader.h"
#include "graphics/deferred/ComputeDispatch.h"
#include "graphics/device/Device.h"
#include "graphics/device/Texture.h"
#include "graphics/render/Context.h"

namespace xgl::ren {
namespace {

namespace gpu = pal::gpu;
using Type = gpu::ShaderInputType;

// Texture sources are read with integer loads; destinations are images of
// the post-process format.
#define XGL_COMPUTE_HEADER                                                     \
    "#version 450\n"                                                           \
    "layout(local_size_x = 16, local_size_y = 16) in;\n"                       \
    "layout(binding = 0) uniform sampler2D g_src;\n"                           \
    "const vec3 kLuma = vec3(0.298912, 0.586611, 0.114478);\n"

// The end of a tile is exclusive and the sum is divided by the texels really read, so a tile cut
// off at the edge still gives a true average. An empty tile would divide by zero, which is why
// both programs return before calling TileAverage. Despite its name, g_resize_src_width carries
// width and height.
#define XGL_RESIZE_COMMON                                                                  \
    XGL_COMPUTE_HEADER                                                                     \
    "layout(binding = 0, rgba16f) uniform writeonly image2D g_dest;\n"                     \
    "layout(std140, binding = 2) uniform ComputeResizeSetting {\n"                         \
    "    uvec2 g_resize_src_width;\n"                                                      \
    "    uvec2 g_resize_tile_size;\n"                                                      \
    "};\n"                                                                                 \
    "vec3 TileAverage(uvec2 start, uvec2 end) {\n"                                         \
    "    vec3 sum = vec3(0.0);\n"                                                          \
    "    for (uint y = start.y; y < end.y; ++y)\n"                                         \
    "        for (uint x = start.x; x < end.x; ++x) sum += texelFetch(g_src, ivec2(x, y), 0).rgb;\n" \
    "    return sum / float((end.x - start.x) * (end.y - start.y));\n"                     \
    "}\n"

// Each invocation writes one destination texel. With a source width of 10 and tiles of 4,
// invocations 0, 1 and 2 average columns 0-3, 4-7 and 8-9; invocation 3 would start at 12, past
// the end, and writes nothing.
const char* const kResizeGlsl = XGL_RESIZE_COMMON R"(
void main() {
    uvec2 start = gl_GlobalInvocationID.xy * g_resize_tile_size;
    uvec2 end = min(start + g_resize_tile_size, g_resize_src_width);
    if (start.x >= end.x || start.y >= end.y) return;
    vec3 c = TileAverage(start, end);
    imageStore(g_dest, ivec2(gl_GlobalInvocationID.xy), vec4(c, c.r));
}
)";

// Full 2 x 2 tiles take four direct fetches instead of the loops. An odd size leaves a partial
// tile at the edge, which falls back to TileAverage: at width 5, invocation 2 has only column 4.
const char* const kResize2x2Glsl = XGL_RESIZE_COMMON R"(
void main() {
    uvec2 start = gl_GlobalInvocationID.xy * g_resize_tile_size;
    uvec2 end = min(start + g_resize_tile_size, g_resize_src_width);
    if (start.x >= end.x || start.y >= end.y) return;
    vec3 c;
    if (end - start == uvec2(2, 2)) {
        ivec2 p = ivec2(start);
        c = (texelFetch(g_src, p, 0).rgb + texelFetch(g_src, p + ivec2(1, 0), 0).rgb +
             texelFetch(g_src, p + ivec2(0, 1), 0).rgb + texelFetch(g_src, p + ivec2(1, 1), 0).rgb) * 0.25;
    } else {
        c = TileAverage(start, end);
    }
    imageStore(g_dest, ivec2(gl_GlobalInvocationID.xy), vec4(c, c.r));
}
)";

// The colour is first scaled by the tone value, then faded in by its luminance. The cap scales all
// three channels alike, which keeps the hue: with luminance 4 and a maximum of 2 the result is
// halved. It compares the luminance before the fade, so the output's luminance stays at or below
// the maximum.
const char* const kHighPassGlsl = XGL_COMPUTE_HEADER R"(
layout(binding = 0, rgba16f) uniform writeonly image2D g_dest;
layout(std140, binding = 2) uniform ComputeHighPassSetting {
    uvec2 g_highpass_src_width;
    float g_highpass_border;
    float g_highpass_border_fade_mul;
    float g_highpass_border_fade_add;
    float g_highpass_max;
    uvec2 m_pad;
};
layout(std430, binding = 9) readonly buffer ToneData { float g_tone[]; };
void main() {
    uvec2 id = gl_GlobalInvocationID.xy;
    if (id.x >= g_highpass_src_width.x || id.y >= g_highpass_src_width.y) return;
    vec3 b = g_tone[0] * texelFetch(g_src, ivec2(id), 0).rgb;
    float l = dot(b, kLuma);
    vec3 r = b * clamp(l * g_highpass_border_fade_mul + g_highpass_border_fade_add, 0.0, 1.0);
    if (l > g_highpass_max) r *= g_highpass_max / l;
    imageStore(g_dest, ivec2(id), vec4(r, r.r));
}
)";

// The offsets are stored as integers in the x and y of each vec4, so their bits are reinterpreted;
// a numeric conversion would turn an offset of 1 into 0. Sample positions are clamped to the given
// size rather than the texture's, which repeats the edge texel and keeps out whatever lies beyond
// the area in use.
const char* const kGaussBlurGlsl = XGL_COMPUTE_HEADER R"(
layout(binding = 0, rgba16f) uniform writeonly image2D g_dest;
layout(std140, binding = 2) uniform ComputeGaussBlurSetting {
    vec4 g_gauss_param[15];
    uvec2 g_gauss_src_width;
    uvec2 g_gauss_pad;
};
void main() {
    uvec2 id = gl_GlobalInvocationID.xy;
    if (id.x >= g_gauss_src_width.x || id.y >= g_gauss_src_width.y) return;
    ivec2 last = ivec2(g_gauss_src_width) - 1;
    vec3 sum = vec3(0.0);
    for (int i = 0; i < 15; ++i) {
        ivec2 at = clamp(ivec2(id) + floatBitsToInt(g_gauss_param[i].xy), ivec2(0), last);
        sum += g_gauss_param[i].z * texelFetch(g_src, at, 0).rgb;
    }
    imageStore(g_dest, ivec2(id), vec4(sum, sum.r));
}
)";

// Moves the stored value part of the way towards target / measured, so the buffer must keep its
// contents between dispatches. A power of 1 uses the measured luminance, while 0 replaces it with
// the target and pulls the value towards 1. With target 0.5, luminance 0.25, power 1, lerp 0.1 and
// a stored 1, the goal is 2 and the new value 1.1. The floor of 0.0001 keeps a black image from
// dividing by zero at full power.
const char* const kToneLerpGlsl = R"(#version 450
layout(local_size_x = 1, local_size_y = 1) in;
layout(binding = 0) uniform sampler2D g_src;
layout(std140, binding = 2) uniform ComputeToneLerpSetting {
    float g_tone_lerp_brightness_target;
    float g_tone_lerp_brightness_lerp;
    float g_tone_power;
    uint g_tone_lerp_pad;
};
layout(std430, binding = 0) buffer ToneOut { float g_dest[]; };
void main() {
    float l = max(dot(texelFetch(g_src, ivec2(0), 0).rgb, vec3(0.298912, 0.586611, 0.114478)), 0.0001);
    float t = g_tone_lerp_brightness_target;
    float measured = t + clamp(g_tone_power, 0.0, 1.0) * (l - t);
    float v = g_dest[0];
    g_dest[0] = v + g_tone_lerp_brightness_lerp * (t / measured - v);
}
)";

// Only the z and w of the unprojected point are needed, so two dot products stand in for the full
// product of row vector q and the matrix. Depths of 1 or more skip the division and get a fixed
// far value. The bounds come from the destination image, as the block carries no integer size.
const char* const kDepthToViewZGlsl = XGL_COMPUTE_HEADER R"(
layout(binding = 0, r32f) uniform writeonly image2D g_dest;
layout(std140, binding = 2) uniform ComputeDepthToViewZSetting {
    mat4 g_depth_to_vz_inv_projection;
    vec2 g_depth_to_vz_inv_screen_size;
    uvec2 m_depth_to_vz_pad;
};
void main() {
    ivec2 id = ivec2(gl_GlobalInvocationID.xy);
    if (any(greaterThanEqual(id, imageSize(g_dest)))) return;
    float d = texelFetch(g_src, id, 0).r;
    float z = -1000000.0;
    if (d < 1.0) {
        vec4 q = vec4(2.0 * float(id.x) * g_depth_to_vz_inv_screen_size.x - 1.0,
                      2.0 * float(id.y) * g_depth_to_vz_inv_screen_size.y - 1.0, d, 1.0);
        z = dot(q, g_depth_to_vz_inv_projection[2]) / dot(q, g_depth_to_vz_inv_projection[3]);
    }
    imageStore(g_dest, id, vec4(z));
}
)";

#undef XGL_RESIZE_COMMON
#undef XGL_COMPUTE_HEADER

// Sets the block's slot to 2 whatever the caller passed, to agree with the binding in the GLSL and
// the slot the passes give to Constants.
BuiltinShaderSpec Spec(const char* glsl, BuiltinBlock block, std::vector<BuiltinResource> resources) {
    BuiltinShaderSpec spec;
    spec.glsl = glsl;
    block.slot = 2;
    spec.blocks.push_back(std::move(block));
    spec.resources = std::move(resources);
    return spec;
}

// Both entries can use slot 0 because textures and writable views are numbered separately.
const std::vector<BuiltinResource> kTextureToImage = {{"g_src", Type::Texture, 0, 1},
                                                      {"g_dest", Type::UavTyped, 0, 1}};

struct ResizeConstants {
    uint32_t width, height, tileWidth, tileHeight;
};
// Scalars pack tightly after the leading pair: border is at byte 8, fadeMul at 12, fadeAdd at 16
// and maximum at 20. The padding fills bytes 24 to 31.
struct HighPassConstants {
    uint32_t width, height;
    float border, fadeMul, fadeAdd, maximum;
    uint32_t pad[2];
};
// Fifteen taps of 16 bytes end at byte 240, where the size follows. GaussTap has to stay 16 bytes,
// the std140 stride of a vec4 array.
struct GaussConstants {
    ComputeUtility::GaussTap taps[ComputeUtility::kGaussTaps];
    uint32_t width, height;
    uint32_t pad[2];
};
struct ToneConstants {
    float target, lerp, power;
    uint32_t pad;
};
// These sizes equal the block sizes in the specs below. A field added on one side only would shift
// what the shader reads, so it should stop the build here.
static_assert(sizeof(ResizeConstants) == 16 && sizeof(HighPassConstants) == 32 && sizeof(GaussConstants) == 256 &&
              sizeof(ToneConstants) == 16);

gpu::ShaderResourceView* SourceView(const gs::TextureBase& texture) { return texture.ShaderView(); }
// A texture without a resource gives null, which the pass then binds as an empty slot.
gpu::UnorderedAccessView* DestinationView(const gs::TextureBase& texture) {
    return texture.Resource() ? texture.Resource()->unorderedView.Get() : nullptr;
}
gpu::ShaderResourceView* BufferView(const gs::StructuredBuffer& buffer) {
    return buffer.Resource() ? buffer.Resource()->srv.Get() : nullptr;
}
gpu::UnorderedAccessView* BufferUav(const gs::StructuredBuffer& buffer) {
    return buffer.Resource() ? buffer.Resource()->uav.Get() : nullptr;
}

}  // namespace

// Starts from a fresh record, so nothing of an earlier call is mixed in. The device is remembered
// because Release needs it for the hand-over.
bool ComputeUtility::Create() {
    ReleaseResource();
    m_resource = tpk::ut::MakeShared<Resource>();
    m_device = &gs::Device::Get();
    Resource& r = *m_resource;
    // Both resize programs share this block and one constant buffer, since they declare the same
    // uniforms.
    const BuiltinBlock resizeBlock{"ComputeResizeSetting", 2, 16,
                                   {{"g_resize_src_width", 0, 8}, {"g_resize_tile_size", 8, 8}}};
    CreateBuiltinComputeShader(r.resize, "resize", Spec(kResizeGlsl, resizeBlock, kTextureToImage));
    CreateBuiltinComputeShader(r.resize2x2, "resize2x2", Spec(kResize2x2Glsl, resizeBlock, kTextureToImage));
    r.resizeConstants.CreateNative(m_device, sizeof(ResizeConstants), nullptr);
    std::vector<BuiltinResource> highPassResources = kTextureToImage;
    // Slot 1 is where HighPass binds the tone buffer; it differs from the binding number in the
    // GLSL.
    highPassResources.push_back({"g_tone", Type::Structured, 1, 1});
    CreateBuiltinComputeShader(r.highPass, "high pass",
                               Spec(kHighPassGlsl,
                                    {"ComputeHighPassSetting", 2, 32,
                                     {{"g_highpass_src_width", 0, 8},
                                      {"g_highpass_border", 8, 4},
                                      {"g_highpass_border_fade_mul", 12, 4},
                                      {"g_highpass_border_fade_add", 16, 4},
                                      {"g_highpass_max", 20, 4}}},
                                    highPassResources));
    r.highPassConstants.CreateNative(m_device, sizeof(HighPassConstants), nullptr);
    CreateBuiltinComputeShader(r.gaussBlur, "gauss blur",
                               Spec(kGaussBlurGlsl,
                                    {"ComputeGaussBlurSetting", 2, 256,
                                     {{"g_gauss_param", 0, 240}, {"g_gauss_src_width", 240, 8}}},
                                    kTextureToImage));
    r.gaussBlurConstants.CreateNative(m_device, sizeof(GaussConstants), nullptr);
    // The destination is a structured buffer here, not an image, so the shared resource list does
    // not fit.
    CreateBuiltinComputeShader(r.toneLerp, "tone lerp",
                               Spec(kToneLerpGlsl,
                                    {"ComputeToneLerpSetting", 2, 16,
                                     {{"g_tone_lerp_brightness_target", 0, 4},
                                      {"g_tone_lerp_brightness_lerp", 4, 4},
                                      {"g_tone_power", 8, 4}}},
                                    {{"g_src", Type::Texture, 0, 1}, {"g_dest", Type::UavStructured, 0, 1}}));
    r.toneLerpConstants.CreateNative(m_device, sizeof(ToneConstants), nullptr);
    CreateBuiltinComputeShader(r.depthToViewZ, "depth to view z",
                               Spec(kDepthToViewZGlsl,
                                    {"ComputeDepthToViewZSetting", 2, 80,
                                     {{"g_depth_to_vz_inv_projection", 0, 64},
                                      {"g_depth_to_vz_inv_screen_size", 64, 8}}},
                                    kTextureToImage));
    // No C++ struct mirrors this block: 64 bytes of matrix, 8 of inverse screen size and 8 of
    // padding make the 80, which has to match the spec above.
    r.depthToViewZConstants.CreateNative(m_device, 80, nullptr);
    return true;
}

void ComputeUtility::Release() {
    if (m_device) {
        // The device must receive the record before the handle is reset below. Clearing m_device
        // makes a second Release do no more than reset an empty handle.
        m_device->DestroyResource(m_resource);
        m_device = nullptr;
    }
    m_resource.Reset();
}

void ComputeUtility::GaussTaps(GaussTap (&taps)[kGaussTaps], bool vertical) {
    // The weights follow a Gaussian with a sigma of 3 texels: 18 is 2 x 3 x 3, and 56.548668 is 2
    // pi x 9.
    const float scale = 1.0f / std::sqrt(56.548668f);
    auto weight = [scale](int i) { return std::exp(-static_cast<float>(i * i) / 18.0f) * scale; };
    taps[0] = {0, 0, weight(0), 0};
    for (int i = 1; i <= 7; ++i) {
        taps[i] = {vertical ? 0 : i, vertical ? i : 0, weight(i), 0};
        // Index 7 + i puts the negative offsets in 8 to 14, directly after the positive ones in 1
        // to 7.
        taps[7 + i] = {vertical ? 0 : -i, vertical ? -i : 0, weight(i), 0};
    }
    float sum = 0.0f;
    for (const GaussTap& t : taps) sum += t.weight;
    // Cutting the curve off at 7 texels leaves a sum of about 0.988. Without this division each
    // blur would darken the image by over one percent, and twice that over both directions.
    for (GaussTap& t : taps) t.weight /= sum;
}

void ComputeUtility::Resize(gs::Context& context, const gs::TextureBase& destination, const gs::TextureBase& source,
                            uint32_t width, uint32_t height, uint32_t tileWidth, uint32_t tileHeight) const {
    if (!m_resource) return;
    // A zero tile would make the span in Groups zero and divide by it.
    if (tileWidth == 0 || tileHeight == 0) {
        tpk::DebugPrint("ComputeUtility::Resize: empty tile %u x %u refused\n", tileWidth, tileHeight);
        return;
    }
    const Resource& r = *m_resource;
    const ResizeConstants constants{width, height, tileWidth, tileHeight};
    // The program for 2 x 2 tiles is chosen only when both sides are 2; a tile of 2 x 1 takes the
    // general one.
    const gs::ComputeShader& shader = tileWidth == 2 && tileHeight == 2 ? r.resize2x2 : r.resize;
    ComputeDispatch d(context);
    d.Constants(2, NativeOf(r.resizeConstants), &constants);
    d.Resource(0, SourceView(source));
    d.Uav(0, DestinationView(destination));
    d.Shader(shader.Native());
    // One group covers 16 tiles per side, rounded up. A width of 100 with tiles of 4 spans 64
    // texels per group and needs 2 groups: 32 invocations, of which 25 write.
    d.Dispatch(Groups(width, tileWidth), Groups(height, tileHeight), 1);
    d.Unbind(true);
}

void ComputeUtility::HighPass(gs::Context& context, const gs::TextureBase& destination,
                              const gs::TextureBase& source, const gs::StructuredBuffer& tone, uint32_t width,
                              uint32_t height, float border, float fade, float maximum) const {
    if (!m_resource) return;
    const Resource& r = *m_resource;
    // A fade of zero is a hard threshold at the border; dividing by it
    // would fill the bloom with NaN.
    const float f = fade > 1e-6f ? fade : 1e-6f;
    // The two factors make a ramp that is 0 at border - f and 1 at border. With a border of 1 and
    // a fade of 0.5 they are 2 and -1, so a luminance of 0.75 passes at half strength. A negative
    // fade also ends up at the minimum f.
    const HighPassConstants constants{width, height, border, 1.0f / f, -(border - f) / f, maximum, {0, 0}};
    ComputeDispatch d(context);
    d.Constants(2, NativeOf(r.highPassConstants), &constants);
    d.Resource(0, SourceView(source));
    d.Resource(1, BufferView(tone));
    d.Uav(0, DestinationView(destination));
    d.Shader(r.highPass.Native());
    d.Dispatch(Groups(width, 1), Groups(height, 1), 1);
    // The constants may stay bound, since the next pass puts its own buffer in slot 2. The views
    // have to go, because the post combine reads this destination as the source of the following
    // blur.
    d.Unbind(false);
}

// Blurs along one axis; a full blur takes two calls, with the first destination as the second
// source. That costs 30 fetches per texel instead of 225. Source and destination must be different
// textures, or later invocations would read texels already blurred.
void ComputeUtility::GaussBlur(gs::Context& context, const gs::TextureBase& destination,
                               const gs::TextureBase& source, uint32_t width, uint32_t height, bool vertical) const {
    if (!m_resource) return;
    const Resource& r = *m_resource;
    GaussConstants constants{};
    GaussTaps(constants.taps, vertical);
    constants.width = width;
    constants.height = height;
    ComputeDispatch d(context);
    d.Constants(2, NativeOf(r.gaussBlurConstants), &constants);
    d.Resource(0, SourceView(source));
    d.Uav(0, DestinationView(destination));
    d.Shader(r.gaussBlur.Native());
    // With a tile of 1, a group covers 16 texels per side: a width of 100 takes 7 groups, and the
    // shader drops the columns from 100 to 111.
    d.Dispatch(Groups(width, 1), Groups(height, 1), 1);
    d.Unbind(false);
}

// Reads only texel (0, 0) of the source, so the image has to be reduced to a single average texel
// first, as the loop in the post combine does.
void ComputeUtility::ToneLerp(gs::Context& context, const gs::StructuredBuffer& tone, const gs::TextureBase& source,
                              float target, float lerp, float power) const {
    if (!m_resource) return;
    const Resource& r = *m_resource;
    const ToneConstants constants{target, lerp, power, 0};
    ComputeDispatch d(context);
    d.Constants(2, NativeOf(r.toneLerpConstants), &constants);
    d.Resource(0, SourceView(source));
    d.Uav(0, BufferUav(tone));
    d.Shader(r.toneLerp.Native());
    // One group of one invocation, so each call moves the stored value exactly one step; calling
    // twice in a frame would adapt faster.
    d.Dispatch(1, 1, 1);
    // Frees the tone buffer from writing, so that later passes can bind it for reading.
    d.Unbind(false);
}

}  // namespace xgl::ren
