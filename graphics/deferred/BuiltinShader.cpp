#include "graphics/deferred/BuiltinShader.h"

#include <cstring>
#include <string>

#include "base/text/DebugPrint.h"
#include "graphics/device/Device.h"

namespace xgl::ren {
namespace {

namespace gpu = ::platform::gpu;

class Words {
public:
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void Raw(const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        bytes.insert(bytes.end(), b, b + n);
    }
    uint32_t Size() const { return static_cast<uint32_t>(bytes.size()); }
    std::vector<uint8_t> bytes;
};

class Strings {
public:
    uint32_t Add(const char* text) {
        const uint32_t at = m_words.Size();
        m_words.Raw(text, std::strlen(text) + 1);
        return at;
    }
    const Words& Pool() const { return m_words; }

private:
    Words m_words;
};

// The type word of a variable: float vectors up to four, 4x4 row matrices.
uint32_t TypeWord(uint32_t size) {
    const uint32_t floatType = static_cast<uint32_t>(gpu::ShaderVariableType::Float) << 8;
    if (size == 64) return static_cast<uint32_t>(gpu::ShaderVariableClass::MatrixRows) | floatType | 4u << 16 | 4u << 24;
    const uint32_t columns = size >= 16 ? 4 : (size / 4 == 0 ? 1 : size / 4);
    const uint32_t klass = columns == 1 ? 0u : static_cast<uint32_t>(gpu::ShaderVariableClass::Vector);
    return klass | floatType | 1u << 16 | columns << 24;
}

}  // namespace

std::vector<uint8_t> BuildShaderBlob(const BuiltinShaderSpec& spec) {
    Strings strings;
    Words buffers, variables, resources, inputs;
    uint32_t variableCount = 0, resourceCount = 0;
    auto addResource = [&](const char* name, gpu::ShaderInputType type, uint32_t slot, uint32_t count) {
        resources.U32(strings.Add(name));
        resources.U32(static_cast<uint32_t>(type));
        resources.U32(slot);
        resources.U32(count);
        resources.U32(type == gpu::ShaderInputType::Texture ? static_cast<uint32_t>(gpu::SrvDimension::Texture2D) : 0u);
        resources.U32(0);
        ++resourceCount;
    };
    for (const BuiltinBlock& b : spec.blocks) {
        buffers.U32(strings.Add(b.name));
        buffers.U32(b.size);
        buffers.U32(variableCount);
        buffers.U32(static_cast<uint32_t>(b.variables.size()));
        for (const BuiltinVariable& v : b.variables) {
            variables.U32(strings.Add(v.name));
            variables.U32(v.offset);
            variables.U32(v.size);
            variables.U32(gpu::kShaderVariableUsed);
            variables.U32(TypeWord(v.size));
            variables.U32(0);
            variables.U32(gpu::kShaderNoDefault);
            ++variableCount;
        }
        addResource(b.name, gpu::ShaderInputType::ConstantBuffer, b.slot, 1);
    }
    for (const BuiltinResource& r : spec.resources) addResource(r.name, r.type, r.slot, r.count);
    uint32_t reg = 0;
    for (const BuiltinInput& i : spec.inputs) {
        inputs.U32(strings.Add(i.semantic));
        inputs.U32(i.index);
        inputs.U32(reg++);
        inputs.U32(static_cast<uint32_t>(gpu::RegisterComponentType::Float32));
        inputs.U32(0xF);
    }

    Words reflection;
    uint32_t at = gpu::kShaderReflectionHeaderBytes;
    const Words* tables[] = {&buffers, &variables, &resources, &inputs};
    const uint32_t counts[] = {static_cast<uint32_t>(spec.blocks.size()), variableCount, resourceCount,
                               static_cast<uint32_t>(spec.inputs.size())};
    for (int t = 0; t < 4; ++t) {
        reflection.U32(counts[t]);
        reflection.U32(at);
        at += tables[t]->Size();
    }
    reflection.U32(at);
    reflection.U32(strings.Pool().Size());
    reflection.U32(at + strings.Pool().Size());
    reflection.U32(0);
    for (const Words* t : tables) reflection.Raw(t->bytes.data(), t->bytes.size());
    reflection.Raw(strings.Pool().bytes.data(), strings.Pool().bytes.size());

    Words out;
    const auto glslBytes = static_cast<uint32_t>(std::strlen(spec.glsl));
    const uint32_t reflectionOffset = (gpu::kShaderBlobHeaderBytes + glslBytes + 3) & ~3u;
    out.U32(gpu::kShaderBlobMagic);
    out.U32(gpu::kShaderBlobVersion);
    out.U32(static_cast<uint32_t>(spec.stage));
    out.U32(reflectionOffset + reflection.Size());
    out.U32(gpu::kShaderBlobHeaderBytes);
    out.U32(glslBytes);
    out.U32(reflectionOffset);
    out.U32(reflection.Size());
    out.Raw(spec.glsl, glslBytes);
    while (out.Size() < reflectionOffset) out.bytes.push_back(0);
    out.Raw(reflection.bytes.data(), reflection.bytes.size());
    return std::move(out.bytes);
}

bool CreateBuiltinComputeShader(gs::ComputeShader& shader, const char* name, const BuiltinShaderSpec& spec) {
    const std::vector<uint8_t> blob = BuildShaderBlob(spec);
    if (gs::CreateComputeShader(shader, &gs::Device::Get(), blob.data(), blob.size())) return true;
    tpk::DebugPrint("built-in compute shader %s could not be created\n", name);
    return false;
}

}  // namespace xgl::ren
