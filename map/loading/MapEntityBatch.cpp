/*
 * Collects rigid bodies to add to or remove from a physics world and applies them together in
 * Flush. Each queued body holds one reference, released when its entry is cancelled or processed.
 * Removals run before additions, which frees room and lets a body already in the world be taken
 * out and added again.
 */
#include "map/loading/MapEntityBatch.h"

#include <algorithm>

#include "base/text/DebugPrint.h"
#include "platform/physics/World.h"

namespace map {

MapEntityBatch::~MapEntityBatch() { Discard(nullptr); }

void MapEntityBatch::QueueAdd(pal::physics::RigidBody* body) {
    if (!body) return;
    // Cancels an earlier pending add, so a body is queued once. That may release the batch's
    // reference before the new one is taken, so the caller must hold its own.
    QueueRemove(body);
    body->AddReference();
    m_adds.push_back(body);
}

void MapEntityBatch::QueueRemove(pal::physics::RigidBody* body) {
    if (!body) return;
    if (auto it = std::find(m_adds.begin(), m_adds.end(), body); it != m_adds.end()) {
        m_adds.erase(it);
        body->RemoveReference();
        return;
    }
    // A body that is in no world and has no pending add needs nothing.
    if (body->GetWorld() && std::find(m_removals.begin(), m_removals.end(), body) == m_removals.end()) {
        body->AddReference();
        m_removals.push_back(body);
    }
}

// When not everything fits, the second cap sets the room: with 10 places left and 30 pending, 10
// are allowed.
int32_t MapEntityBatch::AddLimit(int64_t pending, int64_t inWorld) {
    if (pending <= 0) return 0;
    if (pending + inWorld <= kWorldCap) return static_cast<int32_t>(pending);
    const int64_t room = kWorldCapAfterRefusal - inWorld;
    if (room <= 0) return 0;
    return static_cast<int32_t>(std::min(room, pending));
}

int64_t MapEntityBatch::CountWorldEntities(const pal::physics::World& world) {
    return int64_t{world.GetActiveEntityCount()} + world.GetInactiveEntityCount() + world.GetFixedEntityCount();
}

void MapEntityBatch::ApplyRemovals(pal::physics::World* world) {
    std::vector<pal::physics::RigidBody*> taken;
    // Swapping first leaves the member list empty, so a removal queued during the loop cannot
    // disturb the iteration.
    taken.swap(m_removals);
    for (pal::physics::RigidBody* body : taken) {
        // Only bodies still in this world leave it; one moved elsewhere since
        // it was queued belongs to someone else now.
        if (world && body->GetWorld() == world) {
            world->RemoveEntity(body);
            if (body->HasProperty(0)) body->RemoveProperty(0);
        }
        body->RemoveReference();
    }
}

void MapEntityBatch::Flush(pal::physics::World* world) {
    ApplyRemovals(world);
    std::vector<pal::physics::RigidBody*> taken;
    taken.swap(m_adds);
    if (world && !taken.empty()) {
        // Counted after the removals, so the places they freed are available.
        const int64_t inWorld = m_counter ? m_counter(*world, m_counterUser) : CountWorldEntities(*world);
        const int32_t limit = AddLimit(static_cast<int64_t>(taken.size()), inWorld);
        if (limit < static_cast<int64_t>(taken.size()))
            tpk::DebugPrint("MapEntityBatch : world holds %lld entities; %d of %zu bodies added\n",
                            static_cast<long long>(inWorld), limit, taken.size());
        for (int32_t i = 0; i < limit; ++i) {
            if (!taken[i]->GetWorld()) world->AddEntity(taken[i], true);
        }
    }
    // Bodies past the limit are released too, not kept for the next Flush.
    for (pal::physics::RigidBody* body : taken) body->RemoveReference();
}

// Pending removals are still carried out when a world is given; only the additions are dropped.
void MapEntityBatch::Discard(pal::physics::World* world) {
    ApplyRemovals(world);
    std::vector<pal::physics::RigidBody*> taken;
    taken.swap(m_adds);
    for (pal::physics::RigidBody* body : taken) body->RemoveReference();
}

}  // namespace map
