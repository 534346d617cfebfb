/*
 * Creates, replaces and updates GPU buffers whose native objects sit in shared records. The typed
 * Create methods build a description and go through CreateResource to CreateRecord, which gives up
 * the old record, installs an empty one and has CreateNative fill it. An update takes another
 * path: PushUpdate writes a command into the device's ring on the main thread, and UpdateCommand
 * reads it back on the render thread in the same order. A buffer therefore has to be created
 * before it can be updated, and each typed handle keeps a raw pointer to its record that is
 * cleared when the record goes.
 */
#include "graphics/device/Buffer.h"

#include "base/text/DebugPrint.h"
#include "graphics/device/Device.h"

namespace xgl::platform {

namespace gpu = pal::gpu;

Buffer::~Buffer() { ReleaseRecord(); }

// A set m_device marks a record that has to go through deferred destruction. Clearing it makes a
// second call harmless, which matters because a derived destructor calls this first and ~Buffer
// calls it again. By then the derived part is gone, so its OnRelease could no longer be reached
// from the base.
void Buffer::ReleaseRecord() {
    if (m_device) {
        OnRelease();
        m_device->DestroyResource(m_resource);
        m_device = nullptr;
    }
    m_resource.Reset();
}

gs::BufferResource* Buffer::Create(gs::Device* device, const gpu::BufferDesc& desc,
                                   const gpu::SubresourceData* initial) {
    return CreateRecord<gs::BufferResource>(device, desc, initial);
}

// Expects the empty record that CreateRecord has just put into m_resource. m_device is set before
// anything can fail, so that a failure on a real device can use ReleaseRecord, and both failure
// paths leave the handle without record or device.
bool Buffer::CreateNative(gs::Device* device, const gpu::BufferDesc& desc, const gpu::SubresourceData* initial) {
    m_device = device;
    gpu::Device* native = device ? device->GetGpuDevice() : nullptr;
    gpu::Buffer* buffer = nullptr;
    // InitialOf wraps a null pointer too, so a description without bytes is turned into no initial
    // data at all here.
    if (!native || gpu::Failed(native->CreateBuffer(desc, initial && initial->pSysMem ? initial : nullptr, &buffer)) ||
        !buffer) {
        if (!native) tpk::DebugPrint("Buffer::Create: no device for %u bytes\n", desc.ByteWidth);
        // Without a device there is no deferred destruction to hand the record to. It never got a
        // native buffer, so dropping the handle is enough.
        if (!m_device) {
            m_resource.Reset();
            return false;
        }
        ReleaseRecord();
        return false;
    }
    gs::BufferResource& record = *m_resource;
    record.buffer.Attach(buffer);
    record.byteWidth = desc.ByteWidth;

    const bool raw = (desc.MiscFlags & gpu::kMiscBufferAllowRawViews) != 0;
    const bool structured = (desc.MiscFlags & gpu::kMiscBufferStructured) != 0;
    // Vertex, index and constant buffers from the typed Create methods set neither flag and are
    // finished here, without views.
    if (!raw && !structured) return true;
    gpu::BufferRange range;
    range.FirstElement = 0;
    if (raw) {
        // Raw views count 4-byte words, so 64 bytes give 16 elements. Structured views count whole
        // structures: 64 bytes with a stride of 16 give 4. With both flags set, raw wins.
        range.NumElements = desc.ByteWidth / 4;
        range.Flags = gpu::kBufferExSrvFlagRaw;
    } else {
        range.NumElements = desc.StructureByteStride ? desc.ByteWidth / desc.StructureByteStride : 0;
        range.Flags = 0;
    }
    const gpu::Format format = raw ? gpu::Format::R32_Typeless : gpu::Format::Unknown;
    // A view that cannot be made leaves the buffer usable as a plain buffer.
    if (desc.BindFlags & gpu::kBindShaderResource) {
        gpu::ShaderResourceViewDesc sd;
        sd.Format = format;
        sd.ViewDimension = gpu::SrvDimension::BufferEx;
        sd.Buffer = range;
        gpu::ShaderResourceView* view = nullptr;
        if (gpu::Succeeded(native->CreateShaderResourceView(buffer, &sd, &view))) record.srv.Attach(view);
    }
    if (desc.BindFlags & gpu::kBindUnorderedAccess) {
        gpu::UnorderedAccessViewDesc ud;
        ud.Format = format;
        ud.ViewDimension = gpu::UavDimension::Buffer;
        ud.Buffer = range;
        ud.Buffer.Flags = raw ? gpu::kBufferUavFlagRaw : 0;
        gpu::UnorderedAccessView* view = nullptr;
        if (gpu::Succeeded(native->CreateUnorderedAccessView(buffer, &ud, &view))) record.uav.Attach(view);
    }
    return true;
}

// All checks come before the first push, so a refused update leaves no partial command in the
// ring. A size below the buffer's width is accepted, and the bytes after it keep their contents.
bool Buffer::PushUpdate(const void* bytes, uint32_t size) {
    if (!m_device || !m_resource || !bytes || size == 0 || size > m_resource->byteWidth) {
        tpk::DebugPrint("Buffer::PushUpdate: %u bytes do not fit the buffer\n", size);
        return false;
    }
    if (!m_device->IsCreated() || !m_device->IsMainThread()) {
        tpk::DebugPrint("Buffer::PushUpdate: only the main thread of a created device pushes updates\n");
        return false;
    }
    if (size > gs::Device::kRingReserveBytes) {
        tpk::DebugPrint("Buffer::PushUpdate: %u bytes exceed one ring block\n", size);
        return false;
    }
    gs::CommandRing& ring = m_device->Ring();
    // The order callback, handle, size, bytes is a contract with UpdateCommand; change both
    // together. The pushed handle keeps the record alive even if the buffer is released or created
    // again before the command is read.
    ring.PushCallback(&UpdateCommand);
    ring.PushHandle(m_resource);
    ring.PushInt(static_cast<int32_t>(size));
    ring.PushBlock(bytes, size);
    return true;
}

void Buffer::UpdateCommand(void* context, gs::CommandRing::Reader& reader) {
    tpk::ut::SmartPtr<gs::BufferResource> record = reader.TakeHandle<gs::BufferResource>();
    const int32_t size = reader.ReadInt();
    // Rounds up to whole 16-byte units: 20 bytes take (20 + 15) / 16 = 2 units. The box below
    // still ends at byte 20, so the padding is not uploaded.
    const int32_t units = (size + 15) / 16;
    const void* bytes = reader.PeekUnits(units);
    gpu::Context* immediate = static_cast<gs::Device*>(context)->GetImmediateContext();
    if (immediate && record && record->buffer) {
        gpu::Box box{0, 0, 0, static_cast<uint32_t>(size), 1, 1};
        immediate->UpdateSubresource(record->buffer.Get(), 0, &box, bytes, 0, 0);
    }
    // Runs even when the upload was skipped, since the reader must end on the next command's
    // callback. It comes after the upload because the bytes are read directly from the ring.
    reader.SkipUnits(units);
}

}  // namespace xgl::platform

namespace xgl::gs {

namespace {
gpu::BufferDesc DefaultDesc(uint32_t byteWidth, uint32_t bindFlags) {
    gpu::BufferDesc desc;
    desc.ByteWidth = byteWidth;
    desc.BindFlags = bindFlags;
    return desc;
}
gpu::SubresourceData InitialOf(const void* bytes) {
    gpu::SubresourceData data;
    data.pSysMem = bytes;
    return data;
}
// Element count x size without wrapping; 0 (refused later) when it would.
uint32_t ByteWidthOf(uint32_t count, uint32_t size) {
    // The product is taken in 64 bits: 65,536 elements of 65,536 bytes would wrap to 0 in 32 bits
    // without a trace.
    const uint64_t bytes = static_cast<uint64_t>(count) * size;
    if (bytes > 0xFFFFFFFFu) {
        tpk::DebugPrint("Buffer::Create: %u elements of %u bytes exceed 4 GiB\n", count, size);
        return 0;
    }
    return static_cast<uint32_t>(bytes);
}
}  // namespace

VertexBufferResource* VertexBuffer::CreateResource(Device* device, const gpu::BufferDesc& desc,
                                                   const gpu::SubresourceData* initial) {
    // CreateRecord first releases the old record, which clears m_current through OnRelease, and
    // returns null on failure. Current() therefore never points at a replaced record.
    m_current = CreateRecord<VertexBufferResource>(device, desc, initial);
    return m_current;
}

bool VertexBuffer::Create(Device* device, uint32_t vertexCount, uint32_t stride, const void* bytes) {
    const gpu::SubresourceData data = InitialOf(bytes);
    VertexBufferResource* r =
        CreateResource(device, DefaultDesc(ByteWidthOf(vertexCount, stride), gpu::kBindVertexBuffer), &data);
    if (!r) return false;
    // CreateResource leaves count and stride at 0, so a caller that uses it directly has to fill
    // them in itself.
    r->vertexCount = vertexCount;
    r->stride = stride;
    return true;
}

IndexBufferResource* IndexBuffer::CreateResource(Device* device, const gpu::BufferDesc& desc,
                                                 const gpu::SubresourceData* initial) {
    m_current = CreateRecord<IndexBufferResource>(device, desc, initial);
    return m_current;
}

bool IndexBuffer::Create(Device* device, uint32_t indexCount, const void* bytes) {
    const gpu::SubresourceData data = InitialOf(bytes);
    IndexBufferResource* r = CreateResource(device, DefaultDesc(ByteWidthOf(indexCount, 2), gpu::kBindIndexBuffer), &data);
    if (!r) return false;
    r->startOffset = 0;
    r->format = gpu::Format::R16_Uint;
    r->indexCount = indexCount;
    return true;
}

// The device argument is ignored in favour of Device::Get(), which is why Create can pass null.
BufferResource* StructuredBuffer::CreateResource(Device*, const gpu::BufferDesc& desc,
                                                 const gpu::SubresourceData* initial) {
    m_current = CreateRecord<BufferResource>(&Device::Get(), desc, initial);
    return m_current;
}

bool StructuredBuffer::Create(uint32_t elementSize, uint32_t elementCount, const void* bytes) {
    gpu::BufferDesc desc =
        DefaultDesc(ByteWidthOf(elementSize, elementCount), gpu::kBindShaderResource | gpu::kBindUnorderedAccess);
    desc.MiscFlags = gpu::kMiscBufferStructured;
    desc.StructureByteStride = elementSize;
    const gpu::SubresourceData data = InitialOf(bytes);
    return CreateResource(nullptr, desc, &data) != nullptr;
}

bool StructuredBuffer::CreateToneBuffer() {
    // The record must exist before PushUpdate. The starting value travels through the ring, so
    // this needs the main thread, and the value arrives when the render thread reads the command.
    if (!Create(4, 1, nullptr)) return false;
    const float initialTone = 0.5f;
    return PushUpdate(&initialTone, sizeof(initialTone));
}

// Not an override of the private step of the same name in Buffer: CreateRecord still calls that
// one.
bool ConstantBuffer::CreateNative(Device* device, uint32_t byteSize, const void* bytes) {
    const gpu::SubresourceData data = InitialOf(bytes);
    m_current = CreateRecord<BufferResource>(device, DefaultDesc(byteSize, gpu::kBindConstantBuffer), &data);
    return m_current != nullptr;
}

}  // namespace xgl::gs
