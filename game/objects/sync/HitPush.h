#pragma once
// A flying saucer's hit push shared with the peers: HitPushAccumulator sums
// how far two points of the body were pushed from where they were; the
// countdown collects the pushes of the hits and lets a strong one go out at
// most every 30 steps (mode 2 with the push and its point; weak ones are
// dropped). Parts of their owner; main thread only, once per 1/60 s step.
// World units.
#include <cstdint>

#include "base/math/Vector.h"

namespace net {

struct HitPushAccumulator {
    // Adds a - reference a and b - reference b to the sums; clears the flag.
    void Accumulate(const tpk::mt::Vector& a, const tpk::mt::Vector& b);

    int32_t flag = 0;
    tpk::mt::Vector referenceA{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector referenceB{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector accumulatedA{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector accumulatedB{0.0f, 0.0f, 0.0f, 1.0f};
};

struct HitPushCountdown {
    // A push longer than this goes out.
    static constexpr float kLeastSentPush = 3.0f;
    static constexpr int32_t kGapSteps = 30;

    // A hit's push, summed with the others since the last step that sent,
    // and where it struck.
    void Add(const tpk::mt::Vector& hitPush, const tpk::mt::Vector& hitPoint);
    // Once per step: true when the owner must send its hit state now (mode
    // 2, the sent push and point set).
    bool Step();

    int32_t mode = 0;
    uint8_t pending = 0;
    int32_t countdown = 0;
    tpk::mt::Vector sentPush{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector sentPoint{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector push{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector point{0.0f, 0.0f, 0.0f, 1.0f};
};

}  // namespace net
