/*
 * Draws simple shapes (vertex lists, rectangles, meshes, particles and wide lines) with a small
 * table of effects whose shader text is assembled from shared GLSL and per-effect defines. Create
 * builds the effects and their input layouts and needs the deferred render system to exist first.
 * State setters store values in one shared Resource and mark dirty bits, either at once or through
 * the command ring. Every draw then passes through Prepare, which turns the pending bits into
 * context state, picks the technique for the current render pass and binds layout, parameters and
 * shaders. Particle and line draws expand their records into scratch vertices and submit them in
 * batches.
 */
#include "graphics/deferred/DrawUtility.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "base/text/DebugPrint.h"
#include "graphics/deferred/BuiltinShader.h"
#include "graphics/deferred/DeferredRenderSystem.h"
#include "graphics/deferred/DeferredShaders.h"
#include "graphics/deferred/StaticMesh.h"
#include "graphics/device/Device.h"
#include "graphics/device/RingTexture.h"
#include "graphics/device/SamplerState.h"
#include "graphics/render/Context.h"
#include "graphics/render/EffectDescription.h"

namespace xgl::ren {
namespace {

namespace gpu = pal::gpu;
using tpk::mt::Matrix;

// The pixel shader text declares its sampler uniform under this exact spelling, and Create
// registers the shared texture slot with the same constant, so a rename has to touch both.
constexpr const char* kColorTextureName = "g_xgl_draw_utility_color_textrure";
constexpr const char* kColorSamplerName = "g_xgl_draw_utility_color_textrure_sampler";
// Create fills passes[] by position in this array and Prepare reads it with r.technique, so the
// order has to agree with kZPass, kForward and kDeferred, and with the defines in PixelSource.
constexpr const char* kTechniqueNames[3] = {"ZPass", "Forward", "Deferred"};
constexpr float kUtilityPi = 3.14159265358979323846f;

// What an effect's shaders read besides position.
enum EffectFlag : uint32_t {
    // Each bit turns into one #define in both shader stages. This one also makes BuildEffect
    // declare the texture and sampler inputs.
    kTextured = 0x01,
    kColored = 0x02,
    kLit = 0x04,
    kParticle = 0x08,
    kLine = 0x10,
    // Cut-out drawing: texels with alpha below 0.5 are discarded, and the texture's alpha is
    // otherwise left out of the result.
    kClip = 0x20,
};

// One vertex attribute. The semantic does triple duty: it names the layout element, forms the GLSL
// input in_<semantic>, and forms the HAS_<semantic> define that switches on the matching code in
// kVertexGlsl. Offset counts bytes from the start of the vertex.
struct ElementSpec {
    const char* semantic;
    uint32_t format;
    uint32_t offset;
    const char* glslType;
};

// The order of elements matters, because an element's position in the vector becomes its GLSL
// input location.
struct EffectSpec {
    const char16_t* key;
    uint32_t flags;
    uint32_t stride;
    std::vector<ElementSpec> elements;
};

const ElementSpec kPos{"POSITION", gs::VF_R32G32B32_FLOAT, 0, "vec3"};

// The draw functions pass literal indices into this table, so reordering rows changes what they
// draw: 0 plain, 1 lit, 2 textured, 3 textured with colour, 4 the same with normals, 5 and 6
// particles, 7 and 8 lines, 9 clipped. The index has to be below kEffectCount. Row 8 is lit but
// carries no normal, so the vertex shader's neutral normal (0, 1, 0) is used there.
const EffectSpec& Effect(uint32_t index) {
    static const EffectSpec kEffects[DrawUtility::kEffectCount] = {
        {u":XGL_DUTIL:g_effect_solidg_vertex_p_element", 0, 12, {kPos}},
        {u":XGL_DUTIL:g_effect_solid_lightingg_vertex_pn_element", kLit, 24,
         {kPos, {"NORMAL", gs::VF_R32G32B32_FLOAT, 12, "vec3"}}},
        {u":XGL_DUTIL:g_effect_textureg_vertex_pt_element", kTextured, 20,
         {kPos, {"TEXCOORD", gs::VF_R32G32_FLOAT, 12, "vec2"}}},
        {u":XGL_DUTIL:g_effect_texture_colorg_vertex_ptc_element", kTextured | kColored, 36,
         {kPos, {"TEXCOORD", gs::VF_R32G32_FLOAT, 12, "vec2"}, {"COLOR", gs::VF_R32G32B32A32_FLOAT, 20, "vec4"}}},
        {u":XGL_DUTIL:g_effect_texture_color_lightingg_vertex_ptcn_element", kTextured | kColored | kLit, 48,
         {kPos, {"TEXCOORD", gs::VF_R32G32_FLOAT, 12, "vec2"}, {"COLOR", gs::VF_R32G32B32A32_FLOAT, 20, "vec4"},
          {"NORMAL", gs::VF_R32G32B32_FLOAT, 36, "vec3"}}},
        {u":XGL_DUTIL:g_effect_particleg_vertex_particle_element", kTextured | kColored | kParticle, 40,
         {kPos, {"COLOR", gs::VF_R32G32B32A32_FLOAT, 12, "vec4"},
          {"PARTICLE_PARAM", gs::VF_R32G32B32_FLOAT, 28, "vec3"}}},
        {u":XGL_DUTIL:g_effect_particle_lightingg_vertex_particle_lighting_element",
         kTextured | kColored | kParticle | kLit, 52,
         {kPos, {"COLOR", gs::VF_R32G32B32A32_FLOAT, 12, "vec4"}, {"NORMAL", gs::VF_R32G32B32_FLOAT, 28, "vec3"},
          {"PARTICLE_PARAM", gs::VF_R32G32B32_FLOAT, 40, "vec3"}}},
        {u":XGL_DUTIL:g_effect_ext_lineg_vertex_ext_line_element", kTextured | kColored | kLine, 52,
         {kPos, {"COLOR", gs::VF_R32G32B32A32_FLOAT, 12, "vec4"}, {"UV_SIZE", gs::VF_R32G32B32_FLOAT, 28, "vec3"},
          {"FRONT", gs::VF_R32G32B32_FLOAT, 40, "vec3"}}},
        {u":XGL_DUTIL:g_effect_ext_line_lightingg_vertex_ext_line_lighting_element",
         kTextured | kColored | kLine | kLit, 52,
         {kPos, {"COLOR", gs::VF_R32G32B32A32_FLOAT, 12, "vec4"}, {"UV_SIZE", gs::VF_R32G32B32_FLOAT, 28, "vec3"},
          {"FRONT", gs::VF_R32G32B32_FLOAT, 40, "vec3"}}},
        {u":XGL_DUTIL:g_effect_texture_color_clipg_vertex_ptc_clip_element", kTextured | kColored | kClip, 36,
         {kPos, {"TEXCOORD", gs::VF_R32G32_FLOAT, 12, "vec2"}, {"COLOR", gs::VF_R32G32B32A32_FLOAT, 20, "vec4"}}},
    };
    return kEffects[index];
}

// Vertex stage shared by all ten effects; the inputs an effect lacks keep
// their neutral values. Matrices multiply row vectors, as the engine's do.
const char* const kVertexGlsl = R"(
layout(std140, binding = 1) uniform xgl_transform { mat4 g_xgl_world; };
layout(std140, binding = 2) uniform xgl_user_param { vec4 g_color; vec4 g_particle_param; };
layout(location = 0) out vec4 v_color;
layout(location = 1) out vec2 v_uv;
layout(location = 2) out vec3 v_normal;
layout(location = 3) out vec3 v_fog_fade;
void main() {
    vec4 color = vec4(1.0);
    vec2 uv = vec2(0.0);
    vec3 normal = vec3(0.0, 1.0, 0.0);
#ifdef HAS_COLOR
    color = in_COLOR;
#endif
#ifdef HAS_TEXCOORD
    uv = in_TEXCOORD;
#endif
#ifdef HAS_NORMAL
    normal = in_NORMAL;
#endif
    vec4 world = vec4(in_POSITION, 1.0) * g_xgl_world;
#ifdef PARTICLE
    // The quad's corner in view space around the particle's centre.
    vec4 viewPos = world * g_xgl_view;
    float a = in_PARTICLE_PARAM.y;
    viewPos.xy += in_PARTICLE_PARAM.z * vec2(sin(a), cos(a));
    world = viewPos * g_xgl_view_inverse;
    uv = vec2(fract(in_PARTICLE_PARAM.x) + 0.0005, floor(in_PARTICLE_PARAM.x) * g_particle_param.x);
#endif
#ifdef LINE
    // Widen across the line, facing the camera.
    vec3 front = (vec4(in_FRONT, 0.0) * g_xgl_world).xyz;
    vec3 side = cross(front, CameraPosition() - world.xyz);
    float len = length(side);
    side = len > 1e-12 ? side / len : vec3(0.0);
    world.xyz += side * in_UV_SIZE.z;
    uv = in_UV_SIZE.xy;
#endif
    gl_Position = world * g_xgl_view_projection;
    float distance = length(world.xyz - CameraPosition());
    float fog = clamp(distance * g_xgl_fog_mul + g_xgl_fog_add, 0.0, 1.0);
    float fade = clamp(distance * g_xgl_fade_mul + g_xgl_fade_add, 0.0, 1.0);
    v_fog_fade = vec3(fog * g_xgl_fog_color.a, 1.0 - fade, 1.0);
    v_color = color;
    v_uv = uv;
    v_normal = (vec4(normal, 0.0) * g_xgl_world).xyz;
}
)";

// Under TECH_ZPASS main is empty, so that technique contributes depth alone. Forward sums the
// ambient colour and four directional lights for lit effects, then scales alpha by the distance
// fade. Deferred writes the G-buffer targets: lit geometry stores its normal with zero light,
// while unlit geometry stores a zero normal with full light. With CLIP, a texel of alpha 0.4 is
// dropped and one of 0.6 tints the colour, the output alpha being v_color.a * g_color.a.
const char* const kPixelGlsl = R"(
layout(std140, binding = 2) uniform xgl_user_param { vec4 g_color; vec4 g_particle_param; };
#ifdef TEXTURED
layout(binding = 0) uniform sampler2D g_xgl_draw_utility_color_textrure;
#endif
layout(location = 0) in vec4 v_color;
layout(location = 1) in vec2 v_uv;
layout(location = 2) in vec3 v_normal;
layout(location = 3) in vec3 v_fog_fade;
void main() {
#ifndef TECH_ZPASS
    vec4 c = g_color;
#ifdef TEXTURED
    vec4 t = texture(g_xgl_draw_utility_color_textrure, v_uv);
#ifdef CLIP
    if (t.a < 0.5) discard;
    c.rgb *= t.rgb;
#else
    c *= t;
#endif
#endif
#ifdef COLORED
    c *= v_color;
#endif
#ifdef CLIP
    c.a = v_color.a * g_color.a;
#endif
    float alpha = clamp(c.a, 0.0, 1.0);
#ifdef LIT
    vec3 n = normalize(v_normal);
#endif
#ifdef TECH_FORWARD
#ifdef LIT
    vec3 light = g_xgl_ambient_color;
    for (int i = 0; i < 4; ++i)
        light += clamp(-dot(n, g_xgl_light[i].m_vector), 0.0, 1.0) * g_xgl_light[i].m_color;
    c.rgb *= light;
#endif
    o_color = vec4(c.rgb, alpha * clamp(v_fog_fade.y, 0.0, 1.0));
#endif
#ifdef TECH_DEFERRED
    o_albedo = vec4(c.rgb, alpha);
    o_specular = vec4(0.0, 0.0, 0.0, alpha);
    o_smooth_reflection_power = vec4(0.0, 0.0, 10.0, alpha);
    o_specular_light = vec4(0.0);
#ifdef LIT
    o_normal = vec4(n, alpha);
    o_light = vec4(0.0, 0.0, 0.0, alpha);
#else
    // Unlit geometry shows its own colour in the lighting pass.
    o_normal = vec4(0.0, 0.0, 0.0, alpha);
    o_light = vec4(1.0, 1.0, 1.0, alpha);
#endif
#endif
#endif
}
)";

// Both stages get their defines from here, which keeps the vertex and pixel text of an effect in
// agreement about its flags.
std::string Defines(const EffectSpec& e) {
    std::string d;
    if (e.flags & kTextured) d += "#define TEXTURED 1\n";
    if (e.flags & kColored) d += "#define COLORED 1\n";
    if (e.flags & kLit) d += "#define LIT 1\n";
    if (e.flags & kParticle) d += "#define PARTICLE 1\n";
    if (e.flags & kLine) d += "#define LINE 1\n";
    if (e.flags & kClip) d += "#define CLIP 1\n";
    return d;
}

// The #version directive has to lead the text, since GLSL accepts only comments and white space
// before it. The generated inputs must precede kVertexGlsl, whose body refers to them.
std::string VertexSource(const EffectSpec& e) {
    std::string s = "#version 450\n" + Defines(e) + SystemBlockGlsl();
    // For effect 3 this yields in_POSITION at location 0, in_TEXCOORD at 1 and in_COLOR at 2, with
    // a HAS_ define for each.
    for (size_t i = 0; i < e.elements.size(); ++i) {
        s += "#define HAS_" + std::string(e.elements[i].semantic) + " 1\n";
        s += "layout(location = " + std::to_string(i) + ") in " + e.elements[i].glslType + " in_" +
             e.elements[i].semantic + ";\n";
    }
    return s + kVertexGlsl;
}

// The technique is an index from 0 to 2 in the order of kTechniqueNames. Its define goes in ahead
// of the shared text so that the #ifdef branches there see it.
std::string PixelSource(const EffectSpec& e, uint32_t technique) {
    static const char* const kTech[3] = {"#define TECH_ZPASS 1\n", "#define TECH_FORWARD 1\n",
                                         "#define TECH_DEFERRED 1\n"};
    return "#version 450\n" + Defines(e) + kTech[technique] + SystemBlockGlsl() + PixelTargetsGlsl() + kPixelGlsl;
}

const BuiltinBlock kUtilitySystemBlock{"xgl_system", 0, 576, {}};
// Binding and size repeat what the std140 block in kVertexGlsl declares: binding 1 and one mat4,
// 16 floats or 64 bytes.
const BuiltinBlock kTransformBlock{"xgl_transform", 1, 64, {}};
// Two vec4 values give 32 bytes, with the second at offset 16. Create looks the two members up by
// these names, and both shader stages declare the block at binding 2, so a layout change has to be
// made in all of these places.
const BuiltinBlock kUserBlock{"xgl_user_param", 2, 32, {{"g_color", 0, 16}, {"g_particle_param", 16, 16}}};

// Builds one effect with three techniques that share a vertex stage and differ in the pixel stage.
void BuildEffect(const EffectSpec& e, BuiltinEffect& effect) {
    const std::string vs = VertexSource(e);
    BuiltinShaderSpec vertex;
    vertex.stage = gpu::ShaderStage::Vertex;
    // glsl is a bare pointer into vs, so the string has to stay alive and unchanged until the last
    // AddTechnique call below.
    vertex.glsl = vs.c_str();
    vertex.blocks = {kUtilitySystemBlock, kTransformBlock, kUserBlock};
    // Pushed in the same order in which VertexSource numbers the locations.
    for (const ElementSpec& element : e.elements) vertex.inputs.push_back({element.semantic, 0});
    // Techniques in the order the effect files list them.
    for (uint32_t t : {2u, 1u, 0u}) {
        const std::string ps = PixelSource(e, t);
        BuiltinShaderSpec pixel;
        pixel.stage = gpu::ShaderStage::Pixel;
        pixel.glsl = ps.c_str();
        pixel.blocks = {kUtilitySystemBlock, kUserBlock};
        // Effects 0 and 1 lack this flag and their shader text declares no sampler, so they must
        // not list these inputs. The texture sits at slot 0, matching binding = 0 in the pixel
        // text.
        if (e.flags & kTextured)
            pixel.resources = {{kColorTextureName, gpu::ShaderInputType::Texture, 0, 1},
                               {kColorSamplerName, gpu::ShaderInputType::Sampler, 0, 1}};
        effect.AddTechnique(kTechniqueNames[t], vertex, pixel);
    }
}

// Remembers the device next to the resource, because Release has to hand the resource back to the
// same device that Create used.
struct UtilityHandle {
    gs::Device* device = nullptr;
    tpk::ut::SmartPtr<DrawUtility::Resource> resource;
};
// The single instance that Get, Create and Release work on. The resource is empty before the first
// Create and after Release.
UtilityHandle g_utility;

// Yields the ring only on the main thread of a created device. A setter called from the render
// thread therefore gets null and Command applies the change directly, in step with the draws
// around it. Creation is tested first so that the ring is not asked for on a device that has none.
gs::CommandRing* UtilityRingOrNull() {
    gs::Device& device = gs::Device::Get();
    if (device.IsCreated() && device.IsMainThread() && device.Ring().IsInitialised()) return &device.Ring();
    return nullptr;
}

// Runs a state change now when there is no ring (start-up, tests without a
// render thread), else on the render thread in order with the draws.
template <typename Args>
void Command(const Args& args, void (*apply)(DrawUtility::Resource&, const Args&)) {
    DrawUtility::Resource* r = DrawUtility::Get();
    if (!r) return;
    gs::CommandRing* ring = UtilityRingOrNull();
    if (!ring) {
        apply(*r, args);
        return;
    }
    using Apply = void (*)(DrawUtility::Resource&, const Args&);
    // The lambda captures nothing; what it needs travels through the ring as data and is read back
    // in the order pointer, function, values.
    ring->PushCallback([](void*, gs::CommandRing::Reader& reader) {
        auto* resource = static_cast<DrawUtility::Resource*>(reader.ReadPointer());
        const auto function = reader.ReadValue<Apply>();
        const auto values = reader.ReadValue<Args>();
        function(*resource, values);
    });
    // These three pushes must mirror the reads above. The resource goes as a plain pointer without
    // a reference, so it has to outlive the queued callback.
    ring->PushPointer(r);
    ring->PushValue(apply);
    ring->PushValue(args);
}

// Marks a state dirty only if its value really differs, so repeating a setter costs no state
// change at the next draw.
template <typename T>
void Change(T& field, T value, int32_t bit, int32_t& dirty) {
    if (field == value) return;
    field = value;
    dirty |= bit;
}

// The states the utility starts with and a view starts from; each changed
// one is marked. Depth writes belong to them: a translucent object that drew
// without them must not leave them off for the next frame's opaque drawing,
// which would then vanish.
void ViewDefaults(DrawUtility::Resource& r) {
    Change(r.overlay, 0, DrawUtility::kDirtyOverlay, r.dirty);
    // The uint8_t{1} is needed: Change deduces a single T from field and value, and a plain 1
    // would deduce int and fail to compile.
    Change(r.depthWrite, uint8_t{1}, DrawUtility::kDirtyDepthWrite, r.dirty);
    Change(r.depthTest, uint8_t{1}, DrawUtility::kDirtyDepthTest, r.dirty);
    // Mode 1 is ordinary alpha blending in Apply, and cull mode 2 below selects back faces.
    Change(r.blendMode, 1, DrawUtility::kDirtyBlend, r.dirty);
    Change(r.cullMode, 2, DrawUtility::kDirtyCull, r.dirty);
}

// Translates the utility's own settings into context state, touching just the groups named in
// flags. Overlay overrides depth test, depth write and culling without altering their stored
// values, so switching it off brings them back.
void Apply(gs::Context& context, DrawUtility::Resource& r, int32_t flags) {
    // The caller must have copied the dirty bits into flags already, as ApplyStates does;
    // otherwise they would be lost here.
    r.dirty = 0;
    gs::RenderState& state = context.State();
    // A pass other than depth or G-buffer falls through to the forward technique.
    if (flags & DrawUtility::kDirtyPass)
        r.technique = r.seenPass == DeferredRenderSystem::kPassDepth     ? DrawUtility::kZPass
                      : r.seenPass == DeferredRenderSystem::kPassGBuffer ? DrawUtility::kDeferred
                                                                         : DrawUtility::kForward;
    // Compares before writing so that the context's own dirty bits, and the state objects behind
    // them, are touched only on a real change.
    auto set = [&state](auto& field, auto value, uint32_t bit) {
        if (field == value) return;
        field = value;
        state.dirty |= bit;
    };
    // Depth enable depends on two settings, so a change of either recomputes it. With overlay 1
    // and depthTest 1 the result is 0; when overlay returns to 0, kDirtyOverlay alone is enough to
    // restore 1.
    if (flags & (DrawUtility::kDirtyOverlay | DrawUtility::kDirtyDepthTest))
        set(state.depthStencil.DepthEnable, r.overlay ? 0u : static_cast<uint32_t>(r.depthTest != 0),
            gs::kDirtyDepthStencil);
    if (flags & (DrawUtility::kDirtyOverlay | DrawUtility::kDirtyCull)) {
        // Cull mode 0 or an active overlay draws both faces, 1 culls front faces, and any other
        // value culls back faces.
        const gpu::CullMode cull = (r.overlay || r.cullMode == 0) ? gpu::CullMode::None
                                   : r.cullMode == 1              ? gpu::CullMode::Front
                                                                  : gpu::CullMode::Back;
        set(state.rasterizer.CullMode, cull, gs::kDirtyRasterizer);
    }
    if (flags & (DrawUtility::kDirtyBlend | DrawUtility::kDirtyPass)) {
        // Mode 0 switches blending off. Clearing IndependentBlendEnable makes target 0's setting
        // count for the other render targets too, following the Direct3D 11 rule these fields are
        // named after.
        if (r.blendMode == 0) {
            set(state.blend.IndependentBlendEnable, 0u, gs::kDirtyBlend);
            set(state.blend.RenderTarget[0].BlendEnable, 0u, gs::kDirtyBlend);
        } else {
            set(state.blend.RenderTarget[0].BlendEnable, 1u, gs::kDirtyBlend);
            // Mode 2 adds source to target: 0.2 over 0.5 gives 0.7. Other non-zero modes mix by
            // source alpha: 0.8 with alpha 0.25 over 0.4 gives 0.2 + 0.3 = 0.5. In both cases the
            // alpha channel uses One and Zero, so the target's alpha is replaced by the source's.
            const bool additive = r.blendMode == 2;
            context.SetBlend(0, additive ? gpu::Blend::One : gpu::Blend::SrcAlpha,
                             additive ? gpu::Blend::One : gpu::Blend::InvSrcAlpha, gpu::BlendOp::Add, gpu::Blend::One,
                             gpu::Blend::Zero, gpu::BlendOp::Add);
        }
    }
    // Overlay drawing leaves the depth buffer untouched even if depthWrite is set.
    if (flags & (DrawUtility::kDirtyOverlay | DrawUtility::kDirtyDepthWrite))
        set(state.depthStencil.DepthWriteMask, (!r.overlay && r.depthWrite) ? 1u : 0u, gs::kDirtyDepthStencil);
}

// Brings the context up to date before a draw. It gathers the pending dirty bits, adds the pass
// bit if the render system has moved to another pass since the last call, and does nothing when
// neither applies and the context still carries the utility's tag.
void ApplyStates(gs::Context& context, DrawUtility::Resource& r) {
    int32_t flags = r.dirty;
    const DeferredRenderSystem::Resource* system = r.renderSystem.Get();
    const int32_t pass = system ? system->currentPass : 0;
    // Passes are polled rather than announced, so the technique follows the render system on the
    // first draw after a switch.
    if (pass != r.seenPass) {
        r.seenPass = pass;
        flags |= DrawUtility::kDirtyPass;
    }
    // A different tag means other code has used the context since, so its state can't be assumed
    // to match ours and everything is applied again. The gathered flags are dropped on this path,
    // which is why kDirtyAll has to include the pass bit.
    if (context.ownerTag != DrawUtility::kOwnerTag) {
        context.ownerTag = DrawUtility::kOwnerTag;
        Apply(context, r, DrawUtility::kDirtyAll);
    } else if (flags) {
        Apply(context, r, flags);
    }
}

// The common steps before a draw; null when the effect cannot draw in the
// current technique (its material or layout failed to build).
DrawUtility::EffectEntry* Prepare(gs::Context& context, DrawUtility::Resource& r, uint32_t effect,
                                  const Matrix& world, const float* color, const float* particleParam) {
    // This has to come first: it may change r.technique, which picks the slot two lines below. It
    // also means the states are applied even if the function then returns null.
    ApplyStates(context, r);
    DrawUtility::EffectEntry& e = r.effects[effect];
    const DrawUtility::EffectEntry::PassSlot& slot = e.passes[r.technique];
    gpu::InputLayout* layout = slot.layout.Native();
    if (!e.material.IsCreated() || slot.technique < 0 || !layout) return nullptr;
    DeferredRenderSystem::Resource* system = r.renderSystem.Get();
    if (!system) return nullptr;
    // The world matrix lives in a buffer owned by the render system, not in the material's
    // parameters, so it is written for each draw.
    system->transformBuffer.Set(context, world);
    // The context remembers the bound layout, which saves rebinding it when consecutive draws use
    // the same one.
    if (!context.inputLayout.Holds(layout)) {
        context.Immediate()->IASetInputLayout(layout);
        context.inputLayout.Set(layout);
    }
    // Sixteen bytes are one vec4. A null pointer skips the write, as draws without particle values
    // do for the second parameter.
    if (color) e.material.SetParameter(e.colorParameter, color, 16);
    if (particleParam) e.material.SetParameter(e.particleParameter, particleParam, 16);
    context.SetShaders(e.material.GetResource(), static_cast<int32_t>(slot.technique), 0);
    return &e;
}

// Scratch vertices of one batch, reused across calls (render thread only).
// Every vertex layout here is made of floats, so the batch is written as
// floats: a store per value instead of a copy per attribute, which the
// particle and line loops would otherwise pay a thousand times a frame.
std::vector<float>& Scratch(size_t bytes) {
    // The buffer only grows and keeps old contents, so callers must write each float they submit.
    // The reference is shared by later calls on this thread, and a larger request may move the
    // storage.
    static thread_local std::vector<float> scratch;
    // Rounds up to whole floats: 40 bytes give 10, and 41 would give 11.
    const size_t floats = (bytes + sizeof(float) - 1) / sizeof(float);
    if (scratch.size() < floats) scratch.resize(floats);
    return scratch;
}

// Returns at least 6 * quads - 2 indices, and 0 for no quads, where the formula would wrap around.
// The list for few quads is a prefix of the list for more, so a longer cached list also serves a
// shorter batch.
std::vector<uint16_t>& QuadIndices(uint32_t quads) {
    static thread_local std::vector<uint16_t> indices;
    const size_t needed = quads ? 6u * quads - 2u : 0u;
    if (indices.size() < needed) {
        indices.resize(needed);
        DrawUtility::QuadStripIndices(indices.data(), quads);
    }
    return indices;
}

// Takes the cursor by reference and moves it on, so successive Put calls lay attributes down back
// to back. Their order has to follow the element offsets in the effect table.
[[gnu::always_inline]] inline void Put3(float*& out, const float* values) {
    out[0] = values[0];
    out[1] = values[1];
    out[2] = values[2];
    out += 3;
}

[[gnu::always_inline]] inline void Put4(float*& out, const float* values) {
    out[0] = values[0];
    out[1] = values[1];
    out[2] = values[2];
    out[3] = values[3];
    out += 4;
}

// One corner of a particle: position, colour, the normal when drawn as a
// quad, then the corner's code, angle and size.
[[gnu::always_inline]] inline void PutParticleVertex(float*& out, const ParticleRecord& p, bool withNormal, float code,
                                                     float angle) {
    // Without the normal this writes 3 + 4 + 3 = 10 floats, the 40 bytes of effect 5; with it 13
    // floats, the 52 bytes of effect 6.
    Put3(out, p.position);
    Put4(out, p.color);
    if (withNormal) Put3(out, p.normal);
    out[0] = code;
    out[1] = angle;
    out[2] = p.size;
    out += 3;
}

// Common path of DrawBillboards and DrawQuads. A null shaderValues selects effect 5 without
// normals, otherwise effect 6 with them. Each particle becomes four vertices at the same centre;
// the vertex shader moves them apart in view space from the angle and size stored with each.
void DrawParticles(gs::Context& context, const Matrix& world, const ParticleRecord* particles, uint32_t count,
                   uint32_t divisions, const float* shaderValues) {
    const bool withNormal = shaderValues != nullptr;
    DrawUtility::Resource* r = DrawUtility::Get();
    if (!r || !particles || count == 0) return;
    // Checked before Prepare, so an unsupported atlas leaves the context as it was.
    const uint32_t a = DrawUtility::AtlasSide(divisions);
    if (a == 0) {
        tpk::DebugPrint("DrawUtility: particle atlas of %u divisions is not supported\n", divisions);
        return;
    }
    // Width of one atlas cell in texture units: 16 divisions give a = 4 and c = 0.25. The shader
    // receives it as g_particle_param.x and uses it to turn a row number into v.
    const float c = 1.0f / static_cast<float>(a);
    const float white[4] = {1, 1, 1, 1};
    const float param[4] = {c, shaderValues ? shaderValues[0] : 0.0f, shaderValues ? shaderValues[1] : 0.0f,
                            shaderValues ? shaderValues[2] : 0.0f};
    // Effect and stride go together and must match the table in Effect().
    const uint32_t effect = withNormal ? 6 : 5;
    const uint32_t stride = withNormal ? 52 : 40;
    if (!Prepare(context, *r, effect, world, white, param)) return;
    SetTopology(context, static_cast<uint32_t>(gpu::PrimitiveTopology::TriangleStrip));
    // The first batch is the largest, so its index list covers the later ones as well.
    const uint32_t firstBatch = count < DrawUtility::kMaxQuads ? count : DrawUtility::kMaxQuads;
    const std::vector<uint16_t>& indices = QuadIndices(firstBatch);
    std::vector<float>& scratch = Scratch(static_cast<size_t>(DrawUtility::kMaxQuads) * 4 * stride);
    // The shader places a corner at size * (sin, cos) of its angle, so these give top, right, left
    // and bottom, in strip order with right and left on the shared edge. Size is thus the distance
    // from centre to corner, and a particle with angle 0 stands on its tip.
    static constexpr float kOffsets[4] = {0.0f, kUtilityPi / 2, 3 * kUtilityPi / 2, kUtilityPi};
    for (uint32_t done = 0; done < count;) {
        const uint32_t n = count - done < DrawUtility::kMaxQuads ? count - done : DrawUtility::kMaxQuads;
        float* out = scratch.data();
        for (uint32_t i = 0; i < n; ++i) {
            const ParticleRecord& p = particles[done + i];
            // Packs the cell into one number: the integer part is the row, the fraction is u. With
            // a = 4, frame 6 gives 1.5, which the shader reads as u = 0.5 and v = 1 * 0.25, that
            // is column 2 of row 1. A single-cell atlas ignores the frame.
            const float b = a > 1 ? static_cast<float>(p.frame) / static_cast<float>(a) : 0.0f;
            PutParticleVertex(out, p, withNormal, b, p.angle + kOffsets[0]);
            // The 0.001 keeps the right edge inside its row. For frame 7 of a 4 by 4 atlas, 1.75 +
            // 0.25 would be 2.0, which reads as row 2 with u = 0; 1.999 stays in row 1. Adding 1.0
            // in the next two corners moves down one row.
            PutParticleVertex(out, p, withNormal, b + c - 0.001f, p.angle + kOffsets[1]);
            PutParticleVertex(out, p, withNormal, b + 1.0f, p.angle + kOffsets[2]);
            PutParticleVertex(out, p, withNormal, b + c + 1.0f - 0.001f, p.angle + kOffsets[3]);
        }
        context.ApplyAndDrawImmediate(4 * n, scratch.data(), stride, gs::Context::kIndex16, 6 * n - 2, indices.data());
        done += n;
    }
}

// Two vertices of one line point: position, colour, UV_SIZE, FRONT.
void PutLinePoint(float*& out, const LinePoint& p, const float (&front)[3]) {
    // The two vertices share a position and differ in u and in the sign of the half width; the
    // shader pushes them apart across the line.
    for (int side = 0; side < 2; ++side) {
        Put3(out, p.position);
        Put4(out, p.color);
        out[0] = static_cast<float>(side);
        out[1] = p.v;
        // Opposite signs put the point in the middle of the band, so a halfWidth of 0.5 draws a
        // line one unit wide.
        out[2] = side ? -p.halfWidth : p.halfWidth;
        out += 3;
        Put3(out, front);
    }
}

// Gives the direction from one point to the other without normalising it. The shader normalises
// the cross product it forms from this, so only the direction counts; coinciding points give zero
// and a band of no width.
void Difference(float (&out)[3], const LinePoint& to, const LinePoint& from) {
    for (int i = 0; i < 3; ++i) out[i] = to.position[i] - from.position[i];
}

// Thirteen floats: position 3, colour 4, UV_SIZE 3 and FRONT 3, as PutLinePoint writes them.
constexpr uint32_t kLineStride = 52;
// Lines carry their colour per point; the effect's colour multiplies it, so
// it must be white or every line draws transparent black.
constexpr float kLineColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};

}  // namespace

// Cells per side of a square particle atlas. Counts of 0 to 2 are treated as one undivided image,
// 4, 9 and 16 give their square roots, and any other count returns 0, which DrawParticles takes as
// a refusal.
uint32_t DrawUtility::AtlasSide(uint32_t divisions) {
    switch (divisions) {
    case 0:
    case 1:
    case 2:
        return 1;
    case 4:
        return 2;
    case 9:
        return 3;
    case 16:
        return 4;
    default:
        return 0;
    }
}

// Joins separate quads into one triangle strip by repeating indices. Two quads give 0 1 2 3 3 4 4
// 5 6 7: the repeats form triangles of no area that draw nothing. Six indices per quad is an even
// number, so each quad starts with the same winding. The output needs room for 6 * quads - 2
// values.
void DrawUtility::QuadStripIndices(uint16_t* out, uint32_t quads) {
    for (uint32_t q = 0; q < quads; ++q) {
        // Indices are 16 bits wide, so more than 16384 quads would wrap around.
        const auto t = static_cast<uint16_t>(4 * q);
        const uint16_t six[6] = {t, static_cast<uint16_t>(t + 1), static_cast<uint16_t>(t + 2),
                                 static_cast<uint16_t>(t + 3), static_cast<uint16_t>(t + 3),
                                 static_cast<uint16_t>(t + 4)};
        // The last quad's two joining indices fall outside the 6n - 2.
        const uint32_t keep = q + 1 == quads ? 4 : 6;
        std::memcpy(out + 6 * q, six, keep * sizeof(uint16_t));
    }
}

// Null until Create has run and again after Release; callers test for it.
DrawUtility::Resource* DrawUtility::Get() { return g_utility.resource.Get(); }

// Calling this with nothing created does no harm: the device is null and an empty pointer is
// reset. Create relies on that.
void DrawUtility::Release() {
    if (g_utility.device) {
        g_utility.device->DestroyResource(g_utility.resource);
        g_utility.device = nullptr;
    }
    g_utility.resource.Reset();
}

// Builds the utility and replaces an earlier one. The result is false only when the render system
// is missing; an effect that fails to build does not change it.
bool DrawUtility::Create() {
    DeferredRenderSystem::Resource* system = DeferredRenderSystem::Get();
    if (!system) {
        tpk::DebugPrint("DrawUtility::Create: the deferred render system does not exist yet\n");
        return false;
    }
    Release();
    gs::Device& device = gs::Device::Get();
    g_utility.device = &device;
    g_utility.resource = tpk::ut::MakeShared<Resource>();
    Resource& r = *g_utility.resource;
    // The effects' materials point into the render system's shared tables,
    // so the utility keeps that system alive for as long as it exists.
    r.renderSystem = DeferredRenderSystem::Handle();
    // The indices are kept so that AssignColorInputs can find the shared slots again; a negative
    // one is skipped there.
    r.colorTextureIndex = system->share.AddTexture(kColorTextureName, kKindShared, 1);
    r.colorSamplerIndex = system->share.AddSampler(kColorSamplerName, kKindShared, 1);
    r.seenPass = 0;
    for (uint32_t i = 0; i < kEffectCount; ++i) {
        const EffectSpec& spec = Effect(i);
        EffectEntry& e = r.effects[i];
        BuiltinEffect effect;
        BuildEffect(spec, effect);
        // A failed effect stays empty and draws nothing.
        if (!e.material.Create(&device, spec.key, effect.Description(), &system->share)) continue;
        e.colorParameter = e.material.FindParameter("g_color");
        e.particleParameter = e.material.FindParameter("g_particle_param");
        // The table's largest effects have four elements, and a row added there must stay within
        // kMaxElements.
        gs::VertexElement elements[gs::VertexDecl::kMaxElements];
        const auto count = static_cast<uint32_t>(spec.elements.size());
        for (uint32_t k = 0; k < count; ++k) {
            elements[k].semantic = spec.elements[k].semantic;
            elements[k].format = spec.elements[k].format;
            elements[k].offset = spec.elements[k].offset;
        }
        // Techniques are looked up by name, so the 2, 1, 0 order used in BuildEffect does not
        // matter here. Each gets its own layout, and passes[t] ends up in the order that
        // r.technique indexes.
        for (uint32_t t = 0; t < 3; ++t) {
            EffectEntry::PassSlot& slot = e.passes[t];
            slot.technique = e.material.FindTechnique(kTechniqueNames[t]);
            CreateTechniqueLayout(slot.layout, e.material, slot.technique, elements, count);
        }
    }
    ViewDefaults(r);
    // ViewDefaults marks only what differs from the freshly made resource, so the full mask is set
    // to make the first draw apply every state.
    r.dirty = kDirtyAll;
    r.technique = kForward;
    return true;
}

// Commands.

void DrawUtility::SetOverlay(int32_t on) {
    // A non-zero value draws over the scene: no depth test, no depth write and no culling until it
    // is set back to 0.
    Command<int32_t>(on, [](Resource& r, const int32_t& value) { Change(r.overlay, value, kDirtyOverlay, r.dirty); });
}

// Sends the three settings as one command, so no draw can fall between them. Blend modes are 0
// off, 1 alpha and 2 additive; cull modes are 0 none, 1 front and 2 back.
void DrawUtility::SetStates(uint8_t depthWrite, int32_t blendMode, int32_t cullMode) {
    struct Args {
        int32_t blendMode, cullMode;
        uint8_t depthWrite;
    };
    // Args is spelled out because a lambda can convert to the function pointer parameter but
    // cannot take part in deducing its type.
    Command<Args>(Args{blendMode, cullMode, depthWrite}, [](Resource& r, const Args& a) {
        Change(r.depthWrite, a.depthWrite, kDirtyDepthWrite, r.dirty);
        Change(r.blendMode, a.blendMode, kDirtyBlend, r.dirty);
        Change(r.cullMode, a.cullMode, kDirtyCull, r.dirty);
    });
}

// The value is stored even during overlay drawing, but shows no effect until overlay is off again.
void DrawUtility::SetDepthTest(uint8_t on) {
    Command<uint8_t>(on, [](Resource& r, const uint8_t& value) { Change(r.depthTest, value, kDirtyDepthTest, r.dirty); });
}

// Queues a rectangle for the render thread. Unlike the state setters it has no direct path:
// without a working ring the call is dropped.
void DrawUtility::DrawTexturedRectCommand(const float (&color)[4], const float (&rect)[4], const float (&uvRect)[4]) {
    Resource* r = Get();
    gs::Device& device = gs::Device::Get();
    if (!r || !device.IsCreated() || !device.Ring().IsInitialised()) return;
    struct Vec4 {
        float v[4];
    };
    // The arrays are copied into structs because the callback runs later, when the caller's
    // storage may be gone, and because a struct can be pushed and read as one value.
    Vec4 values[3];
    std::memcpy(values[0].v, color, sizeof(Vec4));
    std::memcpy(values[1].v, rect, sizeof(Vec4));
    std::memcpy(values[2].v, uvRect, sizeof(Vec4));
    gs::CommandRing& ring = device.Ring();
    ring.PushCallback([](void* owner, gs::CommandRing::Reader& reader) {
        // The three reads come before the context test, so the queued values are consumed even
        // when the rectangle is skipped.
        const Vec4 c = reader.ReadValue<Vec4>();
        const Vec4 rc = reader.ReadValue<Vec4>();
        const Vec4 uv = reader.ReadValue<Vec4>();
        gs::Context* context = gs::Device::ContextOf(owner);
        if (!context) {
            tpk::DebugPrint("DrawUtility: no render context registered; rectangle skipped\n");
            return;
        }
        DrawTexturedRect(*context, tpk::mt::kIdentityMatrix, c.v, rc.v, uv.v);
    });
    // Sent as colour, rectangle, texture rectangle, the order in which the callback reads them.
    for (const Vec4& v : values) ring.PushValue(v);
}

namespace {
// The sampler and texture of the textured effects, in the render system's
// shared slots (render thread).
void AssignColorInputs(DrawUtility::Resource& r, gs::Device* samplerDevice,
                       const tpk::ut::SmartPtr<gs::SamplerStateResource>& sampler, const gs::TextureBase& texture) {
    DeferredRenderSystem::Resource* system = r.renderSystem.Get();
    if (!system || !system->share.Resource()) return;
    MaterialShareResource& share = *system->share.Resource();
    // Sampler and texture are checked separately, so a missing slot for one still lets the other
    // be assigned. Both go to element 0 of their slot arrays.
    if (r.colorSamplerIndex >= 0 && static_cast<size_t>(r.colorSamplerIndex) < share.samplers.entries.Count())
        if (SamplerSlotArray* slots = share.samplers.entries[static_cast<size_t>(r.colorSamplerIndex)].samplers.Get())
            Material::AssignSamplerSlot(*slots, samplerDevice, sampler, 0);
    if (r.colorTextureIndex >= 0 && static_cast<size_t>(r.colorTextureIndex) < share.textures.entries.Count())
        if (TextureSlotArray* slots = share.textures.entries[static_cast<size_t>(r.colorTextureIndex)].textures.Get())
            Material::AssignTextureSlot(*slots, texture, 0);
}
}  // namespace

// Queues the texture for later textured draws. It takes effect only from the main thread with a
// working ring; a render-thread caller uses SetColorTexture instead.
void DrawUtility::SetColorTextureCommand(const gs::SamplerState& sampler, const gs::TextureBase& texture) {
    gs::Device& device = gs::Device::Get();
    if (!Get() || !device.IsCreated() || !device.IsMainThread() || !device.Ring().IsInitialised()) return;
    gs::CommandRing& ring = device.Ring();
    ring.PushCallback([](void*, gs::CommandRing::Reader& reader) {
        auto* samplerDevice = static_cast<gs::Device*>(reader.ReadPointer());
        const auto record = reader.TakeHandle<gs::SamplerStateResource>();
        const gs::CarriedTexture texture(reader);
        // The utility is looked up again when the callback runs, so a Release in between makes
        // this do nothing. The sampler and texture have been read from the ring by then in either
        // case.
        if (Resource* r = Get()) AssignColorInputs(*r, samplerDevice, record, texture);
    });
    // Device, sampler handle, then texture: the callback reads them in this order.
    ring.PushPointer(sampler.GetDevice());
    ring.PushHandle(sampler.Resource());
    gs::PushTexture(ring, &texture);
}

// Render thread.

void DrawUtility::SetViewDefaultsNow() {
    // Writes the stored values at once, without the ring. The context itself changes at the next
    // draw or CommitStates.
    if (Resource* r = Get()) ViewDefaults(*r);
}

// Applies pending states without drawing, for callers that issue their own draw afterwards and
// want the utility's settings in force.
void DrawUtility::CommitStates(gs::Context& context) {
    if (Resource* r = Get()) ApplyStates(context, *r);
}

// Immediate counterpart of SetColorTextureCommand. The textured effects share this one slot, so
// the assignment holds for their draws until it is replaced.
void DrawUtility::SetColorTexture(gs::Context&, const gs::SamplerState& sampler, const gs::TextureBase& texture) {
    if (Resource* r = Get()) AssignColorInputs(*r, sampler.GetDevice(), sampler.Resource(), texture);
}

// Vertices are three tightly packed floats, 12 bytes each, and are drawn in order without indices.
// Topology is a gpu::PrimitiveTopology value.
void DrawUtility::DrawPositionVertices(gs::Context& context, const Matrix& world, const float (&color)[4],
                                       int32_t topology, const float (*vertices)[3], uint32_t count) {
    Resource* r = Get();
    if (!r || !vertices || count == 0 || !Prepare(context, *r, 0, world, color, nullptr)) return;
    SetTopology(context, static_cast<uint32_t>(topology));
    context.ApplyAndDrawImmediate(count, vertices, 12, gs::Context::kIndex16, 0, nullptr);
}

// Expects 20 bytes per vertex: position, then u and v, as effect 2 lays them out.
void DrawUtility::DrawTexturedVertices(gs::Context& context, const Matrix& world, const float (&color)[4],
                                       int32_t topology, const void* vertices, uint32_t count) {
    Resource* r = Get();
    if (!r || !vertices || count == 0 || !Prepare(context, *r, 2, world, color, nullptr)) return;
    SetTopology(context, static_cast<uint32_t>(topology));
    context.ApplyAndDrawImmediate(count, vertices, 20, gs::Context::kIndex16, 0, nullptr);
}

// Expects 48 bytes per vertex: position, texture coordinate, colour and normal, or 3 + 2 + 4 + 3
// floats.
void DrawUtility::DrawMeshVertices(gs::Context& context, const Matrix& world, const float (&color)[4],
                                   int32_t topology, const void* vertices, uint32_t count) {
    Resource* r = Get();
    if (!r || !vertices || count == 0 || !Prepare(context, *r, 4, world, color, nullptr)) return;
    SetTopology(context, static_cast<uint32_t>(topology));
    context.ApplyAndDrawImmediate(count, vertices, 48, gs::Context::kIndex16, 0, nullptr);
}

// Both rectangles are x, y, width, height. A rect of {10, 20, 100, 50} gives the strip (110, 20),
// (10, 20), (110, 70), (10, 70), all at z = 0.
void DrawUtility::DrawTexturedRect(gs::Context& context, const Matrix& world, const float (&color)[4],
                                   const float (&rect)[4], const float (&uvRect)[4]) {
    const float x = rect[0], y = rect[1], w = rect[2], h = rect[3];
    const float u = uvRect[0], v = uvRect[1], uw = uvRect[2], vh = uvRect[3];
    const float vertices[4][5] = {{x + w, y, 0, u + uw, v},
                                  {x, y, 0, u, v},
                                  {x + w, y + h, 0, u + uw, v + vh},
                                  {x, y + h, 0, u, v + vh}};
    DrawTexturedVertices(context, world, color, static_cast<int32_t>(gpu::PrimitiveTopology::TriangleStrip), vertices,
                         4);
}

// The lit argument doubles as the effect index, 0 plain or 1 with normals, which is why other
// values are refused. The mesh's vertices have to suit that effect's layout.
void DrawUtility::DrawMesh(gs::Context& context, const Matrix& world, const float (&color)[4], const StaticMesh& mesh,
                           int32_t lit) {
    Resource* r = Get();
    if (!r || (lit != 0 && lit != 1) || !mesh.GetVertexBuffer() || !mesh.GetIndexBuffer()) return;
    if (!Prepare(context, *r, static_cast<uint32_t>(lit), world, color, nullptr)) return;
    SetTopology(context, mesh.GetTopology());
    context.SetVertexBuffer(0, mesh.GetVertexBuffer());
    context.SetIndexBuffer(mesh.GetIndexBuffer());
    // Prepare has only recorded blend, depth and cull changes in the context, so they are flushed
    // here before the indexed draw.
    context.ApplyRenderState();
    context.DrawIndexed(mesh.GetIndexCount(), 0, 0);
}

void DrawUtility::DrawBillboards(gs::Context& context, const Matrix& world, const ParticleRecord* particles,
                                 uint32_t count, uint32_t divisions) {
    DrawParticles(context, world, particles, count, divisions, nullptr);
}

// Uses the particles' normals, and passes the three shader values on in y, z and w of
// g_particle_param.
void DrawUtility::DrawQuads(gs::Context& context, const Matrix& world, const ParticleRecord* particles, uint32_t count,
                            const float (&shaderValues)[3], uint32_t divisions) {
    DrawParticles(context, world, particles, count, divisions, shaderValues);
}

// Draws each pair of points as a separate band: points 0 and 1, then 2 and 3, with nothing between
// 1 and 2.
void DrawUtility::DrawLineSegments(gs::Context& context, const Matrix& world, const LinePoint* points, uint32_t count,
                                   bool lit) {
    Resource* r = Get();
    // Clears the lowest bit, so a trailing point without a partner is left out: 5 becomes 4, and 1
    // becomes 0 and draws nothing.
    count &= ~1u;
    if (!r || !points || count == 0 || !Prepare(context, *r, lit ? 8 : 7, world, kLineColor, nullptr)) return;
    SetTopology(context, static_cast<uint32_t>(gpu::PrimitiveTopology::TriangleStrip));
    const uint32_t firstBatch = count < kMaxSegmentPoints ? count : kMaxSegmentPoints;
    // Two points make one quad. kMaxSegmentPoints has to be even, or a batch boundary would split
    // a pair.
    const std::vector<uint16_t>& indices = QuadIndices(firstBatch / 2);
    std::vector<float>& scratch = Scratch(static_cast<size_t>(kMaxSegmentPoints) * 2 * kLineStride);
    for (uint32_t done = 0; done < count;) {
        const uint32_t w = count - done < kMaxSegmentPoints ? count - done : kMaxSegmentPoints;
        float* out = scratch.data();
        for (uint32_t i = 0; i < w; i += 2) {
            const LinePoint& p0 = points[done + i];
            const LinePoint& p1 = points[done + i + 1];
            float front[3];
            // Both ends use the same direction, since a segment has no neighbours to blend with.
            Difference(front, p1, p0);
            PutLinePoint(out, p0, front);
            PutLinePoint(out, p1, front);
        }
        // Each point gives two vertices, and w / 2 quads need 6 * (w / 2) - 2 = 3w - 2 indices:
        // for 4 points, 8 vertices and 10 indices.
        context.ApplyAndDrawImmediate(2 * w, scratch.data(), kLineStride, gs::Context::kIndex16, 3 * w - 2,
                                      indices.data());
        done += w;
    }
}

void DrawUtility::DrawRibbon(gs::Context& context, const Matrix& world, const LinePoint* points, uint32_t count,
                             bool second) {
    // The last argument arrives as lit, and the points are read as separate pairs, not as one
    // connected band; DrawLineStrip does the latter.
    DrawLineSegments(context, world, points, count, second);
}

// Draws the points as one connected band. Fewer than two points have no direction and draw
// nothing.
void DrawUtility::DrawLineStrip(gs::Context& context, const Matrix& world, const LinePoint* points, uint32_t count,
                                bool lit) {
    Resource* r = Get();
    if (!r || !points || count < 2 || !Prepare(context, *r, lit ? 8 : 7, world, kLineColor, nullptr)) return;
    SetTopology(context, static_cast<uint32_t>(gpu::PrimitiveTopology::TriangleStrip));
    std::vector<float>& scratch = Scratch(static_cast<size_t>(kMaxStripPoints) * 2 * kLineStride);
    uint32_t start = 0;
    // If a batch held 4 points, 6 points would go out as 0 to 3 and then 3 to 5. kMaxStripPoints
    // must be at least 2, or start would not advance.
    for (;;) {
        const uint32_t n = count - start < kMaxStripPoints ? count - start : kMaxStripPoints;
        float* out = scratch.data();
        for (uint32_t i = start; i < start + n; ++i) {
            float front[3];
            // End points take the direction of their one segment, inner points the direction
            // between both neighbours, which smooths the bends. The test uses the index in the
            // whole line, so a point repeated in two batches gets the same direction in both and
            // the bands meet without a gap.
            if (i == 0) Difference(front, points[1], points[0]);
            else if (i + 1 == count) Difference(front, points[i], points[i - 1]);
            else Difference(front, points[i + 1], points[i - 1]);
            PutLinePoint(out, points[i], front);
        }
        // Neighbouring points already form a strip of vertex pairs, so no joining indices are
        // needed.
        context.ApplyAndDrawImmediate(2 * n, scratch.data(), kLineStride, gs::Context::kIndex16, 0, nullptr);
        if (start + n >= count) break;
        // The next batch starts again at this batch's last point, so the bands join.
        start += n - 1;
    }
}

// ColorVertex has to match effect 3: position, texture coordinate and colour in 36 bytes.
void DrawUtility::DrawColorVertexStrip(gs::Context& context, const Matrix& world, const float (&color)[4],
                                       const ColorVertex* vertices, uint32_t count) {
    Resource* r = Get();
    if (!r || !vertices || count == 0 || !Prepare(context, *r, 3, world, color, nullptr)) return;
    SetTopology(context, static_cast<uint32_t>(gpu::PrimitiveTopology::TriangleStrip));
    context.ApplyAndDrawImmediate(count, vertices, sizeof(ColorVertex), gs::Context::kIndex16, 0, nullptr);
}

// The world matrix is the identity, so vertices are given in world space. They have the same
// 36-byte layout as in effect 3, drawn as a strip with the alpha cut-off.
void DrawUtility::DrawClipVertices(gs::Context& context, const float (&color)[4], const void* vertices,
                                   uint32_t count) {
    Resource* r = Get();
    if (!r || !vertices || count == 0 || !Prepare(context, *r, 9, tpk::mt::kIdentityMatrix, color, nullptr)) return;
    SetTopology(context, static_cast<uint32_t>(gpu::PrimitiveTopology::TriangleStrip));
    context.ApplyAndDrawImmediate(count, vertices, 36, gs::Context::kIndex16, 0, nullptr);
}

// Goes through the clipped effect with white, leaving vertex colours unchanged. The stride there
// is fixed at 36 bytes, so ColorVertex has to keep that size.
void DrawUtility::DrawColorVertexStripAlt(gs::Context& context, const ColorVertex* vertices, uint32_t count) {
    static const float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    DrawClipVertices(context, kWhite, vertices, count);
}

}  // namespace xgl::ren
