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

class DeviceSceneRenderer : public SceneRenderer {
public:
    static constexpr float kAdaptationStart = 0.5f;

    explicit DeviceSceneRenderer(xgl::gs::Device& device);
    ~DeviceSceneRenderer() override;

    void PublishCommands() override;
    void WaitIdle() override;
    void GetBackBufferSize(int32_t& width, int32_t& height) const override;
    tpk::ut::SmartPtr<RenderTargetSet> CreateTargets(const TargetDesc* descs, uint32_t count, int32_t width,
                                                     int32_t height) override;
    void ReleaseTargets(tpk::ut::SmartPtr<RenderTargetSet>& targets) override;
    void CreateShadowMaps() override;
    void CreateAdaptationBuffer(uint32_t view) override;
    void ResetAdaptationBuffer(uint32_t view) override;
    void ReleaseAdaptationBuffer(uint32_t view) override;

    // The view's adaptation buffer, null when there is none.
    const xgl::gs::StructuredBuffer* AdaptationBuffer(uint32_t view) const;

protected:
    xgl::gs::Device& Device() const { return m_device; }

private:
    static constexpr uint32_t kViews = 4;
    xgl::gs::Device& m_device;
    std::unique_ptr<xgl::gs::StructuredBuffer> m_adaptation[kViews];
};

}  // namespace xgs::game
