/*
 * Drives one line particle emitter from the level and pulse its owner writes. Each Update takes
 * over the followed matrix, turns both values into speed and width, lets them run down and then
 * steps the emitter; SafeUpdate passes the world matrix to the renderer.
 */
#include "game/effects/Booster.h"

#include "framework/scene/System.h"
#include "game/effects/EffectGenUtil.h"

Booster::Booster(InitParam& param)
    : SceneObject(param), m_follow(param.m_follow_matrix), m_quarterWidth(param.m_width / 4.0f),
      m_length(param.m_length) {
    EnableUpdates(UpdateFlags::SafeUpdate | UpdateFlags::Update);
    if (param.m_carrier) param.m_carrier->AddRider(this);

    LineParticleEmitterCore::InitParam p;
    p.m_tail_mode = 2;
    p.m_life_min = 4;
    p.m_life_max = 6;
    p.m_blend_mode = 2;
    p.m_velocity_damping = 1.0f;
    p.m_emit_continuously = true;
    p.m_position = {0.0f, 0.0f, 0.0f, 1.0f};
    p.m_direction = {0.0f, 0.0f, 1.0f, 1.0f};
    p.m_cone_angle_max = 0.1f;
    p.m_speed_min = 0.4f * m_length;
    p.m_speed_max = 0.8f * m_length;
    p.m_width_mode = 1;
    p.m_width_min = p.m_width_max = m_quarterWidth;
    p.m_color_start = param.m_color_start;
    p.m_color_end = param.m_color_end;
    if (const EffectGenUtil* util = EffectGenUtil::GetInstance()) p.m_texture = util->GetTexture(u"spark_01.dds");
    m_render.Setup(p, GetWorld());
}

void Booster::SafeUpdate() { m_render.SetMatrix(GetWorld()); }

void Booster::Update(const xgs::game::UpdateContext&) {
    if (m_follow) SetWorld(*m_follow);
    LineParticleEmitterCore& core = m_render.GetCore();
    LineParticleEmitterCore::InitParam& p = core.Param();
    if (m_level > 0.01f || m_pulse > 0.01f) {
        p.m_emit_continuously = true;
        // With length 10, level 1 and pulse 0.5 the particles leave at 9 to 13. The pulse also
        // widens the jet, the level does not.
        p.m_speed_max = (0.8f * m_level + m_pulse) * m_length;
        p.m_speed_min = (0.4f * m_level + m_pulse) * m_length;
        p.m_width_min = p.m_width_max = m_pulse + m_quarterWidth;
    } else {
        p.m_emit_continuously = false;
    }
    // The pulse fades after its use, so a newly written one acts at full strength for one step.
    m_pulse -= 0.1f;
    if (m_pulse < 0.0f) m_pulse = 0.0f;
    if (m_level_steps >= 0) {
        // The level was already used above, so a count of 2 gives three steps of jet. The count
        // then rests at -1, and a level written later stays on unless the count is written again.
        if (m_level_steps == 0) m_level = 0.0f;
        m_level_steps -= 1;
    }
    core.Update();
}

Booster* xgs::game::System::CreateBooster(const tpk::mt::Matrix* world, SceneObject::InitParamBase& param) {
    return CreateTyped<Booster>(world, static_cast<Booster::InitParam&>(param));
}
