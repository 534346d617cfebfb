/*
 * Builds a set of effects from GLSL text and uses them to draw map grass, leaves, billboards and
 * lines. Create needs an existing deferred render system and fills one resource with materials,
 * layouts and a quad index buffer. The state setters only change stored values and dirty bits;
 * Prepare, called by the draw methods, runs Switch to pick the pass and push those changes into
 * the context. Quads use no vertex buffer: the vertex shader fetches them from structured buffers
 * by vertex number, and DrawQuadBatches replays one index buffer with a moving offset. Lines are
 * widened into strips from CPU-built vertices.
 */
#include "map/rendering/MapDrawUtility.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/text/DebugPrint.h"
#include "graphics/deferred/BuiltinShader.h"
#include "graphics/deferred/DeferredShaders.h"
#include "graphics/device/Device.h"
#include "graphics/device/SamplerState.h"
#include "graphics/device/Texture.h"
#include "graphics/render/Context.h"
#include "graphics/render/MaterialProgram.h"

namespace map {
namespace {

namespace gpu = pal::gpu;
using tpk::mt::Matrix;
using xgl::ren::BuiltinBlock;
using xgl::ren::BuiltinShaderSpec;

// The pixel GLSL spells this same name for its sampler2D, so keep the two in step, odd spelling
// included.
constexpr const char* kColorTextureName = "g_map_draw_utility_color_textrure";
constexpr const char* kColorSamplerName = "g_map_draw_utility_color_textrure_sampler";
// The order matters: BuildEffect pairs entry t with define kTech[t], and Create stores the
// technique it finds under entry t in passes[t], which State::pass later indexes.
constexpr const char* kPassNames[3] = {"ZPass", "Forward", "Deferred"};
// Create stores the index of name p in parameters[p], and the draws read it back through constants
// such as kColor and kIndexOffset. Reordering this list without those constants would send values
// to the wrong uniform.
constexpr const char* kParameterNames[DrawUtility::kParameterCount] = {
    "g_culling_distance", "g_fadeout_distance", "g_wind_time",    "g_wind_power",
    "g_idxofs_pad3",      "g_color",            "g_particle_param"};
// SetShaderResources takes the stage as a plain number, hence the cast.
constexpr uint32_t kVertexStage = static_cast<uint32_t>(gpu::ShaderStage::Vertex);

// Where the vertex shader gets its data. The choice decides the defines, whether the effect
// declares vertex inputs or structured buffers, and whether Create makes an input layout.
enum Source : uint32_t { kFromVertices, kFromParticleBuffer, kFromGrassBuffers };

// One vertex attribute with its byte offset. These reach the GPU only for kFromVertices; the
// buffer-fed techniques get no input layout, and their shaders do their own address arithmetic.
struct ElementSpec {
    const char* semantic;
    uint32_t offset;
};

struct TechniqueSpec {
    const char16_t* key;
    Source source;
    bool line;
    ElementSpec elements[4];
};

// The two 52-byte layouts: particles (position, colour, normal, particle
// values) and lines (position, colour, UV_SIZE, FRONT).
const TechniqueSpec kTechniques[DrawUtility::kTechniqueCount] = {
    {u":XGL_DUTIL:g_map_effect_particle_lightingg_vertex_particle_lighting_element", kFromParticleBuffer, false,
     {{"POSITION", 0}, {"COLOR", 12}, {"NORMAL", 28}, {"PARTICLE_PARAM", 40}}},
    {u":XGL_DUTIL:g_map_effect_ext_line_lightingg_vertex_ext_line_lighting_element", kFromVertices, true,
     {{"POSITION", 0}, {"COLOR", 12}, {"UV_SIZE", 28}, {"FRONT", 40}}},
    {u":XGL_DUTIL:g_map_effect_yaxis_lightingg_vertex_particle_lighting_element", kFromParticleBuffer, false,
     {{"POSITION", 0}, {"COLOR", 12}, {"NORMAL", 28}, {"PARTICLE_PARAM", 40}}},
    {u":XGL_DUTIL:g_map_grassg_vertex_particle_lighting_element", kFromGrassBuffers, false,
     {{"POSITION", 0}, {"COLOR", 12}, {"NORMAL", 28}, {"PARTICLE_PARAM", 40}}},
};

// Every effect carries all seven values, so no index is ever -1.
const char* const kUtilityParamGlsl = R"(
layout(std140, binding = 1) uniform xgl_transform { mat4 g_xgl_world; };
layout(std140, binding = 2) uniform map_dutil_param {
    vec4 g_color;
    vec4 g_particle_param;
    uvec4 g_idxofs_pad3;
    float g_culling_distance;
    float g_fadeout_distance;
    float g_wind_time;
    float g_wind_power;
};
)";

// Matrices multiply row vectors, as the engine's do. Structured inputs sit
// at storage binding 8 + their vertex-shader slot (2 to 6); every read is
// clamped to its buffer.
const char* const kUtilityVertexGlsl = R"(
layout(location = 0) out vec4 v_color;
layout(location = 1) out vec2 v_uv;
layout(location = 2) out vec3 v_normal;
layout(location = 3) out vec2 v_fog_fade;
#ifdef FROM_PARTICLES
layout(std430, binding = 10) readonly buffer MapParticles { float g_particle[]; };
float P(uint i) { uint n = uint(g_particle.length()); return n > 0u ? g_particle[min(i, n - 1u)] : 0.0; }
#endif
#ifdef FROM_GRASS
layout(std430, binding = 10) readonly buffer MapGrassList { uvec2 g_grass_list[]; };
layout(std430, binding = 11) readonly buffer MapGrassItems { uint g_grass_item[]; };
layout(std430, binding = 12) readonly buffer MapGrassColors { vec4 g_grass_color[]; };
layout(std430, binding = 13) readonly buffer MapGrassTilts { vec4 g_grass_tilt[]; };
layout(std430, binding = 14) readonly buffer MapGrassKinds { uint g_grass_kind[]; };
uint Item(uint i) { uint n = uint(g_grass_item.length()); return n > 0u ? g_grass_item[min(i, n - 1u)] : 0u; }
uint Kind(uint i) { uint n = uint(g_grass_kind.length()); return n > 0u ? g_grass_kind[min(i, n - 1u)] : 0u; }
vec3 Rotate(vec4 q, vec3 v) { return v + 2.0 * cross(q.xyz, cross(q.xyz, v) + q.w * v); }
#endif
void main() {
    vec4 color = vec4(1.0);
    vec2 uv = vec2(0.0);
    vec3 normal = vec3(0.0, 1.0, 0.0);
    vec4 world = vec4(0.0, 0.0, 0.0, 1.0);
    float fade = 1.0;
#ifdef FROM_VERTICES
    color = in_COLOR;
    world = vec4(in_POSITION, 1.0) * g_xgl_world;
    // Widen across the line, facing the camera.
    vec3 front = (vec4(in_FRONT, 0.0) * g_xgl_world).xyz;
    vec3 toCamera = CameraPosition() - world.xyz;
    vec3 side = cross(front, toCamera);
    float len = length(side);
    side = len > 1e-12 ? side / len : vec3(0.0);
    world.xyz += side * in_UV_SIZE.z;
    uv = in_UV_SIZE.xy;
    float toLen = length(toCamera);
    normal = toLen > 1e-12 ? toCamera / toLen : vec3(0.0, 1.0, 0.0);
#endif
#ifdef FROM_PARTICLES
    // 80-byte vertices (map::LeafVertex); a billboard corner stands on its
    // tree's foot and turns its sideways offset towards the camera.
    uint b = (g_idxofs_pad3.x + uint(gl_VertexID)) * 20u;
    world = vec4(P(b), P(b + 1u), P(b + 2u), 1.0) * g_xgl_world;
    color = vec4(P(b + 3u), P(b + 4u), P(b + 5u), P(b + 6u));
    normal = vec3(P(b + 7u), P(b + 8u), P(b + 9u));
    uv = vec2(P(b + 10u), P(b + 11u)) * g_particle_param.x;
    if (P(b + 17u) > 0.5) {
        vec3 toEye = CameraPosition() - world.xyz;
        vec3 across = vec3(toEye.z, 0.0, -toEye.x);
        float len = length(across);
        across = len > 1e-6 ? across / len : vec3(1.0, 0.0, 0.0);
        world.xyz += across * P(b + 14u) + vec3(0.0, P(b + 15u), 0.0);
        normal = len > 1e-6 ? vec3(toEye.x, 0.0, toEye.z) / len : vec3(0.0, 1.0, 0.0);
    }
#endif
#ifdef FROM_GRASS
    uint n = uint(g_grass_list.length());
    uvec2 entry = n > 0u ? g_grass_list[min(g_idxofs_pad3.x + uint(gl_VertexID), n - 1u)] : uvec2(0u);
    uint i = entry.x * 12u;
    vec3 base = vec3(uintBitsToFloat(Item(i)), uintBitsToFloat(Item(i + 1u)), uintBitsToFloat(Item(i + 2u)));
    float size = uintBitsToFloat(Item(i + 11u));
    float halfWidth = 0.5 * uintBitsToFloat(Item(i + 4u)) * size;
    float height = 2.0 * uintBitsToFloat(Item(i + 6u)) * size;
    float angle = uintBitsToFloat(Item(i + 7u)) + (entry.y >= 4u ? 1.5707963 : 0.0);
    uint corner = entry.y & 3u;
    uint k = Item(i + 10u) * 12u;
    float scale = uintBitsToFloat(Kind(k + 4u));
    vec4 rect = vec4(uintBitsToFloat(Kind(k + 8u)), uintBitsToFloat(Kind(k + 9u)), uintBitsToFloat(Kind(k + 10u)),
                     uintBitsToFloat(Kind(k + 11u)));
    vec3 local = vec3(((corner & 1u) != 0u ? halfWidth : -halfWidth) * cos(angle), (corner & 2u) != 0u ? height : 0.0,
                      ((corner & 1u) != 0u ? halfWidth : -halfWidth) * sin(angle)) * scale;
    // The tops sway with the wind.
    if ((corner & 2u) != 0u) local.x += sin(g_wind_time + base.x * 0.1 + base.z * 0.13) * g_wind_power * 0.1 * height;
    uint tn = uint(g_grass_tilt.length());
    vec4 tilt = tn > 0u ? g_grass_tilt[min(Item(i + 8u), tn - 1u)] : vec4(0.0, 0.0, 0.0, 1.0);
    world = vec4(base + Rotate(tilt, local), 1.0);
    uint cn = uint(g_grass_color.length());
    color = cn > 0u ? g_grass_color[min(Item(i + 9u), cn - 1u)] : vec4(1.0);
    uv = vec2((corner & 1u) != 0u ? rect.z : rect.x, (corner & 2u) != 0u ? rect.y : rect.w);
    normal = Rotate(tilt, vec3(0.0, 1.0, 0.0));
    float d = length(world.xyz - CameraPosition());
    float span = max(g_culling_distance - g_fadeout_distance, 1e-3);
    fade = 1.0 - clamp((d - g_fadeout_distance) / span, 0.0, 1.0);
#endif
    gl_Position = world * g_xgl_view_projection;
    float distance = length(world.xyz - CameraPosition());
    float fog = clamp(distance * g_xgl_fog_mul + g_xgl_fog_add, 0.0, 1.0);
    v_fog_fade = vec2(fog * g_xgl_fog_color.a, fade);
    v_color = color;
    v_uv = uv;
    v_normal = normal;
}
)";

// All passes share the colour product and the distance fade. With CUTOUT the fade works by
// discarding: a texel of alpha 0.8 at fade 0.6 gives 0.48 and is dropped, in the depth pass too,
// so depth and colour agree. The forward pass takes the absolute value of the light angle, which
// lights a thin leaf equally from both sides.
const char* const kUtilityPixelGlsl = R"(
layout(binding = 0) uniform sampler2D g_map_draw_utility_color_textrure;
layout(location = 0) in vec4 v_color;
layout(location = 1) in vec2 v_uv;
layout(location = 2) in vec3 v_normal;
layout(location = 3) in vec2 v_fog_fade;
void main() {
    vec4 c = g_color * v_color * texture(g_map_draw_utility_color_textrure, v_uv);
    c.a *= v_fog_fade.y;
#ifdef CUTOUT
    // Grass and leaves are cut out of their atlas, also in the depth pass.
    if (c.a < 0.5) discard;
#endif
#ifndef TECH_ZPASS
    float alpha = clamp(c.a, 0.0, 1.0);
    vec3 n = normalize(v_normal);
#ifdef TECH_FORWARD
    vec3 light = g_xgl_ambient_color;
    for (int i = 0; i < 4; ++i)
        light += clamp(abs(dot(n, g_xgl_light[i].m_vector)), 0.0, 1.0) * g_xgl_light[i].m_color;
    o_color = vec4(mix(c.rgb * light, g_xgl_fog_color.rgb, v_fog_fade.x), alpha);
#endif
#ifdef TECH_DEFERRED
    o_albedo = vec4(c.rgb, alpha);
    o_specular = vec4(0.0, 0.0, 0.0, alpha);
    o_normal = vec4(n, alpha);
    o_smooth_reflection_power = vec4(0.0, 0.0, 10.0, alpha);
    o_light = vec4(0.0, 0.0, 0.0, alpha);
    o_specular_light = vec4(0.0);
#endif
#endif
}
)";

const BuiltinBlock kUtilitySystemBlock{"xgl_system", 0, 576, {}};
// One mat4, 16 floats of 4 bytes, makes the 64 bytes.
const BuiltinBlock kUtilityTransformBlock{"xgl_transform", 1, 64, {}};
// These offsets repeat the std140 layout of map_dutil_param in kUtilityParamGlsl: three 16-byte
// vectors at 0, 16 and 32, then four floats packed from 48 to 63. A member added or moved in the
// GLSL has to be changed here as well, or SetParameter would write to the wrong bytes.
const BuiltinBlock kUtilityParamBlock{"map_dutil_param",
                               2,
                               64,
                               {{"g_color", 0, 16},
                                {"g_particle_param", 16, 16},
                                {"g_idxofs_pad3", 32, 16},
                                {"g_culling_distance", 48, 4},
                                {"g_fadeout_distance", 52, 4},
                                {"g_wind_time", 56, 4},
                                {"g_wind_power", 60, 4}}};

// The same defines go in front of the vertex and the pixel shader. Lines get no CUTOUT, so their
// low alpha values survive and can be blended.
std::string Defines(const TechniqueSpec& spec) {
    switch (spec.source) {
    case kFromVertices:
        return "#define FROM_VERTICES 1\n";
    case kFromParticleBuffer:
        return "#define FROM_PARTICLES 1\n#define CUTOUT 1\n";
    case kFromGrassBuffers:
        return "#define FROM_GRASS 1\n#define CUTOUT 1\n";
    }
    return {};
}

// Makes one vertex shader and pairs it with three pixel shaders, one per pass. The passes
// therefore compute identical positions, and the pixel text differs only in its TECH_ define.
void BuildEffect(const TechniqueSpec& spec, xgl::ren::BuiltinEffect& effect) {
    // GLSL wants #version ahead of any other statement, so the defines come after it.
    std::string vs = "#version 450\n" + Defines(spec) + xgl::ren::SystemBlockGlsl() + kUtilityParamGlsl;
    // Types of the four line attributes in element order: 12 + 16 + 12 + 12 bytes give the 52-byte
    // vertex. Create chooses its vertex formats to the same pattern.
    static const char* const kTypes[4] = {"vec3", "vec4", "vec3", "vec3"};
    BuiltinShaderSpec vertex;
    vertex.stage = gpu::ShaderStage::Vertex;
    vertex.blocks = {kUtilitySystemBlock, kUtilityTransformBlock, kUtilityParamBlock};
    if (spec.source == kFromVertices) {
        for (uint32_t i = 0; i < 4; ++i) {
            // Yields in_POSITION, in_COLOR, in_UV_SIZE and in_FRONT, the names the FROM_VERTICES
            // branch reads. Renaming a semantic in kTechniques breaks that branch.
            vs += "layout(location = " + std::to_string(i) + ") in " + kTypes[i] + " in_" + spec.elements[i].semantic +
                  ";\n";
            // Pushed in the same order as the locations above, so input i belongs to location i.
            vertex.inputs.push_back({spec.elements[i].semantic, 0});
        }
    } else {
        // Grass reads five buffers: the visible list, items, colours, tilts and kinds. Particles
        // read a single buffer of floats.
        const uint32_t count = spec.source == kFromGrassBuffers ? 5 : 1;
        static const char* const kNames[5] = {"g_map_vertices_0", "g_map_vertices_1", "g_map_vertices_2",
                                              "g_map_vertices_3", "g_map_vertices_4"};
        for (uint32_t i = 0; i < count; ++i)
            vertex.resources.push_back(
                {kNames[i], gpu::ShaderInputType::Structured, DrawUtility::kFirstVertexResource + i, 1});
    }
    vs += kUtilityVertexGlsl;
    // This pointer refers to the storage of vs, so vs must not be modified from here until the
    // last AddTechnique call.
    vertex.glsl = vs.c_str();
    static const char* const kTech[3] = {"#define TECH_ZPASS 1\n", "#define TECH_FORWARD 1\n",
                                         "#define TECH_DEFERRED 1\n"};
    for (uint32_t t = 0; t < 3; ++t) {
        const std::string ps =
            "#version 450\n" + Defines(spec) + kTech[t] + xgl::ren::SystemBlockGlsl() + xgl::ren::PixelTargetsGlsl() +
            kUtilityParamGlsl + kUtilityPixelGlsl;
        BuiltinShaderSpec pixel;
        pixel.stage = gpu::ShaderStage::Pixel;
        pixel.glsl = ps.c_str();
        // The transform block is left out because the pixel shader never reads g_xgl_world.
        pixel.blocks = {kUtilitySystemBlock, kUtilityParamBlock};
        pixel.resources = {{kColorTextureName, gpu::ShaderInputType::Texture, 0, 1},
                           {kColorSamplerName, gpu::ShaderInputType::Sampler, 0, 1}};
        effect.AddTechnique(kPassNames[t], vertex, pixel);
    }
}

// Setting a value that is already stored leaves the dirty bits alone, so repeated setter calls
// cost no state change. T is deduced from both the field and the value, which is why callers with
// a uint8_t field pass an explicit uint8_t.
template <typename T>
void Change(T& field, T value, int32_t bit, int32_t& dirty) {
    if (field == value) return;
    field = value;
    dirty |= bit;
}

// The same idea for the context's own copy of the render state. It only edits that copy and flags
// the changed group; nothing is sent to the device here.
template <typename T>
void SetShadowed(T& field, T value, uint32_t bit, xgl::gs::RenderState& state) {
    if (field == value) return;
    field = value;
    state.dirty |= bit;
}

// A null buffer, or one without a current version, binds a null view. The draws use this to clear
// their slots afterwards.
void BindVertexResource(xgl::gs::Context& context, uint32_t slot, const xgl::gs::StructuredBuffer* buffer) {
    gpu::ShaderResourceView* view = buffer && buffer->Current() ? buffer->Current()->srv.Get() : nullptr;
    context.SetShaderResources(kVertexStage, slot, 1, &view);
}

// Appends floats to a byte stream and moves the caller's pointer past them, so consecutive calls
// write adjacent fields. The caller has to provide the room.
void PutFloats(uint8_t*& out, const float* values, uint32_t count) {
    std::memcpy(out, values, count * sizeof(float));
    out += count * sizeof(float);
}

}  // namespace

// Writes five indices per quad: four corners in strip order and 0xFFFF, which restarts a 16-bit
// strip. Quad 1 becomes 4, 5, 6, 7, 0xFFFF. The output needs 5 * quads entries, and quads must
// stay at or below 16383, because the next quad's last corner would itself be index 65535 and read
// as a restart.
void DrawUtility::QuadIndexList(uint16_t* out, uint32_t quads) {
    for (uint32_t q = 0; q < quads; ++q) {
        for (uint32_t k = 0; k < 4; ++k) out[5 * q + k] = static_cast<uint16_t>(4 * q + k);
        out[5 * q + 4] = 0xFFFF;
    }
}

// Returns the width of one atlas cell as a fraction of the texture, by which the particle shader
// multiplies its UVs: 9 cells are 3 by 3, so the factor is 1/3. Counts without a case print a
// message and use the whole texture.
float DrawUtility::AtlasFactor(uint32_t cells) {
    if (cells < 2) return 1.0f;
    switch (cells) {
    case 2:
        return 1.0f;
    case 4:
        return 0.5f;
    case 9:
        return 1.0f / 3.0f;
    case 16:
        return 0.25f;
    default:
        tpk::DebugPrint("map::DrawUtility : atlas of %u cells is no square of 1 to 4; drawn as one cell\n", cells);
        return 1.0f;
    }
}

// Can be called repeatedly: once the pointers are cleared, a second call destroys nothing.
// Afterwards the setters find no resource and return without effect.
void DrawUtility::Release() {
    if (m_device && m_resource) m_device->DestroyResource(m_resource);
    m_device = nullptr;
    m_resource.Reset();
}

// Fails only when the deferred render system is missing, and that check comes before Release, so a
// failed call keeps the earlier resource. A refused technique or index buffer does not make it
// return false.
bool DrawUtility::Create(xgl::gs::Device& device) {
    xgl::ren::DeferredRenderSystem::Resource* system = xgl::ren::DeferredRenderSystem::Get();
    if (!system) {
        tpk::DebugPrint("map::DrawUtility::Create : the deferred render system does not exist yet\n");
        return false;
    }
    Release();
    m_device = &device;
    m_resource = tpk::ut::MakeShared<Resource>();
    Resource& r = *m_resource;
    r.renderSystem = xgl::ren::DeferredRenderSystem::Handle();
    // The two returned indices address the shared texture and sampler tables; SetTexture checks
    // them for negative and out-of-range values before use.
    r.colorTexture = system->share.AddTexture(kColorTextureName, xgl::ren::kKindShared, 1);
    r.colorSampler = system->share.AddSampler(kColorSamplerName, xgl::ren::kKindShared, 1);
    for (uint32_t i = 0; i < kTechniqueCount; ++i) {
        const TechniqueSpec& spec = kTechniques[i];
        Technique& t = r.techniques[i];
        xgl::ren::BuiltinEffect effect;
        BuildEffect(spec, effect);
        // A technique that fails here is skipped and the others are still built. Prepare later
        // sees that its material was not created and drops its draws.
        if (!t.material.Create(&device, spec.key, effect.Description(), &system->share)) continue;
        for (uint32_t p = 0; p < kParameterCount; ++p) t.parameters[p] = t.material.FindParameter(kParameterNames[p]);
        xgl::gs::VertexElement elements[4];
        for (uint32_t k = 0; k < 4; ++k) {
            elements[k].semantic = spec.elements[k].semantic;
            // Element 1 is COLOR, the one attribute with four floats.
            elements[k].format = k == 1 ? xgl::gs::VF_R32G32B32A32_FLOAT : xgl::gs::VF_R32G32B32_FLOAT;
            elements[k].offset = spec.elements[k].offset;
        }
        for (uint32_t pass = 0; pass < 3; ++pass) {
            // A pass that is not found is stored as a negative number, which Prepare tests before
            // the value is used.
            t.passes[pass] = t.material.FindTechnique(kPassNames[pass]);
            // Structured-buffer effects have no vertex inputs: their layout stays empty.
            if (spec.source == kFromVertices)
                xgl::ren::CreateTechniqueLayout(t.layouts[pass], t.material, t.passes[pass], elements, 4);
        }
    }
    r.state = State{};
    std::vector<uint16_t> indices(kQuadIndices);
    QuadIndexList(indices.data(), kQuads);
    if (!r.quadIndices.Create(&device, kQuadIndices, indices.data()))
        tpk::DebugPrint("map::DrawUtility::Create : the quad index buffer was refused\n");
    // The distance between batches in vertices. It has to cover the same quads as kQuadIndices,
    // four vertices for every five indices, or batches would overlap or leave gaps.
    r.batchVertices = kBatchVertices;
    return true;
}

// Returns to depth test and write on, alpha blending and back-face culling. Marking everything
// dirty, even values that did not change, makes the next Switch write the whole state again.
void DrawUtility::ResetState() {
    if (!m_resource) return;
    State& s = m_resource->state;
    Change(s.depthTestOff, 0, kDirtyDepthTest, s.dirty);
    Change(s.depthWrite, uint8_t{1}, kDirtyDepthWrite, s.dirty);
    Change(s.blendMode, 1, kDirtyBlend, s.dirty);
    Change(s.cullMode, 2, kDirtyCull, s.dirty);
    s.dirty = kDirtyAll;
}

// The state holds the inverse, depthTestOff, so the flag is flipped here. Turning the test off
// also disables culling and depth writes in ApplyState.
void DrawUtility::SetDepthTest(bool on) {
    if (m_resource) Change(m_resource->state.depthTestOff, on ? 0 : 1, kDirtyDepthTest, m_resource->state.dirty);
}
void DrawUtility::SetDepthWrite(bool on) {
    if (m_resource)
        Change(m_resource->state.depthWrite, uint8_t(on ? 1 : 0), kDirtyDepthWrite, m_resource->state.dirty);
}
// Mode 0 turns blending off, 2 adds source to target, and other values blend by source alpha.
void DrawUtility::SetBlendMode(int32_t mode) {
    if (m_resource) Change(m_resource->state.blendMode, mode, kDirtyBlend, m_resource->state.dirty);
}
// Mode 0 draws both faces, 1 culls front faces, and other values cull back faces.
void DrawUtility::SetCullMode(int32_t mode) {
    if (m_resource) Change(m_resource->state.cullMode, mode, kDirtyCull, m_resource->state.dirty);
}

// Writes into the tables shared with the render system, not into one technique. The texture
// therefore applies to whichever of these techniques draws next and stays until it is replaced.
void DrawUtility::SetTexture(xgl::gs::Context&, const xgl::gs::SamplerState& sampler,
                             const xgl::gs::TextureBase& texture) {
    Resource* r = Get();
    xgl::ren::DeferredRenderSystem::Resource* system = r ? r->renderSystem.Get() : nullptr;
    if (!system || !system->share.Resource()) return;
    xgl::ren::MaterialShareResource& share = *system->share.Resource();
    if (r->colorSampler >= 0 && static_cast<size_t>(r->colorSampler) < share.samplers.entries.Count())
        if (xgl::ren::SamplerSlotArray* slots = share.samplers.entries[static_cast<size_t>(r->colorSampler)].samplers.Get())
            xgl::ren::Material::AssignSamplerSlot(*slots, sampler, 0);
    if (r->colorTexture >= 0 && static_cast<size_t>(r->colorTexture) < share.textures.entries.Count())
        if (xgl::ren::TextureSlotArray* slots = share.textures.entries[static_cast<size_t>(r->colorTexture)].textures.Get())
            xgl::ren::Material::AssignTextureSlot(*slots, texture, 0);
}

// Translates the stored settings into the context's render state for the groups named in bits.
// Callers pass either all bits or the full dirty set, which is why clearing dirty at the end loses
// nothing.
void DrawUtility::ApplyState(xgl::gs::Context& context, int32_t bits) {
    Resource* r = Get();
    if (!r) return;
    State& s = r->state;
    xgl::gs::RenderState& state = context.State();
    // The depth and G-buffer passes have their own techniques; any other pass value draws with the
    // forward one.
    if (bits & kDirtyPass)
        s.pass = s.seenMode == xgl::ren::DeferredRenderSystem::kPassDepth     ? kZPass
                 : s.seenMode == xgl::ren::DeferredRenderSystem::kPassGBuffer ? kDeferred
                                                                              : kForward;
    const bool testOn = s.depthTestOff == 0;
    if (bits & kDirtyDepthTest)
        SetShadowed(state.depthStencil.DepthEnable, testOn ? 1u : 0u, xgl::gs::kDirtyDepthStencil, state);
    // Culling depends on the depth test as well. If SetCullMode(1) is called while the test is
    // off, both faces are still drawn; SetDepthTest(true) then enters here through its own bit and
    // brings front culling into force.
    if (bits & (kDirtyDepthTest | kDirtyCull)) {
        const gpu::CullMode cull = (!testOn || s.cullMode == 0) ? gpu::CullMode::None
                                   : s.cullMode == 1             ? gpu::CullMode::Front
                                                                 : gpu::CullMode::Back;
        SetShadowed(state.rasterizer.CullMode, cull, xgl::gs::kDirtyRasterizer, state);
    }
    if (bits & (kDirtyBlend | kDirtyPass)) {
        if (s.blendMode == 0) {
            SetShadowed(state.blend.RenderTarget[0].BlendEnable, 0u, xgl::gs::kDirtyBlend, state);
        } else {
            SetShadowed(state.blend.RenderTarget[0].BlendEnable, 1u, xgl::gs::kDirtyBlend, state);
            const bool additive = s.blendMode == 2;
            // Colour is source * alpha + target * (1 - alpha), or a plain sum when additive: 0.6
            // at alpha 0.5 over 0.2 gives 0.4, or 0.8 added. The alpha channel uses One and Zero
            // in both modes, so the source alpha replaces the target's.
            context.SetBlend(0, additive ? gpu::Blend::One : gpu::Blend::SrcAlpha,
                             additive ? gpu::Blend::One : gpu::Blend::InvSrcAlpha, gpu::BlendOp::Add, gpu::Blend::One,
                             gpu::Blend::Zero, gpu::BlendOp::Add);
        }
    }
    // Depth is written only while the test is on too, so a change to either setting must recompute
    // the mask.
    if (bits & (kDirtyDepthTest | kDirtyDepthWrite))
        SetShadowed(state.depthStencil.DepthWriteMask, (testOn && s.depthWrite) ? 1u : 0u, xgl::gs::kDirtyDepthStencil,
                    state);
    s.dirty = 0;
}

// Brings the context in line with this utility before a draw. The pass is compared first so that a
// change of pass is part of the dirty set applied below.
void DrawUtility::Switch(xgl::gs::Context& context) {
    Resource* r = Get();
    if (!r) return;
    State& s = r->state;
    const xgl::ren::DeferredRenderSystem::Resource* system = r->renderSystem.Get();
    // Without a render system the mode falls back to 0; Prepare then refuses the draw anyway.
    const int32_t mode = system ? system->currentPass : 0;
    if (mode != s.seenMode) {
        s.seenMode = mode;
        s.dirty |= kDirtyPass;
    }
    // A different tag means someone else has used the context since, so its state cannot be
    // assumed and everything is applied. While the tag is still ours, only the dirty groups are.
    if (context.ownerTag != kOwnerTag) {
        context.ownerTag = kOwnerTag;
        ApplyState(context, kDirtyAll);
    } else if (s.dirty) {
        ApplyState(context, s.dirty);
    }
}

// Expects a technique that Prepare has accepted: it uses m_resource unchecked and passes the
// technique index on without testing for a negative one.
void DrawUtility::BindShaders(xgl::gs::Context& context, Technique& t) {
    context.SetShaders(t.material.GetResource(), static_cast<int32_t>(t.passes[m_resource->state.pass]), 0);
}

// The steps every draw shares; null when the technique cannot draw in the
// current pass.
DrawUtility::Technique* DrawUtility::Prepare(xgl::gs::Context& context, uint32_t technique, const Matrix* world) {
    Resource* r = Get();
    if (!r) return nullptr;
    // Must come before the lookups below, because it updates state.pass, which selects both the
    // technique and the layout.
    Switch(context);
    Technique& t = r->techniques[technique];
    if (!t.material.IsCreated() || t.passes[r->state.pass] < 0) return nullptr;
    xgl::ren::DeferredRenderSystem::Resource* system = r->renderSystem.Get();
    if (!system) return nullptr;
    // Grass passes null: its shader builds world positions from the item data and does not read
    // the transform.
    if (world) system->transformBuffer.Set(context, *world);
    gpu::InputLayout* layout = t.layouts[r->state.pass].Native();
    // Skips the device call when this layout is already bound. The record has to be updated
    // together with the call, or later draws would compare against a stale layout.
    if (!context.inputLayout.Holds(layout)) {
        context.Immediate()->IASetInputLayout(layout);
        context.inputLayout.Set(layout);
    }
    // Both index patterns, restarts for quads and degenerate joins for lines, only work with
    // strips.
    xgl::ren::SetTopology(context, static_cast<uint32_t>(gpu::PrimitiveTopology::TriangleStrip));
    return &t;
}

// Draws any number of quads with one fixed index buffer by shifting g_idxofs_pad3.x, which the
// shader adds to gl_VertexID. If a batch held 1000 quads, 12000 indices would run as 5000, 5000
// and 2000, with vertex offsets 0, 4000 and 8000. The count must be a multiple of five; zero draws
// nothing.
void DrawUtility::DrawQuadBatches(xgl::gs::Context& context, Technique& t, uint32_t indices) {
    Resource& r = *m_resource;
    for (uint32_t offset = 0; indices > 0; offset += r.batchVertices) {
        const uint32_t batch = std::min(indices, kQuadIndices);
        const uint32_t words[4] = {offset, 0, 0, 0};
        t.material.SetParameter(t.parameters[kIndexOffset], words, sizeof(words));
        BindShaders(context, t);
        // No vertex buffer is needed, since the shader reads its data from the bound structured
        // buffers.
        context.SetVertexBuffer(0, nullptr);
        context.SetIndexBuffer(&r.quadIndices);
        context.ApplyRenderState();
        context.DrawIndexed(batch, 0, 0);
        indices -= batch;
    }
}

// vertexCount counts entries of the visible list, four per quad, as BuildIndexList lays them out.
// The shader fades alpha from fadeoutDistance to cullingDistance: with 80 and 100, grass 90 away
// has fade 0.5, and just beyond that even a texel of alpha 1 falls under the cutout limit.
void DrawUtility::DrawGrass(xgl::gs::Context& context, const GrassDrawRecord& record, uint32_t vertexCount) {
    Technique* t = Prepare(context, kGrass, nullptr);
    if (!t) return;
    // The order is fixed by the shader's storage bindings 10 to 14: list, items, colours, tilts,
    // kinds.
    const xgl::gs::StructuredBuffer* inputs[5] = {record.visible, record.items, record.colors, record.orientations,
                                                  record.kinds};
    for (uint32_t i = 0; i < 5; ++i) BindVertexResource(context, kFirstVertexResource + i, inputs[i]);
    t->material.SetParameter(t->parameters[kCullingDistance], &record.cullingDistance, 4);
    t->material.SetParameter(t->parameters[kFadeoutDistance], &record.fadeoutDistance, 4);
    t->material.SetParameter(t->parameters[kWindTime], &record.windTime, 4);
    t->material.SetParameter(t->parameters[kWindPower], &record.windPower, 4);
    static const float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    t->material.SetParameter(t->parameters[kColor], kWhite, 16);
    // Whole quads only: 10 vertices make 2 quads and so 10 indices, and the last two vertices are
    // ignored. Fewer than four draw nothing.
    if (vertexCount > 3) DrawQuadBatches(context, *t, vertexCount / 4 * 5);
    context.SetIndexBuffer(nullptr);
    // Clears the slots from last to first. Comparing slot + 1 lets the unsigned countdown stop
    // correctly even if the first slot were 0, where slot >= 0 would never be false.
    for (uint32_t slot = kFirstVertexResource + 4; slot + 1 > kFirstVertexResource; --slot)
        BindVertexResource(context, slot, nullptr);
}

// The buffer holds four vertices of 20 floats per quad, in the space that world transforms from.
// Texture and sampler come from the last SetTexture call.
void DrawUtility::DrawLeaves(xgl::gs::Context& context, const Matrix& world, const xgl::gs::StructuredBuffer& vertices,
                             uint32_t quadCount, float p1, float p2, float p3, uint32_t cells) {
    Technique* t = Prepare(context, kParticle, &world);
    if (!t) return;
    static const float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const float param[4] = {AtlasFactor(cells), p1, p2, p3};
    t->material.SetParameter(t->parameters[kColor], kWhite, 16);
    t->material.SetParameter(t->parameters[kParticleParam], param, 16);
    BindVertexResource(context, kFirstVertexResource, &vertices);
    DrawQuadBatches(context, *t, quadCount * 5);
    BindVertexResource(context, kFirstVertexResource, nullptr);
}

void DrawUtility::DrawBillboards(xgl::gs::Context& context, const xgl::gs::StructuredBuffer& vertices,
                                 uint32_t quadCount, float p1, float p2, float p3, uint32_t cells) {
    // The identity matrix means these vertices must already be in world space. Turning towards the
    // camera is decided per vertex in the shader, by float 17 being above 0.5.
    Technique* t = Prepare(context, kYAxis, &tpk::mt::kIdentityMatrix);
    if (!t) return;
    static const float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const float param[4] = {AtlasFactor(cells), p1, p2, p3};
    t->material.SetParameter(t->parameters[kColor], kWhite, 16);
    t->material.SetParameter(t->parameters[kParticleParam], param, 16);
    BindVertexResource(context, kFirstVertexResource, &vertices);
    DrawQuadBatches(context, *t, quadCount * 5);
    BindVertexResource(context, kFirstVertexResource, nullptr);
}

// Points are taken in pairs, each pair a separate segment, so a continuous line has to repeat its
// inner points.
void DrawUtility::DrawLines(xgl::gs::Context& context, const Matrix& world, const MapLinePoint* points,
                            uint32_t count) {
    // Drops an unpaired last point: 5 points draw 2 segments.
    count &= ~1u;
    if (!points || count == 0) return;
    Technique* t = Prepare(context, kLine, &world);
    if (!t) return;
    static const float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    t->material.SetParameter(t->parameters[kColor], kWhite, 16);
    // Once is enough for all batches, as no parameter changes between them.
    BindShaders(context, *t);
    // Each segment a four-vertex strip, segments joined by degenerate
    // triangles: the same pattern for every batch, from index 0.
    static thread_local std::vector<uint16_t> indices;
    // Kept per thread and reused, so that repeated calls need not allocate again.
    static thread_local std::vector<uint8_t> vertices;
    if (indices.empty()) {
        // A segment takes 4 indices and each join 2 more, so s segments need 6s - 2. With two
        // points per segment that is 3 * points - 2: 4 points give 10 indices.
        indices.resize(3 * kLineBatchPoints - 2);
        xgl::ren::DrawUtility::QuadStripIndices(indices.data(), kLineBatchPoints / 2);
    }
    vertices.resize(size_t{2} * kLineBatchPoints * kLineVertexBytes);
    for (uint32_t done = 0; done < count;) {
        // Stays even because count is even and the batch size is taken to be even too; the loop
        // below reads points i and i + 1 together.
        const uint32_t n = std::min(count - done, kLineBatchPoints);
        uint8_t* out = vertices.data();
        for (uint32_t i = 0; i < n; i += 2) {
            const MapLinePoint& a = points[done + i];
            const MapLinePoint& b = points[done + i + 1];
            // Left unnormalised, since the shader normalises the sideways vector it derives from
            // it. A segment of zero length gets no sideways offset and so covers no area.
            const float front[3] = {b.position[0] - a.position[0], b.position[1] - a.position[1],
                                    b.position[2] - a.position[2]};
            for (const MapLinePoint* p : {&a, &b})
                for (int side = 0; side < 2; ++side) {
                    // The four writes follow the offsets 0, 12, 28 and 40 of the line technique
                    // and must add up to kLineVertexBytes.
                    PutFloats(out, p->position, 3);
                    PutFloats(out, p->color, 4);
                    // The two vertices of a point differ in u, 0 or 1, and in the sign of the half
                    // width; the shader pushes them to opposite sides of the line.
                    const float uvSize[3] = {static_cast<float>(side), p->v, side ? -p->halfWidth : p->halfWidth};
                    PutFloats(out, uvSize, 3);
                    PutFloats(out, front, 3);
                }
        }
        // A short last batch can use the same indices, because the pattern for fewer segments is a
        // prefix of the full one. For n = 6 that is 12 vertices and 16 indices.
        context.ApplyAndDrawImmediate(2 * n, vertices.data(), kLineVertexBytes, xgl::gs::Context::kIndex16, 3 * n - 2,
                                      indices.data());
        done += n;
    }
}

// Expands each item id into eight pairs of id and corner, which is two crossed quads per grass
// item. In the shader bit 0 of the corner picks the side, bit 1 the top, and corners from 4 up
// belong to the quad turned by 90 degrees.
bool DrawUtility::BuildIndexList(xgl::gs::StructuredBuffer& out, const uint32_t* ids, uint32_t count) {
    // The upper limit keeps count * 8 well inside 32 bits: 2^24 ids make 2^27 entries, or 2^30
    // bytes.
    if (!ids || count == 0 || count > (1u << 24)) return false;
    std::vector<uint32_t> entries(size_t{count} * 16);
    for (uint32_t i = 0; i < count; ++i)
        for (uint32_t corner = 0; corner < 8; ++corner) {
            // Two words per entry: for i = 1 and corner 5 the id goes to word 26 and the corner to
            // word 27.
            entries[(size_t{i} * 8 + corner) * 2] = ids[i];
            entries[(size_t{i} * 8 + corner) * 2 + 1] = corner;
        }
    // Each element is 8 bytes, matching the uvec2 the grass shader reads.
    return out.Create(8, count * 8, entries.data());
}

}  // namespace map
