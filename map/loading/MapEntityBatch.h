#pragma once
// Physics bodies waiting to be added to or removed from the scene's world.
// Objects made while a map loads queue their bodies here instead of touching
// the world; a flush at the next world-step begin (or by the loading thread
// at the end of object creation) applies them, keeping the world at most
// kWorldCap entities.
//
// No lock of its own: used on the main thread, or by the loading thread
// while MapMgr's loading flag keeps the main thread from flushing. Every
// queued body holds one extra physics reference until the batch lets it go.
// Owned by MapMgr.
#include <cstdint>
#include <vector>

namespace pal::physics {
class RigidBody;
class World;
}

namespace map {

class MapEntityBatch {
public:
    static constexpr int32_t kWorldCap = 15000;
    // After a refused batch only this many minus the world's count go in.
    static constexpr int32_t kWorldCapAfterRefusal = 14000;

    MapEntityBatch() = default;
    ~MapEntityBatch();
    MapEntityBatch(const MapEntityBatch&) = delete;
    MapEntityBatch& operator=(const MapEntityBatch&) = delete;

    // QueueRemove first (so a pending add moves to the end), then appends
    // the body to the adds with one reference more.
    void QueueAdd(pal::physics::RigidBody* body);
    // A pending add is withdrawn (its reference dropped; the world is not
    // touched). Otherwise a body in a world, not yet queued for removal,
    // is queued with one reference.
    void QueueRemove(pal::physics::RigidBody* body);
    // Removals first (each loses its key-0 property), then the adds within
    // the cap; every taken reference is dropped. With no world nothing is
    // added or removed and the references are dropped all the same.
    void Flush(pal::physics::World* world);
    // Lets the batch go without adding anything: pending removals still
    // leave the world when one is given (their owners have let them go),
    // then every reference is dropped.
    void Discard(pal::physics::World* world);

    // How many of `pending` adds fit in a world that holds `inWorld`.
    static int32_t AddLimit(int64_t pending, int64_t inWorld);
    // Bodies of the world's active, inactive and fixed islands.
    static int64_t CountWorldEntities(const pal::physics::World& world);

    // Who counts the world's entities for the cap (null: CountWorldEntities).
    // Tests that cannot fill a world with thousands of bodies stand in here.
    using WorldCounter = int64_t (*)(const pal::physics::World& world, void* user);
    void SetWorldCounter(WorldCounter counter, void* user) {
        m_counter = counter;
        m_counterUser = user;
    }

    const std::vector<pal::physics::RigidBody*>& Adds() const { return m_adds; }
    const std::vector<pal::physics::RigidBody*>& Removals() const { return m_removals; }

private:
    void ApplyRemovals(pal::physics::World* world);

    std::vector<pal::physics::RigidBody*> m_adds;
    std::vector<pal::physics::RigidBody*> m_removals;
    WorldCounter m_counter = nullptr;
    void* m_counterUser = nullptr;
};

}  // namespace map
