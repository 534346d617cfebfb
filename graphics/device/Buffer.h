#pragma once
// GPU buffers. A buffer object is a small handle living by value in its
// owner; the native buffer and its views live in a BufferResource record held
// through a shared handle, so the record outlives the handle while its
// release travels to the render thread. Re-creating a buffer hands the old
// record to the device's deferred destruction. One owner uses a buffer handle
// at a time; records are destroyed on the render thread (or wherever the
// device's deferred destruction decides). Sizes in bytes, counts in elements.
#include <cstdint>

#include "base/handles/ComRef.h"
#include "base/handles/NonCopyable.h"
#include "base/handles/SmartPtr.h"
#include "graphics/device/CommandRing.h"
#include "platform/gpu/Gpu.h"

namespace xgl::gs {

class Device;

// The native record: buffer, optional views, byte width.
class BufferResource {
public:
    BufferResource() = default;
    BufferResource(const BufferResource&) = delete;
    BufferResource& operator=(const BufferResource&) = delete;
    // Views go before the buffer they view.
    virtual ~BufferResource() {
        uav.Reset();
        srv.Reset();
        buffer.Reset();
    }

    tpk::ut::ComRef<pal::gpu::Buffer> buffer;
    tpk::ut::ComRef<pal::gpu::ShaderResourceView> srv;
    tpk::ut::ComRef<pal::gpu::UnorderedAccessView> uav;
    uint32_t byteWidth = 0;
};

class VertexBufferResource : public BufferResource {
public:
    uint32_t vertexCount = 0;
    uint32_t stride = 0;  // bytes per vertex
};

class IndexBufferResource : public BufferResource {
public:
    uint32_t startOffset = 0;  // bytes; always 0
    pal::gpu::Format format = pal::gpu::Format::R16_Uint;
    uint32_t indexCount = 0;
};

}  // namespace xgl::gs

namespace xgl::platform {

// Base of every buffer handle.
class Buffer : public tpk::ut::NonCopyable {
public:
    Buffer() = default;
    virtual ~Buffer();

    // Creates a plain record from the description (replacing any earlier
    // record); null, with the handle left empty, on failure.
    gs::BufferResource* Create(gs::Device* device, const pal::gpu::BufferDesc& desc,
                               const pal::gpu::SubresourceData* initial);
    // Carries new contents through the device's ring to the render thread,
    // which writes them at offset 0. Main thread only; false (and a trace
    // line) when there is no record or the bytes do not fit.
    bool PushUpdate(const void* bytes, uint32_t size);

    const tpk::ut::SmartPtr<gs::BufferResource>& Resource() const { return m_resource; }
    gs::Device* GetDevice() const { return m_device; }
    bool HasRecord() const { return m_device != nullptr; }

protected:
    // Called whenever the current record is about to be given up.
    virtual void OnRelease() {}
    // Replaces the record by a new one of type R and runs the native step.
    template <typename R>
    R* CreateRecord(gs::Device* device, const pal::gpu::BufferDesc& desc,
                    const pal::gpu::SubresourceData* initial) {
        ReleaseRecord();
        auto record = tpk::ut::MakeShared<R>();
        R* raw = record.Get();
        m_resource = record;
        return CreateNative(device, desc, initial) ? raw : nullptr;
    }
    // Gives the record to deferred destruction (each destructor calls it so
    // that its own OnRelease runs).
    void ReleaseRecord();

private:
    bool CreateNative(gs::Device* device, const pal::gpu::BufferDesc& desc,
                      const pal::gpu::SubresourceData* initial);
    static void UpdateCommand(void* context, gs::CommandRing::Reader& reader);

    tpk::ut::SmartPtr<gs::BufferResource> m_resource;
    gs::Device* m_device = nullptr;
};

}  // namespace xgl::platform

namespace xgl::gs {

class VertexBuffer : public xgl::platform::Buffer {
public:
    ~VertexBuffer() override { ReleaseRecord(); }
    // count x stride bytes, bound as vertex buffer; false when no record was made.
    bool Create(Device* device, uint32_t vertexCount, uint32_t stride, const void* bytes);
    VertexBufferResource* CreateResource(Device* device, const pal::gpu::BufferDesc& desc,
                                         const pal::gpu::SubresourceData* initial);
    VertexBufferResource* Current() const { return m_current; }

protected:
    void OnRelease() override { m_current = nullptr; }

private:
    VertexBufferResource* m_current = nullptr;
};

class IndexBuffer : public xgl::platform::Buffer {
public:
    IndexBuffer() = default;
    ~IndexBuffer() override { ReleaseRecord(); }
    // 16-bit indices; false when no record was made.
    bool Create(Device* device, uint32_t indexCount, const void* bytes);
    IndexBufferResource* CreateResource(Device* device, const pal::gpu::BufferDesc& desc,
                                        const pal::gpu::SubresourceData* initial);
    IndexBufferResource* Current() const { return m_current; }

protected:
    void OnRelease() override { m_current = nullptr; }

private:
    IndexBufferResource* m_current = nullptr;
};

// Shader-readable and -writable buffer of structures, always on the
// process's device.
class StructuredBuffer : public xgl::platform::Buffer {
public:
    ~StructuredBuffer() override { ReleaseRecord(); }
    bool Create(uint32_t elementSize, uint32_t elementCount, const void* bytes);
    BufferResource* CreateResource(Device* device, const pal::gpu::BufferDesc& desc,
                                   const pal::gpu::SubresourceData* initial);
    // One 4-byte element holding the running tone value, starting at 0.5.
    bool CreateToneBuffer();
    BufferResource* Current() const { return m_current; }

protected:
    void OnRelease() override { m_current = nullptr; }

private:
    BufferResource* m_current = nullptr;
};

class ConstantBuffer : public xgl::platform::Buffer {
public:
    ~ConstantBuffer() override { ReleaseRecord(); }
    bool CreateNative(Device* device, uint32_t byteSize, const void* bytes);
    BufferResource* Current() const { return m_current; }

protected:
    void OnRelease() override { m_current = nullptr; }

private:
    BufferResource* m_current = nullptr;
};

}  // namespace xgl::gs
