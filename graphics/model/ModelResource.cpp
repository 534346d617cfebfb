/*
 * Turns an MDB0 model blob into nodes, materials and drawable sub-meshes, and a texture blob into
 * a texture resource. Load checks the header tables first, then builds names, materials, nodes and
 * meshes in that order, because later stages keep pointers into the names and indices into the
 * materials and nodes. Raw reads rely on an earlier range check by the same view. Damaged node or
 * mesh data refuses the whole model, while a shader template that cannot be loaded is replaced by
 * the default material. Each sub-mesh ends up with technique slots that pair a shader technique
 * with a vertex layout.
 */
#include "graphics/model/ModelResource.h"

#include <cstring>
#include <mutex>
#include <set>

#include "base/data/ByteOrder.h"
#include "base/text/DebugPrint.h"
#include "graphics/device/Device.h"
#include "graphics/device/SamplerState.h"
#include "graphics/model/ModelLibrary.h"
#include "graphics/model/StreamResourceManager.h"

namespace tpm {

// The index is a pass base plus a variant: forward starts at 0, deferred at 7, depth at 14, and
// skinning variants 0 to 4 are added to it. Deferred with variant 2 is 7 + 2 = 9,
// "Deferred_Skinning2". The last two slots of each group share one name because they differ only
// in the vertex layout built for them. Reordering the table breaks the slot arithmetic in
// BuildSubMesh.
const char* const kTechniqueNames[kTechniqueSlots] = {
    "Forward",           "Forward_Skinning1",  "Forward_Skinning2",  "Forward_Skinning3",  "Forward_Skinning4",
    "Forward_Instancing", "Forward_Instancing", "Deferred",          "Deferred_Skinning1", "Deferred_Skinning2",
    "Deferred_Skinning3", "Deferred_Skinning4", "Deferred_Instancing", "Deferred_Instancing", "ZPass",
    "ZPass_Skinning1",   "ZPass_Skinning2",    "ZPass_Skinning3",    "ZPass_Skinning4",    "ZPass_Instancing",
    "ZPass_Instancing"};

namespace {

constexpr tpk::FileHeaderId kMdbId{tpk::MakeMagic('M', 'D', 'B', '0'), kMdbVersion};

// Bounds-checked reads of a model blob. Every offset is checked before it is
// followed, so a damaged file is refused instead of read past its end.
class MdbView {
public:
    // The view only borrows the blob, so the data must outlive it and every pointer taken from At.
    MdbView(const void* data, uint64_t size) : m_data(static_cast<const uint8_t*>(data)), m_size(size) {}

    bool Has(int64_t offset, int64_t length) const {
        // Comparing the length with the bytes left avoids adding offset and length, which could
        // overflow. In a blob of 100 bytes, offset 96 with length 4 passes, while length 8 fails
        // against the 4 bytes left. An offset equal to the size passes with length 0.
        return offset >= 0 && length >= 0 && static_cast<uint64_t>(offset) <= m_size &&
               static_cast<uint64_t>(length) <= m_size - static_cast<uint64_t>(offset);
    }
    // count records of size bytes at offset.
    bool Table(int64_t offset, int64_t count, int64_t size) const {
        if (count < 0) return false;
        // An empty table, or records of no size, needs only an offset inside the blob. The record
        // size therefore has to be checked by the caller where 0 would be wrong.
        if (count == 0 || size <= 0) return Has(offset, 0);
        // The division guards the product: count * size is formed only when it fits in 64 bits.
        // Three records of 64 bytes at offset 100 need a blob of at least 292 bytes.
        return count <= INT64_MAX / size && Has(offset, count * size);
    }
    // The single-value readers below check nothing. Call Has or Table for the enclosing record
    // first. The unaligned load is needed because offsets from the file carry no alignment
    // guarantee.
    int32_t I32(int64_t at) const { return tpk::LoadUnaligned<int32_t>(m_data + at); }
    uint16_t U16(int64_t at) const { return tpk::LoadUnaligned<uint16_t>(m_data + at); }
    uint8_t U8(int64_t at) const { return m_data[at]; }
    float F32(int64_t at) const { return tpk::LoadUnaligned<float>(m_data + at); }
    const uint8_t* At(int64_t at) const { return m_data + at; }
    // The target of the relative offset stored at field within record.
    int64_t Rel(int64_t record, int64_t field) const { return record + I32(record + field); }
    void Matrix(int64_t at, tpk::mt::Matrix& out) const { std::memcpy(out.m, m_data + at, 64); }

    // A zero-ended UTF-16 text; false when it does not end inside the blob.
    bool Utf16(int64_t at, std::u16string& out) const {
        out.clear();
        if (!Has(at, 0)) return false;
        // Each two-byte unit is checked before it is read. When the text runs off the end, the
        // units read so far stay in the output, so a caller that ignores the false result must
        // clear it.
        for (int64_t p = at; Has(p, 2); p += 2) {
            const char16_t c = tpk::LoadUnaligned<char16_t>(m_data + p);
            if (c == 0) return true;
            out.push_back(c);
        }
        return false;
    }
    bool Ascii(int64_t at, std::string& out) const {
        out.clear();
        if (!Has(at, 0)) return false;
        // The check above keeps the remaining length from wrapping below zero. At the very end of
        // the blob the search covers 0 bytes and finds nothing, so the text counts as unreadable.
        const void* end = std::memchr(m_data + at, 0, m_size - static_cast<uint64_t>(at));
        if (!end) return false;
        out.assign(reinterpret_cast<const char*>(m_data + at), static_cast<const uint8_t*>(end) - (m_data + at));
        return true;
    }

private:
    const uint8_t* m_data;
    uint64_t m_size;
};

struct Header {
    int32_t nameCount, names, nodeCount, nodes, meshCount, meshes, materialCount, materials, textureCount,
        textures;
};

// Semantic names enter the device's layout cache by address: one stored
// copy per distinct name keeps every address stable and unique.
const char* InternSemantic(const std::string& name) {
    static std::mutex s_lock;
    // A set keeps its strings in separate nodes that later insertions do not move, and nothing is
    // erased, so a returned pointer stays valid while others are added.
    static std::set<std::string> s_names;
    std::lock_guard<std::mutex> guard(s_lock);
    // Inserting a name already present returns the stored entry, which gives equal names the same
    // address.
    return s_names.insert(name).first->c_str();
}

res::DefaultMaterialSetting& Setting() {
    if (!res::DefaultMaterialSetting::GetInstance()) res::DefaultMaterialSetting::CreateInstance();
    return *res::DefaultMaterialSetting::GetInstance();
}

const xgl::ren::MaterialShare* ShareOf(RenderSystemResource* render) { return render ? render->share : nullptr; }

}  // namespace

namespace res {

uint32_t ParameterValueCount(uint8_t type) {
    static const uint8_t kCounts[12] = {1, 2, 3, 4, 1, 2, 3, 4, 2, 1, 1, 2};
    // The range test comes before the table access; a type of 12 or more yields 0 values.
    return type < 12 ? kCounts[type] : 0;
}

namespace {

struct TextureTableEntry {
    int32_t id = 0;
    std::u16string file;
    bool hasFile = false;
};

// Builds a sampler from the reference record and assigns it and the texture to the native material
// by slot name. The caller must have range-checked the record at ref. A false result means a slot
// was not found; LoadMaterial keeps the binding all the same.
bool BindTexture(TextureBinding& binding, xgl::gs::Device* device, const MdbView& view, int64_t ref,
                 ModelMaterial& material, TextureResource* texture) {
    namespace gpu = pal::gpu;
    const DefaultMaterialSetting& d = Setting();
    binding.id = view.I32(ref);
    view.Ascii(view.Rel(ref, 4), binding.slot);
    binding.sampler = binding.slot + "_sampler";
    // Each bit replaces one setting or group of settings, and a clear bit takes the default. A
    // value of 0x06 takes the U and V address modes and the mip bias from the record, and
    // everything else from the default setting. W has its own bit, 0x20.
    const uint16_t overrides = view.U16(ref + 8);
    gpu::SamplerDesc desc;
    desc.Filter = static_cast<gpu::Filter>(overrides & 0x01 ? static_cast<uint32_t>(static_cast<int16_t>(view.U16(ref + 10)))
                                                            : d.filter);
    desc.AddressU = static_cast<gpu::AddressMode>(overrides & 0x02 ? static_cast<int8_t>(view.U8(ref + 12)) : d.addressU);
    desc.AddressV = static_cast<gpu::AddressMode>(overrides & 0x02 ? static_cast<int8_t>(view.U8(ref + 13)) : d.addressV);
    desc.AddressW = static_cast<gpu::AddressMode>(overrides & 0x20 ? static_cast<int8_t>(view.U8(ref + 14)) : d.addressW);
    desc.MipLODBias = overrides & 0x04 ? view.F32(ref + 24) : d.mipBias;
    desc.MaxAnisotropy = overrides & 0x10 ? static_cast<uint32_t>(static_cast<int8_t>(view.U8(ref + 15))) : d.maxAnisotropy;
    desc.MinLOD = overrides & 0x08 ? view.F32(ref + 16) : d.minLod;
    desc.MaxLOD = overrides & 0x08 ? view.F32(ref + 20) : d.maxLod;
    desc.ComparisonFunc = gpu::ComparisonFunc::Never;
    for (float& c : desc.BorderColor) c = 0.0f;
    xgl::gs::SamplerState sampler;
    // With no device the sampler stays uncreated, but the slot lookups below still run.
    if (device) sampler.Create(*device, desc);
    xgl::ren::Material& native = *material.material;
    xgl::ren::MaterialResource* r = native.GetResource();
    const int64_t samplerIndex = native.FindSampler(binding.sampler);
    // The sampler is looked up first, so a missing sampler slot also leaves the texture slot
    // unassigned.
    if (samplerIndex < 0 || !r || !r->samplers[samplerIndex]) {
        tpk::DebugPrint("サンプラーのインデックス取得失敗%s\n", binding.sampler.c_str());
        return false;
    }
    xgl::ren::Material::AssignSamplerSlot(*r->samplers[samplerIndex], sampler, 0);
    const int64_t textureIndex = native.FindTexture(binding.slot);
    if (textureIndex < 0 || !r->textures[textureIndex]) {
        tpk::DebugPrint("テクスチャのインデックス取得失敗%s\n", binding.slot.c_str());
        return false;
    }
    // A null texture leaves the material's texture slot as it was; the sampler has been assigned
    // by then.
    if (texture) xgl::ren::Material::AssignTextureSlot(*r->textures[textureIndex], texture->texture, 0);
    return true;
}

// Replaces the native material with a fresh default one. Failure is only reported here: if the
// material has no program, BuildSubMesh later finds no technique and refuses the model.
void LoadDefault(ModelMaterial& material, xgl::gs::Device* device, RenderSystemResource* render) {
    material.material = tpk::ut::MakeShared<xgl::ren::Material>();
    // BuildSubMesh tries the deferred slot only for named materials, so clearing the name keeps a
    // default material on the forward slots there.
    material.name = nullptr;
    material.fallback = true;
    const std::u16string& path = Setting().defaultMaterialPath;
    if (!material.material->CreateFromFile(device, path.c_str(), ShareOf(render)))
        tpk::DebugPrint(u"default material cannot be loaded: %ls\n", path.c_str());
}

// record < 0: no record, the default material.
void LoadMaterial(ModelMaterial& material, xgl::gs::Device* device, RenderSystemResource* render,
                  const MdbView& view, int64_t record, int32_t index, const std::vector<std::u16string>& names,
                  ResourceGroup* textures, const std::vector<TextureTableEntry>& table) {
    // The index serves as id for a material without a record; otherwise the stored id replaces it
    // below.
    material.id = static_cast<uint16_t>(index);
    if (record < 0) {
        LoadDefault(material, device, render);
        return;
    }
    material.material = tpk::ut::MakeShared<xgl::ren::Material>();
    material.id = view.U16(record);
    material.drawOrder = static_cast<int8_t>(view.U8(record + 2));
    material.blendMode = view.U8(record + 3);
    material.flags = view.U8(record + 28);
    const int32_t nameIndex = view.I32(record + 4);
    // The pointer refers into the model's name list, which must not be resized while materials
    // exist. An index outside the list leaves the material unnamed.
    material.name = nameIndex >= 0 && static_cast<size_t>(nameIndex) < names.size() ? names[nameIndex].c_str() : nullptr;

    // Parameters are kept even when the template is missing: instances write
    // their initial values.
    const int64_t params = view.Rel(record, 12);
    const int32_t paramCount = view.I32(record + 16);
    // A bad parameter table costs the material its parameters but does not stop the load; the
    // template is still tried.
    if (view.Table(params, paramCount, kMdbParameterBytes)) {
        for (int32_t i = 0; i < paramCount; ++i) {
            const int64_t p = params + int64_t{i} * kMdbParameterBytes;
            MaterialParam param;
            for (int k = 0; k < 4; ++k) param.value[k] = view.F32(p + 4 * k);
            std::memcpy(param.rest, view.At(p + 16), 16);
            if (!view.Ascii(view.Rel(p, 24), param.name)) {
                tpk::DebugPrint("material parameter %d without a readable name\n", i);
                // Only the parameter with the unreadable name is dropped, so the kept list can be
                // shorter than the stored count.
                continue;
            }
            material.params.push_back(param);
        }
    } else {
        tpk::DebugPrint("material %d: parameter table outside the file\n", index);
    }

    std::u16string templateName;
    // A failed read can leave part of the text behind, which would otherwise be taken for a
    // template name.
    if (!view.Utf16(view.Rel(record, 8), templateName)) templateName.clear();
    // A name of at most one character counts as no template. The default material is used, yet the
    // id, draw order, blend mode, flags and parameters read above remain.
    if (templateName.size() <= 1) {
        LoadDefault(material, device, render);
        return;
    }
    const std::u16string path = Setting().shaderFolder + u"\\" + templateName + u".tpo";
    if (!material.material->CreateFromFile(device, path.c_str(), ShareOf(render))) {
        tpk::DebugPrint(u"マテリアルの読み込みに失敗。\nデフォルトマテリアルを読み込みます。%ls\n", path.c_str());
        // Unlike the case without a template name, a named template that fails to load also
        // discards the parameters read from the record.
        material.params.clear();
        LoadDefault(material, device, render);
        return;
    }
    const int64_t refs = view.Rel(record, 20);
    const int32_t refCount = view.I32(record + 24);
    if (!view.Table(refs, refCount, kMdbTextureRefBytes)) {
        tpk::DebugPrint("material %d: texture-reference table outside the file\n", index);
        return;
    }
    for (int32_t i = 0; i < refCount; ++i) {
        const int64_t ref = refs + int64_t{i} * kMdbTextureRefBytes;
        const int32_t id = view.I32(ref);
        const TextureTableEntry* found = nullptr;
        // The first entry with the id wins when the table holds duplicates.
        for (const TextureTableEntry& t : table)
            if (t.id == id) {
                found = &t;
                break;
            }
        if (!found || !found->hasFile) {
            // An id of -1 is skipped silently; any other id without a usable table entry is
            // reported and skipped.
            if (id != -1)
                tpk::DebugPrint(u"指定IDのテクスチャが不明  mtl:%ls ref_tex_id:%d \n",
                                material.name ? material.name : u"", id);
            continue;
        }
        // The lookup gives null when there is no group, no such resource, or a resource of another
        // type. The binding is still made then, so the sampler settings take effect without a
        // texture.
        auto* texture =
            textures ? dynamic_cast<TextureResource*>(textures->FindResource(found->file.c_str())) : nullptr;
        TextureBinding binding;
        BindTexture(binding, device, view, ref, material, texture);
        material.textures.push_back(binding);
    }
    // Reached only after the template loaded and its reference table passed the check. Load picks
    // the model's default material by this flag.
    material.fallback = false;
}

// Reads ten ints starting at byte 8 without a range check of its own, so Load must have tested the
// blob's size before. Table offsets here count from the start of the blob, unlike the
// record-relative ones that Rel resolves.
bool ReadHeader(const MdbView& view, Header& h) {
    int32_t* fields[] = {&h.nameCount, &h.names,     &h.nodeCount,     &h.nodes,        &h.meshCount,
                               &h.meshes,    &h.materialCount, &h.materials, &h.textureCount, &h.textures};
    // The pointer list follows the order in the file: field 2, the node count, is at byte 16 and
    // field 3, the node table, at byte 20.
    for (int i = 0; i < 10; ++i) *fields[i] = view.I32(8 + 4 * i);
    struct Table {
        const char* what;
        int32_t count, offset, size;
    };
    const Table tables[] = {{"name", h.nameCount, h.names, 4},
                            {"node", h.nodeCount, h.nodes, kMdbNodeBytes},
                            {"mesh", h.meshCount, h.meshes, kMdbMeshBytes},
                            {"material", h.materialCount, h.materials, kMdbMaterialBytes},
                            {"texture", h.textureCount, h.textures, kMdbTextureBytes}};
    for (const Table& t : tables) {
        // Passing this check also proves each count non-negative, which the later casts to size_t
        // and the resizes rely on.
        if (!view.Table(t.offset, t.count, t.size)) {
            tpk::DebugPrint("MDB0: %s table (%d records at %d) outside the file\n", t.what, t.count, t.offset);
            return false;
        }
    }
    return true;
}

// Validates one sub-mesh record, creates its buffers and builds its non-instanced technique slots.
// The model's materials must already be loaded, since both the material index and the techniques
// come from them. A false result makes Load refuse the model.
bool BuildSubMesh(SubMesh& s, xgl::gs::Device* device, const ModelResource& model, const MdbView& view,
                  int64_t record) {
    s.topology = view.U8(record) != 0 ? 5 : 4;
    s.skinned = view.U8(record + 1) != 0;
    s.variant = static_cast<int8_t>(view.U8(record + 2));
    // The variant is added to a slot base, so a value above 4 would land on an instancing slot or
    // in the next group.
    if (s.variant < 0 || s.variant > 4) {
        tpk::DebugPrint("MDB0: skinning variant %d outside 0-4\n", s.variant);
        return false;
    }
    s.materialIndex = view.I32(record + 4);
    s.stride = view.U16(record + 16);
    s.elementCount = view.U16(record + 18);
    s.vertexCount = view.I32(record + 20);
    s.instancingKey = view.I32(record + 24);
    s.indexCount = view.I32(record + 32);
    // The stored index is kept in materialIndex, while material holds the one to use after the
    // fallback to the default. Only the latter is valid for indexing the material list.
    s.material = model.ResolveMaterial(s.materialIndex);
    if (s.material < 0) {
        tpk::DebugPrint("MDB0: sub-mesh without a material\n");
        return false;
    }
    // Table checks only the offset for records of 0 bytes, so vertices without a size would pass
    // the range test below.
    if (s.vertexCount > 0 && s.stride == 0) {
        tpk::DebugPrint("MDB0: sub-mesh with %d vertices of 0 bytes\n", s.vertexCount);
        return false;
    }
    const int64_t elements = view.Rel(record, 12);
    const int64_t vertexData = view.Rel(record, 28);
    const int64_t indexData = view.Rel(record, 36);
    if (!view.Table(elements, s.elementCount, kMdbElementBytes) || s.vertexCount < 0 || s.indexCount < 0 ||
        !view.Table(vertexData, s.vertexCount, s.stride) || !view.Table(indexData, s.indexCount, 2)) {
        tpk::DebugPrint("MDB0: sub-mesh data outside the file\n");
        return false;
    }
    // Indices past the vertices would make the GPU fetch outside the vertex
    // buffer; 0xFFFF is a strip's restart.
    for (int32_t i = 0; i < s.indexCount; ++i) {
        const uint16_t index = view.U16(indexData + int64_t{i} * 2);
        // With 100 vertices, index 99 passes and 100 is refused. The value 0xFFFF is let through
        // for strips only; in a list it is an ordinary index and must name a vertex.
        if (index >= s.vertexCount && !(s.topology == 5 && index == 0xFFFF)) {
            tpk::DebugPrint("MDB0: index %u past the %d vertices\n", index, s.vertexCount);
            return false;
        }
    }
    auto buffers = tpk::ut::MakeShared<SubMeshBuffers>();
    s.buffers = buffers;
    // Buffers are created only after all ranges and indices have been checked. Without a device,
    // or with a count of zero, they are left uncreated.
    if (device && s.vertexCount > 0 && s.stride > 0)
        buffers->vertices.Create(device, static_cast<uint32_t>(s.vertexCount), s.stride, view.At(vertexData));
    if (device && s.indexCount > 0)
        buffers->indices.Create(device, static_cast<uint32_t>(s.indexCount), view.At(indexData));
    for (uint32_t i = 0; i < s.elementCount; ++i) {
        const int64_t e = elements + int64_t{i} * kMdbElementBytes;
        std::string semantic;
        if (!view.Ascii(view.Rel(e, 12), semantic)) {
            tpk::DebugPrint("MDB0: vertex element %u without a readable name\n", i);
            return false;
        }
        xgl::gs::VertexElement element;
        element.stream = 0;
        // The element keeps a bare pointer and outlives the local string, so it needs the interned
        // copy.
        element.semantic = InternSemantic(semantic);
        element.semanticIndex = static_cast<uint32_t>(view.I32(e + 8));
        element.format = static_cast<uint32_t>(view.I32(e));
        element.offset = static_cast<uint32_t>(view.I32(e + 4));
        // An element reaching past the vertex would read past the buffer's end.
        const uint64_t bytes = pal::gpu::FormatBytes(xgl::gs::VertexFormatToNative(element.format));
        // The sum is made in 64 bits so that a large offset cannot wrap. In a 32-byte vertex, an
        // 8-byte element at 24 ends at exactly 32 and passes, while a 12-byte one would end at 36
        // and is refused.
        if (view.I32(e + 4) < 0 || uint64_t{element.offset} + bytes > s.stride) {
            tpk::DebugPrint("MDB0: vertex element %hs at %d outside the %u-byte vertex\n", semantic.c_str(),
                            view.I32(e + 4), s.stride);
            return false;
        }
        buffers->elements.push_back(element);
    }
    const ModelMaterial& material = model.materials.materials[s.material];
    for (uint32_t slot = 0; slot < kTechniqueSlots; ++slot) {
        // These are the instancing slots. Their layouts also need the per-instance elements, which
        // are known only once all sub-meshes of the mesh are read; CreateInstancing builds them.
        if (slot == 5 || slot == 6 || slot == 12 || slot == 13 || slot == 19 || slot == 20) continue;
        // A sub-mesh without skinning gets just the base slot of each pass: 0, 7 and 14.
        if (!s.skinned && slot != 0 && slot != 7 && slot != 14) continue;
        buffers->BuildSlot(slot, material, buffers->elements.data(), static_cast<uint32_t>(buffers->elements.size()));
    }
    uint32_t slot = static_cast<uint32_t>(s.variant);
    // Deferred is preferred for a named material whose blend mode is not 2, if the shader has that
    // technique. Variant 3 then moves from slot 3 to slot 10; otherwise it stays on the forward
    // slot 3. The sub-mesh is refused if the chosen slot has no technique.
    if (material.blendMode != 2 && material.name && buffers->techniques[slot + 7] >= 0) slot += 7;
    if (buffers->techniques[slot] < 0) {
        tpk::DebugPrint("MDB0: the material's shader has no technique %s\n", kTechniqueNames[slot]);
        return false;
    }
    return true;
}

// Builds the instancing slots from the sub-mesh's own vertex elements followed by per-instance
// ones on stream 1. It needs the mesh's complete instance records. The result is true when at
// least one slot of each of the two sets was built.
bool CreateInstancing(SubMesh& s, const Mesh& mesh, const ModelMaterial& material, int32_t extra) {
    SubMeshBuffers& b = *s.buffers;
    // Works on a copy, so the elements used for the ordinary slots stay unchanged.
    std::vector<xgl::gs::VertexElement> list = b.elements;
    for (size_t r = 0; r < mesh.instanceElements.size(); ++r) {
        const InstanceElement& ie = mesh.instanceElements[r];
        // Record 0 goes to every sub-mesh of the mesh; any other record goes only to sub-meshes
        // with the same instancing key.
        if (r != 0 && ie.key != s.instancingKey) continue;
        const uint32_t rows = ie.info.first, columns = ie.info.second;
        if (ie.info.kind != 0 && ie.info.kind != 1) continue;
        // A shader input spans at most four components, so each row becomes an element with its
        // own semantic index. A record of 4 rows and 4 columns at offset 0 gives indices 0 to 3 at
        // offsets 0, 16, 32 and 48.
        for (uint32_t row = 0; row < rows; ++row) {
            xgl::gs::VertexElement e;
            e.stream = 1;
            e.classification = 1;
            e.stepRate = 1;
            e.semantic = InternSemantic(ie.info.name);
            e.semanticIndex = row;
            e.offset = static_cast<uint32_t>(ie.offset) + row * columns * 4;
            static const uint32_t kFloat[5] = {0, 30, 12, 4, 1};
            static const uint32_t kInt[5] = {0, 32, 14, 6, 3};
            // The column count picks the format, and index 0 of both tables is unused. A count
            // outside 1 to 4 gives format 0.
            e.format = columns >= 1 && columns <= 4 ? (ie.info.kind == 1 ? kFloat[columns] : kInt[columns]) : 0;
            list.push_back(e);
        }
    }
    const uint32_t count = static_cast<uint32_t>(list.size());
    bool first = false;
    // The |= form calls BuildSlot for each slot even after one has succeeded; a short-circuiting
    // || would leave the rest unbuilt. These three must be built before the list is changed for
    // the second set.
    for (uint32_t slot : {5u, 19u, 12u}) first |= b.BuildSlot(slot, material, list.data(), count);
    for (size_t i = 1; i < list.size(); ++i) list[i].offset += static_cast<uint32_t>(extra);
    bool second = false;
    for (uint32_t slot : {6u, 20u, 13u}) second |= b.BuildSlot(slot, material, list.data(), count);
    return first && second;
}

// Reads one mesh in three passes: build the sub-meshes, collect the instance records of all their
// shaders, then build the instancing slots from the full list. Nodes and materials must already be
// loaded.
bool BuildMesh(Mesh& mesh, xgl::gs::Device* device, const ModelResource& model, const MdbView& view, int64_t record,
               int32_t extra) {
    mesh.id = view.I32(record);
    mesh.node = view.I32(record + 4);
    // A node of -1 is accepted as no node; any other value must name an existing one.
    if (mesh.node < -1 || mesh.node >= static_cast<int32_t>(model.nodes.size())) {
        tpk::DebugPrint("MDB0: mesh %d names node %d of %zu\n", mesh.id, mesh.node, model.nodes.size());
        return false;
    }
    const int32_t count = view.I32(record + 8);
    const int64_t table = view.Rel(record, 12);
    if (!view.Table(table, count, kMdbSubMeshBytes)) {
        tpk::DebugPrint("MDB0: sub-mesh table of mesh %d outside the file\n", mesh.id);
        return false;
    }
    mesh.subMeshes.resize(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        if (!BuildSubMesh(mesh.subMeshes[i], device, model, view, table + int64_t{i} * kMdbSubMeshBytes)) return false;
        // One skinned sub-mesh marks the whole mesh as skinned, which keeps Load from setting the
        // bound-node mode.
        mesh.skinned |= mesh.subMeshes[i].skinned;
    }
    // Per-instance records: the first parameter of the first sub-mesh is the
    // instance matrix; every other parameter adds a record.
    int32_t offset = 0;
    for (size_t i = 0; i < mesh.subMeshes.size(); ++i) {
        const SubMesh& s = mesh.subMeshes[i];
        const xgl::ren::MaterialProgram* program = model.materials.materials[s.material].material->Program();
        if (!program) continue;
        for (size_t j = 0; j < program->instancingInfos.Count(); ++j) {
            const xgl::ren::InstancingInfo& info = program->instancingInfos[j];
            const bool matrix = i == 0 && j == 0;
            // Only the first parameter of the first sub-mesh may add the matrix record. Later
            // sub-meshes receive that one through CreateInstancing, so repeating it would only
            // widen the stride.
            if (!matrix && info.name == "INSTANCING_MATRIX") continue;
            InstanceElement e;
            e.info = info;
            e.offset = offset;
            e.secondOffset = offset + extra;
            e.key = s.instancingKey;
            e.materialIndex = matrix ? -1 : s.materialIndex;
            // Offsets are packed, four bytes per component. A 4 by 4 record followed by a 1 by 4
            // one is placed at 0 and 64, giving a stride of 80. Other kinds take no space, and
            // CreateInstancing adds no element for them.
            if (info.kind == 0 || info.kind == 1) offset += info.first * info.second * 4;
            mesh.instanceElements.push_back(e);
        }
    }
    mesh.instanceStride = mesh.instanceElements.empty() ? 0 : offset;
    // Runs after the collecting loop because a sub-mesh also needs records added by later ones
    // with its key. A failure here only leaves instancingReady false; the mesh is still loaded.
    if (!mesh.instanceElements.empty())
        for (SubMesh& s : mesh.subMeshes)
            s.instancingReady = CreateInstancing(s, mesh, model.materials.materials[s.material], extra);
    return true;
}

}  // namespace

// Loads the texture from memory and, if a streaming archive is given, asks for its replacement
// from there. An empty result means there was no device or the data could not be loaded.
tpk::ut::SmartPtr<ResourceBase> TextureResource::Loader(xgl::gs::Device* device, RenderSystemResource*,
                                                        const char16_t* lodArchivePath, const char16_t* fullPath,
                                                        const char16_t* name, const void* data, uint64_t size,
                                                        ResourceGroup&) {
    auto resource = tpk::ut::MakeShared<TextureResource>();
    if (!device || !resource->texture.LoadFromMemory(*device, tpk::fs::PathKey(fullPath), data, size)) return {};
    if (lodArchivePath) {
        xgl::ren::StreamResourceManager& streams = xgl::ren::StreamResourceManager::Get();
        tpk::ut::SmartPtr<xgl::ren::StreamResourceManager::Archive> archive =
            streams.GetArchive(tpk::fs::PathKey(lodArchivePath));
        // A streaming archive that is not found is no error; the texture stays as loaded from
        // memory.
        if (archive) streams.reqReplaceTexture(resource->texture, archive, name);
    }
    return resource;
}

ModelResource::~ModelResource() = default;

// With three materials and default 1, index 2 stays 2, while 5 and -1 become 1. Without a default
// the result can be -1, which BuildSubMesh turns into a refusal.
int32_t ModelResource::ResolveMaterial(int32_t index) const {
    if (index >= 0 && static_cast<size_t>(index) < materials.materials.size()) return index;
    return materials.defaultIndex;
}

int32_t ModelResource::FindNodeIndex(const char16_t* name) const {
    if (!name) return -1;
    auto it = nodeNames.find(name);
    return it == nodeNames.end() ? -1 : it->second;
}

// Expects a freshly made object, because the lists are resized or appended to but not cleared
// first. On failure the object is left partly filled and should be dropped, as Loader does. A null
// device is tolerated by the buffer and sampler steps here.
bool ModelResource::Load(xgl::gs::Device* device, RenderSystemResource* render, const void* data, uint64_t size,
                         ResourceGroup* textures) {
    // This must come before ReadHeader, which reads the header fields unchecked.
    if (!data || size < kMdbHeaderBytes) {
        tpk::DebugPrint("MDB0: no data or shorter than the header (%llu bytes)\n", static_cast<unsigned long long>(size));
        return false;
    }
    tpk::ByteSwapContext context;
    const int check = tpk::CheckFileHeader(context, kMdbId, data, size);
    if (check == tpk::kHeaderInvalid) {
        tpk::DebugPrint("MDB0: not a model file of version %u\n", kMdbVersion);
        return false;
    }
    if (check == tpk::kHeaderSwap) {
        // Models are used as stored; the loader has no converter for them.
        tpk::DebugPrint("MDB0: model stored in the other byte order is refused\n");
        return false;
    }
    const MdbView view(data, size);
    Header h;
    if (!ReadHeader(view, h)) return false;
    // ReadHeader has already refused negative counts, so the cast cannot turn one into a large
    // number.
    if (static_cast<uint32_t>(h.nodeCount) > kMaxModelNodes) {
        tpk::DebugPrint("MDB0: %d nodes, more than the %u bone matrices of the staging area\n", h.nodeCount,
                        kMaxModelNodes);
        return false;
    }

    // Sized once, before anyone takes a pointer: materials and nodes keep c_str pointers into
    // these strings, and a later resize could move them.
    names.resize(static_cast<size_t>(h.nameCount));
    for (int32_t i = 0; i < h.nameCount; ++i) {
        const int64_t at = h.names + int64_t{i} * 4;
        // A name entry is an offset from its own position: an entry at 100 holding 24 points to
        // text at 124.
        if (!view.Utf16(view.Rel(at, 0), names[i])) {
            tpk::DebugPrint("MDB0: name %d outside the file\n", i);
            return false;
        }
    }

    std::vector<TextureTableEntry> table(static_cast<size_t>(h.textureCount));
    for (int32_t i = 0; i < h.textureCount; ++i) {
        const int64_t at = h.textures + int64_t{i} * kMdbTextureBytes;
        table[i].id = view.I32(at);
        // An unreadable file name does not refuse the model; the entry is marked, and materials
        // that refer to it skip the texture.
        table[i].hasFile = view.Utf16(view.Rel(at, 8), table[i].file);
    }

    materials.defaultIndex = -1;
    if (h.materialCount > 0) {
        materials.materials.resize(static_cast<size_t>(h.materialCount));
        for (int32_t i = 0; i < h.materialCount; ++i) {
            LoadMaterial(materials.materials[i], device, render, view, h.materials + int64_t{i} * kMdbMaterialBytes, i,
                         names, textures, table);
            // If several materials fell back, the last one becomes the model's default.
            if (materials.materials[i].fallback) materials.defaultIndex = i;
        }
    } else {
        // A model without materials gets a single default one, so any index a sub-mesh stores
        // resolves to 0.
        materials.materials.resize(1);
        LoadMaterial(materials.materials[0], device, render, view, -1, 0, names, textures, table);
        materials.defaultIndex = 0;
    }

    nodes.resize(static_cast<size_t>(h.nodeCount));
    for (int32_t i = 0; i < h.nodeCount; ++i) {
        const int64_t at = h.nodes + int64_t{i} * kMdbNodeBytes;
        ResourceNode& n = nodes[i];
        n.index = view.I32(at);
        n.parent = view.I32(at + 4);
        n.sibling = view.I32(at + 8);
        n.child = view.I32(at + 12);
        const int32_t nameIndex = view.I32(at + 16);
        n.kept = view.I32(at + 20);
        n.keptByte = view.U8(at + 24);
        n.value = static_cast<int8_t>(view.U8(at + 25));
        n.boxFlag = view.U8(at + 26) == 1;
        view.Matrix(at + 32, n.local);
        view.Matrix(at + 96, n.inverseBind);
        for (int k = 0; k < 4; ++k) {
            n.halfExtents[k] = view.F32(at + 160 + 4 * k);
            n.centre[k] = view.F32(at + 176 + 4 * k);
        }
        // Links are followed by the instances: each must name a later node
        // (depth-first order) or none.
        auto link = [&](int32_t v, bool forward) {
            // Children and siblings must lie strictly after the node and the parent strictly
            // before it. Walks along these links therefore cannot loop, and a pass in index order
            // meets a parent before its children. For node 3, parent 1 and child 4 pass, while
            // child 2 is refused; node 0 can have no parent.
            return v == -1 || (v >= 0 && v < h.nodeCount && (forward ? v > i : v < i));
        };
        if (!link(n.parent, false) || !link(n.sibling, true) || !link(n.child, true)) {
            tpk::DebugPrint("MDB0: node %d has links outside the depth-first order\n", i);
            return false;
        }
        // A name index out of range is tolerated; the node is then absent from the name lookup.
        if (nameIndex >= 0 && nameIndex < h.nameCount) {
            n.name = names[nameIndex].c_str();
            // emplace keeps an existing entry, so among nodes of the same name FindNodeIndex
            // returns the first.
            nodeNames.emplace(names[nameIndex], i);
        }
    }

    meshes.resize(static_cast<size_t>(h.meshCount));
    for (int32_t i = 0; i < h.meshCount; ++i) {
        // A sub-mesh of a model whose materials all loaded may still ask for
        // the default material: give the model one.
        if (materials.defaultIndex < 0) {
            const int64_t table = view.Rel(h.meshes + int64_t{i} * kMdbMeshBytes, 12);
            const int32_t count = view.I32(h.meshes + int64_t{i} * kMdbMeshBytes + 8);
            bool needsDefault = false;
            // A table outside the file is passed over silently here, since BuildMesh repeats the
            // check and refuses the model.
            if (view.Table(table, count, kMdbSubMeshBytes))
                for (int32_t k = 0; k < count; ++k) {
                    const int32_t index = view.I32(table + int64_t{k} * kMdbSubMeshBytes + 4);
                    needsDefault |= index < 0 || index >= h.materialCount;
                }
            if (needsDefault) {
                // Appending can move the materials in memory but keeps their indices, and finished
                // sub-meshes store only indices.
                materials.materials.emplace_back();
                LoadDefault(materials.materials.back(), device, render);
                materials.defaultIndex = static_cast<int32_t>(materials.materials.size() - 1);
            }
        }
        if (!BuildMesh(meshes[i], device, *this, view, h.meshes + int64_t{i} * kMdbMeshBytes, 0)) return false;
    }
    // A model with exactly one mesh and no skinned sub-mesh is tied to that mesh's node, which may
    // be -1 if the mesh names none.
    if (meshes.size() == 1 && !meshes[0].skinned) {
        boundNodeMode = true;
        boundNode = meshes[0].node;
    }
    return true;
}

// Returns an empty handle when Load fails, which also destroys the partly filled model.
tpk::ut::SmartPtr<ResourceBase> ModelResource::Loader(xgl::gs::Device* device, RenderSystemResource* render,
                                                      const char16_t*, const char16_t* fullPath, const char16_t*,
                                                      const void* data, uint64_t size, ResourceGroup& textures) {
    auto model = tpk::ut::MakeShared<ModelResource>();
    if (!model->Load(device, render, data, size, &textures)) {
        tpk::DebugPrint(u"model cannot be loaded: %ls\n", fullPath ? fullPath : u"");
        return {};
    }
    return model;
}

}  // namespace res

// Finds the slot's technique in the material's shader and creates the matching vertex layout. The
// result is true only when both succeed. Elements and count must describe the vertex streams this
// slot will be drawn with.
bool SubMeshBuffers::BuildSlot(uint32_t slot, const res::ModelMaterial& material, const xgl::gs::VertexElement* list,
                               uint32_t count) {
    // Cleared first, so each early return below leaves the slot marked as having no technique.
    techniques[slot] = -1;
    const xgl::ren::MaterialProgram* program = material.material ? material.material->Program() : nullptr;
    if (!program) return false;
    const int64_t technique = program->FindTechnique(kTechniqueNames[slot]);
    if (technique < 0) return false;
    // Stored before the layout is made: the index says only that the shader has the technique,
    // while the return value also covers the layout.
    techniques[slot] = technique;
    const xgl::ren::ProgramPass* pass = program->GetPass(technique, 0);
    // An input layout is checked against a vertex shader's input signature, so the bytecode of the
    // technique's first pass is needed. A pass without a vertex shader gives null and is reported
    // below.
    const xgl::ren::ProgramShader* vs =
        pass && pass->shaders[0] >= 0 ? &program->shaders[static_cast<size_t>(pass->shaders[0])] : nullptr;
    xgl::gs::Device* device = material.material->GetDevice();
    if (!vs || !device || !layouts[slot].Create(*device, list, count, vs->bytecode.Data(),
                                                static_cast<uint32_t>(vs->bytecode.Count()))) {
        tpk::DebugPrint(u"頂点宣言初期化に失敗(%2d:%ls) %hs \n", slot, material.name ? material.name : u"",
                        kTechniqueNames[slot]);
        return false;
    }
    return true;
}

}  // namespace tpm
