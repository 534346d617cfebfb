/*
 * Take settles whether there is a model, and Pose, PoseOrCube and Draw all branch on that result.
 * Pose writes the node matrices, palette and bounds that Draw later hands to the model. The free
 * functions work on matrices whose rows 0 to 2 are axes and whose row 3 is the position.
 */
#include "game/bullets/BulletModel.h"

#include <cmath>

#include "animation_physics/visibility/Object.h"
#include "game/bullets/BulletDraw.h"

using tpk::mt::Matrix;
using tpk::mt::Vector;

bool BulletModel::Take(const BulletBase::InitParam& param) {
    m_model = param.m_model;
    // A maker that made this bullet's nodes hands them over (a child emitter
    // gives each child its own copy); otherwise the bullet makes its own.
    const bool given = m_model && param.m_model_gpu_ref && param.m_model_gpu == param.m_model_gpu_ref.Get() &&
                       param.m_model_gpu_ref->model == m_model->model;
    // Accepted nodes replace the default ones and skip InitializeNodes below, which is why they
    // must belong to this very model.
    if (given) m_nodes = param.m_model_gpu_ref;
    if (m_model && m_model->model && (given || m_nodes->InitializeNodes(m_model->model))) {
        // The reference is held beside the raw m_model pointer, which owns nothing itself.
        m_instance = param.m_model_ref;
        return true;
    }
    // Clearing the pointer after a failed initialization makes Has false, Pose return an empty box
    // and Draw do nothing.
    m_model = nullptr;
    return false;
}

tpk::mt::Box BulletModel::Pose(const Matrix& world) {
    if (!m_model) return {};
    m_nodes->SetWorldMatrix(world);
    // The palette is filled from the world matrices, so this has to follow SetWorldMatrix;
    // otherwise the draw would use the previous pose.
    m_nodes->CopyWorldMatricesToPalette();
    m_nodes->UpdateBounds();
    return BulletAabb(m_nodes->box);
}

tpk::mt::Box BulletModel::PoseOrCube(const Matrix& world, float size) {
    // With a model, `size` is ignored.
    if (m_model) return Pose(world);
    tpk::mt::Box box;
    const Vector at = world.GetRow(3);
    box.centre = {at.x, at.y, at.z, 1.0f};
    box.extent = {size, size, size, 1.0f};
    return box;
}

void BulletModel::Draw(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                       const xgs::umbra::RenderSetting& setting) {
    // The range test depends on the order of the phase enumerators.
    if (!m_model || phase < xgs::umbra::kPhaseOccluder || phase > xgs::umbra::kPhaseShadow) return;
    m_model->Draw(context, phase, *m_nodes, setting.deferred == 0);
}

Matrix BulletControlWorld(const BulletControl& control) {
    Matrix world = tpk::mt::kIdentityMatrix;
    world.SetRow(0, control.m_axis_x);
    world.SetRow(1, control.m_axis_y);
    world.SetRow(2, control.m_axis_z);
    const Vector& p = control.m_position;
    world.SetRow(3, {p.x, p.y, p.z, 1.0f});
    return world;
}

Matrix BulletScaledMatrix(const Matrix& world, float scale) {
    Matrix m = world;
    // Row 3 is left out, so the scaling happens about the matrix's own position and does not move
    // it.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m.m[r][c] *= scale;
    return m;
}

tpk::mt::Box BulletAabb(const Matrix& box) {
    tpk::mt::Box out;
    out.centre = {box.m[3][0], box.m[3][1], box.m[3][2], 1.0f};
    float h[3] = {0.0f, 0.0f, 0.0f};
    // Each axis row adds its absolute reach along world axis c. Half extents 2 and 1, turned 45
    // degrees in the xy plane, give 1.414 + 0.707 = 2.121 along both x and y.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) h[c] += std::fabs(box.m[r][c]);
    out.extent = {h[0], h[1], h[2], 1.0f};
    return out;
}

LineStripEmitterCore::InitParam BulletSmokeTrail(const Matrix& world, float scale, float speedFactor, int32_t life,
                                                 const Vector& colour) {
    LineStripEmitterCore::InitParam smoke;
    smoke.m_life_min = ScaledBulletCount(life, 0.9f);
    smoke.m_life_max = ScaledBulletCount(life, 1.1f);
    smoke.m_blend_mode = 1;
    smoke.m_velocity_damping = 0.9f;
    smoke.m_emit_continuously = true;
    // Position and direction are copies of `world` at this call; the returned settings do not
    // follow the bullet.
    smoke.m_position = world.GetRow(3);
    const Vector z = world.GetRow(2);
    smoke.m_direction = {-z.x, -z.y, -z.z, 1.0f};
    smoke.m_cone_angle_min = 0.0f;
    smoke.m_cone_angle_max = 6.28318531f;
    smoke.m_speed_min = 0.0f;
    // With scale 2 and speedFactor 0.1, points leave at up to 0.2 units a step and are 0.1 to 0.2
    // wide.
    smoke.m_speed_max = scale * speedFactor;
    smoke.m_width_min = scale * 0.05f;
    smoke.m_width_max = scale * 0.1f;
    smoke.m_width_growth = 0.005f;
    smoke.m_color_start = colour;
    // Only alpha changes, so the smoke fades without shifting its colour.
    smoke.m_color_end = {colour.x, colour.y, colour.z, 0.0f};
    smoke.m_fade_first_point = smoke.m_fade_last_point = true;
    smoke.m_texture = BulletEffectTexture(u"煙_01.dds");
    // Every point at texture coordinate 0.5.
    smoke.m_tex_coord_mode = 0;
    smoke.m_tex_coord_last = 0.5f;
    smoke.m_tex_coord_step = 0.0f;
    return smoke;
}
