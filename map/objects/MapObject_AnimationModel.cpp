/*
 * Runs a node animation and material animations on a model that belongs to the preload. Update
 * advances the clock, then, if the model was drawn since the last step, takes the pose lock and
 * writes node matrices and material times. Damage takes another path: the base class calls
 * OnDamaged, which turns a break into a collapse request. With the preload gone, the clock still
 * runs but nothing is posed and no body is reported.
 */
#include "map/objects/MapObject_AnimationModel.h"

#include "animation_physics/animation/CASController.h"
#include "animation_physics/animation/CasFormat.h"
#include "framework/scene/System.h"
#include "map/preload/Preload_AnimationModel.h"
#include "map/resource/MapResourceHolders.h"

namespace map {

namespace anm = xgl::anm;

MapObject_AnimationModel::MapObject_AnimationModel(InitParam& param) : MapObject_Base(param) {
    EnableUpdates(UpdateFlags::Update);
}

MapObject_AnimationModel::~MapObject_AnimationModel() {
    // Must run here and not in the base destructor: it calls the virtual GetRigidBody, which no
    // longer reaches this class once this destructor is done.
    ReleasePreload();
}

Preload_AnimationModel* MapObject_AnimationModel::AnimationPreload() const {
    return dynamic_cast<Preload_AnimationModel*>(GetPreload().Get());
}

const RigidBody* MapObject_AnimationModel::GetRigidBody() const {
    const Preload_AnimationModel* preload = AnimationPreload();
    return preload ? &preload->Body() : nullptr;
}

float MapObject_AnimationModel::ClipTime(float& clock, float length, bool loops) {
    if (clock <= length) return clock;
    if (!loops) return length;
    // With length 100 and clock 103 a loop goes on at 3, while the branch above returns 100 and
    // leaves the clock at 103.
    clock -= length;
    return clock;
}

void MapObject_AnimationModel::SampleNodes(Preload_AnimationModel& preload) {
    res::Holder_Model* model = preload.Model();
    const res::Holder* holder = preload.NodeAnimation().Get();
    // The kind test guards the static_cast below.
    if (!holder || holder->Kind() != res::HolderKind::HierarchyAnim) return;
    const uint8_t* image = static_cast<const res::Holder_HierarchyAnim*>(holder)->Blob();
    if (!model || !image) return;
    const auto* header = reinterpret_cast<const anm::ClipFileHeader*>(image);
    if (header->clipCount == 0) return;
    const auto* clip = anm::At<anm::ClipRecord>(image, header->clipTable);
    const float t = ClipTime(clock, clip->length, (clip->flags & anm::kClipLoops) != 0);
    tpm::ModelGpuData& data = model->InstanceData();
    const auto* entries = anm::At<anm::NodeEntry>(clip, clip->nodes);
    for (uint32_t e = 0; e < clip->nodeCount; ++e) {
        const anm::NodeEntry& entry = entries[e];
        tpm::InstanceNode* node = data.FindNode(anm::TableName(image, header->nameTable, entry.name));
        if (!node) continue;
        anm::PoseNode sampled;
        anm::SampleKeys(image, *clip, entry, anm::kChannelTranslation | anm::kChannelRotation, t, sampled);
        tpk::mt::Matrix::FromQuaternion(node->local, anm::QuaternionFromAngles(sampled.angles));
        // Written after FromQuaternion has filled the matrix, so the rotation cannot overwrite it.
        node->local.SetRow(3, {sampled.translation.x, sampled.translation.y, sampled.translation.z, 1.0f});
        node->update = true;
    }
    // Follows the loop because the world matrices depend on the finished local ones.
    data.SetWorldMatrix(GetWorld());
    data.CopyWorldMatricesToPalette();
}

void MapObject_AnimationModel::OnDamaged(DamageInfo& damage) {
    // Hits that do not break come here too and end here.
    if (!WouldBreak(damage)) return;
    Preload_AnimationModel* preload = AnimationPreload();
    if (!preload) return;
    // The piece entry of an animated model varies with nothing.
    RequestFirstPartCollapse(damage, *preload, preload->Body(), 0.0f);
}

void MapObject_AnimationModel::Update(const xgs::game::UpdateContext& context) {
    const float frames = 60.0f * context.elapsed;
    clock += frames;
    Preload_AnimationModel* preload = AnimationPreload();
    // exchange reads and clears the mark in one step, so a draw that lands after it counts for the
    // next step.
    if (!preload || !preload->Model() || preload->drawn.exchange(0) == 0) return;
    tpk::th::SpinLockGuard guard(preload->PoseLock());
    if (preload->NodeAnimation()) SampleNodes(*preload);
    for (const auto& binding : preload->AnimatedMaterials()) {
        if (!binding || !binding->state) continue;
        tpm::MaterialAnimationState& state = *binding->state;
        state.time += frames * state.speed;
        // At length 60, a time of 61 loops to 1; without looping it stays at 60.
        if (state.time > state.length) {
            if (state.loop) {
                state.time -= state.length;
                ++state.loopCount;
            } else {
                state.time = state.length;
                state.loopCount = 1;
            }
        }
    }
}

}  // namespace map

map::MapObject_AnimationModel* xgs::game::System::CreateMapObject_AnimationModel(const tpk::mt::Matrix* world,
                                                                                 SceneObject::InitParamBase& param) {
    return CreateTyped<map::MapObject_AnimationModel>(world, static_cast<map::MapObject_Base::InitParam&>(param));
}
