/*
 * Serialises a ShaderBlobSpec into one byte vector. The records of the four tables are built side
 * by side while names and defaults collect in two pools, so a record can store an offset the
 * moment its name is added. Once all sizes are known, the reflection header, tables and pools are
 * joined, and that section is placed behind the blob header and the GLSL text.
 */
#include "platform/gpu/ShaderBlobWriter.h"

#include "platform/gpu/ShaderBlob.h"

namespace pal::gpu {
namespace {

// Little-endian appender; blobs are read the same way on every host.
class Bytes {
public:
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) m_bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void Raw(const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        m_bytes.insert(m_bytes.end(), b, b + n);
    }
    // The offset returned counts from the pool's start. The extra byte is the terminator that
    // ReflectionReader::Name looks for.
    uint32_t Add(const std::string& text) {
        const uint32_t at = Size();
        Raw(text.c_str(), text.size() + 1);
        return at;
    }
    uint32_t AddBytes(const std::vector<uint8_t>& bytes) {
        const uint32_t at = Size();
        Raw(bytes.data(), bytes.size());
        return at;
    }
    void Align4() {
        while (m_bytes.size() % 4 != 0) m_bytes.push_back(0);
    }
    uint32_t Size() const { return static_cast<uint32_t>(m_bytes.size()); }
    const std::vector<uint8_t>& Get() const { return m_bytes; }
    std::vector<uint8_t> Take() { return std::move(m_bytes); }

private:
    std::vector<uint8_t> m_bytes;
};

}  // namespace

std::vector<uint8_t> WriteShaderBlob(const ShaderBlobSpec& spec) {
    Bytes strings, data;
    Bytes buffers, variables, resources, inputs;
    uint32_t variableCount = 0;
    for (const auto& b : spec.buffers) {
        buffers.U32(strings.Add(b.name));
        buffers.U32(b.size);
        // Index of this buffer's first variable in the table all buffers share: buffers with 3 and
        // 2 variables store 0 and 3.
        buffers.U32(variableCount);
        buffers.U32(static_cast<uint32_t>(b.variables.size()));
        for (const auto& v : b.variables) {
            variables.U32(strings.Add(v.name));
            variables.U32(v.offset);
            variables.U32(v.size);
            variables.U32(v.flags);
            variables.U32((v.typeClass & 0xFF) | (v.type & 0xFF) << 8 | (v.rows & 0xFF) << 16 | (v.columns & 0xFF) << 24);
            variables.U32(v.elements);
            // The record holds no separate length for the defaults; the reader takes v.size bytes
            // from this offset.
            variables.U32(v.defaults.empty() ? kShaderNoDefault : data.AddBytes(v.defaults));
            ++variableCount;
        }
    }
    for (const auto& r : spec.resources) {
        resources.U32(strings.Add(r.name));
        resources.U32(r.type);
        resources.U32(r.bindPoint);
        resources.U32(r.bindCount);
        resources.U32(r.dimension);
        resources.U32(r.flags);
    }
    for (const auto& i : spec.inputs) {
        inputs.U32(strings.Add(i.semantic));
        inputs.U32(i.index);
        inputs.U32(i.reg);
        inputs.U32(i.componentType);
        inputs.U32(i.mask);
    }

    Bytes reflection;
    // Running offset from the section's start. With one buffer, two variables and one input the
    // tables start at 48, 64, 120 and 120, and the strings at 140.
    uint32_t at = kShaderReflectionHeaderBytes;
    const Bytes* tables[] = {&buffers, &variables, &resources, &inputs};
    const uint32_t counts[] = {static_cast<uint32_t>(spec.buffers.size()), variableCount,
                               static_cast<uint32_t>(spec.resources.size()), static_cast<uint32_t>(spec.inputs.size())};
    for (int t = 0; t < 4; ++t) {
        reflection.U32(counts[t]);
        reflection.U32(at);
        at += tables[t]->Size();
    }
    reflection.U32(at);
    reflection.U32(strings.Size());
    reflection.U32(at + strings.Size());
    reflection.U32(data.Size());
    // The order has to be the one in which the offsets were handed out above.
    for (const Bytes* t : tables) reflection.Raw(t->Get().data(), t->Size());
    reflection.Raw(strings.Get().data(), strings.Size());
    reflection.Raw(data.Get().data(), data.Size());

    Bytes out;
    const auto glslBytes = static_cast<uint32_t>(spec.glsl.size());
    // Rounds up to a multiple of 4, and Align4 below has to add the same padding: 29 bytes of text
    // end at 61, so the section starts at 64.
    const uint32_t reflectionOffset = (kShaderBlobHeaderBytes + glslBytes + 3) & ~3u;
    out.U32(kShaderBlobMagic);
    out.U32(kShaderBlobVersion);
    out.U32(spec.stage);
    out.U32(reflectionOffset + reflection.Size());
    out.U32(kShaderBlobHeaderBytes);
    out.U32(glslBytes);
    out.U32(reflectionOffset);
    out.U32(reflection.Size());
    out.Raw(spec.glsl.data(), spec.glsl.size());
    out.Align4();
    out.Raw(reflection.Get().data(), reflection.Size());
    return out.Take();
}

}  // namespace pal::gpu
