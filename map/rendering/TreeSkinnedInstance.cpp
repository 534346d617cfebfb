/*
 * Turns rest poses and per-draw bone poses into world matrices and a bone palette, then draws the
 * model with them. Setup must succeed first: it creates the node data and records each node's rest
 * rotation and translation, and without that data the other calls return early. A draw runs in a
 * fixed order: node locals, world matrices from the owner's matrix, palette, model. The node data
 * is shared state, overwritten by each pose.
 */
#include "map/rendering/TreeSkinnedInstance.h"

#include <cmath>

#include "graphics/model/ModelInstance.h"
#include "map/resource/MapResourceHolders.h"

namespace map {

TreeSkinnedInstance::TreeSkinnedInstance() = default;

TreeSkinnedInstance::~TreeSkinnedInstance() {
    // The instance's draw lists point into its data: the instance goes first.
    m_instance.reset();
    m_data.reset();
}

bool TreeSkinnedInstance::Setup(const tpk::ut::SmartPtr<res::Holder>& model, const tpk::mt::Matrix* world) {
    m_useRestPose = 1;
    m_world = world;
    m_holder = model;
    m_rest.clear();
    auto* holder = model && (model->Kind() == res::HolderKind::Model || model->Kind() == res::HolderKind::SkinningModel)
                       ? static_cast<res::Holder_Model*>(model.Get())
                       : nullptr;
    const tpm::res::ModelResource* resource = holder ? holder->Model() : nullptr;
    if (!resource) return false;
    m_data = std::make_unique<tpm::ModelGpuData>();
    m_data->InitializeNodes(resource);
    m_instance = std::make_unique<tpm::ModelInstance>();
    m_instance->Setup(holder->Instance().archive, resource, m_data.get(), &holder->Instance());
    // Recorded straight after the nodes are initialised, since posing overwrites the same local
    // matrices and the rest pose could not be read back from them later.
    m_rest.resize(m_data->nodes.size());
    for (size_t i = 0; i < m_data->nodes.size(); ++i) {
        const tpk::mt::Matrix& local = m_data->nodes[i].local;
        tpk::mt::Quaternion::FromMatrix(m_rest[i].rotation, local);
        for (int c = 0; c < 4; ++c) m_rest[i].translation[c] = local.m[3][c];
    }
    return true;
}

// Without nodes the function returns before writing min and max, so the caller must give them a
// starting value.
void TreeSkinnedInstance::UpdateWorld(tpk::mt::Vector* min, tpk::mt::Vector* max) {
    if (!m_data || m_data->nodes.empty()) return;
    const tpk::mt::Matrix world = m_world ? *m_world : tpk::mt::kIdentityMatrix;
    m_data->nodes[0].local = world;
    m_data->SetWorldMatrix(world);
    if (!min || !max) return;
    m_data->UpdateBounds();
    const tpk::mt::Matrix& box = m_data->box;
    // Rows 0 to 2 of the box are its half axes, row 3 its centre; summing absolute components
    // gives the axis-aligned half size. Half axes (3,0,4), (0,2,0) and (-4,0,3) give e = (7,2,7).
    float e[3];
    for (int c = 0; c < 3; ++c)
        e[c] = std::fabs(box.m[0][c]) + std::fabs(box.m[1][c]) + std::fabs(box.m[2][c]);
    *min = {box.m[3][0] - e[0], box.m[3][1] - e[1], box.m[3][2] - e[2], 1.0f};
    *max = {box.m[3][0] + e[0], box.m[3][1] + e[1], box.m[3][2] + e[2], 1.0f};
}

void TreeSkinnedInstance::PoseNodes(std::vector<tpm::InstanceNode>& nodes, const std::vector<RestEntry>& rest,
                                    const std::vector<Pose>* poses) {
    // The root takes the owner's matrix in UpdateWorld.
    for (size_t i = 1; i < nodes.size() && i < rest.size(); ++i) {
        // Starts from the rest entry, not the node's current local, so that poses do not
        // accumulate from draw to draw.
        tpk::mt::Quaternion q = rest[i].rotation;
        float t[4];
        for (int c = 0; c < 4; ++c) t[c] = rest[i].translation[c];
        if (poses && i < poses->size()) {
            const Pose& p = (*poses)[i];
            tpk::mt::Quaternion::Multiply(q, q, p.rotation);
            for (int c = 0; c < 4; ++c) t[c] += p.offset[c];
        }
        tpk::mt::Matrix& local = nodes[i].local;
        tpk::mt::Matrix::FromQuaternion(local, q);
        local.SetRow(3, {t[0], t[1], t[2], 1.0f});
        nodes[i].update = true;
    }
}

void TreeSkinnedInstance::ApplyPose(const std::vector<Pose>* poses) {
    if (!m_data || !m_useRestPose) return;
    PoseNodes(m_data->nodes, m_rest, poses);
    // Null bounds skip the box computation. The palette copy has to follow, as it takes the world
    // matrices computed here.
    UpdateWorld(nullptr, nullptr);
    m_data->CopyWorldMatricesToPalette();
}

void TreeSkinnedInstance::Draw(xgl::gs::Context& context, int32_t phase, const std::vector<Pose>* poses) {
    if (!m_instance || !m_data || phase < 0 || phase > 3) return;
    ApplyPose(poses);
    if (phase == 0) {
        m_data->UploadBoneMatrices(context, m_data->palette);
        m_instance->Render(context, phase, *m_data, m_data->palette, false);
    } else {
        m_instance->Draw(context, phase, *m_data, false);
    }
}

}  // namespace map
