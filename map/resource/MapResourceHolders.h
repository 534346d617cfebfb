#pragma once
// Holders of one resource of a loaded map, handed out by the map's resource
// store (MapResourceStore::GetResource) and shared by every object that
// names the same resource: models with the passes that draw them, textures,
// animation blobs and the node-to-collision mapping. A holder never owns the
// file data it points into; the map's MapResources keeps that alive, so no
// holder may outlive it.
//
// Built on the thread that asks the store (possibly the resource loader
// during the asynchronous phase), read afterwards on the main and render
// threads; no locks. The skinning holder's rest poses are computed once, on
// the main thread.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/handles/Buffer.h"
#include "base/handles/SmartPtr.h"
#include "graphics/model/ModelInstance.h"
#include "graphics/model/ResourceArchive.h"

namespace xgl::gs {
class TextureBase;
}
namespace tpm::res {
class ModelResource;
class TextureResource;
}

namespace map::res {

enum class HolderKind { CollisionMapping, Model, SkinningModel, Texture, Collision, Mab, MaterialAnim, HierarchyAnim };

class Holder {
public:
    explicit Holder(HolderKind kind) : m_kind(kind) {}
    virtual ~Holder() = default;
    HolderKind Kind() const { return m_kind; }

private:
    HolderKind m_kind;
};

// Where the per-instance parameters of one mesh group go in its material
// constants: byte offsets of every "change_color" and "interior_random_seed"
// parameter, and for each colour offset (in the same order) the value the
// parameter has in the model's material. A colour whose material does not
// carry the parameter has an offset but no default.
struct InstanceParamRecord {
    tpk::ut::Buffer<uint16_t> colorOffsets;
    tpk::ut::Buffer<uint16_t> seedOffsets;
    tpk::ut::Buffer<std::array<float, 4>> defaultColors;
};

// The colour an instance gives to colour parameter `index` of a mesh group;
// null leaves the material's default colour.
class InstanceColorSource {
public:
    virtual ~InstanceColorSource() = default;
    virtual const float* Color(uint32_t index) const = 0;
};

// A model of the map archive bound to an instance of its own (nodes at the
// rest pose, draw lists), the draw passes that take it (0x1, 0x2 and 0x8
// when any mesh group has opaque parts, 0x4 when any has translucent ones,
// material blend kind 2) and one InstanceParamRecord per mesh group.
class Holder_Model : public Holder {
public:
    // The colours an instanced draw gives the model's colour slots.
    using ColorOpBase = InstanceColorSource;

    static constexpr uint32_t kOpaquePasses = 0x1 | 0x2 | 0x8;
    static constexpr uint32_t kTranslucentPass = 0x4;
    static constexpr char kColorParameter[] = "change_color";
    static constexpr char kSeedParameter[] = "interior_random_seed";

    Holder_Model(const tpm::res::ResourceArchive& archive, tpk::ut::SmartPtr<tpm::res::ResourceBase> model);
    ~Holder_Model() override;
    virtual bool IsSkinning() const { return false; }
    uint32_t PassFlags() const { return m_passFlags; }
    const tpm::res::ModelResource* Model() const;
    tpm::ModelInstance& Instance() { return *m_instance; }
    tpm::ModelGpuData& InstanceData() { return *m_gpu; }
    const tpk::ut::Buffer<InstanceParamRecord>& ParamRecords() const { return m_records; }
    // Writes mesh group `group`'s colours (12 bytes each: the source's, or the
    // default when it gives none) and the seed (4 bytes at every seed
    // offset) into that group's constant bytes of `size` bytes. A write that
    // would not fit is skipped.
    void WriteInstanceParameters(uint32_t group, uint8_t* constants, size_t size, const InstanceColorSource* colors,
                                 int32_t seed) const;
    // The per-instance material data of mesh `mesh` in one instance record
    // of `size` bytes (the mesh's instance stride; the 48-byte placement
    // rows lie before it): every per-instance colour slot gets three floats,
    // the source's colour, else the material's own "change_color", else
    // white; every per-instance seed slot gets the 4 bytes of `value`. A slot
    // that would not fit is skipped.
    void WriteInstance(uint32_t mesh, uint8_t* record, size_t size, const ColorOpBase* colors, float value) const;
    // True when any mesh part of the model is skinned.
    static bool HasSkinnedPart(const tpm::res::ModelResource& model);

protected:
    Holder_Model(HolderKind kind, const tpm::res::ResourceArchive& archive,
                 tpk::ut::SmartPtr<tpm::res::ResourceBase> model);

private:
    void BuildRecords(const tpm::res::ModelResource& model);
    void BuildInstanceSlots(const tpm::res::ModelResource& model);

    // Where one mesh's per-instance colours and seeds go in its instance
    // record, with each colour's default.
    struct InstanceSlot {
        uint32_t offset = 0;
        bool seed = false;
        std::array<float, 3> color{1.0f, 1.0f, 1.0f};
    };

    tpk::ut::SmartPtr<tpm::res::ResourceBase> m_model;
    // Held through pointers: the instance's draw lists point into itself.
    std::unique_ptr<tpm::ModelGpuData> m_gpu;
    std::unique_ptr<tpm::ModelInstance> m_instance;
    uint32_t m_passFlags = 0;
    tpk::ut::Buffer<InstanceParamRecord> m_records;
    std::vector<std::vector<InstanceSlot>> m_instanceSlots;
};

// A model with skinned parts; its rest poses (rotation, position per node)
// are computed on first use.
class Holder_SkinningModel : public Holder_Model {
public:
    struct RestPose {
        float rotation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        float position[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    };
    Holder_SkinningModel(const tpm::res::ResourceArchive& archive, tpk::ut::SmartPtr<tpm::res::ResourceBase> model);
    bool IsSkinning() const override { return true; }
    // Once: a later call finds the poses and returns.
    void ComputeRestPoses();
    const std::vector<RestPose>& RestPoses() const { return m_restPoses; }
    uint32_t RestPoseRuns() const { return m_runs; }

private:
    std::vector<RestPose> m_restPoses;
    uint32_t m_runs = 0;
};

class Holder_Texture : public Holder {
public:
    Holder_Texture(const tpm::res::ResourceArchive& archive, tpk::ut::SmartPtr<tpm::res::ResourceBase> texture)
        : Holder(HolderKind::Texture), m_archive(archive), m_texture(std::move(texture)) {}
    const tpm::res::ResourceBase* Texture() const { return m_texture.Get(); }

private:
    tpm::res::ResourceArchive m_archive;
    tpk::ut::SmartPtr<tpm::res::ResourceBase> m_texture;
};

// The shader view of a texture holder's texture; null for any other holder
// and for a texture that did not load.
pal::gpu::ShaderResourceView* TextureViewOf(const Holder* holder);
// The texture of a texture holder; an empty texture for any other holder
// and for one that did not load.
const xgl::gs::TextureBase& TextureOf(const Holder* holder);

// Material-animation data in the map's main file.
class Holder_MaterialAnim : public Holder {
public:
    Holder_MaterialAnim(const uint8_t* data, uint32_t size)
        : Holder(HolderKind::MaterialAnim), m_data(data), m_size(size) {}
    const uint8_t* Data() const { return m_data; }
    uint32_t Size() const { return m_size; }

private:
    const uint8_t* m_data;
    uint32_t m_size;
};

// A "CANM" blob of version 0x200 and its track table; both null for any
// other blob.
class Holder_HierarchyAnim : public Holder {
public:
    static constexpr uint32_t kVersion = 0x200;
    Holder_HierarchyAnim(uint8_t* data, uint32_t size);
    const uint8_t* Blob() const { return m_blob; }
    const uint8_t* Tracks() const { return m_tracks; }

private:
    const uint8_t* m_blob = nullptr;
    const uint8_t* m_tracks = nullptr;
};

// "MAB" locator data, converted to native order unless the data's byte 8
// has bit 7 set (already prepared). Data that does not convert leaves the
// holder empty.
class Holder_Mab : public Holder {
public:
    Holder_Mab(uint8_t* data, uint32_t size);
    const uint8_t* Data() const { return m_data; }
    uint32_t Size() const { return m_size; }

private:
    const uint8_t* m_data = nullptr;
    uint32_t m_size = 0;
};

// Model node to collision-body index; empty when made, filled once by its
// first user.
class Holder_Collision;

class Holder_CollisionMapping : public Holder {
public:
    Holder_CollisionMapping() : Holder(HolderKind::CollisionMapping) {}
    // Pairs every node of the model with the first collision entry whose
    // name is the node's name in lower case, or ends in "_hk" after the
    // node name's first n - 1 characters (n where "_hk" starts). Once: a
    // mapping that holds any pair is left alone. Mixed naming is traced
    // with the mapping's name.
    void Build(const char16_t* name, const tpm::res::ModelResource& model, const Holder_Collision& collision);
    // The collision index of a node name entry of the model; -1 for none.
    int32_t Find(const void* nameEntry) const;
    // Whether an entry's name matches a lower-cased node name: 1 exactly,
    // 2 by the "_hk" rule, 0 not.
    static int32_t Match(const std::u16string& node, const std::u16string& entry);
    std::vector<std::pair<const void*, int32_t>> mapping;
    bool built = false;
};

}  // namespace map::res
