/*
 * Builds material programs from parsed effects and keeps one per key in a process-wide cache.
 * Build merges what the separate shaders declare into lists shared by name, while each shader
 * keeps bindings that map its registers to indices in those lists. Handles count their users
 * through the cache, and the last release erases the program. Two locks divide the work: m_lock
 * guards the programs and their counts, and m_lockMapLock guards the list of builds in progress,
 * each with a lock of its own that others wait on. A build runs outside both, so other keys stay
 * available meanwhile.
 */
#include "graphics/render/MaterialProgram.h"

#include <cstring>
#include <mutex>

#include "base/text/DebugPrint.h"
#include "graphics/device/Shader.h"
#include "graphics/render/Material.h"

namespace xgl::ren {

namespace gpu = pal::gpu;

namespace {

// Chooses the entry's handle by slot array type, so that AddSlotBindings can be written once for
// samplers and textures.
template <typename SlotArray>
SlotArray* SharedArray(const MaterialShareResource::Entry& entry);
template <>
SamplerSlotArray* SharedArray<SamplerSlotArray>(const MaterialShareResource::Entry& entry) {
    return entry.samplers.Get();
}
template <>
TextureSlotArray* SharedArray<TextureSlotArray>(const MaterialShareResource::Entry& entry) {
    return entry.textures.Get();
}


// The native pointer is written only on success; on failure the result is empty and the caller's
// pointer is left as it was.
template <gpu::ShaderStage Stage>
tpk::ut::SmartPtr<gs::ShaderBase> MakeShader(gs::Device* device, const uint8_t* bytes, size_t size,
                                             gpu::Shader** native) {
    auto shader = tpk::ut::MakeShared<gs::ShaderTemplate<Stage>>();
    if (!device || !shader->Create(device, bytes, size)) return {};
    *native = shader->Native();
    return tpk::ut::SmartPtr<gs::ShaderBase>(shader);
}

// The numbers are the stage order of the effect's passes. Any other type gives an empty result,
// which makes Build fail.
tpk::ut::SmartPtr<gs::ShaderBase> CreateStageShader(int32_t type, gs::Device* device, const uint8_t* bytes,
                                                    size_t size, gpu::Shader** native) {
    switch (type) {
    case 0: return MakeShader<gpu::ShaderStage::Vertex>(device, bytes, size, native);
    case 1: return MakeShader<gpu::ShaderStage::Hull>(device, bytes, size, native);
    case 2: return MakeShader<gpu::ShaderStage::Domain>(device, bytes, size, native);
    case 3: return MakeShader<gpu::ShaderStage::Geometry>(device, bytes, size, native);
    case 4: return MakeShader<gpu::ShaderStage::Pixel>(device, bytes, size, native);
    default: return {};
    }
}

template <typename T>
void ShrinkToFit(tpk::ut::Buffer<T>& buffer) {
    // An empty buffer is left alone, so a capacity of zero is never requested.
    if (buffer.Count() > 0) buffer.SetCapacity(buffer.Count());
}

// Steps 5 and 6 of a build, shared by textures and samplers.
template <typename SlotArray, typename FindShared>
void AddSlotBindings(const std::map<std::string, ReflectionBinding>& bound,
                     tpk::ut::Buffer<SlotDecl<SlotArray>>& decls, std::map<std::string, int64_t>& names,
                     uint64_t& ownCount, tpk::ut::Buffer<ProgramBinding>& bindings, FindShared findShared) {
    // If the vertex shader binds a texture name with count 1 and the pixel shader the same name
    // with count 4, the result is one declaration with four slots and two bindings, of counts 1
    // and 4.
    for (const auto& [name, binding] : bound) {
        auto it = names.find(name);
        int64_t index;
        if (it == names.end()) {
            index = static_cast<int64_t>(decls.Count());
            SlotDecl<SlotArray> decl;
            decl.slotCount = binding.count;
            // The share is asked only when a name first appears, so the kind is fixed for the
            // whole program. A name the share does not know keeps the declaration's default kind.
            if (const MaterialShareResource::Entry* shared = findShared(name)) {
                decl.kind = shared->kind;
                if (decl.kind == kKindShared) decl.shared = SharedArray<SlotArray>(*shared);
            }
            // Own indices are handed out without gaps, apart from the declaration index, so a
            // material allocates storage only for what it owns.
            if (decl.kind == kKindOwn) decl.ownIndex = ownCount++;
            decls.Append(decl);
            names[name] = index;
        } else {
            index = it->second;
            SlotDecl<SlotArray>& decl = decls[static_cast<size_t>(index)];
            if (binding.count > decl.slotCount) decl.slotCount = binding.count;
        }
        // Holds the shader's first register, the declaration index and this shader's own count,
        // which may be smaller than the declaration's.
        bindings.Append(ProgramBinding{static_cast<uint64_t>(binding.first), static_cast<uint64_t>(index),
                                       binding.count});
    }
}

}  // namespace

// Accepts any pair of indices, including the -1 of a failed name lookup, and returns null for
// those out of range.
const ProgramPass* MaterialProgram::GetPass(int64_t technique, int64_t pass) const {
    if (technique < 0 || static_cast<uint64_t>(technique) >= techniques.Count()) return nullptr;
    const auto& passes = techniques[static_cast<size_t>(technique)];
    if (pass < 0 || static_cast<uint64_t>(pass) >= passes.Count()) return nullptr;
    return &passes[static_cast<size_t>(pass)];
}

// Expects an empty program, since it appends to every list. On failure it returns with the lists
// partly filled, and the cache then discards the whole entry.
bool MaterialProgram::Build(gs::Device* device, const EffectDescription& description, const MaterialShare* share) {
    constantBuffers.SetCapacity(16);
    variables.SetCapacity(16);

    techniques.SetCapacity(description.techniques.Count() ? description.techniques.Count() : 1);
    for (const EffectTechnique& t : description.techniques) {
        // When two techniques share a name, both are stored but the name leads to the later one.
        techniqueNames[t.name] = static_cast<int64_t>(techniques.Count());
        tpk::ut::Buffer<ProgramPass> passes;
        for (const EffectPass& p : t.passes) {
            ProgramPass pass;
            pass.name = p.name;
            // Blob indices can serve as shader indices because the loop below appends exactly one
            // shader per blob, in the same order. A value of -1 still means no shader for the
            // stage.
            for (uint32_t k = 0; k < kEffectStages; ++k) pass.shaders[k] = p.blobs[k];
            passes.Append(pass);
        }
        techniques.Append(std::move(passes));
    }

    shaders.SetCapacity(description.blobs.Count() ? description.blobs.Count() : 1);
    for (uint64_t b = 0; b < description.blobs.Count(); ++b) {
        const EffectBlob& blob = description.blobs[b];
        shaders.Append();
        ProgramShader& entry = shaders.Back();
        entry.type = blob.type;
        if (blob.bytes && blob.size) {
            // The blob points into the caller's document, which may be gone once the build is
            // over, so the program keeps its own copy and creates the shader from that.
            entry.bytecode.Resize(blob.size);
            std::memcpy(entry.bytecode.Data(), blob.bytes, blob.size);
        }
        entry.shader = CreateStageShader(blob.type, device, entry.bytecode.Data(), entry.bytecode.Count(), &entry.native);
        ReflectionSummary summary;
        if (!entry.shader || !ReadReflectionSummary(summary, *entry.shader)) {
            tpk::DebugPrint("MaterialProgram::Build: shader %llu (stage %d, %llu bytes) cannot be created\n",
                            static_cast<unsigned long long>(b), blob.type, static_cast<unsigned long long>(blob.size));
            return false;
        }

        for (const auto& [slot, block] : summary.blocks) {
            // Blocks are merged by name and not by register: two shaders may bind the same block
            // at different registers and still read one buffer.
            auto it = constantBufferNames.find(block.name);
            int64_t index;
            if (it == constantBufferNames.end()) {
                index = static_cast<int64_t>(constantBuffers.Count());
                ConstantBufferDecl decl;
                decl.size = block.size;
                if (const MaterialShareResource::Entry* shared = share ? share->FindConstantBuffer(block.name) : nullptr) {
                    decl.kind = shared->kind;
                    if (decl.kind == kKindShared) decl.shared = shared->constantBuffer.Get();
                }
                // Only own blocks get default bytes, zeroed first so that gaps between variables
                // have a known value. Shared and unbound blocks leave them empty, which the
                // variable loop tests.
                if (decl.kind == kKindOwn) {
                    if (block.size) decl.defaults.Resize(block.size, 0);
                    decl.ownIndex = ownConstantBuffers++;
                }
                constantBuffers.Append(std::move(decl));
                constantBufferNames[block.name] = index;
            } else {
                index = it->second;
            }
            entry.constantBuffers.Append(ProgramBinding{static_cast<uint64_t>(slot), static_cast<uint64_t>(index), 1});
            // Fetched again after the append, since appending may move the list's elements.
            ConstantBufferDecl& decl = constantBuffers[static_cast<size_t>(index)];
            for (const auto& [name, variable] : block.variables) {
                // Variable names are unique across the whole program, so the first declaration
                // found gives the block, offset, size and defaults. Later ones are skipped, even
                // from another block.
                if (variableNames.count(name)) continue;
                variableNames[name] = static_cast<int64_t>(variables.Count());
                variables.Append(ProgramVariable{static_cast<uint64_t>(index), variable.offset,
                                                 static_cast<uint32_t>(variable.size)});
                if (decl.defaults.Empty()) continue;
                // Prevents a copy past the end of the block: at offset 48 with 32 bytes of
                // defaults the end is 80, beyond a 64-byte block. This can arise when a later
                // shader declares more in a block whose size the first one fixed. The variable
                // stays registered; only its defaults are left out.
                if (static_cast<uint64_t>(variable.offset) + variable.defaults.Count() > decl.defaults.Count()) {
                    tpk::DebugPrint("MaterialProgram::Build: variable %s lies outside block %s\n", name.c_str(),
                                    block.name.c_str());
                    continue;
                }
                if (!variable.defaults.Empty())
                    std::memcpy(decl.defaults.Data() + variable.offset, variable.defaults.Data(),
                                variable.defaults.Count());
            }
        }
        const MaterialShareResource* shared = share ? share->Resource() : nullptr;
        // Textures and samplers have separate lists and name maps, so a texture and a sampler of
        // the same name do not collide.
        AddSlotBindings<TextureSlotArray>(summary.textures, textures, textureNames, ownTextures, entry.textures,
                                          [&](const std::string& n) { return shared ? shared->textures.Find(n) : nullptr; });
        AddSlotBindings<SamplerSlotArray>(summary.samplers, samplers, samplerNames, ownSamplers, entry.samplers,
                                          [&](const std::string& n) { return shared ? shared->samplers.Find(n) : nullptr; });
        ShrinkToFit(entry.constantBuffers);
        ShrinkToFit(entry.samplers);
        ShrinkToFit(entry.textures);
    }
    instancingInfos = description.instancingInfos;
    ShrinkToFit(constantBuffers);
    ShrinkToFit(variables);
    return true;
}

// Handles.

MaterialProgramHandle::MaterialProgramHandle(const MaterialProgramHandle& other)
    : m_program(other.m_program), m_cache(other.m_cache), m_key(other.m_key) {
    // A copy is one more user, counted under the cache's lock. An empty handle has no cache, so it
    // must not get that far.
    if (m_program) m_cache->AddRef(m_program);
}

MaterialProgramHandle& MaterialProgramHandle::operator=(const MaterialProgramHandle& other) {
    if (this == &other) return *this;
    // The new program is counted before the old one is released. When both are the same program,
    // its count goes from 2 to 3 and back to 2.
    if (other.m_program) other.m_cache->AddRef(other.m_program);
    Release();
    m_program = other.m_program;
    m_cache = other.m_cache;
    m_key = other.m_key;
    return *this;
}

MaterialProgramHandle::MaterialProgramHandle(MaterialProgramHandle&& other) noexcept
    : m_program(other.m_program), m_cache(other.m_cache), m_key(other.m_key) {
    // Moving passes the reference on without touching the count. The source must end up empty, or
    // its own Release would give the same reference back twice.
    other.m_program = nullptr;
    other.m_cache = nullptr;
    other.m_key = nullptr;
}

MaterialProgramHandle& MaterialProgramHandle::operator=(MaterialProgramHandle&& other) noexcept {
    if (this == &other) return *this;
    Release();
    m_program = std::exchange(other.m_program, nullptr);
    m_cache = std::exchange(other.m_cache, nullptr);
    m_key = std::exchange(other.m_key, nullptr);
    return *this;
}

void MaterialProgramHandle::Release() {
    if (!m_program) return;
    // The fields are cleared before the cache is called, so a second Release returns at the first
    // test.
    MaterialProgram* program = std::exchange(m_program, nullptr);
    const MaterialProgramKey* key = std::exchange(m_key, nullptr);
    std::exchange(m_cache, nullptr)->ReleaseRef(program, key);
}

// Cache.

MaterialProgramCache& MaterialProgramCache::Get() {
    // Constructed on the first call; the language makes that initialization happen once even when
    // several threads arrive together.
    static MaterialProgramCache cache;
    return cache;
}

MaterialProgramCache::~MaterialProgramCache() {
    std::lock_guard<tpk::th::CriticalSection> lock(m_lock);
    m_programs.clear();
}

void MaterialProgramCache::AddRef(MaterialProgram* program) {
    std::lock_guard<tpk::th::CriticalSection> lock(m_lock);
    ++program->handleCount;
}

void MaterialProgramCache::ReleaseRef(MaterialProgram* program, const MaterialProgramKey* key) {
    // Every change of handleCount happens under m_lock, here, in AddRef and in TakeHandle. That
    // way no lookup can hand out a program between its count reaching zero and its erasure.
    std::lock_guard<tpk::th::CriticalSection> lock(m_lock);
    if (--program->handleCount > 0) return;
    // The key lives inside the map entry being erased, so its name has to be printed first.
    tpk::DebugPrint(u"Material(delete : %ls)\n", key->name.Text().c_str());
    m_programs.erase(*key);
}

MaterialProgramHandle MaterialProgramCache::Find(const MaterialProgramKey& key) {
    tpk::ut::SmartPtr<tpk::th::CriticalSection> building;
    {
        // The list lock is held only long enough to copy the counted pointer. Waiting while
        // holding it would block the builder, which needs it to remove its entry; the copy keeps
        // the build's lock alive after that removal.
        std::lock_guard<tpk::th::CriticalSection> lock(m_lockMapLock);
        auto it = m_creationLocks.find(key);
        if (it != m_creationLocks.end()) building = it->second;
    }
    // A build of the key holds this lock from the moment it is listed, so
    // entering it waits for that build to end.
    if (building) {
        building->Enter();
        building->Leave();
    }
    std::lock_guard<tpk::th::CriticalSection> lock(m_lock);
    auto it = m_programs.find(key);
    // A program still being built is not handed out: its build may fail, and
    // a handle dropped meanwhile would erase it under the builder.
    if (it == m_programs.end() || !it->second.built) return MaterialProgramHandle();
    return TakeHandle(*it);
}

// The caller must hold m_lock. The handle stores addresses inside the map entry, so entries must
// stay in place while others are added or erased.
MaterialProgramHandle MaterialProgramCache::TakeHandle(std::pair<const MaterialProgramKey, MaterialProgram>& entry) {
    ++entry.second.handleCount;
    MaterialProgramHandle handle;
    handle.m_program = &entry.second;
    handle.m_cache = this;
    handle.m_key = &entry.first;
    return handle;
}

MaterialProgramHandle MaterialProgramCache::GetOrCreate(const MaterialProgramKey& key, gs::Device* device,
                                                        const EffectDescription& description,
                                                        const MaterialShare* share) {
    for (;;) {
        MaterialProgramHandle found = Find(key);
        if (found) return found;
        tpk::ut::SmartPtr<tpk::th::CriticalSection> creation;
        {
            std::lock_guard<tpk::th::CriticalSection> lock(m_lockMapLock);
            if (m_creationLocks.count(key)) continue;  // another thread began meanwhile: wait in Find
            creation = tpk::ut::MakeShared<tpk::th::CriticalSection>();
            // Entered before it is listed, so a thread that finds it always has to wait for the
            // build.
            creation->Enter();
            m_creationLocks[key] = creation;
        }
        MaterialProgramHandle result;
        MaterialProgram* program = nullptr;
        {
            std::lock_guard<tpk::th::CriticalSection> lock(m_lock);
            // Adds an entry that is not yet marked built; Find does not hand it out until the flag
            // is set.
            auto [it, inserted] = m_programs.try_emplace(key);
            // A build that ended between our Find and listing our creation
            // lock left a program that others may hold: share it as it is.
            if (!inserted && it->second.built) result = TakeHandle(*it);
            else program = &it->second;
        }
        if (program) {
            // Runs without m_lock, so lookups and releases of other programs go on during a long
            // build. Nobody else builds this key, because its creation lock is listed.
            const bool built = program->Build(device, description, share);
            if (built) tpk::DebugPrint(u"Material(new : %ls)\n", key.name.Text().c_str());
            std::lock_guard<tpk::th::CriticalSection> lock(m_lock);
            if (built) {
                auto it = m_programs.find(key);
                // The flag and the first handle are set under one lock, so the program is never
                // visible as built with no user.
                it->second.built = true;
                result = TakeHandle(*it);
            } else {
                // A failed build leaves no trace: the caller gets an empty handle, and the next
                // request for the key tries again from the start.
                m_programs.erase(key);
            }
        }
        // Waiting threads are let go before the lock leaves the list. One that still finds it
        // there just passes through and then sees the finished result in the map.
        creation->Leave();
        {
            std::lock_guard<tpk::th::CriticalSection> lock(m_lockMapLock);
            m_creationLocks.erase(key);
        }
        return result;
    }
}

// Counts programs, not handles: one program with three handles and another with one give 2. An
// entry still being built has no handle yet and is passed over.
size_t MaterialProgramCache::CheckLeaks() {
    std::lock_guard<tpk::th::CriticalSection> lock(m_lock);
    size_t leaks = 0;
    for (const auto& [key, program] : m_programs) {
        if (program.handleCount == 0) continue;
        ++leaks;
        tpk::DebugPrint(u"Material( error ref count : %d %ls)\n", program.handleCount, key.name.Text().c_str());
    }
    return leaks;
}

size_t MaterialProgramCache::ProgramCount() {
    std::lock_guard<tpk::th::CriticalSection> lock(m_lock);
    // Includes entries whose build is still running.
    return m_programs.size();
}

}  // namespace xgl::ren
