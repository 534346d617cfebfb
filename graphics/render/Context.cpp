/*
 * Records what is bound on the device context and passes on changes, so that repeated binds cost
 * no device call. Begin attaches the device, the context and the two dynamic buffers and resets
 * everything known about bindings; End lets go of them. Setters compare with shadow copies before
 * they send, while render state gathers in m_state behind dirty flags until it is applied.
 * Immediate draws copy their data into the dynamic buffers at a moving write offset. Code that
 * changes the device context directly leaves the shadows out of step until RestoreState or
 * ForgetBindings is called for the part it touched.
 */
#include "graphics/render/Context.h"

#include <cstring>

#include "base/text/DebugPrint.h"
#include "graphics/device/Buffer.h"
#include "graphics/device/Texture.h"
#include "graphics/render/Material.h"

namespace xgl::gs {

namespace gpu = pal::gpu;

namespace {

struct IndexFormat {
    gpu::Format format;
    uint32_t bytes;
};
// Indexed by DrawImmediate's indexFormat: 0 selects 16-bit indices and 1 selects 32-bit ones.
constexpr IndexFormat kIndexFormats[] = {{gpu::Format::R16_Uint, 2}, {gpu::Format::R32_Uint, 4}};

// Relies on the table index of a stage being equal to its enum value.
gpu::ShaderStage StageOf(uint32_t stage) { return static_cast<gpu::ShaderStage>(stage); }

// The shared rule of the per-stage slot tables: a single-slot bind that
// changes nothing is skipped; any other count always reaches the device.
template <typename T, size_t Slots, typename Send>
void BindSlots(BindingShadow (&shadows)[Slots], uint32_t first, uint32_t count, T* const* objects, Send send) {
    // Binding the sampler already in slot 3 with a count of 1 ends here without a device call; the
    // same bind as part of a pair is sent. The slots are not range-checked, so callers do that
    // first.
    if (count == 1) {
        T* object = objects ? objects[0] : nullptr;
        if (shadows[first].Holds(object)) return;
        shadows[first].Set(object);
        send(&object);
        return;
    }
    // A null array clears every slot of the range in the shadows and is passed on as it is.
    for (uint32_t i = 0; i < count; ++i) shadows[first + i].Set(objects ? objects[i] : nullptr);
    send(objects);
}

}  // namespace

Context::Context() = default;

Context::~Context() {
    End();
    m_state.ReleaseCaches();
}

// Subtracts instead of adding first and count, so huge values cannot wrap round and pass. With 16
// slots, first 14 and count 3, only 2 slots remain and the call is refused.
bool Context::CheckRange(const char* what, uint32_t stage, uint32_t first, uint32_t count, uint32_t slots) const {
    if (stage < kStages && first <= slots && count <= slots - first) return true;
    tpk::DebugPrint("Context::%s: stage %u slots %u+%u outside the table of %u\n", what, stage, first, count, slots);
    return false;
}

// Needed when the device's bindings are no longer known, since a stale shadow would make the next
// equal bind be skipped.
void Context::ForgetBindings() {
    for (auto& s : m_shaders) s.Forget();
    inputLayout.Forget();
    computeShader.Forget();
    for (auto& u : computeUavs) u.Forget();
    for (uint32_t stage = 0; stage < kStages; ++stage) {
        for (auto& s : m_samplers[stage]) s.Forget();
        for (auto& s : m_constants[stage]) s.Forget();
        for (auto& s : m_resources[stage]) s.Forget();
    }
    m_indexBuffer.Forget();
    m_indexFormat = gpu::Format::Unknown;
    // Matches no offset used here: SetIndexBuffer passes 0 and immediate index runs start at
    // multiples of 4. The next index bind is therefore sent.
    m_indexOffset = 0xFFFFFFFFu;
    for (auto& v : m_vertexSlots) v = VertexSlot{};
}

void Context::Begin(Device& device, gpu::Device* gpuDevice, gpu::Context* context, VertexBuffer* dynamicVertices,
                    IndexBuffer* dynamicIndices) {
    // Cached state objects belong to the device they were made on.
    if (m_device.Get() != gpuDevice || !gpuDevice) m_state.ReleaseCaches();
    // Replaced only after the comparison above, which needs the previous device.
    m_device = gpuDevice;
    m_context = context;
    m_owner = &device;
    ownerTag = kNoOwner;
    m_dynamicVertices = dynamicVertices;
    m_vertexWrite = 0;
    // Stays 0 without a current buffer, which makes every non-empty immediate draw return early.
    m_vertexCapacity = dynamicVertices && dynamicVertices->Current() ? dynamicVertices->Current()->byteWidth : 0;
    m_dynamicIndices = dynamicIndices;
    m_indexWrite = 0;
    m_indexCapacity = dynamicIndices && dynamicIndices->Current() ? dynamicIndices->Current()->byteWidth : 0;

    m_state.targetCount = 0;
    for (auto& t : m_state.targets) t.Reset();
    m_state.depthTarget.Reset();
    // Set before Apply, which runs against the new device.
    m_state.device = gpuDevice;
    m_state.Reset();
    if (m_context) m_context->OMSetRenderTargets(0, nullptr, nullptr);
    m_targetCount = 0;
    for (auto& t : m_targets) t.Forget();
    m_depthTarget.Forget();
    // Marked after Reset, so that Apply sends the complete default state and not just differences
    // from the last use.
    m_state.dirty = kDirtyAll;
    m_state.Apply(m_context.Get());
    ForgetBindings();
    // Covers the whole device area. It is recorded here without a device call; SetViewport is what
    // sends one.
    m_viewport = gpu::Viewport{0.0f, 0.0f, static_cast<float>(device.GetWidth()),
                               static_cast<float>(device.GetHeight()), 0.0f, 1.0f};
}

// May run twice, as the destructor calls it again. Because m_device is emptied, a Begin that
// follows End releases the cached state objects, whereas repeated Begins on one device keep them.
void Context::End() {
    m_dynamicVertices = nullptr;
    m_dynamicIndices = nullptr;
    m_vertexCapacity = m_indexCapacity = 0;
    m_state.targetCount = 0;
    for (auto& t : m_state.targets) t.Reset();
    m_state.depthTarget.Reset();
    m_state.device = nullptr;
    m_context.Reset();
    m_device.Reset();
}

// Sends the targets and render state held in m_state again, whatever the shadows say, for use
// after other code has changed them on the device. Shaders, buffers, samplers and resources are
// not covered; ForgetBindings deals with those.
void Context::RestoreState() {
    ownerTag = kNoOwner;
    gpu::RenderTargetView* views[RenderState::kMaxTargets] = {};
    for (uint32_t i = 0; i < m_state.targetCount; ++i) views[i] = m_state.targets[i].Get();
    if (m_context) m_context->OMSetRenderTargets(m_state.targetCount, views, m_state.depthTarget.Get());
    m_targetCount = m_state.targetCount;
    // Slots past the count are set to null, matching the device after the call above.
    for (uint32_t i = 0; i < kTargetSlots; ++i) m_targets[i].Set(i < m_targetCount ? views[i] : nullptr);
    m_depthTarget.Set(m_state.depthTarget.Get());
    m_state.dirty = kDirtyAll;
    m_state.Apply(m_context.Get());
}

void Context::Unbind(uint8_t flags) {
    // Changes only the recorded state, so it also works without a context; the device sees it at
    // the next apply.
    if (flags & kUnbindRenderState) m_state.Reset();
    if (!m_context) return;
    if (flags & kUnbindShaders) {
        for (uint32_t stage = 0; stage <= static_cast<uint32_t>(gpu::ShaderStage::Pixel); ++stage) {
            // An empty shadow is taken to mean that there is nothing to unbind.
            if (!m_shaders[stage].object) continue;
            m_context->SetShader(StageOf(stage), nullptr);
            m_shaders[stage].Forget();
        }
    }
    if (flags & kUnbindSamplers) {
        // The whole table goes out in one call, which bypasses the single-slot check and so
        // reaches the device even if the shadows are already empty.
        gpu::SamplerState* none[kSamplerSlots] = {};
        for (uint32_t stage = 0; stage < kStages; ++stage) SetSamplers(stage, 0, kSamplerSlots, none);
    }
    if (flags & kUnbindResources) {
        gpu::ShaderResourceView* none[kResourceSlots] = {};
        for (uint32_t stage = 0; stage < kStages; ++stage) SetShaderResources(stage, 0, kResourceSlots, none);
    }
    if (flags & kUnbindConstantBuffers) {
        gpu::Buffer* none[kConstantBufferSlots] = {};
        for (uint32_t stage = 0; stage < kStages; ++stage) SetConstantBuffers(stage, 0, kConstantBufferSlots, none);
    }
    if (flags & kUnbindTargets) SetRenderTargetViews(0, nullptr, nullptr);
}

void Context::SetRenderTargets(uint32_t count, const TextureResource* const* targets, const TextureResource* depth) {
    gpu::RenderTargetView* views[RenderState::kMaxTargets] = {};
    if (count > RenderState::kMaxTargets) {
        tpk::DebugPrint("Context::SetRenderTargets: %u targets, at most 8 are bound\n", count);
        count = RenderState::kMaxTargets;
    }
    // A missing texture keeps its position as a null view, so the targets after it do not move
    // down.
    for (uint32_t i = 0; i < count; ++i) views[i] = targets && targets[i] ? targets[i]->RenderTargetView() : nullptr;
    SetRenderTargetViews(count, views, depth ? depth->DepthStencilView() : nullptr);
}

// Keeps three records in step: the device, the shadows used for comparison, and m_state, from
// which Clear and RestoreState take their targets. Changing one alone would make a later call skip
// or restore the wrong views.
void Context::SetRenderTargetViews(uint32_t count, gpu::RenderTargetView* const* views, gpu::DepthStencilView* depth) {
    if (count > RenderState::kMaxTargets) {
        tpk::DebugPrint("Context::SetRenderTargets: %u targets, at most 8 are bound\n", count);
        count = RenderState::kMaxTargets;
    }
    // The count is compared too: going from two targets to one is a change even though the first
    // view is the same.
    bool changed = count != m_targetCount || !m_depthTarget.Holds(depth);
    for (uint32_t i = 0; i < count && !changed; ++i) changed = !m_targets[i].Holds(views ? views[i] : nullptr);
    if (!changed) return;
    // Slots past the count are cleared, so that a view no longer bound cannot count as held later.
    for (uint32_t i = 0; i < kTargetSlots; ++i) m_targets[i].Set(i < count && views ? views[i] : nullptr);
    m_targetCount = count;
    m_depthTarget.Set(depth);
    if (m_context) m_context->OMSetRenderTargets(count, views, depth);
    m_state.targetCount = count;
    for (uint32_t i = 0; i < RenderState::kMaxTargets; ++i)
        m_state.targets[i] = i < count && views ? views[i] : nullptr;
    m_state.depthTarget = depth;
}

// Sent every time, without comparing it with the last one.
void Context::SetViewport(const gpu::Viewport& viewport) {
    m_viewport = viewport;
    if (m_context) m_context->RSSetViewports(1, &m_viewport);
}

// Target i is selected by the bit 4 << i, and colours are used up in order of the targets cleared,
// not by target index. Flags 20 (4 + 16) clear target 0 with colors[0] and target 2 with
// colors[1].
void Context::Clear(uint32_t colorCount, const float (*colors)[4], float depth, uint8_t stencil, uint32_t flags) {
    if (!m_context) return;
    if ((flags & (gpu::kClearDepth | gpu::kClearStencil)) && m_state.depthTarget)
        m_context->ClearDepthStencilView(m_state.depthTarget.Get(), flags & (gpu::kClearDepth | gpu::kClearStencil),
                                         depth, stencil);
    uint32_t next = 0;
    for (uint32_t i = 0; i < RenderState::kMaxTargets; ++i) {
        // A selected target that is not bound uses up no colour, so the next one cleared takes it.
        if (!(flags & (4u << i)) || i >= m_state.targetCount || !m_state.targets[i]) continue;
        if (next >= colorCount || !colors) {
            tpk::DebugPrint("Context::Clear: render target %u selected without a colour\n", i);
            continue;
        }
        m_context->ClearRenderTargetView(m_state.targets[i].Get(), colors[next++]);
    }
}

void Context::SetSamplers(uint32_t stage, uint32_t first, uint32_t count, gpu::SamplerState* const* samplers) {
    // The range check has to come first, because both the stage and the slots index fixed tables
    // below.
    if (!m_context || !CheckRange("SetSamplers", stage, first, count, kSamplerSlots)) return;
    BindSlots(m_samplers[stage], first, count, samplers, [&](gpu::SamplerState* const* s) {
        m_context->SetSamplers(StageOf(stage), first, count, s);
    });
}

void Context::SetConstantBuffers(uint32_t stage, uint32_t first, uint32_t count, gpu::Buffer* const* buffers) {
    if (!m_context || !CheckRange("SetConstantBuffers", stage, first, count, kConstantBufferSlots)) return;
    BindSlots(m_constants[stage], first, count, buffers, [&](gpu::Buffer* const* b) {
        m_context->SetConstantBuffers(StageOf(stage), first, count, b);
    });
}

void Context::SetShaderResources(uint32_t stage, uint32_t first, uint32_t count,
                                 gpu::ShaderResourceView* const* views) {
    if (!m_context || !CheckRange("SetShaderResources", stage, first, count, kResourceSlots)) return;
    BindSlots(m_resources[stage], first, count, views, [&](gpu::ShaderResourceView* const* v) {
        m_context->SetShaderResources(StageOf(stage), first, count, v);
    });
}

void Context::BindVertexSlot(uint32_t slot, gpu::Buffer* buffer, uint32_t stride, uint32_t offset) {
    if (!m_context || slot >= kVertexBufferSlots) {
        if (slot >= kVertexBufferSlots) tpk::DebugPrint("Context::SetVertexBuffer: slot %u of 32\n", slot);
        return;
    }
    VertexSlot& s = m_vertexSlots[slot];
    // Stride and offset belong to the comparison: immediate draws bind the same dynamic buffer
    // again at a new offset, and that must reach the device.
    if (s.buffer.Holds(buffer) && s.stride == stride && s.offset == offset) return;
    s.buffer.Set(buffer);
    s.stride = stride;
    s.offset = offset;
    m_context->IASetVertexBuffers(slot, 1, &buffer, &stride, &offset);
}

void Context::BindIndex(gpu::Buffer* buffer, gpu::Format format, uint32_t offset) {
    if (!m_context) return;
    // All three values have to match, as one buffer may be read in another format or from another
    // offset.
    if (m_indexBuffer.Holds(buffer) && m_indexFormat == format && m_indexOffset == offset) return;
    m_indexBuffer.Set(buffer);
    m_indexFormat = format;
    m_indexOffset = offset;
    m_context->IASetIndexBuffer(buffer, format, offset);
}

// The current resource is looked up at this moment, so a buffer that later switches to another one
// has to be set again. Null, or a buffer without a resource, empties the slot.
void Context::SetVertexBuffer(uint32_t slot, const VertexBuffer* buffer) {
    const VertexBufferResource* r = buffer ? buffer->Current() : nullptr;
    BindVertexSlot(slot, r ? r->buffer.Get() : nullptr, r ? r->stride : 0, 0);
}

void Context::SetIndexBuffer(const IndexBuffer* buffer) {
    const IndexBufferResource* r = buffer ? buffer->Current() : nullptr;
    BindIndex(r ? r->buffer.Get() : nullptr, r ? r->format : gpu::Format::R16_Uint, 0);
}

void Context::BindShader(uint32_t stage, gpu::Shader* shader) {
    if (!m_context || stage >= kStages || m_shaders[stage].Holds(shader)) return;
    m_shaders[stage].Set(shader);
    m_context->SetShader(StageOf(stage), shader);
}

// Binds the shaders of one pass together with the constant buffers, samplers and textures they
// use. Each binding names an index into the material's arrays and the first device slot to fill.
// If the pass does not exist, everything stays bound as it was.
void Context::SetShaders(const ren::MaterialResource* material, int32_t technique, int32_t pass) {
    const ren::MaterialProgram* program = material ? material->program.Get() : nullptr;
    const ren::ProgramPass* record = program ? program->GetPass(technique, pass) : nullptr;
    if (!record) {
        tpk::DebugPrint("Context::SetShaders: no pass %d of technique %d\n", pass, technique);
        return;
    }
    for (uint32_t stage = 0; stage < ren::kEffectStages; ++stage) {
        const int64_t index = record->shaders[stage];
        // A negative or out-of-range index means that the stage has no shader in this pass. The
        // previous one is removed so that it cannot take part in the draw; the stage's other slots
        // are left alone.
        if (index < 0 || static_cast<uint64_t>(index) >= program->shaders.Count()) {
            if (m_shaders[stage].object && m_context) {
                m_context->SetShader(StageOf(stage), nullptr);
                m_shaders[stage].Forget();
            }
            continue;
        }
        const ren::ProgramShader& entry = program->shaders[static_cast<size_t>(index)];
        BindShader(stage, entry.native);
        for (const ren::ProgramBinding& b : entry.constantBuffers) {
            if (b.index >= material->constantBuffers.Count()) continue;
            if (ShadowedConstantBuffer* buffer = material->constantBuffers[b.index])
                buffer->Bind(*this, stage, static_cast<uint32_t>(b.slot));
        }
        for (const ren::ProgramBinding& b : entry.samplers) {
            if (b.index >= material->samplers.Count() || !material->samplers[b.index]) continue;
            const ren::SamplerSlotArray& array = *material->samplers[b.index];
            // Slots beyond the end of the array are cleared: with slot 4, count 3 and an array of
            // 2, slots 4 and 5 are filled and slot 6 gets null. An array that is missing
            // altogether leaves its slots unchanged.
            for (uint64_t j = 0; j < b.count; ++j) {
                gpu::SamplerState* s = j < array.slots.Count() ? array.slots[j].Native() : nullptr;
                // Bound one at a time, so that BindSlots can skip each slot that has not changed.
                SetSamplers(stage, static_cast<uint32_t>(b.slot + j), 1, &s);
            }
        }
        for (const ren::ProgramBinding& b : entry.textures) {
            if (b.index >= material->textures.Count() || !material->textures[b.index]) continue;
            const ren::TextureSlotArray& array = *material->textures[b.index];
            for (uint64_t j = 0; j < b.count; ++j) {
                // Follows the sampler rule above: a short array gives null views for the remaining
                // slots.
                gpu::ShaderResourceView* v = j < array.slots.Count() ? array.slots[j].ShaderView() : nullptr;
                SetShaderResources(stage, static_cast<uint32_t>(b.slot + j), 1, &v);
            }
        }
    }
}

// Finds room for bytes at writeOffset and maps the buffer there. The caller must advance the
// offset past what it reserved and unmap the buffer; this method only ever resets the offset.
uint8_t* Context::MapDynamic(gpu::Buffer* buffer, uint32_t capacity, uint32_t& writeOffset, uint32_t bytes,
                             uint32_t* reserved) {
    if (!m_context || !buffer || bytes > capacity) return nullptr;
    // Promises that data the GPU may still be reading is left alone, which holds because writing
    // goes on behind the earlier runs.
    gpu::MapType type = gpu::MapType::WriteNoOverwrite;
    // With a capacity of 1000, an offset of 900 and 200 bytes, the sum of 1100 does not fit, so
    // writing restarts at 0 in fresh storage. The sum is formed in 64 bits so that it cannot wrap.
    if (static_cast<uint64_t>(writeOffset) + bytes > capacity) {
        writeOffset = 0;
        type = gpu::MapType::WriteDiscard;
    }
    gpu::MappedSubresource mapped;
    if (gpu::Failed(m_context->Map(buffer, 0, type, 0, &mapped)) || !mapped.pData) {
        tpk::DebugPrint("Context: the dynamic buffer could not be mapped\n");
        return nullptr;
    }
    *reserved = writeOffset;
    return static_cast<uint8_t*>(mapped.pData) + writeOffset;
}

// Draws from caller memory, without indices when the pointer is null. It replaces vertex slot 0,
// and the index buffer for indexed draws, so other geometry has to set its buffers again
// afterwards.
void Context::DrawImmediate(uint32_t vertexCount, const void* vertices, uint32_t stride, uint32_t indexFormat,
                            uint32_t indexCount, const void* indices) {
    // Checked before any copying, as the value indexes the format table further down.
    if (indices && indexFormat >= std::size(kIndexFormats)) {
        tpk::DebugPrint("Context::DrawImmediate: index format %u is neither 0 nor 1\n", indexFormat);
        return;
    }
    // Widened first, since count times stride could overflow 32 bits and slip past the capacity
    // test.
    const uint64_t vertexBytes = static_cast<uint64_t>(vertexCount) * stride;
    if (vertexBytes > m_vertexCapacity || (vertexBytes && !vertices)) return;
    gpu::Buffer* vb = m_dynamicVertices && m_dynamicVertices->Current() ? m_dynamicVertices->Current()->buffer.Get()
                                                                        : nullptr;
    uint32_t vertexOffset = 0;
    uint8_t* dest = MapDynamic(vb, m_vertexCapacity, m_vertexWrite, static_cast<uint32_t>(vertexBytes), &vertexOffset);
    if (!dest) return;
    std::memcpy(dest, vertices, vertexBytes);
    m_vertexWrite = vertexOffset + static_cast<uint32_t>(vertexBytes);
    // Must precede the draw, because the GPU cannot use a buffer that is still mapped.
    m_context->Unmap(vb, 0);
    // The offset goes into the binding, so the draw starts at vertex 0 and the caller's indices
    // need no adjustment.
    BindVertexSlot(0, vb, stride, vertexOffset);
    if (!indices) {
        m_context->Draw(vertexCount, 0);
        return;
    }
    const IndexFormat& format = kIndexFormats[indexFormat];
    // Three 16-bit indices take 6 bytes, after which the write offset moves on by 8.
    const uint64_t indexBytes = static_cast<uint64_t>(indexCount) * format.bytes;
    if (indexBytes > m_indexCapacity) return;
    gpu::Buffer* ib =
        m_dynamicIndices && m_dynamicIndices->Current() ? m_dynamicIndices->Current()->buffer.Get() : nullptr;
    uint32_t indexOffset = 0;
    dest = MapDynamic(ib, m_indexCapacity, m_indexWrite, static_cast<uint32_t>(indexBytes), &indexOffset);
    if (!dest) return;
    std::memcpy(dest, indices, indexBytes);
    // Every index run starts on a 4-byte boundary, 16-bit ones included.
    m_indexWrite = indexOffset + static_cast<uint32_t>((indexBytes + 3) & ~uint64_t{3});
    m_context->Unmap(ib, 0);
    // Bound at the start of this run, which is why the draw below uses first index 0.
    BindIndex(ib, format.format, indexOffset);
    m_context->DrawIndexed(indexCount, 0, 0);
}

void Context::ApplyAndDrawImmediate(uint32_t vertexCount, const void* vertices, uint32_t stride,
                                    uint32_t indexFormat, uint32_t indexCount, const void* indices) {
    // DrawImmediate does not send pending state changes itself, so they have to go out first.
    ApplyRenderState();
    DrawImmediate(vertexCount, vertices, stride, indexFormat, indexCount, indices);
}

// Uses whatever vertex and index buffers are bound at the time.
void Context::DrawIndexed(uint32_t indexCount, uint32_t firstIndex, int32_t baseVertex) {
    if (!m_context) return;
    ApplyRenderState();
    m_context->DrawIndexed(indexCount, firstIndex, baseVertex);
}

// Lets the caller write vertices straight into the dynamic buffer, which is already bound to the
// slot at the right offset. On success the buffer is still mapped, so it has to be unmapped after
// writing and before a draw. Null means no room, a bad slot or a failed map.
void* Context::MapDynamicVertices(uint32_t slot, uint32_t vertexCount, uint32_t stride) {
    const uint64_t bytes = static_cast<uint64_t>(vertexCount) * stride;
    if (bytes > m_vertexCapacity || slot >= kVertexBufferSlots) return nullptr;
    gpu::Buffer* vb = m_dynamicVertices && m_dynamicVertices->Current() ? m_dynamicVertices->Current()->buffer.Get()
                                                                        : nullptr;
    uint32_t offset = 0;
    uint8_t* dest = MapDynamic(vb, m_vertexCapacity, m_vertexWrite, static_cast<uint32_t>(bytes), &offset);
    if (!dest) return nullptr;
    // Reserves the full requested size, even if the caller then writes fewer vertices.
    m_vertexWrite = offset + static_cast<uint32_t>(bytes);
    BindVertexSlot(slot, vb, stride, offset);
    return dest;
}

// Changes only the blend factors and operations recorded for one target. Nothing reaches the
// device until the dirty flag is acted on by the next apply.
void Context::SetBlend(uint32_t target, gpu::Blend src, gpu::Blend dest, gpu::BlendOp op, gpu::Blend srcAlpha,
                       gpu::Blend destAlpha, gpu::BlendOp opAlpha) {
    if (target >= RenderState::kMaxTargets) {
        tpk::DebugPrint("Context::SetBlend: render target %u of 8\n", target);
        return;
    }
    gpu::RenderTargetBlendDesc& t = m_state.blend.RenderTarget[target];
    // Returning early leaves the flag unset, so repeating the same blend setting does not cause
    // the state to be applied again.
    if (t.SrcBlend == src && t.DestBlend == dest && t.BlendOp == op && t.SrcBlendAlpha == srcAlpha &&
        t.DestBlendAlpha == destAlpha && t.BlendOpAlpha == opAlpha)
        return;
    t.SrcBlend = src;
    t.DestBlend = dest;
    t.BlendOp = op;
    t.SrcBlendAlpha = srcAlpha;
    t.DestBlendAlpha = destAlpha;
    t.BlendOpAlpha = opAlpha;
    m_state.dirty |= kDirtyBlend;
}

}  // namespace xgl::gs
