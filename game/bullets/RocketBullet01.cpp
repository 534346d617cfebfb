/*
 * Builds a rocket from launch parameters and steps it through its controller. The constructor
 * turns the launch velocity into a constant acceleration, derives the trail, head and light sizes
 * from the launch size, and only then relies on the reduced size for collision. Update lets the
 * controller move first, then brings the head and the trails after it. The dim variant reruns
 * SetLight once the base constructor has set the trail scale.
 */
#include "game/bullets/RocketBullet01.h"

#include <algorithm>

#include "game/bullets/BulletDraw.h"
#include "game/bullets/CustomParameter.h"

using tpk::mt::Vector;

RocketBullet01::RocketBullet01(InitParam& param) : ThrustTrailBullet(param) {
    int32_t flameLife = kDefaultFlameLife, smokeCount = kDefaultSmokeCount;
    float thrust = kDefaultThrust;
    const CustomParameter custom(param.m_custom_parameter, "RocketBullet01");
    if (custom.Count() > 0) {
        m_rocket_mode = custom.Int(0);
        flameLife = custom.Int(1);
        smokeCount = custom.Int(2);
        thrust = custom.Float(3);
    }
    if (m_rocket_mode == 2) m_control.m_damage_info.flags |= kLargeExplosionFlag;
    if (m_rocket_mode != 1) {
        // Thrust along the launch line replaces the controller's gravity.
        const Vector d = m_control.m_velocity;
        const float length = tpk::mt::Vec3Length(d);
        if (length != 0.0f) {
            // Dividing by the length leaves the direction alone, so the default thrust 0.1 gives
            // an acceleration 360 long; a negative thrust becomes zero.
            const float a = std::max(thrust * 3600.0f, 0.0f) / length;
            m_control.m_accel = {d.x * a, d.y * a, d.z * a, d.w};
        } else {
            m_control.m_accel = d;
        }
    }
    BulletControl::InitParam& own = m_control.m_param;
    m_trail_scale = own.m_size * 0.5f;
    // The trail scale must be taken before this cut: launch size 2 gives trail scale 1 and size
    // 0.5.
    own.m_size = std::max(own.m_size * 0.25f, 0.01f);
    m_control.m_hit_radius = own.m_size * own.m_hit_size_adjust;
    m_control.CreateCollisionShape();
    TrailLook look;
    look.flameLifeMin = ScaledBulletCount(flameLife, 0.9f);
    look.flameLifeMax = ScaledBulletCount(flameLife, 1.1f);
    look.width = m_trail_scale;
    look.flameColor = own.m_color;
    look.smokeCount = smokeCount;
    look.smokeSpeed = own.m_speed;
    look.smokeColor = {1.0f, 1.0f, 1.0f, 0.5f};
    SetupTrails(look, m_trail_scale, kOpaqueBit | kTranslucentBit);
    m_head_color = own.m_color;
    m_head_size = m_body_half = m_trail_scale;
    SetLight(kLightFactor, 1.0f);
}

RocketBullet01_LowLight::RocketBullet01_LowLight(InitParam& param) : RocketBullet01(param) {
    SetLight(kLowLightFactor, kLowLightIntensity);
}

void RocketBullet01::SetLight(float factor, float intensity) {
    m_light_factor = factor;
    m_light_intensity = intensity;
    m_light_radius = factor * m_trail_scale;
    const Vector& c = m_control.m_param.m_color;
    m_light_color = {c.x * intensity, c.y * intensity, c.z * intensity, c.w * intensity};
}

void RocketBullet01::Update(const xgs::game::UpdateContext&) {
    // Runs before the controller's update, so it sees the state the previous step left.
    ShowContactExplosion(m_rocket_mode == 2);
    m_control.Update();
    FollowControl();
    if (EndWhenSpent()) return;
    FollowTrails();
}
