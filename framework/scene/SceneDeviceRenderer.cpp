#include "framework/scene/SceneDeviceRenderer.h"

#include "base/text/DebugPrint.h"
#include "graphics/device/Buffer.h"
#include "graphics/device/Device.h"

namespace xgs::game {

DeviceSceneRenderer::DeviceSceneRenderer(xgl::gs::Device& device) : m_device(device) {}

DeviceSceneRenderer::~DeviceSceneRenderer() = default;

void DeviceSceneRenderer::PublishCommands() {
    if (m_device.IsCreated() && m_device.IsMainThread()) m_device.Ring().Publish();
}

void DeviceSceneRenderer::WaitIdle() {
    if (m_device.IsCreated()) m_device.WaitIdle();
}

void DeviceSceneRenderer::GetBackBufferSize(int32_t& width, int32_t& height) const {
    width = static_cast<int32_t>(m_device.GetWidth());
    height = static_cast<int32_t>(m_device.GetHeight());
}

void DeviceSceneRenderer::CreateAdaptationBuffer(uint32_t view) {
    if (view >= kViews || !m_device.IsCreated()) return;
    auto buffer = std::make_unique<xgl::gs::StructuredBuffer>();
    if (!buffer->CreateToneBuffer()) {
        tpk::DebugPrint("xgs::game::DeviceSceneRenderer: adaptation buffer of view %u not made\n", view);
        return;
    }
    m_adaptation[view] = std::move(buffer);
}

void DeviceSceneRenderer::ResetAdaptationBuffer(uint32_t view) {
    if (view >= kViews || !m_adaptation[view]) return;
    const float start = kAdaptationStart;
    m_adaptation[view]->PushUpdate(&start, sizeof(start));
}

void DeviceSceneRenderer::ReleaseAdaptationBuffer(uint32_t view) {
    if (view < kViews) m_adaptation[view].reset();
}

const xgl::gs::StructuredBuffer* DeviceSceneRenderer::AdaptationBuffer(uint32_t view) const {
    return view < kViews ? m_adaptation[view].get() : nullptr;
}

}  // namespace xgs::game
