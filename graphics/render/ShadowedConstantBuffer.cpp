/*
 * Keeps a CPU copy of a constant buffer's bytes, so that writes gather in memory and reach the GPU
 * in one upload at the next Bind. Write marks the copy dirty, Read serves from it without touching
 * the GPU, and Bind uploads before setting the slot. The transform buffer has no such copy: its
 * Set uploads and binds at once.
 */
#include "graphics/render/ShadowedConstantBuffer.h"

#include <cstring>

#include "base/math/Matrix.h"
#include "base/text/DebugPrint.h"
#include "graphics/render/Context.h"

namespace xgl::gs {

namespace gpu = pal::gpu;

// The copy gets a native buffer of its own, filled from the shadow. Writes still pending in the
// source are in those bytes already, so the copy starts clean.
ShadowedConstantBuffer::ShadowedConstantBuffer(const ShadowedConstantBuffer& other)
    : ConstantBuffer(), m_shadow(other.m_shadow), m_dirty(0), m_creationDevice(other.m_creationDevice) {
    if (!m_shadow.Empty() && m_creationDevice)
        CreateNative(m_creationDevice, ByteSize(), m_shadow.Data());
}

ShadowedConstantBuffer::~ShadowedConstantBuffer() { m_shadow.Free(); }

bool ShadowedConstantBuffer::Create(Device* device, uint32_t byteSize, const void* initial) {
    // Kept so that the copy constructor can create its buffer without being given a device.
    m_creationDevice = device;
    m_shadow.Free();
    if (byteSize) m_shadow.Resize(byteSize, 0);
    if (initial && byteSize) std::memcpy(m_shadow.Data(), initial, byteSize);
    m_dirty = 0;
    return CreateNative(device, byteSize, initial);
}

void ShadowedConstantBuffer::Bind(Context& context, uint32_t stage, uint32_t slot) {
    BufferResource* record = Current();
    gpu::Buffer* native = record ? record->buffer.Get() : nullptr;
    // However many writes came before, one upload of the whole shadow covers them.
    if (m_dirty) {
        m_dirty = 0;
        if (native && context.Immediate())
            context.Immediate()->UpdateSubresource(native, 0, nullptr, m_shadow.Data(), 0, 0);
    }
    context.SetConstantBuffers(stage, slot, 1, &native);
}

bool ShadowedConstantBuffer::Write(uint32_t offset, const void* bytes, uint32_t size) {
    // The sum is taken in 64 bits: offset 0xFFFFFFF0 plus 0x20 would wrap to 0x10 in 32 bits and
    // pass the check.
    if (static_cast<uint64_t>(offset) + size > m_shadow.Count() || (size && !bytes)) {
        tpk::DebugPrint("ShadowedConstantBuffer::Write: %u bytes at %u outside %u bytes\n", size, offset, ByteSize());
        return false;
    }
    if (size) std::memcpy(m_shadow.Data() + offset, bytes, size);
    m_dirty = 1;
    return true;
}

bool ShadowedConstantBuffer::Read(uint32_t offset, void* bytes, uint32_t size) const {
    if (static_cast<uint64_t>(offset) + size > m_shadow.Count() || (size && !bytes)) return false;
    if (size) std::memcpy(bytes, m_shadow.Data() + offset, size);
    return true;
}

bool TransformConstantBuffer::Create(Device* device) {
    static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    return CreateNative(device, kTransformBlockBytes, kIdentity);
}

void TransformConstantBuffer::Set(Context& context, const tpk::mt::Matrix& matrix) {
    BufferResource* record = Current();
    gpu::Buffer* native = record ? record->buffer.Get() : nullptr;
    // The upload has no box and so covers the whole buffer; the width check keeps it from reading
    // past the local matrix.
    if (native && record->byteWidth == kTransformBlockBytes && context.Immediate()) {
        float transposed[4][4];
        // Rows become columns: m[0][3] lands in transposed[3][0], the thirteenth float of the
        // block.
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) transposed[c][r] = matrix.m[r][c];
        context.Immediate()->UpdateSubresource(native, 0, nullptr, transposed, 0, 0);
    }
    context.SetConstantBuffers(static_cast<uint32_t>(gpu::ShaderStage::Vertex), kTransformBlockSlot, 1, &native);
}

}  // namespace xgl::gs
