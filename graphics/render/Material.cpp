/*
 * Carries sampler, texture and constant-buffer values from the caller to the storage that draws
 * read. A material is filled by attaching a cached program: each declaration of the program gets
 * one table pointer, into the material's own storage, into a share's object, or null. Parameter
 * writes go straight through those pointers into shadowed buffers, while slot assignments go
 * through the device's command ring once the device is created, and are written at once before
 * that. A ring command reads its payload in exactly the order the pushing side wrote it, so both
 * sides must change together.
 */
#include "graphics/render/Material.h"

#include <algorithm>
#include <cstring>

#include "base/text/DebugPrint.h"
#include "graphics/device/Device.h"

namespace xgl::ren {

namespace gpu = pal::gpu;

namespace {

// Ring payloads of the slot assignments.
struct AssignTarget {
    // Holds either a MaterialResource or a MaterialShareResource; the callback pushed with it
    // casts back to the matching type. The pointer is not counted, so it relies on Release handing
    // the resource to the device's deferred destruction instead of freeing it at once.
    void* resource;
    int64_t declaration;
};
// Both pushing sides send element 0. The device is the one the sampler or texture came from, not
// the material's; the slot keeps it to hand the record back to later.
struct AssignElement {
    int64_t element;
    gs::Device* device;
};

// How a main-thread assignment reaches the slot: through the ring when a
// render thread consumes it, at once when none runs (nothing can be drawing).
enum class Route { Ring, Direct, Refused };
// A missing or not yet created device gives Direct, since no ring is there to use. With a created
// device the main thread gets Ring, and every other thread is refused with a trace instead of
// writing a slot that a draw may be reading.
Route RouteOf(gs::Device* device, const char* what) {
    if (!device || !device->IsCreated()) return Route::Direct;
    if (device->IsMainThread()) return Route::Ring;
    tpk::DebugPrint("%s: only the main thread assigns slots while the render thread runs\n", what);
    return Route::Refused;
}

// Null covers two cases that callers treat alike: an index outside the table, and a declaration of
// kind 2, whose table entry was left null by Attach.
template <typename Array>
Array* SlotArrayAt(tpk::ut::Buffer<Array*>& table, int64_t declaration) {
    if (declaration < 0 || static_cast<uint64_t>(declaration) >= table.Count()) return nullptr;
    return table[static_cast<size_t>(declaration)];
}

// The two member pointers choose the table and the handle inside its entry, so samplers and
// textures share one lookup. Entries of kind 0 and 2 own no object, so they give null just as an
// index out of range does.
template <typename Array, typename Member>
Array* ShareArrayAt(MaterialShareResource* share, int64_t index, Member MaterialShareResource::*table,
                    tpk::ut::SmartPtr<Array> MaterialShareResource::Entry::*object) {
    if (!share) return nullptr;
    auto& entries = (share->*table).entries;
    if (index < 0 || static_cast<uint64_t>(index) >= entries.Count()) return nullptr;
    return (entries[static_cast<size_t>(index)].*object).Get();
}

// Reads in the order PushSampler writes: target, element, handle. All three are taken before the
// table is looked up, so the payload is consumed even when the declaration turns out to have no
// slots.
void MaterialSamplerCommand(void*, gs::CommandRing::Reader& reader) {
    const auto target = reader.ReadValue<AssignTarget>();
    const auto element = reader.ReadValue<AssignElement>();
    auto record = reader.TakeHandle<gs::SamplerStateResource>();
    auto* resource = static_cast<MaterialResource*>(target.resource);
    if (SamplerSlotArray* array = SlotArrayAt(resource->samplers, target.declaration))
        Material::AssignSamplerSlot(*array, element.device, record, static_cast<uint32_t>(element.element));
}

// Same payload as MaterialSamplerCommand, but the target is a share and the index counts entries
// of its sampler table. The two callbacks are not interchangeable, because the target is cast
// without a check.
void ShareSamplerCommand(void*, gs::CommandRing::Reader& reader) {
    const auto target = reader.ReadValue<AssignTarget>();
    const auto element = reader.ReadValue<AssignElement>();
    auto record = reader.TakeHandle<gs::SamplerStateResource>();
    if (SamplerSlotArray* array = ShareArrayAt(static_cast<MaterialShareResource*>(target.resource),
                                               target.declaration, &MaterialShareResource::samplers,
                                               &MaterialShareResource::Entry::samplers))
        Material::AssignSamplerSlot(*array, element.device, record, static_cast<uint32_t>(element.element));
}

// A texture value rebuilt from the ring: its device and both handles.
class CarriedTexture : public gs::TextureBase {
public:
    // Deriving from the texture base gives access to its members, so the two handles taken from
    // the ring can be put together again as one value that AssignTextureSlot accepts.
    CarriedTexture(gs::Device* device, tpk::ut::SmartPtr<gs::TextureResource> resource,
                   tpk::ut::SmartPtr<gs::TextureResourceArray> slices) {
        m_device = device;
        m_resource = std::move(resource);
        m_slices = std::move(slices);
    }
};

// Expects one handle more than the sampler commands: the resource first, then the slices, as
// MaterialShare::SetTexture pushes them.
void ShareTextureCommand(void*, gs::CommandRing::Reader& reader) {
    const auto target = reader.ReadValue<AssignTarget>();
    const auto element = reader.ReadValue<AssignElement>();
    auto resource = reader.TakeHandle<gs::TextureResource>();
    auto slices = reader.TakeHandle<gs::TextureResourceArray>();
    CarriedTexture carried(element.device, std::move(resource), std::move(slices));
    if (TextureSlotArray* array = ShareArrayAt(static_cast<MaterialShareResource*>(target.resource),
                                               target.declaration, &MaterialShareResource::textures,
                                               &MaterialShareResource::Entry::textures))
        Material::AssignTextureSlot(*array, carried, static_cast<uint32_t>(element.element));
}

// The callback must be one that reads a target, an element and one sampler handle. True means the
// assignment is queued; the slot still holds its old sampler until the command runs.
bool PushSampler(gs::Device& device, gs::CommandRing::Callback callback, void* target, int64_t declaration,
                 const gs::SamplerState& sampler) {
    gs::CommandRing& ring = device.Ring();
    ring.PushCallback(callback);
    ring.PushValue(AssignTarget{target, declaration});
    ring.PushValue(AssignElement{0, sampler.GetDevice()});
    ring.PushHandle(sampler.Resource());
    return true;
}

// Adding 15 and clearing the low four bits gives the next multiple of 16: 20 becomes 35, then 32,
// while 16 becomes 31, then 16 again. Zero stays zero.
uint32_t RoundUp16(uint32_t bytes) { return (bytes + 15u) & ~15u; }

}  // namespace

// Slots.

void SamplerSlot::Release() {
    // A slot that was never assigned has no device, so only the reference is dropped. Clearing the
    // device makes a second call harmless: the record is handed over once.
    if (device) {
        device->DestroyResource(resource);
        device = nullptr;
    }
    resource.Reset();
}

// SamplerSlot has no destructor of its own. Without this loop the references would simply be
// dropped, and the records would miss the deferred destruction that queued draws depend on.
SamplerSlotArray::~SamplerSlotArray() {
    for (SamplerSlot& s : slots) s.Release();
}

// Releases each texture explicitly, for the same reason as the sampler array does.
TextureSlotArray::~TextureSlotArray() {
    for (gs::TextureBase& t : slots) t.Release();
}

// Members go in reverse order of declaration, so the own slot arrays release their records first
// and the program handle is dropped last.
MaterialResource::~MaterialResource() = default;

// Shared parameter sets.

const MaterialShareResource::Entry* MaterialShareResource::Table::Find(const std::string& name) const {
    // The result points into the entries buffer, which a later declaration may grow. Use it at
    // once and do not keep it across an Add call.
    auto it = names.find(name);
    return it == names.end() ? nullptr : &entries[static_cast<size_t>(it->second)];
}

// The resource exists from the start, so names can be declared right away. After Release it is
// gone for good: the Add methods then return -1 and the Find methods null.
MaterialShare::MaterialShare() : m_device(&gs::Device::Get()), m_resource(tpk::ut::MakeShared<MaterialShareResource>()) {}

namespace {
// Declares a name in one table; `make` fills a new kind-1 entry's object.
template <typename Make>
int64_t Declare(MaterialShareResource::Table& table, const std::string& name, int32_t kind, Make make) {
    // Kinds outside 0 to 2 are refused before anything is stored, because Build copies an entry's
    // kind into the program's declaration unchecked.
    if (kind < kKindOwn || kind > kKindNone) {
        tpk::DebugPrint("MaterialShare: kind %d of %s is none of 0, 1, 2\n", kind, name.c_str());
        return -1;
    }
    // A repeated name creates nothing, and its new size or count is ignored. For a name first
    // declared with kind 1 at index 3, a repeat with kind 0 returns 3 and the entry stays shared,
    // while a repeat with kind 2 returns -1 and also changes nothing.
    auto it = table.names.find(name);
    if (it != table.names.end()) {
        const int32_t first = table.entries[static_cast<size_t>(it->second)].kind;
        return kind == kKindNone && first != kKindNone ? -1 : it->second;
    }
    const int64_t index = static_cast<int64_t>(table.entries.Count());
    MaterialShareResource::Entry entry;
    entry.kind = kind;
    // Only shared entries need an object here. For kind 0 each material makes its own in Attach,
    // and for kind 2 there is none.
    if (kind == kKindShared) make(entry);
    table.entries.Append(std::move(entry));
    table.names[name] = index;
    // A first declaration of kind 2 returns -1 although it was stored. The stored entry matters:
    // Build finds it by name and leaves the block or slot unbound, where an unknown name would
    // become the material's own.
    return kind == kKindNone ? -1 : index;
}
}  // namespace

int64_t MaterialShare::AddConstantBuffer(const std::string& name, int32_t kind, uint32_t byteSize) {
    if (!m_resource) return -1;
    return Declare(m_resource->constantBuffers, name, kind, [&](MaterialShareResource::Entry& e) {
        e.constantBuffer = tpk::ut::MakeShared<gs::ShadowedConstantBuffer>();
        e.constantBuffer->Create(m_device, RoundUp16(byteSize), nullptr);
    });
}

int64_t MaterialShare::AddSampler(const std::string& name, int32_t kind, uint32_t slotCount) {
    if (!m_resource) return -1;
    return Declare(m_resource->samplers, name, kind, [&](MaterialShareResource::Entry& e) {
        e.samplers = tpk::ut::MakeShared<SamplerSlotArray>();
        e.samplers->slots.Resize(slotCount);
    });
}

int64_t MaterialShare::AddTexture(const std::string& name, int32_t kind, uint32_t slotCount) {
    if (!m_resource) return -1;
    return Declare(m_resource->textures, name, kind, [&](MaterialShareResource::Entry& e) {
        e.textures = tpk::ut::MakeShared<TextureSlotArray>();
        e.textures->slots.Resize(slotCount);
    });
}

const MaterialShareResource::Entry* MaterialShare::FindConstantBuffer(const std::string& name) const {
    return m_resource ? m_resource->constantBuffers.Find(name) : nullptr;
}
const MaterialShareResource::Entry* MaterialShare::FindSampler(const std::string& name) const {
    return m_resource ? m_resource->samplers.Find(name) : nullptr;
}
const MaterialShareResource::Entry* MaterialShare::FindTexture(const std::string& name) const {
    return m_resource ? m_resource->textures.Find(name) : nullptr;
}

// Null for entries of kind 0 and 2 as well, since Declare creates a buffer only for kind 1.
gs::ShadowedConstantBuffer* MaterialShare::ConstantBufferAt(int64_t index) const {
    if (!m_resource || index < 0 || static_cast<uint64_t>(index) >= m_resource->constantBuffers.entries.Count())
        return nullptr;
    return m_resource->constantBuffers.entries[static_cast<size_t>(index)].constantBuffer.Get();
}

// The array is looked up here only to reject a bad index early and for the direct path. The ring
// carries the index, and the command looks the array up again when it runs.
bool MaterialShare::SetSampler(int64_t index, const gs::SamplerState& sampler) {
    SamplerSlotArray* array =
        ShareArrayAt(m_resource.Get(), index, &MaterialShareResource::samplers, &MaterialShareResource::Entry::samplers);
    if (!array) {
        tpk::DebugPrint("MaterialShare::SetSampler: entry %lld has no shared slots\n", static_cast<long long>(index));
        return false;
    }
    switch (RouteOf(m_device, "MaterialShare::SetSampler")) {
    case Route::Ring: return PushSampler(*m_device, &ShareSamplerCommand, m_resource.Get(), index, sampler);
    case Route::Direct: Material::AssignSamplerSlot(*array, sampler, 0); return true;
    default: return false;
    }
}

bool MaterialShare::SetTexture(int64_t index, const gs::TextureBase& texture) {
    TextureSlotArray* array =
        ShareArrayAt(m_resource.Get(), index, &MaterialShareResource::textures, &MaterialShareResource::Entry::textures);
    if (!array) {
        tpk::DebugPrint("MaterialShare::SetTexture: entry %lld has no shared slots\n", static_cast<long long>(index));
        return false;
    }
    switch (RouteOf(m_device, "MaterialShare::SetTexture")) {
    case Route::Ring: {
        // The order callback, target, element, resource, slices is the one ShareTextureCommand
        // reads.
        gs::CommandRing& ring = m_device->Ring();
        ring.PushCallback(&ShareTextureCommand);
        ring.PushValue(AssignTarget{m_resource.Get(), index});
        ring.PushValue(AssignElement{0, texture.GetDevice()});
        ring.PushHandle(texture.Resource());
        ring.PushHandle(texture.Slices());
        return true;
    }
    case Route::Direct: Material::AssignTextureSlot(*array, texture, 0); return true;
    default: return false;
    }
}

// Materials keep plain pointers to the kind-1 objects in their tables, and nothing here clears or
// counts them. The share therefore has to outlast the materials created with it.
void MaterialShare::Release() {
    if (m_device && m_resource) m_device->DestroyResource(m_resource);
    m_resource.Reset();
}

// Materials.

bool Material::Create(gs::Device* device, const char16_t* name, const EffectDescription& description,
                      const MaterialShare* share) {
    // The share's address is part of the key, because the share decides the kind of each
    // declaration. One name used with two shares gives two programs.
    MaterialProgramKey key{reinterpret_cast<uint64_t>(share), tpk::fs::PathKey(name)};
    // The new program is held by this local handle before Attach releases the old resource, so
    // creating again under the same key cannot drop the program in between.
    MaterialProgramHandle program = MaterialProgramCache::Get().GetOrCreate(key, device, description, share);
    return Attach(device, program);
}

bool Material::CreateFromFile(gs::Device* device, const char16_t* path, const MaterialShare* share) {
    MaterialProgramKey key{reinterpret_cast<uint64_t>(share), tpk::fs::PathKey(path)};
    // A program that is already built is attached without opening the file. Changes to the file
    // are therefore not seen while any handle keeps that program in the cache.
    if (MaterialProgramHandle found = MaterialProgramCache::Get().Find(key)) return Attach(device, found);
    tpk::fs::FileBufferHandle file;
    if (!file.Open(key.name)) {
        Release();
        return false;
    }
    // The description's blobs point into the file's data, so the file handle must stay open until
    // Create returns. Afterwards it can go, as Build copies the bytecode.
    EffectDescription description;
    if (!description.Parse(file.Data(), static_cast<size_t>(file.Size()))) {
        Release();
        return false;
    }
    return Create(device, path, description, share);
}

// The document must be writable, since Parse converts it in place, and it must stay valid until
// this returns. A failed parse leaves the material empty, even if it held a program before.
bool Material::CreateFromMemory(const char16_t* name, void* document, size_t size, const MaterialShare* share) {
    EffectDescription description;
    if (!description.Parse(document, size)) {
        Release();
        return false;
    }
    return Create(&gs::Device::Get(), name, description, share);
}

void Material::Release() {
    // The device receives the resource before the local reference is dropped, so draws and slot
    // commands already queued can still reach it.
    if (m_device && m_resource) m_device->DestroyResource(m_resource);
    m_device = nullptr;
    m_resource.Reset();
}

bool Material::Attach(gs::Device* device, const MaterialProgramHandle& handle) {
    // Whatever the material held goes first, so a null handle leaves it released and not half
    // replaced.
    Release();
    if (!handle) return false;
    auto resource = tpk::ut::MakeShared<MaterialResource>();
    m_resource = resource;
    m_device = device;
    MaterialResource& r = *resource;
    r.program = handle;
    const MaterialProgram& p = *handle.Get();

    // Tables point into the own arrays: size them once, never to move again.
    r.ownConstantBuffers.SetCapacity(std::max<uint64_t>(p.ownConstantBuffers, 1));
    r.ownConstantBuffers.Resize(p.ownConstantBuffers);
    r.constantBuffers.Resize(p.constantBuffers.Count(), nullptr);
    for (uint64_t i = 0; i < p.constantBuffers.Count(); ++i) {
        const ConstantBufferDecl& decl = p.constantBuffers[i];
        // Kind 0 gets a buffer filled from the program's defaults, and kind 1 points at the
        // share's buffer, so a write through any material using that share is seen by all of them.
        // Kind 2 keeps the null from Resize.
        if (decl.kind == kKindOwn) {
            gs::ShadowedConstantBuffer& own = r.ownConstantBuffers[decl.ownIndex];
            own.Create(device, decl.size, decl.defaults.Data());
            r.constantBuffers[i] = &own;
        } else if (decl.kind == kKindShared) {
            r.constantBuffers[i] = static_cast<gs::ShadowedConstantBuffer*>(decl.shared);
        }
    }
    // Does for samplers and textures what the loop above does for buffers. For declarations of
    // kinds 0, 1, 0 the own array has two elements, and the table becomes own 0, the shared array,
    // own 1. Resizing an element's slots does not move the element, so the table pointers stay
    // good.
    auto sizeSlots = [](auto& own, auto& table, const auto& decls, uint64_t ownCount) {
        own.SetCapacity(std::max<uint64_t>(ownCount, 1));
        own.Resize(ownCount);
        table.Resize(decls.Count(), nullptr);
        for (uint64_t i = 0; i < decls.Count(); ++i) {
            const auto& decl = decls[i];
            if (decl.kind == kKindOwn) {
                own[decl.ownIndex].slots.Resize(decl.slotCount);
                table[i] = &own[decl.ownIndex];
            } else if (decl.kind == kKindShared) {
                table[i] = decl.shared;
            }
        }
    };
    sizeSlots(r.ownSamplers, r.samplers, p.samplers, p.ownSamplers);
    sizeSlots(r.ownTextures, r.textures, p.textures, p.ownTextures);
    return true;
}

bool Material::CopyFrom(const Material& other) {
    // Copying onto itself must stop here, because the Release below would destroy the source.
    if (&other == this) return IsCreated();
    Release();
    if (!other.m_resource) return false;
    const MaterialResource& src = *other.m_resource;
    auto resource = tpk::ut::MakeShared<MaterialResource>();
    m_resource = resource;
    m_device = &gs::Device::Get();
    MaterialResource& r = *resource;
    r.program = src.program;

    // Copies the elements with their present contents: current parameter values and assigned
    // slots, not the program's defaults. This must be finished before the tables are rebuilt, as
    // they take addresses inside these arrays.
    auto copyOwn = [](auto& own, const auto& from) {
        own.SetCapacity(std::max<uint64_t>(from.Count(), 1));
        for (const auto& item : from) own.Append(item);
    };
    copyOwn(r.ownConstantBuffers, src.ownConstantBuffers);
    copyOwn(r.ownSamplers, src.ownSamplers);
    copyOwn(r.ownTextures, src.ownTextures);
    // Entries pointing into the source's own storage move to the same index
    // of the copy's; shared entries and none stay.
    auto rebase = [](auto& table, const auto& from, const auto& fromOwn, auto& own) {
        table.Resize(from.Count(), nullptr);
        for (uint64_t i = 0; i < from.Count(); ++i) {
            auto* p = from[i];
            const auto* base = fromOwn.Data();
            // A pointer to own element 2 of the source lies at base + 2 and becomes the address of
            // own element 2 of the copy. Keeping it unchanged would make the copy write into the
            // source's storage.
            if (p && base && p >= base && p < base + fromOwn.Count()) table[i] = &own[static_cast<size_t>(p - base)];
            else table[i] = p;
        }
    };
    rebase(r.constantBuffers, src.constantBuffers, src.ownConstantBuffers, r.ownConstantBuffers);
    rebase(r.samplers, src.samplers, src.ownSamplers, r.ownSamplers);
    rebase(r.textures, src.textures, src.ownTextures, r.ownTextures);
    return true;
}

// The record is set only after both range checks pass, and callers may read it only when the
// result is not null. A variable in a kind-2 block yields its record but a null buffer.
gs::ShadowedConstantBuffer* Material::StorageOf(int64_t variable, const ProgramVariable** record) const {
    const MaterialProgram* p = Program();
    if (!p || variable < 0 || static_cast<uint64_t>(variable) >= p->variables.Count()) return nullptr;
    const ProgramVariable& v = p->variables[static_cast<size_t>(variable)];
    if (v.decl >= m_resource->constantBuffers.Count()) return nullptr;
    *record = &v;
    return m_resource->constantBuffers[v.decl];
}

bool Material::SetParameter(int64_t variable, const void* bytes, uint32_t size) {
    const ProgramVariable* v = nullptr;
    gs::ShadowedConstantBuffer* buffer = StorageOf(variable, &v);
    if (!buffer) return false;
    // Clamping to the variable's size keeps a large source from running into the next variable: 64
    // bytes given for a 16-byte variable write 16. A smaller size writes only the leading bytes.
    return buffer->Write(v->offset, bytes, std::min(size, v->size));
}

bool Material::GetParameter(int64_t variable, void* bytes, uint32_t size) const {
    const ProgramVariable* v = nullptr;
    gs::ShadowedConstantBuffer* buffer = StorageOf(variable, &v);
    if (!buffer) return false;
    return buffer->Read(v->offset, bytes, std::min(size, v->size));
}

bool Material::SetConstantVectorArray(int64_t variable, const float (*vectors)[4], uint32_t count) {
    const ProgramVariable* v = nullptr;
    gs::ShadowedConstantBuffer* buffer = StorageOf(variable, &v);
    if (!buffer || count == 0 || !vectors) return false;
    // A 48-byte variable with count 3 has 16-byte elements, written at offsets 0, 16 and 32 from
    // its start. With 64 bytes and count 2 the elements are 32 bytes apart and only the first 16
    // of each are written. The count must be the declared array length, because it sets the
    // spacing.
    const uint32_t element = v->size / count;
    // Source vectors are 16 bytes apart: a wider element takes no more.
    const uint32_t copy = std::min<uint32_t>(element, sizeof(vectors[0]));
    for (uint32_t k = 0; k < count; ++k)
        if (!buffer->Write(v->offset + k * element, vectors[k], copy)) return false;
    return true;
}

// Each lookup returns an index into the matching list of the program, or -1 when the material
// holds none. Indices belong to one program and must be looked up again after attaching another.
int64_t Material::FindParameter(const std::string& name) const { return Program() ? Program()->FindParameter(name) : -1; }
int64_t Material::FindTechnique(const std::string& name) const { return Program() ? Program()->FindTechnique(name) : -1; }
int64_t Material::FindSampler(const std::string& name) const { return Program() ? Program()->FindSampler(name) : -1; }
int64_t Material::FindTexture(const std::string& name) const { return Program() ? Program()->FindTexture(name) : -1; }

void Material::AssignSamplerSlot(SamplerSlotArray& array, gs::Device* device,
                                 const tpk::ut::SmartPtr<gs::SamplerStateResource>& record, uint32_t element) {
    // The slot count comes from the shaders or the share, so an element beyond it is traced and
    // ignored; the array never grows here.
    if (element >= array.slots.Count()) {
        tpk::DebugPrint("Material::AssignSamplerSlot: element %u of %llu\n", element,
                        static_cast<unsigned long long>(array.slots.Count()));
        return;
    }
    SamplerSlot& slot = array.slots[element];
    // The old record must go to its own device before the fields are overwritten, or it would miss
    // deferred destruction.
    slot.Release();
    slot.device = device;
    slot.resource = record;
}

void Material::AssignSamplerSlot(SamplerSlotArray& array, const gs::SamplerState& sampler, uint32_t element) {
    AssignSamplerSlot(array, sampler.GetDevice(), sampler.Resource(), element);
}

void Material::AssignTextureSlot(TextureSlotArray& array, const gs::TextureBase& texture, uint32_t element) {
    if (element >= array.slots.Count()) {
        tpk::DebugPrint("Material::AssignTextureSlot: element %u of %llu\n", element,
                        static_cast<unsigned long long>(array.slots.Count()));
        return;
    }
    gs::TextureBase& slot = array.slots[element];
    // Released first for the same reason as a sampler slot: the assignment would otherwise replace
    // the old handles directly.
    slot.Release();
    slot = texture;
}

bool Material::SetSampler(int64_t declaration, const gs::SamplerState& sampler) {
    // For a declaration of kind 1 this is the share's array, so the new sampler shows in every
    // material that uses the share.
    SamplerSlotArray* array = m_resource ? SlotArrayAt(m_resource->samplers, declaration) : nullptr;
    if (!array) {
        tpk::DebugPrint("Material::SetSampler: declaration %lld has no slots\n", static_cast<long long>(declaration));
        return false;
    }
    switch (RouteOf(m_device, "Material::SetSampler")) {
    case Route::Ring: return PushSampler(*m_device, &MaterialSamplerCommand, m_resource.Get(), declaration, sampler);
    case Route::Direct: AssignSamplerSlot(*array, sampler, 0); return true;
    default: return false;
    }
}

}  // namespace xgl::ren
