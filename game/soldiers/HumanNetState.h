#pragma once
// The network block of a human: what a controlling peer collects between
// its sends (reaction flags, the ring of hit effects) and what a remote copy
// keeps of the received motion. Part of the human; main thread; positions in the
// human's local frame, velocities in world units per second.
#include <cstdint>

#include "base/math/Vector.h"
#include "game/objects/sync/HitSyncBuffer.h"

// What a soldier's remote copy pulls towards and the pacing of the ragdoll
// sync; the human only gives them their first values.
struct HumanNetState {
    // Reaction flags A: 1 blood and slow-down, 2 blow, 4 ragdoll push.
    // Reaction flags B: 1 flinch, 2 knocked down, 4 died.
    uint32_t reactionA = 0;
    uint32_t reactionB = 0;
    int32_t reactionCountdown = 0;
    uint32_t syncCounter = 0;
    uint8_t networkByte = 0;
    int32_t rideSequence = 0;
    int32_t leaveSequence = 0;
    int32_t hitEffectCountdown = 0;
    net::HitSyncBuffer hits;
    bool remoteMotion = false;
    tpk::mt::Vector savedSmoothedVelocity{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector syncedVelocity{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t authorityOverride = 0;

    // Steps between hit-effect sends and between reaction sends.
    static constexpr int32_t kHitEffectDelay = 20;
    static constexpr int32_t kReactionDelay = 5;
    static constexpr float kHitMergeDistance = 100.0f;
};

// The process-wide counter that staggers the sync counters of objects made
// online (each new human takes the next value).
uint32_t NextHumanSyncStagger();
