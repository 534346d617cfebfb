/*
 * Binds the inputs and outputs of one compute pass and keeps a bit per slot it touched, so that
 * Unbind visits only those slots. Constants, resources and samplers go through the context's
 * setters; views for writing and the shader are compared with the context's record here, and that
 * record is updated beside each native call. Callers bind, call Dispatch, then call Unbind
 * themselves, since destruction unbinds nothing.
 */
#include "graphics/deferred/ComputeDispatch.h"

#include "graphics/device/Buffer.h"

namespace xgl::ren {

namespace gpu = pal::gpu;

gpu::Buffer* NativeOf(const xgl::platform::Buffer& buffer) {
    const auto& record = buffer.Resource();
    return record ? record->buffer.Get() : nullptr;
}

void ComputeDispatch::Constants(uint32_t slot, gpu::Buffer* buffer, const void* bytes) {
    // Null bytes bind the buffer with what it already holds, as the lighting dispatch does after
    // the binning wrote the same blocks. A null buffer skips the write but still goes to the slot
    // below.
    if (buffer && bytes) m_context.Immediate()->UpdateSubresource(buffer, 0, nullptr, bytes, 0, 0);
    m_context.SetConstantBuffers(kStage, slot, 1, &buffer);
    m_constants |= 1u << slot;
}

void ComputeDispatch::Resource(uint32_t slot, gpu::ShaderResourceView* view) {
    m_context.SetShaderResources(kStage, slot, 1, &view);
    // Two words cover slots 0 to 127: slot 70 sets bit 6 of word 1.
    m_resources[slot / 64] |= uint64_t{1} << (slot % 64);
}

void ComputeDispatch::Sampler(uint32_t slot, gpu::SamplerState* sampler) {
    m_context.SetSamplers(kStage, slot, 1, &sampler);
    m_samplers |= 1u << slot;
}

void ComputeDispatch::Uav(uint32_t slot, gpu::UnorderedAccessView* view) {
    gs::BindingShadow& shadow = m_context.computeUavs[slot];
    if (!shadow.Holds(view)) {
        m_context.Immediate()->CSSetUnorderedAccessViews(slot, 1, &view, nullptr);
        shadow.Set(view);
    }
    m_uavs |= 1u << slot;
}

void ComputeDispatch::Shader(gpu::Shader* shader) {
    if (!m_context.computeShader.Holds(shader)) {
        m_context.Immediate()->SetShader(gpu::ShaderStage::Compute, shader);
        m_context.computeShader.Set(shader);
    }
    m_shader = true;
}

void ComputeDispatch::Dispatch(uint32_t x, uint32_t y, uint32_t z) { m_context.Immediate()->Dispatch(x, y, z); }

void ComputeDispatch::Unbind(bool constants) {
    gpu::Context* immediate = m_context.Immediate();
    if (m_shader && m_context.computeShader.object) {
        immediate->SetShader(gpu::ShaderStage::Compute, nullptr);
        m_context.computeShader.Forget();
    }
    for (uint32_t slot = 0; slot < gs::Context::kResourceSlots; ++slot) {
        // The bit says the slot was bound here, the object that something is still there; a slot
        // given null needs no call.
        if (!(m_resources[slot / 64] >> (slot % 64) & 1) || !m_context.BoundResource(kStage, slot).object) continue;
        gpu::ShaderResourceView* none = nullptr;
        m_context.SetShaderResources(kStage, slot, 1, &none);
    }
    for (uint32_t slot = 0; slot < gs::Context::kSamplerSlots; ++slot) {
        if (!(m_samplers >> slot & 1) || !m_context.BoundSampler(kStage, slot).object) continue;
        gpu::SamplerState* none = nullptr;
        m_context.SetSamplers(kStage, slot, 1, &none);
    }
    for (uint32_t slot = 0; slot < gs::Context::kUavSlots; ++slot) {
        if (!(m_uavs >> slot & 1) || !m_context.computeUavs[slot].object) continue;
        gpu::UnorderedAccessView* none = nullptr;
        immediate->CSSetUnorderedAccessViews(slot, 1, &none, nullptr);
        m_context.computeUavs[slot].Forget();
    }
    if (constants) {
        for (uint32_t slot = 0; slot < gs::Context::kConstantBufferSlots; ++slot) {
            if (!(m_constants >> slot & 1) || !m_context.BoundConstantBuffer(kStage, slot).object) continue;
            gpu::Buffer* none = nullptr;
            m_context.SetConstantBuffers(kStage, slot, 1, &none);
        }
    }
    m_resources[0] = m_resources[1] = 0;
    m_samplers = m_uavs = 0;
    m_shader = false;
    // If the constants stay bound, their bits stay too, so a later Unbind(true) on this object can
    // still clear them.
    if (constants) m_constants = 0;
}

}  // namespace xgl::ren
