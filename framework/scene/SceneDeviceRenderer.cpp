/*
 * Carries out the scene system's rendering requests on a real graphics device: target sets,
 * per-view adaptation buffers, shadow maps and the queued overlay pass. Much of the work is
 * guarded by IsCreated, so those calls do nothing before the device exists. Target sets are shared
 * handles, but ReleaseTargets frees the textures at once, even if another handle to the set
 * remains. QueueOverlay is the bridge between threads: the main thread writes a callback and a
 * camera handle to the command ring, and the callback later runs SceneCamera::DrawOverlay through
 * a DeviceOverlayContext.
 */
#include "framework/scene/SceneDeviceRenderer.h"

#include "base/text/DebugPrint.h"
#include "framework/scene/SceneCamera.h"
#include "graphics/deferred/DeferredRenderSystem.h"
#include "graphics/deferred/DrawUtility.h"
#include "graphics/device/Buffer.h"
#include "graphics/device/Device.h"
#include "graphics/device/DeviceWindow.h"
#include "graphics/render/Context.h"

namespace xgs::game {

namespace {

namespace gpu = pal::gpu;

gpu::Format FormatOf(TargetFormat format) {
    switch (format) {
    case TargetFormat::RGBA16Float: return gpu::Format::R16G16B16A16_Float;
    case TargetFormat::RGBA8Unorm: return gpu::Format::R8G8B8A8_Unorm;
    case TargetFormat::R11G11B10Float: return gpu::Format::R11G11B10_Float;
    case TargetFormat::Depth32: return gpu::Format::R32_Typeless;
    }
    return gpu::Format::Unknown;
}

// The scene's bind bits and the device's are separate sets with similar names, so they are
// translated one by one rather than cast.
uint32_t BindFlagsOf(uint8_t binds) {
    uint32_t flags = 0;
    if (binds & kBindShaderResource) flags |= gpu::kBindShaderResource;
    if (binds & kBindRenderTarget) flags |= gpu::kBindRenderTarget;
    if (binds & kBindUnorderedAccess) flags |= gpu::kBindUnorderedAccess;
    if (binds & kBindDepth) flags |= gpu::kBindDepthStencil;
    return flags;
}

bool MakeTarget(xgl::gs::Texture& texture, const TargetDesc& target, int32_t width, int32_t height) {
    // Depth targets take their own route, where shader reading is the only bind bit consulted; the
    // others have no effect on them.
    if (target.format == TargetFormat::Depth32)
        return xgl::ren::DeferredRenderSystem::CreateDepthTexture(texture, static_cast<uint32_t>(width),
                                                                  static_cast<uint32_t>(height), 1,
                                                                  (target.binds & kBindShaderResource) != 0);
    gpu::Texture2DDesc desc;
    desc.Width = static_cast<uint32_t>(width);
    desc.Height = static_cast<uint32_t>(height);
    desc.MipLevels = desc.ArraySize = 1;
    desc.Format = FormatOf(target.format);
    desc.BindFlags = BindFlagsOf(target.binds);
    return texture.CreateRenderTarget(desc);
}

}  // namespace

// Copies field by field in the same order as SetViewport, so DrawOverlay can read a viewport,
// replace it and put it back.
Viewport DeviceOverlayContext::GetViewport() const {
    const gpu::Viewport& v = m_context.Viewport();
    return Viewport{v.TopLeftX, v.TopLeftY, v.Width, v.Height, v.MinDepth, v.MaxDepth};
}

void DeviceOverlayContext::SetViewport(const Viewport& viewport) {
    m_context.SetViewport(gpu::Viewport{viewport.x, viewport.y, viewport.width, viewport.height, viewport.minDepth,
                                        viewport.maxDepth});
}

bool DeviceOverlayContext::IsLetterboxed() const { return xgl::gs::Device::Window().Keep16By9(); }
float DeviceOverlayContext::LetterboxLeft() const { return static_cast<float>(m_device.GetLetterboxLeft()); }
float DeviceOverlayContext::LetterboxTop() const { return static_cast<float>(m_device.GetLetterboxTop()); }
// Width and height are those of the picture, without the letterbox bars; the bars enter
// DrawOverlay only through the left and top offsets.
float DeviceOverlayContext::BackBufferWidth() const { return static_cast<float>(m_device.GetPictureWidth()); }
float DeviceOverlayContext::BackBufferHeight() const { return static_cast<float>(m_device.GetPictureHeight()); }

DeviceTargetSet::~DeviceTargetSet() { Release(); }

const xgl::gs::TextureBase* DeviceTargetSet::Texture(uint32_t index) const {
    // Null covers an index past count as well as a slot whose texture was not made or has been
    // released, so callers have one case to test.
    if (index >= count || !textures[index].Resource()) return nullptr;
    return &textures[index];
}

// Runs from ReleaseTargets and again from the destructor, so it has to be harmless on a set
// already emptied. It walks the full slot range, not just the first count entries.
void DeviceTargetSet::Release() {
    // The G-buffer takes the last slots of the set and is destroyed as a group. The list spells
    // out six entries and has to be changed along with kGBufferTargets.
    constexpr uint32_t kFirstGBuffer = kMaxTargets - xgl::ren::DeferredRenderSystem::kGBufferTargets;
    xgl::gs::TextureBase* const gBuffer[xgl::ren::DeferredRenderSystem::kGBufferTargets] = {
        &textures[kFirstGBuffer],     &textures[kFirstGBuffer + 1], &textures[kFirstGBuffer + 2],
        &textures[kFirstGBuffer + 3], &textures[kFirstGBuffer + 4], &textures[kFirstGBuffer + 5]};
    xgl::ren::DeferredRenderSystem::DestroyRenderTargetTextures(gBuffer);
    // The test comes before the decrement, so the unsigned index stops cleanly: from 4 the loop
    // visits 3, 2, 1 and 0.
    for (uint32_t i = kFirstGBuffer; i-- > 0;) textures[i].Release();
}

DeviceSceneRenderer::DeviceSceneRenderer(xgl::gs::Device& device) : m_device(device) {}

DeviceSceneRenderer::~DeviceSceneRenderer() { DropLastPicture(); }

// Takes over the caller's set and leaves the caller's handle empty. The older picture is released
// first, so at most one is kept; passing an empty handle just drops it.
void DeviceSceneRenderer::KeepLastPicture(tpk::ut::SmartPtr<RenderTargetSet>& targets) {
    DropLastPicture();
    m_lastPicture = std::move(targets);
    targets.Reset();
}

const xgl::gs::TextureBase* DeviceSceneRenderer::LastPicture(uint32_t target) const {
    return m_lastPicture ? m_lastPicture->Texture(target) : nullptr;
}

void DeviceSceneRenderer::DropLastPicture() {
    // ReleaseTargets also resets the handle, so a second call finds nothing to do and LastPicture
    // returns null.
    if (m_lastPicture) ReleaseTargets(m_lastPicture);
}

void DeviceSceneRenderer::PublishCommands() {
    // Calls from other threads are ignored, matching QueueOverlay, which writes to the ring on the
    // main thread only.
    if (m_device.IsCreated() && m_device.IsMainThread()) m_device.Ring().Publish();
}

void DeviceSceneRenderer::WaitIdle() {
    if (m_device.IsCreated()) m_device.WaitIdle();
}

void DeviceSceneRenderer::SetSceneFlags(uint32_t bits, bool on) {
    // Only the low eight bits survive the cast: 0x101 would arrive as 0x01.
    if (m_device.IsCreated()) xgl::ren::DeferredRenderSystem::SetModeFlag(static_cast<uint8_t>(bits), on);
}

void DeviceSceneRenderer::GetBackBufferSize(int32_t& width, int32_t& height) const {
    // The views fill the picture, not the bars beside it.
    width = static_cast<int32_t>(m_device.GetPictureWidth());
    height = static_cast<int32_t>(m_device.GetPictureHeight());
}

tpk::ut::SmartPtr<RenderTargetSet> DeviceSceneRenderer::CreateTargets(const TargetDesc* descs, uint32_t count,
                                                                       int32_t width, int32_t height) {
    // No device or an empty size gives an empty handle, which callers must expect.
    if (!m_device.IsCreated() || width <= 0 || height <= 0) return {};
    auto set = tpk::ut::MakeShared<DeviceTargetSet>();
    // A larger count is cut to the slots available, so the descriptions beyond kMaxTargets are
    // ignored.
    set->count = count < RenderTargetSet::kMaxTargets ? count : RenderTargetSet::kMaxTargets;
    set->width = width;
    set->height = height;
    for (uint32_t i = 0; i < set->count; ++i) {
        set->descs[i] = descs[i];
        // A failed target is logged and the loop goes on. The set is still returned, and Texture
        // gives null for that slot, so a valid handle does not mean that each target exists.
        if (!MakeTarget(set->textures[i], descs[i], width, height))
            tpk::DebugPrint("xgs::game::DeviceSceneRenderer: target %u (%dx%d) not made\n", i, width, height);
    }
    return set;
}

// The cast relies on the set having come from this renderer's CreateTargets. The handle ends up
// empty either way.
void DeviceSceneRenderer::ReleaseTargets(tpk::ut::SmartPtr<RenderTargetSet>& targets) {
    // Draws already queued keep the textures they carry; the records go
    // once those have run.
    if (targets) static_cast<DeviceTargetSet&>(*targets).Release();
    targets.Reset();
}

void DeviceSceneRenderer::CreateShadowMaps() {
    if (m_device.IsCreated()) xgl::ren::DeferredRenderSystem::CreateShadowDepth();
}

uint32_t DeviceSceneRenderer::ShadowCascades() const { return xgl::ren::DeferredRenderSystem::ShadowCascades(); }
float DeviceSceneRenderer::ViewScale() const { return xgl::ren::DeferredRenderSystem::ViewScale(); }

void DeviceSceneRenderer::CreateAdaptationBuffer(uint32_t view) {
    if (view >= kViews || !m_device.IsCreated()) return;
    // Built aside and moved in only on success, so a failure leaves the view's earlier buffer in
    // place.
    auto buffer = std::make_unique<xgl::gs::StructuredBuffer>();
    if (!buffer->CreateToneBuffer()) {
        tpk::DebugPrint("xgs::game::DeviceSceneRenderer: adaptation buffer of view %u not made\n", view);
        return;
    }
    m_adaptation[view] = std::move(buffer);
}

void DeviceSceneRenderer::ResetAdaptationBuffer(uint32_t view) {
    // Does nothing for a view without a buffer, so the buffer has to be created before it can be
    // given its start value.
    if (view >= kViews || !m_adaptation[view]) return;
    const float start = kAdaptationStart;
    m_adaptation[view]->PushUpdate(&start, sizeof(start));
}

void DeviceSceneRenderer::ReleaseAdaptationBuffer(uint32_t view) {
    if (view < kViews) m_adaptation[view].reset();
}

void DeviceSceneRenderer::QueueOverlay(const tpk::ut::SmartPtr<SceneCamera>& camera) {
    if (!camera || !m_device.IsCreated() || !m_device.IsMainThread()) return;
    xgl::gs::CommandRing& ring = m_device.Ring();
    // The lambda captures nothing; the device reaches it as owner and the camera through the ring.
    // The handle is taken before the early return, so it is consumed from the ring even when there
    // is no context to draw with.
    ring.PushCallback([](void* owner, xgl::gs::CommandRing::Reader& reader) {
        const auto held = reader.TakeHandle<SceneCamera>();
        xgl::gs::Context* context = xgl::gs::Device::ContextOf(owner);
        if (!context || !held) return;
        DeviceOverlayContext overlay(*context, *static_cast<xgl::gs::Device*>(owner));
        held->DrawOverlay(overlay);
    });
    // Must directly follow the callback, which reads it as its next item. The queued handle also
    // keeps the camera alive until the render thread has drawn it.
    ring.PushHandle(camera);
}

void DeviceSceneRenderer::OnViewChanged(const tpk::mt::Matrix& view, const tpk::mt::Matrix& projection) {
    // The new matrices are set before the view defaults are applied; keep the two calls in this
    // order.
    xgl::ren::DeferredRenderSystem::SetCamera(view, projection);
    xgl::ren::DrawUtility::SetViewDefaultsNow();
}

const xgl::gs::StructuredBuffer* DeviceSceneRenderer::AdaptationBuffer(uint32_t view) const {
    // Null for a view out of range, and for one whose buffer was not created or has been released.
    return view < kViews ? m_adaptation[view].get() : nullptr;
}

}  // namespace xgs::game
