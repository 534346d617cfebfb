#pragma once
// Model resources loaded from "MDB0" model files (little-endian; offsets
// count from the start of the record that holds them, the header's from the
// file start): the node hierarchy, the meshes with their GPU buffers and
// input layouts per technique slot, the materials bound to the archive's
// textures, and the name table. Texture resources of an archive's "TEXTURE"
// group are defined here too.
//
// A model is built on the thread that loads its archive and never changes
// afterwards; any thread may read it. Many instances share one model through
// the archive's group. Sizes and strides in bytes, matrices row by row
// (rows: axes then translation).
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/handles/SmartPtr.h"
#include "base/math/Matrix.h"
#include "graphics/device/Buffer.h"
#include "graphics/device/TextureFile.h"
#include "graphics/device/VertexDecl.h"
#include "graphics/model/ResourceArchive.h"
#include "graphics/render/EffectDescription.h"
#include "graphics/render/Material.h"

namespace tpm {

class RenderSystemResource;

constexpr uint32_t kMdbVersion = 20;
constexpr uint32_t kMdbHeaderBytes = 48;
constexpr uint32_t kMdbNodeBytes = 192;
constexpr uint32_t kMdbMeshBytes = 16;
constexpr uint32_t kMdbSubMeshBytes = 40;
constexpr uint32_t kMdbElementBytes = 16;
constexpr uint32_t kMdbMaterialBytes = 32;
constexpr uint32_t kMdbParameterBytes = 32;
constexpr uint32_t kMdbTextureRefBytes = 28;
constexpr uint32_t kMdbTextureBytes = 16;
// The bone staging area holds this many matrices; larger models are refused.
constexpr uint32_t kMaxModelNodes = 1024;

// Technique slots: Forward 0-4 (+ skinning variants), 5/6 Forward_Instancing,
// Deferred 7-11, 12/13 Deferred_Instancing, ZPass 14-18, 19/20 ZPass_Instancing.
constexpr uint32_t kTechniqueSlots = 21;
extern const char* const kTechniqueNames[kTechniqueSlots];

namespace res {

// The number of 32-bit values a material parameter of a type writes.
uint32_t ParameterValueCount(uint8_t type);

struct MaterialParam {
    std::string name;
    float value[4] = {};
    uint8_t rest[16] = {};  // the record's bytes 16-31; the type is byte 12
    uint8_t Type() const { return rest[12]; }
};

struct TextureBinding {
    int32_t id = -1;
    std::string slot;
    std::string sampler;  // slot + "_sampler"
};

// One material of a model. name points into the model's name table (null for
// a fallback); the native material is shared with instances that copy it.
struct ModelMaterial {
    tpk::ut::SmartPtr<xgl::ren::Material> material;
    uint16_t id = 0;
    int8_t drawOrder = 0;
    uint8_t blendMode = 0;
    const char16_t* name = nullptr;
    bool fallback = false;
    uint8_t flags = 0;  // bit 0: drawn in the shadow phase
    std::vector<MaterialParam> params;
    std::vector<TextureBinding> textures;
};

struct MaterialList {
    std::vector<ModelMaterial> materials;
    int32_t defaultIndex = -1;
};

// A texture of an archive: the texture file kept in the texture cache.
class TextureResource : public ResourceBase {
public:
    static tpk::ut::SmartPtr<ResourceBase> Loader(xgl::gs::Device* device, RenderSystemResource* render,
                                                  const char16_t* lodArchivePath, const char16_t* fullPath,
                                                  const char16_t* name, const void* data, uint64_t size,
                                                  ResourceGroup& textures);
    xgl::gs::TextureFile texture;
};

struct ResourceNode {
    int32_t index = 0, parent = -1, sibling = -1, child = -1;
    int32_t kept = 0;
    uint8_t keptByte = 0;
    int8_t value = 0;
    bool boxFlag = false;
    tpk::mt::Matrix local = tpk::mt::kIdentityMatrix;
    tpk::mt::Matrix inverseBind = tpk::mt::kIdentityMatrix;
    float halfExtents[4] = {};
    float centre[4] = {};
    const char16_t* name = nullptr;
};

}  // namespace res

// GPU side of one sub-mesh: buffers, and per technique slot the technique's
// index in the material's program (-1 when absent or not built) and the input
// layout made for that technique's first vertex shader.
class SubMeshBuffers {
public:
    xgl::gs::VertexBuffer vertices;
    xgl::gs::IndexBuffer indices;
    xgl::gs::VertexDecl layouts[kTechniqueSlots];
    int64_t techniques[kTechniqueSlots];
    std::vector<xgl::gs::VertexElement> elements;

    SubMeshBuffers() {
        for (int64_t& t : techniques) t = -1;
    }
    // Index of a technique slot in the material's program plus its layout.
    bool BuildSlot(uint32_t slot, const res::ModelMaterial& material, const xgl::gs::VertexElement* list,
                   uint32_t count);
};

struct SubMesh {
    bool skinned = false;
    int32_t materialIndex = -1;
    int8_t variant = 0;
    uint16_t stride = 0;
    uint16_t elementCount = 0;
    int32_t vertexCount = 0;
    int32_t instancingKey = 0;
    int32_t indexCount = 0;
    bool instancingReady = false;
    tpk::ut::SmartPtr<SubMeshBuffers> buffers;
    uint32_t topology = 4;  // 4 triangle list, 5 triangle strip
    int32_t material = -1;  // index of the model material it draws with
};

struct InstanceElement {
    xgl::ren::InstancingInfo info;
    int32_t offset = 0;
    int32_t secondOffset = 0;
    int32_t key = 0;
    int32_t materialIndex = -1;
};

struct Mesh {
    int32_t id = 0;
    int32_t node = -1;
    std::vector<SubMesh> subMeshes;
    std::vector<InstanceElement> instanceElements;
    int32_t instanceStride = 0;
    bool skinned = false;
    // 1: the mesh is never drawn by the map's instanced model renderer. Our
    // model files do not carry it yet, so it stays 0.
    uint8_t kind = 0;
};

namespace res {

class ModelResource : public ResourceBase {
public:
    static tpk::ut::SmartPtr<ResourceBase> Loader(xgl::gs::Device* device, RenderSystemResource* render,
                                                  const char16_t* lodArchivePath, const char16_t* fullPath,
                                                  const char16_t* name, const void* data, uint64_t size,
                                                  ResourceGroup& textures);
    ~ModelResource() override;

    // False (with a trace line) for a blob that is no valid MDB0 model.
    bool Load(xgl::gs::Device* device, RenderSystemResource* render, const void* data, uint64_t size,
              ResourceGroup* textures);
    int32_t FindNodeIndex(const char16_t* name) const;
    // The material a sub-mesh with this index draws with: the index itself
    // when valid, else the default material.
    int32_t ResolveMaterial(int32_t index) const;

    MaterialList materials;
    std::vector<Mesh> meshes;
    std::vector<ResourceNode> nodes;
    std::vector<std::u16string> names;
    std::map<std::u16string, int32_t> nodeNames;
    bool boundNodeMode = false;
    int32_t boundNode = -1;
};

}  // namespace res

}  // namespace tpm
