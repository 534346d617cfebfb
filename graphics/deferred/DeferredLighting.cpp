// The lighting pass of the deferred renderer (point-light binning and the
// per-pixel lighting of the G-buffer) and the post combine.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "base/text/DebugPrint.h"
#include "graphics/deferred/ComputeDispatch.h"
#include "graphics/deferred/DeferredRenderSystem.h"
#include "graphics/deferred/DeferredShaders.h"
#include "graphics/device/Device.h"
#include "graphics/render/Context.h"

namespace xgl::ren {
namespace {

namespace gpu = pal::gpu;
using tpk::mt::Matrix;
using tpk::mt::Vector;

void TransposedLight(float (&out)[16], const Matrix& m) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out[c * 4 + r] = m.m[r][c];
}

// A cascade's view and projection as the lighting block carries them: one
// transform and the shift of a projected point per unit of view depth.
void CascadeTransform(const Matrix& view, const Matrix& projection, ShadowSettingBlock& out) {
    Matrix viewProjection;
    Matrix::Multiply(viewProjection, view, projection);
    TransposedLight(out.viewProjection, viewProjection);
    for (int c = 0; c < 4; ++c) out.projectionZ[c] = projection.m[2][c];
}

// z / w of a view-space depth under a projection (straight ahead, x = y = 0).
float ProjectedDepth(const Matrix& projection, float z) {
    const Vector p = Vector::Transform({0.0f, 0.0f, z, 1.0f}, projection);
    return p.z / p.w;
}

// The view-space z of the point straight ahead at a distance: negative for
// right-handed projections (they look along -z), positive otherwise.
float AheadZ(const Matrix& projection, float distance) { return projection.m[2][3] < 0.0f ? -distance : distance; }

gpu::ShaderResourceView* LightingViewOf(const gs::TextureBase& t) { return t.ShaderView(); }
gpu::UnorderedAccessView* UavOf(const gs::TextureBase& t) {
    return t.Resource() ? t.Resource()->unorderedView.Get() : nullptr;
}
gpu::ShaderResourceView* LightingViewOf(const xgl::platform::Buffer& b) {
    return b.Resource() ? b.Resource()->srv.Get() : nullptr;
}
gpu::UnorderedAccessView* UavOf(const xgl::platform::Buffer& b) {
    return b.Resource() ? b.Resource()->uav.Get() : nullptr;
}

void UnbindInputStage(gs::Context& context) {
    if (context.inputLayout.object) {
        context.Immediate()->IASetInputLayout(nullptr);
        context.inputLayout.Forget();
    }
    if (context.BoundShader(0).object) context.BindShader(0, nullptr);
}

constexpr uint32_t kPixelStage = static_cast<uint32_t>(gpu::ShaderStage::Pixel);
// The view depth the lighting writes where nothing was drawn.
constexpr float kBackgroundViewZ = -10000000.0f;

// One triangle over `width` x `height` pixels of the bound targets with the
// pixel shader, its resources bound by the caller; with `depthTested` only
// where the bound depth is nearer than the far depth (read, not written).
// The render state it changes is put back as it found it; the pixel stage's
// shader, resources, samplers and constants are left unbound.
void DrawFullScreen(gs::Context& context, gpu::Shader* vertex, gpu::Shader* pixel, uint32_t width, uint32_t height,
                    bool depthTested) {
    gpu::Context* immediate = context.Immediate();
    context.SetViewport(
        gpu::Viewport{0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height), 0.0f, 1.0f});
    gs::RenderState& state = context.State();
    const gpu::DepthStencilDesc depth = state.depthStencil;
    const gpu::BlendDesc blend = state.blend;
    const gpu::RasterizerDesc rasterizer = state.rasterizer;
    state.depthStencil.DepthEnable = depthTested ? 1 : 0;
    state.depthStencil.DepthFunc = gpu::ComparisonFunc::Greater;
    state.depthStencil.DepthWriteMask = 0;
    state.depthStencil.StencilEnable = 0;
    state.blend.AlphaToCoverageEnable = 0;
    state.blend.IndependentBlendEnable = 0;
    state.blend.RenderTarget[0].BlendEnable = 0;
    state.blend.RenderTarget[0].RenderTargetWriteMask = 15;
    state.rasterizer.CullMode = gpu::CullMode::None;
    state.rasterizer.FillMode = gpu::FillMode::Solid;
    state.rasterizer.ScissorEnable = 0;
    state.dirty |= gs::kDirtyDepthStencil | gs::kDirtyBlend | gs::kDirtyRasterizer;
    SetTopology(context, static_cast<uint32_t>(gpu::PrimitiveTopology::TriangleList));
    if (context.inputLayout.object) {
        immediate->IASetInputLayout(nullptr);
        context.inputLayout.Forget();
    }
    for (uint32_t stage = 1; stage < kPixelStage; ++stage) context.BindShader(stage, nullptr);
    context.BindShader(0, vertex);
    context.BindShader(kPixelStage, pixel);
    context.ApplyRenderState();
    immediate->Draw(3, 0);

    context.BindShader(kPixelStage, nullptr);
    context.BindShader(0, nullptr);
    gpu::ShaderResourceView* none[16] = {};
    context.SetShaderResources(kPixelStage, 0, 16, none);
    gpu::SamplerState* noSamplers[16] = {};
    context.SetSamplers(kPixelStage, 0, 16, noSamplers);
    gpu::Buffer* noConstants[3] = {};
    context.SetConstantBuffers(kPixelStage, 0, 3, noConstants);
    context.SetRenderTargets(0, nullptr, nullptr);
    state.depthStencil = depth;
    state.blend = blend;
    state.rasterizer = rasterizer;
    state.dirty |= gs::kDirtyDepthStencil | gs::kDirtyBlend | gs::kDirtyRasterizer;
}

// The variant's pixel shader, made on its first use; null when it could
// not be made (said once, when it was tried).
gpu::Shader* LightingPixelShader(DeferredRenderSystem::Resource& r, LightingVariant variant, bool pointLights) {
    const int points = pointLights ? 1 : 0, v = static_cast<int>(variant);
    gs::PixelShader& shader = r.lightingPixelShaders[points][v];
    if (!r.lightingPixelTried[points][v]) {
        r.lightingPixelTried[points][v] = true;
        CreateLightingPixelShader(shader, variant, pointLights);
    }
    return shader.Native();
}

// The software path's lighting: the pixel shader of the variant over the
// colour target (and the view depth) by one triangle, reading what the
// compute pass reads at the same slots. Background pixels (at the far
// depth) are not shaded: the targets are cleared to what the shader would
// write there and the triangle, at the far depth, is tested against the
// scene's depth.
void LightFragments(gs::Context& context, DeferredRenderSystem::Resource& r, LightingVariant variant,
                    const float (&background)[4], bool pointLights) {
    gpu::Shader* vertex = r.fullScreenVertexShader.Native();
    gpu::Shader* pixel = LightingPixelShader(r, variant, pointLights);
    if (!vertex || !pixel || !context.Immediate()) return;
    gpu::Buffer* constants[3] = {NativeOf(r.computeSystemBlock), nullptr, NativeOf(r.lightingSettingsBlock)};
    context.SetConstantBuffers(kPixelStage, 0, 3, constants);
    gpu::ShaderResourceView* views[16] = {};
    views[kLightingPointLightSlot] = LightingViewOf(r.pointLightBuffer);
    views[kLightingMaskSlot] = LightingViewOf(r.maskX);
    views[kLightingMaskSlot + 1] = LightingViewOf(r.maskY);
    views[kLightingMaskSlot + 2] = LightingViewOf(r.maskZ);
    for (uint32_t i = 0; i < DeferredRenderSystem::kGBufferTargets; ++i)
        views[kLightingGBufferSlot + i] = LightingViewOf(r.gBuffer[i]);
    views[kLightingEnvironmentSlot] = LightingViewOf(r.environmentMap);
    views[kLightingDepthSlot] = LightingViewOf(r.depthTarget);
    if (variant == LightingVariant::Shadowed) views[kLightingShadowSlot] = LightingViewOf(r.shadowDepth);
    context.SetShaderResources(kPixelStage, 0, 16, views);
    gpu::SamplerState* environment = r.environmentSampler.Native();
    context.SetSamplers(kPixelStage, kLightingEnvironmentSlot, 1, &environment);

    const gs::TextureResource* targets[2] = {r.colorTarget.Resource().Get(), r.viewZTexture.Resource().Get()};
    const gs::TextureResource* sceneDepth = r.depthTarget.Resource().Get();
    const bool depthTested = sceneDepth && sceneDepth->DepthStencilView();
    context.SetRenderTargets(2, targets, depthTested ? sceneDepth : nullptr);
    if (depthTested) {
        const float cleared[2][4] = {{background[0], background[1], background[2], 0.0f},
                                     {kBackgroundViewZ, kBackgroundViewZ, kBackgroundViewZ, kBackgroundViewZ}};
        context.Clear(2, cleared, 1.0f, 0, 4u | 8u);
    }
    DrawFullScreen(context, vertex, pixel, r.colorTarget.Width(), r.colorTarget.Height(), depthTested);
}

}  // namespace

void DeferredRenderSystem::ShadowOffsets(const Matrix& projection, float mapSize, ShadowSettingBlock& out) {
    // The cascade's orthographic projection spans 2 / m[0][0] by 2 / m[1][1]
    // world units over the map; the coarser side decides.
    const float scale = std::fmin(std::fabs(projection.m[0][0]), std::fabs(projection.m[1][1]));
    const float texel = scale > 0.0f && mapSize > 0.0f ? 2.0f / (scale * mapSize) : 0.0f;
    out.adjust = kShadowAdjustTexels * texel;
    out.slopeBias = kShadowSlopeTexels * texel;
    out.normalOffset = kShadowNormalTexels * texel;
}

void DeferredRenderSystem::ComputeLighting(gs::Context& context, const LightingSettings& settings,
                                           uint8_t shadowOption) {
    Resource* r = Get();
    if (!r || Skips(kSkipLighting)) return;
    UnbindInputStage(context);

    const float f = FarDistance(r->projection);
    const float ratio = (f - 100.0f) / f;
    Matrix sliceView = r->view;
    for (int row = 0; row < 4; ++row) sliceView.m[row][2] *= ratio;
    sliceView.m[3][2] -= 100.0f;
    Matrix sliceProjection, sliceSpace;
    Matrix::PerspectiveFovRH(sliceProjection, 1.0f, 1.0f, 100.0f, f);
    Matrix::Multiply(sliceSpace, sliceView, sliceProjection);

    LightingSettingsBlock block{};
    const auto count = Skips(kSkipPointLights)
                           ? 0u
                           : static_cast<uint32_t>(std::min<size_t>(r->pointLights.Count(), kMaxPointLights));
    block.lightCount = 4;
    block.pointLightCount = count;
    block.backgroundFadeNear = f - settings.backgroundFadeDistance;
    block.backgroundFadeDistance = settings.backgroundFadeDistance;
    std::memcpy(block.backgroundColor, settings.backgroundColor, sizeof(block.backgroundColor));
    TransposedLight(block.lightViewProjection, sliceSpace);
    // Lights after the last one with a colour add nothing: the loop ends there.
    const auto lit = [](const DirectionalLightBlock& light) {
        for (int k = 0; k < 3; ++k)
            if (light.color[k] != 0.0f || light.specularColor[k] != 0.0f) return true;
        return false;
    };
    while (block.lightCount > 0 && !lit(r->systemConstants.lights[block.lightCount - 1])) --block.lightCount;
    const float smooth[2] = {0.1f, 0.2f};
    for (int c = 0; c < 2; ++c) {
        CascadeTransform(tpk::mt::kIdentityMatrix, tpk::mt::kIdentityMatrix, block.shadow[c]);
        block.shadow[c].smooth = smooth[c];
    }
    const bool shadows = settings.shadowsEnabled && shadowOption;
    float lastSplit = 0.0f, lastDepth = 0.0f;
    if (shadows) {
        const float mapSize = static_cast<float>(std::max(r->shadowDepth.Width(), 1u));
        for (int c = 0; c < 2; ++c) {
            CascadeTransform(settings.cascades[c].view, settings.cascades[c].projection, block.shadow[c]);
            block.shadow[c].distance =
                ProjectedDepth(r->projection, AheadZ(r->projection, settings.cascades[c].splitDistance));
            ShadowOffsets(settings.cascades[c].projection, mapSize, block.shadow[c]);
        }
        lastSplit = settings.cascades[1].splitDistance;
        lastDepth = block.shadow[1].distance;
    }
    block.shadowFarFade = ProjectedDepth(r->projection, AheadZ(r->projection, lastSplit - 50.0f));
    block.shadowFarFadeMul = 1.0f / (lastDepth - block.shadowFarFade);

    // Depth ranges of the lights in slice space; a sphere reaching behind
    // the camera starts at minus infinity, so at slice 0.
    for (uint32_t i = 0; i < count; ++i) {
        PointLight& light = r->pointLights[i];
        const Vector centre = Vector::Transform({light.position[0], light.position[1], light.position[2], 1.0f},
                                               sliceView);
        const float radius = light.radius * ratio;
        light.maxZ = ProjectedDepth(sliceProjection, centre.z - radius);
        const float nearZ = std::min(centre.z + radius, 0.0f);
        light.minZ = nearZ == 0.0f ? -std::numeric_limits<float>::infinity() : ProjectedDepth(sliceProjection, nearZ);
    }
    gpu::Context* immediate = context.Immediate();
    if (count > 0 && r->pointLightBuffer.Resource()) {
        gpu::Box box{0, 0, 0, count * static_cast<uint32_t>(sizeof(PointLight)), 1, 1};
        immediate->UpdateSubresource(r->pointLightBuffer.Resource()->buffer.Get(), 0, &box, r->pointLights.Data(), 0,
                                     0);
    }

    const bool fragments = Path() == RenderPath::Software && r->fullScreenVertexShader.Native();
    if (fragments) {
        if (gpu::Buffer* system = NativeOf(r->computeSystemBlock))
            immediate->UpdateSubresource(system, 0, nullptr, &r->systemConstants, 0, 0);
        if (gpu::Buffer* lighting = NativeOf(r->lightingSettingsBlock))
            immediate->UpdateSubresource(lighting, 0, nullptr, &block, 0, 0);
    }
    // The fragment pass without point lights reads no mask: no binning.
    if (!fragments || count > 0) {
        ComputeDispatch binning(context);
        binning.Constants(0, NativeOf(r->computeSystemBlock), &r->systemConstants);
        binning.Constants(2, NativeOf(r->lightingSettingsBlock), &block);
        binning.Resource(0, LightingViewOf(r->pointLightBuffer));
        binning.Uav(0, UavOf(r->maskX));
        binning.Uav(1, UavOf(r->maskY));
        binning.Uav(2, UavOf(r->maskZ));
        binning.Shader(r->binningShader.Native());
        binning.Dispatch(1, kSlices, 1);
        binning.Unbind(false);
    }

    LightingVariant variant = LightingVariant::Plain;
    if (settings.unfogged) variant = LightingVariant::Unfogged;
    else if (shadows) variant = LightingVariant::Shadowed;
    if (fragments) {
        LightFragments(context, *r, variant, block.backgroundColor, count > 0);
        return;
    }

    const uint32_t width = r->colorTarget.Width(), height = r->colorTarget.Height();
    ComputeDispatch lighting(context);
    lighting.Constants(0, NativeOf(r->computeSystemBlock), nullptr);
    lighting.Constants(2, NativeOf(r->lightingSettingsBlock), nullptr);
    lighting.Uav(0, UavOf(r->colorTarget));
    lighting.Uav(1, UavOf(r->viewZTexture));
    for (uint32_t i = 0; i < kGBufferTargets; ++i) lighting.Resource(kLightingGBufferSlot + i, LightingViewOf(r->gBuffer[i]));
    lighting.Resource(kLightingDepthSlot, LightingViewOf(r->depthTarget));
    lighting.Resource(kLightingEnvironmentSlot, LightingViewOf(r->environmentMap));
    lighting.Sampler(kLightingEnvironmentSlot, r->environmentSampler.Native());
    lighting.Resource(kLightingPointLightSlot, LightingViewOf(r->pointLightBuffer));
    lighting.Resource(kLightingMaskSlot, LightingViewOf(r->maskX));
    lighting.Resource(kLightingMaskSlot + 1, LightingViewOf(r->maskY));
    lighting.Resource(kLightingMaskSlot + 2, LightingViewOf(r->maskZ));
    if (variant == LightingVariant::Shadowed) lighting.Resource(kLightingShadowSlot, LightingViewOf(r->shadowDepth));
    lighting.Shader(r->lightingShaders[static_cast<int>(variant)].Native());
    lighting.Dispatch((width + 15) / 16, (height + 15) / 16, 1);
    lighting.Unbind(true);
}

void DeferredRenderSystem::PostCombineNow(gs::Context& context, const gs::TextureBase& destination,
                                          const PostCombineParams& params) {
    Resource* r = Get();
    if (!r || Skips(kSkipPost)) return;
    if (!params.toneBuffer) {
        tpk::DebugPrint("DeferredRenderSystem::PostCombine: no tone buffer\n");
        return;
    }
    UnbindInputStage(context);
    const ComputeUtility& cu = r->computeUtility;
    const gs::StructuredBuffer& tone = *params.toneBuffer;
    gs::Texture* post = r->postTextures;
    const uint32_t w = r->colorTarget.Width(), h = r->colorTarget.Height();
    if (w == 0 || h == 0) {
        tpk::DebugPrint("DeferredRenderSystem::PostCombine: no colour target\n");
        return;
    }
    // Each reduction keeps at least one texel: a side under 32 pixels would
    // otherwise reach 0 and the brightness reduction a tile of 0.
    auto reduced = [](uint32_t size, uint32_t divisor) { return std::max(size / divisor, 1u); };
    const uint32_t w2 = reduced(w, 2), h2 = reduced(h, 2), w4 = reduced(w, 4), h4 = reduced(h, 4);
    const uint32_t w8 = reduced(w, 8), h8 = reduced(h, 8), w32 = reduced(w, 32), h32 = reduced(h, 32);

    cu.Resize(context, post[0], r->colorTarget, w, h, 2, 2);
    cu.Resize(context, post[1], post[0], w2, h2, 2, 2);
    cu.Resize(context, post[0], post[1], w4, h4, 2, 2);
    cu.HighPass(context, post[2], post[0], tone, w8, h8, params.border0, params.fade0, params.maximum0);
    cu.GaussBlur(context, post[1], post[2], w8, h8, false);
    cu.GaussBlur(context, post[2], post[1], w8, h8, true);
    cu.Resize(context, post[1], post[0], w8, h8, 4, 4);
    cu.HighPass(context, post[3], post[1], tone, w32, h32, params.border1, params.fade1, params.maximum1);
    cu.GaussBlur(context, post[0], post[3], w32, h32, false);
    cu.GaussBlur(context, post[3], post[0], w32, h32, true);

    uint32_t sx = w32, sy = h32;
    gs::Texture* source = &post[1];
    gs::Texture* target = &post[0];
    while (sx > 1 || sy > 1) {
        const uint32_t tx = std::min(sx, 8u), ty = std::min(sy, 8u);
        cu.Resize(context, *target, *source, sx, sy, tx, ty);
        std::swap(source, target);
        sx = (sx + tx - 1) / tx;
        sy = (sy + ty - 1) / ty;
    }
    // After the last swap the 1 x 1 average is the source.
    cu.ToneLerp(context, tone, *source, params.toneTarget, params.toneLerp, params.tonePower);

    PostCombineBloomBlock blooms[2]{};
    const uint32_t valid[2][2] = {{w8, h8}, {w32, h32}};
    const gs::Texture* bloomTextures[2] = {&post[2], &post[3]};
    const float brightness[2] = {params.brightness0, params.brightness1};
    for (int i = 0; i < 2; ++i) {
        const auto texW = static_cast<float>(std::max(1u, bloomTextures[i]->Width()));
        const auto texH = static_cast<float>(std::max(1u, bloomTextures[i]->Height()));
        blooms[i].uvMax[0] = (static_cast<float>(valid[i][0]) - 0.5f) / texW;
        blooms[i].uvMax[1] = (static_cast<float>(valid[i][1]) - 0.5f) / texH;
        blooms[i].uvMul[0] = (static_cast<float>(valid[i][0]) + 0.5f) / texW;
        blooms[i].uvMul[1] = (static_cast<float>(valid[i][1]) + 0.5f) / texH;
        blooms[i].brightness = brightness[i];
    }
    gpu::Shader* fragmentVertex = r->fullScreenVertexShader.Native();
    gpu::Shader* fragmentPixel = r->postCombinePixelShader.Native();
    const gs::TextureResource* fragmentTarget = destination.Resource().Get();
    if (Path() == RenderPath::Software && fragmentVertex && fragmentPixel && fragmentTarget &&
        fragmentTarget->RenderTargetView() && context.Immediate()) {
        // Software renderers run this pass several times faster as fragments.
        gpu::Buffer* block = NativeOf(r->postCombineBlock);
        if (block) context.Immediate()->UpdateSubresource(block, 0, nullptr, blooms, 0, 0);
        gpu::Buffer* constants[3] = {nullptr, nullptr, block};
        context.SetConstantBuffers(kPixelStage, 0, 3, constants);
        gpu::ShaderResourceView* views[4] = {LightingViewOf(r->colorTarget), LightingViewOf(post[2]),
                                             LightingViewOf(post[3]), LightingViewOf(tone)};
        context.SetShaderResources(kPixelStage, 0, 4, views);
        gpu::SamplerState* linear[3] = {r->linearSampler.Native(), r->linearSampler.Native(),
                                        r->linearSampler.Native()};
        context.SetSamplers(kPixelStage, 0, 3, linear);
        context.SetRenderTargets(1, &fragmentTarget, nullptr);
        DrawFullScreen(context, fragmentVertex, fragmentPixel, w, h, false);
        return;
    }
    ComputeDispatch combine(context);
    combine.Constants(2, NativeOf(r->postCombineBlock), blooms);
    combine.Resource(0, LightingViewOf(r->colorTarget));
    combine.Resource(1, LightingViewOf(post[2]));
    combine.Resource(2, LightingViewOf(post[3]));
    // Our GL layer samples each texture unit with the sampler of its own
    // slot, so the linear sampler goes to the slots of both blooms too.
    for (uint32_t slot = 0; slot < 3; ++slot) combine.Sampler(slot, r->linearSampler.Native());
    combine.Resource(3, LightingViewOf(tone));
    combine.Uav(0, UavOf(destination));
    combine.Shader(r->postCombineShader.Native());
    combine.Dispatch((w + 15) / 16, (h + 15) / 16, 1);
    combine.Unbind(true);
}

}  // namespace xgl::ren
