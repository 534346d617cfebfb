// The volume lights of the deferred renderer (spot lights as pyramids with a
// projected mask, bar lights as boxes around a segment), drawn instanced into
// the two light-accumulation targets, and the utility effect whose shaders
// draw them.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "base/text/DebugPrint.h"
#include "graphics/deferred/BuiltinShader.h"
#include "graphics/deferred/DeferredRenderSystem.h"
#include "graphics/deferred/DeferredShaders.h"
#include "graphics/device/Device.h"
#include "graphics/render/Context.h"

namespace xgl::ren {
namespace {

namespace gpu = pal::gpu;
using tpk::mt::Matrix;
using tpk::mt::Vector;

constexpr const char16_t* kUtilityEffectName = u"__xgl::ren::DeferredRenderSystem::Utility__";
// The position in this list is the texture's index everywhere else: Spec binds index i at slot 1 +
// i and CreateUtilityEffect looks its declaration up by the same i. The GLSL bindings below must
// follow, so g_depth, at index 6, has binding 7. Reordering one list without the other makes
// shaders sample the wrong target.
constexpr const char* kTextureNames[DeferredRenderSystem::kUtilityTextures] = {
    "g_albedoRGB",         "g_specularRGB",         "g_normalXYZ", "g_smooth_reflection_specpow",
    "g_light_accumulate",  "g_specular_accumulate", "g_depth",     "g_spotlight_mask"};
constexpr const char* kLinearSamplerName = "g_linear_sampler_state";

// The instance array sits at shader-resource slot 0 of both stages: the GPU
// layer's GL backend gives structured views storage bindings (8 + slot) for
// the low slots only. Textures take units 1 to 8, in the order of the names
// above; the mask's unit samples with the linear sampler in the same slot.
constexpr uint32_t kInstanceSlot = 0;
constexpr uint32_t kFirstTextureSlot = 1;
constexpr uint32_t kMaskSlot = kFirstTextureSlot + DeferredRenderSystem::kUtilityMaskTexture;

const char* const kTexturesGlsl = R"(
layout(binding = 1) uniform sampler2D g_albedoRGB;
layout(binding = 2) uniform sampler2D g_specularRGB;
layout(binding = 3) uniform sampler2D g_normalXYZ;
layout(binding = 4) uniform sampler2D g_smooth_reflection_specpow;
layout(binding = 5) uniform sampler2D g_light_accumulate;
layout(binding = 6) uniform sampler2D g_specular_accumulate;
layout(binding = 7) uniform sampler2D g_depth;
layout(binding = 8) uniform sampler2D g_spotlight_mask;
)";

// The std430 layouts must match the float arrays that SpotLightElement and BarLightElement fill. A
// spot light is 48 + 64 + 12 + 4 = 128 bytes (32 floats), a bar light 48 + 16 + 16 + 16 = 96 bytes
// (24 floats). Each vec3 is followed by a float that fills its fourth component, so no hidden
// padding arises. Binding 8 is 8 + kInstanceSlot.
const char* const kVolumeArraysGlsl = R"(
struct SpotLight { vec4 m_world[3]; mat4 m_view_projection; vec3 m_color; float m_distance; };
struct BarLight { vec4 m_world[3]; vec3 m_position; float m_length; vec3 m_vector; float m_distance;
                  vec3 m_color; float m_pad0; };
#ifdef SPOT
layout(std430, binding = 8) readonly buffer SpotLightArray { SpotLight g_spot_light_array[]; };
#define LIGHT g_spot_light_array
#else
layout(std430, binding = 8) readonly buffer BarLightArray { BarLight g_bar_light_array[]; };
#define LIGHT g_bar_light_array
#endif
)";

// m_world holds the matrix by columns with the translation in w, so three dot products with
// (position, 1) give the world position. The instance index is passed on flat, as integer varyings
// must be, so that the pixel stage reads the same array element.
const char* const kVolumeVertexGlsl = R"(
layout(location = 0) in vec3 in_POSITION;
layout(location = 0) flat out int v_instance;
void main() {
    vec4 p = vec4(in_POSITION, 1.0);
    vec3 w = vec3(dot(p, LIGHT[gl_InstanceID].m_world[0]), dot(p, LIGHT[gl_InstanceID].m_world[1]),
                  dot(p, LIGHT[gl_InstanceID].m_world[2]));
    gl_Position = vec4(w, 1.0) * g_xgl_view_projection;
    v_instance = gl_InstanceID;
}
)";

const char* const kVolumePixelGlsl = R"(
layout(location = 0) flat in int v_instance;
layout(location = 0) out vec4 o_light;
layout(location = 1) out vec4 o_specular;
void main() {
    ivec2 q = ivec2(gl_FragCoord.xy);
    vec2 size = vec2(textureSize(g_depth, 0));
    float d = texelFetch(g_depth, q, 0).r;
    if (d > 0.9999) discard;
    vec2 ndc = vec2(gl_FragCoord.x / size.x * 2.0 - 1.0, -(gl_FragCoord.y / size.y * 2.0 - 1.0));
    vec4 wp = vec4(ndc, d, 1.0) * g_xgl_view_projection_inverse;
    vec3 P = wp.xyz / wp.w;
    vec3 N = texelFetch(g_normalXYZ, q, 0).xyz;
    float n = length(N);
    if (n < 0.001) discard;
    N /= n;
    vec3 R = normalize(reflect(P - CameraPosition(), N));
    float power = max(texelFetch(g_smooth_reflection_specpow, q, 0).b, 0.001);
    vec3 specularColor = texelFetch(g_specularRGB, q, 0).rgb;
#ifdef SPOT
    SpotLight l = g_spot_light_array[v_instance];
    vec3 origin = vec3(l.m_world[0].w, l.m_world[1].w, l.m_world[2].w);
#else
    BarLight l = g_bar_light_array[v_instance];
    float t = clamp(dot(P - l.m_position, l.m_vector), 0.0, l.m_length);
    vec3 origin = l.m_position + t * l.m_vector;
#endif
    vec3 D = P - origin;
    float len = length(D);
    if (len > l.m_distance || len <= 0.0) discard;
    D /= len;
    float a = 1.0 - len / l.m_distance;
    float k = -dot(D, N);
    if (k < 0.0) discard;
    k = clamp(k, 0.0, 1.0);
#ifdef SPOT
    vec4 pr = vec4(P, 1.0) * l.m_view_projection;
    if (pr.w <= 0.0) discard;
    pr.xyz /= pr.w;
    if (abs(pr.x) > 1.0 || abs(pr.y) > 1.0 || pr.z < 0.0 || pr.z > 1.0) discard;
    vec3 mask = textureLod(g_spotlight_mask, vec2(0.5 - 0.5 * pr.x, 0.5 - 0.5 * pr.y), 0.0).rgb;
    vec3 light = mask * a * l.m_color;
    o_light = vec4(k * light, 1.0);
    o_specular = vec4(pow(max(-dot(D, R), 0.0001), power) * specularColor * light, 1.0);
#else
    o_light = vec4(k * a * l.m_color, 1.0);
    o_specular = vec4(a * pow(max(-dot(D, R), 0.0001), power) * specularColor * l.m_color, 1.0);
#endif
}
)";

// Full-screen techniques over the G-buffer: a directional and ambient light
// accumulation, and the combine of albedo, accumulated light and specular.
const char* const kScreenVertexGlsl = R"(
layout(location = 0) in vec2 in_POSITION;
layout(location = 1) in vec2 in_TEXCOORD;
layout(location = 0) out vec2 v_uv;
void main() {
    gl_Position = vec4(in_POSITION, 0.0, 1.0);
    v_uv = in_TEXCOORD;
}
)";

// With BASIC, a pixel gets the ambient colour plus four directional lights, or black where the
// normal is near zero. The dot product is negated because m_vector points the way the light
// travels. Without BASIC, the pixel is albedo times accumulated light, plus accumulated specular,
// which the volume shaders have already multiplied by the specular colour.
const char* const kScreenPixelGlsl = R"(
layout(location = 0) in vec2 v_uv;
layout(location = 0) out vec4 o_color;
void main() {
    ivec2 q = ivec2(gl_FragCoord.xy);
#ifdef BASIC
    vec3 N = texelFetch(g_normalXYZ, q, 0).xyz;
    float n = length(N);
    vec3 light = vec3(0.0);
    if (n > 0.001) {
        N /= n;
        light = g_xgl_ambient_color;
        for (int i = 0; i < 4; ++i)
            light += clamp(-dot(N, g_xgl_light[i].m_vector), 0.0, 1.0) * g_xgl_light[i].m_color;
    }
    o_color = vec4(light, 1.0);
#else
    o_color = vec4(texelFetch(g_albedoRGB, q, 0).rgb * texelFetch(g_light_accumulate, q, 0).rgb +
                   texelFetch(g_specular_accumulate, q, 0).rgb, 1.0);
#endif
}
)";

const char* const kDummyVertexGlsl = R"(
layout(location = 0) in vec3 in_POSITION;
void main() { gl_Position = vec4(in_POSITION, 1.0) * g_xgl_view_projection; }
)";
const char* const kDummyPixelGlsl = R"(
layout(location = 0) out vec4 o_color;
void main() { o_color = vec4(0.0); }
)";

// 576 is sizeof(SystemConstants) and 0 the binding that SystemBlockGlsl declares; the three must
// change together.
const BuiltinBlock kVolumeSystemBlock{"xgl_system", 0, 576, {}};

// The order is fixed: #version has to come first in GLSL, the defines before the #ifdef lines that
// test them, and the system block and textures before the body that uses them.
std::string Source(const char* defines, const char* body) {
    return std::string("#version 450\n") + defines + SystemBlockGlsl() + kTexturesGlsl + body;
}

// A shader of the utility effect reading the given textures (indices into
// the names above); the pixel stages with the mask also get the sampler.
BuiltinShaderSpec Spec(gpu::ShaderStage stage, const std::string& glsl, std::vector<BuiltinInput> inputs,
                       std::initializer_list<uint32_t> textures) {
    BuiltinShaderSpec spec;
    spec.stage = stage;
    spec.glsl = glsl.c_str();
    spec.blocks = {kVolumeSystemBlock};
    spec.inputs = std::move(inputs);
    // Index i becomes slot 1 + i, so depth (6) lands on slot 7. The list must cover the textures
    // that the stage's source reads, under the defines it was built with.
    for (uint32_t i : textures) {
        spec.resources.push_back({kTextureNames[i], gpu::ShaderInputType::Texture, kFirstTextureSlot + i, 1});
        if (i == DeferredRenderSystem::kUtilityMaskTexture)
            spec.resources.push_back({kLinearSamplerName, gpu::ShaderInputType::Sampler, kMaskSlot, 1});
    }
    return spec;
}

void BuildUtilityEffect(BuiltinEffect& effect) {
    // The sources are named strings that live to the end of this function because Spec takes only
    // their c_str(). One body serves two techniques through its define: BASIC selects the light
    // accumulation, SPOT the spot light's array and shading.
    const std::string screenVs = Source("", kScreenVertexGlsl);
    const std::string basicPs = Source("#define BASIC 1\n", kScreenPixelGlsl);
    const std::string combinePs = Source("", kScreenPixelGlsl);
    const std::string spotVs = Source("#define SPOT 1\n", (std::string(kVolumeArraysGlsl) + kVolumeVertexGlsl).c_str());
    const std::string spotPs = Source("#define SPOT 1\n", (std::string(kVolumeArraysGlsl) + kVolumePixelGlsl).c_str());
    const std::string barVs = Source("", (std::string(kVolumeArraysGlsl) + kVolumeVertexGlsl).c_str());
    const std::string barPs = Source("", (std::string(kVolumeArraysGlsl) + kVolumePixelGlsl).c_str());
    const std::string dummyVs = Source("", kDummyVertexGlsl);
    const std::string dummyPs = Source("", kDummyPixelGlsl);
    using S = gpu::ShaderStage;
    const std::vector<BuiltinInput> screen = {{"POSITION", 0}, {"TEXCOORD", 0}};
    // The volumes never read the accumulation targets they draw into.
    effect.AddTechnique("utility_basic_light_accumulate", Spec(S::Vertex, screenVs, screen, {}),
                        Spec(S::Pixel, basicPs, {}, {2}));
    effect.AddTechnique("utility_combine_gbuffer", Spec(S::Vertex, screenVs, screen, {}),
                        Spec(S::Pixel, combinePs, {}, {0, 4, 5}));
    effect.AddTechnique("utility_spotlight", Spec(S::Vertex, spotVs, {{"POSITION", 0}}, {}),
                        Spec(S::Pixel, spotPs, {}, {1, 2, 3, 6, 7}));
    // The vertex source reads only the position, but NORMAL is listed too, in line with the bar
    // mesh's layout in CreateUtilityEffect, where the normal follows at byte 12.
    effect.AddTechnique("utility_barlight", Spec(S::Vertex, barVs, {{"POSITION", 0}, {"NORMAL", 0}}, {}),
                        Spec(S::Pixel, barPs, {}, {1, 2, 3, 6}));
    effect.AddTechnique("utility_dummy", Spec(S::Vertex, dummyVs, {{"POSITION", 0}}, {}),
                        Spec(S::Pixel, dummyPs, {}, {}));
}

void SetVector(float* out, const Vector& v) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

// The first three columns of a matrix, each as rows 0 to 3.
void Columns(float* out, const Matrix& m) {
    // Element 3 of each column is m[3][c], the translation. The vertex shader's dot product adds
    // it through p.w = 1, and the spot light's pixel shader reads it back as the light's origin.
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 4; ++r) out[c * 4 + r] = m.m[r][c];
}

// Points are row vectors here, so scaling row 0, 1 or 2 stretches the mesh along its own x, y or z
// axis before it is rotated and moved.
void ScaleRow(Matrix& m, int row, float s) {
    for (int c = 0; c < 4; ++c) m.m[row][c] *= s;
}

gpu::ShaderResourceView* VolumeViewOf(const xgl::platform::Buffer& b) {
    return b.Resource() ? b.Resource()->srv.Get() : nullptr;
}

// Binds what every volume draw needs; false when the technique did not build.
bool BeginVolumes(gs::Context& context, DeferredRenderSystem::Resource& r, uint32_t slotIndex) {
    // The tests come before the first change to the context, so a false return leaves nothing to
    // restore, and the callers return at once without RestoreState.
    const DeferredRenderSystem::Resource::UtilitySlot& slot = r.utilitySlots[slotIndex];
    gpu::InputLayout* layout = slot.layout.Native();
    if (!r.utilityEffect.IsCreated() || slot.technique < 0 || !layout) return false;
    context.SetShaders(r.utilityEffect.GetResource(), static_cast<int32_t>(slot.technique), 0);
    if (!context.inputLayout.Holds(layout)) {
        context.Immediate()->IASetInputLayout(layout);
        context.inputLayout.Set(layout);
    }
    gs::RenderState& state = context.State();
    // The volume's back faces are drawn, so the camera may stand inside it.
    if (state.rasterizer.CullMode != gpu::CullMode::Front) {
        state.rasterizer.CullMode = gpu::CullMode::Front;
        state.dirty |= gs::kDirtyRasterizer;
    }
    // The volumes overlap, so their light must add up in both targets rather than replace what is
    // there.
    DeferredRenderSystem::UseAccumulationBlend(context);
    return true;
}

// Uploads one batch of elements, draws it instanced and unbinds the array.
void DrawBatch(gs::Context& context, const xgl::platform::Buffer& buffer, const void* elements, uint32_t bytes,
               uint32_t indexCount, uint32_t instances) {
    // Without a buffer the batch is skipped, and the caller still reaches its RestoreState.
    if (!buffer.Resource()) return;
    // The box limits the upload to the elements in use: three spot lights write bytes 0 to 383 and
    // leave the rest of the buffer as it was. Its right edge is exclusive, and height and depth
    // are 1 for a buffer.
    const gpu::Box box{0, 0, 0, bytes, 1, 1};
    context.Immediate()->UpdateSubresource(buffer.Resource()->buffer.Get(), 0, &box, elements, 0, 0);
    gpu::ShaderResourceView* view = VolumeViewOf(buffer);
    gpu::ShaderResourceView* none = nullptr;
    // Stages 0 and 4 are the vertex and pixel stages. Both need the array, the first for the
    // volume's matrix and the second for the light's values.
    context.SetShaderResources(0, kInstanceSlot, 1, &view);
    context.SetShaderResources(4, kInstanceSlot, 1, &view);
    // The cull mode, blend and topology set earlier are only recorded in the state with dirty
    // bits, so they have to be applied before the draw.
    context.ApplyRenderState();
    context.Immediate()->DrawIndexedInstanced(indexCount, instances, 0, 0, 0);
    // The bar lights upload into this same buffer again for their next batch; unbinding here keeps
    // it from still being bound for reading at that point.
    context.SetShaderResources(0, kInstanceSlot, 1, &none);
    context.SetShaderResources(4, kInstanceSlot, 1, &none);
}

}  // namespace

void SetTopology(gs::Context& context, uint32_t topology) {
    gs::RenderState& state = context.State();
    // The control points are compared too, so a state left with a patch count is reset even when
    // the topology value already matches.
    if (state.topology == topology && state.controlPoints == 0) return;
    state.topology = topology;
    state.controlPoints = 0;
    state.dirty |= gs::kDirtyTopology;
}

// The order here is the index of utilitySlots and of the layouts table in CreateUtilityEffect. A
// technique moved here must move there as well, or it is paired with another one's vertex layout.
const char* const DeferredRenderSystem::kUtilityTechniqueNames[kUtilityTechniques] = {
    "utility_basic_light_accumulate", "utility_combine_gbuffer", "utility_spotlight", "utility_barlight"};

// Colour blends as source times one plus target times one, so lights of 0.2 and 0.3 leave 0.5.
// Alpha takes the source alone and stays at the 1.0 the shaders write instead of growing with the
// number of lights. With IndependentBlendEnable off, target 0's settings also hold for the
// specular target.
void DeferredRenderSystem::UseAccumulationBlend(gs::Context& context) {
    gpu::BlendDesc& blend = context.State().blend;
    if (!blend.RenderTarget[0].BlendEnable || blend.IndependentBlendEnable) {
        blend.RenderTarget[0].BlendEnable = 1;
        blend.IndependentBlendEnable = 0;
        context.State().dirty |= gs::kDirtyBlend;
    }
    context.SetBlend(0, gpu::Blend::One, gpu::Blend::One, gpu::BlendOp::Add, gpu::Blend::One, gpu::Blend::Zero,
                     gpu::BlendOp::Add);
}

void DeferredRenderSystem::CreateUtilityEffect(Resource& r) {
    BuiltinEffect effect;
    BuildUtilityEffect(effect);
    // On failure the function returns before filling the slots. BeginVolumes then finds the effect
    // not created and the draw calls do nothing, so the renderer goes on without volume lights.
    if (!r.utilityEffect.Create(&gs::Device::Get(), kUtilityEffectName, effect.Description(), &r.share)) {
        tpk::DebugPrint("DeferredRenderSystem: the utility effect could not be built; volume lights are not drawn\n");
        return;
    }
    static const gs::VertexElement kScreen[] = {{0, "POSITION", 0, gs::VF_R32G32_FLOAT, 0, 0, 0},
                                                {0, "TEXCOORD", 0, gs::VF_R32G32_FLOAT, 8, 0, 0}};
    static const gs::VertexElement kSpot[] = {{0, "POSITION", 0, gs::VF_R32G32B32_FLOAT, 0, 0, 0}};
    static const gs::VertexElement kBar[] = {{0, "POSITION", 0, gs::VF_R32G32B32_FLOAT, 0, 0, 0},
                                             {0, "NORMAL", 0, gs::VF_R32G32B32_FLOAT, 12, 0, 0}};
    const struct {
        const gs::VertexElement* elements;
        uint32_t count;
    } layouts[kUtilityTechniques] = {{kScreen, 2}, {kScreen, 2}, {kSpot, 1}, {kBar, 2}};
    for (uint32_t i = 0; i < kUtilityTechniques; ++i) {
        Resource::UtilitySlot& slot = r.utilitySlots[i];
        slot.technique = r.utilityEffect.FindTechnique(kUtilityTechniqueNames[i]);
        CreateTechniqueLayout(slot.layout, r.utilityEffect, slot.technique, layouts[i].elements, layouts[i].count);
    }
    for (uint32_t i = 0; i < kUtilityTextures; ++i) r.utilityTextureIndices[i] = r.utilityEffect.FindTexture(kTextureNames[i]);
    r.utilitySamplerIndex = r.utilityEffect.FindSampler(kLinearSamplerName);
    // The sampler never changes, so it is assigned once here, whereas the mask texture is assigned
    // again by DrawSpotLights for each call.
    if (r.utilitySamplerIndex >= 0) {
        MaterialResource* m = r.utilityEffect.GetResource();
        if (SamplerSlotArray* slots = m->samplers[static_cast<size_t>(r.utilitySamplerIndex)])
            Material::AssignSamplerSlot(*slots, r.linearSampler, 0);
    }
}

// Turns an index into kTextureNames into the effect's own declaration index, then stores the
// texture there. An effect that was not built, an index out of range or a name the effect does not
// declare is ignored silently. The texture is held by the effect, not the context, so it stays
// assigned until the next call replaces it.
void DeferredRenderSystem::AssignUtilityTexture(Resource& r, uint32_t index, const gs::TextureBase& texture) {
    MaterialResource* m = r.utilityEffect.GetResource();
    if (!m || index >= kUtilityTextures) return;
    const int64_t declaration = r.utilityTextureIndices[index];
    if (declaration < 0 || static_cast<uint64_t>(declaration) >= m->textures.Count()) return;
    if (TextureSlotArray* slots = m->textures[static_cast<size_t>(declaration)])
        Material::AssignTextureSlot(*slots, texture, 0);
}

void DeferredRenderSystem::SpotLightElement(const SpotLight& light, float (&element)[32]) {
    std::memset(element, 0, sizeof(element));
    // The cross rows scale by tan(angle) * distance and the direction row by distance: an angle of
    // 0.5 and a distance of 10 give about 5.46 and 10. The tangent grows without bound as the
    // angle nears a quarter turn and is negative just past it.
    const float t = std::tan(light.angle) * light.distance;
    Matrix volume = light.world;
    ScaleRow(volume, 0, t);
    ScaleRow(volume, 1, t);
    ScaleRow(volume, 2, light.distance);
    Columns(element, volume);
    Matrix inverse, projection, viewProjection;
    // The inverse is taken of the light's own matrix, not of the scaled volume, because the
    // projection applies angle and distance itself. A matrix that cannot be inverted falls back to
    // identity, which projects the mask as if from the world origin along z.
    if (!Matrix::Inverse(inverse, light.world)) inverse = tpk::mt::kIdentityMatrix;
    Matrix::PerspectiveFovLH(projection, light.angle, 1.0f, 0.01f, light.distance);
    Matrix::Multiply(viewProjection, inverse, projection);
    // Stored transposed, as the shaders' column-major matrices read it.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) element[12 + c * 4 + r] = viewProjection.m[r][c];
    // Only three floats are copied: elements 28 to 30 are the colour, and 31, the fourth component
    // in the shader's struct, is the distance.
    std::memcpy(&element[28], light.color, 12);
    element[31] = light.distance;
}

void DeferredRenderSystem::BarLightElement(const BarLight& light, float (&element)[24]) {
    std::memset(element, 0, sizeof(element));
    const Vector start{light.start[0], light.start[1], light.start[2], 1.0f};
    const Vector end{light.end[0], light.end[1], light.end[2], 1.0f};
    const Vector dir{end.x - start.x, end.y - start.y, end.z - start.z, 0.0f};
    const float length = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
    // A zero-length bar keeps a zero direction and lights like a point.
    const Vector unit = length > 0.0f ? Vector{dir.x / length, dir.y / length, dir.z / length, 0.0f}
                                      : Vector{0.0f, 0.0f, 0.0f, 0.0f};
    Matrix volume;
    // The box is turned along the bar, then stretched by the radius across it and by half the
    // length plus the radius along it, about the segment's midpoint. A bar from x = 0 to x = 4
    // with radius 1 gets a scale of 3 around x = 2, so a mesh spanning -1 to 1 covers -1 to 5, the
    // radius beyond both ends.
    Matrix::FromDirection(volume, unit);
    ScaleRow(volume, 0, light.radius);
    ScaleRow(volume, 1, light.radius);
    ScaleRow(volume, 2, length * 0.5f + light.radius);
    // The translation row is written after the scaling and by hand, so it holds the plain
    // world-space midpoint.
    volume.m[3][0] = (start.x + end.x) * 0.5f;
    volume.m[3][1] = (start.y + end.y) * 0.5f;
    volume.m[3][2] = (start.z + end.z) * 0.5f;
    volume.m[3][3] = 1.0f;
    Columns(element, volume);
    // The shader projects onto the segment from its start, so it gets the start, length and unit
    // direction here, not the midpoint used for the box. Element 23 is padding and stays zero from
    // the memset.
    SetVector(&element[12], start);
    element[15] = length;
    SetVector(&element[16], unit);
    element[19] = light.radius;
    std::memcpy(&element[20], light.color, 12);
}

void DeferredRenderSystem::DrawSpotLights(gs::Context& context, const SpotLight* lights, uint32_t count,
                                          const gs::TextureBase& mask) {
    Resource* r = Get();
    if (!r || !lights || count == 0) return;
    // The mask goes into the effect before BeginVolumes sets the effect's shaders. One mask serves
    // the whole call, so lights with different masks need separate calls.
    AssignUtilityTexture(*r, kUtilityMaskTexture, mask);
    if (!BeginVolumes(context, *r, kUtilitySpotLight)) return;
    context.SetVertexBuffer(0, &r->spotVolumeVertices);
    context.SetIndexBuffer(&r->spotVolumeIndices);
    SetTopology(context, static_cast<uint32_t>(gpu::PrimitiveTopology::TriangleList));
    // One batch at most is drawn; lights past kVolumeBatch are dropped with a message, unlike the
    // bar lights, which continue in further batches.
    const uint32_t n = std::min(count, kVolumeBatch);
    if (count > kVolumeBatch)
        tpk::DebugPrint("DeferredRenderSystem::DrawSpotLights: %u spot lights beyond %u are not drawn\n",
                        count - kVolumeBatch, kVolumeBatch);
    // The static array keeps a full batch off the stack, and thread_local gives each calling
    // thread its own copy.
    static thread_local float elements[kVolumeBatch][32];
    for (uint32_t i = 0; i < n; ++i) SpotLightElement(lights[i], elements[i]);
    // 128 bytes is one element of 32 floats. The 18 indices are the pyramid's six triangles, four
    // sides and two for the base.
    DrawBatch(context, r->spotLightBuffer, elements, n * 128, 18, n);
    context.RestoreState();
}

void DeferredRenderSystem::DrawBarLights(gs::Context& context, const BarLight* lights, int32_t count) {
    Resource* r = Get();
    // The count is signed, so negative values are turned away here, before the casts below would
    // make them huge.
    if (!r || !lights || count <= 0) return;
    if (!r->barLightMesh.GetVertexBuffer() || !BeginVolumes(context, *r, kUtilityBarLight)) return;
    context.SetVertexBuffer(0, r->barLightMesh.GetVertexBuffer());
    context.SetIndexBuffer(r->barLightMesh.GetIndexBuffer());
    SetTopology(context, r->barLightMesh.GetTopology());
    const uint32_t indexCount = r->barLightMesh.GetIndexCount();
    static thread_local float elements[kVolumeBatch][24];
    // Works through the lights in batches: if kVolumeBatch were 64, 150 bars would go as 64, 64
    // and 22. As the blend only adds, the split does not change the picture. The one buffer is
    // refilled each time, so an upload must take effect after the previous batch's draw and before
    // its own.
    for (uint32_t done = 0; done < static_cast<uint32_t>(count);) {
        const uint32_t n = std::min(static_cast<uint32_t>(count) - done, kVolumeBatch);
        for (uint32_t i = 0; i < n; ++i) BarLightElement(lights[done + i], elements[i]);
        DrawBatch(context, r->barLightBuffer, elements, n * 96, indexCount, n);
        done += n;
    }
    context.RestoreState();
}

}  // namespace xgl::ren
