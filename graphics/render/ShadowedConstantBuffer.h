#pragma once
// Constant buffers with a CPU shadow, and the world-transform buffer.
//
// ShadowedConstantBuffer: any thread writes parameters into the shadow and
// sets the dirty flag (no lock: the last writer before the render thread's
// bind wins); the render thread uploads the whole shadow once, just before
// the buffer is bound, and only Bind clears the flag. Materials hold these by
// value, shared parameter sets by shared handle. Copying one makes a second
// native buffer with the same bytes. Sizes and offsets in bytes.
//
// TransformConstantBuffer: the 64-byte world matrix of immediate and model
// drawing, written straight into the native buffer on the render thread and
// bound to vertex-shader constant slot 1; its shadow is left alone.
#include <cstdint>

#include "base/handles/Buffer.h"
#include "graphics/device/Buffer.h"

namespace tpk::mt {
struct Matrix;
}

namespace xgl::gs {

class Context;
class Device;

// Names and sizes of the per-view and per-object blocks every shader shares.
constexpr const char* kSystemBlockName = "xgl_system";
constexpr uint32_t kSystemBlockBytes = 576;
constexpr uint32_t kSystemBlockSlot = 0;
constexpr const char* kTransformBlockName = "xgl_transform";
constexpr uint32_t kTransformBlockBytes = 64;
constexpr uint32_t kTransformBlockSlot = 1;

class ShadowedConstantBuffer : public ConstantBuffer {
public:
    ShadowedConstantBuffer() = default;
    ShadowedConstantBuffer(const ShadowedConstantBuffer& other);
    ShadowedConstantBuffer& operator=(const ShadowedConstantBuffer&) = delete;
    ~ShadowedConstantBuffer() override;

    // The shadow becomes a copy of the initial bytes (zeros when none), the
    // native buffer is (re)made with them, the dirty flag is cleared.
    // Returns whether a native buffer exists.
    bool Create(Device* device, uint32_t byteSize, const void* initial);
    // Render thread: uploads the shadow when dirty, then binds the buffer
    // (or an empty slot when it has none) through the context.
    void Bind(Context& context, uint32_t stage, uint32_t slot);

    // Copies bytes into the shadow and marks it dirty; false (and a trace
    // line) when the range lies outside the shadow.
    bool Write(uint32_t offset, const void* bytes, uint32_t size);
    // Copies bytes out of the shadow; false when the range lies outside it.
    bool Read(uint32_t offset, void* bytes, uint32_t size) const;

    uint8_t* Shadow() { return m_shadow.Data(); }
    const uint8_t* Shadow() const { return m_shadow.Data(); }
    uint32_t ByteSize() const { return static_cast<uint32_t>(m_shadow.Count()); }
    bool IsDirty() const { return m_dirty != 0; }
    void MarkDirty() { m_dirty = 1; }
    Device* CreationDevice() const { return m_creationDevice; }

private:
    tpk::ut::Buffer<uint8_t> m_shadow;
    uint8_t m_dirty = 0;
    Device* m_creationDevice = nullptr;
};

class TransformConstantBuffer : public ConstantBuffer {
public:
    // A 64-byte buffer with identity contents.
    bool Create(Device* device);
    // Render thread: writes the matrix transposed into the whole buffer and
    // binds it to vertex-shader slot 1 unless the slot already holds it.
    void Set(Context& context, const tpk::mt::Matrix& matrix);
};

}  // namespace xgl::gs
