/*
 * Keeps the one deferred-rendering resource in g_handle and feeds it camera, light, fog and target
 * settings that its passes draw with. When a ring is in use, a setter on the main thread pushes a
 * callback followed by its payload, and the callback reads that payload back in the same order on
 * the render thread; otherwise the setters apply their change directly. Settings gather in the
 * resource, and UpdateSystemConstants copies them into the shared constant block. The pass
 * functions bind whatever targets were stored last, so the targets have to be set before a pass
 * begins. Utility::Create must run first, since the other functions do nothing useful while the
 * resource is null.
 */
#include "graphics/deferred/DeferredRenderSystem.h"

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/text/DebugPrint.h"
#include "graphics/deferred/DeferredShaders.h"
#include "graphics/deferred/ViewScaleGovernor.h"
#include "graphics/device/Device.h"
#include "graphics/device/RingTexture.h"
#include "graphics/render/Context.h"

namespace xgl::ren {
namespace {

namespace gpu = pal::gpu;
using tpk::mt::Matrix;
using tpk::mt::Vector;

// Pairs the resource with the device that has to destroy it. The device is filled in late in
// Create, and Release uses it to tell whether DestroyResource must run before the reference is
// dropped.
struct StaticHandle {
    gs::Device* device = nullptr;
    tpk::ut::SmartPtr<DeferredRenderSystem::Resource> resource;
};
StaticHandle g_handle;
uint8_t g_shadowOption = 0;
DeferredRenderSystem::RenderPath g_path = DeferredRenderSystem::RenderPath::Full;
// SetPath resets this to the path's own value, SetViewScale replaces it, and OnFramePresented
// moves it while g_governed is true.
float g_viewScale = 1.0f;
// The software path's view scale follows the frame rate, unless a setting
// fixed it or nothing presents to a window.
ViewScaleGovernor g_governor;
bool g_governed = false;
// A main view was drawn since the last presented frame (set on the render
// thread, taken on the main thread at the present).
std::atomic<bool> g_viewDrawn{false};
// A bit set of SkippedPass values, filled once by Create from the environment; zero leaves no pass
// out.
uint32_t g_skippedPasses = 0;

// Swaps rows and columns on the way out: m[3][0] lands in out[3] and m[0][3] in out[12]. Every
// matrix in the system constants goes through here, so the shaders see one layout.
void Transposed(float (&out)[16], const Matrix& m) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out[c * 4 + r] = m.m[r][c];
}

// Writes three floats and drops w, so a fourth float in the destination keeps its old value.
void SetVector3(float* out, const Vector& v) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

using gs::CarriedTexture;
using gs::PushTexture;

// Commands are pushed only while a render thread consumes the ring; without
// one the change is applied at once, as nothing queued could still read it.
gs::CommandRing* RingOrNull() {
    // The main-thread test matters because the same setters may run on another thread; they then
    // get null and take the path without a ring instead of pushing from the wrong side.
    gs::Device& device = gs::Device::Get();
    if (device.IsCreated() && device.IsMainThread() && device.Ring().IsInitialised()) return &device.Ring();
    return nullptr;
}

// Takes the pointer that the setter pushed first, so this must be the first read in a callback.
// The pointer is raw and holds no reference: the resource has to outlive the queued command.
DeferredRenderSystem::Resource* ResourceOf(gs::CommandRing::Reader& reader) {
    return static_cast<DeferredRenderSystem::Resource*>(reader.ReadPointer());
}

// The casts bring the int that the bit operators produce back to a byte. With flags 3 and bits 1,
// switching off leaves 2; bits outside the mask are untouched.
void ApplyModeFlag(DeferredRenderSystem::Resource& r, uint8_t bits, bool on) {
    r.modeFlags = on ? static_cast<uint8_t>(r.modeFlags | bits) : static_cast<uint8_t>(r.modeFlags & ~bits);
}

// Lets both distances travel through the ring as one value; push and read must name this same
// type.
struct FogRange {
    float nearDistance, farDistance;
};

// The whole payload of SetModeFlag in one value. The flag is a byte of 0 or 1 rather than a bool,
// and the callback compares it with zero.
struct ModeArgs {
    DeferredRenderSystem::Resource* resource;
    uint8_t bits;
    uint8_t on;
};

// The size comes from the target and not from the back buffer, so views drawn at a reduced scale
// still get a viewport that fits.
void SetViewportOf(gs::Context& context, const gs::TextureBase& target) {
    context.SetViewport(gpu::Viewport{0.0f, 0.0f, static_cast<float>(target.Width()),
                                      static_cast<float>(target.Height()), 0.0f, 1.0f});
}

void BindTargets(gs::Context& context, uint32_t count, const gs::TextureBase* targets, const gs::TextureBase* depth) {
    // The array starts out null and has room for kGBufferTargets entries, so count must not exceed
    // that. With a count of zero, targets is not read and may be null, as in the depth pass.
    const gs::TextureResource* records[DeferredRenderSystem::kGBufferTargets] = {};
    for (uint32_t i = 0; i < count; ++i) records[i] = targets[i].Resource().Get();
    context.SetRenderTargets(count, records, depth ? depth->Resource().Get() : nullptr);
}

// Main-thread creations of Create, in the order the resource lists them.
void CreateLightingResources(DeferredRenderSystem::Resource& r) {
    // A pyramid with its tip at the origin and a square base at z = 1. The 18 indices make six
    // triangles: four sides that share vertex 0, then two that close the base.
    static const float kSpotVertices[5][3] = {{0, 0, 0}, {-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}};
    static const uint16_t kSpotIndices[18] = {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1, 1, 3, 2, 3, 1, 4};
    gs::Device* device = &gs::Device::Get();
    r.spotVolumeVertices.Create(device, 5, 12, kSpotVertices);
    r.spotVolumeIndices.Create(device, 18, kSpotIndices);
    r.spotLightBuffer.Create(128, DeferredRenderSystem::kVolumeBatch, nullptr);
    r.barLightMesh.CreateBox({1.0f, 1.0f, 1.0f, 0.0f});
    r.barLightBuffer.Create(96, DeferredRenderSystem::kVolumeBatch, nullptr);
    CreateBinningShader(r.binningShader);
    r.maskX.Create(sizeof(DeferredRenderSystem::SliceMask), DeferredRenderSystem::kSlices, nullptr);
    r.maskY.Create(sizeof(DeferredRenderSystem::SliceMask), DeferredRenderSystem::kSlices, nullptr);
    r.maskZ.Create(sizeof(DeferredRenderSystem::SliceMask), DeferredRenderSystem::kSlices, nullptr);
    for (int variant = 0; variant < 3; ++variant)
        CreateLightingShader(r.lightingShaders[variant], static_cast<LightingVariant>(variant));
    // Sized by the same kMaxPointLights at which internal_imdAddPointLight stops accepting lights,
    // so a full list still fits the buffer.
    r.pointLightBuffer.Create(sizeof(PointLight), DeferredRenderSystem::kMaxPointLights, nullptr);
    r.computeSystemBlock.CreateNative(device, sizeof(SystemConstants), nullptr);
    r.lightingSettingsBlock.CreateNative(device, kLightingSettingsBytes, nullptr);
    CreatePostCombineShader(r.postCombineShader);
    r.postCombineBlock.CreateNative(device, kPostCombineBytes, nullptr);
}

// Gives the constants usable values before any setter has run: identity matrices, one white light
// along -z and a dim ambient colour. The other lights stay zero and so add nothing.
void WriteImageDefaults(SystemConstants& s) {
    s = SystemConstants{};
    // Stepping by 5 hits the diagonal of a 4 by 4 matrix: elements 0, 5, 10 and 15.
    for (float* m : {s.view, s.viewInverse, s.projection, s.viewProjection, s.viewProjectionInverse})
        for (int i = 0; i < 4; ++i) m[i * 5] = 1.0f;
    const float light0[3][3] = {{0, 0, -1}, {1, 1, 1}, {1, 1, 1}};
    // Twelve bytes are three floats; a fourth component, where there is one, keeps the zero from
    // the reset above.
    std::memcpy(s.lights[0].vector, light0[0], 12);
    std::memcpy(s.lights[0].color, light0[1], 12);
    std::memcpy(s.lights[0].specularColor, light0[2], 12);
    s.ambientColor[0] = s.ambientColor[1] = s.ambientColor[2] = 0.2f;
    s.fogColor[0] = s.fogColor[1] = s.fogColor[2] = 1.0f;
    s.fogColor[3] = 0.5f;
}

}  // namespace

// The order is that of the G-buffer slots. The two accumulate entries sit at 4 and 5, the pair
// that BeginLightAccumulation binds, so reordering means changing that pass too.
const char* const DeferredRenderSystem::kGBufferNames[kGBufferTargets] = {
    "g_albedoRGB", "g_specularRGB", "g_normalXYZ", "g_smooth_reflection_specpow", "g_light_accumulate",
    "g_specular_accumulate"};

// Null before Create and after Release, which is why the functions below test the result before
// using it.
DeferredRenderSystem::Resource* DeferredRenderSystem::Get() { return g_handle.resource.Get(); }
const tpk::ut::SmartPtr<DeferredRenderSystem::Resource>& DeferredRenderSystem::Handle() { return g_handle.resource; }
uint8_t& DeferredRenderSystem::ShadowOption() { return g_shadowOption; }

// An explicit setting beats the renderer's name. Null and empty both count as not set; other words
// are reported and then ignored, and the match is case-sensitive.
DeferredRenderSystem::RenderPath DeferredRenderSystem::ChoosePath(const char* quality, const char* rendererName) {
    const std::string asked = quality ? quality : "";
    if (asked == "low") return RenderPath::Software;
    if (asked == "high") return RenderPath::Full;
    if (!asked.empty())
        tpk::DebugPrint("DeferredRenderSystem: VEXARA_QUALITY=%s is neither low nor high; the renderer decides\n",
                        asked.c_str());
    const std::string renderer = rendererName ? rendererName : "";
    // A search with rfind from position 0 can only match at the start, so this is a prefix test: a
    // name such as "llvmpipe (LLVM)" counts, one that merely contains the word later does not.
    const bool software = renderer.rfind("llvmpipe", 0) == 0 || renderer.rfind("softpipe", 0) == 0;
    return software ? RenderPath::Software : RenderPath::Full;
}

DeferredRenderSystem::RenderPath DeferredRenderSystem::Path() { return g_path; }

uint32_t DeferredRenderSystem::ShadowCascades() { return g_path == RenderPath::Software ? 1u : 2u; }

float DeferredRenderSystem::ViewScale() { return g_viewScale; }

void DeferredRenderSystem::SetViewScale(float scale) {
    // Written as a negated range test so that NaN, which fails every comparison, is rejected too.
    // A bad value becomes 1 and is not clamped to the nearest limit.
    if (!(scale >= kMinViewScale && scale <= 1.0f)) {
        tpk::DebugPrint("DeferredRenderSystem::SetViewScale: %g is outside %g to 1; 1 is kept\n", scale, kMinViewScale);
        scale = 1.0f;
    }
    g_viewScale = scale;
}

uint32_t DeferredRenderSystem::ShadowMapSize() { return g_path == RenderPath::Software ? kShadowSize / 2 : kShadowSize; }

// Switching the path also resets the view scale and stops the governor, so a caller that wants its
// own scale or a governed one has to set that up afterwards, as Create does.
void DeferredRenderSystem::SetPath(RenderPath path) {
    // Stored before anything else because ShadowMapSize, used further down, reads it.
    g_path = path;
    g_viewScale = path == RenderPath::Software ? kSoftwareViewScale : 1.0f;
    g_governed = false;
    gs::Device& device = gs::Device::Get();
    device.SetAnisotropy(path == RenderPath::Software ? 1u : 16u);
    Resource* r = Get();
    if (!r) return;
    // The vertex shader doubles as the mark that this was done already, so switching back and
    // forth creates the pair once and the full path does not pay for it.
    if (path == RenderPath::Software && !r->fullScreenVertexShader.Native()) {
        // The lighting's pixel shaders wait for the frames that use them.
        CreateFullScreenVertexShader(r->fullScreenVertexShader);
        CreatePostCombinePixelShader(r->postCombinePixelShader);
    }
    // A width of zero means no shadow map has been made yet, and then none is made here. An
    // existing one is rebuilt only if the new path wants another size.
    if (r->shadowDepth.Width() != 0 && r->shadowDepth.Width() != ShadowMapSize()) CreateShadowDepth();
}

bool DeferredRenderSystem::GovernsViewScale(RenderPath path, const char* forcedScale, const char* backendName) {
    if (path != RenderPath::Software) return false;
    // Any non-empty setting counts as fixing the scale, even one that Create could not parse and
    // reported.
    if (forcedScale && *forcedScale) return false;
    // Offscreen and recording backends draw for tests and tools, whose
    // pictures must not change with the machine's speed.
    return backendName && std::strcmp(backendName, "gl") == 0;
}

void DeferredRenderSystem::StartViewScaleGovernor() {
    const gpu::Device* gpuDevice = gs::Device::Get().GetGpuDevice();
    // Reads the path chosen by SetPath, so it gives the right answer only after that call.
    g_governed = GovernsViewScale(g_path, std::getenv("VEXARA_VIEW_SCALE"),
                                  gpuDevice ? gpuDevice->GetBackendName() : nullptr);
    if (!g_governed) return;
    // The governor starts from the scale in force now, so the environment's or path's scale must
    // be settled before this point.
    g_governor.Start(g_viewScale);
    tpk::DebugPrint("DeferredRenderSystem: the view scale follows the frame rate from %g (down below %g fps, never "
                    "below %g; up at %g fps or more, up to %g)\n",
                    g_viewScale, g_governor.GetSettings().targetFps, g_governor.GetSettings().floor,
                    g_governor.GetSettings().raiseFps, g_governor.GetSettings().ceiling);
}

bool DeferredRenderSystem::IsViewScaleGoverned() { return g_governed; }

// Relaxed order is enough: the flag is the entire message, and no other data is read on the
// strength of it.
void DeferredRenderSystem::NoteViewDrawn() { g_viewDrawn.store(true, std::memory_order_relaxed); }

void DeferredRenderSystem::OnFramePresented(double seconds) {
    // The flag is taken and cleared even when the governor is off, so an old mark cannot be
    // counted for a later frame.
    const bool viewDrawn = g_viewDrawn.exchange(false, std::memory_order_relaxed);
    // Frame gets each presented frame while governed, with or without a drawn view, and its result
    // tells whether there is a new scale to take over.
    if (!g_governed || !g_governor.Frame(seconds, viewDrawn)) return;
    const float from = g_viewScale;
    g_viewScale = g_governor.Scale();
    tpk::DebugPrint("DeferredRenderSystem: the view scale goes from %.2f to %.2f (%.1f fps over the last window)\n",
                    from, g_viewScale, g_governor.LastFps());
}

// Turns a comma-separated list into a bit set. Names must match exactly, blanks included; repeats
// are harmless because the bits are or-ed, and null or empty text gives zero.
uint32_t DeferredRenderSystem::ParseSkippedPasses(const char* list) {
    static const struct {
        const char* name;
        SkippedPass pass;
    } kNames[] = {{"shadow", kSkipShadow},
                  {"opaque", kSkipOpaque},
                  {"lighting", kSkipLighting},
                  {"post", kSkipPost},
                  {"translucent", kSkipTranslucent},
                  {"points", kSkipPointLights}};
    uint32_t passes = 0;
    const std::string text = list ? list : "";
    size_t start = 0;
    // For "shadow,,post" the pieces start at 0, 7 and 8: the middle one is empty and skipped, and
    // the last sets start to 13, past the size of 12, which ends the loop.
    while (start <= text.size()) {
        // Without a further comma, find returns npos; the minimum turns that into the end of the
        // text, so the last name needs no comma after it.
        const size_t end = std::min(text.find(',', start), text.size());
        const std::string name = text.substr(start, end - start);
        start = end + 1;
        if (name.empty()) continue;
        bool known = false;
        for (const auto& entry : kNames)
            if (name == entry.name) {
                passes |= entry.pass;
                known = true;
            }
        if (!known) tpk::DebugPrint("DeferredRenderSystem: VEXARA_SKIP_PASSES names no pass \"%s\"\n", name.c_str());
    }
    return passes;
}

bool DeferredRenderSystem::Skips(SkippedPass pass) { return (g_skippedPasses & pass) != 0; }

// Can be called twice or before Create: with no device recorded, only the reference is reset.
void DeferredRenderSystem::Release() {
    if (g_handle.device) {
        g_handle.device->DestroyResource(g_handle.resource);
        g_handle.device = nullptr;
    }
    g_handle.resource.Reset();
}

bool DeferredRenderSystem::Utility::Create() {
    // Drops an earlier resource first, so a second Create starts afresh.
    Release();
    g_handle.resource = tpk::ut::MakeShared<Resource>();
    Resource& r = *g_handle.resource;
    gs::Device& device = gs::Device::Get();
    r.modeFlags = kModeFog | kModeFade;
    // A size of zero makes the Resize near the end see a change and create its textures; with the
    // real size here it would return early.
    r.backBufferWidth = r.backBufferHeight = 0;
    const auto width = static_cast<int32_t>(device.GetWidth());
    const auto height = static_cast<int32_t>(device.GetHeight());
    g_shadowOption = 1;

    // The returned indices are kept so that later updates can reach these entries without a search
    // by name. A negative index is treated as no entry where the textures and the sampler are set.
    r.systemBlockIndex = r.share.AddConstantBuffer(gs::kSystemBlockName, kKindShared, gs::kSystemBlockBytes);
    r.transformBuffer.Create(&device);
    r.share.AddConstantBuffer(gs::kTransformBlockName, kKindNone, gs::kTransformBlockBytes);
    r.share.AddConstantBuffer("xgl_skinning_transform", kKindNone, 0);
    r.computeUtility.Create();
    r.environmentMapIndex = r.share.AddTexture("g_xgl_environment_map", kKindShared, 1);
    r.environmentSamplerIndex = r.share.AddSampler("g_xgl_environment_map_sampler", kKindShared, 1);
    r.viewZTextureIndex = r.share.AddTexture("g_xgl_view_z_texture", kKindShared, 1);

    WriteImageDefaults(r.systemConstants);
    r.fogMul = r.fogAdd = r.fadeMul = r.fadeAdd = 0.0f;
    std::memset(r.fogColor, 0, sizeof(r.fogColor));

    gs::SamplerStateDesc linear;
    linear.Filter = gpu::Filter::MinMagMipLinear;
    linear.MinLOD = -FLT_MAX;
    r.linearSampler.CreateFromDesc(device, linear);
    CreateLightingResources(r);
    DeferredRenderSystem::CreateUtilityEffect(r);
    g_handle.device = &device;
    const gpu::Device* gpuDevice = device.GetGpuDevice();
    const char* renderer = gpuDevice ? gpuDevice->GetRendererName() : "";
    const char* quality = std::getenv("VEXARA_QUALITY");
    const RenderPath path = ChoosePath(quality, renderer);
    // Has to come before the scale setting is read, because it overwrites the view scale.
    SetPath(path);
    // VEXARA_VIEW_SCALE trades sharpness for speed (or back) on either path;
    // a value it cannot take leaves the path's own.
    if (const char* scale = std::getenv("VEXARA_VIEW_SCALE"); scale && *scale) {
        char* end = nullptr;
        const float value = std::strtof(scale, &end);
        // The whole text must be a number: strtof stops at the first character it cannot use, so
        // "0.5x" leaves end on the x and is refused. NaN fails the range comparisons.
        if (end && *end == '\0' && value >= kMinViewScale && value <= 1.0f)
            SetViewScale(value);
        else
            tpk::DebugPrint("DeferredRenderSystem: VEXARA_VIEW_SCALE=%s is no number from %g to 1; views keep %g\n",
                            scale, kMinViewScale, ViewScale());
    }
    // Comes after both the path and the forced scale, as it reads the first and starts from the
    // second.
    StartViewScaleGovernor();
    g_skippedPasses = ParseSkippedPasses(std::getenv("VEXARA_SKIP_PASSES"));
    if (g_skippedPasses) tpk::DebugPrint("DeferredRenderSystem: passes left out (VEXARA_SKIP_PASSES): %#x\n", g_skippedPasses);
    if (path == RenderPath::Software) {
        const std::string why = quality && std::string(quality) == "low" ? std::string("VEXARA_QUALITY=low")
                                                                         : "the renderer \"" + std::string(renderer) + "\"";
        tpk::DebugPrint("DeferredRenderSystem: %s: the software path (lighting as a fragment pass, one shadow cascade "
                        "of %u, trilinear textures, views drawn at %g of their size)\n",
                        why.c_str(), ShadowMapSize(), ViewScale());
    }
    Resize(width, height);
    r.environmentSampler.CreateFromDesc(device, linear);
    if (r.environmentSamplerIndex >= 0) r.share.SetSampler(r.environmentSamplerIndex, r.environmentSampler);
    return true;
}

void DeferredRenderSystem::Resize(int32_t width, int32_t height) {
    Resource* r = Get();
    // An unchanged size returns before the wait and the re-creation, so repeated calls with the
    // same size cost little.
    if (!r || (width == r->backBufferWidth && height == r->backBufferHeight)) return;
    if (width <= 0 || height <= 0) {
        tpk::DebugPrint("DeferredRenderSystem::Resize: %d x %d refused\n", width, height);
        return;
    }
    gs::Device& device = gs::Device::Get();
    // The textures below are about to be replaced while queued work may still use them, so the
    // device is drained first.
    if (device.IsCreated() && device.IsMainThread()) device.WaitIdle();
    r->backBufferWidth = width;
    r->backBufferHeight = height;
    gpu::Texture2DDesc desc;
    // A side of one pixel still needs a texel to reduce into.
    desc.Width = static_cast<uint32_t>(width > 1 ? width / 2 : 1);
    // Each side is halved separately and rounds down: 1921 by 1 becomes 960 by 1.
    desc.Height = static_cast<uint32_t>(height > 1 ? height / 2 : 1);
    desc.MipLevels = desc.ArraySize = 1;
    desc.Format = gpu::Format::R16G16B16A16_Float;
    desc.BindFlags = gpu::kBindRenderTarget | gpu::kBindShaderResource | gpu::kBindUnorderedAccess;
    for (gs::Texture& t : r->postTextures) t.CreateRenderTarget(desc);
    desc.Width = static_cast<uint32_t>(width);
    desc.Height = static_cast<uint32_t>(height);
    // The view-depth texture has the full size and keeps the mip count and bind flags set above;
    // only the size and the format change.
    desc.Format = gpu::Format::R32_Float;
    r->viewZTexture.CreateRenderTarget(desc);
    // The shared entry has to be pointed at the texture again after each re-creation.
    if (r->viewZTextureIndex >= 0) r->share.SetTexture(r->viewZTextureIndex, r->viewZTexture);
}

// Makes a depth texture of one or more slices. Without shaderReadable it gets neither the shader
// bind flag nor a shader view, and the two have to go together.
bool DeferredRenderSystem::CreateDepthTexture(gs::Texture& texture, uint32_t width, uint32_t height, uint32_t slices,
                                              bool shaderReadable) {
    gpu::Texture2DDesc desc;
    desc.Width = width;
    desc.Height = height;
    desc.MipLevels = 1;
    desc.ArraySize = slices;
    // Typeless storage lets the same texels be written as D32_Float depth and read as R32_Float in
    // a shader; a typed depth format would not allow both views.
    desc.Format = gpu::Format::R32_Typeless;
    desc.BindFlags = gpu::kBindDepthStencil | (shaderReadable ? gpu::kBindShaderResource : 0u);
    gpu::ShaderResourceViewDesc shaderView;
    shaderView.Format = gpu::Format::R32_Float;
    shaderView.ViewDimension = slices > 1 ? gpu::SrvDimension::Texture2DArray : gpu::SrvDimension::Texture2D;
    shaderView.Texture = {0, 1, 0, slices};
    gpu::DepthStencilViewDesc depthView;
    depthView.Format = gpu::Format::D32_Float;
    depthView.ViewDimension = slices > 1 ? gpu::DsvDimension::Texture2DArray : gpu::DsvDimension::Texture2D;
    depthView.SliceCount = slices;
    return texture.CreateDepthStencil(gs::Device::Get(), desc, shaderReadable ? &shaderView : nullptr, &depthView);
}

void DeferredRenderSystem::CreateShadowDepth() {
    // Both paths get two layers; the software path only halves the side. SetPath relies on this
    // when it compares nothing but the width.
    if (Resource* r = Get()) CreateDepthTexture(r->shadowDepth, ShadowMapSize(), ShadowMapSize(), 2, true);
}

namespace {
// One layer of an array as a texture of its own.
class LayerTexture : public gs::TextureBase {
public:
    LayerTexture(gs::Device* device, const gs::TextureResource& layer) {
        m_device = device;
        m_resource = tpk::ut::MakeShared<gs::TextureResource>(layer);
    }
};
}  // namespace

bool DeferredRenderSystem::ShadowMapLayer(uint32_t layer, gs::TextureBase& out) {
    // Emptied first, so a false return (no resource, no slices or a layer past the end) leaves an
    // empty texture and not the caller's old one.
    out = gs::TextureBase();
    Resource* r = Get();
    const gs::TextureResourceArray* slices = r ? r->shadowDepth.Slices().Get() : nullptr;
    if (!slices || layer >= slices->Count()) return false;
    out = LayerTexture(r->shadowDepth.GetDevice(), (*slices)[layer]);
    return true;
}

// Releases in reverse order and skips null entries.
void DeferredRenderSystem::DestroyRenderTargetTextures(gs::TextureBase* const (&set)[kGBufferTargets]) {
    // The test comes before the decrement takes effect, so the unsigned index runs from the last
    // slot down to 0 and stops without wrapping inside the body.
    for (uint32_t i = kGBufferTargets; i-- > 0;)
        if (set[i]) set[i]->Release();
}

void DeferredRenderSystem::internal_imdAddPointLight(const Vector& position, float radius, const Vector& color,
                                                     float smooth) {
    Resource* r = Get();
    if (!r) return;
    // A full list drops the new light and keeps those already added, so the order of the calls
    // decides which lights survive.
    if (r->pointLights.Count() >= kMaxPointLights) {
        tpk::DebugPrint("DeferredRenderSystem::internal_imdAddPointLight( point_light max %d )\n",
                        static_cast<int>(kMaxPointLights));
        return;
    }
    // Zeroed first, so fields not set below do not carry stack contents into the buffer.
    PointLight light{};
    SetVector3(light.position, position);
    light.radius = radius;
    SetVector3(light.color, color);
    light.invRadius = 1.0f / radius;
    light.smooth = smooth;
    r->pointLights.Append(light);
}

// Empties the list, which is also what makes room again once the limit has been reached.
void DeferredRenderSystem::ClearPointLights() {
    if (Resource* r = Get()) r->pointLights.Resize(0);
}

// Commands.

void DeferredRenderSystem::SetModeFlag(uint8_t bits, bool on) {
    Resource* r = Get();
    if (!r) return;
    gs::CommandRing* ring = RingOrNull();
    if (!ring) {
        ApplyModeFlag(*r, bits, on);
        UpdateSystemConstants();
        return;
    }
    // The lambda captures nothing, so all it needs travels through the ring behind it. The
    // constants are updated inside the callback, after the change, as the render thread is the one
    // that writes them then.
    ring->PushCallback([](void*, gs::CommandRing::Reader& reader) {
        const auto args = reader.ReadValue<ModeArgs>();
        ApplyModeFlag(*args.resource, args.bits, args.on != 0);
        UpdateSystemConstants();
    });
    ring->PushValue(ModeArgs{r, bits, static_cast<uint8_t>(on ? 1 : 0)});
}

namespace {
// The direction comes by value because it is normalised in place: (0, 0, -2) is stored as (0, 0,
// -1). For queued calls a bad index is reported when the command runs, not when it was pushed.
void ApplyDirectionalLight(DeferredRenderSystem::Resource& r, int32_t index, Vector direction, const Vector& color,
                           const Vector& specular) {
    if (index < 0 || index >= 4) {
        tpk::DebugPrint("DeferredRenderSystem::SetDirectionalLight: light %d is none of 0 to 3\n", index);
        return;
    }
    DirectionalLightBlock& light = r.systemConstants.lights[index];
    // A zero direction cannot be normalised; it is stored as it is.
    if (tpk::mt::Vec3Length(direction) > 0.0f) tpk::mt::Vec3Normalize(direction);
    SetVector3(light.vector, direction);
    SetVector3(light.color, color);
    SetVector3(light.specularColor, specular);
}
// Stores the fog as a line, so that d * fogMul + fogAdd is 0 at the near distance and 1 at the far
// one. With 10 and 110 that gives 0.01 and -0.1, and a distance of 60 yields 0.5. The values reach
// the shader block through UpdateSystemConstants, and only while the fog flag is set.
void ApplyFog(DeferredRenderSystem::Resource& r, float nearDistance, float farDistance, const Vector& color) {
    r.fogMul = 1.0f / (farDistance - nearDistance);
    r.fogAdd = -(nearDistance / (farDistance - nearDistance));
    r.fogColor[0] = color.x;
    r.fogColor[1] = color.y;
    r.fogColor[2] = color.z;
    r.fogColor[3] = color.w;
}
}  // namespace

void DeferredRenderSystem::SetDirectionalLight(int32_t index, const Vector& direction, const Vector& color,
                                               const Vector& specular) {
    Resource* r = Get();
    if (!r) return;
    gs::CommandRing* ring = RingOrNull();
    if (!ring) {
        ApplyDirectionalLight(*r, index, direction, color, specular);
        UpdateSystemConstants();
        return;
    }
    ring->PushCallback([](void*, gs::CommandRing::Reader& reader) {
        Resource* resource = ResourceOf(reader);
        const int32_t i = reader.ReadInt();
        // Each read is its own statement because C++ leaves the order of evaluating call arguments
        // open; three reads of the same type inside one call could silently swap.
        const Vector d = reader.ReadValue<Vector>();
        const Vector c = reader.ReadValue<Vector>();
        const Vector s = reader.ReadValue<Vector>();
        ApplyDirectionalLight(*resource, i, d, c, s);
        UpdateSystemConstants();
    });
    ring->PushPointer(r);
    ring->PushInt(index);
    ring->PushValue(direction);
    ring->PushValue(color);
    ring->PushValue(specular);
}

void DeferredRenderSystem::SetAmbient(const Vector& color) {
    Resource* r = Get();
    if (!r) return;
    gs::CommandRing* ring = RingOrNull();
    if (!ring) {
        SetVector3(r->systemConstants.ambientColor, color);
        UpdateSystemConstants();
        return;
    }
    ring->PushCallback([](void*, gs::CommandRing::Reader& reader) {
        Resource* resource = ResourceOf(reader);
        // Only the ambient red, green and blue are replaced; w is read from the ring but not used.
        SetVector3(resource->systemConstants.ambientColor, reader.ReadValue<Vector>());
        UpdateSystemConstants();
    });
    ring->PushPointer(r);
    ring->PushValue(color);
}

void DeferredRenderSystem::SetFog(float nearDistance, float farDistance, const Vector& color) {
    Resource* r = Get();
    if (!r) return;
    // Equal distances would make ApplyFog divide by zero. The test is made before pushing, so a
    // refused call leaves both the ring and the current fog alone.
    if (!(farDistance != nearDistance)) {
        tpk::DebugPrint("DeferredRenderSystem::SetFog: empty range %g to %g refused\n", nearDistance, farDistance);
        return;
    }
    gs::CommandRing* ring = RingOrNull();
    if (!ring) {
        ApplyFog(*r, nearDistance, farDistance, color);
        UpdateSystemConstants();
        return;
    }
    ring->PushCallback([](void*, gs::CommandRing::Reader& reader) {
        Resource* resource = ResourceOf(reader);
        const auto range = reader.ReadValue<FogRange>();
        ApplyFog(*resource, range.nearDistance, range.farDistance, reader.ReadValue<Vector>());
        UpdateSystemConstants();
    });
    ring->PushPointer(r);
    ring->PushValue(FogRange{nearDistance, farDistance});
    ring->PushValue(color);
}

// PushTexture and CarriedTexture are the two ends of one format: each push must be matched by
// exactly one CarriedTexture in the callback, or the following reads shift.
void DeferredRenderSystem::SetEnvironmentMap(const gs::TextureBase& cubeMap) {
    gs::CommandRing* ring = RingOrNull();
    if (!ring) return SetEnvironmentMapNow(cubeMap);
    ring->PushCallback([](void*, gs::CommandRing::Reader& reader) { SetEnvironmentMapNow(CarriedTexture(reader)); });
    PushTexture(*ring, &cubeMap);
}

void DeferredRenderSystem::SetOutputTargets(const gs::TextureBase& color, const gs::TextureBase& depth) {
    gs::CommandRing* ring = RingOrNull();
    if (!ring) return SetOutputTargetsNow(color, depth);
    ring->PushCallback([](void*, gs::CommandRing::Reader& reader) {
        // Named locals fix the reading order to colour first, then depth, as pushed below.
        const CarriedTexture color(reader);
        const CarriedTexture depth(reader);
        SetOutputTargetsNow(color, depth);
    });
    PushTexture(*ring, &color);
    PushTexture(*ring, &depth);
}

void DeferredRenderSystem::SetGBufferTargets(const gs::TextureBase* const (&targets)[kGBufferTargets]) {
    gs::CommandRing* ring = RingOrNull();
    if (!ring) return SetGBufferTargetsNow(targets);
    ring->PushCallback([](void*, gs::CommandRing::Reader& reader) {
        // Declarators in one declaration are evaluated from left to right, so t0 to t5 match the
        // loop that pushes them. Changing the number of targets means changing this line as well.
        const CarriedTexture t0(reader), t1(reader), t2(reader), t3(reader), t4(reader), t5(reader);
        const gs::TextureBase* const carried[kGBufferTargets] = {&t0, &t1, &t2, &t3, &t4, &t5};
        SetGBufferTargetsNow(carried);
    });
    for (const gs::TextureBase* t : targets) PushTexture(*ring, t);
}

void DeferredRenderSystem::SetCameraCommand(const Matrix& view, const Matrix& projection) {
    gs::CommandRing* ring = RingOrNull();
    if (!ring) return SetCamera(view, projection);
    ring->PushCallback([](void*, gs::CommandRing::Reader& reader) {
        Matrix m[2];
        // Eight units cover both matrices, which are pushed as one block below; the count has to
        // follow if that block changes.
        reader.ReadUnits(m, 8);
        SetCamera(m[0], m[1]);
    });
    const Matrix m[2] = {view, projection};
    ring->PushBlock(m, sizeof(m));
}

namespace {
// Null while the device's plain fallback stands in for the render context:
// the pass commands then have nothing to draw through and skip their work
// (after taking their payload from the ring).
gs::Context* RenderContextOf(void* device) {
    gs::Context* context = gs::Device::ContextOf(device);
    if (!context) tpk::DebugPrint("DeferredRenderSystem: no render context registered; command skipped\n");
    return context;
}
}  // namespace

// This command has no direct form: without a ring there is no render context to hand over, so the
// call does nothing.
void DeferredRenderSystem::BeginColorPassCommand() {
    gs::CommandRing* ring = RingOrNull();
    if (!ring) return;
    ring->PushCallback([](void* device, gs::CommandRing::Reader&) {
        if (gs::Context* context = RenderContextOf(device)) BeginColorPass(*context, true);
    });
}

// Like the other pass commands, it is dropped when no ring is in use, and the time then does not
// advance.
void DeferredRenderSystem::EndFrame() {
    gs::CommandRing* ring = RingOrNull();
    if (!ring) return;
    ring->PushCallback([](void* device, gs::CommandRing::Reader&) {
        if (gs::Context* context = RenderContextOf(device)) EndFrameNow(*context);
    });
}

void DeferredRenderSystem::PostCombine(const gs::TextureBase& destination, const PostCombineParams& params) {
    gs::CommandRing* ring = RingOrNull();
    if (!ring) return;
    ring->PushCallback([](void* device, gs::CommandRing::Reader& reader) {
        const CarriedTexture destination(reader);
        PostCombineParams p;
        // The payload is read before the context is tested; left unread, its units would be taken
        // for the next command. The count of four must match the size of PostCombineParams.
        reader.ReadUnits(&p, 4);
        if (gs::Context* context = RenderContextOf(device)) PostCombineNow(*context, destination, p);
    });
    PushTexture(*ring, &destination);
    ring->PushBlock(&params, sizeof(params));
    ring->Publish();
}

// Render thread.

float DeferredRenderSystem::FarDistance(const Matrix& projection) {
    Matrix inverse;
    Matrix::Inverse(inverse, projection);
    const Vector p = Vector::Transform({0.0f, 0.0f, 1.0f, 1.0f}, inverse);
    return std::fabs(p.z / p.w);
}

// Maps a distance from 0 to f onto 0 to 1, with finer steps near the camera. For f = 1000, a
// distance of 100 already gives 100 / 190, about 0.53, while 500 gives about 0.91 and 1000 gives
// 1.
float DeferredRenderSystem::SliceDepth(float d, float f) { return d / (d * (f - 100.0f) / f + 100.0f); }

// Stores the camera and derives from it everything the shaders need. View comes before projection
// in the product, the order for row vectors, and the transposing happens only on the copy into the
// constants.
void DeferredRenderSystem::SetCamera(const Matrix& view, const Matrix& projection) {
    Resource* r = Get();
    if (!r) return;
    r->view = view;
    r->projection = projection;
    SystemConstants& s = r->systemConstants;
    Transposed(s.view, view);
    Transposed(s.projection, projection);
    Matrix viewProjection, inverse;
    Matrix::Multiply(viewProjection, view, projection);
    Transposed(s.viewProjection, viewProjection);
    // One local serves for both inverses, so each is copied out before the next one overwrites it.
    Matrix::Inverse(inverse, viewProjection);
    Transposed(s.viewProjectionInverse, inverse);
    Matrix::Inverse(inverse, view);
    Transposed(s.viewInverse, inverse);
    const float f = FarDistance(projection);
    // The fade covers the last 50 units before the far plane. With f = 1000 the factors are 0.02
    // and -19, so the fade is 0 at 950, 0.5 at 975 and 1 at 1000.
    const float nearEnd = f - 50.0f;
    const float span = f - nearEnd;
    r->fadeMul = 1.0f / span;
    r->fadeAdd = -(nearEnd / span);
    UpdateSystemConstants();
}

// Call this after any change to the fields it copies, or the shaders keep the old values. The fog
// and fade settings stay in the resource and are only masked here, so setting a flag again brings
// them back.
void DeferredRenderSystem::UpdateSystemConstants() {
    Resource* r = Get();
    if (!r) return;
    SystemConstants& s = r->systemConstants;
    const bool fog = (r->modeFlags & kModeFog) != 0;
    // Zero for both factors makes the result 0 at every distance, which switches the effect off
    // without a separate shader.
    s.fogMul = fog ? r->fogMul : 0.0f;
    s.fogAdd = fog ? r->fogAdd : 0.0f;
    for (int i = 0; i < 4; ++i) s.fogColor[i] = fog ? r->fogColor[i] : 0.0f;
    const bool fade = (r->modeFlags & kModeFade) != 0;
    s.fadeMul = fade ? r->fadeMul : 0.0f;
    s.fadeAdd = fade ? r->fadeAdd : 0.0f;
    if (gs::ShadowedConstantBuffer* block = r->share.ConstantBufferAt(r->systemBlockIndex))
        block->Write(0, &s, sizeof(s));
}

void DeferredRenderSystem::SetEnvironmentMapNow(const gs::TextureBase& cubeMap) {
    Resource* r = Get();
    if (!r) return;
    // The map is kept in two places, the shared texture entry that materials read and the
    // resource's own copy, and both have to change together.
    if (const MaterialShareResource::Entry* e = r->share.FindTexture("g_xgl_environment_map"); e && e->textures)
        Material::AssignTextureSlot(*e->textures, cubeMap, 0);
    r->environmentMap = cubeMap;
}

void DeferredRenderSystem::SetOutputTargetsNow(const gs::TextureBase& color, const gs::TextureBase& depth) {
    Resource* r = Get();
    if (!r) return;
    r->colorTarget = color;
    r->depthTarget = depth;
    // The depth target is also handed to the utility effect as a texture, so a new target must be
    // assigned here again.
    AssignUtilityTexture(*r, kUtilityDepthTexture, r->depthTarget);
}

void DeferredRenderSystem::SetGBufferTargetsNow(const gs::TextureBase* const (&targets)[kGBufferTargets]) {
    Resource* r = Get();
    if (!r) return;
    // A null entry is replaced by an empty texture, so the slot lets go of its former target and
    // does not keep it alive.
    static const gs::TextureBase kNone;
    for (uint32_t i = 0; i < kGBufferTargets; ++i) {
        r->gBuffer[i] = targets[i] ? *targets[i] : kNone;
        DeferredRenderSystem::AssignUtilityTexture(*r, i, r->gBuffer[i]);
    }
}

// Binds depth alone, with no colour target, so the viewport has to come from the depth target
// here.
void DeferredRenderSystem::BeginDepthPass(gs::Context& context) {
    Resource* r = Get();
    if (!r) return;
    r->currentPass = kPassDepth;
    BindTargets(context, 0, nullptr, &r->depthTarget);
    SetViewportOf(context, r->depthTarget);
}

void DeferredRenderSystem::BeginGBufferPass(gs::Context& context) {
    Resource* r = Get();
    if (!r) return;
    r->currentPass = kPassGBuffer;
    // The viewport is taken from the colour target, so the G-buffer and depth textures are
    // expected to have its size.
    BindTargets(context, kGBufferTargets, r->gBuffer, &r->depthTarget);
    SetViewportOf(context, r->colorTarget);
}

void DeferredRenderSystem::BeginLightAccumulation(gs::Context& context) {
    Resource* r = Get();
    if (!r) return;
    r->currentPass = kPassLightAccumulation;
    // Binds only slots 4 and 5. No depth target is bound, which leaves the depth texture free to
    // be read by shaders during this pass.
    BindTargets(context, 2, &r->gBuffer[4], nullptr);
    UseAccumulationBlend(context);
    SetViewportOf(context, r->colorTarget);
}

void DeferredRenderSystem::EndLightPass(gs::Context& context) {
    Resource* r = Get();
    if (!r) return;
    // The accumulation blend must not leak into the next pass. The dirty bit is raised only when
    // something really changes, as the context would not otherwise notice a direct edit of its
    // state.
    gpu::BlendDesc& blend = context.State().blend;
    if (blend.RenderTarget[0].BlendEnable || blend.IndependentBlendEnable) {
        blend.RenderTarget[0].BlendEnable = 0;
        blend.IndependentBlendEnable = 0;
        context.State().dirty |= gs::kDirtyBlend;
    }
    // Targets and resources are both let go, so a texture just written can be read next, and one
    // just read can be written, without being bound both ways.
    context.SetRenderTargets(0, nullptr, nullptr);
    context.Unbind(gs::Context::kUnbindResources);
    r->currentPass = kPassNone;
}

// Without depth the pass draws to the colour target alone, which leaves the depth texture
// readable.
void DeferredRenderSystem::BeginColorPass(gs::Context& context, bool withDepth) {
    Resource* r = Get();
    if (!r) return;
    r->currentPass = kPassColor;
    BindTargets(context, 1, &r->colorTarget, withDepth ? &r->depthTarget : nullptr);
    SetViewportOf(context, r->colorTarget);
}

void DeferredRenderSystem::EndFrameNow(gs::Context& context) {
    Resource* r = Get();
    if (!r) return;
    // Advances by a fixed step for each frame and not by measured time. The new value reaches the
    // shader block with the next UpdateSystemConstants, not here.
    r->systemConstants.time += kFrameSeconds;
    context.SetRenderTargets(0, nullptr, nullptr);
    context.Unbind(gs::Context::kUnbindResources);
    r->currentPass = kPassNone;
}

}  // namespace xgl::ren
