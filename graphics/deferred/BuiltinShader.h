#pragma once
// Shaders built into the program: their GLSL text and the reflection the
// engine reads (constant blocks with variables, bound resources, vertex
// inputs), packed at start-up into the same shader blob the effect files
// carry, so that built-in and loaded shaders go through one creation path.
// Plain values; any thread builds blobs of its own. Offsets and sizes in
// bytes, slots as shader registers.
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <vector>

#include "graphics/device/Shader.h"
#include "graphics/device/VertexDecl.h"
#include "graphics/render/EffectDescription.h"
#include "platform/gpu/ShaderBlob.h"

namespace xgl::ren {

struct BuiltinVariable {
    const char* name = nullptr;
    uint32_t offset = 0;
    uint32_t size = 4;
};

struct BuiltinBlock {
    const char* name = nullptr;
    uint32_t slot = 0;
    uint32_t size = 16;
    std::vector<BuiltinVariable> variables;
};

struct BuiltinResource {
    const char* name = nullptr;
    pal::gpu::ShaderInputType type = pal::gpu::ShaderInputType::Texture;
    uint32_t slot = 0;
    uint32_t count = 1;
};

struct BuiltinInput {
    const char* semantic = nullptr;
    uint32_t index = 0;
};

struct BuiltinShaderSpec {
    pal::gpu::ShaderStage stage = pal::gpu::ShaderStage::Compute;
    const char* glsl = nullptr;
    std::vector<BuiltinBlock> blocks;
    std::vector<BuiltinResource> resources;
    std::vector<BuiltinInput> inputs;
};

// The blob of a built-in shader. Constant blocks are also listed as bound
// resources of kind "constant buffer" at their slot.
std::vector<uint8_t> BuildShaderBlob(const BuiltinShaderSpec& spec);

// Builds the blob and creates the compute shader from it; false (with a
// trace line naming the shader) when the device refuses it.
bool CreateBuiltinComputeShader(gs::ComputeShader& shader, const char* name, const BuiltinShaderSpec& spec);

// An effect description made of built-in shaders, one pass per technique,
// holding the blobs it points into for as long as it lives. Built and used
// by one thread to create a material.
class BuiltinEffect {
public:
    void AddTechnique(const char* name, const BuiltinShaderSpec& vertex, const BuiltinShaderSpec& pixel);
    const EffectDescription& Description() const { return m_description; }

private:
    int64_t AddBlob(const BuiltinShaderSpec& spec);
    std::deque<std::vector<uint8_t>> m_blobs;  // a deque never moves its elements
    EffectDescription m_description;
};

class Material;
// The input layout of a material's technique from its pass-0 vertex shader;
// false (layout left empty) when the technique or its vertex shader is missing.
bool CreateTechniqueLayout(gs::VertexDecl& layout, const Material& material, int64_t technique,
                           const gs::VertexElement* elements, uint32_t count);

}  // namespace xgl::ren
