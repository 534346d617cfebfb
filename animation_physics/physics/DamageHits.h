#pragma once
// What a damage record's hit entries say about where it struck: the body of
// the entry whose point lies nearest the damage position (squared distances
// from a start of 1e8; the first of equals), or null when no entry is
// nearer or there are none. Pure; any thread that owns the record.
#include "animation_physics/physics/DamageInfo.h"

inline const pal::physics::WorldObject* NearestHitBody(const DamageInfo& damage) {
    float nearest = 1e8f;
    const pal::physics::WorldObject* struck = nullptr;
    for (uint64_t i = 0; i < damage.parts.Count(); ++i) {
        const RefPair& part = damage.parts[i];
        const float d = tpk::mt::Vec3LengthSq(tpk::mt::Vec3Sub(part.position, damage.position));
        if (d < nearest) {
            nearest = d;
            struck = part.body.Get();
        }
    }
    return struck;
}
