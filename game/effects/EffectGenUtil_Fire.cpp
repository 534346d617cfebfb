#include <cstdint>

#include "base/math/Random.h"
#include "framework/app/GlobalRandom.h"
#include "framework/scene/System.h"
#include "game/effects/EffectGenUtil.h"
#include "game/effects/ParticleObject.h"

namespace {

using tpk::mt::Vector;

// The fire colour: over-bright white fading through orange and red.
constexpr Vector kFireStart{3.0f, 3.0f, 3.0f, 1.0f};
constexpr Vector kFireEnd{-1.0f, -2.0f, -2.0f, 0.0f};

void SetLife(ParticleObject::InitParam& p, float from, float to) {
    p.m_life_min = static_cast<uint32_t>(from > 0.0f ? from : 0.0f);
    p.m_life_max = static_cast<uint32_t>(to > 0.0f ? to : 0.0f);
}

void Create(ParticleObject::InitParam& p, const Vector& position, const Vector& direction) {
    xgs::game::System* system = xgs::game::System::GetInstance();
    if (system == nullptr) return;
    p.m_position = position;
    p.m_direction = direction;
    CreateParticleObject(*system, nullptr, p);
}

}  // namespace

void EffectGenUtil::SpawnFire(const Vector& position, const Vector& direction, float size) {
    ParticleObject::InitParam p;
    p.m_texture = GetTexture(u"火炎_01.dds");
    p.m_initial_count = 32;
    p.m_velocity_damping = 0.98f;
    p.m_cone_angle_max = 0.1f;
    p.m_speed_min = size * 0.01f;
    p.m_speed_max = size * 0.2f;
    p.m_size_min = size * 0.5f;
    p.m_size_max = size;
    SetLife(p, size * 10.0f, size * 11.0f);
    p.m_color_start_a = kFireStart;
    p.m_color_end = kFireEnd;
    Create(p, position, direction);
}

void EffectGenUtil::SpawnLargeFire(const Vector& position, const Vector& direction, float size) {
    ParticleObject::InitParam p;
    p.m_texture = GetTexture(u"火炎_01.dds");
    p.m_initial_count = 16;
    p.m_velocity_damping = 0.97f;
    p.m_cone_angle_max = 0.1f;
    p.m_speed_min = size * 0.01f;
    p.m_speed_max = size * 0.2f;
    p.m_spin_min = 0.0f;
    p.m_spin_max = size * 0.1f;
    // The speed's number: the fastest particles are the smallest.
    p.m_size_random = 2;
    p.m_size_min = size * 1.5f;
    p.m_size_max = size * 0.4f;
    SetLife(p, size * 30.0f, size * 31.0f);
    p.m_color_start_a = kFireStart;
    p.m_color_end = kFireEnd;
    Create(p, position, direction);
}

void EffectGenUtil::SpawnSmoke(const Vector& position, const Vector& direction, float size) {
    uint32_t level = GetOnlineReduction();
    if (xgs::game::System* system = xgs::game::System::GetInstance()) {
        if (!system->QueryViewDistance(position, size).visible) level = 4;
    }
    uint64_t& seed = xgs::GlobalRandomSeed();
    const float r = tpk::mt::RandomFloat(seed);
    const int32_t k = tpk::mt::RandomInt(seed, 0, 4);
    ParticleObject::InitParam p;
    p.m_spin_min = 0.0f;
    p.m_spin_max = 0.1f;
    p.m_size_min = size * 15.0f;
    p.m_size_max = size * 35.0f;
    p.m_size_growth = 0.005f;
    p.m_speed_min = 0.0f;
    p.m_speed_max = (1.0f + 1.95f * r) * size;
    // The start colour follows the speed's number: fast particles take colour B.
    p.m_color_random = 2;
    p.m_initial_count = static_cast<int32_t>(80u / level);
    p.m_blend_mode = 1;
    if (k == 0) {
        p.m_texture = GetTexture(u"煙_01.dds");
        p.m_color_start_a = {1.0f, 1.0f, 1.0f, 1.0f};
        p.m_color_start_b = {0.1f, 0.1f, 0.1f, 0.8f};
        p.m_color_end = {0.3f, 0.3f, 0.3f, 0.0f};
        p.m_cone_angle_max = 0.35f;
        SetLife(p, 930.0f, 990.0f);
        p.m_draw_as_quads = true;
        p.m_quad_param[0] = p.m_quad_param[1] = p.m_quad_param[2] = 1.0f;
        p.m_acceleration.y = -0.0005f;
        p.m_velocity_damping = 0.99f;
    } else {
        p.m_texture = GetTexture(u"火炎_01.dds");
        p.m_color_start_a = {10.0f, 10.0f, 10.0f, 1.0f};
        p.m_color_start_b = {1.0f, 0.1f, 0.1f, 0.5f};
        p.m_color_end = {-1.0f, -2.0f, -2.0f, 0.0f};
        p.m_cone_angle_max = 0.5f;
        SetLife(p, 330.0f, 390.0f);
        p.m_acceleration.y = 0.0005f;
        p.m_velocity_damping = 0.993f;
    }
    Create(p, position, direction);
}
