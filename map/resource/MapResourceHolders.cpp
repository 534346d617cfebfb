/*
 * Builds the holders that map objects share and fills draw constants from them. A model holder
 * binds its resource to an instance of its own, then notes where colour and seed parameters lie;
 * the two write methods later copy values to those offsets without searching names again. The
 * skinning holder derives its rest poses from the same node data on request. Animation and locator
 * holders check and convert their bytes in place and publish pointers only once that has
 * succeeded.
 */
#include "map/resource/MapResourceHolders.h"

#include <cstring>

#include "animation_physics/animation/CasFormat.h"
#include "base/data/AnimationBundle.h"
#include "base/math/Quaternion.h"
#include "base/text/DebugPrint.h"
#include "graphics/model/ModelResource.h"
#include "graphics/render/Material.h"

namespace map::res {

namespace {

// The model material a parameter descriptor reads from: the sub-mesh's own,
// or for none the model's default material.
const tpm::res::ModelMaterial* DescriptorMaterial(const tpm::res::ModelResource& model, int32_t index) {
    // The default index may be negative too, so the range test below runs on the resolved value.
    const int32_t resolved = index >= 0 ? index : model.materials.defaultIndex;
    if (resolved < 0 || static_cast<size_t>(resolved) >= model.materials.materials.size()) return nullptr;
    return &model.materials.materials[static_cast<size_t>(resolved)];
}

// The byte offset of a named variable in the material's constant data, -1
// when the material has no such variable or it lies beyond 16 bits.
int64_t VariableOffset(const xgl::ren::Material* material, const std::string& name) {
    const xgl::ren::MaterialProgram* program = material ? material->Program() : nullptr;
    if (!program) return -1;
    const int64_t variable = program->FindParameter(name);
    if (variable < 0 || static_cast<uint64_t>(variable) >= program->variables.Count()) return -1;
    const uint32_t offset = program->variables[static_cast<size_t>(variable)].offset;
    // Offsets are stored as uint16_t, so 0xFFFF is the last one accepted and 0x10000 answers -1.
    return offset <= 0xFFFF ? offset : -1;
}

}  // namespace

Holder_Model::Holder_Model(const tpm::res::ResourceArchive& archive, tpk::ut::SmartPtr<tpm::res::ResourceBase> model)
    : Holder_Model(HolderKind::Model, archive, std::move(model)) {}

Holder_Model::Holder_Model(HolderKind kind, const tpm::res::ResourceArchive& archive,
                           tpk::ut::SmartPtr<tpm::res::ResourceBase> model)
    : Holder(kind),
      m_model(std::move(model)),
      m_gpu(std::make_unique<tpm::ModelGpuData>()),
      m_instance(std::make_unique<tpm::ModelInstance>()) {
    const tpm::res::ModelResource* resource = Model();
    // A resource that is not a model leaves the holder without records, slots or pass flags;
    // Model() then returns null, and both write methods return at their index test.
    if (!resource) return;
    // The node data is set up first because the instance is given a pointer to it.
    m_gpu->InitializeNodes(resource);
    m_instance->Setup(archive, resource, m_gpu.get(), nullptr);
    // An identity root makes the world matrices relative to the model itself, not to a placement.
    if (!m_gpu->nodes.empty()) {
        m_gpu->nodes[0].local = tpk::mt::kIdentityMatrix;
        m_gpu->nodes[0].world = tpk::mt::kIdentityMatrix;
        m_gpu->UpdateWorldMatrices(0);
    }
    // Needs the finished instance: the records are read from its mesh groups and their bound
    // materials.
    BuildRecords(*resource);
    BuildInstanceSlots(*resource);
}

Holder_Model::~Holder_Model() {
    // The instance goes before the node data it points at; its GPU records
    // go to the device's deferred release.
    m_instance.reset();
    m_gpu.reset();
}

void Holder_Model::BuildRecords(const tpm::res::ModelResource& model) {
    for (const tpm::MeshGroup& group : m_instance->meshGroups) {
        // Appended before anything can be skipped, so a record's index equals its mesh group's
        // even when the group has no parameters.
        m_records.Append();
        InstanceParamRecord& record = m_records.Back();
        if (!group.translucent.empty()) m_passFlags |= kTranslucentPass;
        if (!group.opaque.empty()) m_passFlags |= kOpaquePasses;
        for (const tpm::DrawItem& item : group.items) {
            const tpm::res::ModelMaterial* source = DescriptorMaterial(model, item.subMesh->material);
            if (!source) continue;
            for (const tpm::res::MaterialParam& param : source->params) {
                const bool color = param.name == kColorParameter;
                if (!color && param.name != kSeedParameter) continue;
                // The name comes from the model's material, but the offset from the program bound
                // to the draw item; a parameter the program lacks is dropped.
                const int64_t offset = VariableOffset(item.material, param.name);
                if (offset < 0) continue;
                if (!color) {
                    record.seedOffsets.Append(static_cast<uint16_t>(offset));
                    continue;
                }
                // Offsets are not merged: two items with the same material add two entries, and
                // each has its own colour index.
                record.colorOffsets.Append(static_cast<uint16_t>(offset));
                const int64_t variable = item.material->FindParameter(kColorParameter);
                std::array<float, 4> value{};
                if (variable >= 0 && item.material->GetParameter(variable, value.data(), sizeof(value)))
                    record.defaultColors.Append(value);
            }
        }
    }
}

void Holder_Model::WriteInstanceParameters(uint32_t group, uint8_t* constants, size_t size,
                                           const InstanceColorSource* colors, int32_t seed) const {
    if (!constants || group >= m_records.Count()) return;
    const InstanceParamRecord& record = m_records[group];
    constexpr size_t kColorBytes = 12;
    for (uint32_t i = 0; i < record.colorOffsets.Count(); ++i) {
        const float* color = colors ? colors->Color(i) : nullptr;
        if (!color && i < record.defaultColors.Count()) color = record.defaultColors[i].data();
        const size_t offset = record.colorOffsets[i];
        // With 64 bytes of constants a colour at offset 52 ends at 64 and is written; one at 56
        // would end at 68 and is skipped. Only three floats are copied, so the fourth component
        // keeps what the constants held.
        if (!color || offset + kColorBytes > size) continue;
        std::memcpy(constants + offset, color, kColorBytes);
    }
    for (const uint16_t offset : record.seedOffsets) {
        if (size_t{offset} + sizeof(seed) > size) continue;
        std::memcpy(constants + offset, &seed, sizeof(seed));
    }
}

void Holder_Model::BuildInstanceSlots(const tpm::res::ModelResource& model) {
    // One list per mesh, empty ones included, so WriteInstance can index by mesh number.
    m_instanceSlots.resize(model.meshes.size());
    for (size_t m = 0; m < model.meshes.size(); ++m) {
        const tpm::Mesh& mesh = model.meshes[m];
        // Record 0 is the placement rows.
        for (size_t r = 1; r < mesh.instanceElements.size(); ++r) {
            const tpm::InstanceElement& element = mesh.instanceElements[r];
            const bool color = element.info.name == kColorParameter;
            if (!color && element.info.name != kSeedParameter) continue;
            InstanceSlot slot;
            slot.offset = static_cast<uint32_t>(element.offset);
            // Two names pass the test above, so what is not a colour is a seed.
            slot.seed = !color;
            if (color) {
                // The default comes from the first sub-mesh that shares the element's material
                // index and has a valid material. The search ends there even if that material has
                // no such parameter, and the slot then stays white.
                for (const tpm::SubMesh& part : mesh.subMeshes) {
                    if (part.materialIndex != element.materialIndex || part.material < 0 ||
                        static_cast<size_t>(part.material) >= model.materials.materials.size())
                        continue;
                    for (const tpm::res::MaterialParam& param : model.materials.materials[part.material].params)
                        if (param.name == kColorParameter) std::memcpy(slot.color.data(), param.value, 12);
                    break;
                }
            }
            m_instanceSlots[m].push_back(slot);
        }
    }
}

void Holder_Model::WriteInstance(uint32_t mesh, uint8_t* record, size_t size, const ColorOpBase* colors,
                                 float value) const {
    if (!record || mesh >= m_instanceSlots.size()) return;
    constexpr size_t kColorBytes = 12;
    uint32_t colorIndex = 0;
    for (const InstanceSlot& slot : m_instanceSlots[mesh]) {
        if (slot.seed) {
            // The float's bytes are copied as they are, unlike the integer seed of
            // WriteInstanceParameters.
            if (size_t{slot.offset} + sizeof(value) <= size) std::memcpy(record + slot.offset, &value, sizeof(value));
            continue;
        }
        const float* color = colors ? colors->Color(colorIndex) : nullptr;
        // Seeds do not count: slots colour, seed, colour ask the source for indices 0 and 1. The
        // step comes before the size test, so a skipped colour still uses up its index.
        ++colorIndex;
        if (size_t{slot.offset} + kColorBytes > size) continue;
        std::memcpy(record + slot.offset, color ? color : slot.color.data(), kColorBytes);
    }
}

pal::gpu::ShaderResourceView* TextureViewOf(const Holder* holder) {
    // The kind must be tested before the static_cast below, which checks nothing itself.
    if (!holder || holder->Kind() != HolderKind::Texture) return nullptr;
    const auto* texture =
        dynamic_cast<const tpm::res::TextureResource*>(static_cast<const Holder_Texture*>(holder)->Texture());
    return texture ? texture->texture.ShaderView() : nullptr;
}

const xgl::gs::TextureBase& TextureOf(const Holder* holder) {
    // Static, so the returned reference stays valid after the call; a real texture's reference
    // lasts only as long as its holder keeps it.
    static const xgl::gs::Texture kNone;
    if (!holder || holder->Kind() != HolderKind::Texture) return kNone;
    const auto* texture =
        dynamic_cast<const tpm::res::TextureResource*>(static_cast<const Holder_Texture*>(holder)->Texture());
    return texture ? static_cast<const xgl::gs::TextureBase&>(texture->texture) : kNone;
}

const tpm::res::ModelResource* Holder_Model::Model() const {
    return dynamic_cast<const tpm::res::ModelResource*>(m_model.Get());
}

bool Holder_Model::HasSkinnedPart(const tpm::res::ModelResource& model) {
    for (const tpm::Mesh& mesh : model.meshes) {
        // A mesh flagged as a whole settles it; otherwise one skinned part is enough.
        if (mesh.skinned) return true;
        for (const tpm::SubMesh& part : mesh.subMeshes)
            if (part.skinned) return true;
    }
    return false;
}

Holder_SkinningModel::Holder_SkinningModel(const tpm::res::ResourceArchive& archive,
                                           tpk::ut::SmartPtr<tpm::res::ResourceBase> model)
    : Holder_Model(HolderKind::SkinningModel, archive, std::move(model)) {}

void Holder_SkinningModel::ComputeRestPoses() {
    // The filled list is the "done" mark. A model without nodes never fills it and leaves the run
    // count at zero.
    if (!m_restPoses.empty()) return;
    tpm::ModelGpuData& data = InstanceData();
    if (data.nodes.empty()) return;
    ++m_runs;
    // This writes to the instance's own node data and resets the root. The other nodes' local
    // matrices are used as they stand, so they must still hold the rest pose at this point.
    data.nodes[0].local = tpk::mt::kIdentityMatrix;
    data.nodes[0].world = tpk::mt::kIdentityMatrix;
    data.UpdateWorldMatrices(0);
    // One pose per node, in the same order, so a node index is also a pose index.
    m_restPoses.assign(data.nodes.size(), RestPose{});
    for (size_t i = 0; i < data.nodes.size(); ++i) {
        const tpk::mt::Matrix& world = data.nodes[i].world;
        tpk::mt::Quaternion rotation;
        tpk::mt::Quaternion::FromMatrix(rotation, world);
        RestPose& pose = m_restPoses[i];
        pose.rotation[0] = rotation.x;
        pose.rotation[1] = rotation.y;
        pose.rotation[2] = rotation.z;
        pose.rotation[3] = rotation.w;
        // Row 3 of the world matrix holds the translation.
        const tpk::mt::Vector row = world.GetRow(3);
        pose.position[0] = row.x;
        pose.position[1] = row.y;
        pose.position[2] = row.z;
        pose.position[3] = 0.0f;
    }
}

Holder_HierarchyAnim::Holder_HierarchyAnim(uint8_t* data, uint32_t size) : Holder(HolderKind::HierarchyAnim) {
    if (!data || size < sizeof(xgl::anm::ClipFileHeader)) return;
    // Runs before the header is copied, because it may change the bytes in place and the checks
    // below must see the prepared form.
    if (!xgl::anm::PrepareClipImage(data, size)) return;
    xgl::anm::ClipFileHeader header;
    std::memcpy(&header, data, sizeof(header));
    if (std::memcmp(&header.magic, "CANM", 4) != 0 || header.version != kVersion) return;
    m_blob = data;
    // The track table: the blob plus its word at 12.
    uint32_t tracks = 0;
    std::memcpy(&tracks, data + 12, 4);
    // The offset counts from the start of the blob: with 256 bytes, 64 gives data + 64, while 256
    // leaves the table null although the blob is set.
    if (tracks < size) m_tracks = data + tracks;
}

Holder_Mab::Holder_Mab(uint8_t* data, uint32_t size) : Holder(HolderKind::Mab) {
    // Byte 8 is read next, so at least nine bytes are needed.
    if (!data || size <= 8) return;
    const bool prepared = (data[8] & 0x80) != 0;
    // Prepared data skips the conversion, since swapping it again would undo the native order.
    if (!prepared && !mab::SwapEndian(data, size)) {
        tpk::DebugPrint("Holder_Mab : locator data of %u bytes does not convert; holder left empty\n", size);
        return;
    }
    m_data = data;
    m_size = size;
}

}  // namespace map::res
