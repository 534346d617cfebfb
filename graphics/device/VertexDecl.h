#pragma once
// Vertex declarations (input layouts): a handle holding a shared record of
// one native input layout, made through the device's cache keyed by
// checksums of the vertex shader's bytecode and of the element list. The
// element formats are VertexFormat codes as model files store them. One
// owner uses a handle at a time; the record is given up through the device's
// deferred destruction. Offsets in bytes.
#include <cstdint>

#include "base/handles/ComRef.h"
#include "base/handles/SmartPtr.h"
#include "platform/gpu/Gpu.h"

namespace xgl::gs {

class Device;

// Vertex-element format codes (0 to 69), each naming one native format.
enum VertexFormat : uint32_t {
    VF_UNKNOWN = 0,
    VF_R32G32B32A32_FLOAT = 1,
    VF_R32G32B32_FLOAT = 4,
    VF_R16G16B16A16_FLOAT = 7,
    VF_R32G32_FLOAT = 12,
    VF_R8G8B8A8_UNORM = 19,
    VF_R8G8B8A8_UINT = 21,
    VF_R16G16_FLOAT = 24,
    VF_R32_FLOAT = 30,
    VF_B4G4R4A4_UNORM = 69,
    VF_COUNT = 70,
};

// The native format of a code; Unknown for codes outside the table.
pal::gpu::Format VertexFormatToNative(uint32_t code);

// One element as callers fill it; the semantic name is used by address.
struct VertexElement {
    uint32_t stream = 0;
    const char* semantic = nullptr;
    uint32_t semanticIndex = 0;
    uint32_t format = VF_UNKNOWN;
    uint32_t offset = 0;
    uint32_t classification = 0;  // 0 per vertex, 1 per instance
    uint32_t stepRate = 0;
};

class VertexDeclResource {
public:
    tpk::ut::ComRef<pal::gpu::InputLayout> layout;
};

class VertexDecl {
public:
    static constexpr uint32_t kMaxElements = 16;

    VertexDecl() = default;
    VertexDecl(const VertexDecl&) = delete;
    VertexDecl& operator=(const VertexDecl&) = delete;
    ~VertexDecl() { Release(); }

    // False, with the handle untouched, for a bad classification, format
    // code or element count; false with the handle empty when the native
    // layout cannot be made.
    bool Create(Device& device, const VertexElement* elements, uint32_t count, const void* bytecode,
                uint32_t length);
    void Release();

    pal::gpu::InputLayout* Native() const { return m_resource ? m_resource->layout.Get() : nullptr; }
    Device* GetDevice() const { return m_device; }
    const tpk::ut::SmartPtr<VertexDeclResource>& Resource() const { return m_resource; }

private:
    tpk::ut::SmartPtr<VertexDeclResource> m_resource;
    Device* m_device = nullptr;
};

}  // namespace xgl::gs
