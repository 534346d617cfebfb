/*
 * Hands out shared native samplers, input layouts and shaders, so that equal requests made through
 * one device end up with the same object. A caller gets its device's set from Of, which first
 * brings the set in line with the current native device, then asks it for an object. A lookup
 * scans a vector linearly and, on a miss, creates the object and appends it while still holding
 * the set's lock, so two threads asking for one key cannot both create it.
 */
#include "graphics/device/DeviceCaches.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "base/data/Crc32.h"
#include "graphics/device/Device.h"

namespace xgl::gs {

namespace gpu = pal::gpu;
using Guard = std::lock_guard<pal::os::CriticalSection>;

// The memcmp in Sampler covers the whole struct, so it must have no padding: 13 words are 52
// bytes.
static_assert(sizeof(gpu::SamplerDesc) == 13 * 4, "sampler descriptions compare as 13 words");

const uint32_t* BuildCrc32Table() {
    static const struct Table {
        uint32_t entries[256];
        Table() { tpk::BuildCrc32Table(entries); }
    } table;
    return table.entries;
}

uint32_t ShaderCrc32(const void* data, size_t size) { return tpk::Crc32(BuildCrc32Table(), data, size); }

namespace {

// Guards the map only; a set's contents are under its own m_lock. Where both are held, this one is
// taken first.
std::mutex g_registryMutex;

// Never destroyed: the device is a static object whose destructor (shutting
// down a device the program never shut down) may run after this file's
// statics are gone, and it empties its caches here.
std::map<Device*, std::unique_ptr<DeviceCaches>>& Registry() {
    static auto* const registry = new std::map<Device*, std::unique_ptr<DeviceCaches>>;
    return *registry;
}

}  // namespace

DeviceCaches& DeviceCaches::Of(Device& device) {
    DeviceCaches* caches = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_registryMutex);
        auto& slot = Registry()[&device];
        if (!slot) slot = std::make_unique<DeviceCaches>();
        // Stays valid after the mutex is released, because map entries are never erased: Clear
        // empties a set but keeps it.
        caches = slot.get();
    }
    Guard guard(caches->m_lock);
    if (caches->m_native.Get() != device.GetGpuDevice()) caches->Reset(device.GetGpuDevice());
    return *caches;
}

void DeviceCaches::Clear(Device& device) {
    std::lock_guard<std::mutex> lock(g_registryMutex);
    // Uses find, not operator[], so that a device that never used its caches gets no set here.
    auto it = Registry().find(&device);
    if (it == Registry().end()) return;
    Guard guard(it->second->m_lock);
    it->second->Reset(nullptr);
}

// The caller holds m_lock. References already handed out keep their objects alive.
void DeviceCaches::Reset(gpu::Device* native) {
    m_samplers.clear();
    m_layouts.clear();
    m_vertexShaders.clear();
    m_pixelShaders.clear();
    // Holding the native device keeps its address from being reused by a
    // later device while entries made by it are still here.
    m_native = native;
}

gpu::SamplerState* DeviceCaches::Sampler(const gpu::SamplerDesc& desc, gpu::Result* result) {
    Guard guard(m_lock);
    for (const SamplerEntry& e : m_samplers) {
        // Raw words: 0.0 and -0.0 are different descriptions.
        if (std::memcmp(&e.desc, &desc, sizeof(desc)) == 0) {
            e.state->AddRef();
            *result = gpu::kOk;
            return e.state.Get();
        }
    }
    gpu::SamplerState* state = nullptr;
    *result = m_native ? m_native->CreateSamplerState(desc, &state) : gpu::kErrorInvalidArg;
    // A failure is not stored, so the next equal request tries again.
    if (gpu::Failed(*result) || !state) return nullptr;
    m_samplers.push_back({gpu::Ref<gpu::SamplerState>(state), desc});
    return state;
}

gpu::InputLayout* DeviceCaches::Layout(const InputLayoutKey& key, const gpu::InputElementDesc* elements,
                                       uint32_t count, const void* bytecode, uint32_t length, gpu::Result* result) {
    Guard guard(m_lock);
    for (const LayoutEntry& e : m_layouts) {
        // A hit looks at the key alone, so the key must be computed from the same elements and
        // bytecode that are passed along.
        if (e.key == key) {
            e.layout->AddRef();
            *result = gpu::kOk;
            return e.layout.Get();
        }
    }
    gpu::InputLayout* layout = nullptr;
    *result = m_native ? m_native->CreateInputLayout(elements, count, bytecode, length, &layout) : gpu::kErrorInvalidArg;
    if (gpu::Failed(*result) || !layout) return nullptr;
    m_layouts.push_back({gpu::Ref<gpu::InputLayout>(layout), key});
    return layout;
}

gpu::Shader* DeviceCaches::Shader(gpu::ShaderStage stage, const void* bytecode, uint32_t length, gpu::Result* result) {
    Guard guard(m_lock);
    // The stage is not part of an entry's key; separate vectors keep a pixel request from
    // receiving a vertex shader.
    std::vector<ShaderEntry>& cache = stage == gpu::ShaderStage::Pixel ? m_pixelShaders : m_vertexShaders;
    // Null bytecode is never read: with length 64 it gets the checksum of zero bytes, while the
    // entry is still matched on 64.
    const uint32_t crc = ShaderCrc32(bytecode, bytecode ? length : 0);
    for (const ShaderEntry& e : cache) {
        if (e.crc == crc && e.length == length) {
            e.shader->AddRef();
            *result = gpu::kOk;
            return e.shader.Get();
        }
    }
    gpu::Shader* shader = nullptr;
    *result = m_native ? m_native->CreateShader(stage, bytecode, length, &shader) : gpu::kErrorInvalidArg;
    if (gpu::Failed(*result) || !shader) return nullptr;
    cache.push_back({gpu::Ref<gpu::Shader>(shader), crc, length});
    return shader;
}

size_t DeviceCaches::SamplerCount() {
    Guard guard(m_lock);
    return m_samplers.size();
}

size_t DeviceCaches::LayoutCount() {
    Guard guard(m_lock);
    return m_layouts.size();
}

size_t DeviceCaches::ShaderCount(gpu::ShaderStage stage) {
    Guard guard(m_lock);
    return stage == gpu::ShaderStage::Pixel ? m_pixelShaders.size() : m_vertexShaders.size();
}

}  // namespace xgl::gs
