#pragma once
// The physics pushes of an object's latest hits kept for the peers, whose
// copies replay them on their ragdolls: a ring of five blasts or body hits,
// positions relative to the object. Part of its owner; main thread only.
// World units; blast strength and impulses in the physics layer's units.
#include <cstdint>

#include "base/math/Vector.h"

namespace tpk {
class SerialStream;
}

namespace net {

class ImpulseRing {
public:
    static constexpr int32_t kCapacity = 5;
    enum Kind : int32_t { kBlast = 0, kBodyHit = 1 };
    struct Entry {
        int32_t kind = kBlast;
        tpk::mt::Vector point{0.0f, 0.0f, 0.0f, 1.0f};  // relative to the object (absolute once read)
        float radius = 0.0f;
        float strength = 0.0f;
        tpk::mt::Vector impulse{0.0f, 0.0f, 0.0f, 1.0f};
        int32_t body = 0;
    };

    void AddBlast(const tpk::mt::Vector& point, float radius, float strength, const tpk::mt::Vector& objectPosition);
    void AddBodyHit(int32_t body, const tpk::mt::Vector& point, const tpk::mt::Vector& impulse,
                    const tpk::mt::Vector& objectPosition);
    // The count, then each entry from the oldest; empties the ring.
    bool Write(tpk::SerialStream& stream);
    // Replaces the ring by a written one, points made absolute from the
    // receiving object's position. A broken record (a count above five, an
    // unknown kind, a non-finite value, a short payload) leaves the ring
    // empty, traced, and answers false.
    bool Read(tpk::SerialStream& stream, const tpk::mt::Vector& objectPosition);
    int32_t Count() const { return static_cast<int32_t>(m_count); }
    const Entry& FromOldest(int32_t i) const { return m_entries[(m_start + static_cast<uint64_t>(i)) % kCapacity]; }
    void Clear() { m_count = 0; }

private:
    void Append(const Entry& entry);

    Entry m_entries[kCapacity];
    uint64_t m_count = 0;
    uint64_t m_start = 0;
};

}  // namespace net
