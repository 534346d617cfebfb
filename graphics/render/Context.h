#pragma once
// The render context: the one gateway through which drawing reaches the
// immediate GPU context. It shadows every binding (render targets, shaders,
// samplers, constant buffers, shader resources, vertex and index buffers,
// input layout, viewport) and skips a device call when the new value equals
// the shadow; it holds the fixed-function render state with its dirty bits
// (RenderState); and it draws small caller-owned geometry through the
// device's dynamic vertex and index buffers used as rings.
//
// Lives with the device and is used on the render thread only, between
// Begin and End (the device calls both from its render thread through
// RenderContextHooks). It holds a reference on the GPU device and the
// immediate context, and one per cached state object; it holds none on what
// it shadows. A shadow remembers an object's address and its serial, so an
// object destroyed and replaced by another at the same address never makes
// a later bind look unchanged. Byte offsets and sizes are in bytes,
// viewports and rectangles in pixels.
#include <cstdint>

#include "graphics/device/Device.h"
#include "graphics/render/RenderState.h"
#include "platform/gpu/Gpu.h"

namespace xgl::ren {
class MaterialResource;
}

namespace xgl::gs {

class TextureResource;
class VertexBuffer;
class IndexBuffer;

// What a shadow slot remembers of a bound object: its address and serial.
struct BindingShadow {
    const void* object = nullptr;
    uint64_t serial = 0;

    // Forced inline: every bind of every draw compares and sets shadows.
    [[gnu::always_inline]] bool Holds(const pal::gpu::Object* o) const {
        return o ? (object == o && serial == o->Serial()) : object == nullptr;
    }
    [[gnu::always_inline]] void Set(const pal::gpu::Object* o) {
        object = o;
        serial = o ? o->Serial() : 0;
    }
    void Forget() { Set(nullptr); }
};

class Context final : public RenderContextHooks {
public:
    static constexpr uint32_t kStages = 6;
    static constexpr uint32_t kSamplerSlots = 16;
    static constexpr uint32_t kConstantBufferSlots = 14;
    static constexpr uint32_t kResourceSlots = 128;
    static constexpr uint32_t kVertexBufferSlots = 32;
    static constexpr uint32_t kTargetSlots = 16;
    static constexpr uint32_t kUavSlots = 8;
    static constexpr int32_t kNoOwner = -1;

    // Unbind flags, handled in this order.
    static constexpr uint8_t kUnbindRenderState = 0x01;
    static constexpr uint8_t kUnbindShaders = 0x02;
    static constexpr uint8_t kUnbindSamplers = 0x04;
    static constexpr uint8_t kUnbindResources = 0x08;
    static constexpr uint8_t kUnbindConstantBuffers = 0x10;
    static constexpr uint8_t kUnbindTargets = 0x20;

    // Index format codes of DrawImmediate.
    static constexpr uint32_t kIndex16 = 0;
    static constexpr uint32_t kIndex32 = 1;

    Context();
    ~Context() override;
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    // RenderContextHooks.
    void Begin(Device& device, pal::gpu::Device* gpuDevice, pal::gpu::Context* context,
               VertexBuffer* dynamicVertices, IndexBuffer* dynamicIndices) override;
    void End() override;
    void Unbind(uint8_t flags) override;
    // flags 0x01 depth, 0x02 stencil of the bound depth view; 4 << i clears
    // bound render target i with the next of the colours.
    void Clear(uint32_t colorCount, const float (*colors)[4], float depth, uint8_t stencil, uint32_t flags) override;
    Context* AsContext() override { return this; }

    // Owner tag at -1, targets bound again, render state sent whole.
    void RestoreState();

    // Render targets from texture records (null slots give no view); count at most 8.
    void SetRenderTargets(uint32_t count, const TextureResource* const* targets, const TextureResource* depth);
    // The same from views.
    void SetRenderTargetViews(uint32_t count, pal::gpu::RenderTargetView* const* views,
                              pal::gpu::DepthStencilView* depth);
    void SetViewport(const pal::gpu::Viewport& viewport) override;

    // Count 1 is skipped when the slot already holds the object; any other
    // count always reaches the device. Stages 0-5; slot ranges outside the
    // tables are refused with a trace line.
    void SetSamplers(uint32_t stage, uint32_t first, uint32_t count, pal::gpu::SamplerState* const* samplers);
    void SetConstantBuffers(uint32_t stage, uint32_t first, uint32_t count, pal::gpu::Buffer* const* buffers);
    void SetShaderResources(uint32_t stage, uint32_t first, uint32_t count,
                            pal::gpu::ShaderResourceView* const* views);

    void SetVertexBuffer(uint32_t slot, const VertexBuffer* buffer);
    void SetIndexBuffer(const IndexBuffer* buffer);
    // Binds the shaders, constant buffers, samplers and textures of one pass
    // of a material; out-of-range indices are refused with a trace line.
    void SetShaders(const ren::MaterialResource* material, int32_t technique, int32_t pass);
    // Binds one native shader to a graphics stage unless it is bound.
    void BindShader(uint32_t stage, pal::gpu::Shader* shader);

    void DrawImmediate(uint32_t vertexCount, const void* vertices, uint32_t stride, uint32_t indexFormat,
                       uint32_t indexCount, const void* indices);
    void ApplyAndDrawImmediate(uint32_t vertexCount, const void* vertices, uint32_t stride, uint32_t indexFormat,
                               uint32_t indexCount, const void* indices);
    void DrawIndexed(uint32_t indexCount, uint32_t firstIndex, int32_t baseVertex);
    // Reserves vertexCount x stride bytes of the dynamic vertex buffer, binds
    // it to the slot and returns the mapped bytes; the caller writes them and
    // unmaps the dynamic vertex buffer itself. Null when it cannot fit.
    void* MapDynamicVertices(uint32_t slot, uint32_t vertexCount, uint32_t stride);
    void ApplyRenderState() {
        if (m_state.dirty) m_state.Apply(m_context.Get());
    }

    // Blend of one target: the six factors and operations are written (and
    // the blend bit set) only when one of them differs.
    void SetBlend(uint32_t target, pal::gpu::Blend src, pal::gpu::Blend dest,
                  pal::gpu::BlendOp op, pal::gpu::Blend srcAlpha, pal::gpu::Blend destAlpha,
                  pal::gpu::BlendOp opAlpha);

    RenderState& State() { return m_state; }
    pal::gpu::Context* Immediate() const { return m_context.Get(); }
    pal::gpu::Device* GpuDevice() const { return m_device.Get(); }
    Device* OwnerDevice() const { return m_owner; }
    const pal::gpu::Viewport& Viewport() const { return m_viewport; }
    VertexBuffer* DynamicVertexBuffer() const { return m_dynamicVertices; }
    IndexBuffer* DynamicIndexBuffer() const { return m_dynamicIndices; }
    uint32_t DynamicVertexOffset() const { return m_vertexWrite; }
    uint32_t DynamicIndexOffset() const { return m_indexWrite; }

    // Who set the state up last (kNoOwner: nobody); batches write their tag.
    int32_t ownerTag = kNoOwner;
    // Objects without an operation of their own: callers compare, store
    // and send them themselves.
    BindingShadow inputLayout;
    BindingShadow computeShader;
    BindingShadow computeUavs[kUavSlots];

    // Shadows, for callers that compare before they bind.
    const BindingShadow& BoundShader(uint32_t stage) const { return m_shaders[stage]; }
    const BindingShadow& BoundConstantBuffer(uint32_t stage, uint32_t slot) const { return m_constants[stage][slot]; }
    const BindingShadow& BoundSampler(uint32_t stage, uint32_t slot) const { return m_samplers[stage][slot]; }
    const BindingShadow& BoundResource(uint32_t stage, uint32_t slot) const { return m_resources[stage][slot]; }

private:
    struct VertexSlot {
        BindingShadow buffer;
        uint32_t stride = 0xFFFFFFFFu;
        uint32_t offset = 0xFFFFFFFFu;
    };
    void ForgetBindings();
    void BindVertexSlot(uint32_t slot, pal::gpu::Buffer* buffer, uint32_t stride, uint32_t offset);
    void BindIndex(pal::gpu::Buffer* buffer, pal::gpu::Format format, uint32_t offset);
    // Reserves bytes in a dynamic buffer (discarding at offset 0 when they do
    // not fit behind the write offset) and maps it; null when it cannot.
    uint8_t* MapDynamic(pal::gpu::Buffer* buffer, uint32_t capacity, uint32_t& writeOffset, uint32_t bytes,
                        uint32_t* reserved);
    bool CheckRange(const char* what, uint32_t stage, uint32_t first, uint32_t count, uint32_t slots) const;

    pal::gpu::Ref<pal::gpu::Device> m_device;
    pal::gpu::Ref<pal::gpu::Context> m_context;
    Device* m_owner = nullptr;
    RenderState m_state;

    VertexBuffer* m_dynamicVertices = nullptr;
    uint32_t m_vertexWrite = 0;
    uint32_t m_vertexCapacity = 0;
    IndexBuffer* m_dynamicIndices = nullptr;
    uint32_t m_indexWrite = 0;
    uint32_t m_indexCapacity = 0;

    BindingShadow m_indexBuffer;
    pal::gpu::Format m_indexFormat = pal::gpu::Format::Unknown;
    uint32_t m_indexOffset = 0xFFFFFFFFu;
    VertexSlot m_vertexSlots[kVertexBufferSlots];

    uint32_t m_targetCount = 0;
    BindingShadow m_targets[kTargetSlots];
    BindingShadow m_depthTarget;

    BindingShadow m_shaders[kStages];
    BindingShadow m_samplers[kStages][kSamplerSlots];
    BindingShadow m_constants[kStages][kConstantBufferSlots];
    BindingShadow m_resources[kStages][kResourceSlots];
    pal::gpu::Viewport m_viewport;
};

}  // namespace xgl::gs
