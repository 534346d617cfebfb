#pragma once
// The network block of a human: what a controlling peer collects between
// its sends (reaction flags, the ring of hit effects) and what a remote copy
// keeps of the received motion. The hit ring stands in for the online
// synchronisation layer's own until that layer lands; it keeps only what the
// human's events read. Part of the human; main thread; positions in the
// human's local frame, velocities in world units per second.
#include <cstdint>

#include "base/math/Matrix.h"
#include "base/math/Vector.h"

struct DamageInfo;

namespace net {

// The last hits of a human to be shown on the peers: a ring of five entries,
// a count and a start index. A hit of the same blood kind within the merge
// distance of an earlier entry replaces that entry.
class HitSyncBuffer {
public:
    static constexpr int32_t kCapacity = 5;
    struct Entry {
        tpk::mt::Vector point{0.0f, 0.0f, 0.0f, 1.0f};      // hit point, local
        tpk::mt::Vector second{0.0f, 0.0f, 0.0f, 0.0f};     // the hit's normal, local
        tpk::mt::Vector direction{0.0f, 0.0f, 0.0f, 0.0f};  // damage direction, local
        float damage = 0.0f;                                // relative to the maximum durability
        int32_t kind = 0;                                   // blood kind 1 to 3
    };

    // Records hit entry `hitIndex` of the damage (its position and normal;
    // the damage's position when the index names no entry) in the frame of
    // `world`.
    void AddHit(const DamageInfo& damage, int32_t hitIndex, const tpk::mt::Matrix& world, float maxDurability,
                float mergeDistance, int32_t kind);
    int32_t Count() const { return m_count; }
    int32_t Start() const { return m_start; }
    const Entry& At(int32_t index) const { return m_entries[((index % kCapacity) + kCapacity) % kCapacity]; }
    void Clear() { m_count = 0; }

private:
    Entry m_entries[kCapacity];
    int32_t m_count = 0;
    int32_t m_start = 0;
};

}  // namespace net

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
