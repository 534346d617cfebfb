// The map renderer's screen-space sun and sky pass.
#include <cmath>
#include <cstring>

#include "base/text/DebugPrint.h"
#include "graphics/deferred/BuiltinShader.h"
#include "graphics/deferred/ComputeDispatch.h"
#include "graphics/device/Device.h"
#include "graphics/model/ModelResource.h"
#include "graphics/render/Context.h"
#include "map/loading/MapEnvironment.h"
#include "map/loading/MapMgr.h"
#include "map/rendering/MapRenderer.h"

namespace map {

namespace {

namespace gpu = pal::gpu;
using Type = gpu::ShaderInputType;

// Sky where the lit image shows no geometry (its alpha is the geometry's
// cover), the sun disc and its halo around the sun's screen position where
// the sun is ahead. Textures are read by texel, so that no sampler state of
// the texture changes the result; the sky's gradient is interpolated between
// its rows here, in floating point, since a few rows stretched over the
// screen would show as steps.
const char* const kPostPassGlsl = R"(#version 450
layout(local_size_x = 16, local_size_y = 16) in;
layout(binding = 2) uniform sampler2D g_source;
layout(binding = 3) uniform sampler2D g_sun;
layout(binding = 4) uniform sampler2D g_halo;
layout(binding = 5) uniform sampler2D g_sky;
layout(binding = 0, rgba16f) uniform writeonly image2D g_dest;
layout(std140, binding = 0) uniform MapPostPass {
    vec4 g_sun_mask;
    vec4 g_sizes;
    vec4 g_sun_color;
    vec4 g_halo_color;
    vec4 g_sky_color;
    vec4 g_sun_screen;
    vec4 g_sun_facing;
    vec4 g_projection;
    vec4 g_inverse_view[3];
};
vec4 Texel(sampler2D t, vec2 uv) {
    ivec2 size = textureSize(t, 0);
    ivec2 at = clamp(ivec2(floor(uv * vec2(size))), ivec2(0), size - 1);
    return texelFetch(t, at, 0);
}
// The gradient's column at the middle, rows blended by where v falls
// between their centres (the first and last rows held beyond them).
vec4 Gradient(sampler2D t, float v) {
    ivec2 size = textureSize(t, 0);
    float row = clamp(v * float(size.y) - 0.5, 0.0, float(size.y - 1));
    int first = int(floor(row));
    int second = min(first + 1, size.y - 1);
    int column = size.x / 2;
    return mix(texelFetch(t, ivec2(column, first), 0), texelFetch(t, ivec2(column, second), 0), row - float(first));
}
// The disc of a texture `size` pixels across centred on the sun.
vec4 Disc(sampler2D t, vec2 p, float size) {
    if (size <= 0.0) return vec4(0.0);
    vec2 uv = (p - g_sun_screen.xy) / size + 0.5;
    if (any(lessThan(uv, vec2(0.0))) || any(greaterThanEqual(uv, vec2(1.0)))) return vec4(0.0);
    return Texel(t, uv);
}
void main() {
    ivec2 id = ivec2(gl_GlobalInvocationID.xy);
    ivec2 size = imageSize(g_dest);
    if (id.x >= size.x || id.y >= size.y) return;
    vec4 src = texelFetch(g_source, id, 0);
    vec2 p = vec2(id) + 0.5;
    vec2 ndc = vec2(p.x / float(size.x) * 2.0 - 1.0, 1.0 - p.y / float(size.y) * 2.0);
    float t = g_projection.x;
    vec4 v = vec4(ndc.x * t * float(size.x) / float(size.y), ndc.y * t, -1.0, 0.0);
    vec3 dir = normalize(vec3(dot(v, g_inverse_view[0]), dot(v, g_inverse_view[1]), dot(v, g_inverse_view[2])));
    vec3 sky = Gradient(g_sky, clamp(0.5 - 0.5 * dir.y, 0.0, 1.0)).rgb * g_sky_color.rgb;
    float open = 1.0 - clamp(src.a, 0.0, 1.0);
    vec3 colour = mix(src.rgb, sky, open);
    if (g_sun_facing.x > 0.0) {
        vec4 sun = Disc(g_sun, p, g_sizes.z) * g_sun_color;
        vec4 halo = Disc(g_halo, p, g_sizes.x) * g_halo_color;
        colour += (sun.rgb * sun.a + halo.rgb * halo.a) * g_sun_facing.x * open * g_sun_mask.x;
    }
    imageStore(g_dest, id, vec4(colour, src.a));
}
)";

void Row(float (&row)[4], float a, float b, float c, float d) {
    row[0] = a;
    row[1] = b;
    row[2] = c;
    row[3] = d;
}

}  // namespace

const char* MapRenderer::PostPass::ShaderText() { return kPostPassGlsl; }

// Stops at the first part that fails and returns false; Dispatch checks IsCreated before it uses
// any of them.
bool MapRenderer::PostPass::Create(xgl::gs::Device& device) {
    xgl::ren::BuiltinShaderSpec spec;
    spec.glsl = kPostPassGlsl;
    // The shader's block is eleven vec4, 176 bytes in std140, and Constants is uploaded as it
    // stands, so the two must keep the same order and size.
    spec.blocks.push_back({"MapPostPass", 0, sizeof(Constants), {}});
    // The slots must match both the bindings in the shader text and the numbers Dispatch binds to:
    // textures at 2 to 5, the written image at 0.
    spec.resources = {{"g_source", Type::Texture, 2, 1}, {"g_sun", Type::Texture, 3, 1},
                      {"g_halo", Type::Texture, 4, 1},   {"g_sky", Type::Texture, 5, 1},
                      {"g_dest", Type::UavTyped, 0, 1}};
    if (!xgl::ren::CreateBuiltinComputeShader(m_shader, "map post pass", spec)) return false;
    if (!m_constants.CreateNative(&device, sizeof(Constants), nullptr)) {
        tpk::DebugPrint("MapRenderer::PostPass : no constant buffer\n");
        return false;
    }
    gpu::SamplerDesc sampler;
    // The shader reads with texelFetch, which ignores filtering, so these settings do not affect
    // the picture.
    sampler.Filter = gpu::Filter::MinMagMipLinear;
    sampler.MipLODBias = 0.0f;
    sampler.MaxAnisotropy = 1;
    sampler.ComparisonFunc = gpu::ComparisonFunc::Never;
    for (float& c : sampler.BorderColor) c = 0.0f;
    sampler.MinLOD = -3.4028235e38f;
    sampler.MaxLOD = 3.4028235e38f;
    if (!m_sampler.Create(device, sampler)) {
        tpk::DebugPrint("MapRenderer::PostPass : no sampler\n");
        return false;
    }
    return true;
}

void MapRenderer::PostPass::FillConstants(const MapEnvironment& e, const xgs::umbra::RenderSetting& view,
                                          uint32_t width, uint32_t height, Constants& out) {
    std::memset(&out, 0, sizeof(out));
    Row(out.sunMask, e.sunMaskAlpha, 0.0f, 0.0f, 0.0f);
    // Sizes are in pixels; the shader takes the halo's from x and the sun's from z, and a size of
    // 0 or less draws no disc.
    Row(out.sizes, e.haloTextureSize, e.haloTextureSize, e.sunTextureSize, e.sunTextureSize);
    std::memcpy(out.sunColor, e.sunTextureColor.data(), 16);
    std::memcpy(out.haloColor, e.haloTextureColor.data(), 16);
    std::memcpy(out.skyColor, e.skyTextureColor.data(), 16);
    // The sum of the two positions serves as a direction towards the sun. A zero sum is left as it
    // is, which makes the facing value below 0 and keeps the sun off.
    float d[3] = {e.sunPosition[0] + e.lightPosition[0], e.sunPosition[1] + e.lightPosition[1],
                  e.sunPosition[2] + e.lightPosition[2]};
    const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (length > 0.0f)
        for (float& c : d) c /= length;
    tpk::mt::Matrix inverse = tpk::mt::kIdentityMatrix;
    // A view matrix that cannot be inverted falls back to the identity, so the pass still gets
    // finite axes and a camera at the origin.
    if (!tpk::mt::Matrix::Inverse(inverse, view.view)) inverse = tpk::mt::kIdentityMatrix;
    float p[4];
    // Row 3 of the inverse view is the camera's position, so the sun is placed at a fixed distance
    // from the camera and does not shift as the camera moves.
    for (int c = 0; c < 3; ++c) p[c] = inverse.m[3][c] + d[c] * kSunDistance;
    p[3] = e.sunPosition[3];
    tpk::mt::Matrix viewProjection;
    tpk::mt::Matrix::Multiply(viewProjection, view.view, view.projection);
    float clip[4];
    // Points are row vectors here, so each clip component is the point times one column of the
    // matrix.
    for (int c = 0; c < 4; ++c)
        clip[c] = p[0] * viewProjection.m[0][c] + p[1] * viewProjection.m[1][c] + p[2] * viewProjection.m[2][c] +
                  p[3] * viewProjection.m[3][c];
    // Avoids a division by zero for a sun level with the camera plane. With the sun behind the
    // camera the divided position is mirrored, but the shader draws no disc then because the
    // facing value is not positive.
    const float w = clip[3] != 0.0f ? clip[3] : 1.0f;
    const float x = (clip[0] / w + 1.0f) * 0.5f * static_cast<float>(width);
    // Clip space points up and pixel rows count down, hence the flip: on an image 1080 high a clip
    // y of 1 lands on row 0 and a clip y of 0 on row 540.
    const float y = (1.0f - (clip[1] / w + 1.0f) * 0.5f) * static_cast<float>(height);
    Row(out.sunScreen, x, y, clip[2], 1.0f);
    // The view looks along the axis whose points have a positive clip w.
    const float sign = view.projection.m[2][3] < 0.0f ? -1.0f : 1.0f;
    // The cosine of the angle between the view direction and the sun. The shader both tests it and
    // multiplies by it, so a sun 60 degrees off the view axis adds half its light.
    float facing = 0.0f;
    for (int c = 0; c < 3; ++c) facing += d[c] * sign * inverse.m[2][c];
    Row(out.sunFacing, facing, d[1], d[2], e.sunPosition[3]);
    const float p11 = view.projection.m[1][1];
    // The inverse of this entry is the tangent of half the vertical field of view: about 0.577 for
    // 60 degrees. The shader scales its view rays by it and widens x by the aspect ratio.
    Row(out.projection, p11 != 0.0f ? 1.0f / p11 : 0.0f, 0.0f, 0.0f, 0.0f);
    // Stores the columns of the inverse as rows, so that the shader gets each world component of a
    // ray with one dot product. Its rays have w = 0, which leaves the camera's position out.
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 4; ++r) out.inverseView[c][r] = inverse.m[r][c];
}

bool MapRenderer::PostPass::Run(xgl::gs::Context& context, const xgs::umbra::RenderSetting& view, MapMgr* manager,
                                const xgl::gs::TextureBase& source, const xgl::gs::TextureBase& destination) {
    // The handle keeps the environment alive for the whole pass; without a manager it is empty and
    // the next overload returns false.
    const tpk::ut::SmartPtr<MapEnvironment> environment =
        manager ? manager->GetEnvironment() : tpk::ut::SmartPtr<MapEnvironment>();
    return Run(context, view, environment, source, destination);
}

bool MapRenderer::PostPass::Run(xgl::gs::Context& context, const xgs::umbra::RenderSetting& view,
                                const tpk::ut::SmartPtr<MapEnvironment>& environment,
                                const xgl::gs::TextureBase& source, const xgl::gs::TextureBase& destination) {
    // The first sky texture is required because the shader fills every uncovered pixel from it.
    if (!view.seen || !environment || !res::TextureViewOf(environment->skyTextures[0].Get())) return false;
    return Dispatch(context, view, environment, source, destination);
}

bool MapRenderer::PostPass::Dispatch(xgl::gs::Context& context, const xgs::umbra::RenderSetting& view,
                                     const tpk::ut::SmartPtr<MapEnvironment>& environment,
                                     const xgl::gs::TextureBase& source, const xgl::gs::TextureBase& destination) {
    // Clears earlier bindings first, since an image still bound for reading cannot be written by
    // the dispatch at the same time.
    context.Unbind(xgl::gs::Context::kUnbindResources | xgl::gs::Context::kUnbindConstantBuffers);
    const uint32_t width = destination.Width(), height = destination.Height();
    gpu::UnorderedAccessView* target = destination.Resource() ? destination.Resource()->unorderedView.Get() : nullptr;
    // Without an image to write, nothing is dispatched: the caller must not
    // swap an unwritten image in.
    if (!environment || !IsCreated() || width == 0 || height == 0 || !target || !source.ShaderView()) return false;
    Constants constants;
    // Uses the destination's size, so the sun's position is in the same pixels the shader compares
    // it with.
    FillConstants(*environment, view, width, height, constants);
    {
        xgl::ren::ComputeDispatch d(context);
        d.Constants(0, xgl::ren::NativeOf(m_constants), &constants);
        d.Uav(0, target);
        d.Resource(2, source.ShaderView());
        d.Resource(3, res::TextureViewOf(environment->sunTexture.Get()));
        d.Resource(4, res::TextureViewOf(environment->haloTexture.Get()));
        d.Resource(5, res::TextureViewOf(environment->skyTextures[0].Get()));
        d.Sampler(1, m_sampler.Native());
        d.Shader(m_shader.Native());
        // The shader works in tiles of 16 by 16. A height of 1080 takes 68 tiles, and the 8 rows
        // past the image return early in the shader.
        d.Dispatch(Groups(width), Groups(height), 1);
        // The dispatch has changed bindings behind the back of whichever draw helper set up the
        // context; dropping the owner tag makes such a helper apply its whole state again.
        context.ownerTag = xgl::gs::Context::kNoOwner;
        d.Unbind(true);
    }
    // Releases the source and the written image, so that the caller can swap them and bind either
    // in its other role.
    context.Unbind(xgl::gs::Context::kUnbindResources | xgl::gs::Context::kUnbindConstantBuffers);
    return true;
}

}  // namespace map
