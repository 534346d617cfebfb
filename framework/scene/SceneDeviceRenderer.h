#pragma once
// The scene renderer over the process's graphics device: it publishes the
// command ring, waits for the render thread, gives the back-buffer size to
// the views, makes each view's render targets as textures of the device in
// the formats the view asks for, has the deferred renderer make its
// shadow-map array and keeps each view's one-float adaptation buffer on the
// GPU. It queues no drawing of its own: the occlusion side derives from it
// and draws the views. Main thread; owned by whoever registers it with the
// scene system.
#include <cstdint>
#include <memory>

#include "framework/scene/SceneHooks.h"
#include "graphics/device/Texture.h"

namespace xgl::gs {
class Context;
class Device;
class StructuredBuffer;
}  // namespace xgl::gs

namespace xgs::game {

// One view's targets as device textures, in the order of the descriptions
// they were made from (a slot whose creation failed stays empty).
class DeviceTargetSet : public RenderTargetSet {
public:
    ~DeviceTargetSet() override;
    const xgl::gs::TextureBase* Texture(uint32_t index) const override;
    // Gives every texture up through the device's deferred destruction; the
    // G-buffer six last first.
    void Release();

    xgl::gs::Texture textures[kMaxTargets];
};

// The render context as the camera overlays and view callbacks see it: its
// viewport and the device's letterbox values (the logical screen and the
// back buffer's size are its picture, the buffer less the letterbox bars).
// Render thread, for the span of one command.
class DeviceOverlayContext final : public OverlayContext {
public:
    DeviceOverlayContext(xgl::gs::Context& context, xgl::gs::Device& device) : m_context(context), m_device(device) {}
    Viewport GetViewport() const override;
    void SetViewport(const Viewport& viewport) override;
    bool IsLetterboxed() const override;
    float LetterboxLeft() const override;
    float LetterboxTop() const override;
    float LogicalWidth() const override { return BackBufferWidth(); }
    float LogicalHeight() const override { return BackBufferHeight(); }
    float BackBufferWidth() const override;
    float BackBufferHeight() const override;
    xgl::gs::Context& Context() const { return m_context; }
    xgl::gs::Context* GpuContext() const override { return &m_context; }

private:
    xgl::gs::Context& m_context;
    xgl::gs::Device& m_device;
};

class DeviceSceneRenderer : public SceneRenderer {
public:
    static constexpr float kAdaptationStart = 0.5f;

    explicit DeviceSceneRenderer(xgl::gs::Device& device);
    ~DeviceSceneRenderer() override;

    void PublishCommands() override;
    void WaitIdle() override;
    // Queues the deferred renderer's mode bits (fog 0x1, far fade 0x2).
    void SetSceneFlags(uint32_t bits, bool on) override;
    void GetBackBufferSize(int32_t& width, int32_t& height) const override;
    tpk::ut::SmartPtr<RenderTargetSet> CreateTargets(const TargetDesc* descs, uint32_t count, int32_t width,
                                                     int32_t height) override;
    void ReleaseTargets(tpk::ut::SmartPtr<RenderTargetSet>& targets) override;
    void CreateShadowMaps() override;
    uint32_t ShadowCascades() const override;
    float ViewScale() const override;
    void CreateAdaptationBuffer(uint32_t view) override;
    void ResetAdaptationBuffer(uint32_t view) override;
    void ReleaseAdaptationBuffer(uint32_t view) override;
    // Queues the camera's DrawOverlay on the render thread.
    void QueueOverlay(const tpk::ut::SmartPtr<SceneCamera>& camera) override;
    void KeepLastPicture(tpk::ut::SmartPtr<RenderTargetSet>& targets) override;
    const xgl::gs::TextureBase* LastPicture(uint32_t target) const override;
    void DropLastPicture() override;
    // Render thread: the deferred renderer takes the view's camera and the
    // draw utility its view defaults.
    void OnViewChanged(const tpk::mt::Matrix& view, const tpk::mt::Matrix& projection) override;

    // The view's adaptation buffer, null when there is none.
    const xgl::gs::StructuredBuffer* AdaptationBuffer(uint32_t view) const;

protected:
    xgl::gs::Device& Device() const { return m_device; }

private:
    static constexpr uint32_t kViews = 4;
    xgl::gs::Device& m_device;
    std::unique_ptr<xgl::gs::StructuredBuffer> m_adaptation[kViews];
    tpk::ut::SmartPtr<RenderTargetSet> m_lastPicture;
};

}  // namespace xgs::game
