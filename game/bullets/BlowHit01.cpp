/*
 * Turns a creation record into emitter settings, emits one burst of sparks in the constructor,
 * then steps the emitter until its ring is empty and removes the object. The world matrix is read
 * once, for the start point and direction, so moving the object later does not move the sparks.
 * CreateBlowHit01 casts the base record to BlowHit01::InitParam unchecked, so callers must pass
 * that type.
 */
#include "game/bullets/BlowHit01.h"

#include "framework/scene/System.h"
#include "game/effects/EffectGenUtil.h"

namespace {

constexpr float kPi = 3.14159265f;

// Without the effect utility this returns an empty texture, so the burst is still set up.
xgl::gs::TextureFile SparkTexture() {
    const EffectGenUtil* util = EffectGenUtil::GetInstance();
    return util ? util->GetTexture(u"spark_01.dds") : xgl::gs::TextureFile();
}

}  // namespace

BlowHit01::BlowHit01(InitParam& param) : SceneObject(param) {
    EnableUpdates(UpdateFlags::SafeUpdate | UpdateFlags::Update);

    LineParticleEmitterCore::InitParam p;
    p.m_tail_mode = 2;
    p.m_initial_count = static_cast<int32_t>(param.m_count);
    // Lives spread from three quarters of the given life up to all of it: a life of 12 gives 9 to
    // 12 steps.
    p.m_life_min = static_cast<uint32_t>(static_cast<float>(param.m_life) * 0.75f);
    p.m_life_max = param.m_life;
    p.m_blend_mode = 2;
    p.m_speed_min = param.m_size * 0.35f;
    p.m_speed_max = param.m_size * 0.5f;
    p.m_width_mode = 1;
    p.m_width_min = p.m_width_max = param.m_size;
    p.m_color_start = param.m_color;
    p.m_color_end = {0.0f, 0.0f, 0.0f, 0.0f};
    p.m_alt_shader = false;
    p.m_texture = SparkTexture();
    switch (param.m_mode) {
        case 0:
            p.m_cone_angle_min = 0.15f * kPi;
            p.m_cone_angle_max = 0.3f * kPi;
            break;
        case 2:
            // Doubled before falling through to the narrow cone: size 3 gives width 6, while the
            // speeds stay at 1.05 to 1.5.
            p.m_width_min *= 2.0f;
            p.m_width_max *= 2.0f;
            [[fallthrough]];
        case 1:
            p.m_cone_angle_min = 0.0f;
            p.m_cone_angle_max = 0.2f * kPi;
            break;
        default:
            break;
    }
    // The sparks live in world coordinates.
    m_render.Setup(p, tpk::mt::kIdentityMatrix);
    // Drawn after the other translucent effects near it.
    m_render.sortBias = -100000.0f;

    const tpk::mt::Matrix& world = GetWorld();
    tpk::mt::Vector direction;
    if (param.m_mode == 0 || param.m_mode == 1) {
        direction = world.GetRow(2);
        direction = {-direction.x, -direction.y, -direction.z, direction.w};
    } else if (param.m_mode == 2) {
        direction = {0.0f, 1.0f, 0.0f, 1.0f};
    } else {
        // An unknown mode has no direction, so nothing is emitted.
        return;
    }
    m_render.GetCore().Emit(world.GetRow(3), direction, param.m_count);
}

void BlowHit01::SafeUpdate() { m_render.SetMatrix(tpk::mt::kIdentityMatrix); }

void BlowHit01::Update(const xgs::game::UpdateContext&) {
    LineParticleEmitterCore& core = m_render.GetCore();
    if (core.RingCount() > 0) {
        core.Update();
    } else {
        Remove();
    }
}

BlowHit01* xgs::game::System::CreateBlowHit01(const tpk::mt::Matrix* world, SceneObject::InitParamBase& param) {
    return CreateTyped<BlowHit01>(world, static_cast<BlowHit01::InitParam&>(param));
}
