#pragma once
// The device's caches of small native objects that many owners create with
// equal descriptions: sampler states (by their full description, compared
// word by word), input layouts (by checksums of the vertex shader and of the
// element list) and vertex and pixel shaders (by checksum and length of the
// bytecode). Entries are appended and never removed while the native device
// lives, so each distinct key is created once per device; the cache holds
// one reference to each native object.
//
// One cache set belongs to each Device; it is emptied when the device's
// native device changes (a new Create) or when Clear is called at shutdown.
// Any thread may use it: the search and the append run under one lock,
// because loader threads build materials and models while the main thread
// does too.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/gpu/Gpu.h"
#include "platform/gpu/ShaderBlob.h"
#include "platform/os/Os.h"

namespace xgl::gs {

class Device;

// The standard CRC-32 table (IEEE 802.3, as zip uses), built once.
const uint32_t* BuildCrc32Table();
uint32_t ShaderCrc32(const void* data, size_t size);

struct InputLayoutKey {
    uint32_t bytecodeCrc = 0;
    uint64_t bytecodeLength = 0;
    uint32_t elementsCrc = 0;
    uint64_t elementCount = 0;
    bool operator==(const InputLayoutKey& o) const {
        return bytecodeCrc == o.bytecodeCrc && bytecodeLength == o.bytecodeLength && elementsCrc == o.elementsCrc &&
               elementCount == o.elementCount;
    }
};

class DeviceCaches {
public:
    // The caches of a device, emptied first when its native device changed.
    static DeviceCaches& Of(Device& device);
    // Drops every entry of the device's caches (device shutdown).
    static void Clear(Device& device);

    // Each returns a new reference (the caller's) or null with the failure
    // code in *result.
    pal::gpu::SamplerState* Sampler(const pal::gpu::SamplerDesc& desc, pal::gpu::Result* result);
    pal::gpu::InputLayout* Layout(const InputLayoutKey& key, const pal::gpu::InputElementDesc* elements,
                                         uint32_t count, const void* bytecode, uint32_t length,
                                         pal::gpu::Result* result);
    // Vertex and pixel stages only.
    pal::gpu::Shader* Shader(pal::gpu::ShaderStage stage, const void* bytecode, uint32_t length,
                                    pal::gpu::Result* result);

    size_t SamplerCount();
    size_t LayoutCount();
    size_t ShaderCount(pal::gpu::ShaderStage stage);

private:
    struct SamplerEntry {
        pal::gpu::Ref<pal::gpu::SamplerState> state;
        pal::gpu::SamplerDesc desc;
    };
    struct LayoutEntry {
        pal::gpu::Ref<pal::gpu::InputLayout> layout;
        InputLayoutKey key;
    };
    struct ShaderEntry {
        pal::gpu::Ref<pal::gpu::Shader> shader;
        uint32_t crc = 0;
        uint64_t length = 0;
    };
    void Reset(pal::gpu::Device* native);

    pal::os::CriticalSection m_lock;
    pal::gpu::Ref<pal::gpu::Device> m_native;
    std::vector<SamplerEntry> m_samplers;
    std::vector<LayoutEntry> m_layouts;
    std::vector<ShaderEntry> m_vertexShaders;
    std::vector<ShaderEntry> m_pixelShaders;
};

}  // namespace xgl::gs
