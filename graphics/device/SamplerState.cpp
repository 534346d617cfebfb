/*
 * Turns a sampler description into a record that holds a native sampler from the device's cache.
 * CreateFromDesc fills in the full description through Expand and passes it to Create, which gives
 * up the old record before asking the cache.
 */
#include "graphics/device/SamplerState.h"

#include "graphics/device/Device.h"
#include "graphics/device/DeviceCaches.h"

namespace xgl::gs {

namespace gpu = pal::gpu;

gpu::SamplerDesc SamplerStateDesc::Expand() const {
    gpu::SamplerDesc d;
    d.Filter = Filter;
    d.AddressU = AddressU;
    d.AddressV = AddressV;
    d.AddressW = AddressW;
    d.MipLODBias = MipLODBias;
    d.MaxAnisotropy = MaxAnisotropy;
    d.ComparisonFunc = gpu::ComparisonFunc::Never;
    for (float& c : d.BorderColor) c = 0.0f;
    d.MinLOD = MinLOD;
    d.MaxLOD = MaxLOD;
    return d;
}

void SamplerState::Release() {
    if (m_device) {
        m_device->DestroyResource(m_resource);
        m_device = nullptr;
    }
    m_resource.Reset();
}

bool SamplerState::Create(Device& device, const gpu::SamplerDesc& desc) {
    Release();
    m_device = &device;
    gpu::Result result = gpu::kOk;
    gpu::SamplerState* sampler = DeviceCaches::Of(device).Sampler(desc, &result);
    // With no sampler the record is not made, so Native() answers null.
    if (!sampler) return false;
    m_resource = tpk::ut::MakeShared<SamplerStateResource>();
    // Attach takes over the reference the cache call returned instead of adding another.
    m_resource->sampler.Attach(sampler);
    return true;
}

bool SamplerState::CreateFromDesc(Device& device, const SamplerStateDesc& desc) {
    return Create(device, desc.Expand());
}

}  // namespace xgl::gs
