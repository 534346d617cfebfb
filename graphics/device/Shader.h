#pragma once
// Shaders of the six stages. A shader object owns, through a shared handle,
// a ShaderResource record pairing the native shader with the reflection read
// from the same bytecode; releasing the object hands the record to the
// device's deferred destruction, so a draw still queued on the render thread
// keeps its shader alive. Vertex and pixel shaders come from the device's
// caches (one native shader per distinct bytecode); the other stages are
// created each time; compute shaders always on the process's device.
//
// Shader objects are created and released on any thread that builds or frees
// a material program; one owner uses an object at a time. The native objects
// are used on the render thread only.
#include <cstddef>
#include <cstdint>

#include "base/handles/SmartPtr.h"
#include "platform/gpu/Gpu.h"
#include "platform/gpu/ShaderBlob.h"

namespace xgl::gs {

class Device;

// The native record: the reflection goes before the shader.
template <pal::gpu::ShaderStage Stage>
class ShaderResource {
public:
    ShaderResource() = default;
    ShaderResource(const ShaderResource&) = delete;
    ShaderResource& operator=(const ShaderResource&) = delete;
    ~ShaderResource() {
        reflection.Reset();
        shader.Reset();
    }
    pal::gpu::Ref<pal::gpu::Shader> shader;
    pal::gpu::Ref<pal::gpu::ShaderReflection> reflection;
};

class ShaderBase {
public:
    virtual ~ShaderBase() = default;
    // The reflection of the created shader; null before a successful
    // creation or when the blob carried none.
    virtual pal::gpu::ShaderReflection* GetReflection() const = 0;
};

template <pal::gpu::ShaderStage Stage>
class ShaderTemplate : public ShaderBase {
public:
    using Record = ShaderResource<Stage>;
    static constexpr pal::gpu::ShaderStage kStage = Stage;

    ShaderTemplate() = default;
    ShaderTemplate(const ShaderTemplate&) = delete;
    ShaderTemplate& operator=(const ShaderTemplate&) = delete;
    ~ShaderTemplate() override {
        Release();
        m_resource.Reset();
    }

    pal::gpu::ShaderReflection* GetReflection() const override {
        return m_resource ? m_resource->reflection.Get() : nullptr;
    }
    // Hands the record to deferred destruction and forgets the device; an
    // empty or already released shader does nothing.
    virtual void Release();
    // Releases what the object held, then makes the native shader from the
    // bytecode (through the device's cache for vertex and pixel shaders).
    bool Create(Device* device, const void* bytecode, size_t length);

    pal::gpu::Shader* Native() const { return m_resource ? m_resource->shader.Get() : nullptr; }
    const tpk::ut::SmartPtr<Record>& Resource() const { return m_resource; }
    Device* GetDevice() const { return m_device; }

private:
    tpk::ut::SmartPtr<Record> m_resource;
    Device* m_device = nullptr;
};

using VertexShader = ShaderTemplate<pal::gpu::ShaderStage::Vertex>;
using HullShader = ShaderTemplate<pal::gpu::ShaderStage::Hull>;
using DomainShader = ShaderTemplate<pal::gpu::ShaderStage::Domain>;
using GeometryShader = ShaderTemplate<pal::gpu::ShaderStage::Geometry>;
using PixelShader = ShaderTemplate<pal::gpu::ShaderStage::Pixel>;
using ComputeShader = ShaderTemplate<pal::gpu::ShaderStage::Compute>;

extern template class ShaderTemplate<pal::gpu::ShaderStage::Vertex>;
extern template class ShaderTemplate<pal::gpu::ShaderStage::Hull>;
extern template class ShaderTemplate<pal::gpu::ShaderStage::Domain>;
extern template class ShaderTemplate<pal::gpu::ShaderStage::Geometry>;
extern template class ShaderTemplate<pal::gpu::ShaderStage::Pixel>;
extern template class ShaderTemplate<pal::gpu::ShaderStage::Compute>;

// The compute utility's creation call: forwards to ComputeShader::Create.
bool CreateComputeShader(ComputeShader& shader, Device* device, const void* bytecode, size_t length);

}  // namespace xgl::gs
