/*
 * Turns physics bodies into keys built from their owners' network records and back again, and
 * remembers for a while which bodies and keys have gone. World listeners feed AddBody and
 * RemoveBody. AddBody only queues, and Update moves a body into the two lookup maps once the game
 * session knows its owner. The maps mirror each other, by key and by body, so code that drops a
 * registration has to treat both. A registered entry holds a strong reference to its owner, which
 * is why Update also looks for owners leaving the scene and lets go of them.
 */
#include "net/sync/UniqueKeyHolder.h"

#include <algorithm>
#include <typeinfo>
#include <utility>

#include "animation_physics/physics/PhysicsCommon.h"
#include "animation_physics/physics/PhysicsWorld.h"
#include "base/text/DebugPrint.h"
#include "game/objects/NetworkObject.h"
#include "net/session/Clock.h"
#include "net/session/GameSession.h"

namespace net {

// Both outputs are reset first, so a body lacking either property leaves null and -1. A stored
// owner of 0 also answers false, but part is then already filled in.
bool GetBodyOwner(const pal::physics::WorldObject& body, xgs::game::SceneObject*& owner, int32_t& part) {
    owner = nullptr;
    part = -1;
    if (!body.HasProperty(xgs::havok::kPropertyOwner) || !body.HasProperty(xgs::havok::kPropertyPartIndex)) return false;
    owner = reinterpret_cast<xgs::game::SceneObject*>(
        static_cast<uintptr_t>(body.GetProperty(xgs::havok::kPropertyOwner)));
    // The signed 64-bit step keeps a stored -1 as -1 after narrowing.
    part = static_cast<int32_t>(static_cast<int64_t>(body.GetProperty(xgs::havok::kPropertyPartIndex)));
    return owner != nullptr;
}

WorldObjectKey MakeWorldObjectKey(const pal::physics::WorldObject* body, xgs::game::SceneObject* owner, int32_t part) {
    if (!owner) {
        // The body is consulted only when no owner and no part were given. A part of 0 or more
        // without an owner is therefore invalid, and with an owner the body is not read at all.
        if (part >= 0 || !body || !GetBodyOwner(*body, owner, part)) return WorldObjectKey::Invalid();
    }
    const auto* network = dynamic_cast<const NetworkObject*>(owner);
    const NetworkInfo* record = network ? network->GetInfo() : nullptr;
    if (!record) return WorldObjectKey::Invalid();
    WorldObjectKey key;
    key.key = record->key;
    key.objectKey = record->objectKey;
    // An object key of -1 marks a record whose object key is not known yet; the key is still
    // valid, in the unposted state.
    key.state = record->objectKey == -1 ? WorldObjectKey::kUnposted : WorldObjectKey::kPosted;
    // The key keeps the part in 16 bits, so part numbers must not exceed 32767.
    key.part = static_cast<int16_t>(part);
    return key;
}

UniqueKeyHolder::UniqueKeyHolder(const tpk::ut::WeakPtr<ISession>& session) : m_session(session) {}

// The world holds a pointer to m_listener, a member of this object, so it has to be detached
// before the members go.
UniqueKeyHolder::~UniqueKeyHolder() { Clear(); }

// Divides ticks by the clock's frequency: 1234567 ticks at 1000000 per second give 1234.567,
// returned as 1234.
uint64_t UniqueKeyHolder::NowMs() {
    const Clock& clock = GetClock();
    // Milliseconds in floating point, truncated.
    return static_cast<uint64_t>(static_cast<double>(clock.Counter()) * 1000.0 / static_cast<double>(clock.Frequency()));
}

void UniqueKeyHolder::AddBody(pal::physics::WorldObject& body, bool entity) {
    if (IsFinished()) return;
    xgs::game::SceneObject* owner = nullptr;
    int32_t part = -1;
    if (!GetBodyOwner(body, owner, part) || part < 0) return;
    WorldObjectKey key = MakeWorldObjectKey(&body, owner, part);
    tpk::th::ScopedLeave guard(m_lock);
    // A new body may sit where a removed one was: it is no longer removed.
    m_removedBodies.erase(&body);
    // An owner without a record gives an invalid key here. Its body is queued all the same, since
    // Update makes the key afresh.
    if (key.IsValid() && FindLocked(key) != nullptr) return;
    for (const PendingBody& pending : m_pending) {
        if (pending.body.Get() == &body) return;
    }
    PendingBody pending;
    // The owner is held weakly, so waiting in the queue does not keep it alive; Update drops the
    // body if the owner has ended by then.
    pending.owner = tpk::ut::WeakPtr<xgs::game::SceneObject>(owner->LockSelf());
    pending.body = pal::physics::Ref<pal::physics::WorldObject>(&body);
    pending.part = part;
    pending.entity = entity;
    m_pending.push_back(std::move(pending));
}

void UniqueKeyHolder::RemoveBody(pal::physics::WorldObject& body) {
    const uint64_t now = NowMs();
    tpk::th::ScopedLeave guard(m_lock);
    const auto found = m_byBody.find(&body);
    if (found != m_byBody.end()) {
        // Copied because erasing the map element destroys the key it holds.
        const WorldObjectKey key = found->second;
        m_byBody.erase(found);
        if (key.IsValid()) {
            m_byKey.erase(key);
            m_removedKeys[key] = now;
        }
        m_removedBodies[&body] = now;
        return;
    }
    // Only bodies this holder has seen: a queued one leaves the queue.
    const auto pending = std::find_if(m_pending.begin(), m_pending.end(),
                                      [&](const PendingBody& p) { return p.body.Get() == &body; });
    if (pending == m_pending.end()) return;
    m_pending.erase(pending);
    m_removedBodies[&body] = now;
}

// Registration is checked before removal, so a body that is still queued is in neither table and
// gets the invalid key with the second trace.
WorldObjectKey UniqueKeyHolder::GetWorldObjectKey(const pal::physics::WorldObject* body) {
    if (!body) return WorldObjectKey::None();
    WorldObjectKey key = MakeWorldObjectKey(body, nullptr, -1);
    if (!key.IsValid()) {
        tpk::DebugPrint("GetWorldObjectKey failed(%x)\n", static_cast<uint32_t>(reinterpret_cast<uintptr_t>(body)));
        return WorldObjectKey::Invalid();
    }
    tpk::th::ScopedLeave guard(m_lock);
    if (m_byKey.count(key) != 0) return key;
    if (m_removedBodies.count(body) != 0) {
        key.state = WorldObjectKey::kRemoved;
        return key;
    }
    tpk::DebugPrint("GetWorldObjectKey failed 2(%x)\n", static_cast<uint32_t>(reinterpret_cast<uintptr_t>(body)));
    return WorldObjectKey::Invalid();
}

// The caller must hold m_lock. The key's state is changed in place, and only when the key is not
// registered but is remembered as removed.
pal::physics::WorldObject* UniqueKeyHolder::FindLocked(WorldObjectKey& key) {
    const auto found = m_byKey.find(key);
    if (found != m_byKey.end()) return found->second.body;
    if (m_removedKeys.count(key) != 0) key.state = WorldObjectKey::kRemoved;
    return nullptr;
}

pal::physics::WorldObject* UniqueKeyHolder::FindWorldObject(WorldObjectKey& key) {
    if (key.state == WorldObjectKey::kNone) return nullptr;
    tpk::th::ScopedLeave guard(m_lock);
    return FindLocked(key);
}

void UniqueKeyHolder::Update() {
    const tpk::ut::SmartPtr<ISession> session = m_session.Lock();
    auto* game = dynamic_cast<GameSession*>(session.Get());
    // Without a live game session nothing is processed: the queue stays as it is and the expiry
    // countdown does not move.
    if (!game) return;

    std::vector<PendingBody> work;
    {
        tpk::th::ScopedLeave guard(m_lock);
        work.swap(m_pending);
    }
    std::vector<PendingBody> waiting;
    for (PendingBody& pending : work) {
        const tpk::ut::SmartPtr<xgs::game::SceneObject> owner = pending.owner.Lock();
        if (!owner) continue;
        auto* network = dynamic_cast<NetworkObject*>(owner.Get());
        if (!network) {
            tpk::DebugPrint("network instance failed(%x)\n", static_cast<uint32_t>(reinterpret_cast<uintptr_t>(owner.Get())));
            continue;
        }
        // The session has no entry for this owner yet, so the body is tried again at the next
        // Update.
        if (!game->FindSyncObject(*network)) {
            waiting.push_back(std::move(pending));
            continue;
        }
        const WorldObjectKey key = MakeWorldObjectKey(pending.body.Get(), owner.Get(), pending.part);
        if (!key.IsValid()) {
            // typeid on a reference to the object names its actual class, not the static
            // SceneObject type.
            const xgs::game::SceneObject& unnamed = *owner;
            tpk::DebugPrint("UniqueKeyHolder : object without a record (%s)\n", typeid(unnamed).name());
            continue;
        }
        // Taken per body, so that other threads are not kept out for the whole batch.
        tpk::th::ScopedLeave guard(m_lock);
        m_byKey[key] = Entry{owner, pending.body.Get(), pending.entity};
        m_byBody[pending.body.Get()] = key;
    }
    if (!waiting.empty()) {
        tpk::th::ScopedLeave guard(m_lock);
        // Bodies queued meanwhile go after those that waited.
        waiting.insert(waiting.end(), std::make_move_iterator(m_pending.begin()), std::make_move_iterator(m_pending.end()));
        m_pending.swap(waiting);
    }

    ReleaseRemovedOwners(NowMs());
    // Counting down from 1000, the expiry runs on the 1000th Update that gets this far.
    if (--m_expiryCountdown <= 0) {
        Expire(NowMs());
        m_expiryCountdown = kExpiryCalls;
    }
}

void UniqueKeyHolder::ReleaseRemovedOwners(uint64_t nowMs) {
    // An owner taken out of the scene keeps its bodies in the world until
    // it ends, and it would never end while an entry here holds it: its
    // bodies count as removed from now on. The entries are let go of
    // outside the lock, as Clear does: the owner's end removes its bodies.
    std::vector<Entry> released;
    {
        tpk::th::ScopedLeave guard(m_lock);
        for (auto it = m_byKey.begin(); it != m_byKey.end();) {
            if (!it->second.owner || !it->second.owner->IsRemoving()) {
                ++it;
                continue;
            }
            // With the body gone from m_byBody, the RemoveBody that follows when the owner ends
            // finds nothing and leaves the time stamped here unchanged.
            m_byBody.erase(it->second.body);
            m_removedBodies[it->second.body] = nowMs;
            m_removedKeys[it->first] = nowMs;
            // The owner reference moves to the local list before the erase, so erasing the entry
            // cannot end the owner under the lock.
            released.push_back(std::move(it->second));
            it = m_byKey.erase(it);
        }
    }
    released.clear();
}

void UniqueKeyHolder::Expire(uint64_t nowMs) {
    tpk::th::ScopedLeave guard(m_lock);
    // The first test keeps the unsigned subtraction from wrapping when a stamp is later than
    // nowMs. An entry stamped 1000 is still kept at 61000 and goes at 61001.
    const auto old = [&](uint64_t when) { return nowMs > when && nowMs - when > kKeepMs; };
    for (auto it = m_removedBodies.begin(); it != m_removedBodies.end();) it = old(it->second) ? m_removedBodies.erase(it) : std::next(it);
    for (auto it = m_removedKeys.begin(); it != m_removedKeys.end();) it = old(it->second) ? m_removedKeys.erase(it) : std::next(it);
}

void UniqueKeyHolder::AttachTo(pal::physics::World& world) {
    // Attaching to the same world again must not add the listener a second time, or each body
    // would be reported twice.
    if (m_world.Get() == &world) return;
    if (m_world) m_world->RemoveWorldListener(&m_listener);
    m_world = pal::physics::Ref<pal::physics::World>(&world);
    world.AddWorldListener(&m_listener);
}

// Without a scene or a world, the current attachment stays as it is.
void UniqueKeyHolder::AttachListeners() {
    xgs::game::PhysicsWorld* scene = xgs::game::PhysicsWorld::GetScene();
    if (scene && scene->GetWorld()) AttachTo(*scene->GetWorld());
}

// The queue and the removal records are left alone. A second call is harmless, as m_world is null
// by then.
void UniqueKeyHolder::Clear() {
    // The entries hold their owners: the last reference to an owner may be
    // the entry's, and an owner that takes its bodies out of the world as it
    // ends (an insect's ragdoll) calls RemoveBody from within the clear. So
    // the maps are emptied first and the entries let go of afterwards,
    // outside the lock: RemoveBody then finds empty maps, not ones being
    // torn down.
    std::map<WorldObjectKey, Entry> entries;
    {
        tpk::th::ScopedLeave guard(m_lock);
        entries.swap(m_byKey);
        m_byBody.clear();
    }
    entries.clear();
    if (m_world) {
        m_world->RemoveWorldListener(&m_listener);
        m_world = nullptr;
    }
}

// Unlike Clear, this keeps the listener attached, so bodies added afterwards are still queued.
void UniqueKeyHolder::ResetKeys() {
    tpk::th::ScopedLeave guard(m_lock);
    m_pending.clear();
    m_byKey.clear();
    m_byBody.clear();
    m_removedBodies.clear();
    m_removedKeys.clear();
    m_expiryCountdown = kExpiryCalls;
}

// The dropped bodies are not recorded as removed, and registered ones stay.
void UniqueKeyHolder::ClearPending() {
    tpk::th::ScopedLeave guard(m_lock);
    m_pending.clear();
}

// Bodies that Update has swapped out and is working on are not counted.
size_t UniqueKeyHolder::PendingCount() {
    tpk::th::ScopedLeave guard(m_lock);
    return m_pending.size();
}

size_t UniqueKeyHolder::KeyCount() {
    tpk::th::ScopedLeave guard(m_lock);
    return m_byKey.size();
}

size_t UniqueKeyHolder::RemovedBodyCount() {
    tpk::th::ScopedLeave guard(m_lock);
    return m_removedBodies.size();
}

size_t UniqueKeyHolder::RemovedKeyCount() {
    tpk::th::ScopedLeave guard(m_lock);
    return m_removedKeys.size();
}

// The flag tells rigid bodies from phantoms and ends up in the entry; removal treats both alike.
void UniqueKeyHolder::Listener::OnEntityAdded(pal::physics::RigidBody& body) { m_holder.AddBody(body, true); }
void UniqueKeyHolder::Listener::OnEntityRemoved(pal::physics::RigidBody& body) { m_holder.RemoveBody(body); }
void UniqueKeyHolder::Listener::OnPhantomAdded(pal::physics::Phantom& phantom) { m_holder.AddBody(phantom, false); }
void UniqueKeyHolder::Listener::OnPhantomRemoved(pal::physics::Phantom& phantom) { m_holder.RemoveBody(phantom); }

// The new holder hears of no bodies until AttachTo or AttachListeners has given it a world.
tpk::ut::SmartPtr<UniqueKeyHolderBase> MakeUniqueKeyHolder(const tpk::ut::WeakPtr<ISession>& session) {
    return tpk::ut::SmartPtr<UniqueKeyHolderBase>(new UniqueKeyHolder(session));
}

}  // namespace net
