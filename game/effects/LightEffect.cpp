#include "game/effects/LightEffect.h"

#include <algorithm>

#include "framework/scene/System.h"
#include "game/effects/EmitterRender.h"
#include "graphics/deferred/DeferredRenderSystem.h"

using tpk::mt::Matrix;
using tpk::mt::Vector;

namespace {

// The lights' occlusion object: on the lights' draw list only, never an
// occluder; false without an occlusion system (nothing is drawn then).
bool CreateLightOcclusion(xgs::umbra::Object& object, const Matrix& box) {
    if (!object.Create(effects::SceneCell(), box)) return false;
    object.SetBitmask(xgs::umbra::Object::kOpaqueBit);
    // New to the library: nothing draws it yet.
    object.ApplyProperty(pal::occlusion::kOccluder, false);
    return true;
}

Matrix ScaledAt(const Vector& centre, float sx, float sy, float sz) {
    Matrix m = tpk::mt::kIdentityMatrix;
    m.m[0][0] = sx;
    m.m[1][1] = sy;
    m.m[2][2] = sz;
    m.SetRow(3, {centre.x, centre.y, centre.z, 1.0f});
    return m;
}

Vector Scaled(const Vector& v, float k) { return {v.x * k, v.y * k, v.z * k, v.w * k}; }

}  // namespace

// ---- PointLight ----

PointLight::PointLight(InitParam& param)
    : SceneObject(param),
      m_color(param.m_color),
      m_radius(param.m_radius),
      m_life(param.m_life),
      m_steps_left(param.m_life) {
    EnableUpdates(UpdateFlags::SafeUpdate | UpdateFlags::Update);
    // The box never changes: the light's full reach around its position.
    CreateLightOcclusion(*this, ScaledAt(GetWorld().GetRow(3), m_radius, m_radius, m_radius));
}

void PointLight::SafeUpdate() {
    // A light without life has nothing to fade over; 0 / 0 would hand the
    // renderer a radius that is not a number.
    m_fade = m_life > 0 ? static_cast<float>(m_steps_left) / static_cast<float>(m_life) : 0.0f;
}

void PointLight::Update(const xgs::game::UpdateContext&) {
    if (m_steps_left <= 0) {
        Remove();
        return;
    }
    --m_steps_left;
}

void PointLight::Render(xgl::gs::Context&, xgs::umbra::RenderPhase phase, const xgs::umbra::RenderSetting&) {
    if (phase != xgs::umbra::kPhaseOpaque) return;
    xgl::ren::DeferredRenderSystem::internal_imdAddPointLight(GetWorld().GetRow(3), m_radius * m_fade,
                                                              Scaled(m_color, m_fade), kRenderValue);
}

// ---- StencilLight ----

StencilLight::StencilLight(InitParam& param) : SceneObject(param) {
    EnableUpdates(UpdateFlags::SafeUpdate | UpdateFlags::Update);
    if (!Admit(kLimitGroup, 1, kLimitMax)) {
        Remove();
        return;
    }
    m_position = param.m_position;
    m_start_color = param.m_start_color;
    m_end_color = param.m_end_color;
    m_radius = param.m_radius;
    m_life = param.m_life;
    m_current_color = m_drawn_color = m_start_color;
    m_current_radius = m_drawn_radius = m_radius;
    m_box = {m_position, {m_radius, m_radius, m_radius, 1.0f}};
    if (CreateLightOcclusion(*this, tpk::mt::kIdentityMatrix)) Library()->SetRenderCost(0.0f);
}

void StencilLight::Update(const xgs::game::UpdateContext&) {
    // A life of 0 is over at once: 1 - 0 / 0 is no number.
    const float f =
        m_life > 0 ? 1.0f - static_cast<float>(m_step_count) / static_cast<float>(m_life) : 0.0f;
    m_current_radius = f * m_radius;
    const float start[4] = {m_start_color.x, m_start_color.y, m_start_color.z, m_start_color.w};
    const float end[4] = {m_end_color.x, m_end_color.y, m_end_color.z, m_end_color.w};
    float out[4];
    for (int i = 0; i < 4; ++i) out[i] = std::max(0.0f, end[i] + (start[i] - end[i]) * f);
    m_current_color = {out[0], out[1], out[2], out[3]};
    if (m_step_count++ > m_life) Remove();
}

void StencilLight::SafeUpdate() {
    m_drawn_color = m_current_color;
    m_drawn_radius = m_current_radius;
    m_box = {m_position, {m_drawn_radius, m_drawn_radius, m_drawn_radius, 1.0f}};
    tpk::mt::Box placed;
    tpk::mt::TransformBox(placed, m_box, GetWorld());
    // At radius 0 the box keeps its last size rather than collapsing.
    if (m_drawn_radius > 0.0f)
        Object::SetMatrix(ScaledAt(placed.centre, placed.extent.x, placed.extent.y, placed.extent.z));
}

void StencilLight::Render(xgl::gs::Context&, xgs::umbra::RenderPhase phase, const xgs::umbra::RenderSetting&) {
    if (phase != xgs::umbra::kPhaseOpaque) return;
    xgl::ren::DeferredRenderSystem::internal_imdAddPointLight(m_position, m_drawn_radius, m_drawn_color,
                                                              kRenderValue);
}

StencilLight* xgs::game::System::CreateStencilLight(SceneObject::InitParamBase& param) {
    return CreateTyped<StencilLight>(static_cast<StencilLight::InitParam&>(param));
}

StencilLight* CreateStencilLight(xgs::game::System& system, StencilLight::InitParam& param) {
    return system.CreateStencilLight(param);
}
