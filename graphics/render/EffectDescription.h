#pragma once
// Effect descriptions and shader reflection summaries.
//
// EffectDescription is what the parser makes of an effect document (a
// parameter file whose top-level names are techniques, each an array of
// passes, each pass an array of five stage entries: an int for "no shader"
// or a data block holding a shader blob; plus an optional instancing-info
// array). The blobs point into the document, which must outlive the
// description. ReflectionSummary holds the constant-buffer blocks, variables,
// samplers and textures one shader declares, read from its reflection.
//
// Both are plain values owned by the thread that builds a material program;
// sizes and offsets in bytes, registers as the shader declares them.
#include <cstdint>
#include <map>
#include <string>

#include "base/handles/Buffer.h"

namespace pal::gpu {
class ShaderReflection;
}

namespace xgl::gs {
class ShaderBase;
}

namespace xgl::ren {

constexpr uint32_t kEffectStages = 5;  // vertex, hull, domain, geometry, pixel
// Top-level name of the instancing-info array.
constexpr const char16_t* kInstancingInfoName = u"XGL_FXGEN_INSTANCING_INFO_ARRAY";

struct EffectBlob {
    int32_t type = 0;                // the stage, 0..4
    const uint8_t* bytes = nullptr;  // inside the document; null for a non-blob entry
    uint64_t size = 0;
};

struct EffectPass {
    std::string name;  // its index in decimal
    int64_t blobs[6] = {-1, -1, -1, -1, -1, -1};  // the first five: stages 0..4
};

struct EffectTechnique {
    std::string name;
    tpk::ut::Buffer<EffectPass> passes;
};

// One per-instance parameter: kind 1 float, 0 int; rows and columns.
struct InstancingInfo {
    int32_t kind = 0;
    uint8_t first = 0;
    uint8_t second = 0;
    std::string name;
    std::string secondName;
};

class EffectDescription {
public:
    // Converts the document in place to host order and fills the lists;
    // false (trace "invalid TPO data : ...") for a document that is no
    // parameter file of the expected version, the description then empty.
    bool Parse(void* document, size_t size);

    EffectTechnique& AddTechnique(const std::string& name);
    static EffectPass& AddPass(EffectTechnique& technique, const std::string& name);
    void Clear();

    tpk::ut::Buffer<EffectBlob> blobs;
    tpk::ut::Buffer<EffectTechnique> techniques;
    tpk::ut::Buffer<InstancingInfo> instancingInfos;
};

struct ReflectionVariable {
    uint32_t offset = 0;
    uint64_t size = 0;
    tpk::ut::Buffer<uint8_t> defaults;  // size bytes; zeros when the shader gives none
};

struct ReflectionBlock {
    std::string name;
    int32_t slot = 0;
    uint32_t size = 0;
    std::map<std::string, ReflectionVariable> variables;
};

struct ReflectionBinding {
    int32_t first = 0;
    uint32_t count = 0;
};

struct ReflectionSummary {
    std::map<int32_t, ReflectionBlock> blocks;  // by register
    std::map<std::string, ReflectionBinding> samplers;
    std::map<std::string, ReflectionBinding> textures;
};

// Fills the summary from a shader's reflection; false (and nothing read)
// when there is none.
bool ReadReflectionSummary(ReflectionSummary& summary, const pal::gpu::ShaderReflection* reflection);
bool ReadReflectionSummary(ReflectionSummary& summary, const gs::ShaderBase& shader);

}  // namespace xgl::ren
