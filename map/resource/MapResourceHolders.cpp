#include "map/resource/MapResourceHolders.h"

#include <cstring>

#include "animation_physics/animation/CasFormat.h"
#include "base/data/AnimationBundle.h"
#include "base/math/Quaternion.h"
#include "base/text/DebugPrint.h"
#include "graphics/model/ModelResource.h"

namespace map::res {

namespace {

uint32_t PassFlagsOf(const tpm::res::ModelResource& model) {
    uint32_t flags = 0;
    for (const tpm::Mesh& mesh : model.meshes) {
        for (const tpm::SubMesh& part : mesh.subMeshes) {
            const int32_t index = model.ResolveMaterial(part.materialIndex);
            const bool translucent = index >= 0 && static_cast<size_t>(index) < model.materials.materials.size() &&
                                     model.materials.materials[index].blendMode == Holder_Model::kTranslucentBlend;
            flags |= translucent ? Holder_Model::kTranslucentPass : Holder_Model::kOpaquePasses;
        }
    }
    return flags;
}

}  // namespace

Holder_Model::Holder_Model(const tpm::res::ResourceArchive& archive, tpk::ut::SmartPtr<tpm::res::ResourceBase> model)
    : Holder_Model(HolderKind::Model, archive, std::move(model)) {}

Holder_Model::Holder_Model(HolderKind kind, const tpm::res::ResourceArchive& archive,
                           tpk::ut::SmartPtr<tpm::res::ResourceBase> model)
    : Holder(kind), m_archive(archive), m_model(std::move(model)) {
    if (const tpm::res::ModelResource* resource = Model()) m_passFlags = PassFlagsOf(*resource);
}

const tpm::res::ModelResource* Holder_Model::Model() const {
    return dynamic_cast<const tpm::res::ModelResource*>(m_model.Get());
}

bool Holder_Model::HasSkinnedPart(const tpm::res::ModelResource& model) {
    for (const tpm::Mesh& mesh : model.meshes) {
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
    if (!m_restPoses.empty()) return;
    const tpm::res::ModelResource* model = Model();
    if (!model || model->nodes.empty()) return;
    ++m_runs;
    // World matrices from node 0 with the root's local matrix taken as the
    // identity; a parent comes before its children in the node table, and a
    // parent index that does not do so is read as the root.
    const size_t count = model->nodes.size();
    std::vector<tpk::mt::Matrix> world(count, tpk::mt::kIdentityMatrix);
    m_restPoses.assign(count, RestPose{});
    for (size_t i = 0; i < count; ++i) {
        const tpm::res::ResourceNode& node = model->nodes[i];
        const int32_t parent = node.parent;
        if (i == 0) {
            world[i] = tpk::mt::kIdentityMatrix;
        } else if (parent >= 0 && static_cast<size_t>(parent) < i) {
            tpk::mt::Matrix::Multiply(world[i], node.local, world[parent]);
        } else {
            world[i] = node.local;
        }
        tpk::mt::Quaternion rotation;
        tpk::mt::Quaternion::FromMatrix(rotation, world[i]);
        RestPose& pose = m_restPoses[i];
        pose.rotation[0] = rotation.x;
        pose.rotation[1] = rotation.y;
        pose.rotation[2] = rotation.z;
        pose.rotation[3] = rotation.w;
        const tpk::mt::Vector row = world[i].GetRow(3);
        pose.position[0] = row.x;
        pose.position[1] = row.y;
        pose.position[2] = row.z;
        pose.position[3] = 0.0f;
    }
}

Holder_HierarchyAnim::Holder_HierarchyAnim(uint8_t* data, uint32_t size) : Holder(HolderKind::HierarchyAnim) {
    if (!data || size < sizeof(xgl::anm::ClipFileHeader)) return;
    if (!xgl::anm::PrepareClipImage(data, size)) return;
    xgl::anm::ClipFileHeader header;
    std::memcpy(&header, data, sizeof(header));
    if (std::memcmp(&header.magic, "CANM", 4) != 0 || header.version != kVersion) return;
    m_blob = data;
    // The track table: the blob plus its word at 12.
    uint32_t tracks = 0;
    std::memcpy(&tracks, data + 12, 4);
    if (tracks < size) m_tracks = data + tracks;
}

Holder_Mab::Holder_Mab(uint8_t* data, uint32_t size) : Holder(HolderKind::Mab) {
    if (!data || size <= 8) return;
    const bool prepared = (data[8] & 0x80) != 0;
    if (!prepared && !mab::SwapEndian(data, size)) {
        tpk::DebugPrint("Holder_Mab : locator data of %u bytes does not convert; holder left empty\n", size);
        return;
    }
    m_data = data;
    m_size = size;
}

}  // namespace map::res
