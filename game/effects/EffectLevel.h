#pragma once
// The effect level, one process-wide value: 0 high, 1 middle, 2 low. The
// developer console's "set_effect_level" sets it; effects that scale their
// amount by it read it here. Main thread.
#include <cstdint>

enum EffectLevel : int32_t { kEffectLevelHigh = 0, kEffectLevelMiddle = 1, kEffectLevelLow = 2 };

inline int32_t& EffectLevelSetting() {
    static int32_t s_level = kEffectLevelHigh;
    return s_level;
}
