#pragma once
// What the splashing bullets (acid gobs, fire bolts) share for the bursts
// they leave where they touch: the detail divisor a camera's distance gives.
#include <cstdint>

#include "game/effects/EffectGenUtil.h"

namespace bullet_splash {

// The divisor of a burst's particle count: 3 beyond 96 sizes, 2 beyond 32,
// nearer the online reduction (1 offline, 2 online).
inline uint32_t DetailDivisor(float distance, float size) {
    if (distance > size * 96.0f) return 3;
    if (distance > size * 32.0f) return 2;
    return EffectGenUtil::GetOnlineReduction();
}

}  // namespace bullet_splash
