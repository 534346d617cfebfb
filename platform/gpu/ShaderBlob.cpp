/*
 * Turns the bytes of a shader blob into a checked view and then into a ShaderReflection that owns
 * its data. ParseShaderBlob tests the blob header and the bounds of both sections and has a
 * ReflectionReader check the tables and pools. ReflectShader calls it first, reads the records
 * through a reader of its own and tests the offsets inside each record as it goes. Numbers are
 * read little-endian, and a failed test of the blob leaves a trace line. The finished object is
 * not changed afterwards, so the descriptions its getters hand out point straight into it.
 */
#include "platform/gpu/ShaderBlob.h"

#include <cstring>
#include <new>

#include "platform/os/TraceLine.h"

namespace pal::gpu {
namespace {

// Assembles the value byte by byte, so neither the host's byte order nor the alignment of p
// matters: the bytes 10 01 00 00 give 0x110, which is 272. The caller has to know that four bytes
// are there.
uint32_t ReadU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// A byte range inside a section; every read goes through Fits first.
bool Fits(uint64_t offset, uint64_t bytes, uint64_t total) { return offset <= total && bytes <= total - offset; }

// Number of records of one table, and where they start in bytes from the section's start.
struct Table {
    uint32_t count = 0;
    uint32_t offset = 0;
};

// The checked reflection section.
class ReflectionReader {
public:
    ReflectionReader(const uint8_t* bytes, uint32_t size) : m_bytes(bytes), m_size(size) {}

    // Must succeed before Record, Name or Data is used, since they rely on the offsets stored
    // here. The header holds four pairs of count and offset in its first 32 bytes, then offset and
    // size of the string pool and of the data pool.
    bool Check() {
        if (m_size < kShaderReflectionHeaderBytes) return Fail("reflection header truncated");
        const uint32_t* sizes[] = {&kShaderBufferRecordBytes, &kShaderVariableRecordBytes, &kShaderResourceRecordBytes,
                                   &kShaderInputRecordBytes};
        Table* tables[] = {&buffers, &variables, &resources, &inputs};
        for (int i = 0; i < 4; ++i) {
            tables[i]->count = ReadU32(m_bytes + i * 8);
            tables[i]->offset = ReadU32(m_bytes + i * 8 + 4);
            // The product is formed in 64 bits: 0x10000000 buffer records of 16 bytes would come
            // out as 0 in 32 bits and pass.
            if (!Fits(tables[i]->offset, static_cast<uint64_t>(tables[i]->count) * *sizes[i], m_size))
                return Fail("reflection table outside the section");
        }
        m_stringsOffset = ReadU32(m_bytes + 32);
        m_stringsSize = ReadU32(m_bytes + 36);
        m_dataOffset = ReadU32(m_bytes + 40);
        m_dataSize = ReadU32(m_bytes + 44);
        if (!Fits(m_stringsOffset, m_stringsSize, m_size) || !Fits(m_dataOffset, m_dataSize, m_size))
            return Fail("reflection pool outside the section");
        return true;
    }

    // Does no check of its own: index has to be below table.count, and recordBytes has to be the
    // size Check used for that table.
    const uint8_t* Record(const Table& table, uint32_t index, uint32_t recordBytes) const {
        return m_bytes + table.offset + static_cast<size_t>(index) * recordBytes;
    }
    // A zero-terminated name inside the string pool, or null.
    const char* Name(uint32_t offset) const {
        if (offset >= m_stringsSize) return nullptr;
        const char* start = reinterpret_cast<const char*>(m_bytes + m_stringsOffset + offset);
        // Without this search a name at the pool's end that lacks its terminator would run on into
        // whatever follows.
        if (!std::memchr(start, 0, m_stringsSize - offset)) return nullptr;
        return start;
    }
    // Bytes of the data pool, or null when the range leaves it. A range that ends exactly at the
    // pool's end is accepted.
    const uint8_t* Data(uint32_t offset, uint32_t bytes) const {
        if (!Fits(offset, bytes, m_dataSize)) return nullptr;
        return m_bytes + m_dataOffset + offset;
    }
    // Returns false so that a check can trace and leave in one statement. ReflectShader drops that
    // value with a comma and returns its own code.
    static bool Fail(const char* why) {
        Trace("ShaderReflection: %s\n", why);
        return false;
    }

    Table buffers, variables, resources, inputs;

private:
    const uint8_t* m_bytes;
    uint32_t m_size;
    uint32_t m_stringsOffset = 0, m_stringsSize = 0, m_dataOffset = 0, m_dataSize = 0;
};

// Folds only a to z, so the locale plays no part and other bytes must be equal. Strings of
// different length differ at the shorter one's terminator, which ends the loop before either is
// read past its end.
bool AsciiEqualNoCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        char ca = *a, cb = *b;
        if (ca >= 'a' && ca <= 'z') ca = static_cast<char>(ca - 'a' + 'A');
        if (cb >= 'a' && cb <= 'z') cb = static_cast<char>(cb - 'a' + 'A');
        if (ca != cb) return false;
        if (!ca) return true;
    }
}

}  // namespace

// Leaves view untouched on failure, and view may be null when only the check is wanted. Names,
// variable ranges and defaults inside the records are not looked at here; ReflectShader tests
// them.
bool ParseShaderBlob(const void* bytes, size_t size, ShaderBlobView* view) {
    const auto* b = static_cast<const uint8_t*>(bytes);
    if (!b || size < kShaderBlobHeaderBytes) return ReflectionReader::Fail("shader blob shorter than its header");
    if (ReadU32(b) != kShaderBlobMagic) return ReflectionReader::Fail("not a shader blob");
    if (ReadU32(b + 4) != kShaderBlobVersion) return ReflectionReader::Fail("unknown shader blob version");
    const uint32_t stage = ReadU32(b + 8);
    const uint32_t total = ReadU32(b + 12);
    if (stage >= kShaderStageCount) return ReflectionReader::Fail("unknown shader stage");
    // Bytes after the stated total are allowed, and from here on total is the limit: a blob of 96
    // bytes in a buffer of 100 may not place a section in the last 4.
    if (total > size || total < kShaderBlobHeaderBytes) return ReflectionReader::Fail("shader blob size disagrees");
    const uint32_t glslOffset = ReadU32(b + 16), glslBytes = ReadU32(b + 20);
    const uint32_t reflOffset = ReadU32(b + 24), reflBytes = ReadU32(b + 28);
    if (!Fits(glslOffset, glslBytes, total) || !Fits(reflOffset, reflBytes, total))
        return ReflectionReader::Fail("shader blob section outside the blob");
    ReflectionReader reader(b + reflOffset, reflBytes);
    if (!reader.Check()) return false;
    if (view) {
        view->stage = static_cast<ShaderStage>(stage);
        // The text need not end with a zero, so glslBytes has to go with it.
        view->glsl = reinterpret_cast<const char*>(b + glslOffset);
        view->glslBytes = glslBytes;
        view->reflection = b + reflOffset;
        view->reflectionBytes = reflBytes;
    }
    return true;
}

// The output is nulled before the blob is looked at, so a failure leaves null there, and the
// holder releases a half-filled object on an early return.
Result ReflectShader(const void* bytecode, size_t size, ShaderReflection** reflection) {
    if (!reflection) return kErrorInvalidArg;
    *reflection = nullptr;
    ShaderBlobView view;
    if (!ParseShaderBlob(bytecode, size, &view)) return kErrorInvalidArg;
    ReflectionReader reader(view.reflection, view.reflectionBytes);
    // Fills this reader's tables. It cannot fail here, as ParseShaderBlob has just passed the same
    // bytes.
    reader.Check();

    auto* made = new (std::nothrow) ShaderReflection();
    if (!made) return kErrorOutOfMemory;
    Ref<ShaderReflection> holder;
    holder.Attach(made);
    made->m_stage = view.stage;
    for (uint32_t i = 0; i < reader.buffers.count; ++i) {
        const uint8_t* r = reader.Record(reader.buffers, i, kShaderBufferRecordBytes);
        const char* name = reader.Name(ReadU32(r));
        const uint32_t bufferSize = ReadU32(r + 4);
        // These count variable records, not bytes: with 5 in the table, first 3 and count 2 pass
        // the test below, first 4 and count 2 do not. Passing it also means that first + count
        // cannot wrap in the loop.
        const uint32_t first = ReadU32(r + 8), count = ReadU32(r + 12);
        if (!name) return ReflectionReader::Fail("constant buffer name outside the pool"), kErrorInvalidArg;
        if (!Fits(first, count, reader.variables.count))
            return ReflectionReader::Fail("constant buffer variables outside the table"), kErrorInvalidArg;
        ShaderReflection::Buffer buffer;
        buffer.name = name;
        buffer.size = bufferSize;
        for (uint32_t v = first; v < first + count; ++v) {
            const uint8_t* vr = reader.Record(reader.variables, v, kShaderVariableRecordBytes);
            ShaderReflection::Variable var;
            const char* varName = reader.Name(ReadU32(vr));
            var.offset = ReadU32(vr + 4);
            var.size = ReadU32(vr + 8);
            var.flags = ReadU32(vr + 12);
            // One word packs four bytes, lowest first: 0x04010301 is class 1, type 3, 1 row and 4
            // columns.
            const uint32_t typeWord = ReadU32(vr + 16);
            var.type.Class = static_cast<ShaderVariableClass>(typeWord & 0xFF);
            var.type.Type = static_cast<ShaderVariableType>((typeWord >> 8) & 0xFF);
            var.type.Rows = (typeWord >> 16) & 0xFF;
            var.type.Columns = typeWord >> 24;
            var.type.Elements = ReadU32(vr + 20);
            const uint32_t defaultOffset = ReadU32(vr + 24);
            if (!varName || !Fits(var.offset, var.size, bufferSize))
                return ReflectionReader::Fail("variable outside its constant buffer"), kErrorInvalidArg;
            var.name = varName;
            if (defaultOffset != kShaderNoDefault) {
                const uint8_t* data = reader.Data(defaultOffset, var.size);
                if (!data) return ReflectionReader::Fail("variable default outside the data pool"), kErrorInvalidArg;
                var.hasDefault = true;
                // Copied, so the reflection does not depend on the blob's memory after the call.
                var.defaults.assign(data, data + var.size);
            }
            buffer.variables.push_back(std::move(var));
        }
        made->m_buffers.push_back(std::move(buffer));
    }
    for (uint32_t i = 0; i < reader.resources.count; ++i) {
        const uint8_t* r = reader.Record(reader.resources, i, kShaderResourceRecordBytes);
        const char* name = reader.Name(ReadU32(r));
        const uint32_t type = ReadU32(r + 4);
        // The kinds run from 0 upwards without a gap, so one upper bound covers them.
        if (!name || type > static_cast<uint32_t>(ShaderInputType::UavByteAddress))
            return ReflectionReader::Fail("bound resource without name or known kind"), kErrorInvalidArg;
        // desc.Name stays null in the stored copy; GetResourceBindingDesc points it at the name in
        // the copy it hands out.
        ShaderReflection::Bound bound;
        bound.name = name;
        bound.desc.Type = static_cast<ShaderInputType>(type);
        bound.desc.BindPoint = ReadU32(r + 8);
        bound.desc.BindCount = ReadU32(r + 12);
        bound.desc.Dimension = static_cast<SrvDimension>(ReadU32(r + 16));
        bound.desc.Flags = ReadU32(r + 20);
        made->m_bound.push_back(std::move(bound));
    }
    for (uint32_t i = 0; i < reader.inputs.count; ++i) {
        const uint8_t* r = reader.Record(reader.inputs, i, kShaderInputRecordBytes);
        const char* name = reader.Name(ReadU32(r));
        if (!name) return ReflectionReader::Fail("input semantic outside the pool"), kErrorInvalidArg;
        ShaderReflection::Input input;
        input.name = name;
        input.desc.SemanticIndex = ReadU32(r + 4);
        input.desc.Register = ReadU32(r + 8);
        // The two masks keep the component type within the enum's four values and the component
        // mask within four bits.
        input.desc.ComponentType = static_cast<RegisterComponentType>(ReadU32(r + 12) & 0x3);
        input.desc.Mask = static_cast<uint8_t>(ReadU32(r + 16) & 0xF);
        made->m_inputs.push_back(std::move(input));
    }
    // The holder gives up its reference on return, so the caller's own needs this extra one.
    made->AddRef();
    *reflection = made;
    return kOk;
}

void ShaderReflection::GetDesc(ShaderDesc* desc) const {
    if (!desc) return;
    desc->Stage = m_stage;
    desc->ConstantBuffers = static_cast<uint32_t>(m_buffers.size());
    desc->BoundResources = static_cast<uint32_t>(m_bound.size());
    desc->InputParameters = static_cast<uint32_t>(m_inputs.size());
}

// Name points into this object, so it lasts only as long as the caller keeps a reference.
Result ShaderReflection::GetConstantBufferDesc(uint32_t index, ShaderBufferDesc* desc) const {
    if (!desc || index >= m_buffers.size()) return kErrorInvalidArg;
    const Buffer& b = m_buffers[index];
    desc->Name = b.name.c_str();
    desc->Variables = static_cast<uint32_t>(b.variables.size());
    desc->Size = b.size;
    return kOk;
}

Result ShaderReflection::GetVariableDesc(uint32_t buffer, uint32_t variable, ShaderVariableDesc* desc) const {
    // The buffer index has to be tested before it is used to reach that buffer's variables.
    if (!desc || buffer >= m_buffers.size() || variable >= m_buffers[buffer].variables.size()) return kErrorInvalidArg;
    const Variable& v = m_buffers[buffer].variables[variable];
    desc->Name = v.name.c_str();
    desc->StartOffset = v.offset;
    desc->Size = v.size;
    desc->Flags = v.flags;
    desc->DefaultValue = v.hasDefault ? v.defaults.data() : nullptr;
    desc->Type = v.type;
    return kOk;
}

Result ShaderReflection::GetResourceBindingDesc(uint32_t index, ShaderInputBindDesc* desc) const {
    if (!desc || index >= m_bound.size()) return kErrorInvalidArg;
    *desc = m_bound[index].desc;
    desc->Name = m_bound[index].name.c_str();
    return kOk;
}

// The match is exact and case-sensitive, and the first of two equal names wins. An unknown name
// and a null desc both give kErrorInvalidArg.
Result ShaderReflection::GetResourceBindingDescByName(const char* name, ShaderInputBindDesc* desc) const {
    if (!name) return kErrorInvalidArg;
    for (uint32_t i = 0; i < m_bound.size(); ++i)
        if (m_bound[i].name == name) return GetResourceBindingDesc(i, desc);
    return kErrorInvalidArg;
}

Result ShaderReflection::GetInputParameterDesc(uint32_t index, SignatureParameterDesc* desc) const {
    if (!desc || index >= m_inputs.size()) return kErrorInvalidArg;
    *desc = m_inputs[index].desc;
    desc->SemanticName = m_inputs[index].name.c_str();
    return kOk;
}

int32_t ShaderReflection::FindConstantBuffer(const char* name) const {
    if (!name) return -1;
    for (size_t i = 0; i < m_buffers.size(); ++i)
        if (m_buffers[i].name == name) return static_cast<int32_t>(i);
    return -1;
}

// An element feeds an input when name and semantic index agree: TEXCOORD with index 1 accepts
// texcoord 1 but not texcoord 0. An element without a name never matches. With count 0 the
// elements are not read, so the pointer may be null.
bool InputSignatureMatches(const ShaderReflection& reflection, const InputElementDesc* elements, uint32_t count) {
    ShaderDesc desc;
    reflection.GetDesc(&desc);
    for (uint32_t i = 0; i < desc.InputParameters; ++i) {
        SignatureParameterDesc input;
        reflection.GetInputParameterDesc(i, &input);
        // System values are made by the pipeline, not fed from buffers.
        if (std::strncmp(input.SemanticName, "SV_", 3) == 0 && std::strcmp(input.SemanticName, "SV_Position") != 0)
            continue;
        bool found = false;
        for (uint32_t e = 0; e < count && !found; ++e)
            found = elements[e].SemanticName && elements[e].SemanticIndex == input.SemanticIndex &&
                    AsciiEqualNoCase(elements[e].SemanticName, input.SemanticName);
        if (!found) return false;
    }
    return true;
}

}  // namespace pal::gpu
