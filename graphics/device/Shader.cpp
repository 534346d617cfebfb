/*
 * Creates the native shader and its reflection for a stage and hands old records to the device for
 * deferred destruction. Create empties the object first and sets m_device last, so an object whose
 * creation failed has neither record nor device. Vertex and pixel bytecode goes through the
 * device's cache, other stages straight to the native device.
 */
#include "graphics/device/Shader.h"

#include <cstdint>

#include "base/text/DebugPrint.h"
#include "graphics/device/Device.h"
#include "graphics/device/DeviceCaches.h"

namespace xgl::gs {

namespace gpu = pal::gpu;

template <gpu::ShaderStage Stage>
void ShaderTemplate<Stage>::Release() {
    // A null device covers a shader that was never created, failed to create or was already
    // released, so repeated calls are harmless.
    if (!m_device) return;
    m_device->DestroyResource(m_resource);
    m_device = nullptr;
}

template <gpu::ShaderStage Stage>
bool ShaderTemplate<Stage>::Create(Device* device, const void* bytecode, size_t length) {
    Release();
    // The deferred destruction holds its own handle to the old record.
    m_resource.Reset();
    // Compute shaders belong to the process's device whatever the caller names.
    if (Stage == gpu::ShaderStage::Compute) device = &Device::Get();
    if (!device || !device->GetGpuDevice()) {
        tpk::DebugPrint("ShaderTemplate::Create: no device for stage %u\n", static_cast<uint32_t>(Stage));
        return false;
    }
    // The upper limit keeps the cast to 32 bits below from cutting the length short.
    if (!bytecode || length == 0 || length > UINT32_MAX) return false;
    const auto size = static_cast<uint32_t>(length);
    gpu::Result result = gpu::kOk;
    gpu::Shader* shader = nullptr;
    if (Stage == gpu::ShaderStage::Vertex || Stage == gpu::ShaderStage::Pixel)
        shader = DeviceCaches::Of(*device).Shader(Stage, bytecode, size, &result);
    else
        result = device->GetGpuDevice()->CreateShader(Stage, bytecode, size, &shader);
    if (gpu::Failed(result) || !shader) return false;

    m_resource = tpk::ut::MakeShared<Record>();
    // Attach takes over the reference returned by the cache or the native device.
    m_resource->shader.Attach(shader);
    gpu::ShaderReflection* reflection = nullptr;
    // A blob without readable reflection still makes a shader; the program
    // build checks for the missing reflection.
    if (gpu::Succeeded(gpu::ReflectShader(bytecode, length, &reflection))) m_resource->reflection.Attach(reflection);
    m_device = device;
    return true;
}

// The member functions are defined in this file, so a stage needs its instantiation here to match
// the extern declaration in the header.
template class ShaderTemplate<gpu::ShaderStage::Vertex>;
template class ShaderTemplate<gpu::ShaderStage::Hull>;
template class ShaderTemplate<gpu::ShaderStage::Domain>;
template class ShaderTemplate<gpu::ShaderStage::Geometry>;
template class ShaderTemplate<gpu::ShaderStage::Pixel>;
template class ShaderTemplate<gpu::ShaderStage::Compute>;

bool CreateComputeShader(ComputeShader& shader, Device* device, const void* bytecode, size_t length) {
    return shader.Create(device, bytecode, length);
}

}  // namespace xgl::gs
