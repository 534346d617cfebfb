#pragma once
// The damage record that hits deliver to objects (message 0x80000000), its
// hit parts, the set of objects an attack has already damaged, and the list
// that gathers one record per object hit and delivers them.
//
// Records and sets belong to their caller (a query's stack or an object);
// a HitResultList may be added to from several places under its lock, but
// SendDamage takes no lock and must not run while others add. Main thread
// for delivery. Positions in world units.
#include <cstdint>
#include <map>
#include <vector>

#include "animation_physics/physics/PhysicsCommon.h"
#include "base/handles/Buffer.h"
#include "base/handles/SmartPtr.h"
#include "base/math/Vector.h"
#include "platform/os/Os.h"
#include "platform/physics/Body.h"

namespace xgs::game {
class SceneObject;
}

// One hit part: where and how a body was struck. Copies share the bodies
// (one reference each).
struct RefPair {
    tpk::mt::Vector position{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector normal{0.0f, 0.0f, 0.0f, 1.0f};
    xgs::havok::PhysicsRef<pal::physics::WorldObject> body;
    xgs::havok::PhysicsRef<pal::physics::WorldObject> second;
};

using RefPairArray = tpk::ut::Buffer<RefPair>;
// Makes the list exactly one copy of value (reserving one entry when empty).
void SetSingle(RefPairArray& parts, const RefPair& value);

struct DamageInfo {
    static constexpr uint32_t kMessage = 0x80000000u;

    DamageInfo() = default;
    DamageInfo(const DamageInfo&) = default;
    DamageInfo& operator=(const DamageInfo&) = default;

    // The first word's bytes: [1] and [2] are set by online games, [3] is
    // the result (bit 0: the hit killed).
    uint8_t header[4] = {0, 0, 0, 0};
    tpk::ut::WeakPtr<xgs::game::SceneObject> attacker;
    int32_t kind = 0;  // the word after the attacker handle
    int32_t attackerTeam = -1;
    tpk::mt::Vector position{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector direction{0.0f, 0.0f, 0.0f, 1.0f};
    float amount = 0.0f;
    float radius = 0.0f;
    uint16_t flags = 0;
    float factor = 0.5f;
    RefPairArray parts;

    uint8_t& Result() { return header[3]; }
    // The defaults; the hit-part list keeps its storage.
    void Reset();
    // Makes `to` a copy of `from` in `to`'s own part storage (an assignment
    // would take new storage for any part list). A field added above is
    // copied there too.
    static void CopyKeepingStorage(DamageInfo& to, const DamageInfo& from);
    // Appends every part of source whose body and second reference are not
    // both those of a part already in target.
    static void MergeHitParts(DamageInfo& target, const DamageInfo& source);
};

// The objects an attack has already damaged, by their control blocks, in
// the blocks' order; the storage is kept across Clear, so an attack that
// hits again and again does not allocate each time.
class HitSet {
public:
    bool Contains(const tpk::ut::WeakPtr<xgs::game::SceneObject>& object) const;
    // False when the object was there already.
    bool Insert(const tpk::ut::WeakPtr<xgs::game::SceneObject>& object);
    void Clear() { m_objects.clear(); }
    size_t Size() const { return m_objects.size(); }

private:
    struct Member {
        tpk::ut::SmartPtrControlBlock* block = nullptr;
        tpk::ut::WeakPtr<xgs::game::SceneObject> object;
    };
    std::vector<Member> m_objects;
};

class HitResultList {
public:
    struct Entry {
        tpk::ut::WeakPtr<xgs::game::SceneObject> object;
        DamageInfo record;
    };

    HitResultList() = default;
    HitResultList(const HitResultList&) = delete;
    HitResultList& operator=(const HitResultList&) = delete;

    // Merges into the object's entry, or appends one (under the lock).
    void Add(const tpk::ut::WeakPtr<xgs::game::SceneObject>& object, const DamageInfo& record);
    // Delivers each entry to its object once (skipping objects already in the
    // set, which records the rest), ORs their result bytes into *resultOut
    // (may be null) and empties the list, keeping its storage.
    void SendDamage(uint8_t* resultOut, HitSet* set);
    void SetCapacity(uint64_t n) { m_entries.SetCapacity(n); }
    // Empties the list; the entries' part storage is kept for the next.
    void Clear() {
        if (!m_entries.Empty()) TakeBackParts();
    }
    const tpk::ut::Buffer<Entry>& Entries() const { return m_entries; }

private:
    void TakeBackParts();

    tpk::ut::Buffer<Entry> m_entries;
    // Part lists of entries gone, empty, for entries to come: at most as
    // many as the list ever held at once.
    tpk::ut::Buffer<RefPairArray> m_spare_parts;
    pal::os::CriticalSection m_lock;
};
