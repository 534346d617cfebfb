#pragma once
// The model instance of a swaying tree: an instance of its own of the tree's
// skinned model, the rest pose of every node (rotation and translation) and
// a pointer to the owner's world matrix. Each draw poses the nodes (rest
// pose times the bone poses the swaying tree computed), updates the world
// matrices from the owner's matrix and draws the model for the phase.
//
// Owned by its TreeSkinningModel. Setup on the loading path; Draw on the
// thread of the visibility query; UpdateWorld from either, never at once
// (the owner serialises them). World units; quaternions x, y, z, w.
#include <cstdint>
#include <memory>
#include <vector>

#include "base/handles/SmartPtr.h"
#include "base/math/Matrix.h"
#include "base/math/Quaternion.h"

namespace tpm {
class ModelGpuData;
class ModelInstance;
struct InstanceNode;
}  // namespace tpm
namespace xgl::gs {
class Context;
}

namespace map {

namespace res {
class Holder;
}

class TreeSkinnedInstance {
public:
    struct RestEntry {
        tpk::mt::Quaternion rotation;
        float translation[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    };
    // A node's pose relative to its rest pose.
    struct Pose {
        tpk::mt::Quaternion rotation;
        float offset[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    };

    TreeSkinnedInstance();
    ~TreeSkinnedInstance();
    TreeSkinnedInstance(const TreeSkinnedInstance&) = delete;
    TreeSkinnedInstance& operator=(const TreeSkinnedInstance&) = delete;

    // Binds a model holder (a map model) and the owner's world matrix, and
    // records the rest pose; false without a model.
    bool Setup(const tpk::ut::SmartPtr<res::Holder>& model, const tpk::mt::Matrix* world);
    // The owner's matrix into the root, world matrices recomputed; with
    // `min` and `max` also the model's axis-aligned bounds.
    void UpdateWorld(tpk::mt::Vector* min, tpk::mt::Vector* max);
    // Poses (null or fewer entries than nodes: the rest pose for the rest)
    // and draws for phase 0 (Render), 1-3 (Draw); other phases draw nothing.
    void Draw(xgl::gs::Context& context, int32_t phase, const std::vector<Pose>* poses);
    // The posing alone (Draw's first step).
    void ApplyPose(const std::vector<Pose>* poses);
    // Every node but the root: rest rotation times its pose rotation, rest
    // translation plus its pose offset (the rest pose alone without poses),
    // marked for the world update.
    static void PoseNodes(std::vector<tpm::InstanceNode>& nodes, const std::vector<RestEntry>& rest,
                          const std::vector<Pose>* poses);

    bool HasModel() const { return m_instance != nullptr; }
    uint8_t UseRestPose() const { return m_useRestPose; }
    std::vector<RestEntry>& RestPose() { return m_rest; }
    tpm::ModelGpuData* Data() const { return m_data.get(); }

private:
    uint8_t m_useRestPose = 0;
    tpk::ut::SmartPtr<res::Holder> m_holder;
    std::unique_ptr<tpm::ModelGpuData> m_data;
    std::unique_ptr<tpm::ModelInstance> m_instance;
    const tpk::mt::Matrix* m_world = nullptr;
    std::vector<RestEntry> m_rest;
};

}  // namespace map
