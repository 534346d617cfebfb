#pragma once
// What an immediate context of a backend keeps of the bound pipeline: one
// reference per bound object (the engine expects a context to hold what is
// bound), the plain values, and the values of a cleared context. The null
// and GL contexts each hold one; Types names the object classes a backend
// binds (its own, or the interfaces themselves). Used by the thread that
// owns the context.
#include <cstdint>

#include "platform/gpu/Gpu.h"

namespace pal::gpu {

template <typename Types, uint32_t ResourceSlots = Context::kResourceSlots>
struct BoundState {
    Ref<typename Types::InputLayout> layout;
    Ref<typename Types::Buffer> vertexBuffers[Context::kVertexBufferSlots];
    uint32_t strides[Context::kVertexBufferSlots] = {};
    uint32_t offsets[Context::kVertexBufferSlots] = {};
    Ref<typename Types::Buffer> indexBuffer;
    Format indexFormat = Format::R16_Uint;
    uint32_t indexOffset = 0;
    PrimitiveTopology topology = PrimitiveTopology::Undefined;
    Ref<typename Types::Shader> shaders[kShaderStageCount];
    Ref<typename Types::Buffer> constants[kShaderStageCount][Context::kConstantBufferSlots];
    Ref<typename Types::ShaderResourceView> resources[kShaderStageCount][ResourceSlots];
    Ref<typename Types::SamplerState> samplers[kShaderStageCount][Context::kSamplerSlots];
    Ref<typename Types::UnorderedAccessView> uavs[Context::kUavSlots];
    Ref<typename Types::RasterizerState> rasterizer;
    Viewport viewports[Context::kViewportSlots];
    uint32_t viewportCount = 0;
    Rect scissors[Context::kViewportSlots];
    uint32_t scissorCount = 0;
    Ref<typename Types::RenderTargetView> targets[Context::kRenderTargetSlots];
    Ref<typename Types::DepthStencilView> depthTarget;
    Ref<typename Types::BlendState> blend;
    float blendFactor[4] = {1, 1, 1, 1};
    uint32_t sampleMask = 0xFFFFFFFFu;
    Ref<typename Types::DepthStencilState> depthStencil;
    uint32_t stencilRef = 0;

    // Back to a cleared context: every reference dropped, every value at its
    // start.
    void Reset() { *this = BoundState(); }

    // The bound targets handed out with a reference each (the caller releases
    // them); slots past the table read null.
    void GetTargets(uint32_t count, RenderTargetView** views, DepthStencilView** depth) const {
        for (uint32_t i = 0; views && i < count; ++i)
            views[i] = i < Context::kRenderTargetSlots ? targets[i].Share() : nullptr;
        if (depth) *depth = depthTarget.Share();
    }
};

// The interface classes themselves, for a backend that binds what it is given.
struct InterfaceTypes {
    using InputLayout = gpu::InputLayout;
    using Buffer = gpu::Buffer;
    using Shader = gpu::Shader;
    using ShaderResourceView = gpu::ShaderResourceView;
    using SamplerState = gpu::SamplerState;
    using UnorderedAccessView = gpu::UnorderedAccessView;
    using RasterizerState = gpu::RasterizerState;
    using RenderTargetView = gpu::RenderTargetView;
    using DepthStencilView = gpu::DepthStencilView;
    using BlendState = gpu::BlendState;
    using DepthStencilState = gpu::DepthStencilState;
};

}  // namespace pal::gpu
