/*
 * Packs shader descriptions written in code into blobs and passes them on, either straight to the
 * device as a compute shader or through an effect description whose passes refer to blobs by
 * index. Both ways use BuildShaderBlob, which takes the reflection from the spec alone and does
 * not look into the GLSL text, so the two must be kept in step by hand.
 */
#include "graphics/deferred/BuiltinShader.h"

#include "base/text/DebugPrint.h"
#include "graphics/device/Device.h"
#include "graphics/render/Material.h"
#include "platform/gpu/ShaderBlobWriter.h"

namespace xgl::ren {
namespace {

namespace gpu = pal::gpu;

// The class, type, rows and columns of a variable from its size: float
// vectors up to four, 4x4 row matrices.
void SetFloatType(gpu::ShaderVariableSpec& v, uint32_t size) {
    v.type = static_cast<uint32_t>(gpu::ShaderVariableType::Float);
    if (size == 64) {
        v.typeClass = static_cast<uint32_t>(gpu::ShaderVariableClass::MatrixRows);
        v.rows = v.columns = 4;
        return;
    }
    // A size of 12 gives 3 columns; 16 and any larger size except 64 give 4, and a size below 4
    // bytes still gives 1, not 0.
    v.columns = size >= 16 ? 4 : (size / 4 == 0 ? 1 : size / 4);
    v.typeClass = v.columns == 1 ? 0u : static_cast<uint32_t>(gpu::ShaderVariableClass::Vector);
    v.rows = 1;
}

gpu::ShaderResourceSpec Resource(const char* name, gpu::ShaderInputType type, uint32_t slot, uint32_t count) {
    gpu::ShaderResourceSpec r;
    r.name = name;
    r.type = static_cast<uint32_t>(type);
    r.bindPoint = slot;
    r.bindCount = count;
    r.dimension = type == gpu::ShaderInputType::Texture ? static_cast<uint32_t>(gpu::SrvDimension::Texture2D) : 0u;
    return r;
}

}  // namespace

std::vector<uint8_t> BuildShaderBlob(const BuiltinShaderSpec& spec) {
    gpu::ShaderBlobSpec out;
    out.stage = static_cast<uint32_t>(spec.stage);
    out.glsl = spec.glsl ? spec.glsl : "";
    for (const BuiltinBlock& b : spec.blocks) {
        gpu::ShaderBufferSpec& buffer = out.buffers.emplace_back();
        buffer.name = b.name;
        buffer.size = b.size;
        for (const BuiltinVariable& v : b.variables) {
            gpu::ShaderVariableSpec& variable = buffer.variables.emplace_back();
            variable.name = v.name;
            variable.offset = v.offset;
            variable.size = v.size;
            variable.flags = gpu::kShaderVariableUsed;
            SetFloatType(variable, v.size);
        }
        // Blocks enter the resource list here, ahead of the spec's own resources.
        out.resources.push_back(Resource(b.name, gpu::ShaderInputType::ConstantBuffer, b.slot, 1));
    }
    for (const BuiltinResource& r : spec.resources) out.resources.push_back(Resource(r.name, r.type, r.slot, r.count));
    // Registers follow the order of the inputs, not their semantic index: the third input listed
    // gets register 2.
    uint32_t reg = 0;
    for (const BuiltinInput& i : spec.inputs) {
        gpu::ShaderInputSpec& input = out.inputs.emplace_back();
        input.semantic = i.semantic;
        input.index = i.index;
        input.reg = reg++;
        input.componentType = static_cast<uint32_t>(gpu::RegisterComponentType::Float32);
        input.mask = 0xF;
    }
    return gpu::WriteShaderBlob(out);
}

bool CreateBuiltinComputeShader(gs::ComputeShader& shader, const char* name, const BuiltinShaderSpec& spec) {
    const std::vector<uint8_t> blob = BuildShaderBlob(spec);
    if (gs::CreateComputeShader(shader, &gs::Device::Get(), blob.data(), blob.size())) return true;
    tpk::DebugPrint("built-in compute shader %s could not be created\n", name);
    return false;
}

int64_t BuiltinEffect::AddBlob(const BuiltinShaderSpec& spec) {
    // Stored first and only then pointed to, because the description keeps a raw pointer that must
    // lead to the copy in the deque.
    m_blobs.push_back(BuildShaderBlob(spec));
    const std::vector<uint8_t>& blob = m_blobs.back();
    m_description.blobs.Append(EffectBlob{static_cast<int32_t>(spec.stage), blob.data(), blob.size()});
    return static_cast<int64_t>(m_description.blobs.Count() - 1);
}

// The stage comes from each spec, whose default is Compute, so the caller has to set it for both.
// The first technique added gets blobs 0 and 1, the second 2 and 3.
void BuiltinEffect::AddTechnique(const char* name, const BuiltinShaderSpec& vertex, const BuiltinShaderSpec& pixel) {
    const int64_t vs = AddBlob(vertex);
    const int64_t ps = AddBlob(pixel);
    EffectPass& pass = EffectDescription::AddPass(m_description.AddTechnique(name), "0");
    pass.blobs[0] = vs;
    pass.blobs[4] = ps;
}

bool CreateTechniqueLayout(gs::VertexDecl& layout, const Material& material, int64_t technique,
                           const gs::VertexElement* elements, uint32_t count) {
    const MaterialProgram* program = material.Program();
    const ProgramPass* pass = program ? program->GetPass(technique, 0) : nullptr;
    // Shader slot 0 is the vertex shader's, as in AddTechnique; a negative or out-of-range index
    // counts as missing. A pass is found only through a program, so program is not null once pass
    // has been checked.
    if (!pass || pass->shaders[0] < 0 || static_cast<uint64_t>(pass->shaders[0]) >= program->shaders.Count())
        return false;
    const ProgramShader& vs = program->shaders[static_cast<size_t>(pass->shaders[0])];
    gs::Device* device = material.GetDevice() ? material.GetDevice() : &gs::Device::Get();
    return layout.Create(*device, elements, count, vs.bytecode.Data(), static_cast<uint32_t>(vs.bytecode.Count()));
}

}  // namespace xgl::ren
