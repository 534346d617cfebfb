#pragma once
// The scene renderer over the process's graphics device, as far as the device
// goes today: it publishes the command ring, waits for the render thread,
// gives the back-buffer size to the views and keeps each view's one-float
// adaptation buffer on the GPU. View targets stay records of the base
// renderer and nothing is drawn until the deferred renderer registers its own
// renderer. Main thread; owned by whoever registers it with the scene system.
#include <cstdint>
#include <memory>

#include "framework/scene/SceneHooks.h"

namespace xgl::gs {
class Device;
class StructuredBuffer;
}  // namespace xgl::gs

namespace xgs::game {

class DeviceSceneRenderer : public SceneRenderer {
public:
    static constexpr float kAdaptationStart = 0.5f;

    explicit DeviceSceneRenderer(xgl::gs::Device& device);
    ~DeviceSceneRenderer() override;

    void PublishCommands() override;
    void WaitIdle() override;
    void GetBackBufferSize(int32_t& width, int32_t& height) const override;
    void CreateAdaptationBuffer(uint32_t view) override;
    void ResetAdaptationBuffer(uint32_t view) override;
    void ReleaseAdaptationBuffer(uint32_t view) override;

    // The view's adaptation buffer, null when there is none.
    const xgl::gs::StructuredBuffer* AdaptationBuffer(uint32_t view) const;

private:
    static constexpr uint32_t kViews = 4;
    xgl::gs::Device& m_device;
    std::unique_ptr<xgl::gs::StructuredBuffer> m_adaptation[kViews];
};

}  // namespace xgs::game
