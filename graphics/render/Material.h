#pragma once
// Materials and shared parameter sets.
//
// A Material is a handle to a shared MaterialProgram plus the per-material
// data its shaders read: its own constant buffers (with CPU shadows) and the
// samplers and textures of its own slots. Its resource is destroyed through
// the device's deferred destruction, so a draw already queued still finds
// it. A MaterialShare is a named set of constant buffers, samplers and
// textures that many materials read together; given when a material is
// created, it decides name by name which blocks and slots are the
// material's own (kind 0), shared (kind 1) or unbound (kind 2).
//
// Materials and shares are created and written on any thread; slot arrays
// change on the render thread when an assignment travels through the ring
// (SetSampler, SetTexture, main thread only), or without a lock through the
// direct Assign calls. Parameter writes go to the shadows without locks.
#include <cstdint>
#include <map>
#include <string>

#include "base/handles/Buffer.h"
#include "base/handles/SmartPtr.h"
#include "graphics/device/SamplerState.h"
#include "graphics/device/Texture.h"
#include "graphics/render/MaterialProgram.h"
#include "graphics/render/ShadowedConstantBuffer.h"

namespace xgl::ren {

// One sampler register: the device that destroys the record and a counted
// copy of the record (empty binds no sampler).
struct SamplerSlot {
    gs::Device* device = nullptr;
    tpk::ut::SmartPtr<gs::SamplerStateResource> resource;

    pal::gpu::SamplerState* Native() const { return resource ? resource->sampler.Get() : nullptr; }
    // Hands the record to deferred destruction and forgets the device.
    void Release();
};

class SamplerSlotArray {
public:
    SamplerSlotArray() = default;
    SamplerSlotArray(const SamplerSlotArray& other) : slots(other.slots) {}
    SamplerSlotArray& operator=(const SamplerSlotArray&) = delete;
    ~SamplerSlotArray();
    tpk::ut::Buffer<SamplerSlot> slots;
};

class TextureSlotArray {
public:
    TextureSlotArray() = default;
    TextureSlotArray(const TextureSlotArray& other) : slots(other.slots) {}
    TextureSlotArray& operator=(const TextureSlotArray&) = delete;
    ~TextureSlotArray();
    tpk::ut::Buffer<gs::TextureBase> slots;
};

// The per-material record. Tables hold one pointer per declaration of the
// program: into the own buffers and arrays, into the shared set, or null.
class MaterialResource {
public:
    MaterialResource() = default;
    MaterialResource(const MaterialResource&) = delete;
    MaterialResource& operator=(const MaterialResource&) = delete;
    ~MaterialResource();

    MaterialProgramHandle program;
    tpk::ut::Buffer<gs::ShadowedConstantBuffer> ownConstantBuffers;
    tpk::ut::Buffer<gs::ShadowedConstantBuffer*> constantBuffers;
    tpk::ut::Buffer<SamplerSlotArray> ownSamplers;
    tpk::ut::Buffer<SamplerSlotArray*> samplers;
    tpk::ut::Buffer<TextureSlotArray> ownTextures;
    tpk::ut::Buffer<TextureSlotArray*> textures;
};

class MaterialShareResource {
public:
    struct Entry {
        int32_t kind = kKindOwn;
        tpk::ut::SmartPtr<gs::ShadowedConstantBuffer> constantBuffer;
        tpk::ut::SmartPtr<SamplerSlotArray> samplers;
        tpk::ut::SmartPtr<TextureSlotArray> textures;
    };
    struct Table {
        tpk::ut::Buffer<Entry> entries;
        std::map<std::string, int64_t> names;
        const Entry* Find(const std::string& name) const;
    };
    Table constantBuffers;
    Table samplers;
    Table textures;
};

class MaterialShare {
public:
    // On the process's device.
    MaterialShare();
    ~MaterialShare() { Release(); }
    MaterialShare(const MaterialShare&) = delete;
    MaterialShare& operator=(const MaterialShare&) = delete;

    // Declares a name; the entry index, or -1 for a kind-2 declaration of a
    // name not already declared with kind 2. A repeated name keeps its first
    // entry and kind. Byte sizes are rounded up to 16.
    int64_t AddConstantBuffer(const std::string& name, int32_t kind, uint32_t byteSize);
    int64_t AddSampler(const std::string& name, int32_t kind, uint32_t slotCount);
    int64_t AddTexture(const std::string& name, int32_t kind, uint32_t slotCount);

    const MaterialShareResource::Entry* FindConstantBuffer(const std::string& name) const;
    const MaterialShareResource::Entry* FindSampler(const std::string& name) const;
    const MaterialShareResource::Entry* FindTexture(const std::string& name) const;
    // The shared constant buffer of an entry index (kind 1), or null.
    gs::ShadowedConstantBuffer* ConstantBufferAt(int64_t index) const;

    // Main thread: element 0 of the entry's slot array is replaced on the
    // render thread, in order with the draws around it.
    bool SetSampler(int64_t index, const gs::SamplerState& sampler);
    bool SetTexture(int64_t index, const gs::TextureBase& texture);
    void Release();

    gs::Device* GetDevice() const { return m_device; }
    MaterialShareResource* Resource() const { return m_resource.Get(); }

private:
    gs::Device* m_device = nullptr;
    tpk::ut::SmartPtr<MaterialShareResource> m_resource;
};

class Material {
public:
    using Resource = MaterialResource;

    Material() = default;
    ~Material() { Release(); }
    Material(const Material&) = delete;
    Material& operator=(const Material&) = delete;

    bool Create(gs::Device* device, const char16_t* name, const EffectDescription& description,
                const MaterialShare* share);
    bool CreateFromFile(gs::Device* device, const char16_t* path, const MaterialShare* share);
    bool CreateFromMemory(const char16_t* name, void* document, size_t size, const MaterialShare* share);
    bool CopyFrom(const Material& other);
    bool Attach(gs::Device* device, const MaterialProgramHandle& program);
    void Release();

    // Parameters by the program's variable index; writes set the buffer's
    // dirty flag. A variable without storage (kind 2) reads and writes nothing.
    bool SetParameter(int64_t variable, const void* bytes, uint32_t size);
    bool GetParameter(int64_t variable, void* bytes, uint32_t size) const;
    // count elements of (variable size / count) bytes, element k from the
    // 16-byte source vector k.
    bool SetConstantVectorArray(int64_t variable, const float (*vectors)[4], uint32_t count);

    int64_t FindParameter(const std::string& name) const;
    int64_t FindTechnique(const std::string& name) const;
    int64_t FindSampler(const std::string& name) const;
    int64_t FindTexture(const std::string& name) const;

    // Replace one element of a slot array (render thread, or before the
    // material is drawn).
    static void AssignSamplerSlot(SamplerSlotArray& array, const gs::SamplerState& sampler, uint32_t element);
    static void AssignSamplerSlot(SamplerSlotArray& array, gs::Device* device,
                                  const tpk::ut::SmartPtr<gs::SamplerStateResource>& record, uint32_t element);
    static void AssignTextureSlot(TextureSlotArray& array, const gs::TextureBase& texture, uint32_t element);
    // Main thread: element 0 of the sampler declaration's array, through the ring.
    bool SetSampler(int64_t declaration, const gs::SamplerState& sampler);

    bool IsCreated() const { return static_cast<bool>(m_resource); }
    MaterialResource* GetResource() const { return m_resource.Get(); }
    const MaterialProgram* Program() const { return m_resource ? m_resource->program.Get() : nullptr; }
    gs::Device* GetDevice() const { return m_device; }

private:
    // The constant buffer and variable record of an index, or null.
    gs::ShadowedConstantBuffer* StorageOf(int64_t variable, const ProgramVariable** record) const;

    tpk::ut::SmartPtr<MaterialResource> m_resource;
    gs::Device* m_device = nullptr;
};

}  // namespace xgl::ren
