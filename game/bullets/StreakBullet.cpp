/*
 * Places a streak bullet in the world: a cube at the launch point, then a box stretched back over
 * the last step. The kinds call AdvanceStreak before PlaceStreak, which measures the distance
 * between the two step ends. Both placements also fill the copies that Render reads.
 */
#include "game/bullets/StreakBullet.h"

#include "game/bullets/BulletDraw.h"
#include "game/bullets/BulletEffects.h"

void StreakBullet::PlaceAtLaunch() {
    const tpk::mt::Vector launch = GetWorld().GetRow(3);
    m_step_end = m_step_start = {launch.x, launch.y, launch.z, 1.0f};
    m_length = 0.0f;
    const float half = m_width * 0.5f;
    m_bounds = BulletWorldBox(GetWorld(), {0.0f, 0.0f, 0.0f, 1.0f}, {half, half, half, 0.0f});
    m_draw_world = GetWorld();
    m_draw_color = m_control.m_param.m_color;
    PlaceEffectOcclusion(*this, m_bounds, kTranslucentBit);
}

void StreakBullet::PlaceStreak() {
    m_direction = m_control.m_velocity;
    const tpk::mt::Matrix world = bullet_effects::FlightWorld(m_control);
    SetWorld(world);
    m_length = tpk::mt::Vec3Length(tpk::mt::Vec3Sub(m_step_end, m_step_start));
    m_bounds = StreakWorldBox(world, m_width, m_length);
    // Without an occlusion object only this call is skipped; the draw copies still follow.
    if (Library()) SetMatrix(m_bounds);
    m_draw_world = world;
    m_draw_length = m_length;
    m_draw_color = m_control.m_param.m_color;
}
