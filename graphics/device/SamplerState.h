#pragma once
// Sampler states: a handle holding a shared record of one native sampler,
// made through the device's cache so that equal descriptions share one
// native object for the life of the device. One owner uses a handle at a
// time; the record is given up through the device's deferred destruction.
#include <cstdint>

#include "base/handles/ComRef.h"
#include "base/handles/SmartPtr.h"
#include "platform/gpu/Gpu.h"

namespace xgl::gs {

class Device;

class SamplerStateResource {
public:
    tpk::ut::ComRef<pal::gpu::SamplerState> sampler;
};

// The short description most callers fill; the rest of the full description
// is comparison "never" and a zero border colour. LOD values in mip levels.
struct SamplerStateDesc {
    pal::gpu::Filter Filter = pal::gpu::Filter::MinMagMipLinear;
    pal::gpu::AddressMode AddressU = pal::gpu::AddressMode::Clamp;
    pal::gpu::AddressMode AddressV = pal::gpu::AddressMode::Clamp;
    pal::gpu::AddressMode AddressW = pal::gpu::AddressMode::Clamp;
    float MipLODBias = 0.0f;
    uint32_t MaxAnisotropy = 1;
    float MinLOD = 0.0f;
    float MaxLOD = 3.402823466e+38f;

    pal::gpu::SamplerDesc Expand() const;
};

class SamplerState {
public:
    SamplerState() = default;
    SamplerState(const SamplerState&) = delete;
    SamplerState& operator=(const SamplerState&) = delete;
    ~SamplerState() { Release(); }

    bool Create(Device& device, const pal::gpu::SamplerDesc& desc);
    bool CreateFromDesc(Device& device, const SamplerStateDesc& desc);
    void Release();

    // The native sampler (null for an empty handle).
    pal::gpu::SamplerState* Native() const { return m_resource ? m_resource->sampler.Get() : nullptr; }
    Device* GetDevice() const { return m_device; }
    const tpk::ut::SmartPtr<SamplerStateResource>& Resource() const { return m_resource; }

private:
    Device* m_device = nullptr;
    tpk::ut::SmartPtr<SamplerStateResource> m_resource;
};

}  // namespace xgl::gs
