#pragma once
// One compute dispatch through the render context: binds the constant
// buffers, shader resources, samplers, unordered-access views and the
// shader, each only when the context's compute shadow holds something else,
// dispatches, and unbinds what it bound (each only when the shadow still
// holds something). Used on the render thread by the compute utility, the
// lighting passes and the post combine; lives on the stack of one pass.
#include <cstdint>

#include "graphics/render/Context.h"

namespace xgl::platform {
class Buffer;
}  // namespace xgl::platform

namespace xgl::ren {

class ComputeDispatch {
public:
    static constexpr uint32_t kStage = 5;

    explicit ComputeDispatch(gs::Context& context) : m_context(context) {}
    ComputeDispatch(const ComputeDispatch&) = delete;
    ComputeDispatch& operator=(const ComputeDispatch&) = delete;

    // Writes the whole block (when bytes is given) and binds the buffer.
    void Constants(uint32_t slot, pal::gpu::Buffer* buffer, const void* bytes);
    void Resource(uint32_t slot, pal::gpu::ShaderResourceView* view);
    void Sampler(uint32_t slot, pal::gpu::SamplerState* sampler);
    void Uav(uint32_t slot, pal::gpu::UnorderedAccessView* view);
    void Shader(pal::gpu::Shader* shader);
    void Dispatch(uint32_t x, uint32_t y, uint32_t z);
    // Unbinds the shader, resources, samplers and views bound here; the
    // constant slots too when asked.
    void Unbind(bool constants);

private:
    gs::Context& m_context;
    uint32_t m_constants = 0;  // bit per slot
    uint64_t m_resources[2] = {0, 0};
    uint32_t m_samplers = 0;
    uint32_t m_uavs = 0;
    bool m_shader = false;
};

// The native buffer of a buffer handle, or null.
pal::gpu::Buffer* NativeOf(const xgl::platform::Buffer& buffer);

}  // namespace xgl::ren
