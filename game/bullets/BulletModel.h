#pragma once
// What the bullet kinds that show their shooter's ammo model and trail a
// line of smoke share: the record's model instance (the shooter's one,
// shared by all its bullets and kept alive by the record's reference) posed
// with node matrices of the bullet's own, and the settings of the thin
// smoke trail they leave.
//
// Main thread, except Draw (render thread, reading the nodes the last Pose
// wrote). Owned by its bullet. World units, steps.
#include <cstdint>

#include "animation_physics/visibility/Object.h"
#include "base/math/Geometry.h"
#include "base/math/Matrix.h"
#include "game/bullets/BulletBase.h"
#include "game/effects/LineStripEmitterCore.h"
#include "graphics/model/ModelInstance.h"

class BulletModel {
public:
    // Takes the record's model; false (nothing drawn) without one.
    bool Take(const BulletBase::InitParam& param);
    bool Has() const { return m_model != nullptr; }
    // Poses the nodes at `world`; the world-aligned box of the model's bounds.
    tpk::mt::Box Pose(const tpk::mt::Matrix& world);
    // The same, or without a model a cube of half side `size` at the world
    // matrix's position.
    tpk::mt::Box PoseOrCube(const tpk::mt::Matrix& world, float size);
    void Draw(xgl::gs::Context& context, xgs::umbra::RenderPhase phase, const xgs::umbra::RenderSetting& setting);
    const tpm::ModelGpuData& Nodes() const { return *m_nodes; }

private:
    tpm::ModelInstance* m_model = nullptr;
    tpm::ModelInstanceRef m_instance;
    tpm::ModelGpuDataRef m_nodes = tpk::ut::MakeShared<tpm::ModelGpuData>();
};

// The world-aligned box around an occlusion matrix (axis rows scaled by
// the half extents, then the centre).
tpk::mt::Box BulletAabb(const tpk::mt::Matrix& box);

// The controller's axes and position as a world matrix.
tpk::mt::Matrix BulletControlWorld(const BulletControl& control);

// Grows `box` by the world box of an emitter drawn at identity, when it
// holds records.
template <typename Core>
void MergeEmitterBox(tpk::mt::Box& box, const Core& core) {
    if (core.RingCount() == 0) return;
    tpk::mt::Matrix bounds;
    core.GetBoundsMatrix(bounds, tpk::mt::kIdentityMatrix);
    tpk::mt::MergeBox(box, BulletAabb(bounds));
}

// The world matrix with its three axis rows scaled.
tpk::mt::Matrix BulletScaledMatrix(const tpk::mt::Matrix& world, float scale);

// A thin smoke trail behind a bullet at `world`: points live 0.9 to 1.1
// times `life` steps, leave at up to scale x speedFactor units a step and
// are scale x 0.05 to 0.1 wide, from `colour` to its transparent self.
LineStripEmitterCore::InitParam BulletSmokeTrail(const tpk::mt::Matrix& world, float scale, float speedFactor,
                                                 int32_t life, const tpk::mt::Vector& colour);
