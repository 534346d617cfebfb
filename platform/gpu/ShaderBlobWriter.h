#pragma once
// Writer of our shader blobs: the GLSL of one stage plus the reflection
// section (constant buffers with variables and defaults, bound resources,
// input signature), in the layout ParseShaderBlob reads. The program packs
// its built-in shaders with it at start-up and the data tools write effect
// files with it, so both produce byte-identical blobs. Numbers are the
// reader's enum values (stage 0 vertex .. 5 compute; resource kinds as
// ShaderInputType). Plain values; any thread writes blobs of its own.
// Offsets and sizes in bytes.
#include <cstdint>
#include <string>
#include <vector>

namespace pal::gpu {

struct ShaderVariableSpec {
    std::string name;
    uint32_t offset = 0;  // bytes from the buffer start
    uint32_t size = 4;    // bytes
    uint32_t flags = 0x2; // used
    uint32_t typeClass = 0, type = 3, rows = 1, columns = 1, elements = 0;
    std::vector<uint8_t> defaults;  // empty: none; else exactly size bytes
};

struct ShaderBufferSpec {
    std::string name;
    uint32_t size = 16;
    std::vector<ShaderVariableSpec> variables;
};

struct ShaderResourceSpec {
    std::string name;
    uint32_t type = 2;  // texture
    uint32_t bindPoint = 0;
    uint32_t bindCount = 1;
    uint32_t dimension = 4;  // 2D
    uint32_t flags = 0;
};

struct ShaderInputSpec {
    std::string semantic;
    uint32_t index = 0;
    uint32_t reg = 0;
    uint32_t componentType = 3;  // float
    uint32_t mask = 0xF;
};

struct ShaderBlobSpec {
    uint32_t stage = 0;
    std::string glsl = "#version 450\nvoid main() {}\n";
    std::vector<ShaderBufferSpec> buffers;
    std::vector<ShaderResourceSpec> resources;
    std::vector<ShaderInputSpec> inputs;
};

// The blob bytes, little-endian.
std::vector<uint8_t> WriteShaderBlob(const ShaderBlobSpec& spec);

}  // namespace pal::gpu
