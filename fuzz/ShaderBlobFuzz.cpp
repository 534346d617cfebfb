// Reads arbitrary bytes as a shader blob and walks every table of its
// reflection.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/gpu/ShaderBlob.h"

namespace gpu = pal::gpu;

// Reflects the input and, if that succeeds, follows the counts in the descriptions through
// buffers, their variables and bound resources, then matches the input signature. Names are read
// to their terminator, so a bad pointer or missing terminator shows up as a bad read.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> blob(data, data + size);
    gpu::ShaderReflection* r = nullptr;
    if (gpu::Failed(gpu::ReflectShader(blob.data(), blob.size(), &r))) return 0;
    uint64_t sink = 0;
    gpu::ShaderDesc desc;
    r->GetDesc(&desc);
    for (uint32_t b = 0; b < desc.ConstantBuffers; ++b) {
        gpu::ShaderBufferDesc buffer;
        r->GetConstantBufferDesc(b, &buffer);
        sink += std::strlen(buffer.Name);
        for (uint32_t v = 0; v < buffer.Variables; ++v) {
            gpu::ShaderVariableDesc var;
            r->GetVariableDesc(b, v, &var);
            sink += std::strlen(var.Name);
            // Reading the last byte tests the whole claimed length; a Size of 0 must be skipped,
            // as Size - 1 would wrap to 4294967295.
            if (var.DefaultValue && var.Size)
                sink += static_cast<const uint8_t*>(var.DefaultValue)[var.Size - 1];
        }
    }
    for (uint32_t i = 0; i < desc.BoundResources; ++i) {
        gpu::ShaderInputBindDesc bind;
        r->GetResourceBindingDesc(i, &bind);
        sink += std::strlen(bind.Name);
    }
    const gpu::InputElementDesc element{"POSITION", 0, gpu::Format::R32G32B32_Float, 0, 0, gpu::InputClass::PerVertex, 0};
    sink += gpu::InputSignatureMatches(*r, &element, 1);
    r->Release();
    // Masking with 0 makes the result 0 whatever the sum, as libFuzzer expects.
    return static_cast<int>(sink & 0);
}
