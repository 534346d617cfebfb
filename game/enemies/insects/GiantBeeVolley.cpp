/*
 * Turns a bee's level into needle stats, copies them into a bullet creation record and spawns a
 * fan of needles from that record. The functions keep no state between calls; the record carries
 * the values along. FillRecord has to come before Aim, which leads the target with the record's
 * speed, and Aim before Fire, which needs the direction and creates each needle from the same
 * record.
 */
#include "game/enemies/insects/GiantBeeVolley.h"

#include <algorithm>
#include <cmath>

#include "framework/scene/System.h"
#include "game/bullets/NeedleBullet01.h"

using tpk::mt::Vector;

GiantBeeNeedleStats GiantBeeVolley::Needles(float level, int32_t insectType, float attackFactor, float playerFactor) {
    GiantBeeNeedleStats s;
    // Nothing here divides by the level; the count is held to
    // 1..kMaxNeedles whatever the level, so a level at or below 0 gives one.
    const float byLevel = std::trunc(level / 5.0f + 1.0f);
    // Level 10 gives trunc(3.0) = 3 needles, level 14 still 3, and from level 75 on the cap of 16
    // holds.
    s.count = static_cast<int32_t>(std::clamp(byLevel, 1.0f, static_cast<float>(kMaxNeedles)));
    s.speed = (level / 400.0f + 0.4f) * 3.0f;
    // The floor of 1 applies before the two factors, so factors below 1 can still bring the final
    // damage under it.
    s.damage = std::max(((level - kReferenceLevel) * 0.5f + 10.0f) / 1.5f, 1.0f);
    s.alive = 180;
    s.size = 0.2f;
    s.explosion = 0.0f;
    if (insectType == 1) {
        // Type 1 replaces the damage instead of scaling it: 20 at the reference level, where other
        // types have 10 / 1.5 = 6.67. The floor above does not carry over.
        s.damage = (level - kReferenceLevel) * 0.5f + 20.0f;
        s.alive = 300;
        s.size = 1.0f;
        s.explosion = 3.0f;
        s.speed *= 1.5f;
    }
    s.damage *= attackFactor * playerFactor;
    return s;
}

void GiantBeeVolley::FillRecord(BulletBase::InitParam& record, const GiantBeeNeedleStats& stats,
                                const tpk::TpoValue* custom) {
    record.m_size = stats.size;
    record.m_speed = stats.speed;
    record.m_damage = stats.damage;
    record.m_color = {1.0f, 1.0f, 1.0f, 1.0f};
    record.m_gravity_factor = 1.0f;
    record.m_alive_time = stats.alive;
    record.m_explosion = stats.explosion;
    record.m_ignore_friend = true;
    record.m_custom_parameter = custom;
}

float GiantBeeVolley::ConeAngle(int32_t index, int32_t count) {
    if (count <= 1) return 0.05f * 0.7f;
    // For four needles the angles are 0.035, 0.07, 0.105 and 0.14.
    return (0.05f + 0.15f * static_cast<float>(index) / static_cast<float>(count - 1)) * 0.7f;
}

Vector GiantBeeVolley::Aim(BulletBase::InitParam& record, const Vector& muzzle, const Vector* aim,
                           const tpk::mt::Matrix& body) {
    if (!aim) {
        const Vector up = body.GetRow(1), forward = body.GetRow(2);
        return {up.x + forward.x, up.y + forward.y, up.z + forward.z, 0.0f};
    }
    Vector d;
    record.AimAt(&d, *aim, muzzle, record.m_speed);
    return d;
}

int32_t GiantBeeVolley::Fire(xgs::game::System& system, BulletBase::InitParam& record, const Vector& muzzle,
                             const Vector& direction, int32_t count, uint16_t seed) {
    uint64_t state = seed;
    // The clamped count also goes to ConeAngle, so the last needle made has the widest cone even
    // when the request was cut down.
    const int32_t n = std::clamp(count, 0, kMaxNeedles);
    int32_t made = 0;
    for (int32_t i = 0; i < n; ++i) {
        const Vector d = tpk::mt::RandomDirectionInCone(direction, 0.0f, ConeAngle(i, n), state);
        tpk::mt::Matrix world;
        tpk::mt::Matrix::FromDirection(world, d);
        world.SetRow(3, {muzzle.x, muzzle.y, muzzle.z, 1.0f});
        if (system.CreateNeedleBullet01(&world, record)) ++made;
    }
    return made;
}
