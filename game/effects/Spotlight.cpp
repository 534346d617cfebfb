/*
 * Keeps a lamp's occlusion box on its cone and files its light when the box is seen. Setup stores
 * the lamp and creates the box, UpdateProjection passes on the enabled flag and refits the box,
 * and Render adds the spot light and the glow from the same members.
 */
#include "game/effects/Spotlight.h"

#include <cmath>

#include "framework/scene/FrameLightList.h"
#include "game/effects/EmitterRender.h"
#include "graphics/deferred/DeferredRenderSystem.h"

using tpk::mt::Matrix;
using tpk::mt::Vector;

void Spotlight::Setup(const xgl::gs::TextureFile& texture, const Matrix& matrix, const Vector& color) {
    m_matrix = matrix;
    m_color = color;
    m_light_texture = texture;
    m_cone_angle = kDefaultConeAngle;
    m_range = kDefaultRange;
    m_enabled = true;
    if (!Create(effects::SceneCell(), m_matrix)) return;
    SetBitmask(kOpaqueBit);
    m_shown = true;
    // New to the library: nothing draws it yet.
    ApplyProperty(pal::occlusion::kOccluder, false);
}

// With angle 1.0 and range 10, t is about 15.6 and half is 5, so the box runs from 0 to 10 along
// the lamp's Z before m_matrix places it.
Matrix Spotlight::ConeBox() const {
    const float t = std::tan(m_cone_angle) * m_range;
    const float half = m_range * 0.5f;
    Matrix box{};
    box.m[0][0] = t;
    box.m[1][1] = t;
    box.m[2][2] = half;
    box.m[3][2] = half;
    box.m[3][3] = 1.0f;
    Matrix out;
    Matrix::Multiply(out, box, m_matrix);
    return out;
}

void Spotlight::UpdateProjection() {
    // The property is set only when the flag changes. A lamp switched on again also gets a fresh
    // box in the same call, as the box is not moved while it is off.
    if (Library() && m_enabled != m_shown) {
        SetProperty(m_enabled);
        m_shown = m_enabled;
    }
    if (m_enabled) Object::SetMatrix(ConeBox());
}

void Spotlight::Render(xgl::gs::Context&, xgs::umbra::RenderPhase phase, const xgs::umbra::RenderSetting& setting) {
    if (phase != xgs::umbra::kPhaseOpaque) return;
    if (setting.lightList) {
        xgl::ren::SpotLight record{};
        record.world = m_matrix;
        record.color[0] = m_color.x;
        record.color[1] = m_color.y;
        record.color[2] = m_color.z;
        record.angle = m_cone_angle;
        record.distance = m_range;
        setting.lightList->AddSpotLight(record, m_light_texture);
    }
    // The glow does not depend on the light list; it is added even when the view has none.
    const Vector glow{m_color.x * kGlowScale, m_color.y * kGlowScale, m_color.z * kGlowScale,
                      m_color.w * kGlowScale};
    xgl::ren::DeferredRenderSystem::internal_imdAddPointLight(m_matrix.GetRow(3), kGlowRadius, glow, kGlowValue);
}
