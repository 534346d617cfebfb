/*
 * Turns a TPO document into techniques, passes and stage blobs, and a shader's reflection into
 * tables of blocks, samplers and textures. Parse walks the document's names: one reserved name
 * carries the instancing table, and every other name with a value becomes a technique whose value
 * is an array of passes, each an array of stage entries. Blobs go into one flat list and a pass
 * refers to them by index. Their bytes are not copied here, so the memory GetData points to has to
 * outlive the description.
 */
#include "graphics/render/EffectDescription.h"

#include <cstring>

#include "base/data/Tpo.h"
#include "base/text/DebugPrint.h"
#include "base/text/Utf.h"
#include "graphics/device/Shader.h"
#include "platform/gpu/ShaderBlob.h"

namespace xgl::ren {

namespace gpu = pal::gpu;

namespace {

// Two 4-byte integers, the key offset and then the value index: entry 3 starts 24 bytes after
// nameOffset.
constexpr size_t kNameEntryBytes = 8;
constexpr size_t kInstancingNameUnits = 32;

std::string Narrow(const char16_t* text) { return text ? tpk::text::Utf16ToUtf8(text) : std::string(); }

// The name entry's key: stored as an offset from the entry itself.
const char16_t* NameAt(const tpk::TpoDocument& doc, int32_t i, int32_t* valueIndex) {
    // The caller keeps i within 0 to nameCount - 1. The fields are read with memcpy, so the entry
    // needs no particular alignment.
    const tpk::TpoHeader* header = doc.GetHeader();
    const uint8_t* entry = doc.GetBlob() + header->nameOffset + kNameEntryBytes * static_cast<size_t>(i);
    int32_t keyOffset;
    std::memcpy(&keyOffset, entry, 4);
    std::memcpy(valueIndex, entry + 4, 4);
    return reinterpret_cast<const char16_t*>(entry + keyOffset);
}

// Compares at most 32 units and stops at the first difference or the shared terminator, so neither
// string is read past its end. Names that agree in all 32 units count as equal, whatever follows.
bool IsInstancingName(const char16_t* name) {
    for (size_t i = 0; i < kInstancingNameUnits; ++i) {
        if (name[i] != kInstancingInfoName[i]) return false;
        if (name[i] == 0) return true;
    }
    return true;
}

// Each element holds type, first, second, name and second name, in that order. The types "float",
// "half", "int" give the kinds 1, 1, 0.
void ReadInstancingInfos(const tpk::TpoValue& array, tpk::ut::Buffer<InstancingInfo>& out) {
    // An unknown type name keeps the kind of the element before; the first
    // element then counts as an int.
    int32_t kind = 0;
    for (int32_t i = 0; i < array.GetArrayCount(); ++i) {
        const tpk::TpoValue* element = array.GetElement(i);
        // A skipped element leaves kind alone, so the next unknown type still takes the kind of
        // the last element that was read.
        if (!element || element->GetArrayCount() < 5) {
            tpk::DebugPrint("EffectDescription::Parse: instancing info %d has fewer than five values\n", i);
            continue;
        }
        const std::string type = Narrow(element->GetElement(0)->GetString());
        if (type == "float") kind = 1;
        else if (type == "int") kind = 0;
        InstancingInfo info;
        info.kind = kind;
        // Only the low 8 bits survive: 256 is stored as 0.
        info.first = static_cast<uint8_t>(element->GetElement(1)->GetInt());
        info.second = static_cast<uint8_t>(element->GetElement(2)->GetInt());
        info.name = Narrow(element->GetElement(3)->GetString());
        info.secondName = Narrow(element->GetElement(4)->GetString());
        out.Append(std::move(info));
    }
}

}  // namespace

void EffectDescription::Clear() {
    blobs.Clear();
    techniques.Clear();
    instancingInfos.Clear();
}

// Parse fills the returned technique completely before it adds the next, so the reference is not
// used after the list grows again.
EffectTechnique& EffectDescription::AddTechnique(const std::string& name) {
    EffectTechnique technique;
    technique.name = name;
    techniques.Append(std::move(technique));
    return techniques.Back();
}

EffectPass& EffectDescription::AddPass(EffectTechnique& technique, const std::string& name) {
    EffectPass pass;
    pass.name = name;
    technique.passes.Append(std::move(pass));
    return technique.passes.Back();
}

// False means no document, a failed attach or another version, and the lists are then empty.
// Unusable entries further in are skipped without failing the parse.
bool EffectDescription::Parse(void* document, size_t size) {
    Clear();
    tpk::TpoDocument doc;
    if (!document || !doc.Attach(document, size)) return false;
    if (doc.GetHeader()->version != tpk::kTpoVersion) {
        tpk::DebugPrint("invalid TPO data : %llX\n", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(document)));
        return false;
    }
    const int32_t names = doc.GetHeader()->nameCount;
    for (int32_t i = 0; i < names; ++i) {
        int32_t valueIndex = -1;
        const char16_t* name = NameAt(doc, i, &valueIndex);
        // The entry's own value index: documents written in another value
        // order than their sorted names still pair each name with its value.
        const tpk::TpoValue* value = doc.GetValue(valueIndex);
        if (!value) continue;
        if (IsInstancingName(name)) {
            ReadInstancingInfos(*value, instancingInfos);
            continue;
        }
        EffectTechnique& technique = AddTechnique(Narrow(name));
        for (int32_t p = 0; p < value->GetArrayCount(); ++p) {
            // A pass is added even when its stage array is missing, so pass indices and the names
            // "0", "1" match the array positions.
            EffectPass& pass = AddPass(technique, std::to_string(p));
            const tpk::TpoValue* stages = value->GetElement(p);
            for (int32_t k = 0; k < static_cast<int32_t>(kEffectStages); ++k) {
                const tpk::TpoValue* entry = stages ? stages->GetElement(k) : nullptr;
                // A missing or integer entry means no blob for this stage, and the pass keeps its
                // initial index. Any other entry that yields no data still gets a blob, with null
                // bytes and size 0.
                if (!entry || entry->Is(tpk::TpoValueType::Int)) continue;
                EffectBlob blob;
                blob.type = k;
                size_t bytes = 0;
                blob.bytes = entry->Is(tpk::TpoValueType::Data) && entry->value != 0 ? entry->GetData(&bytes) : nullptr;
                blob.size = blob.bytes ? bytes : 0;
                // The index is taken before the append: with 5 blobs stored, the pass records 5
                // and the new blob lands there.
                pass.blobs[k] = static_cast<int64_t>(blobs.Count());
                blobs.Append(blob);
            }
        }
    }
    return true;
}

// Adds to the summary without clearing it, so a later read overwrites entries with the same slot
// or name and keeps the rest. Only a null reflection gives false; entries that cannot be described
// are skipped.
bool ReadReflectionSummary(ReflectionSummary& summary, const gpu::ShaderReflection* reflection) {
    if (!reflection) return false;
    gpu::ShaderDesc desc;
    reflection->GetDesc(&desc);
    for (uint32_t i = 0; i < desc.ConstantBuffers; ++i) {
        gpu::ShaderBufferDesc buffer;
        if (gpu::Failed(reflection->GetConstantBufferDesc(i, &buffer)) || !buffer.Name) continue;
        gpu::ShaderInputBindDesc bind;
        // The buffer's index is not its slot, so the binding is looked up by name: buffer 0 bound
        // at slot 3 is stored under blocks[3].
        if (gpu::Failed(reflection->GetResourceBindingDescByName(buffer.Name, &bind)) ||
            bind.Type != gpu::ShaderInputType::ConstantBuffer)
            continue;
        ReflectionBlock& block = summary.blocks[static_cast<int32_t>(bind.BindPoint)];
        block.name = buffer.Name;
        block.size = buffer.Size;
        block.slot = static_cast<int32_t>(bind.BindPoint);
        for (uint32_t j = 0; j < buffer.Variables; ++j) {
            gpu::ShaderVariableDesc var;
            if (gpu::Failed(reflection->GetVariableDesc(i, j, &var)) || !var.Name) continue;
            ReflectionVariable& out = block.variables[var.Name];
            out.offset = var.StartOffset;
            out.size = var.Size;
            // Bytes from an earlier read of the same variable are dropped first. A 16-byte
            // variable without a default value then holds 16 zeros, and one of size 0 stays empty.
            out.defaults.Free();
            if (var.Size) out.defaults.Resize(var.Size, 0);
            if (var.DefaultValue && var.Size) std::memcpy(out.defaults.Data(), var.DefaultValue, var.Size);
        }
    }
    for (uint32_t i = 0; i < desc.BoundResources; ++i) {
        gpu::ShaderInputBindDesc bind;
        if (gpu::Failed(reflection->GetResourceBindingDesc(i, &bind)) || !bind.Name) continue;
        std::map<std::string, ReflectionBinding>* table = nullptr;
        if (bind.Type == gpu::ShaderInputType::Sampler) table = &summary.samplers;
        else if (bind.Type == gpu::ShaderInputType::Texture) table = &summary.textures;
        // Constant buffers were handled above, and other kinds of input are left out.
        if (!table) continue;
        ReflectionBinding& b = (*table)[bind.Name];
        b.first = static_cast<int32_t>(bind.BindPoint);
        // An array of 4 textures bound at slot 2 gives first 2 and count 4, covering slots 2 to 5.
        b.count = bind.BindCount;
    }
    return true;
}

// A shader whose GetReflection returns null gives false and leaves the summary unchanged.
bool ReadReflectionSummary(ReflectionSummary& summary, const gs::ShaderBase& shader) {
    return ReadReflectionSummary(summary, shader.GetReflection());
}

}  // namespace xgl::ren
