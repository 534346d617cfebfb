/*
 * Flattens a shader description into a blob of header, GLSL text and reflection data. Buffers,
 * variables, resources and inputs become tables of fixed-size records that refer to names and
 * default values by offsets into two pools. The tables and pools are filled first, since the
 * reflection header needs their sizes, and the outer header in turn needs the size of the finished
 * reflection part. Offsets in the reflection header count from its own start, those in the outer
 * header from the start of the blob.
 */
#include "tools/datakit/effect/ShaderBlobWriter.h"

#include "tools/datakit/common/ByteWriter.h"

namespace datakit {
namespace {

constexpr uint32_t kMagic = 0x42534856;
constexpr uint32_t kVersion = 1;
// These two sizes must equal what is written below: 8 words for the blob header and 12 for the
// reflection header. A field added to either without changing them would shift every offset behind
// it.
constexpr uint32_t kHeaderBytes = 32;
constexpr uint32_t kReflectionHeaderBytes = 48;
// Offset 0 is a real place in the data pool, so a missing default needs a value of its own.
constexpr uint32_t kNoDefault = 0xFFFFFFFFu;

// Append-only bytes addressed by offset. Equal strings are stored again at each Add, and offsets
// stay valid because nothing is moved or removed.
class Pool {
public:
    uint32_t Add(const std::string& text) {
        const auto at = static_cast<uint32_t>(m_bytes.size());
        m_bytes.insert(m_bytes.end(), text.begin(), text.end());
        m_bytes.push_back(0);
        return at;
    }
    // Neither length nor terminator is stored with the bytes.
    uint32_t AddBytes(const std::vector<uint8_t>& bytes) {
        const auto at = static_cast<uint32_t>(m_bytes.size());
        m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
        return at;
    }
    const std::vector<uint8_t>& Bytes() const { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

}  // namespace

std::vector<uint8_t> WriteShaderBlob(const ShaderBlobSpec& spec) {
    Pool strings, data;
    ByteWriter buffers, variables, resources, inputs;
    uint32_t variableCount = 0;
    for (const auto& b : spec.buffers) {
        buffers.U32(strings.Add(b.name));
        buffers.U32(b.size);
        // The variables of all buffers share one table, so a buffer names its first index and its
        // count. Buffers with 3 and 2 variables get the firsts 0 and 3.
        buffers.U32(variableCount);
        buffers.U32(static_cast<uint32_t>(b.variables.size()));
        for (const auto& v : b.variables) {
            variables.U32(strings.Add(v.name));
            variables.U32(v.offset);
            variables.U32(v.size);
            variables.U32(v.flags);
            // Four values share a word from the low byte up: class 2, type 3, 4 rows and 4 columns
            // give 0x04040302. The masks keep a larger value out of its neighbours.
            variables.U32((v.typeClass & 0xFF) | (v.type & 0xFF) << 8 | (v.rows & 0xFF) << 16 | (v.columns & 0xFF) << 24);
            variables.U32(v.elements);
            variables.U32(v.defaults.empty() ? kNoDefault : data.AddBytes(v.defaults));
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

    ByteWriter reflection;
    uint32_t at = kReflectionHeaderBytes;
    const ByteWriter* tables[] = {&buffers, &variables, &resources, &inputs};
    const uint32_t counts[] = {static_cast<uint32_t>(spec.buffers.size()), variableCount,
                               static_cast<uint32_t>(spec.resources.size()), static_cast<uint32_t>(spec.inputs.size())};
    // Each table starts where the one before it ends. One buffer of 16 bytes and two variables of
    // 28 put the variables at 64 and the resources at 48 + 16 + 56 = 120. The Raw calls below must
    // keep this order.
    for (int t = 0; t < 4; ++t) {
        reflection.U32(counts[t]);
        reflection.U32(at);
        at += static_cast<uint32_t>(tables[t]->Size());
    }
    reflection.U32(at);
    reflection.U32(static_cast<uint32_t>(strings.Bytes().size()));
    reflection.U32(at + static_cast<uint32_t>(strings.Bytes().size()));
    reflection.U32(static_cast<uint32_t>(data.Bytes().size()));
    for (const ByteWriter* t : tables) reflection.Raw(t->Bytes().data(), t->Size());
    reflection.Raw(strings.Bytes().data(), strings.Bytes().size());
    reflection.Raw(data.Bytes().data(), data.Bytes().size());

    ByteWriter out;
    const auto glslBytes = static_cast<uint32_t>(spec.glsl.size());
    // Rounded up to a multiple of 4, which the Align call below has to match: 10 bytes of text end
    // at 42, so the reflection part starts at 44.
    const uint32_t reflectionOffset = (kHeaderBytes + glslBytes + 3) & ~3u;
    const auto reflectionBytes = static_cast<uint32_t>(reflection.Size());
    out.U32(kMagic);
    out.U32(kVersion);
    out.U32(spec.stage);
    out.U32(reflectionOffset + reflectionBytes);
    out.U32(kHeaderBytes);
    out.U32(glslBytes);
    out.U32(reflectionOffset);
    out.U32(reflectionBytes);
    out.Raw(spec.glsl.data(), spec.glsl.size());
    out.Align(4);
    out.Raw(reflection.Bytes().data(), reflection.Size());
    return out.Bytes();
}

}  // namespace datakit
