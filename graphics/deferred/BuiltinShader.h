#pragma once
// Shaders built into the program: their GLSL text and the reflection the
// engine reads (constant blocks with variables, bound resources, vertex
// inputs), packed at start-up into the same shader blob the effect files
// carry, so that built-in and loaded shaders go through one creation path.
// Plain values; any thread builds blobs of its own. Offsets and sizes in
// bytes, slots as shader registers.
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "graphics/device/Shader.h"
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
    ::platform::gpu::ShaderInputType type = ::platform::gpu::ShaderInputType::Texture;
    uint32_t slot = 0;
    uint32_t count = 1;
};

struct BuiltinInput {
    const char* semantic = nullptr;
    uint32_t index = 0;
};

struct BuiltinShaderSpec {
    ::platform::gpu::ShaderStage stage = ::platform::gpu::ShaderStage::Compute;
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

}  // namespace xgl::ren
