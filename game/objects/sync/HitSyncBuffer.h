#pragma once
// The last hits of an object kept for the peers' hit effects (blood), and
// the one-byte form of a hit's place that light syncs send. Part of its
// owner; main thread only. Points and directions in the object's own frame,
// damage relative to the maximum durability.
#include <cstdint>

#include "base/math/Matrix.h"
#include "base/math/Vector.h"

struct DamageInfo;

namespace net {

// A ring of five entries, a count and a start index (the oldest entry). A
// hit of the same kind within the merge radius of a kept entry replaces
// that entry; otherwise it is appended, and with five kept the oldest goes.
class HitSyncBuffer {
public:
    static constexpr int32_t kCapacity = 5;
    struct Entry {
        tpk::mt::Vector point{0.0f, 0.0f, 0.0f, 1.0f};      // hit point, local
        tpk::mt::Vector second{0.0f, 0.0f, 0.0f, 0.0f};     // the hit's normal, local
        tpk::mt::Vector direction{0.0f, 0.0f, 0.0f, 0.0f};  // damage direction, local
        float damage = 0.0f;                                // relative to the maximum durability
        int32_t kind = 0;                                   // chosen by the owner
    };

    // Records hit part `hitIndex` of the damage (its position and normal;
    // the damage's own position when the index names no part) in the frame
    // of `world`.
    void AddHit(const DamageInfo& damage, int32_t hitIndex, const tpk::mt::Matrix& world, float maxDurability,
                float mergeDistance, int32_t kind);
    int32_t Count() const { return m_count; }
    int32_t Start() const { return m_start; }
    const Entry& At(int32_t index) const { return m_entries[((index % kCapacity) + kCapacity) % kCapacity]; }
    // The i-th entry from the oldest.
    const Entry& FromOldest(int32_t i) const { return At(m_start + i); }
    void Clear() { m_count = 0; }

private:
    Entry m_entries[kCapacity];
    int32_t m_count = 0;
    int32_t m_start = 0;
};

// The oldest hit's point as one byte: bits 0-1 the elevation in steps of
// 22.5 degrees (0 at or below the horizon), bits 2-4 the azimuth sector of
// 45 degrees from -180, bits 5-7 the distance in eighths of `size`. 0 for
// an empty buffer or a size of 0.
uint8_t PackHitDirection(const HitSyncBuffer& buffer, float size);
// The point such a byte stands for (w = 1).
void UnpackHitDirection(tpk::mt::Vector& out, uint8_t packed, float size);
// Damage relative to the maximum durability as a signed byte of 127ths,
// truncated toward zero and held to [-127, 127].
int8_t DamageByte(float ratio);

}  // namespace net
