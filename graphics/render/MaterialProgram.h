#pragma once
// Material programs: the compiled, shareable half of a material. A program
// holds the techniques and passes of one effect, the native shaders of every
// pass, and the tables that say which constant-buffer blocks, variables,
// samplers and textures those shaders read, whether each is the material's
// own (kind 0), the shared parameter set's (kind 1) or left unbound (kind 2),
// and how large it is.
//
// MaterialProgramCache (one per process) keeps one program per {shared set,
// path key} and counts the handles to it; a program is built once under a
// creation lock of its key, so a second thread asking for the same key waits
// and shares the result. A program is listed from the start of its build but
// handed out only once built, with the builder's own handle counted in the
// same step. Program contents are written only by the build and read without
// locks afterwards; handle counts change under the cache lock.
// Sizes and offsets in bytes, slots as shader registers.
#include <cstdint>
#include <map>
#include <string>

#include "base/fs/FileBufferCache.h"
#include "base/handles/Buffer.h"
#include "base/handles/SmartPtr.h"
#include "base/threads/SpinLock.h"
#include "graphics/render/EffectDescription.h"
#include "platform/gpu/Gpu.h"

namespace xgl::gs {
class ConstantBuffer;
class ShaderBase;
class Device;
}  // namespace xgl::gs

namespace xgl::ren {

class MaterialShare;
class SamplerSlotArray;
class TextureSlotArray;
class MaterialProgramCache;

enum MaterialKind : int32_t { kKindOwn = 0, kKindShared = 1, kKindNone = 2 };

struct ProgramBinding {
    uint64_t slot = 0;   // first register
    uint64_t index = 0;  // declaration index
    uint64_t count = 1;  // registers
};

struct ProgramShader {
    int32_t type = -1;
    tpk::ut::SmartPtr<gs::ShaderBase> shader;  // empty for a type outside 0-4
    pal::gpu::Shader* native = nullptr;  // kept alive by the shader object
    tpk::ut::Buffer<uint8_t> bytecode;
    tpk::ut::Buffer<ProgramBinding> constantBuffers;
    tpk::ut::Buffer<ProgramBinding> samplers;
    tpk::ut::Buffer<ProgramBinding> textures;
};

struct ProgramPass {
    std::string name;
    int64_t shaders[kEffectStages] = {-1, -1, -1, -1, -1};
};

struct ConstantBufferDecl {
    int32_t kind = kKindOwn;
    uint64_t ownIndex = 0;
    uint32_t size = 0;
    tpk::ut::Buffer<uint8_t> defaults;       // kind 0 only
    gs::ConstantBuffer* shared = nullptr;    // kind 1 only (a ShadowedConstantBuffer of the set)
};

struct ProgramVariable {
    uint64_t decl = 0;
    uint32_t offset = 0;
    uint32_t size = 0;
};

template <typename SlotArray>
struct SlotDecl {
    int32_t kind = kKindOwn;
    uint64_t ownIndex = 0;
    uint32_t slotCount = 0;
    SlotArray* shared = nullptr;  // kind 1 only
};

class MaterialProgram {
public:
    // Builds the tables from the description; false (with a trace line)
    // when a shader blob cannot be made into a shader with reflection.
    bool Build(gs::Device* device, const EffectDescription& description, const MaterialShare* share);

    int64_t FindTechnique(const std::string& name) const { return Find(techniqueNames, name); }
    int64_t FindParameter(const std::string& name) const { return Find(variableNames, name); }
    int64_t FindSampler(const std::string& name) const { return Find(samplerNames, name); }
    int64_t FindTexture(const std::string& name) const { return Find(textureNames, name); }
    int64_t FindConstantBuffer(const std::string& name) const { return Find(constantBufferNames, name); }
    // The pass of a technique, null when either index is out of range.
    const ProgramPass* GetPass(int64_t technique, int64_t pass) const;

    tpk::ut::Buffer<tpk::ut::Buffer<ProgramPass>> techniques;
    std::map<std::string, int64_t> techniqueNames;
    tpk::ut::Buffer<ProgramShader> shaders;
    tpk::ut::Buffer<ConstantBufferDecl> constantBuffers;
    std::map<std::string, int64_t> constantBufferNames;
    tpk::ut::Buffer<ProgramVariable> variables;
    std::map<std::string, int64_t> variableNames;
    tpk::ut::Buffer<SlotDecl<SamplerSlotArray>> samplers;
    std::map<std::string, int64_t> samplerNames;
    tpk::ut::Buffer<SlotDecl<TextureSlotArray>> textures;
    std::map<std::string, int64_t> textureNames;
    tpk::ut::Buffer<InstancingInfo> instancingInfos;
    uint64_t ownConstantBuffers = 0;
    uint64_t ownSamplers = 0;
    uint64_t ownTextures = 0;
    int32_t handleCount = 0;  // guarded by the cache lock
    // Set once the build has finished; the cache hands out built programs
    // only. Guarded by the cache lock.
    bool built = false;

private:
    static int64_t Find(const std::map<std::string, int64_t>& names, const std::string& name) {
        auto it = names.find(name);
        return it == names.end() ? -1 : it->second;
    }
};

// {shared set address, path key of the name}, ordered in that order.
struct MaterialProgramKey {
    uint64_t share = 0;
    tpk::fs::PathKey name;

    bool operator<(const MaterialProgramKey& o) const {
        if (share != o.share) return share < o.share;
        return name < o.name;
    }
};

// A counted reference to a cached program; empty when it has none. Copies
// add one to the program's count under the cache lock.
class MaterialProgramHandle {
public:
    MaterialProgramHandle() = default;
    MaterialProgramHandle(const MaterialProgramHandle& other);
    MaterialProgramHandle& operator=(const MaterialProgramHandle& other);
    MaterialProgramHandle(MaterialProgramHandle&& other) noexcept;
    MaterialProgramHandle& operator=(MaterialProgramHandle&& other) noexcept;
    ~MaterialProgramHandle() { Release(); }

    // Subtracts one; at zero the program is logged, removed and destroyed.
    void Release();
    const MaterialProgram* Get() const { return m_program; }
    const MaterialProgram* operator->() const { return m_program; }
    explicit operator bool() const { return m_program != nullptr; }

private:
    friend class MaterialProgramCache;
    MaterialProgram* m_program = nullptr;
    MaterialProgramCache* m_cache = nullptr;
    const MaterialProgramKey* m_key = nullptr;
};

class MaterialProgramCache {
public:
    static MaterialProgramCache& Get();

    MaterialProgramCache() = default;
    ~MaterialProgramCache();
    MaterialProgramCache(const MaterialProgramCache&) = delete;
    MaterialProgramCache& operator=(const MaterialProgramCache&) = delete;

    // The program's handle (waiting first for a build of the key that is
    // running on another thread), or an empty handle.
    MaterialProgramHandle Find(const MaterialProgramKey& key);
    MaterialProgramHandle GetOrCreate(const MaterialProgramKey& key, gs::Device* device,
                                      const EffectDescription& description, const MaterialShare* share);
    // Logs every program still counted; returns how many there were.
    size_t CheckLeaks();
    size_t ProgramCount();

private:
    friend class MaterialProgramHandle;
    void AddRef(MaterialProgram* program);
    void ReleaseRef(MaterialProgram* program, const MaterialProgramKey* key);
    // Counts one more handle of a listed program; the caller holds m_lock.
    MaterialProgramHandle TakeHandle(std::pair<const MaterialProgramKey, MaterialProgram>& entry);

    std::map<MaterialProgramKey, MaterialProgram> m_programs;
    std::map<MaterialProgramKey, tpk::ut::SmartPtr<tpk::th::CriticalSection>> m_creationLocks;
    tpk::th::CriticalSection m_lock;
    tpk::th::CriticalSection m_lockMapLock;
};

}  // namespace xgl::ren
