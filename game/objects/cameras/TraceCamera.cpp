/*
 * Every update takes over the traced camera's world matrix and lens, then shifts only the
 * position, so both views keep parallel axes.
 */
#include "game/objects/cameras/TraceCamera.h"

namespace mt = tpk::mt;

TraceCamera::TraceCamera(InitParam& param) : GameCameraBase(param), m_traced(param.traced) {}

TraceCamera::~TraceCamera() { m_traced.Reset(); }

void TraceCamera::OnUpdate(const xgs::game::UpdateContext&) {
    tpk::ut::SmartPtr<xgs::game::SceneCamera> traced = m_traced.Lock();
    if (!traced) return;
    mt::Matrix world = traced->GetWorld();
    mt::Vector side = world.GetRow(0);
    // Normalising keeps the shift at 0.2 units even when the traced matrix carries scale.
    mt::Vec3Normalize(side);
    const mt::Vector position = mt::Vec3Sub(world.GetRow(3), mt::Vec3Scale(side, kEyeSeparation));
    world.SetRow(3, {position.x, position.y, position.z, 1.0f});
    SetWorld(world);
    fov = traced->fov;
    baseFov = traced->baseFov;
    zNear = traced->zNear;
    zFar = traced->zFar;
}
